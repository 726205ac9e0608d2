/*
 * Checks how texture images are brought into the form the rasteriser draws from, how the triangle
 * fillers for an image are chosen, and how a plane and its palette are read from files. Images are
 * built by hand from engine allocations and freed by a matching helper, because preparation
 * changes them in place and may attach a converted palette. Preparation depends on the engine's
 * primary display, and filler choice on a device attached to the context with software primitives
 * switched on, so the tests set these up first.
 */
#include "engine/material.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/alloc.h"
#include "engine/search.h"
#include "raster/fillers.h"
#include "tests/engine/rcfixture.h"
#include "tests/support/testsupport.h"

namespace {

using enginetest::ContextTest;
using enginetest::MemoryDevice;

// An image of the engine's own allocation, with its pixel block.
TextureImage* MakeImage(uint32_t format, int width, int height, int texelBytes) {
    // Image, pixel record and pixel data are three separate engine allocations, which FreeImage
    // releases one by one. Rows are packed, and texels start at zero, so a test writes only those
    // it cares about.
    auto* image = EngineNewRecord<TextureImage>();
    auto* pixels = EngineNewRecord<TexturePixels>();
    image->format = format;
    image->width = width;
    image->height = height;
    image->rowSize = width * texelBytes;
    image->pixels = pixels;
    image->references = 1;
    pixels->data = static_cast<uint8_t*>(EngineMallocZeroed(size_t(width) * height, texelBytes));
    return image;
}

void FreeImage(TextureImage* image) {
    // A palette may have been attached by a test or by the file reader. It is released with its
    // converted colours before the pixel record that points to it.
    if (TexturePalette* palette = image->pixels->palette) {
        EngineFree(palette->converted);
        EngineFree(palette->entries);
        EngineFree(palette);
    }
    EngineFree(image->pixels->data);
    EngineFree(image->pixels);
    EngineFree(image);
}

class Materials : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        display_ = std::make_unique<MemoryDevice>(engine_, kPixelTrueColour, 8, 8);
        // Preparation takes the pixel format from here; without a primary display it is refused.
        engine_->primaryDisplay = display_->device.state;
    }
    void TearDown() override {
        // The device was built on the engine, so it goes before the base fixture takes the engine
        // down.
        display_.reset();
        ContextTest::TearDown();
    }

    std::unique_ptr<MemoryDevice> display_;
};

// A Material field that is moved or widened changes one of these numbers.
TEST_F(Materials, RecordLayout) {
    EXPECT_EQ(sizeof(Material), 32u);
    EXPECT_EQ(offsetof(Material, colour), 4u);
    EXPECT_EQ(offsetof(Material, ambient), 12u);
    EXPECT_EQ(offsetof(Material, rampSize), 20u);
}

TEST_F(Materials, TrueColourTexelsShareOnePaletteOfTheEngine) {
    TextureImage* first = MakeImage(0, 8, 4, 4);
    // 24 colours, each used on a row's worth of texels in turn.
    for (int i = 0; i < 32; ++i) {
        uint8_t* t = first->pixels->data + 4 * i;
        int c = i % 24;
        // The fourth byte is 99 here but stays 0 in the second image, which still finds the same
        // 24 colours. Only three bytes count as the colour.
        t[0] = uint8_t(10 * c), t[1] = uint8_t(255 - c), t[2] = 7, t[3] = 99;
    }
    auto* material = EngineNewRecord<Material>();
    material->image.set(first);
    ASSERT_EQ(EngineSystemPrepareMaterial(engine_, material), kStatusOk);
    EXPECT_EQ(engine_->texturePaletteCount, 24);
    EXPECT_EQ(first->engine, engine_);
    EXPECT_EQ(first->format & kImageKindMask, 2u);
    // Texels shrink in place from four bytes to one index each, so a row of 8 goes from 32 bytes
    // to 8.
    EXPECT_EQ(first->rowSize, 8);
    // Colours take palette places in the order they are first met, and texels 24 to 31 repeat the
    // first eight.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(first->pixels->data[i], i % 24) << i;
    EXPECT_EQ(engine_->texturePalette[5].peRed, 50);
    EXPECT_EQ(engine_->texturePalette[5].peGreen, 250);

    // A second image reuses the shared colours and adds the new ones, up to
    // 256; after that new colours take index 0.
    TextureImage* second = MakeImage(0, 16, 16, 4);
    for (int i = 0; i < 256; ++i) {
        uint8_t* t = second->pixels->data + 4 * i;
        if (i < 24) {
            t[0] = uint8_t(10 * i), t[1] = uint8_t(255 - i), t[2] = 7;
        } else {
            // 232 new colours, which fill the palette exactly: 24 + 232 = 256. Their blue of 200
            // keeps them apart from the first set, whose blue is 7.
            t[0] = uint8_t(i), t[1] = 0, t[2] = 200;
        }
    }
    ASSERT_EQ(TextureImagePrepare(engine_, second), kStatusOk);
    EXPECT_EQ(engine_->texturePaletteCount, 256);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(second->pixels->data[i], i);
    EXPECT_EQ(second->pixels->data[24], 24);
    EXPECT_EQ(second->pixels->data[255], 255);
    TextureImage* third = MakeImage(0, 16, 16, 4);
    third->pixels->data[0] = 1, third->pixels->data[1] = 2, third->pixels->data[2] = 3;  // the 257th colour
    ASSERT_EQ(TextureImagePrepare(engine_, third), kStatusOk);
    // A full palette isn't searched for a near colour, and the image is still accepted.
    EXPECT_EQ(third->pixels->data[0], 0);
    EXPECT_EQ(engine_->texturePaletteCount, 256);

    // The material is released first; the image has a reference of its own from MakeImage and is
    // still there to be freed by hand.
    MaterialFree(material);
    FreeImage(first);
    FreeImage(second);
    FreeImage(third);
}

TEST_F(Materials, IndexAndAlphaBecomeAKeyedIndexImage) {
    TextureImage* image = MakeImage(kImageIndexAlpha, 4, 2, 2);
    // Pairs of index and alpha. An alpha of 128 or more keeps the index, anything lower becomes
    // index 0: 6 with 128 stays, 7 with 127 goes.
    const uint8_t texels[] = {5, 255, 6, 128, 7, 127, 8, 0, 9, 200, 10, 10, 11, 129, 12, 255};
    std::memcpy(image->pixels->data, texels, sizeof texels);
    ASSERT_EQ(TextureImagePrepare(engine_, image), kStatusOk);
    EXPECT_EQ(image->format, 2u | kImageKeyed);
    EXPECT_EQ(image->rowSize, 8);  // the stride stays
    const uint8_t want[] = {5, 6, 0, 0, 9, 0, 11, 12};
    EXPECT_EQ(std::memcmp(image->pixels->data, want, sizeof want), 0);
    FreeImage(image);
}

TEST_F(Materials, PalettesBecomeDevicePixelsOnce) {
    TextureImage* image = MakeImage(2, 16, 16, 1);
    auto* palette = EngineNewRecord<TexturePalette>();
    palette->count = 2;
    palette->entries = static_cast<uint8_t*>(EngineMalloc(8));
    const uint8_t entries[] = {255, 0, 0, 0, 0x84, 0x82, 0x81, 0};
    std::memcpy(palette->entries, entries, 8);
    image->pixels->palette = palette;
    ASSERT_EQ(TextureImagePrepare(engine_, image), kStatusOk);
    const auto* pixels = static_cast<const uint16_t*>(palette->converted);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xF800);
    // In 5-6-5 bits this is 16, 32 and 16, or 0x8410.
    EXPECT_EQ(pixels[1], (0x84 >> 3) << 11 | (0x82 >> 2) << 5 | (0x81 >> 3));
    // The converted table has 256 places whatever the palette's count, and those past the count
    // are zero.
    EXPECT_EQ(pixels[255], 0);
    ASSERT_EQ(TextureImagePrepare(engine_, image), kStatusOk);
    // The same pointer after a second call shows that the existing conversion is kept, not built
    // again.
    EXPECT_EQ(palette->converted, pixels);
    FreeImage(image);
}

TEST_F(Materials, UnknownKindsAndBadSizesAreRefused) {
    TextureImage* odd = MakeImage(7, 16, 16, 1);
    EXPECT_EQ(TextureImagePrepare(engine_, odd), kStatusUnsupported);
    // A refused image is not tied to the engine.
    EXPECT_EQ(odd->engine, nullptr);
    TextureImage* shortRows = MakeImage(0, 16, 16, 4);
    // 16 texels of four bytes need 64 bytes a row, so 16 is too short.
    shortRows->rowSize = 16;
    EXPECT_EQ(TextureImagePrepare(engine_, shortRows), kStatusUnsupported);
    engine_->primaryDisplay = nullptr;
    EXPECT_EQ(TextureImagePrepare(engine_, odd), kStatusUnsupported);
    FreeImage(odd);
    FreeImage(shortRows);
}

TEST_F(Materials, AnAlphaOfZeroIsTakenAsOne) {
    // This material has no image, which preparation accepts.
    auto* material = EngineNewRecord<Material>();
    material->deviceState.set(EngineNewRecord<MaterialDeviceState>());
    ASSERT_EQ(EngineSystemPrepareMaterial(engine_, material), kStatusOk);
    EXPECT_EQ(material->deviceState->alpha, 1.0f);
    MaterialFree(material);
}

// One image and the fillers expected for it. A refused case expects null for both fillers.
struct SelectCase {
    int pixelClass;
    int width, height;
    bool keyed;
    uint32_t options;
    EngineStatus status;
    TriangleFiller unlit;
    TriangleFiller lit;
};

class Selection : public ContextTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(Selection, PicksTheFillersForTheImage) {
    const SelectCase& c = GetParam();
    MemoryDevice device(engine_, c.pixelClass, 8, 8);
    ASSERT_EQ(RenderContextAttachDevice(context_, &device.device), kStatusOk);
    // Without this the image would only be recorded and no filler chosen.
    ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
    context_->renderOptions |= c.options;
    TextureImage image{};
    image.width = c.width;
    image.height = c.height;
    image.format = 2 | (c.keyed ? kImageKeyed : 0);
    EXPECT_EQ(RenderContextSelectTexture(context_, 1, &image), c.status);
    EXPECT_EQ(context_->unlitFiller, c.unlit);
    EXPECT_EQ(context_->litFiller, c.lit);
    if (c.status == kStatusOk) {
        EXPECT_EQ(context_->currentTexture, &image);
        EXPECT_TRUE(context_->flags & kContextTextureCurrent);
        EXPECT_EQ(context_->currentTextureWidth, c.width);
    } else {
        // Refused: nothing current, so the same image is looked at again.
        EXPECT_EQ(context_->currentTexture, nullptr);
        EXPECT_FALSE(context_->flags & kContextTextureCurrent);
        // Had the refused image been remembered as current, this second call could have returned
        // OK without looking at it.
        EXPECT_EQ(RenderContextSelectTexture(context_, 1, &image), c.status);
    }
    // The image lives on this test's stack, so the context must let go of it before the test ends.
    context_->currentTexture = nullptr;
}

// Sizes are matched one by one, not by shape: 256x64 has a filler, but 64x16 with the same 4:1
// ratio does not. A dithered image uses one filler for both lit and unlit triangles.
INSTANTIATE_TEST_SUITE_P(
    Images, Selection,
    ::testing::Values(
        SelectCase{kPixelTrueColour, 64, 64, true, 0, kStatusOk, TexTri16UnlitKeyed64x64, TexTri16LitKeyed64x64},
        SelectCase{kPixelTrueColour, 64, 32, true, 0, kStatusOk, TexTri16UnlitKeyed64x32, TexTri16LitKeyed64x32},
        SelectCase{kPixelTrueColour, 256, 64, false, 0, kStatusOk, TexTri16UnlitOpaque256x64,
                   TexTri16LitOpaque256x64},
        SelectCase{kPixelIndexed, 16, 16, false, 0, kStatusOk, TexTri8UnlitOpaque16x16, TexTri8LitOpaque16x16},
        SelectCase{kPixelIndexed, 128, 128, false, kOptionDither, kStatusOk, TexTri8Dither128x128,
                   TexTri8Dither128x128},
        // Dither is for unkeyed square images only.
        SelectCase{kPixelIndexed, 512, 512, true, kOptionDither, kStatusOk, TexTri8UnlitKeyed512x512,
                   TexTri8LitKeyed512x512},
        SelectCase{kPixelIndexed, 128, 64, false, kOptionDither, kStatusOk, TexTri8UnlitOpaque128x64,
                   TexTri8LitOpaque128x64},
        SelectCase{kPixelIndexed, 48, 48, false, 0, kStatusUnsupported, nullptr, nullptr},
        SelectCase{kPixelTrueColour, 64, 16, false, 0, kStatusUnsupported, nullptr, nullptr},
        SelectCase{kPixelIndexed, 256, 32, false, 0, kStatusUnsupported, nullptr, nullptr}));

TEST_F(ContextTest, ARefusedImageLeavesNoFillerOfTheOneBefore) {
    MemoryDevice device(engine_, kPixelTrueColour, 8, 8);
    ASSERT_EQ(RenderContextAttachDevice(context_, &device.device), kStatusOk);
    ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
    TextureImage good{}, bad{};
    good.width = good.height = 64;
    bad.width = 64, bad.height = 48;
    ASSERT_EQ(RenderContextSelectTexture(context_, 1, &good), kStatusOk);
    EXPECT_EQ(RenderContextSelectTexture(context_, 1, &bad), kStatusUnsupported);
    EXPECT_EQ(context_->unlitFiller, nullptr);
    EXPECT_EQ(context_->litFiller, nullptr);
    // Both outputs start with wrong values, so the checks prove that they are written even when
    // there is no texture.
    int has = 1;
    TextureImage* current = &good;
    RenderContextGetTexture(context_, &has, &current);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(current, nullptr);
    // The current image with on = 0 stays current; another with on = 0 goes.
    ASSERT_EQ(RenderContextSelectTexture(context_, 1, &good), kStatusOk);
    EXPECT_EQ(RenderContextSelectTexture(context_, 0, &good), kStatusOk);
    EXPECT_EQ(context_->currentTexture, &good);
    // The size that was refused above passes here, because with on = 0 no filler is looked for.
    EXPECT_EQ(RenderContextSelectTexture(context_, 0, &bad), kStatusOk);
    EXPECT_EQ(context_->currentTexture, nullptr);
    EXPECT_FALSE(context_->flags & kContextTextureCurrent);
}

TEST_F(ContextTest, WithoutSoftwarePrimitivesTheImageIsOnlyRecorded) {
    TextureImage image{};
    image.width = 48, image.height = 48;
    // 48x48 has no filler, yet it is accepted since none is needed.
    EXPECT_EQ(RenderContextSelectTexture(context_, 1, &image), kStatusOk);
    EXPECT_EQ(context_->currentTexture, &image);
    EXPECT_FALSE(context_->flags & kContextTextureCurrent);
    context_->currentTexture = nullptr;
}

TEST(TextureExpand, EveryTexelThroughThePalette) {
    // Rows are 3 texels wide but 4 bytes apart, so the 9 at the end of each row is padding. The 9
    // at offset 6 is a real texel and must come out as palette[9].
    uint8_t data[] = {0, 1, 2, 9, 3, 0, 9, 9};
    TexturePixels pixels{data, nullptr, nullptr};
    TextureImage image{};
    image.width = 3, image.height = 2, image.rowSize = 4;
    image.pixels = &pixels;
    uint32_t palette[256] = {};
    // Every index gives a different colour, so a texel looked up wrongly can't pass by chance.
    for (int i = 0; i < 256; ++i) palette[i] = 0x01000000u * uint32_t(i) + 7;
    uint32_t out[6] = {};
    ASSERT_EQ(TextureImageExpandThroughPalette(&image, palette, out), kStatusOk);
    const uint32_t want[] = {palette[0], palette[1], palette[2], palette[3], palette[0], palette[9]};
    EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
}

}  // namespace

namespace {

// The two planes of a two-plane image file, then the palette's name; and a
// palette file (entry count - 1, then 4-byte entries).
void WriteTwoPlanes(const std::string& file, int width, int height, int rowsWritten, const char* paletteName) {
    // The first plane holds 0xEE, a value that the second plane of these small images doesn't
    // reach, so reading the wrong plane shows at once. Writing fewer rows than the height cuts the
    // second plane short.
    std::FILE* f = std::fopen(file.c_str(), "wb");
    for (int i = 0; i < width * height; ++i) std::fputc(0xEE, f);  // the 8-bit display's plane
    for (int i = 0; i < width * rowsWritten; ++i) std::fputc(i & 0xFF, f);
    // The line break and the space before the name are deliberate: the reader has to skip them to
    // get "sky.pal".
    if (paletteName) std::fprintf(f, "\n %s\n", paletteName);
    std::fclose(f);
}

// Storing the count less one lets a single byte cover 1 to 256. The number of entries written is
// separate, so a file can promise more than it holds.
void WritePalette(const std::string& file, int count, int entriesWritten) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputc(count - 1, f);
    for (int i = 0; i < entriesWritten; ++i) {
        const uint8_t entry[4] = {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0};
        std::fwrite(entry, 1, 4, f);
    }
    std::fclose(f);
}

class TwoPlanes : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // The image file gives only the palette's name, and this path leads the reader to the
        // temporary directory.
        ASSERT_EQ(SearchPathCreate(engine_, dir_.path().c_str(), 0, &path_), kStatusOk);
        // 8 x 4 one-byte texels, matching the planes that the tests write.
        image_ = MakeImage(2, 8, 4, 1);
    }
    void TearDown() override {
        FreeImage(image_);
        SearchPathDestroy(path_);
        ContextTest::TearDown();
    }
    // Opens the file afresh on each call, so reading starts at the first plane. The reader leaves
    // the stream open, and it is closed here whether or not the read succeeded.
    EngineStatus Read() {
        std::FILE* f = std::fopen(dir_.file("sky.img").c_str(), "rb");
        EngineStatus status = TextureImageReadPlaneAndPalette(path_, f, image_);
        std::fclose(f);
        return status;
    }

    vextest::TempDir dir_;
    SearchPath* path_ = nullptr;
    TextureImage* image_ = nullptr;
};

TEST_F(TwoPlanes, TheSecondPlaneAndItsPalette) {
    WriteTwoPlanes(dir_.file("sky.img"), 8, 4, 4, "sky.pal");
    WritePalette(dir_.file("sky.pal"), 3, 3);
    ASSERT_EQ(Read(), kStatusOk);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(image_->pixels->data[i], i) << i;
    const TexturePalette* palette = image_->pixels->palette;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->count, 3);
    EXPECT_STREQ(palette->fileName, "sky.pal");
    // Entry 2 was written as 2, 4, 6, 0, so its third byte is 6.
    EXPECT_EQ(palette->entries[4 * 2 + 2], 6);
    EXPECT_EQ(palette->entries[4 * 2 + 3], 0);
    // The file has three entries, but the palette has room for 256. Those from index 3 onwards
    // carry 128 in the fourth byte, while entries that were read keep the file's 0.
    EXPECT_EQ(palette->entries[4 * 3 + 3], 128);
    EXPECT_EQ(palette->entries[4 * 255 + 3], 128);
    // Read again: the new palette replaces the old one.
    ASSERT_EQ(Read(), kStatusOk);
    EXPECT_NE(image_->pixels->palette, nullptr);
}

TEST_F(TwoPlanes, ShortOrMissingPartsAreRefused) {
    struct Case {
        int rows;
        const char* name;
        int count, entries;
        EngineStatus status;
    };
    // In order: a second plane of 24 bytes instead of 32, a full plane with no palette name after
    // it, a name with no file behind it, and a palette one entry short of its 256. The first two
    // share a status.
    for (Case c : {Case{3, nullptr, 3, 3, kStatusImagePlaneShort}, Case{4, nullptr, 3, 3, kStatusImagePlaneShort},
                   Case{4, "none.pal", 3, 3, kStatusImageNotFound}, Case{4, "sky.pal", 256, 255, kStatusPlaneSkipFailed}}) {
        WriteTwoPlanes(dir_.file("sky.img"), 8, 4, c.rows, c.name);
        WritePalette(dir_.file("sky.pal"), c.count, c.entries);
        EXPECT_EQ(Read(), c.status) << c.rows << " " << (c.name ? c.name : "none");
        // No failure leaves a half-read palette on the image, so the next case starts clean.
        EXPECT_EQ(image_->pixels->palette, nullptr);
    }
}

}  // namespace
