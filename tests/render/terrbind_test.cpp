// The page manager bound to an engine terrain scene: 32 x 32 pages of 8000
// units over 16 x 16 unique ones, flat-coloured JPEG textures, water
// placeholders, one damaged texture and a repeated water texture after the
// heights. The engine's page and texture requests get the resident pages,
// the default page outside the window, the ocean on water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "engine/material.h"
#include "engine/system.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "outside/jpeg/writers.h"
#include "render/terrpage.h"
#include "shell/resource.h"
#include "tests/render/terrtest.h"
#include "tests/shell/restest.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int32_t kBase = 30000, kUnique = 16, kPages = 32, kSize = 8000, kSamples = 5;
// Heights, the page table's place, the repeated texture, then the textures.
constexpr int32_t kStep = 2 * kUnique * kUnique + 4;
constexpr int32_t kDamaged = 5;  // this unique page's texture is cut short

WOPosition Page(int32_t column, int32_t row) {
    return WOPosition(Fint((column + 0.5) * kSize), Fint((row + 0.5) * kSize), Fint(1000.0));
}

constexpr PaletteEntry kColours[] = {{200, 40, 40, 0}, {40, 200, 40, 0}, {40, 40, 200, 0}, {230, 230, 230, 0}};

std::vector<uint8_t> Flat(const PaletteEntry& c) {
    JpegPicture p;
    p.width = p.height = 128;
    for (int i = 0; i < 128 * 128; ++i) p.samples.insert(p.samples.end(), {c.r, c.g, c.b});
    return WriteJpeg(p);
}

bool Water(int u) { return u % 7 == 3; }

class TerrainBinding : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", dir.path());
        TerrainPageManager::SetPhysicalMemory(64ull << 20);
        for (int i = 0; i < 4; ++i) palette_.SetEntry(1 + i, kColours[i]);
        nob::Archive archive(kBase);
        for (int u = 0; u < kUnique * kUnique; ++u) {
            nob::Blob b;
            b.Put(uint8_t(2)), b.Put(uint8_t(0));
            b.Append(std::string(kSamples * kSamples, char(10 + u % 200)));
            archive.Add(ResTypeCode("HGT "), b);
        }
        nob::Blob table;
        for (int u = 0; u < kUnique * kUnique; ++u) table.Put(uint8_t(10 + u % 200)), table.Put(uint8_t(0));
        archive.Add(ResTypeCode("PTBL"), table);
        nob::Blob repeat;
        const std::vector<uint8_t> water = Flat(kColours[2]), red = Flat(kColours[0]), green = Flat(kColours[1]);
        repeat.Append(water.data(), water.size());
        archive.Add(ResTypeCode("JPEG"), repeat);
        for (int u = 0; u < kUnique * kUnique; ++u) {
            nob::Blob b;
            if (Water(u)) {
                b.Put(uint8_t(0)), b.Put(uint8_t(0));
            } else {
                std::vector<uint8_t> jpeg = u % 2 == 0 ? red : green;
                if (u == kDamaged) jpeg.resize(jpeg.size() / 2);
                b.Append(jpeg.data(), jpeg.size());
            }
            archive.Add(ResTypeCode("JPEG"), b);
        }
        Write("terrb.nob", archive);
        theatre_ = terrtest::GridTheatre({"terrb.nob"}, {kPages, kUnique, kBase, kStep, kSize, kSamples});
        theatre_.pageTableId = kBase + 2 * kUnique * kUnique + 1;
        theatre_.defaultHeight.assign(2 + kSamples * kSamples, 0);
        theatre_.defaultHeight[0] = 2;
        theatre_.defaultTexture.assign(2 + 128 * 128, 4);
        theatre_.defaultTexture[0] = theatre_.defaultTexture[1] = 7;
        ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
    }
    void TearDown() override {
        pages_.UnbindScene();
        TerrainSceneDestroy(scene_);
        EngineSystemDestroy(engine_);
        pages_.RemoveTerrain();
        TerrainPageManager::SetPhysicalMemory(0);
        data_.reset();
        restest::Fixture::TearDown();
    }
    // The pages bound to the engine's scene, and with a page the window
    // around it loaded.
    bool Bind() { return pages_.InitScene(engine_, scene_, nullptr, &palette_); }
    bool BindAt(int32_t column, int32_t row) {
        if (!Bind()) return false;
        pages_.LoadAreaPages(Page(column, row));
        return true;
    }
    int Unique(int32_t c, int32_t r) const { return (r % kUnique) * kUnique + c % kUnique; }
    // The engine's page (made on demand, as a frame makes it) and the ids
    // of its heights and its texture.
    TerrainPage* EnginePage(int32_t c, int32_t r) {
        TerrainPage* page = nullptr;
        if (TerrainSceneGetPage(scene_, &page, c, r, kPageCreate) != kStatusOk) return nullptr;
        if (!page->textureSet && scene_->textureRequest)
            scene_->textureRequest(r, c, 0, scene_->textureRequestUser);
        return page;
    }
    int32_t HeightIdOf(int32_t c, int32_t r) {
        TerrainPage* page = EnginePage(c, r);
        return page && page->heightEntry ? page->heightEntry->id : -1;
    }
    int32_t TextureIdOf(int32_t c, int32_t r) {
        TerrainPage* page = EnginePage(c, r);
        return page && page->textureSet ? page->textureSet->id : -1;
    }
    int32_t OwnTexture(int32_t c, int32_t r) const { return pages_.LevelTextureId(pages_.HeightId(c, r), 0); }

    std::unique_ptr<vextest::ScopedEnv> data_;
    TheatreTerrain theatre_;
    TerrainPageManager pages_;
    Palette palette_{256};
    EngineSystem* engine_ = nullptr;
    TerrainScene* scene_ = nullptr;
};

TEST_F(TerrainBinding, TheEngineDrawsTheResidentPagesAndTheDefaultsElsewhere) {
    vextest::LogCapture log;
    ASSERT_TRUE(Bind());
    EXPECT_EQ(scene_->worldColumns, kPages);
    EXPECT_EQ(scene_->samples, kSamples);
    EXPECT_EQ(scene_->levels, 2);
    EXPECT_EQ(scene_->window.width, 16);  // 12 rounded up, within the grid
    EXPECT_FLOAT_EQ(scene_->heightUnit, 10.0f);
    EXPECT_EQ(pages_.RepeatTextures(), 1);
    EXPECT_NE(pages_.OceanTextureId(), 0);
    pages_.LoadAreaPages(Page(20, 7));
    EXPECT_EQ(pages_.EngineHeights(), 144);
    int textures = 0;
    for (int32_t r = 1; r < 13; ++r)
        for (int32_t c = 14; c < 26; ++c) textures += !Water(Unique(c, r)) && Unique(c, r) != kDamaged;
    EXPECT_EQ(pages_.EngineTextures(), textures);

    struct Case {
        int32_t column, row;
        int32_t height, texture;  // expected ids
    } cases[] = {
        {20, 7, pages_.HeightId(20, 7), OwnTexture(20, 7)},                // resident land
        {17, 1, pages_.HeightId(17, 1), pages_.OceanTextureId()},          // resident water (unique 17)
        {21, 0, pages_.DefaultHeightId(), pages_.DefaultTextureId()},      // outside the window
        {12, 20, pages_.DefaultHeightId(), pages_.DefaultTextureId()},     // outside as well
        {8, 20, pages_.HeightId(8, 4), OwnTexture(8, 4)},                 // a copy of resident (24, 4)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeightIdOf(c.column, c.row), c.height) << c.column << ", " << c.row;
        EXPECT_EQ(TextureIdOf(c.column, c.row), c.texture) << c.column << ", " << c.row;
    }
    // The decoded texels are the palette's entries of the page's colour.
    TerrainPage* land = EnginePage(20, 7);
    ASSERT_TRUE(land && land->textureSet && land->textureSet->levelCount == 1);
    const auto* image = static_cast<const TextureImage*>(land->textureSet->levels[0]);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->pixels->data[0], Unique(20, 7) % 2 == 0 ? 1 : 2);
    EXPECT_EQ(image->pixels->data[32 * 32 - 1], image->pixels->data[0]);
    EXPECT_TRUE(log.With("ERROR").empty());
}

TEST_F(TerrainBinding, ADamagedTextureLeavesTheDefaultWithOneError) {
    vextest::LogCapture log;
    ASSERT_TRUE(BindAt(kDamaged, 0));
    EXPECT_EQ(HeightIdOf(kDamaged, 0), pages_.HeightId(kDamaged, 0));
    EXPECT_EQ(TextureIdOf(kDamaged, 0), pages_.DefaultTextureId());
    EXPECT_EQ(TextureIdOf(kDamaged, 0), pages_.DefaultTextureId());
    EXPECT_EQ(log.With("ERROR: jpeg:").size(), 1u);
}

TEST_F(TerrainBinding, AMoveHandsTheNewStripToTheEngineAndTakesTheOldOneBack) {
    ASSERT_TRUE(BindAt(20, 7));
    EXPECT_EQ(HeightIdOf(26, 7), pages_.DefaultHeightId());
    const WOPosition moved = Page(21, 7);
    for (int i = 0; i < 40; ++i) pages_.UpdateAt(60, &moved, 1);
    pages_.FinishLoads();
    pages_.UpdateAt(60, &moved, 1);
    EXPECT_EQ(pages_.EngineHeights(), 144);
    EXPECT_EQ(HeightIdOf(26, 7), pages_.HeightId(26, 7));
    EXPECT_EQ(TextureIdOf(26, 7), Water(Unique(26, 7)) ? pages_.OceanTextureId() : OwnTexture(26, 7));
    // The strip that left shows the default again.
    EXPECT_EQ(HeightIdOf(14, 7), pages_.DefaultHeightId());
}

TEST_F(TerrainBinding, ClearSceneLeavesTheEngineOnlyTheDefaults) {
    ASSERT_TRUE(BindAt(20, 7));
    ASSERT_EQ(HeightIdOf(20, 7), pages_.HeightId(20, 7));
    EXPECT_TRUE(pages_.ClearScene());
    EXPECT_EQ(pages_.EngineHeights(), 0);
    EXPECT_EQ(pages_.EngineTextures(), 0);
    EXPECT_EQ(pages_.PoolInUse(TerrainPageManager::kLevelPool0), 0u);
    EXPECT_EQ(HeightIdOf(20, 7), pages_.DefaultHeightId());
    pages_.UnbindScene();
    EXPECT_FALSE(pages_.Bound());
    EXPECT_EQ(scene_->pageRequest, nullptr);
}

// Two texture levels in use (TerrainDetail 1): the coarsest (32 x 32) for
// every page of the window, the finest (128 x 128) in the square of half
// width W / 4 = 3 around the centre page, which the pages there show.
class TwoLevels : public TerrainBinding {
protected:
    void SetUp() override {
        detail_ = SystemSettings::TerrainDetail();
        SystemSettings::SetTerrainDetail(1);
        TerrainBinding::SetUp();
        pages_.RemoveTerrain();
        theatre_.levels = 2;
        ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
        ASSERT_EQ(pages_.LevelsInUse(), 2);
    }
    void TearDown() override {
        TerrainBinding::TearDown();
        SystemSettings::SetTerrainDetail(detail_);
    }
    int32_t Side(int32_t c, int32_t r) {
        TerrainPage* page = EnginePage(c, r);
        if (!page || !page->textureSet || page->textureSet->levelCount < 1) return 0;
        return static_cast<const TextureImage*>(page->textureSet->levels[0])->width;
    }
    int detail_ = 0;
};

TEST_F(TwoLevels, TheSquareAroundTheCentreShowsTheFinestLevel) {
    ASSERT_TRUE(BindAt(20, 7));
    // Land pages with a texture in columns [c0, c1) of rows 4 to 9.
    auto land = [&](int32_t c0, int32_t c1) {
        int n = 0;
        for (int32_t r = 4; r < 10; ++r)
            for (int32_t c = c0; c < c1; ++c) n += !Water(Unique(c, r)) && Unique(c, r) != kDamaged;
        return n;
    };
    EXPECT_EQ(pages_.EngineTextures(0), land(17, 23));
    EXPECT_EQ(pages_.EngineTextures(1), pages_.EngineTextures());
    struct Case {
        int32_t column, row, side;
    } cases[] = {{20, 7, 128}, {17, 4, 128}, {22, 9, 128}, {23, 7, 32}, {16, 7, 32}, {20, 10, 32}, {22, 3, 32}};
    for (const Case& c : cases) {
        if (Water(Unique(c.column, c.row))) continue;
        EXPECT_EQ(Side(c.column, c.row), c.side) << c.column << ", " << c.row;
        EXPECT_EQ(TextureIdOf(c.column, c.row),
                  pages_.LevelTextureId(pages_.HeightId(c.column, c.row), c.side == 128 ? 0 : 1));
    }
    // A move of a page east: column 23 comes into the square, 17 leaves it.
    const WOPosition moved = Page(21, 7);
    for (int i = 0; i < 20; ++i) pages_.UpdateAt(60, &moved, 1);
    EXPECT_EQ(pages_.EngineTextures(0), land(18, 24));
    EXPECT_EQ(Side(23, 7), 128);
    EXPECT_EQ(Side(17, 7), 32);
    // At eight times the time the square moves on, but no finer level
    // decodes: column 24 keeps its coarsest.
    const WOPosition fast = Page(22, 7);
    pages_.UpdateAt(60, &fast, 8);
    EXPECT_EQ(pages_.EngineTextures(0), land(19, 24));
    EXPECT_EQ(Side(24, 7), 32);
    EXPECT_TRUE(pages_.ClearScene());
    EXPECT_EQ(pages_.EngineTextures(0), 0);
    EXPECT_EQ(pages_.EngineTextures(1), 0);
    EXPECT_EQ(pages_.PoolInUse(TerrainPageManager::kLevelPool0), 0u);
    EXPECT_EQ(pages_.PoolInUse(TerrainPageManager::PoolKind(TerrainPageManager::kLevelPool0 + 1)), 0u);
}

// The window's load logs its real time, this load's and all loads'
// together; with the debug flag every texture's reference counts, and a
// queued texture's completion its own.
TEST_F(TerrainBinding, AWindowLoadLogsItsTimeAndWithTheDebugFlagTheTextures) {
    ASSERT_TRUE(Bind());
    {
        vextest::LogCapture log;
        pages_.LoadAreaPages(Page(20, 7));
        pages_.LoadAreaPages(Page(4, 4));
        EXPECT_EQ(log.With("LoadAreaPages:  Time = ").size(), 2u);
        EXPECT_EQ(log.With("LoadAreaPages: Time = ").size(), 2u);
        EXPECT_GE(pages_.LoadAreaTime(), 0);
        EXPECT_TRUE(log.With("LoadAP").empty());
        EXPECT_TRUE(log.With("2LoadAP").empty());
    }
    vextest::LogCapture log;
    pages_.SetDebugFlag(true);
    pages_.LoadAreaPages(Page(20, 7));
    int land = 0;
    for (int32_t r = 1; r < 13; ++r)
        for (int32_t c = 14; c < 26; ++c) land += !Water(Unique(c, r));
    EXPECT_EQ(log.With("2LoadAP: Ref count for texture ").size(), size_t(land));
    EXPECT_EQ(log.With("LoadAP refcount for ").size(), size_t(land));
    // A strip queued by a move completes through the texture's own step.
    const WOPosition moved = Page(21, 7);
    for (int i = 0; i < 40; ++i) pages_.UpdateAt(60, &moved, 1);
    pages_.FinishLoads();
    EXPECT_FALSE(log.With("PrepTextDUMMY: Ref count for texture ").empty());
    // Levels released in order find the data they came from.
    EXPECT_TRUE(pages_.ClearScene());
    EXPECT_TRUE(log.With("CheckRef").empty());
    EXPECT_TRUE(log.With("already freed").empty());
    EXPECT_TRUE(log.With("ERROR").empty());
}

// The data set's theatre terrain: two texture levels, the repeated water
// after the last page's texture; around the carrier (page (2, 1)) the
// finer square holds only sea, from page (0, 1) it reaches the hills in the
// far south-east across the grid's wrap.
class DataSetPages : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", vextest::DataSet());
        detail_ = SystemSettings::TerrainDetail();
        SystemSettings::SetTerrainDetail(2);
        TerrainPageManager::SetPhysicalMemory(64ull << 20);
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
    }
    void TearDown() override {
        pages_.UnbindScene();
        TerrainSceneDestroy(scene_);
        EngineSystemDestroy(engine_);
        pages_.RemoveTerrain();
        TerrainPageManager::SetPhysicalMemory(0);
        SystemSettings::SetTerrainDetail(detail_);
        data_.reset();
        restest::Fixture::TearDown();
    }
    std::unique_ptr<vextest::ScopedEnv> data_;
    int detail_ = 0;
    TerrainPageManager pages_;
    Palette palette_{256};
    EngineSystem* engine_ = nullptr;
    TerrainScene* scene_ = nullptr;
};

TEST_F(DataSetPages, TheCarriersSquareShowsTheFinerLevelOfTheHills) {
    vextest::LogCapture log;
    const TheatreDesc description(4096, 40, 40);
    ASSERT_EQ(pages_.SetTheatreTerrain(description.Terrain()), 1);
    EXPECT_EQ(pages_.LevelsInUse(), 2);
    EXPECT_EQ(pages_.LevelSide(0), 128);
    EXPECT_EQ(pages_.LevelSide(1), 32);
    ASSERT_TRUE(pages_.InitScene(engine_, scene_, nullptr, &palette_));
    EXPECT_EQ(pages_.RepeatTextures(), 1);
    EXPECT_NE(pages_.OceanTextureId(), 0);
    pages_.LoadAreaPages(WOPosition(Fint(30000.0), Fint(12000.0), Fint(20.0)));
    EXPECT_EQ(pages_.EngineTextures(0), 0);
    EXPECT_GT(pages_.EngineTextures(1), 0);
    pages_.LoadAreaPages(WOPosition(Fint(5000.0), Fint(12000.0), Fint(20.0)));
    EXPECT_GT(pages_.EngineTextures(0), 0);
    EXPECT_GT(pages_.EngineTextures(1), pages_.EngineTextures(0));
    EXPECT_GT(pages_.PoolInUse(TerrainPageManager::kLevelPool0), 0u);
    EXPECT_TRUE(pages_.ClearScene());
    EXPECT_EQ(pages_.PoolInUse(TerrainPageManager::kLevelPool0), 0u);
    EXPECT_TRUE(log.With("ERROR").empty());
}

}  // namespace
