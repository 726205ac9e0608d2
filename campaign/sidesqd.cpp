// A side's squadrons: made from its stock, based at its air bases each
// turn, refilled from the stock and chosen for missions.
#include <algorithm>
#include <cstdlib>

#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "campaign/sidetabl.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

// Makes a side's squadrons from its stock, gives them bases, refills them and picks them for
// missions. CreateSquadrons ends in BaseSquadrons, which hands unbased squadrons to PlaceSquadron;
// that tries the bases BasingList offers for the primary and then the secondary basing.
// RandomSquadron and BestSquadron both choose among squadrons that pass CanFly. CheckSquadrons
// compares squadrons and bases, cuts links that disagree and has BaseSquadrons place the squadrons
// again. A squadron and its base point at each other, so both links have to change together.
constexpr int kBasingLists = 8;
constexpr int kFirstOfSide = 5, kFirstOfTheatre = 6, kSpecified = 7;

// Tells whether a base without enough free parking may still be remembered as a fallback for this
// kind of basing.
bool FallbackAllowed(int kind, bool mandatory) {
    return kind == AirBase::kOffMap || kind == kFirstOfSide || kind == kFirstOfTheatre || kind == kSpecified ||
           mandatory;
}

}  // namespace

// Kinds below 5 match the basing of the side's own bases, 5 gives the side's first base, 6 the
// theatre's first whoever holds it, and 7 the bases of both sides. An unknown kind gives an empty
// list, which PlaceSquadron passes over.
std::vector<AirBase*> SideManager::BasingList(int kind) const {
    std::vector<AirBase*> list;
    if (kind < 0 || kind >= kBasingLists) return list;
    for (int i = 0; i < theatre_.AirBaseCount(); ++i) {
        AirBase* base = theatre_.AirBaseAt(i);
        if (!base) continue;
        if (kind == kSpecified) {
            list.push_back(base);
        } else if (kind == kFirstOfTheatre) {
            list.push_back(base);
            break;
        } else if (base->Side() == side_ && (kind == kFirstOfSide || base->Basing() == kind)) {
            list.push_back(base);
            if (kind == kFirstOfSide) break;
        }
    }
    // The specified list keeps theatre order because PlaceSquadron uses the requested base id as
    // an index into it. The others run from the front line backwards, with ties in theatre order.
    if (kind != kSpecified)
        std::stable_sort(list.begin(), list.end(), [](const AirBase* a, const AirBase* b) {
            return a->DistanceFromFrontLine() < b->DistanceFromFrontLine();
        });
    return list;
}

// Replaces the side's stock with copies of the requested records, filling in what they leave at 0.
// The old stock is still needed for the basing lookup, so it is overwritten only after the loop.
void SideManager::SetAvailability(const BlockList<ObjectAvailability*, 10>& list) {
    std::vector<ObjectAvailability> records;
    for (int i = 0; i < list.Count(); ++i) {
        if (!list[i]) continue;
        ObjectAvailability record = *list[i];
        // Without a squadron size the whole total becomes one squadron, held to what a byte can
        // store: 18 gives 18, while 300 gives 255.
        if (record.squadronSize == 0) record.squadronSize = static_cast<uint8_t>(std::clamp<int>(record.total, 1, 255));
        // A request names no bases: the squadron bases as its type does in
        // the side's own stock.
        if (record.primaryBase == 0 && record.secondaryBase == 0)
            if (const ObjectAvailability* own = table_.stock.Find(record.type)) {
                record.primaryBase = own->primaryBase;
                record.secondaryBase = own->secondaryBase;
            }
        if (record.initialTotal == 0) record.initialTotal = record.total;
        records.push_back(record);
    }
    table_.stock.records = std::move(records);
    // A side that plans from a loaded table passes the request on to that table too, as it was
    // given and without the values filled in above.
    if (auto* plan = dynamic_cast<SideTablePlan*>(&table_); plan && plan->Table()) plan->Table()->SetAvailability(list);
}

// Makes as many squadrons as the free aircraft fill: 26 aircraft at a size of 12 give two, with 2
// left in stock. Too few for one still give a single partial squadron. The first squadron of the
// player's type becomes the player's, unless there is one already.
void SideManager::CreateSquadrons() {
    auto& records = table_.stock.records;
    if (records.empty()) debug("WARNING: no aircraft on side %d\n", side_);
    for (const ObjectAvailability& record : records) {
        if (!types_.IsAircraft(record.type) || record.squadronSize == 0) continue;
        const int available = record.Free();
        int n = available / record.squadronSize;
        if (n == 0) {
            debug("WARNING: Squadron size is %d, only %d aircraft - not enough for a squadron, creating partial "
                  "squadron\n",
                  record.squadronSize, available);
            n = 1;
        }
        for (int i = 0; i < n; ++i) {
            auto* squadron = new Squadron(record, side_);
            squadrons_.Append(squadron);
            if (!playerSquadron_ && record.type == PlayerSquadronAircraftType()) {
                playerSquadron_ = squadron;
                squadron->SetName("Player's Squadron");
            }
        }
    }
    // The total is counted again from all squadrons rather than added to, so squadrons that
    // existed before are included once.
    totalAircraft_ = 0;
    for (const Squadron* squadron : squadrons_) totalAircraft_ += squadron->NumAircraft();
    BaseSquadrons();
}

// Places only squadrons that have no base, so it can be called again at any time to fill gaps. The
// player's squadron goes first and is mandatory, before the others take up parking.
void SideManager::BaseSquadrons() {
    if (playerSquadron_ && !playerSquadron_->GetAirBase()) PlaceSquadron(*playerSquadron_, true);
    std::vector<Squadron*> left;
    for (Squadron* squadron : squadrons_)
        if (squadron) left.push_back(squadron);
    RandSeed& seed = manager_.Seed();
    while (!left.empty()) {
        // The others come in random order, each drawn once, so list order gives no squadron first
        // claim on the parking. Squadrons that already have a base use up a draw too.
        const int pick = seed.Random(static_cast<int>(left.size()));
        Squadron* squadron = left[pick];
        left.erase(left.begin() + pick);
        if (squadron != playerSquadron_ && !squadron->GetAirBase()) PlaceSquadron(*squadron, false);
    }
}

// Only the player's squadron gives up its base; the others keep theirs. It is taken off the base's
// list and its own pointer is cleared, or CheckSquadrons would find the two at odds.
void SideManager::RebaseSquadrons() {
    if (playerSquadron_) {
        if (AirBase* base = playerSquadron_->GetAirBase()) base->RemoveSquadron(playerSquadron_);
        playerSquadron_->SetAirBase(nullptr);
    }
    BaseSquadrons();
}

// Looks for a base of the right side that suits the aircraft, is undamaged and has room for the
// whole squadron. Failing that, it uses the last suitable base that lacked room, if the basing
// kind or the mandatory flag allows. Returns false, with the squadron still unbased, when neither
// turns up.
bool SideManager::PlaceSquadron(Squadron& squadron, bool mandatory) {
    const int needed = squadron.NumAircraft();
    const WOFlags flags = types_.Flags(squadron.AircraftType());
    AirBase* found = nullptr;
    AirBase* fallback = nullptr;
    RandSeed& seed = manager_.Seed();
    for (int kind : {squadron.PrimaryBasing(), squadron.SecondaryBasing()}) {
        if (found) break;
        const std::vector<AirBase*> list = BasingList(kind);
        if (list.empty()) continue;
        const int size = static_cast<int>(list.size());
        // Drawn even when a specified base sets the start, so the seed advances alike for either
        // case.
        const int draw = seed.Random(size);
        // A specified base is tried first; the others after it in order.
        const int start = kind == kSpecified && squadron.RequestedBaseId() < size ? squadron.RequestedBaseId() : draw;
        const bool allowFallback = FallbackAllowed(kind, mandatory);
        // Goes once round the list from the start: with four bases and a start of 2 the order is
        // 2, 3, 0, 1.
        for (int step = 0; step < size && !found; ++step) {
            AirBase* base = list[(start + step) % size];
            // The theatre-wide lists hold the enemy's bases too: a squadron
            // never bases there (the squadron check would unbase it).
            if (base->Side() != side_ || !base->CanBase(flags) || base->Damage() != 0) continue;
            if (base->ReserveParking(needed))
                found = base;
            else if (allowFallback)
                fallback = base;
        }
    }
    if (found) {
        if (!found->Zone()) debug("ERROR: Base %s (basing %d) has no local node!\n", found->Name(), found->Basing());
        squadron.SetAirBase(found);
        found->AddSquadron(&squadron);
        return true;
    }
    if (!fallback) {
        if (mandatory) debug("ERROR: Couldn't place a mandatory squadron! Crash probable\n");
        return false;
    }
    if (mandatory) {
        if (fallback->ParkingCapacity() < needed) fallback->EvictSquadrons(needed);
    } else {
        debug("WARNING: Eviction disabled in forced basing\n");
    }
    // Parking is reserved only if it suffices, but the squadron is based here either way;
    // CheckSquadrons compares aircraft with parking capacity later.
    if (fallback->FreeParkingSpaces() >= needed) fallback->ReserveParking(needed);
    squadron.SetAirBase(fallback);
    fallback->AddSquadron(&squadron);
    return true;
}

// Lets each stock record take in its replacements, then tops up the squadrons of aircraft types.
// What arrives is shared out from the smallest squadron up; in a cycle without arrivals, squadrons
// are only brought to minimum strength.
void SideManager::Replenish() {
    const int turn = manager_.Clock().Cycle();
    // A cycle's replacements come once, however often the side steps in it.
    if (turn == replenishedCycle_) return;
    replenishedCycle_ = turn;
    for (ObjectAvailability& record : table_.stock.records) {
        const int r0 = record.Replenish(turn);
        if (!types_.IsAircraft(record.type)) continue;
        // The type's squadrons, largest first (ties in list order).
        std::vector<Squadron*> group;
        int flying = 0;
        for (Squadron* squadron : squadrons_)
            if (squadron && squadron->AircraftType() == record.type) {
                group.push_back(squadron);
                flying += squadron->NumAircraft();
            }
        std::stable_sort(group.begin(), group.end(),
                         [](const Squadron* a, const Squadron* b) { return a->NumAircraft() > b->NumAircraft(); });
        // The squadrons are filled from the stock's aircraft not already in
        // them: a loss must never find fewer in stock than in squadrons.
        int spare = std::max(0, record.Free() - flying);
        if (r0 > 0) {
            int r = r0;
            for (auto it = group.rbegin(); it != group.rend() && r > 0; ++it) {
                Squadron& squadron = **it;
                const int number = squadron.NumAircraft();
                if (number >= record.squadronSize) continue;
                // A squadron gets what it lacks or what is left of the arrivals, but at least
                // enough for minimum strength. With size 12, minimum 8, 5 aircraft and 2 arrivals
                // left, it asks for 3, and the third comes from the spare stock.
                int e = std::min(record.squadronSize - number, r);
                e = std::max(e, record.minimumStrength - number);
                r = std::max(0, r - e);
                // The cut to the spare stock comes last, so the minimum strength cannot raise the
                // number past what the stock holds.
                e = std::min(e, spare);
                squadron.Reinforce(e);
                spare -= e;
            }
        } else {
            for (Squadron* squadron : group)
                if (squadron->NumAircraft() < record.minimumStrength) {
                    const int e = std::min(record.minimumStrength - squadron->NumAircraft(), spare);
                    squadron->Reinforce(e);
                    spare -= e;
                }
        }
    }
}

// Tests the cheap conditions first: a base, the wanted base if one is given, and enough unassigned
// aircraft. With 12 aircraft and 9 assigned, a request for 4 fails. Without the ability check
// nothing else is asked.
bool SideManager::CanFly(const Squadron& squadron, const MissionTarget* target, int missionType, int aircraft,
                         int escortedType, const AirBase* base, bool checkAbilities) const {
    const AirBase* own = squadron.GetAirBase();
    if (!own || (base && base != own) || squadron.NumAircraft() - squadron.Assigned() < aircraft) return false;
    if (!checkAbilities) return true;
    const int type = squadron.AircraftType();
    if (table_.MissionAbility(type, missionType) <= 0) return false;
    if (missionType == kReadyAlert || missionType == 13) {
        // A ready alert has to be based in the target's own zone, type 13 outside it. With no
        // target or no zone this is false, so the alert is refused and type 13 passes.
        const bool inZone = target && target->Zone() && own->Zone() == target->Zone();
        return missionType == kReadyAlert ? inZone : !inZone;
    }
    // An escort has to be able to hold the other flight's cruise speed, neither too slow to keep
    // up nor stalling beside it. A negative escorted type means there is nothing to compare.
    if ((missionType == 10 || missionType == 11) && escortedType >= 0) {
        const int escortedCruise = types_.CruiseSpeed(escortedType);
        if (types_.MaxSpeed(type) < escortedCruise || escortedCruise < types_.StallSpeed(type)) {
            if (std::getenv("PRIORITY_SQUADRON"))
                debug("WARNING: %s @ %.2f m/s (%.2fm/s stall, %.2fm/s max) can't escort %s @ %.2f m/s\n",
                      types_.Name(type).c_str(), static_cast<double>(types_.CruiseSpeed(type)),
                      static_cast<double>(types_.StallSpeed(type)), static_cast<double>(types_.MaxSpeed(type)),
                      types_.Name(escortedType).c_str(), static_cast<double>(escortedCruise));
            return false;
        }
    }
    return true;
}

// Walks once round the list from a random start and takes the first squadron that can fly,
// whatever its distance or ability rating. A failed search is reported only when abilities were
// ignored.
Squadron* SideManager::RandomSquadron(const MissionTarget* target, int missionType, int aircraft, int escortedType,
                                      const AirBase* base, bool checkAbilities) {
    const int count = squadrons_.Count();
    const int start = manager_.Seed().Random(count);
    for (int step = 0; step < count; ++step) {
        Squadron* squadron = squadrons_[(start + step) % count];
        if (squadron && CanFly(*squadron, target, missionType, aircraft, escortedType, base, checkAbilities))
            return squadron;
    }
    if (!checkAbilities) {
        debug("WARNING: Couldn't find random squadron with enough aircraft (need %d)\n", aircraft);
        debug("         try setting environment variable PRIORITY_SQUADRON to debug (debug build only)\n");
    }
    return nullptr;
}

// The player squadron's aircraft that a mission of the type may take
// without eating into the reserve kept for the other main category; -1
// when the reserve does not limit it.
int SideManager::FreeOfReserve(const Squadron& squadron, int missionType) const {
    // The result is the number of aircraft still to be held back, as BestSquadron uses it. Other
    // squadrons, and a side without campaign tables, have no such limit.
    if (&squadron != playerSquadron_ || !tables_) return -1;
    const int category = MissionCategory(missionType);
    float share = 0.0f;
    int committed = 0;
    if (category == 0) {
        share = tables_->SquadronShare(1);
        committed = playerCommitted_[1];
    } else if (category == 1 || category == 5) {
        share = tables_->SquadronShare(0);
        committed = playerCommitted_[0];
    } else {
        return -1;
    }
    // With a share of 0.25 and 24 aircraft the reserve is 6; if 2 are already committed to the
    // other category, 4 remain to be held back.
    const int reserve = static_cast<int>(share * static_cast<float>(squadron.NumAircraft()));
    if (committed > reserve) return -1;
    return reserve - committed;
}

// Rates each squadron that can fly by its ability, scaled down with distance to the target, and
// returns the best, or null when none scores above 0. On a tie the earlier one in the list stays.
Squadron* SideManager::BestSquadron(const MissionTarget* target, int missionType, int aircraft, int escortedType,
                                    const AirBase* base) const {
    Squadron* best = nullptr;
    float bestScore = 0.0f;
    for (Squadron* squadron : squadrons_) {
        if (!squadron || !CanFly(*squadron, target, missionType, aircraft, escortedType, base, true)) continue;
        const int reserve = FreeOfReserve(*squadron, missionType);
        // A squadron of 12 with 8 assigned has 4 free; if 4 are to be held back it is passed over.
        if (reserve >= 0 && squadron->NumAircraft() - squadron->Assigned() <= reserve) continue;
        const float ability = static_cast<float>(table_.MissionAbility(squadron->AircraftType(), missionType));
        // CanFly has already turned away squadrons without a base, so the base pointer is set
        // here. Without a target the distance is 0 and ability alone decides.
        const float distance = target ? squadron->GetAirBase()->Position().Distance(target->Position()) : 0.0f;
        const int half = types_.Range(squadron->AircraftType()) / 2;
        // The target has to lie within half the range, which leaves the other half for the way
        // back. With a range of 2000, a distance of 250 and an ability of 80, the score is (1 -
        // 250 / 1000) * 80 = 60.
        const float score =
            half <= 0 || distance > static_cast<float>(half) ? 0.0f : (1.0f - distance / static_cast<float>(half)) * ability;
        if (score > bestScore) {
            bestScore = score;
            best = squadron;
        }
    }
    return best;
}

// Checks that squadrons and bases agree and returns the number of errors found, counted before
// anything is placed again. An unbased squadron is an error only if it has flights or is the
// player's.
int SideManager::CheckSquadrons() {
    int errors = 0;
    for (Squadron* squadron : squadrons_) {
        if (!squadron) continue;
        const std::string type = types_.Name(squadron->AircraftType());
        if (AirBase* base = squadron->GetAirBase()) {
            bool listed = false;
            for (int i = 0; i < base->NumSquadrons(); ++i) listed = listed || base->SquadronAt(i) == squadron;
            if (!listed) {
                debug("ERROR: Squadron of %s's claiming to be based at %s, weren't\n", type.c_str(), base->Name());
                // The base does not list this squadron, so clearing the squadron's own pointer is
                // enough.
                squadron->SetAirBase(nullptr);
                ++errors;
                continue;
            }
            if (base->Side() != side_) {
                debug("ERROR: Airbase at %s is side %d, listed as base for squadron of %s on side %d\n", base->Name(),
                      base->Side(), type.c_str(), side_);
                base->UpdateSquadrons(nullptr, manager_.Seed());
                squadron->SetAirBase(nullptr);
                // Here the base does list the squadron, so both links are cut; the squadron is
                // then free for BaseSquadrons below.
                base->RemoveSquadron(squadron);
                ++errors;
                continue;
            }
            int aircraft = 0;
            for (int i = 0; i < base->NumSquadrons(); ++i) aircraft += base->SquadronAt(i)->NumAircraft();
            if (aircraft > base->ParkingCapacity()) {
                base->UpdateSquadrons(this, manager_.Seed());
                debug("ERROR: Airbase at %s had more aircraft (%d) than spaces (%d)\n", base->Name(), aircraft,
                      base->ParkingCapacity());
                ++errors;
            }
        } else if (squadron->NumFlights() > 0) {
            debug("ERROR: Squadron of %s's with no airbase has %d flights!\n", type.c_str(), squadron->NumFlights());
            ++errors;
        }
    }
    if (playerSquadron_ && !playerSquadron_->GetAirBase()) {
        debug("ERROR: Player has no airbase!\n");
        ++errors;
    }
    if (errors) {
        debug("WARNING: Squadron sanity check had to force rebasing (%d errors found)\n", errors);
        // Runs for any kind of error and places every squadron that has no base by now, not just
        // those unbased above.
        BaseSquadrons();
    }
    return errors;
}
