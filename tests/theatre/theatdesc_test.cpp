// The theatre description read in place from the resource its writer
// builds: the data set's own, the files of each game type, hostile blocks,
// and the campaign's theatre load taking its files and front budget from it.
#include "campaign/theatdesc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "tests/shell/exptest.h"
#include "theatre/theatrmn.h"
#include "tools/theatre/descwriter.h"

namespace {

// Reads the description text from the source tree, so these tests follow edits to the data set. It
// returns a value, which rules out ASSERT macros; after a failed parse the caller goes on with
// whatever was filled in.
descwriter::Description DataSetSource() {
    std::string error;
    descwriter::Description out;
    const std::string text = vextest::ReadFile(vextest::SourceDir() + "/data/theatre/theatdesc.txt");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(descwriter::Parse(text, out, &error)) << error;
    return out;
}

// Builds a description blob, mounts it as a resource and hands back the checked record. The record
// is read in place, so its pointer is good only while block_ is held: until the next Load or the
// end of the test.
class TheatreDescTest : public exptest::Fixture {
protected:
    void TearDown() override {
        // The data set pointer may lead into block_, so it is cleared before the block is freed.
        theatredesc::SetDataSet(nullptr);
        if (block_) ResFree(block_);
        exptest::Fixture::TearDown();
    }
    // Mounts the blob as the description resource; the checked record.
    const TheatreDesc* Load(const nob::Blob& blob, const std::string& name = "theatdsc.nob") {
        // Invalidates the description returned by the previous call. A test that passed that one
        // to SetDataSet must set the new one before anything reads it.
        if (block_) ResFree(block_);
        block_ = nullptr;
        // Every blob is stored under the same type and id base, so the archive mounted last is
        // taken off before the next goes on.
        if (!mounted.empty()) {
            ResRemove(mounted.back().c_str());
            mounted.pop_back();
        }
        nob::Archive archive(theatredesc::kIdBase);
        archive.Add(theatredesc::kResourceType, blob);
        EXPECT_EQ(Mount(Write(name, archive)), RES_OK);
        block_ = ResLoad(theatredesc::kResourceId);
        // The size goes along so that offsets, counts and texts can be held against the block's
        // real end. A refused record comes back as null.
        return theatredesc::Check(block_, size_t(ResSize(theatredesc::kResourceId)), theatredesc::kResourceId);
    }
    int Errors() const {
        int n = 0;
        // rfind with position 0 matches only at the start of the line, and the comparison adds 1
        // or 0 to the count.
        for (const std::string& line : log) n += line.rfind("ERROR:", 0) == 0;
        return n;
    }

    // Owned here: loaded by Load, freed by the next Load or by TearDown.
    void* block_ = nullptr;
};

// Copies the bytes out, so the offset need not be aligned for T and no object of type T has to
// live there.
template <typename T>
T At(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// Checks the same record twice, through the accessors and at fixed byte offsets. Moving a field in
// TheatreDesc breaks the second half even when the accessors still agree.
TEST_F(TheatreDescTest, TheDataSetsDescriptionReadsBackAtItsOffsets) {
    const TheatreDesc* desc = Load(descwriter::Write(DataSetSource()));
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->Name(), "Straits of Kerrin");
    EXPECT_STREQ(desc->TheatreFile(0), "theatre/theatre.thr");
    // 8 lies past the game types with a file of their own, so the default file answers.
    EXPECT_STREQ(desc->TheatreFile(8), "theatre/theatre.thr");
    EXPECT_STREQ(desc->OverlayFile(2), "theatre/theatre2.thr");
    // An overlay has no default: a game type without one gets null, unlike the theatre and
    // node-grid files.
    EXPECT_EQ(desc->OverlayFile(1), nullptr);
    EXPECT_STREQ(desc->NodeGridFile(3), "theatre/nodegrid.bin");
    EXPECT_EQ(desc->Scale(), 4096);
    EXPECT_EQ(desc->Width(), 40);
    EXPECT_EQ(desc->Height(), 40);
    // As the screens and the planner read it: raw memory.
    EXPECT_EQ(At<int32_t>(desc, 480), 800);
    EXPECT_EQ(At<int16_t>(desc, 476), 10);
    EXPECT_EQ(At<int32_t>(desc, 372), 19800);
    EXPECT_EQ(At<int32_t>(desc, 384), 70200);
    EXPECT_EQ(At<int32_t>(desc, 304), 4096);
    EXPECT_STREQ(reinterpret_cast<const char*>(desc) + 556, "Straits of Kerrin");
    EXPECT_STREQ(reinterpret_cast<const char*>(desc) + 1066,
                 "Red holds the west, Blue the east; the middle band is contested");
    // In the loaded block a reference is a full address held in 32 bits, not an offset, so the
    // word can be used as a pointer directly.
    const uint32_t word = At<uint32_t>(desc, 16);
    EXPECT_STREQ(reinterpret_cast<const char*>(uintptr_t(word)), "theatre/theatre.thr");
    EXPECT_EQ(Errors(), 0);
}

TEST_F(TheatreDescTest, EachGameTypeHasItsOwnFilesOrTheDefaults) {
    descwriter::Description source;
    source.theatreFile = "a.thr";
    source.nodeGridFile = "a.bin";
    // One override in each of the three tables, at different game types, so a mix-up between
    // tables or indexes shows.
    source.theatreFiles[4] = "d.thr";
    source.overlayFiles[2] = "o.thr";
    source.nodeGridFiles[7] = "g.bin";
    source.songs = {{"one.mds", 11}, {"two.mds", 12}};
    const TheatreDesc* desc = Load(descwriter::Write(source));
    ASSERT_NE(desc, nullptr);
    struct Case {
        int type;
        const char *theatre, *overlay, *grid;
    };
    // Type 4 changes only its theatre file and type 7 only its grid; the other columns keep the
    // defaults. The types -1 and 9 are outside the tables and must give the defaults, not read
    // beyond them.
    const Case cases[] = {{0, "a.thr", nullptr, "a.bin"}, {2, "a.thr", "o.thr", "a.bin"},
                          {4, "d.thr", nullptr, "a.bin"}, {7, "a.thr", nullptr, "g.bin"},
                          {-1, "a.thr", nullptr, "a.bin"}, {9, "a.thr", nullptr, "a.bin"}};
    // Null has to become text first: a std::string cannot be built from a null pointer, and
    // comparing char pointers would compare addresses.
    auto text = [](const char* s) { return std::string(s ? s : "(none)"); };
    for (const Case& c : cases) {
        EXPECT_EQ(text(desc->TheatreFile(c.type)), text(c.theatre)) << c.type;
        EXPECT_EQ(text(desc->OverlayFile(c.type)), text(c.overlay)) << c.type;
        EXPECT_EQ(text(desc->NodeGridFile(c.type)), text(c.grid)) << c.type;
    }
    // Stops the test on a wrong count, since the next lines index into the lists.
    ASSERT_EQ(desc->songCount, 2);
    // The file list holds references to names, so it takes two steps to reach a text. The ids lie
    // in their list directly.
    EXPECT_STREQ(desc->songFiles.get()[1].get(), "two.mds");
    EXPECT_EQ(desc->songIds.get()[0], 11);
}

// A record whose words lead outside it is refused with one ERROR.
TEST_F(TheatreDescTest, AHostileBlockIsRefused) {
    // The record's size is also the offset of the first byte after it, which the cases use to aim
    // references outside the record.
    constexpr uint32_t kRecord = sizeof(TheatreDesc);
    // Each entry builds its own blob. Apart from the first, they start from what the writer makes
    // and spoil one thing, so a refusal points to that one check.
    const std::function<nob::Blob()> cases[] = {
        [] {  // too short for the record
            nob::Blob b;
            b.Append(std::string(sizeof(TheatreDesc) - 4, '\0'));
            return b;
        },
        [] {  // a file name past the block
            nob::Blob b = descwriter::Write({});
            b.SetRef(offsetof(TheatreDesc, theatreFile), kRecord + 4096);
            return b;
        },
        [] {  // a text that runs to the block's end unended
            nob::Blob b = descwriter::Write({});
            b.Append("abcd", 4);
            // Entries are 4 bytes wide, so 8 bytes in is the overlay of game type 2. It leads just
            // past the record, and the appended letters end the block without a zero byte.
            b.SetRef(offsetof(TheatreDesc, overlayFiles) + 8, kRecord);
            return b;
        },
        [] {  // a negative song count
            descwriter::Description d;
            // One real song makes both lists valid, which leaves the count as the only wrong
            // value.
            d.songs = {{"one.mds", 1}};
            nob::Blob b = descwriter::Write(d);
            const int32_t count = -1;
            b.Set(offsetof(TheatreDesc, songCount), &count, 4);
            return b;
        },
        [] {  // more songs than the lists hold
            descwriter::Description d;
            d.songs = {{"one.mds", 1}};
            nob::Blob b = descwriter::Write(d);
            // 1048576 songs are claimed where the lists hold one.
            const int32_t count = 1 << 20;
            b.Set(offsetof(TheatreDesc, songCount), &count, 4);
            return b;
        },
        [] {  // songs without lists
            nob::Blob b = descwriter::Write({});
            // The description has no songs, so a count above zero has no lists to go with it.
            const int32_t count = 2;
            b.Set(offsetof(TheatreDesc, songCount), &count, 4);
            return b;
        },
        [] {  // a terrain archive list past the block
            descwriter::Description d;
            d.terrainArchives = {"a.nob"};
            nob::Blob b = descwriter::Write(d);
            b.SetRef(offsetof(TheatreDesc, terrainArchives), kRecord + 4096);
            return b;
        },
        [] {  // a sky band longer than the block holds
            descwriter::Description d;
            d.skyBands[0] = {1, 2, 3, 4};
            nob::Blob b = descwriter::Write(d);
            // Four bytes are stored for the band while the count claims kMostBand.
            const int32_t count = TheatreDesc::kMostBand;
            b.Set(offsetof(TheatreDesc, skyCounts), &count, 4);
            return b;
        },
        [] {  // a haze band count without its band
            nob::Blob b = descwriter::Write({});
            const int32_t count = 4;
            // 4 bytes in is the second haze count; the first stays as written.
            b.Set(offsetof(TheatreDesc, hazeCounts) + 4, &count, 4);
            return b;
        },
        [] {  // a default height block of more samples than the block holds
            descwriter::Description d;
            // The block's size follows from the samples: 3 * 3 + 2 = 11 bytes fit.
            d.pageSamples = 3;
            d.defaultHeight.assign(11, 0);
            nob::Blob b = descwriter::Write(d);
            // 1025 is 2^10 + 1, a proper sample count, but it calls for 1025 * 1025 + 2 = 1050627
            // bytes where 11 are stored.
            const int32_t samples = 1025;
            b.Set(offsetof(TheatreDesc, pageSamples), &samples, 4);
            return b;
        },
        [] {  // a negative ramp count
            nob::Blob b = descwriter::Write({});
            const int32_t count = -3;
            b.Set(offsetof(TheatreDesc, mapRampCount), &count, 4);
            return b;
        },
        [] {  // a page table at an odd word: a resource id, not a table
            nob::Blob b = descwriter::Write({});
            // A plain number put in with Set; the cases that need a reference use SetRef.
            const uint32_t word = 40513;
            b.Set(offsetof(TheatreDesc, pageTable), &word, 4);
            return b;
        },
    };
    int n = 0;
    for (const auto& make : cases) {
        // Errors counts the whole log, so it is emptied to count this case alone. Exactly one line
        // is expected: the check stops at the first thing it finds.
        log.clear();
        // The number gives every case a file name of its own.
        EXPECT_EQ(Load(make(), "hostile" + std::to_string(n) + ".nob"), nullptr) << n;
        EXPECT_EQ(Errors(), 1) << n;
        ++n;
    }
}

TEST_F(TheatreDescTest, ASourceLineOutOfRangeNamesItsLine) {
    const char* bad[] = {"front -1", "map 0 40 40", "daylight 10 5 20 30", "overlay 9 \"x.thr\"", "language \"x\"",
                         "song \"\" 3", "unknown 1",
                         // the terrain's samples are 2^k + 1, its unique pages within the grid
                         "terrain 16 16 16 16 40000 716 10240 0 2550 1 32",
                         "terrain 16 16 17 16 40000 716 10240 0 2550 1 33", "sky dusk 1 2 3", "haze day 256",
                         "defaultheight 0",  // before any terrain line
                         "gradient 91", "render \"r.nob\" 1 2", "movingmap \"m.nob\" 95 0 1 1 1 1 1"};
    for (const char* line : bad) {
        descwriter::Description out;
        std::string error;
        EXPECT_FALSE(descwriter::Parse(std::string("points 3\n") + line + "\n", out, &error)) << line;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << line << ": " << error;
    }
}

TEST_F(TheatreDescTest, TheRenderTerrainAndSkyPartReadsBackAtItsOffsets) {
    const TheatreDesc* desc = Load(descwriter::Write(DataSetSource()));
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->RenderArchiveName(), "render.nob");
    EXPECT_STREQ(desc->ModelArchiveName(1), "modellst.nob");
    EXPECT_EQ(At<int32_t>(desc, 1336), 4015);
    EXPECT_EQ(At<int32_t>(desc, 1412), 10240);
    EXPECT_EQ(At<int32_t>(desc, 1352), 2);
    // The name is reached through the stored address, as with the theatre file at offset 16.
    EXPECT_STREQ(reinterpret_cast<const char*>(uintptr_t(At<uint32_t>(desc, 1332))), "render.nob");
    EXPECT_EQ(desc->SkyBand(false).size(), 5u);
    EXPECT_EQ(desc->HazeBand(true), (std::vector<uint8_t>{23, 17, 17, 16}));
    EXPECT_FLOAT_EQ(desc->SkyGradientAngle(), 20.0f);
    // A description without the part (a mission's own map line) answers
    // what the data set's stores: the flight looks the same either way.
    const TheatreDesc none(4096, 40, 40);
    const TheatreTerrain stored = desc->Terrain(), fallback = none.Terrain();
    EXPECT_EQ(stored.archives, fallback.archives);
    EXPECT_EQ(stored.columns, fallback.columns);
    EXPECT_EQ(stored.uniqueRows, fallback.uniqueRows);
    EXPECT_EQ(stored.heightBase, fallback.heightBase);
    EXPECT_EQ(stored.textureStep, fallback.textureStep);
    EXPECT_EQ(stored.pageSize, fallback.pageSize);
    EXPECT_EQ(stored.high, fallback.high);
    EXPECT_EQ(stored.levels, fallback.levels);
    EXPECT_EQ(stored.samples, fallback.samples);
    EXPECT_EQ(stored.pageTableId, fallback.pageTableId);
    EXPECT_EQ(stored.defaultHeight, fallback.defaultHeight);
    EXPECT_EQ(stored.defaultTexture, fallback.defaultTexture);
    // The flag picks the band: day first, then night.
    for (bool night : {false, true}) {
        EXPECT_EQ(desc->SkyBand(night), none.SkyBand(night)) << night;
        EXPECT_EQ(desc->HazeBand(night), none.HazeBand(night)) << night;
    }
    EXPECT_EQ(desc->PaletteId(), none.PaletteId());
    EXPECT_STREQ(desc->RenderArchiveName(), none.RenderArchiveName());
    EXPECT_EQ(Errors(), 0);
}

// Uses values unlike the data set's, so an accessor that fell back to its built-in answer would
// fail here.
TEST_F(TheatreDescTest, AnotherTheatresPartIsWhatTheAccessorsGive) {
    descwriter::Description source;
    std::string error;
    ASSERT_TRUE(descwriter::Parse("render \"other.nob\" 7 0 9\n"
                                  "terrain 8 4 2 2 500 12 2048 -10 900 2 17\n"
                                  "terrainarchive \"h.nob\"\nterrainarchive \"t1.nob\"\nterrainarchive \"t2.nob\"\n"
                                  "defaultheight 3\ndefaulttexture 99\n"
                                  "sky day 1 2 3 4\nsky night 5 6 7 8 9\nhaze day 10 11 12 13\nhaze night 14 15 16 17\n"
                                  "gradient 12.5\ngroundmap 700 64 48\nramp 30 31 32\n"
                                  "movingmap \"mm.nob\" 45.5 13.25 512 400 3 4 80000\n",
                                  source, &error))
        << error;
    // The page table and height image do not come from the text above; they are set on the parsed
    // source before it is written. The image has to match the 64 by 48 of the groundmap line.
    source.pageTable = {1, 0, 2, 0, 3, 0, 4, 0};
    source.heightImage.assign(64 * 48, 7);
    const TheatreDesc* desc = Load(descwriter::Write(source));
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->RenderArchiveName(), "other.nob");
    EXPECT_EQ(desc->PaletteId(), 7);
    EXPECT_EQ(desc->ColourIndexTableId(), 0);
    const TheatreTerrain t = desc->Terrain();
    // The order of the terrainarchive lines is kept.
    EXPECT_EQ(t.archives, (std::vector<std::string>{"h.nob", "t1.nob", "t2.nob"}));
    EXPECT_EQ(t.columns, 8);
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.uniqueColumns * t.uniqueRows, 4);
    EXPECT_EQ(t.low, -10);
    EXPECT_EQ(t.levels, 2);
    EXPECT_EQ(t.samples, 17);
    EXPECT_EQ(t.pageTable, source.pageTable);
    // 17 * 17 = 289 samples and two bytes more make 291. The first byte holds the exponent, and
    // the last sample is the 3 from the defaultheight line.
    ASSERT_EQ(t.defaultHeight.size(), 17u * 17u + 2);
    EXPECT_EQ(t.defaultHeight[0], 4);  // 17 = 2^4 + 1
    EXPECT_EQ(t.defaultHeight.back(), 3);
    ASSERT_EQ(t.defaultTexture.size(), TheatreDesc::kDefaultTextureBytes);
    EXPECT_EQ(t.defaultTexture[0], 7);
    EXPECT_EQ(t.defaultTexture.back(), 99);
    EXPECT_EQ(desc->SkyBand(true), (std::vector<uint8_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(desc->HazeBand(false), (std::vector<uint8_t>{10, 11, 12, 13}));
    EXPECT_FLOAT_EQ(desc->SkyGradientAngle(), 12.5f);
    EXPECT_EQ(desc->GroundMapId(), 700);
    EXPECT_EQ(desc->MapImageHeight(), 48);
    ASSERT_NE(desc->HeightImage(), nullptr);
    // The last of the 3072 bytes, to show that the whole image came through.
    EXPECT_EQ(desc->HeightImage()[64 * 48 - 1], 7);
    EXPECT_EQ(desc->MapRamp(), (std::vector<uint8_t>{30, 31, 32}));
    EXPECT_STREQ(desc->MapArchiveName(), "mm.nob");
    EXPECT_FLOAT_EQ(desc->MapWest(), 13.25f);
    EXPECT_EQ(desc->MapTilesDown(), 3);
    EXPECT_EQ(desc->MapTilesAcross(), 4);
    EXPECT_EQ(desc->MapFirstTile(), 80000);

    // The flight renders with a current description that has the part,
    // else with the data set's.
    const TheatreDesc mission(4096, 40, 40);
    // The mission's description has no render part, so the data set's stands in for it, as it does
    // for null. Once the data set is cleared, the mission's own is returned even without the part.
    theatredesc::SetDataSet(desc);
    EXPECT_EQ(theatredesc::Rendering(&mission), desc);
    EXPECT_EQ(theatredesc::Rendering(desc), desc);
    EXPECT_EQ(theatredesc::Rendering(nullptr), desc);
    theatredesc::SetDataSet(nullptr);
    EXPECT_EQ(theatredesc::Rendering(&mission), &mission);
}

// Runs the description tests on a campaign started with the data set, so the theatre load can be
// watched through its log and its node counts.
class CampaignTheatreDescTest : public TheatreDescTest {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
    const TheatreMan& Man() const { return *Campaign::Instance()->TheatreMan(); }
};

// The theatre load takes the described files and front budget; without a
// description it keeps the fixed names and no budget.
TEST_F(CampaignTheatreDescTest, TheTheatreLoadFollowsTheDescription) {
    Campaign::Instance()->SelectGenerationType(Campaign::kInstantAction);
    Campaign::Instance()->GenerateTheatre();
    // The baseline: front nodes for both sides with no description set, hence no budget. It has to
    // be taken before SetDataSet.
    const int unbudgeted = Man().FrontNodes(1).Count() + Man().FrontNodes(2).Count();
    EXPECT_FALSE(Has("Theatre: description"));

    descwriter::Description source = DataSetSource();
    const std::string grid = dir.file("short.bin");
    source.nodeGridFiles[Campaign::kInstantAction] = grid;
    // Two bytes are too short for a node grid. The error this causes names the file, which proves
    // that the game type's own grid was opened and not the default.
    vextest::WriteFile(grid, std::string("\x01\x02", 2));
    const TheatreDesc* desc = Load(descwriter::Write(source));
    ASSERT_NE(desc, nullptr);
    theatredesc::SetDataSet(desc);
    // Drops the lines of the first load, so the checks below see only the second.
    log.clear();
    Campaign::Instance()->GenerateTheatre();
    // The data set's source gives this game type no overlay, which the log reports as none.
    EXPECT_TRUE(Has("Theatre: description \"Straits of Kerrin\": theatre file theatre/theatre.thr, overlay none"));
    // The bad grid does not stop the theatre file from loading: the nodes are there.
    EXPECT_EQ(Man().NodeCount(), 20);
    EXPECT_GT(Man().FrontNodes(1).Count(), 1);
    EXPECT_GT(Man().FrontNodes(2).Count(), 1);
    EXPECT_GT(Man().FrontNodes(1).Count() + Man().FrontNodes(2).Count(), unbudgeted);
    // The legions are placed on the game type's own grid.
    EXPECT_TRUE(Has("ERROR: node-grid file " + grid + ": grid length"));

    source.theatreFiles[Campaign::kInstantAction] = "theatre/none.thr";
    // Loading frees the block that the data set pointer still leads into, so SetDataSet has to
    // follow before the next GenerateTheatre.
    ASSERT_NE(desc = Load(descwriter::Write(source), "none.nob"), nullptr);
    theatredesc::SetDataSet(desc);
    log.clear();
    Campaign::Instance()->GenerateTheatre();
    EXPECT_TRUE(Has("ERROR: theatre file theatre/none.thr did not load; the theatre is empty"));
    // A named file that fails to load is not replaced by the default; the theatre stays empty.
    EXPECT_EQ(Man().NodeCount(), 0);
}

// The campaign measures from its loaded theatre's boundary (the data set's
// square 1000 m inside the map's edges): nothing loaded, no boundary at all.
// The mission's carrier station lies inside it.
TEST_F(CampaignTheatreDescTest, TheBoundaryDistanceIsTheLoadedTheatres) {
    // Takes whole metres: 256 raw units make one.
    auto at = [](int32_t x, int32_t y) { return WOPosition::FromRaw(x * 256, y * 256, 0); };
    Campaign* campaign = Campaign::Instance();
    // With no theatre loaded the answer is a fixed, very large distance, so callers see the
    // boundary as far off.
    EXPECT_EQ(campaign->DistanceToCampaignBoundary(at(140000, 10000)), 1e8f);
    campaign->SelectGenerationType(Campaign::kInstantAction);
    campaign->GenerateTheatre();
    ASSERT_GT(Man().NodeCount(), 0);
    struct Case {
        int32_t x, y;
        float distance;
    };
    // The map is 40 * 4096 = 163840 m wide, so the square runs from 1000 to 162840. The first
    // point is 10000 - 1000 = 9000 m from the south line, the second 162840 - 153840 = 9000 m from
    // the east line. The last two lie outside the square and give 0, not a negative distance.
    const Case cases[] = {
        {140000, 10000, 9000.0f}, {153840, 31000, 9000.0f}, {30000, 12000, 11000.0f}, {140000, 500, 0.0f},
        {163500, 80000, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(campaign->DistanceToCampaignBoundary(at(c.x, c.y)), c.distance, 1.0f) << c.x << ", " << c.y;
}

}  // namespace
