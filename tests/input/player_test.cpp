/*
 * Checks how the player accepts, queues, stores and repeats requests, and how its groups and
 * lifetime govern that. Most tests add requests directly to a player without devices and read them
 * back in order through Drain() or from their templates. A request needs a template in the loaded
 * table and an active group, so each setup loads the table, creates the player and then activates
 * the groups. The templates hold the data and repeat state that queuing, storing and polling
 * share. The last tests use the bare fixture to cover small or missing tables, device creation and
 * teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/player.h"
#include "tests/input/inputtest.h"

namespace {

using inputtest::InputTest;
using inputtest::Lines;

// A hub without devices: requests come from AddRequest alone.
class Hub : public InputTest {
protected:
    // Seventeen typematic requests are one more than the ring of 16 can hold, which lets tests
    // overfill it. They are in group 1, Pause is in group 2 and Axis in group 0, so a group can be
    // switched off without affecting the others.
    void SetUp() override {
        Lines lines;
        for (int code = 1; code <= 17; ++code)
            lines.push_back({"Press" + std::to_string(code), std::to_string(code) + ",1,0,0,T,100"});
        lines.push_back({"Pause", "101,2,0,0"});
        lines.push_back({"Axis", "15,0,0,0,P,-100,100"});
        LoadRequests(lines);
        Player::CreateInstance(16, nullptr, nullptr, 0);
        player_ = Player::Instance();
        ASSERT_NE(player_, nullptr);
        player_->ActivateAll();
    }
    // The second argument of AddRequest chooses queuing (true) or only storing in the template
    // (false). The result tells whether the request was accepted.
    bool Press(int code) { return player_->AddRequest(PlayerRequest(PlayerRequest::Typematic, code, 0), true); }
    PlayerRequestTemplate* Code(int code) { return PlayerRequestTemplate::GetTableEntryWithCode(code); }

    Player* player_ = nullptr;
};

// All 16 places are usable. A request is armed only if it was accepted, so the refused seventeenth
// leaves its template unarmed. The clock does not move, so no repeats mix into the drained codes.
TEST_F(Hub, SixteenPressesFillTheRingAndTheSeventeenthIsRefusedUnarmed) {
    for (int code = 1; code <= 16; ++code) EXPECT_TRUE(Press(code)) << code;
    EXPECT_FALSE(Press(17));
    EXPECT_FALSE(Code(17)->GetRepeatState());
    EXPECT_TRUE(Code(16)->GetRepeatState());
    std::vector<int> expected;
    for (int code = 1; code <= 16; ++code) expected.push_back(code);
    EXPECT_EQ(Drain(), expected);
}

TEST_F(Hub, PeekingReturnsTheSameRequestUntilItIsTaken) {
    Press(3);
    Press(4);
    PlayerRequest request;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(player_->GetNextRequest(request, false));
        EXPECT_EQ(request.code, 3);
    }
    ASSERT_TRUE(player_->GetNextRequest(request, true));
    EXPECT_EQ(request.code, 3);
    ASSERT_TRUE(player_->GetNextRequest(request, true));
    EXPECT_EQ(request.code, 4);
    // On an empty ring the call returns false and leaves the caller's request as it was, so code
    // 99 survives.
    PlayerRequest untouched(PlayerRequest::Position, 99, 7);
    EXPECT_FALSE(player_->GetNextRequest(untouched, true));
    EXPECT_EQ(untouched.code, 99);
    // An emptied ring takes a full load again.
    for (int code = 1; code <= 16; ++code) EXPECT_TRUE(Press(code));
    EXPECT_FALSE(Press(17));
}

// Ten requests go in and eight come out, leaving 9 and 10. Seven more make nine waiting and
// seventeen added in total, so the ring of 16 has had to reuse a place.
TEST_F(Hub, ARingThatWrappedKeepsItsOrder) {
    for (int code = 1; code <= 10; ++code) Press(code);
    PlayerRequest request;
    for (int i = 0; i < 8; ++i) player_->GetNextRequest(request, true);
    for (int code = 11; code <= 17; ++code) Press(code);
    EXPECT_EQ(Drain(), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

// Queuing stores the data, arms the repeat and puts the request in the ring. Storing updates the
// template and disarms it without touching the ring, so code 5 is drained once although it was
// added twice.
TEST_F(Hub, QueuedRequestsArmAndStoredOnesDisarm) {
    player_->AddRequest(PlayerRequest(PlayerRequest::Typematic, 5, 42), true);
    EXPECT_TRUE(Code(5)->GetRepeatState());
    EXPECT_EQ(Code(5)->GetData(), 42);
    EXPECT_TRUE(player_->AddRequest(PlayerRequest(PlayerRequest::Typematic, 5, 0), false));
    EXPECT_FALSE(Code(5)->GetRepeatState());
    EXPECT_EQ(Drain(), std::vector<int>{5});
    player_->AddRequest(PlayerRequest(PlayerRequest::Position, 15, -60), false);
    PlayerRequest polled;
    player_->PollRequest(15, polled);
    EXPECT_EQ(polled.code, 15);
    EXPECT_EQ(polled.data, -60);
    EXPECT_EQ(polled.type, PlayerRequest::Position);
    PlayerRequest unknown(PlayerRequest::Plain, 77, 3);
    // A code without a template leaves the passed request unchanged, so its data stays 3.
    player_->PollRequest(77, unknown);
    EXPECT_EQ(unknown.data, 3);
}

TEST_F(Hub, GroupsSwitchRequestsOnAndOff) {
    // The count is the highest group number in the table plus one.
    EXPECT_EQ(Player::s_numGroups, 3);  // groups 0 to 2
    player_->Deactivate(2);
    EXPECT_FALSE(player_->AddRequest(PlayerRequest(PlayerRequest::Plain, 101, 0), true));
    EXPECT_TRUE(Press(1));
    player_->Activate(2);
    EXPECT_TRUE(player_->AddRequest(PlayerRequest(PlayerRequest::Plain, 101, 0), true));
    // Group numbers outside 0 to 2 are ignored in both directions.
    player_->Deactivate(7);  // no such group: nothing changes
    player_->Activate(-1);
    EXPECT_FALSE(player_->AddRequest(PlayerRequest(PlayerRequest::Plain, 55, 0), true));  // no template
    // Deactivating every group also empties the ring, discarding the accepted requests 1 and 101.
    // From then on both queuing and storing are refused.
    player_->DeactivateAll();
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(Press(1));
    EXPECT_FALSE(player_->AddRequest(PlayerRequest(PlayerRequest::Position, 15, 9), false));
}

// EndEvents makes DeactivateAll ineffective: request 1 stays in the ring and 2 is still accepted.
// BeginEvents restores its effect, so the next DeactivateAll makes the player refuse 3.
TEST_F(Hub, AfterEndEventsDeactivateAllChangesNothing) {
    Press(1);
    player_->EndEvents();
    player_->DeactivateAll();
    EXPECT_TRUE(Press(2));
    EXPECT_EQ(Drain(), (std::vector<int>{1, 2}));
    player_->BeginEvents(0, false);
    player_->DeactivateAll();
    EXPECT_FALSE(Press(3));
}

// The groups are already active here, so the repeat is cleared by the call itself and not by a
// change of group state.
TEST_F(Hub, ActivatingDisarmsEveryRepeat) {
    Press(1);
    ASSERT_TRUE(Code(1)->GetRepeatState());
    player_->ActivateAll();
    EXPECT_FALSE(Code(1)->GetRepeatState());
}

// The delay runs from the first pass over the ring, not from the press. With a delay of 100
// nothing comes after 99 ms, and one more millisecond brings exactly one repeat.
TEST_F(Hub, QueuedRepeatsFollowTheDelay) {
    Press(1);
    Drain();  // the first pass starts the timer
    platform::AdvanceClock(99);
    EXPECT_TRUE(Drain().empty());
    platform::AdvanceClock(1);
    EXPECT_EQ(Drain(), std::vector<int>{1});
}

TEST_F(Hub, EventHandleIsMadeOnceAndDelayIsKept) {
    HANDLE event = player_->GetEventHandle();
    EXPECT_NE(event, nullptr);
    EXPECT_EQ(player_->GetEventHandle(), event);
    player_->SetDelay(10);
    EXPECT_EQ(player_->Delay(), 10);
}

// One group, number 0, must count as one and not as none; otherwise ActivateAll would leave these
// requests refused.
TEST_F(InputTest, ARequestFileOfGroupZeroOnlyStillWorks) {
    LoadRequests({{"Pause", "101,0,0,0"}, {"Quit", "102,0,0,0"}});
    EXPECT_EQ(Player::s_numGroups, 1);
    Player::CreateInstance(16, nullptr, nullptr, 0);
    Player::Instance()->ActivateAll();
    EXPECT_TRUE(Player::Instance()->AddRequest(PlayerRequest(PlayerRequest::Plain, 102, 0), true));
    EXPECT_EQ(Drain(), std::vector<int>{102});
}

// A missing file leaves an empty table. The player can still be created and activated, but with no
// template to match it refuses each request.
TEST_F(InputTest, WithoutATableThereAreNoGroupsAndEveryRequestIsRefused) {
    Player::LoadTemplates(dir_.file("missing.ini").c_str());
    EXPECT_EQ(Player::s_numGroups, 0);
    Player::CreateInstance(16, nullptr, nullptr, 0);
    Player::Instance()->ActivateAll();
    EXPECT_FALSE(Player::Instance()->AddRequest(PlayerRequest(), true));
}

TEST_F(InputTest, CreationMakesTheDevicesOfTheFlagsOnce) {
    platform::input::AttachJoystick({});
    LoadRequests({{"Pause", "101,1,0,0"}});
    Player::CreateInstance(16, nullptr, nullptr, Player::DeviceKeyboard | Player::DeviceJoystick);
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->GetKeyboard(0), nullptr);
    EXPECT_NE(player->GetJoystick(0), nullptr);
    EXPECT_EQ(player->GetMouse(0), nullptr);
    EXPECT_NE(InputDevice::GetDirectInput(), nullptr);
    // While a player exists, a further CreateInstance keeps it and does not replace it, so new
    // settings need DestroyInstance first.
    Player::CreateInstance(4, nullptr, nullptr, Player::DeviceMouse);
    EXPECT_EQ(Player::Instance(), player);
    // Destroying the player also clears the request table, the group count, the DirectInput object
    // and the joystick list. Templates must therefore be loaded again before another player can
    // accept requests.
    Player::DestroyInstance();
    EXPECT_EQ(Player::Instance(), nullptr);
    EXPECT_EQ(Player::s_numGroups, 0);
    EXPECT_EQ(PlayerRequestTemplate::GetNumTableEntries(), 0);
    EXPECT_EQ(InputDevice::GetDirectInput(), nullptr);
    EXPECT_EQ(Joystick::NumDevices(), 0);
}

// The arguments are Shift, Ctrl and Alt in that order, and each combination has a state of its
// own, which selects the binding layer.
TEST_F(InputTest, StateSumsTheModifiers) {
    EXPECT_EQ(Player::MakeState(false, false, false), Player::StateNone);
    EXPECT_EQ(Player::MakeState(true, false, false), Player::StateShift);
    EXPECT_EQ(Player::MakeState(true, true, false), Player::StateCtrlShift);
    EXPECT_EQ(Player::MakeState(true, true, true), Player::StateAltCtrlShift);
    EXPECT_EQ(Player::MakeState(false, true, true), Player::StateAltCtrl);
}

}  // namespace
