// The page table and the height queries over a small theatre: 8 x 8 pages
// of 1000 units repeating a block of 4 x 4 unique pages, 5 samples a side.
#include "render/terrpage.h"

#include "campaign/testmission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/resource.h"
#include "tests/shell/restest.h"
#include "tests/support/testsupport.h"

namespace {

// The heights of unique page u are resource kBase + 1 + 2u, and its texture lies kStep further on.
// Sixteen pages reach kBase + 31, so a step of 64 keeps the two ranges apart. Five samples a side
// make four cells of 250 units on a 1000-unit page.
constexpr int32_t kBase = 20000, kStep = 64, kSamples = 5;

WOPosition At(double x, double y, double z = 0) { return WOPosition(Fint(x), Fint(y), Fint(z)); }

// SetUp writes the archives and fills theatre_, but leaves pages_ empty: each test passes the
// theatre in itself, so it can spoil or extend the description first. Messages gather in the base
// fixture's log, which Errors() counts.
class TerrainPages : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        // The theatre names its archives without a directory, so VEXDATA has to lead to the one
        // Write fills.
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", dir.path());
        // Unique page u: every sample u x 16, but sample (1, 0) is 255 and
        // page 5's block is short.
        nob::Archive heights(kBase);
        for (int u = 0; u < 16; ++u) {
            nob::Blob b;
            b.Put(uint8_t(2)), b.Put(uint8_t(0));
            std::vector<uint8_t> s(kSamples * kSamples, uint8_t(u * 16));
            s[1] = 255;
            // What goes missing is the last sample: page 5 stores 24 where 5 x 5 are due.
            b.Append(s.data(), u == 5 ? s.size() - 1 : s.size());
            heights.Add(ResTypeCode("HGT "), b);
        }
        Write("terrh.nob", heights);
        // Textures: page 3 is a placeholder (water), the others 200 bytes.
        nob::Archive textures(kBase + kStep);
        for (int u = 0; u < 16; ++u) {
            nob::Blob b;
            // Both kinds hold the same filler, so length is all that can tell water from land
            // here.
            b.Append(std::string(u == 3 ? 10 : 200, 'j'));
            textures.Add(ResTypeCode("JPEG"), b);
        }
        Write("terrt.nob", textures);
        theatre_.archives = {"terrh.nob", "terrt.nob"};
        theatre_.columns = theatre_.rows = 8;
        theatre_.uniqueColumns = theatre_.uniqueRows = 4;
        theatre_.heightBase = kBase;
        theatre_.textureStep = kStep;
        theatre_.pageSize = 1000;
        theatre_.low = 0;
        theatre_.high = 3000;
        theatre_.levels = 1;
        theatre_.samples = kSamples;
        // Maximum-height codes: unique page u has code u x 16.
        for (int u = 0; u < 16; ++u) theatre_.pageTable.insert(theatre_.pageTable.end(), {uint8_t(u * 16), 0});
    }
    void TearDown() override {
        // The terrain goes first, while its archives and VEXDATA are still in place; the base
        // fixture is torn down last.
        pages_.RemoveTerrain();
        data_.reset();
        restest::Fixture::TearDown();
    }
    int Errors() const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test; the bool adds 0 or 1.
        for (const std::string& line : log) n += line.rfind("ERROR", 0) == 0;
        return n;
    }

    std::unique_ptr<vextest::ScopedEnv> data_;
    TheatreTerrain theatre_;
    TerrainPageManager pages_;
};

// The budget is 6815744 bytes plus a quarter of the memory above 16 MB: 48 MB gives (48 - 16) / 4
// = 8 MB more. Below 16 MB the difference must not go negative, so 8 MB gets the bare base. For 16
// GB the sum is 4297588736, which no longer fits in 32 bits.
TEST(TerrainBudget, SixteenMegabytesAndMore) {
    EXPECT_EQ(TerrainPageManager::MemoryBudget(16ull << 20), 6815744u);
    EXPECT_EQ(TerrainPageManager::MemoryBudget(8ull << 20), 6815744u);
    EXPECT_EQ(TerrainPageManager::MemoryBudget(48ull << 20), 6815744u + (8u << 20));
    // Far beyond 4 GB the budget still grows with the memory.
    EXPECT_EQ(TerrainPageManager::MemoryBudget(16ull << 30), 6815744u + ((16ull << 30) - (16ull << 20)) / 4);
    EXPECT_EQ(TerrainPageManager::WindowWidth(4000), 20);
}

// Raw heights have 8 fractional bits, so code 255 is 3000 x 256. The point at x = -999 lies 1 unit
// into column 7, which is 1 / 250 = 0.004 of its first cell; between samples 48 and 255 that gives
// code 48.828, or about 574.4 units.
TEST_F(TerrainPages, TheHeightsComeFromThePages) {
    ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    EXPECT_EQ(pages_.TheatreMaxHeight(), 3000);
    struct Case {
        double x, y;
        int32_t raw;
    } cases[] = {
        {0, 0, 0},                                   // page 0's south-west corner: sample (0, 0)
        {250, 0, 3000 * 256},                        // fx = 1 of cell 0: sample b = 255
        {1000, 0, 16 * 3000 * 256 / 255},            // page 1's corner
        // Negative: column 7 (unique page 3), measured from its lower edge.
        {-999, 0, int32_t(std::lround((48.0 + 207.0 * 0.004) * 3000 * 256 / 255))},
    };
    // The slack of 2 is in raw steps, 2/256 of a unit, and absorbs only rounding.
    for (const Case& c : cases) EXPECT_NEAR(pages_.TerrainHeight(At(c.x, c.y)).Raw(), c.raw, 2) << c.x << " " << c.y;
    // Page -1 is column 7: unique column 3.
    int32_t column, row;
    pages_.PageOf(At(-1, -1), column, row);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 7);
    // Page bounds are cut to whole units before scaling: 48 x 3000 / 255 gives 564, then x 256.
    // The order of the integer operations in the expected value matters.
    EXPECT_EQ(pages_.PageMaxHeight(At(-1, 10)).Raw(), 48 * 3000 / 255 * 256);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(TerrainPages, AShortHeightBlockGivesZeroWithAnError) {
    ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    // Unique page 5 is column 1, row 1.
    EXPECT_EQ(pages_.TerrainHeight(At(1500, 1500)).Raw(), 0);
    // This counts the whole log, so loading the theatre and querying the page report the short
    // block once between them.
    EXPECT_EQ(Errors(), 1);
}

// Line queries answer from the page codes, not the samples. Each page here has a sample worth 3000
// units, yet the maximum over pages 0 to 2 is 376.
TEST_F(TerrainPages, LinesWalkThePagesAcrossTheSeam) {
    ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    // Row 0: pages 0..3 have codes 0, 16, 32, 48 (0, 188, 376, 564 units).
    EXPECT_TRUE(pages_.LineAboveTerrain(At(100, 100, 5000), At(2900, 100, 1000), 0.0f));
    // Across page 2, from x = 2000 to 3000, this line sinks from about 432 to 344 units and so
    // passes under the bound of 376.
    EXPECT_FALSE(pages_.LineAboveTerrain(At(100, 100, 600), At(3500, 100, 300), 0.0f));
    EXPECT_EQ(pages_.MaxHeightOnLine(At(100, 100), At(2900, 100)).Raw(), 32 * 3000 / 255 * 256);
    // From column 7 (code 48) over the seam to column 0 (code 0): two pages,
    // not the seven between them.
    EXPECT_EQ(pages_.MaxHeightOnLine(At(7100, 100), At(8100, 100)).Raw(), 48 * 3000 / 255 * 256);
    EXPECT_EQ(pages_.MaxHeightOnLine(At(-100, 100), At(100, 100)).Raw(), 48 * 3000 / 255 * 256);
    // Both ends lie beyond the eighth column and wrap to column 0, whose code is 0.
    EXPECT_EQ(pages_.MaxHeightOnLine(At(8100, 100), At(8200, 100)).Raw(), 0);
}

TEST_F(TerrainPages, WaterIsAPlaceholderTexture) {
    ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    EXPECT_TRUE(pages_.IsWaterPage(At(3500, 100)));
    EXPECT_FALSE(pages_.IsWaterPage(At(2500, 100)));
}

TEST_F(TerrainPages, ResidentPagesAreLoaded) {
    ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    EXPECT_FALSE(pages_.IsPageLoaded(At(100, 100)));
    // A reference taken outside the manager is enough: page (0, 0) counts as loaded once its
    // height block is resident, with its texture untouched. The reference has to be given back
    // below.
    void* held = ResLoad(kBase + 1);
    EXPECT_TRUE(pages_.IsPageLoaded(At(100, 100)));
    ResFree(held);
}

TEST_F(TerrainPages, BadTheatresAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(TheatreTerrain&);
    } cases[] = {
        {"page size 0", [](TheatreTerrain& t) { t.pageSize = 0; }},
        {"6 samples", [](TheatreTerrain& t) { t.samples = 6; }},
        {"no height B + 1", [](TheatreTerrain& t) { t.heightBase = kBase + 100; }},
    };
    for (const Case& c : cases) {
        // Without this the errors of earlier cases would add up and the count of 1 would hold for
        // the first case only.
        log.clear();
        TheatreTerrain t = theatre_;
        c.spoil(t);
        EXPECT_EQ(pages_.SetTheatreTerrain(t), 0) << c.what;
        EXPECT_FALSE(pages_.HasTerrain()) << c.what;
        EXPECT_EQ(Errors(), 1) << c.what;
        // With terrain this point is 3000 units high, so 0 shows that a refused theatre answers no
        // query.
        EXPECT_EQ(pages_.TerrainHeight(At(250, 0)).Raw(), 0) << c.what;
    }
}

TEST_F(TerrainPages, TheSameTheatreTwiceKeepsItsTerrain) {
    ASSERT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    EXPECT_EQ(pages_.SetTheatreTerrain(theatre_), 1);
    EXPECT_TRUE(pages_.HasTerrain());
    EXPECT_EQ(pages_.PageMaxHeight(At(1500, 100)).Raw(), 16 * 3000 / 255 * 256);
}

}  // namespace

namespace {

// The data set's theatre terrain under the data set's mission.
class DataSetTheatre : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", vextest::DataSet());
        // A mission that cannot be read shows up as a null mission_, which the test asserts on
        // before using it.
        mission_ = ReadMissionSource(vextest::ReadFile(vextest::DataSet() + "/" + kTestMissionFile), kTestMissionFile);
    }
    void TearDown() override {
        pages_.RemoveTerrain();
        data_.reset();
        restest::Fixture::TearDown();
    }

    std::unique_ptr<vextest::ScopedEnv> data_;
    std::unique_ptr<MissionTheatre> mission_;
    TerrainPageManager pages_;
};

// Checks that the terrain and the mission agree: the map fits in one repeat of the terrain, ground
// objects do not start below the surface, and battle groups start on water at height 0.
TEST_F(DataSetTheatre, CoversTheMissionsMapAndCarriesEveryObject) {
    ASSERT_NE(mission_, nullptr);
    const TheatreDesc* desc = mission_->Description();
    ASSERT_NE(desc, nullptr);
    const TheatreTerrain terrain = desc->Terrain();
    // The terrain repeats no sooner than the map ends.
    EXPECT_GE(int64_t(terrain.columns) * terrain.pageSize, int64_t(desc->Scale()) * desc->Width());
    EXPECT_GE(int64_t(terrain.rows) * terrain.pageSize, int64_t(desc->Scale()) * desc->Height());
    ASSERT_EQ(pages_.SetTheatreTerrain(terrain), 1);
    for (const std::string& line : log) EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
    // The page table came with it: open sea is no bound, the hills are.
    EXPECT_EQ(pages_.PageMaxHeight(At(5000, 5000)).Raw(), 0);
    EXPECT_GT(pages_.TheatreMaxHeight(), 0);

    int ground = 0, ships = 0;
    // Takes a position rather than an object, so groups, single objects and the parts of
    // composites share one check and one count.
    auto onGround = [&](const WOPosition& p, const std::string& what) {
        ++ground;
        EXPECT_GE(p.z.Raw(), pages_.TerrainHeight(p).Raw()) << what << " at " << p.x.Double() << ", " << p.y.Double();
    };
    for (int side = 0; side < Theatre::kSides; ++side) {
        for (int i = 0; i < mission_->PlacedGroupCount(side); ++i)
            if (const PlacedGroup* group = mission_->PlacedGroupAt(side, i)) onGround(group->Position(), group->Name());
        for (int i = 0; i < mission_->BattleGroupCount(side); ++i) {
            const StdBattleGroup* group = mission_->BattleGroupAt(side, i);
            if (!group) continue;
            ++ships;
            EXPECT_TRUE(pages_.IsWaterPage(group->Position())) << group->Name();
            EXPECT_EQ(pages_.TerrainHeight(group->Position()).Raw(), 0) << group->Name();
        }
    }
    for (int i = 0; i < mission_->StaticGroupCount(); ++i) {
        const StaticGroup* group = mission_->StaticGroupAt(i);
        // The null test sits in the loop condition, so an absent group simply has no members to
        // visit.
        for (int m = 0; group && m < group->NumMembers(); ++m) {
            const auto* object = dynamic_cast<const PermanentGroundObject*>(group->Member(m));
            if (!object) continue;
            onGround(object->Position(), group->Name());
            // A composite spreads over several points, and its own position says nothing about the
            // ground under the others.
            if (const auto* composite = dynamic_cast<const CompositeGroundObject*>(object))
                for (const WOPosition& part : composite->Points()) onGround(part, group->Name());
        }
    }
    // The loops skip whatever is absent, so without these counts an empty mission would pass.
    EXPECT_GT(ground, 0);
    EXPECT_GT(ships, 0);
}

}  // namespace

// The page table the theatre names comes from its archives; one short of a
// page leaves every page its highest, with an ERROR.
TEST_F(TerrainPages, APageTableResourceGivesTheBoundsUnlessShort) {
    // Sixteen unique pages at two bytes each need 32 bytes; 31 is one byte short.
    for (const size_t bytes : {size_t(32), size_t(31)}) {
        SCOPED_TRACE(bytes);
        // The second pass writes terrp.nob again under the same name, so the terrain from the
        // first pass is dropped beforehand.
        pages_.RemoveTerrain();
        log.clear();
        nob::Archive table(kBase + 2 * kStep);
        nob::Blob b;
        std::vector<uint8_t> codes;
        for (int u = 0; u < 16; ++u) codes.insert(codes.end(), {uint8_t(u * 16), 0});
        b.Append(codes.data(), bytes);
        table.Add(ResTypeCode("PTBL"), b);
        Write("terrp.nob", table);
        TheatreTerrain theatre = theatre_;
        theatre.archives.push_back("terrp.nob");
        // The table in the description is emptied so that the bounds can come only from the
        // resource named by pageTableId.
        theatre.pageTable.clear();
        theatre.pageTableId = kBase + 2 * kStep + 1;
        ASSERT_EQ(pages_.SetTheatreTerrain(theatre), 1);
        EXPECT_EQ(Errors(), bytes == 32 ? 0 : 1);
        // Unique page 5 (column 1, row 1): code 80.
        EXPECT_EQ(pages_.PageMaxHeight(At(1500, 1500)).Raw(), bytes == 32 ? 80 * 3000 / 255 * 256 : 3000 * 256);
    }
}
