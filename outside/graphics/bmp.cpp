// BMP output of any buffer (screenshots), through the platform's writer.
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "platform/bmp.h"

bool Buffer::SaveToFile(const char* name) const {
    if (pixels_.empty()) {
        debug("ERROR: Buffer::SaveToFile: %s: the buffer is empty", name ? name : "(no name)");
        return false;
    }
    platform::Picture picture;
    picture.width = width_;
    picture.height = height_;
    picture.bits = Bits();
    picture.pitch = Pitch();
    picture.pixels = pixels_.data();
    if (bytes_ == 2) {
        bool is565 = format_ == kFormat565;
        picture.masks[0] = is565 ? 0xF800 : 0x7C00;
        picture.masks[1] = is565 ? 0x07E0 : 0x03E0;
        picture.masks[2] = 0x001F;
    } else if (palette_) {
        picture.hasPalette = true;
        for (int i = 0; i < Palette::kMaxEntries; ++i) {
            PaletteEntry e = palette_->GetEntry(i);
            picture.palette[i] = {e.r, e.g, e.b, 0};
        }
    }
    return platform::WriteBmp(name, picture, "Buffer::SaveToFile");
}
