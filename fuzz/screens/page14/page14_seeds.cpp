// Writes planning maps in the fuzz input's layout (page14_fuzz.cpp) into the
// corpus folder given as argument: a campaign-sized theatre with threats,
// stations, a FEBA line and a route, at zooms 1 and 3 and in edit mode.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Out {
    std::vector<uint8_t> bytes;
    void Byte(int v) { bytes.push_back(uint8_t(v)); }
    void Word(int v) { Byte(v & 0xff), Byte((v >> 8) & 0xff); }
    void Int(int v) { Word(v & 0xffff), Word(int((uint32_t(v) >> 16) & 0xffff)); }
};

std::vector<uint8_t> Seed(int zoom, int mode, int altitude) {
    Out o;
    o.Word(1400), o.Word(1260);
    o.Int(0), o.Int(0), o.Int(zoom), o.Int(mode), o.Int(altitude);
    for (int n = 0; n < 45; ++n) o.Byte(1);
    o.Byte(4);  // threats: SAM, AAA, radar, SAM and radar
    const int functions[4][2] = {{1, 0}, {2, 0}, {4, 0}, {1, 4}};
    for (int i = 0; i < 4; ++i) {
        o.Int(60000 + 12000 * i), o.Int(40000 + 9000 * i);
        const int k = functions[i][1] ? 2 : 1;
        o.Byte(k);
        for (int j = 0; j < k; ++j) o.Byte(functions[i][j] << 4), o.Byte(2), o.Byte(1);
        o.Int(20000), o.Int(4000), o.Int(35000);
        o.Byte(1 + i % 2);
    }
    for (int kind = 0; kind < 3; ++kind) {  // EWR, CAP, AWACS
        o.Byte(1);
        o.Int(30000 + 30000 * kind), o.Int(100000), o.Int(30000), o.Byte(1 + kind % 2);
    }
    for (int kind = 0; kind < 2; ++kind) {  // objectives, airfields
        o.Byte(1);
        o.Int(110000), o.Int(20000 + 50000 * kind), o.Byte(1);
    }
    o.Byte(1);
    o.Byte(1), o.Int(85000), o.Int(30000);  // a hot node
    o.Word(6);
    for (int i = 0; i < 6; ++i) o.Int(70000 + 2000 * (i % 2)), o.Int(10000 + 20000 * i), o.Byte(1 + i / 3);
    o.Word(5);
    for (int i = 0; i < 5; ++i) {
        o.Int((20000 + 20000 * i) * 256), o.Int((40000 + 8000 * (i % 3)) * 256), o.Int(3000 * 256);
        o.Byte(i == 0 ? 0 : 1), o.Byte(i % 8), o.Word(200);
    }
    o.Word(500), o.Word(300);
    return o.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page14_seeds <corpus folder>\n");
        return 2;
    }
    const std::vector<std::vector<uint8_t>> seeds = {Seed(1, 3, 0), Seed(3, 0, 20000), Seed(9, 7, 99000)};
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/page14seed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), file);
        std::fclose(file);
    }
    return 0;
}
