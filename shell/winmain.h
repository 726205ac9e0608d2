// The program's entry: start-up, the main loop and shutdown.
#pragma once

#include "platform/wintypes.h"

// Exit code of a display that cannot show 1024 x 768 at 16 bits.
constexpr int kExitDisplayRefused = 1;
// Exit code of an input script (VEXINPUT) that cannot be read: a run that
// was to be scripted must not sit on the deck unattended instead.
constexpr int kExitInputScript = 2;

// Returns the wParam of the last message the main loop retrieved.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// Allocator statistics to the log, only when MEMSTATS is set: -1 when the
// heap check fails, else 0. The flag is not used.
extern "C" int DebugMemStats(int flag);

// Formats a string-table text that takes one integer. A text that is not a
// format of exactly one integer conversion is not used as one: the value is
// appended instead.
void FormatWithInteger(char* out, size_t size, const char* format, long value);

// The DirectX version check of the registry value "Version": the message
// id to show (8236 missing, 8237 too old) or 0 when it passes.
int DirectXVersionMessage(const char* version, bool found);
