/*
 * Builds the small world in which object tests run and supplies the factories that fill it. Start
 * writes a property archive and a type table, brings up the resource system on them and creates
 * the database; Make then asks that database for objects, which it builds through the factories
 * the table names. Stop empties the database and takes everything down in the opposite order.
 */
#include "tests/world/wotest.h"
#include "world/factory.h"

// Serves two kinds of call: with sizeOut it only reports the size and returns null, and with
// memory it constructs in place. Null memory yields null.
extern "C" WorldObject* Create_TestObject(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                          void* rendererMemory, WOInit* init) {
    if (sizeOut) {
        *sizeOut = sizeof(wotest::TestObject);
        return nullptr;
    }
    return memory ? new (memory) wotest::TestObject(type, controllerMemory, rendererMemory, init) : nullptr;
}

extern "C" ControlObject* Create_TestRecorder(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                              WOInit* init) {
    return controldetail::Make<wotest::Recorder>(sizeOut, memory, owner, init);
}

extern "C" RenderObject* Create_TestRenderer(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                             WOInit* init) {
    if (sizeOut) {
        *sizeOut = sizeof(wotest::TestRenderer);
        return nullptr;
    }
    return memory ? new (memory) wotest::TestRenderer(owner, init) : nullptr;
}

namespace wotest {

objprop::Database Properties() {
    objprop::Database db;
    // Returns the record itself so that a call below can set one more field; the reference is used
    // up before the next add.
    auto add = [&](int kind, uint16_t type, const char* name, int category, uint16_t hitPoints) -> objprop::Record& {
        objprop::Record& r = db.Add(kind, type);
        r.SetNames(name);
        r.SetClass(category, 1, 0, category == WOFlags::kAircraft);
        r.base().hitPoints = hitPoints;
        return r;
    };
    add(3, kAircraft, "Raven", WOFlags::kAircraft, 100).base().otherSideModelId = 77;
    add(10, kWeapon, "Missile", WOFlags::kWeapon, 10);
    add(5, kWreck, "Launcher", WOFlags::kGroundForce, 100).base().remainsAfterDeath = 1;
    add(1, kFragile, "Smoke", WOFlags::kEffect, 0);
    add(14, kPassive, "Hangar", WOFlags::kPassive, 100);
    add(14, kNoFactory, "Marker", WOFlags::kPassive, 100);
    return db;
}

// Controllers begin at the third name, so slot 2, which World::Make asks for, is the fifth:
// Create_TestRecorder.
wodtable::Table ObjectTypes() {
    wodtable::Table table;
    for (uint16_t type : {kAircraft, kWeapon, kWreck, kFragile})
        table.Add({type, {"Create_TestObject", "Create_TestRenderer", "Create_Static", "", "Create_TestRecorder", "", ""}});
    table.Add({kPassive, {"Create_TestObject", "", "", "", "", "", ""}});
    table.Add({kNoFactory, {"", "", "Create_Static", "", "", "", ""}});
    return table;
}

// A failed ASSERT leaves only this function, so wod may still be null when Stop runs.
void World::Start(const objprop::Database& properties, const wodtable::Table& types) {
    std::string error;
    ASSERT_TRUE(properties.Write(data.file("objprop.nob"), &error)) << error;
    ASSERT_TRUE(types.Write(data.file("wodtable.nob"), &error)) << error;
    settings = std::make_unique<simtest::Settings>(data.path());
    ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
    wod = std::make_unique<WOD>();
    g_WOD = wod.get();
    // These are static and would otherwise carry counts and calls over from the test before.
    TestObject::destroyed = 0;
    TestObject::live.reserve(20000);
    Recorder::calls.clear();
}

void World::Stop() {
    // What a test left behind goes as a mission's end would take it.
    if (wod) {
        // A copy, because a destroyed object erases itself from live, which would upset a loop
        // over live itself.
        const std::vector<TestObject*> left = TestObject::live;
        for (TestObject* object : left)
            if (object->InDatabase()) wod->QueueDelete(object);
        wod->DeleteQueued();
    }
    while (!TestObject::live.empty()) WOD::Release(TestObject::live.back());
    wod.reset();
    g_WOD = nullptr;
    ResTerm();
    settings.reset();
}

// The type doubles as the id's number, so two objects of one type and side get the same id: a
// weapon of side 1 is 1/1/2/0.
TestObject* World::Make(uint16_t type, bool controller, int side, bool player) {
    WOInit init;
    init.SetType(type);
    init.id.Set(1, side, type, 0);
    init.flags.SetState(WOFlags::kPlayer, player);
    init.controllerIndex = controller ? 2 : -1;
    return static_cast<TestObject*>(wod->Create(init.type, init.controllerIndex, 0, &init));
}

}  // namespace wotest

// ObjectTypes names these functions by string, so a rename has to change both places.
VEX_FACTORY_MARK(kObject, Create_TestObject);
VEX_FACTORY_MARK(kController, Create_TestRecorder);
VEX_FACTORY_MARK(kRenderer, Create_TestRenderer);
