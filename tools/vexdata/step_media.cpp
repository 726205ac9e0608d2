// The art archives: uiart.nob and uiani.nob (their version resources),
// flyart.nob (progress pictures and palette, cursors) and map01.nob (the
// default theatre's map in JPEG tiles). data/art/README.md lists what each
// holds; the pictures are drawn here, the cursors come from
// data/art/cursors.txt.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "outside/graphics/writers.h"
#include "outside/jpeg/writers.h"
#include "shell/miscart.h"
#include "tools/lib/vextools.h"
#include "tools/vexdata/archive.h"
#include "tools/nob/nobwriter.h"
#include "tools/uiart/uiartwriter.h"

namespace {

// Draws or parses the pictures in memory, wraps them in blobs and writes four archives, one after
// the other. BuildMedia stops at the first writer that fails. Pictures and cursors hold palette
// indices, so ProgressPalette, Cube and the drawing code must agree on the palette's layout. In
// flyart.nob the order of the Add calls fixes the resource ids, and the cursor tables refer to
// images by those ids.
constexpr const char* kCursorSource = "art/cursors.txt";
constexpr const char* kFontSource = "fonts/e_font01.txt";
constexpr int kCursorSide = 32;
constexpr int kPictures = 16;
constexpr int kPictureWidth = 256, kPictureHeight = 128;
// Together the tiles make a map of 512 x 384 pixels.
constexpr int kTileSide = 128, kTilesAcross = 4, kTilesDown = 3;

// An archive whose first resource is the one-byte version resource.
bool WriteVersionArchive(vextools::Context& context, const char* name, int versionId) {
    // The archive takes a base one below its first id, so the version resource gets versionId
    // itself.
    nob::Archive archive(versionId - 1);
    nob::Blob version;
    version.Put(kUIArtVersion);
    archive.Add(ResTypeCode("VERS"), version);
    return vexdata::WriteArchive(context, archive, name);
}

nob::Blob RawImage(int width, int height, int param, const std::vector<uint8_t>& pixels) {
    const std::vector<uint8_t> record = WriteRawImage(width, height, param, pixels);
    nob::Blob blob;
    blob.Append(record.data(), record.size());
    // Makes the header's pixel word a reference to the pixels, which start right behind the
    // header.
    blob.SetRef(4 * kRawImagePixelWord, kRawImageHeaderSize);
    return blob;
}

// Greys 0-15, a 6 x 6 x 6 colour cube 16-231, greys 232-255.
std::vector<PaletteEntry> ProgressPalette() {
    std::vector<PaletteEntry> entries;
    for (int i = 0; i < 16; ++i) entries.push_back({uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i), 0});
    // Blue runs fastest and red slowest, which Cube relies on. The six levels are 0, 51 and so on
    // up to 255.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) entries.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b), 0});
    // Starts at 1 so that black is not repeated: the greys run from 10 to 255. They bring the
    // palette to 16 + 216 + 24 = 256 entries.
    for (int i = 1; i <= 24; ++i) {
        const auto v = uint8_t(255 * i / 24);
        entries.push_back({v, v, v, 0});
    }
    return entries;
}

// Palette index of a cube colour, with r, g and b from 0 to 5: Cube(5, 5, 3) is 16 + 180 + 30 + 3
// = 229.
int Cube(int r, int g, int b) { return 16 + 36 * r + 6 * g + b; }

// Picture k: sky over sea with the sun and a ship, both moving along with
// k; every other picture has an island on the horizon.
std::vector<uint8_t> ProgressPicture(int k) {
    constexpr int horizon = kPictureHeight / 2;
    // For the last picture, k = 15, the sun is at 40 and the ship at 200. The hull is 56 pixels
    // long at the top, so it ends exactly at the right edge, 256; a further picture would cut it
    // off.
    const int sunX = 220 - 12 * k, sunY = 26, shipX = 20 + 12 * k;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            int colour;
            if (y < horizon) {
                // Integer division gives three bands, t = 0, 1 and 2, lighter towards the horizon.
                // Green reaches 3 + 2 = 5, the top of the cube.
                const int t = y * 3 / horizon;
                colour = Cube(2 + t, 3 + t, 5);
                if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) < 100) colour = Cube(5, 5, 3);
                // Tested after the sun, so the island covers it. Its half-width grows by 3 per
                // row, from 13 at row 55 to 37 at row 63.
                if (k % 2 && y > horizon - 10 && std::abs(x - 180) < 40 - 3 * (horizon - y)) colour = Cube(1, 2, 0);
            } else {
                const int u = (y - horizon) * 3 / horizon;
                colour = Cube(0, 1 + u, 3 + u / 2);
            }
            // The hull covers rows 60 to 65, and its right end draws in by one pixel per row, from
            // 56 to 51.
            const bool hull = y >= horizon - 4 && y < horizon + 2 && x >= shipX && x < shipX + 56 - (y - horizon + 4);
            const bool bridge = y >= horizon - 12 && y < horizon - 4 && x >= shipX + 34 && x < shipX + 42;
            // 234 is the third of the upper greys, 255 * 3 / 24 = 31, and is set last so that the
            // ship hides sky, sea and island.
            if (hull || bridge) colour = 234;
            pixels.push_back(uint8_t(colour));
        }
    return pixels;
}

// The pixels are palette indices, row by row from the top.
struct Cursor {
    int hotX = 0, hotY = 0;
    std::vector<uint8_t> pixels;
};

bool ParseCursors(const std::string& text, std::vector<Cursor>& cursors) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == ';') continue;
        // Cannot be mistaken for a pixel row, as those are made of '#', '*' and '.'.
        if (line.rfind("cursor", 0) == 0) {
            std::istringstream words(line);
            std::string word;
            Cursor c;
            if (!(words >> word >> c.hotX >> c.hotY)) {
                debug("ERROR: %s line %d: cursor <hot-spot x> <hot-spot y>", kCursorSource, number);
                return false;
            }
            cursors.push_back(c);
            continue;
        }
        // Refuses a row before the first cursor line, one of the wrong length, and a 33rd row of
        // the same cursor.
        if (cursors.empty() || line.size() != kCursorSide ||
            cursors.back().pixels.size() >= size_t(kCursorSide * kCursorSide)) {
            debug("ERROR: %s line %d: a cursor row must be %d characters of '#', '*' and '.'", kCursorSource, number,
                  kCursorSide);
            return false;
        }
        // '#' uses the cube's black, 16, and not the equally black 0, because 0 is the value
        // passed with kImageKeyed for the cursor images. '*' is white.
        for (char ch : line) cursors.back().pixels.push_back(ch == '#' ? 16 : ch == '*' ? 255 : 0);
    }
    // Too many rows were refused above; this finds the cursors with too few.
    for (const Cursor& c : cursors)
        if (c.pixels.size() != size_t(kCursorSide * kCursorSide)) {
            debug("ERROR: %s: every cursor needs %d rows", kCursorSource, kCursorSide);
            return false;
        }
    return !cursors.empty();
}

bool WriteFlyArt(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kCursorSource), text)) return false;
    context.Claim(kCursorSource);
    std::vector<Cursor> cursors;
    if (!ParseCursors(text, cursors)) {
        context.output.Fail();
        return false;
    }
    // Ids start at 14001 and go up by two: the 16 pictures take 14001 to 14031, the palette 14033
    // and the first two cursors 14035 and 14037, which leaves 14039 for the cursor table.
    nob::Archive art(14000);
    for (int k = 0; k < kPictures; ++k)
        art.Add(ResTypeCode("RAWI"), RawImage(kPictureWidth, kPictureHeight, 0, ProgressPicture(k)));
    const std::vector<uint8_t> palette = WritePaletteData(ProgressPalette());
    nob::Blob paletteBlob;
    paletteBlob.Append(palette.data(), palette.size());
    art.Add(ResTypeCode("PALT"), paletteBlob);
    // The first two images come before the tables, which stay at 14039 and
    // 14041; the others follow them, the table naming each by its id.
    constexpr size_t kBeforeTables = 2;
    auto image = [&](const Cursor& c) {
        return art.Add(ResTypeCode("RAWI"), RawImage(kCursorSide, kCursorSide, kImageKeyed | 0, c.pixels));
    };
    nob::Blob images, spots;
    for (size_t i = 0; i < cursors.size() && i < kBeforeTables; ++i) images.Put(int32_t(image(cursors[i])));
    // Also fails when the number of pictures changes: a 17th would move the table to 14041.
    if (cursors.size() < kBeforeTables || art.NextId() != 14039) {
        debug("ERROR: flyart.nob: %s holds %zu cursors; the cursor table must stay resource 14039", kCursorSource,
              cursors.size());
        context.output.Fail();
        return false;
    }
    // Ids go up by two: the tables take 14039 and 14041.
    for (size_t i = kBeforeTables; i < cursors.size(); ++i) images.Put(int32_t(14043 + 2 * (i - kBeforeTables)));
    // Same order as the image ids, so one cursor number indexes both tables.
    for (const Cursor& c : cursors) {
        spots.Put(int32_t(c.hotX));
        spots.Put(int32_t(c.hotY));
    }
    // This has to be the next resource added after the check above, with the hot spots directly
    // behind it.
    art.Add(ResTypeCode("CIMG"), images);
    art.Add(ResTypeCode("CHOT"), spots);
    // Adds the remaining images and compares their real ids with those already written to the
    // table: cursor 2 must get 14043, cursor 3 14045.
    for (size_t i = kBeforeTables; i < cursors.size(); ++i)
        if (image(cursors[i]) != int32_t(14043 + 2 * (i - kBeforeTables))) {
            debug("ERROR: flyart.nob: cursor %zu is not where its table says", i);
            context.output.Fail();
            return false;
        }
    return vexdata::WriteArchive(context, art, "flyart.nob");
}

// The default theatre's map: sea and land with a grid, as JPEG tiles.
bool WriteTheatreMap(vextools::Context& context) {
    // Tiles are added row by row from the top left, so the order gives a tile's place on the map.
    nob::Archive map(80000);
    for (int i = 0; i < kTilesDown; ++i)
        for (int j = 0; j < kTilesAcross; ++j) {
            JpegPicture tile;
            tile.width = tile.height = kTileSide;
            for (int y = 0; y < kTileSide; ++y)
                for (int x = 0; x < kTileSide; ++x) {
                    // Coordinates on the whole map, not in the tile, so coast and grid run on
                    // across tile edges.
                    const double u = j * kTileSide + x, v = i * kTileSide + y;
                    const bool land = std::sin(u / 70.0) + std::cos(v / 55.0) + 0.5 * std::sin((u + v) / 23.0) > 0.6;
                    const bool grid = int(u) % 64 == 0 || int(v) % 64 == 0;
                    uint8_t r = land ? 96 : 24, g = land ? 140 : 60, b = land ? 64 : 150;
                    // Grid lines halve the colour beneath them: land 96, 140, 64 becomes 48, 70,
                    // 32.
                    if (grid) r = uint8_t(r / 2), g = uint8_t(g / 2), b = uint8_t(b / 2);
                    tile.samples.insert(tile.samples.end(), {r, g, b});
                }
            const std::vector<uint8_t> jpeg = WriteJpeg(tile);
            // An empty result means the tile could not be encoded; no archive is written then.
            if (jpeg.empty()) {
                context.output.Fail();
                return false;
            }
            nob::Blob blob;
            blob.Append(jpeg.data(), jpeg.size());
            map.Add(ResTypeCode("JPEG"), blob);
        }
    return vexdata::WriteArchive(context, map, "map01.nob");
}

// The front end's art (tools/uiart), its ids written with the flight's
// progress font.
static_assert(uiart::kVersionId == kUIArtVersionId);

// A font source that cannot be read fails the step, but one that yields no characters only makes
// the archive get a null font.
bool WriteUIArt(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kFontSource), text)) return false;
    const Font font = FontFromText(text);
    return vexdata::WriteArchive(context, uiart::Archive(font.charCount ? &font : nullptr, kUIArtVersion), "uiart.nob");
}

bool BuildMedia(vextools::Context& context) {
    return WriteUIArt(context) &&
           WriteVersionArchive(context, "uiani.nob", kUIAniVersionId) && WriteFlyArt(context) &&
           WriteTheatreMap(context);
}

vextools::StepRegistrar registrar("media", 240, BuildMedia);

}  // namespace
