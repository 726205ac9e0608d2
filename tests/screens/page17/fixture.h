// A screen module over a fake main program, headless at 1024 x 768: the real
// window, drawing and services libraries, the data set's texts and images,
// a host window that passes every message to the bound screen (as the host
// does), the manual clock, and a scripted campaign in the hostlink tables
// that answers what the test sets and logs what the screen calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/module.h"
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

// What the fake main program answers, and what it was asked.
struct ScriptedCampaign {
    int generation = 1;  // CAMPAIGN_GENERATION
    int state = 3;       // running
    int playerNumber = 0;
    const TheatreDesc* theatre = nullptr;
    std::map<int, std::string> objectNames;
    std::function<void()> onGenerate;
    std::vector<std::string> calls;

    static ScriptedCampaign& Now() {
        static ScriptedCampaign campaign;
        return campaign;
    }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }
    // Fills the campaign table with this script's answers.
    static void Install() {
        _FP_CAMPAIGNSYSTEM& t = G_fpCampaignSystem;
        t = {};
        t.GenerationType = [] { return Now().generation; };
        t.CampaignState = [] { return Now().state; };
        t.StepCampaign = [] { return Now().calls.push_back("StepCampaign"), 1; };
        t.EndSequence = [](bool) { return Now().calls.push_back("EndSequence"), 1; };
        t.GenerateMission = [] {
            Now().calls.push_back("GenerateMission");
            if (Now().onGenerate) Now().onGenerate();
            return 1;
        };
        t.SelectPlayerMission = [](int mission, int player) {
            Now().calls.push_back("SelectPlayerMission " + std::to_string(mission) + " " + std::to_string(player));
            return 1;
        };
        t.PlayerNumber = [] { return Now().playerNumber; };
        t.CurrentTheatreDesc = [] { return Now().theatre; };
        t.ObjectName = [](int type) -> const char* {
            auto it = Now().objectNames.find(type);
            return it == Now().objectNames.end() ? "" : it->second.c_str();
        };
    }
};

class ScreenModuleTest : public FrontEndTest {
protected:
    ScreenModuleTest() : FrontEndTest(true) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WriteTexts({}));
        FrontEndTest::SetUp();
        G_fpMiscellaneous.DrawBitmapByID = screentest::DrawArt;
        G_fpMiscellaneous.LoadPaletteByID = [](int) { return screentest::MakePalette(); };
        G_fpMiscellaneous.LoadSoundByID = [](int id) -> Sound* { return Sounds().push_back(id), nullptr; };
        Sounds().clear();
        campaignTable_ = G_fpCampaignSystem;
        ScriptedCampaign::Now() = ScriptedCampaign{};
        ScriptedCampaign::Install();
        platform::UseManualClock(1000);
        platform::ClearMessageBoxes();
        SystemSettings::SetSoundVolume(5);
        SystemSettings::SetPlayUISounds(1);
        SystemSettings::SetShowUIAnimations(0);
        ResetData();
        PanelsvcInit();
        UIMaster::Instance()->SetPlaySound(true);
        ASSERT_NO_FATAL_FAILURE(screentest::OpenHost(HostProc, "ScreenModuleTestHost", host_, palette_));
    }
    void TearDown() override {
        UIFreeScreen();
        Drain();
        screentest::CloseHost("ScreenModuleTestHost", host_, palette_);
        PanelsvcTerm();
        ResetData();
        G_fpCampaignSystem = campaignTable_;
        platform::UseRealClock();
        platform::ClearMessageBoxes();
        FrontEndTest::TearDown();
    }

    // The data set's string tables, with some texts changed (an empty text
    // removes the string); call Reload() after SetUp for them to take.
    void WriteTexts(const std::map<uint32_t, std::string>& changes) {
        screentest::WriteStringTables(dir_.path(), true, changes);
    }
    void ChangeTexts(const std::map<uint32_t, std::string>& changes) {
        WriteTexts(changes);
        // Away to a language without tables and back: the tables load again.
        const int language = SystemSettings::Language();
        SystemSettings::SetLanguage(language + 1000, true);
        SystemSettings::SetLanguage(language, true);
    }

    static void ResetData() {
        UICommonData::Instance()->ResetMission();
        UIBriefingData::Instance()->ResetMission();
        UICampaignBriefingData::Instance()->ResetMission();
        UIDebriefingData::Instance()->ResetMission();
    }

    // The host's part: timers, paints and posted clicks reach the screen, the
    // previous module is freed after a switch.
    void Drain() { screentest::Drain(); }
    void Open(int screen, int data) {
        UILoadScreen(host_, screen, false, data);
        Drain();
    }
    void Click(int id) {
        SendMessageA(host_, UM_NOTIFY, static_cast<WPARAM>(id), UM_NOTIFY_CLICKED);
        Drain();
    }
    void Wait(DWORD milliseconds) {
        platform::AdvanceClock(milliseconds);
        Drain();
    }
    static Panelwnd* Control(int id) { return screentest::Find(id); }
    static bool Enabled(int id) { return screentest::Enabled(id); }
    static std::string TextOf(int id) {
        Panelwnd* c = Control(id);
        if (!c) return "<none>";
        char text[0x3000] = {};
        GetWindowTextA(c->hWnd(), text, sizeof text);
        return text;
    }
    static int Screen() { return UIMaster::Instance()->Screen(); }
    // How many screens the return stack holds; Unwind empties it.
    static int Pushed() {
        int n = 0;
        for (int i = 0; i < kUIRingSize; ++i) n += UIScreenRing()[i] != -1;
        return n;
    }
    static void Unwind() {
        while (Pushed() > 0) UIPopData(), UIPopScreen();
    }
    static std::vector<int>& Sounds() {
        static std::vector<int> sounds;
        return sounds;
    }
    static std::string String(int id) { return SystemSettings::WindowsDisplayString(static_cast<UINT>(id)); }

    // The frame as it stands, against its kept golden (tests/screens/golden).
    void ExpectGolden(const std::string& name) {
        Drain();
        screentest::ExpectKeptFrame(dir_.file(name), "tests/screens/golden/" + name);
    }

    HWND host_ = nullptr;

private:
    static LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (LRESULT brush = 0; screentest::ControlColour(message, wParam, lParam, brush)) return brush;
        // A button's click message reaches the screen as its click, as the host passes it on.
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam) {
            if (Panelwnd* c = UIMaster::Instance()->FindWindowA(reinterpret_cast<HWND>(lParam))) {
                PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(c->Id()), UM_NOTIFY_CLICKED);
                return 0;
            }
        }
        return screentest::ToScreen(window, message, wParam, lParam);
    }

    Palette* palette_ = nullptr;
    _FP_CAMPAIGNSYSTEM campaignTable_{};
};
