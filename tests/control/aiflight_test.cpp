// Headless: AI flights at the test air base, through its real traffic
// control: a four-ship takes off, flies a route of five waypoints with its
// wingmen in formation and lands; a pair is talked through taxi, take-off
// and landing. The calls go out through the radio director and are spoken
// on the render manager's sound renderer, as in a flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "campaign/airbase.h"
#include "campaign/theatre.h"
#include "tests/control/aitest.h"
#include "tests/control/realbase.h"
#include "tests/world/flightsound.h"
#include "world/atc.h"
#include "world/radio.h"
#include "world/towerradio.h"

namespace {

using aitest::AITest;

WOPosition At(float x, float y, float z) { return WOPosition{Fint(x), Fint(y), Fint(z)}; }

// What the traffic control says, to whom and when; then it goes on the air.
class RadioLog : public TowerRadio {
public:
    struct Call {
        WorldObject* to;
        int messageId;
        DWORD time;
    };
    void Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count) override {
        calls.push_back({count > 0 && receivers ? receivers[0] : nullptr, messageId, timeGetTime()});
        TowerRadio::Send(channel, speaker, receivers, messageId, count);
    }
    std::vector<int> To(const WorldObject* aircraft) const {
        std::vector<int> ids;
        for (const Call& c : calls)
            if (c.to == aircraft) ids.push_back(c.messageId);
        return ids;
    }
    std::vector<Call> calls;
};

// The program's radio links in a running flight without a player.
class FlightLinks : public RadioLinks {
public:
    bool Running() override { return true; }
    WorldObject* Player() override { return nullptr; }
};

// The test air base: a real airfield whose runway runs from the origin east
// (+x) to 3000, its squadron, in a theatre of its own; the mission's controls made from it.
class AIFlightTest : public AITest {
protected:
    void SetUp() override {
        flightSound.CopyDataSet(data);
        AITest::SetUp();
        flightSound.StartFlight();
        RadioDirector::UseLinks(&links);
        RadioDirector::Create();
        base = realbase::AddField(theatre, 7, 1, 1500, 0, 90, "Test Field");
        squadron.SetRequestedBaseId(7);
        flight.SetSquadron(&squadron);
        Flight::SetTheatre(&theatre);
        missionatc::Create(&theatre, nullptr);
        SetTowerRadio(&radio);
    }
    void TearDown() override {
        SetTowerRadio(nullptr);
        missionatc::Destroy();
        Flight::SetTheatre(nullptr);
        RadioDirector::Destroy();
        RadioDirector::UseLinks(nullptr);
        flightSound.EndFlight();
        AITest::TearDown();
        flightSound.Finish();
    }
    // One frame: game and real time move on, and the render manager runs
    // its renderers, as the simulator's frame does.
    static void Step(float dt) {
        Advance(dt);
        flightsound::FlightSound::Frame(static_cast<uint32_t>(dt * 1000.0f + 0.5f));
    }
    // Every call the control made was heard: one spoken fragment each, in
    // order, each within the time it waited behind the speech before it.
    void ExpectEveryCallSpoken() const {
        const std::vector<sound::StartRecord> starts = sound::Starts();
        ASSERT_EQ(starts.size(), radio.calls.size());
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_GE(starts[i].time, radio.calls[i].time) << "call " << i << ": " << radio.calls[i].messageId;
            EXPECT_LE(starts[i].time, radio.calls[i].time + 1000) << "call " << i << ": " << radio.calls[i].messageId;
        }
    }
    bool AllDone(AIAircraft* const* ships, int n) const {
        return std::all_of(ships, ships + n, [](AIAircraft* ai) { return ai->ManeuverState() == AIAircraft::STATE_DONE; });
    }

    MissionTheatre theatre;
    Squadron squadron;
    TheatreBaseCATC* base = nullptr;
    RadioLog radio;
    FlightLinks links;
    flightsound::FlightSound flightSound;
};

TEST_F(AIFlightTest, HomeControlIsTheBaseTheSquadronFliesFrom) {
    ASSERT_NE(base->Control(), nullptr);
    EXPECT_EQ(flight.HomeATC(), base->Control());
    EXPECT_EQ(FindATCFor(&flight, At(0, 0, 0), 0), base->Control());
    squadron.SetRequestedBaseId(8);
    EXPECT_EQ(flight.HomeATC(), nullptr);
}

// The flight's commands are flown by its members' own pilots, not only
// recorded by the flight.
TEST_F(AIFlightTest, FlightCommandsReachItsPilots) {
    AIAircraft* lead = Make(0, 0, 0, 0, &flight);
    AIAircraft* wing = Make(-300.0f, 0, 0, 0, &flight);
    wing->SetParameter(1);
    ASSERT_EQ(flight.Member(0), lead->OwnerObject());
    flight.CommandLead(AIAircraft::STATE_FOLLOW_WAYPOINTS);
    EXPECT_EQ(lead->ManeuverState(), AIAircraft::STATE_FOLLOW_WAYPOINTS);
    EXPECT_EQ(flight.MemberState(0), AIAircraft::STATE_FOLLOW_WAYPOINTS);
    EXPECT_NE(wing->ManeuverState(), AIAircraft::STATE_FOLLOW_WAYPOINTS);
    flight.SetWingmenCoupled(true);
    flight.CommandMembers(AIAircraft::STATE_ON_LEAD, 1);
    EXPECT_EQ(wing->ManeuverState(), AIAircraft::STATE_ON_LEAD);
    EXPECT_EQ(lead->ManeuverState(), AIAircraft::STATE_FOLLOW_WAYPOINTS);
}

// A fight that starts while a wingman is still on its way out leaves it to
// take off; other commands still reach it.
TEST_F(AIFlightTest, AWingmanOnItsWayOutIsNotSentIntoAFight) {
    Make(0, 0, 2000, 200, &flight);
    AIAircraft* wing = Make(-300.0f, 0, 0, 0, &flight);
    wing->SetParameter(1);
    flight.SetWingmenCoupled(true);
    for (const int out : {AIAircraft::STATE_ON_GROUND, AIAircraft::STATE_TAXI_TO_RUNWAY, AIAircraft::STATE_ON_RUNWAY,
                          AIAircraft::STATE_TAKING_OFF}) {
        wing->SetManeuverState(out);
        for (const int fight : {AIAircraft::STATE_DOGFIGHT, AIAircraft::STATE_FORMATION_DOGFIGHT,
                                AIAircraft::STATE_BOMB, AIAircraft::STATE_FORMATION_BOMB}) {
            flight.CommandMembers(fight, 0);
            EXPECT_EQ(flight.MemberState(0), fight);
            EXPECT_EQ(wing->ManeuverState(), out) << "fight " << fight;
        }
    }
    flight.CommandMembers(AIAircraft::STATE_ON_LEAD, 1);
    EXPECT_EQ(wing->ManeuverState(), AIAircraft::STATE_ON_LEAD);
    flight.CommandMembers(AIAircraft::STATE_DOGFIGHT, 0);
    EXPECT_EQ(flight.MemberState(1), AIAircraft::STATE_DOGFIGHT);
}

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
        Step(dt);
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
        if (AllDone(ships, 4)) break;
    }
    EXPECT_EQ(reached, 5);
    EXPECT_LT(widest, 3000.0f) << "wingmen out of formation";
    for (AIAircraft* ai : ships) {
        EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_DONE) << AIAircraft::StateName(ai->ManeuverState())
                                                              << " landing step " << ai->Pilot().SequenceCounter();
        EXPECT_TRUE(ai->OwnerObject()->Flags().HasState(WOFlags::kOnGround));
        EXPECT_NEAR(ai->OwnerObject()->Orient()->GetAuxA(), 0.0f, 1e-3f);
        // Down on the runway.
        EXPECT_TRUE(base->IsOverRunway(ai->OwnerObject()->Position()));
        EXPECT_EQ(radio.To(ai->OwnerObject()), std::vector<int>{ATC::kLandingCall});
    }
    ExpectEveryCallSpoken();
}

TEST_F(AIFlightTest, PairIsTalkedThroughTaxiTakeOffAndLanding) {
    AIAircraft* ships[2];
    for (int i = 0; i < 2; ++i) {
        ships[i] = Make(0, 0, 0, 0, &flight);
        ships[i]->SetParameter(i);
        auto* aircraft = dynamic_cast<AirObject*>(ships[i]->OwnerObject());
        ASSERT_NE(aircraft, nullptr);
        aircraft->SetPark(base->AssignRunway(ParkID::Null(), true));
        aircraft->PlaceAtParking();
        aircraft->Flags().SetState(WOFlags::kOnGround, true);
    }
    // Parked on the ramp, beyond the taxiway to the right of the runway.
    for (AIAircraft* ai : ships) {
        EXPECT_LT(ai->OwnerObject()->Position().y.Float(), -500.0f);
        EXPECT_FALSE(base->IsOverRunway(ai->OwnerObject()->Position()));
    }
    for (AIAircraft* ai : ships) ai->SetManeuverState(AIAircraft::STATE_TAXI_TO_RUNWAY);

    bool landing = false, airborne[2] = {false, false}, onRunway[2] = {false, false};
    // How near each came to the taxiway's line (150 units beside the runway).
    float taxiway[2] = {1e9f, 1e9f};
    constexpr float dt = 0.05f;
    for (int frame = 0; frame < 60 * 60 * 20; ++frame) {
        Step(dt);
        for (int i = 0; i < 2; ++i) {
            ships[i]->Move();
            ships[i]->Think();
            const WOPosition& p = ships[i]->OwnerObject()->Position();
            if (ships[i]->ManeuverState() == AIAircraft::STATE_TAKING_OFF && !onRunway[i])
                onRunway[i] = base->IsOverRunway(p);
            airborne[i] = airborne[i] || p.z.Float() > 500.0f;
            if (ships[i]->ManeuverState() == AIAircraft::STATE_TAXI_TO_RUNWAY)
                taxiway[i] = std::min(taxiway[i], std::fabs(p.y.Float() + 150.0f));
        }
        if (!landing && airborne[0] && airborne[1]) {
            landing = true;
            for (AIAircraft* ai : ships) ai->SetManeuverState(AIAircraft::STATE_LANDING);
        }
        if (AllDone(ships, 2)) break;
    }
    for (int i = 0; i < 2; ++i) {
        WorldObject* owner = ships[i]->OwnerObject();
        EXPECT_TRUE(onRunway[i]) << "taxied onto the runway";
        EXPECT_LT(taxiway[i], 20.0f) << "taxied along the taxiway";
        EXPECT_TRUE(airborne[i]);
        EXPECT_EQ(ships[i]->ManeuverState(), AIAircraft::STATE_DONE) << AIAircraft::StateName(ships[i]->ManeuverState());
        EXPECT_TRUE(base->IsOverRunway(owner->Position()));
        EXPECT_EQ(radio.To(owner), (std::vector<int>{ATC::kTaxiCall, ATC::kTakeoffCall, ATC::kLandingCall}));
    }
    ExpectEveryCallSpoken();
}

}  // namespace
