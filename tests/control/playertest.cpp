/*
 * Builds a small world holding one player aircraft and steps it frame by frame for tests of its
 * controller. SetUp prepares the type table, clock, object manager and services, Make creates the
 * aircraft in that world, and Frame advances it. The object manager, group database and services
 * are reached through global state, so TearDown has to unhook them again before the next test.
 */
#include "tests/control/playertest.h"

#include "tests/control/aitest.h"
#include "world/aircraft.h"
#include "world/lso.h"
#include "world/legion.h"
#include "world/woinit.h"

namespace playertest {

void PlayerTest::SetUp() {
    wodtable::Table types = wotest::ObjectTypes();
    types.Add({kFighter, {"Create_PlayerAircraft", "", "", "Create_PlayerVornControl", "", "", ""}});
    AddTypes(types);
    objprop::Database properties = aitest::Properties();
    AddProperties(properties);
    Start(properties, types);
    ASSERT_TRUE(PropertyManager::Load());
    GameClock::ResetGame();
    GameClock::SetGameTime(1000);
    manager = std::make_unique<ObjectManager>(wod.get());
    g_ObjectManager = manager.get();
    SetGroupDatabase(wod.get());
    services.atc = &deck;
    playerseam::SetServices(&services);
    LSO::ResetCallState();
    LSO::SetGradeGiven(false);
    ASSERT_TRUE(PlayerMissionSettings()->SetFlightModel(0));
    ASSERT_TRUE(PlayerMissionSettings()->SetInvulnerable(0));
}

// The flight is a fixture member and outlives the aircraft, so it gives up its members before the
// owner is deleted. Owner is null when Make never ran or failed, and the deletion is then skipped.
void PlayerTest::TearDown() {
    while (flight.Count()) flight.RemoveMember(flight.Member(0));
    if (owner) {
        manager->SetLocalPlayer(nullptr);
        wod->QueueDelete(owner);
        wod->DeleteQueued();
    }
    playerseam::SetServices(nullptr);
    g_ObjectManager = nullptr;
    manager.reset();
    SetGroupDatabase(nullptr);
    PropertyManager::Release();
    GameClock::ResetGame();
    g_DebugFlyMode = false;
    Stop();
}

PlayerControl* PlayerTest::Make(float x, float y, float z, float speed, bool airborne) {
    FlightMemberInit init;
    init.SetType(kFighter);
    init.id.Set(WOGroup::kFlight, 1, 3, 0);
    init.position = WOPosition{Fint(x), Fint(y), Fint(z)};
    init.group = &flight;
    init.customLoadout = loadout;
    init.flags.SetState(WOFlags::kPlayer, true);
    init.flags.SetState(WOFlags::kLocal, true);
    owner = wod->Create(init.type, 1, 0, &init);
    EXPECT_NE(owner, nullptr);
    if (!owner) return nullptr;
    owner->SetOrientation(aitest::LevelNorth());
    owner->Orient()->SetAuxA(speed);
    flight.AddMember(owner);
    flight.SetStartMode(airborne ? Flight::kAirborne : Flight::kParked);
    manager->SetLocalPlayer(owner);
    // The cast gives null when the controller is of another class, so callers check the result
    // before using it.
    auto* player = dynamic_cast<PlayerControl*>(owner->Controller());
    EXPECT_NE(player, nullptr);
    return player;
}

void PlayerTest::Frame(PlayerControl* player, int ms) {
    // The clock moves first so that Move and Think both run at the new time: 1000 becomes 1050
    // with the default step.
    GameClock::SetGameTime(GameClock::GameTime() + static_cast<uint32_t>(ms));
    player->Move();
    player->Think();
}

PlayerControl* PlayerTest::MakeOnApproach() {
    // TestATC starts with over set, which would report the aircraft as above the deck even at 300
    // units.
    deck.over = false;
    PlayerControl* player = Make(0, 0, 300, 70, true);
    if (!player) return nullptr;
    player->PreStartInitialize();
    player->Model()->ResetFuel(8000);
    Frame(player);
    player->SetGear(true, true);
    player->SetFlapsPos(1);
    return player;
}

}  // namespace playertest
