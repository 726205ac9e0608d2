#include "control/sensor.h"

#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

SensorModel* g_model = nullptr;

// The one open pass.
struct ScanState {
    BlockList<WOGroup*> list;
    int cursor = 0;
};
ScanState g_scan;

constexpr int32_t kCloseInRange = 8000;
constexpr int32_t kAllAspectCloseIn = 37000;
constexpr int32_t kMinimumRange = 8000;

// Detected-by-side marks of a group's flag byte.
uint8_t SideMark(int side) { return side == 1 ? 4 : 8; }

}  // namespace

void SetSensorModel(SensorModel* model) { g_model = model; }
SensorModel* CurrentSensorModel() { return g_model; }

void Sensor::Configure(WorldObject* owner, int request, int sensorClass, bool anySide, bool omni, bool reportAll) {
    class_ = sensorClass & 3;
    request_ = request;
    if (class_ == 1) request_ &= ~kAllAspect;
    else request_ &= ~kUseSideMarks;
    anySide_ = anySide;
    omni_ = omni;
    reportAll_ = reportAll;
    closeIn_ = 0;
    if (request & kCloseIn)
        closeIn_ = static_cast<uint16_t>(class_ != 1 && (request_ & kAllAspect) ? kAllAspectCloseIn : kCloseInRange);
    Bind(owner);
}

void Sensor::Bind(WorldObject* owner) {
    owner_ = owner;
    if (!owner) return;
    side_ = owner->Side() & 7;
    const int32_t own = g_model ? g_model->OwnerRange(*this) : 0;
    range_ = own > kMinimumRange ? own : kMinimumRange;
}

void Sensor::BeginScan(int32_t range) {
    g_scan.list.Clear();
    g_scan.cursor = 0;
    if (g_model) g_model->AirborneFlightsInRange(*this, range == kOwnRange ? range_ : range, g_scan.list);
}

void Sensor::BeginScanList(const BlockList<WOGroup*>& list) {
    g_scan.list = list;
    g_scan.cursor = 0;
}

WOGroup* Sensor::NextGroup(int& level) {
    while (g_scan.cursor < g_scan.list.Count()) {
        WOGroup* group = g_scan.list[g_scan.cursor++];
        if (!group) continue;
        if (!anySide_ && (group->Side() & 7) == side_) continue;
        if ((request_ & kUseSideMarks) && (group->Flags() & SideMark(side_))) return group;
        level = g_model ? g_model->DetectGroup(*this, group) : 0;
        if (level > 0 || reportAll_) return group;
    }
    return nullptr;
}

WOGroup* Sensor::NextFromList(int& level) {
    while (g_scan.cursor < g_scan.list.Count()) {
        WOGroup* group = g_scan.list[g_scan.cursor++];
        if (!group) continue;
        level = g_model ? g_model->DetectGroup(*this, group) : 0;
        if (level > 0 || reportAll_) return group;
    }
    return nullptr;
}

void Sensor::EndScan() {
    g_scan.list.Clear();
    g_scan.cursor = 0;
}
