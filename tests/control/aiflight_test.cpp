// Headless: a four-ship AI flight takes off from a test airfield, flies a
// route of five waypoints with its wingmen in formation and lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/control/aitest.h"
#include "world/atc.h"

namespace {

using aitest::AITest;

WOPosition At(float x, float y, float z) { return WOPosition{Fint(x), Fint(y), Fint(z)}; }

// A runway from the origin east (+x), approached from the west; every
// parking place taxies straight onto it.
class TestAirfield : public ATC, public ATCDirectory {
public:
    float TakeoffInterval() const override { return 15.0f; }
    WOPosition Position() const override { return At(0, 0, 0); }
    bool SlotState(ParkID) const override { return false; }
    void SetSlotByte(ParkID) override {}
    void OccupySlot(ParkID) override {}
    WOPosition StartTaxiOut(ParkID) override { return At(0, 0, 0); }
    WOPosition NextTaxiOutPoint(ParkID) override { return At(0, 0, 0); }
    bool IsAirborne(ParkID) const override { return true; }
    WOPosition RunwayFarEnd(ParkID) const override { return At(3000, 0, 0); }
    bool RequestParking(WorldObject*, ParkID) override {
        ++requests;
        return true;
    }
    WOPosition RunwayInitialPoint(ParkID) const override { return At(-16000, 0, 900); }
    WOPosition RunwayOuterGlidePoint(ParkID) const override { return At(-9000, 0, 500); }
    WOPosition RunwayInnerGlidePoint(ParkID) const override { return At(-4000, 0, 250); }
    WOPosition RunwaySecondApproachPoint(ParkID) const override { return At(-800, 0, 40); }
    WOPosition RunwayPatternPoint(ParkID) const override { return At(2500, 0, 0); }
    bool IsBelowThreshold(const WOPosition& at, float gearHeight, ParkID) const override {
        return at.z.Float() <= gearHeight + 3.0f;
    }
    Vectort<float> RunwayDirection(ParkID) const override { return {1, 0, 0}; }

    ATC* FindATCFor(Flight*, const WOPosition&, int) override { return this; }
    ATC* ForParkID(ParkID, int) override { return this; }

    int requests = 0;
};

class AIFlightTest : public AITest {
protected:
    void SetUp() override {
        AITest::SetUp();
        SetATCDirectory(&airfield);
    }
    void TearDown() override {
        SetATCDirectory(nullptr);
        AITest::TearDown();
    }
    TestAirfield airfield;
};

TEST_F(AIFlightTest, FourShipTakesOffFliesFiveWaypointsInFormationAndLands) {
    const WOPosition route[5] = {At(20000, 0, 2000), At(40000, 20000, 2500), At(20000, 40000, 2500),
                                 At(-10000, 30000, 2000), At(-20000, 5000, 1500)};
    for (const WOPosition& p : route) {
        Waypoint w;
        w.position = p;
        w.speed = 220;
        flight.Route().Append(w);
    }
    flight.StartRoute();
    for (int s = 0; s < 4; ++s) flight.Formation()->positions.Append(Vectort<Fint>{Fint(-80.0f * s), Fint(80.0f * s), Fint(0.0f)});
    AIAircraft* ships[4];
    for (int i = 0; i < 4; ++i) {
        ships[i] = Make(-300.0f * i, 0, 0, 0, &flight);
        ships[i]->SetParameter(i);
        ships[i]->OwnerObject()->Flags().SetState(WOFlags::kOnGround, true);
    }
    for (AIAircraft* ai : ships) ai->SetManeuverState(AIAircraft::STATE_TAKING_OFF);
    for (AIAircraft* ai : ships) EXPECT_TRUE(ai->OwnerObject()->Flags().HasState(WOFlags::kOnGround));
    EXPECT_FLOAT_EQ(ships[3]->TakeoffTime(), 45.0f);

    AIAircraft* lead = ships[0];
    int reached = 0;
    float widest = 0.0f;
    bool landing = false;
    constexpr float dt = 0.05f;
    for (int frame = 0; frame < 60 * 60 * 20; ++frame) {
        Advance(dt);
        for (AIAircraft* ai : ships) {
            ai->Move();
            ai->Think();
        }
        // The flight's part: the lead's waypoint arrivals, then home.
        if (!landing && lead->ManeuverState() == AIAircraft::STATE_FOLLOW_WAYPOINTS) {
            Waypoint* w = flight.CurrentWaypoint();
            if (w && WOPositionDistance2D(lead->OwnerObject()->Position(), w->position) < Flight::kArrivalDistance) {
                ++reached;
                for (int i = 1; i < 4; ++i)
                    widest = std::max(widest, WOPositionDistance(ships[i]->OwnerObject()->Position(),
                                                                 lead->OwnerObject()->Position()));
                if (reached == 5) {
                    landing = true;
                    for (AIAircraft* ai : ships) ai->SetManeuverState(AIAircraft::STATE_LANDING);
                } else {
                    flight.AdvanceWaypoint();
                    lead->SetManeuverState(AIAircraft::STATE_FOLLOW_WAYPOINTS);
                }
            }
        }
        if (std::all_of(ships, ships + 4, [](AIAircraft* ai) { return ai->ManeuverState() == AIAircraft::STATE_DONE; }))
            break;
    }
    EXPECT_EQ(reached, 5);
    EXPECT_LT(widest, 3000.0f) << "wingmen out of formation";
    for (AIAircraft* ai : ships) {
        EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_DONE) << AIAircraft::StateName(ai->ManeuverState())
                                                              << " landing step " << ai->Pilot().SequenceCounter();
        EXPECT_TRUE(ai->OwnerObject()->Flags().HasState(WOFlags::kOnGround));
        EXPECT_NEAR(ai->OwnerObject()->Orient()->GetAuxA(), 0.0f, 1e-3f);
    }
    EXPECT_EQ(airfield.requests, 4);
}

}  // namespace
