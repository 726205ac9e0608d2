// Writes seed inputs for predict_fuzz: an aircraft flying a turn with
// states 20-100 ms apart, some ahead of the clock, one reset.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/wire.h"

// Builds one file, "turn", of 60 chunks laid out as predict_fuzz reads them: a step byte, a
// four-byte stamp offset and a state record.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::vector<uint8_t> out;
    for (int i = 0; i < 60; ++i) {
        const float a = 0.05f * static_cast<float>(i);
        netwire::ObjectState s;
        // A circle of radius 256 * 400 = 102400 raw units. At i = 0 it starts at the position the
        // fuzzer gives its object, and the last angle, 2.95, is just short of a half turn.
        s.position[0] = 256000 + static_cast<int32_t>(256.0f * 400.0f * std::sin(a));
        s.position[1] = 512000 + static_cast<int32_t>(256.0f * 400.0f * (1.0f - std::cos(a)));
        s.position[2] = 76800;
        // The first row, (cos a, sin a, 0), is the direction of travel along that circle.
        const float m[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
        std::memcpy(s.matrix, m, sizeof m);
        s.flags = i == 30 ? 1 : 2;
        uint8_t record[netwire::kStateLength];
        netwire::WriteState(s, record);
        // Steps run from 20 to 99: 20, 57, 94, 51 and so on. None is 0xFF, the step on which the
        // fuzzer calls ResetMotion.
        out.push_back(static_cast<uint8_t>(20 + (i * 37) % 80));
        const int32_t offset = i % 7 == 0 ? 200 : -5;
        uint8_t o[4];
        std::memcpy(o, &offset, 4);
        out.insert(out.end(), o, o + 4);
        out.insert(out.end(), record, record + sizeof record);
    }
    const std::string path = std::string(argv[1]) + "/turn";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}
