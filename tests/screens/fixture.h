// What the screens' tests share over their fake main programs: the data
// set's string tables written into the test's data folder, the data set's
// art drawn as the program draws a bitmap, the host window with the
// framework started over the headless display, the host's message loop,
// the controls found by id, and a frame against its kept golden. Each
// screen's scripted campaign stays in its own folder's fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "platform/module.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace screentest {

// The data set's strings as stringsE.tab in `folder`, and its long texts as
// textsE.tab when asked; `changes` replace texts by id (an empty text
// removes the string; ids 10000 to 11999 are long texts).
inline void WriteStringTables(const std::string& folder, bool longTexts,
                              const std::map<uint32_t, std::string>& changes = {}) {
    vextools::Output output(folder);
    for (const bool isLong : {false, true}) {
        if (isLong && !longTexts) break;
        const std::string source = vextest::SourceDir() + "/data/strings/" + (isLong ? "english-texts.txt" : "english.txt");
        std::string text;
        ASSERT_TRUE(vextools::ReadFile(source, text)) << source;
        settings::StringMap texts;
        if (isLong)
            vextools::ParseLongTexts(text, source, texts);
        else
            vextools::ParseStrings(text, source, texts);
        for (const auto& [id, value] : changes) {
            if ((id >= 10000 && id < 12000) != isLong) continue;
            if (value.empty())
                texts.erase(id);
            else
                texts[id] = value;
        }
        ASSERT_TRUE(vextools::WriteStringTable(output, isLong ? settings::LongTextFileName("E") : "stringsE.tab", texts));
    }
}

// The art archive's images, over the data set's bitmap font.
inline const std::vector<uiart::Image>& Art() {
    static const std::vector<uiart::Image> images = [] {
        static const Font font = FontFromText(vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt"));
        return uiart::Images(&font);
    }();
    return images;
}

// The program's bitmap call over the data set's own art.
inline bool DrawArt(DrawBitmapByIDRecord r) {
    const RECT& d = r.destination;
    return uiart::DrawImage(Art(), r.what, r.target, d.left, d.top, d.right, d.bottom);
}

// The program's shadow map of an image of the data set's art (the caller
// owns it); null for an id without one.
inline MemoryBuffer* ShadowMap(int id) {
    for (const uiart::Image& image : Art())
        if (image.id == id) {
            const std::vector<uint8_t> tga = uiart::TgaOf(image, uiart::Palette());
            return MemoryBuffer::FromTGAData(tga.data(), tga.size());
        }
    return nullptr;
}

// The front end's palette, as the program loads it (the caller frees it).
inline Palette* MakePalette() {
    const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
    return Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
}

// The host answers a control's colour message (into `result`) itself.
inline bool ControlColour(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLOREDIT && message != WM_CTLCOLORLISTBOX) return false;
    result = reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
    return true;
}

// The rest of the host's messages go to the bound screen.
inline LRESULT ToScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The host window (1024 x 768 at 0, 0) of the class `className`, the
// framework's resources and drawing over it in the front end's palette.
// Call after FrontEndTest::SetUp and PanelsvcInit.
inline void OpenHost(WNDPROC proc, const char* className, HWND& window, Palette*& palette) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                             nullptr);
    UIMaster::Instance()->SethWnd(window);
    UIResources::Instance()->Load(window, nullptr);
    ASSERT_TRUE(UIGraphicsInit(window, 1024, 768, 8, true, false));
    palette = MakePalette();
    UIGraphicsSetPalette(palette);
}

inline void CloseHost(const char* className, HWND& window, Palette*& palette) {
    UIGraphicsTerm(window);
    UIGraphicsFreePalette(palette);
    UIResources::Instance()->Free();
    DestroyWindow(window);
    UnregisterClassA(className, nullptr);
    window = nullptr;
    palette = nullptr;
}

// The host's loop: paints done, the previous module freed after a switch;
// timers dropped when asked, and at most `most` messages.
inline void Drain(bool dropTimers = false, int most = std::numeric_limits<int>::max()) {
    MSG message;
    for (int i = 0; i < most && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == UM_FREESCREEN) {
            FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
            continue;
        }
        if (dropTimers && message.message == WM_TIMER) continue;
        DispatchMessageA(&message);
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

// The latest control of that id.
inline Panelwnd* Find(int id) {
    Panelwnd* found = nullptr;
    for (Panelwnd* c = UIMaster::Instance()->Window(); c; c = c->Next())
        if (c->Id() == id) found = c;
    return found;
}

inline bool Enabled(int id) {
    Panelwnd* c = Find(id);
    return c && IsWindowEnabled(c->hWnd());
}

// The file made against its kept golden (source-relative path); with
// VEX_UPDATE_GOLDEN=1 the golden is written first. A differing file is
// copied to `keepAs` when one is named.
inline void ExpectKept(const std::string& made, const std::string& golden, const std::string& keepAs = "") {
    const std::string path = vextest::SourceDir() + "/" + golden;
    const std::string bytes = vextest::ReadFile(made);
    ASSERT_FALSE(bytes.empty()) << made;
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
        vextest::WriteFile(path, bytes);
    if (vextest::ReadFile(path) == bytes) return;
    if (!keepAs.empty()) vextest::WriteFile(keepAs, bytes);
    ADD_FAILURE() << "differs from " << path << " (made: " << (keepAs.empty() ? made : keepAs) << ")";
}

// The screen as it stands, saved to `made`, against its kept golden.
inline void ExpectKeptFrame(const std::string& made, const std::string& golden, const std::string& keepAs = "") {
    UIGraphicsSaveToFile(made.c_str());
    ExpectKept(made, golden, keepAs);
}

}  // namespace screentest
