/*
 * Steps an aircraft between its parking space and the runway, hands out free spaces, and saves and
 * loads the roads. The ParkID carries the route's state: its location says which level supplies
 * the next point, and a call returns one point and moves the id on. The taxiway passes a call to
 * the parkway, and that to the lot, until the location names its own level. Going out runs lot,
 * parkway, taxiway, runway; going in runs the other way. Junction roadpoints hold the numbers that
 * join the levels.
 */
#include "theatre/roadway.h"

#include "outside/corekit/corekit.h"
#include "theatre/campgrp.h"
#include "theatre/parklot.h"

namespace {

constexpr uint16_t kRoadObject = 248;

// Declared ahead because each scope object takes its initialiser, and each initialiser names its
// scope object.
void InitRoadpoint();
void InitRoadway();
TagScope g_roadpoint("Roadpoint", InitRoadpoint, 1);
TagScope g_roadway("Instance of an roadway", InitRoadway, 1);

void InitRoadpoint() {
    DefineScope(g_roadpoint, nullptr,
                {{8, "RunwayJunction"},
                 {9, "TaxiwayJunction"},
                 {10, "ParkwayJunction"},
                 {11, "LotJunction"},
                 {12, "HelipadJunction"},
                 {13, "Navigation"},
                 {14, "Component connection"},
                 {15, "Roadpoint connection"},
                 {16, "Position"}});
}
void InitRoadway() { DefineScope(g_roadway, nullptr, {{8, "Id"}, {9, "Roadpoint"}}); }

// The kind tags 8-13 in order, and the kind each sets.
constexpr int32_t kKindOfTag[] = {Roadpoint::kRunwayJunction,  Roadpoint::kTaxiwayJunction, Roadpoint::kParkwayJunction,
                                  Roadpoint::kLotJunction,     Roadpoint::kHelipadJunction, Roadpoint::kNavigation};

// Only parkway and lot junctions count here; runway, taxiway and helipad junctions pass as plain
// points, so Component can start or end a stretch on them.
bool IsJunction(const Roadpoint& p) { return p.kind == Roadpoint::kParkwayJunction || p.kind == Roadpoint::kLotJunction; }

void Raw2(int64_t a, int64_t b, Fint& out) {
    // (a + b) / 2, halves away from zero, as a 24.8 division by the value 2.
    const int64_t sum = a + b;
    // The 64-bit sum cannot overflow, and the mean of two 32-bit raws fits 32 bits again. Raws 1
    // and 2 sum to 3 and give 2; -1 and -2 give -2.
    const int64_t half = sum >= 0 ? (sum + 1) / 2 : -((-sum + 1) / 2);
    out = Fint::FromRaw(static_cast<int32_t>(half));
}

}  // namespace

WOPosition Midpoint(const WOPosition& a, const WOPosition& b) {
    WOPosition m;
    for (int axis = 0; axis < 3; ++axis) Raw2(a[axis].Raw(), b[axis].Raw(), m[axis]);
    return m;
}

// ---- Roadpoint -----------------------------------------------------------

TagScope& Roadpoint::Scope() { return g_roadpoint; }

void Roadpoint::Save(Fieldbook& file) const {
    int tag = -1;
    // The reverse of the lookup in Load: a kind's place in the table plus 8 is its tag, so
    // kLotJunction at index 3 is written as tag 11. The table's order is therefore part of the
    // file format.
    for (int i = 0; i < 6; ++i)
        if (kKindOfTag[i] == kind) tag = 8 + i;
    if (tag < 0) debugFatal("Illegal type\n");
    file.PutTag(tag);
    // A navigation point joins nothing, so its connections are not written and a loaded one keeps
    // the values a new Roadpoint starts with.
    if (kind != kNavigation) {
        file.PutTag(14);
        file.PutInt32(componentConnection);
        file.PutTag(15);
        file.PutInt32(roadpointConnection);
    }
    file.PutTag(16);
    PutPositionFloat(file, position);
}

void Roadpoint::Load(Fieldbook& file, Tag& tag) {
    const int n = tag.Number();
    if (n >= 8 && n <= 13) {
        kind = kKindOfTag[n - 8];
        return;
    }
    switch (n) {
        case 14: componentConnection = file.GetInt32(); break;
        case 15: roadpointConnection = file.GetInt32(); break;
        case 16: position = GetPositionFloat(file); break;
        default: file.UnhandledTag(tag, "Unrecognised tag in Document Load"); break;
    }
}

// ---- Roadway -------------------------------------------------------------

TagScope& Roadway::Scope() { return g_roadway; }

bool Roadway::AddRoadpoint(const Roadpoint& point) {
    // A route's step is four bits: a 17th point could never be reached.
    if (Count() >= ParkID::kMaxSteps) {
        debug("ERROR: roadway %d holds %d roadpoints, the most a taxi route reaches; the next is not made", id_,
              ParkID::kMaxSteps);
        return false;
    }
    roadpoints_.push_back(point);
    return true;
}

// Builds the road as a new object whose points come in pairs, one pair per stretch. Null when
// there are no roadpoints; with a single one, the object has neither a heading nor points. The
// roadway keeps no pointer to the result.
CompositeGroundObject* Roadway::Component() const {
    if (roadpoints_.empty()) return nullptr;
    const WOPosition& first = roadpoints_[0].position;
    auto* object = new CompositeGroundObject(kRoadObject, 0, first);
    if (Count() > 1) object->SetHeading(static_cast<float>(first.HeadingFrom(roadpoints_[1].position)));
    const int last = Count() - 1;
    for (int i = 0; i < Count();) {
        if (IsJunction(roadpoints_[i]) || i == last) {
            ++i;
            continue;
        }
        // A stretch runs from point i to the next point that is not a junction, passing over those
        // between. With junctions at 1 and 4 of six points, the pairs are 0-2 and 3-5; going on at
        // j + 1 keeps a point from being used twice.
        int j = i + 1;
        while (j <= last && IsJunction(roadpoints_[j])) ++j;
        // Only junctions up to the last point: nothing more to pair.
        if (j > last) break;
        object->AddPoint(roadpoints_[i].position);
        object->AddPoint(roadpoints_[j].position);
        i = j + 1;
    }
    return object;
}

void Roadway::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutInt32(id_);
    for (const Roadpoint& point : roadpoints_) {
        file.PutTag(9);
        point.SaveWithinScope(file);
    }
}

void Roadway::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: id_ = file.GetInt32(); break;
        case 9: {
            Roadpoint point;
            // The nested record is read to its end before the point is offered, so a point refused
            // by a full roadway still leaves the file at the next tag.
            point.LoadWithinScope(file);
            AddRoadpoint(point);
            break;
        }
        default: file.UnhandledTag(tag, "Unknown tag in roadway"); break;
    }
}

// ---- Taxiway -------------------------------------------------------------

bool Taxiway::LinkParkway(Parkway* parkway, const char* airfield, int index) {
    if (ParkwayCount() >= ParkID::kMaxChildren) {
        debug("ERROR: airfield %s: parkway %d would be the fifth of taxiway %d; a parking id names four, it is not linked",
              airfield, index, id_);
        return false;
    }
    // The place in this list is the number a ParkID stores for the parkway, so the order of
    // linking must agree with the componentConnection of the parkway junctions.
    parkways_.push_back(parkway);
    return true;
}

// Parkways are tried in link order and the first with room wins. The parkway fills in lot, space
// and ground flag, and this level adds only its own index. On false the id is unchanged.
bool Taxiway::FindSpace(ParkID& id, bool large) {
    for (int i = 0; i < ParkwayCount(); ++i)
        if (parkways_[i]->FindSpace(id, large)) {
            id.SetParkway(i);
            return true;
        }
    return false;
}

int Taxiway::Spaces() const {
    int n = 0;
    for (const Parkway* parkway : parkways_) n += parkway->Spaces();
    return n;
}

void Taxiway::ClearSpaces() {
    for (Parkway* parkway : parkways_) parkway->ClearSpaces();
}

void Taxiway::NextTaxiOutPoint(WOPosition& point, ParkID& id) const {
    if (id.Location() != ParkID::kTaxiway) {
        if (const Parkway* parkway = ParkwayAt(id.Parkway())) return parkway->NextTaxiOutPoint(point, id);
        // A place this taxiway lacks: the route goes on at the runway.
        debug("ERROR: taxiway %d has no parkway %d; the taxi-out goes to the runway", id_, id.Parkway());
        id.SetLocation(ParkID::kRunway);
        id.SetStep(0);
        point = roadpoints_.empty() ? WOPosition() : roadpoints_[0].position;
        return;
    }
    const int i = id.Step();
    // A step past the last roadpoint, or a taxiway without any, still gives a point and moves on
    // to the runway, so the route cannot stall here.
    if (i >= Count()) {
        id.SetLocation(ParkID::kRunway);
        id.SetStep(0);
        point = roadpoints_.empty() ? WOPosition() : roadpoints_.back().position;
        return;
    }
    // Only inner points lead on along the taxiway; either end point is the last before the runway.
    // With five points, direction_ 1 and entry at step 2, the calls return points 2, 3 and 4, and
    // the third sets the location to the runway.
    if (i > 0 && i < Count() - 1) {
        id.SetStep(i + direction_);
    } else {
        id.SetLocation(ParkID::kRunway);
        id.SetStep(0);
    }
    point = roadpoints_[i].position;
}

void Taxiway::NextTaxiInPoint(WOPosition& point, ParkID& id) const {
    if (id.Location() != ParkID::kTaxiway) {
        if (const Parkway* parkway = ParkwayAt(id.Parkway())) return parkway->NextTaxiInPoint(point, id);
        debug("ERROR: taxiway %d has no parkway %d; the taxi-in ends", id_, id.Parkway());
        id.SetLocation(ParkID::kSpace);
        id.SetStep(ParkID::kFinish);
        point = roadpoints_.empty() ? WOPosition() : roadpoints_.back().position;
        return;
    }
    const int i = id.Step();
    int next;
    // The junction is still returned as this call's point, while the id already stands on the
    // parkway. The parkway starts at step 1, so its point 0 is not visited on the way in.
    if (i < Count() && roadpoints_[i].kind == Roadpoint::kParkwayJunction &&
        roadpoints_[i].componentConnection == id.Parkway()) {
        id.SetLocation(ParkID::kParkway);
        id.SetStep(1);
        next = i;
    } else {
        // next keeps its sign for the range test below, while the step stored in the id is held at
        // 0 or more.
        next = i + direction_;
        id.SetStep(next < 0 ? 0 : next);
    }
    // Running off either end without meeting the junction finishes the route at the parking spot,
    // and point i is not returned. With four points, direction_ 1 and no match at step 3, next is
    // 4. After a match next equals i, so this test stays false.
    if (i >= Count() || next < 0 || next >= Count()) {
        id.SetLocation(ParkID::kSpace);
        id.SetStep(ParkID::kFinish);
        SpotPosition(point, id);
        return;
    }
    point = roadpoints_[i].position;
}

void Taxiway::SpotPosition(WOPosition& point, ParkID id) const {
    if (const Parkway* parkway = ParkwayAt(id.Parkway())) return parkway->SpotPosition(point, id);
    debug("ERROR: taxiway %d has no parkway %d; no parking spot", id_, id.Parkway());
    point = WOPosition();
}

void Taxiway::SpotFacing(Vectort<float>& facing, ParkID id) const {
    if (const Parkway* parkway = ParkwayAt(id.Parkway())) return parkway->SpotFacing(facing, id);
    // The same fixed facing a pile gives, so the caller gets a usable direction even without a
    // parkway.
    facing = {1.0f, 0.0f, 0.0f};
}

// ---- Parkway -------------------------------------------------------------

bool Parkway::LinkLot(ParkingLot* lot, const char* airfield, int index) {
    if (LotCount() >= ParkID::kMaxChildren) {
        debug("ERROR: airfield %s: parking lot %d would be the fifth of parkway %d; a parking id names four, it is not "
              "linked",
              airfield, index, id_);
        return false;
    }
    // As with parkways, the place in this list is the lot number in a ParkID, and the lot
    // junctions' roadpointConnection must agree with it.
    lots_.push_back(lot);
    return true;
}

bool Parkway::FindSpace(ParkID& id, bool large) {
    for (int pass = 0; pass < 2; ++pass) {
        // Trees and piles take small aircraft first; ramps come second.
        if (pass == 0 && large) continue;
        for (int i = 0; i < LotCount(); ++i) {
            ParkingLot* lot = lots_[i];
            // Pass 0 takes the lots that refuse large aircraft, pass 1 those that accept them.
            // With a ramp linked first and a tree second, a small aircraft still gets the tree
            // until it is full, which keeps ramp space for large ones.
            if (lot->TakesLarge() != (pass == 1)) continue;
            const int space = large ? lot->AllocateTriple() : lot->AllocateSingle();
            // A negative result means the lot has no room of that size; the id is written only
            // after a space is found.
            if (space < 0) continue;
            id.SetLot(i);
            id.SetSpace(space);
            id.SetGround(lot->GroundFlag());
            return true;
        }
    }
    return false;
}

int Parkway::Spaces() const {
    int n = 0;
    for (const ParkingLot* lot : lots_) n += lot->Capacity();
    return n;
}

void Parkway::ClearSpaces() {
    for (ParkingLot* lot : lots_) lot->Clear();
}

void Parkway::NextTaxiOutPoint(WOPosition& point, ParkID& id) const {
    if (id.Location() != ParkID::kParkway) {
        if (const ParkingLot* lot = LotAt(id.Lot())) return lot->TaxiOutStep(point, id);
        debug("ERROR: parkway %d has no parking lot %d; the taxi-out starts on the parkway", id_, id.Lot());
        id.SetLocation(ParkID::kParkway);
        id.SetStep(0);
        point = roadpoints_.empty() ? WOPosition() : roadpoints_[0].position;
        return;
    }
    // Without roadpoints there is no connection to read, so the taxiway is entered at its step 0.
    if (roadpoints_.empty()) {
        id.SetLocation(ParkID::kTaxiway);
        id.SetStep(0);
        point = WOPosition();
        return;
    }
    int i = id.Step();
    // A step past the end starts at the last roadpoint. The way out then counts down: entry at
    // step 2 returns points 2, 1 and 0.
    if (i >= Count()) i = Count() - 1;
    if (i > 0) {
        id.SetStep(i - 1);
    } else {
        id.SetLocation(ParkID::kTaxiway);
        // Point 0 is where the parkway meets its taxiway; its roadpointConnection is the taxiway
        // step the route goes on from.
        id.SetStep(roadpoints_[0].roadpointConnection);
    }
    point = roadpoints_[i].position;
}

void Parkway::NextTaxiInPoint(WOPosition& point, ParkID& id) const {
    if (id.Location() != ParkID::kParkway) {
        if (const ParkingLot* lot = LotAt(id.Lot())) return lot->TaxiInStep(point, id);
        debug("ERROR: parkway %d has no parking lot %d; the taxi-in ends", id_, id.Lot());
        id.SetLocation(ParkID::kSpace);
        id.SetStep(ParkID::kFinish);
        point = WOPosition();
        return;
    }
    const int i = id.Step();
    int next;
    // Lots are matched by roadpointConnection, whereas the taxiway matches parkways by
    // componentConnection. From kFunnel on, the lot's own TaxiInStep supplies the points.
    if (i < Count() && roadpoints_[i].kind == Roadpoint::kLotJunction && roadpoints_[i].roadpointConnection == id.Lot()) {
        id.SetLocation(ParkID::kSpace);
        id.SetStep(ParkID::kFunnel);
        next = i;
    } else {
        next = i + 1;
        id.SetStep(next);
    }
    // No junction for this lot was met by the last roadpoint, so the route ends at the space
    // itself. With four points and no match at step 3, next is 4 and the spot is returned instead
    // of point 3.
    if (next >= Count()) {
        id.SetLocation(ParkID::kSpace);
        id.SetStep(ParkID::kFinish);
        SpotPosition(point, id);
        return;
    }
    point = roadpoints_[i].position;
}

void Parkway::SpotPosition(WOPosition& point, ParkID id) const {
    if (const ParkingLot* lot = LotAt(id.Lot())) return lot->SpacePosition(point, id);
    debug("ERROR: parkway %d has no parking lot %d; no parking spot", id_, id.Lot());
    point = WOPosition();
}

void Parkway::SpotFacing(Vectort<float>& facing, ParkID id) const {
    if (const ParkingLot* lot = LotAt(id.Lot())) return lot->SpaceFacing(facing, id);
    facing = {1.0f, 0.0f, 0.0f};
}
