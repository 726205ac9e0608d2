// Kill processing: who may destroy the player's mission target, the order of
// a frame's kills, board-level credit, the records of losses, the player's
// deaths, and a network game's scores and respawns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/netconn.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "shell/simulator.h"
#include "tests/support/testsupport.h"
#include "tests/world/killtest.h"
#include "world/combatseam.h"
#include "world/radio.h"
#include "world/weapon.h"

namespace {

using killtest::kFighter;
using killtest::kMissile;
using killtest::kSmoke;
using killtest::kTank;
using killtest::TaskedFlight;

// Reads the recorder that KillWorld attaches to the manager. Its log is two parallel vectors,
// steps for the names and subjects for the objects, so one index serves both.
class KillTest : public killtest::KillWorld {
protected:
    std::vector<const void*> Processed() const {
        std::vector<const void*> victims;
        for (size_t i = 0; i < watch.steps.size(); ++i)
            if (watch.steps[i] == "kill") victims.push_back(watch.subjects[i]);
        return victims;
    }
};

// The player flies with tasking 7. A wingman may hit the target through the shared flight, and
// another flight through its equal 7, while taskings 3 and 0, a legion's unit and a missing
// aggressor are refused.
TEST_F(KillTest, TheMissionTargetFallsOnlyToThePlayersFlightOrItsTasking) {
    TaskedFlight* player = NewFlight(1, 7);
    WorldObject* own = Fighter(1, player);
    manager->SetLocalPlayer(own);
    WorldObject* wingman = Fighter(1, player);
    WorldObject* sameTasking = Fighter(1, NewFlight(1, 7));
    WorldObject* unrelated = Fighter(1, NewFlight(1, 3));
    WorldObject* untasked = Fighter(1, NewFlight(1, 0));
    WorldObject* groundUnit = Object(kTank, 1, true, NewLegion(1));
    WOGroup* target = NewLegion(2);
    manager->SetPlayerTargetId(target->Id());

    struct Case {
        const char* name;
        WorldObject* aggressor;
        bool allowed;
    };
    for (const Case c : {Case{"ground unit", groundUnit, false}, Case{"crash", nullptr, false},
                         Case{"unrelated flight", unrelated, false}, Case{"flight without tasking", untasked, false},
                         Case{"player's wingman", wingman, true}, Case{"same tasking", sameTasking, true},
                         Case{"the player", own, true}}) {
        // Each case needs a new victim: an accepted Kill leaves it dead at once, before any
        // ProcessKills, and a kill of the dead is refused whoever the aggressor is.
        WorldObject* victim = Object(kTank, 2, true, target);
        EXPECT_EQ(manager->Kill(victim, nullptr, c.aggressor, false), c.allowed) << c.name;
        EXPECT_EQ(victim->IsAlive(), !c.allowed) << c.name;
        // After a refused case the victim still lives, so the false comes from the rule about
        // sides. After an allowed one it is already dead, which gives the same answer.
        EXPECT_EQ(manager->KillBySide(victim, 1), false) << c.name << ": a side is never the player";
    }
    // Any other group's members fall to anyone.
    WorldObject* other = Object(kTank, 2, true, NewLegion(2));
    EXPECT_TRUE(manager->Kill(other, nullptr, groundUnit, false));
}

// Accepting a kill and carrying it out are separate steps: Kill marks the victim dead and queues
// it, and EndFrame later takes it out of its group and flags it for deletion.
TEST_F(KillTest, AFramesKillsRunAfterItsCollisionsLastInFirstOut) {
    WOGroup* legion = NewLegion(2);
    WorldObject* first = Object(kTank, 2, true, legion);
    WorldObject* second = Object(kTank, 2, true, NewLegion(2));
    WorldObject* a = Object(kTank, 1, true, NewLegion(1));
    WorldObject* b = Object(kTank, 1, true, NewLegion(1));
    // Raised while the groups are updated: queued.
    ASSERT_TRUE(manager->Kill(first, nullptr, a, false));
    ASSERT_TRUE(manager->Kill(second, nullptr, a, false));
    EXPECT_EQ(manager->QueuedKillCount(), 2);
    EXPECT_TRUE(first->InDatabase() && !first->IsAlive());
    manager->AddCollisionPair(a, b, 1);  // no damage: both stay
    watch.steps.clear();
    manager->EndFrame();
    // std::find returns the end for a missing step, so a frame that logs no collide step fails the
    // comparison below.
    const auto collide = std::find(watch.steps.begin(), watch.steps.end(), "collide");
    const auto kills = std::find(watch.steps.begin(), watch.steps.end(), "kills");
    EXPECT_LT(collide - watch.steps.begin(), kills - watch.steps.begin());
    EXPECT_EQ(Processed(), (std::vector<const void*>{second, first}));
    EXPECT_EQ(manager->QueuedKillCount(), 0);
    EXPECT_EQ(legion->FindMember(first->Id()), nullptr) << "killed members leave their group";
    // The object can still be read because EndFrame flags it without freeing it; KillWorld::Frame
    // makes a separate DeleteQueued call, which this test leaves out.
    EXPECT_TRUE(first->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_TRUE(a->IsAlive() && b->IsAlive());
}

// The missile of side 2 comes with a null aggressor. With nobody to name, the kill is booked to
// the weapon's side, and the record holds a null id and weapon type -1 although a missile was
// passed.
TEST_F(KillTest, AnEnemyWeaponWithoutLauncherCreditsItsSideAtBoardLevel) {
    WorldObject* victim = Object(kTank, 1, true, NewLegion(1));
    WorldObject* missile = Object(kMissile, 2);
    ASSERT_TRUE(manager->Kill(victim, missile, nullptr, false));
    manager->ProcessKills();
    ASSERT_EQ(watch.records.size(), 1u);
    const DestructionRecord& r = watch.records[0];
    EXPECT_EQ(r.kind, DestructionRecord::kBoard);
    EXPECT_EQ(r.killerSide, 2);
    EXPECT_EQ(r.victim, victim->Id());
    EXPECT_TRUE(r.aggressor.IsNull());
    EXPECT_EQ(r.weaponType, -1);
    EXPECT_EQ(r.victimType, kTank);
    EXPECT_EQ(r.victimDamage, 50) << "the damage counter is raised to the hit points";
    EXPECT_EQ(r.always255, 255);
}

// Weapon and aggressor together decide the kind: neither gives a crash, an aggressor alone a
// collision, the victim as its own aggressor a self kill, and both a weapon kill. With an
// aggressor killerSide is 7, whether that aggressor is the shooter of side 2 or the victim of side
// 1; the crash of a side 1 fighter is booked to side 2.
TEST_F(KillTest, TheRecordTellsHowTheVictimWent) {
    WorldObject* shooter = Fighter(2);
    WorldObject* missile = Object(kMissile, 2);
    struct Case {
        const char* name;
        WorldObject* weapon;
        bool byShooter, self;
        int kind, side, weaponType, aggressorType;
    };
    for (const Case c : {Case{"crash", nullptr, false, false, DestructionRecord::kCrash, 2, -1, -1},
                         Case{"collision", nullptr, true, false, DestructionRecord::kCollision, 7, -1, kFighter},
                         Case{"itself", nullptr, false, true, DestructionRecord::kSelf, 7, -1, kFighter},
                         Case{"weapon", missile, true, false, DestructionRecord::kWeapon, 7, kMissile, kFighter}}) {
        watch.records.clear();
        WorldObject* victim = Fighter(1);
        WorldObject* aggressor = c.self ? victim : c.byShooter ? shooter : nullptr;
        ASSERT_TRUE(manager->Kill(victim, c.weapon, aggressor, false)) << c.name;
        manager->ProcessKills();
        ASSERT_EQ(watch.records.size(), 1u) << c.name;
        const DestructionRecord& r = watch.records[0];
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.killerSide, c.side) << c.name;
        EXPECT_EQ(r.weaponType, c.weaponType) << c.name;
        EXPECT_EQ(r.aggressorType, c.aggressorType) << c.name;
        EXPECT_EQ(r.aggressor == (aggressor ? aggressor->Id() : WOID::Null()), true) << c.name;
    }
}

// ProcessKill and ProcessBoardKill are called directly, past the queue, to reach their own checks
// of the victim. An effect or a null victim ends in an error line.
TEST_F(KillTest, EffectsAndObjectsWithoutAGroupAreHandledWithTheirLines) {
    WorldObject* smoke = Object(kSmoke);
    EXPECT_FALSE(manager->ProcessKill(smoke, nullptr, nullptr));
    EXPECT_TRUE(log.Has("ERROR: process kill - victim is effect. Can't handle, aborting!"));
    EXPECT_TRUE(smoke->IsAlive()) << "nothing is done to an effect";
    manager->ProcessBoardKill(smoke, 1);
    EXPECT_TRUE(log.Has("ERROR: Board level process kill - victim is effect. Can't handle, kill failed!"));
    EXPECT_FALSE(manager->ProcessKill(nullptr, nullptr, nullptr));
    EXPECT_TRUE(log.Has("ERROR: trying to process kill, victim was NULL. Aborting!"));

    // No group is passed, so the tank belongs to none. That costs an error line but not the kill:
    // a shooter without a weapon still makes the record a collision.
    WorldObject* loner = Object(kTank, 2);
    WorldObject* shooter = Fighter(1);
    ASSERT_TRUE(manager->Kill(loner, nullptr, shooter, false));
    manager->ProcessKills();
    EXPECT_TRUE(log.Has("FATAL ERROR: object (Tank (2)) with no group in ProcessKill. Attempting recovery..."))
        << log.All();
    EXPECT_TRUE(loner->Flags().HasState(WOFlags::kQueuedForDeletion)) << "it dies as its own kill";
    ASSERT_EQ(watch.records.size(), 1u);
    EXPECT_EQ(watch.records[0].kind, DestructionRecord::kCollision);

    // A kill of the dead is ignored.
    EXPECT_FALSE(manager->Kill(loner, nullptr, shooter, false));
    EXPECT_FALSE(manager->KillBySide(loner, 1));
}

// A kill is logged once, when it is carried out, with the game time, the
// victim, and who or what killed it; a refused kill and a destroyed weapon
// are none.
TEST_F(KillTest, AKillIsLoggedOnceWhenCarriedOutWithItsVictimAndKiller) {
    GameClock::SetGameTime(61500);
    WorldObject* shooter = Fighter(2);
    WorldObject* missile = Object(kMissile, 2);
    // Reads the group and member numbers from the object, since a Fighter call without a flight
    // opens a new group and the numbers change from case to case.
    const auto label = [](const WorldObject* o, const char* name) {
        return "aircraft " + std::to_string(o->Id().GroupNumber()) + "/" + std::to_string(o->Id().Member()) + " (" +
               name + ") of side " + std::to_string(o->Side());
    };
    size_t from = 0;  // the lines of the case under test
    // Collects the kill lines logged since from. rfind with position 0 matches at the start of the
    // line alone, and a line that passes is not empty, so back() is valid.
    const auto killLines = [&] {
        std::vector<std::string> lines;
        for (size_t i = from; i < log.lines().size(); ++i) {
            std::string line = log.lines()[i];
            if (line.rfind("STATUS: Kill", 0) != 0) continue;
            if (line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    };
    struct Case {
        const char* name;
        WorldObject* weapon;
        bool byShooter, self;
        std::string tail;
    };
    for (const Case& c :
         {Case{"crash", nullptr, false, false, ", a crash"},
          Case{"collision", nullptr, true, false, ", by " + label(shooter, "Fighter (1)") + ", a collision"},
          Case{"itself", nullptr, false, true, ", by itself"},
          Case{"weapon", missile, true, false,
               ", by " + label(shooter, "Fighter (1)") + ", with missile (Missile (3)) of side 2"},
          Case{"weapon without launcher", missile, false, false,
               ", by side 2, with missile (Missile (3)), its launcher gone"}}) {
        from = log.lines().size();
        WorldObject* victim = Fighter(1);
        WorldObject* aggressor = c.self ? victim : c.byShooter ? shooter : nullptr;
        ASSERT_TRUE(manager->Kill(victim, c.weapon, aggressor, false)) << c.name;
        EXPECT_TRUE(killLines().empty()) << c.name << ": queued, not carried out yet";
        manager->ProcessKills();
        EXPECT_EQ(killLines(), (std::vector<std::string>{"STATUS: Kill at 61.5 s: " + label(victim, "Fighter (1)") +
                                                         c.tail}))
            << c.name;
    }

    // A weapon spent at low fidelity has no object: its type is named.
    from = log.lines().size();
    WorldObject* victim = Fighter(1);
    // The weapon pointer is null and the fifth argument carries the missile's type. With no object
    // there is no side to print, so the line ends in low fidelity instead.
    ASSERT_TRUE(manager->Kill(victim, nullptr, shooter, false, missile->Type()));
    manager->ProcessKills();
    EXPECT_EQ(killLines(), (std::vector<std::string>{"STATUS: Kill at 61.5 s: " + label(victim, "Fighter (1)") +
                                                     ", by " + label(shooter, "Fighter (1)") +
                                                     ", with missile (Missile (3)) (low fidelity)"}));

    from = log.lines().size();
    WOGroup* target = NewLegion(2);
    manager->SetPlayerTargetId(target->Id());
    // This test sets no local player, so the shooter cannot share his flight and the target's tank
    // is refused. The missile's kill is accepted, yet leaves no kill line either.
    EXPECT_FALSE(manager->Kill(Object(kTank, 2, true, target), nullptr, shooter, false));
    EXPECT_TRUE(manager->KillBySide(Object(kMissile, 1), 2));
    manager->ProcessKills();
    EXPECT_TRUE(killLines().empty()) << log.All();
}

// The checks follow without a ProcessKills call: unlike a tank or an aircraft, a weapon is not
// queued but is dead and flagged for deletion when KillBySide returns.
TEST_F(KillTest, ABoardKillOfAWeaponDestroysItAsAWeapon) {
    WorldObject* missile = Object(kMissile, 2);
    EXPECT_TRUE(manager->KillBySide(missile, 1));
    EXPECT_FALSE(missile->IsAlive());
    EXPECT_TRUE(missile->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_TRUE(watch.records.empty()) << "weapons leave no record";
}

// ---- the player

class PlayerKillTest : public KillTest {
protected:
    void SetUp() override {
        KillTest::SetUp();
        simulator = std::make_unique<Simulator>();
        g_Simulator = simulator.get();
        player = Fighter(1, nullptr, true);
        manager->SetLocalPlayer(player);
    }
    // Clears the global before the simulator it points to is destroyed, and switches
    // invulnerability off before the base tear-down so that it cannot carry over into a later
    // test.
    void TearDown() override {
        g_Simulator = nullptr;
        simulator.reset();
        if (MissionSettings* settings = PlayerMissionSettings()) settings->SetInvulnerable(0);
        KillTest::TearDown();
    }
    std::unique_ptr<Simulator> simulator;
    WorldObject* player = nullptr;
};

// Kill returns true for the invulnerable player as well; the protection shows when the kill is
// carried out. He lives, the simulator keeps running and no record is written, though the log
// still reports him killed.
TEST_F(PlayerKillTest, TheInvulnerablePlayerSurvivesAllButHisOwnKill) {
    ASSERT_NE(PlayerMissionSettings(), nullptr);
    PlayerMissionSettings()->SetInvulnerable(1);
    WorldObject* enemy = Fighter(2);
    WorldObject* missile = Object(kMissile, 2);
    struct Case {
        const char* name;
        WorldObject* weapon;
        WorldObject* aggressor;
    };
    for (const Case c : {Case{"weapon", missile, enemy}, Case{"collision", nullptr, enemy}, Case{"crash", nullptr, nullptr}}) {
        simulator->SetState(Simulator::kRunning);
        EXPECT_TRUE(manager->Kill(player, c.weapon, c.aggressor, true)) << c.name;
        manager->ProcessKills();
        EXPECT_TRUE(player->IsAlive()) << c.name;
        EXPECT_EQ(simulator->State(), Simulator::kRunning) << c.name;
    }
    EXPECT_TRUE(watch.records.empty());
    EXPECT_TRUE(log.Has("STATUS: Player killed!"));
    manager->Kill(player, nullptr, player, false);
    manager->ProcessKills();
    EXPECT_FALSE(player->IsAlive());
    EXPECT_EQ(simulator->State(), Simulator::kPlayerDestroyedLast);
    ASSERT_EQ(watch.records.size(), 1u);
    EXPECT_EQ(watch.records[0].kind, DestructionRecord::kSelf);
}

// The pair that decides the record's kind decides the state too: neither weapon nor aggressor
// gives 15, an aggressor alone 16, and a weapon with its aggressor 17.
TEST_F(PlayerKillTest, ThePlayersDeathSetsTheStateByItsCause) {
    WorldObject* enemy = Fighter(2);
    WorldObject* missile = Object(kMissile, 2);
    struct Case {
        WorldObject* weapon;
        WorldObject* aggressor;
        int state;
    };
    int n = 0;
    for (const Case c : {Case{nullptr, nullptr, 15}, Case{nullptr, enemy, 16}, Case{missile, enemy, 17}}) {
        // The fixture's player serves the first case and is dead afterwards, so the later cases
        // need a new player aircraft.
        WorldObject* victim = n++ == 0 ? player : Fighter(1, nullptr, true);
        manager->SetLocalPlayer(victim);
        simulator->SetState(Simulator::kRunning);
        manager->Kill(victim, c.weapon, c.aggressor, true);
        manager->ProcessKills();
        EXPECT_EQ(simulator->State(), c.state);
        EXPECT_FALSE(victim->IsAlive());
    }
    // After an ejection the state is left alone.
    WorldObject* last = Fighter(1, nullptr, true);
    manager->SetLocalPlayer(last);
    // From kRunning the same crash would give 15; here the ejection state stays, while the
    // aircraft still dies.
    simulator->SetState(Simulator::kPlayerEjected);
    manager->Kill(last, nullptr, nullptr, true);
    manager->ProcessKills();
    EXPECT_EQ(simulator->State(), Simulator::kPlayerEjected);
    EXPECT_FALSE(last->IsAlive());
}

// The variable is set before the second manager is constructed, so it is in force for that
// manager's whole life. Both managers work on the same object database.
TEST_F(PlayerKillTest, WithWarpDeadObjectsAShotDownAircraftStaysInPlayAndIsRecorded) {
    vextest::ScopedEnv warp("WARPDEADOBJECTS", "1");
    ObjectManager warping(wod.get());
    warping.SetRecorder(&watch);
    g_ObjectManager = &warping;
    TaskedFlight* flight = NewFlight(2);
    WorldObject* enemy = Fighter(2, flight);
    EXPECT_TRUE(warping.Kill(enemy, nullptr, player, false));
    warping.ProcessKills();
    EXPECT_EQ(enemy->Group(), flight) << "displaced, not taken out of its flight";
    EXPECT_FALSE(enemy->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_FALSE(enemy->IsAlive()) << "it stays dead: no kill reaches it again";
    EXPECT_FALSE(warping.Kill(enemy, nullptr, player, false));
    ASSERT_EQ(watch.records.size(), 1u);
    EXPECT_EQ(watch.records[0].kind, DestructionRecord::kCollision);
    warping.SetRecorder(nullptr);
    // warping ends with this function, but TearDown destroys the groups' members before it clears
    // the global, so the pointer must lead back to a living manager by then.
    g_ObjectManager = manager.get();
}

// ---- network games

class HostConnection : public NetConnection {
public:
    HostConnection() : NetConnection(nullptr) { SetState(kHost); }
    ~HostConnection() override { SetState(kNotConnected); }
    void Close() { SetState(kNotConnected); }
};

// Hosts a game with two players, the local one in slot 0 and the enemy in slot 1. Scores are found
// from an aircraft through its callsign and the matching nickname.
class NetworkKillTest : public PlayerKillTest {
protected:
    void SetUp() override {
        PlayerKillTest::SetUp();
        g_NetConnection = &connection;
        enemy = Fighter(2, nullptr, true);
        enemy->Flags().SetState(WOFlags::kLocal, false);
        // Case and the ending *7 do not count in the match: viper*7 belongs to VIPER and Ace to
        // ace, and the tests expect both names in capitals.
        RadioDirector::AddCallsign(player, "viper*7");
        RadioDirector::AddCallsign(enemy, "Ace");
        game.JoinPlayer(0)->SetNickName("VIPER");
        game.JoinPlayer(1)->SetNickName("ace");
    }
    // Callsigns were registered for aircraft that the base tear-down destroys, so they are freed
    // first; the global is cleared while the connection member still exists.
    void TearDown() override {
        RadioDirector::FreeCallsigns();
        g_NetConnection = nullptr;
        PlayerKillTest::TearDown();
    }
    NetPlayer& Viper() { return *game.GetNetPlayer(0); }
    NetPlayer& Ace() { return *game.GetNetPlayer(1); }

    HostConnection connection;
    NetGame game;
    NetChat chat;
    WorldObject* enemy = nullptr;
};

// Killed at 1000, the player is due at 11000: at 10999 he is still dead, and at the limit itself
// he revives. The same object returns, so it must not be flagged for deletion.
TEST_F(NetworkKillTest, AKilledPlayerIsAwayForTenSecondsThenRejoinsItsFlight) {
    WOGroup* flight = player->Group();
    GameClock::SetGameTime(1000);
    ASSERT_TRUE(manager->Kill(player, nullptr, enemy, true));
    manager->ProcessKills();
    EXPECT_FALSE(player->IsAlive());
    EXPECT_EQ(player->Group(), flight) << "it keeps its place in the flight";
    EXPECT_FALSE(player->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_EQ(manager->RevivalCount(), 1);
    EXPECT_FALSE(player->Renderer()->Shown()) << "out of the world meanwhile";
    EXPECT_TRUE(log.Has("NETGAME:VIPER killed by ACE with NULL weapon?")) << log.All();
    EXPECT_EQ(Ace().Kills(), 1);
    EXPECT_EQ(Viper().Deaths(), 1);
    EXPECT_EQ(Viper().Score(), -1);
    ASSERT_EQ(chat.Received().size(), 1u);
    EXPECT_NE(chat.Received()[0].second.find("ACE"), std::string::npos);
    EXPECT_NE(chat.Received()[0].second.find("VIPER"), std::string::npos);

    GameClock::SetGameTime(10999);
    manager->ProcessRevivals();
    EXPECT_FALSE(player->IsAlive());
    GameClock::SetGameTime(11000);
    manager->ProcessRevivals();
    EXPECT_TRUE(player->IsAlive());
    EXPECT_TRUE(player->Renderer()->Shown());
    EXPECT_EQ(manager->RevivalCount(), 0);
    EXPECT_EQ(player->Group(), flight);
    EXPECT_EQ(simulator->State(), Simulator::kRunning) << "a network death keeps the flight running";
}

// In each round Ace goes from one kill to two. A winning score of 3 is not reached and 2 is met
// exactly. 0 means no limit, as otherwise two points would end that game too.
TEST_F(NetworkKillTest, ReachingTheWinningScoreEndsTheGame) {
    struct Case {
        int winningScore;
        int state;
    };
    uint32_t now = 0;
    // Ace has one kill; the next makes two.
    for (const Case c : {Case{3, Simulator::kRunning}, Case{0, Simulator::kRunning}, Case{2, Simulator::kEndMission}}) {
        game.SetWinningScore(c.winningScore);
        Ace().SetKills(1);
        simulator->SetState(Simulator::kRunning);
        ASSERT_TRUE(manager->Kill(player, nullptr, enemy, true));
        manager->ProcessKills();
        EXPECT_EQ(Ace().Score(), 2);
        EXPECT_EQ(simulator->State(), c.state) << c.winningScore;
        // The times run 10000, 20000, 30000, so the ten seconds are over in each round and the
        // player is alive again; a dead one would make the next Kill return false.
        GameClock::SetGameTime(now += 10000);
        manager->ProcessRevivals();
        ASSERT_TRUE(player->IsAlive());
    }
}

// An aircraft nobody plays still earns its killer a point, while a player's death without an
// aggressor counts as his death and as nobody's kill.
TEST_F(NetworkKillTest, APlayersKillOfAnAircraftCountsAndACrashCreditsNobody) {
    WorldObject* drone = Fighter(2);
    ASSERT_TRUE(manager->Kill(drone, nullptr, player, false));
    manager->ProcessKills();
    EXPECT_EQ(Viper().Kills(), 1);
    EXPECT_EQ(Viper().Score(), 1);
    EXPECT_TRUE(drone->Flags().HasState(WOFlags::kQueuedForDeletion)) << "AI aircraft do not respawn";

    // High above the flat terrain, with no aggressor: an engine fire.
    ASSERT_TRUE(manager->Kill(enemy, nullptr, nullptr, false));
    manager->ProcessKills();
    EXPECT_TRUE(log.Has("NETGAME:ACE killed by engine fire.")) << log.All();
    EXPECT_EQ(Viper().Kills(), 1);
    EXPECT_EQ(Ace().Deaths(), 1);
    ASSERT_FALSE(chat.Received().empty());
    EXPECT_EQ(chat.Received().back().second, "ACE went down with an engine fire.");
    // The drone was deleted and waits for no revival, so the one entry is the enemy's.
    EXPECT_EQ(manager->RevivalCount(), 1);
}

// A launch counts on the launcher's lobby record by the weapon's kind; an
// object without a player's callsign and a closed connection count nothing.
TEST_F(NetworkKillTest, ALaunchCountsOnTheLaunchersLobbyRecordByItsKind) {
    CombatServices services;
    // The kind is a set of bits: bomb and missile together count as a bomb alone, and 0 counts
    // nowhere, which gives 2 bombs, 2 bullets and 1 missile. The int{} casts give the elements one
    // type, as a loop over a braced list needs.
    for (const int kind : {int{Weapon::kBomb}, int{Weapon::kBullet}, int{Weapon::kBullet}, int{Weapon::kMissile},
                           Weapon::kBomb | Weapon::kMissile, 0})
        services.CountLaunch(*player, kind);
    EXPECT_EQ(Viper().Bombs(), 2);
    EXPECT_EQ(Viper().Bullets(), 2);
    EXPECT_EQ(Viper().Missiles(), 1);
    WorldObject* drone = Fighter(2);
    services.CountLaunch(*drone, Weapon::kMissile);
    EXPECT_EQ(Ace().Missiles() + Viper().Missiles(), 1);
    connection.Close();
    // g_NetConnection still points to the connection, so its closed state is what keeps the bombs
    // at 2.
    services.CountLaunch(*player, Weapon::kBomb);
    EXPECT_EQ(Viper().Bombs(), 2);
}

}  // namespace
