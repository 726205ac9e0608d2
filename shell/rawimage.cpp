/*
 * Reads the size of bitmap resources and draws them into memory buffers. An id below kFirstTgaId
 * means a raw record, which ReadRawImage checks before BitmapSize or BitmapBuffer uses its sides
 * or pixels; from that id on the data is handled as TGA. No state is kept between calls.
 */
#include "shell/rawimage.h"

#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "outside/graphics/writers.h"
#include "platform/addr32.h"

bool ReadRawImage(const void* data, int32_t size, RawImage* out) {
    if (!data || size < kRawImageHeaderSize) return false;
    uint32_t words[kRawImageHeaderSize / 4];
    std::memcpy(words, data, sizeof words);
    const int64_t width = static_cast<int32_t>(words[kRawImageWidthWord]);
    const int64_t height = static_cast<int32_t>(words[kRawImageHeightWord]);
    // The record holds its pixel address as a 32-bit word, which must already be a real address
    // inside this same data. The RawImage points there without copying, so the data must outlive
    // it.
    Addr32<const uint8_t> pixelWord;
    pixelWord.setWord(words[kRawImagePixelWord]);
    const uint8_t* pixels = pixelWord.get();
    const auto* begin = static_cast<const uint8_t*>(data);
    // The side limits keep the product small, and the position checks before the subtraction make
    // it the count of bytes left. With 100 bytes left, 10 x 10 passes and 10 x 11 is refused.
    if (width <= 0 || height <= 0 || width > Buffer::kMaxSide || height > Buffer::kMaxSide || !pixels ||
        pixels < begin + kRawImageHeaderSize || pixels > begin + size || width * height > begin + size - pixels)
        return false;
    *out = {static_cast<int>(width), static_cast<int>(height), static_cast<int>(words[kRawImageParamWord]), pixels};
    return true;
}

namespace {

// A TGA header: the sides are the 16-bit values at bytes 12 and 14.
constexpr int32_t kTgaHeaderSize = 18;

}  // namespace

bool BitmapSize(int id, const void* data, int32_t size, int* width, int* height) {
    if (id < kFirstTgaId) {
        RawImage image;
        if (!ReadRawImage(data, size, &image)) return false;
        *width = image.width;
        *height = image.height;
        return true;
    }
    if (!data || size < kTgaHeaderSize) return false;
    // The low byte comes first: bytes 64 and 1 give 64 + 256 = 320.
    const auto* bytes = static_cast<const uint8_t*>(data);
    *width = bytes[12] | bytes[13] << 8;
    *height = bytes[14] | bytes[15] << 8;
    return *width > 0 && *height > 0;
}

std::unique_ptr<MemoryBuffer> BitmapBuffer(int id, const void* data, int32_t size, int bits, const Palette* palette) {
    if (id >= kFirstTgaId) {
        std::unique_ptr<MemoryBuffer> tga(MemoryBuffer::FromTGAData(data, size < 0 ? 0 : size_t(size)));
        if (!tga) debug("ERROR: bitmap %d is not a TGA image", id);
        return tga;
    }
    RawImage image;
    if (!ReadRawImage(data, size, &image)) {
        debug("ERROR: bitmap %d is not an image: its sizes do not fit its %d bytes", id, size);
        return nullptr;
    }
    std::unique_ptr<MemoryBuffer> buffer(new (std::nothrow) MemoryBuffer(image.width, image.height, bits));
    QX_MemAssert(buffer != nullptr, 0, buffer.get());
    DrawingSurface surface = DrawingSurface::Of(*buffer, palette);
    surface.primitives->Image(surface, image.pixels, image.width, image.height, image.param, 0, 0);
    buffer->Finish();
    return buffer;
}
