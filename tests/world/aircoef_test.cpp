// The aircraft configuration coefficient table: its source parsed and
// written by the builder's writer, read back by the program's reader, bad
// sources and bad records refused with their reason, and the data set's
// archive giving the flights their coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tests/shell/simtest.h"
#include "tests/support/testsupport.h"
#include "tools/objprop/coefwriter.h"
#include "world/aircoef.h"

namespace {

// Type 7 names two items and type 9 none, and type 9 puts its clean line before its base line, so
// one source shows that items are optional and that the two lines may come in either order. The
// uneven values, such as 2, 0.25 and 0.1, would show up if they were read back from the wrong
// column.
constexpr const char* kSource =
    "# two types\n"
    "aircraft 7\n"
    "base 1 1 1 1 1 2\n"
    "clean 0.5 0.4 0.3 0.2 0.1 0.5\n"
    "item 0 0.2 0.2 0.2 0.2 0.2 0.25\n"
    "item 7 0.1 0 0 0 0 0\n"
    "\n"
    "aircraft 9  # no items\n"
    "clean 1 1 1 1 1 1\n"
    "base 0 0 0 0 0 0\n";

// A parse failure is reported with EXPECT because ASSERT needs a function returning void. The
// caller therefore carries on with whatever records were written.
std::string Records(const char* source) {
    std::vector<coefwriter::Entry> entries;
    std::string error;
    EXPECT_TRUE(coefwriter::Parse(source, entries, &error)) << error;
    return coefwriter::TableBlob(entries).bytes();
}

TEST(AircraftCoefficientsTest, TheWritersRecordsReadBackValueForValue) {
    const std::string records = Records(kSource);
    // Base, clean and twelve items of six floats make 84 floats, or 336 of a record's 340 bytes.
    // The type number takes the first two of the remaining four.
    ASSERT_EQ(records.size(), 2 * aircoef::kRecordSize);
    aircoef::Table table;
    std::string error;
    ASSERT_TRUE(aircoef::Read(records.data(), records.size(), table, &error)) << error;
    ASSERT_EQ(table.size(), 2u);
    const AircraftCoefficients& seven = table.at(7);
    EXPECT_FLOAT_EQ(seven.base[5], 2.0f);
    EXPECT_FLOAT_EQ(seven.clean[0], 0.5f);
    EXPECT_FLOAT_EQ(seven.clean[4], 0.1f);
    EXPECT_FLOAT_EQ(seven.items[0][5], 0.25f);
    EXPECT_FLOAT_EQ(seven.items[7][0], 0.1f);
    EXPECT_FLOAT_EQ(seven.items[6][0], 0.0f) << "an item not given adds nothing";
    EXPECT_FLOAT_EQ(table.at(9).clean[3], 1.0f);
    EXPECT_FLOAT_EQ(table.at(9).base[0], 0.0f);
}

TEST(AircraftCoefficientsTest, BadSourcesAreRefusedWithTheirLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    for (const Case c : {
             Case{"base 1 1 1 1 1 1\n", "line 1: \"base\" before the first"},
             Case{"aircraft 0\n", "line 1: \"aircraft\" needs one type"},
             Case{"aircraft 3 4\n", "line 1: \"aircraft\" needs one type"},
             Case{"aircraft 3\nclean 1 1 1 1 1 1\n", "line 1: aircraft 3 needs a base and a clean line"},
             Case{"aircraft 3\nbase 1 1 1 1 1 1\nclean 1 1 1 1 1\n", "line 3: six values expected"},
             Case{"aircraft 3\nbase 1 1 1 1 1 1 1\n", "line 2: more than six values"},
             Case{"aircraft 3\nbase 1 1 1 1 1 -1\n", "line 2: a value outside 0-100"},
             Case{"aircraft 3\nbase 1 1 1 1 1 nan\n", "line 2: "},
             Case{"aircraft 3\nbase 1 1 1 1 1 101\n", "line 2: a value outside 0-100"},
             Case{"aircraft 3\nitem 12 1 1 1 1 1 1\n", "line 2: an item is 0-11"},
             Case{"aircraft 3\nitem 2 1 1 1 1 1 1\nitem 2 1 1 1 1 1 1\n", "line 3: item 2 is given twice"},
             Case{"aircraft 3\nbase 1 1 1 1 1 1\nbase 1 1 1 1 1 1\n", "line 3: a second base line"},
             Case{"aircraft 3\nbase 1 1 1 1 1 1\nclean 1 1 1 1 1 1\naircraft 3\n", "line 4: aircraft 3 is given twice"},
             Case{"aircraft 3\nwings 1\n", "line 2: expected \"aircraft\""},
         }) {
        std::vector<coefwriter::Entry> entries;
        std::string error;
        EXPECT_FALSE(coefwriter::Parse(c.source, entries, &error)) << c.source;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the table may leave out the end of a message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave: " << error;
        EXPECT_TRUE(entries.empty());
    }
}

TEST(AircraftCoefficientsTest, BadRecordsAreRefusedWholeWithTheirReason) {
    const std::string good = Records(kSource);
    // Overwrites four bytes of a copy and leaves the good records untouched. It uses memcpy
    // because a byte offset into a string need not be aligned for a float.
    auto withFloat = [&](size_t at, float value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    std::string typeZero = good, twice = good;
    // Both bytes of the second record's type are cleared, turning 9 into 0. The reader counts
    // records from 0, so it calls this one record 1.
    typeZero[aircoef::kRecordSize] = typeZero[aircoef::kRecordSize + 1] = 0;
    // Copies type 7 over the second record's type 9, leaving that record's values as they were.
    std::memcpy(twice.data() + aircoef::kRecordSize, good.data(), 2);
    struct Case {
        std::string bytes;
        const char* error;
    };
    for (const Case& c : {Case{good.substr(0, good.size() - 1), "679 bytes are no whole number of records of 340"},
                          Case{typeZero, "record 1 names type 0"}, Case{twice, "type 7 is given twice"},
                          Case{withFloat(8, std::nanf("")), "type 7 has a value outside 0-100"},
                          Case{withFloat(aircoef::kRecordSize + 40, -0.5f), "type 9 has a value outside 0-100"},
                          Case{withFloat(300, INFINITY), "type 7 has a value outside 0-100"}}) {
        aircoef::Table table;
        std::string error;
        EXPECT_FALSE(aircoef::Read(c.bytes.data(), c.bytes.size(), table, &error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(table.empty()) << "nothing of a bad table is used";
    }
    aircoef::Table table;
    // Null data is accepted with a size of zero, and so is a null error pointer.
    EXPECT_TRUE(aircoef::Read(nullptr, 0, table, nullptr)) << "an empty table is a table";
}

// The archive in the data folder: its types get their coefficients, the
// others stay neutral; a bad one is an ERROR and leaves every type neutral.
class CoefficientArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        settings_ = std::make_unique<simtest::Settings>(data_.path());
        ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
    }
    void TearDown() override {
        // The loaded table is reached through free functions and outlives the fixture, so it is
        // dropped here or the next test would see it.
        aircoef::Forget();
        ResTerm();
        settings_.reset();
    }
    // Must run before Load, which reads the archive from the data folder. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void Write(const std::string& records) {
        nob::Blob blob;
        blob.Append(records);
        nob::Archive archive(aircoef::kIdBase);
        archive.Add(ResTypeCode("ACOF"), blob);
        std::string error;
        ASSERT_TRUE(archive.Write(data_.file(aircoef::kArchive), &error)) << error;
    }

    vextest::TempDir data_;
    std::unique_ptr<simtest::Settings> settings_;
    vextest::LogCapture log_;
};

TEST_F(CoefficientArchiveTest, TheDataFoldersTableGivesItsTypesTheirCoefficients) {
    Write(Records(kSource));
    aircoef::Load();
    EXPECT_FLOAT_EQ(CoefficientsOf(7).clean[0], 0.5f);
    EXPECT_FLOAT_EQ(CoefficientsOf(7).items[0][5], 0.25f);
    EXPECT_FLOAT_EQ(CoefficientsOf(8).clean[0], 1.0f) << "a type the table does not hold is neutral";
    EXPECT_TRUE(log_.With("ERROR:").empty()) << log_.All();
    aircoef::Forget();
    EXPECT_FLOAT_EQ(CoefficientsOf(7).clean[0], 1.0f);
}

TEST_F(CoefficientArchiveTest, ABadTableIsAnErrorAndLeavesEveryTypeNeutral) {
    const std::string good = Records(kSource);
    // Cutting one float off leaves 680 - 4 = 676 bytes, so the first record is still whole. Type 7
    // must stay neutral all the same.
    Write(good.substr(0, good.size() - 4));
    aircoef::Load();
    EXPECT_FLOAT_EQ(CoefficientsOf(7).clean[0], 1.0f);
    ASSERT_EQ(log_.With("ERROR:").size(), 1u) << log_.All();
    EXPECT_TRUE(log_.Has("ERROR: aircoef.nob: 676 bytes are no whole number of records of 340: every aircraft type is "
                         "neutral"))
        << log_.All();
}

}  // namespace
