// Fuzzes the planning map: the bytes give the theatre map's size, the stored
// planning settings (view, zoom, mode, altitude, switches) and the planning
// data (threats with any type bits and ranges, stations, FEBA points with any
// numbers, the route with any types and formations, positions anywhere);
// then the screen opens, draws, zooms to a fixed level, scrolls and drags
// the first waypoint it can.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/graphics/buffer.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "platform/user.h"
#include "screens/page14/page14.h"
#include "tests/screens/page14/scene.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"
#include "world/waypoint.h"

// Drives the planning screen linked directly into the program, without loading a module. Setup
// opens one host window per process and installs the campaign stubs; each input then replaces the
// map size, the stored settings and the planning data before the controls are created. Notify
// sends one control event and drains the queue, so the work an event posts is handled before the
// next one. The input is read in a single pass, and its last bytes choose where a dragged waypoint
// is dropped.
extern "C" _UI_CONTROL* UIGetScreen_();
extern "C" LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Past the end this gives 0 without moving on, so the fixed reads need no length checks.
    int Byte() { return at < size ? data[at++] : 0; }
    int Word() { return Byte() | Byte() << 8; }
    // Covers all 32 bits, negative values included. The halves are joined as unsigned because
    // shifting into the sign bit of an int could overflow.
    int Int() { return int(uint32_t(Word()) | uint32_t(Word()) << 16); }
};

int g_mapWidth = 0, g_mapHeight = 0;
// Makes a new 8-bit buffer on each call from the sizes of the current input. If either side is 0
// it returns null, which tries the screen without a map.
MemoryBuffer* Map() { return g_mapWidth > 0 && g_mapHeight > 0 ? new MemoryBuffer(g_mapWidth, g_mapHeight, 8) : nullptr; }
// Answers 1 for an index inside the route and 0 for any other, and writes nothing to the planning
// data in either case.
int Modify(int index, int, int type, int, int x, int y, int) {
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (index < 0 || index >= planning->NumMainFlightWaypoints()) return 0;
    (void)type, (void)x, (void)y;  // the route itself stays: this campaign refuses every change
    return 1;
}
int Insert(int, int, int, int, int, int, int) { return 0; }
int Delete(int) { return 0; }
int Generation() { return 1; }

// The static makes the window open on the first call only; later inputs share it, along with the
// stubs.
HWND Setup() {
    static HWND window = planscene::OpenHost("page14fuzz", [] {
        G_fpMiscellaneous.CreateTheaterMap = Map;
        G_fpCampaignSystem.ModifyWaypoint = Modify;
        G_fpCampaignSystem.InsertWaypoint = Insert;
        G_fpCampaignSystem.DeleteWaypoint = Delete;
        G_fpCampaignSystem.GenerationType = Generation;
    });
    return window;
}

void Drain() {
    MSG message;
    // The limit of 1000 stops an input from running forever when handled messages keep producing
    // new ones, such as timers, which are dispatched here.
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageA(&message);
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

void Notify(HWND window, int id, LPARAM code) {
    SendMessageA(window, UM_NOTIFY, static_cast<WPARAM>(id), code);
    Drain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HWND window = Setup();
    Bytes in{data, size};
    // Each side is 0 to 2999, so the largest map takes about 9 MB.
    g_mapWidth = in.Word() % 3000;
    g_mapHeight = in.Word() % 3000;
    // Drops the map kept from the previous input, whose size may differ from the one just read.
    UIGraphicsFreeTheaterMap();
    PlanningSettings* p = PlayerPlanningSettings();
    // Zoom and mode go in unreduced, so the screen has to cope with stored values outside its
    // normal range.
    p->SetMapX(in.Int()), p->SetMapY(in.Int()), p->SetMapZoom(in.Int()), p->SetMapMode(in.Int());
    p->SetAltitude(in.Int());
    for (int n = 0; n < page14::kSwitches; ++n) p->SetFlag(n, in.Byte() & 1);

    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    planning->ResetMission();
    UICampaignBriefingData::Instance()->ResetMission();
    const int threats = in.Byte();
    // Stops when the input ends, since further entries would be made of zeros alone. The FEBA and
    // route loops below stop in the same way.
    for (int i = 0; i < threats && in.at < size; ++i) {
        auto* t = new UISurfaceThreatDetails("T", in.Int(), in.Int());
        // Zero to three type entries per threat, so some threats have none.
        for (int k = in.Byte() % 4; k > 0; --k)
            t->AddTypeInfo(0, WOFlags::FromBytes(0, uint8_t(in.Byte()), uint8_t(in.Byte()), uint8_t(in.Byte())));
        t->SetRanges(in.Int(), in.Int(), in.Int());
        planning->AddSurfaceThreat(t, in.Byte() % 8);
    }
    // This loop and the five after it add at most seven entries each, so they run to their count
    // even when the input is used up.
    for (int i = in.Byte() % 8; i > 0; --i) planning->AddEWR(in.Int(), in.Int(), in.Int(), in.Byte() % 8);
    for (int i = in.Byte() % 8; i > 0; --i) planning->AddCAP(in.Int(), in.Int(), in.Int(), in.Byte() % 8);
    for (int i = in.Byte() % 8; i > 0; --i) planning->AddAWACS(in.Int(), in.Int(), in.Int(), in.Byte() % 8);
    for (int i = in.Byte() % 8; i > 0; --i) planning->AddObjective("O", in.Int(), in.Int(), in.Byte() % 8);
    for (int i = in.Byte() % 8; i > 0; --i) planning->AddAirfield("A", in.Int(), in.Int(), in.Byte() % 8);
    for (int i = in.Byte() % 8; i > 0; --i)
        UICampaignBriefingData::Instance()->AddHotNode(in.Byte() % 8, "H", in.Int(), in.Int());
    const int feba = in.Word() % 400;
    for (int i = 0; i < feba && in.at < size; ++i) planning->AddFEBAPoint(in.Int(), in.Int(), in.Byte());
    const int waypoints = in.Word() % 300;
    for (int i = 0; i < waypoints && in.at < size; ++i) {
        Waypoint w;
        w.position = WOPosition::FromRaw(in.Int(), in.Int(), in.Int());
        w.type = uint8_t(in.Byte());
        w.formation = uint8_t(in.Byte());
        w.speed = uint16_t(in.Word());
        planning->AddMainFlightWaypoint(w);
    }

    // Set again for every input, because the window procedure is cleared at the end of each run.
    UIMaster::Instance()->SetUIGetScreen(UIGetScreen_);
    UIMaster::Instance()->SetUIWndProcScreen(UIWndProcScreen_);
    UICreateControls(window, UIGetScreen_(), nullptr, 0);
    Drain();
    // Sent directly so that the first drawing happens now, without waiting for the timer to fire.
    SendMessageA(window, WM_TIMER, page14::kFirstDrawTimer, 0);
    Drain();
    for (int k = 0; k < 3; ++k) Notify(window, page14::kIdZoomIn, UM_NOTIFY_CLICKED);
    Notify(window, page14::kIdScrollDown, UM_NOTIFY_CLICKED);
    Notify(window, page14::kIdScrollRight, UM_NOTIFY_CLICKED);
    Notify(window, page14::kIdNext, UM_NOTIFY_CLICKED);
    Notify(window, page14::kIdInsert, UM_NOTIFY_CLICKED);
    Notify(window, page14::kIdModeEdit, UM_NOTIFY_CLICKED);
    const page14::State& s = page14::S();
    // The count is checked before it is used as a bound, so an overfull hit table stops the fuzzer
    // here and not in a later read past the array.
    if (s.hitCount > page14::kHitEntries) __builtin_trap();
    for (int i = 0; i < s.hitCount; ++i) {
        if (s.hits[i].waypoint < 0) continue;
        // This refers to the screen's live state, which the notifications below may rebuild. The
        // centre is therefore worked out before the first of them, and the break leaves the loop
        // before the table is read again.
        const RECT& r = s.hits[i].rect;
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Notify(window, page14::kIdMap, UM_NOTIFY_LBUTTONDOWN);
        // The drop point lies anywhere from 0,0 to 1023,767, and is 0,0 when the input has run
        // out.
        SetCursorPos(in.Word() % 1024, in.Word() % 768);
        Notify(window, page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
        Notify(window, page14::kIdMap, UM_NOTIFY_LBUTTONUP);
        break;
    }
    Notify(window, 24004, UM_NOTIFY_CLICKED);
    Notify(window, page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
    // The screen's window procedure stays set while the controls are destroyed, and is cleared
    // before the last drain.
    UIDestroyControls(window, nullptr);
    UIMaster::Instance()->SetUIWndProcScreen(nullptr);
    Drain();
    return 0;
}
