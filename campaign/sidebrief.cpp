// The player's flight and what the front end's briefing shows of the
// player squadron's missions.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "campaign/brief.h"
#include "campaign/camptabl.h"
#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "uidata/details.h"
#include "uidata/uidata.h"
#include "world/strike.h"
#include "world/waypoint.h"

namespace {

constexpr int kDefenceEscort = 11;  // the ground escort's mission type
constexpr int kEscortSummaryName = 5581, kEscortSummaryText = 5580;
// Slot in the strike package, counted from 0, that a ground escort must hold to get its own
// summary texts.
constexpr int kEscortSlot = 2;
constexpr const char* kNoEscort = "ERROR: NO ESCORT";
constexpr int kBaseFuel = 14400;  // lbs
constexpr const char* kRule = "----------------------------------------------------------------------\n";

// The buffer starts empty, so a load that writes nothing gives an empty string.
std::string BriefText(int id) {
    char text[101] = "";
    SystemSettings::WindowsLoadString(UINT(id), text, int(sizeof text));
    return text;
}

void LogClock(const char* label, int seconds) {
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -60 becomes 86340, logged as 23:59:00, and 90000 becomes 3600, logged as
    // 01:00:00. The raw seconds follow in brackets.
    const int day = ((seconds % 86400) + 86400) % 86400;
    debug("%s%02d:%02d:%02d (%d)\n", label, day / 3600, day / 60 % 60, day % 60, seconds);
}

}  // namespace

// A place in this list is the mission number that PreparePlayerFlight and FillMissionBriefingData
// take. Null flights are left out, so it can differ from the squadron's own flight index. The list
// is built anew on each call and is empty without a player squadron.
std::vector<AirTaskingOrderElement*> SideManager::PlayerMissions() const {
    std::vector<AirTaskingOrderElement*> missions;
    for (int i = 0; playerSquadron_ && i < playerSquadron_->NumFlights(); ++i)
        if (AirTaskingOrderElement* flight = playerSquadron_->FlightAt(i)) missions.push_back(flight);
    return missions;
}

// Gives an empty string when there are no tables or the type is unknown, so callers can log or
// show the result without a check of their own.
const char* SideManager::MissionText(int type, bool second) const {
    const struct MissionDescription* mission = tables_ ? tables_->Mission(type) : nullptr;
    if (!mission) return "";
    return second ? mission->description : mission->name;
}

int SideManager::TimeOnTarget(const AirTaskingOrderElement& flight) const {
    // The time of day the flight reaches its mission's target waypoint
    // (the take-off waypoint never counts); -1 for none.
    const struct MissionDescription* mission = tables_ ? tables_->Mission(flight.Mission()) : nullptr;
    const WayList& route = flight.Waypoints();
    // The first waypoint of the wanted type wins. The start time is scaled from milliseconds and
    // the other two terms are added as seconds: a start of 600000, a waypoint time of 900 and a
    // clock of 21600 give 23100, which is 06:25:00.
    for (int i = 1; mission && i < route.Count(); ++i)
        if (route[i].type == mission->targetWaypoint)
            return static_cast<int>(static_cast<float>(flight.StartTime()) * 0.001f +
                                    static_cast<float>(route[i].timeAtWaypoint) +
                                    static_cast<float>(manager_.Clock().Time()));
    return -1;
}

// The two front end objects are tested separately, since either may be absent. Without the
// briefing data this returns before the flights are counted, and the sortie and mission totals are
// left alone.
void SideManager::FillMissionSummaries() {
    if (!playerSquadron_) return;
    UICommonData* common = UICommonData::Instance();
    UIBriefingData* briefing = UIBriefingData::Instance();
    const AirBase* base = playerSquadron_->GetAirBase();
    if (common) {
        if (!base) debug("ERROR: No airbase!\n");
        common->SetPlayerSquadronAirbaseName(base ? base->Name() : "");
        common->SetNumPlayerSquadronAircraft(playerSquadron_->NumAircraft());
    }
    if (!briefing) return;
    const float wind = manager_.Weather().windSpeed + (base ? base->DeckSpeed() : 0.0f);
    briefing->WindOverDeck(static_cast<int>(wind));
    briefing->SetInteligenceReliability(intelligence_);
    // Cleared first, so a repeated call replaces the list instead of adding to it.
    briefing->ClearMissionSummary();
    int sorties = 0, missions = 0;
    for (AirTaskingOrderElement* flight : PlayerMissions()) {
        const StrikePackage* package = flight->GetStrikePackage();
        const AirTaskingOrderElement* lead = package ? PackageFlight(*package, 0) : nullptr;
        // Only a package without its lead is passed over. A flight with no package at all has a
        // null lead too, but still gets its summary.
        if (package && !lead) {
            // A lead removed before take-off: the flight is listed without a
            // summary rather than ending the program.
            debug("ERROR: No main flight for element %x\n", flight->Id().Word());
            continue;
        }
        // Handed to the briefing data at the end of this pass and not deleted here.
        auto* summary = new UIMissionSummary;
        summary->SetAircraftNumbers(flight->Assigned(), flight->Recommended());
        const StrikePackage* own = flight->GetStrikePackage();
        // The mission type alone is not enough: the flight must also sit in the escort slot of its
        // package. Otherwise the texts come from the mission table.
        if (flight->Mission() == kDefenceEscort && own && PackageFlight(*own, kEscortSlot) == flight)
            summary->SetMission(kDefenceEscort, BriefText(kEscortSummaryName).c_str(),
                                BriefText(kEscortSummaryText).c_str());
        else
            summary->SetMission(static_cast<unsigned char>(flight->Mission()), MissionText(flight->Mission(), false),
                                MissionText(flight->Mission(), true));
        summary->SetSuggestedFuel(briefing_ ? briefing_->SuggestedFuel(flight)
                                            : Briefing::SuggestedFuel(flight->Waypoints()));
        summary->SetTargetName(flight->Target() ? flight->Target()->Name() : "");
        // The lead escorts nobody, and a flight without a package has no lead, so in both cases
        // the field is not set.
        if (lead && lead != flight) summary->SetEscortedAircraft(types_.Name(lead->AircraftType()).c_str());
        briefing->AddMissionSummary(summary);
        sorties += flight->Assigned();
        ++missions;
    }
    if (common) {
        // The totals are passed as single bytes, so they are capped first; 300 would otherwise
        // wrap round to 44.
        common->SetPlayerSquadronSorties(static_cast<unsigned char>(std::min(sorties, 255)));
        common->SetPlayerSquadronMissions(static_cast<unsigned char>(std::min(missions, 255)));
    }
}

// The assigned number is a parameter and not read from the flight, so PreparePlayerFlight can pass
// 0 for a donor it has just emptied. Does nothing when there is no briefing data.
void SideManager::ShowSummaryAircraft(const AirTaskingOrderElement& flight, int assigned) {
    UIBriefingData* briefing = UIBriefingData::Instance();
    const std::vector<AirTaskingOrderElement*> missions = PlayerMissions();
    for (size_t i = 0; briefing && i < missions.size(); ++i)
        if (missions[i] == &flight)
            if (UIMissionSummary* summary = briefing->MissionSummary(int(i)))
                summary->SetAircraftNumbers(assigned, flight.Recommended());
}

// Makes one of the squadron's missions the player's and returns a copy of the flight, which the
// caller owns. The copy is taken after aircraft have been found for an empty flight, but before
// wingmen, start position, lineouts and seat owners are set. A bad mission number gives null
// before anything has changed.
AirTaskingOrderElement* SideManager::PreparePlayerFlight(int mission, int lineout) {
    const std::vector<AirTaskingOrderElement*> missions = PlayerMissions();
    if (mission < 0 || mission >= int(missions.size())) {
        debug("ERROR: player mission %d is not one of the squadron's %d\n", mission, int(missions.size()));
        return nullptr;
    }
    AirTaskingOrderElement* flight = missions[size_t(mission)];
    // Must come before FillMissionBriefingData below, which compares the escort with playerFlight_
    // to tell whether the player flies it.
    SetPlayerFlight(flight);
    // A donor's pilots, which the lineouts take once they are defined.
    uint8_t pilots[AirTaskingOrderElement::kMaxAircraft] = {255, 255, 255, 255};
    bool donated = false;
    if (flight->Assigned() == 0) {
        // The last flight with aircraft gives them, its pilots with them.
        for (size_t i = missions.size(); i-- > 0;) {
            AirTaskingOrderElement* donor = missions[i];
            // Read before the release, because the same number is then assigned to the player's
            // flight.
            const int n = donor->Assigned();
            if (donor == flight || n == 0) continue;
            // The pilots are noted while the donor still has its lineouts. A seat with no lineout
            // keeps 255.
            for (int k = 0; k < n && k < AirTaskingOrderElement::kMaxAircraft; ++k)
                if (const AircraftLineout* l = donor->Lineout(k)) pilots[k] = l->PilotId();
            // Its custom loadouts' weapons go back before its lineouts do.
            RecoverLoadouts(*donor);
            donor->ReleaseAircraft(n);
            flight->AssignAircraft(n, true);
            donated = true;
            ShowSummaryAircraft(*donor, 0);
            break;
        }
        // Reached with no aircraft only when no other flight of the squadron had one to give; a
        // single aircraft is then asked for.
        if (flight->Assigned() == 0) {
            debug("ERROR: **** Couldn't find any aircraft for the player! ****\n");
            flight->AssignAircraft(1, true);
        }
        ShowSummaryAircraft(*flight, flight->Assigned());
    }
    // The copy joins the squadron only when it is put back: the briefing
    // may outlive the squadron.
    auto* saved = new AirTaskingOrderElement(*flight);
    // ReplaceFlight attaches a replacement to the old flight's squadron, so the copy gets its link
    // back there.
    saved->AttachSquadron(nullptr);
    const GenerationRequest* request = manager_.Request();
    // 255 stands for no wish, and is also used when there is no request. The number leaves out the
    // player, hence the + 1: three wingmen for a flight of two means 3 + 1 - 2 = 2 more aircraft.
    // A smaller number never takes aircraft away.
    if (int wingmen = request ? request->NumberOfPlayerWingmen() : 255; wingmen != 255) {
        if (wingmen + 1 > AirTaskingOrderElement::kMaxAircraft) {
            debug("WARNING: %d wingmen asked for; the player's flight is one of %d\n", wingmen,
                  AirTaskingOrderElement::kMaxAircraft);
            wingmen = AirTaskingOrderElement::kMaxAircraft - 1;
        }
        if (wingmen + 1 > flight->Assigned()) flight->AssignAircraft(wingmen + 1 - flight->Assigned(), true);
    }
    if (manager_.GenerationType() == 6 && players_ > flight->Assigned())
        flight->AssignAircraft(players_ - flight->Assigned(), true);
    if (request) flight->SetStartPosition(static_cast<uint8_t>(request->PlayerStartLocation()));
    // One player: a flight the player flew in an earlier turn is the
    // computer's again, and in this one every other seat is.
    for (int i = 0; i < theatre_.FlightCount(side_); ++i) {
        // Goes through all flights of the side and not just the squadron's, as an earlier turn's
        // player flight may belong to another squadron.
        AirTaskingOrderElement* other = theatre_.FlightAt(side_, i);
        if (!other || other == flight || !other->HasPlayerLineout()) continue;
        for (int k = 0; k < AirTaskingOrderElement::kMaxAircraft; ++k)
            if (const AircraftLineout* l = other->Lineout(k); l && l->Owner() == AircraftLineout::kLocalPlayer)
                other->SetLineoutOwner(k, AircraftLineout::kLocalAI);
        other->SetFlag(AirTaskingOrderElement::kContainsPlayer, false);
    }
    // Comes after the last AssignAircraft, so the number of aircraft is settled when the lineouts
    // are laid out.
    DefineLineouts(*flight, CustomLoadoutsFor(*flight), 0);
    for (int k = 0; donated && k < AirTaskingOrderElement::kMaxAircraft; ++k)
        if (AircraftLineout* l = flight->Lineout(k)) l->SetPilotId(pilots[k]);
    // A seat without a lineout falls back to the first. The loop below then gives the player that
    // one seat and the computer the others.
    if (!flight->Lineout(lineout)) lineout = 0;
    for (int k = 0; k < AirTaskingOrderElement::kMaxAircraft; ++k)
        if (flight->Lineout(k))
            flight->SetLineoutOwner(k, k == lineout ? AircraftLineout::kLocalPlayer : AircraftLineout::kLocalAI);
    flight->SetFlag(AirTaskingOrderElement::kContainsPlayer, true);
    PreparePlayerScore();
    FillMissionBriefingData(mission);
    if (UICommonData* common = UICommonData::Instance()) common->SetPlayerMissionIndex(mission);
    UpdateMaximumFuel(LineoutStores(*flight, 0));
    return saved;
}

// A custom loadout goes before the standard one, which is looked up by aircraft type, side and the
// lineout's own mission. The result is null for a missing lineout, which UpdateMaximumFuel
// accepts.
const Loadout* SideManager::LineoutStores(const AirTaskingOrderElement& flight, int i) const {
    const AircraftLineout* lineout = flight.Lineout(i);
    if (!lineout) return nullptr;
    if (const CustomLoadoutComposition* custom = lineout->CustomLoadout()) return custom;
    const StandardLoadouts standard = tables_ ? tables_->StandardLoadoutsOf(flight.AircraftType(), side_)
                                              : StandardLoadouts();
    return standard.Composition(lineout->Mission());
}

// Adds to the base fuel what each weapon or store entry carries, times its count: two tanks of
// 2000 give 14400 + 4000 = 18400. A null loadout gives the base alone. The sum is returned and
// also set in the briefing data if there is any.
int SideManager::UpdateMaximumFuel(const Loadout* loadout) const {
    int fuel = kBaseFuel;
    const LoadoutTypes& types = LoadoutTypes::Database();
    for (int i = 0; loadout && i < loadout->NumEntries(); ++i) {
        const uint16_t* type = loadout->WeaponType(i);
        if (type && (types.IsWeapon(*type) || types.IsStore(*type))) fuel += types.FuelValue(*type) * loadout->Count(i);
    }
    if (UIBriefingData* briefing = UIBriefingData::Instance()) briefing->SetMaximumFuel(fuel);
    return fuel;
}

// Changes the caller's mission and seat numbers in place. Separate squadrons affect only the
// mission. For the seat, separate flights go before alternate sides, where halving puts seats 0
// and 1 in seat 0, and seats 2 and 3 in seat 1.
void SideManager::ApplyPlayerArrangement(int* mission, int* aircraft) const {
    const GenerationRequest* request = manager_.Request();
    if (!request) return;
    if (request->PlayersInSeperateSquadrons()) *mission = 0;
    if (request->PlayersInSeperateFlights())
        *aircraft = 0;
    else if (request->PlayersOnAlturnateSides())
        *aircraft /= 2;
}

// The results index two different routes: start and end belong to the escort's waypoints, join and
// leave to the lead's. -1 means not found.
void SideManager::EscortWaypoints(const AirTaskingOrderElement* lead, const AirTaskingOrderElement* escort, int* join,
                                  int* leave, int* start, int* end) const {
    *join = *leave = *start = *end = -1;
    if (!escort) return;
    const WayList& own = escort->Waypoints();
    *start = 0;
    *end = own.Count() - 1;
    // Without a break the last join point wins. The end is the last waypoint of a run of type 2
    // that something else follows: types 1, 2, 2, 3 give index 2. With no such run it stays at the
    // route's last waypoint.
    for (int i = 0; i < own.Count(); ++i) {
        if (own[i].type == kJoinPoint) *start = i;
        if (i > 0 && own[i].type != 2 && own[i - 1].type == 2) *end = i - 1;
    }
    // An empty escort route has made the end -1, and this return keeps it from being used as an
    // index below.
    if (!lead || *start < 0 || *end < 0) return;
    const WayList& route = lead->Waypoints();
    // Raw coordinates must be equal in all three axes; a waypoint that is merely near does not
    // count.
    const auto same = [](const WOPosition& a, const WOPosition& b) {
        return a.x.Raw() == b.x.Raw() && a.y.Raw() == b.y.Raw() && a.z.Raw() == b.z.Raw();
    };
    for (int i = 0; i < route.Count(); ++i) {
        // Join takes the first match and leave the last. The continue keeps the waypoint taken as
        // join from also being taken as leave when the escort starts and ends at the same
        // position.
        if (*join < 0 && same(route[i].position, own[*start].position)) {
            *join = i;
            continue;
        }
        if (same(route[i].position, own[*end].position)) *leave = i;
    }
}

// Sends the same facts to the front end and to the debug log. Each front end object may be
// missing, and the log is written all the same. A bad mission number returns before the data of
// the mission shown earlier is cleared.
void SideManager::FillMissionBriefingData(int mission) {
    const std::vector<AirTaskingOrderElement*> missions = PlayerMissions();
    if (mission < 0 || mission >= int(missions.size())) return;
    const AirTaskingOrderElement& flight = *missions[size_t(mission)];
    UICommonData* common = UICommonData::Instance();
    UIBriefingData* briefing = UIBriefingData::Instance();
    debug("%s", kRule);
    debug("Mission Data for mission number %d\n", mission);
    if (briefing) briefing->ClearMissionData();
    if (common) {
        common->SetIsEscort(false);
        common->SetMissionType(flight.Mission());
    }
    debug(" - Mission: %s(%d)\n", MissionText(flight.Mission(), false), flight.Mission());
    debug(" - Aircraft Assigned: %d, Recommended: %d\n", flight.Assigned(), flight.Recommended());

    const int onTarget = TimeOnTarget(flight);
    const int takeOff = int(manager_.Clock().CycleStart()) + flight.StartTime() / 1000;
    if (common) {
        // A route without its target waypoint has no time on target.
        if (onTarget >= 0)
            common->SetTimeOnTarget(onTarget);
        else
            common->ClearTimeOnTarget();
        common->SetTakeOffTime(takeOff);
    }
    if (onTarget >= 0)
        LogClock(" - Time on Target: ", onTarget);
    else
        debug(" - Time on Target: none (%d)\n", onTarget);
    LogClock(" - take off Time:  ", takeOff);

    const MissionTarget* target = flight.Target();
    // With no target the names are empty and the number 0. They are still set below, so a previous
    // mission's target does not stay on show.
    const TheatreZone* zone = target ? theatre_.Zone(target->ZoneId()) : nullptr;
    const char* targetName = target ? target->Name() : "";
    const char* zoneName = zone ? zone->Name() : "";
    if (common) {
        common->SetPlayersTargetNumber(target ? target->Number() : 0);
        common->SetTargetName(targetName);
        common->SetTargetLocationName(zoneName);
    }
    debug(" - Target #%d, %s @ %s(%d)\n", target ? target->Number() : 0, targetName, zoneName,
          target ? target->ZoneId() : -1);

    if (common) {
        // Set before the package is looked at, so a mission without an escort pair does not keep
        // the data of the one shown before.
        common->SetEscortedData(kNoEscort, kNoEscort, 0, -1, -1);
        common->SetEscortedCallsign(kNoEscort);
    }
    const StrikePackage* package = flight.GetStrikePackage();
    const AirTaskingOrderElement* lead = package ? PackageFlight(*package, 0) : nullptr;
    const AirTaskingOrderElement* escort = nullptr;
    // If the player's flight leads the package, its escort is the one in slot 1; a flight in
    // another slot is itself the escort. When the lead is missing, only the escort's half is
    // filled in and the lead's waypoints stay -1.
    if (package) escort = lead == &flight ? PackageFlight(*package, 1) : &flight;
    if (escort) {
        int join = -1, leave = -1, start = -1, end = -1;
        EscortWaypoints(lead, escort, &join, &leave, &start, &end);
        const std::string escortType = types_.Name(escort->AircraftType());
        if (briefing)
            briefing->SetEscortData(escortType.c_str(), escort->Assigned(), escort->Name(), start, end,
                                    escort == playerFlight_);
        debug(" - Escorted by: %s Flight (%d %s's) from %d to %d\n", escort->Name(), escort->Assigned(),
              escortType.c_str(), start, end);
        if (lead) {
            const std::string leadType = types_.Name(lead->AircraftType());
            if (common) {
                common->SetEscortedData(MissionText(lead->Mission(), true), leadType.c_str(), lead->Assigned(), join,
                                        leave);
                common->SetEscortedCallsign(escort->Name());
            }
            debug(" - Escorting: %s Flight (%d %s's) from %d to %d\n", lead->Name(), lead->Assigned(),
                  leadType.c_str(), join, leave);
        }
    }

    const int fuel = briefing_ ? briefing_->SuggestedFuel(&flight) : Briefing::SuggestedFuel(flight.Waypoints());
    if (briefing) {
        briefing->SetDefaultPayloadName(MissionText(flight.Mission(), true));
        briefing->SetSuggestedFuel(fuel);
    }
    debug(" - Recommended fuel: %d lbs\n", fuel);

    // Keeps the worst leg for each kind of threat and not a sum over the route: 3, 5 and 2 give 5.
    // The ground figure then adds the three maxima, which may come from different legs, so 2, 4
    // and 1 give 7.
    int threat[Waypoint::kLegThreats] = {};
    for (int i = 0; i < flight.Waypoints().Count(); ++i)
        for (int c = 0; c < Waypoint::kLegThreats; ++c)
            threat[c] = std::max(threat[c], int(flight.Waypoints()[i].legThreats[c]));
    if (briefing) briefing->SetThreats(threat[4], threat[1] + threat[2] + threat[3], 0);
    debug(" - Threats: Air %d, Ground %d (IR SAM - %d, RADAR SAM - %d, AAA - %d)\n", threat[4],
          threat[1] + threat[2] + threat[3], threat[1], threat[2], threat[3]);

    if (package) {
        debug(" Strike Package Summary \n");
        for (int slot = 0; slot < StrikePackage::kElements; ++slot)
            if (const AirTaskingOrderElement* member = PackageFlight(*package, slot))
                debug(" Component %d: %s Flight (%d %s's on %s)\n", slot, member->Name(), member->Assigned(),
                      types_.Name(member->AircraftType()).c_str(), MissionText(member->Mission(), false));
    }

    const GroupRef group = target ? theatre_.FindGroup(target->TargetId()) : GroupRef();
    if (group) {
        debug("Target Summary\n");
        for (int m = 0; m < group.NumMembers(); ++m) {
            const int type = group.MemberType(m);
            // Members whose type has no positive value are left off the target list. The others
            // are added one by one, so a type that occurs twice is listed twice.
            if (types_.Value(type) <= 0) continue;
            if (briefing) briefing->AddMissionTarget(static_cast<unsigned short>(type));
            debug(" - %s\n", types_.Name(type).c_str());
        }
    }
    debug("%s", kRule);
}

// What happens depends on whose flight it is. One in this side's own order has the threats on its
// legs set to zero; for any other, this side's flights drop what refers to its id.
void SideManager::PrepareForPlayerFlight(AirTaskingOrderElement& element) {
    bool own = false;
    for (const AirTaskingOrderElement* flight : ato_) own = own || flight == &element;
    if (own) {
        WayList& route = element.Waypoints();
        for (int i = 0; i < route.Count(); ++i)
            std::fill(std::begin(route[i].legThreats), std::end(route[i].legThreats), uint8_t{0});
        return;
    }
    const WOID id = element.Id();
    for (AirTaskingOrderElement* flight : ato_) {
        if (!flight) continue;
        // The target object stays with its flight and only its id is made null. Targets of other
        // kinds are not touched.
        if (IdentifiedAirTarget* target = flight->Target() ? flight->Target()->AsIdentifiedAirTarget() : nullptr)
            if (target->TargetId() == id) target->SetTargetId(WOID::Null());
        WayList& route = flight->Waypoints();
        for (int i = 0; i < route.Count(); ++i)
            if (route[i].opposition == id) route[i].opposition = WOID::Null();
    }
}

// Puts one flight in another's place wherever the theatre, the side's order, the squadron and the
// player pointer hold it. The old flight must still be alive, as its id and squadron are read
// here, and it is not deleted. Null or identical arguments change nothing.
void SideManager::ReplaceFlight(AirTaskingOrderElement* old, AirTaskingOrderElement* replacement) {
    if (!old || !replacement || old == replacement) return;
    theatre_.ReplaceFlight(old->Id(), replacement);
    for (int i = 0; i < ato_.Count(); ++i)
        if (ato_[i] == old) ato_[i] = replacement;
    if (Squadron* squadron = old->GetSquadron()) {
        squadron->ReplaceFlight(old, replacement);
        replacement->AttachSquadron(squadron);
    }
    // Without this the side would go on pointing to the old flight after its caller had disposed
    // of it.
    if (playerFlight_ == old) SetPlayerFlight(replacement);
}
