// Low-fidelity engagements and the configuration coefficients of a flight.
// At low activity nobody flies the aircraft, so their fights are settled by
// numbers: bombing runs on groups and ships, suppression of ground
// defences, air-to-air exchanges and losses to air defences along a leg.
// The host decides: nothing here runs on a network client.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

#include "campaign/campaign.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/engage.h"
#include "world/eventlog.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/weapload.h"
#include "world/wobject.h"

// Running totals across all flights. The dogfight count grows only while BOARDDEATHS is set, the
// air-defence count on every loss.
int Flight::s_dogfightDeaths = 0;
int Flight::s_airDefenceDeaths = 0;

namespace {

std::map<int, AircraftCoefficients>& CoefficientTable() {
    static std::map<int, AircraftCoefficients> table;
    return table;
}

// The mask keeps the value within 0 to 65535, so the remainders taken from it below are never
// negative.
int R16() { return platform::Random() & 0xFFFF; }
// Runs from -10 to 9, in percentage points of hit chance.
int Jitter() { return R16() % 20 - 10; }

// With no connection at all the answer is false, so a game played alone settles its own fights.
bool OnClient() { return g_NetConnection && g_NetConnection->State() == NetConnection::kClient; }

// Mission types that bomb groups, and those that bomb ships.
bool BombsGroups(int mission) { return (mission >= 1 && mission <= 6) || mission == 11; }
bool BombsShips(int mission) { return mission == 15 || mission == 16 || mission == 18 || mission == 21; }

constexpr uint16_t kUnbombableType = 300;
constexpr int kMaxTargets = 50;
// Up to nine candidates keep the order in which they were found; from ten on TargetScan groups
// them by function.
constexpr int kSortedAbove = 9;
constexpr int kSuppressionMission = 11;

// The side a flight's losses are credited to.
int OpposingSide(int side) {
    // Sides 1 and 2 are credited with each other's losses, side 4 with its own, and the rest go to
    // side 7.
    switch (side) {
        case 1: return 2;
        case 2: return 1;
        case 4: return 4;
        default: return 7;
    }
}

// One attack's tally against a target (reset by each attack).
struct Tally {
    int count = 0;
    // Each round adds its percentage, so chance / count is the average: two rounds at 80 and two
    // at 40 give 240 / 4 = 60.
    int64_t chance = 0;
    int64_t damage = 0;
    bool hardTarget = false;
    WOFlags target;
};

// Stores of an aircraft load from this index on can be used against the
// target: the built-in ones before it cannot.
int FirstStore(const WOFlags& target) { return target.Within(WOFlags::kAircraft, 0xFF) ? 6 : 5; }

// The store's weapon record when it has rounds and can engage the target.
const ObjectProperty* Usable(const WeaponLoad& load, int store, const Tally& tally) {
    if (load.CountAt(store) <= 0) return nullptr;
    const ObjectProperty* weapon = load.StoreWeaponProperty(store);
    if (!weapon) return nullptr;
    const WeaponProperty w(*weapon);
    // The conditional binds looser than ||, so being able to engage in either of the two modes is
    // enough.
    return w.CanEngage(tally.target, 0) || w.CanEngage(tally.target, 1) ? weapon : nullptr;
}

int64_t StoreDamage(const ObjectProperty& weapon, const Tally& tally) {
    const WeaponProperty w(weapon);
    const int shift = w.DamageShift(tally.hardTarget);
    // Widened to 64 bits before the shift: 100 points shifted by 3 make 800. A shift of 32 or more
    // counts as no damage.
    return shift < 32 ? int64_t{w.Damage()} << shift : 0;
}

// Adds up the usable stores of all members against one target, whose flags and hardness stand for
// the whole fight. A count of 0 means nothing can be fired, or there is no target; callers must
// stop on it before dividing by the count.
Tally TallyAgainst(const WOGroup& flight, const WorldObject* target) {
    Tally tally;
    if (!target) return tally;
    tally.target = target->Flags();
    const ObjectProperty* record = target->Property();
    tally.hardTarget = record && record->hardTarget != 0;
    for (int m = 0; m < flight.Count(); ++m) {
        const WeaponLoad* load = flight.Member(m)->GetWeaponLoad();
        if (!load) continue;
        for (int i = FirstStore(tally.target); i < load->TotalStores(); ++i) {
            const ObjectProperty* weapon = Usable(*load, i, tally);
            if (!weapon) continue;
            const int units = load->CountAt(i);
            tally.count += units;
            const uint8_t guidance = WeaponProperty(*weapon).Guidance() | WeaponProperty(*weapon).SeekerKind();
            // Kind 11 with no guidance bit besides 4 gets 5 percent a round, with other guidance
            // 40, and all other kinds 80. Four such unguided rounds add 4 * 5 = 20.
            if (weapon->kind == 11) tally.chance += int64_t{units} * ((guidance & ~4) == 0 ? 5 : 40);
            else tally.chance += int64_t{units} * 80;
            // Full damage, as if each round hit; the callers apply the chance afterwards.
            tally.damage += units * StoreDamage(*weapon, tally);
        }
    }
    return tally;
}

// Releases the flight's usable weapons: all of them, or one by one until
// their damage covers the amount. Answers the type of the last one
// released (0 for none), the weapon a kill is put down to.
uint16_t Expend(WOGroup& flight, const Tally& tally, int64_t amount, bool all) {
    uint16_t spent = 0;
    for (int m = 0; m < flight.Count() && (all || amount > 0); ++m) {
        WeaponLoad* load = flight.Member(m)->GetWeaponLoad();
        if (!load) continue;
        // Goes from the last store down to the first one allowed, so built-in stores are never
        // released here.
        for (int i = load->TotalStores() - 1; i >= FirstStore(tally.target) && (all || amount > 0); --i) {
            const ObjectProperty* weapon = Usable(*load, i, tally);
            if (!weapon) continue;
            const int64_t each = StoreDamage(*weapon, tally);
            while (load->CountAt(i) > 0 && (all || amount > 0)) {
                // A refused removal leaves the count as it was, so without the break the loop
                // would not end.
                if (!load->Remove(i)) break;
                spent = weapon->type;
                // An amount of 500 with 200 a round releases three: 300, 100, -100. A round
                // without damage still takes off 1, so the amount keeps falling.
                amount -= each > 0 ? each : 1;
            }
        }
    }
    return spent;
}

// The longest reach of the stores a load still holds, whole units.
float WeaponReach(const WorldObject& object) {
    // The cast is needed because GetWeaponLoad is not const; the load is only read.
    const WeaponLoad* load = const_cast<WorldObject&>(object).GetWeaponLoad();
    float reach = 0.0f;
    if (!load) return reach;
    // Starts at store 0, so built-in stores count towards the reach although TallyAgainst leaves
    // them out.
    for (int i = 0; i < load->TotalStores(); ++i) {
        if (load->CountAt(i) <= 0) continue;
        if (const ObjectProperty* weapon = load->StoreWeaponProperty(i))
            reach = std::max(reach, WeaponProperty(*weapon).MaximumRange());
    }
    return reach;
}

// False without an object manager, so nothing dies then.
bool Kill(WorldObject* victim, WorldObject* killer, uint16_t spent) {
    return g_ObjectManager && g_ObjectManager->Kill(victim, nullptr, killer, true, spent);
}

}  // namespace

const AircraftCoefficients& CoefficientsOf(int aircraftType) {
    // A type without an entry shares this default set. The reference to a table entry lasts until
    // SetAircraftCoefficients erases that entry.
    static const AircraftCoefficients neutral;
    const auto& table = CoefficientTable();
    auto it = table.find(aircraftType);
    return it == table.end() ? neutral : it->second;
}

// Null removes the entry and the type falls back to the neutral set. Flights copy base and clean
// values in InitCoefficients but read the items at each add and remove, so the table should be set
// before flights are initialised.
void SetAircraftCoefficients(int aircraftType, const AircraftCoefficients* coefficients) {
    if (coefficients) CoefficientTable()[aircraftType] = *coefficients;
    else CoefficientTable().erase(aircraftType);
}

// ---- configuration coefficients

namespace {
// Looks at the first six values, so kConfigValues must not be less than 6.
float Largest(const float (&values)[Flight::kConfigValues]) { return *std::max_element(values, values + 6); }
}  // namespace

// Must run before items are added: it restarts the sums from the clean values and sets the
// counters to 0. largestBase_ and largestSum_ are stored maxima that have to be renewed whenever
// their values change.
void Flight::InitCoefficients() {
    const AircraftCoefficients& type = CoefficientsOf(AircraftType());
    std::copy(type.base, type.base + kConfigValues, baseCoefficients_);
    largestBase_ = Largest(baseCoefficients_);
    std::copy(type.clean, type.clean + kConfigValues, configSums_);
    largestSum_ = Largest(configSums_);
    std::fill(itemCounters_, itemCounters_ + kConfigItems, 0);
}

void Flight::AddConfigItem(int item, bool send) {
    // A counter holds how many aircraft carry the item, so it stops at the member count. A refused
    // item is not sent either.
    if (item < 0 || item >= kConfigItems || itemCounters_[item] >= Count()) return;
    if (send && g_NetConnection) g_NetConnection->SendFlightConfig(this, item, true);
    // The item weighs on the flight once, however many carry it: going from 0 to 1 adds its
    // values, going from 1 to 2 changes just the counter.
    if (itemCounters_[item] == 0) {
        const float* add = CoefficientsOf(AircraftType()).items[item];
        for (int i = 0; i < kConfigValues; ++i) configSums_[i] += add[i];
    }
    ++itemCounters_[item];
    largestSum_ = Largest(configSums_);
}

void Flight::RemoveConfigItem(int item, bool send) {
    if (item < 0 || item >= kConfigItems || Count() == 0 || itemCounters_[item] == 0) return;
    if (send && g_NetConnection) g_NetConnection->SendFlightConfig(this, item, false);
    // The values come off when the last carrier drops the item. With three carriers the first two
    // removals leave the sums alone.
    if (--itemCounters_[item] == 0) {
        const float* take = CoefficientsOf(AircraftType()).items[item];
        for (int i = 0; i < kConfigValues; ++i) configSums_[i] -= take[i];
    }
    largestSum_ = Largest(configSums_);
}

// Works from the stored last base value and leaves it untouched, so a second call replaces the
// first factor instead of multiplying with it.
void Flight::ScaleBaseCoefficient(float factor) { largestBase_ = baseCoefficients_[kConfigValues - 1] * factor; }

WorldObject* Flight::NextTarget() {
    // The list is walked once; the cursor goes back to 0 with the next TargetScan.
    if (targetCursor_ >= targetView_.Count()) return nullptr;
    return targetView_.At(targetCursor_++);
}

// ---- the ground-target list

WorldObject* Flight::NextGroundTarget() {
    if (missionType_ == kSuppressionMission) {
        if (!targetsPresent_) TargetScan();
        // Once the list of threats is used up, the mission goes on to the waypoint's own group
        // below.
        if (WorldObject* threat = NextTarget()) return threat;
    }
    // The ground group the waypoint sends the flight against comes before
    // any flight that has met it on the way: bombs are for the ground.
    const Waypoint* waypoint = CurrentWaypoint();
    WOGroup* target = waypoint && !waypoint->opposition.IsNull() && waypoint->opposition.GroupType() != kFlight &&
                              g_ObjectManager
                          ? g_ObjectManager->FindGroup(waypoint->opposition)
                          : nullptr;
    // Each member is tried at most once per call, continuing where the last call stopped. With
    // four members and the cursor at 3 the order is 3, 0, 1, 2.
    for (int tried = 0; target && tried < target->Count(); ++tried) {
        // The cursor is shared with the target list, so it may stand beyond the end of a shorter
        // group.
        if (targetCursor_ >= target->Count()) targetCursor_ = 0;
        WorldObject* member = target->Member(targetCursor_++);
        if (member && member->IsAlive()) return member;
    }
    return NextOppositionMember();
}

void Flight::TargetScan() {
    flightFlags_ &= static_cast<uint8_t>(~kOppositionContact);
    // The list is filled through this view of targetView_, which NextTarget and
    // SuppressGroundDefences read afterwards.
    ObjectList view(targetView_);
    view.Clear();
    targetCursor_ = 0;
    WorldObject* lead = FirstMember();
    if (!lead) {
        targetsPresent_ = false;
        return;
    }
    FlightSensor& sensor = Sensor();
    sensor.Configure(lead, 2, 2, 1);
    sensor.Configure(lead, 62, 2, 1);
    const WOPosition& here = Position();
    // Accepts ground forces that are of function 4 or marked as a threat, and whose longest
    // remaining weapon reaches the flight. Something that has fired all its stores has reach 0 and
    // drops out unless the distance is 0 as well.
    auto accepted = [&](WorldObject* c) {
        const WOFlags& flags = c->Flags();
        if (!flags.Within(WOFlags::kGroundForce, 1)) return false;
        const ObjectProperty* record = c->Property();
        if (flags.Function() != 4 && !(record && record->threat)) return false;
        // The raw distance is shifted to whole units to match the reach: 1280000 raw is 5000
        // units, so a reach of 5000 still counts.
        return WeaponReach(*c) >= static_cast<float>(here.MaxAxisDistance(c->Position()) >> 8);
    };
    BlockList<WOGroup*> groups;
    sensor.Detect(FlightSensor::kEnemyGroups, groups);
    BlockList<WorldObject*, 50> candidates;
    for (WOGroup* group : groups)
        for (int i = 0; group && i < group->Count(); ++i)
            if (WorldObject* c = group->Member(i); c && accepted(c)) candidates.Append(c);
    // Emptied so that the first detection's groups, already turned into candidates, are not walked
    // again as listed ones.
    groups.Clear();
    sensor.Detect(FlightSensor::kListedGroups, groups);
    // The listed groups' members pass the same filter and count against the
    // same cap: a whole base in sensor range is no list of ground threats.
    for (WOGroup* group : groups)
        for (int i = 0; group && i < group->Count() && view.Count() < kMaxTargets; ++i)
            if (WorldObject* member = group->Member(i); member && accepted(member)) view.Append(member);
    sensor.Configure(lead, 61, 1, sensor.report);

    if (candidates.Count() > kSortedAbove) {
        // Takes function 4 first, then 1, then 2, so the cap of 50 cuts the later ones. Candidates
        // of another function are not taken up in this branch. Listed groups are already in the
        // view: with 45 of their members there, five places remain.
        for (int function : {4, 1, 2})
            for (WorldObject* c : candidates)
                if (c->Flags().Function() == function && view.Count() < kMaxTargets) view.Append(c);
    } else {
        for (WorldObject* c : candidates)
            if (view.Count() < kMaxTargets) view.Append(c);
    }
    targetsPresent_ = view.Count() > 0;
}

// ---- attacks

int Flight::BombGroup(WOGroup* target) {
    // Cleared first, so an attack that ends early does not leave the previous attack's weapon
    // behind.
    spentType_ = 0;
    if (OnClient() || !target || Count() == 0) return 0;
    const int64_t value = target->AliveValue();
    if (value <= 0) return 0;
    // The first member stands for the whole group when weapons are matched to the target.
    const Tally tally = TallyAgainst(*this, target->FirstMember());
    if (tally.count == 0) return 0;
    const int64_t hit = std::max<int64_t>(0, tally.chance / tally.count + Jitter());
    // With a hit chance of 80, 1000 points of damage and a group worth 2000, p is 80 * 1000 / 2000
    // = 40. Five members then lose 40 * 5 / 100 = 2.
    const int64_t p = hit * tally.damage / value;
    // Everything goes if the load cannot cover the group's value; otherwise rounds are released
    // until it is covered.
    spentType_ = Expend(*this, tally, std::min(tally.damage, value), tally.damage < value);
    return static_cast<int>(std::min<int64_t>(target->Count(), p * target->Count() / 100));
}

void Flight::BombShip(WorldObject* ship) {
    if (OnClient() || !ship || !ship->IsAlive() || Count() == 0) return;
    const WOGroup* group = ship->Group();
    // Ships of a group at any other activity level are left alone.
    if (!group || group->ActivityLevel() != kActivityLow) return;
    if (!BombsGroups(missionType_) && !BombsShips(missionType_)) return;
    const ObjectProperty* record = ship->Property();
    const int64_t capacity = record ? record->hitPoints : 0;
    const int64_t damage = ship->Damage();
    // A ship without a record has capacity 0 and leaves here too, so record is not null from this
    // point on.
    if (damage >= capacity) return;  // already wrecked
    if (std::getenv("BOARDWATCH")) {
        debug("Bombing Ship for flight (%d) of %d %s's\n", GroupNumber(), Count(),
              FirstMember()->Property() ? FirstMember()->Property()->shortName : "");
        debug(" Target is a %s\n", record->shortName);
    }
    const Tally tally = TallyAgainst(*this, ship);
    if (tally.count == 0) return;
    const int64_t hit = std::max<int64_t>(0, tally.chance / tally.count + Jitter());
    // A chance of 60 with 500 points inflicts 300. If the ship has 400 left it survives with the
    // damage added and the flight has fired everything; if it has 300 left it is killed.
    const int64_t inflicted = hit * tally.damage / 100;
    const int64_t remaining = capacity - damage;
    if (inflicted < remaining) {
        ship->SetDamage(static_cast<uint16_t>(damage + inflicted));
        Expend(*this, tally, 0, true);
    } else {
        WorldObject* lead = FirstMember();
        // The rounds are released while the arguments are worked out, so they are gone before the
        // kill. Only enough for the remaining points is spent.
        Kill(ship, lead, Expend(*this, tally, remaining, false));
    }
}

void Flight::BombingRun() {
    // The state and the completion count are set before the tests below, so they also change on a
    // client or when there is no target.
    SetState(STATE_WAYPOINTS);
    completionCount_ = static_cast<uint8_t>(Count());
    const Waypoint* waypoint = CurrentWaypoint();
    if (OnClient() || Count() == 0 || !waypoint || waypoint->opposition.IsNull() || !g_ObjectManager) return;
    WOGroup* target = g_ObjectManager->FindGroup(waypoint->opposition);
    if (!target) return;
    if (BombsGroups(missionType_)) {
        const int kills = BombGroup(target);
        if (kills <= 0 || target->Count() == 0) return;
        WorldObject* lead = FirstMember();
        Kill(target->FirstMember(), lead, spentType_);
        for (int k = 1; k < kills; ++k) {
            // Read again on each pass because a kill may take its member out of the group.
            const int count = target->Count();
            if (count == 0) break;
            // Starts at a random member and moves on, wrapping round, to the first one alive.
            // Counting the tries ends the search when all are dead.
            int index = R16() % count;
            int tried = 0;
            while (tried < count && !target->Member(index)->IsAlive()) index = (index + 1) % count, ++tried;
            if (tried == count) break;  // every member is dead
            Kill(target->Member(index), lead, spentType_);
        }
    } else if (BombsShips(missionType_)) {
        // Runs backwards so that a ship removed by its kill does not shift those still to come.
        // The flight's own count is tested as well, since the defences may finish it on the way.
        for (int i = target->Count() - 1; i >= 0 && Count() > 0; --i) {
            WorldObject* ship = target->Member(i);
            if (!ship || ship->Type() == kUnbombableType) continue;
            // The defences shoot before the bombs fall, so aircraft lost here add nothing to the
            // attack.
            AirDefenceLosses();
            if (Count() > 0) BombShip(ship);
        }
    }
}

void Flight::SuppressGroundDefences() {
    if (OnClient() || Count() == 0) return;
    TargetScan();
    const int n = targetView_.Count();
    int k = n;
    if (n > 4) {
        const int spread = (n - 5) / 2;
        // Up to four targets are all attacked. With 8 the spread is 1 and five are taken; with 20
        // it is 7, which gives 5 to 11.
        k = spread > 0 ? 5 + R16() % spread : 5;
    }
    WorldObject* lead = FirstMember();
    // Both counts are read again on each pass: kills may shorten the list and defences may empty
    // the flight.
    for (int i = 0; i < k && i < targetView_.Count() && Count() > 0; ++i) {
        WorldObject* target = targetView_.At(i);
        // True for any category bit besides naval; a purely naval target goes to the ship branch.
        if (target->Flags().CategoryBits() & ~WOFlags::kNaval) {
            // A kill costs a weapon of the load that can reach it.
            const Tally tally = TallyAgainst(*this, target);
            if (tally.count == 0) continue;
            // An amount of 1 is covered by the first round released, whatever its damage.
            Kill(target, lead, Expend(*this, tally, 1, false));
        } else if (target->Type() != kUnbombableType) {
            AirDefenceLosses();
            // The flight faces the defences of each ship but bombs those at even places in the
            // list.
            if (i % 2 == 0 && Count() > 0) BombShip(target);
        }
    }
    // The list may still name targets that were just killed, so it is dropped. With
    // targetsPresent_ false, NextGroundTarget scans again when it next needs a threat.
    ObjectList(targetView_).Clear();
    targetCursor_ = 0;
    targetsPresent_ = false;
}

int Flight::AirToAir(Flight* enemy) {
    spentType_ = 0;
    if (OnClient() || !enemy || Count() == 0 || enemy->Count() == 0) return 0;
    enemy->largestSum_ = Largest(enemy->configSums_);
    const float a = enemy->largestSum_;
    // The enemy's coefficient decides whether there is a fight at all. At 0.25 the rolls 26 to 49
    // end it, 24 of 50; from 0.5 up none do.
    if (static_cast<int>(a * 100.0f) < R16() % 50) return 0;
    const Tally tally = TallyAgainst(*this, enemy->FirstMember());
    if (tally.count == 0) return 0;
    const Waypoint* ours = CurrentWaypoint();
    const Waypoint* theirs = enemy->CurrentWaypoint();
    const int64_t num = static_cast<int64_t>((ours ? ours->reactionRange : 0) * a);
    const int64_t den = static_cast<int64_t>(largestSum_ * (theirs ? theirs->reactionRange : 0));
    int64_t damage = tally.damage;
    // Damage shrinks when the enemy has the better of range and coefficient. With a = 0.5 and our
    // range 40, num is 20; with our sum 1.0 and their range 40, den is 40, so the damage is
    // halved. It never falls below 1.
    if (num < den) damage = std::max<int64_t>(1, damage * num / den);
    // The average chance is scaled by the enemy's coefficient before the jitter, and a negative
    // result counts as 0.
    const int64_t hit = std::max<int64_t>(
        0, static_cast<int64_t>(static_cast<float>(tally.chance) / static_cast<float>(tally.count) * a) + Jitter());
    const int64_t value = enemy->AliveValue();
    if (value <= 0) return 0;
    const int64_t u = hit * damage / value;
    int64_t kills = u * enemy->Count() / 100;
    // Keeps small flights from being immune through rounding: u = 30 against two aircraft gives 60
    // / 100 = 0, so one kill follows on 30 rolls of 100.
    if (kills == 0 && R16() % 100 < u) kills = 1;
    spentType_ = Expend(*this, tally, std::min(damage, value), tally.damage < value);
    const int result = static_cast<int>(std::min<int64_t>(enemy->Count(), kills));
    if (std::getenv("BOARDDEATHS")) s_dogfightDeaths += result;
    return result;
}

// Without a group the question is asked against a made-up fighter in the air. A group with nobody
// alive gives false, as there is nothing to be armed against.
bool Flight::ArmedAgainst(const WOGroup* group) const {
    WOFlags fighter = WOFlags::FromObjectType(WOFlags::kAircraft, 1, 1, false);
    fighter.SetState(WOFlags::kOnGround, false);
    const int targets = group ? group->Count() : 1;
    for (int t = 0; t < targets; ++t) {
        const WorldObject* target = group ? group->Member(t) : nullptr;
        if (group && (!target || !target->IsAlive())) continue;
        Tally tally;
        tally.target = target ? target->Flags() : fighter;
        for (int i = 0; i < Count(); ++i) {
            const WeaponLoad* load = Member(i) ? Member(i)->GetWeaponLoad() : nullptr;
            // Begins at store 0, so built-in stores count as being armed although TallyAgainst
            // would not use them.
            for (int store = 0; load && store < load->TotalStores(); ++store)
                if (Usable(*load, store, tally)) return true;
        }
    }
    return false;
}

// True means the route has been moved on to the landing waypoint. A flight held by a human is
// never sent home here.
bool Flight::HomeWhenDisarmed() {
    if (HumanHeld() || Count() == 0) return false;
    const int count = Route().Count();
    const Waypoint* current = CurrentWaypoint();
    if (!current || current->type == kWaypointLand) return false;
    int land = -1;
    const WOGroup* bombing = nullptr;
    bool bombingAhead = false;
    // Looks from the current waypoint to the first landing. The first bombing waypoint on that
    // stretch decides which target counts; later ones are ignored.
    for (int i = CurrentIndex(); i < count; ++i) {
        const Waypoint* w = &Route()[i];
        if (w->type == kWaypointBomb && !bombingAhead) {
            bombingAhead = true;
            if (!w->opposition.IsNull() && g_ObjectManager) bombing = g_ObjectManager->FindGroup(w->opposition);
        }
        if (w->type == kWaypointLand) {
            land = i;
            break;
        }
    }
    if (land < 0) return false;
    // A target the flight cannot find is no reason to turn back; nor is an
    // air fight one for a lead that is no fighter.
    const WorldObject* lead = FirstMember();
    // With bombing ahead the flight stays unless the target is found and nothing can hit it.
    // Without it, the flight stays unless its lead is a fighter with nothing left for an air
    // fight.
    if (bombingAhead ? !bombing || ArmedAgainst(bombing)
                     : !lead || !lead->Flags().WithinFunction(1, 1, 1) || ArmedAgainst(nullptr))
        return false;
    // The step limit ends the loop even if skipping does not arrive at the landing waypoint.
    for (int steps = 0; CurrentIndex() != land && steps < count; ++steps) SkipToNextWaypoint();
    debug("Flight: flight %d of side %d has nothing left to fire %s at %.1f s and heads for its landing waypoint %d\n",
          GroupNumber(), Side(), bombingAhead ? "at its target" : "in an air fight", static_cast<double>(GameClock::GameSeconds()),
          land);
    // Comes after the skipping so that the state taken up is the landing waypoint's and not one
    // passed over.
    ApplyWaypointState();
    return true;
}

// True while the next bombing waypoint before the landing names a ground or ship group with a
// living member. That first bombing waypoint settles it either way.
bool Flight::PressesOn() const {
    if (HumanHeld() || !g_ObjectManager) return false;
    const int count = Route().Count();
    // The current index may be negative, so the search starts at 0 at the lowest.
    for (int i = std::max(CurrentIndex(), 0); i < count; ++i) {
        const Waypoint& w = Route()[i];
        if (w.type == kWaypointLand) return false;
        if (w.type != kWaypointBomb) continue;
        if (w.opposition.IsNull() || w.opposition.GroupType() == kFlight) return false;
        const WOGroup* target = g_ObjectManager->FindGroup(w.opposition);
        for (int m = 0; target && m < target->Count(); ++m)
            if (target->Member(m) && target->Member(m)->IsAlive()) return true;
        return false;
    }
    return false;
}

void Flight::DogfightCheck() {
    const Waypoint* previous = PreviousWaypoint();
    if (OnClient() || !previous || previous->opposition.IsNull()) return;
    // A ground group or battle group named there is a bombing target, not
    // an opposing flight.
    if (previous->opposition.GroupType() != kFlight) return;
    WOGroup* group = g_ObjectManager ? g_ObjectManager->FindGroup(previous->opposition) : nullptr;
    if (!group || group->Kind() != kFlight) {
        debug("ERROR: Couldn't find opposition flight for dogfight!\n");
        return;
    }
    Flight* enemy = static_cast<Flight*>(group);
    // One time in five the flights miss each other, on the rolls 0 to 19.
    if (enemy->ActivityLevel() != kActivityLow || Count() == 0 || enemy->Count() == 0 || R16() % 100 < 20) return;
    // Two flights with nothing left to fire pass each other.
    if (!ArmedAgainst(enemy) && !enemy->ArmedAgainst(this)) return;
    LogEngagement(*enemy, eventlog::kLowFidelity);
    // Both sides fire before either takes losses, so the flight that is worked out first has no
    // advantage.
    const int ours = AirToAir(enemy);
    const uint16_t ourWeapon = spentType_;
    const int theirs = enemy->AirToAir(this);
    // Losses cross over: the enemy's kills, with the enemy's weapon, are taken from this flight.
    ApplyLosses(theirs, enemy->spentType_);
    enemy->ApplyLosses(ours, ourWeapon);
}

void Flight::AirDefenceLosses() {
    const Waypoint* previous = PreviousWaypoint();
    if (OnClient() || !previous || Count() == 0) return;
    // Entry 0 of the leg's threats is left out of the sum.
    const int threat = previous->legThreats[1] + previous->legThreats[2] + previous->legThreats[3];
    const int d = static_cast<uint16_t>(largestSum_ * static_cast<float>(threat));
    if (d == 0) return;
    const Campaign* campaign = Campaign::Instance();
    const int type = AircraftType();
    const int ratings = campaign ? campaign->ObjectRating(type, 1) + campaign->ObjectRating(type, 2) +
                                       campaign->ObjectRating(type, 3)
                                 : 0;
    // An unrated type has nothing to weigh its losses by: none.
    if (ratings <= 0) return;
    // With a d of 255 the roll runs from 0 to 400. At ratings of 30, a roll of 200 gives 200 * 30
    // / 30 / 100 = 2 losses. A better rated type loses fewer, and never more than the flight has.
    const int losses = std::min(Count(), (R16() % (d * 400 / 255 + 1)) * 30 / ratings / 100);
    s_airDefenceDeaths += losses;
    ApplyLosses(losses);
}

void Flight::ApplyLosses(int count, uint16_t spentType) {
    const int n = std::min(count, Count());
    if (n <= 0 || !g_ObjectManager) return;
    // Chosen before any dies: a kill may take its member out of the list.
    WorldObject* victims[kMaxMembers * 4] = {};
    // A second limit, set by the size of the array; victims beyond it are spared.
    const int taken = std::min(n, int(std::size(victims)));
    // Taken from the end of the flight, so the lead is the last to go.
    for (int i = 0; i < taken; ++i) victims[i] = Member(Count() - 1 - i);
    // The wording is passed when no weapon is named, as after AirDefenceLosses.
    const char* cause = spentType ? nullptr : ", to air defences (low fidelity)";
    for (int i = 0; i < taken; ++i) g_ObjectManager->KillBySide(victims[i], OpposingSide(Side()), spentType, cause);
}
