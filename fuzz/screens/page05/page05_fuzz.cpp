// Fuzzes the campaign screen with what it reads from outside, under a fake
// main program: the input's first eight bytes are the theatre description's
// selector words (image, frames); the rest, split at zero bytes, is the
// string table's texts
// ("id<TAB>text" lines), the generated missions' names (one a line, the
// first byte the type) and saved-game files of the player's air wing. The
// screen opens, takes a fixed list of clicks and closes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "outside/graphics/headless.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/user.h"
#include "tools/lib/vextools.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/details.h"
#include "uidata/uidata.h"

namespace {

std::string g_folder;
TheatreDesc g_theatre;
std::vector<std::pair<int, std::string>> g_missions;
HWND g_window = nullptr;

LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_FREESCREEN) return FreeLibrary(reinterpret_cast<HMODULE>(lParam)), 0;
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

int Generate() {
    for (int i = 0; i < 3; ++i) SendMessageA(g_window, WM_TIMER, 1024, 0);
    UIBriefingData* briefing = UIBriefingData::Instance();
    briefing->ClearMissionSummary();
    for (const auto& [type, name] : g_missions) {
        auto* summary = new UIMissionSummary;
        summary->SetMission(static_cast<unsigned char>(type), name.c_str(), name.c_str());
        summary->SetAircraftNumbers(type % 5, 2);
        briefing->AddMissionSummary(summary);
    }
    return 1;
}

void Drain() {
    MSG message;
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageA(&message);
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

void Click(int id) {
    SendMessageA(g_window, UM_NOTIFY, static_cast<WPARAM>(id), UM_NOTIFY_CLICKED);
    Drain();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void SetUpOnce() {
    char name[] = "/tmp/vexpage05.XXXXXX";
    if (!mkdtemp(name)) abort();
    g_folder = name;
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    setenv("VEXDATA", g_folder.c_str(), 1);
    unsetenv("VEXREGENERATEMISSIONS");
    WriteBytes(g_folder + "/theater1.thd", "[Theater]\nId=1\nName=One\nStatus=1\nFiles=0\n");
    // The screen modules stay loaded: the fuzzer's counters live in them.
    for (const char* module : {"PAGE05.DLL", "PAGE13.DLL", "PAGE15.DLL", "PAGE16.DLL"}) LoadLibraryA(module);
    platform::SetDesktopMode({1024, 768, 16});
    graphics::ResetDisplay();
    // The framework once, over the folder's settings (made again for each
    // input).
    SettingsInit((g_folder + "/vexsettings.ini").c_str());
    PanelwndInit();
    PanelgfxInit();
    PanelsvcInit();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.lpszClassName = "Page05FuzzHost";
    RegisterClassA(&windowClass);
    g_window = CreateWindowExA(0, "Page05FuzzHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
    UIMaster::Instance()->SethWnd(g_window);
    // A small screen: the blits of every paint are most of the time.
    UIGraphicsInit(g_window, 640, 480, 8, true, false);
    _FP_CAMPAIGNSYSTEM& t = G_fpCampaignSystem;
    t.SelectGenerationType = [](int) { return true; };
    t.GenerateMission = [] { return Generate(); };
    t.RegenerateMissions = [] { return Generate(); };
    t.PlayerNumber = [] { return 0; };
    t.TheatreDesc = [](int i) -> const TheatreDesc* { return i == 1 ? &g_theatre : nullptr; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetUpOnce(), true);
    (void)ready;
    int32_t words[2] = {};
    const size_t head = std::min(size, sizeof words);
    std::memcpy(words, data, head);
    std::vector<std::string> parts(2);
    for (size_t i = head; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 8) parts.emplace_back();
        else parts.back().push_back(static_cast<char>(data[i]));
    }
    parts.resize(std::max<size_t>(parts.size(), 3));
    g_theatre = TheatreDesc();
    g_theatre.selectorImage = words[0];
    g_theatre.selectorFrames = words[1];
    settings::StringMap texts;
    vextools::ParseStrings(parts[1], "fuzz strings", texts);
    vextools::Output output(g_folder);
    vextools::WriteStringTable(output, "stringsE.tab", texts);
    g_missions.clear();
    size_t start = 0;
    const std::string& names = parts[2];
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos) end = names.size();
        if (end > start) g_missions.emplace_back(static_cast<unsigned char>(names[start]), names.substr(start + 1, end - start - 1));
        start = end + 1;
    }
    std::filesystem::remove_all(g_folder + "/UserData");
    std::filesystem::create_directories(g_folder + "/UserData");
    for (size_t i = 3; i < parts.size(); ++i)
        WriteBytes(g_folder + "/UserData/AirWingSettings_00" + std::to_string(20 + i) + ".Tag", parts[i]);

    SettingsTerm();
    if (!SettingsInit((g_folder + "/vexsettings.ini").c_str())) return 0;
    platform::ClearMessageBoxes();
    UILoadScreen(g_window, 5, false, 0);
    Drain();
    // Through every dialog of the screen: the selector, the saved games
    // (delete the first, close), a single mission (fly from a second
    // list after generating again), and a saved game loaded.
    for (int id : {15003, 15003, 15007, 15016, 15009, 15005, 15024, 15017, 15005, 15023})
        if (UIMaster::Instance()->Screen() == 5) Click(id);
    UILoadScreen(g_window, 5, false, 0);
    Drain();
    for (int id : {15007, 15015}) Click(id);
    UIFreeScreen();
    Drain();
    UIBriefingData::Instance()->ClearMissionSummary();
    return 0;
}
