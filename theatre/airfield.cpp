/*
 * Builds an airfield from its saved records, links its parts and answers questions about runways,
 * parking and taxiing. Load gathers the parts in file order, and BuildLayout then settles their
 * heights or deck placing, after which FinishLayout links them by index and has the runways and
 * lots work out their shapes. FindRunway hands out a ParkID, and the later queries use the runway
 * number inside that id to pass the question to the Runway. An id that names no runway is
 * reported, and a fallback answer is given. The carrier kind changes the placing, the choice of
 * runway, the landing point and the saved records.
 */
#include "theatre/airfield.h"

#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/campdata.h"
#include "theatre/campgrp.h"
#include "theatre/gndgroup.h"

namespace {

// A runway's answer, or the airfield's own when the id names no runway.
template <class R, class T>
T RunwayOr(const Runway* r, R (Runway::*get)() const, const T& otherwise) {
    // The accessor is called only when there is a runway. The result is converted to the
    // fallback's type and returned by value, so the accessor's own return type may differ from it.
    return r ? T((r->*get)()) : otherwise;
}

// Declared ahead because each scope object takes its initialiser when it is constructed, while the
// initialiser in turn names the scope object.
void InitAirfield();
void InitCarrier();
TagScope g_airfield("Instance of an airfield", InitAirfield, 1);
TagScope g_carrier("Carrier Airfields", InitCarrier, 2);

void InitAirfield() {
    DefineScope(g_airfield, nullptr,
                {{8, "Id"},
                 {9, "Name"},
                 {10, "NameId"},
                 {11, "TACAN Channel"},
                 {12, "TACAN Id"},
                 {13, "Runway"},
                 {14, "Taxiway"},
                 {15, "Parkway"},
                 {16, "ParkingLot"},
                 {17, "Direction"},
                 {18, "Up"},
                 {19, "Position"}});
}
void InitCarrier() {
    // The airfield scope is the parent and its tags end at 19, so the carrier's start at 20. The
    // numbers must not overlap, because CarrierAirfield::Load switches on its own and passes the
    // others to Airfield::Load.
    DefineScope(g_carrier, &g_airfield, {{20, "BoundingBox"}, {21, "NoFixedWingBasing"}, {22, "NoHelicopterBasing"}});
}

Fint FlatTerrain(const WOPosition&) { return Fint(); }
// One terrain function serves all airfields. It is never null, since SetTerrain puts FlatTerrain
// back when given null, so TerrainHeight can call it unchecked.
Airfield::Terrain g_terrain = FlatTerrain;

}  // namespace

TagScope& Airfield::Scope() { return g_airfield; }
TagScope& CarrierAirfield::Scope() { return g_carrier; }

// Set the terrain before BuildLayout: heights are sampled there and stored in the parts, so a
// later change does not move a field already laid out.
void Airfield::SetTerrain(Terrain terrain) { g_terrain = terrain ? terrain : FlatTerrain; }
Fint Airfield::TerrainHeight(const WOPosition& position) { return g_terrain(position); }

// Only the carrier code makes an object; any other code gives null, which the caller must expect.
Airfield* Airfield::Make(int classType) { return classType == kCarrier ? new CarrierAirfield : nullptr; }

// Takes ownership in either case: a runway past the limit is deleted here, so the caller must not
// use the pointer after a false return.
bool Airfield::AddRunway(Runway* runway) {
    // A ParkID's runway field is three bits.
    if (RunwayCount() >= ParkID::kMaxRunways) {
        debug("ERROR: airfield %s: runway %d is past the %d a parking id names; it is not made", Name(), RunwayCount(),
              ParkID::kMaxRunways);
        delete runway;
        return false;
    }
    runways_.emplace_back(runway);
    return true;
}

// ---- layout ----------------------------------------------------------------

void Airfield::BuildLayout() {
    // Heights come first because FinishLayout links the parts and builds the lots from these
    // positions. Runways are handed the terrain function and the land inset; the other parts have
    // the z of each point overwritten here.
    position_.z = TerrainHeight(position_);
    for (auto& runway : runways_) runway->Place(true, Runway::kLandInset, g_terrain);
    for (auto& taxiway : taxiways_)
        for (int i = 0; i < taxiway->Count(); ++i) taxiway->At(i).position.z = TerrainHeight(taxiway->At(i).position);
    for (auto& parkway : parkways_)
        for (int i = 0; i < parkway->Count(); ++i) parkway->At(i).position.z = TerrainHeight(parkway->At(i).position);
    for (auto& lot : lots_) {
        lot->Endpoint1().position.z = TerrainHeight(lot->Endpoint1().position);
        lot->Endpoint2().position.z = TerrainHeight(lot->Endpoint2().position);
    }
    FinishLayout();
}

void CarrierAirfield::BuildLayout() {
    // A deck does not follow the ground, so the runways are placed with no inset and no terrain
    // function.
    for (auto& runway : runways_) runway->Place(false, 0.0f, nullptr);
    FinishLayout();
    // The field's height is the size of the first runway's end height with the sign dropped: an
    // end at -20 gives 20. It is read after Place has run, and without runways the height stays as
    // it was.
    if (!runways_.empty()) position_.z = Fint(std::fabs(runways_[0]->Endpoint1().z.Float()));
}

void Airfield::FinishLayout() {
    // A degenerate runway is only reported; it stays in the list, so the indices that taxiways and
    // parking ids use do not shift.
    for (int i = 0; i < RunwayCount(); ++i)
        if (runways_[i]->Degenerate())
            debug("ERROR: airfield %s: runway %d has coincident ends; it has no approach and no wires", Name(), i);
    // Linking goes before the lots' BuildLayout, so each lot has been offered to its parkway by
    // the time it is laid out.
    Link();
    for (auto& runway : runways_) runway->ComputeOutline();
    for (auto& lot : lots_) lot->BuildLayout();
}

// Joins the parts from the outside in: taxiways to runways, parkways to taxiways, lots to
// parkways. The connections are indices read from data, so each is checked before use. A part that
// fails is reported and left unlinked, but keeps its place in its list, and the rest go on.
void Airfield::Link() {
    for (int i = 0; i < TaxiwayCount(); ++i) {
        Taxiway* taxiway = taxiways_[i].get();
        if (taxiway->Count() == 0) {
            debug("ERROR: airfield %s: taxiway %d has no roadpoints; it is not linked", Name(), i);
            continue;
        }
        // The first roadpoint alone tells which runway the taxiway belongs to, hence the check for
        // an empty taxiway above.
        const int r = taxiway->At(0).componentConnection;
        Runway* runway = RunwayAt(r);
        if (!runway) {
            debug("ERROR: airfield %s: taxiway %d names runway %d, which it lacks; it is not linked", Name(), i, r);
            continue;
        }
        if (!runway->LinkTaxiway(taxiway, Name(), i)) continue;
        const WOPosition& first = taxiway->At(0).position;
        // The direction is 1 when the taxiway starts nearer the runway's second end, or equally
        // near both, and -1 when it starts nearer the first. A start 300 from Endpoint1 and 100
        // from Endpoint2 gives 1.
        taxiway->SetDirection(first.Distance(runway->Endpoint1()) >= first.Distance(runway->Endpoint2()) ? 1 : -1);
    }
    for (int i = 0; i < ParkwayCount(); ++i) {
        Parkway* parkway = parkways_[i].get();
        if (parkway->Count() == 0) {
            debug("ERROR: airfield %s: parkway %d has no roadpoints; it is not linked", Name(), i);
            continue;
        }
        const Roadpoint& first = parkway->At(0);
        Taxiway* taxiway = TaxiwayAt(first.componentConnection);
        if (!taxiway) {
            debug("ERROR: airfield %s: parkway %d names taxiway %d, which it lacks; it is not linked", Name(), i,
                  first.componentConnection);
            continue;
        }
        // The roadpoint index must exist on that taxiway: with five roadpoints, 0 to 4 pass and 5
        // is refused.
        if (first.roadpointConnection < 0 || first.roadpointConnection >= taxiway->Count()) {
            debug("ERROR: airfield %s: parkway %d joins taxiway %d at roadpoint %d, which it lacks; it is not linked",
                  Name(), i, first.componentConnection, first.roadpointConnection);
            continue;
        }
        taxiway->LinkParkway(parkway, Name(), i);
    }
    for (int i = 0; i < LotCount(); ++i) {
        ParkingLot* lot = lots_[i].get();
        // The parkway is named by the lot's first endpoint, but the roadpoint checked below is
        // that of the lot's exit.
        const int p = lot->Endpoint1().componentConnection;
        Parkway* parkway = ParkwayAt(p);
        if (!parkway) {
            debug("ERROR: airfield %s: parking lot %d names parkway %d, which it lacks; it is not linked", Name(), i, p);
            continue;
        }
        const int exit = lot->Exit().roadpointConnection;
        if (exit < 0 || exit >= parkway->Count()) {
            debug("ERROR: airfield %s: parking lot %d leaves by parkway %d's roadpoint %d, which it lacks; it is not "
                  "linked",
                  Name(), i, p, exit);
            continue;
        }
        parkway->LinkLot(lot, Name(), i);
    }
}

// ---- finding a runway and parking ---------------------------------------

ParkID Airfield::FindRunway(bool takeoff, bool landing, bool large) {
    // The search starts at runway 0 each time, so lower-numbered runways are filled first. With
    // both flags set a runway must allow both uses; with neither set, any runway with space will
    // do.
    for (int i = 0; i < RunwayCount(); ++i) {
        Runway& runway = *runways_[i];
        if ((takeoff && !runway.TakeoffAllowed()) || (landing && !runway.LandingAllowed())) continue;
        ParkID id;
        if (!runway.FindSpace(id, large)) continue;
        // FindSpace works within one runway and does not know its index, so the runway number is
        // added here. Without it, later queries could not find their way back to this runway.
        id.SetRunway(i);
        id.SetMark(false);
        return id;
    }
    // The null id means that no runway both allows the use and has space.
    return ParkID::Null();
}

ParkID CarrierAirfield::FindRunway(bool takeoff, bool landing, bool large) {
    const int n = RunwayCount();
    for (int k = 0; k < n; ++k) {
        // Starts after the last runway given out and goes once round, to spread aircraft over the
        // deck. With three runways and nextRunway_ at 2, the order is 2, 0, 1. With no runways the
        // loop does not run, so there is no division by zero.
        const int i = (nextRunway_ + k) % n;
        Runway& runway = *runways_[i];
        if ((takeoff && !runway.TakeoffAllowed()) || (landing && !runway.LandingAllowed())) continue;
        ParkID id;
        if (!runway.FindSpace(id, large)) continue;
        id.SetRunway(i);
        id.SetMark(false);
        // Moves on only after a success, so a failed search leaves the starting runway unchanged.
        // Giving out the last runway wraps to 0.
        nextRunway_ = static_cast<uint16_t>(i + 1 == n ? 0 : i + 1);
        return id;
    }
    return ParkID::Null();
}

bool CarrierAirfield::CanBase(const WOFlags& aircraft) const {
    // maskSub_ holds the categories the deck accepts; records 21 and 22 take fixed-wing aircraft
    // or helicopters out of it.
    return aircraft.Within(kBasingCategories, maskSub_);
}

ParkID Airfield::DefaultParkID() {
    // Searching from the end picks the highest-numbered runway that allows landing. If none does,
    // the runway already in defaultParkID_ stays.
    for (int i = RunwayCount() - 1; i >= 0; --i)
        if (runways_[i]->LandingAllowed()) {
            defaultParkID_.SetRunway(i);
            break;
        }
    // Clears the fourteen bits from 9 to 22 (mask 0x7FFE00) and keeps the others. The result is
    // stored as well as returned.
    defaultParkID_ = ParkID::FromValue(defaultParkID_.Value() & ~(((1 << 14) - 1) << 9));
    return defaultParkID_;
}

// A runway open to both uses counts in both totals, so they must not be added together. Ten spaces
// for both uses and four for takeoff only give 14 for takeoff and 10 for landing.
void Airfield::CountParking() {
    landingCapacity_ = takeoffCapacity_ = 0;
    for (const auto& runway : runways_) {
        const int n = runway->Spaces();
        if (runway->TakeoffAllowed()) takeoffCapacity_ += n;
        if (runway->LandingAllowed()) landingCapacity_ += n;
    }
}

void Airfield::ClearParking() {
    for (auto& runway : runways_) runway->ClearSpaces();
    CountParking();
}

// Members are added in a fixed order: runways, taxiways, parkways, then lots. A taxiway or parkway
// without an object is skipped, so a member's number in the group need not match its index here.
void Airfield::AddComponents(MultiStaticGroup& group) const {
    group.SetName(Name());
    for (const auto& runway : runways_) group.AddMember(runway->Component());
    for (const auto& taxiway : taxiways_)
        if (CompositeGroundObject* object = taxiway->Component()) group.AddMember(object);
    for (const auto& parkway : parkways_)
        if (CompositeGroundObject* object = parkway->Component()) group.AddMember(object);
    for (const auto& lot : lots_) lot->AddComponents(group);
}

// ---- the traffic control's questions -------------------------------------

const Runway* Airfield::RunwayOf(ParkID id) const {
    // Shared lookup for the queries below. A bad id is logged here once per call, and the callers
    // need only handle null.
    const Runway* runway = RunwayAt(id.Runway());
    if (!runway) debug("ERROR: airfield %s has no runway %d (parking id %08x)", Name(), id.Runway(), id.Value());
    return runway;
}

WOPosition Airfield::LandingPoint(ParkID id) const {
    const Runway* r = RunwayOf(id);
    return r ? r->Threshold() : position_;
}

WOPosition CarrierAirfield::LandingPoint(ParkID id) const {
    const Runway* r = RunwayOf(id);
    if (!r) return position_;
    // Only a deck runway open to landing has its own landing point used; one for takeoff only
    // answers with its threshold, as on land.
    return r->LandingAllowed() ? r->DeckLandingPoint() : r->Threshold();
}

WOPosition Airfield::RunwayFarEnd(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::FarEnd, position_);
}
Vectort<float> Airfield::RunwayDirection(ParkID id) const {
    // The fallback is a unit vector along x rather than zero, so a caller still gets a usable
    // direction.
    return RunwayOr(RunwayOf(id), &Runway::Direction, Vectort<float>(1.0f, 0.0f, 0.0f));
}
WOPosition Airfield::RunwayApproachEntry(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::ApproachEntry, position_);
}
WOPosition Airfield::RunwayInitialPoint(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::InitialPoint, position_);
}
WOPosition Airfield::RunwayOuterGlidePoint(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::OuterGlidePoint, position_);
}
WOPosition Airfield::RunwayInnerGlidePoint(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::InnerGlidePoint, position_);
}
WOPosition Airfield::RunwayTouchdownPoint(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::TouchdownPoint, position_);
}
float Airfield::RunwayGlideAngle(ParkID id) const {
    return RunwayOr(RunwayOf(id), &Runway::GlideAngle, 0.0f);
}
void Airfield::RunwayPermissions(ParkID id, bool& landing, bool& takeoff) const {
    const Runway* r = RunwayOf(id);
    // An id without a runway gives false for both, so the outputs are set in every case.
    landing = r && r->LandingAllowed();
    takeoff = r && r->TakeoffAllowed();
}
int Airfield::LandingRunway() const {
    for (int i = RunwayCount() - 1; i >= 0; --i)
        if (runways_[size_t(i)]->LandingAllowed()) return i;
    // With no landing runway the first runway serves instead; -1 is returned only when the field
    // has no runways.
    return RunwayCount() > 0 ? 0 : -1;
}

int Airfield::ArrestingWire(ParkID id, const WOPosition& position) const {
    const Runway* r = RunwayOf(id);
    return r ? r->ArrestingWire(position) : 0;
}

WOPosition Airfield::ParkingSpotPosition(ParkID id) const {
    const Runway* r = RunwayOf(id);
    // The taxiway number in the id counts among the runway's linked taxiways, not the airfield's
    // whole list, so this relies on Link having run.
    const Taxiway* taxiway = r ? r->TaxiwayAt(id.Taxiway()) : nullptr;
    if (!taxiway) return position_;
    WOPosition point;
    taxiway->SpotPosition(point, id);
    return point;
}

Vectort<float> Airfield::ParkingSpotDirection(ParkID id) const {
    const Runway* r = RunwayOf(id);
    const Taxiway* taxiway = r ? r->TaxiwayAt(id.Taxiway()) : nullptr;
    Vectort<float> facing(1.0f, 0.0f, 0.0f);
    if (taxiway) taxiway->SpotFacing(facing, id);
    return facing;
}

void Airfield::StartTaxiOut(WOPosition& point, ParkID& id) const {
    // Location and step must be reset before the first point is asked for, since the id carries
    // the aircraft's place on the route. The airfield keeps no record of it, so the caller passes
    // the same id on to each NextTaxiOutPoint.
    id.SetLocation(ParkID::kSpace);
    id.SetStep(ParkID::kPark);
    NextTaxiOutPoint(point, id);
}

void Airfield::NextTaxiOutPoint(WOPosition& point, ParkID& id) const {
    if (const Runway* r = RunwayOf(id))
        r->NextTaxiOutPoint(point, id);
    else
        point = position_;
}

void Airfield::StartTaxiIn(WOPosition& point, ParkID& id) const {
    // The inward route begins on the runway at step 0, the reverse of StartTaxiOut, which begins
    // at the parking space.
    id.SetLocation(ParkID::kRunway);
    id.SetStep(0);
    NextTaxiInPoint(point, id);
}

void Airfield::NextTaxiInPoint(WOPosition& point, ParkID& id) const {
    if (const Runway* r = RunwayOf(id))
        r->NextTaxiInPoint(point, id);
    else
        point = position_;
}

bool Airfield::IsOverRunway(const WOPosition& position) const {
    for (const auto& runway : runways_)
        if (runway->Contains(position)) return true;
    return false;
}

// ---- records ---------------------------------------------------------------

void Airfield::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutInt32(id_);
    // A nameId_ of -1 means the name is literal text; otherwise only the number is written and
    // Load looks the text up.
    if (nameId_ == -1) {
        file.PutTag(9);
        file.PutString(name_.c_str());
    } else {
        file.PutTag(10);
        file.PutInt32(nameId_);
    }
    file.PutTag(11);
    file.PutInt32(tacanChannel_);
    file.PutTag(12);
    file.PutString(tacanId_.c_str());
    // Parts are written in index order and Load appends them as they come, so the indices by which
    // they name one another still hold after reading.
    for (const auto& runway : runways_) {
        file.PutTag(13);
        runway->SaveWithinScope(file);
    }
    for (const auto& taxiway : taxiways_) {
        file.PutTag(14);
        taxiway->SaveWithinScope(file);
    }
    for (const auto& parkway : parkways_) {
        file.PutTag(15);
        parkway->SaveWithinScope(file);
    }
    for (const auto& lot : lots_) {
        file.PutTag(16);
        // Lots are saved with their type, unlike the other parts, because Load has LoadByType
        // choose which kind to make.
        lot->SaveByType(file);
    }
    file.PutTag(19);
    PutPositionFloat(file, position_);
}

void Airfield::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: id_ = file.GetInt32(); break;
        case 9: name_ = file.GetString(); break;
        case 10: name_ = CampaignData::Text(file.GetInt32()); break;
        case 11: tacanChannel_ = file.GetInt32(); break;
        case 12: tacanId_ = file.GetString(); break;
        case 13: {
            // NewRunway lets the kind of airfield choose its runway. The record is read in full
            // before AddRunway, so even a refused runway leaves the file at the next record.
            Runway* runway = NewRunway();
            runway->LoadWithinScope(file);
            AddRunway(runway);
            break;
        }
        case 14: {
            auto* taxiway = new Taxiway;
            taxiway->LoadWithinScope(file);
            AddTaxiway(taxiway);
            break;
        }
        case 15: {
            auto* parkway = new Parkway;
            parkway->LoadWithinScope(file);
            AddParkway(parkway);
            break;
        }
        case 16:
            if (ParkingLot* lot = ParkingLot::LoadByType(file)) AddLot(lot);
            break;
        case 19: position_ = GetPositionFloat(file); break;
        default: file.UnhandledTag(tag, "Unknown tag in airfield"); break;
    }
}

void CarrierAirfield::Save(Fieldbook& file) const {
    Airfield::Save(file);
    file.PutTag(20);
    file.StartList();
    // The corner order is minX, maxY, maxX, minY, and Load must read it the same way.
    for (float v : {box_.minX, box_.maxY, box_.maxX, box_.minY}) file.PutFloat(v);
    file.EndList();
    // At 255 both category bits are set, so nothing is refused and neither record is written. Each
    // record stands for a missing bit and carries no value.
    if (maskSub_ != 255) {
        if (!(maskSub_ & kHelicopter)) file.PutTag(22);
        if (!(maskSub_ & kFixedWing)) file.PutTag(21);
    }
}

void CarrierAirfield::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 20:
            // If the list does not open, the box keeps its earlier values.
            if (!file.StartList()) break;
            box_.minX = file.GetFloat();
            box_.maxY = file.GetFloat();
            box_.maxX = file.GetFloat();
            box_.minY = file.GetFloat();
            file.ReadEndList();
            break;
        // The bit is flipped, not cleared, so this relies on it being set beforehand and on the
        // record coming once.
        case 21: maskSub_ ^= kFixedWing; break;
        case 22: maskSub_ ^= kHelicopter; break;
        default: Airfield::Load(file, tag); break;
    }
}
