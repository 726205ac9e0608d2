// The network exports.
#include <gtest/gtest.h>

#include <cstring>

#include "net/netconn.h"
#include "outside/mplink5/mplink5.h"
#include "shell/netsys.h"

namespace {

// A connection in the state a session would have put it in.
class ConnectionAs : public NetConnection {
public:
    explicit ConnectionAs(int state) : NetConnection(nullptr) { SetState(state); }
    ~ConnectionAs() override { SetState(kNotConnected); }
};

class NetExportsTest : public testing::Test {
protected:
    void Use(NetConnection* connection) { g_NetConnection = connection; }
    void TearDown() override { g_NetConnection = nullptr; }
};

TEST_F(NetExportsTest, OnlyTheHostCanLockItsSession) {
    for (auto [state, locks] : {std::pair{NetConnection::kNotConnected, false}, std::pair{NetConnection::kClient, false},
                                std::pair{NetConnection::kHost, true}}) {
        ConnectionAs connection(state);
        Use(&connection);
        EXPECT_EQ(NetConnectionLockSession(), locks) << state;
        EXPECT_EQ(NetConnectionConnectedAs(), state);
        EXPECT_EQ(NetConnectionConnected(), state != NetConnection::kNotConnected);
    }
}

// The message goes out at once (nothing to send it to yet) and the
// connection keeps no reference: the release leaves none (ASan sees no
// leak).
TEST_F(NetExportsTest, AUserInterfaceMessageIsSentAndReleased) {
    ConnectionAs connection(NetConnection::kClient);
    Use(&connection);
    alignas(4) unsigned char record[kUIMessageSize] = {};
    const int32_t everyone = 0xFFFD;
    std::memcpy(record + kUIMessageDestination, &everyone, sizeof everyone);
    EXPECT_EQ(NetConnectionSendMessage(reinterpret_cast<const _UM_MESSAGE*>(record)), 0);
}

// The exports reach the connection's transport: one service, and no
// session until a service is open.
TEST_F(NetExportsTest, TheLoopbackServiceIsListedAndASessionNeedsItOpen) {
    NetConnection connection(nullptr);
    Use(&connection);
    int count = 7;
    const QxMService_Struct* services = NetConnectionGetServices(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(services->name, "Loopback");
    EXPECT_TRUE(NetConnectionNetworkExists());
    EXPECT_TRUE(NetConnectionSessionFull(12));
    EXPECT_EQ(NetConnectionCreateNewSession("s", 4, 0, nullptr, 1, 2, 0, "pilot", "call"), 0);
    EXPECT_EQ(NetConnectionConnectedAs(), NetConnection::kNotConnected);
    ASSERT_TRUE(NetConnectionOpenService(2));  // in-process: no port taken
    EXPECT_EQ(NetConnectionCreateNewSession("s", 4, 0, nullptr, 1, 2, 0, "pilot", "call"), 1);
    EXPECT_EQ(NetConnectionConnectedAs(), NetConnection::kHost);
    EXPECT_STREQ(NetConnectionPlayerInfo()->callSign, "call");
    EXPECT_EQ(NetConnectionCloseSession(), 1);
}

}  // namespace
