// The real devices on SDL2: a window showing the primary surface, the
// keyboard and the mouse of that window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/cursor.h"
#include "platform/devices.h"

namespace platform::sdl {

// The opener for devices::Start: false with the reason when SDL cannot
// start its video.
bool Open(devices::Backends& out, std::string& why);

// An SDL audio device playing the mix (22050 Hz, 16-bit stereo); null with
// the reason when there is none.
std::unique_ptr<devices::AudioBackend> OpenAudio(std::string& why);

// A front as 0xAARRGGBB pixels, width * height of them (8 bits through its
// palette, 16 bits by its masks).
void ToArgb(const Picture& front, uint32_t* out);

// The cursor picture the open window shows (null: SDL's own arrow).
const CursorImage* ShownCursor();

// The X window of the open window (0 without one or off X).
unsigned long XWindow();

// Where a window of size w x h shows a frame of fw x fh: scaled to fit with
// its aspect kept, centred.
struct Place {
    int x, y, w, h;
};
Place Fit(int fw, int fh, int w, int h);

// The DirectInput scan code and virtual key of an SDL scan code; 0 for keys
// it has none.
int ScanCodeOf(int sdlScancode);
int VirtualKeyOf(int sdlScancode);

}  // namespace platform::sdl
