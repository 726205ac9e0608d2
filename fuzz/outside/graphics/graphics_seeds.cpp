// Writes seed inputs for graphics_fuzz into the folder given as argument:
// valid images, fonts, palettes and a stroke source made with the library's writers.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside/graphics/writers.h"

namespace {

// Writes the reader byte first, which the fuzz target takes modulo 4 to choose its case. The file
// is closed before ok is looked at, so a short write does not leave it open, and a failed close
// counts as failure too.
bool Save(const std::string& folder, const char* name, uint8_t reader, const std::vector<uint8_t>& bytes) {
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputc(reader, f);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

TgaPicture Picture(int type, int bits, bool rle) {
    TgaPicture t;
    t.width = 6;
    t.height = 4;
    t.type = type;
    t.bits = bits;
    t.rle = rle;
    for (int i = 0; i < 24; ++i) {
        // Runs of five in rows of six, so pixels 5 to 9 cross from the first row into the second.
        // The highest index is 23 / 5 = 4, inside the map of eight.
        t.indices.push_back(static_cast<uint8_t>(i / 5));
        // Changes every third pixel and wraps at the end: 7 * 40 = 280 is stored as 24. The second
        // component changes at each pixel, so no two neighbours are equal.
        t.colours.push_back({uint8_t(i / 3 * 40), uint8_t(i * 9), 7, 255});
    }
    for (int i = 0; i < 8; ++i) t.map.push_back({uint8_t(i * 30), 0, uint8_t(255 - i), 0});
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: graphics_seeds <corpus folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    // Holds only F and z, two of the letters the fuzz target draws; the others in its text have no
    // glyph here.
    Font font = FontFromText("cell 5 3\nchar 'F'\n####.\n#....\n###..\nchar 'z'\n####.\n..#..\n####.\n");
    std::vector<PaletteEntry> entries(16, PaletteEntry{1, 2, 3, 4});
    std::vector<uint8_t> palette = WritePaletteData(entries);
    // The target adds one to this byte, so 15 asks for the 16 entries made above.
    palette[0] = 15;  // the fuzzer reads the entry count from the first byte
    constexpr const char* kStrokes = "'F' 3 : 3 0 0 0 0 6 | 0 3 2 3\n'z' 3 : 0 2 3 2 0 6 3 6\n";
    StrokeStyle style;
    std::strcpy(style.face, "Fuzz");
    const Font proportional = FontFromStrokes(kStrokes, style);
    const std::string strokes = kStrokes;
    // The first failure stops the chain and the seeds after it are not written. The reader numbers
    // are the target's cases: 0 images, 1 fonts, 2 palettes, 3 strokes. The image names carry the
    // TGA type, where the run-length form is the plain type plus 8.
    bool ok = Save(dir, "pfont", 1, WriteFontFile(proportional)) &&
              Save(dir, "strokes", 3, std::vector<uint8_t>(strokes.begin(), strokes.end())) &&
        Save(dir, "tga1", 0, WriteTGA(Picture(1, 8, false))) && Save(dir, "tga9", 0, WriteTGA(Picture(1, 8, true))) &&
        Save(dir, "tga2", 0, WriteTGA(Picture(2, 24, false))) &&
        Save(dir, "tga10", 0, WriteTGA(Picture(2, 32, true))) && Save(dir, "tga11", 0, WriteTGA(Picture(3, 8, true))) &&
        Save(dir, "font", 1, WriteFontFile(font)) && Save(dir, "palette", 2, palette);
    return ok ? 0 : 1;
}
