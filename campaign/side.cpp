/*
 * Keeps one side's turn state and moves it between the theatre, the planner and the save file.
 * Clear empties the side, while Step drops the last turn's lists, flights and kills and lets
 * planning go. InitialisePlanning settles the intelligence level and starts the planner, and
 * ReleasePlanning ends what it started. CheckObjectives measures the objectives held and may try a
 * landing. The state and the forces are written as separate records of one tag scope, and LoadTag
 * reads both between BeginLoad and EndLoad.
 */
#include "campaign/side.h"

#include <algorithm>

#include "campaign/brief.h"
#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "uidata/uidata.h"

namespace {

// Shared by the sides that have no planner of their own, so planner_ is never null and its calls
// need no check.
SidePlanner g_neutralPlanner;

// Declared ahead because the scope object takes this function and the function's body names the
// scope object.
void InitSideScope();
TagScope g_sideScope("Campaign Side Manager", InitSideScope, 1);
// These numbers are the ones SaveState and SaveForces write and LoadTag switches on. A number
// changed in one place must change in the others, and existing saves then no longer match.
void InitSideScope() {
    DefineScope(g_sideScope, nullptr,
                {{8, "Side"},
                 {9, "Squadron"},
                 {10, "Player Squadron"},
                 {11, "Campaign Score"},
                 {12, "Current Mission Percentage"},
                 {13, "Nodes Lost Last Turn"},
                 {14, "Object Availablity"},
                 {15, "Briefing Data"},
                 {16, "Intelligence Level"},
                 {17, "Player Flight"},
                 {18, "ATO Element"},
                 {19, "Placed Objects"},
                 {20, "Battle Group"},
                 {21, "Reached Objective Threshold"}});
}

// Sides 1 and 2 are each other's enemy, side 4 is its own opposite, and other values give 7, which
// KillRecord also uses as its default side.
int OppositeSide(int side) {
    if (side == 1) return 2;
    if (side == 2) return 1;
    if (side == 4) return 4;
    return 7;
}

}  // namespace

TagScope& SideManager::Scope() { return g_sideScope; }

// The side starts with the neutral planner and without tables or an opponent. An initial score of
// 0 in the table starts as 1 here.
SideManager::SideManager(CampaignManager& manager, TheatreMan& theatre, SidePlan& table, int side,
                         const SideTypes& types)
    : table_(table),
      manager_(manager),
      theatre_(theatre),
      types_(types),
      side_(side),
      score_(table.initialScore ? table.initialScore : 1),
      planner_(&g_neutralPlanner) {}

// Clear reaches the clock, the theatre, the air bases and, while planning is on, the planner, so
// these must outlive the side.
SideManager::~SideManager() {
    Clear();
    ReleasePlanning();
}

// Planning is released before the pointer changes, so the planner that was initialised is the one
// told to let go. The side does not own the planner; null brings back the neutral one.
void SideManager::SetPlanner(SidePlanner* planner) {
    ReleasePlanning();
    planner_ = planner ? planner : &g_neutralPlanner;
}

// The result can index the arrays of kCategories entries as it stands: without tables, for an
// undescribed type, or for a category outside 0 to 5 it is 0.
int SideManager::MissionCategory(int type) const {
    const struct MissionDescription* description = tables_ ? tables_->Mission(type) : nullptr;
    if (!description || description->category < 0 || description->category >= kCategories) return 0;
    return description->category;
}

int SideManager::MissionWave(int type) const {
    const struct MissionDescription* description = tables_ ? tables_->Mission(type) : nullptr;
    return description ? description->wave : 0;
}

// Step runs first, while the squadrons still exist, so that their flight lists are emptied before
// they are deleted. The score and the forces are reset after it.
void SideManager::Clear() {
    players_ = 0;
    Step(manager_.Clock().Cycle(), false);
    for (Squadron* squadron : squadrons_) {
        if (!squadron) continue;
        // The base is told before the delete; otherwise it could go on holding a pointer to a
        // squadron that is gone.
        if (AirBase* base = squadron->GetAirBase()) base->RemoveSquadron(squadron);
        delete squadron;
    }
    squadrons_.Clear();
    playerSquadron_ = nullptr;
    totalAircraft_ = 0;
    nodesLost_ = 0;
    for (auto& row : percentage_) std::fill(std::begin(row), std::end(row), 0);
    reachedThreshold_ = 0;
    ResetScore();
    table_.ResetForces();
    replenishedCycle_ = -1;  // a new stock
}

// The lists only borrow their targets; createdTargets_ alone owns them. The borrowers are emptied
// and the theatre's flights detached before the targets are deleted. Targets that came in with
// loaded flights are not in createdTargets_, so they are not deleted here.
void SideManager::ClearTurnLists() {
    for (auto& list : candidates_) list.clear();
    for (auto& list : priorityTargets_) list.clear();
    for (auto& list : assignedTargets_) list.clear();
    std::fill(std::begin(playerTargets_), std::end(playerTargets_), nullptr);
    setAside_.clear();
    std::fill(std::begin(missionMix_), std::end(missionMix_), 0);
    // The targets go below: no flight the theatre still holds may keep one.
    // (The order's own pointers may name flights the theatre has let go.)
    for (int i = 0; !createdTargets_.empty() && i < theatre_.FlightCount(side_); ++i) {
        AirTaskingOrderElement* element = theatre_.FlightAt(side_, i);
        if (element && element->Target() &&
            std::find(createdTargets_.begin(), createdTargets_.end(), element->Target()) != createdTargets_.end())
            element->SetTarget(nullptr);
    }
    for (MissionTarget* target : createdTargets_) delete target;
    createdTargets_.clear();
}

// Starts the side's turn afresh. Planning is let go first, before the targets and flight lists it
// was working with are cleared. The cycle is used only for the battle groups, and not at all when
// they are skipped.
void SideManager::Step(int cycle, bool skipBattleGroups) {
    if (planning_) ReleasePlanning();
    flightScore_.Reset();
    ClearTurnLists();
    for (Squadron* squadron : squadrons_)
        if (squadron) squadron->ClearFlights();
    if (!skipBattleGroups) table_.ReplenishBattleGroups(cycle);
    // Drops the pointers only; the flights themselves belong to the theatre.
    ato_.Clear();
    placementOrder_.clear();
    for (auto& list : kills_) list.clear();
    targetValueDestroyed_ = 0;
    std::fill(std::begin(missionsPerCategory_), std::end(missionsPerCategory_), 0);
    playerCommitted_[0] = playerCommitted_[1] = 0;
    // ClearTurnLists may have deleted the target this points to, so it must not outlast the step.
    playerTarget_ = nullptr;
    playerFlight_ = nullptr;
    Replenish();
    // Counted from zero after Replenish, so the total matches the squadrons as that call leaves
    // them.
    totalAircraft_ = 0;
    for (Squadron* squadron : squadrons_)
        if (squadron) totalAircraft_ += squadron->NumAircraft();
}

// Divides the objective nodes this side holds by the objective nodes there are: 3 held of 4 gives
// 0.75. When it returns false, ratio is left untouched, so callers must test the result first.
bool SideManager::ObjectiveRatio(float* ratio) const {
    int total = 0, held = 0;
    for (int i = 0; i < theatre_.NodeCount(); ++i) {
        const Node* node = theatre_.NodeAt(i);
        if (!node || !(node->Flags() & Node::kObjective)) continue;
        ++total;
        if (node->Side() == side_) ++held;
    }
    debug("Objectives - Total: %d, Held: %d, threshold: %f\n", total, held, table_.objectiveThreshold);
    if (total == 0) return false;  // no objectives: no ratio to pass any test
    *ratio = static_cast<float>(held) / static_cast<float>(total);
    return true;
}

// Works in two modes. With allSidesReached it only decides victory by the ratio; without it the
// answer is false, but the threshold may be marked as reached and a landing tried.
bool SideManager::CheckObjectives(bool allSidesReached) {
    // The player's flight home: when it landed and how long it flew, in
    // seconds of the day, as the debriefing shows them.
    if (playerFlight_) {
        if (UIDebriefingData* debriefing = UIDebriefingData::Instance()) {
            const float start = static_cast<float>(manager_.Clock().CycleStart());
            // The game time is in seconds and the flight's start in milliseconds, both counted
            // from the cycle's start. With a cycle starting at 21600, 5400 game seconds and a
            // start at 600000, landing is 27000, take-off 22200 and the flight lasts 4800 seconds.
            const int landing = static_cast<int>(start + static_cast<float>(gameSeconds_) * 1000.0f * 0.001f);
            const int takeoff = static_cast<int>(start + static_cast<float>(playerFlight_->StartTime()) * 0.001f);
            debriefing->SetLandingTime(landing);
            debriefing->SetFlightTime(landing - takeoff);
        }
    }
    float ratio = 0.0f;
    bool hasRatio = ObjectiveRatio(&ratio);
    // The ratio must exceed the threshold: at 0.5, holding 2 of 4 objectives is not enough and 3
    // of 4 is. The mark then stays through later steps until Clear, even if objectives are lost
    // again.
    if (hasRatio && ratio > table_.objectiveThreshold) {
        debug("Objectives - threshold reached\n");
        reachedThreshold_ = 1;
    }
    if (allSidesReached) {
        debug("Checking Objectives - ratio %f, victory at %f\n", ratio, table_.victoryRatio);
        // Here equality is enough. Without objectives the ratio is still 0, which would meet a
        // victory ratio of 0, so hasRatio must be tested too.
        if (hasRatio && ratio >= table_.victoryRatio) {
            debug("Sufficent objectives gained, we win!!\n");
            return true;
        }
        return false;
    }
    // A side with no node left inside the campaign boundary and the threshold not yet reached may
    // try to get back by sea.
    bool holdsInside = false;
    for (int i = 0; i < theatre_.NodeCount() && !holdsInside; ++i) {
        const Node* node = theatre_.NodeAt(i);
        holdsInside = node && node->Side() == side_ && theatre_.InsideCampaignBoundary(node->Position());
    }
    if (!holdsInside && !reachedThreshold_) {
        TryLanding();
        // Measured again because the landing may have changed who holds the nodes.
        if (ObjectiveRatio(&ratio) && ratio > table_.objectiveThreshold) {
            debug("Objectives - threshold reached\n");
            reachedThreshold_ = 1;
        }
    }
    return false;
}

// Lands with the first battle group that both sits in a level 2 zone and steers for level 2, then
// returns, so one call makes at most one landing. A group still on its way, at level 1 with target
// 2, is passed over.
void SideManager::TryLanding() {
    // A group's state is the level of the sea zone it sits in (0 outside
    // any), its target the level its movement mode steers for; the landing
    // zone's sea zones are of level 2.
    constexpr int kLandingState = 2;
    debug("Side %d: checking for landing\n", side_);
    for (int i = 0; i < table_.NumBattleGroups(); ++i) {
        const StdBattleGroup* group = table_.BattleGroupAt(i);
        if (!group) continue;
        const int current = group->seaZone >= 0 ? group->zoneLevel : 0;
        const int target = group->sideData17[0];
        debug("Battle Group %s: current %d, target %d, landing %d\n", group->Name(), current, target, kLandingState);
        if (current != kLandingState || target != kLandingState) continue;
        debug(" - transports in landing zone, attempting landing\n");
        // Both sides' scores go back to their tables' initial values before the troops land.
        ResetScore();
        if (opponent_) opponent_->ResetScore();
        theatre_.LandTroops(side_);
        return;
    }
}

// The mean of the enemy's ground and aircraft skill, rounded down: 3 and 4 give 3. Without mission
// settings it is 0, which DrawIntelligenceLevel turns into full intelligence.
int SideManager::EnemySkillLevel() const {
    const MissionSettings* mission = PlayerMissionSettings();
    const int enemy = OppositeSide(side_);
    if (!mission) return 0;
    return (mission->GroundForcesSkillLevel(enemy) + mission->AircraftSkillLevel(enemy)) / 2;
}

// A more skilled enemy means a lower level: skill 3 gives 80 plus the draw. Skill 0 takes no
// number from the campaign's seed while other values take one, so adding or dropping a draw shifts
// the random numbers that follow. The level is stored as well as returned.
int SideManager::DrawIntelligenceLevel(int enemySkill) {
    static constexpr int kBySkill[] = {100, 90, 85, 80, 75, 70};
    RandSeed& seed = manager_.Seed();
    if (enemySkill == 0) return intelligence_ = 100;
    if (enemySkill >= 1 && enemySkill <= 5) return intelligence_ = kBySkill[enemySkill] + seed.Random(10);
    debug("ERROR: Unknown enemy skill level %d, assuming maximum intelligence\n", enemySkill);
    return intelligence_ = 100 + seed.Random(10);
}

// A null opponent keeps the one already set. The loaded flag serves once: the first planning after
// a load uses the saved level, later ones draw again. The level must be settled before the planner
// is called, since it is passed on.
void SideManager::InitialisePlanning(SideManager* opponent) {
    if (opponent) opponent_ = opponent;
    // A loaded side keeps the level it was saved with; the seed stays
    // where the save left it.
    if (loadedIntelligence_)
        loadedIntelligence_ = false;
    else
        DrawIntelligenceLevel(EnemySkillLevel());
    planner_->InitialisePlanning(side_, intelligence_);
    planning_ = true;
}

// The flag pairs each release with an earlier InitialisePlanning, so repeated calls, as from Step
// and then the destructor, reach the planner once.
void SideManager::ReleasePlanning() {
    if (!planning_) return;
    planner_->ReleasePlanning(side_);
    planning_ = false;
}

void SideManager::AfterTakeoff() {
    if (playerSquadron_) CountSorties(*playerSquadron_);
    ReleasePlanning();
}

// The theatre comes first because it may refuse the flight. On false the order is unchanged and
// the element is still the caller's to delete.
bool SideManager::AddMission(AirTaskingOrderElement* element) {
    if (!element) return false;
    if (!theatre_.AddFlight(element, true, side_)) return false;
    ato_.Append(element);
    return true;
}

// The target is copied at this moment. If the flight's target changes later, this must be called
// again, or playerTarget_ keeps the old one. Null clears both.
void SideManager::SetPlayerFlight(AirTaskingOrderElement* flight) {
    playerFlight_ = flight;
    playerTarget_ = flight ? flight->Target() : nullptr;
}

// ---- save and load ----

void SideManager::SaveState(Fieldbook& file) const {
    file.OpenScope(g_sideScope);
    file.PutTag(8);
    file.PutByte(static_cast<uint8_t>(side_));
    file.PutTag(11);
    file.PutInt32(score_);
    file.PutTag(13);
    // The counter is stored in 16 bits, so a value above 65535 would not come back whole.
    file.PutUInt16(static_cast<uint16_t>(nodesLost_));
    file.PutTag(16);
    file.PutByte(static_cast<uint8_t>(intelligence_));
    for (int i = 0; i < theatre_.PlacedGroupCount(side_); ++i)
        if (const PlacedGroup* group = theatre_.PlacedGroupAt(side_, i)) {
            file.PutTag(19);
            group->SaveByType(file);
        }
    const auto& stock = table_.stock.records;
    // Each stock record carries its index, and loading fills records that already exist, so the
    // table must have its stock laid out before a load.
    for (size_t i = 0; i < stock.size(); ++i) {
        file.PutTag(14);
        file.StartList();
        file.PutUInt16(static_cast<uint16_t>(i));
        file.PutUInt16(stock[i].total);
        file.PutUInt16(stock[i].used);
        file.PutUInt16(stock[i].referenceTotal);
        file.EndList();
    }
    // A tag without a value: its presence alone sets the mark on loading.
    if (reachedThreshold_) file.PutTag(21);
    file.CloseScope();
}

// The order of the tags matters. LoadTag resolves the player squadron and the player flight as it
// meets them, so the squadrons and flights must be written before the tags that refer to them.
void SideManager::SaveForces(Fieldbook& file, bool playerSide) const {
    file.OpenScope(g_sideScope);
    // Shares whose low byte is 0 are left out, and loading leaves such a category as it was.
    for (int c = 0; c < kCategories; ++c)
        if (percentage_[0][c] & 0xFF) {
            file.PutTag(12);
            file.PutByte(static_cast<uint8_t>(c));
            file.PutByte(static_cast<uint8_t>(percentage_[0][c] & 0xFF));
        }
    for (const AirTaskingOrderElement* element : ato_)
        if (element) {
            file.PutTag(18);
            element->SaveByType(file);
        }
    for (const Squadron* squadron : squadrons_)
        if (squadron) {
            file.PutTag(9);
            squadron->SaveWithinScope(file);
        }
    if (playerSquadron_) {
        // A player squadron missing from the list is written as kNoSquadron, which loading refuses
        // as out of range, so no wrong squadron is picked.
        uint16_t index = kNoSquadron;
        for (int i = 0; i < squadrons_.Count(); ++i)
            if (squadrons_[i] == playerSquadron_) index = static_cast<uint16_t>(i);
        file.PutTag(10);
        file.PutUInt16(index);
    }
    if (playerFlight_) {
        // The group number is what LoadTag hands to the theatre's FlightAt to find the flight
        // again.
        file.PutTag(17);
        file.PutUInt16(static_cast<uint16_t>(playerFlight_->Id().GroupNumber()));
    }
    if (playerSide && briefing_) {
        file.PutTag(15);
        briefing_->SaveWithinScope(file);
    }
    file.CloseScope();
}

// Sets the context that squadrons, flights and placed groups load with. It is held by the classes,
// not by this side, so sides load one after another, each closed by EndLoad before the next
// begins.
void SideManager::BeginLoad() {
    Squadron::BeginLoad(&theatre_, side_);
    AirTaskingOrderElement::BeginLoad(&theatre_);
    PlacedGroup::BeginLoad(side_);  // its groups' legions are this side's
}

void SideManager::EndLoad(SideManager* opponent) {
    Squadron::EndLoad();
    AirTaskingOrderElement::EndLoad();
    PlacedGroup::EndLoad();
    // Loaded flights mean the turn was already planned, so the planner is set up again now. With
    // an empty order nothing starts, and the opponent passed in is not stored either.
    if (ato_.Count() > 0) InitialisePlanning(opponent);
    // A level loaded without an order to plan stands for the next turn.
}

// The scope hands each tag to LoadTag with this side as the object, since a static callback has no
// side of its own.
bool SideManager::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(g_sideScope, this, LoadTag); }

void SideManager::LoadTag(void* object, Fieldbook& file, Tag& tag) {
    auto& self = *static_cast<SideManager*>(object);
    // The error count on entry. Cases that read plain values compare it after reading and keep the
    // old state if it has grown, so a damaged value is not stored.
    const uint64_t errors = file.ReadErrors();
    switch (tag.Number()) {
        // The byte is read to move past it and then dropped; the side number stays the one given
        // to the constructor.
        case 8: file.GetByte(); break;
        case 9: {
            auto* squadron = new Squadron();
            if (!squadron->LoadWithinScope(file)) {
                debug("ERROR: %s: side %d: a squadron tag without its record; it is skipped\n", file.FileName(),
                      self.side_);
                delete squadron;
                break;
            }
            // From here the side owns the squadron. The total is raised as squadrons arrive, since
            // loading does not go through the count in Step.
            self.squadrons_.Append(squadron);
            self.totalAircraft_ += squadron->NumAircraft();
            break;
        }
        case 10: {
            const int index = file.GetUInt16();
            if (file.ReadErrors() != errors) break;
            // Only squadrons read so far count: with three loaded, indexes 0 to 2 are accepted.
            if (index >= self.squadrons_.Count()) {
                debug("ERROR: %s: side %d: player squadron %d is not among its %d squadrons; it is skipped\n",
                      file.FileName(), self.side_, index, self.squadrons_.Count());
                break;
            }
            self.playerSquadron_ = self.squadrons_[index];
            break;
        }
        case 11: {
            const int32_t score = file.GetInt32();
            if (file.ReadErrors() == errors) self.score_ = score;
            break;
        }
        case 12: {
            const int category = file.GetByte();
            const int percentage = file.GetByte();
            if (file.ReadErrors() != errors) break;
            // A byte can hold up to 255 but the array has six entries, so 6 and above must be
            // refused before it is used as an index.
            if (category >= kCategories) {
                debug("ERROR: %s: side %d: mission category %d out of range; it is skipped\n", file.FileName(),
                      self.side_, category);
                break;
            }
            self.percentage_[0][category] = percentage;
            break;
        }
        case 13: {
            const int lost = file.GetUInt16();
            if (file.ReadErrors() == errors) self.nodesLost_ = static_cast<unsigned>(lost);
            break;
        }
        case 14: {
            if (!file.StartList()) break;
            // The whole list is read to its end before the index is judged, so a refused record
            // still leaves the file at the next tag.
            const int index = file.GetUInt16();
            const uint16_t total = file.GetUInt16();
            const uint16_t used = file.GetUInt16();
            const uint16_t reference = file.GetUInt16();
            file.ReadEndList();
            if (file.ReadErrors() != errors) break;
            auto& stock = self.table_.stock.records;
            if (index >= static_cast<int>(stock.size())) {
                debug("ERROR: %s: side %d: stock index %d beyond its %d records; it is skipped\n", file.FileName(),
                      self.side_, index, static_cast<int>(stock.size()));
                break;
            }
            stock[index].total = total;
            stock[index].used = used;
            stock[index].referenceTotal = reference;
            break;
        }
        case 15: {
            if (self.briefing_) {
                self.briefing_->LoadAndReselect(file);
            } else {
                Briefing none;  // read past, kept by nobody
                none.LoadAndReselect(file);
            }
            break;
        }
        case 16: {
            const int level = file.GetByte();
            if (file.ReadErrors() != errors) break;
            self.intelligence_ = level;
            // Tells InitialisePlanning to keep this level and draw nothing.
            self.loadedIntelligence_ = true;
            break;
        }
        case 17: {
            const int number = file.GetUInt16();
            if (file.ReadErrors() != errors) break;
            // The flight must already have been loaded and registered in the theatre.
            // SetPlayerFlight then takes the target from it as well.
            AirTaskingOrderElement* flight = self.theatre_.FlightAt(self.side_, number);
            if (!flight) {
                debug("ERROR: %s: side %d: player flight %d names no flight; it is skipped\n", file.FileName(),
                      self.side_, number);
                break;
            }
            self.SetPlayerFlight(flight);
            break;
        }
        case 18: {
            // The loader may return another kind of group. The cast sorts that out, and the delete
            // goes through the original pointer because element is null then.
            CampaignGroup* group = CampaignGroup::LoadByType(file);
            auto* element = dynamic_cast<AirTaskingOrderElement*>(group);
            if (!element) {
                debug("ERROR: %s: side %d: an ATO element that is not a flight; it is skipped\n", file.FileName(),
                      self.side_);
                delete group;
                break;
            }
            // Mission types run from 0 to 21; the check comes before the flight is registered, so
            // a refused one can simply be deleted.
            if (element->Mission() < 0 || element->Mission() >= kMissionTypes) {
                debug("ERROR: %s: side %d: flight %d has mission type %d, beyond %d; it is skipped\n",
                      file.FileName(), self.side_, element->Id().GroupNumber(), element->Mission(),
                      kMissionTypes - 1);
                delete element;
                break;
            }
            // Stored ids stand; a second flight under a taken id is refused.
            if (!self.theatre_.AddFlight(element, false, self.side_)) {
                debug("ERROR: %s: side %d: flight %d is stored twice or out of range; it is skipped\n",
                      file.FileName(), self.side_, element->Id().GroupNumber());
                delete element;
                break;
            }
            // Appended only once the theatre has accepted the flight, so the order never names one
            // that was deleted as a duplicate.
            self.ato_.Append(element);
            if (MissionTarget* target = element->Target()) {
                // Puts the flight's target back in the priority list of its mission type. The list
                // only borrows it.
                self.priorityTargets_[Clamp(element->Mission())].push_back(target);
            }
            break;
        }
        case 19: {
            CampaignGroup* group = CampaignGroup::LoadByType(file);
            auto* placed = dynamic_cast<PlacedGroup*>(group);
            // One delete serves both failures: a group of the wrong type, and a placed group the
            // theatre refused and so did not take over.
            if (!placed || !self.theatre_.AddPlacedGroup(placed, false, self.side_)) {
                debug("ERROR: %s: side %d: a placed group that is not one, or stored twice; it is skipped\n",
                      file.FileName(), self.side_);
                delete group;
            }
            break;
        }
        case 20: self.LoadBattleGroup(file); break;
        case 21: self.reachedThreshold_ = 1; break;
        default: file.UnhandledTag(tag, "Campaign Side Manager"); break;
    }
}

// Only reads the side. The placed groups are counted by the theatre, the missions by the side's
// own order, and squadrons without a base are still listed.
void SideManager::LogSummary() const {
    debug("STATUS: Side %d: %d squadrons, %d aircraft, score %d, intelligence %d\n", side_, squadrons_.Count(),
          totalAircraft_, score_, intelligence_);
    for (const Squadron* squadron : squadrons_) {
        if (!squadron) continue;
        const AirBase* base = squadron->GetAirBase();
        debug("STATUS: Side %d:   %s: %d x %s, %s%s\n", side_, squadron->Name(), squadron->NumAircraft(),
              types_.Name(squadron->AircraftType()).c_str(), base ? "based at " : "not based",
              base ? base->Name() : "");
    }
    if (playerSquadron_) {
        const AirBase* base = playerSquadron_->GetAirBase();
        debug("STATUS: Side %d: player's squadron at %s\n", side_, base ? base->Name() : "no base");
    } else {
        debug("STATUS: Side %d: no player's squadron\n", side_);
    }
    debug("STATUS: Side %d: %d placed groups, %d missions planned\n", side_, theatre_.SideCensus(side_).placed,
          ato_.Count());
}
