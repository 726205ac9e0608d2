// The page window over a theatre of 32 x 32 pages of 8000 units repeating
// 16 x 16 unique pages: the window is 12 pages wide, so it pages as the
// player moves.
#include "render/terrpage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/settings/settings.h"
#include "shell/resource.h"
#include "tests/render/terrtest.h"
#include "tests/shell/restest.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int32_t kBase = 30000, kUnique = 16, kPages = 32, kSize = 8000, kSamples = 5;
constexpr int32_t kStep = 2 * kUnique * kUnique + 2;

WOPosition At(double x, double y, double z = 1000) { return WOPosition(Fint(x), Fint(y), Fint(z)); }
// The middle of page (column, row).
WOPosition Page(int32_t column, int32_t row) { return At((column + 0.5) * kSize, (row + 0.5) * kSize); }

class TerrainWindow : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", dir.path());
        TerrainPageManager::SetPhysicalMemory(64ull << 20);
        // Heights and textures in one archive: heights from B + 1, textures
        // T on; every seventh texture is a placeholder (water).
        nob::Archive archive(kBase);
        for (int u = 0; u < kUnique * kUnique; ++u) {
            nob::Blob b;
            b.Put(uint8_t(2)), b.Put(uint8_t(0));
            b.Append(std::string(kSamples * kSamples, char(u % 200)));
            archive.Add(ResTypeCode("HGT "), b);
        }
        archive.Add(ResTypeCode("PAD "), nob::Blob{});
        for (int u = 0; u < kUnique * kUnique; ++u) {
            nob::Blob b;
            b.Append(std::string(u % 7 == 3 ? 10 : 300, 'j'));
            archive.Add(ResTypeCode("JPEG"), b);
        }
        Write("terrw.nob", archive);
        theatre_ = terrtest::GridTheatre({"terrw.nob"}, {kPages, kUnique, kBase, kStep, kSize, kSamples});
        ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
        ASSERT_EQ(pages_.Window(), 12);
    }
    void TearDown() override {
        pages_.RemoveTerrain();
        TerrainPageManager::SetPhysicalMemory(0);
        data_.reset();
        restest::Fixture::TearDown();
    }
    int32_t HeightId(int32_t c, int32_t r) const { return pages_.HeightId(c, r); }
    // Heights of the unique pages that some resource reference holds.
    int LockedHeights() const {
        int n = 0;
        for (int32_t r = 0; r < kUnique; ++r)
            for (int32_t c = 0; c < kUnique; ++c) n += ResRefCount(HeightId(c, r)) > 0;
        return n;
    }
    // Every page of the 12 x 12 square around the centre is resident.
    void ExpectWindowAround(int32_t column, int32_t row) {
        EXPECT_EQ(pages_.CentreColumn(), (column + kPages) % kPages);
        EXPECT_EQ(pages_.CentreRow(), (row + kPages) % kPages);
        for (int32_t r = row - 6; r < row + 6; ++r)
            for (int32_t c = column - 6; c < column + 6; ++c)
                EXPECT_TRUE(pages_.IsPageLoaded(Page(c, r))) << c << ", " << r;
        EXPECT_FALSE(pages_.IsPageLoaded(Page(column + 6, row)));
        EXPECT_FALSE(pages_.IsPageLoaded(Page(column, row - 7)));
    }

    std::unique_ptr<vextest::ScopedEnv> data_;
    TheatreTerrain theatre_;
    TerrainPageManager pages_;
};

TEST_F(TerrainWindow, TheStartLoadsTheWindowAroundThePlayer) {
    pages_.LoadAreaPages(Page(20, 7));
    ExpectWindowAround(20, 7);
    EXPECT_EQ(pages_.HeldPages(), 144);
    EXPECT_EQ(pages_.QueuedLoads(), 0);
    EXPECT_EQ(pages_.PoolInUse(TerrainPageManager::kHeightPool), 144u);
    // Placeholders load no texture of their own.
    int textures = 0;
    for (int32_t r = 1; r < 13; ++r)
        for (int32_t c = 14; c < 26; ++c) textures += ResRefCount(HeightId(c, r) + kStep) == 1;
    EXPECT_EQ(size_t(textures), pages_.PoolInUse(TerrainPageManager::kCompressedPool));
    EXPECT_GT(textures, 100);
    EXPECT_LT(textures, 144);
    // Queries answer from the resident pages.
    EXPECT_EQ(pages_.TerrainHeight(Page(20, 7)).Raw(), (HeightId(20, 7) - kBase - 1) / 2 % 200 * 10 * 256);
    for (const std::string& line : log) EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
}

TEST_F(TerrainWindow, TheWindowWrapsOverTheSeam) {
    pages_.LoadAreaPages(Page(0, 31));
    ExpectWindowAround(0, 31);
    EXPECT_TRUE(pages_.IsPageLoaded(At(-1, -1)));
    EXPECT_TRUE(pages_.IsPageLoaded(Page(26, 0)));
}

TEST_F(TerrainWindow, AMoveUnderAPagePredictsNothing) {
    pages_.LoadAreaPages(Page(20, 7));
    const WOPosition near = At(20.5 * kSize + kSize - 1, 7.5 * kSize);
    pages_.UpdateAt(1, &near, 1);
    EXPECT_EQ(pages_.PendingReleases(), 0);
    EXPECT_EQ(pages_.QueuedLoads(), 0);
    EXPECT_EQ(pages_.CentreColumn(), 20);
}

TEST_F(TerrainWindow, AMoveOfAPageQueuesOneStripInAndOneOut) {
    pages_.LoadAreaPages(Page(20, 7));
    const WOPosition east = Page(21, 7);
    pages_.UpdateAt(1, &east, 1);
    EXPECT_EQ(pages_.CentreColumn(), 21);
    // The west strip waits in the ring, the east strip is queued or read.
    EXPECT_EQ(pages_.PendingReleases(), 12);
    EXPECT_EQ(pages_.HeldPages(), 144 + 12);
    EXPECT_GT(pages_.QueuedLoads() + LockedHeights(), 144);
    pages_.FinishLoads();
    EXPECT_EQ(pages_.QueuedLoads(), 0);
    // One release a frame at normal speed; the player stands still.
    for (int frame = 0; frame < 12; ++frame) pages_.UpdateAt(1, &east, 1);
    EXPECT_EQ(pages_.PendingReleases(), 0);
    EXPECT_EQ(pages_.HeldPages(), 144);
    ExpectWindowAround(21, 7);
    EXPECT_EQ(ResRefCount(HeightId(14, 7)), 0);
    EXPECT_EQ(LockedHeights(), 144);
    EXPECT_EQ(pages_.PoolInUse(TerrainPageManager::kHeightPool), 144u);
}

TEST_F(TerrainWindow, AJumpReloadsTheWindow) {
    pages_.LoadAreaPages(Page(20, 7));
    const WOPosition far = Page(3, 25);
    pages_.UpdateAt(1, &far, 1);
    EXPECT_EQ(pages_.WindowLoads(), 2);
    ExpectWindowAround(3, 25);
    EXPECT_EQ(pages_.HeldPages(), 144);
    EXPECT_EQ(LockedHeights(), 144);
}

TEST_F(TerrainWindow, ClearSceneLeavesNothingLockedAndThePoolsEmpty) {
    pages_.LoadAreaPages(Page(20, 7));
    // A strip in the ring and one in the queue, unread.
    const WOPosition north = Page(20, 8);
    pages_.UpdateAt(1, &north, 4);
    EXPECT_TRUE(pages_.ClearScene());
    EXPECT_EQ(LockedHeights(), 0);
    for (int32_t u = 0; u < kUnique * kUnique; ++u) EXPECT_EQ(ResRefCount(kBase + kStep + 2 * u + 1), 0) << u;
    for (auto pool : {TerrainPageManager::kHeightPool, TerrainPageManager::kCompressedPool})
        EXPECT_EQ(pages_.PoolInUse(pool), 0u) << pool;
    EXPECT_EQ(pages_.HeldPages(), 0);
    EXPECT_EQ(pages_.QueuedLoads(), 0);
    EXPECT_FALSE(pages_.IsPageLoaded(Page(20, 7)));
    // The queries still answer, on demand.
    EXPECT_EQ(pages_.TerrainHeight(Page(20, 7)).Raw(), (HeightId(20, 7) - kBase - 1) / 2 % 200 * 10 * 256);
}

TEST_F(TerrainWindow, TheSizesFollowTheDetailAndTheMemory) {
    struct Case {
        int levels, detail, inUse, side0, side1, side2;
    } cases[] = {
        {3, 0, 1, 32, 0, 0}, {3, 1, 2, 128, 32, 0}, {3, 2, 3, 32, 32, 16}, {1, 4, 1, 32, 0, 0}, {2, 4, 2, 128, 32, 0},
    };
    const int detail = SystemSettings::TerrainDetail();
    for (const Case& c : cases) {
        pages_.RemoveTerrain();
        SystemSettings::SetTerrainDetail(c.detail);
        TheatreTerrain t = theatre_;
        t.levels = c.levels;
        ASSERT_EQ(pages_.SetTheatreTerrain(t), 1);
        EXPECT_EQ(pages_.LevelsInUse(), c.inUse) << c.levels << " " << c.detail;
        EXPECT_EQ(pages_.LevelSide(0), c.side0);
        EXPECT_EQ(pages_.LevelSide(1), c.side1);
        EXPECT_EQ(pages_.LevelSide(2), c.side2);
    }
    SystemSettings::SetTerrainDetail(detail);
    EXPECT_EQ(pages_.Budget(), 6815744u + (48u << 20) / 4);
    // Height items hold a whole block: header, two bytes and the samples.
    EXPECT_GE(pages_.PoolItemSize(TerrainPageManager::kHeightPool), size_t(8 + 2 + kSamples * kSamples));
    EXPECT_EQ(pages_.HeightItemSize(), 8 + 2 + kSamples * kSamples);
}

}  // namespace
