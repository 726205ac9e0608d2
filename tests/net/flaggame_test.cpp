// The flag game flown by two vexsim processes on the loopback address, on
// the real clock (a shared flight needs both machines' game clocks to run
// alike): the host is player 0 on side 2 and flies straight, the joiner
// player 1 on side 1 turns and dives into the sea. Both logs must show the
// four barriers, every aircraft each simulated second ("NETPOS:" lines), the
// other machine's aircraft where its owner logged it, the dive as a kill on
// both, the diver flying again 10 s later on both, and the host's CTFW
// ending the game: state 13 on the host, 14 on the joiner. A run of two
// processes is not repeatable byte for byte: only these facts are checked.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/flaglog.h"
#include "tests/support/testsupport.h"

namespace {

class FlagGame : public testing::Test {
protected:
    std::string port_ = vexproc::FreePortBase(44000);
};

TEST_F(FlagGame, TwoMachinesFlyOneGameToItsEnd) {
    const flaglog::Flown flown = flaglog::FlyTheFlagGame(port_, {}, 0);
    // The host's CTFW: its side won.
    EXPECT_NE(flown.hostLog.find("STATUS: FlyWindow: the flight ends in state 13"), std::string::npos) << flown.hostLog;
    EXPECT_NE(flown.joinLog.find("STATUS: FlyWindow: the flight ends in state 14"), std::string::npos) << flown.joinLog;
}

}  // namespace
