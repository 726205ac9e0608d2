// Bitmap resources: raw images (ids below kFirstTgaId; outside/graphics
// README.md has the record) and TGA images (from kFirstTgaId on).
#pragma once

#include <cstdint>
#include <memory>

class MemoryBuffer;
class Palette;

constexpr int kFirstTgaId = 10002;

// A raw image record read in place.
struct RawImage {
    int width = 0, height = 0;
    int param = 0;  // the image draw parameter
    const uint8_t* pixels = nullptr;
};

// False when the size bytes at data are not a raw image record whose pixels
// lie inside them (sides 1 to 8192).
bool ReadRawImage(const void* data, int32_t size, RawImage* out);

// The width and height of a bitmap resource's data of either kind; false
// when they cannot be read from the size bytes at data.
bool BitmapSize(int id, const void* data, int32_t size, int* width, int* height);

// A memory buffer of the image: a raw image drawn at bits (8 or 16) through
// the primitives with the palette, a TGA image as the graphics library reads
// it. Null, logged, for data that is not such an image.
std::unique_ptr<MemoryBuffer> BitmapBuffer(int id, const void* data, int32_t size, int bits, const Palette* palette);
