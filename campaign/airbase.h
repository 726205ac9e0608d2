// The mission's adapters of the theatre's air bases: what the simulation's
// traffic controls ask of a base, put to the air base's own adapter.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "campaign/theatre.h"

namespace theatre {
class CATC;
}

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
    // The base's id in the campaign's theatre.
    int OwnId() const { return ownId_; }
    // The adapter of the campaign theatre's air base of that name; null
    // without a campaign, a generated theatre or such a base.
    static theatre::CATC* CampaignBase(const std::string& name);

    // The control the adapter's maker makes for this base; null while there
    // is no adapter (the world makes one by the basing then).
    ATC* CreateATC() override;
    // Out of service while the base has no air base to ask.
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
    bool ParkingQuery(const WOPosition& at) const override { return (void)at, false; }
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
    // it. Without an adapter the id stays where it is.
    using TaxiStep = void (theatre::CATC::*)(WOPosition&, ParkID&) const;
    ParkID Step(TaxiStep step, ParkID id);

    theatre::CATC* Live() const;

    // Found again whenever the campaign's theatre is made again.
    mutable theatre::CATC* adapter_;  // not owned
    mutable int ownId_ = 0;
    bool followsCampaign_ = false;
    const TheatreMan* groups_ = nullptr;  // not owned
    WOID group_;
    mutable std::map<int32_t, WOPosition> taxiPoints_;
    // The places the base handed out, and the spaces given for the others.
    mutable std::set<int32_t> handed_;
    mutable std::map<int32_t, ParkID> places_;
};
