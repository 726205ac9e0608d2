// Aircraft and ground forces in their places: formation slots with the
// drift, the join, parking, poses; ground units on the terrain and under
// fire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "platform/arena.h"
#include "render/renderobj.h"
#include "shell/belowterr.h"
#include "shell/randtab.h"
#include "tests/campaign/loadfix.h"
#include "tests/world/flatland.h"
#include "tests/support/testsupport.h"
#include "tests/world/combattest.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/aircraft.h"
#include "world/formation.h"
#include "world/formtype.h"
#include "world/ground.h"
#include "world/ship.h"

namespace {

using combattest::At;

// The loadout test uses the same three numbers as store types.
enum : uint16_t { kFighter = 90, kTank = 91, kFrigate = 92 };

constexpr double kPi = 3.14159265358979;

objprop::Database Types() {
    objprop::Database db = wotest::Properties();
    objprop::Record& fighter = db.Add(3, kFighter);
    fighter.SetNames("fighter");
    fighter.SetClass(WOFlags::kAircraft, 1, 0, false);
    fighter.base().extent[2] = 2.5f;  // half the height
    objprop::Record& tank = db.Add(5, kTank);
    tank.SetNames("tank");
    tank.SetClass(WOFlags::kGroundForce, 1, 0, false);
    objprop::Record& frigate = db.Add(6, kFrigate);
    frigate.SetNames("frigate");
    frigate.SetClass(WOFlags::kNaval, 1, 0, false);
    return db;
}

// Notes each activation as 1 and each deactivation as 0, in order. One instance serves every
// object a test makes, so the list does not tell them apart.
class Renderer : public RenderObject {
public:
    Renderer() : RenderObject(nullptr) {}
    void Update(int) override {}
    void SetActive(bool active) override { told.push_back(active ? 1 : 0); }
    void CreateInstance() override {}
    void ReleaseInstance() override {}
    std::vector<uint32_t> told;
};

// A flight whose formation puts slot s at (10 s, 30 s, 0) units.
class SlotFlight : public worldtest::TestFlight {
public:
    SlotFlight() : worldtest::TestFlight(WOGroup::kFlight, 1, 0) {}
    ::Formation* Formation() override { return &formation; }
    ::Formation formation;
};

// Objects are built in raw storage that the fixture owns, so their destructors are run by hand in
// TearDown and the memory goes later, with the fixture's own members.
class PlacementTest : public wotest::World {
protected:
    void SetUp() override {
        Start(Types(), wotest::ObjectTypes());
        BuildRandomTables();
        // One zeroed block holds the table header and, straight after it, its single record. The
        // slots' third coordinate is never written and stays 0 because of the zeroing.
        block_ = static_cast<char*>(platform::LowAllocZeroed(sizeof(FormationTable) + sizeof(FormationType)));
        auto* table = reinterpret_cast<FormationTable*>(block_);
        table->first.set(reinterpret_cast<FormationType*>(block_ + sizeof(FormationTable)));
        table->count = 1;
        FormationType* type = table->Record(0);
        type->inUse = 1;
        // Slot 0 is the leader's own place, slot 1 is (10, 30) and slot 2 is (20, 60). The
        // expected positions in the tests below come from these.
        for (int s = 0; s < kFormationSlots; ++s) {
            type->slots[s][0] = 10.0f * s;
            type->slots[s][1] = 30.0f * s;
        }
        // Setup runs once the slots are filled in, and the global list is built from the finished
        // table.
        type->Setup();
        g_FormationTypeList.Build(*table);
        SetTerrainHeights(&terrain);
    }
    void TearDown() override {
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
        // The flight has let go of its members by now, so it holds no pointer to an object that is
        // being destroyed.
        for (WorldObject* object : made_) object->~WorldObject();
        SetTerrainHeights(nullptr);
        g_FormationTypeList.Clear();
        // The global list was built from this block, so it is cleared before the block is freed.
        platform::LowFree(block_);
        Stop();
    }

    // Calls the factory twice: without memory it returns null and only reports the size, then it
    // builds the object in the storage given. The reported size must equal that of T, which guards
    // both the buffer and the cast. A null init is passed through unchanged.
    template <class T, class Init>
    T* Make(WorldObject* (*factory)(uint16_t, int*, void*, void*, void*, WOInit*), uint16_t type, Init* init,
            bool player = false) {
        int size = 0;
        EXPECT_EQ(factory(type, &size, nullptr, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(size, int(sizeof(T)));
        // The division rounds down and the extra element makes up for it: with 16-byte elements, a
        // 100-byte object gets 7 of them, or 112 bytes. The element type gives the alignment that
        // any ordinary class needs.
        memory_.emplace_back(new std::max_align_t[sizeof(T) / sizeof(std::max_align_t) + 1]);
        if (init) {
            init->SetType(type);
            // The last part of the id is the number of objects made so far, so objects made from
            // the same init still get different ids.
            init->id.Set(1, 2, 7, int(made_.size()));
            // Written on each call, so an init reused after making a player does not carry the
            // flag over to the next object.
            init->flags.SetState(WOFlags::kPlayer, player);
        }
        auto* object = static_cast<T*>(factory(type, nullptr, memory_.back().get(), nullptr, &renderer, init));
        made_.push_back(object);
        return object;
    }
    // The init only names the group; joining it is a separate step done here. The order of calls
    // sets the order of members, and tests with a leader make it first.
    NonPlayerAircraft* Aircraft(const WOPosition& at, WOGroup* group, bool player = false) {
        FlightMemberInit init;
        init.position = at;
        init.group = group;
        NonPlayerAircraft* aircraft = Make<NonPlayerAircraft>(&Create_NonPlayerAircraft, kFighter, &init, player);
        if (group) group->AddMember(aircraft);
        // No drift unless a test wants it.
        aircraft->Jitter() = FormationJitter();
        return aircraft;
    }
    // Row 0 of the orientation matrix is the object's forward axis in world space.
    static Vectort<float> Forward(const WorldObject& object) {
        Mat3x3 m;
        return object.GetOrientation(m).Row(0);
    }

    combattest::Services services;
    Renderer renderer;
    SlotFlight flight;
    worldtest::FlatTerrain terrain{42};
    vextest::LogCapture log;

private:
    char* block_ = nullptr;
    std::vector<std::unique_ptr<std::max_align_t[]>> memory_;
    // In order of creation. These pointers own nothing; the storage belongs to memory_.
    std::vector<WorldObject*> made_;
};

// A fixed-point unit has 256 raw steps, each about 0.0039. The tolerance of 0.002 allows for
// rounding to the nearest step but not for being a whole step out.
void ExpectNear(const Vectort<float>& v, float x, float y, float z, const char* what = "") {
    EXPECT_NEAR(v.x, x, 2e-3f) << what;
    EXPECT_NEAR(v.y, y, 2e-3f) << what;
    EXPECT_NEAR(v.z, z, 2e-3f) << what;
}

void ExpectAt(const WOPosition& p, float x, float y, float z, const char* what = "") {
    ExpectNear(p.ToFloat(), x, y, z, what);
}

TEST_F(PlacementTest, AMemberRecordGivesGroupParkingAndAnUpsideDownFrameAtRest) {
    FlightMemberInit init;
    init.position = At(100, 200, 300);
    init.group = &flight;
    init.parkId = ParkID::FromValue(0x1234);
    // Made directly rather than through Aircraft(), which would clear the drift checked below.
    NonPlayerAircraft* aircraft = Make<NonPlayerAircraft>(&Create_NonPlayerAircraft, kFighter, &init);
    EXPECT_EQ(aircraft->Group(), &flight);
    EXPECT_EQ(aircraft->Park(), ParkID::FromValue(0x1234));
    EXPECT_EQ(aircraft->Position(), At(100, 200, 300));
    EXPECT_EQ(aircraft->Speed(), 0.0f);
    Mat3x3 m;
    aircraft->GetOrientation(m);
    ExpectNear(m.Row(1), 0, -1, 0, "y flipped");
    ExpectNear(m.Row(2), 0, 0, -1, "z flipped");
    EXPECT_TRUE(aircraft->GearDown());
    EXPECT_FLOAT_EQ(aircraft->GroundClearance(), 3.0f) << "half the height and the wheels";
    aircraft->SetGearDown(false);
    EXPECT_FLOAT_EQ(aircraft->GroundClearance(), 2.5f);

    // The drift starts still and slow in any direction.
    const Vectort<float> drift = aircraft->Jitter().velocity.ToFloat();
    EXPECT_EQ(aircraft->Jitter().offset, Vectort<Fint>());
    // The speed is compared loosely because each component is rounded to steps of 1/256, a
    // noticeable part of 0.05.
    EXPECT_NEAR(drift.Length(), 0.05f, 0.01f);

    PlayerAircraft* player = Make<PlayerAircraft>(&Create_PlayerAircraft, kFighter, &init, true);
    EXPECT_NE(dynamic_cast<PlayerWeaponLoad*>(player->GetWeaponLoad()), nullptr);
    EXPECT_EQ(player->Stores(), player->GetWeaponLoad());
}

// The record's own loadout comes first, then the one for the flight's mission. An aircraft flagged
// as the player's skips the mission's loadout. The flag decides this, not the class, as the two
// PlayerAircraft show.
TEST_F(PlacementTest, StoresComeFromTheRecordsOwnLoadoutElseFromTheFlightsMission) {
    Campaign::Create();
    loadouts::TypeLoadouts standard;
    standard.type = kFighter;
    standard.stores[3] = {kTank, 500, {}};  // accessor 4: built-in store 0
    // Both compositions hold kFrigate but with counts of 4 and 1, so the count tells which one was
    // picked.
    standard.compositions = {loadfix::C(7, 1, {loadfix::E(kFrigate, 4)}),
                             loadfix::C(0, 2, {loadfix::E(kFrigate, 1), loadfix::E(kFighter, 2)})};
    loadfix::Records records({standard});
    records.Install();
    CustomLoadoutComposition custom;
    custom.AppendEntry(kFighter, 3);
    custom.SetNumWeaponTypes(1);

    worldtest::TestFlight strike(WOGroup::kFlight, 1, 1, 7);
    FlightMemberInit init;
    init.group = &strike;
    const WeaponLoad* fromMission = Make<NonPlayerAircraft>(&Create_NonPlayerAircraft, kFighter, &init)->Stores();
    init.customLoadout = &custom;
    const WeaponLoad* fromRecord = Make<NonPlayerAircraft>(&Create_NonPlayerAircraft, kFighter, &init)->Stores();
    // Cleared so that the two aircraft made next have no loadout of their own to fall back on.
    init.customLoadout = nullptr;
    const WeaponLoad* player = Make<PlayerAircraft>(&Create_PlayerAircraft, kFighter, &init, true)->Stores();
    // The player's type in an AI flight: its pilot carries the mission's
    // stores all the same.
    const WeaponLoad* aiOfPlayerType = Make<PlayerAircraft>(&Create_PlayerAircraft, kFighter, &init)->Stores();

    EXPECT_EQ(fromMission->StoreTypeAt(0), kTank);
    // The six built-in stores take indices 0 to 5, so 6 is the first one that comes from a
    // loadout.
    EXPECT_EQ(fromMission->StoreTypeAt(6), kFrigate) << "the strike mission's loadout";
    EXPECT_EQ(fromMission->Count(6), 4);
    EXPECT_EQ(fromRecord->StoreTypeAt(6), kFighter) << "the record's own loadout";
    EXPECT_EQ(fromRecord->Count(6), 3);
    EXPECT_EQ(player->StoreCount(), 6) << "the player's record named none: the built-in stores only";
    EXPECT_EQ(aiOfPlayerType->StoreTypeAt(6), kFrigate) << "an AI pilot of the player's type";
    EXPECT_EQ(aiOfPlayerType->Count(6), 4);
    Campaign::Destroy();
}

TEST_F(PlacementTest, ALevelSlotTurnsWithTheLeadersHeadingOnly) {
    NonPlayerAircraft* leader = Aircraft(At(1000, 1000, 500), &flight);
    NonPlayerAircraft* wingman = Aircraft(At(0, 0, 0), &flight);
    // AuxA holds the speed, which the wingman takes over when it is placed.
    leader->Orient()->SetAuxA(120.0f);
    wingman->PlaceInFormation(1, false);
    ExpectAt(wingman->Position(), 1010, 1030, 500, "heading 0");
    EXPECT_EQ(wingman->Speed(), 120.0f);

    // Facing +y (a quarter turn left) and climbing: the slot turns with the
    // heading and stays level.
    leader->SetPose(leader->Position(), {0.0f, 1.0f, 0.5f}, 120.0f, true);
    wingman->PlaceInFormation(1, false);
    // A quarter turn left takes the slot (x, y) to (-y, x), so (10, 30) becomes (-30, 10). The
    // leader's climb does not change the height.
    ExpectAt(wingman->Position(), 1000 - 30, 1000 + 10, 500, "heading -pi/2");
    ExpectNear(Forward(*wingman), Forward(*leader).x, Forward(*leader).y, Forward(*leader).z, "the leader's frame");

    // With true the slot goes through the leader's whole frame, pitch included. The look (0, 1,
    // 0.5) has length 1.118, so its forward axis rises 0.447 per unit, and 10 units forward shift
    // the height by 4.47.
    wingman->PlaceInFormation(1, true);
    WOPosition inFrame;
    leader->Orient()->LocalToWorld(inFrame, {Fint(10.0f), Fint(30.0f), Fint()});
    EXPECT_EQ(wingman->Position(), inFrame);
    EXPECT_NEAR(std::fabs(wingman->Position().z.Float() - 500.0f), 4.47f, 0.05f) << "the climbing frame lifts the slot";
}

TEST_F(PlacementTest, TheDriftIsAddedThenTakesOneStep) {
    Aircraft(At(1000, 1000, 500), &flight);
    NonPlayerAircraft* wingman = Aircraft(At(0, 0, 0), &flight);
    // At 256 raw steps to the unit, 64 is 0.25 and -32 is -0.125.
    wingman->Jitter().velocity = {Fint::FromRaw(64), Fint(), Fint::FromRaw(-32)};
    wingman->PlaceInFormation(0, false);
    ExpectAt(wingman->Position(), 1000, 1000, 500, "the first place has no drift yet");
    wingman->PlaceInFormation(0, false);
    ExpectAt(wingman->Position(), 1000.25f, 1000, 499.875f);
}

TEST_F(PlacementTest, WithoutAGroupThereIsNoSlot) {
    NonPlayerAircraft* loner = Aircraft(At(0, 0, 0), nullptr);
    // Runs in a child process, so the abort does not end the test program.
    EXPECT_DEATH(loner->PlaceInFormation(1, false), "Combatant not a member of any group");
}

TEST_F(PlacementTest, AJoinHalvesTheWayLeftByTheStepAndEndsOnTheSlot) {
    NonPlayerAircraft* leader = Aircraft(At(1000, 1000, 500), &flight);
    leader->Orient()->SetAuxA(100.0f);
    NonPlayerAircraft* wingman = Aircraft(At(1110, 1030, 500), &flight);  // 100 units behind slot 1
    wingman->SetApproachDistance(-1.0f);
    wingman->MoveToFormation(1, false, 0.5f);
    // The gap of 100 units is measured from the positions, not taken from the -1 stored before.
    // Half of it is the closing speed, 50, and a step of 0.5 covers 25, which leaves 75.
    EXPECT_FLOAT_EQ(wingman->ApproachDistance(), 75.0f);
    ExpectAt(wingman->Position(), 1085, 1030, 500);
    EXPECT_FLOAT_EQ(wingman->Speed(), 150.0f) << "the leader's speed and half the way";
    EXPECT_TRUE(services.completions.empty());

    // Starts at 1 for the call made above. The limit of 100 stops the loop if the join never
    // completes.
    int calls = 1;
    while (services.completions.empty() && calls < 100) {
        wingman->MoveToFormation(1, false, 0.5f);
        ++calls;
    }
    // 100 x 0.75^n falls below 1 after 17 steps; the next puts it on.
    EXPECT_EQ(calls, 18);
    // About 1.002 units are left after 16 calls and 0.75 after 17, so it is the 18th that snaps to
    // the slot, takes the leader's plain speed and reports completion.
    ExpectAt(wingman->Position(), 1010, 1030, 500);
    EXPECT_EQ(wingman->Speed(), 100.0f);
    EXPECT_EQ(services.maneuvers, (std::vector<std::pair<WorldObject*, int>>{{wingman, AirObject::kInFormation}}));
    EXPECT_EQ(services.completions, std::vector<WOGroup*>{&flight});

    // A step of 2 covers the whole way at once; the player flies itself.
    NonPlayerAircraft* player = Aircraft(At(1500, 1500, 500), &flight, true);
    // Half the way times a step of 2 is the whole way. The player's join is reported as complete,
    // but no manoeuvre is set for it, so that list stays at one entry.
    player->MoveToFormation(2, false, 2.0f);
    ExpectAt(player->Position(), 1020, 1060, 500);
    EXPECT_EQ(services.maneuvers.size(), 1u);
    EXPECT_EQ(services.completions.size(), 2u);
}

TEST_F(PlacementTest, AtParkingTheAircraftStandsOnItsWheelsFacingAlongThePlace) {
    NonPlayerAircraft* aircraft = Aircraft(At(0, 0, 0), &flight);
    aircraft->SetPark(ParkID::FromValue(0x40000123));
    aircraft->Orient()->SetAuxA(50.0f);
    aircraft->PlaceAtParking();
    // With no place to be had, the call leaves the position alone and does not reach the renderer.
    EXPECT_EQ(aircraft->Position(), At(0, 0, 0)) << "no traffic control serves the place";
    EXPECT_TRUE(renderer.told.empty());

    services.hasPlace = true;
    services.place = At(500, 600, 10);
    services.placeDirection = {0.0f, -1.0f, 0.0f};
    aircraft->PlaceAtParking();
    EXPECT_EQ(services.askedPark, ParkID::FromValue(0x40000123));
    EXPECT_EQ(services.askedSide, 2);
    // The place is at height 10 and the clearance with the wheels down is 3, giving 13.
    ExpectAt(aircraft->Position(), 500, 600, 13, "raised by the clearance");
    EXPECT_EQ(aircraft->Speed(), 0.0f);
    ExpectNear(Forward(*aircraft), 0, -1, 0);
    EXPECT_EQ(renderer.told, std::vector<uint32_t>{1});
    // The two parking ids differ only in bit 0x40000000: with it the renderer is switched on,
    // without it off.
    aircraft->SetPark(ParkID::FromValue(0x123));
    aircraft->PlaceAtParking();
    EXPECT_EQ(renderer.told, (std::vector<uint32_t>{1, 0}));
}

TEST_F(PlacementTest, APoseTurnsTowardsTheLookAndPitchesOnlyWhenAsked) {
    NonPlayerAircraft* aircraft = Aircraft(At(0, 0, 0), &flight);
    // The look need not have unit length. Without pitch its z is dropped, so (1, 0, -1) faces (1,
    // 0, 0); with pitch it is normalised to 0.70711 on both axes.
    aircraft->SetPose(At(5, 6, 7), {1.0f, 0.0f, -1.0f}, 80.0f, false);
    ExpectNear(Forward(*aircraft), 1, 0, 0);
    EXPECT_EQ(aircraft->Position(), At(5, 6, 7));
    EXPECT_EQ(aircraft->Speed(), 80.0f);
    aircraft->SetPose(At(5, 6, 7), {1.0f, 0.0f, -1.0f}, 80.0f, true);
    ExpectNear(Forward(*aircraft), 0.70711f, 0, -0.70711f);
    aircraft->SetPose(At(5, 6, 7), {-1.0f, 1.0f, 0.0f}, 80.0f, true);
    ExpectNear(Forward(*aircraft), -0.70711f, 0.70711f, 0);
    aircraft->TurnOver();
    // The forward axis is back at (1, 0, 0) whatever the heading was before, here 135 degrees away
    // from it.
    ExpectNear(Forward(*aircraft), 1, 0, 0);
}

TEST_F(PlacementTest, AScatteredWreckLandsTwoToSevenThousandUnitsAwayOnEachAxis) {
    NonPlayerAircraft* aircraft = Aircraft(At(0, 0, 0), &flight);
    bool sides[2][2] = {};
    for (int i = 0; i < 40; ++i) {
        // Put back on each pass because the scatter is measured from where the aircraft stands.
        aircraft->Position() = At(10000, 20000, 300);
        aircraft->ScatterPosition();
        const float dx = aircraft->Position().x.Float() - 10000, dy = aircraft->Position().y.Float() - 20000;
        for (float d : {dx, dy}) {
            EXPECT_GE(std::fabs(d), 2000.0f);
            EXPECT_LE(std::fabs(d), 6999.0f);
        }
        // The comparison is the index: 0 for a negative shift, 1 for a positive one. A shift of
        // zero cannot blur the two, as the smallest allowed is 2000.
        sides[0][dx > 0] = sides[1][dy > 0] = true;
        EXPECT_EQ(aircraft->Position().z, Fint(300.0f));
    }
    EXPECT_TRUE(sides[0][0] && sides[0][1] && sides[1][0] && sides[1][1]) << "either way on both axes";
}

TEST_F(PlacementTest, AGroundUnitStandsOnTheTerrainInItsFormation) {
    PlacedInit init;
    init.position = At(1000, 1000, 900);
    init.group = &flight;
    GroundForce* leader = Make<GroundForce>(&Create_GroundForce, kTank, &init);
    EXPECT_EQ(leader->Group(), &flight);
    // The height of 900 in the init is replaced by the flat terrain's 42 as soon as the unit is
    // made.
    ExpectAt(leader->Position(), 1000, 1000, 42);
    GroundForce* member = Make<GroundForce>(&Create_GroundForce, kTank, &init);
    flight.AddMember(leader);
    flight.AddMember(member);
    member->PlaceInFormation(1, 0.0f);
    ExpectAt(member->Position(), 1010, 1030, 42);
    member->PlaceInFormation(1, static_cast<float>(kPi / 2));
    // A positive heading turns to the right, taking (x, y) to (y, -x): (10, 30) becomes (30, -10),
    // hence 1030 and 990.
    ExpectAt(member->Position(), 1030, 990, 42, "the pattern turned with the heading");
    EXPECT_FLOAT_EQ(member->Orient()->Heading(), static_cast<float>(kPi / 2));
}

TEST_F(PlacementTest, SuppressionReachesTheControllerOfALocalUnitOnly) {
    PlacedInit init;
    GroundForce* here = Make<GroundForce>(&Create_GroundForce, kTank, &init);
    GroundForce* there = Make<GroundForce>(&Create_GroundForce, kTank, &init);
    // Units are local when made, so the flag has to be cleared for the second one. Both count the
    // suppression, but only the local one passes it on.
    there->Flags().SetState(WOFlags::kLocal, false);
    here->Suppress();
    there->Suppress();
    EXPECT_EQ(here->Suppressed(), 1);
    EXPECT_EQ(there->Suppressed(), 1);
    EXPECT_EQ(services.suppressed, std::vector<WorldObject*>{here});
}

TEST_F(PlacementTest, AShipsFrameTakesPointsOutAndBack) {
    PlacedInit init;
    init.position = At(3000, 4000, 0);
    Ship* ship = Make<Ship>(&Create_Ship, kFrigate, &init);
    ship->SetPose(ship->Position(), {0.6f, 0.8f, 0.0f}, 12.0f, false);
    const Vectort<Fint> local{Fint(100.0f), Fint(20.0f), Fint(-5.0f)};
    const WOPosition world = ship->LocalToWorld(local);
    // The forward axis is (0.6, 0.8, 0) and the flipped y axis (0.8, -0.6, 0). 100 forward gives
    // (60, 80), 20 along y gives (16, -12), and the flipped z turns -5 into 5.
    ExpectAt(world, 3000 + 60 + 16, 4000 + 80 - 12, 5, "forward along the look, y and z flipped");
    const Vectort<Fint> back = ship->WorldToLocal(world);
    ExpectNear(back.ToFloat(), 100, 20, -5);
    EXPECT_NE(ship->GetWeaponLoad(), nullptr);
    // Nothing is checked afterwards; the call passes by returning.
    ship->NotifyCarrierControl(1, 2);  // no carrier control: nothing to tell
}

}  // namespace
