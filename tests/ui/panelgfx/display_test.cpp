// The drawing library's display, buffers, blits and maps, over the headless
// display and a double of the program's bitmap calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// One bitmap request as the library made it, so that tests can check the target, rectangles,
// colour key and mode it chose. The target is borrowed and is only valid while the display is
// open.
struct Drawn {
    int id;
    Buffer* target;
    RECT source, destination;
    int key;
    bool mode;
};
// The program's hooks are plain function pointers without a context, so the doubles record into
// globals, which SetUp resets.
std::vector<Drawn> g_drawn;
int g_theatreMaps = 0;

// Draws the id's low byte as a solid block over the destination.
bool DrawDouble(DrawBitmapByIDRecord r) {
    // The request is recorded before the target is checked, so the size of g_drawn counts the
    // calls made, including one that fails here.
    g_drawn.push_back({r.what, r.target, r.source, r.destination, r.colourKey, r.blitMode});
    if (!r.target) return false;
    MemoryBuffer block(r.destination.right - r.destination.left, r.destination.bottom - r.destination.top, 8);
    // The low byte makes the pixel value predictable: 10215 draws 231, 10217 draws 233 and 10253
    // draws 13.
    block.Clear(static_cast<uint32_t>(r.what & 0xff));
    block.SetTarget(r.target);
    block.SetDestRect(r.destination.left, r.destination.top, r.destination.right, r.destination.bottom);
    block.Blit();
    return true;
}

// Ignores the id and returns a new 320 x 200 map filled with 7, a value that tests can tell from
// the 0 of a cleared buffer.
MemoryBuffer* ShadowDouble(int) {
    auto* map = new MemoryBuffer(320, 200, 8);
    map->Clear(7);
    return map;
}

// Counts its calls, which lets a test tell a map that was made again from one that was reused.
MemoryBuffer* TheatreDouble() {
    ++g_theatreMaps;
    return new MemoryBuffer(512, 384, 8);
}

// Reads one pixel. Rows are Pitch() bytes apart, which need not equal the width, and one byte per
// pixel is assumed, so the buffer must be 8 bits deep. The coordinates are not checked against its
// size.
int At(Buffer* buffer, int x, int y) {
    return static_cast<const uint8_t*>(buffer->GetMemoryPtr(false, false))[y * buffer->Pitch() + x];
}

class DisplayTest : public FrontEndTest {
protected:
    void SetUp() override {
        // The base fixture goes first, so that the doubles installed after it are the ones that
        // stay in place.
        FrontEndTest::SetUp();
        G_fpMiscellaneous.DrawBitmapByID = DrawDouble;
        G_fpMiscellaneous.CreateShadowMap = ShadowDouble;
        G_fpMiscellaneous.CreateTheaterMap = TheatreDouble;
        g_drawn.clear();
        g_theatreMaps = 0;
        // The window starts at 1024 x 768, the size the front end's coordinates are scaled from.
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    // The loop above the display's shutdown deletes the head of the control list until none is
    // left; it ends because a deleted control leaves the list. The display closes while its window
    // still exists, then the window goes, and the base fixture is last.
    void TearDown() override {
        while (Panelwnd* control = UIMaster::Instance()->Window()) delete control;
        UIGraphicsTerm(window_);
        DestroyWindow(window_);
        FrontEndTest::TearDown();
    }

    bool Open(int width = 640, int height = 480) { return UIGraphicsInit(window_, width, height, 8, true, false); }

    // A control object at (x, y) of w x h front-end pixels.
    HWND Control(int x, int y, int w, int h) {
        HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, x, y, w, h, window_, nullptr, nullptr,
                                     nullptr);
        // Static, so that the record outlives the controls made from it.
        static const _UI_CONTROL record{};
        // The test gets the window handle, not this object; TearDown finds it through the control
        // list and deletes it.
        auto* control = new Panelwnd(&record);
        control->SethWnd(child);
        control->SetActualX(x);
        control->SetActualY(y);
        control->SetActualCX(w);
        control->SetActualCY(h);
        // The first object made heads the list.
        if (Panelwnd* first = UIMaster::Instance()->Window(); first != control) {
            // Puts the control right behind the head: with A and B listed, C gives A, C, B. The
            // head's old successor is read and linked back before SetNext overwrites it.
            control->SetNext(first->Next());
            if (first->Next()) first->Next()->SetPrev(control);
            first->SetNext(control);
            control->SetPrev(first);
        }
        return child;
    }

    HWND window_ = nullptr;
};

// Opens the display at 800 x 600 twice with the same window. The second opening must keep the
// buffers of the first and create no second display.
TEST_F(DisplayTest, ScalesAndCentresTheWindowAndMakesEachBufferOnce) {
    ASSERT_TRUE(Open(800, 600));
    // 800 / 1024 and 600 / 768 are both 0.78125.
    EXPECT_DOUBLE_EQ(UIMaster::Instance()->RatioX(), 0.78125);
    EXPECT_DOUBLE_EQ(UIMaster::Instance()->RatioY(), 0.78125);
    RECT placed{};
    GetWindowRect(window_, &placed);
    // Centred across the width: (1024 - 800) / 2 is 112. The top stays at 0.
    EXPECT_EQ(placed.left, 112);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right - placed.left, 800);
    Buffer* buffers[3] = {UIBufferSlot(kUISlotPrimary), UIBufferSlot(kUISlotBackground), UIBufferSlot(kUISlotOverlays)};
    for (Buffer* buffer : buffers) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->Width(), 800);
        EXPECT_EQ(buffer->Height(), 600);
    }
    // The background already has the primary buffer as its target, so a blit from it goes to the
    // screen.
    EXPECT_EQ(buffers[1]->Target(), buffers[0]);
    EXPECT_EQ(buffers[1]->XColor(), -1);
    EXPECT_EQ(buffers[2]->XColor(), 0);  // the clear colour: nothing drawn there
    EXPECT_EQ(UIResources::Instance()->TransparentColor(), 0xFF00FFu);

    ASSERT_TRUE(Open(800, 600));
    EXPECT_EQ(UIBufferSlot(kUISlotPrimary), buffers[0]);
    EXPECT_EQ(UIBufferSlot(kUISlotBackground), buffers[1]);
    EXPECT_EQ(UIBufferSlot(kUISlotOverlays), buffers[2]);
    const auto& calls = graphics::DisplayCalls();
    // The call log covers both openings, so a count of 1 shows that the second reused the display.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CreateDD(true)"), 1);
}

TEST_F(DisplayTest, TheWindowedFrontEndAsksForNoExclusiveDisplay) {
    for (const bool windowed : {false, true}) {
        // The null value stands for the variable being unset, the case in which exclusive access
        // is expected. The setting lasts for one round of the loop.
        vextest::ScopedEnv env("VEXPANELWND", windowed ? "1" : nullptr);
        // Each round starts from a reset display, so that the access call found below belongs to
        // this round.
        graphics::ResetDisplay();
        ASSERT_TRUE(Open());
        const auto& calls = graphics::DisplayCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), windowed ? "SetDDAccess(false)" : "SetDDAccess(true)"),
                  calls.end());
        UIGraphicsTerm(window_);
        EXPECT_FALSE(graphics::Display().open);
        EXPECT_EQ(UIBufferSlot(kUISlotPrimary), nullptr);
    }
}

TEST_F(DisplayTest, TheLoadMutexIsMadeAgainAfterTheDisplayClosed) {
    ASSERT_TRUE(Open());
    ASSERT_NE(UILoadMutex(), nullptr);
    UIGraphicsTerm(window_);
    EXPECT_EQ(UILoadMutex(), nullptr);
    RECT collapsed{};
    GetWindowRect(window_, &collapsed);
    // Closing also shrinks the window to no width; the opening below has to work from that state.
    EXPECT_EQ(collapsed.right - collapsed.left, 0);
    ASSERT_TRUE(Open());
    EXPECT_NE(UILoadMutex(), nullptr);
}

TEST_F(DisplayTest, ABitmapOnTheScreenIsTransparentOneInABufferShowsTheControl) {
    ASSERT_TRUE(Open());
    HWND control = Control(40, 30, 20, 10);
    UIGraphicsClearScreen();
    // Drawing to the primary buffer touches only the rectangle given, here the corner up to 7, 7.
    // The control's own area stays at 0.
    ASSERT_TRUE(UIGraphicsBlitRESFile(control, 10215, RECT{0, 0, 8, 8}, UI_BUFFER_PRIMARY, true));
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].target, UIBufferSlot(kUISlotPrimary));
    EXPECT_TRUE(g_drawn[0].mode);
    EXPECT_EQ(g_drawn[0].key, 0xFF00FF);
    EXPECT_EQ(At(UIBufferSlot(kUISlotPrimary), 45, 35), 0);  // nothing else shown

    // Drawing into the overlays has a second effect: the control's rectangle, x 40 to 59 and y 30
    // to 39, is then shown on the screen. The pixel at 45, 35 is inside it and 70, 35 is outside.
    ASSERT_TRUE(UIGraphicsBlitRESFile(control, 10217, RECT{40, 30, 60, 40}, UI_BUFFER_OVERLAYS, true));
    EXPECT_EQ(g_drawn[1].target, UIBufferSlot(kUISlotOverlays));
    EXPECT_FALSE(g_drawn[1].mode);
    // The control's area went onto the screen, and the frame shows it.
    EXPECT_EQ(At(UIBufferSlot(kUISlotPrimary), 45, 35), 10217 & 0xff);
    const Frame& frame = PrimaryBuffer::LastFrame();
    // The pixel index below uses 640 as the row length, so the width is asserted first.
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.pixels[35 * 640 + 45], 10217 & 0xff);
    EXPECT_EQ(At(UIBufferSlot(kUISlotPrimary), 70, 35), 0);

    // Id 0 and a buffer number outside the known ones are refused before the bitmap hook is
    // called, so the count stays at 2.
    EXPECT_FALSE(UIGraphicsBlitRESFile(control, 0, RECT{0, 0, 8, 8}, UI_BUFFER_OVERLAYS, true));
    EXPECT_FALSE(UIGraphicsBlitRESFile(control, 10215, RECT{0, 0, 8, 8}, static_cast<UI_BUFFER>(3), true));
    EXPECT_EQ(g_drawn.size(), 2u);
}

TEST_F(DisplayTest, APictureFileTakesItsOwnSizeFromTheCorner) {
    ASSERT_TRUE(Open());
    TgaPicture picture;
    picture.width = 64;
    picture.height = 32;
    picture.type = 1;
    picture.map = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    picture.indices.assign(64 * 32, 1);
    const std::vector<uint8_t> tga = WriteTGA(picture);
    // Written in lower case and requested in upper case below, so the lookup has to ignore case.
    vextest::WriteFile(dir_.file("frame.tga"), std::string(tga.begin(), tga.end()));
    // Right and bottom are 0, so the picture's own 64 x 32 is used from 100, 50. Its last pixel is
    // then 163, 81, and the neighbours at 164, 82 and 99 must remain 0.
    ASSERT_TRUE(UIGraphicsBlitBMPFile(nullptr, "FRAME.TGA", RECT{100, 50, 0, 0}, UI_BUFFER_BACKGROUND, false));
    Buffer* background = UIBufferSlot(kUISlotBackground);
    EXPECT_EQ(At(background, 100, 50), 1);
    EXPECT_EQ(At(background, 163, 81), 1);
    EXPECT_EQ(At(background, 164, 81), 0);
    EXPECT_EQ(At(background, 163, 82), 0);
    EXPECT_EQ(At(background, 99, 50), 0);
}

TEST_F(DisplayTest, AnUnreadablePictureIsFalseWithAWarning) {
    ASSERT_TRUE(Open());
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. Three bytes are too few for a TGA header.
    vextest::WriteFile(dir_.file("broken.tga"), std::string("\x00\x00\x01", 3));
    for (const char* name : {"BROKEN.TGA", "MISSING.TGA"}) {
        // A new capture for each name, so the log printed on failure holds only that picture's
        // lines.
        vextest::LogCapture log;
        EXPECT_FALSE(UIGraphicsBlitBMPFile(nullptr, name, RECT{0, 0, 0, 0}, UI_BUFFER_OVERLAYS, false)) << name;
        EXPECT_TRUE(log.Has("WARNING: panelgfx: picture \"" + std::string(name) + "\" cannot be read")) << log.All();
    }
    EXPECT_FALSE(UIGraphicsBlitBMPFile(nullptr, nullptr, RECT{}, UI_BUFFER_OVERLAYS, false));
    EXPECT_FALSE(UIGraphicsBlitBMPFile(nullptr, "BROKEN.TGA", RECT{}, UI_BUFFER_PRIMARY, false));
}

TEST_F(DisplayTest, TheMapsAreMadeOnceAndTheirSizesAreMinusOneWithoutThem) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(UIGraphicsLoadShadowMap(0), nullptr);
    EXPECT_EQ(UIGraphicsShadowMapX(), -1);
    MemoryBuffer* shadow = UIGraphicsLoadShadowMap(10245);
    ASSERT_NE(shadow, nullptr);
    // While a shadow map is loaded, another id returns the same buffer; the id matters again once
    // the map is freed.
    EXPECT_EQ(UIGraphicsLoadShadowMap(10249), shadow);
    EXPECT_EQ(UIGraphicsShadowMapX(), 320);
    EXPECT_EQ(UIGraphicsShadowMapY(), 200);
    UIGraphicsFreeShadowMap();
    EXPECT_EQ(UIGraphicsShadowMapX(), -1);
    EXPECT_EQ(UIGraphicsShadowMapY(), -1);

    UIGraphicsLoadTheaterMap(false);
    UIGraphicsLoadTheaterMap(false);
    EXPECT_EQ(g_theatreMaps, 1);
    // The same flag reuses the theater map, a different one makes it again, so the count goes from
    // 1 to 2.
    UIGraphicsLoadTheaterMap(true);
    EXPECT_EQ(g_theatreMaps, 2);
    EXPECT_EQ(UIGraphicsTheaterMapX(), 512);
    UIGraphicsFreeTheaterMap();
    EXPECT_EQ(UIGraphicsTheaterMapY(), -1);
}

TEST_F(DisplayTest, WhatLiesUnderAControlComesFromTheShadowMapWithoutABitmap) {
    ASSERT_TRUE(Open());
    HWND control = Control(10, 10, 4, 4);
    // Id 0 means that no bitmap is given, so the shadow map is the source of the pixels.
    UIGraphicsBlitHwndBackground(control, 0, false);  // no shadow map: nothing
    EXPECT_EQ(At(UIBufferSlot(kUISlotOverlays), 11, 11), 0);
    UIGraphicsLoadShadowMap(10245);
    UIGraphicsBlitHwndBackground(control, 0, false);
    EXPECT_EQ(At(UIBufferSlot(kUISlotOverlays), 11, 11), 7);
    // The control covers x 10 to 13, so 14 is the first column outside it.
    EXPECT_EQ(At(UIBufferSlot(kUISlotOverlays), 14, 11), 0);
    UIGraphicsBlitHwndBackground(control, 10253, true);
    ASSERT_EQ(g_drawn.size(), 1u);
    // The source rectangle is the control's own place in the picture, not the picture's corner, so
    // the part drawn lines up with what surrounds the control.
    EXPECT_EQ(g_drawn[0].source.left, 10);
    EXPECT_EQ(g_drawn[0].destination.right, 14);
    EXPECT_EQ(At(UIBufferSlot(kUISlotPrimary), 11, 11), 10253 & 0xff);
    // Without a control there is no rectangle to fill, so the hook is not called again.
    UIGraphicsBlitHwndBackground(nullptr, 10253, true);
    EXPECT_EQ(g_drawn.size(), 1u);
}

TEST_F(DisplayTest, ACallersBufferIsScaledIntoTheOverlays) {
    ASSERT_TRUE(Open());
    MemoryBuffer map(4, 4, 8);
    map.Clear(9);
    // A 2 x 2 part of the map grows fourfold to 8 x 8, filling 20 to 27 on both axes; 28 lies
    // outside.
    ASSERT_TRUE(UIGraphicsBlitBufferWithZoom(nullptr, &map, RECT{0, 0, 2, 2}, RECT{20, 20, 28, 28},
                                             UI_BUFFER_OVERLAYS, false));
    EXPECT_EQ(At(UIBufferSlot(kUISlotOverlays), 27, 27), 9);
    EXPECT_EQ(At(UIBufferSlot(kUISlotOverlays), 28, 27), 0);
    // The call leaves the map pointing at the overlays. The later blit to the background therefore
    // has to set a target of its own.
    EXPECT_EQ(map.Target(), UIBufferSlot(kUISlotOverlays));
    // A caller's buffer goes to the overlays or the background; the primary buffer is refused.
    EXPECT_FALSE(UIGraphicsBlitBuffer(nullptr, &map, RECT{0, 0, 4, 4}, UI_BUFFER_PRIMARY, false));
    ASSERT_TRUE(UIGraphicsBlitBuffer(nullptr, &map, RECT{0, 0, 4, 4}, UI_BUFFER_BACKGROUND, false));
    EXPECT_EQ(At(UIBufferSlot(kUISlotBackground), 3, 3), 9);
}

TEST_F(DisplayTest, ThePaletteFreedLeavesNoBufferShowingThroughIt) {
    ASSERT_TRUE(Open());
    // Four bytes for each entry, and the size in bytes is passed along with the entry count.
    const std::vector<uint8_t> rgb(4 * Palette::kMaxEntries, 0x40);
    Palette* palette = Palette::FromBinary(rgb.data(), Palette::kMaxEntries, kFormatRGB, rgb.size());
    ASSERT_NE(palette, nullptr);
    UIGraphicsSetPalette(palette);
    EXPECT_EQ(UIBufferSlot(kUISlotPrimary)->GetPalette(), palette);
    UIGraphicsFreePalette(palette);
    // The buffer has to let go of the palette when it is freed, or it would keep a pointer to a
    // dead object.
    EXPECT_EQ(UIBufferSlot(kUISlotPrimary)->GetPalette(), nullptr);
}

}  // namespace
