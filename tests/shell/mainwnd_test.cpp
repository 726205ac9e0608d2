// The flight-resolution clamp, the DirectX version rule and the string-table
// formatting of the tag-file line.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "shell/mainwnd.h"
#include "shell/winmain.h"

namespace {

// saved is the stored choice and the has flags say which sizes are on offer. direct3d picks the
// group that a value too large drops into: with 800 x 600 at most, a saved 5 becomes 4 with
// Direct3D but 1 without.
struct ClampCase {
    int saved;
    bool direct3d;
    bool has1024, has800, has640;
    int expected;
};

class FlightResolutionClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(FlightResolutionClamp, KeepsWhatTheDisplayOffers) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(ClampFlightResolution(c.saved, c.direct3d, c.has1024, c.has800, c.has640), c.expected);
}

// Saved values 0-2 are 8-bit software sizes, 3-5 the Direct3D sizes.
INSTANTIATE_TEST_SUITE_P(Table, FlightResolutionClamp,
                         testing::Values(
                             // 1024 x 768 on offer: nothing changes.
                             ClampCase{5, true, true, true, true, 5}, ClampCase{2, false, true, true, true, 2},
                             ClampCase{5, false, true, false, false, 5},
                             // 800 x 600 at most.
                             ClampCase{5, true, false, true, true, 4}, ClampCase{4, true, false, true, true, 4},
                             ClampCase{3, true, false, true, false, 3}, ClampCase{2, false, false, true, true, 1},
                             ClampCase{5, false, false, true, true, 1}, ClampCase{1, false, false, true, true, 1},
                             ClampCase{0, false, false, true, false, 0},
                             // 640 x 480 only.
                             ClampCase{5, true, false, false, true, 3}, ClampCase{4, true, false, false, true, 3},
                             ClampCase{3, true, false, false, true, 3}, ClampCase{1, true, false, false, true, 1},
                             ClampCase{2, false, false, false, true, 0}, ClampCase{1, false, false, false, true, 0},
                             ClampCase{0, false, false, false, true, 0},
                             // Nothing on offer at the needed depth: untouched.
                             ClampCase{5, true, false, false, false, 5}, ClampCase{2, false, false, false, false, 2}),
                         [](const testing::TestParamInfo<ClampCase>& info) {
                             // Test names must be unique within the suite. Only the largest size
                             // on offer goes into the name, so two rows with the same saved value,
                             // mode and largest size would collide.
                             const ClampCase& c = info.param;
                             return "Saved" + std::to_string(c.saved) + (c.direct3d ? "Direct3D" : "Software") +
                                    (c.has1024 ? "1024" : c.has800 ? "800" : c.has640 ? "640" : "None");
                         });

// found tells a missing value from an empty one. An expected 0 means the version is accepted; 8236
// answers a missing value, 8237 one that is too low or cannot be read.
struct VersionCase {
    const char* value;
    bool found;
    int expected;
};

class DirectXVersion : public testing::TestWithParam<VersionCase> {};

// In 4.05.00.0265 the second field counts as 5 and passes, while 04 does not. A lone 4 has no
// second field and x5 is no number, so both are refused.
TEST_P(DirectXVersion, SecondFieldMustBeAboveFour) {
    EXPECT_EQ(DirectXVersionMessage(GetParam().value, GetParam().found), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DirectXVersion,
                         testing::Values(VersionCase{"4.05.00.0265", true, 0}, VersionCase{"4.07.00.0700", true, 0},
                                         VersionCase{"4.04.00", true, 8237}, VersionCase{"4", true, 8237},
                                         VersionCase{"4.x5", true, 8237}, VersionCase{"", true, 8237},
                                         VersionCase{"", false, 8236}),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                             // An empty value and a missing one add no characters, so this prefix
                             // keeps their names apart.
                             std::string name = info.param.found ? "Value" : "Missing";
                             // GoogleTest allows only letters, digits and underscores here, so
                             // 4.04.00 becomes Value4_04_00. The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (const char* p = info.param.value; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

std::string Format(const char* format, long value) {
    char text[64];
    FormatWithInteger(text, sizeof text, format, value);
    return text;
}

TEST(FormatWithInteger, UsesATextWithOneIntegerConversion) {
    EXPECT_EQ(Format("Main tag file ready (code %d).", 2), "Main tag file ready (code 2).");
    EXPECT_EQ(Format("%ld%% done", 50), "50% done");
    EXPECT_EQ(Format("error %05x", 255), "error 000ff");
}

// A text without exactly one integer conversion is kept as it stands, with the number added in
// brackets. Given to printf, %s would take the 5 for a pointer and a second %d would read an
// argument that was not passed. A null text counts as empty.
TEST(FormatWithInteger, NeverTakesATextAsAnUnsafeFormat) {
    EXPECT_EQ(Format("no number", 5), "no number (5)");
    EXPECT_EQ(Format("%s here", 5), "%s here (5)");
    EXPECT_EQ(Format("%d and %d", 5), "%d and %d (5)");
    EXPECT_EQ(Format("trailing %", 5), "trailing % (5)");
    EXPECT_EQ(Format(nullptr, 5), " (5)");
}

TEST(FormatWithInteger, CutsToTheBuffer) {
    char text[8];
    // Eight bytes hold seven characters and the terminator, so the number itself is cut after its
    // first digit.
    FormatWithInteger(text, sizeof text, "value %d is long", 12345);
    EXPECT_STREQ(text, "value 1");
}

}  // namespace
