// The theatre map from JPEG tiles and its map and world conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "outside/graphics/graphics.h"
#include "outside/jpeg/writers.h"
#include "shell/miscexp.h"
#include "tests/shell/exptest.h"
#include "theatre/theatrmn.h"

namespace {

// Tile n, counted row by row from 0, has the id kFirstTile + 2n + 1: tile 5 is 80011 and tile 11,
// the last, is 80023.
constexpr int kAcross = 4, kDown = 3, kFirstTile = 80000;

// Tile n is all entry n + 1 of the palette; entry 0 is black.
PaletteEntry TileColour(int n) { return {uint8_t(40 + 15 * n), uint8_t(200 - 12 * n), uint8_t(n % 2 ? 220 : 30), 0}; }

std::vector<uint8_t> TileJpeg(int n) {
    JpegPicture p;
    p.width = p.height = kMapTileSide;
    const PaletteEntry c = TileColour(n);
    // Three samples a pixel, one flat colour for the whole tile. JPEG is lossy, but a flat area
    // comes back nearly unchanged, close enough to match its own palette entry.
    for (int i = 0; i < kMapTileSide * kMapTileSide; ++i) p.samples.insert(p.samples.end(), {c.r, c.g, c.b});
    return WriteJpeg(p);
}

class TheatreMapTest : public exptest::Fixture {
protected:
    void SetUp() override {
        exptest::Fixture::SetUp();
        // Entry 0 is the one black entry, so an index of 0 in a finished map shows a tile that was
        // never filled in.
        palette_.SetEntry(0, {0, 0, 0, 0});
        for (int n = 0; n < kAcross * kDown; ++n) palette_.SetEntry(n + 1, TileColour(n));
        // Entries 13 to 255 are white, far from the tile colours, so a decoded tile cannot match
        // one of them instead of its own entry.
        for (int i = 1 + kAcross * kDown; i < 256; ++i) palette_.SetEntry(i, {255, 255, 255, 0});
        // With 8 bits a pixel the map holds palette indices, which TileIndexAt reads back.
        primary_ = std::make_unique<PrimaryBuffer>(64, 48, 8, false, true);
        primary_->SetPalette(&palette_);
    }
    void TearDown() override {
        primary_.reset();
        // The tests write this archive but do not mount it themselves; creating the map does, so
        // it is taken out again here.
        ResRemove("testmap.nob");
        exptest::Fixture::TearDown();
    }
    // The map archive in the data folder; a tile of damaged is cut short,
    // the tiles from present on are missing.
    void WriteMap(int damaged = -1, int present = kAcross * kDown) {
        nob::Archive map(kFirstTile);
        for (int n = 0; n < present; ++n) {
            std::vector<uint8_t> jpeg = TileJpeg(n);
            // The cut tile still takes its place in the archive, so the tiles behind it keep their
            // ids.
            if (n == damaged) jpeg.resize(jpeg.size() / 2);
            nob::Blob blob;
            blob.Append(jpeg.data(), jpeg.size());
            map.Add(ResTypeCode("JPEG"), blob);
        }
        Write("testmap.nob", map);
    }
    // With tiles of 128 pixels, the default scale makes each tile one degree wide and high. A
    // scale of 0 gives a map that cannot be converted.
    static TheatreMapSource Source(float pixelsPerDegree = 128) {
        return {"testmap.nob", kAcross, kDown, kFirstTile, 1.0f, 0.5f, pixelsPerDegree, pixelsPerDegree};
    }
    // The index at the centre of tile (row i, column j).
    static int TileIndexAt(MemoryBuffer& map, int i, int j) {
        const auto* pixels = static_cast<const uint8_t*>(map.GetMemoryPtr(false, false));
        // 64 is half a tile side. Row 1, column 2 gives x = 2 * 128 + 64 = 320 and y = 192, well
        // away from the neighbouring tiles.
        const int x = j * kMapTileSide + 64, y = i * kMapTileSide + 64;
        const int index = pixels[y * map.Width() + x];
        map.Finish();
        return index;
    }

    Palette palette_;
    std::unique_ptr<PrimaryBuffer> primary_;
};

TEST_F(TheatreMapTest, FourByThreeTilesMakeA512By384Map) {
    WriteMap();
    std::unique_ptr<MemoryBuffer> map(CreateTheaterMap(Source()));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Width(), 512);
    EXPECT_EQ(map->Height(), 384);
    EXPECT_EQ(map->Bits(), 8);
    for (int i = 0; i < kDown; ++i)
        for (int j = 0; j < kAcross; ++j) EXPECT_EQ(TileIndexAt(*map, i, j), 1 + i * kAcross + j) << i << "," << j;
    EXPECT_FALSE(Has("theatre map tile"));
}

// A missing or damaged tile stays black with a warning; the others are
// there.
TEST_F(TheatreMapTest, MissingAndDamagedTilesStayBlack) {
    // Tile 5 is row 1, column 1 (1 * 4 + 1) and gets cut; a count of 11 leaves out tile 11, at row
    // 2, column 3. Tile 6 between them has to show its entry 7.
    WriteMap(5, 11);
    std::unique_ptr<MemoryBuffer> map(CreateTheaterMap(Source()));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(TileIndexAt(*map, 1, 1), 0);  // tile 5
    EXPECT_EQ(TileIndexAt(*map, 2, 3), 0);  // tile 11
    EXPECT_EQ(TileIndexAt(*map, 1, 2), 7);
    EXPECT_TRUE(Logged("WARNING: theatre map tile 80011 cannot be decoded: left black"));
    EXPECT_TRUE(Logged("WARNING: theatre map tile 80023 is missing: left black"));
}

TEST_F(TheatreMapTest, ASourceWithoutTilesMakesNoMap) {
    TheatreMapSource none = Source();
    none.tilesAcross = 0;
    EXPECT_EQ(CreateTheaterMap(none), nullptr);
    EXPECT_EQ(MiscellaneousCreateTheaterMap(), nullptr);  // no theatre is current
    EXPECT_TRUE(Logged("ERROR: no current theatre description: no theatre map"));
}

// Back and forth through the data set's theatre, whose latitude and
// longitude the map's tiles cover (4 by 3 degrees from 13 E, 47 N): within
// a pixel (1/128 degree, 868 m of latitude) and the theatre's own
// approximation.
TEST_F(TheatreMapTest, WorldToMapAndBackStaysWithinAPixel) {
    // The conversions take neither a theatre nor a map as arguments. They work from the campaign's
    // theatre and the scale set by CreateTheaterMap, so both have to be ready before the loop.
    TheatreMan& theatre = *Campaign::Instance()->TheatreMan();
    theatre.LoadTheatreFile((exptest::DataSet() + "/theatre/theatre.thr").c_str(), nullptr, false);
    ASSERT_GT(theatre.LatLongCount(), 0);
    WriteMap();
    TheatreMapSource source = Source();
    source.west = 13.0f;
    source.north = 47.0f;
    std::unique_ptr<MemoryBuffer> map(CreateTheaterMap(source));
    ASSERT_NE(map, nullptr);
    // One degree of latitude is about 111 km, and 111 km / 128 pixels is about 868 m.
    const int pixel = 868;
    for (auto [x, y] : {std::pair{100000, 50000}, std::pair{30000, 30000}, std::pair{60000, 100000},
                        std::pair{220000, 230000}}) {
        int px = 0, py = 0, backX = 0, backY = 0;
        // The result repeats the y value. EXPECT_EQ takes py by reference, so the comparison sees
        // what the call has written.
        EXPECT_EQ(MiscellaneousComputeMapLocation(x, y, &px, &py), py);
        EXPECT_GE(px, 0);
        EXPECT_LT(px, map->Width());
        EXPECT_GE(py, 0);
        EXPECT_LT(py, map->Height());
        EXPECT_EQ(MiscellaneousComputeWorldLocation(px, py, &backX, &backY), backY);
        // Going to whole pixels can lose up to one pixel; the extra 1 allows for rounding to whole
        // world units.
        EXPECT_LE(std::abs(backX - x), pixel + 1) << x << "," << y;
        EXPECT_LE(std::abs(backY - y), pixel + 1) << x << "," << y;
    }
}

TEST_F(TheatreMapTest, AMapWithoutAScaleGivesTheOrigin) {
    WriteMap();
    std::unique_ptr<MemoryBuffer> map(CreateTheaterMap(Source(0)));
    // Starting from 5 shows that the call writes both zeros itself.
    int x = 5, y = 5;
    EXPECT_EQ(MiscellaneousComputeWorldLocation(100, 100, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // A second failing conversion must not log again: the warning comes once, not with each call.
    MiscellaneousComputeWorldLocation(1, 1, &x, &y);
    int warnings = 0;
    for (const std::string& line : log) warnings += line.find("has no scale") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

class DefaultMapTest : public exptest::Fixture {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
};

TEST_F(DefaultMapTest, TheDataSetsMapDecodesWhole) {
    std::unique_ptr<MemoryBuffer> map(CreateTheaterMap({"map01.nob", 4, 3, 80000, 1.0f, 0.5f, 128, 128}));
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(Has("theatre map tile"));
    // This fixture has no TearDown of its own to take out the archive that creating the map
    // brought in.
    ResRemove("map01.nob");
}

}  // namespace
