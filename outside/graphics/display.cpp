// The display calls of Buffer, on the headless display.
#include "platform/display.h"

#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "platform/path.h"

// CreateDD reads this name with a length bound, so a name that fills all 256 bytes without a
// terminator is still read correctly.
char Buffer::specifiedDev[256] = "";
HWND Buffer::ddWnd = nullptr;
bool Buffer::noGDI = false;
PrimaryBuffer* Buffer::lastPrimary = nullptr;

namespace {

struct Headless {
    graphics::DisplayState state;
    std::vector<std::string> calls;
    std::vector<graphics::Device> devices{{graphics::kDefaultDevice, DEVHW_HARDWARE}};
    int format16 = kFormat565;
};

// The state is built on first use and never destroyed, so display calls made from static
// constructors or destructors elsewhere still find it.
Headless& H() {
    static auto* headless = new Headless;
    return *headless;
}

void Record(std::string call) { H().calls.push_back(std::move(call)); }

const char* Flag(bool on) { return on ? "true" : "false"; }

bool Open(const char* what) {
    if (H().state.open) return true;
    debug("WARNING: %s without an open display device", what);
    return false;
}

}  // namespace

// Opening always succeeds. A name that matches no device is logged and leaves the device empty,
// which stands for the primary driver. Opening again clears the device and exclusive access but
// keeps the GDI and palette settings.
bool Buffer::CreateDD(bool flag) {
    Record(std::string("CreateDD(") + Flag(flag) + ")");
    std::string name(specifiedDev, strnlen(specifiedDev, sizeof specifiedDev));
    graphics::DisplayState& s = H().state;
    s.open = true;
    s.device.clear();
    s.exclusive = false;
    if (name.empty()) return true;
    for (const graphics::Device& d : H().devices) {
        if (platform::SameNameIgnoringCase(d.name, name)) {
            s.device = d.name;
            return true;
        }
    }
    debug("WARNING: display device \"%s\" not found, using the primary display driver", name.c_str());
    return true;
}

void Buffer::DestroyDD() {
    Record("DestroyDD");
    H().state.open = false;
    H().state.device.clear();
    H().state.exclusive = false;
    ddWnd = nullptr;
}

bool Buffer::GetDisplayMode(int* width, int* height, int* bits) {
    // Open comes first so that a closed display is logged even when a pointer is null. The outputs
    // are written only once the whole mode has proved positive, so a failed call leaves them
    // alone.
    if (!Open("Buffer::GetDisplayMode") || !width || !height || !bits) return false;
    platform::DisplayMode mode = platform::DesktopMode();
    if (mode.width <= 0 || mode.height <= 0 || mode.bits <= 0) return false;
    *width = mode.width;
    *height = mode.height;
    *bits = mode.bits;
    return true;
}

bool Buffer::IsResAvail(int width, int height, int bits, bool) {
    return Open("Buffer::IsResAvail") && platform::IsModeOffered(width, height, bits);
}

// Returns the number of devices even without a callback, so a null callback serves to count them.
int Buffer::EnumAvailableDevices(DeviceCallback callback) {
    std::vector<graphics::Device> devices = H().devices;  // the callback may not change what is walked
    if (callback)
        for (const graphics::Device& d : devices) callback(d.name.c_str(), d.mode);
    return static_cast<int>(devices.size());
}

bool Buffer::SetDDAccess(HWND window, bool exclusive) {
    // The call is recorded before the check, so a refused call still shows in the list while the
    // window and access stay unchanged.
    Record(std::string("SetDDAccess(") + Flag(exclusive) + ")");
    if (!Open("Buffer::SetDDAccess")) return false;
    ddWnd = window;
    H().state.exclusive = exclusive;
    return true;
}

// Needs no open display, and the setting outlasts DestroyDD; only ResetDisplay puts it back to its
// default.
void Buffer::ForceGDI(bool on) {
    Record(std::string("ForceGDI(") + Flag(on) + ")");
    H().state.gdiForced = on;
}

bool Buffer::GDIForced() { return H().state.gdiForced; }

void Buffer::WindowsGetSysColors() { Record("WindowsGetSysColors"); }

void Buffer::WindowsSetSysColors() { Record("WindowsSetSysColors"); }

void Buffer::WindowsSetSystemPaletteUse(int use) {
    Record("WindowsSetSystemPaletteUse(" + std::to_string(use) + ")");
    if (use != 1 && use != 2) {
        debug("WARNING: Buffer::WindowsSetSystemPaletteUse: unknown use %d", use);
        return;
    }
    H().state.systemPaletteUse = use;
}

// Gives 0 both when there is no primary buffer and when it is not 16 bits deep.
int Buffer::CheckFormat() { return lastPrimary && lastPrimary->Bits() == 16 ? lastPrimary->Format() : 0; }

int Buffer::DisplayFormat16() { return H().format16; }

namespace graphics {

void SetDevices(std::vector<Device> devices) { H().devices = std::move(devices); }

std::vector<Device> Devices() { return H().devices; }

void SetDisplayFormat16(int format) {
    if (format != kFormat565 && format != kFormat555) {
        debug("WARNING: graphics::SetDisplayFormat16: %d is not a 16-bit format", format);
        return;
    }
    H().format16 = format;
}

// The reference follows later calls, and stays valid after ResetDisplay, which assigns over the
// same object.
const DisplayState& Display() { return H().state; }

const std::vector<std::string>& DisplayCalls() { return H().calls; }

void ResetDisplay() {
    H() = Headless{};
    // Clearing the first byte is enough, because CreateDD stops reading at the first zero.
    Buffer::specifiedDev[0] = 0;
    Buffer::ddWnd = nullptr;
    Buffer::noGDI = false;
}

}  // namespace graphics
