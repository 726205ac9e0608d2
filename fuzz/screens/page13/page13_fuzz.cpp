// Fuzzes what the briefing screen reads from outside, under a fake main
// program: the bytes become the string-table texts and the briefing
// template, the data singletons' missions, counts and texts, and the
// squadron's pilots. The screen opens, takes a fixed list of clicks and
// drags over its boards and page, and closes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/random.h"
#include "platform/user.h"
#include "outside/graphics/headless.h"
#include "tools/lib/vextools.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace {

// Turns one fuzz input into a complete briefing and plays it through the real screen module. Bytes
// hands out the input front to back and yields zeros once it is used up, so a short input still
// builds a full setup. The entry point fills files, settings and singletons first, then hooks two
// campaign calls, creates a host window, loads the screen, and sends it a fixed list of
// notifications. FuzzHost passes window messages to the screen and Drain empties the queue after
// each step. The singletons outlive an input, so state is cleared both before filling and after
// closing.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Gives 23 bits, 0 to 8388607: the 0x7f mask keeps the result from ever being negative.
    int Int() { return Byte() | Byte() << 8 | (Byte() & 0x7f) << 16; }
    std::string Text() {
        const int length = Byte();
        std::string text;
        // Zero bytes become spaces, because the callers pass the result on through c_str() and a
        // zero would cut the text short there. The length byte may promise more than the input
        // holds; the text then ends with the input.
        for (int i = 0; i < length && at_ < size_; ++i) text.push_back(static_cast<char>(data_[at_++] ? data_[at_ - 1] : ' '));
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct MissionData {
    int type = 0;
    std::string target, location, escorted;
};
// Runs parallel to the briefing's mission summaries: entry i here belongs to summary i, which is
// how FuzzBriefingData finds the texts for a mission number.
std::vector<MissionData> g_missions;
bool g_escort = false;

// Stands in for the campaign's SetMissionBriefingData. It copies the chosen mission's type and
// names into the common data and returns 1; a number outside the list, including any number when
// the list is empty, returns 0 and leaves the common data as it was.
int FuzzBriefingData(int mission) {
    UICommonData* common = UICommonData::Instance();
    if (!common || mission < 0 || mission >= int(g_missions.size())) return 0;
    const MissionData& m = g_missions[size_t(mission)];
    common->SetMissionType(m.type);
    common->SetTargetName(m.target.c_str());
    common->SetTargetLocationName(m.location.c_str());
    common->SetEscortedCallsign(m.escorted.c_str());
    common->SetIsEscort(g_escort);
    return 1;
}

LRESULT FuzzHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Swallowed because DefWindowProcA would destroy the window on WM_CLOSE, while the entry point
    // still uses the handle and destroys it itself.
    if (message == WM_CLOSE) return 0;
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs the queue until it is empty, with no limit on the count, so the special cases below matter
// for it to end.
void Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The message carries a module handle in lParam, and this releases that reference. The
        // entry point holds its own reference from LoadLibraryA, so the module stays mapped.
        if (message.message == UM_FREESCREEN) {
            FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
            continue;
        }
        // Timer messages are dropped undelivered, which keeps a run independent of elapsed time.
        if (message.message == WM_TIMER) continue;
        DispatchMessageA(&message);
        // Removing WM_PAINT with PeekMessageA does not clear the update region. Without this call,
        // a window whose handler leaves the region invalid would produce the message again and the
        // loop would not end.
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

void Notify(HWND host, int id, LPARAM code) {
    SendMessageA(host, UM_NOTIFY, static_cast<WPARAM>(id), code);
    Drain();
}

void Quiet(const char*, void*) {}

// Makes one temporary folder on the first call and returns the same one for the rest of the
// process, so each input overwrites the files of the one before. If mkdtemp fails, /tmp itself is
// used.
std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/page13fuzzXXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    debug_set_sink(Quiet, nullptr);
    // The module stays mapped between inputs: the fuzzer keeps counters in it.
    static HMODULE module = LoadLibraryA("PAGE13.DLL");
    if (!module) return 0;
    setenv("VEXDATA", Folder().c_str(), 1);
    setenv("VEXJOYSTICK", "1", 1);

    // The string table and the templates.
    settings::StringMap strings, texts;
    // The fixed tail puts several placeholders into the template even when the input is empty.
    texts[10241] = in.Text() + "%1 %13 %22 %40 %45 %53";
    // Up to 23 entries with ids from 6144 to 6255. A repeated id replaces the earlier text.
    for (int i = in.Byte() % 24; i > 0; --i) strings[uint32_t(6144 + in.Byte() % 112)] = in.Text();
    for (int i = in.Byte() % 8; i > 0; --i) strings[uint32_t(1409 + in.Byte() % 25)] = in.Text();
    vextools::Output output(Folder());
    vextools::WriteStringTable(output, "stringsE.tab", strings);
    vextools::WriteStringTable(output, settings::LongTextFileName("E"), texts);
    // Removes the settings file left by an earlier input, so that each run starts without stored
    // settings.
    unlink((Folder() + "/vexsettings.ini").c_str());
    if (!SettingsInit((Folder() + "/vexsettings.ini").c_str())) return 0;
    platform::SetDesktopMode({640, 480, 16});
    graphics::ResetDisplay();
    // The seed comes from the input, so replaying the same bytes gives the same random sequence.
    platform::SeedRandom(uint32_t(in.Byte()));
    PlayerMissionSettings()->SetGenerationType(in.Byte() % 8);

    // The squadron's pilots.
    SquadronSettings* squadron = PlayerSquadronSettings();
    squadron->VerifyNumberOfPilots(in.Byte() % 40);
    // The bound is the squadron's own count and not the requested number, so the loop fits
    // whatever VerifyNumberOfPilots settled on.
    for (int j = 0; j < squadron->NumberOfPilots(); ++j) {
        PilotSettings* pilot = squadron->PilotProfile(j);
        // Bit 0 decides whether the pilot is overwritten. A skipped pilot uses up this one byte,
        // and a null one uses none.
        if (!pilot || !(in.Byte() & 1)) continue;
        pilot->SetPilotName(in.Text().c_str());
        pilot->SetCallsign(in.Text().c_str());
        pilot->SetStatus(in.Byte() % 4);
        for (int g = in.Byte() % 20; g > 0; --g) pilot->RecordLandingAttempt(in.Byte() % 7, in.Byte() % 5);
        // Quarter-hour steps: a byte of 10 adds 2.5 hours and the largest, 255, adds 63.75.
        pilot->UpdateCombatHours(in.Byte() / 4.0, 1);
    }

    // The day's missions and the briefing data.
    UIBriefingData* briefing = UIBriefingData::Instance();
    UICommonData* common = UICommonData::Instance();
    briefing->ClearMissionSummary();
    squadron->ClearPilotAssignments();
    g_missions.clear();
    g_escort = in.Byte() & 1;
    for (int i = in.Byte() % 14; i > 0; --i) {
        MissionData m;
        m.type = in.Byte();
        // Zero to eight aircraft; with zero, the assignment loop below does nothing and the
        // mission has no pilots.
        const int aircraft = in.Byte() % 9;
        const std::string name = in.Text();
        m.target = in.Text();
        m.location = in.Text();
        m.escorted = in.Text();
        auto* summary = new UIMissionSummary;
        summary->SetMission(static_cast<unsigned char>(m.type), name.c_str(), name.c_str());
        summary->SetAircraftNumbers(aircraft, aircraft);
        summary->SetSuggestedFuel(in.Int());
        // Read before the summary is added, so it is the index the new summary will get: 0 for the
        // first mission.
        const int mission = briefing->NumMissionSummaries();
        briefing->AddMissionSummary(summary);
        // Only the first aircraft of the first mission is assigned with the last argument true,
        // which agrees with the player mission index of 0 set after the loop.
        for (int c = 0; c < aircraft; ++c) squadron->AssignPilotToAircraft(mission, c, mission == 0 && c == 0);
        g_missions.push_back(m);
    }
    common->SetPlayerMissionIndex(0);
    common->SetPlayerSquadronAirbaseName(in.Text().c_str());
    briefing->SetThreats(in.Byte(), in.Byte(), in.Byte());
    UIMetReading weather;
    weather.cloudCover = in.Byte();
    briefing->SetMetData(weather);
    briefing->SetEscortData(in.Text().c_str(), in.Byte(), in.Text().c_str(), in.Byte(), in.Byte(), g_escort);
    // Fills the common data for mission 0 before the screen opens. With no missions it returns 0
    // and changes nothing.
    FuzzBriefingData(0);

    // The whole hook table is copied so that it can be put back at the end. There is no return
    // between here and the restore, and a new early exit would have to restore it too.
    const _FP_CAMPAIGNSYSTEM saved = G_fpCampaignSystem;
    G_fpCampaignSystem.SetMissionBriefingData = FuzzBriefingData;
    G_fpCampaignSystem.SelectPlayerMission = [](int mission, int) {
        if (UICommonData* c = UICommonData::Instance()) c->SetPlayerMissionIndex(mission);
        return 0;
    };

    PanelwndInit();
    PanelgfxInit();
    PanelsvcInit();
    // A window class can be registered only once under a name, while this function runs many times
    // in one process.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = FuzzHost;
        windowClass.lpszClassName = "BriefingFuzzHost";
        RegisterClassA(&windowClass);
        registered = true;
    }
    HWND host = CreateWindowExA(0, "BriefingFuzzHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
    UIMaster::Instance()->SethWnd(host);
    UIResources::Instance()->Load(host, nullptr);
    // If graphics fail to start, the screen is skipped but the teardown after the block still
    // runs.
    if (UIGraphicsInit(host, 640, 480, 8, true, false)) {
        UILoadScreen(host, 13, false, 0);
        Drain();
        // Order matters, since each step acts on what the earlier ones left. A button-down on one
        // id followed by a button-up on another makes a drag, as with 23022 to 23034.
        const struct {
            int id;
            LPARAM code;
        } steps[] = {
            {23004, UM_NOTIFY_CLICKED},     {23022, UM_NOTIFY_LBUTTONDOWN}, {23034, UM_NOTIFY_LBUTTONUP},
            {23126, UM_NOTIFY_LBUTTONDOWN}, {23028, UM_NOTIFY_LBUTTONUP},   {23028, UM_NOTIFY_RBUTTONDOWN},
            {23022, UM_NOTIFY_RBUTTONUP},   {23026, UM_NOTIFY_CLICKED},     {23733, UM_NOTIFY_CLICKED},
            {23032, UM_NOTIFY_CLICKED},     {23736, UM_NOTIFY_CLICKED},     {23010, UM_NOTIFY_CLICKED},
            {23005, UM_NOTIFY_CLICKED},     {23166, UM_NOTIFY_CLICKED},     {23006, UM_NOTIFY_CLICKED},
            {23618, UM_NOTIFY_CLICKED},     {23004, UM_NOTIFY_CLICKED},     {23116, UM_NOTIFY_CLICKED},
        };
        for (const auto& step : steps) Notify(host, step.id, step.code);
        UIFreeScreen();
        Drain();
        UIGraphicsTerm(host);
    }
    // Teardown undoes the setup, with the three panel libraries ended in the reverse order of
    // their start.
    UIResources::Instance()->Free();
    DestroyWindow(host);
    PanelsvcTerm();
    PanelgfxTerm();
    PanelwndTerm();
    G_fpCampaignSystem = saved;
    briefing->ClearMissionSummary();
    briefing->ResetMission();
    common->ResetMission();
    SettingsTerm();
    graphics::ResetDisplay();
    return 0;
}
