// The network exports.
#include <gtest/gtest.h>

#include <cstring>

#include "net/netconn.h"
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

TEST_F(NetExportsTest, WithoutATransportEveryListIsEmpty) {
    NetConnection connection(nullptr);
    Use(&connection);
    int count = 7;
    EXPECT_EQ(NetConnectionGetServices(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(NetConnectionNetworkExists());
    EXPECT_TRUE(NetConnectionSessionFull(12));
    EXPECT_EQ(NetConnectionCreateNewSession("s", 4, 0, nullptr, 1, 2, 0, "pilot", "call"), 0);
}

}  // namespace
