// Traffic control of airfields and carriers, and the landing signal
// officer's calls and grades.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/runway.h"
#include "theatre/theatrmn.h"
#include "tests/control/aitest.h"
#include "tests/control/realbase.h"
#include "world/atc.h"
#include "world/lso.h"
#include "world/ship.h"
#include "world/towerradio.h"

namespace {

constexpr float kRad = 0.01745329252f;

WOPosition At(float x, float y, float z) { return WOPosition{Fint(x), Fint(y), Fint(z)}; }

// The standard airfield tree's pads along its stem.
constexpr float kPadSpacing = 66.0f;
// The standard deck above the waterline.
constexpr float kDeckHeight = 18.0f;

class Calls : public TowerRadio {
public:
    void Interrupt(int priority) override { interrupts.push_back(priority); }
    void Send(float, WorldObject*, WorldObject**, int messageId, int) override { sent.push_back(messageId); }
    std::vector<int> interrupts, sent;
};

class ATCTest : public aitest::AITest {
protected:
    static constexpr uint16_t kCarrierType = 93;

    void AddTypes(objprop::Database& properties, wodtable::Table& types) override {
        objprop::Record& carrier = properties.Add(6, kCarrierType);
        carrier.SetNames("carrier");
        carrier.SetClass(WOFlags::kNaval, 1, 0, false);
        types.Add({kCarrierType, {"Create_Ship", "", "", "", "", "", ""}});
    }
    void SetUp() override {
        AITest::SetUp();
        SetTowerRadio(&calls);
    }
    void TearDown() override {
        SetTowerRadio(nullptr);
        missionatc::Destroy();
        Flight::SetTheatre(nullptr);
        if (ship) wod->QueueDelete(ship);
        AITest::TearDown();
    }
    // A real air base: an airfield whose runway runs from (x, y) east to
    // x + 3000 (the base in the middle), or a carrier's deck on battle group
    // `group` of the side.
    TheatreBaseCATC* AddField(int id, int side, float x, float y, int basing = 0, int group = 0) {
        const std::string name = "base " + std::to_string(id);
        if (basing == CATC::kCarrier) return realbase::AddDeck(theatre, id, side, group, name);
        return realbase::AddField(theatre, id, side, x + 1500, y, 90, name, basing);
    }
    Ship* MakeShip(float x, float y, Vectort<float> look) {
        PlacedInit init;
        init.SetType(kCarrierType);
        init.id.Set(WOGroup::kBattleGroup, 1, 0, 0);
        init.position = At(x, y, 0);
        uint16_t type = kCarrierType;
        ship = dynamic_cast<Ship*>(wod->Create(type, 0, 0, &init));
        EXPECT_NE(ship, nullptr);
        if (ship) ship->SetPose(ship->Position(), look, 10.0f, false);
        return ship;
    }

    MissionTheatre theatre;
    Calls calls;
    Ship* ship = nullptr;
};

void ExpectAt(const WOPosition& p, float x, float y, float z, float tolerance = 0.05f) {
    EXPECT_NEAR(p.x.Float(), x, tolerance);
    EXPECT_NEAR(p.y.Float(), y, tolerance);
    EXPECT_NEAR(p.z.Float(), z, tolerance);
}

// The campaign's theatre, loaded for the flight with its airfields and no
// air bases, gets its bases and their adapters with the mission's controls,
// once; a theatre without airfields gets none.
TEST_F(ATCTest, TheMissionsControlsMakeTheCampaignTheatresAirBasesOnce) {
    Campaign::Create();
    TheatreMan* man = Campaign::Instance()->TheatreMan();
    ASSERT_NE(man, nullptr);
    AddField(1, 1, 0, 0);
    missionatc::Create(&theatre, nullptr);
    EXPECT_EQ(man->AirBaseCount(), 0);
    auto* field = new Airfield();
    field->SetName("Kestrel Field");
    field->SetPosition(At(20000, 20000, 0));
    man->AddAirfield(field);
    for (int pass = 0; pass < 2; ++pass) {
        missionatc::Create(&theatre, nullptr);
        EXPECT_EQ(man->AirBaseCount(), 1) << pass;
        EXPECT_EQ(man->CATCCount(), 1) << pass;
        EXPECT_EQ(missionatc::Count(), 1) << pass;
    }
    ASSERT_NE(man->CATCAt(0), nullptr);
    EXPECT_STREQ(man->CATCAt(0)->Name(), "Kestrel Field");
    missionatc::Destroy();
    Campaign::Destroy();
}

TEST_F(ATCTest, ApproachGeometryOnAndOffTheGlidePath) {
    AddField(1, 1, 0, 0);
    missionatc::Create(&theatre, nullptr);
    ATC* atc = missionatc::At(0);
    ASSERT_NE(atc, nullptr);
    const float aimX = atc->RunwayPatternPoint(ParkID::Null()).x.Float();
    const float degrees = atc->RunwayGlideSlope(ParkID::Null());
    EXPECT_GT(degrees, 1.0f);
    EXPECT_LT(degrees, 6.0f);
    const float slope = std::tan(degrees * kRad);
    float glide = 1, lineUp = 1;
    // On the path: both errors vanish.
    float d = atc->ApproachGeometry(At(aimX - 3000, 0, 3000 * slope), ParkID::Null(), glide, lineUp);
    EXPECT_NEAR(d, std::hypot(3000.0f, 3000 * slope), 0.5f);
    EXPECT_NEAR(glide, 0.0f, 1e-3f);
    EXPECT_NEAR(lineUp, 0.0f, 1e-3f);
    // High by a degree, and left and right of the centre line with opposite signs.
    atc->ApproachGeometry(At(aimX - 3000, 0, 3000 * std::tan((degrees + 1.0f) * kRad)), ParkID::Null(), glide, lineUp);
    EXPECT_NEAR(glide, 1.0f * kRad, 1e-3f);
    float left = 0, right = 0;
    atc->ApproachGeometry(At(aimX - 3000, 100, 3000 * slope), ParkID::Null(), glide, left);
    atc->ApproachGeometry(At(aimX - 3000, -100, 3000 * slope), ParkID::Null(), glide, right);
    EXPECT_NEAR(std::fabs(left), std::atan2(100.0f, 3000.0f), 1e-3f);
    EXPECT_FLOAT_EQ(left, -right);
    // The side: left of a runway along +x (y positive) is a positive error.
    EXPECT_GT(atc->RunwayDirection(ParkID::Null()).x, 0.9f);
    EXPECT_GT(left, 0.0f);
    // Straight above the aim point.
    d = atc->ApproachGeometry(At(aimX, 0, 250), ParkID::Null(), glide, lineUp);
    EXPECT_EQ(glide, 0.0f);
    EXPECT_EQ(lineUp, 0.0f);
    EXPECT_NEAR(d, 250.0f, 0.01f);

    float deviation = 7;
    bool waveOff = true;
    atc->ApproachCall(At(aimX - 4000, 0, 400), ParkID::Null(), deviation, waveOff);
    EXPECT_EQ(deviation, 0.0f);
    EXPECT_FALSE(waveOff);
    atc->ApproachCall(At(aimX - 3000, 0, 3000 * std::tan((degrees + 1.0f) * kRad)), ParkID::Null(), deviation, waveOff);
    EXPECT_NEAR(deviation, 1.0f / 0.85f, 0.01f);
}

TEST_F(ATCTest, NearestSkipsOutOfServiceAndOffMapAndStaysBeyondTheMinimum) {
    TheatreBaseCATC* near = AddField(1, 1, 0, 0);
    AddField(2, 1, 20000, 0);
    AddField(3, 1, -6000, 0, CATC::kOffMap);
    AddField(4, 2, 1000, 1000);
    missionatc::Create(&theatre, nullptr);
    const WOPosition here = At(1500, 0, 1000);
    float distance = -1;
    EXPECT_EQ(NearestATC(here, 1, false, -1.0f, &distance), ATCById(1));
    EXPECT_FLOAT_EQ(distance, 0.0f);
    EXPECT_EQ(NearestATC(here, 2, false, -1.0f, nullptr), ATCById(4));
    // Strictly beyond the minimum: the base at exactly that distance is passed.
    EXPECT_EQ(NearestATC(here, 1, false, 0.0f, &distance), ATCById(2));
    EXPECT_FLOAT_EQ(distance, 20000.0f);
    EXPECT_EQ(NextNearestATC(here, ATCById(1)), ATCById(2));
    realbase::SetStatus(*near, ATC::kOutOfService);
    EXPECT_FALSE(ATCById(1)->IsUsable());
    EXPECT_EQ(NearestATC(here, 1, false, -1.0f, nullptr), ATCById(2));
    EXPECT_EQ(NearestATC(here, 1, true, -1.0f, nullptr), ATCById(3));
    EXPECT_EQ(NearestATC(here, 4, true, -1.0f, &distance), nullptr);
    EXPECT_EQ(ATCByName("base 2"), ATCById(2));
    EXPECT_EQ(ATCByName("none"), nullptr);
}

TEST_F(ATCTest, SelectorsFindHomeSideThirdSideOppositeAndAny) {
    AddField(1, 1, 0, 0);
    AddField(2, 2, 5000, 0);
    AddField(3, 4, 9000, 0);
    missionatc::Create(&theatre, nullptr);
    Squadron squadron;
    squadron.SetRequestedBaseId(3);
    flight.SetSquadron(&squadron);
    WOID id;
    id.Set(WOGroup::kFlight, 1, 3, WOID::kGroupMember);
    flight.SetId(id);
    Flight::SetTheatre(&theatre);
    const WOPosition here = At(0, 0, 0);
    EXPECT_EQ(FindATCFor(&flight, here, 0), ATCById(3));
    EXPECT_EQ(FindATCFor(&flight, here, 1), ATCById(1));  // the flight is of side 1
    EXPECT_EQ(FindATCFor(&flight, here, 2), ATCById(3));
    EXPECT_EQ(FindATCFor(&flight, here, 3), ATCById(2));
    EXPECT_EQ(FindATCFor(&flight, here, 4), ATCById(1));
    EXPECT_EQ(FindATCFor(&flight, here, 5), nullptr);
    Flight::SetTheatre(nullptr);
}

TEST_F(ATCTest, ParkingIdsFindTheirBaseAndLineUpKeepsItsSpacing) {
    TheatreBaseCATC* first = AddField(1, 1, 0, 0);
    TheatreBaseCATC* second = AddField(2, 1, 0, 10000);
    missionatc::Create(&theatre, nullptr);
    ParkID places[6];
    for (ParkID& place : places) place = first->AssignRunway(ParkID::Null(), true);
    const ParkID other = second->AssignRunway(ParkID::Null(), true);
    EXPECT_EQ(places[3].Value() & 63, 1);
    EXPECT_EQ(CATCForParkID(places[3], 4), ATCById(1));
    EXPECT_EQ(CATCForParkID(ParkID::FromValue(places[3].Value() | int32_t(0x80000000u)), 4), ATCById(1));
    EXPECT_EQ(CATCForParkID(other, 4), ATCById(2));
    // Parking places stand on the tree's pads beyond the taxiway, each its
    // own: by turns either side of the stem, 66 apart along it.
    const WOPosition a = ATCById(1)->ParkingSpotPosition(places[0]);
    const WOPosition b = ATCById(1)->ParkingSpotPosition(places[1]);
    const WOPosition c = ATCById(1)->ParkingSpotPosition(places[2]);
    EXPECT_NEAR(std::fabs((a.x - b.x).Float()), kPadSpacing, 0.05f);
    EXPECT_NEAR(std::fabs((a.x - c.x).Float()), 2 * kPadSpacing, 0.05f);
    EXPECT_NEAR(a.y.Float(), c.y.Float(), 0.05f);
    EXPECT_GT(std::fabs((a.y - b.y).Float()), 30.0f);
    EXPECT_FALSE(first->IsOverRunway(a));
    EXPECT_LT(a.y.Float(), -500.0f);  // beyond the taxiway, right of the runway

    WOPosition position, toward;
    ATCById(1)->LineUpPosition(2, 1.5f, 40.0f, 10.0f, position, toward, places[0], true);
    ExpectAt(position, 80, -10, 1.5f);
    ExpectAt(toward, 120, -10, 1.5f);

    // Requests: a place of this base that may land keeps its id; another
    // is given one.
    const ParkID landing = first->AssignRunway(ParkID::Null(), false);
    ASSERT_FALSE(landing.IsNull());
    AIAircraft* ai = Make(0, 0, 500);
    auto* aircraft = dynamic_cast<AirObject*>(ai->OwnerObject());
    aircraft->SetPark(landing);
    EXPECT_TRUE(ATCById(1)->RequestParking(aircraft, aircraft->Park()));
    EXPECT_EQ(aircraft->Park(), landing);
    EXPECT_TRUE(ATCById(2)->RequestParking(aircraft, aircraft->Park()));
    EXPECT_EQ(aircraft->Park().Value() & 63, 2);
    EXPECT_EQ(calls.sent, (std::vector<int>{ATC::kLandingCall, ATC::kLandingCall}));
}

TEST_F(ATCTest, CarrierAnswersFollowTheMovingShip) {
    TheatreBaseCATC* deck = AddField(9, 1, 0, 0, CATC::kCarrier, 3);
    Ship* carrier = MakeShip(5000, 5000, {1, 0, 0});
    ASSERT_NE(carrier, nullptr);
    static Ship* s_ship;
    s_ship = carrier;
    static int s_asked[2];
    missionatc::Create(&theatre, [](int side, int number) {
        s_asked[0] = side, s_asked[1] = number;
        return s_ship;
    });
    EXPECT_EQ(s_asked[0], 1);
    EXPECT_EQ(s_asked[1], 3);
    ATC* atc = ATCForCarrier(carrier);
    ASSERT_NE(atc, nullptr);
    EXPECT_TRUE(atc->IsCarrier());
    EXPECT_EQ(carrier->CarrierControl(), deck);
    EXPECT_EQ(atc->Status(), 0);
    EXPECT_EQ(atc->AirBaseId(), 0);

    const ParkID id = deck->AssignRunway(ParkID::Null(), true);
    ASSERT_FALSE(id.IsNull());
    auto expectDeck = [&](const WOPosition& world, const WOPosition& deckPoint) {
        const WOPosition want = carrier->LocalToWorld(Vectort<Fint>{deckPoint.x, deckPoint.y, deckPoint.z});
        ExpectAt(world, want.x.Float(), want.y.Float(), want.z.Float());
    };
    expectDeck(atc->RunwayThreshold(id), deck->RunwayThreshold(id));
    EXPECT_NEAR(atc->RunwayThreshold(id).z.Float(), kDeckHeight, 0.01f);
    EXPECT_NEAR(atc->GroundHeight(At(5000, 5000, 300)), kDeckHeight, 1.0f);
    // The carrier's second approach point is its initial point.
    ExpectAt(atc->RunwaySecondApproachPoint(id), atc->RunwayInitialPoint(id).x.Float(),
             atc->RunwayInitialPoint(id).y.Float(), atc->RunwayInitialPoint(id).z.Float());

    // Under way: 800 units on, turned to the north-east.
    carrier->SetPose(At(5800, 5600, 0), {0.6f, 0.8f, 0.0f}, 10.0f, false);
    expectDeck(atc->RunwayThreshold(id), deck->RunwayThreshold(id));
    expectDeck(atc->ParkingSpotPosition(id), deck->ParkingSpotPosition(id));
    expectDeck(atc->RunwayPatternPoint(id), deck->RunwayPatternPoint(id));
    // The angled deck's runway turns with the ship.
    const Vectort<float> own = deck->RunwayDirection(id);
    const Vectort<float> along = atc->RunwayDirection(id);
    // (the deck's y is to starboard)
    EXPECT_NEAR(along.x, 0.6f * own.x + 0.8f * own.y, 1e-4f);
    EXPECT_NEAR(along.y, 0.8f * own.x - 0.6f * own.y, 1e-4f);
    ExpectAt(atc->Position(), 5800, 5600, 0);
    EXPECT_TRUE(atc->IsOverRunway(atc->RunwayPatternPoint(id)));

    // The carrier's line-up is its threshold facing the far end.
    WOPosition position, toward;
    atc->LineUpPosition(3, 2.0f, 40.0f, 10.0f, position, toward, id, true);
    EXPECT_NEAR(WOPositionDistance(position, atc->RunwayThreshold(id)), 2.0f, 0.01f);
    EXPECT_NEAR(WOPositionDistance(toward, atc->RunwayFarEnd(id)), 2.0f, 0.01f);

    // The runway's slot: marked, then read through the id.
    EXPECT_FALSE(atc->SlotState(id));
    atc->SetSlotByte(id);
    EXPECT_TRUE(atc->SlotState(id));
    // Every place of the deck leaves by its one runway: one at a time.
    EXPECT_TRUE(atc->SlotState(deck->AssignRunway(ParkID::Null(), true)));

    // A sunk carrier is out of service and the look-ups pass it by.
    carrier->SetDamageState(kDamageDestroyed);
    EXPECT_EQ(atc->Status(), ATC::kOutOfService);
    EXPECT_EQ(NearestATC(At(5800, 5600, 0), 1, false, -1.0f, nullptr), nullptr);
}

TEST_F(ATCTest, CarrierWithoutAShipIsOutOfService) {
    AddField(9, 1, 0, 0, CATC::kCarrier);
    missionatc::Create(&theatre, nullptr);
    ATC* atc = missionatc::At(0);
    ASSERT_NE(atc, nullptr);
    EXPECT_EQ(atc->Status(), ATC::kOutOfService);
    EXPECT_FALSE(atc->IsUsable());
    ExpectAt(atc->RunwayThreshold(ParkID::Null()), 0, 0, 0);
    ExpectAt(atc->Position(), 0, 0, 0);
    EXPECT_EQ(atc->GroundHeight(At(10, 10, 10)), 0.0f);
    EXPECT_FALSE(atc->IsOverRunway(At(0, 0, 0)));
    EXPECT_EQ(NearestATC(At(0, 0, 0), 1, true, -1.0f, nullptr), nullptr);
}

TEST_F(ATCTest, DestroyedCarrierKillsEveryAircraftAboard) {
    TheatreBaseCATC* deck = AddField(9, 1, 0, 0, CATC::kCarrier);
    Ship* carrier = MakeShip(0, 0, {1, 0, 0});
    static Ship* s_ship;
    s_ship = carrier;
    missionatc::Create(&theatre, [](int, int) { return s_ship; });
    ATC* atc = ATCForCarrier(carrier);
    AIAircraft* a = Make(0, 0, 20);
    AIAircraft* b = Make(10, 0, 20);
    ParkID places[2];
    for (AIAircraft* ai : {a, b}) {
        ParkID& place = places[ai == a ? 0 : 1];
        place = deck->AssignRunway(ParkID::Null(), true);
        dynamic_cast<AirObject*>(ai->OwnerObject())->SetPark(place);
        atc->RegisterAircraft(ai->OwnerObject(), true);
    }
    atc->RegisterAircraft(a->OwnerObject(), true);  // listed once
    auto* carrierAtc = dynamic_cast<CarrierATC*>(atc);
    ASSERT_NE(carrierAtc, nullptr);
    EXPECT_EQ(carrierAtc->AboardCount(), 2);
    EXPECT_TRUE(atc->SlotState(places[1]));
    // The ship's sinking reaches its control through the campaign adapter.
    carrier->KillAboard(nullptr, nullptr);
    for (AIAircraft* ai : {a, b}) EXPECT_EQ(ai->OwnerObject()->Flags().StatusBits(), WOFlags::kDead);
    atc->ReleaseAircraft(a->OwnerObject());
    EXPECT_EQ(carrierAtc->AboardCount(), 1);
}

// The deck's wires come from its arresting gear, and an aircraft parked
// past them rides on with the ship: it leaves only when it is off the deck.
TEST_F(ATCTest, AnAircraftOnTheDeckStaysAboardWhereverTheWiresAre) {
    // The standard deck's runway: from (-110, -4) to (100, 4), 18 up.
    TheatreBaseCATC* deck = AddField(9, 1, 0, 0, CATC::kCarrier);
    Ship* carrier = MakeShip(0, 0, {1, 0, 0});
    static Ship* s_ship;
    s_ship = carrier;
    missionatc::Create(&theatre, [](int, int) { return s_ship; });
    auto* atc = dynamic_cast<CarrierATC*>(ATCForCarrier(carrier));
    ASSERT_NE(atc, nullptr);
    // Parked on the bow, past the landing runway's far end.
    const ParkID forward = deck->AssignRunway(ParkID::Null(), true);
    ASSERT_FALSE(forward.IsNull());
    const WOPosition spot = carrier->LocalToWorld(Vectort<Fint>{Fint(120.0f), Fint(), Fint(-18.0f)});
    AIAircraft* parked = Make(spot.x.Float(), spot.y.Float(), spot.z.Float());
    WorldObject* aircraft = parked->OwnerObject();
    dynamic_cast<AirObject*>(aircraft)->SetPark(forward);
    atc->RegisterAircraft(aircraft, true);
    const Mat3x3 level;
    EXPECT_EQ(atc->DeckQuery(spot, level), 0);  // past the fourth wire
    EXPECT_FALSE(atc->IsOverRunway(spot));
    EXPECT_EQ(atc->DeckQuery(carrier->LocalToWorld(Vectort<Fint>{Fint(-58.0f), Fint(), Fint(-18.0f)}), level), 2);
    atc->CarrierMoved(nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(atc->AboardCount(), 1);
    EXPECT_TRUE(atc->SlotState(forward));
    aircraft->Position() = At(2000, 0, 100);
    atc->CarrierMoved(nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(atc->AboardCount(), 0);
    EXPECT_FALSE(atc->SlotState(forward));
}

// The two values a ship passes on reach its carrier's traffic control.
TEST_F(ATCTest, TheShipsNoticeReachesItsCarriersControl) {
    AddField(9, 1, 0, 0, CATC::kCarrier);
    Ship* carrier = MakeShip(0, 0, {1, 0, 0});
    static Ship* s_ship;
    s_ship = carrier;
    missionatc::Create(&theatre, [](int, int) { return s_ship; });
    auto* atc = dynamic_cast<CarrierATC*>(ATCForCarrier(carrier));
    ASSERT_NE(atc, nullptr);
    carrier->NotifyCarrierControl(7, -3);
    EXPECT_EQ(atc->ShipNoticeValue(0), 7);
    EXPECT_EQ(atc->ShipNoticeValue(1), -3);
}

// ---- the landing signal officer

class LSOTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTowerRadio(&calls);
        GameClock::ResetGame();
        LSO::ResetCallState();
    }
    void TearDown() override {
        LSO::ResetCallState();
        SetTowerRadio(nullptr);
        GameClock::ResetGame();
    }
    // One frame on the glide path with the gear and hook down, on speed.
    void On(float distance, float alphaDegrees = 8.0f, float sink = -5.0f, float glide = 0.0f, float lineUp = 0.0f) {
        LSO::Update(true, true, glide, lineUp, alphaDegrees * kRad, distance, sink, false);
    }
    Calls calls;
};

TEST_F(LSOTest, ZonesByMagnitudeAndSector) {
    EXPECT_EQ(LSO::PositionZone(4.1f * kRad, 0), 17);
    EXPECT_EQ(LSO::PositionZone(3.9f * kRad, 0), 3);
    EXPECT_EQ(LSO::PositionZone(0, 0.99f * kRad), 0);
    EXPECT_EQ(LSO::PositionZone(0, 1.01f * kRad), 1);
    EXPECT_EQ(LSO::PositionZone(0.5f * kRad, -0.5f * kRad), 0);
    const struct {
        float degrees;
        int zone;
    } sectors[] = {{0, 1}, {45, 2}, {90, 3}, {135, 4}, {180, 5}, {225, 6}, {270, 7}, {315, 8}, {359.8f, 1}};
    for (const auto& s : sectors) {
        const float a = s.degrees * kRad;
        EXPECT_EQ(LSO::PositionZone(2.0f * kRad * std::sin(a), 2.0f * kRad * std::cos(a)), s.zone) << s.degrees;
    }
}

TEST_F(LSOTest, NoCallOutsideItsWindow) {
    LSO::CallTheBall();
    EXPECT_EQ(calls.sent, std::vector<int>{24798});
    calls.sent.clear();
    for (float d : {2000.0f, 1863.0f, 1737.0f, 1700.0f, 1563.0f, 1300.0f, 1100.0f, 900.0f, 700.0f, 500.0f, 437.0f, 300.0f})
        On(d, 14.0f, -5.0f, 2.0f * kRad);
    EXPECT_TRUE(calls.sent.empty());
    // Just inside: the far call of the zone, then the angle-of-attack call.
    On(1836.9f, 8.0f, -5.0f, 2.0f * kRad);
    On(1600.0f, 14.0f);
    EXPECT_EQ(calls.sent, (std::vector<int>{24749, 24810}));
    EXPECT_EQ(calls.interrupts, (std::vector<int>{4, 0, 3}));
}

// Looks a second apart at approach speed fall twice into one window: the
// officer says its call once, and again only on a later pass.
TEST_F(LSOTest, EachWindowSpeaksOnceAPass) {
    LSO::CallTheBall();
    calls.sent.clear();
    for (float d : {1820.0f, 1770.0f, 1420.0f, 1380.0f, 1010.0f, 990.0f}) On(d);
    EXPECT_EQ(calls.sent, (std::vector<int>{24753, 24753, 24771}));
    On(1300.0f);
    On(1000.0f);
    EXPECT_EQ(calls.sent, (std::vector<int>{24753, 24753, 24771, 24771}));
    // Not engaged: the same for the calls of the ball not called.
    LSO::ResetCallState();
    calls.sent.clear();
    On(1010.0f);
    On(990.0f);
    EXPECT_EQ(calls.sent, std::vector<int>{24780});
}

TEST_F(LSOTest, AngleOfAttackIsReadInDegreesForCallsAndClass) {
    LSO::CallTheBall();
    calls.sent.clear();
    // 12 degrees is a little slow; as raw radians (0.21) it would be fast.
    On(1200.0f, 12.0f);
    On(1600.0f, 6.5f);
    On(800.0f, 5.0f);
    On(400.0f, 7.0f);
    EXPECT_EQ(calls.sent, (std::vector<int>{24806, 24801, 24804, 24800}));
    EXPECT_EQ(LSO::CheckpointAt(2).alphaClass, 1);
    EXPECT_EQ(LSO::CheckpointAt(3).alphaClass, 1);
    EXPECT_EQ(LSO::CheckpointAt(0).alphaClass, 2);
    // Vertical speed in feet per second; the classes in feet per minute.
    EXPECT_EQ(LSO::CheckpointAt(2).sinkClass, 3);  // 300 ft/min
    EXPECT_EQ(LSO::SinkClass(-5.0f * 60.0f), 3);
    EXPECT_EQ(LSO::SinkClass(-20.0f * 60.0f), 0);
    EXPECT_EQ(LSO::AlphaClass(8.0f), 3);
}

TEST_F(LSOTest, NotEngagedItRemindsToCallTheBallEveryTwentySeconds) {
    On(3000.0f);
    EXPECT_EQ(calls.sent, std::vector<int>{24797});
    On(3000.0f);
    GameClock::SetGameTime(19000);
    On(3000.0f);
    EXPECT_EQ(calls.sent.size(), 1u);
    GameClock::SetGameTime(20000);
    On(2900.0f);
    EXPECT_EQ(calls.sent.size(), 2u);
    // Far off the line nothing is said.
    calls.sent.clear();
    GameClock::SetGameTime(60000);
    On(3000.0f, 8.0f, -5.0f, 0.0f, 20.0f * kRad);
    EXPECT_TRUE(calls.sent.empty());
    On(1000.0f);
    EXPECT_EQ(calls.sent, std::vector<int>{24780});
}

TEST_F(LSOTest, TheApproachValueFeedsTheErrorsInTheirPlaces) {
    LSO::CallTheBall();
    calls.sent.clear();
    // Low by two degrees, on the centre line: zone 7 (270 degrees).
    ATC::Approach approach{1800.0f, -2.0f * kRad, 0.0f};
    LSO::Update(true, true, approach, 8.0f * kRad, -5.0f, false);
    EXPECT_EQ(calls.sent, std::vector<int>{24760});
}

TEST_F(LSOTest, WithoutGearTheOfficerWavesOff) {
    LSO::CallTheBall();
    LSO::Update(false, true, 0, 0, 8.0f * kRad, 800.0f, -5.0f, false);
    EXPECT_TRUE(LSO::WavedOff());
    EXPECT_EQ(LSO::Grade(2, -5.0f), 5);
}

TEST_F(LSOTest, WaveOffLimits) {
    EXPECT_FALSE(LSO::WaveOffNeeded(1.9f * kRad, 3.0f * kRad, 900.0f));
    EXPECT_TRUE(LSO::WaveOffNeeded(2.01f * kRad, 0.6f * kRad, 900.0f));
    EXPECT_FALSE(LSO::WaveOffNeeded(2.5f * kRad, 0.4f * kRad, 1000.0f));
    EXPECT_TRUE(LSO::WaveOffNeeded(4.01f * kRad, 0.0f, 1000.0f));
    EXPECT_FALSE(LSO::WaveOffNeeded(3.9f * kRad, 0.0f, 1001.0f));
    EXPECT_TRUE(LSO::WaveOffNeeded(3.0f * kRad, 3.0f * kRad, 1001.0f));
}

TEST_F(LSOTest, GradeCountsOnlyCheckpointsReached) {
    EXPECT_EQ(LSO::Grade(0, -5.0f), 4);
    EXPECT_EQ(LSO::Grade(1, -5.0f), 3);
    EXPECT_EQ(LSO::Grade(2, -5.0f), 5);  // never called the ball
    LSO::CallTheBall();
    On(1800.0f);
    On(1600.0f);
    // Severity 2, classes 3 and 3 at one checkpoint, a good touchdown.
    EXPECT_EQ(LSO::CheckpointAt(0).severity, LSO::kNotRecorded);
    EXPECT_EQ(LSO::Grade(2, -5.0f), 1);
    EXPECT_TRUE(LSO::GradeGiven());
    // A hard touchdown pulls it down.
    EXPECT_EQ(LSO::Grade(2, -25.0f), 2);
    On(500.0f);
    EXPECT_FALSE(LSO::GradeGiven());
}

TEST_F(LSOTest, LaterAttemptsNeverBolterOrWaveOff) {
    platform::SeedRandom(7);
    int early = 0;
    for (int i = 0; i < 10000; ++i) {
        int wire = -1;
        const int third = LSO::GradeTable(100, i % 8, 3, &wire);
        EXPECT_TRUE(third >= 1 && third <= 3) << third;
        EXPECT_TRUE(wire >= 1 && wire <= 4) << wire;
        const int first = LSO::GradeTable(100, 0, 1, &wire);
        early += first >= 4;
    }
    // A rookie's first attempt goes wrong now and then.
    EXPECT_GT(early, 500);
    EXPECT_LT(early, 1800);
}

}  // namespace
