/*
 * Checks the timing of queued sounds on a clock the tests step by hand, so start times can be
 * compared to the millisecond. The fixture writes small archives of sounds and key lists, then
 * starts a renderer that uses them. Tests queue keys on a channel and read back the sequencer's
 * nodes, the starts recorded by the headless sound layer and the callbacks gathered in a global
 * list. Those records outlive a test, so they are emptied before each one.
 */
#include "shell/soundrend.h"

#include <gtest/gtest.h>

#include <vector>

#include "outside/sound/headless.h"
#include "outside/sound/writers.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "shell/soundinst.h"
#include "tests/shell/restest.h"
#include "tools/sound/soundtools.h"

namespace {

constexpr int kRate = 22050;
constexpr int kSoundBase = 72000;
constexpr int kListBase = 70000;
// Ids go up by two per Add, so the second list is base + 3, as the second sound is.
constexpr int kChannelList = 70003;

// Sounds 72001.. of 100, 200, 300 and 40 ms (the last at 8 bits).
constexpr int kSound100 = kSoundBase + 1, kSound200 = kSoundBase + 3, kSound300 = kSoundBase + 5,
              kSound40 = kSoundBase + 7;

// The lengths used give whole sample counts, such as 22050 * 40 / 1000 = 882, so no duration is
// rounded.
nob::Blob SoundBlob(int ms, int bits = 16) {
    const std::vector<uint8_t> bytes = WriteSoundData(kRate, bits, std::vector<int16_t>(kRate * ms / 1000, 5000), 0);
    nob::Blob blob;
    blob.Append(bytes.data(), bytes.size());
    return blob;
}

struct Heard {
    char what;  // 's' start, 'e' end
    int key;
    uint32_t time;
    Sound* sound;
};
std::vector<Heard> g_heard;

// Keeps the time of the frame that ran the callback, not the time the node was due.
void OnStart(Sound* sound, int key, void*) { g_heard.push_back({'s', key, GameClock::RealNow(), sound}); }
void OnEnd(Sound* sound, int key, void*) { g_heard.push_back({'e', key, GameClock::RealNow(), sound}); }

class SoundRendererTest : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        GameClock::Term();
        GameClock::Init();
        g_heard.clear();
        sound::ClearStarts();

        nob::Archive sounds(kSoundBase);
        sounds.Add(ResTypeCode("SND "), SoundBlob(100));
        sounds.Add(ResTypeCode("SND "), SoundBlob(200));
        sounds.Add(ResTypeCode("SND "), SoundBlob(300));
        sounds.Add(ResTypeCode("SND "), SoundBlob(40, 8));
        Write("soundcat.nob", sounds);
        nob::Archive lists(kListBase);
        // 70001, the default list: keys 1-3 and 9.
        lists.Add(ResTypeCode("SLST"),
                  soundtools::WriteSoundList({{1, kSound100}, {2, kSound200}, {3, kSound300}, {9, kSound40}}));
        // 70003: key 1 of its own, key 5, and key 7 naming data that is not sound.
        lists.Add(ResTypeCode("SLST"),
                  soundtools::WriteSoundList({{1, kSound300}, {5, kSound200}, {7, kListBase + 1}}));
        ASSERT_EQ(Mount(Write("flysound.nob", lists)), RES_OK);
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", dir.path());
        renderer_ = std::make_unique<SoundRenderer>(&camera_);
        renderer_->Start();
    }
    void TearDown() override {
        // The renderer goes first, as the checks below count what it has given back.
        renderer_.reset();
        EXPECT_EQ(sound::LiveSounds(), 0);
        EXPECT_EQ(ResRefCount(kSound100), 0);
        data_.reset();
        restest::Fixture::TearDown();
    }
    // One call is one frame. The game clock must take up the platform's new time before Update, or
    // the renderer would work with the last frame's. A large step is still a single Update, which
    // is how a test makes a sound start late.
    void Advance(uint32_t ms) {
        platform::AdvanceClock(ms);
        GameClock::UpdateReal();
        renderer_->Update();
    }
    SoundSequencer& Default() { return *renderer_->Sequencer(renderer_->DefaultChannel()); }
    // The start times of the sound nodes and the times of the callback nodes.
    static std::vector<uint32_t> Times(const SoundSequencer& s) {
        std::vector<uint32_t> times;
        for (const SoundSequencer::Node& n : s.Nodes()) times.push_back(n.start);
        return times;
    }

    std::unique_ptr<vextest::ScopedEnv> data_;
    // Declared before renderer_, which keeps its address, so it is destroyed after it.
    SoundCamera camera_;
    std::unique_ptr<SoundRenderer> renderer_;
};

// Each sound starts where the one before ends: 0, 100 and 300, with the end at 100 + 200 + 300 =
// 600. Sounds carry their place in the sequence, counted from 1; callback nodes carry 0.
TEST_F(SoundRendererTest, ASequenceOfThreeHasFiveNodes) {
    const int keys[] = {1, 2, 3};
    const uint32_t now = GameClock::RealNow();
    EXPECT_EQ(renderer_->PlaySequence(renderer_->DefaultChannel(), keys, 3, 0, OnStart, nullptr, OnEnd, nullptr),
              now + 600);
    const auto& nodes = Default().Nodes();
    ASSERT_EQ(nodes.size(), 5u);
    std::vector<int> places;
    std::vector<bool> callbacks;
    for (const auto& n : nodes) {
        places.push_back(n.place);
        callbacks.push_back(n.callback);
    }
    EXPECT_EQ(callbacks, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(Times(Default()), (std::vector<uint32_t>{now, now, now + 100, now + 300, now + 600}));
    EXPECT_EQ(nodes.back().sound, std::next(nodes.begin(), 3)->sound);  // the end callback gets the last sound
}

// The first sound is due at t but starts at t + 50, so the nodes after it move by 50: 100, 300 and
// 600 become 150, 350 and 650. Its own node keeps t. Steps stop 1 ms before a due time and then on
// it, to catch a start that is one off.
TEST_F(SoundRendererTest, AFirstSoundStartedLateShiftsTheRestOfItsSequence) {
    const int keys[] = {1, 2, 3};
    const uint32_t t = GameClock::RealNow();
    renderer_->PlaySequence(renderer_->DefaultChannel(), keys, 3, 0, OnStart, nullptr, OnEnd, nullptr);
    Advance(50);  // the frame comes 50 ms late; the start callback has run and gone
    EXPECT_EQ(Times(Default()), (std::vector<uint32_t>{t, t + 150, t + 350, t + 650}));
    ASSERT_EQ(sound::Starts().size(), 1u);
    Advance(99);
    EXPECT_EQ(sound::Starts().size(), 1u);
    Advance(1);
    ASSERT_EQ(sound::Starts().size(), 2u);
    EXPECT_EQ(sound::Starts()[1].time, 1000 + 150u);  // the platform clock started at 1000
    Advance(200);
    EXPECT_EQ(sound::Starts().size(), 3u);
    Advance(299);
    ASSERT_EQ(g_heard.size(), 1u);
    Advance(1);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].what, 's');
    EXPECT_EQ(g_heard[0].time, t + 50);
    EXPECT_EQ(g_heard[1].what, 'e');
    EXPECT_EQ(g_heard[1].key, 3);
    EXPECT_EQ(g_heard[1].time, t + 650);
    // The late first sound was not cut short: it still ran to t + 150.
    Advance(10);
    EXPECT_TRUE(Default().Nodes().empty());
}

// A negative offset means behind what is queued, or now on an idle channel. An offset of 20 counts
// from now whatever is queued: 500 + 20 + 100 = 620. Nodes stay in order of start time, so the
// last one added sits second.
TEST_F(SoundRendererTest, ANegativeOffsetQueuesBehindTheChannel) {
    const int channel = renderer_->DefaultChannel();
    const uint32_t t = GameClock::RealNow();
    Advance(500);
    EXPECT_EQ(renderer_->PlaySound(channel, 2, -1, nullptr, nullptr, nullptr, nullptr), t + 700);  // idle: at once
    EXPECT_EQ(renderer_->PlaySound(channel, 1, -1, nullptr, nullptr, nullptr, nullptr), t + 800);  // behind it
    EXPECT_EQ(renderer_->PlaySound(channel, 1, 20, nullptr, nullptr, nullptr, nullptr), t + 620);  // an offset from now
    EXPECT_EQ(Times(Default()), (std::vector<uint32_t>{t + 500, t + 520, t + 700}));
}

// The data counts its sounds in users and keeps the first as the source for duplicates. Destroying
// that one only lowers the count; the pointer is cleared when the count reaches 0.
TEST_F(SoundRendererTest, SoundsOfOneDataShareABufferUntilTheLastGoes) {
    Sound_Data* data = static_cast<Sound_Data*>(ResLoad(kSound100));
    ASSERT_NE(data, nullptr);
    Sound *first = nullptr, *second = nullptr;
    ASSERT_TRUE(SoundCreate(data, &first));
    ASSERT_TRUE(SoundCreate(data, &second));
    EXPECT_NE(first, second);
    EXPECT_EQ(sound::BufferOf(first), sound::BufferOf(second));
    EXPECT_EQ(data->users, 2);
    // Set going before first is destroyed, so that Status shows whether the shared buffer
    // survived.
    second->Start(true, false);
    SoundDestroy(data, first);
    EXPECT_TRUE(second->Status());
    EXPECT_EQ(data->sound, first);  // kept for later duplicates
    SoundDestroy(data, second);
    EXPECT_EQ(data->sound, nullptr);
    EXPECT_EQ(data->users, 0);
    ResFree(data);
}

TEST_F(SoundRendererTest, TheSeventeenthChannelIsRefused) {
    // Start opened the default channel, 0.
    for (int c = 1; c < SoundRenderer::kChannels; ++c) EXPECT_EQ(renderer_->OpenChannel(), c);
    EXPECT_EQ(renderer_->OpenChannel(), -1);
    // The lowest free number is handed out, not the one closed last.
    renderer_->CloseChannel(5);
    renderer_->CloseChannel(3);
    EXPECT_EQ(renderer_->OpenChannel(), 3);
    EXPECT_EQ(renderer_->OpenChannel(), 5);
    EXPECT_EQ(renderer_->OpenChannel(), -1);
}

TEST_F(SoundRendererTest, KeysComeFromTheChannelThenTheDefaultList) {
    const int channel = renderer_->OpenChannel();
    ASSERT_TRUE(renderer_->LoadSoundList(channel, kChannelList, true));
    SoundLookup found;
    ASSERT_TRUE(renderer_->Lookup(channel, 1, &found));
    EXPECT_EQ(found.duration, 300u);  // the channel's own key 1
    ASSERT_TRUE(renderer_->Lookup(channel, 2, &found));
    EXPECT_EQ(found.duration, 200u);  // from the default list
    ASSERT_TRUE(renderer_->Lookup(channel, 9, &found));
    EXPECT_EQ(found.duration, 40u);  // short sounds keep their length
    // Key 7 names 70001, the default key list itself: a resource that exists but has the wrong
    // type.
    EXPECT_FALSE(renderer_->Lookup(channel, 7, &found));  // not sound data
    EXPECT_TRUE(Logged("ERROR: sound resource 70001 is not sound data"));
    EXPECT_FALSE(renderer_->Lookup(channel, 4, &found));

    // Missing keys are skipped; the sequence keeps its callbacks.
    const int keys[] = {4, 5, 6};
    // Keys 4 and 6 are in neither list, so only the 200 ms of key 5 count.
    const uint32_t t = GameClock::RealNow();
    EXPECT_EQ(renderer_->PlaySequence(channel, keys, 3, 0, OnStart, nullptr, OnEnd, nullptr), t + 200);
    EXPECT_TRUE(Logged("WARNING: sound channel 1: no sound for key 4, skipped"));
    EXPECT_EQ(Times(*renderer_->Sequencer(channel)), (std::vector<uint32_t>{t, t, t + 200}));
    // With no sound at all nothing is queued, callbacks included; the three nodes are those of the
    // call before.
    const int none[] = {4};
    EXPECT_EQ(renderer_->PlaySequence(channel, none, 1, 0, OnStart, nullptr, OnEnd, nullptr), t);
    EXPECT_EQ(renderer_->Sequencer(channel)->Nodes().size(), 3u);
    EXPECT_EQ(renderer_->PlaySound(12, 1, 0, nullptr, nullptr, nullptr, nullptr), 0u);  // not open
    renderer_->CloseChannel(channel);
    EXPECT_EQ(ResRefCount(kSound300), 0);
}

int g_keepFor = 0;
// Each call uses up one of g_keepFor, so the count also shows how often the condition is asked.
bool KeepWhileCounting(Sound*, int, void*) { return g_keepFor-- > 0; }

// With 2 to spend, two frames get true and the third gets false, which ends the sound. StartSound
// itself must not ask, or the second frame would already stop it.
TEST_F(SoundRendererTest, ContinuousSoundsRunWhileTheirConditionHolds) {
    const int channel = renderer_->DefaultChannel();
    g_keepFor = 2;
    ASSERT_TRUE(renderer_->StartSound(channel, 3, KeepWhileCounting, nullptr, true));
    EXPECT_FALSE(renderer_->StartSound(channel, 4, KeepWhileCounting, nullptr, false));
    ASSERT_EQ(sound::Starts().size(), 1u);
    EXPECT_EQ(sound::VolumeOf(sound::Starts()[0].sound), 0.0f);  // muted
    Advance(10);
    Advance(10);
    EXPECT_EQ(Default().RunningCount(), 1);
    Advance(10);
    EXPECT_EQ(Default().RunningCount(), 0);
    EXPECT_EQ(sound::LiveSounds(), 0);
}

// Positions become whole numbers at 256 to the unit: 1.5 gives 384. View mode 1 takes the camera's
// matrix and speed 0; mode 3 takes the player's matrix and its AuxA as speed. The matrices have
// their 1 in different columns of row 0, so one element tells them apart.
TEST_F(SoundRendererTest, TheEarFollowsTheCameraOrThePlayer) {
    camera_.position[0] = 1.5;
    camera_.position[1] = -2.5;
    camera_.position[2] = 1000.25;
    camera_.matrix = Mat3x3(0, 1, 0, -1, 0, 0, 0, 0, 1);
    camera_.viewMode = 1;
    WOPosition where;
    WOMatrixOrient player(&where);
    player.SetMatrix(Mat3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    player.SetAuxA(120.0f);
    camera_.player = &player;
    renderer_->Calc();
    sound::Ear ear = sound::CurrentEar();
    EXPECT_EQ(ear.position[0], 384);
    EXPECT_EQ(ear.position[1], -640);
    EXPECT_EQ(ear.position[2], 256064);
    EXPECT_EQ(ear.matrix[0][1], 1.0f);
    EXPECT_EQ(ear.speed, 0.0f);
    EXPECT_EQ(ear.directionRow, 0);
    EXPECT_EQ(ear.lateralRow, 1);
    camera_.viewMode = 3;
    renderer_->Calc();
    ear = sound::CurrentEar();
    EXPECT_EQ(ear.matrix[0][2], 1.0f);
    EXPECT_EQ(ear.speed, 120.0f);
    EXPECT_EQ(Sound::_dopplerScale, 0.25f);
}

// Results are rounded down: 100 bytes at 16 bits are 50 samples, 2.27 ms, so 2. The 4000000000
// byte case has 2000000000 samples, which times 1000 no longer fits 32 bits. A rate of 0 or a
// sample under 8 bits gives 0.
TEST(SoundDurationTest, IsComputedWithoutLosingShortSounds) {
    struct Case {
        uint32_t size, rate;
        uint16_t bits;
        uint32_t ms;
    } cases[] = {
        {22050, 22050, 8, 1000}, {2205, 22050, 8, 100}, {4410, 22050, 16, 100}, {100, 22050, 16, 2},
        {4000000000u, 8000, 16, 250000000}, {1000, 0, 16, 0}, {1000, 22050, 4, 0}, {1000, 22050, 0, 0},
    };
    for (const Case& c : cases) {
        Sound_Data d{};
        d.dataSize = c.size;
        d.samplesPerSecond = c.rate;
        d.bitsPerSample = c.bits;
        EXPECT_EQ(SoundDuration(d), c.ms) << c.size << " " << c.rate << " " << c.bits;
    }
}

}  // namespace
