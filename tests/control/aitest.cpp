/*
 * Builds and clears the world in which aircraft controllers are tested. SetUp joins the stock
 * tables with two aircraft types, lets AddTypes extend them, starts the world and installs the
 * object manager. Make then puts an aircraft in the air and returns its controller, which Frame
 * drives step by step. TearDown undoes this in reverse dependency order.
 */
#include "tests/control/aitest.h"

#include "tests/control/fighter.h"
#include "world/legion.h"

namespace aitest {

objprop::Database Properties() {
    objprop::Database db = wotest::Properties();
    for (uint16_t type : {kFighter, kHelicopter}) {
        objprop::Record& r = db.Add(3, type);
        r.SetNames(type == kFighter ? "fighter" : "helicopter");
        r.SetClass(WOFlags::kAircraft, type == kFighter ? 1 : 2, type == kFighter ? 1 : 0, true);
        AircraftPerformance& p = r.aircraft();
        fighter::SetPerformance(p);
        p.ceiling = kCeiling;
        p.cruiseSpeed = kCruise;
        p.dashSpeed = 500;
        p.landingSpeed = 75;
        p.gearHeight = 2.0f;
        p.takeoffValue = 0.1f;
    }
    return db;
}

void AITest::SetUp() {
    wodtable::Table types = wotest::ObjectTypes();
    for (uint16_t type : {kFighter, kHelicopter})
        types.Add({type, {"Create_NonPlayerAircraft", "", "", "", "Create_AIAircraft", "", ""}});
    objprop::Database properties = Properties();
    // Additions must come before Start, which is handed the finished tables.
    AddTypes(properties, types);
    Start(properties, types);
    ASSERT_TRUE(PropertyManager::Load());
    GameClock::ResetGame();
    manager = std::make_unique<ObjectManager>(wod.get());
    g_ObjectManager = manager.get();
    SetGroupDatabase(wod.get());
    AutoPilot::ForgetChaseStyle();
}

// The flight is emptied first, so it holds no aircraft when they are deleted.
void AITest::TearDown() {
    while (flight.Count()) flight.RemoveMember(flight.Member(0));
    for (WorldObject* object : made_) wod->QueueDelete(object);
    wod->DeleteQueued();
    made_.clear();
    g_ObjectManager = nullptr;
    manager.reset();
    SetGroupDatabase(nullptr);
    PropertyManager::Release();
    GameClock::ResetGame();
    Stop();
}

AIAircraft* AITest::Make(float x, float y, float z, float speed, Flight* group, int skill, uint16_t type) {
    FlightMemberInit init;
    init.SetType(type);
    // The count of aircraft made so far serves as the member number, so ids stay distinct within a
    // test.
    init.id.Set(WOGroup::kFlight, 1, 3, int(made_.size()));
    init.position = WOPosition{Fint(x), Fint(y), Fint(z)};
    init.group = group;
    init.skill = static_cast<uint8_t>(skill);
    WorldObject* owner = wod->Create(type, 2, 0, &init);
    EXPECT_NE(owner, nullptr);
    if (!owner) return nullptr;
    made_.push_back(owner);
    owner->Flags().SetState(WOFlags::kOnGround, false);
    owner->SetOrientation(LevelNorth());
    owner->Orient()->SetAuxA(speed);
    if (group) group->AddMember(owner);
    auto* ai = dynamic_cast<AIAircraft*>(owner->Controller());
    EXPECT_NE(ai, nullptr);
    return ai;
}

// The clock advances first, so Move and then Think both work at the new time.
void AITest::Frame(AIAircraft* ai, float dt) {
    Advance(dt);
    ai->Move();
    ai->Think();
}

}  // namespace aitest
