// How many missions of each type a side wants this turn, and which targets
// it attacks first.
#include <algorithm>

#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/tactsea.h"
#include "theatre/zone.h"

namespace {

// Works out how a side shares its effort among mission categories and which targets come first.
// ComputeMissionMix refreshes the percentages and sets a quota for each mission type;
// PrioritiseTargets then moves targets from candidates_ to priorityTargets_ by quota, by value and
// by a minimum per type, after holding some back for the player's squadron. ReturnSetAsideTargets
// later puts part of those back. AirPatrolPositions uses the same percentages to place patrols, so
// they must be computed before it is called.
constexpr int kPatrol = 7;  // a combat air patrol
constexpr int kLeastPriorities = 5;
constexpr int kPrioritiseStage = 7;

int Truncated(float v) { return static_cast<int>(v); }

}  // namespace

void SideManager::AddCandidate(MissionTarget* target) {
    if (!target) return;
    // createdTargets_ keeps every target added here, whichever list the target later moves to.
    createdTargets_.push_back(target);
    candidates_[Clamp(target->MissionType())].push_back(target);
}

void SideManager::NumberTarget(MissionTarget& target) { MissionTarget::AssignNumber(target); }

void SideManager::ComputeMissionPercentages() {
    int* current = percentage_[0];
    // Only a zero is filled in; a percentage already there is kept as the starting point. Shares
    // of 0.25 and 0.75 give 50.
    for (int i = 0; i < kCategories; ++i)
        if (current[i] == 0)  // the middle of the category's shares, as a percentage
            current[i] = Truncated(100.0f * (table_.minimumShare[i] + table_.maximumShare[i]) / 2.0f);
    float a = static_cast<float>(current[0]) / 100.0f;
    if (static_cast<int>(nodesLost_) >= table_.nodesLostThreshold) a -= table_.nodesLostPenalty;
    int own = 0;
    const int all = theatre_.NodeCount();
    for (int i = 0; i < all; ++i)
        if (const Node* node = theatre_.NodeAt(i); node && node->Side() == side_) ++own;
    // The node count is tested first, so a theatre without nodes brings no penalty and no division
    // by zero.
    if (all > 0 && table_.nodeShareThreshold > static_cast<float>(own) / static_cast<float>(all))
        a -= table_.nodeSharePenalty;
    // An opponent without aircraft counts as one.
    const int theirs = opponent_ && opponent_->totalAircraft_ > 0 ? opponent_->totalAircraft_ : 1;
    const float ratio = static_cast<float>(totalAircraft_ / theirs);
    if (table_.lowStrengthThreshold > ratio) a += table_.lowStrengthAdjustment;
    if (ratio > table_.highStrengthThreshold) a += table_.highStrengthAdjustment;
    current[0] = Truncated(a * 100.0f);
    // What category 0 leaves is split evenly between categories 1 and 5: with a at 0.5, each gets
    // 25.
    current[1] = current[5] = Truncated((1.0f - a) / 2.0f * 100.0f);
    // Each category is held within its own limits separately, so the percentages need not add up
    // to 100 afterwards.
    for (int i = 0; i < kCategories; ++i) {
        const float low = 100.0f * table_.minimumShare[i], high = 100.0f * table_.maximumShare[i];
        if (static_cast<float>(current[i]) < low)
            current[i] = Truncated(low);
        else if (static_cast<float>(current[i]) > high)
            current[i] = Truncated(high);
    }
}

void SideManager::ComputeMissionMix() {
    const int type = manager_.GenerationType();
    // For other generation types the mix and the percentages are left as they are.
    if (type != 1 && type != 2 && type != 6) return;
    ComputeMissionPercentages();
    const int half = totalAircraft_ / 2;
    std::fill(std::begin(missionMix_), std::end(missionMix_), 0);
    // Half the aircraft times the patrol share: 40 aircraft at 0.25 give 5 patrols.
    missionMix_[kPatrol] = Truncated(table_.patrolShare * static_cast<float>(half));
    RandSeed& seed = manager_.Seed();
    for (int category = 0; category < kCategories; ++category) {
        int n = Truncated(table_.minimumShare[category]);
        if (category == 0) n -= missionMix_[kPatrol];
        const int types = tables_ ? tables_->NumMissionsInCategory(category) : 0;
        for (int k = 0; k < n && types > 0; ++k) {
            const int mission = tables_->MissionInCategory(category, seed.Random(types));
            // A draw outside 1 to kMissionTypes - 1 is dropped without a new one, but still uses
            // up its turn.
            if (mission > 0 && mission < kMissionTypes) ++missionMix_[mission];
        }
    }
}

// The category of the candidate type may take another mission while its
// current percentage lies above the share its missions already have.
bool SideManager::SharePasses(int type) const {
    // Lets every type pass when there are no aircraft, which also keeps the division below from
    // dividing by zero.
    if (totalAircraft_ <= 0) return true;
    const int category = MissionCategory(type);
    // Missions are measured against aircraft in whole percent: 3 missions for 40 aircraft make 7,
    // so the category passes while its percentage is 8 or more.
    const int share = missionsPerCategory_[category] * 100 / totalAircraft_;
    return percentage_[0][category] > share;
}

// Lets the last target of each list stand for its type and returns the type with the highest value
// among categories still under their share. Only if none of those qualifies does the best type
// over its share win. With 5 over its share and 3 under it, the 3 is chosen, whichever comes
// first. Returns 0 when nothing qualifies.
int SideManager::PickMissionType(const TargetLists& lists, bool honourMaxima) const {
    float best = 0.0f, second = 0.0f;
    int bestType = 0, secondType = 0;
    for (int t = 1; t < kMissionTypes; ++t) {
        if (lists[t].empty()) continue;
        if (honourMaxima) {
            const struct MissionDescription* description = tables_ ? tables_->Mission(t) : nullptr;
            // A type without a description gets a maximum of 0 and is therefore skipped.
            const int most = description ? description->maximumTargets : 0;
            if (static_cast<int>(assignedTargets_[t].size()) >= most) continue;
        }
        const float v = lists[t].back()->Value();
        // best starts at 0, so targets of zero or negative value are never picked; on equal values
        // the lower type number stays.
        if (v <= best) continue;
        if (SharePasses(t)) {
            best = v;
            bestType = t;
        } else if (v > second) {
            second = v;
            secondType = t;
        }
    }
    return bestType ? bestType : secondType;
}

// Takes targets out of candidates_ for the player's squadron before PrioritiseTargets shares out
// the rest, so the later steps cannot use them. In games 2 and 6 this is one target for each type
// the aircraft can fly, category 2 excepted, and a ready alert in the home base's zone.
void SideManager::ChoosePlayerSquadronTargets() {
    const int game = manager_.GenerationType();
    if (!playerSquadron_ || (game != 1 && game != 2 && game != 6)) return;
    const int aircraftType = playerSquadron_->AircraftType();
    if (game == 2 || game == 6) {
        for (int t = 1; t < kMissionTypes; ++t) {
            playerTargets_[t] = nullptr;
            if (table_.MissionAbility(aircraftType, t) <= 0 || MissionCategory(t) == 2 || candidates_[t].empty())
                continue;
            playerTargets_[t] = candidates_[t].front();
            candidates_[t].erase(candidates_[t].begin());
            NumberTarget(*playerTargets_[t]);
        }
        const TheatreZone* zone = playerSquadron_->GetAirBase() ? playerSquadron_->GetAirBase()->Zone() : nullptr;
        auto& alerts = candidates_[kReadyAlert];
        for (auto it = alerts.begin(); zone && it != alerts.end(); ++it)
            if ((*it)->Zone() == zone) {
                // The pointer is saved before the erase, which makes the iterator invalid; the
                // loop must end there.
                playerTargets_[kReadyAlert] = *it;
                alerts.erase(it);
                NumberTarget(*playerTargets_[kReadyAlert]);
                break;
            }
    }
    // Half the squadron's aircraft sets how many are held back: 24 aircraft give 12, with the
    // number of category 0 mission types added in games 2 and 6.
    int n = playerSquadron_->NumAircraft() / 2;
    if ((game == 2 || game == 6) && tables_) n += tables_->NumMissionsInCategory(0);
    while (n > 0) {
        int pick = 0;
        for (int t = 1; t < kMissionTypes; ++t) {
            if (MissionCategory(t) != 1 || table_.MissionAbility(aircraftType, t) <= 0 || candidates_[t].empty())
                continue;
            // Compares the first target of each usable category 1 type and takes the lowest value.
            if (!pick || candidates_[t].front()->Value() < candidates_[pick].front()->Value()) pick = t;
        }
        if (!pick) break;
        setAside_.push_back(candidates_[pick].front());
        candidates_[pick].erase(candidates_[pick].begin());
        --n;
    }
}

void SideManager::PrioritiseTargets() {
    using campaignprogress::Update;
    Update(kPrioritiseStage, 0);
    std::fill(std::begin(missionsPerCategory_), std::end(missionsPerCategory_), 0);
    MissionTarget::ResetNumbering();
    MissionTarget::SetNumberBase(side_ * 10000 + 6000);
    ChoosePlayerSquadronTargets();
    Update(kPrioritiseStage, 20);
    // Takes the last candidate, so callers must make sure the list is not empty. The number comes
    // from whichever base was set last, which is why each step below sets its base first.
    auto move = [&](int t) {
        MissionTarget* target = candidates_[t].back();
        candidates_[t].pop_back();
        priorityTargets_[t].push_back(target);
        NumberTarget(*target);
    };
    MissionTarget::SetNumberBase(side_ * 10000 + 1000);
    // First step: fill each type's quota. Targets already in the priority list count towards it.
    for (int t = 0; t < kMissionTypes; ++t)
        while (!candidates_[t].empty() && static_cast<int>(priorityTargets_[t].size()) < missionMix_[t]) move(t);
    Update(kPrioritiseStage, 40);
    MissionTarget::SetNumberBase(side_ * 10000 + 2000);
    // Second step: at most one more target for each aircraft, chosen by value, ending early when
    // no type can be picked.
    for (int k = 0; k < totalAircraft_; ++k) {
        const int t = PickMissionType(candidates_, false);
        if (t == 0) break;
        move(t);
    }
    Update(kPrioritiseStage, 60);
    MissionTarget::SetNumberBase(side_ * 10000 + 3000);
    // Third step: bring each type up to kLeastPriorities targets as far as its candidates last,
    // whatever their value.
    for (int t = 0; t < kMissionTypes; ++t)
        while (!candidates_[t].empty() && static_cast<int>(priorityTargets_[t].size()) < kLeastPriorities) move(t);
    Update(kPrioritiseStage, 80);
    // Sorting comes after numbering, so a target's number tells which step took it, not its place
    // in the list.
    for (auto& list : priorityTargets_) MissionTarget::SortByValue(list);
    Update(kPrioritiseStage, 100);
}

void SideManager::ReturnSetAsideTargets() {
    for (MissionTarget* target : setAside_) priorityTargets_[Clamp(target->MissionType())].push_back(target);
    // Emptied so that a second call cannot add the same targets twice.
    setAside_.clear();
    for (int t = 1; t < kMissionTypes; ++t) MissionTarget::SortByValue(priorityTargets_[t]);
}

// Returns a member list that the next call clears and refills, so the reference should not be kept
// across calls.
const std::vector<WOPosition>& SideManager::AirPatrolPositions() {
    patrolPositions_.clear();
    std::vector<const TheatreZone*> zones;
    for (int i = 0; i < theatre_.NodeCount(); ++i)
        if (const TheatreZone* zone = theatre_.NodeAt(i)) zones.push_back(zone);
    for (int i = 0; i < theatre_.SeaZoneCount(); ++i)
        if (const TheatreZone* zone = theatre_.SeaZoneAt(i)) zones.push_back(zone);
    const int side = side_;
    // Highest value first, so the quotas below go to the most valuable zones. The sort is stable:
    // on equal values, nodes stay ahead of sea zones.
    std::stable_sort(zones.begin(), zones.end(),
                     [side](const TheatreZone* a, const TheatreZone* b) { return a->Value(side) > b->Value(side); });
    // With 60 aircraft at 50 percent, n is 10. A patrol share of 0.5 gives own 5, rest 2 and half
    // 1, so own ends at 6 and rest at 3.
    const int n = totalAircraft_ * percentage_[0][0] / 300;
    int own = Truncated(table_.patrolShare * static_cast<float>(n));
    int rest = (n - own) / 2;
    const int half = (n - own - rest) / 2;
    own += half;
    rest += half;
    for (const TheatreZone* zone : zones) {
        if (own <= 0 && rest <= 0) break;
        // The side's own zones draw on one quota and all others on the second. A zone gets one
        // position at most, so too few zones leave part of a quota unused.
        if (zone->Side() == side_) {
            if (own > 0) {
                patrolPositions_.push_back(zone->Position());
                --own;
            }
        } else if (rest > 0) {
            patrolPositions_.push_back(zone->Position());
            --rest;
        }
    }
    return patrolPositions_;
}
