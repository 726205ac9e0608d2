// Screen 14, the planning map: its controls, opening and closing, the
// toolbar and the host's menu that mirrors it, the display switches, the
// mission summary, map modes, zoom, scrolling, the planning altitude and the
// way out. Co-operative planning (the seats, the controller's sends and the
// network notices) is coop.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "screens/page14/coop.h"
#include "screens/page14/page14.h"
#include "screens/page14/text.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace page14 {

namespace {

// Texts.
constexpr int kCaption = 8192, kNotInstalled = 1050, kLeaveSession = 8213, kUnsavedAirWing = 8216;
constexpr int kAircraftWord = 1051, kNoEscort = 1042;
constexpr int kSummaryHeading = 2817, kFirstSummaryLabel = 2818, kPanelHeading = 2825, kFirstPanelLabel = 2826;
constexpr int kTypeLabel = 2831, kAltitudeLabel = 2845;
// Images.
constexpr int kBackground = 10505, kStrip = 10215, kShadowMap = 10031, kDisabledImage = 10763;
constexpr int kScrollImages[] = {10095, 10071, 10079, 10087};
constexpr int kReportScreen = 18, kLoadoutScreen = 15;
constexpr int kGenerationCampaign = 1;
constexpr int kActivateSound = 20025;

// A display switch: its toolbar button (0 for menu only), images off / on,
// help string, the members of a group switch, and what its count counts.
enum CountKind { kNoCount, kThreatBit, kEWRCount, kCAPCount, kAWACSCount, kAirfieldCount, kObjectiveCount, kFEBACount };
// A row's index in the table is also its flag number in the planning settings, so rows can't be
// reordered without changing which flag a button drives. Rows with button 0 have no toolbar button
// or images and exist only as menu items.
struct Switch {
    int button;
    int off, on;
    int help;
    // A 0 marks an unused slot, so switch 0 can never be a member of a group.
    int members[3];
    CountKind count;
    // The side and bit narrow the count: side is 1, 2 or 4, and bit is read for kThreatBit rows
    // only, as a bit number in a threat's UIType. Rows with kNoCount use neither.
    int side;
    int bit;
};
// Indexed 0 to 44. Rows 0 to 42 must stay in step with ids 24009 to 24051, since SwitchId and
// SwitchOf work by plain offset there. Row 4, for example, carries button 24013, which is 24009 +
// 4. The last two rows have ids outside that run and are special cases in both functions.
constexpr Switch kSwitchTable[kSwitches] = {
    {24009, 10809, 10811, 2985, {}, kNoCount, 0, 0},
    {24010, 10727, 10729, 2986, {}, kNoCount, 0, 0},
    {0, 0, 0, 0, {4, 6}, kNoCount, 0, 0},
    {0, 0, 0, 0, {5, 7}, kNoCount, 0, 0},
    {24013, 10799, 10805, 2989, {}, kThreatBit, 1, 7},
    {24014, 10787, 10793, 2990, {}, kEWRCount, 1, 0},
    {24015, 10801, 10807, 2991, {}, kThreatBit, 2, 7},
    {24016, 10789, 10795, 2992, {}, kEWRCount, 2, 0},
    {0, 0, 0, 0, {12, 16}, kNoCount, 0, 0},
    {0, 0, 0, 0, {13, 17}, kNoCount, 0, 0},
    {0, 0, 0, 0, {14, 18}, kNoCount, 0, 0},
    {0, 0, 0, 0, {15, 19}, kNoCount, 0, 0},
    {24021, 10589, 10595, 2997, {}, kThreatBit, 1, 5},
    {24022, 10819, 10825, 3998, {}, kThreatBit, 1, 4},
    {24023, 10681, 10687, 3999, {}, kCAPCount, 1, 0},
    {24024, 10669, 10675, 3000, {}, kAWACSCount, 1, 0},
    {24025, 10591, 10597, 3001, {}, kThreatBit, 2, 5},
    {24026, 10821, 10827, 3002, {}, kThreatBit, 2, 4},
    {24027, 10683, 10689, 3003, {}, kCAPCount, 2, 0},
    {24028, 10671, 10677, 3004, {}, kAWACSCount, 2, 0},
    {0, 0, 0, 0, {27, 34}, kNoCount, 0, 0},
    {0, 0, 0, 0, {28, 35}, kNoCount, 0, 0},
    {0, 0, 0, 0, {29, 36}, kNoCount, 0, 0},
    {0, 0, 0, 0, {30, 37}, kNoCount, 0, 0},
    {0, 0, 0, 0, {31, 38}, kNoCount, 0, 0},
    {0, 0, 0, 0, {32, 39, 41}, kNoCount, 0, 0},
    {0, 0, 0, 0, {33, 40, 42}, kNoCount, 0, 0},
    {24036, 10753, 10759, 3012, {}, kThreatBit, 1, 6},
    {24037, 10645, 10651, 3013, {}, kThreatBit, 1, 0},
    {24038, 10835, 10841, 3014, {}, kThreatBit, 1, 3},
    {24039, 10733, 10739, 3015, {}, kThreatBit, 1, 1},
    {24040, 10657, 10663, 3016, {}, kThreatBit, 1, 2},
    {24041, 10621, 10629, 3017, {}, kAirfieldCount, 1, 0},
    {24042, 10767, 10775, 3018, {}, kObjectiveCount, 1, 0},
    {24043, 10755, 10761, 3019, {}, kThreatBit, 2, 6},
    {24044, 10647, 10653, 3020, {}, kThreatBit, 2, 0},
    {24045, 10837, 10843, 3021, {}, kThreatBit, 2, 3},
    {24046, 10735, 10741, 3022, {}, kThreatBit, 2, 1},
    {24047, 10659, 10665, 3023, {}, kThreatBit, 2, 2},
    {24048, 10623, 10631, 3024, {}, kAirfieldCount, 2, 0},
    {24049, 10769, 10777, 3025, {}, kObjectiveCount, 2, 0},
    {24050, 10625, 10633, 3026, {}, kAirfieldCount, 4, 0},
    {24051, 10771, 10779, 3027, {}, kObjectiveCount, 4, 0},
    {24054, 10707, 10709, 3030, {}, kFEBACount, 0, 0},
    {24056, 10849, 10851, 3032, {}, kNoCount, 0, 0},
};

// Group switches get an id as well, though no toolbar button has it: switch 2 gives 24011, which
// is needed to reach its menu item through MenuOf.
int SwitchId(int n) { return n == 43 ? 24054 : n == 44 ? 24056 : 24009 + n; }
// The inverse of SwitchId, giving -1 for ids that are not switches. Buttons 24052, 24053 and 24055
// lie between switch ids and must give -1, or a click on them would toggle a flag.
int SwitchOf(int id) {
    if (id >= 24009 && id <= 24051) return id - 24009;
    return id == 24054 ? 43 : id == 24056 ? 44 : -1;
}
int MenuOf(int id) { return id + kMenuOffset; }

// The buttons that are not switches: normal and pressed (or chosen) image.
struct Button {
    int id;
    int normal, pressed;
};
// The mode buttons 24003 to 24006 use the second image for the chosen mode, while the others use
// it as the pressed look. Buttons 24059 and 24060 have the same image twice, so pressing them
// changes nothing to the eye.
constexpr Button kButtons[] = {
    {24001, 10703, 10705}, {24002, 10813, 10815}, {24003, 10699, 10701}, {24004, 10743, 10745},
    {24005, 10747, 10749}, {24006, 10857, 10859}, {24007, 10865, 10867}, {24008, 10861, 10863},
    {24052, 10691, 10693}, {24053, 10695, 10697}, {24055, 10599, 10601}, {24061, 10635, 10637},
    {24062, 10639, 10641}, {24057, 10853, 10855}, {24058, 10845, 10847}, {24059, 10407, 10407},
    {24060, 10547, 10547},
};
const Button* ButtonOf(int id) {
    for (const Button& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}
// Buttons that fall back to their normal image in ResetMomentaryImages. The mode buttons and
// switches are left out because their image shows a lasting state that a reset would wipe.
constexpr int kMomentary[] = {24001, 24002, 24007, 24008, 24052, 24053, 24055, 24057, 24058, 24061, 24062};
// Buttons that ResetMomentaryImages gives the disabled picture while their window is disabled. An
// id in both lists gets its normal image first and the disabled one over it.
constexpr int kGreyedWhenDisabled[] = {24001, 24002, 24003, 24007, 24008, 24052, 24053, 24055, 24056,
                                       24057, 24058, 24059, 24060, 24061, 24062};

// Does nothing for a missing control or an image of 0, so callers can pass ids that have no button
// on screen.
void SetImage(int id, int image, WPARAM how = 10) {
    if (HWND control = Control(id); control && image > 0) SendMessageA(control, UM_SETIMAGE, how, image);
}
void Pressed(int id) {
    if (const Button* b = ButtonOf(id)) SetImage(id, b->pressed);
}
// The toolbar button and its menu item must change together. A click on either ends in the same
// command, so an item left enabled in one place would still run it.
void EnableItem(int id, bool on) {
    UIEnableToolBarItem(S().window, id, on);
    UIEnableMenuItem(MenuOf(id), on);
}

// ---- the control array ---------------------------------------------------------------

constexpr int kNone = 1024;
constexpr int kPanelGrey = 0xc6c6c6;

// Starts from a zeroed record, so fields not set here stay 0. The check field is what tells a real
// record from the zeroed one that ends the array.
_UI_CONTROL Record(int type, int appearance, const char* className, int text, DWORD style, int x, int y, int cx,
                   int cy, int id, DWORD flags, int help = kNone, int textColor = -1, int backColor = -1,
                   int sound = 0) {
    _UI_CONTROL r{};
    r.check = kUIControlCheck;
    r.type = type;
    r.appearance = appearance;
    r.className = className;
    r.idWindowName = text;
    r.style = style;
    r.x = x, r.y = y, r.cx = cx, r.cy = cy;
    r.id = id;
    r.userFlags = flags;
    r.textColor = textColor;
    r.backColor = backColor;
    r.idWindowHelp = help;
    r.activateSound = sound;
    return r;
}

// Help strings mostly run in step with the ids: 24009 - 21024 is 2985, the same number as in that
// button's switch row. The four ids tested first break the pattern. 24022, for example, would come
// out as 2998, but its string is 3998.
int HelpOf(int id) {
    if (id == 24001) return 2976;
    if (id == 24002) return 2977;
    if (id == 24022) return 3998;
    if (id == 24023) return 3999;
    return id - 21024;
}

// Coordinates are for a 1024 by 768 screen. The order is background, bottom strip, toolbar,
// dividers, map with its scroll buttons, then the text panels. Other functions reach these
// controls by id, so an id changed here must change there too.
std::vector<_UI_CONTROL> BuildControls() {
    std::vector<_UI_CONTROL> c;
    c.push_back(Record(3, 1, "STATIC", kNone, 0x4002020e, 0, 0, 1024, 768, 1000, 0x15000));
    c.push_back(Record(3, 1, "STATIC", kNone, 0x4002020e, 0, 724, 1024, 44, 1001, 0x15000));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40020f00, 8, 730, 32, 32, 1002, 0x15000, 1218));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40020f00, 45, 730, 32, 32, 1003, 0x15000, 1217));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40020f00, 82, 730, 32, 32, 1004, 0x15000, 1216));
    c.push_back(Record(4, 1, "STATIC", kNone, 0x40020380, 119, 736, 728, 20, kUIIdMessageLine, 0x5000, kNone, 0));
    for (int k = 0; k < 4; ++k)
        c.push_back(Record(5, 6, "BUTTON", kNone, 0x40020f00, 863 + 40 * k, 730, 32, 32, kUIIdSeat0 + k, 0x5000));
    struct Place {
        int id, x, y;
    };
    // Group switches such as 24011 and 24012 are left out on purpose, as they are menu only. A new
    // toolbar button needs a place here as well as its row in the switch or button table.
    std::vector<Place> toolbar = {{24001, 8, 0},   {24002, 40, 0},  {24003, 104, 0}, {24004, 136, 0},
                                  {24005, 168, 0}, {24006, 200, 0}, {24007, 264, 0}, {24008, 296, 0},
                                  {24009, 328, 0}, {24010, 360, 0}, {24052, 424, 0}, {24053, 456, 0},
                                  {24054, 488, 0}, {24055, 552, 0}, {24061, 616, 0}, {24062, 648, 0},
                                  {24015, 8, 36},  {24016, 40, 36}};
    for (int k = 0; k < 4; ++k) toolbar.push_back({24025 + k, 72 + 32 * k, 36});
    for (int k = 0; k < 7; ++k) toolbar.push_back({24043 + k, 200 + 32 * k, 36});
    toolbar.push_back({24050, 456, 36});
    toolbar.push_back({24051, 488, 36});
    toolbar.push_back({24013, 552, 36});
    toolbar.push_back({24014, 584, 36});
    for (int k = 0; k < 4; ++k) toolbar.push_back({24021 + k, 616 + 32 * k, 36});
    for (int k = 0; k < 7; ++k) toolbar.push_back({24036 + k, 744 + 32 * k, 36});
    for (Place p : std::vector<Place>{{24059, 28, 664}, {24056, 76, 664}, {24057, 124, 664}, {24058, 172, 664},
                                      {24060, 220, 664}})
        toolbar.push_back(p);
    for (const Place& p : toolbar) {
        // The altitude buttons carry the same extra 0x20000 flag as the map's four scroll buttons
        // below. The rest of the toolbar goes without it.
        const DWORD flags = (p.id == kIdAltitudeDown || p.id == kIdAltitudeUp) ? 0x25000 : 0x5000;
        c.push_back(Record(5, 6, "BUTTON", kNone, 0x40030f00, p.x, p.y, 32, 32, p.id, flags, HelpOf(p.id), -1, -1,
                           kActivateSound));
    }
    c.push_back(Record(7, 1, "BUTTON", kNone, 0x40020007, 282, 72, 4, 630, 1029, 0x5000, kNone, 0, kPanelGrey));
    for (int k = 0; k < 3; ++k)
        c.push_back(Record(7, 1, "BUTTON", kNone, 0x40020007, 8, k == 0 ? 72 : k == 1 ? 336 : 698, 266, 4, 1030 + k,
                           0x5000, kNone, 0, kPanelGrey));
    c.push_back(Record(3, 1, "STATIC", kNone, 0x4002030e, 300, 72, 700, 630, kIdMap, 0x5000));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40030f00, 1000, 72, 20, 20, kIdScrollUp, 0x25000));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40030f00, 1000, 682, 20, 20, kIdScrollDown, 0x25000));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40030f00, 300, 702, 20, 20, kIdScrollLeft, 0x25000));
    c.push_back(Record(5, 6, "BUTTON", kNone, 0x40030f00, 980, 702, 20, 20, kIdScrollRight, 0x25000));
    // All panel texts share one height, colour and background, so only the id, string, style and
    // place vary. Value fields start with no string and are filled in later by id.
    auto text = [&](int id, int textId, DWORD style, int x, int y, int cx) {
        c.push_back(Record(2, 1, "STATIC", textId, style, x, y, cx, 20, id, 0x5000, kNone, 0, kPanelGrey));
    };
    // The value statics sit 1.1 label widths right of their labels (129).
    text(24068, kSummaryHeading, 0x40020281, 0, 80, 276);
    // Labels take the odd ids 24069 to 24081 and values the even ids 24070 to 24082.
    // ShowMissionSummary writes to those even ids directly, so adding a row in the middle would
    // shift its texts.
    for (int k = 0; k < 7; ++k) {
        text(24069 + 2 * k, kFirstSummaryLabel + k, 0x40020280, 28, 112 + 32 * k, 92);
        text(24070 + 2 * k, kNone, 0x40020280, 129, 112 + 32 * k, 148);
    }
    text(24083, kPanelHeading, 0x40020281, 0, 344, 276);
    for (int k = 0; k < 5; ++k) {
        text(24084 + 2 * k, kFirstPanelLabel + k, 0x40020280, 28, 376 + 32 * k, 92);
        text(24085 + 2 * k, kNone, 0x40020280, 129, 376 + 32 * k, 148);
    }
    // Each row uses three ids in sequence: the edit button, its label and its value. Row 2, for
    // example, has its button at kIdEditType + 6, its label at + 7 and its value at + 8.
    for (int k = 0; k < 4; ++k) {
        const int y = 536 + 32 * k;
        c.push_back(Record(5, 6, "BUTTON", kNone, 0x40030f00, 4, y, 20, 20, kIdEditType + 3 * k, 0x5000));
        text(kIdEditType + 1 + 3 * k, kTypeLabel + k, 0x40020280, 28, y, 92);
        text(kIdEditType + 2 + 3 * k, kNone, 0x40020280, 129, y, 148);
    }
    // The same spacing rule as the side panel: 744 + 1.1 * 92 is 845.2, so the value starts at
    // 845.
    text(24106, kAltitudeLabel, 0x40020280, 744, 8, 92);
    text(kIdAltitudeValue, kNone, 0x40020280, 845, 8, 148);
    // Controls hands out a bare pointer with no length, so this zeroed record has to stay last to
    // mark the end.
    c.push_back(_UI_CONTROL{});
    return c;
}

// ---- settings ----------------------------------------------------------------------

struct Network {
    bool connected;
    // Can be null even while connected, when there is no game object or it has no entry for this
    // player. Callers test it separately.
    NetPlayer* me;
};
Network Net() {
    // Connected is a function pointer that may not be set. That case counts as not connected, and
    // the game object is then not asked for.
    const bool connected = G_fpNetConnection.Connected && G_fpNetConnection.Connected();
    NetGame* game = connected ? NetGame::Instance() : nullptr;
    return {connected, game ? game->Me() : nullptr};
}

// A screen counts as installed when it has a module name and that file can be found. Callers check
// this before UILoadScreen so that the player gets a message instead.
bool Installed(int screen) {
    const char* module = UIScreenFileName(screen);
    return module && FileSettings::Find(module, false) != nullptr;
}

// ---- opening and the first drawing ---------------------------------------------------------

void Open(HWND window) {
    // Control and MapWindow look up everything through the window in the shared state, so it must
    // be stored before any image is set. Resetting the whole state also clears the record of
    // warnings given, so each opening can warn afresh.
    State& s = S();
    s = State{};
    s.window = window;
    s.playerIsEscort = UICommonData::Instance() && UICommonData::Instance()->IsEscort();
    s.hasEscort = UIBriefingData::Instance() && UIBriefingData::Instance()->HasEscort();
    UIMaster* master = UIMaster::Instance();
    Panelwnd* map = MapWindow();
    if (master) master->SethWndCursor(map ? map->hWnd() : nullptr);
    // The overlays buffer is cleared before the background goes on: the
    // pictures repaint from it, so a clear after would lose the background.
    if (UIResources* resources = UIResources::Instance()) {
        // 198 is 0xc6, the grey of the text panels. The clear colour is put back to black straight
        // after, so later clears don't come out grey.
        resources->SetClearColor(198, 198, 198);
        UIGraphicsClearOverlaysBuffer();
        resources->SetClearColor(0, 0, 0);
    }
    SetImage(1000, kBackground);
    SetImage(1001, kStrip, 6);
    for (int k = 0; k < 4; ++k) SetImage(kIdScrollUp + k, kScrollImages[k], 6);
    UIGraphicsLoadShadowMap(kShadowMap);
    // The map has to be loaded before the next call, because the view size is worked out from the
    // theatre map's width and height. The corner check below in turn needs that view size.
    UIGraphicsLoadTheaterMap(false);
    SetViewSizeForZoom();
    // A stored view that lies off the map comes back onto it.
    if (PlanningSettings* p = Planning()) {
        const int x = p->MapX(), y = p->MapY();
        // The furthest corner that still keeps the view on the map. At zoom 1 the view is the
        // whole map, so the only corner allowed is 0, 0. With a map 1000 wide at zoom 2 the view
        // is 500 wide, and x may go up to 500.
        const int maxX = std::max(0, MapWidth() - p->MapCX()), maxY = std::max(0, MapHeight() - p->MapCY());
        if (x < 0 || y < 0 || x > maxX || y > maxY) {
            debug("WARNING: page14: stored map corner (%d, %d) lies off the map; moved onto it\n", x, y);
            p->SetMapX(std::clamp(x, 0, maxX));
            p->SetMapY(std::clamp(y, 0, maxY));
        }
    }
    const Network net = Net();
    if (net.connected) {
        // A player with no entry of their own is treated like one who isn't the controller: the
        // route and mission commands are shut off, while zoom, scrolling and the display switches
        // still work.
        if (!net.me || !net.me->Controller()) {
            // The menu's mirror items too, or the menu would edit the route.
            for (int id : {24001, 24002, 24003, 24055, 24056, 24057, 24058, 24059, 24060}) EnableItem(id, false);
            for (int id : {kIdEditType, kIdEditFormation, kIdEditAltitude, kIdEditSpeed})
                if (HWND control = Control(id)) EnableWindow(control, FALSE);
        }
        // Buttons 1003 and 1004 go off for everyone in a network game, the controller included.
        UIEnableToolBarItem(window, 1003, false);
        UIEnableToolBarItem(window, 1004, false);
    }
    // The first drawing waits half a second for this timer instead of running inside the opening
    // message.
    s.timer = SetTimer(window, kFirstDrawTimer, 500, nullptr);
    debug("STATUS: page14: planning map open, zoom %d, %d waypoints\n", Zoom(), NumShownWaypoints());
}

// Stops the timer first, since a Windows timer repeats until killed and would redraw everything
// every half second. The normal images go on before SetToolbarStates, because that call lays the
// switch states over them.
void FirstDraw(HWND window) {
    KillTimer(window, kFirstDrawTimer);
    S().timer = 0;
    ShowMissionSummary();
    ShowWaypointPanel();
    for (const Button& b : kButtons) SetImage(b.id, b.normal);
    SetToolbarStates();
    DrawPlanningMap();
    // Where the route's draggable waypoints are, for scripts and tests that
    // drive the mouse.
    for (int i = 0; i < std::min(S().hitCount, kHitEntries); ++i)
        if (const HitEntry& e = S().hits[i]; e.waypoint >= 0)
            debug("STATUS: page14: waypoint %d can be dragged at %ld, %ld\n", e.waypoint + 1,
                  static_cast<long>((e.rect.left + e.rect.right) / 2), static_cast<long>((e.rect.top + e.rect.bottom) / 2));
    AnnounceSeat();
    // No clear of the primary buffer here: on this display the primary is
    // the composed screen, and clearing it would wipe what was just drawn.
}

// Clearing the window makes Control return null and ScreenProc drop notifications still in the
// queue. The theatre map is not freed here but in Exit, when the player really leaves.
void Close(HWND window) {
    if (S().timer) KillTimer(window, kFirstDrawTimer);
    S().timer = 0;
    UIGraphicsFreeShadowMap();
    S().window = nullptr;
}

// ---- commands -----------------------------------------------------------------------

void ChooseMode(int mode) {
    if (PlanningSettings* p = Planning()) p->SetMapMode(mode);
    for (int m = 0; m < 4; ++m) {
        SetToggleImage(kIdModeEdit + m, m == mode);
        UICheckMenuItem(MenuOf(kIdModeEdit + m), m == mode);
    }
    UIMessageText(S().window, "");
}

// A group switch forces its members to its own new value instead of flipping each one. If switch 2
// goes on while 4 is on and 6 is off, both end up on. It doesn't work the other way: toggling a
// member leaves the group's flag alone.
void Toggle(int n) {
    PlanningSettings* p = Planning();
    if (!p) return;
    p->ToggleFlag(n);
    const bool value = p->Flag(n);
    std::vector<int> changed{n};
    for (int m : kSwitchTable[n].members)
        if (m) p->SetFlag(m, value), changed.push_back(m);
    for (int m : changed) {
        SetToggleImage(SwitchId(m), p->Flag(m));
        UICheckMenuItem(MenuOf(SwitchId(m)), p->Flag(m));
    }
    DrawPlanningMap();
}

// Expects the new zoom to be stored but the view size still to be the old one, because RecentreMap
// needs the old size to find the map point under the given position. The zoom buttons are then
// switched off at either end of the range.
void AfterZoom(bool moveCursor, POINT at) {
    RecentreMap(at, moveCursor);
    if (Zoom() == kMaxZoom) EnableItem(kIdZoomIn, false);
    else EnableItem(kIdZoomIn, true);
    if (Zoom() == 1) EnableItem(kIdZoomOut, false);
    else EnableItem(kIdZoomOut, true);
    DrawPlanningMap();
}

POINT MapCentre() {
    Panelwnd* map = MapWindow();
    return map ? POINT{map->ActualX() + map->ActualCX() / 2, map->ActualY() + map->ActualCY() / 2} : POINT{0, 0};
}

// With all set, which is what a right click asks for, it goes straight to the closest zoom instead
// of one level. The middle of the map window is the fixed point, so the view closes in on what is
// already central.
void ZoomIn(bool all) {
    if (!Planning() || Zoom() >= kMaxZoom) return;
    Planning()->SetMapZoom(all ? kMaxZoom : Zoom() + 1);
    Pressed(kIdZoomIn);
    AfterZoom(false, MapCentre());
}

void ZoomOut(bool all) {
    if (!Planning() || Zoom() <= 1) return;
    Planning()->SetMapZoom(all ? 1 : Zoom() - 1);
    Pressed(kIdZoomOut);
    AfterZoom(false, MapCentre());
}

// Only the sign of step matters when all is set: down goes to 0 and up to the maximum. Otherwise
// the result is clamped, so a step that would pass a limit lands on it. The early returns avoid a
// needless redraw at the limits.
void AltitudeBy(int step, bool all) {
    PlanningSettings* p = Planning();
    if (!p) return;
    const int altitude = Altitude();
    if (step < 0 && altitude <= 0) return;
    if (step > 0 && altitude >= kMaxAltitude) return;
    const int next = all ? (step < 0 ? 0 : kMaxAltitude) : std::clamp(altitude + step, 0, kMaxAltitude);
    p->SetAltitude(next);
    Pressed(step < 0 ? kIdAltitudeDown : kIdAltitudeUp);
    if (step < 0) {
        if (next == 0) EnableItem(kIdAltitudeDown, false);
        // Having moved down, the altitude can't be at the top any more, so the up button comes
        // back on even if it was off. The other branch does the same for down.
        EnableItem(kIdAltitudeUp, true);
    } else {
        if (next == kMaxAltitude) EnableItem(kIdAltitudeUp, false);
        EnableItem(kIdAltitudeDown, true);
    }
    DrawPlanningMap();
}

// There is nothing to scroll at zoom 1, where the whole map shows. A step is 1/25 of the full map
// at any zoom, so it looks larger close in: at zoom 5 the view spans 1/16 of the map, and one step
// moves it by about two thirds of its width.
void Scroll(int id) {
    PlanningSettings* p = Planning();
    if (!p || !MapWindow() || Zoom() <= 1) return;
    const int w = MapWidth(), h = MapHeight();
    if (id == kIdScrollUp || id == kIdScrollDown) {
        const int step = h / 25;
        int y = p->MapY() + (id == kIdScrollUp ? -step : step);
        if (y < 0) y = 0;
        // Stops the view at the map's edge. With h 1000, a view 500 high and y at 490, a step down
        // gives 530, which is pulled back to 500. The max below keeps the corner at 0 should the
        // view ever be taller than the map.
        if (y + p->MapCY() > h) y = h - p->MapCY();
        p->SetMapY(std::max(0, y));
    } else {
        const int step = w / 25;
        int x = p->MapX() + (id == kIdScrollLeft ? -step : step);
        if (x < 0) x = 0;
        if (x + p->MapCX() > w) x = w - p->MapCX();
        p->SetMapX(std::max(0, x));
    }
    DrawPlanningMap();
}

// Recentring accepts either button, while in zoom mode the left button goes closer and the right
// one further out. The cursor is moved to the map's centre along with the clicked point, so
// repeated clicks keep working on the same spot. Modes 0 and 1 do nothing here, as ScreenProc
// handles them on button and mouse-move notices.
void MapClick(bool right) {
    const int mode = MapMode();
    if (mode == 2 && Zoom() > 1) {
        RecentreMap(CursorInScreen(), true);
        DrawPlanningMap();
    } else if (mode == 3 && !right && Zoom() < kMaxZoom) {
        Planning()->SetMapZoom(Zoom() + 1);
        AfterZoom(true, CursorInScreen());
    } else if (mode == 3 && right && Zoom() > 1) {
        Planning()->SetMapZoom(Zoom() - 1);
        AfterZoom(true, CursorInScreen());
    }
}

void OpenReport(int id) {
    if (!Installed(kReportScreen)) {
        UIMessageBox(S().window, kCaption, kNotInstalled, 0);
        return;
    }
    Pressed(id);
    // The last argument tells the report screen which of the two buttons opened it: 1 for the
    // theatre text, 0 for the daily report.
    UILoadScreen(S().window, kReportScreen, true, id == kIdTheatreText ? 1 : 0);
}

void OpenLoadout() {
    if (!Installed(kLoadoutScreen)) {
        UIMessageBox(S().window, kCaption, kNotInstalled, 0);
        return;
    }
    Pressed(kIdLoadout);
    UILoadScreen(S().window, kLoadoutScreen, true, 0);
}

void Exit() {
    HWND window = S().window;
    const Network net = Net();
    if (net.connected) {
        // Only the session's creator is asked to confirm, and any answer but yes keeps the screen
        // open. Other players go on to the ordinary exit without this question.
        if (net.me && net.me->Creator() && UIMessageBox(window, kCaption, kLeaveSession, 4) != IDYES) return;
    } else if (AirWingSettings* wing = PlayerAirWingSettings(); wing && !wing->Saved()) {
        // Answering no skips the save but still goes on to the exit.
        if (UIMessageBox(window, kCaption, kUnsavedAirWing, 4) == IDYES) UIDefaultSaveButtonHandler(window);
    }
    // The map and the campaign sequence are given up only once the exit is confirmed. Doing it
    // earlier would leave the screen without its map if the player chose to stay.
    if (UIDefaultExitButtonHandler(window) == IDYES) {
        UIGraphicsFreeTheaterMap();
        if (G_fpCampaignSystem.EndSequence) G_fpCampaignSystem.EndSequence(true);
    }
}

// Menu commands are first turned into the matching toolbar id, so everything below deals with one
// set of ids. Switches are handled and return before SendReplay, which means it never sees a
// change to the display switches.
void Click(int id) {
    if (id > 51000 && id <= 51000 + 62) id -= kMenuOffset;
    if (id >= kFirstToolbar && id <= kLastToolbar && SwitchOf(id) >= 0) {
        Toggle(SwitchOf(id));
        return;
    }
    SendReplay(id);
    // Waypoint commands get the first look at the id. A true result means it has been dealt with
    // and must not reach the switch below.
    if (WaypointCommand(id)) return;
    switch (id) {
        case kUIIdExit: Exit(); break;
        case 1003: UIDefaultSaveButtonHandler(S().window); break;
        case kUIIdOptions: UIDefaultOptionsButtonHandler(S().window); break;
        case kIdBack:
            Pressed(kIdBack);
            UIDefaultCancelButtonHandler(S().window);
            break;
        case 24003:
        case 24004:
        case 24005:
        case 24006: ChooseMode(id - kIdModeEdit); break;
        case kIdZoomIn: ZoomIn(false); break;
        case kIdZoomOut: ZoomOut(false); break;
        case kIdTheatreText:
        case kIdDailyReport: OpenReport(id); break;
        case kIdLoadout: OpenLoadout(); break;
        case kIdAltitudeDown: AltitudeBy(-kAltitudeStep, false); break;
        case kIdAltitudeUp: AltitudeBy(kAltitudeStep, false); break;
        case kIdMap: MapClick(false); break;
        case kIdScrollUp:
        case kIdScrollDown:
        case kIdScrollLeft:
        case kIdScrollRight: Scroll(id); break;
        case kUIIdSeat0:
        case kUIIdSeat0 + 1:
        case kUIIdSeat0 + 2:
        case kUIIdSeat0 + 3: SeatClick(id); break;
        default: break;
    }
}

// Right clicks matter only for the zoom and altitude buttons, where they go all the way to the
// limit, and for the map. Ids 51061 and 51062 are the only menu ids accepted here.
void RightClick(int id) {
    if (id == 51061 || id == 51062) id -= kMenuOffset;
    switch (id) {
        case kIdZoomIn: ZoomIn(true); break;
        case kIdZoomOut: ZoomOut(true); break;
        case kIdAltitudeDown: AltitudeBy(-kAltitudeStep, true); break;
        case kIdAltitudeUp: AltitudeBy(kAltitudeStep, true); break;
        case kIdMap: MapClick(true); break;
        default: break;
    }
}

// Returns FALSE when the pointer is off the map, so the cursor is left alone there, and TRUE over
// it. It relies on the four cursor numbers following UI_CURSOR_EDIT in the order of the modes.
LRESULT SetCursorByMode() {
    Panelwnd* map = MapWindow();
    if (!map || !Planning()) return FALSE;
    if (!map->PointInWindow(CursorInScreen())) return FALSE;
    const int mode = Planning()->MapMode();
    if (mode >= 0 && mode <= 3) {
        if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(UI_CURSOR_EDIT + mode));
    }
    return TRUE;
}

}  // namespace

// ---- shared ------------------------------------------------------------------------

State& S() {
    // One state serves the whole screen. It outlives the window, and Open resets it instead of
    // creating a new one.
    static State state;
    return state;
}

// True the first time a kind is reported since the screen was opened. The kinds are tested and
// stored as bits of one mask, so each needs a bit of its own.
bool FirstWarning(WarnKind kind) {
    if (S().warned & kind) return false;
    S().warned |= kind;
    return true;
}

PlanningSettings* Planning() { return PlayerPlanningSettings(); }

// Always returns 1 to kMaxZoom, and 1 when there are no settings. A bad stored value is written
// back corrected, so the warning isn't repeated on every later call. Use this rather than reading
// the setting directly.
int Zoom() {
    PlanningSettings* p = Planning();
    if (!p) return 1;
    const int zoom = p->MapZoom();
    if (zoom >= 1 && zoom <= kMaxZoom) return zoom;
    const int mended = zoom < 1 ? 1 : kMaxZoom;
    debug("WARNING: page14: stored zoom %d is outside 1-5; %d taken\n", zoom, mended);
    p->SetMapZoom(mended);
    return mended;
}

int MapMode() {
    PlanningSettings* p = Planning();
    // Without settings the answer is zoom mode, which keeps the waypoint editing of mode 0 out of
    // reach.
    if (!p) return 3;
    const int mode = p->MapMode();
    if (mode >= 0 && mode <= 3) return mode;
    debug("WARNING: page14: stored map mode %d is outside 0-3; zoom mode taken\n", mode);
    p->SetMapMode(3);
    return 3;
}

int Altitude() {
    PlanningSettings* p = Planning();
    if (!p) return 0;
    const int altitude = p->Altitude();
    if (altitude >= 0 && altitude <= kMaxAltitude) return altitude;
    const int mended = std::clamp(altitude, 0, kMaxAltitude);
    debug("WARNING: page14: stored planning altitude %d is outside 0-60000; %d taken\n", altitude, mended);
    p->SetAltitude(mended);
    return mended;
}

bool Flag(int n) { return Planning() && Planning()->Flag(n); }

int MapWidth() { return UIGraphicsTheaterMapX(); }
int MapHeight() { return UIGraphicsTheaterMapY(); }

// Null before the screen opens and after it closes, so callers test the result before sending to
// it.
HWND Control(int id) { return S().window ? GetDlgItem(S().window, id) : nullptr; }

Panelwnd* MapWindow() {
    HWND map = Control(kIdMap);
    UIMaster* master = UIMaster::Instance();
    return map && master ? master->FindWindowA(map) : nullptr;
}

// Gives a position relative to the screen's window, the same terms as the map's ActualX and
// ActualY. With no window it stays in desktop coordinates.
POINT CursorInScreen() {
    POINT p{};
    GetCursorPos(&p);
    if (S().window) ScreenToClient(S().window, &p);
    return p;
}

bool InNetworkGame() { return Net().connected; }
bool IsController() {
    const Network net = Net();
    return net.connected && net.me && net.me->Controller();
}

void SetToggleImage(int id, bool on) {
    // Ids past 24058 are never toggles, so they are turned away here.
    if (id < kFirstToolbar || id > 24058) return;
    if (const int n = SwitchOf(id); n >= 0) {
        // A group switch has no button and so no image to set, but its menu mark is still kept by
        // the caller.
        if (kSwitchTable[n].button) SetImage(id, on ? kSwitchTable[n].on : kSwitchTable[n].off);
    } else if (const Button* b = ButtonOf(id)) {
        SetImage(id, on ? b->pressed : b->normal);
    }
}

void SetToolbarStates() {
    for (int n = 0; n < kSwitches; ++n) {
        SetToggleImage(SwitchId(n), Flag(n));
        UICheckMenuItem(MenuOf(SwitchId(n)), Flag(n));
    }
    int mode = -1;
    if (PlanningSettings* p = Planning()) {
        // Read unchecked: a stored mode above 3 reads as zoom mode.
        const int stored = p->MapMode();
        if (stored == 0) mode = IsController() ? 0 : 3;
        else mode = MapMode();
    }
    // Posted instead of called, so the mode is chosen by the ordinary click path once this
    // function is done. ChooseMode then sets the button images and menu marks together.
    if (mode >= 0) PostMessageA(S().window, UM_NOTIFY, static_cast<WPARAM>(kIdModeEdit + mode), UM_NOTIFY_CLICKED);
    // Indexed directly by side number, so it needs room for side 4 and slots 0 and 3 stay unused.
    int bits[kUISides][8] = {};
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    for (int side : {1, 2, 4}) {
        for (int i = 0; planning && i < planning->NumSurfaceThreats(side); ++i)
            if (const UISurfaceThreatDetails* t = planning->SurfaceThreat(side, i))
                for (int b = 0; b < 8; ++b)
                    if (t->UIType() & (1 << b)) ++bits[side][b];
    }
    for (int n = 0; n < kSwitches; ++n) {
        const Switch& sw = kSwitchTable[n];
        if (sw.count == kNoCount) continue;
        int count = 0;
        // Without planning data every count stays 0, and the help texts then show 0.
        if (planning) switch (sw.count) {
                case kThreatBit: count = bits[sw.side][sw.bit]; break;
                case kEWRCount: count = planning->NumEWR(sw.side); break;
                case kCAPCount: count = planning->NumCAP(sw.side); break;
                case kAWACSCount: count = planning->NumAWACS(sw.side); break;
                case kAirfieldCount: count = planning->NumAirfields(sw.side); break;
                case kObjectiveCount: count = planning->NumObjectives(sw.side); break;
                case kFEBACount: count = planning->NumFEBAPoints(); break;
                case kNoCount: break;
            }
        char format[256] = {}, help[256] = {};
        // The loaded string is itself a format with a place for the count, so the button's help
        // shows how many items the switch covers.
        SystemSettings::WindowsLoadString(sw.help, format, 255);
        FormatText(help, sizeof help, format, {Arg(count)});
        if (HWND control = Control(sw.button); control && UIMaster::Instance())
            if (Panelwnd* button = UIMaster::Instance()->FindWindowA(control)) button->UpdateWindowHelp(help);
        if (count == 0) {
            UIEnableMenuItem(MenuOf(sw.button), false);
            UIEnableToolBarItem(S().window, sw.button, true);
        }
    }
    // If the campaign system doesn't supply this function, the value 0 is used. That is not a
    // campaign, so both report buttons go off.
    const int generation = G_fpCampaignSystem.GenerationType ? G_fpCampaignSystem.GenerationType() : 0;
    if (generation != kGenerationCampaign) {
        EnableItem(kIdTheatreText, false);
        EnableItem(kIdDailyReport, false);
    }
    if (Altitude() == 0) EnableItem(kIdAltitudeDown, false);
    if (Altitude() == kMaxAltitude) EnableItem(kIdAltitudeUp, false);
}

void ShowMissionSummary() {
    UICommonData* common = UICommonData::Instance();
    UIBriefingData* briefing = UIBriefingData::Instance();
    if (!common || !briefing) return;
    const UIMissionSummary* summary = briefing->MissionSummary(common->PlayerMissionIndex());
    auto set = [](int id, const char* text) {
        if (HWND control = Control(id)) SendMessageA(control, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    };
    char word[256] = {}, text[300] = {};
    SystemSettings::WindowsLoadString(kAircraftWord, word, 255);
    set(24070, summary ? summary->ShortMissionName() : "");
    int aircraft = summary ? summary->NumAircraftAllocated() : 0;
    if (Net().connected && NetGame::Instance())
        aircraft = std::max(aircraft, NetGame::Instance()->CurrentNumberOfPlayers());
    std::snprintf(text, sizeof text, "%d %s(s)", aircraft, word);
    set(24072, text);
    set(24074, common->TargetName());
    std::snprintf(text, sizeof text, "%s Z", common->TakeOffTime() ? common->TakeOffTime() : "");
    set(24076, text);
    std::snprintf(text, sizeof text, "%s Z", common->TimeOnTarget() ? common->TimeOnTarget() : "");
    set(24078, text);
    if (briefing->HasEscort()) {
        const char* name = briefing->EscortAircraftName();
        std::snprintf(text, sizeof text, "%d %s(s)", briefing->NumEscortAircraft(), name ? name : "");
    } else {
        SystemSettings::WindowsLoadString(kNoEscort, text, 255);
    }
    set(24080, text);
    std::snprintf(text, sizeof text, "%d%%", briefing->InteligenceReliability());
    set(24082, text);
}

// Halves the view once per zoom level above 1, so a map 3200 wide gives 3200 at zoom 1, 1600 at
// zoom 2 and 200 at zoom 5. It leaves the corner alone, which callers must then bring back onto
// the map.
void SetViewSizeForZoom() {
    PlanningSettings* p = Planning();
    if (!p) return;
    int cx = MapWidth(), cy = MapHeight();
    for (int k = 1; k < Zoom(); ++k) cx /= 2, cy /= 2;
    p->SetMapCX(cx);
    p->SetMapCY(cy);
}

// Puts the map point under the given window position at the middle of the view, as far as the
// map's edges allow. It also brings the view size into line with the stored zoom.
void RecentreMap(POINT point, bool moveCursor) {
    PlanningSettings* p = Planning();
    Panelwnd* map = MapWindow();
    if (!p || !map) return;
    const int x0 = map->ActualX(), y0 = map->ActualY(), w = map->ActualCX(), h = map->ActualCY();
    if (w <= 0 || h <= 0) return;
    // Must run before SetViewSizeForZoom, as the position refers to the view still on screen. On a
    // map 1000 wide going from zoom 1 to 2, a click three quarters across gives 750. The view
    // becomes 500 wide and its corner goes to 750 - 250, or 500.
    const int fx = p->MapX() + static_cast<int>(p->MapCX() * (double(point.x - x0) / w));
    const int fy = p->MapY() + static_cast<int>(p->MapCY() * (double(point.y - y0) / h));
    SetViewSizeForZoom();
    const int W = MapWidth(), H = MapHeight();
    int x = fx - p->MapCX() / 2, y = fy - p->MapCY() / 2;
    if (x < 0) x = 0;
    else if (x + p->MapCX() > W) x = W - p->MapCX();
    if (y < 0) y = 0;
    else if (y + p->MapCY() > H) y = H - p->MapCY();
    p->SetMapX(x);
    p->SetMapY(y);
    if (moveCursor) {
        POINT centre{x0 + w / 2, y0 + h / 2};
        // SetCursorPos takes desktop coordinates, while the map's place is relative to the window.
        ClientToScreen(S().window, &centre);
        SetCursorPos(centre.x, centre.y);
    }
}

// The order matters: normal images go on first and the disabled picture second, or a disabled
// momentary button would end up looking usable.
void ResetMomentaryImages() {
    for (int id : kMomentary)
        if (const Button* b = ButtonOf(id)) SetImage(id, b->normal);
    for (int id : kGreyedWhenDisabled)
        if (HWND control = Control(id); control && !IsWindowEnabled(control)) SetImage(id, kDisabledImage);
}

const _UI_CONTROL* Controls() {
    // Built on the first call and kept from then on, so the pointer given to the host stays valid
    // after the screen closes.
    static const std::vector<_UI_CONTROL> controls = BuildControls();
    return controls.data();
}

// Everything except UM_NOTIFY is finished inside the first switch. For UM_NOTIFY, wParam is the
// control or menu id and lParam says what happened to it.
LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(window); return 0;
        case UM_TERMSCREEN: Close(window); return 0;
        case WM_TIMER:
            if (wParam == kFirstDrawTimer) FirstDraw(window);
            return 0;
        case UM_SETCURSOR: return SetCursorByMode();
        case UM_NOTIFY: break;
        case kMsgUserMessage:
            ReceiveUserMessage(reinterpret_cast<const uint8_t*>(lParam), kUserMessageSize);
            return 0;
        case kMsgConnectionLost: ConnectionLost(); return 0;
        case kMsgPlayerQuit: PlayerQuit(reinterpret_cast<const uint8_t*>(lParam)); return 0;
        default: return 0;
    }
    // Notices can be posted, as SetToolbarStates does, and so may arrive after Close has cleared
    // the window. They are dropped here.
    if (!S().window) return 0;
    const int id = static_cast<int>(wParam);
    switch (lParam) {
        case UM_NOTIFY_CLICKED: Click(id); break;
        case UM_NOTIFY_RIGHTCLICK:
        // The second of two quick right clicks arrives as a double click. Treating it as another
        // click keeps fast zooming out from losing steps.
        case UM_NOTIFY_RIGHTDBLCLK: RightClick(id); break;
        case UM_NOTIFY_LBUTTONDOWN:
        case UM_NOTIFY_RBUTTONDOWN:
            // Dragging works only in edit mode and starts only on the map. A button released
            // anywhere else still comes to DropWaypoint, which is told whether it was over the
            // map, so a drag can't be left hanging.
            if (id == kIdMap && MapMode() == 0) PickUpWaypoint();
            break;
        case UM_NOTIFY_LBUTTONUP:
        case UM_NOTIFY_RBUTTONUP:
            if (MapMode() == 0) DropWaypoint(id == kIdMap);
            break;
        case UM_NOTIFY_MOUSEMOVE:
            if (id != kIdMap) break;
            // A drag under way takes every movement over the map. Otherwise point information is
            // shown in mode 1, and only where the position converts to a place in the world.
            if (S().dragged >= 0) {
                DragWaypoint();
            } else if (MapMode() == 1) {
                const POINT p = CursorInScreen();
                int x = 0, y = 0;
                if (MapScreenToWorld(p.x, p.y, &x, &y)) ShowPointInfo(x, y);
            }
            break;
        default: break;
    }
    return 0;
}

}  // namespace page14

extern "C" {

int32_t Page14Reference = 0;

// The host's interface takes a pointer that isn't const, hence the cast. The table behind it is
// shared by every opening of the screen, so a write through this pointer would last.
_UI_CONTROL* UIGetScreen_() { return const_cast<_UI_CONTROL*>(page14::Controls()); }
_UI_CONTROL* UIGetScreen() { return UIGetScreen_(); }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return page14::ScreenProc(window, message, wParam, lParam);
}
LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen_(window, message, wParam, lParam);
}

}  // extern "C"
