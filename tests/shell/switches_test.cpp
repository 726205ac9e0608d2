// The switch table and its readers: whole numbers only, clamped to the
// table's range, each refusal a WARNING with the value used; and no switch
// read anywhere in the program that the table (and so --help) leaves out.
#include "shell/switches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/testsupport.h"

namespace {

struct NumberCase {
    const char* name;
    const char* value;  // null: unset
    // Comes back as it is, even outside the table's range, when the variable is unset, empty or
    // not a number.
    long unset;
    long expected;
    const char* warning;  // null: none
};

class NumberSwitch : public testing::TestWithParam<NumberCase> {};

// A refusal logs exactly one warning; any other reading must leave the log with no line at all.
TEST_P(NumberSwitch, TakesTheWholeValueOrSaysWhatItUses) {
    const NumberCase& c = GetParam();
    vextest::ScopedEnv env(c.name, c.value);
    vextest::LogCapture log;
    EXPECT_EQ(switches::Number(c.name, c.unset), c.expected);
    if (c.warning) {
        ASSERT_EQ(log.With("WARNING:").size(), 1u) << log.All();
        EXPECT_TRUE(log.Has(c.warning)) << log.All();
    } else {
        EXPECT_TRUE(log.lines().empty()) << log.All();
    }
}

// A number out of range moves to the nearer limit, so 1001 gives 1000 and -3 gives 1, while text
// that is not wholly a number gives the default. A sign is accepted; a leading space, a fraction
// or a hex prefix is not. The long runs of nines do not fit 64 bits, yet count as numbers and are
// clamped.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberSwitch,
    testing::Values(
        NumberCase{"VEXFPSLIMIT", nullptr, 0, 0, nullptr}, NumberCase{"VEXFPSLIMIT", "", 0, 0, nullptr},
        NumberCase{"VEXFPSLIMIT", "30", 0, 30, nullptr}, NumberCase{"VEXFPSLIMIT", "+30", 0, 30, nullptr},
        NumberCase{"VEXFPSLIMIT", "1000", 0, 1000, nullptr},
        NumberCase{"VEXFPSLIMIT", "1001", 0, 1000, "VEXFPSLIMIT=1001 is out of range (1 to 1000); using 1000"},
        NumberCase{"VEXFPSLIMIT", "-3", 0, 1, "VEXFPSLIMIT=-3 is out of range (1 to 1000); using 1"},
        // Unset is no limit, which is outside the range: named in words.
        NumberCase{"VEXFPSLIMIT", "30fps", 0, 0,
                   "VEXFPSLIMIT=\"30fps\" is not a whole number; using the default (no limit)"},
        NumberCase{"VEXFPSLIMIT", " 30", 0, 0,
                   "VEXFPSLIMIT=\" 30\" is not a whole number; using the default (no limit)"},
        NumberCase{"VEXFPSLIMIT", "3.5", 0, 0, "is not a whole number"},
        NumberCase{"VEXFPSLIMIT", "0x10", 0, 0, "is not a whole number"},
        NumberCase{"VEXFLIGHTFRAMES", "99999999999999999999999", 0, 2147483647, "is out of range (0 to 2147483647)"},
        NumberCase{"VEXFLIGHTFRAMES", "-99999999999999999999999", 0, 0, "using 0"},
        NumberCase{"VEXCAMPAIGNSEED", "seven", 1, 1, "using 1"},
        // A default the caller draws itself is named in words.
        NumberCase{"VEXCAMPAIGNSEED", "eight", -1, -1, "using the default (random; 1 on the manual clock)"}));

// Six reads of two bad values give two warnings: repeats are dropped, but a new value for the same
// switch is reported.
TEST(Switches, ARefusalIsSaidOncePerValue) {
    vextest::LogCapture log;
    {
        vextest::ScopedEnv env("VEXFLIGHTFRAMES", "lots");
        for (int i = 0; i < 3; ++i) switches::Number("VEXFLIGHTFRAMES");
    }
    {
        vextest::ScopedEnv env("VEXFLIGHTFRAMES", "more");
        for (int i = 0; i < 3; ++i) switches::Number("VEXFLIGHTFRAMES");
    }
    EXPECT_EQ(log.With("WARNING:").size(), 2u) << log.All();
}

// The text is compared, not its number, so "00" is on.
TEST(Switches, FlagsAreOffWhenEmptyOrZero) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const auto& c : cases) {
        vextest::ScopedEnv env("VEXMANUALCLOCK", c.value);
        EXPECT_EQ(switches::Flag("VEXMANUALCLOCK"), c.on) << (c.value ? c.value : "(unset)");
    }
}

// Every VEX* name the sources read is in the table, so --help shows it.
TEST(Switches, TheTableHoldsEverySwitchTheProgramReads) {
    // Group 2 is the switch's name. The raw string needs its own delimiter, as the pattern
    // contains a bracket followed by a quote, which would end a plain one.
    const std::regex read(R"re((getenv|Number|Flag|Set)\("(VEX[A-Z_0-9]*)"\))re");
    std::set<std::string> found;
    const std::filesystem::path root = vextest::SourceDir();
    for (const char* folder : {"platform", "outside", "shell", "input", "world", "flight", "control", "engine",
                               "raster", "render", "cockpit", "net", "theatre", "campaign", "uidata", "ui",
                               "screens"}) {
        // The directory iterator throws on a folder that does not exist.
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            // Kept in a variable because the regex iterators point into it until the loop ends.
            const std::string text = vextest::ReadFile(entry.path().string());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), read); it != std::sregex_iterator(); ++it)
                found.insert((*it)[2].str());
        }
    }
    // Without this, a wrong root or a pattern that matches nothing would leave the set empty and
    // the test would pass with no name checked.
    EXPECT_GT(found.size(), 10u);
    for (const std::string& name : found) EXPECT_NE(switches::Find(name.c_str()), nullptr) << name;
}

}  // namespace
