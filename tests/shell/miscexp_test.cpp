// The media exports: bitmaps, palettes, sounds, movies and music.
#include <gtest/gtest.h>

#include <memory>

#include "outside/graphics/graphics.h"
#include "outside/graphics/writers.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "shell/miscexp.h"
#include "shell/music.h"
#include "tests/shell/exptest.h"

namespace {

// The ids follow from the order of the Add calls in SetUp: resource n of an archive, counted from
// 0, gets base + 2n + 1. The palette is third in the archive at 5000, so n = 2 gives 5005. A
// resource added or moved there shifts the ids behind it.
constexpr int kImage = 5001;         // raw, 6 x 4, indices 1-24
constexpr int kOversized = 5003;     // raw, claims 100 x 100
constexpr int kPalette = 5005;       // 256 entries
constexpr int kShortPalette = 5007;  // 25 entries
constexpr int kSound = 5009;
constexpr int kNotASound = 5011;
constexpr int kTga = 12001;          // true colour, 8 x 6
constexpr int kCutTga = 12003;

nob::Blob Bytes(const std::vector<uint8_t>& bytes) {
    nob::Blob blob;
    blob.Append(bytes.data(), bytes.size());
    return blob;
}

nob::Blob Raw(int width, int height, const std::vector<uint8_t>& pixels) {
    nob::Blob blob = Bytes(WriteRawImage(width, height, 0, pixels));
    // SetRef takes a byte offset, so the word index is multiplied by 4. It turns the header's
    // pixel word into a reference to the bytes right behind the header, where the pixels start.
    blob.SetRef(4 * kRawImagePixelWord, kRawImageHeaderSize);
    return blob;
}

// Entries 0-31 differ in their 5-6-5 pixels too.
PaletteEntry Entry(int i) { return {uint8_t(8 * i), uint8_t(4 * i), uint8_t(255 - i), 0}; }

// Red wraps in the last column: 40 * 7 = 280 becomes 24, which still differs from the 0 to 240 of
// the other columns.
PaletteEntry TgaColour(int x, int y) { return {uint8_t(40 * x), uint8_t(40 * y), 200, 0}; }

class MediaExportsTest : public exptest::Fixture {
protected:
    void SetUp() override {
        exptest::Fixture::SetUp();
        nob::Archive art(5000);
        std::vector<uint8_t> indices;
        for (int i = 1; i <= 24; ++i) indices.push_back(uint8_t(i));
        art.Add(ResTypeCode("RAWI"), Raw(6, 4, indices));
        nob::Blob oversized = Raw(6, 4, indices);  // then claims more than it holds
        // The header claims 100 x 100 = 10000 pixels from here on, while the blob holds 24.
        oversized.SetU32(4 * kRawImageWidthWord, 100);
        oversized.SetU32(4 * kRawImageHeightWord, 100);
        art.Add(ResTypeCode("RAWI"), oversized);
        std::vector<PaletteEntry> entries;
        for (int i = 0; i < 256; ++i) entries.push_back(Entry(i));
        art.Add(ResTypeCode("PALT"), Bytes(WritePaletteData(entries)));
        art.Add(ResTypeCode("PALT"), Bytes(WritePaletteData(std::vector<PaletteEntry>(entries.begin(), entries.begin() + 25))));
        art.Add(ResTypeCode("SND "), Bytes(WriteSoundData(11025, 16, std::vector<int16_t>(441, 1000), 0)));
        art.Add(ResTypeCode("SND "), Bytes(std::vector<uint8_t>(10, 1)));
        // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
        // TearDown, where resetting an empty primary_ does nothing.
        ASSERT_EQ(Mount(Write("art.nob", art)), RES_OK);

        nob::Archive pictures(12000);
        TgaPicture tga;
        tga.width = 8;
        tga.height = 6;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) tga.colours.push_back(TgaColour(x, y));
        const std::vector<uint8_t> file = WriteTGA(tga);
        pictures.Add(ResTypeCode("TGA "), Bytes(file));
        // Sixty bytes leave 42 behind TGA's 18-byte header, less than one byte for each of the 48
        // pixels: the header is whole, the picture is not.
        pictures.Add(ResTypeCode("TGA "), Bytes(std::vector<uint8_t>(file.begin(), file.begin() + 60)));
        ASSERT_EQ(Mount(Write("pictures.nob", pictures)), RES_OK);

        primary_ = std::make_unique<PrimaryBuffer>(64, 48, 16, false, true);
        // The primary gets the colours that IndexColour computes, so a drawn index can be checked
        // as a packed 5-6-5 pixel.
        for (int i = 0; i < 256; ++i) palette_.SetEntry(i, Entry(i));
        primary_->SetPalette(&palette_);
        // White marks pixels that no draw has reached. No image colour packs to it: indices 1-24
        // have a red of at most 192, and the TGA's blue is 200.
        target_.Clear(0xFFFF);
    }
    void TearDown() override {
        primary_.reset();
        exptest::Fixture::TearDown();
    }

    uint16_t Pixel(int x, int y) {
        // The target has 16 bits a pixel, so one uint16_t is one pixel and rows lie Width()
        // elements apart. The value is copied before Finish ends the access to the memory.
        const auto* pixels = static_cast<const uint16_t*>(target_.GetMemoryPtr(false, false));
        const uint16_t p = pixels[y * target_.Width() + x];
        target_.Finish();
        return p;
    }
    static uint16_t Colour(const PaletteEntry& e) { return PackPixel(kFormat565, e.r, e.g, e.b); }
    static uint16_t IndexColour(int index) { return Colour(Entry(index)); }
    // The all-zero source rectangle stands for the whole image, and the default key of -1 leaves
    // no pixel out.
    DrawBitmapByIDRecord Order(int id, RECT destination, int key = -1) {
        return {id, &target_, {0, 0, 0, 0}, destination, key, false};
    }

    // Declared before primary_, which is given its address, so that the palette is destroyed after
    // the buffer.
    Palette palette_;
    std::unique_ptr<PrimaryBuffer> primary_;
    MemoryBuffer target_{32, 32, 16};
};

TEST_F(MediaExportsTest, AnAllZeroSourceDrawsTheWholeImage) {
    ASSERT_TRUE(MiscellaneousDrawBitmapByID(Order(kImage, {10, 10, 16, 14})));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(10 + x, 10 + y), IndexColour(1 + x + 6 * y)) << x << "," << y;
    // Right and bottom of the destination are exclusive: x runs from 10 to 15 and y from 10 to 13.
    // These three pixels lie just outside on the left, right and bottom.
    EXPECT_EQ(Pixel(9, 10), 0xFFFF);
    EXPECT_EQ(Pixel(16, 13), 0xFFFF);
    EXPECT_EQ(Pixel(10, 14), 0xFFFF);
}

TEST_F(MediaExportsTest, ASmallerDestinationCropsTheImage) {
    ASSERT_TRUE(MiscellaneousDrawBitmapByID(Order(kImage, {0, 0, 3, 2})));
    // Cropping keeps the scale, so (2, 1) shows source pixel (2, 1), index 9. Shrinking 6 x 4 to 3
    // x 2 would have brought index 17 from about (4, 2).
    EXPECT_EQ(Pixel(2, 1), IndexColour(1 + 2 + 6));
    EXPECT_EQ(Pixel(3, 0), 0xFFFF);
    EXPECT_EQ(Pixel(0, 2), 0xFFFF);
}

TEST_F(MediaExportsTest, TheColourKeyLeavesItsPixelsOut) {
    // The key is a packed pixel of the target's format, not a palette index. Index 1 occurs just
    // once in the image, at (0, 0).
    ASSERT_TRUE(MiscellaneousDrawBitmapByID(Order(kImage, {0, 0, 6, 4}, IndexColour(1))));
    EXPECT_EQ(Pixel(0, 0), 0xFFFF);
    EXPECT_EQ(Pixel(1, 0), IndexColour(2));
}

TEST_F(MediaExportsTest, TgaImagesDrawWithoutAPrimaryPalette) {
    ASSERT_TRUE(MiscellaneousDrawBitmapByID(Order(kTga, {0, 0, 8, 6})));
    EXPECT_EQ(Pixel(3, 2), Colour(TgaColour(3, 2)));
    EXPECT_EQ(Pixel(8, 0), 0xFFFF);
    // The TGA brings its own colours and still draws after this; the raw image holds indices,
    // which mean nothing without a palette.
    primary_.reset();
    EXPECT_TRUE(MiscellaneousDrawBitmapByID(Order(kTga, {0, 0, 8, 6})));
    EXPECT_FALSE(MiscellaneousDrawBitmapByID(Order(kImage, {0, 0, 6, 4})));  // raw images need the primary
}

// Sizes that do not fit the resource refuse the image (and nothing is read
// beyond it: ASan).
TEST_F(MediaExportsTest, ImagesLargerThanTheirResourceAreRefused) {
    EXPECT_FALSE(MiscellaneousDrawBitmapByID(Order(kOversized, {0, 0, 32, 32})));
    EXPECT_FALSE(MiscellaneousDrawBitmapByID(Order(kCutTga, {0, 0, 32, 32})));
    EXPECT_EQ(MiscellaneousLoadBitmap(kOversized), nullptr);
    EXPECT_EQ(MiscellaneousCreateShadowMap(kOversized), nullptr);
    EXPECT_EQ(MiscellaneousCreateShadowMap(kCutTga), nullptr);
    EXPECT_FALSE(MiscellaneousDrawBitmapByID(Order(5999, {0, 0, 32, 32})));  // no such resource
    // The corner where the three refused draws would have started is untouched.
    EXPECT_EQ(Pixel(0, 0), 0xFFFF);
    EXPECT_TRUE(Logged("ERROR: bitmap 5003 is not an image"));
}

TEST_F(MediaExportsTest, BitmapsAndShadowMapsHaveTheImagesSize) {
    std::unique_ptr<MemoryBuffer> bitmap(MiscellaneousLoadBitmap(kImage));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Bits(), 8);
    const auto* indices = static_cast<const uint8_t*>(bitmap->GetMemoryPtr(false, false));
    // Row 1, column 2 of the 6-wide image holds 1 + 2 + 6 = 9: the bitmap keeps the palette
    // indices instead of turning them into colours.
    EXPECT_EQ(indices[6 + 2], 9);
    bitmap->Finish();
    // A shadow map has 16 bits a pixel whether its source holds 8-bit indices or true colour.
    for (auto [id, width, height] : {std::tuple{kImage, 6, 4}, std::tuple{kTga, 8, 6}}) {
        std::unique_ptr<MemoryBuffer> shadow(MiscellaneousCreateShadowMap(id));
        ASSERT_NE(shadow, nullptr) << id;
        EXPECT_EQ(shadow->Width(), width);
        EXPECT_EQ(shadow->Height(), height);
        EXPECT_EQ(shadow->Bits(), 16);
    }
}

TEST_F(MediaExportsTest, DrawBitmapBlitsTheBufferAndResetsTheBlitMode) {
    MemoryBuffer image(2, 2, 16);
    image.Clear(IndexColour(7));
    ASSERT_TRUE(MiscellaneousDrawBitmap({&image, &target_, {0, 0, 2, 2}, {4, 4, 6, 6}, -1, true}));
    // The order's last field is true, yet the caller's buffer is left with blit mode 0, so a later
    // blit from it does not inherit a mode.
    EXPECT_EQ(image.blitMode, 0);
    EXPECT_EQ(Pixel(5, 5), IndexColour(7));
    EXPECT_FALSE(MiscellaneousDrawBitmap({nullptr, &target_, {}, {}, -1, false}));
}

TEST_F(MediaExportsTest, PalettesTakeThePrimarysFormat) {
    // The caller owns the palette and gives it back through Palette::Destroy, hence the deleter.
    // unique_ptr does not call it for a null pointer.
    std::unique_ptr<Palette, void (*)(Palette*)> palette(MiscellaneousLoadPaletteByID(kPalette), Palette::Destroy);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Format(), Buffer::CheckFormat());
    EXPECT_EQ(palette->GetEntry(7), Entry(7));
    EXPECT_EQ(MiscellaneousLoadPaletteByID(kShortPalette), nullptr);
    EXPECT_EQ(MiscellaneousLoadPaletteByID(0), nullptr);
    // Loading takes the format from the primary, so the same valid resource gives null once the
    // primary is gone.
    primary_.reset();
    EXPECT_EQ(MiscellaneousLoadPaletteByID(kPalette), nullptr);
}

// The sound has its own samples: it outlives the resource, and the
// record's sound field (the sound instances' shared sound) is left alone.
TEST_F(MediaExportsTest, ASoundOutlivesItsResource) {
    auto* record = static_cast<Sound_Data*>(ResLoad(kSound));
    ASSERT_NE(record, nullptr);
    Sound* sound = MiscellaneousLoadSoundByID(kSound);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(record->sound, nullptr);
    EXPECT_EQ(ResRefCount(kSound), 1);  // only this test's reference is left
    // This drops the last reference and the block goes with it, so Start below has to manage with
    // the sound's own samples.
    ResFree(record);
    EXPECT_EQ(ResGetBlock(kSound), nullptr);
    EXPECT_TRUE(sound->Start(true, false));
    Sound::DestroySound(sound);

    EXPECT_EQ(MiscellaneousLoadSoundByID(kNotASound), nullptr);
    EXPECT_EQ(MiscellaneousLoadSoundByID(0), nullptr);
    // A refused load gives its reference back; otherwise the count would stay at 1 and the block
    // would be kept.
    EXPECT_EQ(ResRefCount(kNotASound), 0);
    EXPECT_TRUE(Logged("ERROR: sound resource 5011 is not sound data"));
}

TEST_F(MediaExportsTest, MoviesStartOnlyWhenTheSettingsShowThem) {
    SystemSettings::SetShowMovieAnimations(0);
    // The call returns false with either setting, so the log line is what tells a skipped movie
    // from an attempted one.
    EXPECT_FALSE(MiscellaneousMovieInit(nullptr, "intro.avi", 0, 0, 640, 480));
    EXPECT_FALSE(Has("Movie_Init"));
    SystemSettings::SetShowMovieAnimations(1);
    EXPECT_FALSE(MiscellaneousMovieInit(nullptr, "intro.avi", 0, 0, 640, 480));  // this build plays none
    EXPECT_TRUE(Has("Movie_Init"));
}

class MusicExportsTest : public exptest::Fixture {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
    void TearDown() override {
        // Stops the music before the base fixture goes down, also when a failed check has left a
        // song playing.
        MiscellaneousMusicStop();
        exptest::Fixture::TearDown();
    }
};

TEST_F(MusicExportsTest, AVolumeBelowOneStopsTheMusicAndStartsNone) {
    EXPECT_EQ(MiscellaneousMusicPlay("song01.mds", 50), 1);
    EXPECT_FALSE(MusicStream::BufferLengths().empty());
    // Volume 0 is more than silence: the playing stream is ended, its buffers are gone and the
    // result is 0, the same as for a missing file.
    EXPECT_EQ(MiscellaneousMusicPlay("song01.mds", 0), 0);
    EXPECT_TRUE(MusicStream::BufferLengths().empty());
    EXPECT_EQ(MiscellaneousMusicPlay("nosuchsong.mds", 50), 0);
    EXPECT_TRUE(Logged("WARNING: music file nosuchsong.mds not found"));
}

}  // namespace
