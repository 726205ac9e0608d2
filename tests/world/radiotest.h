// What the radio tests share: the default data set's texts and voices, a
// sound renderer on the manual clock, links that play the rest of the
// program, and flight members whose controllers record what they hear.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/controlo.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "shell/soundrend.h"
#include "tests/shell/simtest.h"
#include "tests/world/worldtest.h"
#include "world/atc.h"
#include "world/radio.h"

namespace radiotest {

// A controller that records the radio calls and texts it gets, with the
// real time of each.
class Ear : public ControlObject {
public:
    struct Call {
        WorldObject* speaker;
        int messageId;
        float channel;
        uint32_t time;
    };
    struct Text {
        WorldObject* speaker;
        std::string text;
        float channel;
        uint32_t time;
    };
    void Think() override {}
    void Move() override {}
    int Kind() const override { return kControlAI; }
    WorldObject* CurrentTarget() override { return target; }
    void ReceiveRadioCall(WorldObject* speaker, int messageId, float channel) override {
        calls.push_back({speaker, messageId, channel, GameClock::RealNow()});
    }
    void ReceiveRadioText(WorldObject* speaker, const char* text, float channel) override {
        texts.push_back({speaker, text ? text : "", channel, GameClock::RealNow()});
    }

    std::vector<Call> calls;
    std::vector<Text> texts;
    WorldObject* target = nullptr;
};

struct EarHolder {
    Ear ear;
};

// An aircraft of a flight, simulated here; a human player's when human.
class Member : private EarHolder, public wotest::Thing {
public:
    Member(int side, int group, int index, bool human = false)
        : wotest::Thing(0, &ear, nullptr, Init()) {
        WOID id;
        id.Set(WOGroup::kFlight, side, group, index);
        SetId(id);
        Flags().SetState(WOFlags::kPlayer, human);
    }
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    Ear& Listener() { return ear; }

private:
    static const WOInit* Init() {
        static WOInit init;
        init = WOInit();
        init.flags.Set(WOFlags::kAircraft, 1, 0);
        return &init;
    }
    WOGroup* group_ = nullptr;
};

// A traffic control at a place, every runway point at initial.
class Tower : public ATC {
public:
    bool IsCarrier() const override { return carrier; }
    WOPosition Position() const override { return position; }
    bool SlotState(ParkID) const override { return false; }
    void SetSlotByte(ParkID) override {}
    void OccupySlot(ParkID) override {}
    WOPosition StartTaxiOut(ParkID) override { return position; }
    WOPosition NextTaxiOutPoint(ParkID) override { return position; }
    bool IsAirborne(ParkID) const override { return false; }
    WOPosition RunwayFarEnd(ParkID) const override { return position; }
    bool RequestParking(WorldObject*, ParkID) override { return false; }
    WOPosition RunwayInitialPoint(ParkID) const override { return initial; }
    WOPosition RunwayOuterGlidePoint(ParkID) const override { return position; }
    WOPosition RunwayInnerGlidePoint(ParkID) const override { return position; }
    WOPosition RunwaySecondApproachPoint(ParkID) const override { return position; }
    WOPosition RunwayPatternPoint(ParkID) const override { return position; }
    bool IsBelowThreshold(const WOPosition&, float, ParkID) const override { return false; }
    Vectort<float> RunwayDirection(ParkID) const override { return {0.0f, 1.0f, 0.0f}; }

    bool carrier = false;
    WOPosition position;
    WOPosition initial;
};

// The program as the radio sees it.
class Links : public RadioLinks {
public:
    struct Sent {
        WorldObject* speaker;
        WorldObject* receiver;
        int messageId;  // -1 for a text
        std::string text;
        int channel;
    };
    SoundRenderer* Sound() override { return sound; }
    bool Running() override { return running; }
    uint32_t RealNow() override { return GameClock::RealNow(); }
    WorldObject* Player() override { return player; }
    ATC* HomeATC(WorldObject*) override { return home; }
    WorldObject* FindObject(const WOID& id) override {
        for (WorldObject* object : objects)
            if (object->Id() == id) return object;
        return nullptr;
    }
    WOGroup* FindGroup(const WOID&) override { return nullptr; }
    float Com1Frequency() override { return com1; }
    bool PlayerAirborne() override { return airborne; }
    bool EarlyWarning(int) override { return earlyWarning; }
    const char* PilotCallsign() override { return pilot.c_str(); }
    bool NetworkGame() override { return network; }
    int PlayerSlots() override { return static_cast<int>(slots.size()); }
    WorldObject* SlotObject(int slot) override { return slots[slot].first; }
    const char* NickName(int slot) override { return slots[slot].second.c_str(); }
    void SendRadioCall(WorldObject* speaker, WorldObject* receiver, int messageId, int channel) override {
        sent.push_back({speaker, receiver, messageId, "", channel});
    }
    void SendRadioText(WorldObject* speaker, WorldObject* receiver, const char* text, int channel) override {
        sent.push_back({speaker, receiver, -1, text, channel});
    }

    SoundRenderer* sound = nullptr;
    bool running = true;
    WorldObject* player = nullptr;
    ATC* home = nullptr;
    std::vector<WorldObject*> objects;
    float com1 = 225.0f;
    bool airborne = true;
    bool earlyWarning = false;
    std::string pilot = "Viper";
    bool network = false;
    std::vector<std::pair<WorldObject*, std::string>> slots;
    std::vector<Sent> sent;
};

// The data set's strings and voices, the resource system on the manual
// clock, a sound renderer and the links installed.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseManualClock(1000);
        GameClock::Term();
        GameClock::Init();
        ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 400000));
        settings_ = std::make_unique<simtest::Settings>();
        sound_ = std::make_unique<SoundRenderer>(&camera_);
        links.sound = sound_.get();
        RadioDirector::UseLinks(&links);
    }
    void TearDown() override {
        RadioDirector::Destroy();
        RadioDirector::FreeCallsigns();
        RadioDirector::UseLinks(nullptr);
        sound_.reset();
        settings_.reset();
        ResTerm();
        platform::UseRealClock();
    }
    // Real time moves on; the renderer runs its sequences.
    void Advance(uint32_t ms) {
        for (uint32_t step = 0; step < ms; step += 10) {
            platform::AdvanceClock(10);
            GameClock::UpdateReal();
            sound_->Update();
        }
    }
    // A flight of count members of side 1, the player the member at
    // playerIndex (none for -1).
    void MakeFlight(int count, int playerIndex = 0) {
        flight_ = std::make_unique<worldtest::TestFlight>(WOGroup::kFlight, 1, 3);
        for (int i = 0; i < count; ++i) {
            members_.push_back(std::make_unique<Member>(1, 3, i, i == playerIndex));
            flight_->AddMember(members_.back().get());
            links.objects.push_back(members_.back().get());
        }
        links.player = playerIndex >= 0 ? members_[playerIndex].get() : nullptr;
    }
    Member& M(int i) { return *members_[i]; }
    // The renderer's sound nodes of a voice (0 when it is closed).
    size_t Nodes(int voice) const {
        const int channel = RadioDirector::VoiceChannel(voice);
        const SoundSequencer* s = channel >= 0 ? sound_->Sequencer(channel) : nullptr;
        return s ? s->Nodes().size() : 0;
    }

    Links links;
    simtest::LogCapture log;
    std::unique_ptr<simtest::Settings> settings_;
    SoundCamera camera_;
    std::unique_ptr<SoundRenderer> sound_;
    std::vector<std::unique_ptr<Member>> members_;  // outlive their flight
    std::unique_ptr<worldtest::TestFlight> flight_;
};

}  // namespace radiotest
