/*
 * Tests air bases from a single base up to the whole data set: which squadrons stay, what carriers
 * answer, how a theatre makes and saves its bases, and how the CATC adapters steer aircraft. Small
 * tests build an airfield with PileField and either wrap it through Based or give it to a theatre.
 * In a theatre the order is airfields, then land bases, then CATCs, then their controls, as each
 * step works on what the one before made. The fake controls and their maker are shared by the
 * tests, so tests clear or reset them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/fieldbooktest.h"
#include "tests/support/testsupport.h"
#include "platform/arena.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/cvfields.h"
#include "theatre/gndgroup.h"
#include "theatre/randseed.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

// A squadron of that many aircraft of a type (basetest.cpp).
std::unique_ptr<Squadron> NewSquadron(int aircraft, uint16_t type = 40, int side = 1);

namespace {

WOPosition At(double x, double y, double z = 0.0) { return WOPosition(Fint(x), Fint(y), Fint(z)); }

Roadpoint Point(double x, double y, int kind, int component = 0, int roadpoint = 0) {
    Roadpoint p;
    p.kind = kind;
    p.position = At(x, y);
    p.componentConnection = component;
    p.roadpointConnection = roadpoint;
    return p;
}

// One runway from the position east for 2000 m, a taxiway and a parkway
// beside it and a pile of the given spots.
template <class Field = Airfield>
Field* PileField(int spots, int id = 0, const WOPosition& at = At(0, 0)) {
    // The caller takes charge of the new field: some tests keep it in a unique_ptr, others hand it
    // to a theatre with AddAirfield.
    auto* field = new Field;
    field->SetId(id);
    field->SetName(("Field " + std::to_string(id)).c_str());
    field->SetPosition(at);
    Runway* runway = field->NewRunway();
    // The first end is the threshold that the adapter test expects from RunwayThreshold.
    runway->SetEnds(at, at + At(2000, 0));
    field->AddRunway(runway);
    auto* taxiway = new Taxiway;
    taxiway->AddRoadpoint(Point(at.x.Double() + 2000, at.y.Double() + 100, Roadpoint::kRunwayJunction));
    taxiway->AddRoadpoint(Point(at.x.Double(), at.y.Double() + 100, Roadpoint::kNavigation));
    field->AddTaxiway(taxiway);
    auto* parkway = new Parkway;
    parkway->AddRoadpoint(Point(at.x.Double() + 1000, at.y.Double() + 150, Roadpoint::kTaxiwayJunction, 0, 1));
    field->AddParkway(parkway);
    auto* pile = new ParkingPile;
    pile->Endpoint1() = Point(at.x.Double() + 1000, at.y.Double() + 200, Roadpoint::kParkwayJunction);
    // Both ends are one point, so the whole pile lies at 1000 east and 200 north of the field's
    // position. Taxiing out starts there and goes on to the parkway's point at 150 north.
    pile->Endpoint2() = pile->Endpoint1();
    pile->SetSpots(spots);
    field->AddLot(pile);
    // This comes after all parts are added, because the layout is built from them.
    field->BuildLayout();
    return field;
}


// A seed whose next n draws keep every squadron (none below 20 in 100).
RandSeed KeepingSeed(int n) {
    for (uint16_t s = 0;; ++s) {
        RandSeed probe(s);
        bool keeps = true;
        for (int i = 0; i < n; ++i) keeps = keeps && probe.Next() % 100 >= 20;
        // The probe's state has moved on by its draws, so a fresh generator with the same seed is
        // returned.
        if (keeps) return RandSeed(s);
    }
}

// Stands in for a side's manager and keeps the reported losses, so a test can check the totals or
// that nothing was reported.
class Losses : public AirBaseSide {
public:
    void RecordBulkLoss(uint16_t type, int lost) override { records.push_back({type, lost}); }
    std::vector<std::pair<uint16_t, int>> records;
};

// One airfield, its node and a base with squadrons of the given sizes. Members are destroyed in
// reverse order, so the base goes before the node and the field it was given pointers to; keep the
// declarations in this order.
struct Based {
    std::unique_ptr<Airfield> field;
    Node node;
    std::unique_ptr<LandAirBase> base;
    std::vector<std::unique_ptr<Squadron>> squadrons;
    Based(int capacity, std::initializer_list<int> sizes, int side = 1) : field(PileField(capacity)) {
        // The side is set before the base is made. Changing the node's side later is how a test
        // has the base captured.
        node.SetSide(side);
        base = std::make_unique<LandAirBase>(field.get(), &node);
        for (int n : sizes) {
            squadrons.push_back(NewSquadron(n));
            // The link has two ends: the squadron names its base and the base lists the squadron.
            squadrons.back()->SetAirBase(base.get());
            base->AddSquadron(squadrons.back().get());
        }
    }
};

TEST(AirBaseTest, ASquadronThatDoesNotFitKeepsItsBaseUnlessTheExcessOutnumbersTheFreeSpaces) {
    // With 20 spaces, {12, 12} leaves 8 free after the first squadron. The second is 4 over, which
    // is not more than 8, so it stays. In {5, 30} the excess of 15 equals the 15 free spaces and
    // the squadron still stays. In {10, 10, 5} nothing is free, so an excess of 5 sends the third
    // away.
    const struct {
        std::initializer_list<int> sizes;
        int free, kept;
    } cases[] = {{{12, 12}, 8, 2}, {{10, 10, 5}, 0, 2}, {{20}, 0, 1}, {{5, 30}, 15, 2}};
    for (const auto& c : cases) {
        Based b(20, c.sizes);
        EXPECT_EQ(b.base->ParkingCapacity(), 20);
        EXPECT_EQ(b.base->RecountParking(), c.free);
        Losses side;
        // One good draw for each squadron keeps chance out of the result, so only the parking rule
        // can remove one.
        RandSeed random = KeepingSeed(static_cast<int>(c.sizes.size()));
        b.base->UpdateSquadrons(&side, random);
        EXPECT_EQ(b.base->NumSquadrons(), c.kept);
        for (size_t i = 0; i < b.squadrons.size(); ++i)
            EXPECT_EQ(b.squadrons[i]->GetAirBase() == b.base.get(), static_cast<int>(i) < c.kept) << i;
        // A squadron sent away for lack of room is not reported as a loss.
        EXPECT_TRUE(side.records.empty());
    }
}

TEST(AirBaseTest, ACapturedBaseLosesAQuarterOfItsAircraftAndAllItsSquadrons) {
    Based b(40, {10, 6}, 1);
    // The base was made for side 1, so the next update finds its node in other hands.
    b.node.SetSide(2);
    Losses side;
    RandSeed random(1234);
    // The campaign's draws: seed x 25173 + 13849, modulo 100, below 25.
    uint16_t seed = 1234;
    int expected[2] = {};
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < (s == 0 ? 10 : 6); ++i) {
            // One draw for each aircraft, the squadron of 10 first and then the squadron of 6. The
            // cast keeps the low 16 bits: from 1234 the first draw is 13267, and its remainder of
            // 67 spares that aircraft.
            seed = static_cast<uint16_t>(seed * 25173u + 13849u);
            expected[s] += seed % 100 < 25;
        }
    b.base->UpdateSquadrons(&side, random);
    EXPECT_EQ(b.base->Side(), 2);
    EXPECT_EQ(b.base->NumSquadrons(), 0);
    EXPECT_EQ(b.squadrons[0]->GetAirBase(), nullptr);
    EXPECT_EQ(b.squadrons[1]->GetAirBase(), nullptr);
    EXPECT_EQ(b.squadrons[0]->NumAircraft(), 10 - expected[0]);
    EXPECT_EQ(b.squadrons[1]->NumAircraft(), 6 - expected[1]);
    // Without at least one loss the sums below would agree even if nothing were ever reported.
    ASSERT_GT(expected[0] + expected[1], 0);
    int recorded = 0;
    // The losses are added up, so it does not matter how many reports they are split into.
    for (auto [type, lost] : side.records) {
        EXPECT_EQ(type, 40);
        recorded += lost;
    }
    EXPECT_EQ(recorded, expected[0] + expected[1]);
}

// There is no manager to report to, so the call has to cope with a null side. Both squadrons
// leave, and all 40 spaces count as free again.
TEST(AirBaseTest, ABaseOfNoSideManagerLetsItsSquadronsGo) {
    Based b(40, {4, 4}, 4);
    RandSeed random(7);
    b.base->UpdateSquadrons(nullptr, random);
    EXPECT_EQ(b.base->NumSquadrons(), 0);
    EXPECT_EQ(b.base->FreeParkingSpaces(), 40);
}

TEST(AirBaseTest, ChangingTheBasingKindUnbasesTheSquadrons) {
    Based b(40, {4});
    b.base->SetBasing(AirBase::kForward);
    EXPECT_EQ(b.base->NumSquadrons(), 0) << "from none to forward";
    b.base->AddSquadron(b.squadrons[0].get());
    // Setting the kind the base already has changes nothing, so the squadron stays. Only a real
    // change, as to kRear below, sends it away.
    b.base->SetBasing(AirBase::kForward);
    EXPECT_EQ(b.base->NumSquadrons(), 1);
    b.base->SetBasing(AirBase::kRear);
    EXPECT_EQ(b.base->NumSquadrons(), 0);
    EXPECT_EQ(b.squadrons[0]->GetAirBase(), nullptr);
}

TEST(AirBaseTest, ALandBaseDrawsItsAirfieldAndAnswersWireOne) {
    Based b(4, {});
    EXPECT_STREQ(b.base->Name(), "Field 0");
    ASSERT_TRUE(b.base->Group());
    EXPECT_EQ(b.base->Group()->MemberType(0), 58);
    EXPECT_EQ(b.base->Group()->MemberType(1), 248);
    // Nothing here tells the node about the base; making the base registers it there.
    EXPECT_EQ(b.node.HostedAirBase(), b.base.get());
    // A land base answers 1 whatever the place, even for a default parking id.
    EXPECT_EQ(b.base->ArrestingWire(ParkID(), At(123, 456)), 1);
    EXPECT_EQ(b.base->DeckSpeed(), 0.0f);
    const ParkID id = b.base->AssignRunway(true, false);
    EXPECT_EQ(id.Base(), b.base->Id());
    EXPECT_EQ(id.Runway(), 0);
}

TEST(AirBaseTest, ACarrierBaseAnswersFromItsDeck) {
    vextest::LogCapture log;
    std::unique_ptr<CarrierAirfield> deck(PileField<CarrierAirfield>(6));
    deck->SetBoundingBox({-10, 2010, -50, 50});
    WOID group;
    // The second number is the side, and the base answers with it although no theatre or battle
    // group has been set up here.
    group.Set(4, 2, 3, 255);
    CarrierAirBase base(deck.get(), group);
    EXPECT_EQ(base.Side(), 2);
    EXPECT_STREQ(base.ZoneName(), "Carrier");
    EXPECT_EQ(base.DeckSpeed(), 11.0f);
    ParkID id = base.AssignRunway(false, true);
    EXPECT_EQ(base.ArrestingWire(id, At(450, 0)), 2);
    // Being over the runway takes two things: inside the deck's bounding box and on the runway. At
    // x = 2005 the point is in the box but past the runway's end at 2000. With the box cut to 900,
    // x = 1000 is on the runway but outside the box.
    EXPECT_TRUE(base.IsOverRunway(At(1000, 0)));
    EXPECT_FALSE(base.IsOverRunway(At(2005, 0))) << "past the runway, inside the box";
    deck->SetBoundingBox({-10, 900, -50, 50});
    EXPECT_FALSE(base.IsOverRunway(At(1000, 0))) << "on the runway, outside the box";
}

TEST(AirBaseTest, ACarrierWhoseBattleGroupIsGoneAnswersAsALostCarrier) {
    vextest::LogCapture log;
    TheatreMan theatre;
    std::unique_ptr<CarrierAirfield> deck(PileField<CarrierAirfield>(6));
    WOID group;
    group.Set(4, 1, 0, 255);
    CarrierAirBase base(deck.get(), group);
    // The theatre holds no group under this id. Damage then reads 255 and the other answers are
    // empty or zero, so callers need no special case for a lost group.
    EXPECT_EQ(base.Damage(), 255);
    EXPECT_EQ(base.Zone(), nullptr);
    EXPECT_EQ(base.Position(), WOPosition());
    EXPECT_EQ(base.TacanChannel(), 0);
    EXPECT_STREQ(base.TacanId(), "");
    EXPECT_TRUE(base.IsDamaged());
    // Six questions were asked about the missing group, yet the error is logged once.
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
}

// A theatre's carrier base finds its battle group in that theatre, though
// another (a mission's own) was made after it.
TEST(AirBaseTest, ACarrierBaseFindsItsGroupInItsOwnTheatre) {
    vextest::LogCapture log;
    TheatreMan theatre;
    std::unique_ptr<CarrierAirfield> deck(PileField<CarrierAirfield>(6));
    WOID group;
    group.Set(4, 1, 2, 255);
    // The record is built in place in raw zeroed memory, so it must be taken down in two steps,
    // Destroy and then LowFree, and never with delete.
    auto* record = static_cast<StdBattleGroup*>(platform::LowAllocZeroed(StdBattleGroup::kRecordSize));
    StdBattleGroup::Construct(record);
    record->SetId(group);
    record->SetSeaZone(-1, At(5000, 6000), 1, 4, 2);
    ASSERT_TRUE(theatre.AddBattleGroup(record, false, 1));
    auto* base = new CarrierAirBase(deck.get(), group);
    ASSERT_TRUE(theatre.AddAirBase(base, true));
    {
        TheatreMan later;
        // The look-up goes through the theatre the base was added to, not the newest one. The same
        // check after the block shows that the end of the later theatre does not disturb it
        // either.
        EXPECT_EQ(base->BattleGroup(), record);
        EXPECT_EQ(base->Position().x, At(5000, 6000).x);
        EXPECT_EQ(base->Damage(), 0);
    }
    EXPECT_EQ(base->BattleGroup(), record);
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    // The theatre still refers to the record, so it is cleared before the record is destroyed and
    // its memory freed.
    theatre.Clear();
    record->Destroy();
    platform::LowFree(record);
}

TEST(AirBaseTest, ALandBasesRecordPutsItsGroupFirst) {
    Based b(4, {});
    vextest::WrittenFile file("base.tag", [&](Fieldbook& f) { b.base->SaveWithinScope(f); });
    // The file is checked through its text dump, where the order of the tags is the order in which
    // they were written.
    const std::string text = file.in.DumpText();
    const size_t group = text.find("StaticGroundGroupData"), id = text.find("Airbase Id");
    ASSERT_NE(group, std::string::npos) << text;
    ASSERT_NE(id, std::string::npos) << text;
    EXPECT_LT(group, id);
}

// ---- the theatre's air bases -----------------------------------------------

void LoadLattice(TheatreMan& theatre, const thtrsrc::Source& source) {
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    in.SetFileName("lattice.thr");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    // The front is rebuilt last, since it depends on the nodes and zones set up by the two calls
    // before it.
    theatre.LoadTheatre(in, nullptr, false);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    theatre.RebuildFront();
}

// Three columns of 4000-metre nodes; the contested middle column's ends
// bound a forward edge along x = 6000; a wide boundary around it all.
thtrsrc::Source Front() {
    thtrsrc::Source source = thtrsrc::Lattice(9);
    for (auto& node : source.nodes) node.flags = 0;
    // The nodes run three to a row, so 1 and 7 are the two ends of the middle column. The flags of
    // all nine are cleared first, so that only these two bound the edge.
    source.nodes[1].flags = source.nodes[7].flags = Node::kFebaEnd;
    source.boundary = {{-200000, -200000}, {200000, -200000}, {200000, 200000}, {-200000, 200000}};
    return source;
}

// The cut between forward and rear is at 75000 from the front: 74999 is forward and 75000 is
// already rear. The third field lies at x = -250000, outside the boundary at -200000, and is off
// the map however far the front is.
TEST(TheatreAirBases, TheBasingKindFollowsTheFrontAndTheBoundary) {
    TheatreMan theatre;
    LoadLattice(theatre, Front());
    ASSERT_GT(theatre.NumFebaLines(), 0);
    const WOPosition forward = At(6000 - 74999, 6000), rear = At(6000 + 75000, 6000), off = At(-250000, 6000);
    ASSERT_EQ(theatre.DistanceToFeba(forward), 74999);
    ASSERT_EQ(theatre.DistanceToFeba(rear), 75000);
    theatre.AddAirfield(PileField(4, 0, forward));
    theatre.AddAirfield(PileField(4, 1, rear));
    theatre.AddAirfield(PileField(4, 2, off));
    theatre.CreateLandAirBases();
    ASSERT_EQ(theatre.AirBaseCount(), 3);
    EXPECT_EQ(theatre.AirBaseAt(0)->Basing(), AirBase::kForward);
    EXPECT_EQ(theatre.AirBaseAt(0)->DistanceFromFrontLine(), 74999);
    EXPECT_EQ(theatre.AirBaseAt(1)->Basing(), AirBase::kRear);
    EXPECT_EQ(theatre.AirBaseAt(2)->Basing(), AirBase::kOffMap);
    for (int i = 0; i < 3; ++i) {
        // The ids follow the order in which the airfields were added, and each base's static group
        // can be found in the theatre by its group number.
        EXPECT_EQ(theatre.AirBaseAt(i)->Id(), i);
        EXPECT_EQ(theatre.StaticGroupAt(theatre.AirBaseAt(i)->StaticGroup()->Id().GroupNumber()),
                  theatre.AirBaseAt(i)->StaticGroup());
    }
    // The three lists together hold each base once, whichever sides the bases fall to.
    EXPECT_EQ(theatre.AirBasesOfSide(1).size() + theatre.AirBasesOfSide(2).size() + theatre.AirBasesOfSide(4).size(), 3u);
}

// Fakes for the simulation's controls: never dereferenced.
alignas(8) char g_controls[8][8];
// The kinds asked for, in the order the controls were made. Tests share it, so each clears it
// before making its own.
std::vector<int> g_made;
ATC* MakeControl(theatre::CATC& adapter, int kind) {
    g_made.push_back(kind);
    // The address only marks which base asked. There are eight slots, so base ids here must stay
    // below 8.
    return reinterpret_cast<ATC*>(g_controls[adapter.AirBaseId()]);
}

TEST(TheatreAirBases, AParkIDOfNoBaseMovesToTheFirstBaseOfItsSideWithASpace) {
    vextest::LogCapture log;
    TheatreMan theatre;
    // Only base 2 has a parking space, and only one, so the first request can go nowhere else and
    // the second finds nothing.
    for (int i = 0; i < 5; ++i) theatre.AddAirfield(PileField(i == 2 ? 1 : 0, i, At(10000.0 * i, 0)));
    theatre.CreateLandAirBases();
    for (int i = 0; i < 5; ++i) theatre.AirBaseAt(i)->SetSide(1);
    theatre.CreateCATCs();
    g_made.clear();
    theatre::CATC::SetControlMaker(MakeControl);
    for (int i = 0; i < theatre.CATCCount(); ++i) theatre.CATCAt(i)->CreateATC();
    // The maker is shared by all adapters, so it is removed again as soon as the controls exist.
    theatre::CATC::SetControlMaker(nullptr);
    EXPECT_EQ(g_made, std::vector<int>(5, theatre::CATC::kAirfieldControl));

    ParkID id;
    id.SetBase(5);
    // Bases run from 0 to 4, so 5 names none. The call takes the id by reference and rewrites it
    // to base 2, and that uses up the only space.
    EXPECT_EQ(theatre::CATC::FindATC(id, 1), reinterpret_cast<ATC*>(g_controls[2]));
    EXPECT_EQ(id.Base(), 2);
    EXPECT_TRUE(log.Has("WARNING: Unable to get CATC 5 (of 5), probably a bad parking id"));
    EXPECT_TRUE(log.Has("WARNING: Reassigning to another CATC on my side, we dodged a bullet!"));

    // Base 2's one space is taken now.
    ParkID again;
    again.SetBase(6);
    EXPECT_EQ(theatre::CATC::FindATC(again, 1), nullptr);
    EXPECT_TRUE(again.IsNull());
    EXPECT_TRUE(log.Has("WARNING: Unable to reassign to any CATC on my side, hold on for a crash!!!!"));
    // Two warnings for each of the two requests: the base was not found, and then what came of the
    // search.
    EXPECT_EQ(log.With("WARNING:").size(), 4u) << log.All();

    EXPECT_EQ(theatre::CATC::ForParkID(id), reinterpret_cast<ATC*>(g_controls[2]));
    // A parking id that names a real base is answered directly: base 3 is used although it belongs
    // to side 1, side 2 was asked for and it has no space.
    ParkID own = ParkID::FromValue(0);
    own.SetBase(3);
    EXPECT_EQ(theatre::CATC::FindATC(own, 2), reinterpret_cast<ATC*>(g_controls[3]));
}

TEST(TheatreAirBases, AnAdapterForwardsToItsBase) {
    TheatreMan theatre;
    theatre.AddAirfield(PileField(3, 0, At(1000, 2000)));
    theatre.CreateLandAirBases();
    std::unique_ptr<CarrierAirfield> deck(PileField<CarrierAirfield>(2));
    WOID group;
    group.Set(4, 2, 0, 255);
    theatre.AddAirBase(new CarrierAirBase(deck.get(), group), true);
    // The second base gets its kind by hand before its adapter and control are made, and the
    // control then comes out as a carrier's.
    theatre.AirBaseAt(1)->SetBasing(AirBase::kCarrier);
    theatre.CreateCATCs();
    ASSERT_EQ(theatre.CATCCount(), 2);
    g_made.clear();
    theatre::CATC::SetControlMaker(MakeControl);
    for (int i = 0; i < 2; ++i) theatre.CATCAt(i)->CreateATC();
    theatre::CATC::SetControlMaker(nullptr);
    EXPECT_EQ(g_made, (std::vector<int>{theatre::CATC::kAirfieldControl, theatre::CATC::kCarrierControl}));

    theatre::CATC& land = *theatre.CATCAt(0);
    EXPECT_STREQ(land.Name(), "Field 0");
    EXPECT_EQ(land.NumRunways(), 1);
    EXPECT_EQ(land.BasePosition(), At(1000, 2000));
    EXPECT_EQ(land.ArrestingWire(ParkID(), At(5, 5)), 1);
    EXPECT_EQ(land.DeckQuery(At(5, 5)), 1);
    ParkID id = land.AssignRunway(true, false);
    EXPECT_EQ(land.RunwayThreshold(id), At(1000, 2000));
    WOPosition p;
    // With the field at (1000, 2000) the pile is at (2000, 2200) and the parkway point at (2000,
    // 2150), so these are the first two points of the way out.
    land.StartTaxiOut(p, id);
    EXPECT_EQ(p, At(2000, 2200));
    land.NextTaxiOutPoint(p, id);
    EXPECT_EQ(p, At(2000, 2150));
    // A value that is no valid answer shows that the call writes 0 when there is no grade table.
    int wire = -5;
    EXPECT_EQ(land.RandomLandingResult(100, 2, 1, &wire), 3);
    EXPECT_EQ(wire, 0);
    // The table is shared by all adapters. While it is set, its result and its wire replace the
    // built-in ones, and the null below brings those back.
    theatre::CATC::SetGradeTable([](int, int, int, int* w) {
        *w = 2;
        return 5;
    });
    EXPECT_EQ(land.RandomLandingResult(100, 2, 1, &wire), 5);
    EXPECT_EQ(wire, 2);
    theatre::CATC::SetGradeTable(nullptr);
    EXPECT_EQ(theatre.CATCAt(1)->DeckQuery(At(600, 0)), 3);
}

TEST(TheatreAirBases, TheSavedStateKeepsTheBasesAndFindsTheirAirfieldsById) {
    const auto build = [](TheatreMan& theatre) {
        // Ids that are not the airfields' places in their list.
        theatre.AddAirfield(PileField(8, 11, At(0, 0)));
        theatre.AddAirfield(PileField(8, 10, At(50000, 0)));
    };
    std::vector<uint8_t> first;
    const auto save = [](const TheatreMan& theatre) {
        Fieldbook out;
        out.OpenForWrite();
        theatre.SaveState(out);
        std::vector<uint8_t> bytes = out.Bytes();
        out.Close();
        return bytes;
    };
    {
        // The first theatre is gone before the second is built, so nothing can be carried over
        // except through the saved bytes.
        TheatreMan theatre;
        build(theatre);
        theatre.CreateLandAirBases();
        theatre.AirBaseAt(0)->SetMissionInterval(4000);
        theatre.AirBaseAt(1)->SetDistanceFromFrontLine(1234);
        first = save(theatre);
    }
    TheatreMan fresh;
    build(fresh);
    Fieldbook in;
    in.SetFileName("state.tag");
    ASSERT_TRUE(in.OpenForRead(first.data(), first.size()));
    // The fresh theatre has the airfields but no bases yet; the bases come from the saved state
    // and have to find their airfields in this theatre.
    ASSERT_TRUE(fresh.LoadState(in));
    ASSERT_EQ(fresh.AirBaseCount(), 2);
    EXPECT_EQ(fresh.AirBaseAt(0)->Airfield(), fresh.AirfieldAt(0));
    EXPECT_EQ(fresh.AirBaseAt(1)->Airfield(), fresh.AirfieldAt(1));
    EXPECT_EQ(fresh.AirBaseAt(0)->MissionInterval(), 4000);
    EXPECT_EQ(fresh.AirBaseAt(1)->DistanceFromFrontLine(), 1234);
    EXPECT_STREQ(fresh.AirBaseAt(1)->Name(), "Field 10");
    // Saving again must give the same bytes, which also covers values that are not checked one by
    // one above.
    EXPECT_EQ(save(fresh), first);
}

// A second theatre made beside the campaign's (a mission's own) does not
// take its place: the parking-id look-ups search the campaign's theatre
// unless told which, and a saved base read into the second finds its
// airfield there.
TEST(TheatreAirBases, ATheatreMadeBesideTheFirstSearchesAndLoadsItsOwnBases) {
    TheatreMan campaign;
    campaign.AddAirfield(PileField(8, 0, At(0, 0)));
    campaign.CreateLandAirBases();
    campaign.CreateCATCs();
    // Held by pointer so that it can be dropped near the end, to show that the campaign's theatre
    // is still the current one afterwards.
    auto beside = std::make_unique<TheatreMan>();
    EXPECT_EQ(AirBase::Theatre(), &campaign);
    beside->AddAirfield(PileField(8, 0, At(90000, 0)));
    beside->CreateLandAirBases();
    beside->CreateCATCs();
    theatre::CATC::SetControlMaker(MakeControl);
    // Both theatres have a base 0, and MakeControl would give both the same address. The second
    // therefore gets slot 7 by hand, so the answers can be told apart.
    campaign.CATCAt(0)->CreateATC();
    // The second theatre's base 0 answers with its own fake control.
    beside->CATCAt(0)->SetController(reinterpret_cast<ATC*>(g_controls[7]));
    theatre::CATC::SetControlMaker(nullptr);
    ParkID id = ParkID::FromValue(0);
    EXPECT_EQ(theatre::CATC::ForParkID(id), reinterpret_cast<ATC*>(g_controls[0]));
    EXPECT_EQ(theatre::CATC::FindATC(id, 1), reinterpret_cast<ATC*>(g_controls[0]));
    EXPECT_EQ(theatre::CATC::ForParkID(id, beside.get()), reinterpret_cast<ATC*>(g_controls[7]));

    Fieldbook out;
    out.OpenForWrite();
    campaign.SaveState(out);
    const std::vector<uint8_t> saved = out.Bytes();
    out.Close();
    // A third theatre loads the campaign's state. Its airfield has the same id but is another
    // object, so a base that searched the campaign instead would point at the wrong one.
    TheatreMan loaded;
    loaded.AddAirfield(PileField(8, 0, At(40000, 0)));
    Fieldbook in;
    in.SetFileName("state.tag");
    ASSERT_TRUE(in.OpenForRead(saved.data(), saved.size()));
    ASSERT_TRUE(loaded.LoadState(in));
    ASSERT_EQ(loaded.AirBaseCount(), 1);
    EXPECT_EQ(loaded.AirBaseAt(0)->Airfield(), loaded.AirfieldAt(0));
    beside.reset();
    EXPECT_EQ(AirBase::Theatre(), &campaign);
}

TEST(TheatreAirBases, ABaseOfAnAirfieldTheTheatreLacksHasNone) {
    vextest::LogCapture log;
    TheatreMan theatre;
    theatre.AddAirfield(PileField(8, 11));
    EXPECT_EQ(theatre.FindAirfield(11), theatre.AirfieldAt(0));
    // No airfield has the id 0, so the number is taken as a place in the list and finds the first
    // one. The number 1 is neither an id nor a place, and it alone logs an error.
    EXPECT_EQ(theatre.FindAirfield(0), theatre.AirfieldAt(0));
    EXPECT_EQ(theatre.FindAirfield(1), nullptr);
    EXPECT_EQ(log.With("ERROR:").size(), 1u);
    EXPECT_EQ(theatre.FindCarrierAirfield(0), nullptr);
}

TEST(TheatreAirBases, NoMoreThan64BasesAndNoTakenSlot) {
    vextest::LogCapture log;
    TheatreMan theatre;
    for (int i = 0; i < 65; ++i) {
        WOID group;
        group.Set(4, 1, i, 255);
        // The bases numbered 0 to 63 are accepted and the 65th is refused.
        EXPECT_EQ(theatre.AddAirBase(new CarrierAirBase(nullptr, group), true), i < 64);
    }
    auto* twin = new CarrierAirBase;
    twin->SetIndex(3);
    // With false the base keeps the index it was given. Slot 3 is taken, so it is refused, which
    // makes the second of the two errors counted below.
    EXPECT_FALSE(theatre.AddAirBase(twin, false));
    EXPECT_EQ(theatre.AirBaseCount(), 64);
    EXPECT_EQ(log.With("ERROR:").size(), 2u) << log.All();
}

}  // namespace

namespace {

// ---- the data set's airfields ----------------------------------------------

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void LoadDataSet(TheatreMan& theatre) {
    const std::string folder = vextest::DataSet() + "/theatre/";
    theatre.LoadTheatreFile((folder + "theatre.thr").c_str(), nullptr, true);
    Fieldbook decks;
    decks.SetFileName((folder + cvfields::kFileName).c_str());
    ASSERT_TRUE(decks.OpenForRead());
    // The carrier decks come from a file of their own and are read into the theatre that was just
    // loaded.
    ASSERT_TRUE(cvfields::Load(decks, theatre));
}

std::vector<uint8_t> State(const TheatreMan& theatre) {
    Fieldbook out;
    out.OpenForWrite();
    theatre.SaveState(out);
    std::vector<uint8_t> bytes = out.Bytes();
    out.Close();
    return bytes;
}

TEST(DataSetAirfields, EveryStationsAirfieldIsLinkedWithinWhatAParkIDNames) {
    vextest::LogCapture log;
    TheatreMan theatre;
    LoadDataSet(theatre);
    ASSERT_EQ(theatre.AirfieldCount(), 7);
    ASSERT_EQ(theatre.CarrierAirfieldCount(), 2);
    // An ASSERT that fails in here ends only this lambda, so the remaining airfields are still
    // checked.
    auto check = [](Airfield& field, int index) {
        EXPECT_EQ(field.Id(), index) << field.Name();
        ASSERT_GE(field.RunwayCount(), 1);
        EXPECT_LE(field.RunwayCount(), ParkID::kMaxRunways);
        EXPECT_EQ(field.RunwayAt(0)->TaxiwayCount(), field.TaxiwayCount()) << field.Name();
        // Lots are counted by walking from taxiway to parkway to lot. A lot whose connection leads
        // nowhere would be in the field's list but missing from this sum.
        int lots = 0;
        for (int i = 0; i < field.TaxiwayCount(); ++i) {
            EXPECT_LE(field.TaxiwayAt(i)->Count(), ParkID::kMaxSteps);
            for (int j = 0; j < field.TaxiwayAt(i)->ParkwayCount(); ++j) lots += field.TaxiwayAt(i)->ParkwayAt(j)->LotCount();
        }
        EXPECT_EQ(lots, field.LotCount()) << field.Name() << ": every lot hangs in the tree";
        bool kinds[3] = {};
        for (int i = 0; i < field.LotCount(); ++i) kinds[field.LotAt(i)->ClassType()] = true;
        EXPECT_TRUE(kinds[0] && kinds[1] && kinds[2]) << field.Name() << ": a ramp, a tree and a pile";
        // The capacities are read after the parking has been counted.
        field.CountParking();
        EXPECT_GT(field.TakeoffCapacity(), 0);
        EXPECT_EQ(field.TakeoffCapacity(), field.LandingCapacity());
    };
    for (int i = 0; i < theatre.AirfieldCount(); ++i) check(*theatre.AirfieldAt(i), i);
    for (int i = 0; i < theatre.CarrierAirfieldCount(); ++i) check(*theatre.CarrierAirfieldAt(i), i);
    // The tolerance is one raw step of a position, 1/256.
    EXPECT_NEAR(theatre.CarrierAirfieldAt(0)->Position().z.Double(), 18.0, 1.0 / 256);
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

TEST(DataSetAirfields, AnAIFlightTaxiesOutFromItsSpaceToTheThresholdAndIntoTheAir) {
    TheatreMan theatre;
    LoadDataSet(theatre);
    theatre.CreateLandAirBases();
    theatre.CreateCATCs();
    for (int i = 0; i < theatre.CATCCount(); ++i) {
        theatre::CATC& control = *theatre.CATCAt(i);
        ParkID id = control.AssignRunway(true, false);
        ASSERT_FALSE(id.IsNull()) << control.Name();
        const WOPosition spot = [&] {
            WOPosition p;
            control.ParkingSpotPosition(p, id);
            return p;
        }();
        EXPECT_LT(spot.Distance(control.BasePosition()), 2000.0f);
        WOPosition at;
        control.StartTaxiOut(at, id);
        // The starting point counts as the first step. The limit of 40 turns a route that never
        // ends into a failure instead of a hang.
        int steps = 1;
        while (!control.IsAirborne(id) && steps < 40) control.NextTaxiOutPoint(at, id), ++steps;
        EXPECT_TRUE(control.IsAirborne(id)) << control.Name();
        // Once the aircraft is in the air, the last point given must be the runway's threshold.
        EXPECT_EQ(at, control.RunwayThreshold(id)) << control.Name();
        EXPECT_GT(steps, 5);
    }
}

TEST(DataSetAirfields, TheStateWithAirBasesRoundTripsInAFreshProcess) {
    std::vector<uint8_t> first;
    {
        TheatreMan theatre;
        LoadDataSet(theatre);
        theatre.CreateLandAirBases();
        theatre.AirBaseAt(2)->SetMissionInterval(90000);
        // The theatre ends with this block, before the fork, so the child does not inherit a live
        // one.
        first = State(theatre);
    }
    const std::string in = testing::TempDir() + "s49_state_in.tag", out = testing::TempDir() + "s49_state_out.tag";
    vextest::WriteFile(in, std::string(first.begin(), first.end()));
    const vextest::ChildResult result = vextest::RunInChild([&] {
        TheatreMan theatre;
        LoadDataSet(theatre);
        Fieldbook file;
        file.SetFileName(in.c_str());
        // Checks made with EXPECT in the child would not reach the parent, so failure is told by
        // code 3. The count is 7 because only the land airfields were given bases, not the two
        // carrier decks.
        if (!file.OpenForRead() || !theatre.LoadState(file) || theatre.AirBaseCount() != 7) std::_Exit(3);
        const std::vector<uint8_t> again = State(theatre);
        vextest::WriteFile(out, std::string(again.begin(), again.end()));
    });
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.code, 0);
    // The child's result comes back through a file, and it must match the first state byte for
    // byte.
    EXPECT_EQ(Bytes(vextest::ReadFile(out)), first);
}

}  // namespace
