// hostlink: the three tables of main-program functions that the
// user-interface libraries and screen modules call. HostlinkInit fills each
// slot with the program's export of the slot's name (null while the program
// does not export it); HostlinkTerm empties them.
#pragma once

#include "platform/wintypes.h"

constexpr int kHostlinkCampaignSlots = 60;
constexpr int kHostlinkNetworkSlots = 22;
constexpr int kHostlinkMiscSlots = 26;

struct _FP_CAMPAIGNSYSTEM {
    FARPROC slot[kHostlinkCampaignSlots];
};
struct _FP_NETCONNECTION {
    FARPROC slot[kHostlinkNetworkSlots];
};
struct _FP_MISCELLANEOUS {
    FARPROC slot[kHostlinkMiscSlots];
};

extern _FP_CAMPAIGNSYSTEM G_fpCampaignSystem;
extern _FP_NETCONNECTION G_fpNetConnection;
extern _FP_MISCELLANEOUS G_fpMiscellaneous;

// The export names of the slots, in slot order. The campaign table holds
// the CampaignSystem* exports and PropertyManagerMaxType (slot 59), the
// network table the NetConnection* exports, each in the order of the
// program's export lists (shell/campsys.h, shell/netsys.h). The
// miscellaneous table, as the screen modules number it:
//    0 LoadSoundByID      1 DrawBitmapByID     2 LoadPaletteByID
//    3 LoadBitmap         4 DrawBitmap         5 FreeBitmap
//    6 MovieInit          7 MoviePlay          8 MovieStop
//    9 MoviePause        10 MovieRewind       11 MoviePaint
//   12 MovieTerm         13 MoviePaletteChanged
//   14 MusicPlay         15 MusicStop         16 ResLoad       17 ResFree
//   18 ResAddUIArt       19 ResRemoveUIArt    20 ResAddFlyArt  21 ResRemoveFlyArt
//   22 CreateShadowMap   23 CreateTheaterMap
//   24 ComputeMapLocation                     25 ComputeWorldLocation
// (each name with "Miscellaneous" in front; shell/miscexp.h declares them).
extern const char* const kHostlinkCampaignNames[kHostlinkCampaignSlots];
extern const char* const kHostlinkNetworkNames[kHostlinkNetworkSlots];
extern const char* const kHostlinkMiscNames[kHostlinkMiscSlots];

void HostlinkInit();
void HostlinkTerm();
