// The theatre's airfields, air bases and their traffic-control adapters.
#include <cstdio>

#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

// Nearer the forward edge than this (whole metres), a base is forward.
constexpr int32_t kForwardDistance = 75000;

// By id first: a saved base stores its airfield's id, which need not be
// the airfield's place in its list.
template <class T>
T* FindStored(const std::vector<std::unique_ptr<T>>& list, int stored, const char* kind) {
    // With airfields of ids 5 and 2, a stored 2 finds the second by its id, while a stored 0
    // matches no id and falls back to index 0, the airfield with id 5.
    for (const auto& field : list)
        if (field->Id() == stored) return field.get();
    if (stored >= 0 && stored < static_cast<int>(list.size())) return list[stored].get();
    debug("ERROR: a saved air base names %s %d, which the theatre lacks; it has no airfield\n", kind, stored);
    return nullptr;
}

}  // namespace

// The list holds unique pointers, so the caller must pass a heap object and must not delete it
// afterwards.
void TheatreMan::AddAirfield(Airfield* airfield) { airfields_.emplace_back(airfield); }
void TheatreMan::AddCarrierAirfield(CarrierAirfield* airfield) { carrierAirfields_.emplace_back(airfield); }

Airfield* TheatreMan::AirfieldAt(int index) const {
    return index >= 0 && index < AirfieldCount() ? airfields_[index].get() : nullptr;
}

CarrierAirfield* TheatreMan::CarrierAirfieldAt(int index) const {
    return index >= 0 && index < CarrierAirfieldCount() ? carrierAirfields_[index].get() : nullptr;
}

Airfield* TheatreMan::FindAirfield(int stored) const { return FindStored(airfields_, stored, "airfield"); }

CarrierAirfield* TheatreMan::FindCarrierAirfield(int stored) const {
    return FindStored(carrierAirfields_, stored, "carrier airfield");
}

// Null means either an index beyond the list or a slot left empty below a stored index, so callers
// that walk by index must test each result.
AirBase* TheatreMan::AirBaseAt(int index) const {
    return index >= 0 && index < AirBaseCount() ? airBases_[index] : nullptr;
}

theatre::CATC* TheatreMan::CATCAt(int index) const {
    return index >= 0 && index < CATCCount() ? catcs_[index] : nullptr;
}

bool TheatreMan::AddAirBase(AirBase* base, bool newId) {
    // With three bases in the list, a new one gets index 3. A saved base with id 5 keeps 5, and
    // the list grows to six with slots 3 and 4 null until their own bases arrive.
    const int index = newId ? AirBaseCount() : base->Id();
    // A ParkID's base field is six bits.
    if (index >= ParkID::kMaxBases || (!newId && AirBaseAt(index))) {
        debug("ERROR: air base %d %s; it is not made\n", index,
              index >= ParkID::kMaxBases ? "is past the 64 a parking id names" : "is taken");
        // The base belongs to this method from the call on, so after false the caller must not
        // touch it.
        delete base;
        return false;
    }
    // The base gives its group away only once the registry has accepted it; a refused group stays
    // with the base.
    if (LandAirBase* land = base->AsLandAirBase())
        if (land->Group() && AddStaticGroup(land->Group(), newId)) land->GiveGroupToTheatre();
    // A carrier's battle group is this theatre's, whichever theatre was made last.
    if (CarrierAirBase* carrier = base->AsCarrierAirBase()) carrier->SetGroupTheatre(this);
    if (newId) base->SetIndex(index);
    if (index >= AirBaseCount()) airBases_.resize(index + 1, nullptr);
    airBases_[index] = base;
    return true;
}

void TheatreMan::AddCATC(theatre::CATC* controller) { catcs_.push_back(controller); }

// The reference is to one member list, so a caller that needs two sides at once must copy the
// first result.
const std::vector<AirBase*>& TheatreMan::AirBasesOfSide(int side) const {
    sideBases_.clear();
    for (AirBase* base : airBases_)
        if (base && base->Side() == side) sideBases_.push_back(base);
    return sideBases_;
}

void TheatreMan::DeleteAirBases() {
    // Controllers go first because each was built on a pointer to its base. Deleting the null
    // slots among the bases does nothing.
    for (theatre::CATC* controller : catcs_) delete controller;
    catcs_.clear();
    for (AirBase* base : airBases_) delete base;
    airBases_.clear();
}

void TheatreMan::CreateLandAirBases() {
    for (const auto& airfield : airfields_) {
        auto* base = new LandAirBase(airfield.get(), NearestNode(airfield->Position()));
        // Classified before AddAirBase, which may delete the base. The boundary lines and the
        // forward edge must already be built, since the basing is measured against them.
        base->SetBasing(ClassifyBasing(*base));
        AddAirBase(base, true);
    }
}

void TheatreMan::CreateCarrierAirBases() {
    for (int side = 0; side < kSides; ++side)
        for (int i = 0; i < BattleGroupCount(side); ++i) {
            const StdBattleGroup* group = BattleGroupAt(side, i);
            if (!group || !group->HasCarrier()) continue;
            // A negative number means the carrier names no airfield and is no error. A number
            // beyond the list is logged, but the base is still made, with a null airfield.
            const int number = group->CarrierAirfieldIndex();
            CarrierAirfield* airfield = number < 0 ? nullptr : CarrierAirfieldAt(number);
            if (number >= 0 && !airfield)
                debug("ERROR: battle group %s: its carrier's airfield %d is not in the theatre\n", group->Name(),
                      number);
            auto* base = new CarrierAirBase(airfield, group->Id());
            base->SetBasing(AirBase::kCarrier);
            AddAirBase(base, true);
        }
}

void TheatreMan::CreateCATCs() {
    // Every base gets its new controller in the loop below, so nothing may use a base's controller
    // between these deletes and that loop.
    for (theatre::CATC* controller : catcs_) delete controller;
    catcs_.clear();
    for (AirBase* base : airBases_) {
        if (!base) continue;
        auto* controller = new theatre::CATC(base);
        base->SetController(controller);
        AddCATC(controller);
    }
}

// The order of the tests matters: a carrier is a carrier wherever it sails, and a base outside the
// boundary returns before its distance is updated. For the rest, 74999 metres from the forward
// edge is forward and 75000 is rear.
int TheatreMan::ClassifyBasing(AirBase& base) {
    if (base.AsCarrierAirBase()) return AirBase::kCarrier;
    const WOPosition at = base.Position();
    if (!InsideCampaignBoundary(at)) return AirBase::kOffMap;
    base.SetDistanceFromFrontLine(DistanceToFeba(at));
    return base.DistanceFromFrontLine() < kForwardDistance ? AirBase::kForward : AirBase::kRear;
}

std::vector<std::string> TheatreMan::AirBaseLines() const {
    // Indexed by the basing value, so the order of these words must follow the AirBase constants.
    static const char* const kBasing[] = {"none", "forward", "rear", "off the map", "carrier"};
    std::vector<std::string> lines;
    char line[256];
    // The count includes empty slots, which get no line below, so it can exceed the number of base
    // lines.
    std::snprintf(line, sizeof line, "Theatre: %d airfields, %d carrier airfields, %d air bases", AirfieldCount(),
                  CarrierAirfieldCount(), AirBaseCount());
    lines.emplace_back(line);
    for (const AirBase* base : airBases_) {
        if (!base) continue;
        const int kind = base->Basing();
        std::snprintf(line, sizeof line, "Theatre: air base %d %s: side %d, %s, %d free parking spaces, %d runway(s)",
                      base->Id(), base->Name(), base->Side(), kind >= 0 && kind <= 4 ? kBasing[kind] : "?",
                      base->FreeParkingSpaces(), base->NumRunways());
        lines.emplace_back(line);
    }
    return lines;
}

void TheatreMan::UpdateAirBases(AirBaseSide* side1, AirBaseSide* side2) {
    for (AirBase* base : airBases_) {
        if (!base) continue;
        // Bases of sides other than 1 and 2 are still updated, with a null side.
        AirBaseSide* side = base->Side() == 1 ? side1 : base->Side() == 2 ? side2 : nullptr;
        base->UpdateSquadrons(side, Random());
        // The front may have moved since the last call, so forward and rear are worked out again
        // each time.
        base->SetBasing(ClassifyBasing(*base));
    }
}
