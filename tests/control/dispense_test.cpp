// The countermeasure programmer: its program of chaff, flare and delay
// steps, and the threats it keeps, over missiles in a test world.
#include <gtest/gtest.h>

#include <vector>

#include "control/dispense.h"
#include "shell/randtab.h"
#include "tests/world/wotest.h"
#include "world/weapon.h"

namespace {

// Each run releases chaff, flare, chaff, flare, so three runs make 12 releases. The fourth gap of
// 500 ms spans the end of one run and the start of the next.
TEST(DispenserProgram, MixedProgramRunsThreeTimesWithItsGapsThenStops) {
    ChaffFlareDispenser dispenser(nullptr, 1.0f);
    dispenser.LoadDefaultProgram(true);
    dispenser.Restart();
    dispenser.SetRepeatLimit(3);
    struct Release {
        int time, kind, count;
    };
    std::vector<Release> releases;
    constexpr int kFrame = 10;
    int now = 1000;
    // The loop ends when NextAction reports that the program has stopped, and now keeps that time
    // for the checks below. Three runs need roughly 4.5 s, so the limit of 10000 is only a guard
    // against a program that never stops.
    for (; now < 10000; now += kFrame) {
        int kind = -1, count = -1;
        if (!dispenser.NextAction(now, &kind, &count)) break;
        if (kind != ChaffFlareDispenser::kNothing) releases.push_back({now, kind, count});
    }
    ASSERT_EQ(releases.size(), 12u);
    const int gaps[4] = {250, 500, 250, 500};
    for (size_t i = 0; i < releases.size(); ++i) {
        EXPECT_EQ(releases[i].kind, i % 2 == 0 ? ChaffFlareDispenser::kReleaseChaff : ChaffFlareDispenser::kReleaseFlare);
        EXPECT_EQ(releases[i].count, 1);
        if (i == 0) continue;
        // A delay step ends on the frame its time is up; the next step runs
        // on the frame after, and a new run starts one frame later still.
        const int gap = releases[i].time - releases[i - 1].time;
        // A release may be late by up to two frames but never early: a gap of 250 ms has to fall
        // within 250..270.
        EXPECT_GE(gap, gaps[(i - 1) % 4]) << i;
        EXPECT_LE(gap, gaps[(i - 1) % 4] + 2 * kFrame) << i;
    }
    int kind = 0, count = 0;
    EXPECT_FALSE(dispenser.NextAction(now + 5000, &kind, &count)) << "stays stopped";
    EXPECT_EQ(kind, ChaffFlareDispenser::kNothing);
    // Restart clears the count of finished runs, so the same program starts again from its first
    // step.
    dispenser.Restart();
    EXPECT_TRUE(dispenser.NextAction(now + 6000, &kind, &count));
    EXPECT_EQ(kind, ChaffFlareDispenser::kReleaseChaff);
}

// An index below the step count rewrites that step, an index equal to it appends one, and anything
// else is refused.
TEST(DispenserProgram, StepsAreWrittenInOrderAndAtMostTen) {
    ChaffFlareDispenser dispenser(nullptr, 1.0f);
    EXPECT_FALSE(dispenser.SetStep(1, ChaffFlareDispenser::kChaff, 1)) << "beyond the step count";
    EXPECT_TRUE(dispenser.SetStep(0, ChaffFlareDispenser::kChaff, 2));
    EXPECT_TRUE(dispenser.SetStep(0, ChaffFlareDispenser::kFlare, 3)) << "rewriting a step";
    EXPECT_EQ(dispenser.StepCount(), 1);
    // Nine delays after the single step fill the program to its ten, so the next append fails.
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(dispenser.AddDelay(100));
    EXPECT_FALSE(dispenser.AddChaff(1));
    EXPECT_FALSE(dispenser.SetStep(10, ChaffFlareDispenser::kChaff, 1));
    EXPECT_FALSE(dispenser.SetStep(-2, ChaffFlareDispenser::kChaff, 1));
    int kind = 0, count = 0;
    dispenser.NextAction(0, &kind, &count);
    EXPECT_EQ(kind, ChaffFlareDispenser::kReleaseFlare);
    EXPECT_EQ(count, 3);
    dispenser.ClearProgram();
    EXPECT_EQ(dispenser.StepCount(), 0);
}

// With no steps each call finishes a whole run. The first makes the count 1, under the limit of 2;
// the second reaches it and stops. The 600 further calls would carry a byte-sized counter past
// 255, so a count that went on rising would be caught.
TEST(DispenserProgram, AnEmptyProgramCountsRunsUntilTheLimit) {
    ChaffFlareDispenser dispenser(nullptr, 1.0f);
    dispenser.SetRepeatLimit(2);
    int kind = 0, count = 0;
    EXPECT_TRUE(dispenser.NextAction(0, &kind, &count));
    EXPECT_FALSE(dispenser.NextAction(10, &kind, &count));
    for (int i = 0; i < 600; ++i) EXPECT_FALSE(dispenser.NextAction(20 + i, &kind, &count)) << "never wraps round";
}

enum : uint16_t { kMissile = 30 };

objprop::Database Threats() {
    objprop::Database db = wotest::Properties();
    objprop::Record& r = db.Add(10, kMissile);
    r.SetNames("missile");
    r.SetClass(WOFlags::kWeapon, Weapon::kMissile, 0, false);
    return db;
}

wodtable::Table ThreatTypes() {
    wodtable::Table table = wotest::ObjectTypes();
    table.Add({kMissile, {"Create_Weapon", "", "", "", "", "", ""}});
    return table;
}

class DispenserThreatTest : public wotest::World {
protected:
    void SetUp() override {
        Start(Threats(), ThreatTypes());
        ASSERT_TRUE(PropertyManager::Load());
        owner = Make(wotest::kAircraft);
    }
    // Only missiles still in the database are queued, and they are deleted before the property
    // manager and the world they depend on go away.
    void TearDown() override {
        for (Weapon* weapon : weapons)
            if (weapon->InDatabase()) wod->QueueDelete(weapon);
        wod->DeleteQueued();
        PropertyManager::Release();
        Stop();
    }
    // A missile at x units from the owner, after it.
    Weapon* Missile(float x) {
        // Each missile is aimed at owner, whichever dispenser it is later offered to. The list
        // keeps the order of creation, so weapons[0] is the first one made.
        WOInit init;
        init.SetType(kMissile);
        init.id.Set(1, 2, kMissile, 0);
        auto* weapon = static_cast<Weapon*>(wod->Create(init.type, -1, 0, &init));
        weapon->Position() = WOPosition(Fint(x), Fint(0.0f), Fint(0.0f));
        weapon->SetTarget(owner);
        weapons.push_back(weapon);
        return weapon;
    }

    wotest::TestObject* owner = nullptr;
    std::vector<Weapon*> weapons;
};

TEST_F(DispenserThreatTest, TenThreatsAtMostAndEachOnce) {
    // A chance of 1 lets the first roll succeed every time, so a refusal here can only come from a
    // repeat or a full list.
    ChaffFlareDispenser dispenser(owner, 1.0f);
    Weapon* first = Missile(5000);
    EXPECT_TRUE(dispenser.Offer(first));
    EXPECT_FALSE(dispenser.Offer(first)) << "offered twice";
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(dispenser.Offer(Missile(5000.0f + i)));
    // At 4000 this missile would be the nearest had it been kept, so the distance of 5000 below
    // confirms it was left out.
    EXPECT_FALSE(dispenser.Offer(Missile(4000))) << "the eleventh";
    float distance = 0;
    EXPECT_GE(dispenser.NearestThreat(&distance), 0);
    EXPECT_EQ(dispenser.Nearest(), first);
    EXPECT_FLOAT_EQ(distance, 5000);
}

TEST_F(DispenserThreatTest, AThreatThatLosesItsTargetGoesAtTheNextSearch) {
    ChaffFlareDispenser dispenser(owner, 1.0f);
    for (int i = 0; i < 10; ++i) dispenser.Offer(Missile(3000.0f + i));
    // Losing the target does not free the entry by itself. The search in NearestThreat drops it,
    // and only then is there room for another offer.
    weapons[0]->SetTarget(nullptr);
    float distance = 0;
    EXPECT_GE(dispenser.NearestThreat(&distance), 0);
    EXPECT_EQ(dispenser.Nearest(), weapons[1]);
    EXPECT_FLOAT_EQ(distance, 3001);
    EXPECT_TRUE(dispenser.Offer(Missile(1000))) << "its entry is free again";
    EXPECT_TRUE(dispenser.ThreatClose());
    EXPECT_EQ(dispenser.Nearest(), weapons.back());
    dispenser.ClearThreats();
    EXPECT_EQ(dispenser.NearestThreat(&distance), -1);
    EXPECT_FALSE(dispenser.ThreatClose());
}

TEST_F(DispenserThreatTest, ThePlayerIsAlwaysDecoyedOthersRollTwice) {
    wotest::TestObject* player = Make(wotest::kAircraft, false, 1, true);
    // The chance is 0, yet the offer succeeds, so the player's dispenser does not depend on the
    // roll.
    ChaffFlareDispenser playerDispenser(player, 0.0f);
    EXPECT_TRUE(playerDispenser.Offer(Missile(20000)));

    ChaffFlareDispenser never(owner, 0.0f);
    Weapon* far = Missile(20000);
    // False here means that the roll failed, not that the missile was dropped: the searches below
    // still find it once it comes near.
    EXPECT_FALSE(never.Offer(far)) << "r < 0 never holds";
    float distance = 0;
    EXPECT_EQ(never.NearestThreat(&distance), -1) << "beyond the second-roll distance";
    // The second roll is made during the search and only within reach: none at 20000, one at
    // 11000. Its test is the other way round, so a chance of 0, which never passes the first roll,
    // passes this one.
    far->Position() = WOPosition(Fint(11000.0f), Fint(0.0f), Fint(0.0f));
    EXPECT_GE(never.NearestThreat(&distance), 0) << "within reach the second chance decoys when r > p";
    EXPECT_FLOAT_EQ(distance, 11000);

    ChaffFlareDispenser certain(owner, 1.0f);
    EXPECT_TRUE(certain.Offer(Missile(2000)));
    EXPECT_TRUE(certain.ThreatClose());
}

}  // namespace
