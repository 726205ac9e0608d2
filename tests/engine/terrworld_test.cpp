// The default terrain world, built from its source in data/terrain/ by the
// writers and read back by the engine.
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/terrkey.h"
#include "tests/engine/terrfixture.h"
#include "tools/terrain/terrworld.h"

namespace enginetest {
namespace {

// Three groups of bit count, mask and shift, from the highest bits to the lowest. The middle one
// is 6 bits at shift 5: 0x3F << 5 = 0x7E0.
constexpr int32_t kChannels565[9] = {5, 0xF800, 11, 6, 0x7E0, 5, 5, 0x1F, 0};

// Builds the world from its text source into the test's directory, opens it as a scene and
// compares loaded pages with what the source describes. The pages live in pages_, from which
// TearDown returns their heights and textures before the scene goes.
class DefaultWorld : public TerrainFiles {
protected:
    void SetUp() override {
        TerrainFiles::SetUp();
        // The source is read from the source tree through a compile-time path, while the built
        // files go to the test's own directory.
        std::ifstream in(VEX_SOURCE_DIR "/data/terrain/world.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        ASSERT_TRUE(terrwriter::ParseWorld(text.str(), spec_, error)) << error;
        for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec_)) Save(f.name, f.bytes);
        // A 5-6-5 display, so the two-plane level reads its palette.
        display_.bitsPerPixel = 16;
        // The display keeps a pointer, which the file-level constant outlives safely for the whole
        // run.
        display_.channels = kChannels565;
        engine_->primaryDisplay = &display_;
        ASSERT_EQ(TerrainSceneOpen(&scene_, path_, "world.ter"), kStatusOk);
    }
    void TearDown() override {
        for (TerrainPage& page : pages_) {
            // Both calls are made for each page, though most tests load only heights or only
            // textures. A page must therefore be able to go through either call without holding
            // that half.
            TerrainPageDetachHeights(&scene_, &page);
            TerrainPageReleaseTexture(&scene_, &page);
        }
        FreeScene();
        engine_->primaryDisplay = nullptr;
        TerrainFiles::TearDown();
    }
    // Returns a reference into the list, so the failure check has to be EXPECT: ASSERT needs a
    // void function.
    TerrainPage& Load(int column, int row) {
        pages_.emplace_back();
        TerrainPage& page = pages_.back();
        EXPECT_EQ(TerrainPageLoadHeights(&scene_, &page, terrwriter::WorldHeightId(spec_, column, row)), kStatusOk);
        return page;
    }
    // Turns a stored byte into world units; a sample of 60 at height unit 10 gives 600.
    float Height(const TerrainPage& page, int row, int column) {
        const TerrainHeightData* d = page.heightData;
        return scene_.heightUnit * d->heights->bytes[row * d->side + column];
    }

    terrwriter::WorldSpec spec_;
    DisplayState display_{};
    // A list, because tests hold references to earlier pages while loading more; a growing vector
    // would move them.
    std::list<TerrainPage> pages_;
};

TEST_F(DefaultWorld, HasTheSizesItsSourceGives) {
    EXPECT_EQ(scene_.worldColumns, 16);
    EXPECT_EQ(scene_.worldRows, 16);
    EXPECT_FLOAT_EQ(scene_.pageSize, 1000.0f);
    EXPECT_EQ(scene_.samples, 33);
    EXPECT_FLOAT_EQ(scene_.heightUnit, 10.0f);
}

TEST_F(DefaultWorld, FlatPagesShareOneHeightId) {
    int ground = terrwriter::WorldHeightId(spec_, 0, 0);
    EXPECT_EQ(ground, terrwriter::WorldHeightId(spec_, 15, 8));
    // Pages far apart share the ground id, and the two plateau pages below share another, so each
    // kind of flat page needs a single height entry.
    EXPECT_EQ(ground, terrwriter::WorldHeightId(spec_, 6, 6));
    EXPECT_NE(ground, terrwriter::WorldHeightId(spec_, 2, 2));
    EXPECT_EQ(terrwriter::WorldHeightId(spec_, 2, 2), terrwriter::WorldHeightId(spec_, 3, 3));
    TerrainPage& a = Load(0, 0);
    TerrainPage& b = Load(15, 8);
    // The same id leads to the same entry, counted once for each page.
    EXPECT_EQ(a.heightEntry, b.heightEntry);
    EXPECT_EQ(a.heightEntry->references, 2);
}

TEST_F(DefaultWorld, ThePlateauStandsAt600AndTheRidgeRisesTenUnitsASample) {
    TerrainPage& plateau = Load(2, 3);
    EXPECT_FLOAT_EQ(plateau.heightEntry->lowest, 600.0f);
    EXPECT_FLOAT_EQ(plateau.heightEntry->highest, 600.0f);
    // The ridge's crest is sample column 320: column 0 of page 10.
    TerrainPage& west = Load(9, 5);
    // Page 9 starts at world sample 288, so its column 32 is the crest at 320. The slope covers
    // the 16 steps from column 16, which adds 160 to the ground's 200.
    for (int c = 16; c < 32; ++c) EXPECT_FLOAT_EQ(Height(west, 7, c + 1) - Height(west, 7, c), 10.0f) << c;
    EXPECT_FLOAT_EQ(Height(west, 7, 32), 200.0f + 160.0f);
    TerrainPage& east = Load(10, 5);
    // The crest belongs to both pages and must have one height; beyond it the ground falls by the
    // same 10 units a sample.
    EXPECT_FLOAT_EQ(Height(east, 7, 0), Height(west, 7, 32));
    EXPECT_FLOAT_EQ(Height(east, 7, 1) - Height(east, 7, 2), 10.0f);
}

TEST_F(DefaultWorld, TheFinePageIsHalvedToMeetItsNeighbours) {
    TerrainPage& fine = Load(spec_.fineColumn, spec_.fineRow);
    TerrainPage& left = Load(spec_.fineColumn - 1, spec_.fineRow);
    ASSERT_EQ(fine.heightData->side, 33);
    // Column 0 of the fine page and column 32 of its left neighbour are the same world samples.
    // Exact comparison works, since equal bytes are multiplied by the same unit.
    for (int r = 0; r < 33; ++r) EXPECT_EQ(Height(fine, r, 0), Height(left, r, 32)) << r;
    EXPECT_GT(fine.heightEntry->highest, 400.0f);
}

TEST_F(DefaultWorld, TextureLevelsOfEveryKindLoad) {
    // The three pages use different kinds of image. The order matters below: the first page's
    // level 0 comes from a TGA picture and the second page's from a two-plane image.
    for (auto [column, row] : {std::pair{0, 0}, {1, 0}, {7, 9}}) {
        pages_.emplace_back();
        TerrainPage& page = pages_.back();
        ASSERT_EQ(TerrainPageLoadTextures(&scene_, &page, terrwriter::WorldTextureId(spec_, column, row)), kStatusOk);
        const TerrainTextureSet* set = page.textureSet;
        ASSERT_EQ(set->levelCount, 3);
        int sides[3] = {128, 32, 16};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(static_cast<TextureImage*>(set->levels[k])->width, sides[k]);
    }
    // The picture is prepared for the 16-bit display: one index per texel.
    const auto* tga = static_cast<TextureImage*>(pages_.front().textureSet->levels[0]);
    // As four-byte colours the row would take 128 x 4 = 512 bytes; 128 shows that the picture was
    // converted.
    EXPECT_EQ(tga->rowSize, 128);
    EXPECT_EQ(tga->engine, engine_);
    const auto* twoPlanes = static_cast<TextureImage*>(std::next(pages_.begin())->textureSet->levels[0]);
    // The palette belongs to the second plane, which is read because the display has more than 8
    // bits per pixel.
    EXPECT_NE(twoPlanes->pixels->palette, nullptr);
}

}  // namespace
}  // namespace enginetest
