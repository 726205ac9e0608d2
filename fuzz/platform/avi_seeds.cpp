// Writes AVI clips (RLE8 and plain, one and several frames, a delta frame)
// into the fuzz corpus folder given as argument.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/avi/aviwriter.h"

// Builds four clips, RLE8 and plain with one and three frames each, and passes them together to
// the corpus writer, whose result is the exit code.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: avi_seeds <corpus folder>\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> seeds;
    for (bool rle8 : {true, false})
        for (int frames : {1, 3}) {
            aviwriter::Clip clip;
            clip.width = 12, clip.height = 5, clip.rle8 = rle8;
            for (int i = 0; i < 8; ++i) clip.colours.push_back({uint8_t(30 * i), uint8_t(i), uint8_t(255 - 30 * i)});
            for (int k = 0; k < frames; ++k) {
                std::vector<uint8_t> f(60, uint8_t(k));
                // The remainder keeps the first row's ramp within the eight colours.
                for (int x = 0; x < 12; ++x) f[size_t(x)] = uint8_t(x % 8);
                clip.frames.push_back(f);
            }
            // The second chunk moves one pixel across and one row on, draws three pixels of colour
            // 4, then ends the line and the bitmap.
            if (rle8 && frames == 3) clip.chunks = {aviwriter::EncodeRle8(clip.frames[0], 12, 5), {0, 2, 1, 1, 3, 4, 0, 0, 0, 1}};
            seeds.push_back(aviwriter::Write(clip));
        }
    return fuzzseeds::Write(argv[1], seeds);
}
