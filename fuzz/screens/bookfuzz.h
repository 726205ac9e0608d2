// A reference book over texts from the fuzz bytes: the bytes, cut at each
// zero byte, become the book's long texts in its table's order (page07's
// with their "^p" splits); the book opens and every page is turned, each
// text painted where the book puts it. A page beyond the last one, or a
// control holding more than the book's text buffer, is a fault.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/screens/harness.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/user.h"
#include "screens/books/book.h"
#include "tools/lib/vextools.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace bookfuzz {

inline void Quiet(const char*, void*) {}

inline LRESULT CALLBACK Host(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UIMaster* master = UIMaster::Instance();
    if (master && master->UIWndProcScreen() && (message >= WM_USER || message == WM_TIMER))
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

using screenfuzz::Drain;

// The text ids of a book's table, in page order.
inline std::vector<int> TextIds(const books::Design& d) {
    std::vector<int> ids;
    for (const books::Spread& s : d.spreads)
        for (const books::Half& h : {s.left, s.right})
            if (h.text > 0) ids.push_back(h.text);
    return ids;
}

inline int Run(int screen, const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        debug_set_sink(Quiet, nullptr);
        char made[] = "/tmp/vexbookfuzzXXXXXX";
        const char* path = mkdtemp(made);
        return std::string(path ? path : "/tmp");
    }();
    setenv("VEXDATA", folder.c_str(), 1);
    // Which ids the book reads: its table, from the module itself. The
    // module stays loaded: the fuzzer counts coverage inside it.
    static std::vector<int> ids;
    if (ids.empty()) {
        HMODULE module = LoadLibraryA(("PAGE0" + std::to_string(screen) + ".DLL").c_str());
        auto get = module ? reinterpret_cast<const books::Book* (*)()>(GetProcAddress(module, "PageBook")) : nullptr;
        if (!get) __builtin_trap();
        ids = TextIds(get()->design());
    }
    settings::StringMap texts;
    size_t at = 0;
    for (size_t n = 0; size > 0 && n < ids.size() && at <= size; ++n) {
        const void* end = std::memchr(data + at, 0, size - at);
        const size_t length = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + at)) : size - at;
        texts[ids[n]] = std::string(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
    }
    {
        vextools::Output output(folder);
        if (!vextools::WriteStringTable(output, settings::LongTextFileName("E"), texts)) return 0;
    }
    // The framework once; the texts again for every input.
    static HWND host = [] {
        if (!SettingsInit((folder + "/vexsettings.ini").c_str())) __builtin_trap();
        SystemSettings::SetPlayUISounds(0);
        platform::SetDesktopMode({640, 480, 16});
        return screenfuzz::OpenHost("BookFuzzHost", Host, 640, 480);
    }();
    const int language = SystemSettings::Language();
    SystemSettings::SetLanguage(language + 1, false);
    SystemSettings::SetLanguage(language, true);
    UILoadScreen(host, screen, false, 0);
    Drain();
    HMODULE module = UIMaster::Instance()->zUIScreen();
    auto get = module ? reinterpret_cast<const books::Book* (*)()>(GetProcAddress(module, "PageBook")) : nullptr;
    if (!get) __builtin_trap();
    const books::Book* book = get();
    const books::Design& d = book->design();
    SendMessageA(host, UM_NOTIFY, static_cast<WPARAM>(d.base + 1), UM_NOTIFY_CLICKED);
    Drain();
    // Up to the page of the last text the input gave, and one more.
    int turns = 1;
    for (size_t given = 0, spread = 0; spread < d.spreads.size() && given < texts.size(); ++spread, ++turns)
        given += (d.spreads[spread].left.text > 0) + (d.spreads[spread].right.text > 0);
    for (int turn = 0; turn < turns; ++turn) {
        SendMessageA(host, UM_NOTIFY, static_cast<WPARAM>(d.next.id), UM_NOTIFY_CLICKED);
        Drain();
        if (book->Page() > d.lastPage || book->Page() % 2) __builtin_trap();
        for (int id : {d.leftText.id, d.rightText.id}) {
            HWND control = id ? GetDlgItem(host, id) : nullptr;
            if (control && GetWindowTextLengthA(control) >= books::kTextSize) __builtin_trap();
        }
    }
    UIFreeScreen();
    Drain();
    return 0;
}

}  // namespace bookfuzz
