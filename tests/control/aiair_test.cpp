// The AI aircraft's record and states: the skill table, radio commands,
// evasion holding requests, the fire decision's limits, the ceiling and
// terrain checks, and the bomb's fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "tests/campaign/loadfix.h"
#include "platform/random.h"
#include "shell/belowterr.h"
#include "shell/weapprop.h"
#include "tests/control/aitest.h"
#include "tests/control/fighter.h"
#include "tests/support/testsupport.h"
#include "tests/world/combattest.h"
#include "tests/world/flatland.h"
#include "world/atc.h"
#include "world/weapon.h"

namespace {

using aitest::AITest;

struct SkillCase {
    int level;
    AIAircraft::Skill row;
};

class SkillTest : public AITest, public testing::WithParamInterface<SkillCase> {};

TEST_P(SkillTest, LevelGivesItsRowAndTheFlightModelFactor) {
    AIAircraft* ai = Make(0, 0, 3000, 200, nullptr, GetParam().level);
    const AIAircraft::Skill& s = ai->SkillValues();
    const AIAircraft::Skill& want = GetParam().row;
    EXPECT_FLOAT_EQ(s.performanceFactor, want.performanceFactor);
    EXPECT_FLOAT_EQ(s.fireDelay, want.fireDelay);
    EXPECT_FLOAT_EQ(s.countermeasures, want.countermeasures);
    EXPECT_FLOAT_EQ(s.aimCone, want.aimCone);
    EXPECT_FLOAT_EQ(s.aggression, want.aggression);
    EXPECT_FLOAT_EQ(s.aspectThreshold, want.aspectThreshold);
    EXPECT_FLOAT_EQ(s.envelope, want.envelope);
    EXPECT_EQ(s.shotLimit, want.shotLimit);
    EXPECT_FLOAT_EQ(s.bombingTolerance, want.bombingTolerance);
    EXPECT_FLOAT_EQ(ai->Dispenser().DecoyProbability(), want.countermeasures);
    // The autopilot's upper limit comes from the ceiling and the factor.
    EXPECT_FLOAT_EQ(ai->Pilot().UpperLimit(), aitest::kCeiling - 2000.0f / want.performanceFactor);
}

INSTANTIATE_TEST_SUITE_P(Rows, SkillTest,
                         testing::Values(SkillCase{0, {0.5f, 100, 0, 0, 0, 1.0f, 0, 0, 0.4f}},
                                         SkillCase{1, {0.6f, 3, 0.3f, 1.0f, 0.1f, 0.707f, 1.0f, 1, 0.5f}},
                                         SkillCase{3, {0.8f, 1, 0.5f, 0.5f, 0.5f, 0, 0.75f, 3, 0.7f}},
                                         SkillCase{5, {1.0f, 0, 0.9f, 0.1f, 0.85f, 0.707f, 0.5f, 4, 0.9f}}));

// At the table's edge: 5 is its last row, 6 the first level past it.
TEST_F(AITest, TheLastSkillRowStandsAndTheNextLevelIsClampedToIt) {
    vextest::LogCapture log;
    AIAircraft* top = Make(0, 0, 3000, 200, nullptr, 5);
    EXPECT_FALSE(log.Has("WARNING: skill level")) << log.All();
    AIAircraft* past = Make(0, 0, 3000, 200, nullptr, 6);
    EXPECT_TRUE(log.Has("WARNING: skill level 6")) << log.All();
    for (const AIAircraft* ai : {top, past}) {
        EXPECT_EQ(ai->SkillValues().shotLimit, 4);
        EXPECT_FLOAT_EQ(ai->SkillValues().aggression, 0.85f);
        EXPECT_FLOAT_EQ(ai->SkillValues().aimCone, 0.1f);
    }
}

TEST_F(AITest, SkillOutsideTheTableIsClampedWithAWarning) {
    vextest::LogCapture log;
    AIAircraft* ai = Make(0, 0, 3000, 200, nullptr, 9);
    EXPECT_TRUE(log.Has("WARNING: skill level 9")) << log.All();
    EXPECT_EQ(ai->SkillValues().shotLimit, 4);
    EXPECT_FLOAT_EQ(ai->SkillValues().aggression, 0.85f);
}

TEST_F(AITest, StartsWaitingOnTheGroundWithItsDispenserLoaded) {
    AIAircraft* ai = Make(0, 0, 3000);
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_WAITING_ON_GROUP);
    EXPECT_EQ(ai->Kind(), kControlAI);
    EXPECT_GT(ai->Dispenser().StepCount(), 0);
    EXPECT_FALSE(ai->RadioSilent());
}

struct RadioCase {
    int state;
    int message;
    int said;
    int after;
};

class RadioTest : public AITest, public testing::WithParamInterface<RadioCase> {};

TEST_P(RadioTest, CommandAnswersAndState) {
    AIAircraft* ai = Make(0, 0, 3000);
    ai->SetManeuverState(GetParam().state);
    ai->ReceiveRadioCall(nullptr, GetParam().message, -1.0f);
    EXPECT_EQ(ai->LastSaid(), GetParam().said);
    EXPECT_EQ(ai->ManeuverState(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadioTest,
    testing::Values(
        // Taxiing, any command but silence and status is unable.
        RadioCase{AIAircraft::STATE_TAXI_TO_RUNWAY, 24610, 24704, AIAircraft::STATE_TAXI_TO_RUNWAY},
        RadioCase{AIAircraft::STATE_TAKING_OFF, 24606, 24704, AIAircraft::STATE_TAKING_OFF},
        RadioCase{AIAircraft::STATE_ON_GROUND, 24612, 24726, AIAircraft::STATE_ON_GROUND},
        // The tower's clearances are not commands to refuse.
        RadioCase{AIAircraft::STATE_TAXI_TO_RUNWAY, ATC::kTaxiCall, 0, AIAircraft::STATE_TAXI_TO_RUNWAY},
        RadioCase{AIAircraft::STATE_TAXI_TO_RUNWAY, ATC::kTakeoffCall, 0, AIAircraft::STATE_TAXI_TO_RUNWAY},
        RadioCase{AIAircraft::STATE_TAKING_OFF, ATC::kTakeoffCall, 0, AIAircraft::STATE_TAKING_OFF},
        // In the air 24610 lands.
        RadioCase{AIAircraft::STATE_CAP, 24610, 24724, AIAircraft::STATE_LANDING},
        RadioCase{AIAircraft::STATE_DONE, 24610, 24704, AIAircraft::STATE_DONE},
        RadioCase{AIAircraft::STATE_ON_LEAD, 24611, 24717, AIAircraft::STATE_ON_LEAD},
        RadioCase{AIAircraft::STATE_CAP, 24612, 24726, AIAircraft::STATE_CAP},
        RadioCase{AIAircraft::STATE_CAP, 24706, 24706, AIAircraft::STATE_CAP},
        // An attack without a target.
        RadioCase{AIAircraft::STATE_CAP, 24606, 24713, AIAircraft::STATE_CAP}));

TEST_F(AITest, SilenceIsAcknowledgedBeforeAndAfter) {
    AIAircraft* ai = Make(0, 0, 3000);
    ai->ReceiveRadioCall(nullptr, 24608, -1.0f);
    EXPECT_TRUE(ai->RadioSilent());
    EXPECT_EQ(ai->LastSaid(), 24595);
    ai->ReceiveRadioCall(nullptr, 24609, -1.0f);
    EXPECT_FALSE(ai->RadioSilent());
}

TEST_F(AITest, RequestDuringEvasionWaitsForTheEndOfIt) {
    AIAircraft* ai = Make(0, 0, 3000);
    ai->SetManeuverState(AIAircraft::STATE_CAP);
    ai->SetManeuverState(AIAircraft::STATE_EVADE);
    ai->SetManeuverState(AIAircraft::STATE_RUN_AIRSHOW);
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_EVADE);
    EXPECT_EQ(ai->ResumeState(), AIAircraft::STATE_RUN_AIRSHOW);
    ai->SetManeuverState(AIAircraft::STATE_EVADE);
    EXPECT_EQ(ai->ResumeState(), AIAircraft::STATE_RUN_AIRSHOW);
    ai->EndEvade();
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_RUN_AIRSHOW);
}

TEST_F(AITest, EvasionFromOnLeadReturnsOnlyAtTheNextEnd) {
    AIAircraft* ai = Make(0, 0, 3000);
    ai->SetManeuverState(AIAircraft::STATE_EVADE);
    ai->SetManeuverState(AIAircraft::STATE_ON_LEAD);
    ai->EndEvade();
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_EVADE);
    EXPECT_EQ(ai->ResumeState(), AIAircraft::STATE_RETURN);
    ai->EndEvade();
    // Alone, a returning aircraft leads itself back along its route.
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_FOLLOW_WAYPOINTS);
}

TEST_F(AITest, WingmanOrderedHomeFollowsItsLeader) {
    AIAircraft* lead = Make(0, 0, 3000, 200, &flight);
    AIAircraft* wing = Make(-100, -100, 3000, 200, &flight);
    wing->SetManeuverState(AIAircraft::STATE_RETURN);
    EXPECT_EQ(wing->ManeuverState(), AIAircraft::STATE_RETURN_IN_PROCESS);
    EXPECT_EQ(wing->Steering().Target(), lead->OwnerObject());
    const int before = flight.CompletionCount();
    lead->SetManeuverState(AIAircraft::STATE_RETURN);
    EXPECT_EQ(lead->ManeuverState(), AIAircraft::STATE_FOLLOW_WAYPOINTS);
    EXPECT_EQ(flight.CompletionCount(), before + 1);
}

TEST_F(AITest, OnlyTheLeadsGivenUpAttackEndsTheFlightsTask) {
    AIAircraft* lead = Make(0, 0, 3000, 200, &flight);
    AIAircraft* wing = Make(-100, -100, 3000, 200, &flight);
    // No opposition: neither finds a target and each goes home.
    wing->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
    EXPECT_EQ(wing->ManeuverState(), AIAircraft::STATE_RETURN_IN_PROCESS);
    EXPECT_EQ(flight.CompletionCount(), 0);
    lead->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
    EXPECT_EQ(lead->ManeuverState(), AIAircraft::STATE_FOLLOW_WAYPOINTS);
    EXPECT_GT(flight.CompletionCount(), 0);
}

TEST_F(AITest, SkillZeroPilotBreaksOffWithoutFiring) {
    AIAircraft* ai = Make(0, 0, 3000, 200, &flight, 0);
    AIAircraft* enemy = Make(2000, 0, 3000, 200);
    ai->Attack().Follow(enemy->OwnerObject(), false);
    ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
    ASSERT_EQ(ai->ManeuverState(), AIAircraft::STATE_DOGFIGHT);
    for (int i = 0; i < 20 && ai->ManeuverState() == AIAircraft::STATE_DOGFIGHT; ++i) Frame(ai);
    EXPECT_EQ(ai->ShotsFired(), 0);
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_BUG_OUT);
}

TEST_F(AITest, IncomingWeaponIgnoredOnTheGround) {
    AIAircraft* ai = Make(0, 0, 0);
    ai->SetManeuverState(AIAircraft::STATE_ON_GROUND);
    AIAircraft* other = Make(3000, 0, 3000);
    ai->WeaponApproaching(other->OwnerObject(), 0);
    EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_ON_GROUND);
}

TEST_F(AITest, AboveOneAndAQuarterCeilingsTheAircraftIsKilled) {
    AIAircraft* high = Make(0, 0, 1.26f * aitest::kCeiling);
    AIAircraft* low = Make(0, 0, 1.24f * aitest::kCeiling);
    for (AIAircraft* ai : {high, low}) ai->SetManeuverState(AIAircraft::STATE_CAP);
    Frame(high);
    EXPECT_EQ(manager->QueuedKillCount(), 1);
    Frame(low);
    EXPECT_EQ(manager->QueuedKillCount(), 1);
}

TEST_F(AITest, BelowTheTerrainTheAircraftIsPutOnIt) {
    worldtest::FlatTerrain terrain(42);
    SetTerrainHeights(&terrain);
    AIAircraft* ai = Make(0, 0, 10);
    ai->SetManeuverState(AIAircraft::STATE_CAP);
    ai->OwnerObject()->Orient()->SetAuxA(0);
    Frame(ai);
    EXPECT_NEAR(ai->OwnerObject()->Position().z.Float(), 42.0f, 0.01f);
    SetTerrainHeights(nullptr);
}

TEST_F(AITest, OnAMovingDeckTheAircraftAndItsFixedPointRideAlong) {
    AIAircraft* ai = Make(40, 0, 10);
    ai->Steering().SetPosition(WOPosition(Vectort<Fint>{Fint(100.0), Fint(0.0), Fint(10.0)}));
    WOPosition oldOrigin, newOrigin(Vectort<Fint>{Fint(25.0), Fint(0.0), Fint(0.0)});
    WOMatrixOrient oldFrame(&oldOrigin), newFrame(&newOrigin);
    oldFrame.SetMatrix(aitest::LevelNorth());
    Mat3x3 turned = aitest::LevelNorth();
    turned.PreRotateZ(0.3);
    newFrame.SetMatrix(turned);

    ai->TransferFrame(&oldFrame, &newFrame, 0.0f, 0.0f, 0.3f);
    const Vectort<float> ahead = turned.Row(0);
    const WOPosition& at = ai->OwnerObject()->Position();
    EXPECT_NEAR(at.x.Double(), 25.0 + 40.0 * ahead.x, 0.02);
    EXPECT_NEAR(at.y.Double(), 40.0 * ahead.y, 0.02);
    EXPECT_NEAR(at.z.Double(), 10.0, 0.02);
    const WOPosition& point = ai->Steering().Point();
    EXPECT_EQ(ai->Steering().Mode(), TargetSystem::kFixedPoint);
    EXPECT_NEAR(point.x.Double(), 25.0 + 100.0 * ahead.x, 0.02);
    EXPECT_NEAR(point.y.Double(), 100.0 * ahead.y, 0.02);
    Mat3x3 m;
    ai->OwnerObject()->GetOrientation(m);
    EXPECT_NEAR(m.Row(0).y, ahead.y, 1e-4);  // the nose turned with the deck

    // A steering system that follows an object keeps following it.
    AIAircraft* leader = Make(500, 0, 10);
    ai->Steering().Follow(leader->OwnerObject(), false);
    ai->TransferFrame(&oldFrame, &newFrame, 0.0f, 0.0f, 0.3f);
    EXPECT_EQ(ai->Steering().Mode(), TargetSystem::kObject);
}

TEST(BombImpactPointTest, DropFromLevelFlightFallsTheTimeOfTheHeight) {
    WOPosition impact;
    float t = 0, range = 0;
    const WOPosition release{Fint(0.0f), Fint(0.0f), Fint(490.0f)}, ground{Fint(100.0f), Fint(0.0f), Fint(0.0f)};
    ASSERT_TRUE(BombImpactPoint(&impact, &t, &range, release, ground, {100, 0, 0}));
    EXPECT_NEAR(t, 10.0f, 1e-3f);  // 490 = 9.8 t^2 / 2
    EXPECT_NEAR(impact.x.Float(), 1000.0f, 0.01f);
    EXPECT_NEAR(range, 1000.0f, 0.01f);
    EXPECT_EQ(impact.z.Raw(), ground.z.Raw());
}

TEST(BombImpactPointTest, NoImpactWhenTheBombNeverComesDownThere) {
    WOPosition impact;
    float t = -1, range = -1;
    // Below the target height and climbing too slowly: no real root.
    const WOPosition release{Fint(0.0f), Fint(0.0f), Fint(0.0f)}, ground{Fint(0.0f), Fint(0.0f), Fint(500.0f)};
    EXPECT_FALSE(BombImpactPoint(&impact, &t, &range, release, ground, {100, 0, 10}));
    EXPECT_FALSE(std::isnan(t));
}

// An AI fighter with four air-to-air missiles (500-10000 units, a seeker of
// 30 degrees) whose launches the services record.
class ArmedTest : public AITest {
protected:
    static constexpr uint16_t kMissile = 95;
    static constexpr uint16_t kBomb = 96;
    static constexpr uint16_t kGun = 97;
    // The player's own type, which AI flights fly too: the database makes
    // it a player aircraft whoever flies it.
    static constexpr uint16_t kPlayersType = 98;

    void AddTypes(objprop::Database& properties, wodtable::Table& types) override {
        // Launched missiles are real weapons once the services have a database.
        types.Add({kMissile, {"Create_Weapon", "", "", "", "", "", ""}});
        objprop::Record& r = properties.Add(10, kMissile);
        r.SetNames("missile");
        r.SetClass(WOFlags::kWeapon, Weapon::kMissile, 1, false);
        r.Set(WeaponProperty::kMinimumRange, 500.0f);
        r.Set(WeaponProperty::kMaximumRange, 10000.0f);
        r.Set(WeaponProperty::kPrimaryMasks, EngageMask{WOFlags::kAircraft, 255, 7, 0});
        r.Set(WeaponProperty::FlightBlock(10) + WeaponProperty::kSeekerHalfAngle, 30.0f);
        r.Set(kAirTargetsOnlyByte, uint8_t{1});
        // Free-fall bombs; a parked aircraft stands in for their target.
        types.Add({kBomb, {"Create_Weapon", "", "", "", "", "", ""}});
        objprop::Record& b = properties.Add(9, kBomb);
        b.SetNames("bomb");
        b.SetClass(WOFlags::kWeapon, Weapon::kBomb, 0, false);
        b.Set(WeaponProperty::kPrimaryMasks, EngageMask{WOFlags::kAircraft, 255, 7, 0});
        // A cannon out to 800 that fires within 2 degrees of the nose.
        types.Add({kGun, {"Create_Weapon", "", "", "", "", "", ""}});
        objprop::Record& g = properties.Add(8, kGun);
        g.SetNames("gun");
        g.SetClass(WOFlags::kWeapon, Weapon::kBullet, 0, false);
        g.Set(WeaponProperty::kMaximumRange, 800.0f);
        g.Set(WeaponProperty::kPrimaryMasks, EngageMask{WOFlags::kAircraft, 255, 7, 0});
        g.Set(WeaponProperty::FlightBlock(8) + WeaponProperty::kSeekerHalfAngle, 2.0f);
        g.Set(kAirTargetsOnlyByte, uint8_t{1});
        types.Add({kPlayersType, {"Create_PlayerAircraft", "", "", "", "Create_AIAircraft", "", ""}});
        objprop::Record& f = properties.Add(3, kPlayersType);
        f.SetNames("strike fighter");
        f.SetClass(WOFlags::kAircraft, 1, 1, true);
        AircraftPerformance& performance = f.aircraft();
        fighter::SetPerformance(performance);
        performance.ceiling = aitest::kCeiling;
        performance.cruiseSpeed = aitest::kCruise;
        performance.dashSpeed = 500;
        performance.landingSpeed = 75;
    }
    void Arm(std::initializer_list<std::pair<uint16_t, int>> stores) {
        std::vector<loadouts::Entry> entries;
        for (const auto& [type, count] : stores) entries.push_back(loadfix::E(type, count));
        loadouts::TypeLoadouts fighter;
        fighter.type = aitest::kFighter;
        fighter.compositions = {loadfix::C(0, int(entries.size()), entries)};
        loadfix::Served::Add(fighter);
    }
    void Arm(uint16_t type, int count) {
        loadouts::TypeLoadouts fighter;
        fighter.type = aitest::kFighter;
        fighter.compositions = {loadfix::C(0, 1, {loadfix::E(type, count)})};
        loadfix::Served::Add(fighter);
    }
    void SetUp() override {
        AITest::SetUp();
        Campaign::Create();
        Arm(kMissile, 4);
    }
    void TearDown() override {
        loadfix::Served::Clear();
        Campaign::Destroy();
        AITest::TearDown();
    }
    combattest::Services services;
};

// Head-on (the target flying at it) the pilot fires only while aggressive.
TEST_F(ArmedTest, HeadOnShotOnlyWhenAggressive) {
    for (const bool aggressive : {false, true}) {
        AIAircraft* ai = Make(0, 0, 3000, 200, &flight, 5);
        AIAircraft* enemy = Make(3000, 0, 3000, 200);
        enemy->OwnerObject()->SetOrientation(Mat3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
        ai->Attack().Follow(enemy->OwnerObject(), false);
        ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
        ai->SetAggressive(aggressive);
        services.launches.clear();
        ai->Think();
        EXPECT_EQ(services.launches.size(), aggressive ? 1u : 0u) << "aggressive " << aggressive;
        EXPECT_EQ(ai->ShotsFired(), aggressive ? 1 : 0);
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
    }
}

// From behind the target the same pilot fires whatever his mood.
TEST_F(ArmedTest, ShotFromBehindNeedsNoAggression) {
    AIAircraft* ai = Make(0, 0, 3000, 200, &flight, 5);
    AIAircraft* enemy = Make(3000, 0, 3000, 200);
    ai->Attack().Follow(enemy->OwnerObject(), false);
    ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
    ai->SetAggressive(false);
    ai->Think();
    EXPECT_EQ(services.launches.size(), 1u);
}

// Against a flight whose first aircraft is still on its deck the pilots fight
// the one in the air: the draw of the parked one ends no one's fight.
TEST_F(ArmedTest, TheFlightFightsTheOppositionInTheAirPastOneOnTheGround) {
    Flight enemies;
    AIAircraft* lead = Make(0, 0, 3000, 200, &flight, 5);
    AIAircraft* wing = Make(-100, -100, 3000, 200, &flight, 5);
    AIAircraft* parked = Make(3000, 0, 0, 0, &enemies);
    AIAircraft* airborne = Make(3000, 500, 3000, 200, &enemies);
    parked->OwnerObject()->Flags().SetState(WOFlags::kOnGround, true);
    flight.SetOpposition(&enemies);
    for (AIAircraft* ai : {lead, wing}) {
        ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
        EXPECT_EQ(ai->ManeuverState(), AIAircraft::STATE_DOGFIGHT);
        EXPECT_EQ(ai->Attack().Target(), airborne->OwnerObject());
    }
    EXPECT_EQ(flight.CompletionCount(), 0);
    while (enemies.Count()) enemies.RemoveMember(enemies.Member(0));
}

// Every missile that leaves takes its round: the last one fired, the pilot
// has nothing left to shoot with.
TEST_F(ArmedTest, EachLaunchTakesItsRoundUntilTheStoreIsEmpty) {
    services.database = wod.get();
    Arm(kMissile, 2);
    AIAircraft* ai = Make(0, 0, 3000, 200, &flight, 5);
    AIAircraft* enemy = Make(3000, 0, 3000, 200);
    WeaponLoad* load = ai->OwnerObject()->GetWeaponLoad();
    ASSERT_NE(load, nullptr);
    for (int shot = 1; shot <= 3; ++shot) {
        ai->Attack().Follow(enemy->OwnerObject(), false);
        ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
        ai->Think();
        EXPECT_EQ(services.launches.size(), size_t(std::min(shot, 2))) << "attack " << shot;
        EXPECT_EQ(load->Count(load->Selected()), std::max(2 - shot, 0)) << "attack " << shot;
    }
    services.DeleteMade();
}

// Close behind the target, inside the missiles' minimum range, the pilot
// fires his gun, a burst at each attack, each taking one round of the
// gun's store; with the missiles spent the gun fights on all the same.
TEST_F(ArmedTest, InsideTheMissilesRangeTheGunFiresABurstAtEachAttack) {
    services.database = wod.get();
    for (const int missiles : {4, 0}) {
        Arm({{kMissile, missiles}, {kGun, 10}});
        AIAircraft* ai = Make(0, 0, 3000, 200, &flight, 5);
        AIAircraft* enemy = Make(300, 0, 3000, 200);
        WeaponLoad* load = ai->OwnerObject()->GetWeaponLoad();
        ASSERT_NE(load, nullptr);
        services.launches.clear();
        for (int attack = 1; attack <= 3; ++attack) {
            ai->Attack().Follow(enemy->OwnerObject(), false);
            ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
            ai->Think();
            ASSERT_EQ(services.launches.size(), size_t(attack)) << missiles << " missiles";
            EXPECT_EQ(services.launches.back().type, kGun);
            EXPECT_EQ(load->Count(load->Selected()), 10 - attack);
        }
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
    }
    services.DeleteMade();
}

// On the target's tail with the gun the pilot stays in the fight: a burst,
// then the next one a second later once he holds the solution again, until
// the gun is empty and he leaves. Each burst is a round, not a shot of the
// missiles' limit.
TEST_F(ArmedTest, OnATargetsTailTheGunFightGoesOnBurstAfterBurst) {
    services.database = wod.get();
    for (const int skill : {2, 5}) {
        Arm({{kMissile, 0}, {kGun, 3}});
        AIAircraft* ai = Make(0, 0, 3000, 200, &flight, skill);
        AIAircraft* enemy = Make(300, 0, 3000, 200);
        ai->Attack().Follow(enemy->OwnerObject(), false);
        ai->SetManeuverState(AIAircraft::STATE_DOGFIGHT);
        services.launches.clear();
        size_t bursts = 0;
        for (int step = 0; step < 40 && ai->ManeuverState() == AIAircraft::STATE_DOGFIGHT; ++step) {
            ai->Think();
            if (services.launches.size() > bursts) {
                bursts = services.launches.size();
                EXPECT_EQ(services.launches.back().type, kGun);
                // At once again: no second burst in the same instant.
                ai->Think();
                EXPECT_EQ(services.launches.size(), bursts) << "skill " << skill;
            }
            Advance(0.25f);
        }
        EXPECT_EQ(bursts, 3u) << "skill " << skill;
        EXPECT_NE(ai->ManeuverState(), AIAircraft::STATE_DOGFIGHT) << "skill " << skill;
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
    }
    services.DeleteMade();
}

// A pilot fired at shoots back at the launcher about as often as his
// aggression says: one time in ten at level 1, most times at level 5.
TEST_F(ArmedTest, CounterFireFollowsTheSkillsAggression) {
    services.database = wod.get();
    AIAircraft* enemy = Make(3000, 0, 3000, 200);
    WeaponInit init;
    init.SetType(kMissile);
    init.controllerIndex = -1;
    init.position = enemy->OwnerObject()->Position();
    init.launcher = enemy->OwnerObject();
    WorldObject* incoming = wod->Create(init.type, -1, 0, &init);
    ASSERT_NE(incoming, nullptr);
    platform::SeedRandom(5);
    for (const auto& [skill, low, high] : {std::tuple{1, 0, 40}, std::tuple{5, 140, 200}}) {
        services.launches.clear();
        for (int trial = 0; trial < 200; ++trial) {
            AIAircraft* ai = Make(0, 0, 3000, 200, &flight, skill);
            ai->Attack().Follow(enemy->OwnerObject(), false);
            // Past the interval that follows its last (here: its first) shot.
            GameClock::SetGameTime(GameClock::GameTime() + 4000);
            ai->WeaponApproaching(incoming, 1);
            while (flight.Count()) flight.RemoveMember(flight.Member(0));
        }
        EXPECT_GE(int(services.launches.size()), low) << "skill " << skill;
        EXPECT_LE(int(services.launches.size()), high) << "skill " << skill;
    }
    wod->QueueDelete(incoming);
    wod->DeleteQueued();
    services.DeleteMade();
}

// On the ground the pilot's load holds the rounds of stores 4, 6 and 5 in
// its three ground entries; in the air they are cleared.
TEST_F(ArmedTest, TheGroundEntriesFollowTheOnGroundState) {
    AIAircraft* ai = Make(0, 0, 3000, 200, &flight, 5);
    WeaponLoad* load = ai->OwnerObject()->GetWeaponLoad();
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load->Count(6), 4);
    ai->SetManeuverState(AIAircraft::STATE_DONE);
    EXPECT_TRUE(ai->OwnerObject()->Flags().HasState(WOFlags::kOnGround));
    EXPECT_EQ(load->GroundEntry(0), load->Count(4));
    EXPECT_EQ(load->GroundEntry(1), 4);
    EXPECT_EQ(load->GroundEntry(2), load->Count(5));
    ai->SetManeuverState(AIAircraft::STATE_FOLLOW_WAYPOINTS);
    EXPECT_FALSE(ai->OwnerObject()->Flags().HasState(WOFlags::kOnGround));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(load->GroundEntry(i), 0) << i;
}

// Over the impact point a pilot carrying n bombs releases one of one, one
// of two, and one or two (never all) of three.
TEST_F(ArmedTest, BombReleaseForOneTwoAndThreeBombs) {
    const WOPosition at{Fint(0.0f), Fint(0.0f), Fint(1000.0f)};
    WOPosition impact;
    float fall = 0, range = 0;
    ASSERT_TRUE(BombImpactPoint(&impact, &fall, &range, at, WOPosition{}, {200.0f, 0.0f, -3.0f}));
    for (const int n : {1, 2, 3}) {
        Arm(kBomb, n);
        std::vector<int> released;
        for (uint32_t seed = 1; seed <= (n == 3 ? 24u : 3u); ++seed) {
            platform::SeedRandom(seed);
            AIAircraft* ai = Make(0, 0, 1000, 200, &flight, 5);
            AIAircraft* target = Make(impact.x.Float(), impact.y.Float(), 0, 0);
            ai->OwnerObject()->Position() = at;
            ai->Attack().Follow(target->OwnerObject(), false);
            ai->SetManeuverState(AIAircraft::STATE_BOMB);
            ASSERT_EQ(ai->GroundTarget(), target->OwnerObject());
            ASSERT_TRUE(ai->ReadyToFire());
            services.launches.clear();
            ai->Think();
            released.push_back(int(services.launches.size()));
            EXPECT_EQ(ai->LastRelease(), released.back());
            while (flight.Count()) flight.RemoveMember(flight.Member(0));
        }
        for (const int r : released) EXPECT_TRUE(n == 3 ? r == 1 || r == 2 : r == 1) << n << " bombs, " << r;
        if (n == 3) {
            EXPECT_NE(std::count(released.begin(), released.end(), 1), 0) << "one of three";
            EXPECT_NE(std::count(released.begin(), released.end(), 2), 0) << "two of three";
        }
    }
}

// A strike (mission 6) of the player's type flown by the AI, level at 1500
// units towards a target 8000 ahead: its pilot carries the mission's bombs,
// flies the run and releases over the point where the bombs fall on the
// target, well inside their blast.
TEST_F(ArmedTest, AStrikeOfThePlayersTypeReleasesItsBombsWhereTheyFallOnTheTarget) {
    loadouts::TypeLoadouts players;
    players.type = kPlayersType;
    players.compositions = {loadfix::C(6, 1, {loadfix::E(kBomb, 2)})};
    loadfix::Served::Add(players);
    services.database = wod.get();
    flight.SetMissionType(6);
    AIAircraft* ai = Make(-8000, 0, 1500, 200, &flight, 5, kPlayersType);
    AIAircraft* target = Make(0, 300, 0, 0);
    target->OwnerObject()->Flags().SetState(WOFlags::kOnGround, true);
    WeaponLoad* load = ai->OwnerObject()->GetWeaponLoad();
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load->StoreIndexOf(kBomb), 6) << "the mission's bombs after the built-in stores";
    ai->Attack().Follow(target->OwnerObject(), false);
    ai->SetManeuverState(AIAircraft::STATE_BOMB);
    ASSERT_EQ(ai->ManeuverState(), AIAircraft::STATE_BOMB);
    ASSERT_EQ(ai->GroundTarget(), target->OwnerObject());
    WOPosition release;
    Vectort<float> velocity;
    for (int frame = 0; frame < 60 * 30 && services.launches.empty(); ++frame) {
        Mat3x3 m;
        ai->OwnerObject()->GetOrientation(m);
        // The release kick: 3 units a second along the aircraft's third axis.
        velocity = m.Row(0) * ai->OwnerObject()->Orient()->GetAuxA() + m.Row(2) * 3.0f;
        release = ai->OwnerObject()->Position();
        Frame(ai, 1.0f / 30);
    }
    ASSERT_FALSE(services.launches.empty()) << "no bomb released in a minute";
    EXPECT_EQ(services.launches.front().type, kBomb);
    EXPECT_EQ(services.launches.front().target, target->OwnerObject());
    EXPECT_EQ(load->Count(6), 2 - int(services.launches.size()));
    // Where a body let go there falls (no drag), by its own steps.
    const Vectort<float> from = release.ToFloat();
    Vectort<double> p{from.x, from.y, from.z}, v{velocity.x, velocity.y, velocity.z};
    for (const double dt = 0.001; p.z > 0; p = p + v * dt) v.z -= 9.8 * dt;
    const Vectort<float> aim = target->OwnerObject()->Position().ToFloat();
    EXPECT_LT(std::hypot(p.x - aim.x, p.y - aim.y), 40.0) << "lands at " << p.x << ", " << p.y;
    services.DeleteMade();
}

}  // namespace
