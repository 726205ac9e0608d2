/*
 * Builds the flights of head-to-head and flag missions for one side at a time. In both, a target
 * is made and given to the side first, then each flight is allocated, set up against that target,
 * routed and offered for registration; a refused flight is deleted. Head-to-head files its flights
 * with the theatre directly and then appends them to the side's missions, while flag goes through
 * the side's AddMission. A missing base, zone or squadron is logged, and only the flights that
 * need it are left out.
 */
#include "campaign/hthflag.h"

#include <cstdlib>
#include <vector>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace hthflag {

namespace {

constexpr int kMaxFlight = AirTaskingOrderElement::kMaxAircraft;

// Sides 1 and 2 swap, the unowned side answers itself, and any other number gives 7.
int OpposingSide(int side) { return side == 1 ? 2 : side == 2 ? 1 : side == kUnownedSide ? kUnownedSide : 7; }

void LogFlightId(const AirTaskingOrderElement& flight) {
    const WOID id = flight.Id();
    debug("STATUS: Id[%d] is side[%d]/group[%d]\n", static_cast<int>(id.Word()), id.Side(), id.GroupNumber());
}

// Takes over the flight in either case: the side has it on true, and on false it is deleted here,
// so a caller must not touch the pointer afterwards.
bool Register(SideManager& side, AirTaskingOrderElement* flight, const char* what) {
    if (side.AddMission(flight)) return true;
    debug("ERROR: %s: the theatre refused side %d's flight\n", what, side.Side());
    delete flight;
    return false;
}

}  // namespace

int HeadToHeadRadius() {
    const char* radius = std::getenv("HTH_RADIUS");
    // A value that atoi cannot read as a number gives 0, not the default radius.
    return radius ? std::atoi(radius) : kDefaultRadius;
}

// Places one aircraft per player evenly on a circle round the theatre's first air base, each
// routed to the centre and back. The player's own side returns at once, so the opposing side's
// call builds the aircraft of all players, the local one included.
void GenerateHeadToHead(SideManager& side, SideManager& other, int payload, int start, FlightRoutes& routes) {
    CampaignManager& manager = side.Manager();
    if (side.Side() == manager.PlayerSide()) return;
    TheatreMan& theatre = side.Theatre();
    AirBase* base = theatre.AirBaseCount() > 0 ? theatre.AirBaseAt(0) : nullptr;
    const TheatreZone* zone = base ? base->Zone() : nullptr;
    if (!zone) {
        debug("ERROR: Head-to-head: the theatre has no air base%s; no flights\n", base ? " with a zone" : "");
        return;
    }
    // One target serves all the flights below, so it is handed to the side once, before the loop,
    // and not deleted with a refused flight.
    auto* target = new AirTarget(zone->Id(), 0.0f, payload);
    side.KeepTarget(target);
    const int players = manager.NumberOfPlayers();
    const int local = manager.PlayerNumber();
    if (players < 1) return;
    // The return above keeps this from dividing by zero. Four players give a step of about 1.571
    // radians, so they start at 0, 1.571, 3.142 and 4.712.
    const float step = static_cast<float>(6.28318530718 / players);
    WOPosition centre = base->Position();
    // The base's own height is replaced, and the start points take the same height from centre.z.
    centre.z = Fint(static_cast<double>(kHeadToHeadHeight));
    const int opposing = OpposingSide(side.Side());
    for (int i = 0; i < players; ++i) {
        // The loop index is matched against the local player's number: that aircraft comes from
        // the other side's squadron, the rest from this side's.
        Squadron* squadron = i == local ? other.PlayerSquadron() : side.PlayerSquadron();
        if (!squadron) {
            debug("ERROR: Head-to-head: side %d has no player's squadron for aircraft %d\n",
                  i == local ? other.Side() : side.Side(), i);
            // The step is not worked out again, so a skipped aircraft leaves its place on the
            // circle open.
            continue;
        }
        auto* flight = new AirTaskingOrderElement;
        flight->Setup(squadron, 1, payload, target);
        const WOPosition from = instantaction::Offset(centre, HeadToHeadRadius(), step * static_cast<float>(i),
                                                      centre.z);
        routes.OutAndBack(*flight, from, centre);
        flight->SetStartPosition(static_cast<uint8_t>(start));
        flight->DefineLineout(0);
        const bool mine = i == local;
        flight->SetLineoutOwner(0, mine ? AircraftLineout::kLocalPlayer : AircraftLineout::kRemotePlayer);
        // The local player's aircraft is filed under the opposing side: when this side is 2, it
        // goes to side 1 and the others to side 2.
        const int fileSide = mine ? opposing : side.Side();
        // Only a flight the theatre has accepted may reach AppendMission; a refused one is deleted
        // and the loop goes on with the next player.
        if (!theatre.AddFlight(flight, true, fileSide, true)) {
            debug("ERROR: Head-to-head: the theatre refused aircraft %d\n", i);
            delete flight;
            continue;
        }
        debug(mine ? "STATUS: Adding player aircraft %d on side %d\n" : "STATUS: Adding aircraft %d on side %d\n",
              i, fileSide);
        LogFlightId(*flight);
        side.AppendMission(flight);
        debug("H2H: Added element with id %d/%d\n", flight->Id().Side(), flight->Id().GroupNumber());
    }
}

// Builds up to three flights round the first unowned air base: the players' own, a ready alert for
// the side with fewer players, and one computer aircraft. Each is tried on its own, so a refusal
// does not stop the later ones.
void GenerateFlag(SideManager& side, SideManager& other, const GenerationRequest* request, FlightRoutes& routes) {
    TheatreMan& theatre = side.Theatre();
    const std::vector<AirBase*> unowned = theatre.AirBasesOfSide(kUnownedSide);
    const TheatreZone* flagZone = unowned.empty() ? nullptr : unowned[0]->Zone();
    if (!flagZone) {
        debug("ERROR: Flag: the theatre has no unowned air base%s; side %d builds no flights\n",
              unowned.empty() ? "" : " with a zone", side.Side());
        return;
    }
    const int playerStart = request ? request->PlayerStartLocation() : 1;
    const int computerStart = request ? request->NonPlayerStartLocation() : 1;
    auto* flag = new AirTarget(flagZone->Id(), 1.0f, kFlagMission);
    side.AddCandidate(flag);
    Squadron* squadron = side.PlayerSquadron();

    int players = side.NumberOfPlayers();
    // Only this local count is cut down; the comparison for the alert flight below uses the sides'
    // full numbers.
    if (players > kMaxFlight) {
        debug("WARNING: Flag: side %d has %d players; its flight is of %d\n", side.Side(), players, kMaxFlight);
        players = kMaxFlight;
    }
    // A side with a squadron but no players gets no flight here and no error either.
    if (squadron && players > 0) {
        auto* flight = new AirTaskingOrderElement;
        flight->Setup(squadron, players, kFlagMission, flag);
        flight->SetStartPosition(static_cast<uint8_t>(playerStart));
        routes.GenerateWaypoints(*flight);
        Register(side, flight, "Flag");
    } else if (!squadron) {
        debug("ERROR: Flag: side %d has no player's squadron; no player's flight\n", side.Side());
    }

    // Only the side with fewer players gets the alert pair: with 1 player against 3 it is built,
    // with equal numbers it is not.
    if (squadron && side.NumberOfPlayers() < other.NumberOfPlayers()) {
        const AirBase* home = squadron->GetAirBase();
        const TheatreZone* homeZone = home ? home->Zone() : nullptr;
        // The alert is tied to the squadron's home zone, or to the flag's zone when the squadron
        // has no base or its base has no zone.
        auto* alert = new IdentifiedAirTarget(WOID(), homeZone ? homeZone->Id() : flagZone->Id(), 1.0f,
                                              kReadyAlertMission);
        side.AddCandidate(alert);
        auto* flight = new AirTaskingOrderElement;
        flight->Setup(squadron, 2, kReadyAlertMission, alert);
        flight->SetFlag(AirTaskingOrderElement::kTriggered, true);
        flight->SetStartPosition(static_cast<uint8_t>(computerStart));
        routes.GenerateWaypoints(*flight);
        Register(side, flight, "Flag");
    }

    // The search is separate from the player's squadron, so a side without one can still get its
    // computer flight.
    Squadron* best = side.BestSquadron(flag, kComputerMission, 1, -1, nullptr);
    if (!best) {
        debug("ERROR: Flag: side %d has no squadron for its computer flight\n", side.Side());
        return;
    }
    auto* flight = new AirTaskingOrderElement;
    flight->Setup(best, 1, kComputerMission, flag);
    flight->SetStartPosition(static_cast<uint8_t>(computerStart));
    flight->SetFlag(AirTaskingOrderElement::kRegenerate, true);
    flight->SetFlag(AirTaskingOrderElement::kTriggered, true);
    routes.FlagRoute(*flight);
    Register(side, flight, "Flag");
}

}  // namespace hthflag
