// The description of one theatre, read in place from its resource (a plain
// record at fixed offsets: the screens read it as raw memory). Texts and
// tables are 32-bit address words, relocated when the resource loads. The
// planner's fields come first; the render, terrain, sky and map part
// follows them (our layout). A record without that part (a mission's own
// map line) answers the data set's defaults for the render tables, the
// terrain and the bands, and no map. tools/theatre/descwriter.h writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/addr32.h"
#include "platform/wintypes.h"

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
// page table after them, the pages' compressed textures in the second from
// B + T + 1, every level decoded from them.
namespace theatreterrain {
inline constexpr const char* kHeightArchive = "theatre.nob";
inline constexpr const char* kTextureArchive = "theatret.nob";
inline constexpr int32_t kHeightBase = 40000;
inline constexpr int32_t kTextureLevels = 2;
// Past the heights, the page table and the repeated run's 202 ids.
inline constexpr int32_t TextureStep(int32_t uniquePages) { return 2 * uniquePages + 2 + 202; }
inline constexpr int32_t PageTableId(int32_t uniquePages) { return kHeightBase + 2 * uniquePages + 1; }
// The repeated textures (128 x 128 JPEGs of open water), every second id
// from the last page's height id + (N - 1) T + 2: with one level after the
// page table, else after the last page's texture.
inline constexpr int32_t FirstRepeatTexture(int32_t uniquePages, int32_t levels = kTextureLevels) {
    const int32_t first = kHeightBase + 2 * uniquePages + 1 + (levels - 1) * TextureStep(uniquePages);
    return first == PageTableId(uniquePages) ? first + 2 : first;
}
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
    // The campaign screen's theatre picture: the first image of its
    // selector animation and the animation's frame count.
    int32_t SelectorImage() const { return selectorImage; }
    int32_t SelectorFrames() const { return selectorFrames; }

    // The debriefing screen's picture of the theatre (its first image and
    // how many it animates through) and the id of the theatre's description
    // text in its string module.
    int32_t DebriefingImage() const { return debriefingImage; }
    int32_t DebriefingImages() const { return debriefingImages; }
    int32_t DescriptionTextId() const { return descriptionTextId; }
    // The string module of the theatre's language table (its texts are
    // string resources of that handle); null when none was loaded.
    HMODULE StringModule() const { return TheatreStringModule(languageLibrary); }
    // The handle of the string module with that number (1 the first); the
    // handle stands for the table, nothing is behind it.
    static HMODULE TheatreStringModule(uint32_t number) {
        return number ? reinterpret_cast<HMODULE>(uintptr_t{0x7e540000} + uintptr_t{number} * 0x10) : nullptr;
    }

    // The render archive (mounted for a flight) and the resources in it:
    // the flight palette (256 entries of 4 bytes), the colour-index table
    // (a 4-byte header, then 65,536 bytes: 5-6-5 colour to palette index;
    // 0 for none) and the table the JPEG queue takes.
    const char* RenderArchiveName() const { return HasRenderPart() ? renderArchive.get() : "render.nob"; }
    int32_t PaletteId() const { return HasRenderPart() ? paletteId : 4015; }
    int32_t ColourIndexTableId() const { return HasRenderPart() ? colourIndexId : 4017; }
    int32_t JpegTableId() const { return HasRenderPart() ? jpegTableId : 4019; }
    // The two model archives (0 or 1); null when the record names none.
    const char* ModelArchiveName(int i) const { return i == 0 || i == 1 ? modelArchives[i].get() : nullptr; }
    bool HasRenderPart() const { return !renderArchive.isNull(); }

    // The theatre's terrain (the page manager's parameters); without a
    // terrain part, the data set's theatre terrain, which covers the
    // mission's map.
    TheatreTerrain Terrain() const;
    bool HasTerrainPart() const { return terrainColumns > 0; }

    // The sky and haze bands by day and by night: palette indices of the
    // flight palette (a 6 x 6 x 6 colour cube from index 16) from the
    // horizon up; the sky's gradient angle (degrees).
    std::vector<uint8_t> SkyBand(bool night) const;
    std::vector<uint8_t> HazeBand(bool night) const;
    float SkyGradientAngle() const { return skyCounts[0] > 0 ? gradientAngle : 20.0f; }

    // The ground map: its image resource, the images' size in pixels, the
    // height image (one byte a pixel; null: none) and the palette ramp from
    // dark to bright.
    int32_t GroundMapId() const { return groundMapId; }
    int32_t MapImageWidth() const { return mapImageWidth; }
    int32_t MapImageHeight() const { return mapImageHeight; }
    const uint8_t* HeightImage() const { return heightImage.get(); }
    std::vector<uint8_t> MapRamp() const;

    // File name of the theatre's archive; null when it has none.
    const char* ArchiveName() const;

    // The map picture of the planning screen: 128 x 128 JPEG tiles in the
    // named archive, row by row from the north-west corner, tile (row i,
    // column j) being resource MapFirstTile() + 1 + 2 x (i x across + j).
    const char* MapArchiveName() const { return movingMapArchive.get(); }  // null: no map
    int MapTilesAcross() const { return mapTileColumns; }
    int MapTilesDown() const { return mapTileRows; }
    int MapFirstTile() const { return mapTileBase; }
    // Latitude of the top edge and longitude of the left edge (degrees), and
    // pixels per degree of latitude and of longitude.
    float MapNorth() const { return mapNorth; }
    float MapWest() const { return mapWest; }
    float MapPixelsPerDegreeLatitude() const { return mapPixelsPerLatitude; }
    float MapPixelsPerDegreeLongitude() const { return mapPixelsPerLongitude; }

    // Limits the record's checker holds the counts to.
    static constexpr int32_t kMostArchives = 8, kMostBand = 256, kMostPages = 4096, kMostSamples = 1025;
    static constexpr int32_t kMostImageSide = 4096;
    static constexpr size_t kDefaultTextureBytes = 2 + 128 * 128;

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
    uint8_t pad1321[3] = {};
    // The render, terrain, sky and map part.
    Addr32<const char> modelArchives[2];     // 1324, 1328
    Addr32<const char> renderArchive;        // 1332: null: no render part
    int32_t paletteId = 0;                   // 1336
    int32_t colourIndexId = 0;               // 1340: 0: none
    int32_t jpegTableId = 0;                 // 1344
    Addr32<const Addr32<const char>> terrainArchives;  // 1348: one a texture level
    int32_t terrainArchiveCount = 0;         // 1352
    int32_t terrainColumns = 0, terrainRows = 0;  // 1356, 1360: 0: no terrain part
    int32_t uniqueColumns = 0, uniqueRows = 0;    // 1364, 1368
    int32_t heightBase = 0, textureStep = 0;      // 1372, 1376
    int32_t lowHeight = 0, highHeight = 0;        // 1380, 1384
    int32_t textureLevels = 0;               // 1388
    int32_t pageSamples = 0;                 // 1392: n = 2^k + 1
    Addr32<const uint8_t> pageTable;         // 1396: 2 bytes a unique page; null: none
    int32_t pageTableId = 0;                 // 1400: or this resource of the archives
    Addr32<const uint8_t> defaultHeight;     // 1404: n x n + 2 bytes; null: none
    Addr32<const uint8_t> defaultTexture;    // 1408: kDefaultTextureBytes; null: none
    int32_t pageSize = 0;                    // 1412: world units, the near fog distance too
    Addr32<const uint8_t> skyBands[2];       // 1416, 1420: by day, by night
    int32_t skyCounts[2] = {};               // 1424, 1428: 0: the default bands
    Addr32<const uint8_t> hazeBands[2];      // 1432, 1436
    int32_t hazeCounts[2] = {};              // 1440, 1444
    float gradientAngle = 0;                 // 1448: degrees
    int32_t groundMapId = 0;                 // 1452
    int32_t mapImageWidth = 0, mapImageHeight = 0;  // 1456, 1460
    Addr32<const uint8_t> heightImage;       // 1464: width x height bytes
    Addr32<const uint8_t> mapRamp;           // 1468
    int32_t mapRampCount = 0;                // 1472
    Addr32<const char> movingMapArchive;     // 1476
    float mapNorth = 0, mapWest = 0;         // 1480, 1484
    float mapPixelsPerLatitude = 0, mapPixelsPerLongitude = 0;  // 1488, 1492
    int32_t mapTileRows = 0, mapTileColumns = 0, mapTileBase = 0;  // 1496, 1500, 1504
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
static_assert(offsetof(TheatreDesc, modelArchives) == 1324 && offsetof(TheatreDesc, renderArchive) == 1332 &&
              offsetof(TheatreDesc, paletteId) == 1336 && offsetof(TheatreDesc, jpegTableId) == 1344 &&
              offsetof(TheatreDesc, terrainArchives) == 1348 && offsetof(TheatreDesc, terrainColumns) == 1356 &&
              offsetof(TheatreDesc, heightBase) == 1372 && offsetof(TheatreDesc, lowHeight) == 1380 &&
              offsetof(TheatreDesc, textureLevels) == 1388 && offsetof(TheatreDesc, pageTable) == 1396 &&
              offsetof(TheatreDesc, defaultHeight) == 1404 && offsetof(TheatreDesc, pageSize) == 1412);
static_assert(offsetof(TheatreDesc, skyBands) == 1416 && offsetof(TheatreDesc, skyCounts) == 1424 &&
              offsetof(TheatreDesc, hazeBands) == 1432 && offsetof(TheatreDesc, hazeCounts) == 1440 &&
              offsetof(TheatreDesc, gradientAngle) == 1448 && offsetof(TheatreDesc, groundMapId) == 1452 &&
              offsetof(TheatreDesc, heightImage) == 1464 && offsetof(TheatreDesc, mapRampCount) == 1472 &&
              offsetof(TheatreDesc, movingMapArchive) == 1476 && offsetof(TheatreDesc, mapNorth) == 1480 &&
              offsetof(TheatreDesc, mapPixelsPerLongitude) == 1492 && offsetof(TheatreDesc, mapTileRows) == 1496 &&
              offsetof(TheatreDesc, mapTileBase) == 1504);
static_assert(sizeof(TheatreDesc) == 1508);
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
// negative; the same for the render part's archive names, bands, tables and
// images, or a count or size out of its limit. The run-time fields are
// cleared and the texts ended in place.
TheatreDesc* Check(void* block, size_t size, int32_t id);

// The data set's description, which the program loads at start-up (null
// until then), and the description whose files a theatre load uses: the
// current one when it names a theatre file, else the data set's.
const TheatreDesc* DataSet();
void SetDataSet(const TheatreDesc* description);
const TheatreDesc* Naming(const TheatreDesc* current);
// The description a flight renders with: the current one when it has a
// render part, else the data set's, else the current one (its defaults).
const TheatreDesc* Rendering(const TheatreDesc* current);

}  // namespace theatredesc
