// RIFF AVI clips as the animation control plays them: one video stream of
// 8-bit frames, uncompressed or RLE8, with their colour table. A file that
// is truncated or malformed is refused with one ERROR line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"

#ifndef BI_RLE8
#define BI_RLE8 1
#endif

namespace platform {

struct AviClip {
    int width = 0, height = 0;
    int frameMilliseconds = 0;  // at least 1
    std::vector<RGBQUAD> colours;  // the frames' colour table
    // Top row first, width bytes a row; an RLE8 frame is decoded over the
    // one before it, as delta frames are.
    std::vector<std::vector<uint8_t>> frames;
};

// Frames of at most 4096 pixels a side and 64 MiB decoded in all.
constexpr int kAviMaxSide = 4096;
constexpr size_t kAviMaxDecoded = size_t(64) << 20;

// False, with an "ERROR: <name>: ..." line, for a file that is not such a
// clip; the clip is then empty.
bool ReadAvi(const uint8_t* data, size_t size, const char* name, AviClip* clip);
// The file through MapPath.
bool LoadAvi(const char* path, AviClip* clip);

}  // namespace platform
