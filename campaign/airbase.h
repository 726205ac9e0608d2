// An air base with one runway through its position, a parallel taxiway and
// a row of parking places beside the runway's near end: what the test
// mission's bases have until the campaign's airfield models come. A
// carrier's deck is the same in the ship's own frame (x along the deck, z
// down), short and without a taxiway; its wires are its carrier airfield's.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "campaign/theatre.h"

class Runway;
namespace theatre {
class CATC;
}

class RunwayBase : public CATC {
public:
    static constexpr int kParkingPlaces = 8;
    static constexpr int kTaxiPoints = 4;

    RunwayBase();

    ParkID AssignRunway(ParkID id, bool takeoff) override;
    int RunwayPermissions(ParkID id) const override;
    float DeckHeight() const override { return basing == kCarrier ? deckHeight : 0.0f; }
    float TakeoffInterval() const override { return takeoffInterval; }
    WOPosition RunwayInitialPoint(ParkID id) const override;
    WOPosition RunwaySecondApproachPoint(ParkID id) const override;
    WOPosition RunwayThreshold(ParkID id) const override;
    WOPosition RunwayFarEnd(ParkID id) const override;
    Vectort<float> RunwayDirection(ParkID id) const override;
    WOPosition RunwayOuterGlidePoint(ParkID id) const override;
    WOPosition RunwayInnerGlidePoint(ParkID id) const override;
    WOPosition RunwayPatternPoint(ParkID id) const override;
    ParkID StartTaxiOut(ParkID id) override;
    ParkID NextTaxiOutPoint(ParkID id) override;
    bool IsAirborne(ParkID id) const override;
    ParkID StartTaxiIn(ParkID id) override;
    ParkID NextTaxiInPoint(ParkID id) override;
    WOPosition TaxiPointPosition(ParkID id) const override;
    WOPosition ParkingSpotPosition(ParkID id) const override;
    Vectort<float> ParkingSpotDirection(ParkID id) const override;
    bool IsOverRunway(const WOPosition& at) const override;
    int DeckQuery(const WOPosition& at, const Mat3x3& orientation) const override;
    bool IsOverDeck(const WOPosition& at) const override;

    // The landing runway of the campaign theatre's carrier airfield of that
    // name (cvfields.tag); null without a campaign or such an airfield.
    static const Runway* CampaignDeck(const std::string& name);

    // The place of a parking slot (0-7) at this base.
    ParkID Place(int slot) const;
    static int Slot(ParkID id) { return (static_cast<uint32_t>(id.Value()) >> 6) & 7; }

    // Base coordinates: the runway's direction (unit, level), its length and
    // half width, and a carrier's deck height above the waterline.
    Vectort<float> direction{0.0f, 1.0f, 0.0f};
    float length = 3000.0f;
    float halfWidth = 30.0f;
    float deckHeight = 18.0f;
    float takeoffInterval = 15.0f;
    // A carrier's deck runway, whose arresting gear gives the wire; without
    // one a trap anywhere on the deck takes wire 1.
    const Runway* deckRunway = nullptr;

private:
    // along the runway from its middle, to the right of it, and up.
    WOPosition Point(float along, float across, float up) const;
    ParkID Taxi(ParkID id, int index, bool inbound) const;
    bool IsCarrierDeck() const { return basing == kCarrier; }
    float Length() const { return IsCarrierDeck() ? 220.0f : length; }

    int nextSlot_ = 0;
};

// The simulation's questions about a base of the campaign's theatre, put to
// that base's own adapter (theatre/catc.h): its airfield's runways, approach
// points, taxi routes and parking. A carrier's answers are in its deck's
// frame, as its airfield lays them out. A mission may know the base by an id
// of its own: its places carry that id, the adapter's the base's.
class TheatreBaseCATC : public CATC {
public:
    // Seconds between a flight's take-offs: the stand-in base's figure.
    static constexpr float kTakeoffInterval = 15.0f;

    // missionId < 0 keeps the base's own id.
    explicit TheatreBaseCATC(theatre::CATC* adapter, int missionId = -1);

    theatre::CATC* Adapter() const { return Live(); }
    // Asks the campaign's theatre each time whether it still holds the
    // adapter (the theatre is made again for each generated campaign).
    void FollowCampaign() { followsCampaign_ = true; }
    // Asks the theatre's carrier base on the battle group (a mission's own
    // theatre, kept by the mission), made when the mission's objects are.
    void FollowBattleGroup(const TheatreMan* theatre, WOID group) {
        groups_ = theatre;
        group_ = group;
    }
    // What answers while the campaign's theatre has no such base.
    void SetFallback(std::unique_ptr<CATC> fallback) { fallback_ = std::move(fallback); }
    // The base's id in the campaign's theatre.
    int OwnId() const { return ownId_; }
    // The adapter of the campaign theatre's air base of that name; null
    // without a campaign, a generated theatre or such a base.
    static theatre::CATC* CampaignBase(const std::string& name);

    // The control the adapter's maker makes for this base; null while there
    // is no adapter (the world makes one by the basing then).
    ATC* CreateATC() override;
    int Status() const override;
    float DeckHeight() const override;
    float GlideSlope() const override;
    float TakeoffInterval() const override { return kTakeoffInterval; }
    bool IsHomeOf(const Squadron* squadron) const override;
    ParkID AssignRunway(ParkID id, bool takeoff) override;
    int RunwayPermissions(ParkID id) const override;
    WOPosition RunwayInitialPoint(ParkID id) const override;
    WOPosition RunwaySecondApproachPoint(ParkID id) const override;
    WOPosition RunwayThreshold(ParkID id) const override;
    WOPosition RunwayFarEnd(ParkID id) const override;
    Vectort<float> RunwayDirection(ParkID id) const override;
    WOPosition RunwayOuterGlidePoint(ParkID id) const override;
    WOPosition RunwayInnerGlidePoint(ParkID id) const override;
    WOPosition RunwayPatternPoint(ParkID id) const override;
    ParkID StartTaxiOut(ParkID id) override;
    ParkID NextTaxiOutPoint(ParkID id) override;
    bool IsAirborne(ParkID id) const override;
    ParkID StartTaxiIn(ParkID id) override;
    ParkID NextTaxiInPoint(ParkID id) override;
    WOPosition TaxiPointPosition(ParkID id) const override;
    WOPosition ParkingSpotPosition(ParkID id) const override;
    Vectort<float> ParkingSpotDirection(ParkID id) const override;
    bool IsOverRunway(const WOPosition& at) const override;
    int DeckQuery(const WOPosition& at, const Mat3x3& orientation) const override;
    bool IsOverDeck(const WOPosition& at) const override;
    void RandomLandingResult(const PilotSettings* pilot, int attempt, int* grade, int* wire) const override;

private:
    // The landing runway's id, for the questions asked without a place.
    ParkID LandingRunway() const;
    ParkID OrLanding(ParkID id) const { return id.IsNull() ? LandingRunway() : Inward(id); }
    // A place as the adapter names it, and back.
    ParkID Inward(ParkID id) const;
    ParkID Outward(ParkID id) const;
    // The taxi route hands out a point with each step; the step's id finds
    // it. The plain base takes the step while there is no adapter.
    using TaxiStep = void (theatre::CATC::*)(WOPosition&, ParkID&) const;
    ParkID Step(TaxiStep step, ParkID (CATC::*plain)(ParkID), ParkID id);

    theatre::CATC* Live() const;

    // Found again whenever the campaign's theatre is made again.
    mutable theatre::CATC* adapter_;  // not owned
    mutable int ownId_ = 0;
    bool followsCampaign_ = false;
    const TheatreMan* groups_ = nullptr;  // not owned
    WOID group_;
    std::unique_ptr<CATC> fallback_;
    mutable std::map<int32_t, WOPosition> taxiPoints_;
    // The places the base handed out, and the spaces given for the others.
    mutable std::set<int32_t> handed_;
    mutable std::map<int32_t, ParkID> places_;
};
