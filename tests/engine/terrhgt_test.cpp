// Terrain height files, height entries and the pages that share them.
#include <cstring>
#include <string>

#include "engine/terrkey.h"
#include "tests/engine/terrfixture.h"
#include "tools/terrain/terrworld.h"

namespace enginetest {
namespace {

using terrwriter::Descriptor;

// Each test writes its height files with terrwriter, opens a scene through a descriptor that gives
// them ids, then loads pages by id and checks the status, the table entry and the page's own
// height data. A page that loaded must go back through Release, because the entry counts the pages
// that hold it and unloads or leaves the table with the last one. A page whose load failed holds
// nothing and can be used again.
class TerrainHeights : public TerrainFiles {
protected:
    // Opens a 33-sample terrain (height unit 10, page 1000) naming the files.
    void OpenWith(std::vector<terrwriter::HeightRef> heights, const char* samples = "33") {
        Descriptor d;
        d.samples = samples;
        d.heights = std::move(heights);
        // ASSERT_EQ returns only from this helper, which is why it must return void. A test goes
        // on after a failed open, already marked as failed.
        ASSERT_EQ(Open(d), kStatusOk);
    }
    // Builds the samples row by row, so f(row, column) lands at row * side + column; with side 33,
    // sample (1, 2) is byte 35. The plain function pointer accepts only lambdas without captures.
    static std::vector<uint8_t> Square(int side, uint8_t (*f)(int row, int column)) {
        std::vector<uint8_t> h(size_t(side) * side);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) h[size_t(r) * side + c] = f(r, c);
        return h;
    }
    // The stride is the side of the loaded data, not that of the file: a 65-sample file arrives
    // halved, so row 2, column 3 is byte 2 * 33 + 3 = 69.
    static uint8_t At(const TerrainPage& page, int row, int column) {
        const TerrainHeightData* d = page.heightData;
        return d->heights->bytes[size_t(row) * d->side + column];
    }
    static uint8_t NormalAt(const TerrainPage& page, int row, int column) {
        const TerrainHeightData* d = page.heightData;
        return d->normals->bytes[size_t(row) * d->side + column];
    }
    void Release(TerrainPage& page) { TerrainPageDetachHeights(&scene_, &page); }
};

class BadSide : public TerrainHeights, public ::testing::WithParamInterface<int> {};

TEST_P(BadSide, IsRefusedWith263) {
    int side = GetParam();
    // Sides from 128 up are written with no samples, as their byte reads as negative. The other
    // sides get their full side * side samples, so the side itself must cause the refusal and not
    // a lack of data. For example, 127 comes with all 16129 bytes, yet 126 is no power of two.
    int stored = side >= 128 ? 0 : side;
    Save("bad.hgt", terrwriter::WriteHeights(side, std::vector<uint8_t>(size_t(stored) * stored, 7)));
    OpenWith({{1, "bad.hgt"}});
    TerrainPage page{};
    vextest::LogCapture log;
    EXPECT_EQ(TerrainPageLoadHeights(&scene_, &page, 1), kStatusHeightFileShort);
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    EXPECT_FALSE(page.flags & kPageLoaded);
    // A refused load must leave the page unattached. The descriptor's entry stays in the table,
    // only without its loaded flag.
    EXPECT_EQ(page.heightEntry, nullptr);
    TerrainHeightEntry* entry = nullptr;
    ASSERT_EQ(TerrainFind(scene_.heightTable, 1, &entry), kStatusOk);
    EXPECT_FALSE(entry->flags & kHeightLoaded);
}

// 0x81 reads as a negative side; 50 is no 2^k + 1 and would overrun a
// 33-sample page.
INSTANTIATE_TEST_SUITE_P(Sides, BadSide, ::testing::Values(0x81, 0xFF, 0, 1, 50, 4, 127));

TEST_F(TerrainHeights, ShortAndMissingFilesAre263) {
    // The header says 33, which needs 1089 samples, and the file holds 1088.
    Save("short.hgt", terrwriter::WriteHeights(33, std::vector<uint8_t>(33 * 33 - 1)));
    Save("empty.hgt", std::vector<uint8_t>{});
    OpenWith({{1, "short.hgt"}, {2, "empty.hgt"}, {3, "none.hgt"}});
    TerrainPage page{};
    // A file that is short, empty or absent gives the same status. One page serves all three ids
    // because a failed load attaches nothing to it.
    for (int id : {1, 2, 3}) EXPECT_EQ(TerrainPageLoadHeights(&scene_, &page, id), kStatusHeightFileShort) << id;
    // Id 4 was not in the descriptor, so the lookup fails before there is any file to read, and
    // the status differs.
    EXPECT_EQ(TerrainPageLoadHeights(&scene_, &page, 4), kStatusKeyAbsent);
    // A zeroed scene has no height table at all, which is reported apart from a table that lacks
    // the id.
    TerrainScene closed{};
    EXPECT_EQ(TerrainPageLoadHeights(&closed, &page, 1), kStatusUnknownId);
}

TEST_F(TerrainHeights, AFlatPageHasFlatNormalsAndItsBounds) {
    // Every sample is 20, and with a height unit of 10 both bounds become 200.
    Save("flat.hgt", terrwriter::WriteHeights(33, std::vector<uint8_t>(33 * 33, 20)));
    OpenWith({{1, "flat.hgt"}});
    TerrainPage page{};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &page, 1), kStatusOk);
    EXPECT_TRUE(page.flags & kPageLoaded);
    ASSERT_EQ(page.heightData->side, 33);
    // The loop covers the border samples too, where a neighbour is missing on one side; they must
    // come out as flat as the interior.
    for (int i = 0; i < 33 * 33; ++i) ASSERT_EQ(page.heightData->normals->bytes[i], kFlatNormal) << i;
    EXPECT_FLOAT_EQ(page.heightEntry->highest, 200.0f);
    EXPECT_FLOAT_EQ(page.heightEntry->lowest, 200.0f);
    // Loading also sets the scene's current bounds, not just those of the entry.
    EXPECT_FLOAT_EQ(scene_.currentHighest, 200.0f);
    EXPECT_FLOAT_EQ(scene_.currentLowest, 200.0f);
    EXPECT_EQ(page.heightEntry->references, 1);
    int32_t id = 0;
    TerrainPageGetHeightId(&page, &id);
    EXPECT_EQ(id, 1);
    float lowest = 0, highest = 0;
    ASSERT_TRUE(TerrainPageHeightBounds(&page, &lowest, &highest));
    EXPECT_FLOAT_EQ(highest, 200.0f);
    Release(page);
    // A page without heights reports false, so callers must test the result before they use the
    // two bounds.
    EXPECT_FALSE(TerrainPageHeightBounds(&page, &lowest, &highest));
}

TEST_F(TerrainHeights, ASlopeRisingToTheRightTiltsTheNormalLeft) {
    // Ten world units up per sample step of 31.25: a gentle slope along x,
    // none along y.
    Save("slope.hgt", terrwriter::WriteHeights(33, Square(33, [](int, int c) { return uint8_t(c); })));
    OpenWith({{1, "slope.hgt"}});
    TerrainPage page{};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &page, 1), kStatusOk);
    // The middle sample has neighbours on both sides, so no border rule affects its normal.
    uint8_t n = NormalAt(page, 16, 16);
    EXPECT_LT(n & 0xF, 8);
    // The high nibble holds y and the low nibble x. With no slope along y the formula gives
    // trunc(0.5 + 1 x 8) = 8, the level value, so anything below 8 leans towards the negative
    // side.
    EXPECT_EQ(n >> 4, 8);
    // x = -10 / sqrt(31.25^2 + 10^2): nibble trunc(0.5 + (1 - 0.305) x 8) = 6.
    EXPECT_EQ(n & 0xF, 6);
    // The last column is 32, and 32 x 10 = 320.
    EXPECT_FLOAT_EQ(page.heightEntry->highest, 320.0f);
    EXPECT_FLOAT_EQ(page.heightEntry->lowest, 0.0f);
    Release(page);
}

TEST_F(TerrainHeights, A65SampleFileIsHalvedTo33) {
    // A linear field stays linear: u + v becomes 2 (j + k).
    Save("ramp.hgt", terrwriter::WriteHeights(65, Square(65, [](int r, int c) { return uint8_t(r + c); })));
    // Borders alternate 0 and 100 around a level 10 interior: a border output
    // averages only along its border (0.5 x 100 + 0 + 0.5 x 100) / 2 = 50,
    // a corner keeps its own sample, and the interior never sees the border.
    Save("edge.hgt", terrwriter::WriteHeights(65, Square(65, [](int r, int c) {
             // Odd positions on the border hold 100 and even ones 0. All four corners have an even
             // sum, such as 64 + 64, and so hold 0.
             bool border = r == 0 || c == 0 || r == 64 || c == 64;
             return uint8_t(border ? ((r + c) & 1 ? 100 : 0) : 10);
         })));
    OpenWith({{1, "ramp.hgt"}, {2, "edge.hgt"}});
    TerrainPage ramp{}, edge{};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &ramp, 1), kStatusOk);
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &edge, 2), kStatusOk);
    ASSERT_EQ(ramp.heightData->side, 33);
    // The entry keeps the level count of the file, 65 = 2^6 + 1, although the page data has 33
    // samples a side. The scene stays at the descriptor's 33.
    EXPECT_EQ(ramp.heightEntry->levels, 6);
    EXPECT_EQ(scene_.samples, 33);
    // Output (j, k) sits on file sample (2j, 2k). For (3, 5) that is 6 + 10 = 16, and averaging a
    // linear field around it changes nothing. The largest sample, 64 + 64 = 128, still fits a
    // byte.
    for (int j = 0; j < 33; ++j)
        for (int k = 0; k < 33; ++k) ASSERT_EQ(At(ramp, j, k), 2 * (j + k)) << j << "," << k;
    // The corners are left out of this loop because they are not averaged; they are checked below.
    for (int k = 1; k < 32; ++k) {
        EXPECT_EQ(At(edge, 0, k), 50) << k;
        EXPECT_EQ(At(edge, 32, k), 50) << k;
        EXPECT_EQ(At(edge, k, 0), 50) << k;
    }
    EXPECT_EQ(At(edge, 0, 0), 0);
    EXPECT_EQ(At(edge, 32, 32), 0);
    // Output (1, 1) sits on file sample (2, 2), whose neighbours run from 1 to 3 and so miss the
    // border. One border sample in the average would move the result off 10.
    for (int j = 1; j < 32; ++j)
        for (int k = 1; k < 32; ++k) ASSERT_EQ(At(edge, j, k), 10) << j << "," << k;
    Release(ramp);
    Release(edge);
}

TEST_F(TerrainHeights, TheWorldsFinePageMeetsItsNeighbours) {
    terrwriter::WorldSpec spec;
    spec.fineColumn = 12, spec.fineRow = 4, spec.fineBump = 30;
    Save("fine.hgt", terrwriter::WriteHeights(65, terrwriter::FinePageHeights(spec)));
    OpenWith({{1, "fine.hgt"}});
    TerrainPage page{};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &page, 1), kStatusOk);
    // Neighbouring pages share their edge samples, so a page spans 32 steps and page 12 covers
    // world samples 384 to 416, where page 13 begins. The halved edges must equal the world
    // heights exactly, or the surface would show gaps between pages.
    for (int k = 0; k < 33; ++k) {
        // The neighbour pages' shared samples.
        EXPECT_EQ(At(page, 0, k), terrwriter::WorldHeight(spec, 12 * 32 + k, 4 * 32));
        EXPECT_EQ(At(page, 32, k), terrwriter::WorldHeight(spec, 12 * 32 + k, 5 * 32));
        EXPECT_EQ(At(page, k, 0), terrwriter::WorldHeight(spec, 12 * 32, 4 * 32 + k));
        EXPECT_EQ(At(page, k, 32), terrwriter::WorldHeight(spec, 13 * 32, 4 * 32 + k));
    }
    // The bump of 30 must survive the halving in the middle of the page, so that the edges above
    // do not match merely because the page is flat.
    EXPECT_GT(At(page, 16, 16), spec.ground + 20);
    Release(page);
}

TEST_F(TerrainHeights, AnotherSideIsRefusedOnceTheTerrainHasOne) {
    Save("small.hgt", terrwriter::WriteHeights(17, std::vector<uint8_t>(17 * 17, 3)));
    OpenWith({{1, "small.hgt"}});
    TerrainPage page{};
    vextest::LogCapture log;
    EXPECT_EQ(TerrainPageLoadHeights(&scene_, &page, 1), kStatusSizeMismatch);
    EXPECT_EQ(log.With("ERROR:").size(), 1u);
    // The refused file must not change the terrain's own size: 33 samples, with 32 = 2^5 giving 5
    // levels.
    EXPECT_EQ(scene_.samples, 33);
    EXPECT_EQ(scene_.levels, 5);
    EXPECT_FALSE(page.flags & kPageLoaded);

    std::vector<uint8_t> heights(17 * 17), normals(17 * 17, kFlatNormal);
    // Arrays handed over by the program meet the same size check as files, and a refusal happens
    // without leaving an entry under id 9.
    EXPECT_EQ(TerrainSceneAddHeightData(engine_, &scene_, heights.data(), normals.data(), 255, 0, 17, 9),
              kStatusSizeMismatch);
    TerrainHeightEntry* entry = nullptr;
    EXPECT_EQ(TerrainFind(scene_.heightTable, 9, &entry), kStatusKeyAbsent);
}

TEST_F(TerrainHeights, HeightsParseOutsideTheScratchBuffer) {
    Save("big.hgt", terrwriter::WriteHeights(65, std::vector<uint8_t>(65 * 65, 9)));
    OpenWith({{1, "big.hgt"}});
    // Loading may use a buffer other than the scratch one, but afterwards the engine must have the
    // same scratch pointer and size as before.
    uint8_t* scratch = engine_->scratch;
    int size = engine_->scratchSize;
    TerrainPage page{};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &page, 1), kStatusOk);
    EXPECT_EQ(engine_->scratch, scratch);
    EXPECT_EQ(engine_->scratchSize, size);
    Release(page);
}

TEST_F(TerrainHeights, ASecondPageGetsItsOwnVertexCache) {
    Save("flat.hgt", terrwriter::WriteHeights(33, std::vector<uint8_t>(33 * 33, 1)));
    OpenWith({{1, "flat.hgt"}});
    TerrainPage first{}, second{};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &first, 1), kStatusOk);
    // Any recognisable address will do here; the test only compares this pointer and does not read
    // through it.
    auto* vertex = reinterpret_cast<ClipVertex*>(&scene_);
    first.heightData->cache[5] = {vertex, 77};
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &second, 1), kStatusOk);
    EXPECT_TRUE(second.flags & kPageLoaded);
    ASSERT_NE(second.heightData, first.heightData);
    // Both pages read one copy of the samples, while each has its own TerrainHeightData around it.
    EXPECT_EQ(second.heightData->heights, first.heightData->heights);
    // The second page's cache starts with the first one's vertex pointers but with cleared stamps:
    // the slot stamped 77 arrives as 0.
    EXPECT_EQ(second.heightData->cache[5].vertex, vertex);
    EXPECT_EQ(second.heightData->cache[5].stamp, 0u);
    // Writing a stamp through one page must not show in the other, which proves that the caches
    // are separate memory.
    second.heightData->cache[5].stamp = 99;
    EXPECT_EQ(first.heightData->cache[5].stamp, 77u);
    EXPECT_EQ(first.heightEntry->references, 2);

    // The last release unloads a descriptor entry and keeps it for later.
    TerrainHeightEntry* entry = first.heightEntry;
    Release(second);
    EXPECT_TRUE(entry->flags & kHeightLoaded);
    Release(first);
    EXPECT_FALSE(entry->flags & kHeightLoaded);
    EXPECT_EQ(entry->data, nullptr);
    TerrainHeightEntry* found = nullptr;
    EXPECT_EQ(TerrainFind(scene_.heightTable, 1, &found), kStatusOk);
    // Attaching does not read the file, so it is refused while the entry is unloaded. Loading
    // reads the file again under the same id.
    EXPECT_EQ(TerrainPageAttachHeights(&scene_, &first, 1), kStatusPageNotLoaded);
    ASSERT_EQ(TerrainPageLoadHeights(&scene_, &first, 1), kStatusOk);
    Release(first);
}

TEST_F(TerrainHeights, RegisteredArraysStayTheCallersAndLeaveWithTheirLastPage) {
    OpenWith({});
    std::vector<uint8_t> heights(33 * 33, 5), normals(33 * 33, kFlatNormal);
    // Only the low byte of each bound counts: 0x1FF becomes 255, hence 2550 at height unit 10, and
    // 0x100 becomes 0.
    ASSERT_EQ(TerrainSceneAddHeightData(engine_, &scene_, heights.data(), normals.data(), 0x1FF, 0x100, 33, 40),
              kStatusOk);
    TerrainPage page{};
    ASSERT_EQ(TerrainPageAttachHeights(&scene_, &page, 40), kStatusOk);
    // The entry points straight at the caller's array without copying it, so the arrays must
    // outlive the entry.
    EXPECT_EQ(page.heightData->heights->bytes, heights.data());
    EXPECT_FLOAT_EQ(page.heightEntry->highest, 2550.0f);
    EXPECT_FLOAT_EQ(page.heightEntry->lowest, 0.0f);
    Release(page);
    TerrainHeightEntry* found = nullptr;
    // Unlike an entry from the descriptor, a registered one leaves the table with its last page.
    // The caller's memory is not freed and can still be read.
    EXPECT_EQ(TerrainFind(scene_.heightTable, 40, &found), kStatusKeyAbsent);
    EXPECT_EQ(heights[0], 5);
}

}  // namespace
}  // namespace enginetest
