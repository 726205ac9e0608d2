/*
 * Builds small airfields, carrier decks and single parking lots in memory and checks their
 * geometry, space allocation, taxi routes, log lines and saved bytes against worked numbers. The
 * builder functions make loose components that refer to one another by index, and BuildLayout is
 * called once the components are in place, because that is when the indices are resolved into
 * links. FindRunway then reserves a space and returns a ParkID, and the taxi tests pass that one
 * id from step to step, each step moving it along the route. The terrain function and the tree
 * parking width are static state shared by the whole program, so a test that changes one puts it
 * back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/support/fieldbooktest.h"
#include "tests/support/testsupport.h"
#include "theatre/airfield.h"
#include "theatre/gndgroup.h"
#include "theatre/parklot.h"
#include "theatre/roadway.h"
#include "theatre/runway.h"

namespace {

// Converts metres to fixed point with 256 steps to the metre, so whole and half metres are exact
// and the tests may compare such positions with EXPECT_EQ.
WOPosition At(double x, double y, double z = 0.0) { return WOPosition(Fint(x), Fint(y), Fint(z)); }

// For a connecting roadpoint, component is the index of the runway, taxiway or lot it leads to,
// and roadpoint is the index within that component. Both default to 0, so a plain point that comes
// first in a taxiway still names runway 0.
Roadpoint Point(double x, double y, int kind = Roadpoint::kNavigation, int component = 0, int roadpoint = 0) {
    Roadpoint p;
    p.kind = kind;
    p.position = At(x, y);
    p.componentConnection = component;
    p.roadpointConnection = roadpoint;
    return p;
}

// The result is a bare owning pointer: a test either wraps it in a unique_ptr or passes it to
// AddRunway.
Runway* NewRunway(bool carrier, const WOPosition& e1, const WOPosition& e2, int width = Runway::kDefaultWidth) {
    Runway* r = carrier ? new CarrierRunway : new Runway;
    r->SetEnds(e1, e2);
    r->SetWidth(width);
    return r;
}

ParkingRamp* NewRamp(const WOPosition& e1, const WOPosition& e2, int side, int rows, int perRow, int parkway = 0,
                     int exit = 0) {
    auto* ramp = new ParkingRamp;
    ramp->Endpoint1().position = e1;
    ramp->Endpoint2().position = e2;
    ramp->Endpoint1().kind = ramp->Endpoint2().kind = Roadpoint::kParkwayJunction;
    // The parkway index goes on the first endpoint alone, while the exit roadpoint goes on both,
    // since either end can be the ramp's exit depending on its side.
    ramp->Endpoint1().componentConnection = parkway;
    ramp->Endpoint1().roadpointConnection = exit;
    ramp->Endpoint2().roadpointConnection = exit;
    ramp->SetSide(side);
    ramp->SetRows(rows, perRow);
    return ramp;
}

ParkingTree* NewTree(const WOPosition& e1, const WOPosition& e2, int pads, int sides, int parkway = 0) {
    auto* tree = new ParkingTree;
    tree->Endpoint1().position = e1;
    tree->Endpoint2().position = e2;
    tree->Endpoint1().kind = tree->Endpoint2().kind = Roadpoint::kParkwayJunction;
    tree->Endpoint1().componentConnection = parkway;
    tree->SetPads(pads, sides);
    return tree;
}

// A pile has no extent, so both endpoints take the same position.
ParkingPile* NewPile(const WOPosition& at, int spots, int parkway = 0) {
    auto* pile = new ParkingPile;
    pile->Endpoint1().position = at;
    pile->Endpoint2().position = at;
    pile->Endpoint1().kind = pile->Endpoint2().kind = Roadpoint::kParkwayJunction;
    pile->Endpoint1().componentConnection = parkway;
    pile->SetSpots(spots);
    return pile;
}

// A land airfield: runway 0 from (0, 0) to (3000, 0); a taxiway of six
// points beside it from the far end back to the threshold (Direction +1);
// a parkway joining it at roadpoint 3 that leads north to a lot junction;
// under it the lots the test gives.
std::unique_ptr<Airfield> Field(std::initializer_list<ParkingLot*> lots) {
    auto field = std::make_unique<Airfield>();
    field->SetName("Test Field");
    field->AddRunway(NewRunway(false, At(0, 0), At(3000, 0)));
    auto* taxiway = new Taxiway;
    taxiway->AddRoadpoint(Point(3000, 200, Roadpoint::kRunwayJunction, 0));
    // The six points lie at x = 3000, 2400, 1800, 1200, 600 and 0, so roadpoint 3 is the one at x
    // = 1200, right beside the start of the parkway.
    for (int i = 1; i < 6; ++i) taxiway->AddRoadpoint(Point(3000 - 600 * i, 200));
    field->AddTaxiway(taxiway);
    auto* parkway = new Parkway;
    parkway->AddRoadpoint(Point(1200, 250, Roadpoint::kTaxiwayJunction, 0, 3));
    parkway->AddRoadpoint(Point(1200, 400));
    parkway->AddRoadpoint(Point(1200, 500, Roadpoint::kLotJunction, 0, 0));
    field->AddParkway(parkway);
    for (ParkingLot* lot : lots) field->AddLot(lot);
    // Has to follow the additions above, because it resolves the indices that the roadpoints and
    // lots carry.
    field->BuildLayout();
    return field;
}

// The tolerance is one fixed-point step, which absorbs rounding in computed positions but nothing
// larger.
void ExpectAt(const WOPosition& p, double x, double y, double z) {
    EXPECT_NEAR(p.x.Double(), x, 1.0 / 256) << "x";
    EXPECT_NEAR(p.y.Double(), y, 1.0 / 256) << "y";
    EXPECT_NEAR(p.z.Double(), z, 1.0 / 256) << "z";
}

// ---- runways -------------------------------------------------------------

TEST(RunwayTest, ALandRunwaysApproachPointsGlideAngleAndTouchdown) {
    std::unique_ptr<Runway> r(NewRunway(false, At(0, 0), At(1000, 0)));
    r->Place(true, Runway::kLandInset, nullptr);
    ExpectAt(r->ApproachEntry(), -8045, 0, 520);
    ExpectAt(r->OuterGlidePoint(), -16933, 0, 520);
    // The inner glide point lies halfway between the approach entry and the outer glide point:
    // (8045 + 16933) / 2 = 12489.
    ExpectAt(r->InnerGlidePoint(), -12489, 0, 520);
    ExpectAt(r->InitialPoint(), -30265, 0, 2453.140625);
    // Pins the exact fixed-point value, 628004 / 256 = 2453.140625, where the check above would
    // let a neighbouring step through.
    EXPECT_EQ(r->InitialPoint().z.Raw(), 628004);
    ExpectAt(r->TouchdownPoint(), 457, 0, 0);
    // The horizontal leg runs from the approach entry to the touchdown point, not to the
    // threshold: 8045 + 457 = 8502. With a height of 520 that gives about 3.5 degrees.
    EXPECT_FLOAT_EQ(r->GlideAngle(), std::atan2(520.0f, 8502.0f));
    EXPECT_NEAR(r->GlideAngle() * 180.0 / M_PI, 3.5, 0.05);
}

// The horizontal distances match those of the land runway and only the sign of the heights turns.
// The touchdown point coincides with the deck landing point, 300 m along this 1000 m deck,
// although the inset passed to Place is 0.
TEST(RunwayTest, ACarrierRunwayCountsHeightDownwardAndTouchesDownOnTheDeckPoint) {
    std::unique_ptr<Runway> r(NewRunway(true, At(0, 0), At(1000, 0)));
    r->Place(false, 0.0f, nullptr);
    ExpectAt(r->ApproachEntry(), -8045, 0, -520);
    ExpectAt(r->InitialPoint(), -30265, 0, -2453.140625);
    ExpectAt(r->TouchdownPoint(), 300, 0, 0);
    ExpectAt(r->DeckLandingPoint(), 300, 0, 0);
}

// A width of 61 halves to 30 in whole metres, not 30.5. The edge itself counts as inside, so y =
// 30 is contained and y = 30.5 is not.
TEST(RunwayTest, HalfTheWidthInWholeMetresBoundsTheOutline) {
    std::unique_ptr<Runway> r(NewRunway(false, At(0, 0), At(1000, 0), 61));
    r->Place(true, Runway::kLandInset, nullptr);
    r->ComputeOutline();
    EXPECT_TRUE(r->Contains(At(500, 30)));
    EXPECT_TRUE(r->Contains(At(500, -30)));
    EXPECT_FALSE(r->Contains(At(500, 30.5)));
    EXPECT_FALSE(r->Contains(At(500, -30.5)));
    EXPECT_FALSE(r->Contains(At(-1, 0)));
    EXPECT_FALSE(r->Contains(At(1001, 0)));
}

// There are two different results without a wire number: 100 m, short of the wires, gives -1,
// while 380 m, beyond the distance that gives wire 4, gives 0. Code that uses the result has to
// allow for both.
TEST(RunwayTest, TheWireComesFromTheTouchdownsDistanceFromTheThreshold) {
    std::unique_ptr<Runway> r(NewRunway(true, At(0, 0), At(1000, 0)));
    r->Place(false, 0.0f, nullptr);
    const struct {
        double at;
        int wire;
    } cases[] = {{190, 1}, {140, 1}, {100, -1}, {240, 2}, {350, 4}, {380, 0}};
    for (const auto& c : cases) EXPECT_EQ(r->ArrestingWire(At(c.at, 0)), c.wire) << c.at << " m";
}

// With both ends on one point the runway has no direction and no length to measure along. The
// results are fixed instead: angle 0, wire 0 at whatever point is asked here, and an outline that
// does not contain even the runway's own endpoint.
TEST(RunwayTest, CoincidentEndsGiveNoGlideAngleNoWireAndNoOutline) {
    std::unique_ptr<Runway> r(NewRunway(true, At(50, 50), At(50, 50)));
    r->Place(false, 0.0f, nullptr);
    r->ComputeOutline();
    EXPECT_TRUE(r->Degenerate());
    EXPECT_EQ(r->GlideAngle(), 0.0f);
    EXPECT_EQ(r->ArrestingWire(At(50, 50)), 0);
    EXPECT_EQ(r->ArrestingWire(At(500, 50)), 0);
    EXPECT_FALSE(r->Contains(At(50, 50)));
    EXPECT_FALSE(r->Contains(At(9000, -9000)));
}

TEST(RunwayTest, ARecordWithoutWidthKeeps60AndItsPermissionsRoundTrip) {
    vextest::WrittenFile file("runway.tag", [](Fieldbook& f) {
        f.OpenScope(Runway::Scope());
        f.PutTag(8);
        PutPositionFloat(f, At(1, 2, 3));
        f.PutTag(9);
        PutPositionFloat(f, At(-0.3, 2000, 3));
        // Tags 12 and 13 carry no value. Their presence alone withdraws the two permissions, which
        // a runway otherwise has.
        f.PutTag(12);
        f.PutTag(13);
        f.CloseScope();
    });
    Runway r;
    ASSERT_TRUE(r.LoadWithinScope(file.in));
    EXPECT_EQ(r.Width(), 60);
    EXPECT_FALSE(r.LandingAllowed());
    EXPECT_FALSE(r.TakeoffAllowed());
    // -0.3 * 256 is -76.8, and the expected value is -77, so cutting the fraction off toward zero,
    // which gives -76, would fail here.
    EXPECT_EQ(r.Endpoint2().x.Raw(), -77);
    vextest::WrittenFile again("runway2.tag", [&](Fieldbook& f) { r.SaveWithinScope(f); });
    Runway back;
    ASSERT_TRUE(back.LoadWithinScope(again.in));
    vextest::WrittenFile third("runway3.tag", [&](Fieldbook& f) { back.SaveWithinScope(f); });
    // Compares two files that SaveWithinScope wrote, not the handmade one, so the test demands a
    // stable save rather than the same tags or layout as the input.
    EXPECT_EQ(again.bytes, third.bytes);
}

// ---- airfields -----------------------------------------------------------

Fint Hill(const WOPosition& at) { return Fint(10.0 + at.x.Double() / 1000.0); }

// The heights given, 999 and 5, are replaced by the terrain's. The field at x = 2000 gets 10 + 2 =
// 12, and the runway ends at x = 0 and x = 1000 get 10 and 11, which shows that their coordinates
// are looked up as they stand, without adding the field's position.
TEST(AirfieldTest, ALandAirfieldStandsOnItsTerrain) {
    Airfield::SetTerrain(Hill);
    Airfield field;
    field.SetPosition(At(2000, 0, 999));
    field.AddRunway(NewRunway(false, At(0, 0, 5), At(1000, 0, 5)));
    field.BuildLayout();
    // The terrain function is static, so leaving Hill installed would raise the airfields that
    // later tests build.
    Airfield::SetTerrain(nullptr);
    EXPECT_NEAR(field.Position().z.Double(), 12.0, 1.0 / 256);
    EXPECT_NEAR(field.RunwayAt(0)->Endpoint1().z.Double(), 10.0, 1.0 / 256);
    EXPECT_NEAR(field.RunwayAt(0)->Endpoint2().z.Double(), 11.0, 1.0 / 256);
}

// A carrier runway counts height downward, so its z of -17.5 becomes a height of +17.5 for the
// airfield, with no terrain involved.
TEST(AirfieldTest, ACarrierAirfieldTakesItsHeightFromTheFirstRunway) {
    CarrierAirfield deck;
    deck.AddRunway(NewRunway(true, At(-100, 0, -17.5), At(100, 0, -17.5)));
    deck.BuildLayout();
    ExpectAt(deck.Position(), 0, 0, 17.5);
}

// Gives each runway i its own taxiway i, parkway i and pile i, linked by the same index, so every
// runway has parking of its own within reach. The caller owns the deck that is returned.
CarrierAirfield* Deck(int runways) {
    auto* deck = new CarrierAirfield;
    for (int i = 0; i < runways; ++i) {
        deck->AddRunway(NewRunway(true, At(-100, 10.0 * i), At(100, 10.0 * i)));
        auto* taxiway = new Taxiway;
        taxiway->AddRoadpoint(Point(90, 10.0 * i + 20, Roadpoint::kRunwayJunction, i));
        taxiway->AddRoadpoint(Point(0, 10.0 * i + 20));
        deck->AddTaxiway(taxiway);
        auto* parkway = new Parkway;
        // Joins taxiway i at its roadpoint 1, the second of the two points added above.
        parkway->AddRoadpoint(Point(0, 10.0 * i + 25, Roadpoint::kTaxiwayJunction, i, 1));
        deck->AddParkway(parkway);
        deck->AddLot(NewPile(At(0, 10.0 * i + 30), 4, i));
    }
    deck->BuildLayout();
    return deck;
}

// The deck remembers between calls where its search goes on. Each pile has four spots, so runway 0
// could have served all four requests; moving on to 1 and 2 comes from the rotation, not from a
// full pile.
TEST(AirfieldTest, ACarrierSearchesItsRunwaysRoundRobin) {
    std::unique_ptr<CarrierAirfield> deck(Deck(3));
    for (int expected : {0, 1, 2, 0}) {
        const ParkID id = deck->FindRunway(true, false, false);
        ASSERT_FALSE(id.IsNull());
        EXPECT_EQ(id.Runway(), expected);
        EXPECT_EQ(id.Base(), 63) << "the air base fills the base field";
        EXPECT_FALSE(id.Mark());
        EXPECT_FALSE(id.Ground()) << "a pile's space";
    }
}

TEST(AirfieldTest, NoFixedWingBasingRefusesFixedWingAndTakesHelicopters) {
    vextest::WrittenFile file("deck.tag", [](Fieldbook& f) {
        f.OpenScope(CarrierAirfield::Scope());
        // Tag 21 stands alone without a value, and its presence is enough to refuse fixed-wing
        // aircraft. The last check shows that a plain airfield accepts them by default.
        f.PutTag(21);
        f.CloseScope();
    });
    CarrierAirfield deck;
    ASSERT_TRUE(deck.LoadWithinScope(file.in));
    EXPECT_FALSE(deck.CanBase(WOFlags::FromBytes(0, 0, 1, CarrierAirfield::kFixedWing)));
    EXPECT_TRUE(deck.CanBase(WOFlags::FromBytes(0, 0, 1, CarrierAirfield::kHelicopter)));
    EXPECT_TRUE(Airfield().CanBase(WOFlags::FromBytes(0, 0, 1, CarrierAirfield::kFixedWing)));
}

TEST(AirfieldTest, OnlyTheRunwaysThatAllowItAreFound) {
    std::unique_ptr<Airfield> field = Field({NewPile(At(1200, 600), 2, 0)});
    // Mind the order of the arguments: SetPermissions takes landing first and takeoff second,
    // while FindRunway takes takeoff first, then landing, then whether the aircraft is large. So
    // this call leaves landing allowed and the takeoff search empty-handed.
    field->RunwayAt(0)->SetPermissions(true, false);
    EXPECT_TRUE(field->FindRunway(true, false, false).IsNull());
    EXPECT_FALSE(field->FindRunway(false, true, false).IsNull());
    Airfield empty;
    EXPECT_TRUE(empty.FindRunway(false, false, false).IsNull());
}

// The direction depends on which runway end the taxiway's first roadpoint is nearer. At x = 500
// both ends are equally far and the tie goes to +1; at x = 10 the first end is nearer, which gives
// -1. One roadpoint is enough to decide it.
TEST(AirfieldTest, ATaxiwayMidwayBetweenTheEndsRunsForward) {
    Airfield field;
    field.AddRunway(NewRunway(false, At(0, 0), At(1000, 0)));
    auto* midway = new Taxiway;
    midway->AddRoadpoint(Point(500, 100));
    field.AddTaxiway(midway);
    auto* nearThreshold = new Taxiway;
    nearThreshold->AddRoadpoint(Point(10, 100));
    field.AddTaxiway(nearThreshold);
    field.BuildLayout();
    EXPECT_EQ(midway->Direction(), 1);
    EXPECT_EQ(nearThreshold->Direction(), -1);
}

TEST(AirfieldTest, ANameIdTakesTheLanguageTablesText) {
    vextest::WrittenFile file("field.tag", [](Fieldbook& f) {
        f.OpenScope(Airfield::Scope());
        f.PutTag(10);
        f.PutInt32(4711);
        f.CloseScope();
    });
    Airfield field;
    ASSERT_TRUE(field.LoadWithinScope(file.in));
    EXPECT_STREQ(field.Name(), "???");
    // The id does not outlast loading: the field keeps the text that was looked up, and the id
    // reads as -1 afterwards.
    EXPECT_EQ(field.NameId(), -1);
}

// Three limits are crossed by one each, and each logs one error: a ninth runway, a fifth taxiway
// on a runway, and a seventeenth roadpoint on a roadway.
TEST(AirfieldTest, ComponentsPastWhatAParkIDNamesAreNotMadeOrLinked) {
    vextest::LogCapture log;
    Airfield field;
    field.SetName("Crowded");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(field.AddRunway(NewRunway(false, At(0, 100 * i), At(1000, 100 * i))), i < 8);
    EXPECT_EQ(field.RunwayCount(), 8);
    // All five taxiways name runway 0 through the default connection. The limit here is on the
    // links, so it shows in the runway's TaxiwayCount after BuildLayout.
    for (int i = 0; i < 5; ++i) {
        auto* taxiway = new Taxiway;
        taxiway->AddRoadpoint(Point(900, 30));
        field.AddTaxiway(taxiway);
    }
    field.BuildLayout();
    EXPECT_EQ(field.RunwayAt(0)->TaxiwayCount(), 4);
    Roadway road;
    for (int i = 0; i < 17; ++i) EXPECT_EQ(road.AddRoadpoint(Point(i, 0)), i < 16);
    EXPECT_EQ(log.With("ERROR:").size(), 3u) << log.All();
}

// Six connections are wrong in six ways, and each must give exactly one error that names the
// field. Bad components keep their index, so the good taxiway remains number 2 and the messages
// can be matched by number.
TEST(AirfieldTest, AConnectionNamingNothingIsAnErrorAndNotLinked) {
    vextest::LogCapture log;
    Airfield field;
    field.SetName("Broken");
    field.AddRunway(NewRunway(false, At(0, 0), At(1000, 0)));
    auto* empty = new Taxiway;
    field.AddTaxiway(empty);
    auto* toNoRunway = new Taxiway;
    toNoRunway->AddRoadpoint(Point(0, 100, Roadpoint::kNavigation, 3));
    field.AddTaxiway(toNoRunway);
    auto* good = new Taxiway;
    good->AddRoadpoint(Point(0, 100));
    good->AddRoadpoint(Point(500, 100));
    field.AddTaxiway(good);
    auto* toNoTaxiway = new Parkway;
    toNoTaxiway->AddRoadpoint(Point(0, 200, Roadpoint::kNavigation, 7, 0));
    field.AddParkway(toNoTaxiway);
    auto* toNoRoadpoint = new Parkway;
    // Taxiway 2 exists but has just roadpoints 0 and 1, so roadpoint 2 is the first index past its
    // end.
    toNoRoadpoint->AddRoadpoint(Point(0, 200, Roadpoint::kNavigation, 2, 2));
    field.AddParkway(toNoRoadpoint);
    field.AddLot(NewPile(At(0, 300), 3, 9));
    // This ramp names parkway 1, which exists, but wants to leave by roadpoint 4 where the parkway
    // has a single one. The ramp is therefore not linked, and the parkway's LotCount stays 0.
    field.AddLot(NewRamp(At(0, 300), At(500, 300), 0, 1, 3, 1, 4));
    field.BuildLayout();
    EXPECT_EQ(field.RunwayAt(0)->TaxiwayCount(), 1);
    EXPECT_EQ(good->ParkwayCount(), 0);
    EXPECT_EQ(field.ParkwayAt(1)->LotCount(), 0);
    const auto errors = log.With("ERROR:");
    ASSERT_EQ(errors.size(), 6u) << log.All();
    for (const std::string& line : errors) EXPECT_NE(line.find("Broken"), std::string::npos) << line;
    EXPECT_TRUE(log.Has("taxiway 0 has no roadpoints"));
    EXPECT_TRUE(log.Has("taxiway 1 names runway 3"));
    EXPECT_TRUE(log.Has("parkway 0 names taxiway 7"));
    EXPECT_TRUE(log.Has("parkway 1 joins taxiway 2 at roadpoint 2"));
    EXPECT_TRUE(log.Has("parking lot 0 names parkway 9"));
    EXPECT_TRUE(log.Has("parking lot 1 leaves by parkway 1's roadpoint 4"));
}

// The pile gives 5 spaces and the ramp 2 rows of 3, together 11. Parking counts toward takeoff or
// landing just where the runway that reaches it allows that use.
TEST(AirfieldTest, CountingTheParkingCountsEachRunwaysReach) {
    std::unique_ptr<Airfield> field = Field({NewPile(At(1200, 600), 5), NewRamp(At(1000, 700), At(1500, 700), 0, 2, 3, 0, 2)});
    field->CountParking();
    EXPECT_EQ(field->TakeoffCapacity(), 11);
    EXPECT_EQ(field->LandingCapacity(), 11);
    field->RunwayAt(0)->SetPermissions(false, true);
    // The capacities are stored results, so a change of permissions shows in them after a new
    // count.
    field->CountParking();
    EXPECT_EQ(field->LandingCapacity(), 0);
    ParkID id = field->DefaultParkID();
    EXPECT_EQ(id.Runway(), 7) << "no runway allows landing: the runway field stays";
    // The mask covers bits 9 to 22 of the id, which must be zero in a default id whether or not a
    // runway was found.
    EXPECT_EQ(id.Value() & 0x7FFE00, 0);
    field->RunwayAt(0)->SetPermissions(true, true);
    // No recount happens after the permissions change, and the id still names runway 0, so
    // DefaultParkID looks at the permissions themselves and not at the stored capacities.
    id = field->DefaultParkID();
    EXPECT_EQ(id.Runway(), 0);
    EXPECT_EQ(id.Value() & 0x7FFE00, 0);
}

// Uses one lot of each kind, so the saved record has to carry the kind for the loader to make the
// right class. Comparing the bytes of two saves also catches fields that have no check of their
// own here.
TEST(AirfieldTest, AnAirfieldRecordSavesLoadsAndSavesTheSame) {
    std::unique_ptr<Airfield> field = Field({NewPile(At(1200, 600), 5), NewRamp(At(1000, 700), At(1500, 700), 1, 2, 3, 0, 2),
                                             NewTree(At(1000, 900), At(1500, 900), 6, 1)});
    field->SetTacan(42, "TST");
    field->SetId(7);
    vextest::WrittenFile first("a.tag", [&](Fieldbook& f) { field->SaveWithinScope(f); });
    Airfield loaded;
    ASSERT_TRUE(loaded.LoadWithinScope(first.in));
    loaded.BuildLayout();
    EXPECT_EQ(loaded.RunwayCount(), 1);
    EXPECT_EQ(loaded.LotCount(), 3);
    EXPECT_EQ(loaded.LotAt(1)->ClassType(), ParkingLot::kRamp);
    EXPECT_STREQ(loaded.TacanId(), "TST");
    vextest::WrittenFile second("b.tag", [&](Fieldbook& f) { loaded.SaveWithinScope(f); });
    EXPECT_EQ(first.bytes, second.bytes);

    auto deck = std::unique_ptr<CarrierAirfield>(Deck(2));
    deck->SetBoundingBox({-150, 150, -20, 40});
    vextest::WrittenFile deckFirst("c.tag", [&](Fieldbook& f) { deck->SaveWithinScope(f); });
    CarrierAirfield deckLoaded;
    ASSERT_TRUE(deckLoaded.LoadWithinScope(deckFirst.in));
    // The deck is saved again without BuildLayout, so the record must not depend on anything that
    // the layout step works out.
    vextest::WrittenFile deckSecond("d.tag", [&](Fieldbook& f) { deckLoaded.SaveWithinScope(f); });
    EXPECT_EQ(deckFirst.bytes, deckSecond.bytes);
    EXPECT_EQ(deckLoaded.BoundingBox().maxY, 40.0f);
    EXPECT_EQ(deckLoaded.RunwayCount(), 2);
}

// ---- taxi routes -----------------------------------------------------------

TEST(TaxiTest, TaxiOutWalksDownTheParkwayAlongTheTaxiwayAndOntoTheRunway) {
    std::unique_ptr<Airfield> field = Field({NewRamp(At(1000, 700), At(1500, 700), 0, 2, 3, 0, 2)});
    ParkID id = field->FindRunway(true, false, false);
    ASSERT_FALSE(id.IsNull());
    WOPosition p;
    field->StartTaxiOut(p, id);
    const auto* ramp = static_cast<ParkingRamp*>(field->LotAt(0));
    EXPECT_EQ(p, ramp->EntryPoint(id.Space()));
    field->NextTaxiOutPoint(p, id);
    EXPECT_EQ(p, ramp->FunnelPoint(id.Space()));
    // The id already stands on the parkway when the funnel point is handed out: its location says
    // where the next step starts, not where p lies.
    EXPECT_EQ(id.Location(), ParkID::kParkway);
    for (int k : {2, 1, 0}) {
        field->NextTaxiOutPoint(p, id);
        EXPECT_EQ(p, field->ParkwayAt(0)->At(k).position) << k;
    }
    for (int k : {3, 4, 5}) {
        field->NextTaxiOutPoint(p, id);
        EXPECT_EQ(p, field->TaxiwayAt(0)->At(k).position) << k;
        EXPECT_FALSE(Airfield::IsAirborne(id));
    }
    field->NextTaxiOutPoint(p, id);
    EXPECT_EQ(p, field->RunwayAt(0)->Endpoint1());
    EXPECT_EQ(id.Location(), ParkID::kInAir);
    // The id turns airborne together with the runway end, the last point of the route, and not at
    // any taxiway point before it.
    EXPECT_TRUE(Airfield::IsAirborne(id));
}

// No roadpoint is marked as a parkway junction, so the walk passes roadpoint 2, where the parkway
// joins, and goes on to 1. The step after that gives neither roadpoint 0 nor a parkway point but
// the parking spot itself.
TEST(TaxiTest, TaxiInWithoutTheJunctionEndsOnTheSpace) {
    Airfield field;
    field.AddRunway(NewRunway(false, At(0, 0), At(3000, 0)));
    auto* taxiway = new Taxiway;
    for (int i = 0; i < 5; ++i) taxiway->AddRoadpoint(Point(500.0 * i, 200));
    field.AddTaxiway(taxiway);
    auto* parkway = new Parkway;
    parkway->AddRoadpoint(Point(1000, 250, Roadpoint::kNavigation, 0, 2));
    field.AddParkway(parkway);
    field.AddLot(NewPile(At(1000, 300), 3));
    field.BuildLayout();
    // The order 4, 3, 2, 1 below rests on this. Taxiing in starts at the far end of the runway and
    // follows Direction, just as taxiing out does, so traffic on a taxiway runs one way, toward
    // the threshold.
    ASSERT_EQ(taxiway->Direction(), -1);
    ParkID id = field.FindRunway(false, true, false);
    ASSERT_FALSE(id.IsNull());
    WOPosition p;
    field.StartTaxiIn(p, id);
    EXPECT_EQ(p, field.RunwayAt(0)->Endpoint2());
    for (int k : {4, 3, 2, 1}) {
        field.NextTaxiInPoint(p, id);
        EXPECT_EQ(p, taxiway->At(k).position) << k;
        EXPECT_EQ(id.Location(), ParkID::kTaxiway);
    }
    field.NextTaxiInPoint(p, id);
    EXPECT_EQ(p, At(1000, 300));
    EXPECT_TRUE(Airfield::IsParked(id));
}

TEST(TaxiTest, TaxiInFollowsTheJunctionsIntoTheRamp) {
    std::unique_ptr<Airfield> field = Field({NewRamp(At(1000, 700), At(1500, 700), 0, 2, 3, 0, 2)});
    // The junction is marked after BuildLayout has run, and the walk still turns off there, so the
    // roadpoint's kind is read while taxiing.
    field->TaxiwayAt(0)->At(3).kind = Roadpoint::kParkwayJunction;
    field->TaxiwayAt(0)->At(3).componentConnection = 0;
    ParkID id = field->FindRunway(false, true, false);
    WOPosition p;
    field->StartTaxiIn(p, id);
    for (int k : {0, 1, 2, 3}) {
        field->NextTaxiInPoint(p, id);
        EXPECT_EQ(p, field->TaxiwayAt(0)->At(k).position) << k;
    }
    // Reaching the junction moves the id onto the parkway at once. The parkway's roadpoint 0,
    // which taxiing out does visit, is left out here, and the next point is roadpoint 1.
    EXPECT_EQ(id.Location(), ParkID::kParkway);
    field->NextTaxiInPoint(p, id);
    EXPECT_EQ(p, field->ParkwayAt(0)->At(1).position);
    field->NextTaxiInPoint(p, id);
    EXPECT_EQ(p, field->ParkwayAt(0)->At(2).position);
    EXPECT_EQ(id.Step(), ParkID::kFunnel);
    const auto* ramp = static_cast<ParkingRamp*>(field->LotAt(0));
    field->NextTaxiInPoint(p, id);
    EXPECT_EQ(p, ramp->FunnelPoint(id.Space()));
    field->NextTaxiInPoint(p, id);
    EXPECT_EQ(p, ramp->EntryPoint(id.Space()));
    field->NextTaxiInPoint(p, id);
    EXPECT_EQ(p, field->ParkingSpotPosition(id));
    EXPECT_TRUE(Airfield::IsParked(id));
}

// The expected points are what remains when kinds 2 and 4 are left out, the rest is taken in
// pairs, and an odd one at the end is dropped. For kinds 0, 2, 0, 0 the points 0, 2 and 3 remain:
// 0 pairs with 2, and 3 has no partner.
TEST(RoadwayTest, SegmentsPairOverTheJunctions) {
    const struct {
        std::vector<int> kinds;
        std::vector<int> points;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{0, 2, 0, 0}, {0, 2}},
        {{0, 0, 4, 4}, {0, 1}},
        {{0, 4, 4}, {}},
        {{0}, {}},
    };
    for (const auto& c : cases) {
        Roadway road;
        for (size_t i = 0; i < c.kinds.size(); ++i) road.AddRoadpoint(Point(10.0 * i, 0, c.kinds[i]));
        // The caller owns the object. A single roadpoint still yields one, with an empty point
        // list, while a roadway without roadpoints yields null.
        std::unique_ptr<CompositeGroundObject> object(road.Component());
        ASSERT_TRUE(object);
        EXPECT_EQ(object->Type(), 248);
        ASSERT_EQ(object->Points().Count(), static_cast<int>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(object->Points()[i], At(10.0 * c.points[i], 0));
    }
    EXPECT_EQ(Roadway().Component(), nullptr);
}

// ---- parking ---------------------------------------------------------------

TEST(ParkingTest, ARampsRowsStartFromItsSideEnd) {
    std::unique_ptr<ParkingRamp> ramp(NewRamp(At(0, 0), At(500, 0), 0, 2, 3));
    ramp->BuildLayout();
    ExpectAt(ramp->Origin(), 160, 16.5, 0);
    WOPosition p;
    ParkID id;
    // With three spaces to a row, space 4 is row 1, place 1, both counted from 0. Its entry point
    // lies 90 and 60 from the origin, the spot 45 further along x, and the funnel point shares the
    // entry's x and the origin's y. The aircraft faces from the spot back to the entry.
    id.SetSpace(4);
    ramp->SpacePosition(p, id);
    ExpectAt(p, 295, 76.5, 0);
    ExpectAt(ramp->EntryPoint(4), 250, 76.5, 0);
    ExpectAt(ramp->FunnelPoint(4), 250, 16.5, 0);
    EXPECT_EQ(ramp->Facing(), Vectort<float>(-1.0f, 0.0f, 0.0f));

    std::unique_ptr<ParkingRamp> other(NewRamp(At(0, 0), At(500, 0), 1, 2, 3));
    other->BuildLayout();
    // Side 1 mirrors side 0: the origin is 160 from the other end, 500 - 160 = 340, and across the
    // line at -16.5. The exit changes ends as well.
    ExpectAt(other->Origin(), 340, -16.5, 0);
    EXPECT_EQ(&other->Exit(), &other->Endpoint1());
    EXPECT_EQ(&ramp->Exit(), &ramp->Endpoint2());
}

// A triple is three neighbouring spaces for one large aircraft, and the call returns the centre
// one, hence 1 and 4 for two rows of three. The two triples use up all six spaces, so even a
// single is refused afterwards.
TEST(ParkingTest, OnlyRampsOfThreeOrMoreTakeTriples) {
    std::unique_ptr<ParkingRamp> two(NewRamp(At(0, 0), At(500, 0), 0, 2, 2));
    two->BuildLayout();
    EXPECT_EQ(two->AllocateTriple(), -1);
    std::unique_ptr<ParkingRamp> three(NewRamp(At(0, 0), At(500, 0), 0, 2, 3));
    three->BuildLayout();
    EXPECT_EQ(three->AllocateTriple(), 1);
    EXPECT_EQ(three->SpaceStateAt(0), ParkingLot::kBeforeCentre);
    EXPECT_EQ(three->SpaceStateAt(1), ParkingLot::kCentre);
    EXPECT_EQ(three->SpaceStateAt(2), ParkingLot::kAfterCentre);
    EXPECT_EQ(three->AllocateTriple(), 4);
    EXPECT_EQ(three->AllocateTriple(), -1);
    EXPECT_EQ(three->AllocateSingle(), -1);
}

// Three rows of 1409286147 make 4227858441, more than a 32-bit int can hold. The ramp must still
// arrive at a usable space count, and the loop below ends only because AllocateTriple finally
// returns -1.
TEST(ParkingTest, ARampWithRowsLongerThanItsSpacesFillsWithoutOverflow) {
    std::unique_ptr<ParkingRamp> ramp(NewRamp(At(0, 0), At(500, 0), 0, 3, 1409286147));
    ramp->BuildLayout();
    ASSERT_GT(ramp->SpaceCount(), 2);
    int triples = 0;
    while (ramp->AllocateTriple() >= 0) ++triples;
    EXPECT_EQ(triples, ramp->SpaceCount() / 3);
    EXPECT_EQ(ramp->AllocateTriple(), -1);
}

// The margin is half of what the pads leave over: (300 - 4 * 66) / 2 = 18 and (1000 - 10 * 66) / 2
// = 170. At 500 m the ten pads close up to 500 / 11, about 45.5, while at 300 m the number drops
// to 4 and the spacing stays at 66.
TEST(ParkingTest, ATreeSpacesItsPadsAlongItsLine) {
    const struct {
        double length;
        int pads;
        double spacing, margin;
    } cases[] = {{500, 10, 500.0 / 11, 22.727}, {300, 4, 66, 18}, {1000, 10, 66, 170}};
    for (const auto& c : cases) {
        std::unique_ptr<ParkingTree> tree(NewTree(At(0, 0), At(c.length, 0), 10, 2));
        tree->BuildLayout();
        MultiStaticGroup group;
        tree->AddComponents(group);
        EXPECT_EQ(tree->Pads(), c.pads) << c.length;
        EXPECT_NEAR(tree->PadStep().x.Double(), c.spacing, 0.01) << c.length;
        EXPECT_NEAR(tree->BasePoint().x.Double(), c.margin, 0.01) << c.length;
        // The tree adds one member of its own first, so the pads start at member 1.
        EXPECT_EQ(group.NumMembers(), 1 + c.pads);
        EXPECT_EQ(group.MemberType(1), 249);
    }
}

// The line runs along +x, so its right side is negative y. Pad 1 falls on the right and pad 2 on
// the left, each 30.5 m off, and their facings are opposite because both look toward the line.
TEST(ParkingTest, ATwoSidedTreeAlternatesItsPadsAndFacesTheLine) {
    std::unique_ptr<ParkingTree> tree(NewTree(At(0, 0), At(500, 0), 10, 2));
    tree->BuildLayout();
    MultiStaticGroup group;
    tree->AddComponents(group);
    WOPosition p1, p2;
    Vectort<float> f1, f2;
    ParkID id;
    id.SetSpace(1);
    tree->SpacePosition(p1, id);
    tree->SpaceFacing(f1, id);
    id.SetSpace(2);
    tree->SpacePosition(p2, id);
    tree->SpaceFacing(f2, id);
    EXPECT_NEAR(p1.y.Double(), -30.5, 0.01) << "right of the line";
    EXPECT_NEAR(p2.y.Double(), 30.5, 0.01) << "left of the line";
    EXPECT_EQ(f1, Vectort<float>(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(f2, Vectort<float>(0.0f, -1.0f, 0.0f));
}

TEST(ParkingTest, ATreeWithoutWidthOrLengthGetsNoPads) {
    vextest::LogCapture log;
    std::unique_ptr<ParkingTree> point(NewTree(At(5, 5), At(5, 5), 4, 1));
    point->BuildLayout();
    MultiStaticGroup group;
    point->AddComponents(group);
    EXPECT_EQ(point->Pads(), 0);
    EXPECT_EQ(point->AllocateSingle(), -1);
    const int32_t width = ParkingTree::ParkingWidth;
    ParkingTree::ParkingWidth = 0;
    std::unique_ptr<ParkingTree> narrow(NewTree(At(0, 0), At(500, 0), 4, 1));
    narrow->BuildLayout();
    narrow->AddComponents(group);
    // ParkingWidth is static, so it is restored before the checks; otherwise later trees would get
    // no pads either. The pad count read below was fixed while the width was 0.
    ParkingTree::ParkingWidth = width;
    EXPECT_EQ(narrow->Pads(), 0);
    EXPECT_EQ(log.With("ERROR:").size(), 2u) << log.All();
}

TEST(ParkingTest, SmallAircraftFillTreesAndPilesBeforeRampsAndLargeOnesOnlyRamps) {
    std::unique_ptr<Airfield> field = Field({NewRamp(At(1000, 700), At(1500, 700), 0, 1, 3, 0, 2),
                                             NewTree(At(1000, 900), At(1500, 900), 2, 1), NewRamp(At(1000, 1100), At(1500, 1100), 0, 1, 3, 0, 2)});
    MultiStaticGroup group;
    // The tree tests call this after BuildLayout and before they read or allocate pads; ramps and
    // piles are allocated from straight after BuildLayout.
    field->AddComponents(group);
    // The large aircraft takes all three spaces of the first ramp, and the id names the centre
    // one. That is why the third small aircraft, with both tree pads gone, ends up in lot 2 and
    // not in lot 0.
    const ParkID large = field->FindRunway(true, false, true);
    EXPECT_EQ(large.Lot(), 0);
    EXPECT_EQ(large.Space(), 1);
    EXPECT_TRUE(large.Ground());
    for (int pad : {0, 1}) {
        const ParkID small = field->FindRunway(true, false, false);
        EXPECT_EQ(small.Lot(), 1);
        EXPECT_EQ(small.Space(), pad);
    }
    EXPECT_EQ(field->FindRunway(true, false, false).Lot(), 2);
    // FindRunway reserves the space it returns, so the small aircraft above has broken up the
    // second ramp's only triple.
    EXPECT_EQ(field->FindRunway(true, false, true).IsNull(), true) << "the second ramp has two left";
    field->ClearParking();
    EXPECT_EQ(field->FindRunway(true, false, false).Lot(), 1);
}

// Asking for 300 spots logs one error and keeps 256, numbered 0 to 255. They are handed out in
// ascending order, and the next request gets -1.
TEST(ParkingTest, APileOf300SpotsKeepsTheSpacesAParkIDNames) {
    vextest::LogCapture log;
    std::unique_ptr<ParkingPile> pile(NewPile(At(0, 0), 300));
    pile->BuildLayout();
    EXPECT_EQ(pile->Capacity(), 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(pile->AllocateSingle(), i);
    EXPECT_EQ(pile->AllocateSingle(), -1);
    EXPECT_EQ(log.With("ERROR:").size(), 1u);
}

}  // namespace
