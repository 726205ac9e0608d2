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
    flaglog::FlyTheFlagGame(port_, {{"VEXNETFAULTS", "drop=20,delay=50-100"}}, 100);
}

}  // namespace
