// The planning map over a fake main program: the real window, drawing and
// services libraries and the screen's own code, with the hostlink tables
// filled by a scripted campaign that keeps the player's route, answers the
// waypoint exports and refills the planning data after each change, as the
// campaign does. The theatre map is 1400 x 1260 pixels, 100 world units a
// pixel; the screen window is 1024 x 768 at (0, 0), so client and screen
// co-ordinates agree.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "screens/page14/page14.h"
#include "tests/screens/fixture.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/program.h"
#include "uidata/uidata.h"
#include "world/waypoint.h"

// Declared here by hand with C linkage, so the names must match the screen's exports exactly. Open
// hands both to UIMaster before it creates the controls.
extern "C" _UI_CONTROL* UIGetScreen_();
extern "C" LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace planningtest {

// At 100 units a pixel the whole map covers 140,000 by 126,000 world units.
constexpr int kMapWidth = 1400, kMapHeight = 1260, kUnitsPerPixel = 100;

// A waypoint as the tests write it: world units, feet and knots.
struct Point {
    // The defaults let a test write only {x, y}. The field order differs from that of the waypoint
    // exports, which take formation before type, so Modify and Insert reorder their arguments when
    // they build a Point.
    int x, y;
    int type = 1;
    int formation = 0;
    int speed = 400;
    int altitude = 20000;
};

// One call of a waypoint export.
struct Call {
    std::string what;
    // These follow the parameter order of Modify and Insert, so a call is logged as it came. A
    // delete fills only the index and a default leaves every number zero.
    int index, formation, type, speed, x, y, altitude;
};

// The campaign's side of the route.
struct Campaign {
    // The route is the master copy, and the planning data is rebuilt from it after each accepted
    // change. The defaults change only through Route, never through an export.
    std::vector<Point> route;
    std::vector<Point> defaults;
    std::vector<Call> calls;
    int generation = 1;
    int endSequences = 0;

    // One shared instance, because the hostlink tables hold plain function pointers that cannot
    // carry an object. SetUp assigns a new Campaign over it, so no route or log passes from one
    // test to the next.
    static Campaign& Get() {
        static Campaign campaign;
        return campaign;
    }
    static Waypoint WaypointOf(const Point& p) {
        Waypoint w;
        // Raw positions carry 256 steps to the world unit, and altitude goes from feet to whole
        // metres first: 20000 ft gives 6096, stored as 1560576.
        w.position = WOPosition::FromRaw(p.x * 256, p.y * 256, int(std::lround(p.altitude / 3.28084)) * 256);
        w.type = uint8_t(p.type);
        w.formation = uint8_t(p.formation);
        // Knots become whole metres a second, so speeds do not survive a round trip exactly: 400
        // is stored as 206, which is about 400.5 knots.
        w.speed = uint16_t(std::lround(p.speed / 1.944));
        return w;
    }
    // Wiping first matters because the loop only appends; without it each change would add the
    // whole route again behind the old one.
    void Refill() {
        UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
        planning->WipeWaypointData();
        for (const Point& p : route) planning->AddMainFlightWaypoint(WaypointOf(p));
    }
    static int Modify(int index, int formation, int type, int speed, int x, int y, int altitude) {
        Campaign& c = Get();
        // Logged before the index is checked, so a refused call counts too. A refusal returns 0
        // and leaves both the route and the planning data as they were.
        c.calls.push_back({"modify", index, formation, type, speed, x, y, altitude});
        if (index < 0 || index >= int(c.route.size())) return 0;
        c.route[size_t(index)] = Point{x, y, type, formation, speed, altitude};
        c.Refill();
        return 1;
    }
    static int Insert(int index, int formation, int type, int speed, int x, int y, int altitude) {
        Campaign& c = Get();
        c.calls.push_back({"insert", index, formation, type, speed, x, y, altitude});
        // An index equal to the route's size is accepted here and appends: with three points,
        // Insert takes 3 while Modify and Delete refuse it.
        if (index < 0 || index > int(c.route.size())) return 0;
        c.route.insert(c.route.begin() + index, Point{x, y, type, formation, speed, altitude});
        c.Refill();
        return 1;
    }
    static int Delete(int index) {
        Campaign& c = Get();
        c.calls.push_back({"delete", index, 0, 0, 0, 0, 0, 0});
        if (index < 0 || index >= int(c.route.size())) return 0;
        c.route.erase(c.route.begin() + index);
        c.Refill();
        return 1;
    }
    static bool Default() {
        Campaign& c = Get();
        c.calls.push_back({"default", 0, 0, 0, 0, 0, 0, 0});
        // A copy, so later edits to the route leave the defaults intact for the next reset.
        c.route = c.defaults;
        c.Refill();
        return true;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const Call& call : calls) n += call.what == what;
        return n;
    }
};

// Latitude and longitude of a world point: y / 1000 and x / 1000 unless set.
inline std::map<std::pair<int, int>, std::pair<float, float>>& LatLongs() {
    // Keyed by the exact pair of world co-ordinates, so a point one unit away falls back to the
    // formula. The table outlives a test, which is why SetUp clears it.
    static std::map<std::pair<int, int>, std::pair<float, float>> table;
    return table;
}
inline void FakeLatLong(int x, int y, float* latitude, float* longitude) {
    const auto it = LatLongs().find({x, y});
    *latitude = it != LatLongs().end() ? it->second.first : float(y) / 1000;
    *longitude = it != LatLongs().end() ? it->second.second : float(x) / 1000;
}
// Adding 100000 between the two remainders keeps both results within 0 to 99999 for negative input
// as well: -1 gives 99999, where a single remainder would give -1.
inline void FakeUTM(int x, int y, char* column, char* row, int* easting, int* northing) {
    *column = 'C';
    *row = 'K';
    *easting = ((x % 100000) + 100000) % 100000;
    *northing = ((y % 100000) + 100000) % 100000;
}

// What the map drew, when the tests record it.
struct Drawn {
    struct Circle {
        POINT centre;
        int radius;
        COLORREF colour;
    };
    struct Line {
        POINT from, to;
        COLORREF colour;
    };
    struct Icon {
        int image;
        RECT rect;
    };
    int blits = 0;
    std::vector<Circle> circles;
    std::vector<Line> lines;
    std::vector<Icon> icons;
    std::vector<RECT> frames;
    std::vector<std::string> texts;

    // Static for the same reason as the campaign: the recorders installed by Record capture
    // nothing and need somewhere to write.
    static Drawn& Get() {
        static Drawn drawn;
        return drawn;
    }
    std::vector<int> Radii() const {
        std::vector<int> r;
        for (const Circle& c : circles) r.push_back(c.radius);
        return r;
    }
    std::vector<int> Images() const {
        std::vector<int> r;
        for (const Icon& i : icons) r.push_back(i.image);
        return r;
    }
};

// Replaces the map's drawing operations with recorders, so these operations paint nothing and a
// test reads what was asked for, in call order. The entries are positional and must keep the order
// of the fields in DrawOps. The two that return a result report success.
inline void Record() {
    page14::Ops() = page14::DrawOps{
        [](HWND, RECT, RECT) { return ++Drawn::Get().blits, true; },
        [](HWND, int image, RECT rect) { return Drawn::Get().icons.push_back({image, rect}), true; },
        [](POINT c, int radius, POINT, POINT, COLORREF colour) { Drawn::Get().circles.push_back({c, radius, colour}); },
        [](POINT from, POINT to, int, RECT, COLORREF colour) { Drawn::Get().lines.push_back({from, to, colour}); },
        [](RECT rect, COLORREF) { Drawn::Get().frames.push_back(rect); },
        [](const char* text, int, int, RECT, COLORREF) { Drawn::Get().texts.push_back(text); },
    };
    // Forgets earlier drawing, so calling Record again in mid-test starts a new count.
    Drawn::Get() = Drawn{};
}

// The art archive's images, as the program makes a shadow map of one.
inline MemoryBuffer* ShadowMap(int id) {
    for (const uiart::Image& image : screentest::Art())
        if (image.id == id) {
            const std::vector<uint8_t> tga = uiart::TgaOf(image, uiart::Palette());
            return MemoryBuffer::FromTGAData(tga.data(), tga.size());
        }
    // An id that the art archive lacks gives null.
    return nullptr;
}
// Sea to the west, land to the east with a coast that wanders, and a grid
// line every 100 pixels.
inline int g_mapWidth = kMapWidth, g_mapHeight = kMapHeight;
inline MemoryBuffer* TheatreMap() {
    // A test can set either size to zero or less to see the screen without a theatre map. SetUp
    // puts the normal size back.
    if (g_mapWidth <= 0 || g_mapHeight <= 0) return nullptr;
    auto* map = new MemoryBuffer(g_mapWidth, g_mapHeight, 8);
    auto* pixels = static_cast<uint8_t*>(map->GetMemoryPtr(false, false));
    for (int y = 0; y < g_mapHeight; ++y)
        for (int x = 0; x < g_mapWidth; ++x) {
            // The coast stays between columns 420 and 529. Row 150, for example, adds 52 for the
            // slope and 25 for its 90-row band, which puts it at 497.
            const int coast = 420 + (y * 7 / 20) % 60 + ((y / 90) % 3) * 25;
            int index = x < coast ? 16 + 6 * 1 + 3 : 16 + 36 * 2 + 6 * 3 + 1;
            if (x >= coast && ((x / 37 + y / 53) % 5) == 0) index = 16 + 36 * 3 + 6 * 3 + 1;
            // Tested last so that grid lines run over sea and land alike.
            if (x % 100 == 0 || y % 100 == 0) index = 12;
            // Rows are stepped by the buffer's pitch, since it need not equal the width in pixels.
            pixels[size_t(y) * size_t(map->Pitch()) + size_t(x)] = uint8_t(index);
        }
    return map;
}
// Division drops the part of a pixel, so going to the map and back loses up to 99 units: 12345
// becomes pixel 123 and returns as 12300. World y grows down the map, with no flip.
inline int ToMap(int x, int y, int* px, int* py) {
    *px = x / kUnitsPerPixel;
    *py = y / kUnitsPerPixel;
    return 1;
}
inline int ToWorld(int px, int py, int* x, int* y) {
    *x = px * kUnitsPerPixel;
    *y = py * kUnitsPerPixel;
    return 1;
}
// Read from the campaign on each call, so a test can change the generation type while the screen
// is open.
inline int Generation() { return Campaign::Get().generation; }
inline int EndSequence(bool) { return ++Campaign::Get().endSequences; }

inline LRESULT CALLBACK PlanningHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && lParam)
                if (Panelwnd* c = UIMaster::Instance()->FindWindowA(reinterpret_cast<HWND>(lParam))) {
                    // Posted, not sent, so the click is handled after the button's own message has
                    // returned; a test must drain the queue to see its effect. A control that
                    // UIMaster does not know falls through to the screen's handler.
                    PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(c->Id()), UM_NOTIFY_CLICKED);
                    return 0;
                }
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
        // Marks the window as painted without drawing. Left invalid, it would keep receiving
        // WM_PAINT and the queue would not run dry.
        case WM_PAINT: ValidateRect(window, nullptr); return 0;
    }
    return screentest::ToScreen(window, message, wParam, lParam);
}

}  // namespace planningtest

// Gives each test a fresh campaign, settings and host window. A test normally calls Route, then
// Open, then drives the screen with Notify or mouse input and checks the campaign's log, the
// recorded drawing or a kept frame.
class PlanningMapTest : public FrontEndTest {
protected:
    PlanningMapTest() : FrontEndTest(true) {}

    void SetUp() override {
        using namespace planningtest;
        // A fatal failure inside a helper only leaves that helper; this wrapper makes it end SetUp
        // too.
        ASSERT_NO_FATAL_FAILURE(screentest::WriteStringTables(dir_.path(), false));
        FrontEndTest::SetUp();
        platform::input::Reset();
        platform::ClearMessageBoxes();
        PanelsvcInit();
        // Both tables are global to the process, so they are saved before any entry is replaced
        // and put back in TearDown.
        savedCampaign_ = G_fpCampaignSystem;
        savedNetwork_ = G_fpNetConnection;
        G_fpNetConnection = _FP_NETCONNECTION{};
        G_fpMiscellaneous.DrawBitmapByID = screentest::DrawArt;
        G_fpMiscellaneous.CreateShadowMap = ShadowMap;
        G_fpMiscellaneous.CreateTheaterMap = TheatreMap;
        G_fpMiscellaneous.ComputeMapLocation = ToMap;
        G_fpMiscellaneous.ComputeWorldLocation = ToWorld;
        G_fpCampaignSystem.GenerationType = Generation;
        G_fpCampaignSystem.EndSequence = EndSequence;
        G_fpCampaignSystem.ModifyWaypoint = Campaign::Modify;
        G_fpCampaignSystem.InsertWaypoint = Campaign::Insert;
        G_fpCampaignSystem.DeleteWaypoint = Campaign::Delete;
        G_fpCampaignSystem.SetWaypointsToDefault = Campaign::Default;
        g_mapWidth = kMapWidth;
        g_mapHeight = kMapHeight;
        Campaign::Get() = Campaign{};
        LatLongs().clear();
        // Returns the functions that were in place, which TearDown installs again.
        oldProgram_ = UISetProgramFunctions({nullptr, FakeUTM, FakeLatLong});
        ResetData();
        page14::ResetOps();
        page14::ResetDialogs();
        // The planning settings as a fresh player has them.
        PlanningSettings* p = PlayerPlanningSettings();
        p->SetMapX(0), p->SetMapY(0), p->SetMapZoom(1), p->SetMapMode(3), p->SetAltitude(0);
        for (int n = 0; n < page14::kSwitches; ++n) p->SetFlag(n, true);

        ASSERT_NO_FATAL_FAILURE(screentest::OpenHost(PlanningHostProc, "PlanningMapHost", window_, palette_));
        platform::input::SetFrameTaker(UIGraphicsSaveToFile);
        char here[4096] = {};
        // If the directory cannot be read, cwd_ stays empty and TearDown does not try to go back.
        if (getcwd(here, sizeof here)) cwd_ = here;
        // Files written under relative names now land in the test's temporary directory.
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        // The screen goes first, while its host window, the planning data and the fake tables are
        // still there for it to use.
        Close();
        platform::input::SetFrameTaker(nullptr);
        platform::input::Reset();
        if (!cwd_.empty()) {
            EXPECT_EQ(chdir(cwd_.c_str()), 0);
        }
        UIGraphicsFreeTheaterMap();
        screentest::CloseHost("PlanningMapHost", window_, palette_);
        page14::ResetOps();
        page14::ResetDialogs();
        ResetData();
        UISetProgramFunctions(oldProgram_);
        G_fpCampaignSystem = savedCampaign_;
        G_fpNetConnection = savedNetwork_;
        PanelsvcTerm();
        FrontEndTest::TearDown();
    }
    static void ResetData() {
        UICampaignBriefingData::Instance()->ResetMission();
        UIMissionPlanningData::Instance()->ResetMission();
        UIBriefingData::Instance()->ResetMission();
        UICommonData::Instance()->ResetMission();
    }

    // The player's route, as the campaign generated it.
    void Route(std::vector<planningtest::Point> points) {
        auto& c = planningtest::Campaign::Get();
        c.route = c.defaults = std::move(points);
        c.Refill();
    }
    // The screen made as the services library makes it, then its first
    // drawing (the timer's tick) and the mode click it posts.
    void Open(bool firstDraw = true) {
        UIMaster::Instance()->SetUIGetScreen(UIGetScreen_);
        UIMaster::Instance()->SetUIWndProcScreen(UIWndProcScreen_);
        ASSERT_TRUE(UICreateControls(window_, UIGetScreen_(), nullptr, 0));
        open_ = true;
        Drain();
        if (firstDraw) {
            // The tick is sent directly, so no test waits for a real timer; the drain then runs
            // the click that it posts.
            SendMessageA(window_, WM_TIMER, page14::kFirstDrawTimer, 0);
            Drain();
        }
    }
    void Close() {
        // Lets a test close the screen early, since TearDown calls this again. The two hooks stay
        // set until the controls have been destroyed.
        if (!open_) return;
        UIDestroyControls(window_, nullptr);
        UIMaster::Instance()->SetUIWndProcScreen(nullptr);
        UIMaster::Instance()->SetUIGetScreen(nullptr);
        open_ = false;
        Drain();
    }
    void Drain() { screentest::Drain(false, 10000); }
    void Notify(int id, LPARAM code = UM_NOTIFY_CLICKED) {
        // The notice is handled before SendMessageA returns, and the drain then deals with
        // whatever the handler posted.
        SendMessageA(window_, UM_NOTIFY, static_cast<WPARAM>(id), code);
        Drain();
    }
    void MouseAt(int x, int y) { SetCursorPos(x, y); }
    std::string Text(int id) {
        // Zeroed first, so a control without text gives an empty string. Text beyond 255
        // characters is cut.
        char text[256] = {};
        GetWindowTextA(GetDlgItem(window_, id), text, sizeof text);
        return text;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(window_, id)) != FALSE; }
    static PlanningSettings& Settings() { return *PlayerPlanningSettings(); }

    // The screen as it stands, against its kept frame.
    void ExpectKeptFrame(const std::string& name) {
        screentest::ExpectKeptFrame(dir_.file(name), "tests/screens/page14/golden/" + name);
    }
    void ExpectKeptFile(const std::string& name, const std::string& made) {
        screentest::ExpectKept(made, "tests/screens/page14/golden/" + name);
    }

    HWND window_ = nullptr;
    Palette* palette_ = nullptr;
    bool open_ = false;
    std::string cwd_;
    _FP_CAMPAIGNSYSTEM savedCampaign_{};
    _FP_NETCONNECTION savedNetwork_{};
    UIProgramFunctions oldProgram_{};
};
