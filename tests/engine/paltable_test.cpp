/*
 * Checks how a colour is matched to the nearest palette entry and how the light, fog, shade and
 * colour index tables are filled from a palette. The first tests call the lookup functions on
 * plain byte arrays. The others go through a fixture: a memory device gets its palette, is
 * attached to the context, and a builder then fills a table that is compared with values worked
 * out here. Light and fog expectations for an indexed target use the sum of channel differences,
 * while 5-6-5 lookups use squared distance. Most tables stay on the context, but a fog table is
 * handed back to the caller, who frees it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/engine/rcfixture.h"

namespace {

using enginetest::ContextTest;
using enginetest::RefuseAll;
using enginetest::MemoryDevice;

// The nearest entry by the sum of channel differences, lowest index among
// equals: the rule every 8-bit table maps through.
int NearestL1(const std::vector<uint8_t>& palette, int r, int g, int b) {
    // The -1 marks that no entry has been taken yet, so the first one is accepted at whatever
    // distance it has.
    int best = -1, bestDistance = 0;
    // Entries are four bytes apart and the fourth takes no part in the distance.
    for (size_t i = 0; i < palette.size() / 4; ++i) {
        int d = std::abs(palette[4 * i] - r) + std::abs(palette[4 * i + 1] - g) + std::abs(palette[4 * i + 2] - b);
        // Strictly less keeps the earlier entry on a tie. Changing it to less-or-equal would
        // return the last of several equals and break the comparisons with the tables.
        if (best < 0 || d < bestDistance) best = int(i), bestDistance = d;
    }
    // An empty palette gives index 0, as the function under test does for a count of 0.
    return best < 0 ? 0 : best;
}

// The palette bytes run red, green, blue and a spare, while EngineColour starts with the index and
// then runs blue, green, red. Entries 1 and 3 are both (90, 10, 10), so the probe's red of 100 is
// 10 away from each and index 1 must win.
TEST(PaletteNearest, EqualEntriesGiveTheLowerIndex) {
    const uint8_t palette[] = {0, 0, 0, 0, 90, 10, 10, 0, 10, 90, 10, 0, 90, 10, 10, 0, 10, 10, 90, 0};
    EngineColour probe{77, 10, 10, 100};  // index, blue, green, red
    EXPECT_EQ(PaletteNearestColour(palette, 5, &probe), kStatusOk);
    EXPECT_EQ(probe.index, 1);
    // An exact match ends the search at the first entry that has it.
    EngineColour exact{0, 10, 90, 10};
    PaletteNearestColour(palette, 5, &exact);
    EXPECT_EQ(exact.index, 2);
    // The index starts at 55 so that the 0 read back proves it was written even with no entries to
    // search.
    EngineColour none{55, 1, 2, 3};
    PaletteNearestColour(palette, 0, &none);
    EXPECT_EQ(none.index, 0);
}

TEST(PaletteNearest, FiveSixFiveScansAllTwoHundredFiftySixEntries) {
    // Two entries set, the rest black as the device keeps them: black is
    // nearest to black though it lies past the count.
    std::vector<uint8_t> palette(256 * 4, 0);
    // Entries 0 and 1 are white and light grey, so the first black one is entry 2, and the scan
    // must go past the two that were set to find it.
    const uint8_t set[] = {255, 255, 255, 0, 200, 200, 200, 0};
    std::copy(set, set + 8, palette.begin());
    EXPECT_EQ(PaletteNearest565(0x0000, palette.data()), 2);
    // The last entry counts too.
    palette[255 * 4 + 2] = 248;
    // 0x001F is full blue, 31 * 8 = 248, which now matches entry 255 exactly. A loop that stopped
    // one short would answer with a black entry instead.
    EXPECT_EQ(PaletteNearest565(0x001F, palette.data()), 255);
    // 0xFFFF is (248, 252, 248); of two entries at the same squared distance
    // the lower index wins.
    std::vector<uint8_t> tie(256 * 4, 0);
    const uint8_t near[] = {0, 0, 0, 0, 250, 250, 248, 0, 246, 254, 248, 0, 248, 252, 240, 0};
    std::copy(near, near + 16, tie.begin());
    // Entry 1 is off by 2 in red and 2 in green, and so is entry 2, giving 8 each. Entry 3 is off
    // by 8 in blue alone, giving 64.
    int d1 = 2 * 2 + 2 * 2, d2 = 2 * 2 + 2 * 2, d3 = 8 * 8;
    ASSERT_EQ(d1, d2);
    ASSERT_LT(d1, d3);
    EXPECT_EQ(PaletteNearest565(0xFFFF, tie.data()), 1);
}

class PaletteTables : public ContextTest {
protected:
    // The assertion sits in a helper, so a failure leaves only the helper and the calling test
    // runs on. Tests set the palette before attaching, except where its absence is the point.
    void Attach(MemoryDevice& device) { ASSERT_EQ(RenderContextAttachDevice(context_, &device.device), kStatusOk); }
};

// Sixteen rows of 256 bytes, one row for each brightness step, map a palette index to the entry
// nearest its brightened colour. The palette is built in pairs: at step 15 (10, 20, 30) becomes
// (20, 40, 60), which is entry 1, and (200, 100, 50) becomes (400, 200, 100), clamped to (255,
// 200, 100), which is entry 3.
TEST_F(PaletteTables, LightTableBrightensByTheLightLevelAndClamps) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette({10, 20, 30, 20, 40, 60, 200, 100, 50, 255, 200, 100, 7, 130, 250, 14, 255, 255});
    Attach(device);
    TerrainScene scene{};
    scene.lightLevel2 = 1.0f;
    ASSERT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusOk);
    EXPECT_TRUE(context_->flags & kContextLightingReady);
    const uint8_t* table = context_->lightTable;
    // Level 1.0 doubles at step 15: 0 -> 1 exactly, and 2 -> 3 clamped at 255.
    EXPECT_EQ(table[15 * 256 + 0], 1);
    EXPECT_EQ(table[15 * 256 + 2], 3);
    EXPECT_EQ(table[15 * 256 + 4], 5);  // (14, 255, 255) from (7, 130, 250)
    for (int s = 0; s < 16; ++s) {
        // The factor runs from 1 at step 0 to 1 plus the light level at step 15. At step 7 it is
        // about 1.47, so a channel of 10 becomes 14 and one of 20 becomes 29, both cut down to
        // whole numbers.
        float f = 1.0f + float(s) * 1.0f / 15.0f;
        for (int i = 0; i < 6; ++i) {
            int c[3];
            for (int k = 0; k < 3; ++k) c[k] = std::min(255, int(float(device.palette[4 * i + k]) * f));
            EXPECT_EQ(table[s * 256 + i], NearestL1(device.palette, c[0], c[1], c[2])) << s << " " << i;
        }
    }
    // Step 0 is the palette itself.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table[i], i);
}

// A level of 0 counts as success but leaves no table and no ready flag, so callers cannot take
// kStatusOk to mean that a table exists.
TEST_F(PaletteTables, LightTableIsReusedAndNeedsAPositiveLevel) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette({0, 0, 0, 255, 255, 255});
    Attach(device);
    TerrainScene scene{};
    scene.lightLevel2 = 0.0f;
    EXPECT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusOk);
    EXPECT_EQ(context_->lightTable, nullptr);
    EXPECT_FALSE(context_->flags & kContextLightingReady);
    scene.lightLevel2 = 0.5f;
    ASSERT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusOk);
    uint8_t* first = context_->lightTable;
    // With memory refused, a second build can succeed only by keeping the table it already has,
    // and the pointer comparison confirms that.
    RefuseAll refuse;
    EXPECT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusOk);
    EXPECT_EQ(context_->lightTable, first);
}

// The fog colour equals entry 0, so a row entry of 0 means the fog has been reached in full.
TEST_F(PaletteTables, FogTableEdgeCases) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    // Entry 1 is brighter than the fog colour (entry 0) by exactly 1 in red;
    // entry 2 is darker than it.
    device.SetPalette({100, 100, 100, 101, 100, 100, 40, 60, 80, 70, 80, 90});
    Attach(device);
    EngineColour fog{0, 100, 100, 100};
    uint8_t* table = nullptr;
    ASSERT_EQ(RenderContextBuildFogTable(context_, &fog, &table), kStatusOk);
    ASSERT_NE(table, nullptr);
    // Going down by one unit stops short of the fog colour, even at step 15.
    EXPECT_EQ(table[15 * 256 + 1], 1);
    // A brighter fog colour is reached exactly at step 15.
    EXPECT_EQ(table[15 * 256 + 2], 0);
    for (int s = 0; s < 16; ++s) {
        for (int i = 0; i < 4; ++i) {
            int c[3];
            for (int k = 0; k < 3; ++k) {
                int from = device.palette[4 * i + k], to = device.palette[k];
                // The conversion to int cuts toward zero, so the -0.5 rounds to nearest on the way
                // up but falls short on the way down. Green from 60 to 100 at step 1 gives 60 -
                // int(-3.17) = 63. Red from 101 to 100 at step 15 gives 101 - int(0.5) = 101, so
                // it does not move.
                c[k] = uint8_t(from - int(-0.5f - float(s) * float(to - from) / 15.0f));
            }
            EXPECT_EQ(table[s * 256 + i], NearestL1(device.palette, c[0], c[1], c[2])) << s << " " << i;
        }
    }
    // Halfway up, the rounding is to nearest: 40 + 60 * 7 / 15 = 68.
    int redAt7 = 40 - int(-0.5f - 7.0f * 60.0f / 15.0f);
    EXPECT_EQ(redAt7, 68);
    EngineFree(table);
}

// Two failures are told apart. The builders that read the palette report kStatusNoPalette even
// when there is no device at all, while the two that fill 16-bit ramps report kStatusNoDevice.
TEST_F(PaletteTables, WithoutAPaletteOrADevice) {
    TerrainScene scene{};
    scene.lightLevel2 = 1.0f;
    EngineColour fog{};
    uint8_t* table = nullptr;
    EXPECT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusNoPalette);
    EXPECT_EQ(RenderContextBuildFogTable(context_, &fog, &table), kStatusNoPalette);
    EXPECT_EQ(RenderContextBuildColourIndexTable(context_), kStatusNoPalette);
    EXPECT_EQ(RenderContextBuildShadeTable16(context_), kStatusNoPalette);
    EXPECT_EQ(RenderContextBuildLightTable16(context_), kStatusNoDevice);
    EXPECT_EQ(RenderContextBuildFogTable16(context_, &table, &fog), kStatusNoDevice);
    EXPECT_EQ(table, nullptr);
    // A device attached without a palette changes nothing for the palette builders.
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    Attach(device);
    EXPECT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusNoPalette);
    EXPECT_EQ(RenderContextBuildColourIndexTable(context_), kStatusNoPalette);
}

// The table has one byte for each 16-bit colour, so a lookup needs no search. Pure red 0xF800
// expands to (248, 0, 0), not 255, and still lands on entry 1 as the nearest.
TEST_F(PaletteTables, ColourIndexTableMapsEveryFiveSixFiveValue) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 248, 252, 248, 128, 128, 128});
    Attach(device);
    ASSERT_EQ(RenderContextBuildColourIndexTable(context_), kStatusOk);
    const uint8_t* table = context_->colourIndexTable;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0xFFFF], 4);
    EXPECT_EQ(table[0x0000], 0);
    EXPECT_EQ(table[0xF800], 1);
    EXPECT_EQ(table[0x07E0], 2);
    EXPECT_EQ(table[0x001F], 3);
    for (uint32_t v : {0x1234u, 0x8410u, 0xABCDu, 0x4208u}) {
        // The fields are widened by shifting, with the low bits left at zero: 0x8410 becomes (128,
        // 128, 128), an exact match for entry 5.
        int r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v & 0x1F) * 8;
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < 6; ++i) {
            int dr = device.palette[4 * i] - r, dg = device.palette[4 * i + 1] - g, db = device.palette[4 * i + 2] - b;
            int d = dr * dr + dg * dg + db * db;
            // 0x4208 becomes (64, 64, 64), which is 3 * 64 * 64 = 12288 from both black and the
            // grey entry, so the strict comparison decides for index 0.
            if (d < bestDistance) best = i, bestDistance = d;
        }
        EXPECT_EQ(table[v], best) << std::hex << v;
    }
    // A palette change rebuilds into the same table.
    RefuseAll refuse;
    EXPECT_EQ(RenderContextBuildColourIndexTable(context_), kStatusOk);
    EXPECT_EQ(context_->colourIndexTable, table);
}

TEST_F(PaletteTables, ColourIndexTableFromAShortSourceIsRefused) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette({0, 0, 0, 255, 255, 255});
    Attach(device);
    // A block holds four bytes ahead of the table itself, which is why the comparison below starts
    // at offset 4. One byte too few is refused and leaves the context without a table.
    std::vector<uint8_t> block(kColourIndexBlockSize);
    // Neighbouring bytes differ by 7, so a copy taken from the wrong offset would not compare
    // equal.
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7);
    EXPECT_EQ(RenderContextSetColourIndexTable(context_, block.data(), block.size() - 1), kStatusUnsupported);
    EXPECT_EQ(context_->colourIndexTable, nullptr);
    ASSERT_EQ(RenderContextSetColourIndexTable(context_, block.data(), block.size()), kStatusOk);
    EXPECT_EQ(std::memcmp(context_->colourIndexTable, block.data() + 4, kColourIndexSize), 0);
}

// Rows are shade levels and columns are palette indices. Row 0 is black throughout and row 255
// holds the colours unscaled.
TEST_F(PaletteTables, ShadeTableRowsZeroAndFull) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette({255, 255, 255, 200, 100, 7, 1, 2, 3});
    Attach(device);
    ASSERT_EQ(RenderContextBuildShadeTable16(context_), kStatusOk);
    const uint16_t* table = context_->shadeTable16;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], 0) << i;
    EXPECT_EQ(table[255 * 256 + 0], 0xFFFF);
    // (200, 100, 7) packs to 0xCB20. Scaling red by 255 / 256 would drop it from 0xC800 to 0xC000,
    // so the last row has to be a case of its own.
    EXPECT_EQ(table[255 * 256 + 1], ((200 & 0xF8) << 8) | ((100 & 0xFC) << 3) | (7 >> 3));
    // Beyond the palette's entries there is no colour.
    EXPECT_EQ(table[255 * 256 + 3], 0);
    // In between, each channel is scaled by j / 256 and packed 5-6-5.
    int j = 128;
    // At 128 red is 100 and green is 50, which pack to 0x6000 and 0x180. Blue falls to 3 and is
    // lost, leaving 0x6180.
    EXPECT_EQ(table[j * 256 + 1], ((200 * j) & 0xF800) | (((100 * j) >> 5) & 0x7E0) | ((7 * j) >> 11));
}

// Each of the 256 rows is a weight and holds three ramps side by side: 32 red values, 64 green
// from offset 32 and 32 blue from offset 96. A pixel's fields can be looked up separately this
// way.
TEST_F(PaletteTables, SixteenBitLightAndFogRamps) {
    MemoryDevice device(engine_, kPixelTrueColour, 8, 8);
    device.SetPalette({0, 0, 0});
    Attach(device);
    TerrainScene scene{};
    scene.lightLevel2 = 1.0f;
    // On a 16-bit target the 8-bit builders build the 16-bit tables.
    ASSERT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusOk);
    const uint8_t* light = context_->lightTable;
    ASSERT_NE(light, nullptr);
    for (int k : {0, 1, 128, 255}) {
        float h = float(k) / 255.0f;
        const uint8_t* row = light + k * 256;
        for (int j = 0; j < 32; ++j) EXPECT_EQ(row[j], std::min(31, int(float(j) * h)));
        for (int j = 0; j < 64; ++j) EXPECT_EQ(row[32 + j], std::min(63, int(float(j) * h)));
        for (int j = 0; j < 32; ++j) EXPECT_EQ(row[96 + j], std::min(31, int(float(j) * h)));
    }
    // Cut to 5-6-5 the fog is red 31, green 32 and blue 8, the targets used in the three loops
    // below.
    EngineColour fog{0, 0x40, 0x80, 0xFF};  // blue 0x40, green 0x80, red 0xFF
    uint8_t* table = nullptr;
    ASSERT_EQ(RenderContextBuildFogTable(context_, &fog, &table), kStatusOk);
    for (int k : {0, 100, 255}) {
        float h = float(k) / 255.0f;
        const uint8_t* row = table + k * 256;
        // The blend is made in field units and cut down: red 10 at weight 100 is 10 * 0.608 + 31 *
        // 0.392 = 18.2, stored as 18.
        for (int j = 0; j < 32; ++j) EXPECT_EQ(row[j], int(float(j) * (1.0f - h) + h * 31.0f));
        for (int j = 0; j < 64; ++j) EXPECT_EQ(row[32 + j], int(float(j) * (1.0f - h) + h * 32.0f));
        for (int j = 0; j < 32; ++j) EXPECT_EQ(row[96 + j], int(float(j) * (1.0f - h) + h * 8.0f));
    }
    // The full weight is the fog colour itself.
    EXPECT_EQ(table[255 * 256 + 5], 31);
    EngineFree(table);
}

TEST_F(PaletteTables, OutOfMemoryGivesOneAndKeepsNothing) {
    MemoryDevice device(engine_, kPixelIndexed, 8, 8);
    device.SetPalette({0, 0, 0, 255, 255, 255});
    Attach(device);
    TerrainScene scene{};
    scene.lightLevel2 = 1.0f;
    EngineColour fog{};
    uint8_t* table = nullptr;
    // Refusal starts only after the device, palette and attachment are in place, so the builders'
    // own requests are the ones that fail.
    RefuseAll refuse;
    EXPECT_EQ(RenderContextBuildLightTable(context_, &scene), kStatusNoMemory);
    EXPECT_EQ(RenderContextBuildFogTable(context_, &fog, &table), kStatusNoMemory);
    EXPECT_EQ(RenderContextBuildColourIndexTable(context_), kStatusNoMemory);
    EXPECT_EQ(RenderContextBuildShadeTable16(context_), kStatusNoMemory);
    EXPECT_EQ(context_->lightTable, nullptr);
    EXPECT_EQ(table, nullptr);
}

}  // namespace
