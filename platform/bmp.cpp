/*
 * Builds a BMP file image in memory and, on request, writes it to disk. EncodeBmp checks the
 * picture, lays out headers, colour table or masks, then the rows; WriteBmp takes an empty result
 * as its sign of failure and opens the file only after encoding, so a bad picture does not
 * overwrite an existing file.
 */
#include "platform/bmp.h"

#include <cstdio>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/path.h"

namespace platform {

namespace {

template <class T>
void Append(std::vector<uint8_t>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// These are the layouts a BI_RGB file implies at 16 and 32 bits. Other masks must be written out,
// or a reader would mix up the channels.
bool PlainMasks(const Picture& p) {
    if (p.bits == 16) return p.masks[0] == 0x7C00 && p.masks[1] == 0x03E0 && p.masks[2] == 0x001F;
    return p.masks[0] == 0xFF0000 && p.masks[1] == 0xFF00 && p.masks[2] == 0xFF;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Picture& p) {
    if (!p.pixels || p.width < 1 || p.height < 1 || (p.bits != 8 && p.bits != 16 && p.bits != 32)) return {};
    uint32_t lineBytes = static_cast<uint32_t>(p.width) * (p.bits / 8);
    if (p.pitch < static_cast<int>(lineBytes)) return {};
    bool masks = p.bits != 8 && !PlainMasks(p);
    uint32_t tableBytes = p.bits == 8 ? 256 * sizeof(RGBQUAD) : masks ? 12 : 0;
    // A row of 3 pixels at 16 bits is 6 bytes and is stored as 8; the loop at the end adds the 2
    // zero bytes.
    uint32_t rowBytes = (lineBytes + 3) & ~3u;
    uint32_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes;

    BITMAPFILEHEADER file{};
    file.bfType = 'B' | 'M' << 8;
    file.bfSize = offset + rowBytes * p.height;
    file.bfOffBits = offset;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = p.width;
    info.biHeight = p.height;  // bottom row first
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(p.bits);
    info.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    info.biSizeImage = rowBytes * p.height;
    info.biXPelsPerMeter = info.biYPelsPerMeter = 2835;  // 72 dpi
    info.biClrUsed = p.bits == 8 ? 256 : 0;

    std::vector<uint8_t> out;
    out.reserve(file.bfSize);
    Append(out, file);
    Append(out, info);
    if (p.bits == 8) {
        for (int i = 0; i < 256; ++i) {
            auto grey = static_cast<BYTE>(i);
            PALETTEENTRY e = p.hasPalette ? p.palette[i] : PALETTEENTRY{grey, grey, grey, 0};
            Append(out, RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
        }
    } else if (masks) {
        for (DWORD mask : p.masks) Append(out, mask);
    }
    // The positive biHeight promises the bottom row first, so the top-down picture is read
    // backwards. The pitch may exceed lineBytes; the excess is left out.
    for (int y = p.height - 1; y >= 0; --y) {
        const BYTE* row = p.pixels + static_cast<size_t>(y) * p.pitch;
        out.insert(out.end(), row, row + lineBytes);
        out.resize(out.size() + rowBytes - lineBytes, 0);
    }
    return out;
}

bool WriteBmp(const char* path, const Picture& picture, const char* what) {
    if (!path || !*path) {
        debug("ERROR: %s: no file name", what);
        return false;
    }
    std::vector<uint8_t> bytes = EncodeBmp(picture);
    if (bytes.empty()) {
        debug("ERROR: %s: %s: nothing to write (%dx%d at %d bits)", what, path, picture.width, picture.height,
              picture.bits);
        return false;
    }
    std::string host = MapPath(path);
    FILE* file = std::fopen(host.c_str(), "wb");
    if (!file) {
        debug("ERROR: %s: cannot create %s", what, path);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered bytes may be written only then.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) debug("ERROR: %s: cannot write %s", what, path);
    return ok;
}

}  // namespace platform
