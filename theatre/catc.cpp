/*
 * Stands between an air base and its traffic controller. Static lookups search the theatre's
 * adapters for the one whose base matches a parking id or a flight's squadron, and return the
 * controller stored by CreateATC. Most other methods pass straight through to the base, so the
 * controller can work without knowing whether it serves a ship or an airfield. The controller
 * maker and the grade table are process-wide callbacks that are null until installed.
 */
#include "theatre/catc.h"

#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"

namespace theatre {
namespace {

CATC::ControlMaker g_maker = nullptr;
CATC::GradeTable g_grades = nullptr;

// The grade of a landing nobody saw, until the landing officer's table is
// installed: an average trap without a wire.
constexpr int kUnseenGrade = 3;

}  // namespace

void CATC::SetControlMaker(ControlMaker maker) { g_maker = maker; }
void CATC::SetGradeTable(GradeTable table) { g_grades = table; }

// Needs the maker installed beforehand; otherwise the stored controller is null, and the lookups
// below return null for this base. The basing decides which kind of control is asked for.
ATC* CATC::CreateATC() {
    controller_ = g_maker ? g_maker(*this, Basing() == AirBase::kCarrier ? kCarrierControl : kAirfieldControl) : nullptr;
    return controller_;
}

// The quiet lookup: it leaves the id alone and logs nothing. Null comes back for a null id, no
// theatre, no matching base, or a base whose controller was not made.
ATC* CATC::ForParkID(ParkID id, const TheatreMan* theatre) {
    if (!theatre) theatre = AirBase::Theatre();
    if (!theatre || id.IsNull()) return nullptr;
    for (int i = 0; i < theatre->CATCCount(); ++i) {
        const CATC* adapter = theatre->CATCAt(i);
        if (adapter->base_ && adapter->base_->Id() == id.Base()) return adapter->controller_;
    }
    return nullptr;
}

// Like ForParkID, but when no base matches it moves the aircraft to another base of its side. The
// id is passed by reference because it may be replaced, so callers have to use the new value along
// with the returned controller.
ATC* CATC::FindATC(ParkID& id, int side, const TheatreMan* theatre) {
    if (!theatre) theatre = AirBase::Theatre();
    const int count = theatre ? theatre->CATCCount() : 0;
    for (int i = 0; i < count; ++i) {
        const CATC* adapter = theatre->CATCAt(i);
        // A matching base ends the search even if its controller is null; the reassignment below
        // is only for ids that match no base.
        if (adapter->base_ && adapter->base_->Id() == id.Base()) return adapter->controller_;
    }
    debug("WARNING: Unable to get CATC %d (of %d), probably a bad parking id\n", id.Base(), count);
    for (int i = 0; i < count; ++i) {
        CATC* adapter = theatre->CATCAt(i);
        if (!adapter->base_ || adapter->base_->Side() != side) continue;
        // Asks for a takeoff runway, not a landing one. Each try overwrites the caller's id, so if
        // every base on the side refuses, it is left null.
        id = adapter->base_->AssignRunway(true, false);
        if (!id.IsNull()) {
            debug("WARNING: Reassigning to another CATC on my side, we dodged a bullet!\n");
            return adapter->controller_;
        }
    }
    debug("WARNING: Unable to reassign to any CATC on my side, hold on for a crash!!!!\n");
    return nullptr;
}

// Follows flight, squadron, base and adapter in turn; a null at any link gives null.
ATC* CATC::HomeATC(const AirTaskingOrderElement* flight) {
    const Squadron* squadron = flight ? flight->GetSquadron() : nullptr;
    const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    const CATC* adapter = base ? base->Controller() : nullptr;
    return adapter ? adapter->controller_ : nullptr;
}

// Compares base pointers, so the squadron has to refer to the very same AirBase object. A flight
// without a squadron gives false.
bool CATC::IsHomeBaseOf(const AirTaskingOrderElement* flight) const {
    const Squadron* squadron = flight ? flight->GetSquadron() : nullptr;
    return squadron && squadron->GetAirBase() == base_;
}

// From here on the forwarding methods use base_ without a test, so they need an adapter that has a
// base. The lookups above do test it.
int CATC::AirBaseId() const { return base_->Id(); }
int CATC::Side() const { return base_->Side(); }
int CATC::Basing() const { return base_->Basing(); }
int CATC::TacanChannel() const { return base_->TacanChannel(); }
const char* CATC::TacanId() const { return base_->TacanId(); }
WOID CATC::ObjectId() const { return base_->ObjectId(); }
uint16_t CATC::Damage() const { return base_->Damage(); }
// A base without an airfield gives an empty name, never null.
const char* CATC::Name() const { return base_->Airfield() ? base_->Airfield()->Name() : ""; }

// Null when the base is not a carrier base.
StdBattleGroup* CATC::ShipGroup() const {
    CarrierAirBase* carrier = base_->AsCarrierAirBase();
    return carrier ? carrier->BattleGroup() : nullptr;
}

bool CATC::CanBase(const WOFlags& aircraft) const { return base_->CanBase(aircraft); }
ParkID CATC::AssignRunway(bool takeoff, bool landing) { return base_->AssignRunway(takeoff, landing); }
ParkID CATC::DefaultParkID() { return base_->DefaultParkID(); }

void CATC::RunwayPermissions(ParkID id, bool& landing, bool& takeoff) const {
    base_->RunwayPermissions(id, landing, takeoff);
}
// The base calls this LandingPoint, so a search for the name used here will not find its code.
WOPosition CATC::RunwayThreshold(ParkID id) const { return base_->LandingPoint(id); }
WOPosition CATC::RunwayFarEnd(ParkID id) const { return base_->RunwayFarEnd(id); }
Vectort<float> CATC::RunwayDirection(ParkID id) const { return base_->RunwayDirection(id); }
WOPosition CATC::RunwayInitialPoint(ParkID id) const { return base_->RunwayInitialPoint(id); }
WOPosition CATC::RunwayApproachEntry(ParkID id) const { return base_->RunwayApproachEntry(id); }
WOPosition CATC::RunwayOuterGlidePoint(ParkID id) const { return base_->RunwayOuterGlidePoint(id); }
WOPosition CATC::RunwayInnerGlidePoint(ParkID id) const { return base_->RunwayInnerGlidePoint(id); }
float CATC::RunwayGlideAngle(ParkID id) const { return base_->RunwayGlideAngle(id); }
// Also named differently on the two sides: the pattern point is the base's touchdown point.
WOPosition CATC::RunwayPatternPoint(ParkID id) const { return base_->RunwayTouchdownPoint(id); }
void CATC::StartTaxiOut(WOPosition& point, ParkID& id) const { base_->StartTaxiOut(point, id); }
void CATC::NextTaxiOutPoint(WOPosition& point, ParkID& id) const { base_->NextTaxiOutPoint(point, id); }
void CATC::StartTaxiIn(WOPosition& point, ParkID& id) const { base_->StartTaxiIn(point, id); }
void CATC::NextTaxiInPoint(WOPosition& point, ParkID& id) const { base_->NextTaxiInPoint(point, id); }
// This and IsParked are answered from the id alone, through static calls, so base_ plays no part.
bool CATC::IsAirborne(ParkID id) const { return AirBase::IsAirborne(id); }
bool CATC::IsParked(ParkID id) const { return AirBase::IsParked(id); }
void CATC::ParkingSpotPosition(WOPosition& point, ParkID id) const { point = base_->ParkingSpotPosition(id); }
void CATC::ParkingSpotDirection(Vectort<float>& facing, ParkID id) const { facing = base_->ParkingSpotDirection(id); }
bool CATC::IsOverRunway(const WOPosition& position) const { return base_->IsOverRunway(position); }
int CATC::ArrestingWire(ParkID id, const WOPosition& position) const { return base_->ArrestingWire(id, position); }

// Finds the wire for a position when the caller has no parking id. It builds an id from the
// landing runway and this base and passes it to ArrestingWire.
int CATC::DeckQuery(const WOPosition& at) const {
    const Airfield* field = base_->Airfield();
    const int runway = field ? field->LandingRunway() : -1;
    // No airfield or no landing runway gives 0.
    if (runway < 0) return 0;
    // Starts from a zero value so that the parts not set below are defined.
    ParkID id = ParkID::FromValue(0);
    id.SetRunway(runway);
    id.SetBase(base_->Id());
    return base_->ArrestingWire(id, at);
}

int CATC::NumRunways() const { return base_->NumRunways(); }
WOPosition CATC::BasePosition() const { return base_->Position(); }
float CATC::BaseAltitude() const { return base_->Position().z.Float(); }

int CATC::RandomLandingResult(int combatHours, int rank, int attempt, int* wire) const {
    // An installed table decides everything, including what is written to wire.
    if (g_grades) return g_grades(combatHours, rank, attempt, wire);
    // Without a table the hours, rank and attempt are ignored and the grade is fixed. The caller
    // may pass a null wire here.
    if (wire) *wire = 0;
    return kUnseenGrade;
}

}  // namespace theatre
