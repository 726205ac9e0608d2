// The TGA reader, against the pictures the graphics library's writer makes
// and the colours the library's own reader gets from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "engine/teximage.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/writers.h"
#include "platform/arena.h"
#include "tests/support/testsupport.h"
#include "tools/terrain/terrwriter.h"

namespace enginetest {
namespace {

// Writes small TGA pictures, reads them back with TgaOpenFile, TgaReadImage and TgaClose, and
// compares the pixels with colours worked out here from the same input. ReadAll is the shared path
// from a file to four-byte pixels, top row first. EveryWrittenForm also holds its expectations
// against the graphics library's own reader, and RefusedTga alters one small mapped picture in
// ways that must be refused. The fixture counts low-arena blocks around each test, so memory kept
// after success or failure is noticed.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

class TgaFiles : public ::testing::Test {
protected:
    // The reader's blocks come from the low arena: every one went again.
    void TearDown() override { EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocksBefore_); }

    std::string Save(const TgaPicture& picture, const char* name = "p.tga") {
        std::string path = dir_.file(name);
        EXPECT_TRUE(terrwriter::SaveFile(path, WriteTGA(picture)));
        return path;
    }
    // The whole picture, top row first; empty when the reader refuses it.
    std::vector<Rgba> ReadAll(const std::string& path, int32_t* status = nullptr) {
        TgaReader reader;
        std::vector<Rgba> out;
        // The reader is closed only after a successful open. When the open fails ReadAll frees
        // nothing, so TearDown then checks that TgaOpenFile gave back its own blocks.
        int32_t s = TgaOpenFile(&reader, path.c_str());
        if (s == 0) {
            out.resize(size_t(reader.width) * reader.height);
            int32_t read = 0;
            // Rgba is four bytes in the order red, green, blue, alpha, so the reader's 32-bit
            // pixels can land straight in the vector and be compared by channel.
            s = TgaReadImage(&reader, 0, 0, int32_t(out.size()), &read, reinterpret_cast<uint32_t*>(out.data()));
            if (s != 0) out.clear();
            TgaClose(&reader);
        }
        if (status) *status = s;
        return out;
    }

    vextest::TempDir dir_;
    // Taken before the test body, in a fixture built anew for each test, so blocks already live
    // elsewhere do not upset the check.
    size_t blocksBefore_ = platform::LowArenaStatistics().liveBlocks;
};

// Deterministic colours with runs in them, so run-length files have both
// packet kinds and packets that cross rows.
std::vector<PaletteEntry> Colours(int count) {
    std::vector<PaletteEntry> c;
    uint32_t x = 12345;
    for (int i = 0; i < count; ++i) {
        // Entries at i % 7 of 0, 1 or 2 repeat the one before, so entries 3, 4 and 5 stand alone
        // and 6 to 9 are equal. With 13 pixels to a row, the equal entries 62 to 65 run over from
        // row 4 into row 5. Entry 0 has no predecessor and is made fresh.
        if (i % 7 < 3 && i > 0) {
            c.push_back(c.back());
            continue;
        }
        x = x * 1103515245 + 12345;
        c.push_back({uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24), uint8_t(x >> 4)});
    }
    return c;
}

// A step becomes the highest eight-bit value that falls into it, so 31 gives 255 and 1 gives 15,
// while 0 stays 0 to keep black black.
uint8_t Widen5(unsigned v) { return v ? uint8_t(v * 8 + 7) : 0; }
uint8_t Widen2(unsigned v) { return v ? uint8_t(v * 64 + 63) : 0; }

// What a colour becomes through a stored depth.
Rgba Through(const PaletteEntry& c, int bits) {
    // Shifting keeps the top bits a stored depth has room for: two per channel at 8 bits, five at
    // 16. Alpha survives only at 32; the other depths read back as opaque.
    switch (bits) {
        case 8: return {Widen2(c.r >> 6), Widen2(c.g >> 6), Widen2(c.b >> 6), 255};
        case 16: return {Widen5(c.r >> 3), Widen5(c.g >> 3), Widen5(c.b >> 3), 255};
        case 32: return {c.r, c.g, c.b, c.a};
        default: return {c.r, c.g, c.b, 255};
    }
}

// type, bits (pixels for type 2, map entries for type 1), run-length, top-down
using Form = std::tuple<int, int, bool, bool>;

class EveryWrittenForm : public TgaFiles, public ::testing::WithParamInterface<Form> {};

TEST_P(EveryWrittenForm, ReadsTheWritersColours) {
    auto [type, bits, rle, topDown] = GetParam();
    TgaPicture p;
    p.width = 13, p.height = 6;
    p.type = type, p.rle = rle, p.topDown = topDown;
    const int n = p.width * p.height;
    std::vector<Rgba> expected;
    if (type == 2) {
        p.bits = bits;
        p.colours = Colours(n);
        for (const PaletteEntry& c : p.colours) expected.push_back(Through(c, bits));
    } else {
        p.map = Colours(40);
        p.mapBits = bits;
        // Three equal indices in a row make runs, and pixels 12 to 14 cross the end of the first
        // 13-pixel row. With 78 pixels the highest index is 25, inside the map of 40.
        for (int i = 0; i < n; ++i) p.indices.push_back(uint8_t((i / 3) % 40));
        // Type 3 uses the stored byte as the grey level itself, so the map plays no part in what
        // is expected.
        for (uint8_t i : p.indices)
            expected.push_back(type == 1 ? Through(p.map[i], bits) : Rgba{i, i, i, 255});
    }
    std::string path = Save(p);
    ASSERT_EQ(ReadAll(path), expected);

    // The library's own reader agrees wherever it reads the file, to the
    // precision of its 16-bit buffer.
    if (type == 2 && bits == 8) return;
    std::vector<uint8_t> bytes = WriteTGA(p);
    std::unique_ptr<MemoryBuffer> buffer(MemoryBuffer::FromTGAData(bytes.data(), bytes.size()));
    ASSERT_NE(buffer, nullptr);
    const void* pixels = buffer->GetMemoryPtr(false, false);
    // One running index serves for the library's pixels too, so the comparison counts on rows that
    // follow one another without padding, top row first.
    for (int i = 0; i < n; ++i) {
        PaletteEntry library;
        if (buffer->Bits() == 8) library = buffer->GetPalette()->GetEntry(static_cast<const uint8_t*>(pixels)[i]);
        else library = UnpackPixel(buffer->Format(), static_cast<const uint16_t*>(pixels)[i]);
        // Both sides are cut to five bits, because the library's value may have been through a
        // 16-bit pixel: an expected 15 and a library value of 8 both become 1.
        ASSERT_EQ(library.r >> 3, expected[i].r >> 3) << i;
        ASSERT_EQ(library.g >> 3, expected[i].g >> 3) << i;
        ASSERT_EQ(library.b >> 3, expected[i].b >> 3) << i;
    }
    buffer->Finish();
}

INSTANTIATE_TEST_SUITE_P(TrueColour, EveryWrittenForm,
                         ::testing::Combine(::testing::Values(2), ::testing::Values(8, 16, 24, 32), ::testing::Bool(),
                                            ::testing::Bool()));
INSTANTIATE_TEST_SUITE_P(ColourMapped, EveryWrittenForm,
                         ::testing::Combine(::testing::Values(1), ::testing::Values(16, 24, 32), ::testing::Bool(),
                                            ::testing::Bool()));
INSTANTIATE_TEST_SUITE_P(Grey, EveryWrittenForm,
                         ::testing::Combine(::testing::Values(3), ::testing::Values(8), ::testing::Bool(),
                                            ::testing::Bool()));

TEST_F(TgaFiles, TwoByTwoBottomUpComesOutTopRowFirst) {
    TgaPicture p;
    p.width = p.height = 2;
    p.colours = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    EXPECT_EQ(ReadAll(Save(p)), (std::vector<Rgba>{{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}}));
}

TEST_F(TgaFiles, FiveBitChannelsWidenToTheTopOfTheirStep) {
    TgaPicture p;
    p.width = 3, p.height = 1, p.bits = 16;
    p.colours = {{255, 255, 255, 0}, {0, 0, 0, 0}, {8, 15, 0, 0}};
    EXPECT_EQ(ReadAll(Save(p)), (std::vector<Rgba>{{255, 255, 255, 255}, {0, 0, 0, 255}, {15, 15, 0, 255}}));
}

TEST_F(TgaFiles, ReadsFromAnyPixel) {
    TgaPicture p;
    p.width = 4, p.height = 3, p.rle = true;
    p.colours = Colours(12);
    std::string path = Save(p);
    std::vector<Rgba> all = ReadAll(path);
    TgaReader reader;
    ASSERT_EQ(TgaOpenFile(&reader, path.c_str()), 0);
    // With four pixels to a row, {1, 0, 7} covers pixels 1 to 7 and crosses a row. {3, 2, 1} is
    // the last pixel, so {0, 1, 8} after it makes the open reader go back in run-length data.
    for (auto [x, row, count] : {std::tuple{1, 0, 7}, {3, 2, 1}, {0, 1, 8}, {2, 0, 10}, {0, 0, 12}}) {
        std::vector<Rgba> got(count);
        int32_t read = 0;
        ASSERT_EQ(TgaReadImage(&reader, x, row, count, &read, reinterpret_cast<uint32_t*>(got.data())), 0);
        EXPECT_EQ(read, count);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + row * 4 + x)) << x << "," << row;
    }
    std::vector<Rgba> past(5);
    EXPECT_NE(TgaReadImage(&reader, 0, 2, 5, nullptr, reinterpret_cast<uint32_t*>(past.data())), 0);
    TgaClose(&reader);
}

TEST_F(TgaFiles, MapIndicesCountFromTheFirstEntry) {
    TgaPicture p;
    p.type = 1, p.width = 2, p.height = 1;
    p.map = {{10, 0, 0, 0}, {20, 0, 0, 0}};
    // Stored index 5 means entry 0 of the map, and 6 means entry 1.
    p.mapFirst = 5;
    p.indices = {5, 6};
    EXPECT_EQ(ReadAll(Save(p)), (std::vector<Rgba>{{10, 0, 0, 255}, {20, 0, 0, 255}}));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The change is a plain function pointer, which a lambda without captures converts to.
struct BadCase {
    const char* name;
    void (*change)(TgaPicture&);
};

class RefusedTga : public TgaFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RefusedTga, Fails) {
    TgaPicture p;
    p.type = 1, p.width = 3, p.height = 2;
    p.map = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    p.indices = {0, 1, 0, 1, 0, 1};
    GetParam().change(p);
    // Made after the change so that the count fits the new size. For a width of 0 or a height of
    // -2 the product is not positive and Colours returns nothing.
    if (p.type == 2) p.colours = Colours(p.width * p.height);
    int32_t status = 0;
    EXPECT_TRUE(ReadAll(Save(p), &status).empty());
    EXPECT_EQ(status, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RefusedTga,
    ::testing::Values(BadCase{"IndexBeyondTheMap", [](TgaPicture& p) { p.indices[4] = 2; }},
                      BadCase{"IndexBelowTheFirstEntry", [](TgaPicture& p) { p.mapFirst = 1; }},
                      BadCase{"MappedWithoutAMap", [](TgaPicture& p) { p.map.clear(); }},
                      BadCase{"EightBitMapEntries", [](TgaPicture& p) { p.mapBits = 8; }},
                      BadCase{"FifteenBitMapEntries", [](TgaPicture& p) { p.mapBits = 15; }},
                      BadCase{"TypeZero", [](TgaPicture& p) { p.type = 0; }},
                      BadCase{"Type32", [](TgaPicture& p) { p.type = 32; }},
                      BadCase{"NoWidth", [](TgaPicture& p) { p.type = 2, p.width = 0; }},
                      BadCase{"NegativeHeight", [](TgaPicture& p) { p.type = 2, p.height = -2; }},
                      BadCase{"Wider", [](TgaPicture& p) { p.type = 2, p.width = 4097, p.height = 1; }},
                      BadCase{"TallerRuns", [](TgaPicture& p) { p.type = 2, p.rle = true, p.width = 1, p.height = 4097; }},
                      BadCase{"TwelveBitPixels", [](TgaPicture& p) { p.type = 2, p.bits = 12; }}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(TgaFiles, TruncatedPixelsFail) {
    TgaPicture p;
    p.width = p.height = 4;
    p.colours = Colours(16);
    std::vector<uint8_t> bytes = WriteTGA(p);
    bytes.resize(bytes.size() - 1);
    std::string path = dir_.file("cut.tga");
    ASSERT_TRUE(terrwriter::SaveFile(path, bytes));
    EXPECT_TRUE(ReadAll(path).empty());
    EXPECT_TRUE(ReadAll(dir_.file("none.tga")).empty());
}

// The match is exact at the end of the name: the dot is needed, but nothing need stand before it.
TEST(TgaNames, TheSuffixKeepsCase) {
    EXPECT_TRUE(TgaIsTgaName("a.tga"));
    EXPECT_TRUE(TgaIsTgaName(".tga"));
    EXPECT_FALSE(TgaIsTgaName("a.TGA"));
    EXPECT_FALSE(TgaIsTgaName("a.tga "));
    EXPECT_FALSE(TgaIsTgaName("tga"));
}

}  // namespace
}  // namespace enginetest
