// Writes writer-made seeds for the terrain file fuzz targets into the corpus
// folder given as argument; the folder's name says which target it feeds.
#include <cstdio>
#include <string>
#include <vector>

#include "outside/graphics/writers.h"
#include "tools/terrain/terrwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace terrwriter;

// Puts a single leading byte in front of a written file. In ImageSeeds it is 0 for a native image
// with no second plane or name, 2 for one with both, and 1 for the output of WriteBinImage.
Bytes Join(uint8_t first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Each seed is a two-byte palette length, low byte first, then the palette, then the descriptor
// text. All three seeds share the one palette and differ only in the text.
std::vector<Bytes> DescriptorSeeds() {
    std::vector<Bytes> seeds;
    Bytes palette = WritePalette(std::vector<Colour>(16, Colour{1, 2, 3, 0}));
    auto seed = [&](const Descriptor& d) {
        std::string text = WriteDescriptor(d);
        Bytes b{uint8_t(palette.size()), uint8_t(palette.size() >> 8)};
        b.insert(b.end(), palette.begin(), palette.end());
        b.insert(b.end(), text.begin(), text.end());
        seeds.push_back(b);
    };
    Descriptor d;
    d.preamble = {"a terrain"};
    d.heights = {{1, "a.hgt"}, {2, "b.hgt"}};
    d.textures = {{1, {"t0.bin", "t1.bin", "t2.bin"}}, {2, {}}};
    seed(d);
    // d still holds the preamble, heights and textures of the first seed, so this one repeats them
    // with sizes and stray trailing words added.
    d.samples = "65", d.columns = "4", d.rows = "8", d.trailer = "stray HEIGHTS 9 c.hgt 7 TEXTUREX 3 1 x.tga\n";
    seed(d);
    // A fresh Descriptor, so that nothing set for the first two seeds carries into the third.
    d = Descriptor{};
    d.startLine = "STARTED", d.heightScale = "-1", d.samples = "2";
    seed(d);
    return seeds;
}

// Fills side * side bytes row by row, keeping the low eight bits of each result. f is a plain
// function pointer, so the lambdas passed in cannot capture anything.
Bytes Square(int side, int (*f)(int, int)) {
    Bytes h;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) h.push_back(uint8_t(f(r, c)));
    return h;
}

std::vector<Bytes> HeightSeeds() {
    // Flat ground, then a slope that peaks at 32 * 3 + 32 = 128 and so fits a byte, then products
    // masked to a byte, then a small side of 17. The last gives a side of 0x81 with only 16 bytes
    // of heights.
    return {WriteHeights(33, Square(33, [](int, int) { return 20; })),
            WriteHeights(33, Square(33, [](int r, int c) { return r * 3 + c; })),
            WriteHeights(65, Square(65, [](int r, int c) { return (r * c) & 255; })),
            WriteHeights(17, Square(17, [](int r, int) { return r; })), WriteHeights(0x81, Bytes(16, 1))};
}

std::vector<Bytes> ImageSeeds() {
    Bytes plane(64);
    // The values wrap at the byte: entry 36 is 252 and entry 37 is 259 - 256 = 3.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 7);
    return {Join(0, WriteNativeImage({2, 8, 8, 8, plane, {}, {}})),
            Join(0, WriteNativeImage({5, 4, 4, 16, plane, {}, {}})),
            Join(2, WriteNativeImage({8, 8, 8, 8, plane, plane, "own.pal"})),
            Join(2, WriteNativeImage({0x100002, 8, 8, 8, plane, plane, "own.pal"})),
            Join(0, WriteNativeImage({0, 4, 4, 16, plane, {}, {}})),
            Join(1, WriteBinImage(3, 3, plane)), Join(1, WriteBinImage(2, 4, plane))};
}

std::vector<Bytes> TgaSeeds() {
    std::vector<Bytes> seeds;
    for (int form = 0; form < 12; ++form) {
        TgaPicture p;
        p.width = 5 + form % 3, p.height = 4;
        // The two low bits of form give the four mixes of run-length coding and row order, so each
        // block of four forms, which shares one type, goes through all of them.
        p.rle = form & 1;
        p.topDown = form & 2;
        // Forms 0-3 are true colour, 4-7 colour mapped and 8-11 greyscale, by the TGA type
        // numbers.
        p.type = form < 4 ? 2 : form < 8 ? 1 : 3;
        // The depth follows the same two bits as the mix above, so 8 bits comes only with plain,
        // bottom-up pictures. Form 5 is colour mapped, 16 bits, run-length coded, with a 32-bit
        // map.
        p.bits = std::vector<int>{8, 16, 24, 32}[form % 4];
        p.mapBits = std::vector<int>{16, 24, 32}[form % 3];
        for (int i = 0; i < p.width * p.height; ++i) {
            // Neighbouring pixels share v in pairs, but the last component is i itself, so it
            // differs inside a pair.
            uint8_t v = uint8_t(i / 2 * 37);
            p.colours.push_back({v, uint8_t(v + 50), uint8_t(v * 3), uint8_t(i)});
            // Three equal indices in a row, going round 0 to 5; pixel 18 is back at 0. They must
            // stay below the six map entries pushed below.
            p.indices.push_back(uint8_t(i / 3 % 6));
        }
        for (int i = 0; i < 6; ++i) p.map.push_back({uint8_t(i * 40), uint8_t(i * 20), 9, 255});
        seeds.push_back(WriteTGA(p));
    }
    return seeds;
}

std::vector<Bytes> MaterialSeeds() {
    MaterialFile plain;
    MaterialFile full;
    full.flags = 4, full.colour = {255, 255, 255, 7}, full.imageWord = 1, full.rampSize = 2, full.rampUnit = 3;
    // Six bytes, as many as rampSize times rampUnit, 2 * 3.
    full.ramp = {1, 2, 3, 4, 5, 6};
    full.imageName = "t.bin";
    return {WriteMaterialFile(plain), WriteMaterialFile(full)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: terrfile_seeds <corpus folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole argument is
    // the name. A trailing slash leaves an empty name, which ends in the message below.
    std::string target = folder.substr(folder.find_last_of('/') + 1);
    std::vector<Bytes> seeds;
    if (target == "descriptor_fuzz") seeds = DescriptorSeeds();
    else if (target == "height_fuzz") seeds = HeightSeeds();
    else if (target == "image_fuzz") seeds = ImageSeeds();
    else if (target == "tga_fuzz") seeds = TgaSeeds();
    else if (target == "material_fuzz") seeds = MaterialSeeds();
    else {
        std::fprintf(stderr, "terrfile_seeds: no seeds for %s\n", target.c_str());
        return 2;
    }
    for (size_t i = 0; i < seeds.size(); ++i)
        if (!SaveFile(folder + "/seed" + std::to_string(i), seeds[i])) return 1;
    return 0;
}
