/*
 * Checks how buffers are copied onto each other and onto the screen. A test usually fills a small
 * source, joins it to a target with SetTarget, sets rectangles, key or palette, calls Blit and
 * reads the pixels back through At. The table-driven test compares the whole target with a slow
 * per-pixel model, while the others state single pixels or log lines by hand. Later tests cover
 * clearing, refused sizes and in-place promotion, then the primary buffer, whose Blit presents a
 * frame that is read from shared static state.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/outside/graphics/gfxtest.h"

namespace {

using gfxtest::At;
using gfxtest::Put;

// Fill values for the target before a blit, one for each depth, so that a pixel written outside
// the clipped area shows up as a difference.
constexpr uint32_t kUntouched8 = 0xEE;
constexpr uint32_t kUntouched16 = 0xBEEF;

struct BlitCase {
    const char* name;
    // Right and bottom are exclusive, since sizes are computed as right minus left: {0, 0, 8, 6}
    // is the whole 8x6 source.
    BufferRect src, dest;
};

// Source 8x6, target 10x7.
const BlitCase kCases[] = {
    {"inside", {0, 0, 8, 6}, {1, 1, 9, 7}},
    {"past the left edge", {0, 0, 8, 6}, {-3, 1, 5, 7}},
    {"past the top edge", {0, 0, 8, 6}, {1, -4, 9, 2}},
    {"past the right edge", {0, 0, 8, 6}, {6, 1, 14, 7}},
    {"past the bottom edge", {0, 0, 8, 6}, {1, 4, 9, 10}},
    {"past every edge, stretched", {0, 0, 8, 6}, {-5, -5, 15, 12}},
    {"wholly outside", {0, 0, 8, 6}, {20, 20, 28, 26}},
    {"source before its buffer", {-2, -2, 6, 4}, {0, 0, 8, 6}},
    {"source beyond its buffer", {4, 3, 12, 9}, {0, 0, 8, 6}},
    {"shrunk", {0, 0, 8, 6}, {1, 1, 5, 4}},
    {"stretched by one and a half", {0, 0, 4, 4}, {2, 1, 8, 7}},
    {"part of the source", {2, 1, 5, 4}, {0, 0, 3, 3}},
    {"empty source", {3, 3, 3, 5}, {0, 0, 4, 4}},
    {"inverted destination", {0, 0, 8, 6}, {8, 6, 0, 0}},
};

// What a blit must give: each destination pixel inside the target and the
// destination rectangle takes the nearest source pixel when that lies
// inside the source buffer; everything else stays.
std::vector<uint32_t> Expected(Buffer& src, const BufferRect& s, Buffer& dst, const BufferRect& d,
                               const std::function<uint32_t(uint32_t)>& convert) {
    // Starts as a copy of the target's present contents, so a pixel the loops below skip is
    // expected to keep its old value. That is why this has to run before the blit.
    std::vector<uint32_t> out;
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) out.push_back(At(dst, x, y));
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    // Covers the empty source (3 - 3 = 0 wide) and the inverted destination (0 - 8 = -8 wide). It
    // also keeps dw and dh from being zero in the divisions below.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return out;
    // Clipping moves the loop bounds but not the mapping, which still counts from d.left and
    // d.top. For "past the left edge" x runs from 0 to 4, and x = 0 reads source column 0 + 3 * 8
    // / 8 = 3.
    for (int y = std::max(d.top, 0); y < std::min(d.bottom, dst.Height()); ++y)
        for (int x = std::max(d.left, 0); x < std::min(d.right, dst.Width()); ++x) {
            // Multiplies before dividing so that the fraction is dropped only once. Stretching 4
            // columns over 6 at d.left = 2 gives, for x = 2 to 7, the source columns 0, 0, 1, 2,
            // 2, 3. x - d.left is never negative here, so the division rounds down.
            int sx = s.left + (x - d.left) * sw / dw, sy = s.top + (y - d.top) * sh / dh;
            // A source rectangle may reach outside its buffer. With s.left = -2 and no scaling,
            // target columns 0 and 1 map to -2 and -1 and stay as they were, and column 2 takes
            // source column 0.
            if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
            uint32_t v = At(src, sx, sy);
            // Uses the same row-by-row order as Contents, so the two vectors can be compared
            // directly.
            out[y * dst.Width() + x] = convert(v);
        }
    return out;
}

// Reads the pixels through At rather than from raw memory, so one comparison serves both depths.
std::vector<uint32_t> Contents(Buffer& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(At(b, x, y));
    return out;
}

// Bits per pixel of the two buffers in one run of the table.
struct Depths {
    int src, dst;
};

class BlitTable : public ::testing::TestWithParam<Depths> {};

TEST_P(BlitTable, CopiesMapsAndClipsAtEveryEdge) {
    Palette palette = gfxtest::Ramp();
    for (const BlitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both buffers are made anew for each case, so neither pixels nor rectangles carry over
        // from the case before.
        MemoryBuffer src(8, 6, GetParam().src), dst(10, 7, GetParam().dst);
        gfxtest::Number(src, 3);
        dst.Clear(dst.Bits() == 8 ? kUntouched8 : kUntouched16);
        src.SetPalette(&palette);
        src.SetTarget(&dst);
        src.SetSrcRect(c.src.left, c.src.top, c.src.right, c.src.bottom);
        src.SetDestRect(c.dest.left, c.dest.top, c.dest.right, c.dest.bottom);
        // The colour rule for the model: equal depths copy the value as it is, 8 onto 16 looks the
        // index up in the palette table for the target's format, and 16 onto 8 takes the nearest
        // palette index.
        auto convert = [&](uint32_t v) -> uint32_t {
            if (src.Bits() == dst.Bits()) return v;
            if (src.Bits() == 8) return palette.ColorData(dst.Format())[v];
            return palette.Nearest(static_cast<uint16_t>(v), src.Format());
        };
        // Must come before Blit, because the model reads the target as it stands and treats that
        // as the background.
        auto expected = Expected(src, c.src, dst, c.dest, convert);
        src.Blit();
        EXPECT_EQ(Contents(dst), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BlitTable,
                         ::testing::Values(Depths{8, 8}, Depths{8, 16}, Depths{16, 16}, Depths{16, 8}),
                         [](const auto& info) {
                             // Gives names such as 8to16. GoogleTest accepts only letters, digits
                             // and underscores in a parameter name, and the names must differ.
                             return std::to_string(info.param.src) + "to" + std::to_string(info.param.dst);
                         });

TEST(Blit, AllZeroRectanglesMeanTheWholeSourceAtTheBufferPosition) {
    MemoryBuffer dst(16, 16, 8);
    // 4 wide and 3 high, so at position (10, 12) it covers columns 10 to 13 and rows 12 to 14. The
    // checks below take two opposite corners, then one pixel beyond the left, right and bottom
    // sides.
    ShadowBuffer src(4, 3, false, 0, 8);
    gfxtest::Number(src);
    src.SetTarget(&dst);
    src.SetPos(10, 12);
    src.Blit();
    EXPECT_EQ(At(dst, 10, 12), At(src, 0, 0));
    EXPECT_EQ(At(dst, 13, 14), At(src, 3, 2));
    EXPECT_EQ(At(dst, 9, 12), 0u);
    EXPECT_EQ(At(dst, 14, 14), 0u);
    EXPECT_EQ(At(dst, 13, 15), 0u);
}

TEST(Blit, HugeRectanglesAreRefusedWithAWarning) {
    gfxtest::LogCapture log;
    MemoryBuffer src(4, 4, 8), dst(8, 8, 8);
    gfxtest::Number(src);
    src.SetTarget(&dst);
    // Each coordinate fits an int, but the width, 4,000,000,000, is above the int maximum of
    // 2,147,483,647. The blit has to be refused before such a difference is used for scaling.
    src.SetDestRect(-2000000000, 0, 2000000000, 4);
    src.Blit();
    EXPECT_EQ(Contents(dst), std::vector<uint32_t>(64, 0));
    EXPECT_TRUE(log.Has("WARNING: blit rectangle out of range"));
}

TEST(Blit, KeyedIndexLeavesTheTargetUnchanged) {
    // Between two 8-bit buffers an index and a target pixel are the same number, so both readings
    // of the key must give the same picture.
    for (bool isIndex : {true, false}) {
        MemoryBuffer src(2, 1, 8), dst(2, 1, 8);
        Put(src, 0, 0, 7);
        Put(src, 1, 0, 9);
        // The background 1 differs from both source values, so a skipped pixel can be told from a
        // drawn one.
        dst.Clear(1);
        src.SetTarget(&dst);
        src.SetXColor(7, isIndex);
        src.Blit();
        EXPECT_EQ(At(dst, 0, 0), 1u);
        EXPECT_EQ(At(dst, 1, 0), 9u);
    }
}

TEST(Blit, KeyMinusOneDrawsEveryPixel) {
    MemoryBuffer src(1, 1, 8), dst(1, 1, 8);
    Put(src, 0, 0, 0);
    dst.Clear(5);
    src.SetTarget(&dst);
    src.SetXColor(0, true);
    // Sets key 0 first, then replaces it with -1. If the old key still held, source pixel 0 would
    // be skipped and the target would keep its 5.
    src.SetXColor(-1, false);
    src.Blit();
    EXPECT_EQ(At(dst, 0, 0), 0u);
}

TEST(Blit, SixteenBitKeyComparesPixels) {
    MemoryBuffer src(2, 1, 16), dst(2, 1, 16);
    Put(src, 0, 0, 0xF81F);
    Put(src, 1, 0, 0x1234);
    dst.Clear(0x0001);
    src.SetTarget(&dst);
    // The key is a full 16-bit pixel value here, compared with the source pixel as it stands:
    // 0xF81F is left out and 0x1234 is drawn.
    src.SetXColor(0xF81F, false);
    src.Blit();
    EXPECT_EQ(At(dst, 0, 0), 0x0001u);
    EXPECT_EQ(At(dst, 1, 0), 0x1234u);
}

// Onto 16 bits a key given as a target pixel leaves out every index of that
// colour; a key given as an index leaves out that index alone.
TEST(Blit, EightOntoSixteenKeyByIndexOrByConvertedPixel) {
    Palette palette(256);
    palette.SetEntry(3, {255, 0, 255, 0});
    // Entries 3 and 4 hold the same colour on purpose. Once converted they are the same pixel, and
    // only a comparison of indices can tell them apart.
    palette.SetEntry(4, {255, 0, 255, 0});
    palette.SetEntry(5, {10, 20, 30, 0});
    uint16_t magenta = PackPixel(kFormat565, 255, 0, 255);
    // One drawn flag for each of the source indices 3, 4 and 5. Key index 3 leaves out the first
    // pixel alone, while the magenta pixel value leaves out the first two.
    struct {
        int key;
        bool isIndex;
        std::vector<bool> drawn;
    } cases[] = {{3, true, {false, true, true}}, {magenta, false, {false, false, true}}};
    for (const auto& c : cases) {
        MemoryBuffer src(3, 1, 8), dst(3, 1, 16);
        Put(src, 0, 0, 3);
        Put(src, 1, 0, 4);
        Put(src, 2, 0, 5);
        dst.Clear(0x0001);
        src.SetPalette(&palette);
        src.SetTarget(&dst);
        src.SetXColor(c.key, c.isIndex);
        src.Blit();
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(dst, x, 0), c.drawn[x] ? palette.ColorData(kFormat565)[At(src, x, 0)] : 0x0001u)
                << "key " << c.key << " pixel " << x;
    }
}

TEST(Blit, EightOntoSixteenUsesTheTargetPaletteWhenTheSourceHasNone) {
    Palette palette = gfxtest::Ramp();
    MemoryBuffer src(1, 1, 8), dst(1, 1, 16);
    Put(src, 0, 0, 200);
    // Only the target gets a palette. The ramp's entry 200 is 200, 55, 100, so that colour in the
    // target's format is the expected pixel.
    dst.SetPalette(&palette);
    src.SetTarget(&dst);
    src.Blit();
    EXPECT_EQ(At(dst, 0, 0), PackPixel(dst.Format(), 200, 55, 100));
}

TEST(Blit, WithoutAnyPaletteAcrossDepthsNothingIsDrawnAndTheLogSaysWhy) {
    gfxtest::LogCapture log;
    MemoryBuffer narrow(2, 2, 8), wide(2, 2, 16), narrowTarget(2, 2, 8), wideTarget(2, 2, 16);
    gfxtest::Number(narrow);
    gfxtest::Number(wide);
    narrow.SetTarget(&wideTarget);
    narrow.Blit();
    // The second, identical blit is there to show that the error is not logged again for the same
    // buffer: three failing blits in this test leave two lines.
    narrow.Blit();
    wide.SetTarget(&narrowTarget);
    wide.Blit();
    EXPECT_EQ(Contents(wideTarget), std::vector<uint32_t>(4, 0));
    EXPECT_EQ(Contents(narrowTarget), std::vector<uint32_t>(4, 0));
    EXPECT_TRUE(log.Has("ERROR: 8-bit buffer blitted onto 16 bits without a palette"));
    EXPECT_TRUE(log.Has("ERROR: 16-bit buffer blitted onto 8 bits without a palette"));
    EXPECT_EQ(log.lines().size(), 2u) << "said once per buffer, not once per frame";
}

// An indexed picture drawn into a 16-bit buffer and blitted onto an 8-bit
// screen with the same palette comes back as the same indices.
TEST(Blit, SixteenOntoEightFindsThePaletteIndicesBack) {
    Palette palette(256);
    // Red steps by 17 every 16 entries and green by 17 every entry, for example 18 gives 17, 34,
    // 18. Steps that wide survive the cut to 5 or 6 bits, so no two entries share a 16-bit pixel
    // and the way back to an index is unique.
    for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i / 16 * 17), uint8_t(i % 16 * 17), uint8_t(i), 0});
    PrimaryBuffer screen(16, 16, 8, false, true);
    screen.SetPalette(&palette);
    MemoryBuffer picture(16, 16, 16);
    std::vector<uint8_t> indices(256);
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
    // Draws the 256 indices through the palette into the 16-bit picture, so each pixel now holds a
    // colour and no longer its index.
    DrawingSurface s = DrawingSurface::Of(picture, &palette);
    s.primitives->PlainImage(s, indices.data(), 16, 16, 0, 0);
    picture.SetTarget(&screen);
    // The source has 16 bits, so the key is a pixel value, the colour of entry 17, even though the
    // flag says index. Screen pixel (1, 1), where index 17 would land, therefore stays 0.
    picture.SetXColor(palette.ColorData(picture.Format())[17], true);
    picture.Blit();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(At(screen, i % 16, i / 16), i == 17 ? 0u : i) << i;
}

TEST(Blit, WithoutATargetOrOntoItselfNothingHappens) {
    gfxtest::LogCapture log;
    MemoryBuffer b(2, 2, 8);
    gfxtest::Number(b);
    b.Blit();
    b.SetTarget(&b);
    b.Blit();
    EXPECT_TRUE(log.Has("ERROR: Buffer::Blit without a target"));
    EXPECT_TRUE(log.Has("ERROR: Buffer::Blit onto itself"));
}

TEST(Blit, DeletingTheTargetForgetsIt) {
    MemoryBuffer src(2, 2, 8);
    {
        // The target dies before the source that points to it. Unless the source forgets it, the
        // Blit below would go through a dangling pointer.
        MemoryBuffer dst(2, 2, 8);
        src.SetTarget(&dst);
    }
    EXPECT_EQ(src.Target(), nullptr);
    gfxtest::LogCapture log;
    src.Blit();
    EXPECT_TRUE(log.Has("without a target"));
}

TEST(Buffer, ClearFillsTheSourceRectangleOrAll) {
    MemoryBuffer b(6, 4, 16);
    b.Clear(0x1111);
    // Reaches past the left and bottom edges of the 6x4 buffer. What remains after clipping is
    // columns 0 to 2 and rows 1 to 3, which is the condition checked below.
    b.SetSrcRect(-2, 1, 3, 9);
    b.Clear(0x2222);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(b, x, y), x < 3 && y >= 1 ? 0x2222u : 0x1111u) << x << "," << y;
}

TEST(Buffer, BadSizesGiveAnEmptyBufferThatIgnoresEverything) {
    gfxtest::LogCapture log;
    // Three reasons for refusal: no width, a depth that is neither 8 nor 16, and a size of 100000
    // * 100000 * 2 = 20,000,000,000 bytes, which does not fit in 32 bits.
    MemoryBuffer zero(0, 10, 8), deep(4, 4, 24), huge(100000, 100000, 16);
    for (Buffer* b : {static_cast<Buffer*>(&zero), static_cast<Buffer*>(&deep), static_cast<Buffer*>(&huge)}) {
        EXPECT_EQ(b->Width(), 0);
        EXPECT_EQ(b->GetMemoryPtr(true, true), nullptr);
        // With no pixel memory behind the buffer, these calls have to return without touching
        // anything.
        b->Clear(1);
        b->Promote8To16(true);
    }
    MemoryBuffer target(4, 4, 8);
    zero.SetTarget(&target);
    zero.Blit();
    EXPECT_EQ(Contents(target), std::vector<uint32_t>(16, 0));
    EXPECT_TRUE(log.Has("ERROR: MemoryBuffer of 4x4 at 24 bits refused"));
}

TEST(Buffer, PitchIsWidthTimesBytesPerPixel) {
    // An odd width shows that rows are not padded: 13 pixels take 13 bytes at 8 bits and 26 at 16.
    MemoryBuffer b8(13, 3, 8), b16(13, 3, 16);
    EXPECT_EQ(b8.Pitch(), 13);
    EXPECT_EQ(b16.Pitch(), 26);
    EXPECT_EQ(b16.Bits(), 16);
    EXPECT_EQ(b16.BytesPerPixel(), 2);
}

TEST(Buffer, PromoteTurnsPackedIndicesIntoPixels) {
    Palette palette = gfxtest::Ramp();
    MemoryBuffer wide(5, 3, 16), narrow(5, 3, 8);
    for (Buffer* b : {static_cast<Buffer*>(&wide), static_cast<Buffer*>(&narrow)}) {
        // The indices are packed one byte each at the front, even in the 16-bit buffer, where 15
        // of its 30 bytes are filled. Promotion happens in the same memory: index i moves from
        // byte i to bytes 2i and 2i + 1.
        auto* p = static_cast<uint8_t*>(b->GetMemoryPtr(true, true));
        for (int i = 0; i < 15; ++i) p[i] = static_cast<uint8_t>(10 + i);  // as a decoder writes them
        b->SetPalette(&palette);
        b->Promote8To16(true);
        b->Finish();
    }
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(At(wide, i % 5, i / 5), palette.ColorData(wide.Format())[10 + i]);
        // An 8-bit buffer already holds indices, so promotion leaves it as it was.
        EXPECT_EQ(At(narrow, i % 5, i / 5), 10u + i);
    }
}

// ---- the screen --------------------------------------------------------------

TEST(Primary, PresentShowsTheFrameWithItsPaletteAndCallsTheHook) {
    Palette palette = gfxtest::Ramp();
    PrimaryBuffer screen(4, 2, 8, false, true);
    EXPECT_EQ(Buffer::lastPrimary, &screen);
    screen.SetPalette(&palette);
    gfxtest::Number(screen);
    // The hook is a lambda without captures and reaches the counter through the user pointer. The
    // static keeps its value between runs of the test, hence the reset.
    static int calls;
    calls = 0;
    PrimaryBuffer::SetPresentHook([](const Frame&, void* user) { ++*static_cast<int*>(user); }, &calls);
    // The frame number is shared by all primaries and goes on counting across tests, so only the
    // difference is checked.
    unsigned before = PrimaryBuffer::LastFrame().number;
    screen.Blit();
    // The hook is shared state too. Removing it keeps later presents from counting here.
    PrimaryBuffer::SetPresentHook(nullptr, nullptr);
    gfxtest::Put(screen, 0, 0, 99);  // drawing after the present is not on show
    const Frame& f = PrimaryBuffer::LastFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.number, before + 1);
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.bits, 8);
    ASSERT_EQ(f.pixels.size(), 8u);
    EXPECT_EQ(f.pixels[0], 1);
    // Pixel 7 of a 4-wide frame is column 3 of row 1. Number starts at 1 and adds 16 a row and 1 a
    // column, giving 20.
    EXPECT_EQ(f.pixels[7], 1 + 16 + 3);
    EXPECT_EQ(f.palette[9], palette.GetEntry(9));
}

TEST(Primary, BlitModeOneAlsoDrawsOnTheFrameOnShow) {
    PrimaryBuffer screen(4, 4, 8, false, true);
    // Presents an empty screen first, so the frame on show starts as zeros and a later change to
    // it can be seen.
    screen.Blit();
    MemoryBuffer picture(2, 2, 8);
    picture.Clear(7);
    picture.SetTarget(&screen);
    // In the default mode the picture reaches the screen buffer but not the frame already on show,
    // whose first pixel stays 0.
    picture.Blit();
    EXPECT_EQ(PrimaryBuffer::LastFrame().pixels[0], 0);
    picture.blitMode = 1;
    // Moves the picture to the lower right quarter. Its first pixel is then frame index 2 * 4 + 2
    // = 10, and mode 1 has to write it to the frame and to the screen buffer alike.
    picture.SetDestRect(2, 2, 4, 4);
    picture.Blit();
    EXPECT_EQ(PrimaryBuffer::LastFrame().pixels[2 * 4 + 2], 7);
    EXPECT_EQ(At(screen, 3, 3), 7u);
}

TEST(Primary, LastPrimaryFollowsTheLivingPrimaries) {
    PrimaryBuffer first(2, 2, 8, false, true);
    {
        // The newest primary becomes lastPrimary, and when it is destroyed the pointer goes back
        // to the one still alive. CheckFormat follows: nonzero for the 16-bit screen, 0 for the
        // 8-bit one.
        PrimaryBuffer second(2, 2, 16, false, false);
        EXPECT_EQ(Buffer::lastPrimary, &second);
        EXPECT_NE(Buffer::CheckFormat(), 0);
    }
    EXPECT_EQ(Buffer::lastPrimary, &first);
    EXPECT_EQ(Buffer::CheckFormat(), 0);
}

TEST(Shadow, TakesThePrimaryDepthAndBlitsKeyedOntoIt) {
    Palette palette = gfxtest::Ramp();
    PrimaryBuffer screen(40, 30, 16, false, false);
    screen.Clear(0x0001);
    // Asks for 8 bits but gets 16, because the depth of the current primary wins over the
    // argument.
    ShadowBuffer cursor(32, 32, false, 0, 8);
    EXPECT_EQ(cursor.Bits(), 16);
    cursor.SetTarget(&screen);
    cursor.SetPalette(&palette);
    cursor.SetXColor(0, true);
    cursor.Clear(0);
    gfxtest::Put(cursor, 0, 0, 0x7777);
    gfxtest::Put(cursor, 31, 31, 0x5555);
    // Near the right and bottom edges only the part that fits lands.
    cursor.SetPos(20, 10);
    // 20x20 pixels at (20, 10) end exactly at the edges of the 40x30 screen. The last one, screen
    // (39, 29), comes from cursor (19, 19), which holds the key 0, so the screen's 0x0001 stays.
    cursor.SetSrcRect(0, 0, 20, 20);
    cursor.Blit();
    EXPECT_EQ(At(screen, 20, 10), 0x7777u);
    EXPECT_EQ(At(screen, 21, 10), 0x0001u) << "key 0 leaves the screen";
    EXPECT_EQ(At(screen, 39, 29), 0x0001u);

    // This primary is now the latest one, so the next shadow buffer gets 8 bits although the
    // 16-bit screen still exists.
    PrimaryBuffer narrow(8, 8, 8, false, true);
    ShadowBuffer eight(4, 4, false, 0, 8);
    EXPECT_EQ(eight.Bits(), 8);
}

}  // namespace
