/*
 * Keeps a threat grid manager and a waypoint generator for each of the two sides and sends every
 * route request to one of them. Initialise builds the grids and makes the generator ready, routes
 * are then planned, and Release lets both go. The generator is chosen by For, from the side last
 * given to Use and the flight's own side. The route shapes are skipped while the chosen generator
 * is not ready, whereas Route may go ahead if a waypoint table can be loaded.
 */
#include "campaign/planroute.h"

#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/ato.h"
#include "theatre/theatrmn.h"

namespace {
// Shared by every PlanningRoutes object, so setting it affects both sides at once.
bool g_straight = false;
}  // namespace

void PlanningRoutes::SetStraight(bool straight) { g_straight = straight; }

const std::vector<int>& PlanningRoutes::Levels() {
    static const std::vector<int> levels{0, 2000, 4000, 8000, 16000};
    return levels;
}

// Needs an opponent, whose forces fill the grids. Testing grids also covers generator, since both
// are null for exactly the same side numbers.
void PlanningRoutes::Initialise(SideManager& side, int intelligence) {
    SideManager* opponent = side.Opponent();
    ThreatGridManager* grids = Grids(side.Side());
    WaypointGenerator* generator = Generator(side.Side());
    if (!grids || !opponent) return;
    // The grids are built before the generator is initialised with a pointer to them.
    grids->Build(side.Theatre(), *opponent, side.Manager(), Levels(), intelligence);
    generator->Construct(&side.Manager());
    generator->Initialise(grids, side.Side());
}

// The generator goes first because it was given a pointer to the grids.
void PlanningRoutes::Release(int side) {
    if (WaypointGenerator* generator = Generator(side)) generator->Release();
    if (ThreatGridManager* grids = Grids(side)) grids->ReleaseGrids();
}

// A ready generator wins, the planning side's before the flight's own: if side 1 is planning but
// not ready and the flight belongs to a ready side 2, side 2's is used. With neither ready, an
// unready one is still returned so that Route can try it. Null only when neither side is 1 or 2.
WaypointGenerator* PlanningRoutes::For(const AirTaskingOrderElement& flight) {
    WaypointGenerator* generator = Generator(current_);
    if (generator && generator->IsReady()) return generator;
    WaypointGenerator* own = Generator(flight.Id().Side());
    if (own && own->IsReady()) return own;
    return generator ? generator : own;
}

void PlanningRoutes::Route(AirTaskingOrderElement& flight, const AirTaskingOrderElement* lead,
                           const std::vector<WOPosition>& points, bool avoid, bool record) {
    WaypointGenerator* generator = For(flight);
    // Without a waypoint table to load (a program without resources) no
    // route is planned.
    if (!generator || (!generator->IsReady() && !WaypointTableSource::Current())) return;
    WaypointRequest request;
    request.flight = &flight;
    request.escorted = const_cast<AirTaskingOrderElement*>(lead);
    request.positions = &points;
    // Straight mode overrides the caller's wish to avoid threats, but leg threats are still
    // recorded when asked.
    request.avoidThreats = avoid && !g_straight;
    request.recordThreats = record;
    generator->GenerateWaypoints(request);
}

// The grids take in the unknown forces before any flight is updated, so the new leg threats
// include them. Grids need no check of their own, as they exist whenever the generator does.
void PlanningRoutes::PrepareTakeoff(SideManager& side) {
    WaypointGenerator* generator = Generator(side.Side());
    ThreatGridManager* grids = Grids(side.Side());
    SideManager* opponent = side.Opponent();
    if (!generator || !generator->IsReady() || !opponent) return;
    grids->AddUnknownThreats(side.Theatre(), *opponent, side.Manager());
    // Flights with nothing assigned are passed over and keep their earlier threats.
    for (int i = 0; i < side.NumMissions(); ++i)
        if (AirTaskingOrderElement* flight = side.MissionAt(i); flight && flight->Assigned() > 0)
            generator->UpdateWaypointThreats(*flight);
}

void PlanningRoutes::Retype(AirTaskingOrderElement& flight) {
    if (WaypointGenerator* generator = For(flight); generator && generator->IsReady()) generator->Retype(flight);
}

void PlanningRoutes::CapRoute(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& patrol) {
    if (WaypointGenerator* generator = For(flight); generator && generator->IsReady())
        generator->CapRoute(flight, start, patrol);
}

void PlanningRoutes::OutAndBack(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& centre) {
    if (WaypointGenerator* generator = For(flight); generator && generator->IsReady())
        generator->OutAndBack(flight, start, centre);
}

// Plans with no given points, avoiding and recording threats. The empty list is static because the
// request holds a pointer to it.
void PlanningRoutes::GenerateWaypoints(AirTaskingOrderElement& flight) {
    static const std::vector<WOPosition> none;
    Route(flight, nullptr, none, true, true);
}

void PlanningRoutes::FlagRoute(AirTaskingOrderElement& flight) {
    if (WaypointGenerator* generator = For(flight); generator && generator->IsReady()) generator->FlagRoute(flight);
}
