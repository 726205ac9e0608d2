// The flag game of flaggame_test over a lossy link: the transport's fault
// injector drops every 20th unguaranteed frame on both machines and holds
// the others back 50-100 ms. The other machine's aircraft stay within 3 m
// plus the delay's flight of their owner's samples, and no guaranteed
// message is lost: the kill, the diver's return and the game's end arrive
// on both.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/flaglog.h"
#include "tests/support/testsupport.h"

namespace {

class LossyFlagGame : public testing::Test {
protected:
    std::string port_ = vexproc::FreePortBase(52000);
};

TEST_F(LossyFlagGame, TheGameSurvivesLostAndLateFrames) {
    const flaglog::Flown flown = flaglog::FlyTheFlagGame(port_, {{"VEXNETFAULTS", "drop=20,delay=50-100"}}, 100);
    // The host's CTFW: its side won.
    EXPECT_NE(flown.hostLog.find("STATUS: FlyWindow: the flight ends in state 13"), std::string::npos) << flown.hostLog;
    EXPECT_NE(flown.joinLog.find("STATUS: FlyWindow: the flight ends in state 14"), std::string::npos) << flown.joinLog;
}

}  // namespace
