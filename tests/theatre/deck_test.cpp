// The campaign's theatre beside the test mission: the carrier airfields of
// cvfields.tag, the air bases a generated theatre makes over the airfields,
// and a mission carrier's deck answering its wires by that airfield's
// arresting gear.
#include <gtest/gtest.h>

#include <string>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "campaign/camptypes.h"
#include "campaign/testmission.h"
#include "outside/settings/settings.h"
#include "shell/propmgr.h"
#include "tests/shell/exptest.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/campdata.h"
#include "theatre/catc.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "world/atc.h"

namespace {

class CampaignDeckTest : public exptest::Fixture {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
    const TheatreMan& Man() const { return *Campaign::Instance()->TheatreMan(); }
};

TEST_F(CampaignDeckTest, AGeneratedTheatreHasItsAirBasesOnce) {
    // cvfields.tag is read when the campaign is made: before any theatre.
    EXPECT_EQ(Man().CarrierAirfieldCount(), 2);
    for (int pass = 0; pass < 2; ++pass) {
        log.clear();
        Campaign::Instance()->GenerateTheatre();
        EXPECT_EQ(Man().AirfieldCount(), 7) << pass;
        EXPECT_EQ(Man().CarrierAirfieldCount(), 2) << pass;
        EXPECT_EQ(Man().AirBaseCount(), 7) << pass;
        EXPECT_EQ(Man().CATCCount(), 7) << pass;
        EXPECT_TRUE(Has("Theatre: 7 airfields, 2 carrier airfields, 7 air bases")) << pass;
        EXPECT_TRUE(Has("Theatre: air base 0 Kestrel Field: side ")) << pass;
    }
}

// The nodes cover the mission's map, red south-west and blue north-east: each
// base stands in a node of the side the mission gives it, none off the map,
// and the mission's carrier stations lie inside the boundary. The contested
// node's base is the flag game's unowned one.
TEST_F(CampaignDeckTest, TheDataSetsBasesStandOnTheirOwnSidesOfTheMap) {
    Campaign::Instance()->GenerateTheatre();
    struct Case {
        const char* name;
        int side;
    };
    const Case cases[] = {{"Kestrel Field", 1}, {"Harrier Point", 1}, {"Osprey Strip", 1},
                          {"Red Hollow", 2},    {"Black Ridge", 2},   {"Cinder Flats", 2},
                          {"Cold Spring", 4}};
    ASSERT_EQ(Man().AirBaseCount(), 7);
    for (const Case& c : cases) {
        const AirBase* found = nullptr;
        for (int i = 0; i < Man().AirBaseCount(); ++i)
            if (std::string(Man().AirBaseAt(i)->Name()) == c.name) found = Man().AirBaseAt(i);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->Side(), c.side) << c.name;
        EXPECT_NE(found->Basing(), AirBase::kOffMap) << c.name;
    }
    for (const WOPosition& station : {WOPosition(Fint(30000.0f), Fint(12000.0f), Fint()),
                                      WOPosition(Fint(118000.0f), Fint(46000.0f), Fint())})
        EXPECT_TRUE(Man().InsideCampaignBoundary(station)) << station.x.Float();
}

// The deck of data/theatre/theatre.txt's carriers: its landing runway runs
// 210 m from (-110, -4) to (100, 4), the flight deck 18 m up. A mission's
// carrier on it takes the wire of its arresting gear under the hook.
TEST_F(CampaignDeckTest, AMissionCarriersDeckGivesTheWireUnderTheHook) {
    bool named = false;
    for (int i = 0; i < Man().CarrierAirfieldCount(); ++i)
        named = named || std::string(Man().CarrierAirfieldAt(i)->Name()) == "Vanguard";
    EXPECT_TRUE(named);
    auto mission = ReadMissionSource(
        "battlegroup 1 1 1 30000 12000 0 0 4 2 \"Vanguard group\"\nship 40\n"
        "base 3 1 4 30000 12000 0 \"Vanguard\" group 1\n",
        "carrier.txt");
    ASSERT_NE(mission, nullptr);
    mission->MakeCarrierBases(&Man());
    auto* deck = dynamic_cast<TheatreBaseCATC*>(mission->CATCAt(0));
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(deck->Adapter(), nullptr);
    struct Case {
        float x, y;
        int wire;
    };
    // Short of the first wire by more than half a wire's spacing: none yet.
    const Case cases[] = {{-90, 0, -1}, {-80, 0, 1}, {-58, 0, 2}, {-48, 0, 3}, {-38, 0, 4},
                          {0, 0, 0},    {200, 0, 0}, {-58, 50, 0}};
    const Mat3x3 level;
    for (const Case& c : cases) {
        const WOPosition at(Fint(c.x), Fint(c.y), Fint(-18.0f));
        EXPECT_EQ(deck->DeckQuery(at, level), c.wire) << c.x << " " << c.y;
    }
    // A land base has no deck.
    Campaign::Instance()->GenerateTheatre();
    TheatreBaseCATC field(TheatreBaseCATC::CampaignBase("Kestrel Field"));
    ASSERT_NE(field.Adapter(), nullptr);
    EXPECT_FALSE(field.IsOverDeck(WOPosition()));
    EXPECT_EQ(field.DeckQuery(WOPosition(), level), 0);
}

// A mission's carrier flies from a carrier base on its own battle group,
// its deck the campaign's carrier airfield of its name; until the mission's
// objects make that base it is out of service and takes no wire.
TEST_F(CampaignDeckTest, AMissionsCarrierFliesFromACarrierBaseOnItsBattleGroup) {
    auto mission = ReadMissionSource(
        "battlegroup 1 1 1 30000 12000 0 0 4 2 \"Vanguard group\"\nship 40\nship 41\n"
        "base 3 1 4 30000 12000 0 \"Vanguard\" group 1\n",
        "carrier.txt");
    ASSERT_NE(mission, nullptr);
    auto* deck = dynamic_cast<TheatreBaseCATC*>(mission->CATCAt(0));
    ASSERT_NE(deck, nullptr);
    const WOPosition wire2(Fint(-58.0f), Fint(0.0f), Fint(-18.0f));
    const Mat3x3 level;
    EXPECT_EQ(deck->Adapter(), nullptr);
    EXPECT_EQ(deck->DeckQuery(wire2, level), 0);
    EXPECT_EQ(deck->Status(), CATC::kOutOfService);

    mission->MakeCarrierBases(&Man());
    mission->MakeCarrierBases(&Man());  // once
    ASSERT_EQ(mission->AirBaseCount(), 1);
    const TheatreMan& own = *mission;
    ASSERT_EQ(own.CATCCount(), 1);
    theatre::CATC* adapter = own.CATCAt(0);
    EXPECT_EQ(deck->Adapter(), adapter);
    EXPECT_TRUE(Has("Traffic control: base 3 Vanguard flies from the carrier air base 0 on battle group 1 of side 1"));
    EXPECT_EQ(adapter->Basing(), AirBase::kCarrier);
    EXPECT_STREQ(adapter->Name(), "Vanguard");
    EXPECT_EQ(adapter->ShipGroup(), mission->BattleGroupAt(1, 1));
    EXPECT_EQ(adapter->TacanChannel(), 70);
    EXPECT_EQ(adapter->Status(), 0);
    // The mission keeps its own id and its battle group.
    EXPECT_EQ(deck->AirBaseId(), 3);
    EXPECT_EQ(deck->ShipGroup()[1] / 2, 1);
    EXPECT_FLOAT_EQ(deck->DeckHeight(), 18.0f);
    EXPECT_TRUE(deck->IsOverDeck(wire2));
    EXPECT_EQ(deck->DeckQuery(wire2, level), 2);
    const ParkID place = deck->AssignRunway(ParkID::Null(), true);
    ASSERT_FALSE(place.IsNull());
    EXPECT_EQ(place.Base(), 3);
    EXPECT_TRUE(deck->IsOverDeck(deck->ParkingSpotPosition(place)));
    EXPECT_FALSE(Has("ERROR:"));

    // The controls the world asks the adapter for are the world's; with no
    // maker there is none, and the world makes the control of its basing.
    EXPECT_EQ(deck->CreateATC(), nullptr);
}

// The mission's controls are made through the theatre adapters of the bases
// they fly from, which then name them; the mission's end takes them back. A
// base of no theatre gets the control of its basing, out of service.
TEST_F(CampaignDeckTest, TheMissionsControlsAreMadeThroughTheirAdapters) {
    Campaign::Instance()->GenerateTheatre();
    auto mission = ReadMissionSource(
        "battlegroup 1 1 1 30000 12000 0 0 4 2 \"Vanguard group\"\nship 40\n"
        "base 3 1 4 30000 12000 0 \"Vanguard\" group 1\n"
        "base 5 1 0 20000 20000 0 \"Kestrel Field\"\n"
        "base 6 1 0 1000 2000 0 \"Nowhere Field\"\n",
        "bases.txt");
    ASSERT_NE(mission, nullptr);
    missionatc::Create(mission.get(), nullptr);
    ASSERT_EQ(missionatc::Count(), 3);
    theatre::CATC* field = TheatreBaseCATC::CampaignBase("Kestrel Field");
    const TheatreMan& own = *mission;
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(own.CATCCount(), 1);
    theatre::CATC* deck = own.CATCAt(0);
    ASSERT_NE(mission->CATCAt(1)->Control(), nullptr);
    EXPECT_EQ(field->Controller(), mission->CATCAt(1)->Control());
    EXPECT_FALSE(field->Controller()->IsCarrier());
    ASSERT_NE(mission->CATCAt(0)->Control(), nullptr);
    EXPECT_EQ(deck->Controller(), mission->CATCAt(0)->Control());
    EXPECT_TRUE(deck->Controller()->IsCarrier());
    ASSERT_NE(mission->CATCAt(2)->Control(), nullptr);
    EXPECT_EQ(mission->CATCAt(2)->Control()->Base(), mission->CATCAt(2));
    EXPECT_FALSE(mission->CATCAt(2)->Control()->IsUsable());
    EXPECT_TRUE(mission->CATCAt(1)->Control()->IsUsable());
    missionatc::Destroy();
    EXPECT_EQ(field->Controller(), nullptr);
    EXPECT_EQ(deck->Controller(), nullptr);
    // Without the world's maker an adapter makes none.
    EXPECT_EQ(field->CreateATC(), nullptr);
}

// The traffic control's questions about a base of the generated theatre
// go to that base's adapter: the same places, routes and runway points.
TEST_F(CampaignDeckTest, AMissionBaseOverATheatreBaseAnswersFromItsAirfield) {
    Campaign::Instance()->GenerateTheatre();
    theatre::CATC* adapter = Man().CATCAt(0);
    ASSERT_NE(adapter, nullptr);
    TheatreBaseCATC base(adapter);
    EXPECT_STREQ(base.Name(), adapter->Name());
    EXPECT_EQ(base.AirBaseId(), adapter->AirBaseId());
    EXPECT_EQ(base.Basing(), adapter->Basing());
    log.clear();

    const ParkID place = base.AssignRunway(ParkID::Null(), true);
    ASSERT_FALSE(place.IsNull());
    EXPECT_EQ(place.Base(), base.AirBaseId());
    EXPECT_EQ(base.RunwayPermissions(place) & 1, 1);
    ParkID foreign = place;
    foreign.SetBase(base.AirBaseId() + 1);
    EXPECT_EQ(base.RunwayPermissions(foreign), 0);

    // The route step by step beside the adapter's own.
    ParkID theirs = place;
    WOPosition point;
    adapter->StartTaxiOut(point, theirs);
    ParkID mine = base.StartTaxiOut(place);
    int steps = 1;
    for (;;) {
        ASSERT_EQ(mine, theirs) << steps;
        EXPECT_EQ(base.TaxiPointPosition(mine), point) << steps;
        if (base.IsAirborne(mine) || steps >= 40) break;
        adapter->NextTaxiOutPoint(point, theirs);
        mine = base.NextTaxiOutPoint(mine);
        ++steps;
    }
    EXPECT_TRUE(base.IsAirborne(mine));
    EXPECT_GT(steps, 5);
    EXPECT_EQ(base.TaxiPointPosition(mine), base.RunwayThreshold(place));

    // Asked without a place, the base answers for its landing runway.
    const WOPosition threshold = base.RunwayThreshold(ParkID::Null());
    EXPECT_LT(threshold.Distance(adapter->BasePosition()), 5000.0f);
    const Vectort<float> d = base.RunwayDirection(ParkID::Null());
    const WOPosition onRunway(threshold.x + Fint(d.x * 100), threshold.y + Fint(d.y * 100), threshold.z);
    EXPECT_TRUE(base.IsOverRunway(onRunway));
    EXPECT_FALSE(base.IsOverRunway(WOPosition(threshold.x + Fint(30000.0f), threshold.y, threshold.z)));
    EXPECT_GT(base.GlideSlope(), 1.0f);
    EXPECT_LT(base.GlideSlope(), 10.0f);
    EXPECT_FALSE(Has("ERROR:"));
    // A land base has no deck and no wire.
    EXPECT_FALSE(base.IsOverDeck(onRunway));
    EXPECT_EQ(base.DeckQuery(onRunway, Mat3x3()), 0);
    int grade = 0, wire = -1;
    base.RandomLandingResult(nullptr, 1, &grade, &wire);
    EXPECT_EQ(grade, 3);
    EXPECT_EQ(wire, 0);
}

// A landing nobody watched is graded by the pilot who flew it: his combat
// hours and rank and the attempt reach the officer's table.
TEST_F(CampaignDeckTest, AnUnwatchedLandingIsGradedByItsPilotsHoursRankAndAttempt) {
    Campaign::Instance()->GenerateTheatre();
    TheatreBaseCATC base(Man().CATCAt(0));
    static int seen[3];
    theatre::CATC::SetGradeTable([](int hours, int rank, int attempt, int* wire) {
        seen[0] = hours, seen[1] = rank, seen[2] = attempt;
        *wire = attempt == 1 ? 0 : 3;
        return attempt == 1 ? 1 : 4;
    });
    PilotSettings pilot;
    ASSERT_TRUE(pilot.UpdateCombatHours(37.6, 1));
    int grade = 0, wire = -1;
    base.RandomLandingResult(&pilot, 1, &grade, &wire);
    EXPECT_EQ(seen[0], 37);
    EXPECT_EQ(seen[1], pilot.Rank());
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(grade, 1);
    EXPECT_EQ(wire, 0);
    base.RandomLandingResult(&pilot, 2, &grade, &wire);
    EXPECT_EQ(seen[2], 2);
    EXPECT_EQ(grade, 4);
    EXPECT_EQ(wire, 3);
    // Without a pilot: one new to the squadron.
    base.RandomLandingResult(nullptr, 3, &grade, &wire);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[2], 3);
    theatre::CATC::SetGradeTable(nullptr);
}

// A mission that knows the base by an id of its own sees that id in every
// place it is handed, and the base answers those places as its own.
TEST_F(CampaignDeckTest, AMissionsOwnIdForATheatreBaseNamesItsPlaces) {
    Campaign::Instance()->GenerateTheatre();
    theatre::CATC* adapter = Man().CATCAt(2);
    ASSERT_NE(adapter, nullptr);
    constexpr int kMissionId = 9;
    ASSERT_NE(adapter->AirBaseId(), kMissionId);
    TheatreBaseCATC base(adapter, kMissionId);
    EXPECT_EQ(base.AirBaseId(), kMissionId);
    log.clear();
    const ParkID place = base.AssignRunway(ParkID::Null(), true);
    ASSERT_FALSE(place.IsNull());
    EXPECT_EQ(place.Base(), kMissionId);
    EXPECT_EQ(base.RunwayPermissions(place) & 1, 1);
    ParkID own = place;
    own.SetBase(adapter->AirBaseId());
    WOPosition spot;
    adapter->ParkingSpotPosition(spot, own);
    EXPECT_EQ(base.ParkingSpotPosition(place), spot);
    ParkID mine = base.StartTaxiOut(place);
    for (int steps = 0; !base.IsAirborne(mine) && steps < 40; ++steps) {
        EXPECT_EQ(mine.Base(), kMissionId);
        mine = base.NextTaxiOutPoint(mine);
    }
    EXPECT_TRUE(base.IsAirborne(mine));
    EXPECT_EQ(base.TaxiPointPosition(mine), adapter->RunwayThreshold(own));
    EXPECT_FALSE(Has("ERROR:"));
}

// The test mission's land bases fly from the generated theatre's air bases
// of their names, once there are any; until then, and for a name the theatre
// lacks, the base is out of service and hands out no place. A carrier waits
// for its battle group's base, which only the mission's objects make.
TEST_F(CampaignDeckTest, TheTestMissionsBasesFlyFromTheTheatresAirBasesOfTheirNames) {
    const char* kText = R"(squadron 3 1 5
base 5 2 0 20000 20000 0 "Kestrel Field"
base 6 1 0 1000 2000 0 "Nowhere Field"
base 7 1 4 1000 2000 0 "Vanguard" group 1
)";
    auto mission = ReadMissionSource(kText, "bases.txt");
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->CATCCount(), 3);
    auto* kestrel = dynamic_cast<TheatreBaseCATC*>(mission->CATCAt(0));
    auto* nowhere = dynamic_cast<TheatreBaseCATC*>(mission->CATCAt(1));
    ASSERT_NE(kestrel, nullptr);
    ASSERT_NE(nowhere, nullptr);
    auto* carrier = dynamic_cast<TheatreBaseCATC*>(mission->CATCAt(2));
    ASSERT_NE(carrier, nullptr);
    // Read before the theatre is made: no place, no runway, out of service.
    EXPECT_EQ(kestrel->Adapter(), nullptr);
    EXPECT_TRUE(kestrel->AssignRunway(ParkID::Null(), true).IsNull());
    EXPECT_EQ(kestrel->RunwayThreshold(ParkID::Null()), kestrel->position);
    EXPECT_EQ(kestrel->Status(), CATC::kOutOfService);

    Campaign::Instance()->GenerateTheatre();
    log.clear();
    ASSERT_NE(kestrel->Adapter(), nullptr);
    EXPECT_TRUE(
        Has("Traffic control: base 5 Kestrel Field flies from the "
            "campaign's air base 0"));
    EXPECT_EQ(kestrel->Adapter()->AirBaseId(), 0);
    // The mission's own id, side and basing hold.
    EXPECT_EQ(kestrel->AirBaseId(), 5);
    EXPECT_EQ(kestrel->Side(), 2);
    EXPECT_EQ(kestrel->Basing(), 0);
    const ParkID place = kestrel->AssignRunway(ParkID::Null(), true);
    EXPECT_EQ(place.Base(), 5);
    ParkID own = place;
    own.SetBase(0);
    EXPECT_EQ(kestrel->RunwayThreshold(place), kestrel->Adapter()->RunwayThreshold(own));
    // A place the mission gave its aircraft stands for one take-off space of
    // the airfield, the same one each time it is asked about.
    const ParkID given = ParkID::FromValue(0x6800045);
    const WOPosition spot = kestrel->ParkingSpotPosition(given);
    EXPECT_EQ(kestrel->ParkingSpotPosition(given), spot);
    EXPECT_LT(spot.Distance(kestrel->Adapter()->BasePosition()), 2000.0f);
    EXPECT_NE(kestrel->ParkingSpotPosition(ParkID::FromValue(0x6800085)), spot);
    ParkID step = kestrel->StartTaxiOut(given);
    EXPECT_EQ(step.Base(), 5);
    for (int steps = 0; !kestrel->IsAirborne(step) && steps < 40; ++steps) step = kestrel->NextTaxiOutPoint(step);
    EXPECT_TRUE(kestrel->IsAirborne(step));
    EXPECT_FALSE(Has("ERROR:")) << "a mission's place is no runway of the airfield";
    EXPECT_EQ(nowhere->Adapter(), nullptr);
    // The campaign's theatre has no base on the mission's battle group.
    EXPECT_EQ(carrier->Adapter(), nullptr);
    EXPECT_EQ(nowhere->Status(), CATC::kOutOfService);
    EXPECT_TRUE(nowhere->AssignRunway(ParkID::Null(), true).IsNull());
    EXPECT_EQ(kestrel->Status(), 0);
    // A theatre cleared leaves no stale adapter: out of service again.
    Campaign::Instance()->TheatreMan()->Clear();
    EXPECT_EQ(kestrel->Adapter(), nullptr);
    EXPECT_EQ(kestrel->Status(), CATC::kOutOfService);
    EXPECT_EQ(kestrel->RunwayThreshold(ParkID::Null()), kestrel->position);
}

// The program's type source reads the property database: the data set's
// carriers have flight decks on the carrier airfields of cvfields.tag, so a
// battle group led by one has a carrier and names its deck.
TEST_F(CampaignDeckTest, TheTypeSourceGivesTheCarriersTheirFlightDecks) {
    ASSERT_TRUE(PropertyManager::Load());
    EXPECT_FALSE(CampaignData::Type(42).known);
    CampaignData::SetTypeSource(&camptypes::FromProperties);
    const CampaignTypeInfo vanguard = CampaignData::Type(40), warden = CampaignData::Type(41),
                           bastion = CampaignData::Type(42);
    const ObjectProperty* record = PropertyManager::Instance()->Get(40);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(vanguard.known);
    EXPECT_EQ(vanguard.value, record->value);
    EXPECT_EQ(vanguard.hitPoints, record->hitPoints);
    EXPECT_STREQ(vanguard.name, record->displayName);
    EXPECT_TRUE(vanguard.flightDeck);
    EXPECT_EQ(vanguard.airfieldIndex, 0);
    EXPECT_FALSE(warden.flightDeck);
    EXPECT_TRUE(bastion.flightDeck);
    EXPECT_EQ(bastion.airfieldIndex, 1);
    EXPECT_FALSE(CampaignData::Type(65000).known);

    auto mission = ReadMissionSource("battlegroup 2 1 1 30000 12000 0 0 4 2 \"Bastion group\"\nship 41\nship 42\n",
                                     "group.txt");
    CampaignData::SetTypeSource(nullptr);
    ASSERT_NE(mission, nullptr);
    const StdBattleGroup* group = mission->BattleGroupAt(2, 1);
    ASSERT_NE(group, nullptr);
    CampaignData::SetTypeSource(&camptypes::FromProperties);
    EXPECT_TRUE(group->HasCarrier());
    EXPECT_EQ(group->CarrierAirfieldIndex(), 1);
    CampaignData::SetTypeSource(nullptr);
    EXPECT_FALSE(group->HasCarrier());

    // A mission carrier whose name is no deck's flies from the deck its
    // type names: the Bastion's is the second, Ironside's.
    auto named = ReadMissionSource(
        "battlegroup 2 1 1 30000 12000 0 0 4 2 \"Bastion group\"\nship 42\nship 41\n"
        "base 4 2 4 30000 12000 0 \"Flagship\" group 1\n",
        "flagship.txt");
    ASSERT_NE(named, nullptr);
    CampaignData::SetTypeSource(&camptypes::FromProperties);
    named->MakeCarrierBases(&Man());
    CampaignData::SetTypeSource(nullptr);
    ASSERT_EQ(named->AirBaseCount(), 1);
    EXPECT_STREQ(named->AirBaseAt(0)->Name(), "Ironside");
}

TEST(TheatreBaseCATCTest, WithoutAnAdapterItAnswersNothing) {
    TheatreBaseCATC base(nullptr);
    EXPECT_TRUE(base.AssignRunway(ParkID::Null(), true).IsNull());
    EXPECT_EQ(base.RunwayPermissions(ParkID::FromValue(0)), 0);
    EXPECT_FALSE(base.IsOverRunway(WOPosition()));
    EXPECT_FALSE(base.IsAirborne(ParkID::FromValue(0)));
    EXPECT_EQ(base.StartTaxiOut(ParkID::FromValue(5)), ParkID::FromValue(5));
    EXPECT_EQ(base.Status(), CATC::kOutOfService);
    EXPECT_EQ(base.DeckQuery(WOPosition(), Mat3x3()), 0);
}

}  // namespace
