// What the campaign manager hands the front end between flights: the
// briefing data singletons and the planning map's data.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "campaign/brief.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "campaign/sideplan.h"
#include "outside/tessel/tessel.h"
#include "theatre/airbase.h"
#include "theatre/gndgroup.h"
#include "theatre/ato.h"
#include "theatre/tactsea.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "uidata/uidata.h"

namespace {

// Compared with the whole category by ==, not tested as bits, so a type whose category is 0x05
// counts as neither.
constexpr int kAircraftOnly = 0x01, kOrdnanceOnly = 0x04;

// Drops the low eight bits of the raw value, so the fraction is cut and not rounded: raw 2560 and
// raw 2815 both give 10.
int Metres(Fint value) { return value.Raw() >> 8; }
constexpr int kRadarCategory = 0x10, kRadarSubCategory = 0x80;

}  // namespace

// Copies the clock, weather, stock, front and base state into the front end's singletons. Nothing
// is written unless all three main ones exist. A missing side, squadron, theatre or request is
// allowed and only leaves out, or sets to a neutral value, what depends on it.
void CampaignManager::FillBriefingData() {
    UICommonData* common = UICommonData::Instance();
    UIBriefingData* briefing = UIBriefingData::Instance();
    UICampaignBriefingData* report = UICampaignBriefingData::Instance();
    if (!common || !briefing || !report) return;
    // Each fill tells the turn afresh: hot nodes and replacements of an
    // earlier one do not pile up.
    report->ResetMission();
    common->SetTime({clock_.Day(), clock_.Cycle(), static_cast<int32_t>(clock_.CycleStart())});
    UIMetReading weather;
    weather.groundWindSpeed = weather_.windSpeed;
    weather.groundWindDirection = weather_.windDirection;
    weather.visibility = weather_.visibility;
    weather.cloudCover = weather_.cloudCover;
    weather.cloudAltitude = weather_.cloudAltitude;
    briefing->SetMetData(weather);

    const SideManager* side = sides_ ? sides_->SideAt(playerSide_) : nullptr;
    const Squadron* squadron = side ? side->PlayerSquadron() : nullptr;
    // The soonest ordnance; none: the largest int.
    int ordnanceDays = INT_MAX;
    const int cycle = clock_.Cycle();
    // In cycles 0 and 1 the stock is not looked at, so no replacements are recorded and the
    // ordnance stays at none.
    if (side && cycle >= 2) {
        const SideTypes& types = side->Types();
        for (const ObjectAvailability& entry : side->Plan().stock.records) {
            const int type = entry.type;
            // Only a rise above the reference total is reported: a total of 12 against 8 records 4
            // more, and an equal or lower total records nothing.
            if (entry.total > entry.referenceTotal) {
                const int more = entry.total - entry.referenceTotal;
                if (types.Category(type) == kAircraftOnly) {
                    report->RecordAircraftReplacements(static_cast<unsigned short>(type), more);
                } else if (types.Category(type) == kOrdnanceOnly) {
                    report->RecordOrdnanceReplacements(static_cast<unsigned short>(type), more);
                    // None to come stays none, not one past the largest int.
                    const int turns = entry.TurnsToNextReplenish(cycle);
                    // The soonest delivery over all ordnance records is kept: types due in 3 turns
                    // and in 1 turn give 4 and 2, so 2 is reported.
                    ordnanceDays = std::min(ordnanceDays, turns == ObjectAvailability::kNever ? turns : turns + 1);
                }
            }
            // Stands apart from the test above, so the player's aircraft type is reported even
            // when its total has not risen.
            if (squadron && type == side->PlayerSquadronAircraftType()) {
                // Replacements are capped by the free places: a squadron size of 18 with 15
                // aircraft leaves room for 3, so 5 replacements are told as 3. A squadron over its
                // size has room 0, never a negative number.
                const int room = std::max(0, entry.squadronSize - squadron->NumAircraft());
                report->SetNextExpectedPlayerSquadronReplacements(std::min<int>(entry.replacements, room));
                report->SetDaysUntilPlayerSquadronReplacements(entry.TurnsToNextReplenish(cycle));
            }
        }
    }
    report->SetDaysUntilOrdnanceArrive(ordnanceDays);
    // The theatre and request are tested in the loop's condition, so without either no hot node is
    // added.
    for (int code = 0; theatre_ && request_ && code < 8; ++code) {
        if (!request_->UseSide(code)) continue;
        // Code 1 reads the front nodes of side 1 and any other code in use reads those of side 2,
        // but each node is filed under the code itself.
        for (const Node* node : theatre_->FrontNodes(code == 1 ? 1 : 2))
            if (node) report->AddHotNode(code, node->Name(), Metres(node->Position().x), Metres(node->Position().y));
    }
    // Moved: the squadron's base is not the one it flew from last.
    const Briefing* player = side ? side->PlayerBriefing() : nullptr;
    const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    // A negative previous base id means there is no earlier base to compare with, so that case is
    // told as not transferred.
    report->SetSquadronTransferred(player && base && player->PreviousAirBaseId() >= 0 &&
                                   base->Id() != player->PreviousAirBaseId());
    briefing->SetFACCallsign(nullptr);
    briefing->SetTime(daylight_.dawn, daylight_.sunrise, daylight_.sunset, daylight_.dusk);
    // Unlike the three singletons tested at the top, this one may be absent without stopping the
    // fill.
    if (UIDebriefingData* debriefing = UIDebriefingData::Instance())
        debriefing->SetPlayerSide(static_cast<unsigned char>(playerSide_));
}

// Rebuilds the planning map's data from the theatre and then from each side. The reset comes
// before the theatre test, so without a theatre the map ends up empty instead of keeping the last
// mission's marks.
void CampaignManager::FillMissionPlanningData() {
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (!planning) return;
    planning->ResetMission();
    if (!theatre_) return;
    // Only the variable's presence counts, so a value of 0 switches this on too. It shows all
    // nodes, and the active sea zones, where the normal branch shows only active nodes flagged as
    // objectives.
    if (std::getenv("SHOWALLZONES")) {
        for (int i = 0; i < theatre_->NodeCount(); ++i)
            if (const Node* node = theatre_->NodeAt(i))
                planning->AddObjective(node->Name(), Metres(node->Position().x), Metres(node->Position().y),
                                       node->Side());
        for (const TactSeaZone* zone : theatre_->ActiveSeaZones())
            if (zone)
                planning->AddObjective(zone->Name(), Metres(zone->Position().x), Metres(zone->Position().y),
                                       zone->Side());
    } else {
        for (const Node* node : theatre_->ActiveNodes())
            if (node && node->HasFlag(Node::kObjective))
                planning->AddObjective(node->Name(), Metres(node->Position().x), Metres(node->Position().y),
                                       node->Side());
    }
    for (int i = 0; i < theatre_->AirBaseCount(); ++i) {
        const AirBase* base = theatre_->AirBaseAt(i);
        // A base off the map has no place to be drawn at, so it is left out.
        if (!base || base->Basing() == AirBase::kOffMap) continue;
        const WOPosition at = base->Position();
        planning->AddAirfield(base->Name(), Metres(at.x), Metres(at.y), base->Side());
    }
    // Each side's stations, the player's routes and the surface threats.
    for (int s = 1; sides_ && s <= 2; ++s)
        if (SideManager* side = sides_->SideAt(s)) side->FillMissionPlanningData();
    // A static group with a search radar is an early-warning site.
    const SideTypes& types = SideTypes::Database();
    for (int i = 0; i < theatre_->StaticGroupCount(); ++i) {
        const StaticGroup* group = theatre_->StaticGroupAt(i);
        // A null group ends this loop before its first step, because the test is part of the
        // condition.
        for (int m = 0; group && m < group->NumMembers(); ++m) {
            const int type = group->MemberType(m);
            // Category and subcategory must both match; a radar of another kind does not make the
            // group a site.
            if (types.Category(type) != kRadarCategory || types.Flags(type).SubCategory() != kRadarSubCategory) continue;
            const WOPosition at = group->Position();
            // The place is the group's but the range is that of the first matching member; the
            // break then keeps the group to one site, however many search radars it has.
            planning->AddEWR(Metres(at.x), Metres(at.y), types.SensorRange(type), group->Id().Side());
            break;
        }
    }
    for (int line = 0; line < theatre_->NumFebaLines(); ++line)
        for (int j = 0; j < theatre_->NumFebaPoints(line); ++j) {
            const WOPosition at = theatre_->FebaPoint(line, j);
            // Points go in by line and in their order along it, and the line number keeps one
            // line's points apart from the next one's.
            planning->AddFEBAPoint(Metres(at.x), Metres(at.y), line);
        }
}
