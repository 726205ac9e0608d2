// The JPEG writer, for the data-set builder and tests.
#pragma once

#include <cstdint>
#include <vector>

struct JpegPicture {
    int width = 0, height = 0;
    int components = 3;            // 3: R, G, B per pixel; 1: grey
    std::vector<uint8_t> samples;  // width x height x components, top row first
    int quality = 90;              // 1-100
    bool progressive = false;
};

// The JPEG file of the picture; empty, logged, when it cannot be written.
std::vector<uint8_t> WriteJpeg(const JpegPicture& picture);
