/*
 * Checks bitmap, palette, stock object and device context calls by making an object, reading its
 * properties back and then looking at what deletion or release reports. The bitmap tests start
 * from one valid header and alter it, so the altered field is what decides the outcome. No window
 * is needed, since the contexts come from GetDC(nullptr).
 */
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// BITMAPINFO declares a single colour, so this puts room for 256 straight after the header. The
// tests cast its address to BITMAPINFO*, which holds only while header comes first and colors
// follows it.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
};

Info Header(LONG width, LONG height, WORD bits) {
    Info info;
    info.header = BITMAPINFOHEADER{40, width, height, 1, bits, BI_RGB, 0, 2835, 2835, 0, 0};
    return info;
}

TEST(Gdi, DibSectionOwnsPixelMemorySizedFromTheHeader) {
    Info info = Header(3, 2, 8);
    // Zero would mean the full 256 colours of an 8-bit bitmap; 2 is the count DibColors has to
    // report below.
    info.header.biClrUsed = 2;
    info.colors[1] = RGBQUAD{10, 20, 30, 0};
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    std::memset(bits, 0xAB, 8);  // two rows padded to 4 bytes
    DIBSECTION dib;
    EXPECT_EQ(GetObjectA(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmWidth, 3);
    EXPECT_EQ(dib.dsBm.bmHeight, 2);
    // Three 1-byte pixels round up to 4 bytes a row, and two rows give the 8 in biSizeImage,
    // although the header passed in left that field zero.
    EXPECT_EQ(dib.dsBm.bmWidthBytes, 4);
    EXPECT_EQ(dib.dsBm.bmBits, bits);
    EXPECT_EQ(dib.dsBmih.biSizeImage, 8u);
    auto colors = platform::DibColors(bitmap);
    ASSERT_EQ(colors.size(), 2u);
    // RGBQUAD is laid out blue, green, red, so the third initialiser, 30, is the red one.
    EXPECT_EQ(colors[1].rgbRed, 30);

    Info wide = Header(3, -2, 24);  // top-down
    HBITMAP top = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&wide), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(top, nullptr);
    BITMAP plain;
    EXPECT_EQ(GetObjectA(top, sizeof plain, &plain), static_cast<int>(sizeof plain));
    // Three 3-byte pixels take 9 bytes, padded to 12. The height is reported as 2 although the
    // header said -2.
    EXPECT_EQ(plain.bmWidthBytes, 12);
    EXPECT_EQ(plain.bmHeight, 2);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(top));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(Gdi, BadHeadersAreRefused) {
    // "Huge" asks for 2^40 pixels, more than 32 bits can count, and "too many bytes" for 16384 *
    // 16384 * 4, which is 1 GiB. INT32_MIN has no positive counterpart, so it cannot be negated
    // into a row count.
    struct Case {
        const char* what;
        void (*spoil)(BITMAPINFOHEADER&);
    } cases[] = {
        {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
        {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"seven bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"run-length", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 1 << 20; }},
        {"too many bytes", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 16384, h.biBitCount = 32; }},
        {"most negative height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
    };
    for (const Case& c : cases) {
        Info info = Header(16, 16, 8);
        c.spoil(info.header);
        // Starts out non-null so that the check below proves the failed call cleared it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
                  nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
}

TEST(Gdi, PalettesAndStockObjects) {
    // LOGPALETTE already holds one entry, hence 255 more.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) log->palPalEntry[i] = PALETTEENTRY{BYTE(i), 0, BYTE(255 - i), PC_RESERVED};
    HPALETTE palette = CreatePalette(log);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[2];
    // Four entries are asked for from 254, but only 254 and 255 exist, so two are copied and the
    // array is large enough.
    EXPECT_EQ(GetPaletteEntries(palette, 254, 4, entries), 2u);
    EXPECT_EQ(entries[1].peRed, 255);
    EXPECT_EQ(entries[1].peFlags, PC_RESERVED);
    WORD count = 0;
    // For a palette the object data is its entry count as a WORD; the returned 2 is bytes.
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 256);
    EXPECT_TRUE(DeleteObject(palette));
    log->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(log), nullptr);

    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    EXPECT_NE(black, nullptr);
    EXPECT_NE(black, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
    EXPECT_TRUE(DeleteObject(black));  // stock objects stay

    HDC dc = GetDC(nullptr);
    // Setters return the previous value, which shows that a new context starts with black text and
    // an opaque background.
    EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 255)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), 0xFFFFFFu);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_FALSE(DeleteObject(dc));  // released, not deleted
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

}  // namespace
