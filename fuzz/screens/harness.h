// A screen module under a fake main program for the fuzz targets: the real
// window, drawing and services libraries started once, headless; each input
// gives the string tables (a template and a format text), names, counts and
// flags of the data the screen reads, from its zero-separated fields and
// the bytes after them.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "fuzz/support/scratch.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/user.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace screenfuzz {

// The input: fields before the first bytes of numbers.
struct Input {
    std::vector<std::string> fields;
    std::vector<uint8_t> numbers;
    size_t next = 0;

    Input(const uint8_t* data, size_t size) {
        size_t start = 0;
        for (size_t i = 0; i < size && fields.size() < 8; ++i)
            if (data[i] == 0) fields.emplace_back(reinterpret_cast<const char*>(data + start), i - start), start = i + 1;
        numbers.assign(data + start, data + size);
        fields.resize(8);
    }
    const char* Field(size_t i) const { return fields[i].c_str(); }
    uint32_t Number() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | (next < numbers.size() ? numbers[next++] : 0);
        return v;
    }
};

inline TheatreDesc& Theatre() {
    static TheatreDesc theatre;
    return theatre;
}
inline int& Generation() {
    static int generation = 1;
    return generation;
}

inline LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window, drawing and services libraries started, and the main
// program's window of this class and size with the framework on it.
inline HWND OpenHost(const char* className, WNDPROC proc, int width, int height) {
    PanelwndInit();
    PanelgfxInit();
    PanelsvcInit();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    UIMaster::Instance()->SethWnd(window);
    UIResources::Instance()->Load(window, nullptr);
    UIGraphicsInit(window, width, height, 8, true, false);
    return window;
}

// Starts everything once; the host window.
inline HWND Host() {
    static HWND host = [] {
        const char* folder = vexfuzz::ScratchFolder();
        setenv("VEXDATA", folder, 1);
        vexfuzz::WriteScratch("stringsE.tab", settings::EncodeStringTable({}));
        vexfuzz::WriteScratch("textsE.tab", settings::EncodeStringTable({}));
        SettingsInit((std::string(folder) + "/vexsettings.ini").c_str());
        platform::UseManualClock(1000);
        HWND window = OpenHost("ScreenFuzzHost", HostProc, 1024, 768);
        _FP_CAMPAIGNSYSTEM& t = G_fpCampaignSystem;
        t.GenerationType = [] { return Generation(); };
        t.CampaignState = [] { return 3; };
        t.StepCampaign = [] { return 1; };
        t.EndSequence = [](bool) { return 1; };
        t.GenerateMission = [] { return 1; };
        t.SelectPlayerMission = [](int, int) { return 1; };
        t.PlayerNumber = [] { return 0; };
        t.CurrentTheatreDesc = []() -> const TheatreDesc* { return &Theatre(); };
        t.ObjectName = [](int type) -> const char* { return type % 3 ? "Mk %1 bomb" : ""; };
        // The screens' modules stay mapped: the fuzzer keeps counting in
        // every instrumented module it has seen.
        for (const char* module : {"PAGE17.DLL", "PAGE18.DLL", "PAGE01.DLL"}) LoadLibraryA(module);
        return window;
    }();
    return host;
}

// The string tables: the template ids all take the first field, the format
// and list ids the second.
inline void Texts(const Input& in, std::initializer_list<uint32_t> templates, std::initializer_list<uint32_t> strings) {
    settings::StringMap longTexts, texts;
    for (uint32_t id : templates) longTexts[id] = in.fields[0];
    for (uint32_t id : strings) texts[id] = in.fields[1];
    vexfuzz::WriteScratch("textsE.tab", settings::EncodeStringTable(longTexts));
    vexfuzz::WriteScratch("stringsE.tab", settings::EncodeStringTable(texts));
    const int language = SystemSettings::Language();
    SystemSettings::SetLanguage(language + 1000, true);
    SystemSettings::SetLanguage(language, true);
}

// Delivers what the screen posted and the timers due.
inline void Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == UM_FREESCREEN) {
            FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
            continue;
        }
        DispatchMessageA(&message);
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

inline void Click(int id) {
    SendMessageA(Host(), UM_NOTIFY, static_cast<WPARAM>(id), UM_NOTIFY_CLICKED);
    Drain();
}

inline void Close() {
    UIFreeScreen();
    Drain();
    for (int i = 0; i < kUIRingSize; ++i) UIPopData(), UIPopScreen();
    UICommonData::Instance()->ResetMission();
    UIBriefingData::Instance()->ResetMission();
    UICampaignBriefingData::Instance()->ResetMission();
    UIDebriefingData::Instance()->ResetMission();
}

}  // namespace screenfuzz
