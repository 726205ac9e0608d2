// The network connection's handlers on the world's own objects: a client's
// messages about its objects reach them on the host, messages about objects
// the host simulates are refused, and a player's binding asks the campaign.
#include <gtest/gtest.h>

#include "net/netconn.h"
#include "tests/net/peers.h"
#include "tests/world/killtest.h"
#include "tests/world/worldtest.h"
#include "world/objman.h"
#include "world/wonet.h"

namespace {

using killtest::kMissile;
using killtest::kSmoke;

// The world's answers; the joins' waits pass at once.
class HostWorld final : public WorldNet {
public:
    // Returning at once keeps a wait inside a join from slowing the test down.
    void Sleep(int) override {}
};

// A run-time id of the player in slot: its machine made the object.
WOID Runtime(int slot, int number) {
    // The slot sits above the ten bits of the number, so number must stay below 1024 or it would
    // change the slot. Slot 1 with number 5 gives 1029 before the shift by 17.
    return WOID::FromWord((static_cast<uint32_t>(slot << 10 | number) << 17) | (2u << 4) | 8u);
}

class WorldNetTest : public killtest::KillWorld {
protected:
    void SetUp() override {
        KillWorld::SetUp();
        host_.SetWorld(&world_);
        ASSERT_TRUE(host_.OpenService(nettest::kInProcess));
        ASSERT_TRUE(host_.CreateSession("world", 4, 0, nullptr, 0, 0, 0, "Host pilot", "host"));
        ASSERT_TRUE(client_.Join());
        Pump();
        // The client's missile: simulated there, named by its pool.
        const int slot = host_.SlotIndex(client_.connection.LocalId());
        // Slot 0 is what the host's own missile uses below, so the client needs a higher one for
        // the two ids to name different machines.
        ASSERT_GT(slot, 0);
        wing_ = Object(kMissile, 2);
        wing_->SetId(Runtime(slot, 5));
        // Clearing the flag makes the object a remote one on the host, which is why the client's
        // messages about it are accepted.
        wing_->Flags().SetState(WOFlags::kLocal, false);
        // The host's own.
        lead_ = Object(kMissile, 2);
        lead_->SetId(Runtime(0, 6));
    }
    void TearDown() override {
        // Both sessions end before KillWorld takes down the object manager that the host's
        // handlers work on.
        client_.connection.CloseSession();
        host_.CloseSession();
        KillWorld::TearDown();
    }
    void Pump() {
        // What the client's ProcessOutgoing sends in one round is read by the host in the next, so
        // a single round would not carry a message across and its answer back.
        for (int round = 0; round < 3; ++round) {
            host_.ProcessIncoming(0);
            host_.ProcessOutgoing();
            client_.Pump();
            client_.connection.ProcessOutgoing();
        }
    }
    NetConnection& Client() { return client_.connection; }

    // Declared before host_, which keeps a pointer to it, so it is destroyed after the connection;
    // the same holds for owner_.
    HostWorld world_;
    nettest::Owner owner_;
    NetConnection host_{&owner_};
    nettest::Peer client_{"wing"};
    WorldObject* wing_ = nullptr;
    WorldObject* lead_ = nullptr;
};

TEST_F(WorldNetTest, AClientsKillOfItsObjectKillsItHere) {
    Client().SendKill(wing_->Id(), WOID::Null(), WOID::Null());
    Pump();
    // The kill is carried out by ProcessKills, so the object is looked at only after this call.
    manager->ProcessKills();
    EXPECT_FALSE(wing_->IsAlive());
    EXPECT_TRUE(log.With("--NETWORK ERROR--").empty()) << log.All();
}

TEST_F(WorldNetTest, AKillOfAnObjectSimulatedHereIsRefused) {
    Client().SendKill(lead_->Id(), WOID::Null(), WOID::Null());
    Client().SendExplode(lead_->Id());
    Pump();
    manager->ProcessKills();
    EXPECT_TRUE(lead_->IsAlive());
    // Each of the two messages must leave exactly one line of its own, told apart by the message
    // number.
    EXPECT_EQ(log.With("--NETWORK ERROR-- message 8 from player 2 dropped: the object is simulated here").size(), 1u)
        << log.All();
    EXPECT_EQ(log.With("--NETWORK ERROR-- message 9 from player 2 dropped: the object is simulated here").size(), 1u)
        << log.All();
}

TEST_F(WorldNetTest, DamageAndEffectsReachTheWorld) {
    Client().SendDamageStatus(wing_->Id(), 2, 700);
    Client().SendEffect(kSmoke, worldtest::At(1000, 1000, 3000));
    Client().SendEffect(99, worldtest::At(1000, 1000, 3000));  // no such type
    Pump();
    EXPECT_EQ(wing_->GetDamageState(), 2);
    EXPECT_EQ(wing_->Damage(), 700);
    // Two effects were sent, so a count of one shows that the unknown type made nothing.
    EXPECT_EQ(Count(kSmoke), 1);
    EXPECT_TRUE(log.Has("dropped: unknown effect type")) << log.All();
}

TEST_F(WorldNetTest, AnExplosionIsMadeHereAsTheSenderMadeIt) {
    Client().SendExplosion(0xFFFF, worldtest::At(500, 500, 0));
    Pump();
    EXPECT_EQ(Count(killtest::kExplosion), 1);
    EXPECT_EQ(Count(killtest::kCrater), 1);
    EXPECT_TRUE(log.With("--NETWORK ERROR--").empty()) << log.All();
}

TEST_F(WorldNetTest, APlayerWhoQuitsInFlightLosesWhatItFlew) {
    host_.SetPlayerObjectID(client_.connection.LocalId(), wing_->Id());
    host_.SetInFlight(true);
    // TearDown closes this session a second time, so CloseSession has to accept one that is
    // already closed.
    client_.connection.CloseSession();
    Pump();
    manager->ProcessKills();
    EXPECT_FALSE(wing_->IsAlive());
    // The host's missile was not bound to the player and so outlives the quit.
    EXPECT_TRUE(lead_->IsAlive());
    EXPECT_EQ(owner_.quit, std::vector<std::string>{"wing"});
}

TEST_F(WorldNetTest, ABindingAsksTheCampaignForTheRemotePlayer) {
    host_.SetPlayerObjectID(client_.connection.LocalId(), nettest::Member(5, 0));
    // The binding is kept although the campaign finds no element for it, as the error line below
    // shows.
    EXPECT_EQ(host_.GetPlayerSlotObject(client_.connection.LocalId()), nettest::Member(5, 0));
    EXPECT_EQ(log.With("SET REMOTE PLAYER: looking for id 1/5/0").size(), 1u) << log.All();
    // The campaign keeps no air tasking elements yet.
    EXPECT_EQ(log.With("--NETWORK ERROR-- Cannot convert player to predictor!").size(), 1u) << log.All();
}

}  // namespace
