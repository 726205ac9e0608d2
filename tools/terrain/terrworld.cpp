// The default terrain world.
#include "tools/terrain/terrworld.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "outside/graphics/writers.h"

namespace terrwriter {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Each side divides evenly by the 8 cells of PageTexture, and BuildWorld knows the power of two of
// each one.
constexpr int kTextureSides[] = {128, 32, 16};
constexpr uint8_t kBorderIndex = 255;  // white
constexpr uint8_t kDigitIndex = 232;   // near black
constexpr uint8_t kGreenA = 3, kGreenB = 5;
// Four blues of the colour cube for the sea's swell.
constexpr uint8_t kWater[4] = {16 + 36 * 0 + 6 * 2 + 4, 16 + 36 * 1 + 6 * 2 + 4, 16 + 36 * 0 + 6 * 2 + 5,
                               16 + 36 * 1 + 6 * 3 + 5};

// 3 x 5 digits, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// The second modulo brings negative remainders back into range: Wrap(-1, 128) is 127. The period
// must be positive.
int Wrap(int v, int period) { return ((v % period) + period) % period; }

bool ReadBox(std::istringstream& in, WorldSpec::Box& b) { return bool(in >> b.column0 >> b.row0 >> b.column1 >> b.row1); }

// The fine page gets its own suffix, since its file holds more samples than the others.
std::string HeightFile(const WorldSpec& spec, int column, int row) {
    int id = WorldHeightId(spec, column, row);
    if (column == spec.fineColumn && row == spec.fineRow) return "h" + std::to_string(id) + "_fine.hgt";
    return "h" + std::to_string(id) + ".hgt";
}

}  // namespace

// Fills spec line by line over whatever it already holds, so keys left out keep their values and a
// repeated key takes its last one. On failure the lines read so far have already changed spec.
bool ParseWorld(std::string_view text, WorldSpec& spec, std::string& error) {
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The comment is cut off before parsing, so an error quotes the line without it.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        bool ok;
        if (key == "pages") ok = bool(in >> spec.columns >> spec.rows);
        else if (key == "page-size") ok = bool(in >> spec.pageSize);
        else if (key == "samples") ok = bool(in >> spec.samples);
        else if (key == "height-scale") ok = bool(in >> spec.heightScale);
        else if (key == "ground") ok = bool(in >> spec.ground);
        else if (key == "plateau") ok = ReadBox(in, spec.plateau) && in >> spec.plateauHeight >> spec.plateauRamp;
        else if (key == "ridge") ok = bool(in >> spec.ridgeCentre >> spec.ridgeHalfWidth);
        else if (key == "hills") ok = ReadBox(in, spec.hills) && in >> spec.hillAmplitude >> spec.hillPeriod;
        else if (key == "fine") ok = bool(in >> spec.fineColumn >> spec.fineRow >> spec.fineBump);
        else if (key == "tga") ok = bool(in >> spec.tgaColumn >> spec.tgaRow);
        else if (key == "two-plane") ok = bool(in >> spec.twoPlaneColumn >> spec.twoPlaneRow);
        else ok = false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    bool samplesOk = false;
    // Accepts 3, 5, 9, 17 and 33, one more than a power of two, because a page includes the
    // samples on both its borders.
    for (int n = 1; n <= 5; ++n) samplesOk |= spec.samples == (1 << n) + 1;
    // The ramp and the period are divisors in WorldHeight, and the page counts make its wrapping
    // width and height, so none of them may be zero.
    if (spec.columns < 1 || spec.rows < 1 || spec.columns > 256 || spec.rows > 256 || !samplesOk ||
        spec.pageSize <= 0 || spec.plateauRamp < 1 || spec.hillPeriod < 1) {
        error = "pages, samples (3 to 33), page size or a feature width out of range";
        return false;
    }
    return true;
}

// Takes world sample coordinates, not page ones. Neighbouring pages ask for the same coordinates
// along their common border and so get equal heights; wrapping makes the last border meet the
// first.
int WorldHeight(const WorldSpec& spec, int x, int y) {
    int step = spec.samples - 1;
    int width = spec.columns * step, height = spec.rows * step;
    x = Wrap(x, width);
    y = Wrap(y, height);
    double h = spec.ground;
    // A box without width switches the plateau off.
    if (spec.plateau.column1 > spec.plateau.column0) {
        const WorldSpec::Box& b = spec.plateau;
        int dx = std::max({b.column0 * step - x, x - b.column1 * step, 0});
        int dy = std::max({b.row0 * step - y, y - b.row1 * step, 0});
        // The distance is 0 inside the box and the larger of the two offsets outside, so the slope
        // runs down in square rings. With ground 10, plateau 110 and ramp 4, distance 1 gives 10 +
        // 100 * 3 / 4 = 85.
        int d = std::max(dx, dy);
        if (d < spec.plateauRamp)
            h += static_cast<double>((spec.plateauHeight - spec.ground) * (spec.plateauRamp - d) / spec.plateauRamp);
    }
    // A negative centre means no ridge.
    if (spec.ridgeCentre >= 0) {
        int d = std::abs(x - spec.ridgeCentre);
        // Takes the shorter way round the world: with width 128 and centre 2, x = 126 is 4 away,
        // not 124.
        d = std::min(d, width - d);
        if (d < spec.ridgeHalfWidth) h += spec.ridgeHalfWidth - d;
    }
    const WorldSpec::Box& b = spec.hills;
    if (x >= b.column0 * step && x <= b.column1 * step && y >= b.row0 * step && y <= b.row1 * step) {
        double u = 2 * kPi * (x - b.column0 * step) / spec.hillPeriod;
        double v = 2 * kPi * (y - b.row0 * step) / spec.hillPeriod;
        // The product over 4 runs from 0 to 1, so the amplitude is the height of a summit. It is 0
        // on the box's first row and column and full half a period in from both.
        h += std::round(spec.hillAmplitude * (1 - std::cos(u)) * (1 - std::cos(v)) / 4);
    }
    return std::clamp(static_cast<int>(h), 0, 255);
}

std::vector<uint8_t> FinePageHeights(const WorldSpec& spec) {
    // Twice the intervals of an ordinary page over the same ground: 17 samples become 33.
    int side = 2 * (spec.samples - 1) + 1;
    int step = spec.samples - 1;
    std::vector<uint8_t> out(static_cast<size_t>(side) * side);
    for (int v = 0; v < side; ++v) {
        for (int u = 0; u < side; ++u) {
            // The page's own heights between samples, plus a bump that is 0
            // on the border, so the halved borders meet the neighbours.
            int base = WorldHeight(spec, spec.fineColumn * step + u / 2, spec.fineRow * step + v / 2);
            // s is 1 at the centre and falls to 0 on the border; squaring it lets the bump start
            // gently there.
            double s = std::sin(kPi * u / (side - 1)) * std::sin(kPi * v / (side - 1));
            out[static_cast<size_t>(v) * side + u] = static_cast<uint8_t>(std::clamp(base + static_cast<int>(std::round(spec.fineBump * s * s)), 0, 255));
        }
    }
    return out;
}

int WorldHeightId(const WorldSpec& spec, int column, int row) {
    int step = spec.samples - 1;
    // The fine page skips the flat test, because its bump is not part of WorldHeight and sharing a
    // flat page's file would lose it.
    if (!(column == spec.fineColumn && row == spec.fineRow)) {
        int first = WorldHeight(spec, column * step, row * step);
        bool flat = true;
        for (int y = 0; y <= step && flat; ++y)
            for (int x = 0; x <= step && flat; ++x) flat = WorldHeight(spec, column * step + x, row * step + y) == first;
        // Flat pages of equal height get one id, so BuildWorld writes a single file for all of
        // them.
        if (flat) return 1000 + first;
    }
    // Other pages are numbered along the rows from 1: with 8 columns, row 2 and column 3 give 20.
    return 1 + row * spec.columns + column;
}

// Every page has its own texture id, even where heights are shared, because land textures show the
// page's number.
int WorldTextureId(const WorldSpec& spec, int column, int row) { return row * spec.columns + column; }

std::vector<Colour> WorldPalette() {
    std::vector<Colour> p(256);
    const Colour ground[15] = {{40, 90, 30},  {50, 110, 35}, {60, 120, 40}, {70, 135, 45},  {80, 150, 50},
                               {95, 160, 60}, {110, 95, 60}, {125, 105, 70}, {140, 120, 80}, {155, 135, 95},
                               {170, 150, 110}, {90, 80, 50}, {60, 70, 40}, {100, 140, 170}, {200, 200, 190}};
    // Entry 0 is left as a default Colour; the ground colours start at 1.
    for (int i = 1; i < 16; ++i) p[i] = ground[i - 1];
    // A 6 x 6 x 6 cube with red slowest and blue fastest, in steps of 51. Index 32 is i = 16: red
    // 0, green 102, blue 204.
    for (int i = 0; i < 216; ++i)
        p[16 + i] = {static_cast<uint8_t>(i / 36 * 51), static_cast<uint8_t>(i / 6 % 6 * 51), static_cast<uint8_t>(i % 6 * 51), 0};
    // Greys from 8 at entry 232 up to 255 at entry 255, which the digits and the page borders use.
    for (int i = 0; i < 24; ++i) {
        auto v = static_cast<uint8_t>(8 + i * 247 / 23);
        p[232 + i] = {v, v, v, 0};
    }
    return p;
}

std::vector<uint8_t> PageTexture(int column, int row, int side, bool water) {
    std::vector<uint8_t> t(static_cast<size_t>(side) * side);
    if (water) {
        // Open sea: a swell of blues running along the rows, with no border
        // or number, so the pages meet without a seam.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                t[static_cast<size_t>(y) * side + x] = kWater[(y * 8 / side + (x * 8 / side) / 4) & 3];
        return t;
    }
    // Eight cells a side at each level. Adding column and row to the parity below swaps the two
    // greens from one page to the next.
    int cell = side / 8;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            t[static_cast<size_t>(y) * side + x] = ((x / cell + y / cell + column + row) & 1) ? kGreenA : kGreenB;
    int border = side >= 64 ? 2 : 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (x < border || y < border || x >= side - border || y >= side - border) t[static_cast<size_t>(y) * side + x] = kBorderIndex;
    // The page number (row x 16 + column, three digits) near the top left.
    int number = row * 16 + column, scale = side >= 64 ? 2 : 1;
    int digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
    for (int d = 0; d < 3; ++d)
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (kDigits[digits[d]][r] >> (2 - c) & 1)
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) {
                            // A digit takes 4 units, 3 of picture and 1 of gap. On the 16-pixel
                            // texture the last digit ends at x = 12, still clear of the border at
                            // 15.
                            int x = border + 1 + (d * 4 + c) * scale + sx, y = border + 1 + r * scale + sy;
                            t[static_cast<size_t>(y) * side + x] = kDigitIndex;
                        }
    return t;
}

std::vector<WorldFile> BuildWorld(const WorldSpec& spec) {
    std::vector<WorldFile> files;
    const std::vector<Colour> palette = WorldPalette();
    files.push_back({"world.pal", WritePalette(palette)});
    Descriptor d;
    d.preamble = {"vexsim default terrain: " + std::to_string(spec.columns) + " x " + std::to_string(spec.rows) + " pages"};
    d.pageSize = std::to_string(spec.pageSize);
    d.heightScale = std::to_string(spec.heightScale);
    d.samples = std::to_string(spec.samples);
    d.columns = std::to_string(spec.columns);
    d.rows = std::to_string(spec.rows);
    int step = spec.samples - 1;
    // Height ids already written; an id not met before reads as false.
    std::map<int, bool> written;
    for (int row = 0; row < spec.rows; ++row) {
        for (int column = 0; column < spec.columns; ++column) {
            int id = WorldHeightId(spec, column, row);
            if (!written[id]) {
                written[id] = true;
                std::vector<uint8_t> h;
                int side = spec.samples;
                if (column == spec.fineColumn && row == spec.fineRow) {
                    h = FinePageHeights(spec);
                    side = 2 * step + 1;
                } else {
                    for (int y = 0; y <= step; ++y)
                        for (int x = 0; x <= step; ++x) h.push_back(static_cast<uint8_t>(WorldHeight(spec, column * step + x, row * step + y)));
                }
                // The file goes in first, because the descriptor entry takes its name from the
                // back of the list.
                files.push_back({HeightFile(spec, column, row), WriteHeights(side, h)});
                d.heights.push_back({id, files.back().name});
            }
            TextureRef set{WorldTextureId(spec, column, row), {}};
            // A page flat at height 0 is open sea.
            const bool water = id == 1000;
            for (int level = 0; level < 3; ++level) {
                int side = kTextureSides[level];
                std::vector<uint8_t> t = PageTexture(column, row, side, water);
                std::string stem = "t" + std::to_string(set.id) + "_" + std::to_string(level);
                // Only the largest level changes format. If one page is named for both special
                // formats, the TGA wins.
                if (level == 0 && column == spec.tgaColumn && row == spec.tgaRow) {
                    TgaPicture picture;
                    picture.width = picture.height = side;
                    // A TGA carries real colours, so each index is looked up in the palette and
                    // made opaque.
                    for (uint8_t i : t) picture.colours.push_back({palette[i].r, palette[i].g, palette[i].b, 255});
                    files.push_back({stem + ".tga", WriteTGA(picture)});
                } else if (level == 0 && column == spec.twoPlaneColumn && row == spec.twoPlaneRow) {
                    NativeImage image{2 | 0x100000, side, side, side, t, t, "world.pal"};
                    files.push_back({stem + ".img", WriteNativeImage(image)});
                } else {
                    // The size is passed as powers of two: 7 for 128, 5 for 32 and 4 for 16.
                    files.push_back({stem + ".bin", WriteBinImage(side == 128 ? 7 : side == 32 ? 5 : 4, side == 128 ? 7 : side == 32 ? 5 : 4, t)});
                }
                // Each branch above has just added one file, so names are listed from the largest
                // level to the smallest.
                set.files.push_back(files.back().name);
            }
            d.textures.push_back(set);
        }
    }
    // The descriptor comes last, when all height and texture names have been collected.
    std::string text = WriteDescriptor(d);
    files.push_back({"world.ter", std::vector<uint8_t>(text.begin(), text.end())});
    return files;
}

}  // namespace terrwriter
