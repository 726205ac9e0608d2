// Mouse look in the cockpit views: a pointer resting in a band along an
// edge of the placement shows an arrow for that direction, and a click in
// the band asks for the view to turn that way. It draws nothing.
#pragma once

#include <cstdint>

#include "cockpit/instrument.h"
#include "platform/wintypes.h"
#include "render/rendpit.h"

namespace mouselook {

enum Zone { kNone = -1, kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
// The view requests of the zones: top 203, bottom 201, left 204, right 202.
int RequestOf(int zone);
// The mouse manager's cursor numbers of the zones' arrows.
int CursorOf(int zone);

// One placement's state.
struct Record {
    int32_t state = 0;  // 0 idle, 1 change asked, 2 set asked, 3 arrow shown
    HCURSOR savedCursor = nullptr;
    int32_t savedNumber = 0;
    int32_t zone = kNone;
    RECT bands[4] = {};  // top, bottom, left, right
    int32_t pending = kNone;
};

// What a frame reads.
struct Inputs {
    int viewMode = 0;  // 2 cockpit, 3 virtual cockpit
    int x = 0, y = 0;
    bool overHotRegion = false;
    bool leftHeld = false;
    float elevation = 0.0f, heading = 0.0f;  // the view's angles, radians
};

void MakeBands(Record& record, const CockpitRect& rect);
// The first band holding the point (top, left, right, bottom), or kNone.
int ZoneAt(const Record& record, int x, int y);
// Whether the view's angles let it turn that way.
bool ZoneAllowed(int zone, float elevation, float heading);
// One frame; the request to send, or 0.
int Step(Record& record, const Inputs& in);

}  // namespace mouselook

class MouseCockpitInstrument : public Instrument {
public:
    explicit MouseCockpitInstrument(PitRenderer* owner);

    void Activate(InstrumentPlacement& placement) override;
    void Deactivate(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;

    // The placement's record; null before Activate.
    static mouselook::Record* RecordOf(const InstrumentPlacement& placement);
    // The cursor step on a record.
    static void StepCursor(mouselook::Record& record);
    // The number the instrument last gave the mouse manager.
    static int CurrentNumber();
    // Where requests go (MapInputState unless a test says otherwise).
    using RequestSink = int (*)(int code);
    static void SetRequestSink(RequestSink sink);
};

extern "C" Instrument* CreateMouseCockpitInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                    const CockpitRect& largest);
