// The planning map's waypoint panel and the editing of the shown route:
// previous and next, the edit dialogs, insert, delete, restore and dragging
// on the map. The screen keeps no route of its own: every change goes to the
// campaign, which refills the planning data the panel and map are drawn from.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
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

// Shows one waypoint of the route in the panel and turns commands and mouse drags into changes of
// the campaign's route. WaypointCommand runs the toolbar and edit commands; a drag runs from
// PickUpWaypoint through DragWaypoint calls to DropWaypoint. Value edits and drags copy a
// waypoint's values, alter the copy and hand it to Modify. The current and dragged indices live in
// the shared state and the route can change length under them, so waypoints are fetched through
// ShownWaypoint, which checks the range. ShowWaypointPanel brings the current index back into
// range and redraws the map.
constexpr int kTypeTitle = 2831, kFormationTitle = 2832, kAltitudeTitle = 2833, kSpeedTitle = 2834;
constexpr int kPickedUp = 2846, kDropped = 2847;
constexpr int kEditableImage = 10899;
constexpr int kTypeList = 4, kFormationList = 5;
constexpr int kMaxSpeed = 600;

// What a waypoint type allows: edit covers the four edit buttons, insert a new waypoint after it,
// and remove its deletion.
struct TypeRule {
    int name;
    bool edit, insert, remove;
};
// By waypoint type; name 0: a type this screen has no name for.
constexpr TypeRule kTypes[11] = {
    {2835, false, true, false}, {2836, true, true, true},    {2837, true, true, true},   {2839, false, true, false},
    {2840, false, false, false}, {2841, false, false, false}, {2842, false, true, false}, {0, false, false, false},
    {2844, false, false, false}, {2838, false, false, false}, {2843, false, true, false},
};
// Indexed by formation number. The string ids are not in numerical order, so the position in the
// table is what counts.
constexpr int kFormations[8] = {5515, 5517, 5509, 5508, 5514, 5512, 5510, 5511};

void SetText(int id, const char* text) {
    if (HWND control = Control(id)) SendMessageA(control, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}
void SetInt(int id, int value) {
    if (HWND control = Control(id)) SendMessageA(control, UM_SETINT, 0, value);
}
// A string id of 0 or less blanks the control, because the buffer starts out empty.
void SetString(int id, int stringId) {
    char text[256] = {};
    if (stringId > 0) SystemSettings::WindowsLoadString(stringId, text, 255);
    SetText(id, text);
}

// A flight that is an escort or has one is not editable. Otherwise a network game leaves the route
// to the controller, and outside one the player may edit it.
bool Editable() { return !S().playerIsEscort && !S().hasEscort && (!InNetworkGame() || IsController()); }

// The seven values of a waypoint, with one or more of them changed.
struct Values {
    // ModifyWaypoint takes all of these at once, so the unchanged ones have to be carried along
    // with the changed one.
    int formation, type, speed, x, y, altitude;
};
Values ValuesOf(const UIWaypointDetails* w) {
    return {w->FormationType(), w->WaypointType(), w->WaypointSpeed(), w->Position().X(), w->Position().Y(),
            w->WaypointAltitude()};
}
// The change to the campaign; a sent one goes to the other machines as well,
// with the same values.
void Modify(int index, const Values& v, bool send = false) {
    // Without the campaign's function nothing changes here, so nothing is sent to the other
    // machines either.
    if (!G_fpCampaignSystem.ModifyWaypoint) return;
    G_fpCampaignSystem.ModifyWaypoint(index, v.formation, v.type, v.speed, v.x, v.y, v.altitude);
    if (send) SendWaypointChange(index, v.formation, v.type, v.speed, v.x, v.y, v.altitude);
}

void PressedImage(int id, int image) {
    if (HWND control = Control(id)) SendMessageA(control, UM_SETIMAGE, 10, image);
}

// Wraps around: with 5 waypoints, index 0 goes to 4. An empty route has nothing to step through.
// Next does the same the other way, from 4 to 0.
void Previous() {
    const int n = NumShownWaypoints();
    if (n == 0) return;
    S().current = S().current - 1 < 0 ? n - 1 : S().current - 1;
    ShowWaypointPanel();
}

void Next() {
    const int n = NumShownWaypoints();
    if (n == 0) return;
    S().current = S().current + 1 >= n ? 0 : S().current + 1;
    ShowWaypointPanel();
}

void Restore() {
    PressedImage(kIdRestore, 10815);
    if (G_fpCampaignSystem.SetWaypointsToDefault) G_fpCampaignSystem.SetWaypointsToDefault();
    // The default route may be shorter than the edited one, so the panel starts again at the first
    // waypoint.
    S().current = 0;
    ShowWaypointPanel();
    DrawPlanningMap();
}

// Adds a waypoint of type 1 after the current one, with the current one's formation, speed and
// altitude. The position is worked out before the campaign is called, because that call may refill
// the planning data c and n point into.
void Insert() {
    const UIWaypointDetails* c = ShownWaypoint(S().current);
    if (!c) return;
    PressedImage(kIdInsert, 10855);
    // After the last waypoint there is no next one: the new one starts where
    // the current one is.
    const UIWaypointDetails* n = ShownWaypoint(S().current + 1);
    const int x = n ? Midway(c->Position().X(), n->Position().X()) : c->Position().X();
    const int y = n ? Midway(c->Position().Y(), n->Position().Y()) : c->Position().Y();
    if (G_fpCampaignSystem.InsertWaypoint)
        G_fpCampaignSystem.InsertWaypoint(S().current + 1, c->FormationType(), 1, c->WaypointSpeed(), x, y,
                                          c->WaypointAltitude());
    // The new waypoint becomes the current one. If the route did not grow, ShowWaypointPanel pulls
    // an index past the end back to the last waypoint.
    S().current += 1;
    ShowWaypointPanel();
    DrawPlanningMap();
}

void Delete() {
    if (!ShownWaypoint(S().current)) return;
    PressedImage(kIdDelete, 10847);
    if (G_fpCampaignSystem.DeleteWaypoint) G_fpCampaignSystem.DeleteWaypoint(S().current);
    // The waypoint before the deleted one becomes current: deleting index 3 selects 2. After
    // deleting index 0 the index stays 0, now the former second waypoint.
    if (S().current > 0) S().current -= 1;
    ShowWaypointPanel();
    DrawPlanningMap();
}

// A whole decimal number in the text, or false.
bool ReadNumber(const char* text, long* value) {
    if (!text || !*text) return false;
    // strtol reports overflow only through errno and does not clear it, so an old error would
    // reject a good number. The test of *end refuses trailing characters: "250" passes, "250ft"
    // does not.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end) return false;
    *value = v;
    return true;
}

// Works on a copy of the values, so a cancelled dialog or a refused entry leaves the waypoint as
// it was.
void Edit(int id) {
    const UIWaypointDetails* w = ShownWaypoint(S().current);
    if (!w) return;
    Values v = ValuesOf(w);
    HWND window = S().window;
    if (id == kIdEditType || id == kIdEditFormation) {
        // Goes in as the present value and comes back as the chosen one.
        intptr_t data = id == kIdEditType ? v.type : v.formation;
        if (Dialogs().list(window, id == kIdEditType ? kTypeTitle : kFormationTitle,
                           id == kIdEditType ? kTypeList : kFormationList, &data, nullptr, 0) != 1)
            return;
        if (id == kIdEditType) {
            // Only types 1 and 2 can be chosen by hand; any other result is dropped without a
            // message.
            if (data != 1 && data != 2) return;
            v.type = static_cast<int>(data);
        } else {
            if (data < 0 || data > 7) return;
            v.formation = static_cast<int>(data);
        }
    } else {
        const bool altitude = id == kIdEditAltitude;
        char text[256];
        std::snprintf(text, sizeof text, "%d", altitude ? v.altitude : v.speed);
        if (Dialogs().edit(window, altitude ? kAltitudeTitle : kSpeedTitle, text, 255) != 1) return;
        long value = 0;
        // The range is checked while the value is still a long, before it is narrowed to int.
        // Altitudes run from 1 to 60000 and speeds from 1 to 600; zero is refused.
        if (!ReadNumber(text, &value) || value <= 0 || value > (altitude ? kMaxAltitude : kMaxSpeed)) return;
        (altitude ? v.altitude : v.speed) = static_cast<int>(value);
    }
    Modify(S().current, v, true);
    ShowWaypointPanel();
}

void ShowMessage(int stringId, int number) {
    char format[256] = {}, text[300] = {};
    SystemSettings::WindowsLoadString(stringId, format, 255);
    FormatText(text, sizeof text, format, {Arg(long(number))});
    UIMessageText(S().window, text);
}

// The dragged waypoint to the world point under the cursor; only the drop
// is sent, not the way there.
bool MoveDragged(bool send) {
    // With nothing picked up, dragged is -1 and ShownWaypoint returns null, so the call changes
    // nothing.
    const UIWaypointDetails* w = ShownWaypoint(S().dragged);
    if (!w) return false;
    const POINT p = CursorInScreen();
    Values v = ValuesOf(w);
    // Only x and y are replaced; the waypoint keeps its altitude, speed, type and formation.
    if (!MapScreenToWorld(p.x, p.y, &v.x, &v.y)) return false;
    Modify(S().dragged, v, send);
    return true;
}

}  // namespace

DialogOps& Dialogs() {
    static DialogOps ops{UIDialogList, UIDialogEdit};
    return ops;
}
void ResetDialogs() { Dialogs() = DialogOps{UIDialogList, UIDialogEdit}; }

// An escort player sees the escort flight's route, anyone else the main flight's. ShownWaypoint
// makes the same choice, and the two must agree for the range check to hold.
int NumShownWaypoints() {
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (!planning) return 0;
    return S().playerIsEscort ? planning->NumEscortFlightWaypoints() : planning->NumMainFlightWaypoints();
}

// Null for an index outside the route or without planning data. Callers rely on this and pass
// current + 1 or -1 without checking first.
const UIWaypointDetails* ShownWaypoint(int index) {
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (!planning || index < 0 || index >= NumShownWaypoints()) return nullptr;
    return S().playerIsEscort ? planning->EscortFlightWaypoint(index) : planning->MainFlightWaypoint(index);
}

// The fraction of a degree times 60 gives the minutes: 36.5 and 127.25 become "N36 30.0 / E127
// 15.0".
void FormatLatLong(float latitude, float longitude, char* text, int size) {
    const int latDegrees = static_cast<int>(latitude), longDegrees = static_cast<int>(longitude);
    const double latMinutes = (latitude - static_cast<float>(latDegrees)) * 60.0f;
    const double longMinutes = (longitude - static_cast<float>(longDegrees)) * 60.0f;
    std::snprintf(text, size_t(size), "N%.2d %2.1f / E%.2d %2.1f", latDegrees, latMinutes, longDegrees, longMinutes);
}

// Halves the distance and steps from c, so an odd distance rounds toward c: 100 to 205 gives 152,
// while 205 to 100 gives 153.
int Midway(int c, int n) { return n > c ? c + (n - c) / 2 : c - (c - n) / 2; }

// Each of insert and remove sets a toolbar item and its menu entry, whose id is 27000 higher:
// 24057 goes with 51057. The edit buttons have no menu entry here; a disabled one is painted over
// with the background.
void EnableWaypointEditing(bool edit, bool insert, bool remove) {
    for (int id : {kIdEditType, kIdEditFormation, kIdEditAltitude, kIdEditSpeed}) {
        HWND button = Control(id);
        if (!button) continue;
        EnableWindow(button, edit);
        if (edit) SendMessageA(button, UM_SETIMAGE, 10, kEditableImage);
        else UIGraphicsBlitHwndBackground(button, 0, true);
    }
    UIEnableToolBarItem(S().window, kIdInsert, insert);
    UIEnableMenuItem(kIdInsert + kMenuOffset, insert);
    UIEnableToolBarItem(S().window, kIdDelete, remove);
    UIEnableMenuItem(kIdDelete + kMenuOffset, remove);
}

// Fills the panel from the current waypoint, sets what may be edited, and redraws the map. Call it
// after any change to the route or to the current index.
void ShowWaypointPanel() {
    State& s = S();
    const int n = NumShownWaypoints();
    // The route may have shrunk since the index was set: with 3 waypoints left, 5 becomes 2. An
    // empty route gives 0, which ShownWaypoint then answers with null.
    if (s.current >= n) s.current = n > 0 ? n - 1 : 0;
    const UIWaypointDetails* w = ShownWaypoint(s.current);
    if (!w) {
        for (int id : {24085, 24087, 24089, 24091, 24093, 24096, 24099, 24102, 24105}) SetText(id, "");
        EnableWaypointEditing(false, false, false);
        DrawPlanningMap();
        return;
    }
    char text[128];
    SetInt(24085, s.current + 1);
    SetText(24087, w->UTMZone());
    std::snprintf(text, sizeof text, "%.5d", w->UTM().X());
    SetText(24089, text);
    std::snprintf(text, sizeof text, "%.5d", w->UTM().Y());
    SetText(24091, text);
    FormatLatLong(w->Latitude(), w->Longitude(), text, sizeof text);
    SetText(24093, text);
    const int type = w->WaypointType();
    if (type < 11 && kTypes[type].name) {
        SetString(24096, kTypes[type].name);
        EnableWaypointEditing(kTypes[type].edit, kTypes[type].insert, kTypes[type].remove);
    } else {
        // A type without a name here is shown blank and not edited.
        if (FirstWarning(kWarnType)) debug("WARNING: page14: waypoint type %d has no name; not editable\n", type);
        SetText(24096, "");
        EnableWaypointEditing(false, false, false);
    }
    if (w->FormationType() < 8) {
        SetString(24099, kFormations[w->FormationType()]);
    } else {
        if (FirstWarning(kWarnFormation))
            debug("WARNING: page14: waypoint formation %d has no name; none shown\n", w->FormationType());
        SetText(24099, "");
    }
    SetInt(24102, w->WaypointAltitude());
    SetInt(24105, w->WaypointSpeed());
    // Has to follow the type's own rule above, which may have just enabled the buttons; here the
    // whole route is locked if this player may not edit it.
    if (!Editable()) EnableWaypointEditing(false, false, false);
    DrawPlanningMap();
}

// True means the id belongs to this panel, not that something changed: Delete on an empty route
// also returns true.
bool WaypointCommand(int id) {
    switch (id) {
        case kIdRestore: Restore(); return true;
        case kIdInsert: Insert(); return true;
        case kIdDelete: Delete(); return true;
        case kIdPrevious: Previous(); return true;
        case kIdNext: Next(); return true;
        case kIdEditType:
        case kIdEditFormation:
        case kIdEditAltitude:
        case kIdEditSpeed: Edit(id); return true;
        default: return false;
    }
}

// Starts a drag if the cursor is on a draggable waypoint. Needs switch 44, the one that shows the
// route, and the hit boxes of the last drawing.
void PickUpWaypoint() {
    State& s = S();
    if (!Editable() || !Flag(44)) return;
    const POINT p = CursorInScreen();
    // Searched from the end, because later waypoints are drawn over earlier ones: where two icons
    // overlap, the upper one is picked up.
    for (int i = std::min(s.hitCount, kHitEntries) - 1; i >= 0; --i) {
        const HitEntry& e = s.hits[i];
        if (e.waypoint < 0 || p.x < e.rect.left || p.x > e.rect.right || p.y < e.rect.top || p.y > e.rect.bottom)
            continue;
        s.dragged = e.waypoint;
        ShowMessage(kPickedUp, s.dragged + 1);
        debug("STATUS: page14: waypoint %d picked up\n", s.dragged + 1);
        return;
    }
}

// Each step changes the campaign's route on this machine, so the mission summary and the map
// follow the cursor. It stops early when nothing is being dragged or the cursor gives no world
// point.
void DragWaypoint() {
    if (!MoveDragged(false)) return;
    const POINT p = CursorInScreen();
    debug("STATUS: page14: waypoint %d dragged to %ld, %ld\n", S().dragged + 1, static_cast<long>(p.x),
          static_cast<long>(p.y));
    ShowMissionSummary();
    DrawPlanningMap();
}

// On the map, the waypoint is moved once more to the cursor, and this time the change is sent. Off
// the map, the drag just ends.
void DropWaypoint(bool onMap) {
    State& s = S();
    if (onMap && s.dragged >= 0) {
        const int number = s.dragged + 1;
        MoveDragged(true);
        ShowWaypointPanel();
        DrawPlanningMap();
        ShowMessage(kDropped, number);
        debug("STATUS: page14: waypoint %d dropped\n", number);
    }
    // Cleared last, since MoveDragged reads it, and on both paths, so that later mouse moves no
    // longer move the waypoint.
    s.dragged = -1;
}

}  // namespace page14
