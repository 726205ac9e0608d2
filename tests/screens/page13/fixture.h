// The briefing screen (page13) over a fake main program: the real window,
// drawing and services libraries, the data set's strings, templates and
// art, and a scripted campaign behind the campaign table (shell/campsys.h's
// exports) that fills the user-interface data as the program does. The
// screen is driven by the notifications its controls send.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outside/graphics/font.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/random.h"
#include "platform/user.h"
#include "tests/screens/fixture.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace briefingtest {

// One mission of the scripted campaign.
struct Mission {
    int type = 1;
    int aircraft = 2;
    const char* name = "Strike";
    const char* target = "Bridge";
    const char* location = "Red River";
    int fuel = 8000;
};

// What the fake main program was asked, in order.
struct Calls {
    std::vector<std::string> log;
    int takeoffs = 0;
    bool failCampaignSave = false;
    std::vector<Mission> missions;
    bool escort = false;
    // The pictures drawn: id and where.
    std::vector<std::pair<int, RECT>> drawn;
};

inline Calls& Program() {
    static Calls calls;
    return calls;
}

inline void Log(const std::string& line) { Program().log.push_back(line); }

// The program's briefing data for a mission: the common data takes the
// mission's type, target and times.
inline int FakeSetMissionBriefingData(int mission) {
    Log("SetMissionBriefingData " + std::to_string(mission));
    UICommonData* common = UICommonData::Instance();
    const std::vector<Mission>& missions = Program().missions;
    if (!common || mission < 0 || mission >= int(missions.size())) return 0;
    const Mission& m = missions[size_t(mission)];
    common->SetMissionType(m.type);
    common->SetTargetName(m.target);
    common->SetTargetLocationName(m.location);
    common->SetTakeOffTime(6 * 3600 + 30 * 60);
    common->SetTimeOnTarget(7 * 3600 + 15 * 60);
    common->SetIsEscort(Program().escort);
    common->SetPlayerSquadronAirbaseName("USS Intrepid");
    UIClockReading clock;
    clock.day = 3;
    common->SetTime(clock);
    if (UIBriefingData* briefing = UIBriefingData::Instance()) {
        briefing->SetTime(5 * 3600, 5 * 3600 + 1800, 19 * 3600, 19 * 3600 + 1800);
        briefing->SetThreats(1, 2, 0);
        briefing->SetInteligenceReliability(75);
        briefing->WindOverDeck(25);
    }
    return 1;
}

inline int FakeSelectPlayerMission(int mission, int player) {
    Log("SelectPlayerMission " + std::to_string(mission) + " " + std::to_string(player));
    if (UICommonData* common = UICommonData::Instance()) common->SetPlayerMissionIndex(mission);
    FakeSetMissionBriefingData(mission);
    return 0;
}

inline bool FakeCampaignSave(const char* path) {
    Log(std::string("SaveCampaign ") + path);
    if (Program().failCampaignSave) return false;
    vextest::WriteFile(path, "campaign");
    return true;
}

// The program's bitmap call over the data set's own art.
inline bool FakeDrawArt(DrawBitmapByIDRecord r) {
    Program().drawn.push_back({r.what, r.destination});
    return screentest::DrawArt(r);
}

inline Palette* FakeLoadPalette(int) { return screentest::MakePalette(); }

inline LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT brush = 0; screentest::ControlColour(message, wParam, lParam, brush)) return brush;
    if (message == WM_CLOSE) {
        Log("WM_CLOSE");
        return 0;
    }
    return screentest::ToScreen(window, message, wParam, lParam);
}

constexpr int kFirstPilot = 0;

class BriefingScreenTest : public FrontEndTest {
protected:
    BriefingScreenTest() : FrontEndTest(true) {}

    void SetUp() override {
        // The data set's own strings and templates.
        ASSERT_NO_FATAL_FAILURE(screentest::WriteStringTables(dir_.path(), true));
        FrontEndTest::SetUp();
        log_ = std::make_unique<vextest::LogCapture>();
        Program() = Calls{};
        platform::ClearMessageBoxes();
        platform::SeedRandom(7);
        setenv("VEXJOYSTICK", "1", 1);
        SystemSettings::SetSoundVolume(0);
        SystemSettings::SetShowUIAnimations(0);
        campaign_ = G_fpCampaignSystem;
        G_fpCampaignSystem.SetMissionBriefingData = FakeSetMissionBriefingData;
        G_fpCampaignSystem.SetMissionPlanningData = [] { return Log("SetMissionPlanningData"), 1; };
        G_fpCampaignSystem.Takeoff = [] { return Log("Takeoff"), ++Program().takeoffs, 1; };
        G_fpCampaignSystem.EndSequence = [](bool reset) { return Log(reset ? "EndSequence true" : "EndSequence false"), 1; };
        G_fpCampaignSystem.CancelPlayerMission = [] { return Log("CancelPlayerMission"), 0; };
        G_fpCampaignSystem.PlayerNumber = [] { return 0; };
        G_fpCampaignSystem.SelectPlayerMission = FakeSelectPlayerMission;
        G_fpMiscellaneous.DrawBitmapByID = FakeDrawArt;
        G_fpMiscellaneous.LoadPaletteByID = FakeLoadPalette;
        SettingsSetCampaignStore(FakeCampaignSave, nullptr);
        PanelsvcInit();
        ASSERT_NO_FATAL_FAILURE(screentest::OpenHost(HostProc, "BriefingTestHost", host_, palette_));
        // A saved air wing of the campaign, as the selection screen leaves it.
        PlayerMissionSettings()->SetGenerationType(1);
        ASSERT_TRUE(PlayerAirWingSettings()->Save(nullptr));
    }

    void TearDown() override {
        UIFreeScreen();
        Drain();
        screentest::CloseHost("BriefingTestHost", host_, palette_);
        PanelsvcTerm();
        if (UIBriefingData* b = UIBriefingData::Instance()) b->ResetMission(), b->ClearMissionSummary();
        if (UICommonData* c = UICommonData::Instance()) c->ResetMission();
        SettingsSetCampaignStore(nullptr, nullptr);
        G_fpCampaignSystem = campaign_;
        unsetenv("VEXJOYSTICK");
        log_.reset();
        FrontEndTest::TearDown();
    }

    // The day's missions: summaries in the briefing data and the squadron's
    // pilots seated in order, the player's pilot in the lead of playerMission.
    void Brief(const std::vector<Mission>& missions, int playerMission = 0) {
        Program().missions = missions;
        UIBriefingData* briefing = UIBriefingData::Instance();
        briefing->ClearMissionSummary();
        // The weather outlives a mission's reset: each test brings its own.
        briefing->SetMetData(UIMetReading{});
        SquadronSettings* squadron = PlayerSquadronSettings();
        squadron->ClearPilotAssignments();
        for (size_t i = 0; i < missions.size(); ++i) {
            auto* summary = new UIMissionSummary;
            summary->SetMission(static_cast<unsigned char>(missions[i].type), missions[i].name, missions[i].name);
            summary->SetAircraftNumbers(missions[i].aircraft, missions[i].aircraft);
            summary->SetSuggestedFuel(missions[i].fuel);
            summary->SetTargetName(missions[i].target);
            briefing->AddMissionSummary(summary);
            for (int c = 0; c < missions[i].aircraft; ++c)
                squadron->AssignPilotToAircraft(int(i), c, int(i) == playerMission && c == 0);
        }
        UICommonData::Instance()->SetPlayerMissionIndex(playerMission);
        FakeSetMissionBriefingData(playerMission);
        Program().log.clear();
    }

    void Open() {
        UILoadScreen(host_, 13, false, 0);
        Drain();
        ASSERT_EQ(UIMaster::Instance()->Screen(), 13);
    }

    // The host's loop: paints, the previous module freed; WM_CLOSE is only
    // recorded.
    void Drain() { screentest::Drain(true); }

    void Notify(int id, LPARAM code) {
        SendMessageA(host_, UM_NOTIFY, static_cast<WPARAM>(id), code);
        Drain();
    }
    void Click(int id) { Notify(id, UM_NOTIFY_CLICKED); }
    void DragTo(int from, int to) {
        Notify(from, UM_NOTIFY_LBUTTONDOWN);
        Notify(to, UM_NOTIFY_LBUTTONUP);
    }

    // The latest control of that id.
    static Panelwnd* Find(int id) { return screentest::Find(id); }
    static std::string TextOf(int id) {
        Panelwnd* c = Find(id);
        return c ? c->WindowName() : "<none>";
    }
    static bool Enabled(int id) { return screentest::Enabled(id); }
    static std::string StringOf(int id) {
        char text[256] = {};
        return SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, 255);
    }
    // The texts of the message boxes shown so far.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRecord& r : platform::MessageBoxes()) texts.push_back(r.text);
        return texts;
    }
    static bool Called(const std::string& line) {
        for (const std::string& l : Program().log)
            if (l == line) return true;
        return false;
    }

    // The screen as it stands, against its kept frame.
    // A differing frame stays beside the test's output.
    void ExpectKeptFrame(const std::string& name) {
        screentest::ExpectKeptFrame(dir_.file(name), "tests/screens/page13/golden/" + name,
                                    vextest::BuildDir() + "/page13_" + name);
    }

    std::string UserFile(const std::string& name) const { return dir_.file("UserData/" + name); }

    HWND host_ = nullptr;
    Palette* palette_ = nullptr;
    _FP_CAMPAIGNSYSTEM campaign_{};
    std::unique_ptr<vextest::LogCapture> log_;
};

}  // namespace briefingtest
