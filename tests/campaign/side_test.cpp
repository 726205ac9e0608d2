/*
 * Checks the campaign's SideManager: its squadrons, scoring, target priorities, flight planning
 * and timing, and saved records. A fixture holds the campaign manager, theatre, plan table and
 * type table, and each test builds its sides from these four. Tests usually fill the table's stock
 * first, then make the side, create squadrons and call the step under test, because
 * CreateSquadrons turns the stock into squadrons. Planner and plan subclasses stand in for target,
 * route and force generation, and either return fixed data or record what was asked of them.
 * Expected values are worked out by hand from a fixed seed and round numbers.
 */
#include "campaign/side.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/tessel/tessel.h"
#include "tests/support/testsupport.h"
#include "uidata/uidata.h"
#include "theatre/airfield.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"
#include "world/strike.h"

namespace {

// The first two must stay within 40 to 49, the range Category treats as aircraft, and kTank
// outside it. Stock of kTank then yields no squadrons, and kills of it count as ground losses.
constexpr uint16_t kFighter = 40, kBomber = 41, kTank = 60;

// Object types as the tests need them: aircraft 40-49, ground forces
// from 60; values by type; speeds of a jet.
class TestTypes : public SideTypes {
public:
    int Category(int type) const override { return type >= 40 && type < 50 ? kAircraftCategory : 2; }
    WOFlags Flags(int type) const override { return WOFlags::FromObjectType(Category(type), 0, 0, false); }
    // The score tests are built on these two values: a tank killed by the player's type at cost
    // factor 3 gives 30 x 3 = 90, and a flight of two bombers is worth 2 x 40 = 80.
    int Value(int type) const override { return type == kTank ? 30 : 40; }
    std::string Name(int type) const override { return "type " + std::to_string(type); }
    int Range(int) const override { return 400000; }
    int CruiseSpeed(int type) const override { return type == kBomber ? 200 : 250; }
    int StallSpeed(int) const override { return 60; }
    // The escort test needs both relations: the fighter's 600 is above the bomber's cruise of 200,
    // so it can keep up, while the bomber's 190 is below the fighter's cruise of 250, so it
    // cannot.
    int MaxSpeed(int type) const override { return type == kBomber ? 190 : 600; }
    int Acceleration(int) const override { return acceleration; }
    int Deceleration(int) const override { return 5; }
    // Writable, so that a test can set it to 0 and reach the invalid leg time. At 10, a take-off
    // to speed 200 spends 200 / 10 = 20 s accelerating, which is part of each 70 s first leg
    // expected below.
    int acceleration = 10;
};

// One stock record with a minimum strength of 1; tests that need another minimum, replacements or
// a requested base change the record afterwards. The total is narrowed to 16 bits, and the size
// and both base kinds to 8, so larger arguments would be cut off without notice.
ObjectAvailability Stock(uint16_t type, int total, int size, int primary = 5, int secondary = 7) {
    ObjectAvailability record;
    record.type = type;
    record.initialTotal = record.total = static_cast<uint16_t>(total);
    record.squadronSize = static_cast<uint8_t>(size);
    record.minimumStrength = 1;
    record.primaryBase = static_cast<uint8_t>(primary);
    record.secondaryBase = static_cast<uint8_t>(secondary);
    return record;
}

// A lattice of nine nodes (red west, contested middle, blue east) with an
// airfield in the middle of each side's column.
void LoadTheatre(TheatreMan& theatre, bool objectives) {
    // The order of the lattice's nodes matters to callers, which address them by index: 0, 3 and 6
    // are red, 1, 4 and 7 contested, 2, 5 and 8 blue.
    thtrsrc::Source source = thtrsrc::Lattice(9);
    // The objective marks are in the node flags. With them cleared the theatre has no objective
    // zones, which the threshold test relies on.
    if (!objectives)
        for (auto& node : source.nodes) node.flags = 0;
    // The order fixes the indexes: Red Field becomes air base 0 and Blue Field air base 1. The x
    // positions, 2000 and 10000, put them in the red and the blue column, and the bases get sides
    // 1 and 2 from that.
    source.airfields = {{"Red Field", 2000, 6000, 0, ""}, {"Blue Field", 10000, 6000, 0, ""}};
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    in.SetFileName("lattice.thr");
    // A fatal check returns from this helper only, not from the test that called it. That is why
    // several tests check the number of air bases again before using them.
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    theatre.LoadTheatre(in, nullptr, false);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    theatre.CreateLandAirBases();
}

// Common ground for the tests. GoogleTest builds a new fixture for each test, so changes to table_
// or theatre_ do not carry over. A side goes on reading table_ after it is made: tests alter stock
// records later and the next Step sees the change. Sides are locals of the tests and so are
// destroyed before these members.
class SideTest : public testing::Test {
protected:
    SideTest() : manager_(3) {}
    void SetUp() override {
        // A fixed seed makes the draws repeatable from run to run.
        manager_.Seed().SetSeed(1234);
        manager_.StartClock();
        // The theatre draws from the manager's own seed, so draws by either advance one sequence.
        // Tests that compare the seed before and after a call depend on nothing else drawing in
        // between.
        theatre_.SetRandom(&manager_.Seed());
        table_.initialScore = 30;
        // Both player types are the fighter. A side whose stock has no kFighter record therefore
        // gets no player squadron, which some tests use on purpose.
        table_.playerAircraftType = kFighter;
        table_.playerSquadronAircraftType = kFighter;
    }
    // The initial score is taken when the side is made, so a test must set it in table_ before
    // calling this. Squadrons are not created here; they need a separate CreateSquadrons call once
    // the stock and, where basing matters, the theatre are ready.
    std::unique_ptr<SideManager> MakeSide(int side = 1) {
        auto manager = std::make_unique<SideManager>(manager_, theatre_, table_, side, types_);
        return manager;
    }

    CampaignManager manager_;
    TheatreMan theatre_;
    SidePlan table_;
    TestTypes types_;
};

// The lift from 0 to 1 belongs to construction. ResetScore, with the table's initial score still
// 0, leaves a plain 0.
TEST_F(SideTest, ANewSideStartsAtItsInitialScoreButNeverAtZero) {
    EXPECT_EQ(MakeSide()->Score(), 30);
    table_.initialScore = 0;
    auto side = MakeSide();
    EXPECT_EQ(side->Score(), 1);
    side->ResetScore();
    EXPECT_EQ(side->Score(), 0);
}

TEST_F(SideTest, TheIntelligenceLevelFollowsTheEnemysSkill) {
    struct Case {
        int skill, low, high;
        bool error;
    };
    // For skills 1 to 5 the level lies in a window of ten values that starts at 95 - 5 x skill:
    // skill 3 gives 80 to 89. Skills outside 0 to 5 are reported and still get a level, from 100
    // to 109.
    const Case cases[] = {{0, 100, 100, false}, {1, 90, 99, false}, {2, 85, 94, false}, {3, 80, 89, false},
                          {4, 75, 84, false},   {5, 70, 79, false}, {6, 100, 109, true}, {-1, 100, 109, true}};
    auto side = MakeSide();
    for (const Case& c : cases) {
        // One draw shows one value of a ten-wide window, so the bounds are tried twenty times for
        // each skill.
        for (int round = 0; round < 20; ++round) {
            // A new capture each round, so that an error logged in an earlier round cannot satisfy
            // the check for this one.
            vextest::LogCapture log;
            const uint16_t before = manager_.Seed().Seed();
            const int level = side->DrawIntelligenceLevel(c.skill);
            EXPECT_GE(level, c.low) << c.skill;
            EXPECT_LE(level, c.high) << c.skill;
            EXPECT_EQ(log.Has("ERROR: Unknown enemy skill level"), c.error) << c.skill;
            // Skill 0 knows everything without a draw.
            EXPECT_EQ(manager_.Seed().Seed() == before, c.skill == 0) << c.skill;
        }
    }
}

TEST_F(SideTest, SquadronsComeFromTheStockBySquadronSize) {
    struct Case {
        int total, size, squadrons, first;
        bool warning;
    };
    // The number of squadrons is the total divided by the size, rounded down: 12 / 4 = 3, and 5 /
    // 4 = 1 with one aircraft left in stock. A total below the size, 3 of 4, still makes one
    // squadron, short of strength and with a warning.
    const Case cases[] = {{12, 4, 3, 4, false}, {5, 4, 1, 4, false}, {3, 4, 1, 3, true}};
    for (const Case& c : cases) {
        // By its numbers alone the tank record would make five squadrons of ten. The expected
        // counts leave no room for them, so they also show that ground types are passed over.
        table_.stock.records = {Stock(kBomber, c.total, c.size), Stock(kTank, 50, 10)};
        auto side = MakeSide();
        vextest::LogCapture log;
        side->CreateSquadrons();
        ASSERT_EQ(side->NumSquadrons(), c.squadrons) << c.total;
        EXPECT_EQ(side->SquadronAt(0)->NumAircraft(), c.first);
        EXPECT_EQ(log.Has("creating partial squadron"), c.warning);
        EXPECT_EQ(side->PlayerSquadron(), nullptr);  // no squadron of the player's type
    }
}

TEST_F(SideTest, ThePlayersSquadronIsTheFirstOfItsTypeAndIsBasedFirst) {
    LoadTheatre(theatre_, false);
    ASSERT_EQ(theatre_.AirBaseCount(), 2);
    // Squadrons follow the order of the stock records. The 8 bombers fill indexes 0 and 1, the 8
    // fighters 2 and 3, so the first squadron of the player's type is number 2.
    table_.stock.records = {Stock(kBomber, 8, 4), Stock(kFighter, 8, 4)};
    auto side = MakeSide(1);
    side->CreateSquadrons();
    ASSERT_EQ(side->NumSquadrons(), 4);
    ASSERT_EQ(side->PlayerSquadron(), side->SquadronAt(2));
    EXPECT_STREQ(side->PlayerSquadron()->Name(), "Player's Squadron");
    ASSERT_NE(side->PlayerSquadron()->GetAirBase(), nullptr);
    EXPECT_EQ(side->PlayerSquadron()->GetAirBase()->Side(), 1);
    EXPECT_EQ(side->TotalAircraft(), 16);
    EXPECT_EQ(side->CheckSquadrons(), 0);
}

TEST_F(SideTest, ASquadronWithNoBaseOfItsKindStaysUnbased) {
    LoadTheatre(theatre_, false);
    table_.stock.records = {Stock(kBomber, 4, 4, AirBase::kRear, AirBase::kRear)};
    auto side = MakeSide(1);
    // Must come before CreateSquadrons, which is where bases are assigned. The stock asks for a
    // rear base as both first and second choice, and after this loop there are only forward ones.
    for (int i = 0; i < theatre_.AirBaseCount(); ++i) theatre_.AirBaseAt(i)->SetBasing(AirBase::kForward);
    side->CreateSquadrons();
    ASSERT_EQ(side->NumSquadrons(), 1);
    EXPECT_EQ(side->SquadronAt(0)->GetAirBase(), nullptr);
}

// Specified and first-of-theatre basing list every base of the theatre;
// a squadron takes only its own side's, whichever base it asks for.
TEST_F(SideTest, ASquadronBasesOnlyAtItsOwnSidesBases) {
    LoadTheatre(theatre_, false);
    ASSERT_EQ(theatre_.AirBaseCount(), 2);
    ASSERT_EQ(theatre_.AirBaseAt(1)->Side(), 2);
    for (int side : {1, 2}) {
        ObjectAvailability record = Stock(kBomber, 4, 4, 7, 6);
        // For side 1 this base belongs to the enemy, so the request cannot be met as it stands.
        // The squadron must still end up based, and at a base of side 1.
        record.requestedBaseId = 1;  // Blue Field
        table_.stock.records = {record};
        auto manager = MakeSide(side);
        manager->CreateSquadrons();
        ASSERT_NE(manager->SquadronAt(0)->GetAirBase(), nullptr) << side;
        EXPECT_EQ(manager->SquadronAt(0)->GetAirBase()->Side(), side);
        manager->Clear();
    }
}

// A squadron is refilled once a cycle, and only from aircraft its stock
// holds beyond those already in squadrons.
TEST_F(SideTest, ReplenishmentComesOnceACycleAndFromTheStockAlone) {
    // Two squadrons of four. The minimum strength of 3, set next, makes both want aircraft after
    // the losses, so only an empty reserve can explain that the first Step brings none.
    table_.stock.records = {Stock(kBomber, 8, 4)};
    table_.stock.records[0].minimumStrength = 3;
    auto side = MakeSide();
    side->CreateSquadrons();
    // Both squadrons shot down but one aircraft, the stock lowered with them.
    side->SquadronAt(0)->LoseAircraft(4);
    side->SquadronAt(1)->LoseAircraft(3);
    // LoseAircraft lowers the squadron alone, so the stock has to be lowered separately: 8 - 7 =
    // 1, the one aircraft still flying. Without this line seven aircraft would count as a reserve
    // and the first Step would hand some of them out.
    side->LoseStock(kBomber, 7);
    side->Step(manager_.Clock().Cycle(), true);
    EXPECT_EQ(side->SquadronAt(0)->NumAircraft() + side->SquadronAt(1)->NumAircraft(), 1);
    // Two replacements a cycle: the same cycle stepped twice brings them once.
    ObjectAvailability& record = table_.stock.records[0];
    record.replenishPeriod = 1;
    record.replacements = 2;
    // The current cycle has already been stepped above. Replacements are handed out once per
    // cycle, so the clock must move on before the next Step can bring them. Then the stock goes
    // from 1 to 1 + 2 = 3; a second delivery would make it 5.
    manager_.Clock().Advance(manager_.Seed(), manager_.Daylight());
    side->Step(manager_.Clock().Cycle(), true);
    side->Step(manager_.Clock().Cycle(), true);
    EXPECT_EQ(record.total, 3);
    EXPECT_EQ(side->SquadronAt(0)->NumAircraft() + side->SquadronAt(1)->NumAircraft(), 3);
}

TEST_F(SideTest, ReplenishmentFillsTheSmallestSquadronFirst) {
    table_.stock.records = {Stock(kBomber, 12, 4)};
    auto side = MakeSide();
    side->CreateSquadrons();
    ASSERT_EQ(side->NumSquadrons(), 3);
    side->SquadronAt(1)->LoseAircraft(2);
    ObjectAvailability& record = table_.stock.records[0];
    record.replenishPeriod = 1;
    // Three replacements meet only two gaps, both in squadron 1. It fills from 2 to 4 and the
    // third aircraft enters no squadron, since none may exceed its size of 4; the side's total is
    // 12 again.
    record.replacements = 3;
    side->Step(manager_.Clock().Cycle(), false);
    EXPECT_EQ(side->SquadronAt(0)->NumAircraft(), 4);
    EXPECT_EQ(side->SquadronAt(1)->NumAircraft(), 4);
    EXPECT_EQ(side->SquadronAt(2)->NumAircraft(), 4);
    EXPECT_EQ(side->TotalAircraft(), 12);
}

TEST_F(SideTest, WithoutReplacementsSquadronsAreRaisedToTheirMinimumStrength) {
    table_.stock.records = {Stock(kBomber, 8, 4)};
    table_.stock.records[0].minimumStrength = 3;
    auto side = MakeSide();
    side->CreateSquadrons();
    // Only the squadron loses aircraft, so the stock still counts 8 while 1 + 4 = 5 are in
    // squadrons, a reserve of 3. Step takes 2 of these to reach the minimum of 3 and does not fill
    // up to the full 4.
    side->SquadronAt(0)->LoseAircraft(3);
    side->Step(manager_.Clock().Cycle(), true);
    EXPECT_EQ(side->SquadronAt(0)->NumAircraft(), 3);
}

TEST_F(SideTest, AnEscortSlowerThanTheEscortedTypeIsRefused) {
    LoadTheatre(theatre_, false);
    table_.stock.records = {Stock(kBomber, 4, 4), Stock(kFighter, 4, 4)};
    auto side = MakeSide(1);
    side->CreateSquadrons();
    const Squadron& bombers = *side->SquadronAt(0);
    const Squadron& fighters = *side->SquadronAt(1);
    ASSERT_NE(bombers.GetAirBase(), nullptr);
    // The fourth argument is the number of aircraft wanted, the fifth the type to be escorted. Two
    // of four fighters are available and fast enough, so this call passes; each of the two below
    // breaks one of the conditions.
    EXPECT_TRUE(side->CanFly(fighters, nullptr, 10, 2, kBomber, nullptr, true));
    // Its top speed, 190, is below the fighter's cruise of 250.
    EXPECT_FALSE(side->CanFly(bombers, nullptr, 10, 2, kFighter, nullptr, true));
    EXPECT_FALSE(side->CanFly(fighters, nullptr, 10, 5, kBomber, nullptr, true));  // more than it has
}

// Two flights of a squadron at a base leave at 200 s and 500 s.
struct Departures {
    // The members are declared in the order of their dependence. Destruction runs the other way:
    // flights go first, then the squadron they point to, then the base that lists the squadron.
    AirBase base;
    std::unique_ptr<Squadron> squadron;
    std::vector<std::unique_ptr<AirTaskingOrderElement>> flights;
    Departures() {
        ObjectAvailability record = Stock(kBomber, 8, 8);
        squadron = std::make_unique<Squadron>(record, 1);
        squadron->SetAirBase(&base);
        base.AddSquadron(squadron.get());
        // Start times are given in seconds and stored in milliseconds. The third flight, at 0, is
        // the one the test moves; the other two are the departures it has to avoid.
        for (int t : {200, 500, 0}) {
            flights.push_back(std::make_unique<AirTaskingOrderElement>());
            flights.back()->SetSquadron(squadron.get());
            flights.back()->SetTimes(t * 1000, t * 1000);
        }
    }
    AirTaskingOrderElement& Moved() { return *flights.back(); }
};

TEST_F(SideTest, ReschedulingKeepsClearOfTheBasesOtherDepartures) {
    struct Case {
        int wanted, expected;
    };
    // 350 s keeps a full interval from 200 s; 250 s goes to the middle of
    // the gap; below 0 goes to 0; past the last departure it stays.
    const Case cases[] = {{350, 350}, {250, 350}, {-20, 0}, {700, 700}};
    auto side = MakeSide();
    for (const Case& c : cases) {
        Departures departures;
        // The moved flight starts at 0, so the shift returned equals its new start time, both in
        // milliseconds. The departures are built anew for each case because this call changes
        // them.
        const int shift = side->Reschedule(departures.Moved(), c.wanted);
        EXPECT_EQ(departures.Moved().StartTime(), c.expected * 1000) << c.wanted;
        EXPECT_EQ(shift, c.expected * 1000) << c.wanted;
    }
}

// All points lie on the x axis, so the length of a leg is simply the difference of two x values.
Waypoint At(int x, int type, int speed) {
    Waypoint point;
    point.position = WOPosition(Fint(static_cast<double>(x)), Fint(0.0), Fint(0.0));
    point.type = static_cast<uint8_t>(type);
    point.speed = static_cast<uint16_t>(speed);
    return point;
}

TEST_F(SideTest, WaypointTimesFollowTheLegs) {
    auto side = MakeSide();
    AirTaskingOrderElement flight;
    // Start and end times of a flight are in milliseconds, waypoint times in seconds. A start of
    // 100000 therefore appears as 100 at the first waypoint, and the legs of 70, 40 and 70 s lead
    // to 170, 210 and 280, returned as 280000.
    flight.SetTimes(100000, 0);
    flight.Waypoints().Append(At(0, 0, 100));
    flight.Waypoints().Append(At(10000, 1, 200));
    flight.Waypoints().Append(At(16000, 1, 100));
    flight.Waypoints().Append(At(21000, 8, 100));
    // Take-off: 200 / 10 + 10000 / 200 = 70; cruise: 2 x 6000 / 300 = 40;
    // landing: 100 / 5 + 5000 / 100 = 70.
    EXPECT_EQ(side->ComputeWaypointTimes(flight), 280000);
    EXPECT_EQ(flight.Waypoints()[0].timeAtWaypoint, 100);
    EXPECT_EQ(flight.Waypoints()[1].timeAtWaypoint, 170);
    EXPECT_EQ(flight.Waypoints()[2].timeAtWaypoint, 210);
    EXPECT_EQ(flight.Waypoints()[3].timeAtWaypoint, 280);
}

// With an acceleration of 0 the take-off leg has no valid duration. It counts as 0 s and is
// logged, so the flight ends at its start time, 100000 ms.
TEST_F(SideTest, NoAccelerationGivesALegOfNoTimeAndAnError) {
    types_.acceleration = 0;
    auto side = MakeSide();
    AirTaskingOrderElement flight;
    flight.SetTimes(100000, 0);
    flight.Waypoints().Append(At(0, 0, 100));
    flight.Waypoints().Append(At(10000, 1, 200));
    vextest::LogCapture log;
    EXPECT_EQ(side->ComputeWaypointTimes(flight), 100000);
    EXPECT_TRUE(log.Has("ERROR: calculated invalid waypoint time (0)"));
}

// Campaign tables of nothing but the mission types' waves and categories.
class Tables {
public:
    // Whole 32-bit words give the block the alignment its cast needs. Dividing by 4 rounds down,
    // so one word is added to cover a remainder. All entries start at zero, so a test sets only
    // the mission types it uses.
    Tables() : words_(sizeof(CampaignTablesBlock) / 4 + 1, 0) {}
    CampaignTablesBlock& Block() { return *reinterpret_cast<CampaignTablesBlock*>(words_.data()); }
    // Built once: every side made from these tables keeps them.
    const CTMan& Make() {
        if (!tables_) tables_ = std::make_unique<CTMan>(words_.data(), sizeof(CampaignTablesBlock), 100);
        return *tables_;
    }

private:
    // Declared before tables_, and so destroyed after it: the buffer handed to the CTMan stays in
    // place for as long as that object exists.
    std::vector<uint32_t> words_;
    std::unique_ptr<CTMan> tables_;
};

// Adds a flight with a single 10 km leg at speed 200, which takes 70 s, and hands it to the side.
// The pointer returned is for setting up and checking; no test deletes it. The squadron may be
// null for tests that only deal with times.
AirTaskingOrderElement* Planned(SideManager& side, int mission, Squadron* squadron) {
    auto* flight = new AirTaskingOrderElement(mission, squadron, nullptr);
    if (squadron) flight->SetSquadron(squadron);
    flight->Waypoints().Append(At(0, 0, 200));
    flight->Waypoints().Append(At(10000, 1, 200));
    // A non-fatal check, because GoogleTest's ASSERT macros work only in functions that return
    // nothing.
    EXPECT_TRUE(side.AddMission(flight));
    return flight;
}

TEST_F(SideTest, WavesLeaveWhereTheSlowestBaseFinishedTheWaveBefore) {
    Tables tables;
    tables.Block().missions[2].wave = 1;
    tables.Block().missions[3].wave = 3;
    tables.Block().missions[8].wave = 1;
    // Two red bases: the first sends three flights in wave 1, the second
    // one in wave 1 and one in wave 3.
    thtrsrc::Source source = thtrsrc::Lattice(9);
    for (auto& node : source.nodes) node.flags = 0;
    // Both fields lie at x = 2000, in red's column, so side 1 owns two bases.
    source.airfields = {{"North", 2000, 2000, 0, ""}, {"South", 2000, 10000, 0, ""}};
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    theatre_.LoadTheatre(in, nullptr, false);
    theatre_.CreateLandAirBases();
    const std::vector<AirBase*> bases = theatre_.AirBasesOfSide(1);
    ASSERT_EQ(bases.size(), 2u);
    table_.stock.records = {Stock(kBomber, 16, 8)};
    auto side = MakeSide(1);
    side->SetTables(&tables.Make());
    side->CreateSquadrons();
    Squadron* squadrons[2] = {side->SquadronAt(0), side->SquadronAt(1)};
    for (int i = 0; i < 2; ++i) {
        // CreateSquadrons has already chosen bases, and the test needs exactly one squadron at
        // each. A squadron is taken off its old base before it moves, otherwise both bases would
        // list it and its departures would count twice. It may have no base yet, hence the null
        // check.
        if (AirBase* old = squadrons[i]->GetAirBase()) old->RemoveSquadron(squadrons[i]);
        squadrons[i]->SetAirBase(bases[i]);
        bases[i]->AddSquadron(squadrons[i]);
    }
    AirTaskingOrderElement* first[3];
    // The loop variable is a reference to the pointer, so each new flight is stored in the array;
    // a plain pointer would leave the array unset.
    for (auto*& f : first) f = Planned(*side, 2, squadrons[0]);
    AirTaskingOrderElement* other = Planned(*side, 2, squadrons[1]);
    AirTaskingOrderElement* late = Planned(*side, 3, squadrons[1]);
    AirTaskingOrderElement* alert = Planned(*side, 8, squadrons[1]);
    // The length is given in seconds. Flights at one base leave 120 s apart, so the first base
    // uses 0, 120 and 240 s for wave 1 and is done at 360 s. The second base would be free at 120
    // s, yet its wave 3 flight waits until 360 s, when the slower base has finished.
    side->ScheduleATO(18000);
    EXPECT_EQ(first[0]->StartTime(), 0);
    EXPECT_EQ(first[1]->StartTime(), 120000);
    EXPECT_EQ(first[2]->StartTime(), 240000);
    EXPECT_EQ(other->StartTime(), 0);
    EXPECT_EQ(late->StartTime(), 360000);
    // Take-off leg: 200 / 10 + 10000 / 200 = 70 s.
    EXPECT_EQ(late->EndTime(), 430000);
    // The alert flight takes no departure slot: it starts at 0 beside the other wave 1 flight of
    // its base and lasts the whole period, 18000 s.
    EXPECT_EQ(alert->StartTime(), 0);
    EXPECT_EQ(alert->EndTime(), 18000000);
}

TEST_F(SideTest, AnEscortMeetsItsLeadAtTheJoinPoint) {
    auto side = MakeSide(1);
    AirTaskingOrderElement* lead = Planned(*side, 2, nullptr);
    lead->SetTimes(100000, 0);
    // The waypoint times must exist before escorts are added, because the escort's start is worked
    // back from the moment its lead reaches the join point.
    side->ComputeWaypointTimes(*lead);  // it passes the join point at 170 s
    AirTaskingOrderElement* escort = Planned(*side, SideManager::kFighterEscort, nullptr);
    escort->Waypoints()[1].type = SideManager::kJoinPoint;
    auto* package = new StrikePackage;
    ASSERT_TRUE(theatre_.AddStrikePackage(package, true));
    package->SetElement(0, lead->Id());
    package->SetElement(1, escort->Id());
    // The escort finds its lead through this link: from the flight to its package, then to the id
    // in slot 0. Filling the package's slots alone would not be enough.
    escort->SetStrikePackage(package);
    side->AddEscortMissions();
    // The escort's own leg to the join point takes 70 s, so to be there at 170 s it leaves at 170
    // - 70 = 100 s.
    EXPECT_EQ(escort->StartTime(), 100000);
    EXPECT_EQ(escort->Waypoints()[1].timeAtWaypoint, 170);
}

TEST_F(SideTest, ThePlayersPackageIsTimedAroundThePlayer) {
    auto side = MakeSide(1);
    AirTaskingOrderElement* flights[5];
    for (auto*& f : flights) f = Planned(*side, 2, nullptr);
    auto* package = new StrikePackage;
    ASSERT_TRUE(theatre_.AddStrikePackage(package, true));
    // The lead, two escorts, the player in slot 3 and one more in slot 4.
    for (int i = 0; i < 5; ++i) {
        package->SetElement(i, flights[i]->Id());
        flights[i]->SetStrikePackage(package);
    }
    flights[3]->SetTimes(600000, 0);
    // With the player at 600 s in slot 3, the lead and slot 4 leave 30 s later, at 630 s, and the
    // second escort 10 s earlier, at 590 s. The other flights need no times beforehand; they are
    // set from the player's start alone.
    side->ScheduleAroundPlayer(*flights[3]);
    EXPECT_EQ(flights[0]->StartTime(), 630000);
    EXPECT_EQ(flights[1]->StartTime(), 0);  // the first escort is left
    EXPECT_EQ(flights[2]->StartTime(), 590000);
    EXPECT_EQ(flights[3]->StartTime(), 600000);
    EXPECT_EQ(flights[4]->StartTime(), 630000);
    // An escort flown by the player moves nobody.
    flights[1]->SetTimes(100000, 0);
    side->ScheduleAroundPlayer(*flights[1]);
    EXPECT_EQ(flights[0]->StartTime(), 630000);
}

TEST_F(SideTest, AnEscortWithoutPackageLeadOrJoinPointIsLeftWithAnError) {
    struct Case {
        const char* what;
        bool package, lead, join;
        const char* error;
    };
    const Case cases[] = {
        {"no package", false, true, true, "escort element doesn't have strike package"},
        {"no lead", true, false, true, "escort element doesn't have a lead in it's package"},
        {"no join point", true, true, false, "has no join point its lead passes"},
    };
    for (const Case& c : cases) {
        TheatreMan theatre;
        // Each case gets its own theatre and side, so no package or flight remains from the case
        // before. The side is declared after its theatre and is therefore destroyed first.
        SideManager side(manager_, theatre, table_, 1, types_);
        AirTaskingOrderElement* lead = Planned(side, 2, nullptr);
        lead->SetTimes(100000, 0);
        AirTaskingOrderElement* escort = Planned(side, SideManager::kFighterEscort, nullptr);
        if (c.join) escort->Waypoints()[1].type = SideManager::kJoinPoint;
        if (c.package) {
            auto* package = new StrikePackage;
            ASSERT_TRUE(theatre.AddStrikePackage(package, true));
            // Without a lead slot 0 stays empty. The escort is not entered in any slot here, since
            // it is found by its own link to the package, set in the next line.
            if (c.lead) package->SetElement(0, lead->Id());
            escort->SetStrikePackage(package);
        }
        vextest::LogCapture log;
        side.AddEscortMissions();
        EXPECT_TRUE(log.Has(c.error)) << c.what << "\n" << log.All();
        // A start time of 0 shows that the refused escort was left as it was, not moved to some
        // default time.
        EXPECT_EQ(escort->StartTime(), 0) << c.what;
    }
}

DestructionRecord Kill(int victimSide, int16_t victimType, int killerSide, int16_t killerType) {
    DestructionRecord event;
    event.victim.Set(2, victimSide, 3, 0);
    // Side 7 stands for an unknown killer: the aggressor's id is left unset, while killerSide
    // still carries the 7. Victims belong to group 3 and killers to group 1 of their sides.
    if (killerSide != 7) event.aggressor.Set(2, killerSide, 1, 0);
    event.victimType = victimType;
    event.aggressorType = killerType;
    event.killerSide = static_cast<int8_t>(killerSide);
    event.kind = DestructionRecord::kWeapon;
    return event;
}

TEST_F(SideTest, TheTurnScoreAddsTwoThirdsOfTheOldScore) {
    auto red = MakeSide(1), blue = MakeSide(2);
    red->SetScore(30);
    // Two nodes at 10 points: 20; plus 2 x (30 / 3).
    EXPECT_EQ(red->ScoreTurn(2, 0, *blue, 10, 3, 0), 40);
}

TEST_F(SideTest, KillsByThePlayersTypeScoreTheCostFactorTimesTheirValue) {
    auto red = MakeSide(1), blue = MakeSide(2);
    // With an old score of 0 nothing is carried over, so the result consists of this turn's kills
    // alone: 30 x 3 + 30 = 120.
    red->SetScore(0);
    red->RecordDestruction(Kill(2, kTank, 1, kFighter));  // 30 x 3
    red->RecordDestruction(Kill(2, kTank, 1, kBomber));   // 30
    ASSERT_EQ(red->PlayerTypeKills().size(), 1u);
    ASSERT_EQ(red->OtherKills().size(), 1u);
    EXPECT_EQ(red->ScoreTurn(0, 0, *blue, 10, 3, 0), 120);
}

TEST_F(SideTest, ASideBelowZeroHandsTheDeficitToItsOpponent) {
    auto red = MakeSide(1), blue = MakeSide(2);
    red->SetScore(0);
    blue->SetScore(5);
    table_.stock.records = {Stock(kFighter, 4, 4)};
    // Own fighter shot down by an own fighter: friendly fire of value 40.
    red->RecordDestruction(Kill(1, kFighter, 1, kFighter));
    EXPECT_EQ(red->OwnLosses().size(), 1u);
    EXPECT_EQ(red->PlayerTypeKills().size(), 1u);
    // The shot leaves red at -40. A side does not stay below 1, so red is set to 1 and the missing
    // 40 goes to blue: 5 + 40 = 45. The same event is listed both as a loss and as a kill by the
    // player's type.
    EXPECT_EQ(red->ScoreTurn(0, 0, *blue, 10, 3, 0), 1);
    EXPECT_EQ(red->Score(), 1);
    EXPECT_EQ(blue->Score(), 45);
}

TEST_F(SideTest, AnEscortScoresTheFlightItBroughtHome) {
    struct Case {
        int seconds;
        bool lossToGround;
        int score, opponent;
    };
    // The escorted flight: two bombers of 40, E = 80, cost factor 3.
    const Case cases[] = {
        {300, false, 240, 5},  // all home: + 80 x 3
        {60, false, 1, 245},   // too short a flight counts none home: - 80 x 3, the deficit to the opponent
        {300, true, 1, 5},     // one lost to a tank: - 40 x 3, then 40 home (half) + 40 x 3: 0
    };
    for (const Case& c : cases) {
        // The theatre is shared by the cases, so flights and packages of the previous one are
        // removed before new sides are made.
        theatre_.Clear();
        table_.stock.records = {Stock(kFighter, 4, 4)};
        auto red = MakeSide(1), blue = MakeSide(2);
        red->CreateSquadrons();
        ASSERT_NE(red->PlayerSquadron(), nullptr);
        auto* lead = new AirTaskingOrderElement(1, nullptr, nullptr);
        // The flight has no squadron, so its aircraft type is set by hand; the score needs it to
        // value each bomber at 40.
        lead->SetAircraftType(kBomber);
        ASSERT_TRUE(lead->AssignAircraft(2, true));
        auto* escort = new AirTaskingOrderElement(SideManager::kFighterEscort, nullptr, nullptr);
        ASSERT_TRUE(red->AddMission(lead));
        ASSERT_TRUE(red->AddMission(escort));
        auto* package = new StrikePackage;
        package->SetElement(0, lead->Id());
        package->SetElement(1, escort->Id());
        ASSERT_TRUE(theatre_.AddStrikePackage(package, true));
        lead->SetStrikePackage(package);
        escort->SetStrikePackage(package);
        // The player flies the escort, and the lead in slot 0 of its package is the flight whose
        // return is scored. The player's flight time decides whether it counts: 300 s is long
        // enough, 60 s is not.
        red->SetPlayerFlight(escort);
        red->SetPlayerFlightSeconds(c.seconds);
        red->SetScore(0);
        blue->SetScore(5);
        if (c.lossToGround) {
            // A bomber of the escorted flight lost to a tank.
            DestructionRecord event = Kill(1, kBomber, 2, kTank);
            // The helper gave the victim group number 3. Here it takes the lead's own group type
            // and number instead, which is how RecordDestruction recognises it as part of the
            // escorted flight and sets kEscortee.
            event.victim = lead->Id();
            event.victim.Set(event.victim.GroupType(), 1, event.victim.GroupNumber(), 0);
            red->RecordDestruction(event);
            ASSERT_EQ(red->OwnLosses().size(), 1u);
            ASSERT_TRUE(red->OwnLosses()[0].flags & KillRecord::kEscortee) << red->OwnLosses()[0].flags;
        }
        // In the last case the parts cancel to 0: red is still raised to 1, but with no deficit
        // blue keeps its 5.
        red->ScoreTurn(0, 0, *blue, 10, 3, 0);
        EXPECT_EQ(red->Score(), c.score) << c.seconds << " " << c.lossToGround;
        EXPECT_EQ(blue->Score(), c.opponent) << c.seconds << " " << c.lossToGround;
    }
}

TEST_F(SideTest, AKillByAnUnknownKillerCountsForNoSide) {
    auto red = MakeSide(1), blue = MakeSide(2);
    const DestructionRecord event = Kill(2, kTank, 7, -1);
    // Both sides are given the same event and pick out what concerns them. With the killer unknown
    // neither may book a kill, while the victim's side still lists its loss.
    red->RecordDestruction(event);
    blue->RecordDestruction(event);
    EXPECT_TRUE(red->PlayerTypeKills().empty() && red->OtherKills().empty());
    EXPECT_TRUE(blue->PlayerTypeKills().empty() && blue->OtherKills().empty());
    ASSERT_EQ(blue->OwnLosses().size(), 1u);
    EXPECT_EQ(blue->OwnLosses()[0].killerSide, 1);  // the victim's opposite
}

TEST_F(SideTest, LosingMoreThanTheStockHoldsLeavesNone) {
    table_.stock.records = {Stock(kFighter, 2, 2)};
    auto side = MakeSide();
    vextest::LogCapture log;
    // The count stops at 0. In an unsigned 16-bit number 2 - 3 would come out as 65535, a huge
    // stock in place of an empty one.
    side->LoseStock(kFighter, 3);
    EXPECT_EQ(table_.stock.records[0].total, 0);
    EXPECT_TRUE(log.Has("ERROR: lost more type 40's than were available!"));
}

TEST_F(SideTest, ThePlayerPointsSettingAddsItsValueTimesTheCostFactor) {
    table_.stock.records = {Stock(kFighter, 4, 4)};
    auto red = MakeSide(1), blue = MakeSide(2);
    red->CreateSquadrons();
    ASSERT_NE(red->PlayerSquadron(), nullptr);
    red->SetScore(0);
    {
        vextest::ScopedEnv points("VEXPLAYERPOINTS", "7");
        // The setting is read from the environment only by this call, not while scoring, so it
        // must follow the change of the variable. The bonus is 7 x 3 = 21.
        SideManager::ReadPlayerPoints();
        EXPECT_EQ(red->ScoreTurn(0, 0, *blue, 10, 3, 0), 21);
    }
    // The variable is restored at the end of the block, but the value read from it is shared by
    // all sides and would remain. Reading again drops the 7 for the next check and for later
    // tests.
    SideManager::ReadPlayerPoints();
    blue->SetScore(0);
    EXPECT_EQ(blue->ScoreTurn(0, 0, *red, 10, 3, 0), 1);  // no player squadron: no bonus
}

TEST_F(SideTest, WithoutObjectiveZonesNoThresholdIsEverReached) {
    LoadTheatre(theatre_, false);
    // Negative limits would be passed by any ratio, even 0. The results can thus be false only
    // because there are no objectives to form a ratio from.
    table_.objectiveThreshold = -1.0f;
    table_.victoryRatio = -1.0f;
    auto side = MakeSide(1);
    float ratio = 0.0f;
    EXPECT_FALSE(side->ObjectiveRatio(&ratio));
    EXPECT_FALSE(side->CheckObjectives(true));
    EXPECT_FALSE(side->CheckObjectives(false));
    EXPECT_FALSE(side->ReachedObjectiveThreshold());
}

TEST_F(SideTest, HoldingEnoughObjectivesWins) {
    LoadTheatre(theatre_, true);
    // The lattice's one objective is the contested node 1: give it to red.
    theatre_.NodeAt(1)->SetSide(1);
    table_.objectiveThreshold = 0.5f;
    table_.victoryRatio = 1.0f;
    auto red = MakeSide(1), blue = MakeSide(2);
    vextest::LogCapture log;
    // Red holds 1 of 1 objectives, a ratio of 1.0 against the threshold of 0.5; blue holds none
    // and fails on the same table.
    EXPECT_TRUE(red->CheckObjectives(true));
    EXPECT_TRUE(red->ReachedObjectiveThreshold());
    EXPECT_FALSE(blue->CheckObjectives(true));
    EXPECT_TRUE(log.Has("Objectives - Total: 1, Held: 1"));
    EXPECT_TRUE(log.Has("Sufficent objectives gained, we win!!"));
}

TEST_F(SideTest, ThePlayersFlightHomeIsTimedForTheDebriefing) {
    LoadTheatre(theatre_, false);
    auto side = MakeSide(2);
    AirTaskingOrderElement flight;
    // Flight times are in milliseconds and the game time below in seconds: take-off at 1800 s and
    // landing at 5400 s make 3600 s in the air, shown as 01:00:00. The landing time is instead a
    // time of day, so the start of the cycle is added to it.
    flight.SetTimes(1800000, 7200000);  // took off half an hour into the cycle
    side->SetPlayerFlight(&flight);
    side->SetGameSeconds(5400);         // landed an hour and a half into it
    // Called for its side effect: checking the objectives also fills in the debriefing's times for
    // the player's flight.
    side->CheckObjectives(false);
    const UIDebriefingData& debriefing = *UIDebriefingData::Instance();
    const int landing = static_cast<int>(manager_.Clock().CycleStart()) + 5400;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", landing / 3600, landing / 60 % 60, landing % 60);
    EXPECT_STREQ(debriefing.LandingTime(), text);
    EXPECT_STREQ(debriefing.FlightTime(), "01:00:00");
    // The flight is a local declared after the side and is destroyed before it, so the side must
    // let go of the pointer first.
    side->SetPlayerFlight(nullptr);
}

// ---- ground forces ----

// A force table with one force, 7, that makes one placed group a time when
// asked to, and keeps the strengths it was asked for.
class ForcePlan : public SidePlan {
public:
    // Makes no draw from the seed, so the value a test has prepared is still there for the
    // strength of the forces.
    int DrawForce(int table, RandSeed&) const override {
        tables.push_back(table);
        return 7;
    }
    // Succeeds for force 7 whether or not it makes a group, so tests can tell a missing force from
    // one that placed nothing. New groups are handed over through the list.
    bool CreateForce(int force, float strength, int, std::vector<GroundGroup*>& groups) override {
        strengths.push_back(strength);
        if (makeGroups) groups.push_back(new PlacedGroup());
        return force == 7;
    }
    // Mutable because DrawForce is const and still has to note which table was asked for.
    mutable std::vector<int> tables;
    std::vector<float> strengths;
    bool makeGroups = false;
};

// A seed whose next draw below 100 is n.
uint16_t SeedDrawing(int n) {
    // Tries the seeds from 0 upwards. The argument must lie between 0 and 99: the counter wraps
    // around after 65535, so for any other value the search would go on for ever.
    for (uint16_t s = 0;; ++s)
        if (RandSeed(s).Random(100) == n) return s;
}

TEST_F(SideTest, ANodesForcesFollowItsValueModifierAndTheDraw) {
    struct Case {
        float modifier;
        int r;
        std::vector<float> strengths;  // approximately
    };
    const Case cases[] = {
        {1.0f, -20, {0.98f}},        // no whole force, one at the fraction
        {1.0f, 0, {1.0f}},           // exactly one
        {1.0f, 40, {1.0f, 0.04f}},   // one and a small part
        {4.99f, 49, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},  // clamped to five
        {0.1f, 0, {0.3f}},           // at least 0.3
    };
    for (const Case& c : cases) {
        ForcePlan plan;
        SideManager side(manager_, theatre_, plan, 1, types_);
        Node node;
        node.SetValueModifier(1, c.modifier);
        // The draw less 50 gives r, from -50 to 49, which shifts the strength by r thousandths: a
        // modifier of 1.0 with r = 40 gives 1.04, placed as one whole force and one of 0.04. The
        // sum is kept between 0.3 and 5.
        manager_.Seed().SetSeed(SeedDrawing(c.r + 50));
        EXPECT_FALSE(side.PlaceNodeForces(node));  // no groups made
        ASSERT_EQ(plan.strengths.size(), c.strengths.size()) << c.modifier << " " << c.r;
        for (size_t i = 0; i < c.strengths.size(); ++i) EXPECT_NEAR(plan.strengths[i], c.strengths[i], 1e-4f);
    }
}

TEST_F(SideTest, TheFallbackAlwaysPlacesAWholeForce) {
    ForcePlan plan;
    SideManager side(manager_, theatre_, plan, 1, types_);
    Node node;
    // For a node's regular forces so low a modifier would give a strength of only 0.3, and the
    // draw of 0 is the least favourable one. The fallback must still start with a whole force of
    // 1.0.
    node.SetValueModifier(1, 0.2f);
    manager_.Seed().SetSeed(SeedDrawing(0));
    side.PlaceFallbackForces(node);
    EXPECT_EQ(plan.tables, std::vector<int>{SidePlan::kFallbackForces});
    ASSERT_FALSE(plan.strengths.empty());
    EXPECT_FLOAT_EQ(plan.strengths[0], 1.0f);
}

TEST_F(SideTest, ForcesGoIntoEveryNodeTheOpponentDoesNotHold) {
    LoadTheatre(theatre_, false);
    ForcePlan plan;
    plan.makeGroups = true;
    SideManager side(manager_, theatre_, plan, 1, types_);
    for (int i = 0; i < theatre_.NodeCount(); ++i) theatre_.NodeAt(i)->SetValueModifier(1, 1.0f);
    side.PlaceGroundForces();
    int red = 0, contested = 0, blue = 0;
    for (int i = 0; i < theatre_.NodeCount(); ++i) {
        const Node& node = *theatre_.NodeAt(i);
        // Nodes are counted, not groups: a node with several groups adds 1 to its column. The
        // lattice has three nodes per column, so 3, 3 and 0 mean that both permitted columns are
        // full and blue's is empty.
        const int groups = node.NumGroups(1);
        (node.Side() == 1 ? red : node.Side() == 2 ? blue : contested) += groups > 0 ? 1 : 0;
    }
    EXPECT_EQ(red, 3);
    EXPECT_EQ(contested, 3);
    EXPECT_EQ(blue, 0);
    // The plan makes one group for each force requested, so the number of strengths it noted must
    // equal the number of groups placed.
    EXPECT_EQ(theatre_.PlacedGroupCount(1), static_cast<int>(plan.strengths.size()));

    // A theatre loaded again has new nodes: the side places into those.
    theatre_.Clear();
    LoadTheatre(theatre_, false);
    side.PlaceGroundForces();
    EXPECT_GT(theatre_.PlacedGroupCount(1), 0);
}

// ---- mission mix and priorities ----

MissionTarget* Target(float value, int type) { return new PointTarget(WOPosition(), value, type, -1); }

TEST_F(SideTest, WithNoCandidatesNoMissionTypeIsPicked) {
    auto side = MakeSide();
    SideManager::TargetLists none;
    // Type 0 is the answer for no pick at all, so callers can test it before using it as a mission
    // type.
    EXPECT_EQ(side->PickMissionType(none, false), 0);
}

TEST_F(SideTest, TheShareTestTakesTheCandidatesOwnCategory) {
    Tables tables;
    tables.Block().missions[2].category = 0;
    tables.Block().missions[4].category = 1;
    table_.stock.records = {Stock(kBomber, 8, 4)};
    auto side = MakeSide();
    side->SetTables(&tables.Make());
    SideManager::TargetLists lists;
    // The targets are locals and the lists only point to them; picking a type neither removes nor
    // frees a candidate.
    PointTarget high(WOPosition(), 9.0f, 2, -1), low(WOPosition(), 3.0f, 4, -1);
    lists[2].push_back(&high);
    lists[4].push_back(&low);
    // No aircraft: every category passes, the most valuable wins.
    EXPECT_EQ(side->PickMissionType(lists, false), 2);
    side->CreateSquadrons();
    // Category 0 at 0 % has no room left; category 1 at 10 % has.
    side->SetCurrentPercentage(0, 0);
    side->SetCurrentPercentage(1, 10);
    // The share test comes before the value: type 2 offers 9 against 3, but its category is full,
    // so type 4 wins. Giving category 0 a share of 10 % below turns the result round again.
    EXPECT_EQ(side->PickMissionType(lists, false), 4);
    side->SetCurrentPercentage(0, 10);
    EXPECT_EQ(side->PickMissionType(lists, false), 2);
}

TEST_F(SideTest, PrioritiesTakeTheMixThenTheMostValuableThenFiveATypeNumberedBySide) {
    table_.stock.records = {Stock(kBomber, 2, 2)};
    auto side = MakeSide(2);
    side->CreateSquadrons();  // two aircraft: two value-picked targets
    for (int i = 0; i < 9; ++i) side->AddCandidate(Target(static_cast<float>(i), 3));
    for (int i = 0; i < 3; ++i) side->AddCandidate(Target(100.0f + static_cast<float>(i), 5));
    // Two aircraft allow two picks by value, 102 and 101, both of type 5. Then each type is filled
    // to at most five: type 5 takes its last one and type 3 its best five of nine, so four
    // candidates stay behind.
    side->PrioritiseTargets();
    ASSERT_EQ(side->Priorities(3).size(), 5u);
    ASSERT_EQ(side->Priorities(5).size(), 3u);
    EXPECT_EQ(side->Candidates(3).size(), 4u);
    for (int t : {3, 5}) {
        float last = -1.0f;
        // Each list runs from the least to the most valuable, so the best target is at the back.
        // The numbers start with the side, here 2, which puts them in the 20000s.
        for (const MissionTarget* target : side->Priorities(t)) {
            EXPECT_GE(target->Value(), last);
            last = target->Value();
            EXPECT_GE(target->Number(), 21000);
            EXPECT_LT(target->Number(), 27000);
        }
    }
    // The two most valuable went first, from the 2000s.
    EXPECT_GE(side->Priorities(5).back()->Number(), 22000);
    EXPECT_LT(side->Priorities(5).back()->Number(), 23000);
}

TEST_F(SideTest, ThePercentagesFollowTheWarAndStayInsideTheShares) {
    for (int i = 0; i < SidePlan::kCategories; ++i) {
        table_.minimumShare[i] = 0.1f;
        table_.maximumShare[i] = 0.9f;
    }
    table_.nodesLostThreshold = 2;
    table_.nodesLostPenalty = 0.2f;
    table_.lowStrengthThreshold = 1.0f;
    table_.lowStrengthAdjustment = 0.05f;
    auto red = MakeSide(1), blue = MakeSide(2);
    red->SetOpponent(blue.get());
    blue->SetOpponent(red.get());
    // Every category starts in the middle of its shares, 50 %. Neither
    // side has aircraft: the opponent counts as one, the ratio is 0, below
    // the low-strength threshold: 0.5 + 0.05.
    red->ComputeMissionPercentages();
    // Categories 1 and 5 share what category 0 leaves, rounded down: (100 - 55) / 2 = 22. Category
    // 2 has no part in this and keeps its 50 %.
    EXPECT_EQ(red->CurrentPercentage(0), 55);
    EXPECT_EQ(red->CurrentPercentage(1), 22);
    EXPECT_EQ(red->CurrentPercentage(5), 22);
    EXPECT_EQ(red->CurrentPercentage(2), 50);
    // Three nodes lost last turn: 0.5 - 0.2 + 0.05.
    blue->ScoreTurn(0, 3, *red, 10, 3, 0);
    blue->ComputeMissionPercentages();
    EXPECT_EQ(blue->CurrentPercentage(0), 35);
    EXPECT_EQ(blue->CurrentPercentage(1), 32);
    // Far past the shares: clamped to 90 % and 10 %.
    table_.lowStrengthAdjustment = 2.0f;
    // A new side, so that the calculation starts again from the middle of the shares and not from
    // the 55 % red has reached. Category 0 would come to 250 % and is held at 90; half of the
    // remaining 10 is 5, which is raised to the minimum of 10.
    auto strong = MakeSide(1);
    strong->ComputeMissionPercentages();
    EXPECT_EQ(strong->CurrentPercentage(0), 90);
    EXPECT_EQ(strong->CurrentPercentage(1), 10);
}

// ---- air tasking ----

std::vector<std::pair<int, int>> g_progress;
// A plain function writing to a global list, since the progress handler is installed as a function
// and has no fixture to write to.
void Progress(int stage, int percent) { g_progress.emplace_back(stage, percent); }

// Targets of the types asked for, near red's field.
class TargetMaker : public SidePlanner {
public:
    // New targets are made on each call and passed to the caller. Their values rise from 10, so
    // the last one made is the most valuable; types that a test has not given a count get no
    // targets.
    std::vector<MissionTarget*> Targets(int, int type, int, float) override {
        std::vector<MissionTarget*> made;
        for (int i = 0; i < perType[type]; ++i)
            made.push_back(new PointTarget(WOPosition(Fint(3000.0), Fint(6000.0 + 100 * i), Fint(0.0)),
                                           static_cast<float>(10 + i), type, -1));
        return made;
    }
    void AddPlayerSquadronCap(SideManager&) override { ++patrols; }
    void ClearOppositions(SideManager&, AirTaskingOrderElement&) override { ++cleared; }
    int perType[SideManager::kMissionTypes] = {};
    int patrols = 0, cleared = 0;
};

// Adds what planning needs to the side fixture: tables for mission types 2 and 3, a planner that
// makes targets, a loaded theatre and a progress log. Tests set perType, get a side from Side and
// then generate missions. The tables and the planner are members, so they outlast the sides that
// point to them.
class SideTaskingTest : public SideTest {
protected:
    void SetUp() override {
        SideTest::SetUp();
        g_progress.clear();
        campaignprogress::SetHandler(Progress);
        tables_.Block().missions[2].category = 0;
        tables_.Block().missions[3].category = 1;
        for (int t : {2, 3}) {
            // Minimum and maximum are both 2, so the number of aircraft in a flight does not
            // depend on a draw or on what the squadrons have to spare.
            tables_.Block().missions[t].minimumFlight = tables_.Block().missions[t].maximumFlight = 2;
            tables_.Block().missions[t].maximumTargets = 10;
        }
        tables_.Block().spread = 1;
        manager_.SelectGenerationType(1);
        LoadTheatre(theatre_, false);
    }
    // The handler is installed outside the fixture and would stay in force, so it is removed for
    // the tests that follow.
    void TearDown() override { campaignprogress::SetHandler(nullptr); }
    // Makes side 1 with squadrons of four bombers: 16 gives four squadrons. Each call replaces the
    // stock in table_, which is shared by all sides of the test.
    std::unique_ptr<SideManager> Side(int bombers) {
        table_.stock.records = {Stock(kBomber, bombers, 4)};
        auto side = MakeSide(1);
        side->SetTables(&tables_.Make());
        side->SetPlanner(&planner_);
        side->CreateSquadrons();
        return side;
    }
    std::vector<int> Percents(int stage) const {
        std::vector<int> out;
        for (auto [s, p] : g_progress)
            if (s == stage) out.push_back(p);
        return out;
    }
    Tables tables_;
    TargetMaker planner_;
};

TEST_F(SideTaskingTest, AFixedMissionTypeIsFlownUntilItsTargetsAreGone) {
    planner_.perType[2] = planner_.perType[3] = 3;
    auto side = Side(16);
    MissionOrders orders;
    orders.missionType = 3;
    side->SetOrders(orders);
    // Three targets with two aircraft each use 6 of the 16 bombers, so the run ends for want of
    // targets and not of aircraft. The targets of type 2 stay in their list, as the orders allow
    // type 3 alone.
    EXPECT_EQ(side->GenerateMissions(nullptr), 3);
    for (int i = 0; i < side->NumMissions(); ++i) {
        EXPECT_EQ(side->MissionAt(i)->Mission(), 3);
        EXPECT_EQ(side->MissionAt(i)->Assigned(), 2);
        ASSERT_NE(side->MissionAt(i)->GetSquadron(), nullptr);
    }
    EXPECT_EQ(side->Priorities(2).size(), 3u);
    EXPECT_TRUE(side->Priorities(3).empty());
    EXPECT_EQ(side->MissionsInCategory(1), 3);
    EXPECT_EQ(Percents(6).front(), 0);
    EXPECT_EQ(Percents(6).back(), 100);
    // Six targets, sixteen aircraft: a divisor of six.
    EXPECT_EQ(Percents(8), (std::vector<int>{0, 16, 33, 50, 66}));
}

// Targets as TargetMaker makes them, each flight's route one leg of the
// given length carrying the given threats.
class ThreatRoutes : public TargetMaker {
public:
    void GenerateWaypoints(AirTaskingOrderElement& element, const AirTaskingOrderElement*,
                           const std::vector<WOPosition>&, bool, bool) override {
        element.Waypoints().Append(At(0, 0, 200));
        Waypoint end = At(length, 1, 200);
        // Threats are stored with the waypoint at the end of the leg they lie on, so those of the
        // single leg go to its second point.
        for (int i = 0; i < SideManager::kThreatCategories; ++i) end.legThreats[i] = threats[i];
        element.Waypoints().Append(end);
    }
    int length = 1000;
    uint8_t threats[SideManager::kThreatCategories] = {};
};

// The range is 0.9 x 400 km; without ratings a flight fights no threat, so
// any threat fails it unless it is forced (escorts tried and dropped).
TEST_F(SideTaskingTest, VerificationWeighsTheRouteAndItsThreats) {
    struct Case {
        int length;
        int threatCategory;  // -1: none
        bool escorts, force;
        int flights;
    };
    // The range limit itself is permitted: 360000 m passes and 360001 m fails. Force lets a flight
    // through in spite of either its range or its threats.
    const Case cases[] = {
        {360000, -1, false, false, 1}, {360001, -1, false, false, 0}, {360001, -1, false, true, 1},
        {1000, 4, false, false, 0},    {1000, 4, false, true, 1},     {1000, 2, true, false, 0},
        {1000, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        ThreatRoutes routes;
        routes.perType[3] = 1;
        routes.length = c.length;
        if (c.threatCategory >= 0) routes.threats[c.threatCategory] = 1;
        tables_.Block().missions[3].escorts = c.escorts ? 1 : 0;
        table_.stock.records = {Stock(kBomber, 8, 4)};
        auto side = MakeSide(1);
        side->SetTables(&tables_.Make());
        side->SetPlanner(&routes);
        side->CreateSquadrons();
        MissionOrders orders;
        orders.missionType = 3;
        orders.force = c.force;
        side->SetOrders(orders);
        EXPECT_EQ(side->GenerateMissions(nullptr), c.flights) << c.length << " " << c.threatCategory;
        // A dropped flight takes its escorts and package with it.
        EXPECT_EQ(theatre_.StrikePackageCount(), 0) << c.length << " " << c.threatCategory;
        EXPECT_EQ(theatre_.FlightCount(1), c.flights) << c.length << " " << c.threatCategory;
        // The theatre is shared by the rows. The side's flights and the theatre's groups are both
        // cleared, so that the next row's flight count starts from zero.
        side->Clear();
        theatre_.ClearTurnGroups();
    }
}

// Four sea zones 20 km apart in a row, each the next one's neighbour.
TEST_F(SideTest, ASeaPatrolRunsThroughAdjacentFreeSeaZonesOnce) {
    thtrsrc::Source source = thtrsrc::Lattice(9);
    // The zones lie at x = 0, 20000, 40000 and 60000, so a patrol through all four is 3 x 20 = 60
    // km long.
    for (int i = 0; i < 4; ++i) source.seas.push_back({"Sea " + std::to_string(i), 20000.0 * i, 30000.0, 1, 5, 0});
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    in.SetFileName("seas.thr");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    theatre_.LoadTheatre(in, nullptr, false);
    theatre_.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    ASSERT_EQ(theatre_.SeaZoneCount(), 4);
    auto side = MakeSide();
    side->RebuildPatrolZones();
    ASSERT_EQ(side->FreePatrolZones().size(), 4u);
    SeaPatrolTarget first(501, nullptr, 1.0f, 15), second(503, nullptr, 1.0f, 15);
    AirTaskingOrderElement a(15, nullptr, &first), b(15, nullptr, &second);
    // A successful check has a lasting effect: the zones of the patrol leave the free list, and
    // the second patrol finds none. Being refused for that reason is normal and logs nothing; only
    // the attempt to force it is an error.
    EXPECT_TRUE(side->VerifyMission(a, false, false));
    ASSERT_EQ(first.NumPatrolZones(), 4);  // 60 km, under the 150 km limit
    EXPECT_TRUE(side->FreePatrolZones().empty());
    vextest::LogCapture log;
    EXPECT_FALSE(side->VerifyMission(b, false, false));
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    EXPECT_FALSE(side->VerifyMission(b, true, false));  // force does not save it
    EXPECT_EQ(log.With("ERROR: Trying to force an SSC mission, can't do it!").size(), 1u) << log.All();
    // A refused flight's zones go back to the free list.
    side->UndoVerification(a);
    EXPECT_EQ(side->FreePatrolZones().size(), 4u);
}

// An escort's planning map: the package lead's route as the main one,
// the player's own as the escort's.
TEST_F(SideTest, ThePlanningMapShowsTheLeadsRouteAndThePlayersEscortRoute) {
    ASSERT_NE(UIMissionPlanningData::Instance(), nullptr);  // the briefing library's
    auto side = MakeSide();
    auto* lead = new AirTaskingOrderElement(3, nullptr, nullptr);
    auto* player = new AirTaskingOrderElement(10, nullptr, nullptr);
    // The routes have three points and two, so the counts alone tell which flight's route reached
    // which part of the map.
    for (int x : {0, 1000, 2000}) lead->Waypoints().Append(At(x, 1, 200));
    for (int x : {0, 500}) player->Waypoints().Append(At(x, 1, 200));
    ASSERT_TRUE(side->AddMission(lead));
    ASSERT_TRUE(side->AddMission(player));
    auto* package = new StrikePackage;
    ASSERT_TRUE(theatre_.AddStrikePackage(package, true));
    package->SetElement(0, lead->Id());
    package->SetElement(1, player->Id());
    lead->SetStrikePackage(package);
    player->SetStrikePackage(package);
    UIMissionPlanningData& planning = *UIMissionPlanningData::Instance();
    side->RefreshPlanningWaypoints();  // no player flight: nothing
    EXPECT_EQ(planning.NumMainFlightWaypoints(), 0);
    side->SetPlayerFlight(player);
    side->RefreshPlanningWaypoints();
    EXPECT_EQ(planning.NumMainFlightWaypoints(), 3);
    EXPECT_EQ(planning.NumEscortFlightWaypoints(), 2);
    // The lead flying it: its own route and slot 1's.
    side->SetPlayerFlight(lead);
    side->RefreshPlanningWaypoints();
    EXPECT_EQ(planning.NumMainFlightWaypoints(), 3);
    EXPECT_EQ(planning.NumEscortFlightWaypoints(), 2);
    package->SetElement(1, WOID::Null());
    side->RefreshPlanningWaypoints();
    // An empty slot must also remove the two points left from the refresh before; otherwise the
    // map would go on showing an escort that no longer exists.
    EXPECT_EQ(planning.NumEscortFlightWaypoints(), 0);
    side->SetPlayerFlight(nullptr);
}

// A configured side: the default mission's type makes the targets, kept
// in their order; one flight per mission request, each taking the most
// valuable left; a request without targets is reported.
TEST_F(SideTaskingTest, AConfiguredSideFliesOneFlightPerMissionRequest) {
    // Three targets worth 10, 11 and 12. The two requests for type 3 take 12 and 11, which leaves
    // one in the list.
    planner_.perType[3] = 3;
    auto side = Side(16);
    GenerationRequest request;
    SideRequest& details = *request.SideDetails(1);
    details.SetDefaultTargetGenerationMode(2);
    details.DefaultMissionRequest().missionType = 3;
    details.DefaultMissionRequest().targetSelectionMode = 4;
    details.SetDefaultATOGenerationMode(3);
    // A request's own number of aircraft overrides the table: the second flight gets a single
    // aircraft although the table's minimum is 2.
    for (int aircraft : {2, 1}) {
        MissionRequest& mission = details.AddMissionRequest();
        mission.missionType = 3;
        mission.numAircraft = aircraft;
    }
    // The planner makes no targets of type 9, so this request is reported as an error and skipped,
    // without harm to the two flights before it.
    details.AddMissionRequest().missionType = 9;
    request.SetRegeneration(3, 1000);
    vextest::LogCapture log;
    side->Configure(nullptr, request);
    ASSERT_EQ(side->NumMissions(), 2);
    EXPECT_EQ(side->MissionAt(0)->Assigned(), 2);
    EXPECT_EQ(side->MissionAt(1)->Assigned(), 1);
    EXPECT_FLOAT_EQ(side->MissionAt(0)->Target()->Value(), 12.0f);  // the most valuable first
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(side->MissionAt(i)->Flags() & AirTaskingOrderElement::kRegenerate) << i;
        EXPECT_TRUE(side->MissionAt(i)->Flags() & AirTaskingOrderElement::kLineoutDefined) << i;
    }
    EXPECT_EQ(side->Priorities(3).size(), 1u);
    EXPECT_EQ(log.With("ERROR: Couldn't build specified ATO Element!").size(), 1u) << log.All();
    // Without a type for the targets: reported, nothing made.
    auto other = Side(4);
    GenerationRequest bare;
    bare.SideDetails(1)->SetDefaultTargetGenerationMode(2);
    other->Configure(nullptr, bare);
    EXPECT_EQ(log.With("ERROR: Don't know which mission type to generate air targets for!").size(), 1u);
    EXPECT_EQ(other->NumMissions(), 0);
}

TEST_F(SideTaskingTest, RegeneratingClearsTheOpponentsOppositionsAndPlansAfresh) {
    planner_.perType[2] = 2;
    auto red = Side(8);
    // The helper makes this one for side 1 as well; it is blue only in being passed as the
    // opponent.
    auto blue = Side(8);
    ASSERT_EQ(blue->GenerateMissions(red.get()), 2);
    ASSERT_EQ(red->GenerateMissions(blue.get()), 2);
    const AirTaskingOrderElement* before = red->MissionAt(0);
    EXPECT_EQ(red->RegenerateMissions(blue.get()), 2);
    // The hook is called once for each flight of the opponent, here two, not for the flights of
    // the side that plans again.
    EXPECT_EQ(planner_.cleared, 2);  // blue's two flights
    EXPECT_NE(red->MissionAt(0), before);
}

TEST_F(SideTaskingTest, TheGenerationProgressPassesAHundred) {
    planner_.perType[2] = 1;
    auto side = Side(4);
    EXPECT_EQ(side->GenerateMissions(nullptr), 1);
    // With one target the divisor is 1, so every step adds a full 100. The percentage can thus go
    // past 100, and a progress handler has to cope with that.
    EXPECT_EQ(Percents(8), (std::vector<int>{0, 100, 200}));
}

TEST_F(SideTaskingTest, NoFlightGetsMoreThanFourAircraft) {
    planner_.perType[2] = 1;
    auto side = Side(8);
    MissionOrders orders;
    // The order overrides the table's maximum of 2, but not the general limit of four. The flight
    // is cut down and still flown, with a warning in place of an error.
    orders.numAircraft = 6;
    side->SetOrders(orders);
    vextest::LogCapture log;
    ASSERT_EQ(side->GenerateMissions(nullptr), 1);
    EXPECT_EQ(side->MissionAt(0)->Assigned(), 4);
    EXPECT_TRUE(log.Has("WARNING: a flight of 6 aircraft asked for mission type 2; it gets 4")) << log.All();
}

TEST_F(SideTaskingTest, InAHeadToHeadGameThePlayersSidePlansNothing) {
    manager_.SelectGenerationType(4);
    manager_.SetPlayerSide(1);
    planner_.perType[2] = 2;
    auto side = Side(8);
    EXPECT_EQ(side->GenerateMissions(nullptr), 0);
    // The levels drawn for planning start at 70, so a 0 proves that the side returned before the
    // draw.
    EXPECT_EQ(side->IntelligenceLevel(), 0);  // not even planning starts
}

TEST_F(SideTaskingTest, APlayerSquadronWithoutAbilitiesGetsOnlyItsPatrol) {
    class NoAbility : public SidePlan {
    public:
        int MissionAbility(int, int) const override { return 0; }
    };
    manager_.SelectGenerationType(2);
    NoAbility plan;
    // The fixture's table cannot carry the override, so this plan is a separate object and needs
    // the player's types and the stock filled in again.
    plan.playerAircraftType = plan.playerSquadronAircraftType = kFighter;
    plan.stock.records = {Stock(kFighter, 4, 4)};
    SideManager side(manager_, theatre_, plan, 1, types_);
    side.SetTables(&tables_.Make());
    side.SetPlanner(&planner_);
    side.CreateSquadrons();
    planner_.perType[2] = 2;
    // Two targets of type 2 are on offer and no flight takes them. The patrol is asked of the
    // planner separately and is not part of the number returned.
    EXPECT_EQ(side.GenerateMissions(nullptr), 0);
    EXPECT_EQ(planner_.patrols, 1);
}

TEST_F(SideTest, AirPatrolsGoOverTheMostValuableZonesOwnAndOthers) {
    LoadTheatre(theatre_, false);
    for (int i = 0; i < theatre_.NodeCount(); ++i) theatre_.NodeAt(i)->SetValue(1, 100 + i);
    table_.patrolShare = 0.5f;
    table_.stock.records = {Stock(kBomber, 24, 4)};
    auto side = MakeSide(1);
    side->CreateSquadrons();
    side->SetCurrentPercentage(0, 50);
    // n = 24 x 50 / 300 = 4: own 2, the rest 1, half of the remainder 0.
    const std::vector<WOPosition>& positions = side->AirPatrolPositions();
    // Of the 4 patrols the share of 0.5 gives 2 to red's own zones, half of the other 2 gives 1 to
    // the remaining zones, and 1 / 2 rounds down to 0 for the last part. Node 7 is worth more than
    // 6 but gets none, as node 8 takes the only place outside red's zones.
    ASSERT_EQ(positions.size(), 3u);
    // Node 8 (blue) is the most valuable, then 7 (contested); red's best
    // are 6 and 3.
    EXPECT_EQ(positions[0], theatre_.NodeAt(8)->Position());
    EXPECT_EQ(positions[1], theatre_.NodeAt(6)->Position());
    EXPECT_EQ(positions[2], theatre_.NodeAt(3)->Position());
    // The reference taken above is to the side's own list, which each call clears and fills again;
    // a caller that wants to keep the positions has to copy them.
    EXPECT_EQ(side->AirPatrolPositions().size(), 3u);  // refilled, not grown
}

// ---- target selection and routes ----

TEST_F(SideTest, TheMostValuableTargetIsTakenFirst) {
    auto side = MakeSide();
    for (float v : {1.0f, 5.0f, 3.0f}) side->AddCandidate(Target(v, 3));
    side->PrioritiseTargets();
    // The priorities are in ascending order, so the target is taken from the back and the rest
    // keep their order.
    MissionTarget* picked = side->SelectTarget(3);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Value(), 5.0f);
    ASSERT_EQ(side->Priorities(3).size(), 2u);
    EXPECT_EQ(side->Priorities(3)[0]->Value(), 1.0f);
    EXPECT_EQ(side->Priorities(3)[1]->Value(), 3.0f);
}

// Records the routes asked of the waypoint generator.
class RouteRecorder : public SidePlanner {
public:
    void GenerateWaypoints(AirTaskingOrderElement&, const AirTaskingOrderElement*,
                           const std::vector<WOPosition>& points, bool generated, bool) override {
        calls.push_back((generated ? "generated " : "through ") + std::to_string(points.size()));
    }
    void CapRoute(AirTaskingOrderElement&, const WOPosition& from, const WOPosition& target) override {
        // Adding 0.5 before the cast rounds to the nearest metre, so a start point a fraction
        // under 500 m away is still noted as 500.
        calls.push_back("patrol " + std::to_string(static_cast<int>(from.Distance(target) + 0.5f)));
    }
    void OutAndBack(AirTaskingOrderElement&, const WOPosition&, const WOPosition&) override {
        calls.push_back("out and back");
    }
    std::vector<std::string> calls;
};

TEST_F(SideTest, EachWaypointModeRoutesTheFlightOrRefusesItWithAnError) {
    LoadTheatre(theatre_, false);
    struct Case {
        int mode;
        std::vector<WOPosition> path;
        std::vector<int> nodes;
        bool routed;
        const char* call;   // "" for none
        const char* error;  // "" for none
    };
    const std::vector<WOPosition> two = {WOPosition(), WOPosition(Fint(100.0), Fint(0.0), Fint(0.0))};
    // An error does not always mean a refusal: in the row with nodes 0 and 99 the unknown node is
    // reported and left out, and the flight is routed through the one that exists.
    const Case cases[] = {
        {1, {}, {}, true, "generated 0", ""},
        {2, {}, {}, false, "", "waypoint generation type 2 is not implemented"},
        {6, {}, {}, false, "", "waypoint generation type 6 is not implemented"},
        {4, {}, {}, false, "", "Can't generate waypoints from path, no path!!"},
        {4, two, {}, true, "through 2", ""},
        {7, two, {}, true, "through 2", ""},
        {5, {}, {}, false, "", "can't generate waypoints - no nodes in visit list!"},
        {5, {}, {0, 99}, true, "through 1", "node 99 to visit is not among the 9 nodes"},
        {3, {}, {}, true, "patrol 500", ""},
        {9, {}, {}, false, "", "don't know how to make waypoints (generation type 9)"},
    };
    for (const Case& c : cases) {
        RouteRecorder planner;
        auto side = MakeSide();
        side->SetPlanner(&planner);
        MissionOrders orders;
        orders.waypointMode = c.mode;
        orders.path = c.path;
        orders.nodesToVisit = c.nodes;
        orders.minRange = orders.maxRange = 500;
        side->SetOrders(orders);
        PointTarget target(WOPosition(Fint(5000.0), Fint(5000.0), Fint(0.0)), 1.0f, 3, -1);
        AirTaskingOrderElement flight(3, nullptr, &target);
        vextest::LogCapture log;
        const uint16_t seed = manager_.Seed().Seed();
        EXPECT_EQ(side->GenerateFlightWaypoints(flight, nullptr), c.routed) << c.mode;
        EXPECT_EQ(planner.calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.mode;
        if (*c.error) {
            EXPECT_TRUE(log.Has(c.error)) << c.mode << "\n" << log.All();
        } else {
            EXPECT_TRUE(log.With("ERROR:").empty()) << c.mode << "\n" << log.All();
        }
        // A range of one distance draws only the angle.
        if (c.mode == 3) {
            // The seed must be exactly one step beyond the value saved before the call, which
            // rules out a second draw.
            EXPECT_EQ(manager_.Seed().Seed(), RandSeed(seed).Next());
        }
        flight.SetTarget(nullptr);
    }
}

// ---- the side's records ----

std::vector<uint8_t> SaveAll(const SideManager& side, bool playerSide) {
    Fieldbook file;
    file.OpenForWrite();
    // Three records are written one after the other. The round-trip test compares whole files byte
    // by byte, so each save has to use the same order.
    side.SaveBattleGroups(file);
    side.SaveState(file);
    side.SaveForces(file, playerSide);
    return file.Bytes();
}

bool LoadAll(SideManager& side, const std::vector<uint8_t>& bytes, SideManager* opponent) {
    Fieldbook file;
    if (!file.OpenForRead(bytes.data(), bytes.size())) return false;
    bool all = true;
    // One pass for each of the three records SaveAll writes, each with its own begin and end of
    // loading.
    for (int pass = 0; pass < 3; ++pass) {
        side.BeginLoad();
        // The load stands on the left of the && so that it runs even after an earlier pass has
        // failed; the other way round, the remaining records would go unread.
        all = side.LoadWithinScope(file) && all;
        side.EndLoad(opponent);
    }
    return all;
}

TEST_F(SideTest, TheSidesRecordsSaveLoadAndSaveAlike) {
    LoadTheatre(theatre_, false);
    table_.stock.records = {Stock(kBomber, 8, 4), Stock(kFighter, 8, 4)};
    auto red = MakeSide(1), blue = MakeSide(2);
    red->CreateSquadrons();
    for (int i = 0; i < 2; ++i) {
        auto* flight = new AirTaskingOrderElement(i == 0 ? 3 : 4, red->SquadronAt(i), nullptr);
        flight->SetSquadron(red->SquadronAt(i));
        flight->AssignAircraft(2, false);
        flight->SetTimes(60000 * i, 600000);
        flight->Waypoints().Append(At(1000 * i, 0, 150));
        ASSERT_TRUE(red->AddMission(flight));
    }
    red->SetPlayerFlight(red->MissionAt(1));
    red->SetScore(77);
    red->SetCurrentPercentage(2, 35);
    red->DrawIntelligenceLevel(3);
    table_.stock.records[1].used = 2;
    const std::vector<uint8_t> first = SaveAll(*red, true);

    SidePlan table = table_;
    // The copied table would bring the 2 along with it. Set back to 0, the value can only come
    // from the file.
    table.stock.records[1].used = 0;
    // A theatre of its own, because flights keep their stored ids when loaded and those ids are
    // taken in the theatre where red's flights are.
    TheatreMan fresh;
    fresh.SetRandom(&manager_.Seed());
    LoadTheatre(fresh, false);
    SideManager loaded(manager_, fresh, table, 1, types_);
    // Noted only after the theatre and the side are set up, so that the comparison covers the
    // loading alone.
    const uint16_t seed = manager_.Seed().Seed();
    vextest::LogCapture log;
    ASSERT_TRUE(LoadAll(loaded, first, blue.get()));
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    // The loaded intelligence level stands; nothing is drawn.
    EXPECT_EQ(loaded.IntelligenceLevel(), red->IntelligenceLevel());
    EXPECT_EQ(manager_.Seed().Seed(), seed);
    EXPECT_EQ(loaded.NumSquadrons(), 4);
    EXPECT_EQ(loaded.NumMissions(), 2);
    EXPECT_EQ(loaded.Score(), 77);
    EXPECT_EQ(loaded.CurrentPercentage(2), 35);
    EXPECT_EQ(table.stock.records[1].used, 2);
    ASSERT_NE(loaded.PlayerSquadron(), nullptr);
    EXPECT_STREQ(loaded.PlayerSquadron()->Name(), "Player's Squadron");
    ASSERT_NE(loaded.PlayerFlight(), nullptr);
    // The loaded flight is another object than red's, so the two are compared by id and not by
    // pointer.
    EXPECT_EQ(loaded.PlayerFlight()->Id().Word(), red->MissionAt(1)->Id().Word());
    EXPECT_EQ(SaveAll(loaded, true), first);

    // The same flights once more: their stored ids are taken, so they are
    // refused and the order keeps the first ones.
    vextest::LogCapture again;
    LoadAll(loaded, first, blue.get());
    EXPECT_EQ(again.With("ERROR:").size(), 2u) << again.All();
    EXPECT_TRUE(again.Has("is stored twice or out of range; it is skipped"));
    EXPECT_EQ(loaded.NumMissions(), 2);
}

// A side record of one tag, written as a test wants it.
template <class F>
std::vector<uint8_t> Record(F&& write) {
    Fieldbook file;
    file.OpenForWrite();
    // LoadWithinScope reads one scope of this tag, so whatever the callback writes has to be
    // enclosed in it.
    file.OpenScope(SideManager::Scope());
    write(file);
    file.CloseScope();
    return file.Bytes();
}

TEST_F(SideTest, IndexesOutOfRangeInARecordAreSkippedWithAnError) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The sides tested here have no squadrons, flights or stock, so even index 0 is past the end
    // of the squadron list. The commas in the callbacks run left to right, so the fields are
    // written in the order shown.
    const Case cases[] = {
        {"no player squadron", Record([](Fieldbook& f) { f.PutTag(10), f.PutUInt16(0xFFFF); }), "player squadron 65535"},
        {"squadron past the list", Record([](Fieldbook& f) { f.PutTag(10), f.PutUInt16(0); }), "player squadron 0"},
        {"no such flight", Record([](Fieldbook& f) { f.PutTag(17), f.PutUInt16(9); }), "player flight 9"},
        {"category", Record([](Fieldbook& f) { f.PutTag(12), f.PutByte(6), f.PutByte(20); }), "category 6"},
        {"stock index", Record([](Fieldbook& f) {
             f.PutTag(14), f.StartList(), f.PutUInt16(5), f.PutUInt16(1), f.PutUInt16(1), f.PutUInt16(1), f.EndList();
         }),
         "stock index 5"},
        {"battle group", Record([](Fieldbook& f) { f.PutTag(20), f.PutByte(3); }), "battle group 3"},
        {"mission type", Record([](Fieldbook& f) {
             // The flight is written by its own save function, so the record is well formed and
             // the mission type of 30 is the only thing wrong with it.
             AirTaskingOrderElement flight;
             flight.SetMission(30);
             f.PutTag(18);
             flight.SaveByType(f);
         }),
         "has mission type 30, beyond 21"},
    };
    for (const Case& c : cases) {
        auto side = MakeSide();
        vextest::LogCapture log;
        Fieldbook file;
        ASSERT_TRUE(file.OpenForRead(c.bytes.data(), c.bytes.size()));
        side->BeginLoad();
        // A bad index does not make the load fail: the entry is reported and skipped, and reading
        // goes on.
        EXPECT_TRUE(side->LoadWithinScope(file)) << c.what;
        side->EndLoad(nullptr);
        EXPECT_TRUE(log.Has(c.error)) << c.what << "\n" << log.All();
        EXPECT_EQ(side->PlayerSquadron(), nullptr) << c.what;
        EXPECT_EQ(side->PlayerFlight(), nullptr) << c.what;
        // Checks every category, so that a value meant for category 6 cannot have landed in one of
        // the valid ones.
        for (int k = 0; k < SideManager::kCategories; ++k) EXPECT_EQ(side->CurrentPercentage(k), 0) << c.what;
    }
}

}  // namespace
