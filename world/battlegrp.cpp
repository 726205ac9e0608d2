/*
 * Runs a group of warships as one force, from the campaign record to its last shot. The
 * constructor makes the ships and sets them on stations around a reference point, and
 * PreStartInitialize must run before the first Update, because it pools the ships' stores and
 * finds the group's speeds. In an active group Update refreshes the threat lists by radar, hands
 * out shots against them, moves the reference point and then runs the ships; in a quiet one it
 * only moves. The threat lists and the pooled stock are shared by the radar pass, the allocation
 * and reports of incoming weapons, which wait while shots are being handed out.
 */
#include "world/battlegrp.h"

#include <algorithm>
#include <cmath>

#include "campaign/theatre.h"
#include "control/aiseam.h"
#include "control/aiship.h"
#include "control/controlo.h"
#include "outside/corekit/corekit.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "world/legion.h"
#include "world/missionseam.h"
#include "world/objman.h"
#include "world/ship.h"
#include "world/weapon.h"
#include "world/wobject.h"
#include "world/woinit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Stand in for a ship whose handling gives no positive speed, so that it cannot bring the whole
// group to a stop.
constexpr float kDefaultCruise = 11.0f;
constexpr float kDefaultAlert = 15.0f;

// Station distances (metres) by kind: inner ring between the first two,
// outer ring between the last two.
constexpr float kDistanceRows[3][3] = {
    {1609.344f, 3218.688f, 6437.376f},
    {2414.0161f, 4828.0322f, 8046.7202f},
    {531.0835f, 1062.167f, 1609.344f},
};
// Bearings in radians, clockwise from the +y axis as StationPoint reads them, one row for each
// quarter of the circle.
constexpr float kQuadrants[4][2] = {{0.0f, 1.57f}, {1.57f, 3.14f}, {3.14f, 4.71f}, {4.71f, 6.28f}};

// Store flag tests of the allocation: guns (category and subcategory both
// with bit 2), missiles.
constexpr int kBitTwo = 4;
// Tested in the subcategory by Engage: a point defence store with this bit that is not a burst
// store fires the ship's volley count instead of its burst count.
constexpr int kBitFour = 16;

// Null while there is no property manager, so every caller has to test the result.
const ObjectProperty* PropertyOf(int type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// A 16-bit draw in [0, 1) in steps of 1/10000.
float Fraction() { return static_cast<float>((platform::Random() & 0xFFFF) % 10000) / 10000.0f; }

// A random value between the bounds, not a blend by a given factor: each call uses up one draw. A
// fraction of 0.25 between 1609.344 and 3218.688 gives 2011.68.
float Lerp(float lo, float hi) { return lo + Fraction() * (hi - lo); }

WOFlags StoreFlags(uint16_t type) {
    const ObjectProperty* p = PropertyOf(type);
    return p ? p->Flags() : WOFlags();
}

bool BothBitTwo(const WOFlags& f) { return (f.CategoryBits() & kBitTwo) && (f.SubCategory() & kBitTwo); }

// Reads the same hit points the constructor adds up in initialHitPoints_, so DamageFraction can
// subtract one from the other.
int32_t Capacity(const WorldObject* ship) {
    const ObjectProperty* p = ship->Property();
    return p ? p->hitPoints : 0;
}

// Turns counterclockwise seen with x to the right and y up: (0, 1) by a quarter turn becomes (-1,
// 0), so a course of 0 becomes 270 degrees. The result is brought back to unit length so that
// rounding does not build up over many turns; a zero vector stays zero.
Vectort<float> Rotated(const Vectort<float>& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    Vectort<float> out{static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c), 0.0f};
    const float length = std::hypot(out.x, out.y);
    if (length > 0.0f) out = {out.x / length, out.y / length, 0.0f};
    return out;
}

}  // namespace

// ---- the pooled stock

void StockWeaponLoad::Set(const uint16_t* types, const int32_t* counts, int n) {
    stock_.Set(types, counts, n);
    // The types are read back from the stock, not from the arguments, so that index i means the
    // same store in both, and slots past n are rewritten too.
    for (int i = 0; i < WeaponStock::kTypes; ++i) types_[i] = stock_.Type(i);
    Fill();
}

bool StoreGathering::Add(uint16_t type, int32_t rounds) {
    for (int i = 0; i < count; ++i)
        if (types[i] == type) {
            counts[i] += rounds;
            return true;
        }
    // A full table refuses only new types; rounds of a type already listed were added above.
    if (count >= kTypes) return false;
    types[count] = type;
    counts[count] = rounds;
    ++count;
    return true;
}

// ---- construction

BattleGroup::BattleGroup(const StdBattleGroup& record, int32_t value, float heading) {
    // At this level Update moves the group but runs neither the threat pass nor the allocation.
    StoreActivityLevel(kActivityLow);
    SetName(record.Name());
    SetId(record.Id());
    value_ = value;
    home_ = record.Position();
    reference_ = home_;
    // The heading is in radians clockwise from +y: 0 gives (0, 1), a quarter turn gives (1, 0).
    initialHeading_ = {std::sin(heading), std::cos(heading), 0.0f};
    heading_ = initialHeading_;
    // The zone's functional radius and its buffer, in miles.
    innerRadius_ = static_cast<int32_t>(record.functionalRadius * kMetresPerMile);
    // At the inner radius MoveReference turns the group back; between the two a carrier may hold
    // its course for a player cleared to land.
    outerRadius_ = innerRadius_ + static_cast<int32_t>(record.radiusBuffer * kMetresPerMile);
    // The owner settles the controller index and the local logic flag, and has to do so before the
    // loop below, which gives each ship its controller and local state.
    switch (record.owner) {
        case AircraftLineout::kLocalAI:
            controllerIndex_ = kControlAI;
            SetFlags(Flags() | kLocalLogic);
            break;
        case AircraftLineout::kRemote:
            controllerIndex_ = kControlPredictor;
            SetFlags(Flags() & ~kLocalLogic);
            break;
        case AircraftLineout::kLocalPlayer:
        case AircraftLineout::kRemotePlayer: debugFatal("Player owned BattleGroup!!!\n");
        default:
            debug("WARNING: Unrecognised owner in BattleGroup\n");
            controllerIndex_ = 0;
            SetFlags(Flags() | kLocalLogic);
            break;
    }
    PlacedInit init;
    for (int i = 0; i < record.NumMembers(); ++i) {
        const uint16_t type = static_cast<uint16_t>(record.MemberType(i));
        const int damage = record.MemberDamage(i);
        const ObjectProperty* property = PropertyOf(type);
        const int32_t capacity = property ? property->hitPoints : 0;
        // A type without a property has capacity 0 and is left out even when undamaged, since 0 >=
        // 0.
        if (damage >= capacity) continue;  // sunk
        init.Reset();
        init.SetType(type);
        // The number is the place in the record, not among the ships afloat: if member 0 is sunk,
        // the first ship made still gets number 1.
        init.id.Set(Id().GroupType(), Id().Side(), Id().GroupNumber(), static_cast<int>(i));
        init.flags.SetStatusBits(WOFlags::kAlive);
        init.flags.SetState(WOFlags::kLocal, SimulatedHere());
        init.SetGroup(this);
        init.position = home_;
        init.heading = heading;
        init.controllerIndex = controllerIndex_;
        if (WorldObject* member = CreateMember(this, i, &init)) {
            member->SetDamage(damage);
            // Only the points left at the start count, so damage brought in from the campaign is
            // not a loss of this mission: a ship of 1000 points with 300 damage adds 700.
            initialHitPoints_ += capacity - damage;
        }
    }
    if (g_ObjectManager && !g_ObjectManager->PlayerTargetId().IsNull() && g_ObjectManager->PlayerTargetId() == Id()) {
        debug("STATUS: Created player's target - %s (ships:%d)\n", Name() ? Name() : "", GroupNumber());
        debug("STATUS: %d members\n", Count());
        for (int i = 0; i < Count(); ++i) {
            const ObjectProperty* p = Member(i)->Property();
            debug("STATUS[%d]: %s, current damage %d, capacity %d\n", i, p ? p->shortName : "", Member(i)->Damage(),
                  p ? p->hitPoints : 0);
        }
    }
    if (Count() == 0) {
        // The removal is queued because the object is still being constructed and MakeBattleGroup
        // goes on using the pointer afterwards.
        if (g_ObjectManager) g_ObjectManager->QueueGroupRemoval(this);
        return;
    }
    // The lead takes the home position; every ship sets out on the
    // group's course.
    for (int i = 0; i < Count(); ++i)
        if (auto* ship = dynamic_cast<Ship*>(Member(i))) {
            ship->SetPose(home_, heading_, 0.0f, false);
            ship->SetStoredHeading(heading);
        }
    // Needs reference_ and the ships' controllers in place; it moves the escorts from the home
    // position out to their stations.
    AssignStations(0, true);
}

BattleGroup::~BattleGroup() { ClearThreats(); }

void BattleGroup::ClearThreats() {
    for (ThreatList& list : threats_) list.clear();
    deferred_.clear();
}

void BattleGroup::DestroyMembers() {
    if (Count() > 0)
        debug("BattleGroup: %s ends at (%d, %d), %d from home, %d ships afloat, damage %.2f\n", Name() ? Name() : "",
              reference_.x.Units(), reference_.y.Units(), static_cast<int>(WOPositionDistance2D(reference_, home_)),
              Count(), DamageFraction());
    // The report above counts the ships and their damage, so it has to come before the base class
    // destroys them.
    ClearThreats();
    ForceGroup::DestroyMembers();
}

// Null for a null ship, for one without a controller and for one under another kind of controller;
// callers skip such ships.
AIShip* BattleGroup::ControllerOf(WorldObject* ship) {
    return ship ? dynamic_cast<AIShip*>(ship->Controller()) : nullptr;
}

float BattleGroup::Now() const { return GameClock::GameSeconds(); }

// ---- stations

void BattleGroup::AssignStations(int kind, bool place) {
    // Kind picks the row of distances, and an unknown kind falls back to the first row. Both
    // random values are drawn before the test for a local ship, so the number of draws depends
    // only on the group's size.
    if (kind < 0 || kind > 2) kind = 0;
    for (int j = 0; j < Count(); ++j) {
        double distance = 0.0, bearing = 0.0;
        if (j > 0) {
            // The lead stays at distance 0 on the reference point. Escorts 1 to 4 take one quarter
            // each and escort 5 starts again with the first, which spreads every ring around the
            // lead.
            const int q = (j - 1) % 4;
            bearing = Lerp(kQuadrants[q][0], kQuadrants[q][1]);
            const bool inner = j <= kRingSize;
            distance = inner ? Lerp(kDistanceRows[kind][0], kDistanceRows[kind][1])
                             : Lerp(kDistanceRows[kind][1], kDistanceRows[kind][2]);
        }
        WorldObject* ship = Member(j);
        AIShip* controller = ControllerOf(ship);
        if (!controller || !ship->IsLocal()) continue;
        controller->SetStationDistance(distance);
        // Without place only the distance changes: the ship keeps its old bearing and is not
        // moved, and the bearing drawn above goes unused.
        if (place) {
            controller->SetStationBearing(bearing);
            ship->Position() = StationPoint(distance, bearing);
        }
    }
}

// Measured from the moving reference point, not from home or the lead ship, and at the reference's
// height. Distance 2000 at a bearing of a quarter turn lies 2000 further along x.
WOPosition BattleGroup::StationPoint(double distance, double bearing) const {
    const Vectort<double> offset{distance * std::sin(bearing), distance * std::cos(bearing), 0.0};
    return WOPosition(Vectort<Fint>{reference_.x + Fint(offset.x), reference_.y + Fint(offset.y), reference_.z});
}

void BattleGroup::SetStationKind(int kind) {
    // ThreatPass calls this on every pass; without the early return each one would draw new
    // distances for all the ships.
    if (kind == stationKind_) return;
    stationKind_ = kind;
    AssignStations(kind, false);
}

bool BattleGroup::IsAlerted() const {
    const AIShip* lead = ControllerOf(FirstMember());
    return lead && lead->Alerted();
}

void BattleGroup::SetAlert(bool alert) {
    AIShip* lead = ControllerOf(FirstMember());
    // The lead's state stands for the whole group's, as in IsAlerted, so a repeated call does
    // nothing. Without an AI-controlled lead no ship is changed.
    if (!lead || lead->Alerted() == alert) return;
    for (int i = 0; i < Count(); ++i)
        if (AIShip* controller = ControllerOf(Member(i))) controller->SetAlerted(alert);
}

float BattleGroup::DamageFraction() const {
    // Ships no longer in the group count as wholly lost. Two ships starting with 1000 points each,
    // one gone and the other with 500 damage, leave 500 of 2000, which gives 0.75. A group that
    // began with no points reports 0 instead of dividing by zero.
    if (initialHitPoints_ <= 0) return 0.0f;
    int32_t left = 0;
    for (int i = 0; i < Count(); ++i) left += Capacity(Member(i)) - Member(i)->Damage();
    return static_cast<float>(initialHitPoints_ - left) / static_cast<float>(initialHitPoints_);
}

bool BattleGroup::HasStore(WorldObject* ship, uint16_t type) const {
    const AIShip* controller = ControllerOf(ship);
    return controller && controller->HasStore(type);
}

// ---- the simulation

void BattleGroup::Synchronize() {
    // Restarts the time base, so the next Update does not move the reference by all the time that
    // passed before this call.
    lastUpdate_ = Now();
    for (int i = 0; i < Count(); ++i)
        if (Member(i)->IsLocal())
            if (ControlObject* controller = Member(i)->Controller()) controller->Synchronize();
}

void BattleGroup::PreStartInitialize() {
    ForceGroup::PreStartInitialize();
    // Dated back so that at clock 0 both passes already count 50 seconds as elapsed.
    lastThreatPass_ = lastAllocation_ = -50.0f;
    lastUpdate_ = Now();
    if (SimulatedHere()) {
        StoreGathering gathering;
        float cruise = 0.0f, alert = 0.0f;
        for (int i = 0; i < Count(); ++i) {
            if (const AIShip* controller = ControllerOf(Member(i))) controller->AddStores(gathering);
            const ShipHandling handling = ShipHandling::Of(Member(i)->Property());
            const float c = handling.cruiseSpeed > 0.0f ? handling.cruiseSpeed : kDefaultCruise;
            const float a = handling.alertSpeed > 0.0f ? handling.alertSpeed : kDefaultAlert;
            // The slowest ship sets the group's speed: cruise speeds of 14, 11 and 16 give 11.
            cruise = i == 0 ? c : std::min(cruise, c);
            alert = i == 0 ? a : std::min(alert, a);
        }
        // The pool holds only sums over the ships. Which ship can fire a store is settled later by
        // HasStore and by the shooter's own load.
        stock_.Set(gathering.types, gathering.counts, gathering.count);
        if (Count() > 0) {
            cruiseSpeed_ = cruise;
            alertSpeed_ = alert;
        }
    }
    reference_ = home_;
    returning_ = 0;
    stationKind_ = 0;
    heading_ = initialHeading_;
    // With skill 0 the side's groups still track threats, change stations and go on alert, but
    // AllocationPass hands out no shots.
    allocate_ = GroundForcesSkill(Side()) != 0;
    if (Count() > 0)
        debug("BattleGroup: %s under way at %.1f units a second (alert %.1f), course %d\n", Name() ? Name() : "",
              cruiseSpeed_, alertSpeed_, static_cast<int>(std::lround(std::atan2(heading_.x, heading_.y) * 180.0 / kPi)));
}

void BattleGroup::Update() {
    const float now = Now();
    float dt = now - lastUpdate_;
    // If the clock stood still or ran back, a small step keeps the reference from moving
    // backwards.
    if (dt <= 0.0f) dt = 0.01f;
    lastUpdate_ = now;
    if (ActivityLevel() > kActivityLow) {
        if (SimulatedHere()) {
            // Threats come first so that the allocation works on this pass's lists, and the ships
            // are updated after the reference has moved.
            ThreatPass(now);
            AllocationPass(now);
            MoveReference(dt);
        }
        // Renderers have nothing to update per frame yet.
        for (int i = 0; i < Count(); ++i) Member(i)->Update();
    } else {
        if (SimulatedHere()) MoveReference(dt);
        for (int i = 0; i < Count(); ++i)
            if (ControlObject* controller = Member(i)->Controller()) controller->Move();
    }
}

void BattleGroup::MoveReference(float dt) {
    const float fromHome = WOPositionDistance2D(reference_, home_);
    // The turn is made once, on reaching the inner radius. returning_ then blocks further turns
    // until the reference is back inside; otherwise the group would turn again on every frame
    // spent outside.
    if (!returning_ && fromHome >= static_cast<float>(innerRadius_)) {
        const auto* lead = dynamic_cast<const Ship*>(FirstMember());
        const bool carrier = lead && lead->Flags().Within(WOFlags::kNaval, 1);
        const bool keepCourse = carrier && lead->PlayerClearedToLand() && fromHome < static_cast<float>(outerRadius_);
        if (!keepCourse) {
            // A carrier group reverses exactly. The others turn by 135 degrees plus up to 90 more,
            // so a fraction of 0.5 is a straight reversal.
            heading_ = Rotated(heading_, carrier ? kPi : 3.0 * kPi / 4.0 + Fraction() * kPi / 2.0);
            returning_ = 1;
        }
    } else if (returning_ && fromHome < static_cast<float>(innerRadius_)) {
        returning_ = 0;
    }
    // The reference runs 5 percent faster than the slowest ship's speed: at 11 units a second and
    // a step of 0.1 seconds it moves 1.155 units.
    const float speed = (stationKind_ == 1 ? alertSpeed_ : cruiseSpeed_) * 1.05f * dt;
    reference_ = WOPosition(
        Vectort<Fint>{reference_.x + Fint(heading_.x * speed), reference_.y + Fint(heading_.y * speed), reference_.z});
}

// ---- the threat picture

int BattleGroup::Offer(ThreatList& list, WorldObject* object, bool ownSideTest) {
    WorldObject* lead = FirstMember();
    if (!object || !lead) return 0;
    int level = 0;
    // With the test on, an object of the lead's own side stays at level 0, which also drops it
    // from the list if it was there.
    if (!(ownSideTest && object->Side() == lead->Side())) {
        const Vectort<double> d = (object->Position() - lead->Position()).ToDouble();
        const double squared = d.x * d.x + d.y * d.y + d.z * d.z;
        const double limit = static_cast<double>(kThreatRange) * kThreatRange;
        // The distances are squared, so a quarter of the limit means half the range: level 2
        // within half the range, 1 from there to the full range, 0 beyond.
        level = squared >= limit ? 0 : squared >= limit / 4.0 ? 1 : 2;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        Threat& known = *list[i];
        if (known.object.Get() != object) continue;
        known.seen = 1;
        if (level == 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (level > known.level) {
            // Only a rise is stored; a threat that draws off keeps its higher level in the record
            // while the caller gets the present one. Setting lastShot to -1 lets AllocationPass
            // engage it without waiting.
            known.level = level;
            known.lastShot = -1.0f;
        }
        return level;
    }
    if (level > 0) {
        auto threat = std::make_unique<Threat>();
        threat->object.Set(object);
        threat->seen = 1;
        // ThreatPass does not clear the seen mark of a record set to 1 here, so a reported
        // launcher stays listed without radar contact until it dies or a later offer finds it out
        // of range.
        threat->ownSideSkipped = ownSideTest ? 0 : 1;
        threat->level = level;
        list.push_back(std::move(threat));
    }
    return level;
}

void BattleGroup::ThreatPass(float now) {
    if (now - lastThreatPass_ <= kThreatPassInterval) return;
    lastThreatPass_ = now;
    // Marks are cleared here, set again by Offer for what radar finds, and records still unmarked
    // are removed after the scans.
    for (ThreatList& list : threats_)
        for (auto& threat : list)
            if (!threat->ownSideSkipped) threat->seen = 0;
    // Built from this pass's radar finds alone, so a group without a working radar ship returns to
    // calm.
    int highest = 0;
    for (int i = 0; i < Count(); ++i) {
        WorldObject* ship = Member(i);
        const AIShip* controller = ControllerOf(ship);
        if (!controller || !controller->HasRadar()) continue;
        int level = 0;
        sensor_.Configure(ship, 41, 1, false, false, false);
        sensor_.BeginScan(kAirSearchRange);
        while (WOGroup* group = sensor_.NextGroup(level))
            for (int m = 0; m < group->Count(); ++m)
                highest = std::max(highest, Offer(threats_[kAir], group->Member(m), true));
        // All ships share one sensor, so each scan is ended before the sensor is set up for the
        // next.
        sensor_.EndScan();
        sensor_.Configure(ship, 42, 2, false, false, false);
        sensor_.BeginScanAll(kThreatRange);
        while (WOGroup* group = sensor_.NextGroup(level)) {
            const WorldObject* first = group->FirstMember();
            // The first member decides for its whole group.
            if (!first || !first->Flags().Within(WOFlags::kNaval, 0xFF)) continue;
            for (int m = 0; m < group->Count(); ++m)
                highest = std::max(highest, Offer(threats_[kSurface], group->Member(m), true));
        }
        sensor_.EndScan();
    }
    for (ThreatList& list : threats_)
        std::erase_if(list, [](const std::unique_ptr<Threat>& t) {
            WorldObject* object = t->object.Get();
            return !object || !object->IsAlive() || !t->seen;
        });
    threatLevel_ = highest;
    if (highest == 0) {
        SetStationKind(0);
        SetAlert(false);
    } else {
        SetStationKind(1);
        // Level 1 neither raises nor ends an alert: one raised at level 2 lasts while the threat
        // draws off to level 1 and ends only at 0.
        if (highest == 2) SetAlert(true);
    }
}

void BattleGroup::ReportIncoming(WorldObject* weapon) {
    if (!weapon) return;
    // A launch during the allocation can bring a report back here. Offer could then erase the very
    // record that Engage and Fire still hold and write to after the launch, so the report waits
    // until the pass is over.
    if (allocating_) {
        deferred_.emplace_back(weapon);
        return;
    }
    Offer(threats_[kAttackers], weapon, true);
    // The launcher goes into the air list whatever its kind, and its side is not tested.
    if (WorldObject* launcher = weapon->Launcher()) Offer(threats_[kAir], launcher, false);
}

void BattleGroup::DecayMemberCounter(WorldObject* weapon, WorldObject* threat) {
    if (!weapon || !threat) return;
    // Shots are counted by the pooled stock's index, so the weapon's type is looked up there and
    // not in its ship's load.
    const int store = stock_.StoreIndexOf(weapon->Type());
    if (store < 0 || store >= WeaponStock::kTypes) return;
    for (List list : {kSurface, kAir})
        for (auto& record : threats_[list])
            if (record->object.Get() == threat) {
                uint8_t& shots = record->shots[store];
                shots = static_cast<uint8_t>(shots > 1 ? shots - 1 : 0);
                shots = static_cast<uint8_t>(shots > 3 ? shots - 3 : 0);
                return;
            }
}

// ---- weapon allocation

void BattleGroup::AllocationPass(float now) {
    if (now - lastAllocation_ <= kAllocationInterval || !allocate_) return;
    lastAllocation_ = now;
    allocating_ = true;
    for (ThreatList& list : threats_) {
        std::erase_if(list, [](const std::unique_ptr<Threat>& t) {
            WorldObject* object = t->object.Get();
            return !object || !object->IsAlive();
        });
        for (size_t i = 0; i < list.size(); ++i) {
            Threat& threat = *list[i];
            // Damage slows the fire: an untouched group waits 1 second between engagements of a
            // threat, one at half strength 3 seconds, and the wait nears 5 as the last points go.
            const float wait = 1.0f + 4.0f * DamageFraction();
            if (threat.lastShot == -1.0f || now - threat.lastShot > wait) Engage(threat, now);
        }
    }
    allocating_ = false;
    // Weapons fired back at us during the pass join the picture now.
    std::vector<WORef> reported;
    // The flag is already cleared, so ReportIncoming files these instead of deferring them again.
    // A weapon gone in the meantime gives null and is passed over.
    reported.swap(deferred_);
    for (const WORef& weapon : reported)
        if (WorldObject* object = weapon.Get()) ReportIncoming(object);
}

void BattleGroup::Engage(Threat& threat, float now) {
    WorldObject* target = threat.object.Get();
    if (!target || Count() == 0) return;
    std::vector<WorldObject*> ships;
    for (int i = 0; i < Count(); ++i) ships.push_back(Member(i));
    // Nearest first: the first ship's distance serves for the choice of weapon and the range
    // limit, and the order decides who fires below.
    std::stable_sort(ships.begin(), ships.end(), [&](WorldObject* a, WorldObject* b) {
        return WOPositionDistance(a->Position(), target->Position()) <
               WOPositionDistance(b->Position(), target->Position());
    });
    const float distance = WOPositionDistance(ships[0]->Position(), target->Position());
    int store = -1;
    float minRange = 0.0f, maxRange = 0.0f;
    bool capable = false;
    stock_.ChooseWeapon(target->Flags(), 1.0f, distance, store, minRange, maxRange, capable, true, false);
    if (store < 0 || store >= WeaponStock::kTypes) return;
    const uint16_t type = stock_.StoreTypeAt(store);
    const WOFlags flags = StoreFlags(type);
    const int left = stock_.Count(store);
    const bool burst = BothBitTwo(flags);
    int allowed = 1;
    if (!burst) {
        // A tenth of the rounds left, reduced by damage: 40 rounds allow 4 shots at a threat, or 2
        // at half damage. While any round is left at least 1 is allowed; with none left 0 is, and
        // the test below ends the engagement.
        const int share = static_cast<int>((1.0f - DamageFraction()) * std::round(0.1f * static_cast<float>(left)));
        allowed = std::max(left > 0 ? 1 : 0, share);
    }
    if (threat.shots[store] >= allowed || distance > kEngageRange) return;
    WorldObject* shooter = nullptr;
    int shots = 1;
    if (flags.Within(WOFlags::kWeapon, 4) && target->IsA(WOFlags::kWeapon)) {
        // Point defence: the ship the weapon is aimed at fires its burst.
        const auto* weapon = dynamic_cast<const Weapon*>(target);
        shooter = weapon ? weapon->Target() : nullptr;
        // A weapon aimed at anything outside this group is left alone.
        if (!shooter || shooter->Group() != this) return;
        const ShipHandling handling = ShipHandling::Of(shooter->Property());
        const bool volley = (flags.SubCategory() & kBitFour) && !burst;
        shots = std::max(1, static_cast<int>(volley ? handling.volleyRounds : handling.burstRounds));
    } else {
        const int r = (platform::Random() & 0xFFFF) % 100;
        // About half the time the nearest ship carrying the store fires, otherwise the second or
        // third nearest, about a quarter each. If fewer carry it, the farthest one found fires, as
        // shooter keeps the last match.
        const int n = r <= 50 ? 1 : r <= 74 ? 2 : 3;
        int found = 0;
        for (WorldObject* ship : ships) {
            if (!HasStore(ship, type)) continue;
            shooter = ship;
            if (++found == n) break;
        }
    }
    if (!shooter) return;
    const bool missile = flags.Within(WOFlags::kWeapon, 2);
    // Missiles go out only on every fourth count, so a count of 8 launches two, at 0 and 4; other
    // stores launch on each.
    for (int k = 0; k < shots; ++k)
        if (!missile || k % 4 == 0) Fire(shooter, store, target, threat, now);
}

void BattleGroup::Fire(WorldObject* shooter, int store, WorldObject* target, Threat& threat, float now) {
    // Tested for every round, so a burst ends when the pool runs dry.
    if (stock_.Count(store) < 1) return;
    const uint16_t type = stock_.StoreTypeAt(store);
    WeaponLoad* load = shooter->GetWeaponLoad();
    // The store has one index in the pool and another in the shooter's load; the launch needs the
    // ship's own.
    const int own = load ? load->StoreIndexOf(type) : -1;
    if (own < 0) return;
    aiseam::LaunchWeapon(shooter, own, target, WOID(), 1, -1);
    // Stops at 255, because a wrap to 0 would make the threat look as if it had not been fired at.
    if (threat.shots[store] < 255) ++threat.shots[store];
    threat.lastShot = now;
    stock_.Remove(store);
}

// ---- the mission's battle groups

int missionseam::BattleGroupCount(TheatreMan* theatre, int side) {
    return theatre ? theatre->BattleGroupCount(side) : 0;
}

WOGroup* missionseam::MakeBattleGroup(TheatreMan* theatre, int side, int index) {
    const StdBattleGroup* record = theatre ? theatre->BattleGroupAt(side, index) : nullptr;
    // No theatre or no record at that index gives no group. A record with no ship afloat still
    // returns one, already queued for removal by its constructor.
    if (!record) return nullptr;
    // The campaign's groups have no mission extras: value and course 0.
    const auto* mission = dynamic_cast<const MissionTheatre*>(theatre);
    const MissionExtra extra = mission ? mission->ExtraOf(record->Id()) : MissionExtra();
    auto* group = new BattleGroup(*record, extra.value, extra.heading);
    debug("BattleGroup: created %s, side %d, %d ships, home (%d, %d)\n", group->Name() ? group->Name() : "",
          group->Side(), group->Count(), group->Home().x.Units(), group->Home().y.Units());
    return group;
}
