/*
 * Decodes JPEG images, made in memory by WriteJpeg, into blocks of one-byte palette indices and
 * checks single pixels of the result. The Jpeg tests call DecodeJpeg directly on a Target's block;
 * the JpegQueue tests add sources first, let Process decode them and look at the callbacks. A
 * source holds raw pointers to the image bytes, the block and the palette, so the tests keep all
 * three alive until decoding is over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "outside/graphics/palette.h"
#include "outside/jpeg/jpeg.h"
#include "outside/jpeg/writers.h"
#include "tests/support/testsupport.h"

namespace {

constexpr PaletteEntry kBlack{0, 0, 0, 0}, kRed{255, 0, 0, 0}, kGreen{0, 255, 0, 0}, kBlue{0, 0, 255, 0},
    kWhite{255, 255, 255, 0};

// Four flat quadrants: red, green / blue, white.
JpegPicture Quadrants(int width, int height, bool progressive = false) {
    JpegPicture p;
    p.width = width;
    p.height = height;
    p.progressive = progressive;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The middle column and row belong to the right and bottom: at width 128, x = 63 is
            // left and x = 64 is right.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const PaletteEntry c = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            p.samples.insert(p.samples.end(), {c.r, c.g, c.b});
        }
    }
    return p;
}

// The order of the entries gives the numbers the tests expect: 0 is black, the background, and 1
// to 4 are red, green, blue and white.
Palette QuadrantPalette() {
    Palette palette(5);
    const PaletteEntry entries[] = {kBlack, kRed, kGreen, kBlue, kWhite};
    for (int i = 0; i < 5; ++i) palette.SetEntry(i, entries[i]);
    return palette;
}

struct Target {
    std::vector<uint8_t> pixels;
    int width, height;
    // The 0xEE filler is neither black (0) nor one of the quadrant colours (1 to 4), so a pixel
    // that was never written shows up.
    Target(int w, int h) : pixels(size_t(w) * h, 0xEE), width(w), height(h) {}
    uint8_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Keeps pointers into jpeg and into this Target without copying, so both must outlive the
    // decoding. A temporary jpeg will do when DecodeJpeg is called in the same expression.
    JpegQueue::Source SourceOf(const std::vector<uint8_t>& jpeg, const Palette* palette) {
        JpegQueue::Source s;
        s.data = jpeg.data();
        s.size = jpeg.size();
        s.destination = pixels.data();
        s.width = width;
        s.height = height;
        s.palette = palette;
        return s;
    }
};

TEST(Jpeg, DecodesToTheNearestPaletteEntries) {
    const Palette palette = QuadrantPalette();
    for (bool progressive : {false, true}) {
        const std::vector<uint8_t> jpeg = WriteJpeg(Quadrants(128, 128, progressive));
        ASSERT_FALSE(jpeg.empty());
        Target t(128, 128);
        ASSERT_TRUE(DecodeJpeg(t.SourceOf(jpeg, &palette)));
        // 32 and 96 are the centres of the 64-pixel quadrants, far from the edges where lossy
        // compression blends colours.
        EXPECT_EQ(t.At(32, 32), 1);
        EXPECT_EQ(t.At(96, 32), 2);
        EXPECT_EQ(t.At(32, 96), 3);
        EXPECT_EQ(t.At(96, 96), 4);
    }
}

TEST(Jpeg, WithoutAPaletteTheGreyLevelIsTheIndex) {
    JpegPicture grey;
    grey.width = grey.height = 16;
    grey.components = 1;
    grey.samples.assign(256, 100);
    Target t(16, 16);
    ASSERT_TRUE(DecodeJpeg(t.SourceOf(WriteJpeg(grey), nullptr)));
    // JPEG is lossy, so a flat grey of 100 may come back slightly off.
    EXPECT_NEAR(t.At(8, 8), 100, 2);
}

// Larger images are reduced until they fit; smaller ones sit top-left on
// black.
TEST(Jpeg, FitsTheImageIntoTheDestination) {
    const Palette palette = QuadrantPalette();
    Target reduced(128, 128);
    ASSERT_TRUE(DecodeJpeg(reduced.SourceOf(WriteJpeg(Quadrants(512, 400)), &palette)));
    // A quarter of 512 x 400 is 128 x 100, with the quadrants meeting at (64, 50): (30, 20) is red
    // and (100, 80) white.
    EXPECT_EQ(reduced.At(30, 20), 1);
    EXPECT_EQ(reduced.At(100, 80), 4);
    EXPECT_EQ(reduced.At(127, 127), 0);  // 512 x 400 / 4 is 128 x 100

    Target small(128, 128);
    ASSERT_TRUE(DecodeJpeg(small.SourceOf(WriteJpeg(Quadrants(64, 64)), &palette)));
    // At its own size the image ends at 64 and its quadrants meet at 32, so (48, 48) is white and
    // the next two points lie right of and below it.
    EXPECT_EQ(small.At(48, 48), 4);
    EXPECT_EQ(small.At(100, 10), 0);
    EXPECT_EQ(small.At(10, 100), 0);

    // Even an eighth of 1032 is 129, one column more than the block has, so the image is refused
    // and the fault logged.
    Target tooLarge(128, 128);
    vextest::LogCapture log;
    EXPECT_FALSE(DecodeJpeg(tooLarge.SourceOf(WriteJpeg(Quadrants(1032, 16)), &palette)));
    EXPECT_FALSE(log.With("ERROR: jpeg:").empty());
}

// Cut-off and structurally damaged images are refused; nothing is written
// beyond the destination (ASan) and the destination is left black. (A
// changed table value or entropy byte can still be a valid image: JPEG has
// no checksum.)
TEST(Jpeg, RefusesCutAndDamagedImages) {
    const Palette palette = QuadrantPalette();
    const std::vector<uint8_t> good = WriteJpeg(Quadrants(128, 128));
    std::vector<std::vector<uint8_t>> bad;
    // The cuts run from a single byte to a file that lacks just its two-byte end marker.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{20}, good.size() / 3, good.size() / 2, good.size() - 2})
        bad.emplace_back(good.begin(), good.begin() + long(cut));
    // Flipping all bits of bytes 0 and 3 breaks the first two markers, and flipping the last byte
    // breaks the end marker.
    for (size_t at : {size_t{0}, size_t{3}, good.size() - 1}) {
        std::vector<uint8_t> damaged = good;
        damaged[at] ^= 0xFF;
        bad.push_back(damaged);
    }
    for (uint8_t marker : {uint8_t{0xD9}, uint8_t{0xC0}}) {  // an end of image or a frame in the scan
        std::vector<uint8_t> damaged = good;
        damaged.insert(damaged.begin() + long(good.size() / 2), {0xFF, marker});
        bad.push_back(damaged);
    }
    bad.push_back(std::vector<uint8_t>(500, 0x5A));
    vextest::LogCapture log;
    for (const std::vector<uint8_t>& data : bad) {
        Target t(128, 128);
        EXPECT_FALSE(DecodeJpeg(t.SourceOf(data, &palette))) << data.size();
        // Target starts as 0xEE, so all zeros means the block was blacked out although decoding
        // failed.
        EXPECT_EQ(t.pixels, std::vector<uint8_t>(t.pixels.size(), 0)) << data.size();
    }
    // One log entry for each bad image: 6 cuts, 3 flipped bytes, 2 inserted markers and 1 block of
    // junk make 12.
    EXPECT_EQ(log.With("ERROR: jpeg:").size(), bad.size());
}

struct Record {
    std::vector<std::pair<int, bool>> calls;
};

TEST(JpegQueue, DecodesInOrderAndCallsBackOncePerSource) {
    const std::vector<uint8_t> jpeg = WriteJpeg(Quadrants(16, 16));
    const std::vector<uint8_t> junk(40, 1);
    Target a(16, 16), b(16, 16), c(16, 16);
    // Static, so that the callback can reach it without a capture; a lambda with captures would
    // not convert to a plain function pointer. It is cleared because it outlives a run of the
    // test.
    static Record record;
    record.calls.clear();
    auto source = [&](Target& t, const std::vector<uint8_t>& data, intptr_t tag) {
        JpegQueue::Source s = t.SourceOf(data, nullptr);
        s.callback = [](void* user, bool ok) { record.calls.push_back({int(reinterpret_cast<intptr_t>(user)), ok}); };
        // The tag travels as a pointer value and is never dereferenced; the callback turns it back
        // into a number.
        s.user = reinterpret_cast<void*>(tag);
        return s;
    };
    JpegQueue queue;
    ASSERT_TRUE(queue.AddSource(source(a, jpeg, 1)));
    ASSERT_TRUE(queue.AddSource(source(b, junk, 2)));
    ASSERT_TRUE(queue.AddSource(source(c, jpeg, 3)));
    EXPECT_FALSE(queue.AddSource(JpegQueue::Source{}));
    EXPECT_EQ(queue.Process(1, 0), 0);  // no budget: nothing starts
    // The first argument limits how many sources are taken. Junk counts as processed too, so the
    // result is 2 and the third source stays queued.
    EXPECT_EQ(queue.Process(2, 5000000), 2);
    EXPECT_TRUE(queue.Cancel(reinterpret_cast<void*>(3)));
    EXPECT_FALSE(queue.Cancel(reinterpret_cast<void*>(3)));
    EXPECT_EQ(queue.Process(5, 5000000), 0);
    // The refused source and the cancelled one never call back.
    EXPECT_EQ(record.calls, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}}));
}

TEST(JpegQueue, TheIndexedFormIsRemovedByItsIndex) {
    const std::vector<uint8_t> jpeg = WriteJpeg(Quadrants(16, 16));
    const Palette palette = QuadrantPalette();
    // The filler 9 lies outside the palette's indices 0 to 4, so an untouched block can be told
    // from a decoded one.
    std::vector<uint8_t> a(8 * 8, 9), b(8 * 8, 9), c(8 * 8, 9);
    static std::vector<std::pair<int, bool>> calls;
    calls.clear();
    auto done = [](int32_t index, void* user, bool ok) {
        calls.push_back({index, ok});
        EXPECT_EQ(user, &calls);
    };
    JpegQueue queue;
    ASSERT_TRUE(queue.Add(jpeg.data(), jpeg.size(), a.data(), 8, 8, &palette, 7, &calls, done));
    ASSERT_TRUE(queue.Add(jpeg.data(), jpeg.size(), b.data(), 8, 8, &palette, 8, &calls, done));
    ASSERT_TRUE(queue.Add(jpeg.data(), jpeg.size(), c.data(), 8, 8, &palette, 8, &calls, done));
    EXPECT_FALSE(queue.Add(nullptr, 0, a.data(), 8, 8, &palette, 9, &calls, done));
    // Two entries carry index 8 and one call removes both: the second call finds nothing, and
    // Process is left with index 7 alone.
    EXPECT_TRUE(queue.RemoveFromQueue(8));
    EXPECT_FALSE(queue.RemoveFromQueue(8));
    EXPECT_EQ(queue.Process(10, 5000000), 1);
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{7, true}}));
    // Decoded at half size into the 8 x 8 block: red top left, white bottom
    // right; the removed ones are untouched.
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[63], 4);
    EXPECT_EQ(b, std::vector<uint8_t>(64, 9));
}

}  // namespace
