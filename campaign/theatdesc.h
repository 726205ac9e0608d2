// The description of one theatre, read in place from its resource (a plain
// record at fixed offsets: the screens read it as raw memory). Texts and
// tables are 32-bit address words, relocated when the resource loads. The
// render and terrain fields are not in the record yet: the accessors answer
// the data set's values. tools/theatre/descwriter.h writes the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/addr32.h"

// What a theatre description gives the terrain.
struct TheatreTerrain {
    std::vector<std::string> archives;  // one per texture level
    int32_t columns = 0, rows = 0;      // C, R
    int32_t uniqueColumns = 0, uniqueRows = 0;  // Cu, Ru
    int32_t heightBase = 0;   // B: page heights are B + 2 x unique index + 1
    int32_t textureStep = 0;  // T
    int32_t pageSize = 0;     // S, world units
    int32_t low = 0, high = 0;
    int32_t levels = 0;   // N
    int32_t samples = 0;  // n = 2^k + 1
    // Optional: 2 bytes per unique page (the maximum-height code first),
    // given here or as the resource pageTableId of the archives (0: none).
    std::vector<uint8_t> pageTable;
    int32_t pageTableId = 0;
    // Optional: the height block of a page whose own is not resident (n x n
    // + 2 bytes: the sample exponent k, 0, the samples), and the texture
    // such a page shows (16386 bytes: log2 of width and height, then
    // 128 x 128 palette indices).
    std::vector<uint8_t> defaultHeight, defaultTexture;
};

// The data set's theatre terrain (written by tools/vexdata from
// data/terrain/flight.txt): heights in the first archive from B + 1, the
// page table after them, the one texture level in the second from B + T + 1.
namespace theatreterrain {
inline constexpr const char* kHeightArchive = "theatre.nob";
inline constexpr const char* kTextureArchive = "theatret.nob";
inline constexpr int32_t kHeightBase = 40000;
// Past the heights, the page table and the placeholder run's 202 ids.
inline constexpr int32_t TextureStep(int32_t uniquePages) { return 2 * uniquePages + 2 + 202; }
inline constexpr int32_t PageTableId(int32_t uniquePages) { return kHeightBase + 2 * uniquePages + 1; }
// The repeated textures (128 x 128 JPEGs of open water) follow the page
// table in the height archive, every second id.
inline constexpr int32_t FirstRepeatTexture(int32_t uniquePages) { return PageTableId(uniquePages) + 2; }
// The flight palette's index of the open sea far away (its colour cube's
// (0, 2, 4)).
inline constexpr uint8_t kSeaIndex = 16 + 6 * 2 + 4;
}  // namespace theatreterrain

class TheatreDesc {
public:
    static constexpr int kGameTypes = 9;
    static constexpr int kTextLength = 255;

    TheatreDesc() = default;
    TheatreDesc(int32_t scale, int32_t width, int32_t height) : cellSize(scale), cellsY(height), cellsX(width) {}

    // The theatre's extent: width by height counts of scale whole units
    // (the map's cell size and its cells along x and along y).
    int32_t Scale() const { return cellSize; }
    int32_t Width() const { return cellsX; }
    int32_t Height() const { return cellsY; }

    // The files of a game type (0-8): its own, else the default; null when
    // the description names none. An overlay has no default.
    const char* TheatreFile(int gameType) const;
    const char* OverlayFile(int gameType) const;
    const char* NodeGridFile(int gameType) const;
    const char* Name() const { return name; }

    // The render archive (mounted for a flight) and the resources in it:
    // the flight palette (256 entries of 4 bytes), the colour-index table
    // (a 4-byte header, then 65,536 bytes: 5-6-5 colour to palette index;
    // 0 for none) and the table the JPEG queue takes.
    const char* RenderArchiveName() const { return "render.nob"; }
    int32_t PaletteId() const { return 4015; }
    int32_t ColourIndexTableId() const { return 4017; }
    int32_t JpegTableId() const { return 4019; }

    // The theatre's terrain (the page manager's parameters): the data set's
    // theatre terrain, which covers the mission's map.
    TheatreTerrain Terrain() const;

    // The sky and haze bands by day and by night: palette indices of the
    // flight palette (a 6 x 6 x 6 colour cube from index 16) from the
    // horizon up; the sky's gradient angle (degrees).
    std::vector<uint8_t> SkyBand(bool night) const {
        if (night) return {Cube(0, 1, 2), Cube(0, 0, 2), Cube(0, 0, 1), Cube(0, 0, 1), Cube(0, 0, 0)};
        return {Cube(4, 4, 5), Cube(3, 4, 5), Cube(3, 3, 5), Cube(2, 4, 5), Cube(1, 3, 5)};
    }
    std::vector<uint8_t> HazeBand(bool night) const {
        if (night) return {Cube(0, 1, 1), Cube(0, 0, 1), Cube(0, 0, 1), Cube(0, 0, 0)};
        return {Cube(4, 4, 5), Cube(4, 4, 4), Cube(4, 5, 5), Cube(3, 4, 5)};
    }
    float SkyGradientAngle() const { return 20.0f; }

    // File name of the theatre's archive; null when it has none.
    const char* ArchiveName() const;

    // The map picture of the planning screen: 128 x 128 JPEG tiles in the
    // named archive, row by row from the north-west corner, tile (row i,
    // column j) being resource MapFirstTile() + 1 + 2 x (i x across + j).
    const char* MapArchiveName() const;  // null: no map
    int MapTilesAcross() const;
    int MapTilesDown() const;
    int MapFirstTile() const;
    // Latitude of the top edge and longitude of the left edge (degrees), and
    // pixels per degree of latitude and of longitude.
    float MapNorth() const;
    float MapWest() const;
    float MapPixelsPerDegreeLatitude() const;
    float MapPixelsPerDegreeLongitude() const;

private:
    static constexpr uint8_t Cube(int r, int g, int b) { return uint8_t(16 + 36 * r + 6 * g + b); }

public:
    // The record. Offsets are the format's; the gaps are zero.
    int32_t reserved0 = 0;                   // 0
    Addr32<const char> languageFormat;       // 4: string-table library, one "%s"
    int32_t nameId = 0;                      // 8
    Addr32<const char> sideTableArchive;     // 12
    Addr32<const char> theatreFile;          // 16: the default theatre file
    Addr32<const char> nodeGridFile;         // 20: the default node grid
    Addr32<const char> theatreFiles[kGameTypes];   // 24: null: the default
    Addr32<const char> overlayFiles[kGameTypes];   // 60: null: none
    Addr32<const char> nodeGridFiles[kGameTypes];  // 96: null: the default
    uint8_t gap132[16] = {};
    int32_t textIds[2] = {};                 // 148, 152
    uint8_t gap156[16] = {};
    int32_t selectorImage = 0;               // 172: the selector animation
    int32_t selectorFrames = 0;              // 176
    int32_t debriefingImage = 0;             // 180
    int32_t debriefingImages = 0;            // 184
    int32_t descriptionTextId = 0;           // 188
    uint8_t gap192[112] = {};
    int32_t cellSize = 0;                    // 304
    int32_t cellsY = 0;                      // 308
    int32_t cellsX = 0;                      // 312
    uint8_t gap316[56] = {};
    int32_t dawn = 0, sunrise = 0, sunset = 0, dusk = 0;  // 372-384: seconds of the day
    uint8_t gap388[8] = {};
    int32_t redTable = 0, blueTable = 0;     // 396, 400: default side tables
    int32_t redTables[kGameTypes] = {};      // 404: 0: the default
    int32_t blueTables[kGameTypes] = {};     // 440
    int16_t pointsPerNode = 0;               // 476
    int16_t reserved478 = 0;
    int32_t frontBudget = 0;                 // 480
    uint8_t gap484[36] = {};
    Addr32<const Addr32<const char>> songFiles;  // 520
    int32_t songCount = 0;                   // 524
    Addr32<const int32_t> songIds;           // 528
    uint8_t gap532[20] = {};
    uint32_t languageLibrary = 0;            // 552: run time
    char name[kTextLength] = {};             // 556: run time (the record's own until then)
    char texts[2][kTextLength] = {};         // 811, 1066
};

static_assert(offsetof(TheatreDesc, languageFormat) == 4 && offsetof(TheatreDesc, nameId) == 8 &&
              offsetof(TheatreDesc, sideTableArchive) == 12 && offsetof(TheatreDesc, theatreFile) == 16 &&
              offsetof(TheatreDesc, nodeGridFile) == 20 && offsetof(TheatreDesc, theatreFiles) == 24 &&
              offsetof(TheatreDesc, overlayFiles) == 60 && offsetof(TheatreDesc, nodeGridFiles) == 96 &&
              offsetof(TheatreDesc, textIds) == 148);
static_assert(offsetof(TheatreDesc, selectorImage) == 172 && offsetof(TheatreDesc, selectorFrames) == 176 &&
              offsetof(TheatreDesc, debriefingImage) == 180 && offsetof(TheatreDesc, debriefingImages) == 184 &&
              offsetof(TheatreDesc, descriptionTextId) == 188);
static_assert(offsetof(TheatreDesc, cellSize) == 304 && offsetof(TheatreDesc, cellsY) == 308 &&
              offsetof(TheatreDesc, cellsX) == 312 && offsetof(TheatreDesc, dawn) == 372 &&
              offsetof(TheatreDesc, dusk) == 384 && offsetof(TheatreDesc, redTable) == 396 &&
              offsetof(TheatreDesc, blueTable) == 400 && offsetof(TheatreDesc, redTables) == 404 &&
              offsetof(TheatreDesc, blueTables) == 440 && offsetof(TheatreDesc, pointsPerNode) == 476 &&
              offsetof(TheatreDesc, frontBudget) == 480);
static_assert(offsetof(TheatreDesc, songFiles) == 520 && offsetof(TheatreDesc, songCount) == 524 &&
              offsetof(TheatreDesc, songIds) == 528 && offsetof(TheatreDesc, languageLibrary) == 552 &&
              offsetof(TheatreDesc, name) == 556 && offsetof(TheatreDesc, texts) == 811 &&
              offsetof(TheatreDesc, texts[1]) == 1066);
static_assert(sizeof(TheatreDesc) == 1324);  // 1321 bytes, padded to a word
static_assert(std::is_standard_layout_v<TheatreDesc> && std::is_trivially_copyable_v<TheatreDesc>);

namespace theatredesc {

// The resource type of a description ("TDSC").
inline constexpr uint32_t kResourceType = 0x43534454;
// The data set's description: resource kResourceId of theatre/theatdsc.nob.
inline constexpr const char* kArchive = "theatre/theatdsc.nob";
inline constexpr int32_t kIdBase = 60500;
inline constexpr int32_t kResourceId = kIdBase + 1;

// The description in a loaded (relocated) block of size bytes; null, with
// an ERROR naming the id, when the block is too short or misaligned, a text
// or table lies outside it or a text runs past it, or the song count is
// negative. The run-time fields are cleared and the texts ended in place.
TheatreDesc* Check(void* block, size_t size, int32_t id);

// The data set's description, which the program loads at start-up (null
// until then), and the description whose files a theatre load uses: the
// current one when it names a theatre file, else the data set's.
const TheatreDesc* DataSet();
void SetDataSet(const TheatreDesc* description);
const TheatreDesc* Naming(const TheatreDesc* current);

}  // namespace theatredesc
