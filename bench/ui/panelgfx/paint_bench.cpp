// Painting a screen of 60 controls at 1024 x 768 (UIPaintControls: the
// buffers onto the screen, then every control through its painter) beside
// a memcpy of the frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/writers.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/user.h"
#include "tools/uiart/uiartwriter.h"
#include "tools/uiart/uifonts.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// The screen size is also the size of the memcpy baseline: 1024 x 768 at one byte a pixel is
// 786,432 bytes.
constexpr int kW = 1024, kH = 768;

// The overlay texts are STATIC windows, which ask their parent for colours by this message while
// painting. lParam is the control and wParam its device context; the result goes back as the
// brush.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC)
        return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
    return DefWindowProcA(window, message, wParam, lParam);
}

// Sets up all that painting needs and takes it down again. PanelsvcInit must have been called
// before, since the destructor ends that service too.
struct Screen {
    std::string folder;
    HWND host = nullptr;
    Palette* palette = nullptr;
    std::vector<_UI_CONTROL> records;

    Screen() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char name[] = "/tmp/paintbenchXXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        std::ifstream in(std::string(VEX_SOURCE_DIR) + "/data/fonts/e_font01.txt");
        std::stringstream text;
        // This text is used twice: for E_FONT01.FNT here and as the third input of uifonts::Build
        // below.
        text << in.rdbuf();
        const std::vector<uint8_t> font = WriteFontFile(FontFromText(text.str()));
        std::ofstream(folder + "/E_FONT01.FNT", std::ios::binary).write(reinterpret_cast<const char*>(font.data()),
                                                                         std::streamsize(font.size()));
        // The faces' own fonts, as the data set holds them.
        auto source = [](const char* name) {
            std::ifstream file(std::string(VEX_SOURCE_DIR) + "/data/fonts/" + name);
            std::stringstream all;
            all << file.rdbuf();
            return all.str();
        };
        for (const uifonts::FontFile& f : uifonts::Build(source("uifonts.txt"), source("strokes.txt"), text.str()))
            std::ofstream(folder + "/" + f.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        // Set once the font files are written and before the settings and panel modules start, so
        // that a lookup through VEXDATA finds a complete folder.
        setenv("VEXDATA", folder.c_str(), 1);
        SettingsInit((folder + "/vexsettings.ini").c_str());
        platform::SetDesktopMode({kW, kH, 16});
        PanelwndInit();
        PanelgfxInit();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "PaintBenchHost";
        // The class has to be registered before CreateWindowExA can find it by name.
        RegisterClassA(&windowClass);
        host = CreateWindowExA(0, "PaintBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr,
                               nullptr);
        UIMaster::Instance()->SethWnd(host);
        UIResources::Instance()->Load(host, nullptr);
        UIGraphicsInit(host, kW, kH, 8, true, false);
        const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
        // Kept in a member because the screen uses it until the destructor releases it, after
        // graphics have ended.
        palette = Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
        UIGraphicsSetPalette(palette);
        // 30 push buttons, 10 check boxes, 10 overlay texts, 5 scroll bars
        // and 5 track bars.
        for (int i = 0; i < 60; ++i) {
            _UI_CONTROL r{};
            r.check = kUIControlCheck;
            // Six columns and ten rows. The last control, i = 59, is in column 5 and row 9, at x =
            // 856 and y = 664; with 150 x 44 it ends at 1006 and 708, so the whole grid fits the
            // screen.
            r.x = 16 + (i % 6) * 168;
            r.y = 16 + (i / 6) * 72;
            r.cx = 150, r.cy = 44;
            // Ids run from 5000 to 5059 without repeats, as GetDlgItem looks the controls up by id
            // below.
            r.id = 5000 + i;
            r.textColor = r.backColor = -1;
            r.style = WS_CHILD;
            if (i < 30) {
                r.type = UI_TYPE_BUTTON, r.appearance = UI_APPEARANCE_PUSHBUTTON, r.className = "BUTTON";
            } else if (i < 40) {
                r.type = UI_TYPE_BUTTON, r.appearance = UI_APPEARANCE_CHECKBOX, r.className = "BUTTON";
                r.style |= BS_AUTOCHECKBOX;
            } else if (i < 50) {
                r.type = UI_TYPE_OVERLAYTEXT, r.className = "STATIC";
            } else if (i < 55) {
                r.type = UI_TYPE_SCROLLBAR, r.className = "SCROLLBAR", r.cy = 16;
            } else {
                r.type = UI_TYPE_TRACKBAR, r.className = "msctls_trackbar32";
            }
            records.push_back(r);
        }
        // The zeroed record ends the list, since UICreateControls is given no count. It must stay
        // last, and its null className is what the loop below skips. All records are added before
        // data() is taken, because a later push_back could move them.
        records.push_back(_UI_CONTROL{});
        UICreateControls(host, records.data(), nullptr, 0);
        for (const _UI_CONTROL& r : records)
            if (r.className) SetWindowTextA(GetDlgItem(host, r.id), "Control");
    }
    // Controls go first, while their host still exists, then graphics and the palette they drew
    // with, then the window. The modules end last, after everything made through them.
    ~Screen() {
        UIDestroyControls(host, nullptr);
        UIGraphicsTerm(host);
        UIGraphicsFreePalette(palette);
        UIResources::Instance()->Free();
        DestroyWindow(host);
        PanelsvcTerm();
        PanelgfxTerm();
        PanelwndTerm();
        SettingsTerm();
    }
};

void BM_PaintControls60(benchmark::State& state) {
    // Comes before Screen is built; its matching PanelsvcTerm is in Screen's destructor.
    PanelsvcInit();
    Screen screen;
    for (auto _ : state) {
        UIPaintControls(screen.host, nullptr);
        benchmark::ClobberMemory();
    }
    // Counts the 60 controls only, not the end record, so the rate is per control painted.
    state.SetItemsProcessed(int64_t(state.iterations()) * 60);
}
BENCHMARK(BM_PaintControls60)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
    // Both buffers are written when made, so the loop doesn't pay for first-touch page faults.
    std::vector<uint8_t> from(size_t(kW) * kH, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
