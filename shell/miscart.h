// Mounting the art archives of the front end (uiart.nob, uiani.nob) and of
// the flight (flyart.nob): an archive that cannot be found is asked for
// until it is there or the user cancels, which ends the program. The
// front end's archives must be of the version this program reads.
#pragma once

#include "platform/wintypes.h"

extern "C" {
int MiscellaneousResAddUIArt(HWND window);  // 1
void MiscellaneousResRemoveUIArt();
int MiscellaneousResAddFlyArt(HWND window);  // 1
void MiscellaneousResRemoveFlyArt();
}

// The byte the first byte of each front-end version resource must hold.
constexpr unsigned char kUIArtVersion = 53;
constexpr int kUIArtVersionId = 10953;   // in uiart.nob
constexpr int kUIAniVersionId = 13113;  // in uiani.nob
