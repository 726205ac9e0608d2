// The player's aircraft in a flight's sound: the render manager's sound
// renderer hears it, its camera follows the aircraft, and the aircraft's
// sounds play on a channel of their own with the player's sound list.
#include <gtest/gtest.h>

#include "control/plsound.h"
#include "outside/sound/headless.h"
#include "render/rendpit.h"
#include "world/objman.h"
#include "tests/control/playertest.h"
#include "tests/world/flightsound.h"

namespace {

constexpr int kEngineRunning = 218, kTrap = 203;

class FlightSoundTest : public playertest::PlayerTest {
protected:
    void SetUp() override {
        flightSound.CopyDataSet(data);
        PlayerTest::SetUp();
        flightSound.StartFlight();
    }
    void TearDown() override {
        // The aircraft goes before the flight's renderers, as at a flight's end.
        RemoveAircraft();
        flightSound.EndFlight();
        PlayerTest::TearDown();
        EXPECT_EQ(sound::LiveSounds(), 0);
        flightSound.Finish();
    }
    void RemoveAircraft() {
        if (!owner) return;
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
        manager->SetLocalPlayer(nullptr);
        wod->QueueDelete(owner);
        wod->DeleteQueued();
        owner = nullptr;
    }
    SoundRenderer& Renderer() { return *g_RenderManager->Sound(); }
    // The buffer a key of the aircraft's list plays from, while one of its
    // sounds lives.
    const void* BufferOf(int channel, int key) {
        SoundLookup found{};
        if (!Renderer().Lookup(channel, key, &found) || !found.data->sound) return nullptr;
        return sound::BufferOf(found.data->sound);
    }
    flightsound::FlightSound flightSound;
};

TEST_F(FlightSoundTest, TheListenerIsWhereThePlayerIs) {
    EXPECT_EQ(Renderer().DefaultChannel(), 0);
    Make(1000.0f, -2000.0f, 300.0f, 200.0f, true);
    flightsound::FlightSound::Frame(33);
    sound::Ear ear = sound::CurrentEar();
    EXPECT_EQ(ear.position[0], 1000 * 256);
    EXPECT_EQ(ear.position[1], -2000 * 256);
    EXPECT_EQ(ear.position[2], 300 * 256);
    // Turned with the aircraft: level, heading north.
    EXPECT_FLOAT_EQ(ear.matrix[0][0], 1.0f);
    EXPECT_FLOAT_EQ(ear.matrix[1][1], -1.0f);
    EXPECT_FLOAT_EQ(ear.matrix[2][2], -1.0f);

    owner->Position() = WOPosition{Fint(1500.0f), Fint(-2000.0f), Fint(310.0f)};
    flightsound::FlightSound::Frame(33);
    ear = sound::CurrentEar();
    EXPECT_EQ(ear.position[0], 1500 * 256);
    EXPECT_EQ(ear.position[2], 310 * 256);
}

// The render manager's camera picks the cockpit panel from the view's
// direction when it looks from the player's aircraft.
TEST_F(FlightSoundTest, LookingStraightUpFromThePlayerSelectsPanel32) {
    Make(1000.0f, -2000.0f, 300.0f, 200.0f, true);
    RenderManager& view = *g_RenderManager;
    auto* pit = static_cast<PitRenderer*>(view.RendererOfKind(kPitRendererKind));
    ASSERT_NE(pit, nullptr);
    view.Reset();
    view.requestedObjects[0].Set(g_ObjectManager->Player());
    view.requestedCount = 1;
    view.requestedAngles[1] = 100.0f;
    view.SetView(View::kAttached, 0, View::kCockpit);
    EXPECT_EQ(pit->Panel(), PitRenderer::kStraightUp);
    // Kind 1 takes no panel from the direction.
    view.SetView(View::kAttached, 1, View::kCockpit);
    EXPECT_EQ(pit->Panel(), PitRenderer::kNoPanel);
}

TEST_F(FlightSoundTest, TheAircraftsSoundsPlayOnItsOwnChannel) {
    PlayerControl* player = Make(0.0f, 0.0f, 3000.0f, 200.0f, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    // The next channel after the default one, with the running engine.
    const int channel = 1;
    const SoundSequencer* sequencer = Renderer().Sequencer(channel);
    ASSERT_NE(sequencer, nullptr);
    ASSERT_EQ(player->SlotKey(PlayerControl::kEngineSlot), kEngineRunning);
    EXPECT_EQ(sequencer->RunningCount(), 1);
    ASSERT_FALSE(sound::Starts().empty());
    EXPECT_EQ(sound::Starts().back().buffer, BufferOf(channel, kEngineRunning));

    // A one-shot starts with the next frame.
    const size_t before = sound::Starts().size();
    player->PlayOneShot(kTrap);
    flightsound::FlightSound::Frame(33);
    EXPECT_EQ(sound::Starts().size(), before + 1);

    // The slot lets go of the engine: its loop ends with the next frame.
    player->SetSlot(PlayerControl::kEngineSlot, 0);
    flightsound::FlightSound::Frame(33);
    EXPECT_EQ(sequencer->RunningCount(), 0);

    // Back on: a new loop, the old one stays gone.
    player->SetSlot(PlayerControl::kEngineSlot, kEngineRunning);
    flightsound::FlightSound::Frame(33);
    EXPECT_EQ(sequencer->RunningCount(), 1);

    // The channel goes with the controller, once the camera's reference to
    // the removed aircraft is dropped at the next frame.
    RemoveAircraft();
    flightsound::FlightSound::Frame(33);
    EXPECT_EQ(Renderer().Sequencer(channel), nullptr);
    EXPECT_EQ(Renderer().NextFreeChannel(), channel);
}

// The flaps' sound plays once for a flap change: while it plays another
// change does not start it again, once it has played the next one does.
TEST_F(FlightSoundTest, TheFlapsSoundPlaysAgainOnceItHasPlayed) {
    PlayerControl* player = Make(0.0f, 0.0f, 3000.0f, 200.0f, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    const size_t before = sound::Starts().size();
    player->FlapSound();
    flightsound::FlightSound::Frame(33);
    player->UpdateSounds();
    player->FlapSound();
    EXPECT_EQ(sound::Starts().size(), before + 1);
    for (int frame = 0; frame < 40; ++frame) {
        flightsound::FlightSound::Frame(33);
        player->UpdateSounds();
    }
    EXPECT_EQ(player->SlotKey(PlayerControl::kFlapsSlot), 0);
    player->FlapSound();
    EXPECT_EQ(sound::Starts().size(), before + 2);
}

// On the renderer the gun's start plays, its end starts the loop, which
// runs while the trigger is held; let go, the loop ends at the next frame
// and the run-out plays.
TEST_F(FlightSoundTest, TheGunsLoopStartsWhenItsStartHasPlayedAndEndsWithTheTrigger) {
    PlayerControl* player = Make(0.0f, 0.0f, 3000.0f, 200.0f, true);
    ASSERT_NE(player, nullptr);
    player->PreStartInitialize();
    const SoundSequencer* sequencer = Renderer().Sequencer(1);
    ASSERT_NE(sequencer, nullptr);
    const int engine = sequencer->RunningCount();
    const auto frame = [&](bool trigger) {
        player->SetGunTrigger(trigger);
        player->UpdateSounds();
        flightsound::FlightSound::Frame(33);
    };
    frame(true);
    EXPECT_EQ(sequencer->RunningCount(), engine) << "the start plays first";
    int frames = 1;
    for (; frames < 300 && sequencer->RunningCount() == engine; ++frames) frame(true);
    ASSERT_EQ(sequencer->RunningCount(), engine + 1) << "no loop after " << frames << " frames";
    for (int i = 0; i < 10; ++i) frame(true);
    EXPECT_EQ(sequencer->RunningCount(), engine + 1) << "held, it runs on";
    const size_t before = sound::Starts().size();
    frame(false);
    frame(false);
    EXPECT_EQ(sequencer->RunningCount(), engine);
    ASSERT_GT(sound::Starts().size(), before);
    EXPECT_EQ(sound::Starts().back().buffer, BufferOf(1, 229)) << "the run-out";
    RemoveAircraft();
}

// Without a render manager the aircraft plays nothing and opens nothing.
TEST_F(FlightSoundTest, WithoutARendererNothingPlays) {
    flightSound.EndFlight();
    PlayerControl* player = Make(0.0f, 0.0f, 3000.0f, 200.0f, true);
    ASSERT_NE(player, nullptr);
    const size_t before = sound::Starts().size();
    player->PreStartInitialize();
    player->PlayOneShot(kTrap);
    EXPECT_EQ(sound::Starts().size(), before);
    RemoveAircraft();
    flightSound.StartFlight();
}

}  // namespace
