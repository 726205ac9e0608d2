// The theatre description read in place from the resource its writer
// builds: the data set's own, the files of each game type, hostile blocks,
// and the campaign's theatre load taking its files and front budget from it.
#include "campaign/theatdesc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "campaign/campaign.h"
#include "tests/shell/exptest.h"
#include "theatre/theatrmn.h"
#include "tools/theatre/descwriter.h"

namespace {

descwriter::Description DataSetSource() {
    std::string error;
    descwriter::Description out;
    const std::string text = vextest::ReadFile(vextest::SourceDir() + "/data/theatre/theatdesc.txt");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(descwriter::Parse(text, out, &error)) << error;
    return out;
}

class TheatreDescTest : public exptest::Fixture {
protected:
    void TearDown() override {
        theatredesc::SetDataSet(nullptr);
        if (block_) ResFree(block_);
        exptest::Fixture::TearDown();
    }
    // Mounts the blob as the description resource; the checked record.
    const TheatreDesc* Load(const nob::Blob& blob, const std::string& name = "theatdsc.nob") {
        if (block_) ResFree(block_);
        block_ = nullptr;
        if (!mounted.empty()) {
            ResRemove(mounted.back().c_str());
            mounted.pop_back();
        }
        nob::Archive archive(theatredesc::kIdBase);
        archive.Add(theatredesc::kResourceType, blob);
        EXPECT_EQ(Mount(Write(name, archive)), RES_OK);
        block_ = ResLoad(theatredesc::kResourceId);
        return theatredesc::Check(block_, size_t(ResSize(theatredesc::kResourceId)), theatredesc::kResourceId);
    }
    int Errors() const {
        int n = 0;
        for (const std::string& line : log) n += line.rfind("ERROR:", 0) == 0;
        return n;
    }

    void* block_ = nullptr;
};

template <typename T>
T At(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

TEST_F(TheatreDescTest, TheDataSetsDescriptionReadsBackAtItsOffsets) {
    const TheatreDesc* desc = Load(descwriter::Write(DataSetSource()));
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->Name(), "Straits of Kerrin");
    EXPECT_STREQ(desc->TheatreFile(0), "theatre/theatre.thr");
    EXPECT_STREQ(desc->TheatreFile(8), "theatre/theatre.thr");
    EXPECT_STREQ(desc->OverlayFile(2), "theatre/theatre2.thr");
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
    const uint32_t word = At<uint32_t>(desc, 16);
    EXPECT_STREQ(reinterpret_cast<const char*>(uintptr_t(word)), "theatre/theatre.thr");
    EXPECT_EQ(Errors(), 0);
}

TEST_F(TheatreDescTest, EachGameTypeHasItsOwnFilesOrTheDefaults) {
    descwriter::Description source;
    source.theatreFile = "a.thr";
    source.nodeGridFile = "a.bin";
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
    const Case cases[] = {{0, "a.thr", nullptr, "a.bin"}, {2, "a.thr", "o.thr", "a.bin"},
                          {4, "d.thr", nullptr, "a.bin"}, {7, "a.thr", nullptr, "g.bin"},
                          {-1, "a.thr", nullptr, "a.bin"}, {9, "a.thr", nullptr, "a.bin"}};
    auto text = [](const char* s) { return std::string(s ? s : "(none)"); };
    for (const Case& c : cases) {
        EXPECT_EQ(text(desc->TheatreFile(c.type)), text(c.theatre)) << c.type;
        EXPECT_EQ(text(desc->OverlayFile(c.type)), text(c.overlay)) << c.type;
        EXPECT_EQ(text(desc->NodeGridFile(c.type)), text(c.grid)) << c.type;
    }
    ASSERT_EQ(desc->songCount, 2);
    EXPECT_STREQ(desc->songFiles.get()[1].get(), "two.mds");
    EXPECT_EQ(desc->songIds.get()[0], 11);
}

// A record whose words lead outside it is refused with one ERROR.
TEST_F(TheatreDescTest, AHostileBlockIsRefused) {
    constexpr uint32_t kRecord = sizeof(TheatreDesc);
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
            b.SetRef(offsetof(TheatreDesc, overlayFiles) + 8, kRecord);
            return b;
        },
        [] {  // a negative song count
            descwriter::Description d;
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
            const int32_t count = 1 << 20;
            b.Set(offsetof(TheatreDesc, songCount), &count, 4);
            return b;
        },
        [] {  // songs without lists
            nob::Blob b = descwriter::Write({});
            const int32_t count = 2;
            b.Set(offsetof(TheatreDesc, songCount), &count, 4);
            return b;
        },
    };
    int n = 0;
    for (const auto& make : cases) {
        log.clear();
        EXPECT_EQ(Load(make(), "hostile" + std::to_string(n) + ".nob"), nullptr) << n;
        EXPECT_EQ(Errors(), 1) << n;
        ++n;
    }
}

TEST_F(TheatreDescTest, ASourceLineOutOfRangeNamesItsLine) {
    const char* bad[] = {"front -1", "map 0 40 40", "daylight 10 5 20 30", "overlay 9 \"x.thr\"", "language \"x\"",
                         "song \"\" 3", "unknown 1"};
    for (const char* line : bad) {
        descwriter::Description out;
        std::string error;
        EXPECT_FALSE(descwriter::Parse(std::string("points 3\n") + line + "\n", out, &error)) << line;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << line << ": " << error;
    }
}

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
    const int unbudgeted = Man().FrontNodes(1).Count() + Man().FrontNodes(2).Count();
    EXPECT_FALSE(Has("Theatre: description"));

    descwriter::Description source = DataSetSource();
    const std::string grid = dir.file("short.bin");
    source.nodeGridFiles[Campaign::kInstantAction] = grid;
    vextest::WriteFile(grid, std::string("\x01\x02", 2));
    const TheatreDesc* desc = Load(descwriter::Write(source));
    ASSERT_NE(desc, nullptr);
    theatredesc::SetDataSet(desc);
    log.clear();
    Campaign::Instance()->GenerateTheatre();
    EXPECT_TRUE(Has("Theatre: description \"Straits of Kerrin\": theatre file theatre/theatre.thr, overlay none"));
    EXPECT_EQ(Man().NodeCount(), 20);
    EXPECT_GT(Man().FrontNodes(1).Count(), 1);
    EXPECT_GT(Man().FrontNodes(2).Count(), 1);
    EXPECT_GT(Man().FrontNodes(1).Count() + Man().FrontNodes(2).Count(), unbudgeted);
    // The legions are placed on the game type's own grid.
    EXPECT_TRUE(Has("ERROR: node-grid file " + grid + ": grid length"));

    source.theatreFiles[Campaign::kInstantAction] = "theatre/none.thr";
    ASSERT_NE(desc = Load(descwriter::Write(source), "none.nob"), nullptr);
    theatredesc::SetDataSet(desc);
    log.clear();
    Campaign::Instance()->GenerateTheatre();
    EXPECT_TRUE(Has("ERROR: theatre file theatre/none.thr did not load; the theatre is empty"));
    EXPECT_EQ(Man().NodeCount(), 0);
}

}  // namespace
