/*
 * Turns a pointer near the edge of a cockpit placement into an arrow cursor and a request to turn
 * the view. Update gathers the view angles and mouse state and runs Step, which decides the zone,
 * the click and the wanted cursor state; Draw then runs StepCursor, which carries out the cursor
 * change. The two halves communicate through the Record that Activate allocates and Deactivate
 * frees, while the loaded cursors and the current cursor number are shared by all instances.
 */
#include "cockpit/mouselook.h"

#include <new>

#include "platform/arena.h"
#include "platform/module.h"
#include "outside/corekit/corekit.h"
#include "platform/cursor.h"
#include "platform/user.h"
#include "render/rendman.h"
#include "shell/mapinput.h"
#include "shell/mouseman.h"

namespace mouselook {

namespace {

// Indexed by Zone, so the load order in the constructor (up, down, left, right) must match the
// enum.
HCURSOR g_cursors[4] = {};
int g_currentNumber = 0;
MouseCockpitInstrument::RequestSink g_sink = nullptr;

int Trunc(double v) { return int(v); }

}  // namespace

int RequestOf(int zone) {
    static constexpr int kRequests[4] = {203, 201, 204, 202};
    return zone >= 0 && zone < 4 ? kRequests[zone] : 0;
}

int CursorOf(int zone) {
    static constexpr int kNumbers[4] = {4, 5, 2, 3};
    return zone >= 0 && zone < 4 ? kNumbers[zone] : 0;
}

void MakeBands(Record& r, const CockpitRect& p) {
    const int L = p.left, T = p.top, R = p.right, B = p.bottom;
    // Each band takes 5 percent of its dimension, and the side bands stop where the top and bottom
    // ones begin. A 640 by 480 placement at the origin has a top band 24 high and side bands 32
    // wide, running from y = 24 to 456.
    const double dy = 0.05 * (B - T), dx = 0.05 * (R - L);
    r.bands[kTop] = {L, T, R, Trunc(T + dy)};
    r.bands[kBottom] = {L, Trunc(B - dy), R, B};
    r.bands[kLeft] = {L, Trunc(T + dy), Trunc(L + dx), Trunc(B - dy)};
    r.bands[kRight] = {Trunc(R - dx), Trunc(T + dy), R, Trunc(B - dy)};
}

int ZoneAt(const Record& r, int x, int y) {
    const POINT point{x, y};
    for (int zone : {kTop, kLeft, kRight, kBottom})
        if (PtInRect(&r.bands[zone], point)) return zone;
    return kNone;
}

bool ZoneAllowed(int zone, float a, float h) {
    switch (zone) {
        // Angles are in radians, and 5.48 is close to a full turn less 0.8, so the blocked
        // headings lie symmetrically about zero. At elevation -0.2 and heading 0.5, bottom and
        // right are refused while left and top are allowed.
        case kBottom: return !(a < 0.0f) && !(-0.001f < a && a < 0.001f && 0.8f < h && h < 5.48f);
        case kLeft: return !(a < 0.0f && h > 5.0f);
        case kRight: return !(a < 0.0f && 0.0f < h && h < 1.0f);
        case kTop: return true;
        default: return false;
    }
}

int Step(Record& r, const Inputs& in) {
    int zone = kNone;
    if ((in.viewMode == 2 || in.viewMode == 3) && !in.overHotRegion) zone = ZoneAt(r, in.x, in.y);
    if (zone != kNone && !ZoneAllowed(zone, in.elevation, in.heading)) zone = kNone;
    int request = 0;
    if (zone != kNone) {
        // The request goes out on release, and only if the button was held in this same zone the
        // frame before. Leaving the zones clears pending, so a release outside sends nothing.
        if (in.leftHeld) {
            r.pending = zone;
        } else {
            if (r.pending == zone) request = RequestOf(zone);
            r.pending = kNone;
        }
        if (r.state == 0 || (r.state == 3 && r.zone != zone)) {
            // From idle the old cursor must be saved first (state 1); from one arrow to another it
            // goes straight to state 2, so that the saved cursor is not overwritten by an arrow.
            r.state = r.state == 0 ? 1 : 2;
            r.zone = zone;
        }
    } else {
        // State 1 with no zone tells StepCursor to put the saved cursor back.
        if (r.state != 0) r.state = 1, r.zone = kNone;
        r.pending = kNone;
    }
    return request;
}

}  // namespace mouselook

using mouselook::Record;

MouseCockpitInstrument::MouseCockpitInstrument(PitRenderer* owner) : Instrument(owner) {
    static const char* const kNames[4] = {"ViewUp", "ViewDown", "ViewLeft", "ViewRight"};
    for (int i = 0; i < 4; ++i) mouselook::g_cursors[i] = LoadCursorA(GetModuleHandleA(nullptr), kNames[i]);
}

Record* MouseCockpitInstrument::RecordOf(const InstrumentPlacement& placement) {
    return reinterpret_cast<Record*>(static_cast<uintptr_t>(placement.instrumentData));
}

void MouseCockpitInstrument::Activate(InstrumentPlacement& placement) {
    if (RecordOf(placement)) return;
    // The record's address fits the placement's 32-bit word.
    void* block = platform::LowAllocZeroed(sizeof(Record));
    if (!block) return;
    // Constructed in place because zeroed memory would leave zone and pending at 0, which means
    // the top band and not kNone.
    auto* record = new (block) Record;
    mouselook::MakeBands(*record, placement.rect);
    placement.instrumentData = uint32_t(reinterpret_cast<uintptr_t>(record));
}

void MouseCockpitInstrument::Deactivate(InstrumentPlacement& placement) {
    Record* record = RecordOf(placement);
    if (!record) return;
    // Gives the pointer back if an arrow is still showing, before the record that remembers the
    // old cursor is freed.
    if (record->savedCursor) {
        SetCursor(record->savedCursor);
        mouselook::g_currentNumber = record->savedNumber;
        if (g_MouseManager) g_MouseManager->SetCursor(record->savedNumber);
    }
    record->~Record();
    platform::LowFree(record);
    placement.instrumentData = 0;
}

void MouseCockpitInstrument::Update(InstrumentPlacement& placement) {
    Record* record = RecordOf(placement);
    if (!record) return;
    mouselook::Inputs in;
    if (owner_)
        if (RenderManager* m = owner_->Manager()) {
            in.viewMode = m->ViewKind();
            in.elevation = m->appliedAngles[1], in.heading = m->appliedAngles[2];
        }
    if (g_MouseManager) {
        in.x = g_MouseManager->X(), in.y = g_MouseManager->Y();
        in.overHotRegion = g_MouseManager->FindRegion(in.x, in.y) != nullptr;
        in.leftHeld = (g_MouseManager->Buttons() & kMouseLeftDown) != 0;
    }
    if (const int request = mouselook::Step(*record, in)) {
        debug("STATUS: Cockpit: mouse look request %d\n", request);
        (mouselook::g_sink ? mouselook::g_sink : MapInputState)(request);
    }
}

void MouseCockpitInstrument::Draw(InstrumentPlacement& placement) {
    if (Record* record = RecordOf(placement)) StepCursor(*record);
}

void MouseCockpitInstrument::StepCursor(Record& r) {
    if (r.state == 1 && r.zone == mouselook::kNone) {
        SetCursor(r.savedCursor);
        mouselook::g_currentNumber = r.savedNumber;
        if (g_MouseManager) g_MouseManager->SetCursor(r.savedNumber);
        r.savedCursor = nullptr, r.savedNumber = 0;
        r.state = 0;
        return;
    }
    // This step and the next run in one call, so a fresh arrow goes from state 1 to 3 in a single
    // Draw.
    if (r.state == 1) {
        r.savedCursor = GetCursor();
        r.savedNumber = mouselook::g_currentNumber;
        r.state = 2;
    }
    if (r.state == 2) {
        SetCursor(mouselook::g_cursors[r.zone]);
        mouselook::g_currentNumber = mouselook::CursorOf(r.zone);
        if (g_MouseManager) g_MouseManager->SetCursor(mouselook::g_currentNumber);
        r.state = 3;
    }
}

int MouseCockpitInstrument::CurrentNumber() { return mouselook::g_currentNumber; }

void MouseCockpitInstrument::SetRequestSink(RequestSink sink) { mouselook::g_sink = sink; }

// The size limits go unused: the bands are computed from the placement's own rectangle in
// Activate.
extern "C" Instrument* CreateMouseCockpitInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                    const CockpitRect& largest) {
    (void)smallest, (void)largest;
    return new MouseCockpitInstrument(pit);
}
