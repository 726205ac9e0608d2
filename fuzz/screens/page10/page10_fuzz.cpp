// Fuzzes what the pilot roster reads from outside, under a fake main
// program: the input, split at zero bytes, is the portrait files' names
// (one a line; letters, digits and "_" kept, as a file name must be), then
// saved air-wing files with their squadrons and pilots (the pilots'
// portrait names among them). The screen opens, goes through its three
// pages (moves, portraits stepped, a pilot saved, another air wing made
// current and deleted) and closes.
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/screens/harness.h"

namespace {

std::string g_folder;
HWND g_window = nullptr;

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void Drain() {
    MSG message;
    for (int i = 0; i < 2000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == UM_FREESCREEN) {
            FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
            continue;
        }
        DispatchMessageA(&message);
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

void Notify(int id, LPARAM code) {
    SendMessageA(g_window, UM_NOTIFY, static_cast<WPARAM>(id), code);
    Drain();
}

void Choose(int list, int row) {
    if (HWND control = GetDlgItem(g_window, list)) SendMessageA(control, UM_SETVALUE, 0, row);
    Notify(list, UM_NOTIFY_CHANGED);
}

void SetUpOnce() {
    g_folder = vexfuzz::ScratchFolder();
    setenv("VEXDATA", g_folder.c_str(), 1);
    vexfuzz::WriteScratch("stringsE.tab", settings::EncodeStringTable({{1938, "Killed"}, {2305, "%s %n"}}));
    SettingsInit((g_folder + "/vexsettings.ini").c_str());
    platform::UseManualClock(1000);
    // The module stays mapped: the fuzzer keeps counting in it.
    LoadLibraryA("PAGE10.DLL");
    g_window = screenfuzz::OpenHost("Page10FuzzHost", screenfuzz::HostProc, 640, 480);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetUpOnce(), true);
    (void)ready;
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 6) parts.emplace_back();
        else parts.back().push_back(static_cast<char>(data[i]));
    }
    std::filesystem::remove_all(g_folder + "/DATA");
    std::filesystem::remove_all(g_folder + "/UserData");
    std::filesystem::create_directories(g_folder + "/DATA");
    std::filesystem::create_directories(g_folder + "/UserData");
    std::string name;
    int portraits = 0;
    for (char c : parts[0] + "\n") {
        if (c == '\n') {
            if (!name.empty() && portraits++ < 8) WriteBytes(g_folder + "/DATA/" + name + ".TGA", name);
            name.clear();
        } else if ((std::isalnum(static_cast<unsigned char>(c)) || c == '_') && name.size() < 32) {
            name.push_back(c);
        }
    }
    for (size_t i = 1; i < parts.size(); ++i)
        WriteBytes(g_folder + "/UserData/AirWingSettings_00" + std::to_string(20 + i) + ".Tag", parts[i]);

    SettingsTerm();
    if (!SettingsInit((g_folder + "/vexsettings.ini").c_str())) return 0;
    platform::ClearMessageBoxes();
    UILoadScreen(g_window, 10, false, 0);
    Drain();
    platform::AdvanceClock(500);
    Drain();
    // The air-wing page: each row, then the second made current.
    for (int row : {1, 2, 0}) Choose(20010, row);
    Choose(20010, 1);
    Notify(20020, UM_NOTIFY_CLICKED);
    // The squadron page: the second squadron, a move, a pilot's file.
    Notify(20007, UM_NOTIFY_CLICKED);
    Choose(20026, 1);
    Notify(20034, UM_NOTIFY_CLICKED);
    Choose(20036, 2);
    Notify(20036, 0x101A);
    // The file: portraits stepped both ways, saved and put back.
    for (LPARAM code : {UM_NOTIFY_CLICKED, UM_NOTIFY_CLICKED, UM_NOTIFY_RIGHTCLICK, UM_NOTIFY_RIGHTDBLCLK})
        Notify(20038, code);
    Notify(1003, UM_NOTIFY_CLICKED);
    Notify(20038, UM_NOTIFY_CLICKED);
    Notify(1006, UM_NOTIFY_CLICKED);
    // Back to the air wings: another one deleted.
    Notify(20006, UM_NOTIFY_CLICKED);
    Choose(20010, 0);
    platform::PushMessageBoxAnswer(IDYES);
    Notify(20021, UM_NOTIFY_CLICKED);
    UIFreeScreen();
    Drain();
    for (int i = 0; i < kUIRingSize; ++i) UIPopData(), UIPopScreen();
    return 0;
}
