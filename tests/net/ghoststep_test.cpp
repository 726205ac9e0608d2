// The ghosts of the player's aircraft: made only in a network game, started
// with the flight, fed from each move, reset with the motion, and wider
// with the expert flight model.
#include <gtest/gtest.h>

#include <cmath>

#include "control/aiair.h"
#include "control/playerctl.h"
#include "net/ghost.h"
#include "tests/control/aitest.h"
#include "tests/control/playertest.h"
#include "tests/net/predtest.h"

namespace {

// The link stands in for the network: connected tells whether a network game is on, and sent
// collects the messages that go out. It starts connected, so a case without a network has to clear
// the flag itself.
class PlayerGhost : public playertest::PlayerTest {
protected:
    predtest::Link link;
};

// The flag is cleared before Make, so the aircraft is built without a ghost. Starting the flight
// and flying a frame must then cope with the null ghost and send nothing.
TEST_F(PlayerGhost, OutsideANetworkGameThereIsNone) {
    link.connected = false;
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->NetGhost(), nullptr);
    player->PreStartInitialize();
    Frame(player);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(PlayerGhost, TheFlightStartsItAndEachMoveFeedsIt) {
    PlayerControl* player = Make(0, 0, 2000, 150, true);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->NetGhost(), nullptr);
    player->PreStartInitialize();
    // Starting the flight stamps the ghost with the current game time and gives its predictor one
    // first sample.
    EXPECT_EQ(player->NetGhost()->LastSent(), GameClock::GameTime());
    EXPECT_EQ(player->NetGhost()->Predictor().Samples(), 1);
    // At 150 units a second the aircraft leaves the 3 m within a frame or
    // two, and the states then follow its flight.
    for (int i = 0; i < 40; ++i) Frame(player);
    ASSERT_FALSE(link.sent.empty());
    EXPECT_EQ(link.sent[0].type, netwire::kObjectState);
    EXPECT_EQ(link.sent[0].object, owner->Id());
    // Fewer messages than frames shows that a move close enough to the prediction sends nothing.
    EXPECT_LT(link.sent.size(), 40u);
    EXPECT_EQ(player->NetGhost()->LastSent(), link.sent.back().time);
    // A reset drops the history down to one sample at the present position, so the prediction does
    // not carry on along the old path.
    player->ResetMotion(0);
    EXPECT_EQ(player->NetGhost()->Predictor().Samples(), 1);
    EXPECT_EQ(player->NetGhost()->Predictor().PositionSample(0), owner->Position());
}

// The position threshold is a squared distance, 3 m giving 9 and 6 m giving 36. The angle
// threshold is a cosine: that of two degrees is 0.99939083.
TEST_F(PlayerGhost, TheExpertModelAllowsSixMetresAndTwoDegrees) {
    struct Case {
        int model;
        float position, angle;
    };
    for (const Case& c : {Case{0, 9.0f, Ghost::kAngleThreshold}, Case{1, 36.0f, 0.99939083f}}) {
        // The model is chosen before the aircraft is made and started, and the thresholds are read
        // after that.
        ASSERT_TRUE(PlayerMissionSettings()->SetFlightModel(c.model));
        PlayerControl* player = Make(0, 0, 2000, 150, true);
        ASSERT_NE(player, nullptr);
        player->PreStartInitialize();
        ASSERT_NE(player->NetGhost(), nullptr);
        EXPECT_FLOAT_EQ(player->NetGhost()->PositionThreshold(), c.position) << c.model;
        EXPECT_NEAR(player->NetGhost()->AngleThreshold(), c.angle, 1e-7) << c.model;
        // The aircraft leaves its flight and stops being the local player before it is deleted, so
        // that neither is left pointing at a dead object when the next round makes another.
        flight.RemoveMember(owner);
        manager->SetLocalPlayer(nullptr);
        wod->QueueDelete(owner);
        wod->DeleteQueued();
        owner = nullptr;
    }
}

class AIGhost : public aitest::AITest {
protected:
    predtest::Link link;
};

// Follows the same path as the player's case, but for an aircraft steered along waypoints: its
// messages carry the id of its owner object, and a reset leaves one sample at that object's
// position.
TEST_F(AIGhost, AnAIAircraftSendsItsFlightAndResetsWithItsMotion) {
    AIAircraft* ai = Make(0, 0, 2000, 200.0f, &flight);
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(ai->NetGhost(), nullptr);
    ai->PreStartInitialize();
    ai->SetManeuverState(AIAircraft::STATE_FOLLOW_WAYPOINTS);
    for (int i = 0; i < 40; ++i) Frame(ai);
    ASSERT_GE(link.sent.size(), 2u);  // a new ghost sends on its first two moves
    EXPECT_EQ(link.sent[0].type, netwire::kObjectState);
    EXPECT_EQ(link.sent[0].object, ai->OwnerObject()->Id());
    EXPECT_LT(link.sent.size(), 40u);
    ai->ResetMotion(0);
    EXPECT_EQ(ai->NetGhost()->Predictor().Samples(), 1);
    EXPECT_EQ(ai->NetGhost()->Predictor().PositionSample(0), ai->OwnerObject()->Position());
}

// As with the player, the link is down before Make, and the aircraft still has to be built, just
// without a ghost.
TEST_F(AIGhost, OutsideANetworkGameAnAIAircraftHasNone) {
    link.connected = false;
    AIAircraft* ai = Make(0, 0, 2000);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->NetGhost(), nullptr);
}

}  // namespace
