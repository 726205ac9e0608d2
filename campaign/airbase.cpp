#include "campaign/airbase.h"

#include <cmath>

#include "campaign/campaign.h"
#include "outside/settings/settings.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/runway.h"
#include "theatre/theatrmn.h"

namespace {

constexpr int kRunway = 2, kTaxiway = 3, kParkingLot = 5;
constexpr int kFinish = 0, kPark = 1, kTaxi = 4;
constexpr int32_t kInbound = 1 << 13;

ParkID Pack(int base, int slot, int index, bool inbound, int location, int step) {
    return ParkID::FromValue((base & 63) | ((slot & 7) << 6) | ((index & 15) << 9) | (inbound ? kInbound : 0) |
                             ((location & 7) << 23) | ((step & 15) << 26));
}
int Index(ParkID id) { return (id.Value() >> 9) & 15; }
bool Inbound(ParkID id) { return (id.Value() & kInbound) != 0; }

// The approach: distance before the threshold and height above it.
constexpr float kInitial[2] = {16000.0f, 900.0f};
constexpr float kOuter[2] = {9000.0f, 500.0f};
constexpr float kInner[2] = {4000.0f, 250.0f};
constexpr float kSecond[2] = {800.0f, 42.0f};
// The aim point of the glide path, past the threshold.
constexpr float kTouchdown = 300.0f;
constexpr float kTaxiwayOffset = 150.0f;
constexpr float kParkingOffset = 250.0f;
constexpr float kParkingSpacing = 60.0f;

}  // namespace

RunwayBase::RunwayBase() = default;

WOPosition RunwayBase::Point(float along, float across, float up) const {
    if (IsCarrierDeck())
        return WOPosition(Fint(along), Fint(across), Fint(-(deckHeight + up)));
    const float n = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    const float dx = n > 0.0f ? direction.x / n : 0.0f, dy = n > 0.0f ? direction.y / n : 1.0f;
    return WOPosition(position.x + Fint(dx * along + dy * across), position.y + Fint(dy * along - dx * across),
                      position.z + Fint(up));
}

ParkID RunwayBase::Place(int slot) const { return Pack(airBaseId, slot, 0, false, kParkingLot, kPark); }

ParkID RunwayBase::AssignRunway(ParkID id, bool takeoff) {
    (void)takeoff;
    int slot;
    if (!id.IsNull() && (id.Value() & 63) == airBaseId) {
        slot = Slot(id);
    } else {
        slot = nextSlot_;
        nextSlot_ = (nextSlot_ + 1) % kParkingPlaces;
    }
    return Pack(airBaseId, slot, 0, false, kRunway, kFinish);
}

int RunwayBase::RunwayPermissions(ParkID id) const { return !id.IsNull() && (id.Value() & 63) == airBaseId ? 3 : 0; }

WOPosition RunwayBase::RunwayThreshold(ParkID) const { return Point(-Length() / 2, 0, 0); }
WOPosition RunwayBase::RunwayFarEnd(ParkID) const { return Point(Length() / 2, 0, 0); }
Vectort<float> RunwayBase::RunwayDirection(ParkID) const {
    if (IsCarrierDeck()) return {1.0f, 0.0f, 0.0f};
    const float n = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    return n > 0.0f ? Vectort<float>{direction.x / n, direction.y / n, 0.0f} : Vectort<float>{0.0f, 1.0f, 0.0f};
}
WOPosition RunwayBase::RunwayInitialPoint(ParkID) const { return Point(-Length() / 2 - kInitial[0], 0, kInitial[1]); }
WOPosition RunwayBase::RunwayOuterGlidePoint(ParkID) const { return Point(-Length() / 2 - kOuter[0], 0, kOuter[1]); }
WOPosition RunwayBase::RunwayInnerGlidePoint(ParkID) const { return Point(-Length() / 2 - kInner[0], 0, kInner[1]); }
WOPosition RunwayBase::RunwaySecondApproachPoint(ParkID) const {
    return Point(-Length() / 2 - kSecond[0], 0, kSecond[1]);
}
WOPosition RunwayBase::RunwayPatternPoint(ParkID) const {
    return Point(-Length() / 2 + (IsCarrierDeck() ? 60.0f : kTouchdown), 0, 0);
}

WOPosition RunwayBase::ParkingSpotPosition(ParkID id) const {
    const int slot = id.IsNull() ? 0 : Slot(id);
    if (IsCarrierDeck()) return Point(-40.0f + 20.0f * slot, 25.0f, 0);
    return Point(-Length() / 2 + 200.0f + kParkingSpacing * slot, kParkingOffset, 0);
}

Vectort<float> RunwayBase::ParkingSpotDirection(ParkID id) const {
    if (IsCarrierDeck()) return {1.0f, 0.0f, 0.0f};
    // Facing the runway.
    const Vectort<float> d = RunwayDirection(id);
    return {-d.y, d.x, 0.0f};
}

// Out: the spot's exit, the taxiway beside it, the taxiway at the runway's
// near end, the threshold. In: the far end's exit, the taxiway at the spot,
// the spot's exit, the spot. A carrier's deck has its spot and the
// threshold only.
WOPosition RunwayBase::TaxiPointPosition(ParkID id) const {
    const WOPosition spot = ParkingSpotPosition(id);
    const int i = Index(id);
    if (IsCarrierDeck()) return i == 0 ? spot : Point(-Length() / 2, 0, 0);
    const float spotAlong = -Length() / 2 + 200.0f + kParkingSpacing * Slot(id);
    const float exitAcross = kParkingOffset - 60.0f;
    if (!Inbound(id)) {
        switch (i) {
            case 0: return Point(spotAlong, exitAcross, 0);
            case 1: return Point(spotAlong, kTaxiwayOffset, 0);
            case 2: return Point(-Length() / 2, kTaxiwayOffset, 0);
            default: return RunwayThreshold(id);
        }
    }
    switch (i) {
        case 0: return Point(Length() / 2 - 100.0f, kTaxiwayOffset, 0);
        case 1: return Point(spotAlong, kTaxiwayOffset, 0);
        case 2: return Point(spotAlong, exitAcross, 0);
        default: return spot;
    }
}

ParkID RunwayBase::Taxi(ParkID id, int index, bool inbound) const {
    const int last = IsCarrierDeck() ? 1 : kTaxiPoints - 1;
    const int slot = id.IsNull() ? 0 : Slot(id);
    if (index >= last) return Pack(airBaseId, slot, last, inbound, inbound ? kParkingLot : kRunway, kFinish);
    return Pack(airBaseId, slot, index, inbound, kTaxiway, kTaxi);
}

ParkID RunwayBase::StartTaxiOut(ParkID id) { return Taxi(id, 0, false); }
ParkID RunwayBase::NextTaxiOutPoint(ParkID id) { return Taxi(id, Index(id) + 1, false); }
bool RunwayBase::IsAirborne(ParkID id) const { return !Inbound(id) && id.Location() == kRunway && id.Step() == kFinish; }
ParkID RunwayBase::StartTaxiIn(ParkID id) { return Taxi(id, 0, true); }
ParkID RunwayBase::NextTaxiInPoint(ParkID id) { return Taxi(id, Index(id) + 1, true); }

bool RunwayBase::IsOverRunway(const WOPosition& at) const {
    const WOPosition t = RunwayThreshold(ParkID::Null());
    const Vectort<float> d = RunwayDirection(ParkID::Null());
    const float x = (at.x - t.x).Float(), y = (at.y - t.y).Float();
    const float along = x * d.x + y * d.y, across = x * d.y - y * d.x;
    const float half = IsCarrierDeck() ? 15.0f : halfWidth;
    return along >= 0.0f && along <= Length() && std::fabs(across) <= half;
}

int RunwayBase::DeckQuery(const WOPosition& at, const Mat3x3& orientation) const {
    // The wire is the arresting gear's, by the hook's place on the deck.
    (void)orientation;
    if (!IsOverDeck(at)) return 0;
    return deckRunway ? deckRunway->ArrestingWire(at) : 1;
}

bool RunwayBase::IsOverDeck(const WOPosition& at) const {
    if (!IsCarrierDeck()) return false;
    // Within its length and 30 units of the centre line.
    const float x = at.x.Float(), y = at.y.Float();
    return x >= -Length() / 2 - 20.0f && x <= Length() / 2 + 20.0f && std::fabs(y) <= 35.0f;
}

const Runway* RunwayBase::CampaignDeck(const std::string& name) {
    const Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
    for (int i = 0; theatre && i < theatre->CarrierAirfieldCount(); ++i) {
        const CarrierAirfield* deck = theatre->CarrierAirfieldAt(i);
        if (deck && name == deck->Name()) return deck->RunwayAt(deck->LandingRunway());
    }
    return nullptr;
}

// ---- a base of the campaign's theatre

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

theatre::CATC* TheatreBaseCATC::CampaignBase(const std::string& name) {
    const Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
    for (int i = 0; theatre && i < theatre->CATCCount(); ++i) {
        theatre::CATC* adapter = theatre->CATCAt(i);
        if (adapter && adapter->Base() && name == adapter->Name()) return adapter;
    }
    return nullptr;
}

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
        if (found != adapter_) {
            handed_.clear();
            places_.clear();
            taxiPoints_.clear();
        }
        adapter_ = found;
        if (found) ownId_ = found->AirBaseId();
        return found;
    }
    if (!followsCampaign_) return adapter_;
    // The campaign's theatre may be made after the mission is read, and made
    // again: only an adapter it holds now, of the base's name, is asked.
    const Campaign* campaign = Campaign::Instance();
    const TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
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

int TheatreBaseCATC::Status() const {
    if (!Live() && fallback_) return fallback_->Status();
    return Live() ? Live()->Status() : 0;
}

float TheatreBaseCATC::DeckHeight() const {
    if (!Live() && fallback_) return fallback_->DeckHeight();
    return Live() && basing == kCarrier ? Live()->DeckHeight() : 0.0f;
}

float TheatreBaseCATC::GlideSlope() const {
    if (!Live() && fallback_) return fallback_->GlideSlope();
    constexpr float kDegrees = 57.29577951f;
    return Live() ? Live()->RunwayGlideAngle(LandingRunway()) * kDegrees : 3.0f;
}

bool TheatreBaseCATC::IsHomeOf(const Squadron* squadron) const {
    // A mission's squadron asks for its base by the mission's id.
    if (CATC::IsHomeOf(squadron)) return true;
    return Live() && squadron && squadron->GetAirBase() == Live()->Base();
}

ParkID TheatreBaseCATC::LandingRunway() const {
    const Airfield* field = Live() && Live()->Base() ? Live()->Base()->Airfield() : nullptr;
    const int runway = field ? field->LandingRunway() : -1;
    ParkID id = ParkID::FromValue(0);
    id.SetBase(ownId_);
    id.SetRunway(runway < 0 ? 0 : runway);
    id.SetLocation(ParkID::kRunway);
    return id;
}

ParkID TheatreBaseCATC::Inward(ParkID id) const {
    if (id.IsNull() || id.Base() != airBaseId) return id;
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
        found = places_.emplace(key, space).first;
        if (!space.IsNull()) handed_.insert(Outward(space).Value() & 0x7FFFFFFF);
    }
    if (found->second.IsNull()) {
        id.SetBase(ownId_);
        return id;
    }
    return found->second;
}

ParkID TheatreBaseCATC::Outward(ParkID id) const {
    if (!id.IsNull() && id.Base() == ownId_) {
        id.SetBase(airBaseId);
        handed_.insert(id.Value() & 0x7FFFFFFF);
    }
    return id;
}

ParkID TheatreBaseCATC::AssignRunway(ParkID id, bool takeoff) {
    if (!Live() && fallback_) return fallback_->AssignRunway(id, takeoff);
    (void)id;
    return Live() ? Outward(Live()->AssignRunway(takeoff, !takeoff)) : ParkID::Null();
}

int TheatreBaseCATC::RunwayPermissions(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayPermissions(id);
    if (!Live() || id.IsNull() || id.Base() != airBaseId) return 0;
    bool landing = false, takeoff = false;
    Live()->RunwayPermissions(Inward(id), landing, takeoff);
    return (takeoff ? 1 : 0) | (landing ? 2 : 0);
}

#define VEX_ASK(expr, fallback)            \
    const theatre::CATC* adapter = Live(); \
    return adapter ? adapter->expr : fallback

WOPosition TheatreBaseCATC::RunwayInitialPoint(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayInitialPoint(id);
    VEX_ASK(RunwayInitialPoint(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwaySecondApproachPoint(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwaySecondApproachPoint(id);
    VEX_ASK(RunwayApproachEntry(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayThreshold(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayThreshold(id);
    VEX_ASK(RunwayThreshold(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayFarEnd(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayFarEnd(id);
    VEX_ASK(RunwayFarEnd(OrLanding(id)), position);
}
Vectort<float> TheatreBaseCATC::RunwayDirection(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayDirection(id);
    VEX_ASK(RunwayDirection(OrLanding(id)), (Vectort<float>{1.0f, 0.0f, 0.0f}));
}
WOPosition TheatreBaseCATC::RunwayOuterGlidePoint(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayOuterGlidePoint(id);
    VEX_ASK(RunwayOuterGlidePoint(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayInnerGlidePoint(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayInnerGlidePoint(id);
    VEX_ASK(RunwayInnerGlidePoint(OrLanding(id)), position);
}
WOPosition TheatreBaseCATC::RunwayPatternPoint(ParkID id) const {
    if (!Live() && fallback_) return fallback_->RunwayPatternPoint(id);
    VEX_ASK(RunwayPatternPoint(OrLanding(id)), position);
}
bool TheatreBaseCATC::IsAirborne(ParkID id) const {
    if (!Live() && fallback_) return fallback_->IsAirborne(id);
    VEX_ASK(IsAirborne(Inward(id)), false);
}
bool TheatreBaseCATC::IsOverRunway(const WOPosition& at) const {
    if (!Live() && fallback_) return fallback_->IsOverRunway(at);
    VEX_ASK(IsOverRunway(at), false);
}

#undef VEX_ASK

ParkID TheatreBaseCATC::Step(TaxiStep step, ParkID (CATC::*plain)(ParkID), ParkID id) {
    theatre::CATC* adapter = Live();
    if (!adapter) return fallback_ ? (fallback_.get()->*plain)(id) : id;
    WOPosition point;
    id = Inward(id);
    (adapter->*step)(point, id);
    id = Outward(id);
    taxiPoints_[id.Value()] = point;
    return id;
}

ParkID TheatreBaseCATC::StartTaxiOut(ParkID id) {
    return Step(&theatre::CATC::StartTaxiOut, &CATC::StartTaxiOut, id);
}
ParkID TheatreBaseCATC::NextTaxiOutPoint(ParkID id) {
    return Step(&theatre::CATC::NextTaxiOutPoint, &CATC::NextTaxiOutPoint, id);
}
ParkID TheatreBaseCATC::StartTaxiIn(ParkID id) { return Step(&theatre::CATC::StartTaxiIn, &CATC::StartTaxiIn, id); }
ParkID TheatreBaseCATC::NextTaxiInPoint(ParkID id) {
    return Step(&theatre::CATC::NextTaxiInPoint, &CATC::NextTaxiInPoint, id);
}

WOPosition TheatreBaseCATC::TaxiPointPosition(ParkID id) const {
    if (!Live() && fallback_) return fallback_->TaxiPointPosition(id);
    const auto found = taxiPoints_.find(id.Value());
    return found != taxiPoints_.end() ? found->second : ParkingSpotPosition(id);
}

WOPosition TheatreBaseCATC::ParkingSpotPosition(ParkID id) const {
    if (!Live() && fallback_) return fallback_->ParkingSpotPosition(id);
    WOPosition point = position;
    if (Live() && !id.IsNull()) Live()->ParkingSpotPosition(point, Inward(id));
    return point;
}

Vectort<float> TheatreBaseCATC::ParkingSpotDirection(ParkID id) const {
    if (!Live() && fallback_) return fallback_->ParkingSpotDirection(id);
    Vectort<float> facing{1.0f, 0.0f, 0.0f};
    if (Live() && !id.IsNull()) Live()->ParkingSpotDirection(facing, Inward(id));
    return facing;
}

int TheatreBaseCATC::DeckQuery(const WOPosition& at, const Mat3x3& orientation) const {
    if (!Live() && fallback_) return fallback_->DeckQuery(at, orientation);
    (void)orientation;
    return IsOverDeck(at) ? Live()->DeckQuery(at) : 0;
}

bool TheatreBaseCATC::IsOverDeck(const WOPosition& at) const {
    if (!Live() && fallback_) return fallback_->IsOverDeck(at);
    if (!Live() || basing != kCarrier || !Live()->Base()) return false;
    const auto* deck = dynamic_cast<const CarrierAirfield*>(Live()->Base()->Airfield());
    if (!deck) return false;
    const CarrierAirfield::Box& box = deck->BoundingBox();
    const float x = at.x.Float(), y = at.y.Float();
    return x >= box.minX && x <= box.maxX && y >= box.minY && y <= box.maxY;
}

void TheatreBaseCATC::RandomLandingResult(const PilotSettings* pilot, int attempt, int* grade, int* wire) const {
    if (!Live() && fallback_) return fallback_->RandomLandingResult(pilot, attempt, grade, wire);
    int taken = 0;
    const int hours = pilot ? static_cast<int>(pilot->CombatHours()) : 0;
    const int rank = pilot ? pilot->Rank() : 0;
    const int g = Live() ? Live()->RandomLandingResult(hours, rank, attempt, &taken) : 3;
    if (grade) *grade = g;
    if (wire) *wire = taken;
}
