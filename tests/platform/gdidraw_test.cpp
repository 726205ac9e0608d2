// Drawing through window contexts onto the screen surface: colours matched
// to the surface's palette, clipping to the client area, shapes and text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constexpr int kW = 64, kH = 48;

// A 3 x 5 glyph of every code: a box, so that text shows as solid cells.
bool Covers(const void*, unsigned char code) { return code != ' '; }
bool Pixel(const void*, unsigned char, int x, int y) { return x < 3 && y < 5; }

class GdiDrawTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 256; ++i) colours_[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        colours_[10] = {255, 0, 0, 0};
        colours_[11] = {0, 255, 0, 0};
        surface_.pixels = pixels_.data();
        surface_.width = kW, surface_.height = kH, surface_.pitch = kW;
        surface_.colours = colours_;
        surface_.drawn = [](void* user) { ++*static_cast<int*>(user); };
        surface_.user = &shown_;
        glyphs_.width = 4, glyphs_.height = 6, glyphs_.covers = Covers, glyphs_.pixel = Pixel;
        platform::SetGlyphSet(&glyphs_);
        top_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
        surface_.origin = top_;
        platform::SetScreenSurface(&surface_);
        child_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 8, 20, 10, top_, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        platform::SetScreenSurface(nullptr);
        platform::SetGlyphSet(nullptr);
        DestroyWindow(child_);
        DestroyWindow(top_);
    }
    int At(int x, int y) const { return pixels_[size_t(y) * kW + x]; }
    int Count(int index) const {
        int n = 0;
        for (uint8_t p : pixels_) n += p == index;
        return n;
    }

    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(size_t(kW) * kH, 0);
    PALETTEENTRY colours_[256];
    platform::ScreenSurface surface_;
    platform::GlyphSet glyphs_;
    int shown_ = 0;
    HWND top_ = nullptr, child_ = nullptr;
};

TEST_F(GdiDrawTest, AChildsFillIsClippedToItsClientAreaInTheNearestColour) {
    HDC dc = GetDC(child_);
    HBRUSH red = CreateSolidBrush(RGB(250, 10, 0));
    RECT all{-5, -5, 100, 100};
    EXPECT_EQ(FillRect(dc, &all, red), 1);
    EXPECT_EQ(Count(10), 20 * 10);
    EXPECT_EQ(At(10, 8), 10);
    EXPECT_EQ(At(29, 17), 10);
    EXPECT_EQ(At(30, 17), 0);
    EXPECT_EQ(At(9, 8), 0);
    EXPECT_EQ(shown_, 0);
    ReleaseDC(child_, dc);
    EXPECT_EQ(shown_, 1);  // released after drawing: shown
    DeleteObject(red);
}

TEST_F(GdiDrawTest, ARectangleIsOutlinedInThePenAndFilledWithTheBrush) {
    HDC dc = GetDC(top_);
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, green);
    SelectObject(dc, red);
    EXPECT_TRUE(Rectangle(dc, 2, 2, 12, 8));
    EXPECT_EQ(At(2, 2), 11);
    EXPECT_EQ(At(11, 7), 11);
    EXPECT_EQ(At(5, 5), 10);
    EXPECT_EQ(At(12, 8), 0);
    // A rounded one leaves its corners alone.
    EXPECT_TRUE(RoundRect(dc, 20, 20, 40, 40, 16, 16));
    EXPECT_EQ(At(20, 20), 0);
    EXPECT_EQ(At(30, 20), 11);
    EXPECT_EQ(At(30, 30), 10);
    ReleaseDC(top_, dc);
    DeleteObject(green);
    DeleteObject(red);
}

TEST_F(GdiDrawTest, APolygonIsFilledInsideItsEdges) {
    HDC dc = GetDC(top_);
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    const POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    EXPECT_TRUE(Polygon(dc, triangle, 3));
    EXPECT_EQ(At(2, 2), 10);
    EXPECT_EQ(At(18, 18), 0);
    EXPECT_FALSE(Polygon(dc, triangle, 1));
    ReleaseDC(top_, dc);
    DeleteObject(red);
}

TEST_F(GdiDrawTest, TextIsPlacedByItsFormat) {
    HDC dc = GetDC(top_);
    SetTextColor(dc, RGB(0, 255, 0));
    SetBkMode(dc, TRANSPARENT);
    char text[] = "ab";
    // Two glyphs of 3 columns and one more each: 8 pixels wide, 6 high
    // (the font's default height 16 scales the 6-row cell by 3: 18).
    RECT r{0, 0, kW, kH};
    const int height = DrawTextExA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, nullptr);
    EXPECT_EQ(height, 18);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, 18);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "ab", 2, &size));
    EXPECT_EQ(size.cx, 24);
    // Right-aligned and centred: the ink ends at the right edge, starts at
    // row (48 - 18) / 2.
    EXPECT_EQ(At(kW - 1 - 3, 15), 11);
    EXPECT_EQ(At(kW - 24, 14), 0);
    EXPECT_EQ(At(0, 15), 0);
    // Without DT_SINGLELINE, DT_VCENTER does nothing: the text stays at the top.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    DrawTextExA(dc, text, -1, &r, DT_VCENTER, nullptr);
    EXPECT_EQ(At(0, 0), 11);
    EXPECT_EQ(At(0, 15), 0);
    ReleaseDC(top_, dc);
}

TEST_F(GdiDrawTest, WordsWrapAtTheRectanglesWidth) {
    HDC dc = GetDC(top_);
    SetTextColor(dc, RGB(255, 0, 0));
    char text[] = "aa bb cc";
    RECT r{0, 0, 60, kH};
    // Glyphs of 12 pixels, a space of 6: "aa bb" (54) fits, "cc" goes on.
    const int height = DrawTextExA(dc, text, -1, &r, DT_WORDBREAK, nullptr);
    EXPECT_EQ(height, 36);
    RECT measure{0, 0, 60, 0};
    DrawTextExA(dc, text, -1, &measure, DT_WORDBREAK | DT_CALCRECT, nullptr);
    EXPECT_EQ(measure.bottom, 36);
    ReleaseDC(top_, dc);
}

HFONT FontOf(const char* face, int height, int weight) {
    LOGFONTA logical{};
    logical.lfHeight = -height;
    logical.lfWeight = weight;
    std::strncpy(logical.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&logical);
}

// A face with glyphs of its own: 'i' one column wide, others five, each
// advancing by its own width.
TEST_F(GdiDrawTest, AFacesOwnGlyphsDrawItsTextAtTheirOwnWidths) {
    platform::GlyphSet face;
    face.width = 6, face.height = 8, face.face = "Test Sans", face.weight = FW_BOLD;
    face.covers = [](const void*, unsigned char code) { return code != ' '; };
    face.pixel = [](const void*, unsigned char code, int x, int y) { return y < 7 && x < (code == 'i' ? 1 : 5); };
    face.advance = [](const void*, unsigned char code) { return code == 'i' ? 2 : 6; };
    platform::AddFontFace(&face);
    HDC dc = GetDC(top_);
    SetTextColor(dc, RGB(0, 255, 0));
    SetBkMode(dc, TRANSPARENT);
    HFONT own = FontOf("test sans", 8, FW_BOLD), other = FontOf("Other", 8, FW_NORMAL);
    SIZE size{};
    SelectObject(dc, own);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "iw", 2, &size));
    EXPECT_EQ(size.cx, 8);  // the face's advances, and no extra column: its glyphs are bold already
    EXPECT_EQ(size.cy, 8);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmWeight, FW_BOLD);
    RECT r{0, 0, kW, kH};
    char text[] = "iw";
    DrawTextExA(dc, text, -1, &r, DT_SINGLELINE, nullptr);
    EXPECT_EQ(At(0, 0), 11);
    EXPECT_EQ(At(1, 0), 0);
    EXPECT_EQ(At(2, 0), 11);  // 'w' starts after the 'i''s two columns
    EXPECT_EQ(At(6, 0), 11);
    EXPECT_EQ(At(7, 0), 0);
    // Another face keeps the common glyphs, scaled to its height.
    SelectObject(dc, other);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "iw", 2, &size));
    EXPECT_EQ(size.cx, 8);
    EXPECT_EQ(size.cy, 6);
    platform::RemoveFontFace(&face);
    SelectObject(dc, own);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "iw", 2, &size));
    EXPECT_EQ(size.cy, 6);  // gone: the common glyphs again
    ReleaseDC(top_, dc);
    DeleteObject(own);
    DeleteObject(other);
}

TEST_F(GdiDrawTest, WithoutASurfaceNothingIsDrawnButTheCallsAnswer) {
    platform::SetScreenSurface(nullptr);
    HDC dc = GetDC(top_);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, kW, kH};
    EXPECT_EQ(FillRect(dc, &all, red), 1);
    EXPECT_EQ(Count(0), kW * kH);
    ReleaseDC(top_, dc);
    EXPECT_EQ(shown_, 0);
    DeleteObject(red);
    EXPECT_EQ(FillRect(nullptr, &all, red), 0);
}

}  // namespace
