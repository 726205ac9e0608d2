// video: the movie system. This build has no movie decoder: the system
// opens and closes, every movie fails to start (and says so in the log), and
// the play controls do nothing.
#pragma once

#include "platform/wintypes.h"

void Movie_SysOpen();
void Movie_SysClose();
bool Movie_SysIsOpen();

// Starts a movie in the window's rectangle; 0 on success. Here always -1.
int Movie_Init(HWND window, const char* fileName, int left, int top, int right, int bottom);
void Movie_Play();
void Movie_Stop();
void Movie_Pause();
void Movie_Rewind();
void Movie_Paint();
void Movie_Term();
void Movie_PaletteChanged(int value);
// A message of the movie window (WM_USER + 100); 0: not the system's.
LRESULT Movie_HandleMessage(WPARAM wParam, LPARAM lParam);
