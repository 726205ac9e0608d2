// The headless display behind Buffer's display calls: what tests (and a
// headless run) configure and can look at. The desktop mode and the modes
// on offer are the platform display's (platform/display.h).
#pragma once

#include <string>
#include <vector>

#include "outside/graphics/buffer.h"

namespace graphics {

struct Device {
    std::string name;
    DEVHWMODE mode = DEVHW_HARDWARE;
};

// The 3-D devices on offer; by default one hardware device, kDefaultDevice.
inline constexpr const char* kDefaultDevice = "Direct3D HAL";
void SetDevices(std::vector<Device> devices);
std::vector<Device> Devices();

// The display's 16-bit pixel format, kFormat565 (the default) or kFormat555;
// 16-bit buffers made afterwards take it.
void SetDisplayFormat16(int format);

// What the library was asked to do with the display.
struct DisplayState {
    bool open = false;   // between CreateDD and DestroyDD
    std::string device;  // the device opened; empty for the primary driver
    bool exclusive = false;
    bool gdiForced = false;
    int systemPaletteUse = 0;  // the last use set, 0 before any
};
const DisplayState& Display();
// One line per display call, in order, e.g. "CreateDD(true)",
// "SetDDAccess(false)", "WindowsSetSystemPaletteUse(2)".
const std::vector<std::string>& DisplayCalls();

// Closes the display and forgets every call and setting (Buffer's display
// statics included); the platform display is left as it is.
void ResetDisplay();

}  // namespace graphics
