/*
 * Builds the small world in which kills are tested: a property database, a table naming the
 * factories for each object type, and a fixture that starts and stops the game around them. The
 * same type numbers are used in both tables, so a new type has to be entered in each. SetUp hands
 * them to Start, after which the helpers fill the world, with objects created through wod and
 * groups owned by the fixture. Frame moves that world on by one step, and TearDown takes it apart
 * again.
 */
#include "tests/world/killtest.h"

#include "platform/clock.h"
#include "world/factory.h"

VEX_OBJECT_FACTORY(Create_KillMember, killtest::Member);

namespace killtest {

objprop::Database Properties() {
    objprop::Database db;
    // Each returned reference is used up before the next add, so nothing here relies on a record
    // staying in place while the database grows.
    auto add = [&](int kind, uint16_t type, const char* name, int category, int subcategory,
                   uint16_t hitPoints) -> objprop::Record& {
        objprop::Record& r = db.Add(kind, type);
        r.SetNames(name);
        r.SetClass(category, subcategory, 0, false);
        r.base().hitPoints = hitPoints;
        return r;
    };
    objprop::Record& fighter = add(3, kFighter, "Fighter", WOFlags::kAircraft, 1, 100);
    fighter.base().explosionFlag = 1;
    fighter.base().wreckValue = kIntactModel;
    fighter.SetWreckage({{kWreck, 902}, {kWing, 903}, {kEngine, 904}});
    objprop::Record& tank = add(5, kTank, "Tank", WOFlags::kGroundForce, 1, 50);
    tank.base().explosionFlag = 1;
    tank.base().surfaceEffectFlag = 1;
    tank.base().extent[0] = 3.5f;
    tank.base().extent[1] = 1.6f;
    tank.base().extent[2] = 1.2f;
    tank.SetWreckage({{kWreck, 905}, {kWing, 906}});
    add(10, kMissile, "Missile", WOFlags::kWeapon, 2, 5).SetWreckage({{kFragment, 907}, {kFragment, 908}});
    add(9, kBullet, "Bullet", WOFlags::kWeapon, 4, 1);
    add(1, kSmoke, "Smoke", WOFlags::kEffect, 1, 0);
    add(10, kLaunched, "Launched", WOFlags::kWeapon, 2, 5);
    add(1, kMarker, "Marker", WOFlags::kEffect, 4, 0);
    db.SetSpecial(PropertyManager::kTargetPoint, kMarker);
    objprop::Record& blast = add(1, kBlast, "Blast", WOFlags::kEffect, 2, 0);
    blast.base().explosionFlag = 1;
    blast.base().surfaceEffectFlag = 1;
    blast.SetWreckage({{kCrater, 909}, {kClod, 910}, {kClod, 910}});
    for (uint16_t type : {kCrater, kClod, kExplosion, kSplash, kWreck, kWing, kEngine, kFragment})
        add(1, type, "Piece", WOFlags::kEffect, type == kExplosion ? 2 : 1, 0);
    for (int slot : {7, 8, 9}) db.SetSpecial(slot, kExplosion);
    for (int slot : {10, 11, 12}) db.SetSpecial(slot, kSplash);
    return db;
}

wodtable::Table ObjectTypes() {
    wodtable::Table table;
    // These four are made as the test's own member class, whereas kLaunched below gets the weapon
    // factory.
    for (uint16_t type : {kFighter, kTank, kMissile, kBullet})
        table.Add({type, {"Create_KillMember", "Create_TestRenderer", "", "", "Create_TestRecorder", "", ""}});
    table.Add({kLaunched, {"Create_Weapon", "", "", "", "", "", ""}});
    for (uint16_t type : {kSmoke, kBlast, kCrater, kClod, kExplosion, kMarker, kSplash, kWreck, kWing, kEngine, kFragment})
        table.Add({type, {"Create_Effect", "", "Create_BallisticControl", "", "", "", ""}});
    return table;
}

void KillWorld::SetUp() {
    platform::UseManualClock();
    GameClock::Term();
    GameClock::Init();
    BuildRandomTables();
    Start(Properties(), ObjectTypes());
    // The data set behind the test's own files gives the string table.
    settings.reset();
    settings = std::make_unique<simtest::Settings>(data.path() + ":" + simtest::DataSet());
    Campaign::Create();
    manager = std::make_unique<ObjectManager>(wod.get());
    manager->SetRecorder(&watch);
    g_ObjectManager = manager.get();
}

void KillWorld::TearDown() {
    // Members go while the manager, its recorder and the object database still exist; the groups
    // and then the manager follow.
    for (auto& group : groups) group->DestroyMembers();
    groups.clear();
    manager->SetRecorder(nullptr);
    manager.reset();
    g_ObjectManager = nullptr;
    Campaign::Destroy();
    Stop();
    GameClock::Term();
    platform::UseRealClock();
}

TaskedFlight* KillWorld::NewFlight(int side, int32_t tasking) {
    // The number is the count of groups before this one is added, so flights and legions share one
    // sequence: 0, 1, 2.
    groups.push_back(std::make_unique<TaskedFlight>(side, int(groups.size()), tasking));
    return static_cast<TaskedFlight*>(groups.back().get());
}

worldtest::TestGroup* KillWorld::NewLegion(int side) {
    groups.push_back(std::make_unique<worldtest::TestGroup>(WOGroup::kLegion, side, int(groups.size())));
    return static_cast<worldtest::TestGroup*>(groups.back().get());
}

WorldObject* KillWorld::Object(uint16_t type, int side, bool withRenderer, WOGroup* group) {
    WOInit init;
    init.SetType(type);
    // Count() is read before AddMember, so it is the new member's index: 0 for the first, 1 for
    // the second if none has left.
    init.id.Set(group ? group->Kind() : 0, side, group ? group->GroupNumber() : 0, group ? group->Count() : 0);
    init.controllerIndex = 2;
    init.position = worldtest::At(1000, 1000, 3000);
    auto* object = static_cast<WorldObject*>(wod->Create(init.type, 2, withRenderer ? 1 : 0, &init));
    object->Position() = init.position;
    // A renderer's object is in sight: its instance is shown.
    if (RenderObject* renderer = object->Renderer()) renderer->SetShown(true);
    if (group) group->AddMember(object);
    return object;
}

WorldObject* KillWorld::Fighter(int side, TaskedFlight* flight, bool player) {
    // Without a flight the fighter gets a new one of its own side, so two such fighters do not
    // share a group.
    WorldObject* fighter = Object(kFighter, side, true, flight ? flight : NewFlight(side));
    fighter->Flags().SetState(WOFlags::kPlayer, player);
    return fighter;
}

int KillWorld::Count(uint16_t type) const {
    int n = 0;
    DeletionView& loose = manager->LooseObjects();
    for (int i = 0; i < loose.Count(); ++i) {
        const WorldObject* object = loose.At(i);
        if (object->Type() == type && !object->Flags().HasState(WOFlags::kQueuedForDeletion)) ++n;
    }
    return n;
}

void KillWorld::Frame(uint32_t ms) {
    platform::AdvanceClock(ms);
    GameClock::Advance();
    manager->UpdateAll();
    manager->EndFrame();
    // Runs last, so the updates and kills of this frame can still reach objects that were flagged
    // for deletion.
    wod->DeleteQueued();
}

}  // namespace killtest
