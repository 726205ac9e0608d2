// What the player's controller tests and benchmark share: the player's
// aircraft built as the database builds it (object, then its controller in
// slot 1), a traffic control that can be a carrier deck or an airfield, and
// services that place that control and record what the controller says and
// plays.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "control/playerctl.h"
#include "control/playerseam.h"
#include "shell/gameclock.h"
#include "tools/objprop/propwriter.h"
#include "tests/world/wotest.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/objman.h"

namespace playertest {

constexpr uint16_t kFighter = 90;

// A deck or a runway along +x that covers the aircraft while over is set.
class TestATC : public ATC {
public:
    TestATC() : ATC(nullptr) {}
    bool IsOverRunway(const WOPosition&) const override { return over; }
    WOPosition Position() const override { return {}; }
    float GroundHeight(const WOPosition&) const override { return height; }
    int AirBaseId() const override { return 7; }
    int Status() const override { return 0; }
    bool IsCarrier() const override { return carrier; }
    int DeckQuery(const WOPosition&, const Mat3x3&) const override { return wire; }
    Vectort<float> RunwayDirection(ParkID) const override { return direction; }
    void RegisterAircraft(WorldObject*, bool aboard) override { registered.push_back(aboard); }

    bool over = true;
    bool carrier = true;
    float height = 20.0f;
    int wire = 3;
    Vectort<float> direction{1.0f, 0.0f, 0.0f};
    std::vector<bool> registered;
};

class Services : public playerseam::Services {
public:
    ATC* NearestATC(const WOPosition&, int, float* distance) override {
        if (distance) *distance = atcDistance;
        return atc;
    }
    ATC* ForParkID(ParkID) override { return atc; }
    ATC* ById(int) override { return atc; }
    ATC* FindATCFor(Flight*, const WOPosition&) override { return atc; }
    bool InsideCampaignBoundary(const WOPosition&) override { return inside; }
    int GameType() override { return gameType; }
    int ViewKind() override { return 2; }
    bool NetworkActive() override { return false; }
    void ChatText(const char* sender, int textId, int number) override { chats.emplace_back(sender, textId, number); }
    void InterruptSpeech(int priority) override { interrupted.push_back(priority); }
    void Say(int channel, WorldObject*, int messageId) override { said.emplace_back(channel, messageId); }
    void Radio(float, WorldObject*, int messageId) override { radio.push_back(messageId); }
    void RecordLandingAttempt(int grade, int wire) override { grades.emplace_back(grade, wire); }
    void PlaySound(int key) override { sounds.push_back(key); }
    void ChatMessage(const char* sender, const char* text) override { messages.emplace_back(sender, text); }
    std::string Text(int textId) override { return "text " + std::to_string(textId); }
    void SayTo(float channel, WorldObject*, int messageId) override { answers.emplace_back(channel, messageId); }
    void SetBattleGroupReported(const WOID& target, int) override { reported.push_back(target); }
    bool IsBattleGroupReported(const WOID& target, int) override {
        return std::find(reported.begin(), reported.end(), target) != reported.end();
    }
    WOGroup* FindGroup(const WOID& id) override { return group && group->Id() == id ? group : nullptr; }

    ATC* atc = nullptr;
    float atcDistance = 50000.0f;
    bool inside = true;
    int gameType = 0;
    std::vector<std::tuple<std::string, int, int>> chats;
    std::vector<int> interrupted;
    std::vector<std::pair<int, int>> said;
    std::vector<int> radio;
    std::vector<std::pair<int, int>> grades;
    std::vector<int> sounds;
    std::vector<std::pair<std::string, std::string>> messages;  // sender, text
    std::vector<std::pair<float, int>> answers;                   // channel, message
    std::vector<WOID> reported;
    WOGroup* group = nullptr;  // the one group FindGroup knows
};

class PlayerTest : public wotest::World {
protected:
    void SetUp() override;
    void TearDown() override;
    // Records a fixture adds to the property database.
    virtual void AddProperties(objprop::Database& db) { (void)db; }
    // Object types a fixture adds to the database's table.
    virtual void AddTypes(wodtable::Table& types) { (void)types; }

    // The player's aircraft at the position (whole units), heading north,
    // at speed; its flight starts in the air when airborne.
    PlayerControl* Make(float x, float y, float z, float speed, bool airborne);
    // Moves the clock by ms and runs one Move and Think.
    void Frame(PlayerControl* player, int ms = 50);
    // The player 300 units up at 70 m/s, off the deck, fuelled, gear and
    // flaps down: the start of a carrier approach. Null if it was not made.
    PlayerControl* MakeOnApproach();
    // Flies the frames given on the deck of a ship that keeps turning slowly
    // as it steams ahead; returns how far the aircraft moved in deck coordinates.
    float DriftOnATurningDeck(PlayerControl* player, int frames, int ms);

    std::unique_ptr<ObjectManager> manager;
    Flight flight;
    TestATC deck;
    Services services;
    WorldObject* owner = nullptr;
    // The loadout Make gives the aircraft (none: it carries nothing).
    Loadout* loadout = nullptr;
};

}  // namespace playertest
