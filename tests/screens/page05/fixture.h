// The campaign screen (screen 5) in one process over a fake main program:
// the real window, drawing and services libraries load the screen module
// from this test's own folder (beside a stand-in briefing screen 13, the
// forwarding screen 16 and the loadout screen 15, and no screen 12), and
// the campaign table's functions are doubles that log each call.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/screens/fixture.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/details.h"
#include "uidata/uidata.h"

namespace page05test {

// What the fake main program was asked and what it answers.
struct FakeCampaign {
    // Entries stand in call order as the name with its arguments, such as "SelectTheatre(1)". The
    // PlayerNumber and TheatreDesc doubles add none, so asking them leaves the log as it was.
    std::vector<std::string> calls;
    std::map<int, TheatreDesc> theatres;  // a theatre without one has no description
    std::vector<std::pair<int, std::string>> missions;  // what a generation briefs: type, long name
    int timerTicks = 0;       // WM_TIMER 1024 sent to the screen during a generation
    // -1 means that no generation has run yet, or that control 15026 did not exist when one ended.
    int progressRows = -1;    // the progress list's rows when the generation ended
    HWND window = nullptr;
};

// The doubles are lambdas without captures, so they reach their shared state through this one
// instance. It outlives a single test, which is why SetUp assigns a fresh FakeCampaign.
inline FakeCampaign& Fake() {
    static FakeCampaign fake;
    return fake;
}

// Declared apart from its definition because GCC does not take the attribute in this place on a
// definition. It makes the compiler check the arguments against the format.
inline void Called(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Called(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // An entry longer than 255 characters is cut, and a comparison with the full text would then
    // fail.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Fake().calls.push_back(text);
}

inline int ProgressRows() {
    Panelwnd* c = screentest::Find(15026);
    return c ? static_cast<int>(SendMessageA(c->hWnd(), UM_GETCOUNT, 0, 0)) : -1;
}

// A generation briefs the fake's missions; a long one lets the progress
// timer tick.
inline int FakeGenerate(const char* what) {
    // The name goes through "%s" so that it is never read as a format itself.
    Called("%s", what);
    // SendMessageA returns only once the window procedure has handled the message, so with
    // timerTicks at 3 all three ticks are done before the rows are counted below.
    for (int i = 0; i < Fake().timerTicks; ++i) SendMessageA(Fake().window, WM_TIMER, 1024, 0);
    Fake().progressRows = ProgressRows();
    UIBriefingData* briefing = UIBriefingData::Instance();
    // Clearing first makes a second generation replace the earlier missions instead of adding to
    // them.
    briefing->ClearMissionSummary();
    for (const auto& [type, name] : Fake().missions) {
        auto* summary = new UIMissionSummary;
        // The type is narrowed to one byte, so a test's mission types must lie in 0 to 255. The
        // one name fills both text arguments.
        summary->SetMission(static_cast<unsigned char>(type), name.c_str(), name.c_str());
        summary->SetAircraftNumbers(2, 2);
        briefing->AddMissionSummary(summary);
    }
    return 1;
}

inline void InstallFakeCampaign() {
    _FP_CAMPAIGNSYSTEM& t = G_fpCampaignSystem;
    // Starts from an empty table, so no entry of the real one stays reachable; a function the
    // screen newly calls needs its own double below.
    t = {};
    // Called returns nothing, so the comma operator supplies the double's answer after logging.
    // The other logging one-liners work the same way.
    t.SelectGenerationType = [](int type) { return Called("SelectGenerationType(%d)", type), true; };
    t.SelectTheatre = [](int i) { return Called("SelectTheatre(%d)", i), 1; };
    t.SetNumberOfPlayers = [](int n) { return Called("SetNumberOfPlayers(%d)", n), 1; };
    t.SetServerStatus = [](int n) { return Called("SetServerStatus(%d)", n), 1; };
    t.SetPlayerNumber = [](int n) { return Called("SetPlayerNumber(%d)", n), 1; };
    t.SetPlayerSide = [](int n) { return Called("SetPlayerSide(%d)", n), 1; };
    t.GenerateTheatre = [] { return Called("GenerateTheatre"), 1; };
    t.GenerateMission = [] { return FakeGenerate("GenerateMission"); };
    t.RegenerateMissions = [] { return FakeGenerate("RegenerateMissions"); };
    t.PlayerNumber = [] { return 0; };
    t.SelectPlayerMission = [](int m, int p) { return Called("SelectPlayerMission(%d, %d)", m, p), 1; };
    t.SetMissionBriefingData = [](int m) { return Called("SetMissionBriefingData(%d)", m), 1; };
    t.SetMissionPlanningData = [] { return Called("SetMissionPlanningData"), 1; };
    t.EndSequence = [](bool reset) { return Called("EndSequence(%d)", reset ? 1 : 0), 1; };
    t.MakePriorityMission = [](int type) { return Called("MakePriorityMission(%d)", type), true; };
    // The pointer leads into the map itself. It stays good while other theatres are added, but not
    // after its own entry is erased or Fake() is reassigned. After SetUp only theatre 1 has an
    // entry, so asking for 2 gives null.
    t.TheatreDesc = [](int i) -> const TheatreDesc* {
        auto found = Fake().theatres.find(i);
        return found == Fake().theatres.end() ? nullptr : &found->second;
    };
}

inline TheatreDesc Selector(int image, int frames) {
    TheatreDesc desc;
    desc.selectorImage = image;
    desc.selectorFrames = frames;
    return desc;
}

// With UM_FREESCREEN the module handle comes in lParam and is released here; every other message
// goes on to the shared screen handling.
inline LRESULT Page05HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_FREESCREEN) return FreeLibrary(reinterpret_cast<HMODULE>(lParam)), 0;
    return screentest::ToScreen(window, message, wParam, lParam);
}

class Page05Screen : public FrontEndTest {
protected:
    Page05Screen() : FrontEndTest(true) {}

    void SetUp() override {
        // A fatal assertion inside a helper only leaves that helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(screentest::WriteStringTables(dir_.path(), false));
        WriteTheatres({1});
        // Keeps a value from the surrounding shell or an earlier test out of this one.
        unsetenv("VEXREGENERATEMISSIONS");
        FrontEndTest::SetUp();
        platform::input::Reset();
        platform::ClearMessageBoxes();
        Fake() = FakeCampaign{};
        // The table must be copied before the doubles overwrite it, since TearDown puts this copy
        // back.
        saved_ = G_fpCampaignSystem;
        InstallFakeCampaign();
        // Has to follow the reset of Fake() above, which empties the theatre map.
        Fake().theatres[1] = Selector(12901, 8);
        PanelsvcInit();
        ASSERT_NO_FATAL_FAILURE(screentest::OpenHost(Page05HostProc, "Page05TestHost", window_, palette_));
        // The handle is known only once the host is open; FakeGenerate sends its timer ticks to
        // it.
        Fake().window = window_;
        UIBriefingData::Instance()->ClearMissionSummary();
    }
    void TearDown() override {
        // The screen goes first, while its host window, the services and the doubles are still in
        // place; the real table returns only after all of them are closed.
        UIFreeScreen();
        Drain();
        screentest::CloseHost("Page05TestHost", window_, palette_);
        PanelsvcTerm();
        UIBriefingData::Instance()->ClearMissionSummary();
        G_fpCampaignSystem = saved_;
        platform::input::Reset();
        unsetenv("VEXREGENERATEMISSIONS");
        FrontEndTest::TearDown();
    }

    // Theatre descriptions of the settings (status 1, installed), read
    // again from the data folder.
    void WriteTheatres(const std::vector<int>& ids, int status = 1) {
        // Removes the files of earlier calls, so WriteTheatres({2}) after SetUp's {1} leaves
        // theatre 2 alone. Ids above 12 are not cleared.
        for (int id = 0; id <= 12; ++id) std::remove(dir_.file("theater" + std::to_string(id) + ".thd").c_str());
        for (int id : ids)
            vextest::WriteFile(dir_.file("theater" + std::to_string(id) + ".thd"),
                               "[Theater]\nId=" + std::to_string(id) + "\nName=Theatre " + std::to_string(id) +
                                   "\nStatus=" + std::to_string(status) + "\nFiles=0\n");
    }
    void ReloadTheatres(const std::vector<int>& ids, int status = 1) {
        WriteTheatres(ids, status);
        // Writing the files alone does not refresh settings already loaded, so they are closed and
        // initialised again.
        SettingsTerm();
        ASSERT_TRUE(SettingsInit(dir_.file("vexsettings.ini").c_str()));
    }

    void Drain() { screentest::Drain(); }
    void Open() {
        UILoadScreen(window_, 5, false, 0);
        Drain();
        ASSERT_EQ(UIMaster::Instance()->Screen(), 5);
    }
    // Sends the notification straight to the host window, so the control itself is not involved
    // and need not exist.
    void Click(int id) {
        SendMessageA(window_, UM_NOTIFY, static_cast<WPARAM>(id), UM_NOTIFY_CLICKED);
        Drain();
    }
    static Panelwnd* Find(int id) { return screentest::Find(id); }
    // Gives -1 when the control is missing, which a list box can also answer as LB_ERR.
    static LRESULT Ask(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        Panelwnd* c = Find(id);
        return c ? SendMessageA(c->hWnd(), message, wParam, lParam) : -1;
    }
    // A missing control and an empty list both give an empty result.
    static std::vector<std::string> Rows(int id) {
        std::vector<std::string> rows;
        Panelwnd* c = Find(id);
        if (!c) return rows;
        const LRESULT n = SendMessageA(c->hWnd(), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // LB_GETTEXT is given no buffer size, so a row must stay below 512 characters.
            char text[512] = {};
            SendMessageA(c->hWnd(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        return rows;
    }
    static int Selected(int id) { return static_cast<int>(Ask(id, UM_GETVALUE)); }
    static std::string LastBoxText() {
        const auto boxes = platform::MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }
    // Compares whole entries, arguments included, as in "EndSequence(1)"; neither order nor number
    // of calls is checked.
    static bool CalledWith(const std::string& call) {
        for (const std::string& c : Fake().calls)
            if (c == call) return true;
        return false;
    }
    static std::string Text(int id) {
        char text[256] = {};
        SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, 255);
        return text;
    }
    // A saved record of the player's air wing, written to UserData.
    static AirWingSettings* SavedRecord(const char* description, int location, int type, const char* fieldbook = "???") {
        // The record is handed back still allocated, even when saving fails, because the EXPECT
        // below does not return. Its theatre 1 is the one SetUp installs.
        auto* record = new AirWingSettings(SystemSettings::PlayerAirWingNumber(), nullptr);
        record->SetSaveGameDescription(description);
        record->SetSaveGameLocation(location);
        record->MissionProfile()->SetGenerationType(type);
        record->MissionProfile()->SetTheater(1);
        record->SetCampaignSystemFieldbook(fieldbook);
        EXPECT_TRUE(record->Save(nullptr));
        return record;
    }

    HWND window_ = nullptr;
    Palette* palette_ = nullptr;
    _FP_CAMPAIGNSYSTEM saved_{};
};

}  // namespace page05test
