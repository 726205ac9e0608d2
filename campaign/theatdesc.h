// The description of one theatre, read in place from its resource. First
// form: the fields the shell, the world and the renderers read; the render
// fields name the data set's render archive and its tables until the
// descriptions are read from the theatre archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    TheatreDesc() = default;
    TheatreDesc(int32_t scale, int32_t width, int32_t height) : scale_(scale), width_(width), height_(height) {}

    // The theatre's extent: width by height counts of scale whole units.
    int32_t Scale() const { return scale_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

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

    int32_t scale_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
