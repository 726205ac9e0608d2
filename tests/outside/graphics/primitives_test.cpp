#include <gtest/gtest.h>

#include "outside/graphics/writers.h"
#include "tests/outside/graphics/gfxtest.h"

namespace {

using gfxtest::At;

// A 4 x 3 image whose index 0 marks its transparent corners.
const std::vector<uint8_t> kImage = {0, 11, 12, 0, 13, 14, 15, 16, 0, 17, 18, 0};

TEST(Primitives, ImageDrawsIndicesLeavingTheKeyedIndexOut) {
    MemoryBuffer b(6, 5, 8);
    b.Clear(99);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    EXPECT_EQ(s.primitives, PrimitiveManager::s_primitives8);
    s.primitives->Image(s, kImage.data(), 4, 3, kImageKeyed | 0, 1, 2);
    EXPECT_EQ(At(b, 1, 2), 99u);
    EXPECT_EQ(At(b, 2, 2), 11u);
    EXPECT_EQ(At(b, 4, 4), 99u);
    EXPECT_EQ(At(b, 1, 3), 13u);
    s.primitives->PlainImage(s, kImage.data(), 4, 3, 1, 2);
    EXPECT_EQ(At(b, 1, 2), 0u);
    s.primitives->Image(s, kImage.data(), 4, 3, 0, 0, 0);
    EXPECT_EQ(At(b, 0, 0), 0u) << "parameter 0 draws every pixel";
}

TEST(Primitives, ImageOnSixteenBitsConvertsThroughThePalette) {
    Palette palette = gfxtest::Ramp();
    MemoryBuffer b(4, 3, 16);
    b.Clear(0x0001);
    DrawingSurface s = DrawingSurface::Of(b, &palette);
    s.primitives->Image(s, kImage.data(), 4, 3, kImageKeyed | 0, 0, 0);
    const uint16_t* colors = palette.ColorData(b.Format());
    EXPECT_EQ(At(b, 0, 0), 0x0001u);
    EXPECT_EQ(At(b, 1, 0), colors[11]);
    EXPECT_EQ(At(b, 2, 2), colors[18]);
}

// Images hanging over each edge draw exactly their visible part.
TEST(Primitives, ImageIsClippedAtEveryEdge) {
    const struct {
        int x, y;
    } places[] = {{-2, 1}, {1, -2}, {4, 1}, {1, 4}, {-3, -2}, {5, 4}, {-4, 0}, {6, 0}, {-1000000, 5}, {3, 1000000}};
    for (const auto& at : places) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        MemoryBuffer b(6, 5, 8);
        b.Clear(99);
        DrawingSurface s = DrawingSurface::Of(b, nullptr);
        s.primitives->PlainImage(s, kImage.data(), 4, 3, at.x, at.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                int ix = x - at.x, iy = y - at.y;
                bool inside = ix >= 0 && ix < 4 && iy >= 0 && iy < 3;
                ASSERT_EQ(At(b, x, y), inside ? kImage[iy * 4 + ix] : 99u) << x << "," << y;
            }
    }
}

TEST(Primitives, UnusableSurfacesDrawNothing) {
    MemoryBuffer b(4, 4, 8);
    b.Clear(5);
    DrawingSurface s = DrawingSurface::Of(b, nullptr);
    DrawingSurface wrongDepth = s;
    wrongDepth.bytesPerPixel = 2;
    PrimitiveManager::s_primitives8->PlainImage(wrongDepth, kImage.data(), 4, 3, 0, 0);
    DrawingSurface shortPitch = s;
    shortPitch.pitch = 2;
    PrimitiveManager::s_primitives8->PlainImage(shortPitch, kImage.data(), 4, 3, 0, 0);
    s.primitives->PlainImage(s, nullptr, 4, 3, 0, 0);
    s.primitives->PlainImage(s, kImage.data(), -4, 3, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(At(b, x, y), 5u);
}

TEST(Primitives, RawImageRecordHoldsSizeParameterAndPixelOffset) {
    auto record = WriteRawImage(4, 3, kImageKeyed | 0, kImage);
    ASSERT_EQ(record.size(), kRawImageHeaderSize + kImage.size());
    auto word = [&](int i) { return record[i * 4] | record[i * 4 + 1] << 8 | record[i * 4 + 2] << 16; };
    EXPECT_EQ(word(kRawImageWidthWord), 4);
    EXPECT_EQ(word(kRawImageHeightWord), 3);
    EXPECT_EQ(word(kRawImageParamWord), kImageKeyed);
    EXPECT_EQ(word(kRawImagePixelWord), kRawImageHeaderSize);
    EXPECT_EQ(record[kRawImageHeaderSize + 1], 11);
}

TEST(PrimitiveManager, CreateAndDestroyBracketUse) {
    EXPECT_TRUE(PrimitiveManager::Create());
    EXPECT_TRUE(PrimitiveManager::Created());
    PrimitiveManager::Destroy();
    EXPECT_FALSE(PrimitiveManager::Created());
    EXPECT_NE(PrimitiveManager::s_primitives8, nullptr);
    EXPECT_NE(PrimitiveManager::s_primitives16, nullptr);
}

}  // namespace
