/*
 * Answers the simulation's questions about one base by passing them to a theatre adapter and
 * falling back on fixed values when there is none. Live() picks the adapter at each question and
 * drops the remembered places and taxi points when it changes. Places cross the border between the
 * two id spaces in Inward() and Outward(): Outward() records what the adapter gave out, and
 * Inward() uses that record to tell such places from those the mission set itself. The taxi steps
 * also store their points, which TaxiPointPosition() later finds by the returned id.
 */
#include "campaign/airbase.h"

#include <cmath>

#include "campaign/campaign.h"
#include "outside/settings/settings.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/runway.h"
#include "theatre/theatrmn.h"

// A negative missionId takes over the adapter's own id, so both id spaces are then the same. With
// a null adapter nothing but a given mission id is set here.
TheatreBaseCATC::TheatreBaseCATC(theatre::CATC* adapter, int missionId) : adapter_(adapter) {
    if (missionId >= 0) airBaseId = missionId;
    if (!adapter_) return;
    name = adapter_->Name();
    basing = adapter_->Basing();
    side = adapter_->Side();
    ownId_ = adapter_->AirBaseId();
    if (missionId < 0) airBaseId = ownId_;
    position = adapter_->BasePosition();
    if (const StdBattleGroup* group = adapter_->ShipGroup())
        shipGroup[1] = static_cast<uint16_t>(group->Id().GroupNumber() * 2);
}

// The first adapter of that name wins; one without an air base behind it is passed over.
theatre::CATC* TheatreBaseCATC::CampaignBase(const std::string& name) {
    const Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
    for (int i = 0; theatre && i < theatre->CATCCount(); ++i) {
        theatre::CATC* adapter = theatre->CATCAt(i);
        if (adapter && adapter->Base() && name == adapter->Name()) return adapter;
    }
    return nullptr;
}

// Following a battle group takes precedence over following the campaign; with neither, the adapter
// from the constructor stays. Though const, it may replace adapter_ and ownId_ and empty the
// caches, so an answer that depends on them should be worked out after this call.
theatre::CATC* TheatreBaseCATC::Live() const {
    if (groups_) {
        theatre::CATC* found = nullptr;
        for (int i = 0; !found && i < groups_->CATCCount(); ++i) {
            theatre::CATC* adapter = groups_->CATCAt(i);
            const AirBase* base = adapter ? adapter->Base() : nullptr;
            if (base && adapter->Basing() == AirBase::kCarrier && base->ObjectId() == group_) found = adapter;
        }
        if (found && found != adapter_)
            debug("Traffic control: base %d %s flies from the carrier air base %d on battle group %d of side %d\n",
                  airBaseId, name.c_str(), found->AirBaseId(), group_.GroupNumber(), group_.Side());
        // The remembered places were given by the previous adapter and mean nothing to the next
        // one. Losing the adapter clears them too.
        if (found != adapter_) {
            handed_.clear();
            places_.clear();
            taxiPoints_.clear();
        }
        adapter_ = found;
        // With nothing found, ownId_ keeps its last value, so ids already in use can still be
        // translated.
        if (found) ownId_ = found->AirBaseId();
        return found;
    }
    if (!followsCampaign_) return adapter_;
    // The campaign's theatre may be made after the mission is read, and made
    // again: only an adapter it holds now, of the base's name, is asked.
    const Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
    // The pointer is compared before Name() is called, because adapter_ may point to an object of
    // a theatre that no longer exists.
    for (int i = 0; adapter_ && theatre && i < theatre->CATCCount(); ++i)
        if (theatre->CATCAt(i) == adapter_ && name == adapter_->Name()) return adapter_;
    theatre::CATC* found = CampaignBase(name);
    if (found && found != adapter_)
        debug("Traffic control: base %d %s flies from the campaign's air base %d\n", airBaseId, name.c_str(),
              found->AirBaseId());
    if (found != adapter_) {
        handed_.clear();
        places_.clear();
        taxiPoints_.clear();
    }
    adapter_ = found;
    if (found) ownId_ = found->AirBaseId();
    return found;
}

ATC* TheatreBaseCATC::CreateATC() {
    theatre::CATC* adapter = Live();
    return adapter ? adapter->CreateATC() : nullptr;
}

int TheatreBaseCATC::Status() const { return Live() ? Live()->Status() : kOutOfService; }

float TheatreBaseCATC::DeckHeight() const {
    return Live() && basing == kCarrier ? Live()->DeckHeight() : 0.0f;
}

// The adapter's angle is in radians and the result in degrees: 0.05 becomes about 2.86. Without an
// adapter the slope is 3 degrees.
float TheatreBaseCATC::GlideSlope() const {
    constexpr float kDegrees = 57.29577951f;
    return Live() ? Live()->RunwayGlideAngle(LandingRunway()) * kDegrees : 3.0f;
}

bool TheatreBaseCATC::IsHomeOf(const Squadron* squadron) const {
    // A mission's squadron asks for its base by the mission's id.
    if (CATC::IsHomeOf(squadron)) return true;
    // Compares the air base objects themselves, so a squadron that knows the theatre's base
    // matches whatever id the mission uses.
    return Live() && squadron && squadron->GetAirBase() == Live()->Base();
}

// The id carries ownId_, so it is already in the adapter's form and OrLanding() does not send it
// through Inward(). A missing airfield or a negative runway number gives runway 0.
ParkID TheatreBaseCATC::LandingRunway() const {
    const Airfield* field = Live() && Live()->Base() ? Live()->Base()->Airfield() : nullptr;
    const int runway = field ? field->LandingRunway() : -1;
    ParkID id = ParkID::FromValue(0);
    id.SetBase(ownId_);
    id.SetRunway(runway < 0 ? 0 : runway);
    id.SetLocation(ParkID::kRunway);
    return id;
}

// With mission id 7 and own id 3, a handed-out place of base 7 goes in as the same place of base
// 3. Null ids and places of other bases pass unchanged.
ParkID TheatreBaseCATC::Inward(ParkID id) const {
    if (id.IsNull() || id.Base() != airBaseId) return id;
    // The top bit is left out of the key, so ids that differ in nothing else share one entry.
    const int32_t key = id.Value() & 0x7FFFFFFF;
    if (handed_.count(key)) {
        id.SetBase(ownId_);
        return id;
    }
    // A place the mission gave its aircraft: a take-off space of the
    // airfield stands for it, the same one each time.
    auto found = places_.find(key);
    if (found == places_.end()) {
        theatre::CATC* adapter = Live();
        const ParkID space = adapter ? adapter->AssignRunway(true, false) : ParkID::Null();
        // A null answer is stored as well, so the adapter is not asked again for this place until
        // Live() clears the map.
        found = places_.emplace(key, space).first;
        // Recorded in its outward form, the space is merely renamed when it comes back, not
        // exchanged for yet another one.
        if (!space.IsNull()) handed_.insert(Outward(space).Value() & 0x7FFFFFFF);
    }
    if (found->second.IsNull()) {
        id.SetBase(ownId_);
        return id;
    }
    return found->second;
}

// The base is rewritten before the key is stored, because Inward() looks places up under the
// mission's id.
ParkID TheatreBaseCATC::Outward(ParkID id) const {
    if (!id.IsNull() && id.Base() == ownId_) {
        id.SetBase(airBaseId);
        handed_.insert(id.Value() & 0x7FFFFFFF);
    }
    return id;
}

ParkID TheatreBaseCATC::AssignRunway(ParkID id, bool takeoff) {
    (void)id;
    return Live() ? Outward(Live()->AssignRunway(takeoff, !takeoff)) : ParkID::Null();
}

// Bit 0 allows take-off and bit 1 landing, so 3 means both; 0 also covers a null id, another
// base's place or no adapter.
int TheatreBaseCATC::RunwayPermissions(ParkID id) const {
    if (!Live() || id.IsNull() || id.Base() != airBaseId) return 0;
    bool landing = false, takeoff = false;
    Live()->RunwayPermissions(Inward(id), landing, takeoff);
    return (takeoff ? 1 : 0) | (landing ? 2 : 0);
}

// Forms a whole function body, since it declares a local and returns. Live() runs before expr, so
// OrLanding() and Inward() inside it see the current ownId_ and caches.
#define VEX_ASK(expr, fallback)            \
    const theatre::CATC* adapter = Live(); \
    return adapter ? adapter->expr : fallback

WOPosition TheatreBaseCATC::RunwayInitialPoint(ParkID id) const {
    VEX_ASK(RunwayInitialPoint(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwaySecondApproachPoint(ParkID id) const {
    VEX_ASK(RunwayApproachEntry(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayThreshold(ParkID id) const {
    VEX_ASK(RunwayThreshold(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayFarEnd(ParkID id) const {
    VEX_ASK(RunwayFarEnd(OrLanding(id)), position);
}
Vectort<float> TheatreBaseCATC::RunwayDirection(ParkID id) const {
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    VEX_ASK(RunwayDirection(OrLanding(id)), (Vectort<float>{1.0f, 0.0f, 0.0f}));
}
WOPosition TheatreBaseCATC::RunwayOuterGlidePoint(ParkID id) const {
    VEX_ASK(RunwayOuterGlidePoint(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayInnerGlidePoint(ParkID id) const {
    VEX_ASK(RunwayInnerGlidePoint(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayPatternPoint(ParkID id) const {
    VEX_ASK(RunwayPatternPoint(OrLanding(id)), position);
}
// A null id goes to the adapter as it is; the landing runway does not stand in for it here.
bool TheatreBaseCATC::IsAirborne(ParkID id) const {
    VEX_ASK(IsAirborne(Inward(id)), false);
}
bool TheatreBaseCATC::IsOverRunway(const WOPosition& at) const {
    VEX_ASK(IsOverRunway(at), false);
}

#undef VEX_ASK

// The adapter advances id and fills point through references, so id has to be in its form during
// the call and is turned back before it becomes the key.
ParkID TheatreBaseCATC::Step(TaxiStep step, ParkID id) {
    theatre::CATC* adapter = Live();
    if (!adapter) return id;
    WOPosition point;
    id = Inward(id);
    (adapter->*step)(point, id);
    id = Outward(id);
    taxiPoints_[id.Value()] = point;
    return id;
}

ParkID TheatreBaseCATC::StartTaxiOut(ParkID id) {
    return Step(&theatre::CATC::StartTaxiOut, id);
}
ParkID TheatreBaseCATC::NextTaxiOutPoint(ParkID id) {
    return Step(&theatre::CATC::NextTaxiOutPoint, id);
}
ParkID TheatreBaseCATC::StartTaxiIn(ParkID id) { return Step(&theatre::CATC::StartTaxiIn, id); }
ParkID TheatreBaseCATC::NextTaxiInPoint(ParkID id) {
    return Step(&theatre::CATC::NextTaxiInPoint, id);
}

// An id that no taxi step returned is taken as a parking spot.
WOPosition TheatreBaseCATC::TaxiPointPosition(ParkID id) const {
    const auto found = taxiPoints_.find(id.Value());
    return found != taxiPoints_.end() ? found->second : ParkingSpotPosition(id);
}

WOPosition TheatreBaseCATC::ParkingSpotPosition(ParkID id) const {
    WOPosition point = position;
    if (Live() && !id.IsNull()) Live()->ParkingSpotPosition(point, Inward(id));
    return point;
}

Vectort<float> TheatreBaseCATC::ParkingSpotDirection(ParkID id) const {
    Vectort<float> facing{1.0f, 0.0f, 0.0f};
    if (Live() && !id.IsNull()) Live()->ParkingSpotDirection(facing, Inward(id));
    return facing;
}

int TheatreBaseCATC::DeckQuery(const WOPosition& at, const Mat3x3& orientation) const {
    (void)orientation;
    // A true IsOverDeck() implies that an adapter exists, so Live() needs no second test.
    return IsOverDeck(at) ? Live()->DeckQuery(at) : 0;
}

// The point is compared directly with the deck's box, so it must be in the deck's frame. The edges
// count as inside, and height is not looked at.
bool TheatreBaseCATC::IsOverDeck(const WOPosition& at) const {
    if (!Live() || basing != kCarrier || !Live()->Base()) return false;
    const auto* deck = dynamic_cast<const CarrierAirfield*>(Live()->Base()->Airfield());
    if (!deck) return false;
    const CarrierAirfield::Box& box = deck->BoundingBox();
    const float x = at.x.Float(), y = at.y.Float();
    return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

// A null pilot counts as 0 hours and rank 0. Without an adapter the grade is 3 and the wire 0;
// either output pointer may be null.
void TheatreBaseCATC::RandomLandingResult(const PilotSettings* pilot, int attempt, int* grade, int* wire) const {
    int taken = 0;
    const int hours = pilot ? static_cast<int>(pilot->CombatHours()) : 0;
    const int rank = pilot ? pilot->Rank() : 0;
    const int g = Live() ? Live()->RandomLandingResult(hours, rank, attempt, &taken) : 3;
    if (grade) *grade = g;
    if (wire) *wire = taken;
}
