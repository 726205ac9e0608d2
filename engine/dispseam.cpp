// Provisional: the display device calls the render context makes, over the
// device's memory buffer, until the display device arrives with its own
// issue. The buffer stays addressable, so lock and unlock have nothing to do.
#include <cstring>

#include "engine/display.h"

EngineStatus DisplayDeviceLock(DisplayDevice* device, uint8_t** pixels) {
    *pixels = device->target.pixels;
    return kStatusOk;
}

EngineStatus DisplayDeviceUnlock(DisplayDevice*) { return kStatusOk; }

EngineStatus DisplayDeviceClearRect(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                    uint32_t colour) {
    int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int32_t x1 = x + width > device->width ? device->width : x + width;
    int32_t y1 = y + height > device->height ? device->height : y + height;
    uint8_t* pixels = device->target.pixels;
    if (!pixels || x0 >= x1 || y0 >= y1) return kStatusOk;
    for (int32_t row = y0; row < y1; ++row) {
        uint8_t* line = pixels + int64_t(row) * device->target.pitch;
        if (device->bitsPerPixel == 16) {
            // The colour word is red, green, blue, index from the top byte.
            uint32_t red = colour >> 24, green = (colour >> 16) & 0xFF, blue = (colour >> 8) & 0xFF;
            const RasterTarget& t = device->target;
            auto pixel = uint16_t((red >> (8 - t.bits1)) << t.shift1 | (green >> (8 - t.bits2)) << t.shift2 |
                                  (blue >> (8 - t.bits3)) << t.shift3);
            for (int32_t col = x0; col < x1; ++col) std::memcpy(line + 2 * col, &pixel, 2);
        } else {
            std::memset(line + x0, int(colour & 0xFF), size_t(x1 - x0));
        }
    }
    return kStatusOk;
}
