// What a side lost and destroyed in a flight, and the score it makes of it.
#include <algorithm>
#include <cstdlib>

#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "uidata/uidata.h"
#include "world/strike.h"

namespace {

// Keeps the books of a flight's losses and kills and turns them into the side's score and the
// player's debriefing. PreparePlayerScore resets the flight score and sets what the flight is
// measured against; RecordDestruction then sorts events into three lists: kills by the player's
// aircraft type in kills_[0], the side's other kills in kills_[1], own losses in kills_[2].
// ScoreTurn reads those lists, credits nodes near the kills, carries over part of the old score
// and fills the assessment. RepairAirBases stands apart and spends the turn's repair points.
constexpr int kFlightGroup = 1;
constexpr int kShortFlightSeconds = 120;
constexpr int kGroundEscort = 11;  // the escort against ground threats
constexpr int kScoredSeaPatrol = 15;

// Anything but sides 1, 2 and 4 gives 7, the value RecordDestruction takes to mean that the
// killer's side has to come from the aggressor.
int OppositeOf(int side) {
    if (side == 1) return 2;
    if (side == 2) return 1;
    if (side == 4) return 4;
    return 7;
}

// 0xFFFF marks a missing type throughout the kill records, so code that reads them tests for it
// before comparing types.
uint16_t TypeOrNone(int16_t type) { return type < 0 ? 0xFFFF : static_cast<uint16_t>(type); }

// One value for the whole process, shared by both sides. It is read from the environment on first
// use, and again only when ReadPlayerPoints is called.
int g_playerPoints = 0;
bool g_playerPointsRead = false;

}  // namespace

KillRecord KillRecord::FromType(uint16_t type) {
    KillRecord record;
    record.victimType = type;
    record.victimSide = 0;
    record.killerSide = 0;
    return record;
}

// A loss with no aggressor is put down to the opponent of the victim's side. The position is
// stored as raw fixed-point numbers, which CreditNodes turns back into a position.
KillRecord KillRecord::FromEvent(const DestructionRecord& event) {
    KillRecord record;
    record.victimType = TypeOrNone(event.victimType);
    record.killerType = TypeOrNone(event.aggressorType);
    record.weaponType = TypeOrNone(event.weaponType);
    record.victimSide = static_cast<uint8_t>(event.victim.Side());
    record.killerSide = static_cast<uint8_t>(event.aggressor.IsNull() ? OppositeOf(event.victim.Side())
                                                                      : event.aggressor.Side());
    record.position[0] = event.position.x.Raw();
    record.position[1] = event.position.y.Raw();
    record.position[2] = event.position.z.Raw();
    return record;
}

int SideManager::PlayerPoints() {
    if (!g_playerPointsRead) ReadPlayerPoints();
    return g_playerPoints;
}

void SideManager::ReadPlayerPoints() {
    const char* value = std::getenv("VEXPLAYERPOINTS");
    g_playerPoints = value ? std::atoi(value) : 0;
    g_playerPointsRead = true;
}

AirTaskingOrderElement* SideManager::FlightOf(WOID id) const {
    if (id.IsNull() || id.GroupType() != kFlightGroup) return nullptr;
    return theatre_.FindFlight(id);
}

// The check for a player flight matters: FlightOf returns null for an aggressor that is not a
// flight, and that null would otherwise equal a missing player flight.
bool SideManager::PlayerFlightMadeKill(const DestructionRecord& event) const {
    return playerFlight_ && FlightOf(event.aggressor) == playerFlight_;
}

// One event can count twice for a side: when its own unit falls to its own fire, it is both a loss
// and a kill. The value destroyed at the player's target grows only for kills by the player's
// flight, and ScoreTurn later measures it against the target's points.
void SideManager::RecordDestruction(const DestructionRecord& event) {
    const bool byPlayerFlight = PlayerFlightMadeKill(event);
    if (event.aggressor.GroupType() == kFlightGroup) CreditPilotKill(event.aggressor, TypeOrNone(event.victimType));
    if (event.victim.GroupType() == kFlightGroup) RecordPilotLoss(event);
    const int victimSide = event.victim.Side();
    if (playerTarget_ && byPlayerFlight && playerTarget_->Matches(event.victim))
        targetValueDestroyed_ += types_.Value(TypeOrNone(event.victimType));
    if (victimSide == side_) RecordOwnLoss(event);
    const bool ours = event.killerSide == 7 ? !event.aggressor.IsNull() && event.aggressor.Side() == side_
                                            : event.killerSide == side_;
    if (ours) RecordSideKill(event);
}

// Takes the aircraft from the stock and from its squadron, so the two counts stay in step, and
// marks losses the player has to answer for: those of the player's own flight and of the flight it
// escorts.
void SideManager::RecordOwnLoss(const DestructionRecord& event) {
    LoseStock(TypeOrNone(event.victimType), 1);
    KillRecord record = KillRecord::FromEvent(event);
    if (AirTaskingOrderElement* flight = FlightOf(event.victim)) {
        if (playerFlight_) {
            if (flight == playerFlight_) {
                record.flags |= KillRecord::kPlayerFlightLoss;
            } else if (StrikePackage* package = playerFlight_->GetStrikePackage()) {
                // Slots 1 and 2 of a package are its escorts and slot 0 the flight they protect.
                // The victim counts as an escortee only when the player sits in an escort slot and
                // the lead was hit.
                const bool escorting = theatre_.FindFlight(*package->Element(1)) == playerFlight_ ||
                                       theatre_.FindFlight(*package->Element(2)) == playerFlight_;
                if (escorting && theatre_.FindFlight(*package->Element(0)) == flight)
                    record.flags |= KillRecord::kEscortee;
            }
        }
        if (Squadron* squadron = flight->GetSquadron()) squadron->LoseAircraft(1);
    }
    kills_[2].push_back(record);
    // A loss to our own side's hand is also our side's kill; the caller
    // records it once through the killing side.
}

void SideManager::RecordSideKill(const DestructionRecord& event) {
    KillRecord record = KillRecord::FromEvent(event);
    if (PlayerFlightMadeKill(event)) record.flags |= KillRecord::kByPlayerFlight;
    // The list is chosen by aircraft type, not by who flew: a wingmate flight of the same type
    // also lands in kills_[0]. The flag set above is what singles out the player's own flight.
    const bool playerType = record.killerType != 0xFFFF && record.killerType == PlayerAircraftType();
    kills_[playerType ? 0 : 1].push_back(record);
}

void SideManager::RecordBulkLoss(uint16_t type, int count) {
    kills_[1].push_back(KillRecord::FromType(type));
    LoseStock(type, count);
}

void SideManager::LoseStock(int type, int count) {
    // The stock lists the player's aircraft under the squadron's type, so the flown type is
    // exchanged before the lookup.
    if (type == PlayerAircraftType()) type = PlayerSquadronAircraftType();
    ObjectAvailability* record = table_.stock.Find(type);
    if (!record || (types_.Category(type) & ~SideTypes::kAircraftCategory) != 0) return;
    // The total is unsigned 16 bits, so losing 5 of 3 would wrap round to 65534; it stops at 0
    // instead.
    if (record->total < count) {
        debug("ERROR: lost more %s's than were available!\n", types_.Name(type).c_str());
        record->total = 0;
    } else {
        record->total = static_cast<uint16_t>(record->total - count);
    }
}

// Raises the persistence of the opponent's nodes near a kill, the reach being half the victim's
// value. A victim worth 100 with three nodes within 50 gives each 100 / 3 = 33. The early return
// also keeps a count of zero out of the division.
void SideManager::CreditNodes(const KillRecord& record) {
    const int value = types_.Value(record.victimType);
    const WOPosition at(Fint::FromRaw(record.position[0]), Fint::FromRaw(record.position[1]),
                        Fint::FromRaw(record.position[2]));
    BlockList<Node*, 50> nodes = theatre_.NodesWithinRange(value / 2, at, OppositeOf(side_));
    if (nodes.Count() == 0) return;
    for (Node* node : nodes) node->SetPersistence(node->Persistence() + value / nodes.Count());
}

// Scores in a fixed order: nodes gained, flagged losses, kills, the target, the bonus, the escort
// result, then the random spread and the carried score. Nodes lost are stored but do not enter the
// score here. The result is never below 1; a shortfall goes to the opponent.
int SideManager::ScoreTurn(int gained, int lost, SideManager& opponent, int pointsPerNode, int costFactor,
                           int spread) {
    RecordSquadronFlightHours();
    const int c = costFactor;
    const int targetPoints = playerTarget_ ? playerTarget_->CalculatePoints() : 0;
    int remaining = targetPoints - targetValueDestroyed_;
    nodesLost_ = static_cast<unsigned>(lost);
    int score = gained * pointsPerNode;
    int playerKills = 0;
    const int playerMission = playerFlight_ ? playerFlight_->Mission() : 0;
    int escorteeLosses = 0;
    for (const KillRecord& record : kills_[2]) {
        // Other losses of the side cost nothing in this score.
        if (!(record.flags & (KillRecord::kPlayerFlightLoss | KillRecord::kEscortee))) continue;
        const int v = types_.Value(record.victimType);
        // A ground escort answers for losses to ground fire only.
        const bool toGround = record.killerType == 0xFFFF || (types_.Flags(record.killerType).CategoryBits() &
                                                              ~WOFlags::kGroundForce) == 0;
        if (record.flags & KillRecord::kPlayerFlightLoss)
            flightScore_.playerFlightLosses += v;
        else if (playerMission != kGroundEscort || toGround)
            escorteeLosses += v;
        score -= v * c;
    }
    flightScore_.escortedFlightLosses += escorteeLosses;
    // Kills by other aircraft types count at plain value, without the cost factor. Friendly fire
    // here leaves the score alone and is noted only against the player's flight.
    for (const KillRecord& record : kills_[1]) {
        const int v = types_.Value(record.victimType);
        if (record.victimSide == side_) {
            if (record.flags & KillRecord::kByPlayerFlight) flightScore_.friendlyFire += v;
            continue;
        }
        if (record.flags & KillRecord::kByPlayerFlight) {
            flightScore_.destroyed += v;
            playerKills += v;
        }
        score += v;
        CreditNodes(record);
    }
    // Kills by the player's type weigh more: an enemy brings its value times the cost factor, and
    // a friendly victim takes its plain value off the score.
    for (const KillRecord& record : kills_[0]) {
        const int v = types_.Value(record.victimType);
        if (record.victimSide == side_) {
            flightScore_.friendlyFire += v;
            score -= v;
        } else {
            flightScore_.destroyed += v;
            playerKills += v;
            score += v * c;
            CreditNodes(record);
        }
    }
    targetResult_ = playerKills;
    if (playerSquadron_ && playerTarget_) {
        const int mission = playerFlight_ ? playerFlight_->Mission() : 0;
        const SeaTarget* sea = playerTarget_->AsSeaTarget();
        const StdBattleGroup* group = sea ? sea->BattleGroup() : nullptr;
        if (mission == kScoredSeaPatrol) {
            // A patrol's result is the worth of the group it found.
            if (group && side_ >= 0 && side_ < StdBattleGroup::kSides && group->seenBy[side_]) {
                targetResult_ = 0;
                for (int m = 0; m < group->NumMembers(); ++m) targetResult_ += types_.Value(group->MemberType(m));
                remaining = 0;
            }
        } else if (mission != kFighterEscort) {
            // The result is capped by what the flight itself destroyed, and by the value destroyed
            // at the target, which is targetPoints - remaining.
            targetResult_ = std::min(targetPoints - remaining, playerKills);
        }
        remaining = std::max(remaining, 0);
        // A flight of 120 seconds or less counts as having done nothing to the target.
        if (playerFlightSeconds_ <= kShortFlightSeconds) remaining = targetPoints;
        // Less than a quarter of the target destroyed costs the gap up to half of it. For a target
        // of 400 with 60 destroyed, the penalty is (200 - 60) times the cost factor.
        if (remaining > targetPoints / 2 && targetPoints - remaining < targetPoints / 4)
            score -= (targetPoints / 2 - (targetPoints - remaining)) * c;
    }
    const int bonus = PlayerPoints() * c;
    if (bonus > 0 && playerSquadron_) score += bonus;
    // An escort scores what it brought home of the flight it escorted.
    if (playerMission == kFighterEscort || playerMission == kGroundEscort) {
        // playerMission is 0 without a player flight, so this use of the pointer relies on neither
        // escort type being 0.
        StrikePackage* package = playerFlight_->GetStrikePackage();
        const WOID* leadId = package ? package->Element(0) : nullptr;
        const AirTaskingOrderElement* lead = leadId ? theatre_.FindFlight(*leadId) : nullptr;
        if (lead && lead != playerFlight_) {
            const int escorted = types_.Value(lead->AircraftType()) * lead->Assigned();
            const int landed = playerFlightSeconds_ > kShortFlightSeconds ? escorted - escorteeLosses : 0;
            // Four aircraft worth 50 each make 200. With one lost, 150 came home and is added;
            // with three lost, 50 is under half, and the missing 150 is taken off. Both are
            // multiplied by the cost factor.
            if (landed < escorted / 2)
                score -= (escorted - landed) * c;
            else
                score += landed * c;
        }
    }
    flightScore_.targetDestroyed = targetResult_;
    // The number is drawn even when the spread is 0, so the seed moves on by the same step either
    // way. With a spread of 10 a draw of 25 gives 25 % 20 - 10 = -5 percent, turning 1000 into
    // 950.
    const int r = manager_.Seed().Next();
    if (spread > 0) score += ((r % (2 * spread)) - spread) * score / 100;
    FillDamageAssessment();
    // Two thirds of the old score carry over, rounded down by the division: 100 gives 66. A result
    // of -40 leaves this side with 1 and hands the opponent 40.
    int result = score + 2 * (score_ / 3);
    if (result <= 0) {
        opponent.score_ -= result;
        result = 1;
    }
    score_ = result;
    if (playerFlight_)
        if (UIDebriefingData* debriefing = UIDebriefingData::Instance())
            debriefing->SetEscorteeFlightsSurvivalPercentage(flightScore_.EscortSurvival());
    return result;
}

// Has to run while the player's flight is assigned, since its strength and that of the escorted
// flight are the yardsticks for the later score. Without a player flight the score simply stays
// reset.
void SideManager::PreparePlayerScore() {
    flightScore_.Reset();
    if (!playerFlight_) return;
    const int aircraftValue = types_.Value(playerFlight_->AircraftType());
    const int assigned = playerFlight_->Assigned();
    flightScore_.missionType = playerFlight_->Mission();
    flightScore_.playerFlightValue = assigned * aircraftValue;
    // A flight sent against aircraft is to destroy about its own worth.
    flightScore_.pointsToDestroy = !playerTarget_ || playerTarget_->AsAirTarget()
                                       ? aircraftValue * (assigned + 3) / 2
                                       : playerTarget_->CalculatePoints() / 2;
    flightScore_.takeoffValue = TimeOnTarget(*playerFlight_);
    const int mission = flightScore_.missionType;
    if (mission == kFighterEscort || mission == kGroundEscort) {
        StrikePackage* package = playerFlight_->GetStrikePackage();
        const WOID* leadId = package ? package->Element(0) : nullptr;
        const AirTaskingOrderElement* lead = leadId ? theatre_.FindFlight(*leadId) : nullptr;
        if (lead && lead != playerFlight_)
            flightScore_.escortedFlightValue = lead->Assigned() * types_.Value(lead->AircraftType());
    }
}

void SideManager::FillDamageAssessment() {
    // Only the side that flew the player's mission has results to show; the
    // other side must not overwrite them with its empty record.
    if (!playerFlight_) return;
    flightScore_.SetFlightTime(playerFlightSeconds_);
    if (const SeaTarget* sea = playerTarget_ ? playerTarget_->AsSeaTarget() : nullptr; sea && sea->BattleGroup() && sea->BattleGroup()->seenBy[side_])
        flightScore_.playerSawTarget = 1;
    const float assessment = flightScore_.BattleDamageAssessment();
    const float effectiveness = flightScore_.Effectiveness();
    const float destroyed = flightScore_.TargetDestruction();
    if (UIDebriefingData* debriefing = UIDebriefingData::Instance()) {
        // The percentages are cut to whole numbers, not rounded: 49.9 shows as 49.
        debriefing->SetBattleDamageAssessment(static_cast<int>(assessment));
        debriefing->SetMissionEffectiveness(static_cast<int>(effectiveness));
        debriefing->SetPercentageOfTargetDestroyed(static_cast<int>(destroyed));
    }
}

// Spends the turn's points in list order, then sees to it that the side has at least one undamaged
// base on the map if it has any there, since PlaceSquadron takes no damaged base.
void SideManager::RepairAirBases(const std::vector<AirBase*>& bases) {
    int budget = table_.repairPointsPerTurn;
    const int cap = table_.repairPointsPerBase;
    bool repaired = false;
    AirBase* worst = nullptr;
    for (AirBase* base : bases) {
        if (!base) continue;
        const int damage = base->Damage();
        if (damage > 0) {
            // With 100 points, a cap of 40 and damages of 60, 30 and 50, the bases get 40, 30 and
            // 30.
            const int m = std::min({damage, budget, cap});
            if (m > 0) {
                base->Repair(m);
                budget -= m;
            }
        }
        if (base->Basing() == AirBase::kOffMap) continue;
        if (base->Damage() == 0) {
            // This also holds for a base that had no damage to begin with; off-map bases were
            // passed over above and do not count.
            repaired = true;
        } else if (!worst || base->Damage() < worst->Damage()) {
            // Despite its name, this holds the least damaged base, the one that takes the least
            // work to put right.
            worst = base;
        }
    }
    // This last repair is complete and is not charged to the budget.
    if (!repaired && worst) worst->Repair(worst->Damage());
}
