// The player aircraft's voice warnings, sounds, target stepping, weapon
// release limits and system damage, on a controller without a world
// object: the services and the sound device record what it says and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "control/playerctl.h"
#include "control/playerseam.h"
#include "control/plsound.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "tests/flight/testowner.h"
#include "tests/world/wotest.h"

namespace {

// One object takes both roles, so anything the controller says or plays ends up in the vectors
// below, in call order. Nothing is ever sounded, and a test reads the vectors afterwards.
class Recorder : public playerseam::Services, public playersound::Device {
public:
    int ViewKind() override { return view; }
    void Say(int channel, WorldObject*, int messageId) override { said.emplace_back(channel, messageId); }
    // The game time is stored with the key because some tests measure the gap between two plays.
    // The positioned flag is dropped.
    void Play(int key, bool) override { played.push_back({key, int(GameClock::GameTime())}); }
    void SetPitch(int key, int pitch) override { pitches.emplace_back(key, pitch); }
    void Start(int key) override { started.push_back(key); }
    void Stop(int key) override { stopped.push_back(key); }
    // The callbacks the renderer would call, for the test to call.
    void PlayThen(int key, bool positioned, playersound::Ended ended, void* user) override {
        // The play counts at once, but the end callback is only stored. Until a test calls it, the
        // sound has not ended as far as the controller knows.
        Play(key, positioned);
        endings.emplace_back(ended, user);
    }
    // The key goes into started like that of a plain loop. The status callback is kept and never
    // polled here, so a test decides when the loop asks whether it should go on.
    void StartWhile(int key, playersound::Status status, void* user) override {
        Start(key);
        statuses.push_back({key, status, user});
    }
    struct Asked {
        int key;
        playersound::Status status;
        void* user;
        bool Ask() const { return status(key, user); }
    };
    std::vector<std::pair<playersound::Ended, void*>> endings;
    std::vector<Asked> statuses;
    int Played(int key) const {
        int n = 0;
        // The comparison adds 1 for each matching key and 0 otherwise.
        for (auto [k, time] : played) n += k == key;
        return n;
    }

    std::vector<int> Said() const {
        std::vector<int> ids;
        for (auto [channel, id] : said) ids.push_back(id);
        return ids;
    }

    // 2 is the view in which the cockpit sounds run. The test for the view outside sets 1 before
    // it updates the sounds.
    int view = 2;
    std::vector<std::pair<int, int>> said;
    std::vector<std::pair<int, int>> played;  // key, game time
    std::vector<std::pair<int, int>> pitches;
    std::vector<int> started, stopped;
};

// A model whose angles the test sets.
class AngleModel : public KvFlightModel {
public:
    // The runway and movement overrides below do nothing, so the angle stays exactly what a test
    // stored in it.
    explicit AngleModel(FlightModelOwner* owner) : KvFlightModel(owner, 0, 0, 1000, 1, 0, 0, 150, 0.5f, 8000) {}
    bool CheckRunwaySpeed() override { return false; }
    void StickToRunway() override {}
    void Move(float) override {}
    // The angle is in radians: the stall tone test divides 30 degrees by 57.29577951 before
    // storing it.
    float Alpha() const override { return alpha; }
    float alpha = 0.0f;
};

// The controller is constructed before SetUp installs the recorder and destroyed after TearDown
// has taken it out again, so it must live with no device or services set at both ends.
class PlayerSystemsTest : public testing::Test {
protected:
    void SetUp() override {
        // The manual clock comes first, so that the game clock initialised below starts on a time
        // only the test moves. Term before Init drops what an earlier test may have left in it.
        platform::UseManualClock();
        GameClock::Term();
        GameClock::Init();
        playerseam::SetServices(&recorder);
        playersound::SetDevice(&recorder);
    }
    void TearDown() override {
        // Both pointers are global and the recorder is a member of this fixture. They are cleared
        // here so that neither outlives it and reaches into the next test.
        playersound::SetDevice(nullptr);
        playerseam::SetServices(nullptr);
        GameClock::Term();
        platform::UseRealClock();
    }
    static void Advance(DWORD ms) {
        // Both steps are needed, in this order: the platform clock moves first, then the game
        // clock picks up the new time.
        platform::AdvanceClock(ms);
        GameClock::Advance();
    }
    // Level flight far from the ground, fuel plenty, gear down: no
    // warning holds.
    static PlayerControl::WarningInputs Quiet() {
        PlayerControl::WarningInputs in;
        in.heightAboveGround = Fint(2000.0f);
        in.fuel = 10000;
        // The fuel of 10000 lies well above this mark. A test that wants a fuel warning lowers the
        // fuel and leaves the mark alone.
        in.bingo = 6000;
        in.knots = 300.0f;
        in.gearDown = true;
        return in;
    }

    Recorder recorder;
    PlayerControl control;
};

TEST_F(PlayerSystemsTest, TimeToGroundIsOnlyCountedWhileDescending) {
    // The height is in metres and the vertical speed in feet per second, hence the division by
    // 0.3048: 25 m at 10 m/s down gives 2.5 s.
    EXPECT_NEAR(PlayerControl::TimeToGround(Fint(25.0f), -10.0f / 0.3048f), 2.5f, 0.01f);
    EXPECT_EQ(PlayerControl::TimeToGround(Fint(25.0f), 0.0f), 0.0f);
    EXPECT_EQ(PlayerControl::TimeToGround(Fint(25.0f), 12.0f), 0.0f);
    // At this speed the ground is about 8e31 s away. The answer is 0, the same as for no descent,
    // so a caller has to read 0 as "no time known" and not as "now".
    EXPECT_EQ(PlayerControl::TimeToGround(Fint(25.0f), -1e-30f), 0.0f) << "beyond any count";
}

TEST_F(PlayerSystemsTest, PullUpComesAtMostTwiceUntilTheDescentEnds) {
    PlayerControl::WarningInputs in = Quiet();
    // 25 m at 10 m/s leaves 2.5 s to the ground, and the inputs hold that state for 30 s. Only the
    // limit on repeats keeps the message from coming again and again.
    in.heightAboveGround = Fint(25.0f);
    in.verticalSpeed = -10.0f / 0.3048f;
    for (int now = 100; now <= 30000; now += 100) control.VoiceWarnings(now, in);
    EXPECT_EQ(recorder.Said(), (std::vector<int>{24822, 24822}));
    EXPECT_EQ(recorder.said.front().first, -4);
    in.verticalSpeed = 0.0f;
    // A single call without descent is enough to give the warning its two messages back. The
    // second descent then brings the total from 2 to 4.
    control.VoiceWarnings(30100, in);
    in.verticalSpeed = -10.0f / 0.3048f;
    for (int now = 30200; now <= 60000; now += 100) control.VoiceWarnings(now, in);
    EXPECT_EQ(recorder.Said().size(), 4u);
}

TEST_F(PlayerSystemsTest, FuelWarningsComeInOrderAndTwiceEach) {
    PlayerControl::WarningInputs in = Quiet();
    // Fuel falls by 5 each 100 ms, from above the bingo mark of 6000 down to 1000, so the run
    // passes each level slowly enough for a warning to repeat if it were allowed to.
    for (int now = 100, fuel = 7000; fuel >= 1000; now += 100, fuel -= 5) {
        in.fuel = fuel;
        control.VoiceWarnings(now, in);
    }
    EXPECT_EQ(recorder.Said(), (std::vector<int>{24814, 24814, 24819, 24819}));
}

TEST_F(PlayerSystemsTest, LowSlowWarningsNeedTheGearUpAndComeThreeSecondsApart) {
    PlayerControl::WarningInputs in = Quiet();
    in.gearDown = false;
    in.knots = 120.0f;
    in.heightAboveGround = Fint(50.0f);
    // The time is passed in and the game clock is not read, so the loop alone sets the pace. Up to
    // 3000 ms only the first message may have come; the next has to wait out the three seconds.
    for (int now = 100; now <= 3000; now += 100) control.VoiceWarnings(now, in);
    EXPECT_EQ(recorder.Said(), (std::vector<int>{24812}));
    for (int now = 3100; now <= 30000; now += 100) control.VoiceWarnings(now, in);
    // The first two messages take turns until each has been given twice, and only then does the
    // third get its two. Six messages at three second spacing fit well into the 30 s.
    EXPECT_EQ(recorder.Said(), (std::vector<int>{24812, 24816, 24812, 24816, 24813, 24813}));
}

TEST_F(PlayerSystemsTest, TheStallToneRepeatsEvery1666MsAtThirtyDegrees) {
    auto model = std::make_unique<AngleModel>(&control);
    model->alpha = 30.0f / 57.29577951f;
    control.UseFlightModel(std::move(model));
    // 300 frames of 20 ms make 6 s, room for at least three tones 1666 ms apart.
    for (int frame = 0; frame < 300; ++frame) {
        Advance(20);
        control.UpdateSounds();
    }
    std::vector<int> times;
    for (auto [key, time] : recorder.played)
        if (key == PlayerControl::kStallTone) times.push_back(time);
    ASSERT_GE(times.size(), 3u);
    // A tone can start only on a frame, and 1666 is no multiple of 20, so a gap may be off by up
    // to one frame, for example 1680.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1666, 20);
    for (auto [key, pitch] : recorder.pitches) EXPECT_EQ(pitch, 22050);
    // The pitch does not glide with the angle here: it stays at 22050 through 39 degrees and is
    // 5000 higher at 40.
    EXPECT_EQ(PlayerControl::StallPitch(39), 22050);
    EXPECT_EQ(PlayerControl::StallPitch(40), 27050);
}

TEST_F(PlayerSystemsTest, TheLockToneRisesTowardTheNoseAndNeedsASeekerWidth) {
    struct Case {
        float c, s;
        int pitch;
        float volume;
    };
    // The pitches fit 17050 + 5000 x f x f, where f is how far the first value has come from the
    // second towards 1. For 0.95 and 0.9, f is 0.5 and the pitch 17050 + 1250 = 18300. Below the
    // second value, or when that is 1 or more and leaves no width to divide by, the result is the
    // base pitch at volume 0.
    for (const Case k : {Case{1.0f, 0.9f, 22050, 1.0f}, Case{0.95f, 0.9f, 18300, 1.0f}, Case{0.85f, 0.9f, 17050, 0.0f},
                         Case{1.0f, 1.0f, 17050, 0.0f}, Case{1.0f, 1.5f, 17050, 0.0f}}) {
        int pitch = 0;
        // Starting at -1, a value no case expects, shows that LockTone writes the volume even when
        // the tone is silent.
        float volume = -1.0f;
        PlayerControl::LockTone(k.c, k.s, pitch, volume);
        EXPECT_NEAR(pitch, k.pitch, 2) << k.c << " " << k.s;
        EXPECT_EQ(volume, k.volume);
    }
}

TEST_F(PlayerSystemsTest, ASlotSetToTheKeyItHoldsIsNotRestarted) {
    control.SetSlot(PlayerControl::kAfterburnerSlot, 204);
    // UpdateSounds may ask for the same key on every frame. Restarting it would make the loop
    // stutter, so the second call must leave no trace in started.
    control.SetSlot(PlayerControl::kAfterburnerSlot, 204);
    EXPECT_EQ(recorder.started, (std::vector<int>{204}));
    // Key 0 means an empty slot: setting it stops the key the slot held and starts nothing.
    control.SetSlot(PlayerControl::kAfterburnerSlot, 0);
    EXPECT_EQ(recorder.stopped, (std::vector<int>{204}));
    EXPECT_EQ(control.SlotKey(PlayerControl::kAfterburnerSlot), 0);
}

TEST_F(PlayerSystemsTest, OutsideTheCockpitOnlyTheEngineSoundRuns) {
    control.SetSlot(PlayerControl::kAfterburnerSlot, 204);
    control.SetSlot(PlayerControl::kAirSearchSlot, 201);
    // An engaged engine gives the engine slot something to play, so the test can tell "silenced by
    // the view" from "nothing to hear".
    control.PilotInput().SetLeftEngineEngaged(true);
    recorder.view = 1;
    Advance(20);
    control.UpdateSounds();
    EXPECT_EQ(control.SlotKey(PlayerControl::kAfterburnerSlot), 0);
    EXPECT_EQ(control.SlotKey(PlayerControl::kAirSearchSlot), 0);
    EXPECT_EQ(control.SlotKey(PlayerControl::kEngineSlot), 213) << "switched on, not yet turning";
}

TEST_F(PlayerSystemsTest, ThreatTonesGiveLaunchOverLockOverSearch) {
    // Each entry is the game time until which its tone is wanted. They are set to overlap, so that
    // the order of precedence shows and not just the expiry.
    control.threatToneTime_[0] = 5000;  // air search
    control.threatToneTime_[1] = 3000;  // air lock
    control.threatToneTime_[2] = 1000;  // air launch
    struct Case {
        DWORD at;
        int launch, lock, search;
    };
    // At 500 all three times still lie ahead and only the launch tone runs. At 2000 the launch
    // time has passed and lock wins over search, at 4000 search is left alone, and at 6000 all
    // have run out.
    for (const Case c : {Case{500, 200, 0, 0}, Case{2000, 0, 202, 0}, Case{4000, 0, 0, 201}, Case{6000, 0, 0, 0}}) {
        while (GameClock::GameTime() < c.at) Advance(20);
        control.UpdateSounds();
        EXPECT_EQ(control.SlotKey(PlayerControl::kAirLaunchSlot), c.launch) << c.at;
        EXPECT_EQ(control.SlotKey(PlayerControl::kAirLockSlot), c.lock) << c.at;
        EXPECT_EQ(control.SlotKey(PlayerControl::kAirSearchSlot), c.search) << c.at;
    }
}

TEST_F(PlayerSystemsTest, AutoShootScoresNearAndFacingContactsHighest) {
    // The scores fit 3218600 / distance plus a share for facing that is 100 at 1 and 0 at -1:
    // 3218.6 + 100 is cut to 3318. A distance of 0 is taken as 1, which avoids the division by
    // zero.
    EXPECT_EQ(int(PlayerControl::AutoShootScore(1000.0f, 1.0f)), 3318);
    EXPECT_EQ(int(PlayerControl::AutoShootScore(0.0f, -1.0f)), 3218600) << "a distance of at least 1";
    EXPECT_GT(PlayerControl::AutoShootScore(1000.0f, 1.0f), PlayerControl::AutoShootScore(1000.0f, -1.0f));
}

// Targets are objects of a database.
class PlayerTargetsTest : public wotest::World {
protected:
    PlayerControl control;
};

TEST_F(PlayerTargetsTest, TargetSteppingWrapsBothWays) {
    WorldObject& a = *Make(wotest::kAircraft, false, 2);
    WorldObject& b = *Make(wotest::kAircraft, false, 2);
    WorldObject& c = *Make(wotest::kAircraft, false, 2);
    WorldObject* list[] = {&a, &b, &c};
    // Setting a list selects its first entry. TargetIndex counts from 0 and is -1 with no target,
    // while TargetPosition counts from 1 and is 0 with no target.
    control.SetTargetList(list, 3);
    EXPECT_EQ(control.CurrentTarget(), &a);
    EXPECT_EQ(control.TargetPosition(), 1);
    control.TargetSelect(-1);
    EXPECT_EQ(control.CurrentTarget(), &c);
    EXPECT_EQ(control.TargetIndex(), 2);
    EXPECT_EQ(control.TargetPosition(), 3);
    control.TargetSelect(1);
    EXPECT_EQ(control.CurrentTarget(), &a);
    EXPECT_EQ(control.TargetPosition(), 1);
    control.TargetSelect(1);
    control.TargetSelect(1);
    EXPECT_EQ(control.CurrentTarget(), &c);
    // The argument 0 is not the first entry: the current target c goes, a and b stay, and the
    // selection wraps from the end of the list to a.
    control.TargetDel(0);
    EXPECT_EQ(control.TargetListCount(), 2);
    EXPECT_EQ(control.CurrentTarget(), &a);
    control.TargetDel(0);
    control.TargetDel(0);
    EXPECT_EQ(control.CurrentTarget(), nullptr);
    EXPECT_EQ(control.TargetIndex(), -1);
    EXPECT_EQ(control.TargetPosition(), 0);
    // Stepping through an empty list must leave the selection empty and not wrap to an entry that
    // isn't there.
    control.TargetSelect(1);
    EXPECT_EQ(control.CurrentTarget(), nullptr);
}

TEST_F(PlayerSystemsTest, JettisonLeavesTheExternalShareOfTheFuel) {
    // The share is worked out once from the fuel of both tanks together, then applied to each
    // tank: 0.9333 x 3000 = 2800, which leaves 17200 of the 20000.
    const float k = PlayerControl::JettisonShare(20000, 2 * 3000);
    EXPECT_NEAR(k, 0.9333f, 1e-4f);
    EXPECT_EQ(int(20000 - k * 3000), 17200) << "one tank takes 2800 with it";
    EXPECT_EQ(PlayerControl::JettisonShare(20000, 0), 0.0f) << "no tanks";
}

TEST_F(PlayerSystemsTest, LoadFactorLimitsOfBombsAndMissiles) {
    using PC = PlayerControl;
    struct Case {
        PC::StoreKind kind;
        float g;
        bool damaged;
        bool allowed;
    };
    // The limits themselves are still allowed: a bomb goes from 0.5 to 5.0 g, a missile up to 8.0
    // g but not below zero. Damage does not hold back either of them, whereas another store
    // ignores 9 g and is refused once damaged, even at 1 g.
    for (const Case c : {Case{PC::kBomb, 0.4f, false, false}, Case{PC::kBomb, 0.5f, false, true},
                         Case{PC::kBomb, 5.0f, true, true}, Case{PC::kBomb, 5.1f, false, false},
                         Case{PC::kMissile, 8.0f, true, true}, Case{PC::kMissile, 8.1f, false, false},
                         Case{PC::kMissile, -0.1f, false, false}, Case{PC::kOtherStore, 9.0f, false, true},
                         Case{PC::kOtherStore, 1.0f, true, false}})
        EXPECT_EQ(PC::LoadFactorAllows(c.kind, c.g, c.damaged), c.allowed) << c.kind << " " << c.g;
}

TEST_F(PlayerSystemsTest, ABurstNeverExceedsTheRoundsLeft) {
    // The length of a burst is random. A fixed seed makes the 50 bursts for each count the same in
    // every run.
    platform::SeedRandom(77);
    for (int left = 0; left <= 5; ++left) {
        for (int burst = 0; burst < 50; ++burst) {
            int rounds = left;
            int fired = 0;
            // GunBurst lowers the count it is given by reference and calls the function once for
            // each round, so the return value, the calls and the drop in rounds must all agree.
            const int counted = PlayerControl::GunBurst(rounds, false, [&] { ++fired; });
            EXPECT_EQ(counted, fired);
            // A burst has at most 4 rounds, or fewer if fewer are left. With 0 left nothing is
            // fired, which is why the lower bound of 1 is checked only above 0.
            EXPECT_LE(fired, std::min(left, 4));
            EXPECT_EQ(rounds, left - fired);
            if (left > 0) {
                EXPECT_GE(fired, 1) << "never stops before the first round";
            }
        }
    }
    int rounds = 3;
    PlayerControl::GunBurst(rounds, true, [] {});
    EXPECT_EQ(rounds, 3) << "unlimited ammunition";
}

TEST_F(PlayerSystemsTest, WithoutMasterArmTheTriggerDoesNothing) {
    control.WeaponFire(1);
    EXPECT_EQ(control.ArmingState(), 0);
    // The call switches the master arm over, and its argument is not the wanted state: the same
    // call with 0 turns it on here and off again below.
    control.SetMasterArm(0);
    EXPECT_TRUE(control.MasterArm());
    EXPECT_EQ(control.ArmingState(), 1) << "armed at the next think";
    control.SetMasterArm(0);
    EXPECT_EQ(control.ArmingState(), 0);
}

}  // namespace

namespace {

// With an engine on, each step sets the running loop's pitch by the RPM; a
// loop of another key (the idle one) keeps its own.
TEST_F(PlayerSystemsTest, TheEngineLoopsPitchFollowsTheRpm) {
    control.SetSlot(PlayerControl::kEngineSlot, 218);
    // The pitch is 12050 + 200 x RPM, so 40 gives 12050 + 8000 = 20050 and each further 30 adds
    // 6000.
    for (const float rpm : {40.0f, 70.0f, 100.0f}) control.EngineSoundPitch(rpm, true);
    EXPECT_EQ(recorder.pitches, (std::vector<std::pair<int, int>>{{218, 20050}, {218, 26050}, {218, 32050}}));
    control.SetSlot(PlayerControl::kEngineSlot, 231);
    control.EngineSoundPitch(70.0f, true);
    EXPECT_EQ(recorder.pitches.size(), 3u);
}

TEST_F(PlayerSystemsTest, SwitchingBothEnginesOffPlaysTheSpoolDownOverAQuarterSecondThenItsEndOnce) {
    control.UseFlightModel(std::make_unique<AngleModel>(&control));
    // No engine is ever engaged in this test. A running loop in the slot is what makes the
    // controller see engines that have just been switched off.
    control.SetSlot(PlayerControl::kEngineSlot, 231);
    recorder.pitches.clear();
    int endedAt = -1;
    const int start = int(GameClock::GameTime());
    // 40 frames last 800 ms, far beyond the quarter second, so an end sound that played more than
    // once would be counted below.
    for (int frame = 0; frame < 40; ++frame) {
        Advance(20);
        control.UpdateSounds();
        if (endedAt < 0 && control.SlotKey(PlayerControl::kEngineSlot) == 0) endedAt = int(GameClock::GameTime());
    }
    ASSERT_GE(endedAt, 0);
    // The first step comes at 20 ms and the quarter second ends at 270 ms. The first frame at or
    // after that is at 280 ms.
    EXPECT_NEAR(endedAt - start, 280, 30) << "a quarter second after the first step";
    int ends = 0;
    for (auto [key, time] : recorder.played) ends += key == 254;
    EXPECT_EQ(ends, 1);
    // The note falls all the way.
    ASSERT_GE(recorder.pitches.size(), 5u);
    for (size_t i = 1; i < recorder.pitches.size(); ++i)
        EXPECT_LT(recorder.pitches[i].second, recorder.pitches[i - 1].second) << i;
    EXPECT_LT(recorder.pitches.back().second, 3000);
}

// The gun's sounds go by their callbacks: the start (230) plays, the loop
// (228) begins only when the start has ended and runs while the trigger is
// held; let go, the loop ends and the run-out (229) plays once. A trigger
// let go during the start plays the run-out at its end, with no loop.
TEST_F(PlayerSystemsTest, TheGunsStartLoopAndRunOutFollowTheirCallbacks) {
    control.SetGunTrigger(true);
    control.UpdateSounds();
    EXPECT_EQ(recorder.Played(230), 1);
    EXPECT_TRUE(recorder.started.empty()) << "no loop before the start has played";
    ASSERT_EQ(recorder.endings.size(), 1u);
    control.SetGunTrigger(true);
    control.UpdateSounds();
    EXPECT_EQ(recorder.Played(230), 1) << "held, the start does not play again";
    // The test stands in for the renderer and reports that the start sound has ended. Only this
    // call, with the user pointer that was handed over, may begin the loop.
    recorder.endings[0].first(recorder.endings[0].second);
    EXPECT_EQ(recorder.started, (std::vector<int>{228}));
    ASSERT_EQ(recorder.statuses.size(), 1u);
    EXPECT_TRUE(recorder.statuses[0].Ask()) << "held";
    EXPECT_EQ(recorder.Played(229), 0);
    control.SetGunTrigger(false);
    control.UpdateSounds();
    EXPECT_FALSE(recorder.statuses[0].Ask()) << "let go";
    EXPECT_EQ(recorder.Played(229), 1);
    EXPECT_TRUE(recorder.stopped.empty()) << "the loop ends by its callback";

    // With the list emptied, entry 0 is the callback of the second start. The started list is
    // kept, so its size of 1 further down still counts the first loop.
    recorder.endings.clear();
    control.SetGunTrigger(true);
    control.UpdateSounds();
    control.SetGunTrigger(false);
    control.UpdateSounds();
    ASSERT_EQ(recorder.endings.size(), 1u);
    recorder.endings[0].first(recorder.endings[0].second);
    EXPECT_EQ(recorder.started.size(), 1u) << "no loop for a start let go";
    EXPECT_EQ(recorder.Played(229), 2);
}

}  // namespace
