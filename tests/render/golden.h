// The kept frames of the render tests: a frame of 8-bit palette indices
// reduced 4:1 (the mean of every 4 x 4 block), stored as a 16-bit BMP under
// tests/render/golden/ and compared with a tolerance: a test fails when
// over 0.5 % of the reduced pixels differ by more than 12 in a channel, and
// then leaves the actual and difference pictures in the build folder.
// VEX_UPDATE_GOLDEN=1 writes the kept frames anew.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "outside/graphics/palette.h"
#include "platform/bmp.h"
#include "tests/support/testsupport.h"

namespace goldenframe {

constexpr int kReduce = 4;

struct Rgb {
    int r, g, b;
};

struct Frame {
    int width = 0, height = 0;  // reduced
    std::vector<Rgb> pixels;
};

// The frame (width x height indices, rows top-down) averaged over 4 x 4
// blocks.
inline Frame Reduced(const uint8_t* pixels, int width, int height, const Palette& palette) {
    Frame out;
    out.width = width / kReduce, out.height = height / kReduce;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < kReduce; ++j)
                for (int i = 0; i < kReduce; ++i) {
                    const PaletteEntry e =
                        palette.GetEntry(pixels[size_t(y * kReduce + j) * size_t(width) + size_t(x * kReduce + i)]);
                    r += e.r, g += e.g, b += e.b;
                }
            const int n = kReduce * kReduce;
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = {r / n, g / n, b / n};
        }
    return out;
}

// 16-bit 5-6-5: a 160 x 120 frame is under 60 KB.
inline std::vector<uint8_t> Encode(const Frame& frame) {
    std::vector<uint16_t> pixels(frame.pixels.size());
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const Rgb& c = frame.pixels[i];
        pixels[i] = uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
    }
    platform::Picture p;
    p.width = frame.width, p.height = frame.height, p.bits = 16, p.pitch = frame.width * 2;
    p.pixels = reinterpret_cast<const BYTE*>(pixels.data());
    p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
    return platform::EncodeBmp(p);
}

// A kept frame of that size back as colours (empty when missing, of
// another size or not ours).
inline std::vector<Rgb> Decode(const std::string& bytes, int width, int height) {
    std::vector<Rgb> out;
    if (bytes.size() < 54 || bytes[0] != 'B') return out;
    uint32_t offset = 0;
    int32_t w = 0, h = 0;
    std::memcpy(&offset, bytes.data() + 10, 4);
    std::memcpy(&w, bytes.data() + 18, 4);
    std::memcpy(&h, bytes.data() + 22, 4);
    if (w != width || std::abs(h) != height) return out;
    const size_t pitch = (size_t(width) * 2 + 3) / 4 * 4;
    if (offset + pitch * size_t(height) > bytes.size()) return out;
    out.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint16_t v = 0;
            const int row = h > 0 ? height - 1 - y : y;
            std::memcpy(&v, bytes.data() + offset + size_t(row) * pitch + size_t(x) * 2, 2);
            out[size_t(y) * size_t(width) + size_t(x)] = {(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63,
                                                          (v & 31) * 255 / 31};
        }
    return out;
}

// Compares the frame with <folder>/<name> (folder from the source tree).
inline void ExpectNearKeptFrame(const std::string& name, const Frame& frame,
                                const std::string& folder = "tests/render/golden") {
    const std::string path = vextest::SourceDir() + "/" + folder + "/" + name;
    const std::vector<uint8_t> encoded = Encode(frame);
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
        vextest::WriteFile(path, std::string(encoded.begin(), encoded.end()));
    // Compared as stored, so that 5-6-5 rounding is no difference.
    const std::vector<Rgb> actual = Decode(std::string(encoded.begin(), encoded.end()), frame.width, frame.height);
    const std::vector<Rgb> kept = Decode(vextest::ReadFile(path), frame.width, frame.height);
    ASSERT_EQ(kept.size(), actual.size()) << "no kept frame " << path;
    Frame difference{frame.width, frame.height, std::vector<Rgb>(actual.size())};
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const int d = std::max({std::abs(actual[i].r - kept[i].r), std::abs(actual[i].g - kept[i].g),
                                std::abs(actual[i].b - kept[i].b)});
        difference.pixels[i] = {std::min(d * 8, 255), 0, 0};
        differing += d > 12;
    }
    if (differing * 200 > actual.size()) {
        const std::string base = vextest::BuildDir() + "/" + name.substr(0, name.rfind('.'));
        const std::vector<uint8_t> diff = Encode(difference);
        vextest::WriteFile(base + ".actual.bmp", std::string(encoded.begin(), encoded.end()));
        vextest::WriteFile(base + ".difference.bmp", std::string(diff.begin(), diff.end()));
        ADD_FAILURE() << differing << " of " << actual.size() << " reduced pixels differ from " << path << "; see "
                      << base << ".actual.bmp";
    }
}

}  // namespace goldenframe
