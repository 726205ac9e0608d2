/*
 * Keeps the process-wide display settings: the current desktop mode, the mode recorded in the
 * registry and the list of offered modes. They are built on first use from fixed defaults, which
 * two environment variables can override, and then read and changed through small functions that
 * share one mutex. Values are returned by copy, so callers keep no reference into the guarded
 * state.
 */
#include "platform/display.h"
#include "platform/devices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "outside/corekit/corekit.h"

namespace platform {

namespace {

struct Display {
    DisplayMode desktop;
    DisplayMode registry;
    std::vector<DisplayMode> modes;
};

// Guards the object returned by State(); callers take it first, because State() does not lock.
std::mutex lock;

// The trailing %c catches leftovers: "640x480x16" converts three fields and passes, "640x480x16x"
// converts four and fails. On failure mode may be partly written.
bool ParseMode(const std::string& text, DisplayMode* mode) {
    char end = 0;
    return std::sscanf(text.c_str(), "%dx%dx%d%c", &mode->width, &mode->height, &mode->bits, &end) == 3 &&
           mode->width > 0 && mode->height > 0 && mode->bits > 0;
}

Display Defaults() {
    Display display;
    display.desktop = {1024, 768, 16};
    for (int bits : {8, 16, 32}) {
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}}) display.modes.push_back({w, h, bits});
    }
    if (const char* desktop = std::getenv("VEXDESKTOP")) {
        DisplayMode mode;
        if (ParseMode(desktop, &mode)) {
            display.desktop = mode;
        } else {
            debug("WARNING: VEXDESKTOP \"%s\" is not WIDTHxHEIGHTxBITS, ignored", desktop);
        }
    }
    if (const char* list = std::getenv("VEXDISPLAYMODES")) {
        std::vector<DisplayMode> modes;
        std::string text = list;
        // The <= lets an empty piece after a trailing comma be parsed too, and so warned about.
        for (size_t begin = 0; begin <= text.size();) {
            size_t end = std::min(text.find(',', begin), text.size());
            DisplayMode mode;
            if (ParseMode(text.substr(begin, end - begin), &mode)) {
                modes.push_back(mode);
            } else {
                debug("WARNING: VEXDISPLAYMODES entry \"%s\" is not WIDTHxHEIGHTxBITS, ignored",
                      text.substr(begin, end - begin).c_str());
            }
            begin = end + 1;
        }
        display.modes = modes;
    }
    // Copied after the overrides, so both modes start equal.
    display.registry = display.desktop;
    return display;
}

Display& State() {
    static Display display = Defaults();
    return display;
}

}  // namespace

DisplayMode DesktopMode() {
    std::lock_guard<std::mutex> guard(lock);
    return State().desktop;
}

void SetDesktopMode(DisplayMode mode) {
    std::lock_guard<std::mutex> guard(lock);
    State().desktop = State().registry = mode;
}

// Leaves the registry mode alone, unlike SetDesktopMode. The inner block releases the mutex before
// ModeChanged, since it is not recursive and a call back into these functions would deadlock.
void SwitchDesktopMode(DisplayMode mode) {
    {
        std::lock_guard<std::mutex> guard(lock);
        State().desktop = mode;
    }
    devices::ModeChanged(mode.width, mode.height);
}

DisplayMode RegistryDisplayMode() {
    std::lock_guard<std::mutex> guard(lock);
    return State().registry;
}

std::vector<DisplayMode> DisplayModes() {
    std::lock_guard<std::mutex> guard(lock);
    return State().modes;
}

void SetDisplayModes(std::vector<DisplayMode> modes) {
    std::lock_guard<std::mutex> guard(lock);
    State().modes = std::move(modes);
}

bool IsModeOffered(int width, int height, int bits) {
    std::lock_guard<std::mutex> guard(lock);
    const auto& modes = State().modes;
    return std::find(modes.begin(), modes.end(), DisplayMode{width, height, bits}) != modes.end();
}

void ResetDisplay() {
    std::lock_guard<std::mutex> guard(lock);
    // Reads the environment again, dropping earlier changes.
    State() = Defaults();
}

}  // namespace platform
