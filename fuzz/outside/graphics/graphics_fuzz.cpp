// Feeds arbitrary bytes to the readers of TGA images, fonts, palettes and
// stroke font sources; the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "outside/graphics/writers.h"

// The rest of the input after the first byte goes to one reader. Whatever an image or font reader
// accepts is then drawn into a small buffer, so that damaged data is also used and not just
// parsed; a palette is only built and deleted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        debug_set_sink([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    switch (data[0] % 4) {
        case 0: {
            std::unique_ptr<MemoryBuffer> image(MemoryBuffer::FromTGAData(body, n));
            if (image) {
                MemoryBuffer target(64, 64, 16);
                image->SetTarget(&target);
                image->Blit();
            }
            break;
        }
        case 1:
            if (Font* font = SetFont(body, n)) {
                MemoryBuffer target(64, 16, 8);
                DrawingSurface s = DrawingSurface::Of(target, nullptr);
                // Starts three pixels left of the buffer and includes a character beyond ASCII, to
                // reach clipping and the lookup of unusual characters.
                s.primitives->Text(s, "Fuzz \xE0", font, -3, 2, 255);
                FreeFont(font);
            }
            break;
        case 2:
            // The first body byte plus one is the entry count, 1 to 256, and the same byte is
            // still part of the data. Deleting a null result does nothing.
            delete Palette::FromBinary(body, n ? body[0] + 1 : 0, 1, n);
            break;
        default: {
            StrokeStyle style;
            style.face[0] = 'F';
            // A pen of 1 to 3 taken from the source's own first byte. A source that opens with a
            // quote, code 39, gets 1.
            style.pen = n ? 1 + body[0] % 3 : 1;
            // This font is held by value, so unlike the one from SetFont it needs no FreeFont.
            const Font font = FontFromStrokes(std::string_view(reinterpret_cast<const char*>(body), n), style);
            MemoryBuffer target(64, 16, 8);
            DrawingSurface s = DrawingSurface::Of(target, nullptr);
            s.primitives->Text(s, "Fz", &font, 0, 0, 255);
            break;
        }
    }
    return 0;
}
