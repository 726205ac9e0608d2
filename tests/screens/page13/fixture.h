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
    static const Font font = FontFromText(vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt"));
    static const std::vector<uiart::Image> images = uiart::Images(&font);
    const RECT& d = r.destination;
    Program().drawn.push_back({r.what, d});
    return uiart::DrawImage(images, r.what, r.target, d.left, d.top, d.right, d.bottom);
}

inline Palette* FakeLoadPalette(int) {
    const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
    return Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
}

inline LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX)
        return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
    if (message == WM_CLOSE) {
        Log("WM_CLOSE");
        return 0;
    }
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int kFirstPilot = 0;

class BriefingScreenTest : public FrontEndTest {
protected:
    BriefingScreenTest() : FrontEndTest(true) {}

    void SetUp() override {
        // The data set's own strings and templates.
        settings::StringMap strings, texts;
        const std::string folder = vextest::SourceDir() + "/data/strings/";
        vextools::ParseStrings(vextest::ReadFile(folder + "english.txt"), "english.txt", strings);
        vextools::ParseLongTexts(vextest::ReadFile(folder + "english-texts.txt"), "english-texts.txt", texts);
        vextools::Output output(dir_.path());
        ASSERT_TRUE(vextools::WriteStringTable(output, "stringsE.tab", strings));
        ASSERT_TRUE(vextools::WriteStringTable(output, settings::LongTextFileName("E"), texts));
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
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "BriefingTestHost";
        RegisterClassA(&windowClass);
        host_ = CreateWindowExA(0, "BriefingTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                nullptr, nullptr);
        UIMaster::Instance()->SethWnd(host_);
        UIResources::Instance()->Load(host_, nullptr);
        ASSERT_TRUE(UIGraphicsInit(host_, 1024, 768, 8, true, false));
        const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
        palette_ = Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
        UIGraphicsSetPalette(palette_);
        // A saved air wing of the campaign, as the selection screen leaves it.
        PlayerMissionSettings()->SetGenerationType(1);
        ASSERT_TRUE(PlayerAirWingSettings()->Save(nullptr));
    }

    void TearDown() override {
        UIFreeScreen();
        Drain();
        UIGraphicsTerm(host_);
        UIGraphicsFreePalette(palette_);
        UIResources::Instance()->Free();
        DestroyWindow(host_);
        UnregisterClassA("BriefingTestHost", nullptr);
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
    void Drain() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == UM_FREESCREEN) {
                FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
                continue;
            }
            if (message.message == WM_TIMER) continue;
            DispatchMessageA(&message);
            if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
        }
    }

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
    static Panelwnd* Find(int id) {
        Panelwnd* found = nullptr;
        for (Panelwnd* c = UIMaster::Instance()->Window(); c; c = c->Next())
            if (c->Id() == id) found = c;
        return found;
    }
    static std::string TextOf(int id) {
        Panelwnd* c = Find(id);
        return c ? c->WindowName() : "<none>";
    }
    static bool Enabled(int id) {
        Panelwnd* c = Find(id);
        return c && IsWindowEnabled(c->hWnd());
    }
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
    void ExpectKeptFrame(const std::string& name) {
        const std::string made = dir_.file(name);
        UIGraphicsSaveToFile(made.c_str());
        const std::string path = vextest::SourceDir() + "/tests/screens/page13/golden/" + name;
        const std::string bytes = vextest::ReadFile(made);
        ASSERT_FALSE(bytes.empty());
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
            vextest::WriteFile(path, bytes);
        if (vextest::ReadFile(path) == bytes) return;
        // The frame made stays beside the test's output.
        const std::string kept = vextest::BuildDir() + "/page13_" + name;
        vextest::WriteFile(kept, bytes);
        ADD_FAILURE() << "differs from " << path << " (made: " << kept << ")";
    }

    std::string UserFile(const std::string& name) const { return dir_.file("UserData/" + name); }

    HWND host_ = nullptr;
    Palette* palette_ = nullptr;
    _FP_CAMPAIGNSYSTEM campaign_{};
    std::unique_ptr<vextest::LogCapture> log_;
};

}  // namespace briefingtest
