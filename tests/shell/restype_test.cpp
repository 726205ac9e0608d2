/*
 * Checks the handlers kept per resource type, the making of bitmaps and palettes from bitmap
 * resources, and the lookup of program functions by name. For the bitmaps, a BitmapSpec describes
 * a record, BitmapBlob lays it out as bytes, and Bitmaps::Load sends those through an archive file
 * on disk, so DibFromBitmapResource gets a record loaded by the running resource system. The
 * handler and function tests do without that system. The bitmap cases start from a valid default
 * spec and change a few fields.
 */
#include "shell/restype.h"

#include <gtest/gtest.h>

#include "tests/shell/restest.h"

namespace {

// Both setters get the same type code, so setting the unload handler must leave the load handler
// in place. MODL has to start without a load handler, and the test takes its own out again with
// nullptr. The lambdas capture nothing, which lets them convert to plain function pointers.
TEST(TypeHandlers, SettingOneKeepsTheOther) {
    ResHandler load = [](int, void*, void*) {};
    ResUnloadHandler unload = [](int, void*, BYTE) {};
    EXPECT_EQ(ResTypeLoadHandler(ResTypeCode("MODL")), nullptr);
    EXPECT_TRUE(ResSetTypeLoadHandler(ResTypeCode("MODL"), load));
    EXPECT_TRUE(ResSetTypeHandler(ResTypeCode("MODL"), unload));
    EXPECT_EQ(ResTypeLoadHandler(ResTypeCode("MODL")), load);
    EXPECT_EQ(ResTypeLoadHandler(ResTypeCode("MTRL")), nullptr);
    EXPECT_TRUE(ResSetTypeLoadHandler(ResTypeCode("MODL"), nullptr));
    EXPECT_EQ(ResTypeLoadHandler(ResTypeCode("MODL")), nullptr);
}

// A bitmap resource as the writer lays it out: the record, then the colour
// table and the pixels it points to.
struct BitmapSpec {
    // The defaults form a valid record: 4 pixels of 8 bits fill a row of 4 bytes, and 3 such rows
    // give the 12 pixel bytes.
    int32_t bits = 8;
    int32_t mustBeZero = 0;
    int32_t width = 4;
    int32_t height = 3;
    int32_t colourCount = 4;
    // Kept apart from pixelRoom so that a record can claim a size, such as INT32_MAX, without the
    // blob having to store it.
    int32_t pixelBytes = 12;
    size_t pixelRoom = 12;  // pixel bytes actually stored
    bool colourPointer = true;
    bool pixelPointer = true;
};

nob::Blob BitmapBlob(const BitmapSpec& s) {
    nob::Blob b;
    b.Put(s.bits);
    b.Put(s.mustBeZero);
    b.Put(s.width);
    b.Put(s.height);
    b.Put(int32_t(0));
    // Offsets count from the start of the record, which is nine words of 4 bytes, so the colours
    // begin at 36. With 4 colours of 3 bytes the pixels begin at 36 + 12 = 48.
    uint32_t colours = 36, pixels = 36 + 3 * uint32_t(std::max(s.colourCount, 0));
    // A pointer left out still takes its 4 bytes as a zero word, so the fields behind it keep
    // their places.
    if (s.colourPointer) b.PutRef(colours);
    else b.Put(uint32_t(0));
    b.Put(s.colourCount);
    if (s.pixelPointer) b.PutRef(pixels);
    else b.Put(uint32_t(0));
    b.Put(s.pixelBytes);
    for (int i = 0; i < s.colourCount; ++i) {
        b.Put(uint8_t(10 * i + 1));  // red
        b.Put(uint8_t(10 * i + 2));  // green
        b.Put(uint8_t(10 * i + 3));  // blue
    }
    for (size_t i = 0; i < s.pixelRoom; ++i) b.Put(uint8_t(i + 100));
    return b;
}

class Bitmaps : public restest::Fixture {
protected:
    const BitmapResource* Load(const BitmapSpec& spec) {
        nob::Archive a(9000);
        a.Add(ResTypeCode("BMAP"), BitmapBlob(spec));
        // Earlier archives stay mounted until TearDown, so each call writes a file with a new
        // number.
        std::string path = Write("bitmaps" + std::to_string(++made) + ".nob", a);
        EXPECT_EQ(Mount(path), RES_OK);
        auto* record = static_cast<const BitmapResource*>(ResLoad(9001));
        EXPECT_NE(record, nullptr);
        return record;
    }
    int made = 0;
};

TEST_F(Bitmaps, AnEightBitResourceBecomesASectionAndAPalette) {
    const BitmapResource* record = Load({});
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    BITMAPINFOHEADER header{};
    ASSERT_TRUE(DibFromBitmapResource(record, &bitmap, &palette, &header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 4);
    EXPECT_EQ(header.biHeight, 3);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 8);
    EXPECT_EQ(header.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header.biSizeImage, 12u);
    EXPECT_EQ(header.biXPelsPerMeter, 2835);
    EXPECT_EQ(header.biClrUsed, 4u);
    EXPECT_EQ(header.biClrImportant, 4u);
    std::vector<RGBQUAD> table = platform::DibColors(bitmap);
    ASSERT_GE(table.size(), 4u);
    // Colour i is stored as 10 * i + 1, + 2 and + 3, so entry 2 reads 21, 22, 23. Distinct values
    // show a swap of red and blue, which RGBQUAD holds in the opposite order.
    EXPECT_EQ(table[2].rgbRed, 21);
    EXPECT_EQ(table[2].rgbGreen, 22);
    EXPECT_EQ(table[2].rgbBlue, 23);
    DIBSECTION section{};
    ASSERT_GT(GetObjectA(bitmap, sizeof section, &section), 0);
    const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    // The pixels must arrive in their stored order, with no rows turned over.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bits[i], i + 100);
    PALETTEENTRY entries[4];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 4, entries), 4u);
    EXPECT_EQ(entries[3].peRed, 31);
    EXPECT_EQ(entries[3].peBlue, 33);
    EXPECT_EQ(entries[3].peFlags, PC_RESERVED);
    DeleteObject(palette);
    DeleteObject(bitmap);
}

TEST_F(Bitmaps, SixteenBitsWithoutColoursHaveNoColourTable) {
    BitmapSpec spec;
    spec.bits = 16;
    spec.colourCount = 0;
    spec.colourPointer = false;
    // A row of 4 pixels takes 8 bytes at 16 bits, so 3 rows take 24.
    spec.pixelBytes = spec.pixelRoom = 24;
    HBITMAP bitmap = nullptr;
    ASSERT_TRUE(DibFromBitmapResource(Load(spec), &bitmap, nullptr, nullptr));
    EXPECT_TRUE(platform::DibColors(bitmap).empty());
    DeleteObject(bitmap);
}

TEST_F(Bitmaps, RecordsThatDoNotFitTheirSectionAreRefused) {
    struct Case {
        const char* name;
        void (*change)(BitmapSpec&);
    };
    // Rows of a section are padded to 4 bytes. At 4 bits the row of 4 pixels needs 2 bytes and
    // takes 4, so 8 pixel bytes fit and the 20 colours, over the 16 possible, are what is refused.
    const Case cases[] = {
        {"must-be-zero field set", [](BitmapSpec& s) { s.mustBeZero = 1; }},
        {"more pixel bytes than the section", [](BitmapSpec& s) { s.pixelBytes = 13; }},
        {"huge pixel size", [](BitmapSpec& s) { s.pixelBytes = INT32_MAX; }},
        {"negative pixel size", [](BitmapSpec& s) { s.pixelBytes = -1; }},
        {"300 colours", [](BitmapSpec& s) { s.colourCount = 300; }},
        {"20 colours at 4 bits", [](BitmapSpec& s) { s.bits = 4, s.colourCount = 20, s.pixelBytes = 8; }},
        {"no colour table", [](BitmapSpec& s) { s.colourPointer = false; }},
        {"no pixels", [](BitmapSpec& s) { s.pixelPointer = false; }},
        {"7 bits", [](BitmapSpec& s) { s.bits = 7; }},
        {"zero width", [](BitmapSpec& s) { s.width = 0; }},
    };
    for (const Case& c : cases) {
        BitmapSpec spec;
        c.change(spec);
        // Starting from a value that is not null shows that a refusal clears the outputs itself.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        HPALETTE palette = reinterpret_cast<HPALETTE>(1);
        EXPECT_FALSE(DibFromBitmapResource(Load(spec), &bitmap, &palette, nullptr)) << c.name;
        EXPECT_EQ(bitmap, nullptr) << c.name;
        EXPECT_EQ(palette, nullptr) << c.name;
    }
    EXPECT_FALSE(DibFromBitmapResource(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

// Outside the unnamed namespace and with C linkage, so that the plain name is visible to a lookup.
extern "C" int Create_ModelRenderer() { return 42; }

namespace {

TEST(ProgramFunctions, OneTrailingUnderscoreIsCut) {
    // An array and not a literal, because the lookup shortens the name in place.
    char name[] = "Create_ModelRenderer_";
    FARPROC found = FindProgramFunction(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(found)(), 42);
    EXPECT_STREQ(name, "Create_ModelRenderer");
    // One underscore is cut and the name still ends in another, so nothing is found and the
    // shortened text stays in the buffer.
    char twice[] = "Create_ModelRenderer__";
    EXPECT_EQ(FindProgramFunction(twice), nullptr);
    EXPECT_STREQ(twice, "Create_ModelRenderer_");
    char empty[] = "";
    EXPECT_EQ(FindProgramFunction(empty), nullptr);
    EXPECT_EQ(FindProgramFunction(nullptr), nullptr);
}

}  // namespace
