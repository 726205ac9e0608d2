/*
 * Runs detection passes over groups with one scan state shared by the whole program. Configure and
 * Bind fix a sensor's channels and range; a Begin call opens the pass and picks the group list, a
 * Next call walks it and has DetectGroup grade the groups it tests, and EndScan drops the list.
 * Within a group, NextMember supplies target positions, TestMember chooses the channel whose cone
 * holds the target, and DetectionLevel turns distance and signature into a level. Two passes
 * cannot be interleaved, since both would move the same cursor.
 */
#include "control/sensor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "control/controlo.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRadarArc = 0, kVisualArc = 1, kInfraredArc = 2;
constexpr int32_t kClassOneCloseIn = 8000;
constexpr int32_t kAllAspectCloseIn = 37000;
// Guidance kinds of a seeker: radar (0 and 3) and heat.
constexpr int kHeatSeeker = 10;

// What a pass keeps between its calls; one pass at a time in the whole
// program.
struct ScanState {
    const Sensor* sensor = nullptr;
    WOPosition position;
    WOPosition target;
    int32_t requested = 0;
    int32_t effective = 0;         // the pass's
    int32_t currentEffective = 0;  // the loaded channel's
    int channel = 0;
    double azimuth = 0, up = 0, down = 0;
    const ObjectProperty* record = nullptr;
    std::vector<WOGroup*> explicitList;
    const std::vector<WOGroup*>* gridList = nullptr;
    uint16_t cursor = 0;
    // -1 makes the next NextMember call start the group afresh; afterwards this is the index of
    // the member last taken.
    int member = -1;
    int best = 0;
    int notify = 0;
    // Selects the signature in DetectionLevel: the visual one for kVisualChannel, otherwise the
    // radar one, infrared included.
    int detecting = Sensor::kRadarChannel;
    bool ahead = false;
    int32_t lastDistance = INT_MAX;
};

ScanState s_scan;
SensorModel* s_model = nullptr;
// Holds the model's flights for the pass, because gridList is only a pointer and the list filled
// in BeginScan is local to it.
std::vector<WOGroup*> s_modelList;

int ArcFor(int code) {
    switch (code) {
    case Sensor::kRadarChannel: return kRadarArc;
    case Sensor::kInfraredChannel: return kInfraredArc;
    default: return kVisualArc;
    }
}

int32_t Doubled(int32_t range) { return static_cast<int32_t>(std::min<int64_t>(int64_t{range} * 2, INT32_MAX)); }

// Largest axis difference in whole units.
int32_t AxisDistance(const WOPosition& a, const WOPosition& b) { return a.MaxAxisDistance(b) >> 8; }

GridManager* Grid() { return g_ObjectManager ? &g_ObjectManager->Grid() : nullptr; }

}  // namespace

void SetSensorModel(SensorModel* model) { s_model = model; }
SensorModel* CurrentSensorModel() { return s_model; }

int32_t Sensor::LastDistance() { return s_scan.lastDistance; }

bool Sensor::ChannelEnabled(int request) const {
    switch (request) {
    case kRadar: return (b_ & kRadarBit) != 0;
    case kInfrared: return (b_ & kInfraredBit) != 0;
    case kVisual: return (b_ & kVisualBit) != 0;
    default: return false;
    }
}

void Sensor::Configure(WorldObject* owner, int request, int sensorClass, bool anySide, bool omni, bool reportAll) {
    a_ = static_cast<uint8_t>((a_ & (kSideBits | kSeeker)) | ((sensorClass & 3) << 3) | (anySide ? kAnySide : 0) |
                              (omni ? kOmni : 0));
    const bool classOne = (sensorClass & 3) == 1;
    b_ = reportAll ? kReportAll : 0;
    if ((request & kUseSideMarks) && classOne) b_ |= kSideMarksBit;
    if ((request & kAllAspect) && !classOne) b_ |= kAllAspectBit;
    if (request & kRadar) b_ |= kRadarBit;
    if (request & kInfrared) b_ |= kInfraredBit;
    if (request & kVisual) b_ |= kVisualBit;
    // Both close-in distances fit the 16-bit field, which ends at 65535. The all-aspect bit must
    // already be set in b_ here.
    closeIn_ = 0;
    if (request & kCloseIn)
        closeIn_ = classOne ? kClassOneCloseIn : ((b_ & kAllAspectBit) ? kAllAspectCloseIn : kClassOneCloseIn);
    // Bind comes last because ComputeRange reads the channel, class and all-aspect bits set above.
    Bind(owner);
}

void Sensor::Bind(WorldObject* owner) {
    owner_ = owner;
    if (!owner) return;
    const int category = owner->Flags().CategoryBits();
    const bool seeker = category == WOFlags::kWeapon || category == 0;
    a_ = static_cast<uint8_t>((a_ & ~(kSideBits | kSeeker)) | (owner->Id().Side() & kSideBits) | (seeker ? kSeeker : 0));
    ComputeRange();
}

void Sensor::ComputeRange() {
    // Cleared first so that rebinding to a narrower type does not keep the wide bits of the
    // earlier one.
    b_ &= static_cast<uint8_t>(~(kRadarWideBit | kVisualWideBit));
    range_ = 0;
    if (s_model) {
        range_ = std::max(s_model->OwnerRange(*this), kRangeFloor);
        return;
    }
    PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(owner_->Type()) : nullptr;
    if (SeekerMode()) {
        if (record) {
            const WeaponProperty weapon(*record);
            const bool wide = weapon.SeekerFieldOfView() > kPi / 2;
            switch (weapon.SeekerKind()) {
            case 0:
            case 3:
                range_ = weapon.RadarSeekerRange();
                if (wide) b_ |= kRadarWideBit;
                break;
            case kHeatSeeker:
                range_ = weapon.InfraredSeekerRange();
                if (wide) b_ |= kRadarWideBit | kVisualWideBit;
                break;
            default:
                break;
            }
        }
    } else {
        struct Channel {
            uint8_t bit, wideBit;
            int arc;
        };
        for (const Channel& c : {Channel{kVisualBit, kVisualWideBit, kVisualArc}, Channel{kInfraredBit, 0, kInfraredArc},
                                 Channel{kRadarBit, kRadarWideBit, kRadarArc}}) {
            if (!(b_ & c.bit)) continue;
            const PropertyArc* arc = record ? &record->Arc(c.arc) : nullptr;
            if (!arc || arc->range == 0) {
                // A channel the type has no range for is switched off in the sensor itself, and a
                // later Bind does not switch it on again; only Configure does.
                b_ &= static_cast<uint8_t>(~c.bit);
                continue;
            }
            range_ = std::max(range_, arc->range);
            // A half-angle over 90 degrees reaches behind the owner, so TestMember may then use
            // the channel for targets that are not ahead.
            if (c.wideBit && arc->angles[0] > kPi / 2) b_ |= c.wideBit;
        }
    }
    // Class 2 with all-aspect gets 64000 whatever its arcs say; without it 64000 is only a
    // ceiling, so 90000 becomes 64000 and 30000 stays. The floor below then lifts anything under
    // 8000, even for a sensor without a working channel.
    if (SensorClass() == 2) range_ = (b_ & kAllAspectBit) ? kClassTwoCap : std::min(range_, kClassTwoCap);
    range_ = std::max(range_, kRangeFloor);
}

void Sensor::OpenPass(int32_t range) {
    ScanState& s = s_scan;
    s.sensor = this;
    s.cursor = 0;
    s.position = owner_ ? owner_->Position() : WOPosition{};
    s.requested = range;
    // 0 is no channel code, so the first InCone call of the pass has to load its channel.
    s.channel = 0;
    s.explicitList.clear();
    s.gridList = nullptr;
    PropertyManager* properties = PropertyManager::Instance();
    s.record = properties && owner_ ? properties->Get(owner_->Type()) : nullptr;
    if (SeekerMode()) {
        // A seeker has one round cone for all its channels; InCone changes only the range for it.
        const double cone = s.record ? WeaponProperty(*s.record).SeekerHalfAngle() : 0.0;
        s.azimuth = s.up = s.down = cone;
    }
    const int32_t typeMaximum = s.record ? s.record->largestArcRange : 0;
    // With side marks the type's largest arc may exceed the sensor's own range: with range_ 20000,
    // a type maximum of 30000 and kOwnRange requested, the pass reaches 30000 instead of 20000.
    s.effective = ((b_ & kSideMarksBit) && typeMaximum > range_) ? std::min(range, typeMaximum) : std::min(range, range_);
    s.currentEffective = s.effective;
}

void Sensor::BeginScanFor(const WOFlags& mask, int32_t range) {
    OpenPass(range);
    const bool aircraftOnly = mask.CategoryBits() <= WOFlags::kAircraft;
    // Aircraft are gathered out to twice the range, since the non-visual channels already notify
    // targets between one and two ranges away, although these get no level.
    if (GridManager* grid = Grid())
        s_scan.gridList = &grid->GroupsInRange(s_scan.position, aircraftOnly ? Doubled(s_scan.effective) : s_scan.effective,
                                              s_scan.position.z.Raw() >> 8, aircraftOnly, &mask);
}

void Sensor::BeginScan(int32_t range) {
    OpenPass(range);
    if (s_model) {
        BlockList<WOGroup*> flights;
        s_model->AirborneFlightsInRange(*this, s_scan.effective, flights);
        s_modelList.assign(flights.begin(), flights.end());
        s_scan.gridList = &s_modelList;
        return;
    }
    if (GridManager* grid = Grid())
        s_scan.gridList = &grid->AirborneFlightsInRange(s_scan.position, Doubled(s_scan.effective), false, false);
}

void Sensor::BeginScanAll(int32_t range) {
    OpenPass(range);
    if (GridManager* grid = Grid()) s_scan.gridList = &grid->AllGroupsInRange(s_scan.position, s_scan.effective, false, false);
}

void Sensor::BeginScanList(std::span<WOGroup* const> groups) {
    OpenPass(kOwnRange);
    // The pointers are copied, so the caller's span need not outlive this call. gridList stays
    // null, so only NextFromList yields these groups.
    s_scan.explicitList.assign(groups.begin(), groups.end());
}

// lastDistance is kept, so LastDistance can still be read after the pass.
void Sensor::EndScan() {
    s_scan.explicitList.clear();
    s_scan.gridList = nullptr;
    s_scan.channel = 0;
    s_scan.sensor = nullptr;
}

bool Sensor::SkipsSide(const WOGroup* group) const { return !(a_ & kAnySide) && group->Side() == Side(); }

WOGroup* Sensor::NextGroup(int& level) {
    const std::vector<WOGroup*>* list = s_scan.gridList;
    while (list && s_scan.cursor < list->size()) {
        WOGroup* group = (*list)[s_scan.cursor++];
        if (!group || SkipsSide(group)) continue;
        if (b_ & kSideMarksBit) {
            const uint8_t mark = Side() == 1 ? 4 : 8;
            // A marked group is returned without a detection test, and level keeps the value the
            // caller had in it.
            if (group->Flags() & mark) return group;
        }
        level = DetectGroup(group);
        if (level > 0 || (b_ & kReportAll)) return group;
    }
    return nullptr;
}

// Unlike NextGroup it ignores side marks and the report-all bit, so a returned group has a level
// of at least 1. Own-side groups still come through when any side is allowed.
WOGroup* Sensor::NextEnemyGroup(int& level) {
    const std::vector<WOGroup*>* list = s_scan.gridList;
    while (list && s_scan.cursor < list->size()) {
        WOGroup* group = (*list)[s_scan.cursor++];
        if (!group || SkipsSide(group)) continue;
        level = DetectGroup(group);
        if (level > 0) return group;
    }
    return nullptr;
}

WOGroup* Sensor::NextFromList(int& level) {
    const std::vector<WOGroup*>& list = s_scan.explicitList;
    while (s_scan.cursor < list.size()) {
        WOGroup* group = list[s_scan.cursor++];
        if (!group) continue;
        level = DetectGroup(group);
        if (level > 0 || (b_ & kReportAll)) return group;
    }
    return nullptr;
}

int Sensor::DetectGroup(WOGroup* group) {
    if (s_model) return s_model->DetectGroup(*this, group);
    // An unbound sensor sees nothing.
    if (!owner_ || group->Count() == 0) return 0;
    if (group->FirstMember() == owner_) return kCertain;
    const WOFlags& own = owner_->Flags();
    const int category = own.CategoryBits();
    const bool plainFighter = category <= WOFlags::kAircraft && own.SubCategory() <= 1 && own.Function() <= 1;
    // Range-only sensors skip orientation and cones and compare distance alone, graded on the
    // radar signature. A plain fighter facing a human-held group is put through the cones even if
    // all-aspect or omni is set.
    const bool rangeOnly = !(plainFighter && group->HumanHeld()) &&
                           (category == 0 || category == WOFlags::kGroundForce || (b_ & kAllAspectBit) || (a_ & kOmni));
    s_scan.member = -1;
    while (NextMember(group)) {
        if (rangeOnly) {
            s_scan.lastDistance = AxisDistance(s_scan.position, s_scan.target);
            DetectionLevel(group);
        } else {
            TestMember(group);
        }
        if (group->Kind() == WOGroup::kFlight) NotifyDetected(group);
    }
    return s_scan.best;
}

// The first call for a group takes the group's position as target and resets the results; later
// calls step through a flight's members that are out of formation. Other groups get just the one
// test, and a flight stops early once the level is certain.
bool Sensor::NextMember(WOGroup* group) {
    ScanState& s = s_scan;
    if (s.member < 0) {
        s.member = 0;
        s.target = group->Position();
        s.best = 0;
        s.notify = 0;
        s.detecting = kRadarChannel;
        s.currentEffective = s.effective;
        return true;
    }
    if (group->Kind() != WOGroup::kFlight || s.best >= kCertain) return false;
    const auto* flight = static_cast<const Flight*>(group);
    if (flight->IsOnRunwayOrLowActivity()) return false;
    // The leader stands for the members that keep formation.
    for (int i = s.member + 1; i < group->Count(); ++i) {
        if (flight->MemberInFormation(i)) continue;
        s.member = i;
        s.target = group->Member(i)->Position();
        return true;
    }
    s.member = group->Count();
    return false;
}

void Sensor::TestMember(WOGroup* group) {
    ScanState& s = s_scan;
    const int32_t d = AxisDistance(s.position, s.target);
    s.lastDistance = d;
    if (int64_t{d} > 2 * int64_t{s.effective}) return;
    // Close-in detection needs no cone or orientation, so it works in every direction. Targets are
    // told only if radar or infrared is enabled; a purely visual sensor notifies nobody.
    if (closeIn_ && d <= closeIn_) {
        s.best = kCertain;
        if (b_ & (kRadarBit | kInfraredBit)) s.notify = kCertain;
        return;
    }
    const WOOrient* orient = owner_->Orient();
    if (!orient) return;
    Vectort<Fint> local;
    const WOPosition bearing(orient->WorldToLocal(local, s.target));
    s.ahead = bearing.x.Raw() >= 256;
    const double azimuth = bearing.Heading(), elevation = bearing.Pitch();
    // The first channel whose cone holds the target decides. If its range then proves too short,
    // the channels after it are not tried.
    if ((b_ & kRadarBit) && (s.ahead || (b_ & kRadarWideBit)) && InCone(kRadarChannel, azimuth, elevation)) {
        DetectionLevel(group);
    } else if ((b_ & kInfraredBit) && !s.ahead && InCone(kInfraredChannel, azimuth, elevation)) {
        DetectionLevel(group);
    } else if ((b_ & kVisualBit) && (s.ahead || (b_ & kVisualWideBit)) && InCone(kVisualChannel, azimuth, elevation)) {
        s.detecting = kVisualChannel;
        DetectionLevel(group);
    }
}

bool Sensor::InCone(int code, double azimuth, double elevation) {
    ScanState& s = s_scan;
    if (code != s.channel) {
        s.channel = code;
        if (SeekerMode()) {
            const int32_t seekerRange = s.record ? (code == kVisualChannel ? WeaponProperty(*s.record).InfraredSeekerRange()
                                                                          : WeaponProperty(*s.record).RadarSeekerRange())
                                                 : 0;
            s.currentEffective = std::min(s.requested, seekerRange);
        } else {
            static const PropertyArc kNoArc{};
            const PropertyArc& arc = s.record ? s.record->Arc(ArcFor(code)) : kNoArc;
            s.currentEffective = std::min(s.requested, arc.range);
            s.azimuth = arc.angles[0];
            s.up = arc.angles[1];
            s.down = arc.angles[2];
        }
    }
    // Turns the azimuth by half a circle, so a target almost straight behind at 3.1 radians
    // becomes about -0.04 and falls near the cone's middle.
    if (code == kInfraredChannel) {
        // The heat seeker looks back at the exhaust.
        azimuth = azimuth > 0 ? azimuth - kPi : azimuth + kPi;
        elevation = elevation > 0 ? kPi - elevation : -kPi - elevation;
    }
    return elevation <= s.up && elevation >= -s.down && std::fabs(azimuth) <= s.azimuth;
}

void Sensor::DetectionLevel(WOGroup* group) {
    ScanState& s = s_scan;
    const int32_t d = s.lastDistance, r = s.currentEffective;
    // A channel without range sees nothing and notifies nobody.
    if (r <= 0) return;
    // Compares in whole percent and 64 bits: with r 20000 a target at 39000 gives 195 and is
    // notified, one at 40000 gives 200 and is not.
    if (s.detecting != kVisualChannel && int64_t{d} * 100 / r < 200) s.notify = kCertain;
    if (d > r) return;
    const float signature = s.detecting == kVisualChannel ? group->VisualSignature() : group->RadarSignature();
    const float f = (group->Kind() == WOGroup::kLegion || group->Kind() == WOGroup::kCluster) ? 2.0f : 1.0f;
    const float detectable = signature * static_cast<float>(s.effective) / f;
    if (!(detectable > 0)) return;
    // The level falls from 6 near the sensor to 1 at the detectable distance and 0 beyond. With
    // detectable 10000, a distance of 8000 gives 1 + 0.12 * 20 = 3.4, so level 3; 5000 gives 7,
    // capped to 6 because 7 is kept for certain detection.
    const float raw = 1.0f + 0.12f * (100.0f - 100.0f * static_cast<float>(d) / detectable);
    const int level = static_cast<int>(std::clamp(raw, 0.0f, 6.0f));
    s.best = std::max(s.best, level);
}

void Sensor::NotifyDetected(WOGroup* group) {
    if (!s_scan.notify) return;
    for (int i = 0; i < group->Count(); ++i)
        if (WorldObject* member = group->Member(i))
            if (ControlObject* controller = member->Controller()) controller->DetectedBy(owner_, s_scan.notify);
}
