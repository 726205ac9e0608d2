// The headless display: the desktop mode and the modes the display offers.
// Tests set them; a run can give them in VEXDESKTOP ("1024x768x16") and
// VEXDISPLAYMODES ("640x480x8,800x600x16,..."). By default the desktop is
// 1024x768 at 16 bits and the display offers 640x480, 800x600 and 1024x768
// at 8, 16 and 32 bits.
#pragma once

#include <vector>

namespace platform {

struct DisplayMode {
    int width;
    int height;
    int bits;
    bool operator==(const DisplayMode&) const = default;
};

DisplayMode DesktopMode();
// Sets the desktop mode and the one a mode change returns to.
void SetDesktopMode(DisplayMode mode);
// Changes only the current mode (what ChangeDisplaySettingsA does).
void SwitchDesktopMode(DisplayMode mode);
// The mode that ChangeDisplaySettingsA(null, 0) restores.
DisplayMode RegistryDisplayMode();

std::vector<DisplayMode> DisplayModes();
void SetDisplayModes(std::vector<DisplayMode> modes);
bool IsModeOffered(int width, int height, int bits);

// Back to the defaults (and the environment variables).
void ResetDisplay();

}  // namespace platform
