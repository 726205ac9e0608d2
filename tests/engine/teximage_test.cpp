// Texture image files: native one- and two-plane images, raw .bin images,
// TGA pictures through the loader, and material files.
#include <cstring>

#include "engine/display.h"
#include "engine/material.h"
#include "engine/teximage.h"
#include "outside/graphics/writers.h"
#include "tests/engine/terrfixture.h"

namespace enginetest {
namespace {

using terrwriter::NativeImage;

// Writes image files with known texels, loads them through TextureImageLoad and checks the
// resulting format, size, pixels and references. The file name's extension chooses the reader, and
// the primary display decides which plane of a two-plane image is read. A test that needs a
// display therefore calls Display before Load, and one that reads the second plane saves its
// palette first.
class TextureImages : public TerrainFiles {
protected:
    void TearDown() override {
        // The engine points at display_, a member of this fixture, so the pointer is cleared
        // before the fixture goes.
        engine_->primaryDisplay = nullptr;
        TerrainFiles::TearDown();
    }
    void Display(int bitsPerPixel) {
        display_.bitsPerPixel = bitsPerPixel;
        engine_->primaryDisplay = &display_;
    }
    // A width x height one-byte image whose texel i is i.
    static NativeImage Native(uint32_t format, int width, int height) {
        // The second width is the row size: one byte per texel and no padding.
        NativeImage n{format, width, height, width, {}, {}, {}};
        for (int i = 0; i < width * height; ++i) n.plane1.push_back(uint8_t(i));
        return n;
    }
    static NativeImage TwoPlanes(uint32_t format, int width, int height) {
        NativeImage n = Native(format, width, height);
        // The loop header copies plane 1 into plane 2, and the body then inverts the copy. Texel 1
        // is thus 1 in the first plane and 254 in the second, which tells a test which plane was
        // loaded.
        for (uint8_t& v : n.plane2 = n.plane1) v = uint8_t(255 - v);
        n.paletteName = "own.pal";
        return n;
    }
    EngineStatus Load(const std::string& name, const std::vector<uint8_t>& bytes, TextureImage** image) {
        Save(name, bytes);
        return TextureImageLoad(path_, name.c_str(), image);
    }
    void SavePalette(int entries) { Save("own.pal", terrwriter::WritePalette(Greys(entries))); }

    DisplayState display_{};
};

// The word stored in the file and the display go in; the word expected after loading and whether a
// palette comes with it are the results to check.
struct FormatCase {
    const char* name;
    uint32_t stored;
    int display;  // bits per pixel of the primary display; 0: none
    uint32_t format;
    bool palette;
};

class NativeFormat : public TextureImages, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(NativeFormat, NormalisesTheFormatWord) {
    const FormatCase& c = GetParam();
    if (c.display) Display(c.display);
    SavePalette(256);
    // A second plane is written if the flag asks for it or the low code is 8 to 10. For 0x100002
    // the low code is 2, so only the flag can call for it.
    bool two = (c.stored & kNativeTwoPlanes) || ((c.stored & 0xFFFF) >= 8 && (c.stored & 0xFFFF) <= 10);
    TextureImage* image = nullptr;
    ASSERT_EQ(Load("n.img", terrwriter::WriteNativeImage(two ? TwoPlanes(c.stored, 4, 2) : Native(c.stored, 4, 2)), &image),
              kStatusOk);
    // The codes for two planes are folded into simpler ones: 10 and 5 both end as 0x10002, and 9
    // on an 8-bit display ends as 4. A flagged word keeps its flag.
    EXPECT_EQ(image->format, c.format);
    EXPECT_EQ(image->references, 1);
    EXPECT_EQ(image->engine, engine_);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->rowSize, 4);
    ASSERT_EQ(image->pixels->palette != nullptr, c.palette);
    // A palette comes with the second plane, otherwise plane 1 is read.
    EXPECT_EQ(image->pixels->data[1], c.palette ? 254 : 1);
    if (c.palette) {
        EXPECT_EQ(image->pixels->palette->count, 256);
        EXPECT_STREQ(image->pixels->palette->fileName, "own.pal");
    }
    TextureImageRelease(image);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, NativeFormat,
    ::testing::Values(FormatCase{"Index", 2, 8, 2, false}, FormatCase{"Keyed", 5, 8, 0x10002, false},
                      FormatCase{"Code4", 4, 8, 4, false}, FormatCase{"KeyedTwoPlanesTrueColour", 10, 16, 0x10002, true},
                      FormatCase{"Code9EightBit", 9, 8, 4, false}, FormatCase{"Code8TrueColour", 8, 16, 2, true},
                      FormatCase{"FlaggedEightBit", 0x100002, 8, 0x100002, false},
                      FormatCase{"FlaggedTrueColour", 0x100002, 16, 0x100002, true},
                      FormatCase{"TwoPlanesWithoutDisplay", 10, 0, 0x10002, false}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(TextureImages, TheCode3WordWithTwoPlanesOnAnEightBitDisplayStays) {
    Display(8);
    // Two texels in a 4-byte row take two bytes each, and 4 x 2 rows fill the 8 bytes of plane 1.
    // There is no second plane and no palette name, so the load succeeds only if an 8-bit display
    // makes the reader ignore them.
    NativeImage n{0x100003, 2, 2, 4, std::vector<uint8_t>(8, 1), {}, {}};
    TextureImage* image = nullptr;
    ASSERT_EQ(Load("n.img", terrwriter::WriteNativeImage(n), &image), kStatusOk);
    EXPECT_EQ(image->format, 0x100003u);
    EXPECT_EQ(image->pixels->palette, nullptr);
    TextureImageRelease(image);
}

TEST_F(TextureImages, BinImagesTakeTheirSidesFromTwoBytes) {
    TextureImage* image = nullptr;
    // The two header bytes are exponents: 2^6 = 64 wide and 2^5 = 32 high.
    ASSERT_EQ(Load("a.bin", terrwriter::WriteBinImage(6, 5, std::vector<uint8_t>(64 * 32, 9)), &image), kStatusOk);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->rowSize, 64);
    EXPECT_EQ(image->format, 2u);
    // The last byte shows that the whole plane was read.
    EXPECT_EQ(image->pixels->data[64 * 32 - 1], 9);
    TextureImageRelease(image);
}

TEST_F(TextureImages, TheExtensionTestKeepsCase) {
    TextureImage* image = nullptr;
    // With capitals the name does not count as a TGA picture, so the native reader takes the file,
    // and native content loads.
    ASSERT_EQ(Load("pic.TGA", terrwriter::WriteNativeImage(Native(2, 4, 4)), &image), kStatusOk);
    EXPECT_EQ(image->format, 2u);
    TextureImageRelease(image);
}

TEST_F(TextureImages, ATgaPictureReadsAsRgbaTopRowFirst) {
    TgaPicture p;
    p.width = 2, p.height = 2;
    p.colours = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {100, 110, 120, 0}};
    TextureImage* image = nullptr;
    ASSERT_EQ(Load("p.tga", WriteTGA(p), &image), kStatusOk);
    EXPECT_EQ(image->format, 0u);
    EXPECT_EQ(image->rowSize, 8);
    // The alpha of 0 given in the picture comes back as 255. Each texel takes four bytes, hence
    // the row size of 2 x 4 = 8.
    const uint8_t expected[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    EXPECT_EQ(std::memcmp(image->pixels->data, expected, 16), 0);
    TextureImageRelease(image);
}

TEST_F(TextureImages, ReleaseCountsReferencesAndFreesTheSharedPaletteLast) {
    Display(16);
    SavePalette(4);
    TextureImage* image = nullptr;
    ASSERT_EQ(Load("n.img", terrwriter::WriteNativeImage(TwoPlanes(8, 2, 2)), &image), kStatusOk);
    // Set by hand, so that the first two releases only count down and the third one frees the
    // image.
    image->references = 3;
    TextureImage* copy = nullptr;
    ASSERT_EQ(TextureImageCopy(image, &copy), kStatusOk);
    EXPECT_EQ(copy->pixels->palette, image->pixels->palette);
    // The copy shares the palette and adds a reference to it, so the palette must outlast
    // whichever of the two images goes first.
    EXPECT_EQ(image->pixels->palette->references, 2);
    TextureImageRelease(image);
    TextureImageRelease(image);
    EXPECT_EQ(image->references, 1);
    TextureImageRelease(image);
    EXPECT_EQ(copy->pixels->palette->references, 1);
    // The copy's pixels are still readable after the original is gone: plane 2 starts with 255 -
    // 0.
    EXPECT_EQ(copy->pixels->data[0], 255);
    TextureImageRelease(copy);
}

// The name is also the file name, so its extension decides which reader has to refuse the bytes. A
// display of 0 means none.
struct RefusedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    EngineStatus status;
    int display;
};

// The byte count is independent of the sizes in the header, so a case can make the two disagree.
// For two-plane formats both planes go into this one run of bytes: a 2 x 2 image needs 8.
NativeImage Raw(uint32_t format, int32_t width, int32_t height, int32_t rowSize, size_t bytes) {
    return {format, width, height, rowSize, std::vector<uint8_t>(bytes, 1), {}, {}};
}

// Takes bytes off the end; drop must not exceed the size, because the unsigned subtraction would
// wrap round.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

class RefusedImage : public TextureImages, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedImage, LogsOneLineAndGivesNoImage) {
    const RefusedCase& c = GetParam();
    if (c.display) Display(c.display);
    SavePalette(256);
    // Written from only three greys with 7 passed beside them, for the case whose palette must
    // fail to read.
    Save("short.pal", terrwriter::WritePalette(Greys(3), 7));
    // Starts as a non-null pointer that is only compared, so the null check below proves that the
    // loader cleared the output on failure.
    TextureImage* image = reinterpret_cast<TextureImage*>(this);
    vextest::LogCapture log;
    std::string name = c.name;
    EXPECT_EQ(Load(name, c.bytes, &image), c.status);
    EXPECT_EQ(image, nullptr);
    // A failure deep in a reader must be logged once, not again by each caller on the way out.
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
}

NativeImage WithPalette(NativeImage n, const char* palette) {
    n.paletteName = palette;
    return n;
}

// Most cases break one rule. In short.bin a 16 x 16 image has 255 of 256 bytes; in narrow.img four
// texels of four bytes need 16 but the row has 15; in overflow.img the row size times 4096 passes
// 32 bits; in plane2.img two planes of 4 bytes have only 6. The cases about palettes and second
// planes use a 16-bit display, as otherwise that plane would not be read.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImage,
    ::testing::Values(
        RefusedCase{"huge.bin", terrwriter::WriteBinImage(10, 4, std::vector<uint8_t>(64)), kStatusImageUnreadable, 0},
        RefusedCase{"wild.bin", terrwriter::WriteBinImage(255, 255, {}), kStatusImageUnreadable, 0},
        RefusedCase{"sizes.bin", {7}, kStatusRawHeaderShort, 0},
        RefusedCase{"short.bin", terrwriter::WriteBinImage(4, 4, std::vector<uint8_t>(255)), kStatusImageUnreadable, 0},
        RefusedCase{"zero.img", terrwriter::WriteNativeImage(Raw(2, 0, 4, 4, 0)), kStatusImageUnreadable, 0},
        RefusedCase{"wide.img", terrwriter::WriteNativeImage(Raw(2, 4097, 1, 4097, 4097)), kStatusImageUnreadable, 0},
        RefusedCase{"negative.img", terrwriter::WriteNativeImage(Raw(2, 4, -1, 4, 0)), kStatusImageUnreadable, 0},
        RefusedCase{"narrow.img", terrwriter::WriteNativeImage(Raw(0, 4, 2, 15, 30)), kStatusImageUnreadable, 0},
        RefusedCase{"overflow.img", terrwriter::WriteNativeImage(Raw(2, 4096, 4096, 0x7FFFFFFF, 0)),
                    kStatusImageUnreadable, 0},
        RefusedCase{"code6.img", terrwriter::WriteNativeImage(Raw(6, 2, 2, 2, 4)), kStatusUnsupported, 0},
        RefusedCase{"header.img", std::vector<uint8_t>(31), kStatusImageUnreadable, 0},
        RefusedCase{"plane.img", Cut(terrwriter::WriteNativeImage(Raw(2, 4, 4, 4, 16)), 1), kStatusImagePlaneShort, 0},
        RefusedCase{"rows.img", terrwriter::WriteNativeImage(WithPalette(Raw(8, 4, 2, 8, 32), "own.pal")),
                    kStatusImagePlaneShort, 16},
        RefusedCase{"noname.img", terrwriter::WriteNativeImage(Raw(8, 2, 2, 2, 8)), kStatusImagePlaneShort, 16},
        RefusedCase{"plane2.img", terrwriter::WriteNativeImage(Raw(8, 2, 2, 2, 6)), kStatusImagePlaneShort, 16},
        RefusedCase{"nopal.img", terrwriter::WriteNativeImage(WithPalette(Raw(8, 2, 2, 2, 8), "none.pal")),
                    kStatusImageNotFound, 16},
        RefusedCase{"shortpal.img", terrwriter::WriteNativeImage(WithPalette(Raw(8, 2, 2, 2, 8), "short.pal")),
                    kStatusPlaneSkipFailed, 16},
        RefusedCase{"bad.tga", std::vector<uint8_t>(10), kStatusImageUnreadable, 0},
        RefusedCase{"widetga.tga", WriteTGA([] {
                        TgaPicture p;
                        p.width = 4097, p.height = 1;
                        return p;
                    }()),
                    kStatusImageUnreadable, 0}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        // Test names may hold only letters, digits and underscores, so the name is cut at the dot.
        // What remains must be unique in this list.
        std::string n = info.param.name;
        return n.substr(0, n.find('.'));
    });

TEST_F(TextureImages, MissingFilesAreRefused) {
    TextureImage* image = nullptr;
    vextest::LogCapture log;
    // The status depends on the reader: a missing native file is reported as not found, while a
    // missing .bin or .tga counts as unreadable.
    EXPECT_EQ(TextureImageLoad(path_, "none.img", &image), kStatusImageNotFound);
    EXPECT_EQ(TextureImageLoad(path_, "none.bin", &image), kStatusImageUnreadable);
    EXPECT_EQ(TextureImageLoad(path_, "none.tga", &image), kStatusImageUnreadable);
    EXPECT_EQ(TextureImageLoad(path_, "", &image), kStatusImageNotFound);
    EXPECT_EQ(log.With("ERROR:").size(), 4u);
}

TEST_F(TextureImages, MaterialFiles) {
    // The image must exist before the material loads, because loading the material also loads the
    // image it names.
    Save("t.bin", terrwriter::WriteBinImage(4, 4, std::vector<uint8_t>(256, 2)));
    terrwriter::MaterialFile m;
    m.flags = 6;
    m.colour = {30, 20, 10, 7};
    m.imageWord = 1;
    // The ramp holds size times unit bytes, here 2 x 3 = 6.
    m.rampSize = 2, m.rampUnit = 3, m.ramp = {1, 2, 3, 4, 5, 6};
    m.imageName = "t.bin";
    Save("m.mat", terrwriter::WriteMaterialFile(m));
    Material* material = nullptr;
    ASSERT_EQ(MaterialLoad(path_, "m.mat", &material), kStatusOk);
    EXPECT_EQ(material->flags, 6u);
    EXPECT_EQ(material->colour.index, 7);
    EXPECT_EQ(material->colour.red, 30);
    EXPECT_FLOAT_EQ(material->ambient, 0.5f);
    ASSERT_NE(material->image.get(), nullptr);
    // The exponent 4 in the image header gives 2^4 = 16.
    EXPECT_EQ(material->image->width, 16);
    const auto* ramp = static_cast<const uint8_t*>(material->deviceState->shadeTables.get());
    ASSERT_NE(ramp, nullptr);
    // The last of the six bytes shows that the ramp was read to its end.
    EXPECT_EQ(ramp[5], 6);
    MaterialSetAlpha(material, 0.25f);
    float alpha = 0;
    MaterialGetAlpha(material, &alpha);
    EXPECT_FLOAT_EQ(alpha, 0.25f);
    // A material can stand as a terrain texture level, so it is given back through the release for
    // levels.
    TerrainTextureLevelRelease(material);

    vextest::LogCapture log;
    // Five bytes remain where 2 x 3 = 6 are announced. The image word is cleared too, so the ramp
    // alone makes the load fail.
    m.ramp.pop_back();
    m.imageWord = 0;
    Save("short.mat", terrwriter::WriteMaterialFile(m));
    EXPECT_EQ(MaterialLoad(path_, "short.mat", &material), kStatusPlaneSkipFailed);
    // The pointer still held the released material before the call, so null shows that a failed
    // load resets it.
    EXPECT_EQ(material, nullptr);
    Save("header.mat", std::vector<uint8_t>(20));
    EXPECT_EQ(MaterialLoad(path_, "header.mat", &material), kStatusImagePlaneShort);
    EXPECT_EQ(MaterialLoad(path_, "none.mat", &material), kStatusImageNotFound);
    // The ramp is made whole again, which leaves the missing image as the only fault; its status
    // is passed on as the material's.
    m.ramp.push_back(6);
    m.imageWord = 1;
    m.imageName = "none.bin";
    Save("image.mat", terrwriter::WriteMaterialFile(m));
    EXPECT_EQ(MaterialLoad(path_, "image.mat", &material), kStatusImageUnreadable);
    // One line for each of the four failed loads, including the one that failed inside the image
    // loader.
    EXPECT_EQ(log.With("ERROR:").size(), 4u) << log.All();
}

}  // namespace
}  // namespace enginetest
