// Writes RIFF AVI clips of one video stream of 8-bit frames, uncompressed
// or RLE8 (every frame whole), with an index. The animation control plays
// them (platform/avi.h).
#pragma once

#include <cstdint>
#include <vector>

namespace aviwriter {

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

struct Clip {
    int width = 0, height = 0;
    int frameMilliseconds = 100;
    std::vector<Colour> colours;  // at most 256
    // Top row first, width bytes a row.
    std::vector<std::vector<uint8_t>> frames;
    bool rle8 = true;
    // The frame count the main header gives; -1: the frames' own.
    int countedFrames = -1;
    // Frame chunks as they stand, in place of the frames packed (a test's
    // delta frames).
    std::vector<std::vector<uint8_t>> chunks;
};

std::vector<uint8_t> Write(const Clip& clip);
// One frame as RLE8: rows from the bottom, runs and literal runs, line
// ends and the end marker.
std::vector<uint8_t> EncodeRle8(const std::vector<uint8_t>& frame, int width, int height);

}  // namespace aviwriter
