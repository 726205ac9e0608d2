/*
 * Checks how a Palette is read from bytes, converted to 16-bit colours and searched for the
 * nearest colour. Entries keep their full 8-bit channels, while ColorData gives the packed form in
 * the selected format. Bad arguments are refused with one log line per call, and the tests count
 * those lines.
 */
#include <gtest/gtest.h>

#include <memory>

#include "outside/graphics/writers.h"
#include "tests/outside/graphics/gfxtest.h"

namespace {

std::vector<PaletteEntry> Entries(int n) {
    std::vector<PaletteEntry> e;
    // The channels follow different rules, so a mix-up of their order shows: entry 100 is (100,
    // 200, 155, 0). Past 127 the green value wraps at 256.
    for (int i = 0; i < n; ++i) e.push_back({uint8_t(i), uint8_t(2 * i), uint8_t(255 - i), uint8_t(i & 1)});
    return e;
}

TEST(Palette, FromBinaryReadsRGBAndFlagsPerEntry) {
    auto data = WritePaletteData(Entries(256));
    // The third parameter is the format number, so true arrives as 1, the same value the table of
    // the next test uses.
    std::unique_ptr<Palette> p(Palette::FromBinary(data.data(), 256, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Count(), 256);
    EXPECT_EQ(p->Format(), kFormatRGB);
    EXPECT_EQ(p->GetEntry(100), (PaletteEntry{100, 200, 155, 0}));
    EXPECT_EQ(p->GetEntry(7).a, 1);
    EXPECT_EQ(p->ColorData()[100], PackPixel(kFormat565, 100, 200, 155));
}

TEST(Palette, FromBinaryRefusesBadArgumentsAndShortData) {
    gfxtest::LogCapture log;
    auto data = WritePaletteData(Entries(256));
    // Each row breaks one rule. At 4 bytes per entry, 256 entries need 1024 bytes, so 1023 is one
    // short, while the 2048 given with 257 entries leaves the count as the only fault.
    struct {
        const void* data;
        int count, format;
        size_t size;
    } cases[] = {
        {nullptr, 256, 1, 1024},     {data.data(), 0, 1, 1024},   {data.data(), 257, 1, 2048},
        {data.data(), 256, 3, 1024}, {data.data(), 256, 1, 1023}, {data.data(), 16, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Palette::FromBinary(c.data, c.count, c.format, c.size), nullptr);
    EXPECT_EQ(log.lines().size(), std::size(cases));
    // rfind with position 0 can match only at the start of the line, so this tests the prefix.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("ERROR: Palette::FromBinary", 0), 0u) << line;
    std::unique_ptr<Palette> small(Palette::FromBinary(data.data(), 16, 1, 64));
    ASSERT_NE(small, nullptr);
    // The data does hold an entry 16, (16, 32, 239, 0), so reading zeros shows that the count of
    // 16 was kept to.
    EXPECT_EQ(small->GetEntry(16), PaletteEntry{}) << "entries past the count read as zero";
}

TEST(Palette, SwapFormatSelectsTheColourDataFormat) {
    Palette p(4);
    p.SetEntry(2, {255, 128, 8, 0});
    p.SwapFormat(kFormat555);
    EXPECT_EQ(p.Format(), kFormat555);
    // 555 keeps the top five bits of a channel: 255 gives 31, 128 gives 16 and 8 gives 1. In 565
    // green keeps six, so 128 becomes 32.
    EXPECT_EQ(p.ColorData()[2], (31 << 10) | (16 << 5) | 1);
    p.SwapFormat(kFormat565);
    EXPECT_EQ(p.ColorData()[2], (31 << 11) | (32 << 5) | 1);
    EXPECT_EQ(p.GetEntry(2), (PaletteEntry{255, 128, 8, 0})) << "entries keep their colours";
    gfxtest::LogCapture log;
    p.SwapFormat(7);
    EXPECT_EQ(p.Format(), kFormat565);
    EXPECT_TRUE(log.Has("WARNING: Palette::SwapFormat"));
}

TEST(Palette, SetEntryOutsideTheCountIsIgnored) {
    gfxtest::LogCapture log;
    Palette p(8);
    p.SetEntry(8, {1, 2, 3, 4});
    p.SetEntry(-1, {1, 2, 3, 4});
    EXPECT_EQ(p.GetEntry(8), PaletteEntry{});
    // Two lines for the two rejected writes; the read of entry 8 in between must not log.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(Palette, MatchColorFindsTheNearestOfTheFirstLimitEntries) {
    Palette p(8);
    p.SetEntry(0, {0, 0, 0, 0});
    p.SetEntry(1, {250, 0, 0, 0});
    p.SetEntry(2, {250, 0, 0, 0});  // equal to 1: the first wins
    p.SetEntry(3, {0, 0, 250, 0});
    p.SetEntry(7, {255, 255, 255, 0});
    EXPECT_EQ(p.MatchColor(0x0000FF, kFormatRGB, 255), 1) << "0x00BBGGRR: red";
    EXPECT_EQ(p.MatchColor(0xFF0000, kFormatRGB, 255), 3) << "blue";
    EXPECT_EQ(p.MatchColor(0xFFFFFF, kFormatRGB, 255), 7);
    // Without entry 7, red and blue are equally far from white and both nearer than black, so the
    // lower index wins. The limit of 255 used elsewhere exceeds the 8 entries and must stop at the
    // count.
    EXPECT_EQ(p.MatchColor(0xFFFFFF, kFormatRGB, 6), 1) << "entries past the limit are not searched";
    EXPECT_EQ(p.MatchColor(PackPixel(kFormat565, 0, 0, 255), kFormat565, 255), 3);
    EXPECT_EQ(p.MatchColor(PackPixel(kFormat555, 255, 0, 0), kFormat555, 255), 1);
}

}  // namespace
