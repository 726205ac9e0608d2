// A terrain scene over a temporary folder of writer-made files, for the
// terrain file tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/search.h"
#include "engine/system.h"
#include "engine/terrfile.h"
#include "engine/tscene.h"
#include "platform/arena.h"
#include "tests/support/testsupport.h"
#include "tools/terrain/terrwriter.h"

namespace enginetest {

class TerrainFiles : public ::testing::Test {
protected:
    void SetUp() override {
        blocksBefore_ = platform::LowArenaStatistics().liveBlocks;
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(SearchPathCreate(engine_, (dir_.path() + "/").c_str(), 0, &path_), kStatusOk);
        ResetScene();
    }
    void TearDown() override {
        FreeScene();
        SearchPathDestroy(path_);
        EngineSystemDestroy(engine_);
        // Engine blocks live in the low arena: every one made went again.
        EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocksBefore_);
    }

    // A scene with the defaults a new scene has: 2 samples, 4 levels, a
    // 16 x 16 window, height unit 1/256.
    void ResetScene() {
        FreeScene();
        scene_ = TerrainScene{};
        scene_.engine = engine_;
        scene_.searchPath = path_;
        scene_.worldSizeX = scene_.worldSizeY = 1000.0f;
        scene_.inverseWorldSizeX = scene_.inverseWorldSizeY = 0.001f;
        scene_.pageSize = scene_.inversePageSize = 1.0f;
        scene_.samples = 2;
        scene_.levels = 4;
        scene_.heightUnit = 1.0f / 256;
        scene_.heightTop = 1.0f;
        scene_.currentLowest = 1.0f;
        scene_.lightLevel1 = scene_.lightLevel2 = 0.5f;
        scene_.window.width = scene_.window.height = 16;
        scene_.window.columnMask = scene_.window.rowMask = 15;
        ASSERT_EQ(TerrainSceneAllocPageWindow(&scene_), kStatusOk);
    }
    void FreeScene() {
        TerrainSceneFreeFileTables(&scene_);
        TerrainSceneFreePageWindow(&scene_);
    }

    void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(terrwriter::SaveFile(dir_.file(name), bytes));
    }
    void Save(const std::string& name, const std::string& text) { ASSERT_TRUE(terrwriter::SaveFile(dir_.file(name), text)); }

    // A palette of n grey entries.
    static std::vector<terrwriter::Colour> Greys(int n) {
        std::vector<terrwriter::Colour> p(n);
        for (int i = 0; i < n; ++i) p[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        return p;
    }

    // Writes the descriptor (and a 256-entry palette "world.pal") and opens it.
    EngineStatus Open(const terrwriter::Descriptor& d) {
        Save("world.pal", terrwriter::WritePalette(Greys(256)));
        Save("world.ter", terrwriter::WriteDescriptor(d));
        return TerrainSceneOpen(&scene_, path_, "world.ter");
    }

    vextest::TempDir dir_;
    EngineSystem* engine_ = nullptr;
    SearchPath* path_ = nullptr;
    TerrainScene scene_{};
    size_t blocksBefore_ = 0;
};

}  // namespace enginetest
