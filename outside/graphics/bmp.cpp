// BMP output of any buffer (screenshots).
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/fileio.h"
#include "platform/gdi.h"

namespace {

template <class T>
void Append(std::vector<uint8_t>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

bool Buffer::SaveToFile(const char* name) const {
    if (pixels_.empty()) {
        debug("ERROR: Buffer::SaveToFile: %s: the buffer is empty", name ? name : "(no name)");
        return false;
    }
    // 8-bit: a 256-entry colour table. 16-bit 5-5-5 is the BMP default;
    // 5-6-5 needs its bit masks.
    bool masks = bytes_ == 2 && format_ == kFormat565;
    uint32_t tableBytes = bytes_ == 1 ? 256 * sizeof(RGBQUAD) : masks ? 12 : 0;
    uint32_t rowBytes = (static_cast<uint32_t>(Pitch()) + 3) & ~3u;
    uint32_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes;

    BITMAPFILEHEADER file{};
    file.bfType = 'B' | 'M' << 8;
    file.bfSize = offset + rowBytes * height_;
    file.bfOffBits = offset;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width_;
    info.biHeight = height_;  // bottom row first
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(Bits());
    info.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    info.biSizeImage = rowBytes * height_;
    info.biXPelsPerMeter = info.biYPelsPerMeter = 2835;  // 72 dpi
    info.biClrUsed = bytes_ == 1 ? 256 : 0;

    std::vector<uint8_t> out;
    out.reserve(file.bfSize);
    Append(out, file);
    Append(out, info);
    if (bytes_ == 1) {
        for (int i = 0; i < Palette::kMaxEntries; ++i) {
            PaletteEntry e = palette_ ? palette_->GetEntry(i) : PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
            Append(out, RGBQUAD{e.b, e.g, e.r, 0});
        }
    } else if (masks) {
        for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) Append(out, mask);
    }
    for (int y = height_ - 1; y >= 0; --y) {
        const uint8_t* row = pixels_.data() + static_cast<size_t>(y) * Pitch();
        out.insert(out.end(), row, row + Pitch());
        out.resize(out.size() + rowBytes - Pitch(), 0);
    }
    return graphics::WriteWholeFile(name, out, "Buffer::SaveToFile");
}
