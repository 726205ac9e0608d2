// What the world-object tests share: an object class and a recording
// controller exported as factories the type table can name, and a world
// (property database, object-type table, database) built from archives the
// project's writers write.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/aibase.h"
#include "render/renderobj.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "tests/shell/simtest.h"
#include "tests/world/thing.h"
#include "tools/objprop/propwriter.h"
#include "tools/wodtable/wodwriter.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/woinit.h"

namespace wotest {

// An object whose strike deals a set number of points; a weapon when it
// has a launcher.
class TestObject : public Thing {
public:
    TestObject(uint16_t type, void* controller, void* renderer, const WOInit* init)
        : Thing(type, controller, renderer, init) {
        live.push_back(this);
        if (const auto* member = dynamic_cast<const FlightMemberInit*>(init)) customLoadout = member->customLoadout;
    }
    ~TestObject() override {
        ++destroyed;
        std::erase(live, this);
    }

    int DamageAgainst(WorldObject*, float, float) override { return points; }
    WorldObject* Launcher() const override { return launcher; }

    int points = 0;
    WorldObject* launcher = nullptr;
    const Loadout* customLoadout = nullptr;  // a flight member's, as its record named it
    static inline int destroyed = 0;
    // Room reserved by the world, so that making an object allocates nothing
    // here.
    static inline std::vector<TestObject*> live;
};

// Every call it gets, by name, in order; damage verdicts it is told to give.
class Recorder : public AIBase {
public:
    Recorder(WorldObject* owner, WOInit*) : owner_(owner) {}
    ~Recorder() override { Log("~"); }

    void Think() override { Log("Think"); }
    void Move() override { Log("Move"); }
    void Synchronize() override { Log("Synchronize"); }
    void ActivityChanged() override { Log("ActivityChanged"); }
    void Detach() override {
        Log("Detach");
        if (onDetach) onDetach();
    }
    void ReceiveUpdate(const NetMessage&) override { Log("ReceiveUpdate"); }
    void DetectedBy(WorldObject*, int level) override { Log("DetectedBy " + std::to_string(level)); }
    bool Destroyed(WorldObject*, WorldObject*) override {
        Log("Destroyed");
        return true;
    }
    int ResetMotion(int arg) override {
        Log("ResetMotion");
        return arg + 1;
    }
    int EvaluateDamage(WorldObject*, int points, int hitPoints, int percent, int state) override {
        Log("EvaluateDamage " + std::to_string(points) + " " + std::to_string(hitPoints) + " " +
            std::to_string(percent) + " " + std::to_string(state));
        return verdict < 0 ? state : verdict;
    }

    WorldObject* Owner() const { return owner_; }
    int verdict = -1;  // -1: the computed state stands
    std::function<void()> onDetach;
    static inline std::vector<std::string> calls;

private:
    void Log(const std::string& call) { calls.push_back(call); }
    WorldObject* owner_;
};

class TestRenderer : public RenderObject {
public:
    TestRenderer(WorldObject* owner, WOInit*) : RenderObject(owner) {}
    ~TestRenderer() override { SetShown(false); }
    void Update(int) override {}
    void SetActive(bool active) override {
        told = active;
        ++activeCalls;
    }
    void CreateInstance() override {}
    void ReleaseInstance() override {}
    bool told = true;
    int activeCalls = 0;
};

// Types of the test world, with their hit points.
enum Type : uint16_t {
    kAircraft = 1,    // 100 hit points
    kWeapon = 2,      // 10
    kWreck = 3,       // stays after death, 100
    kFragile = 4,     // 0 hit points
    kPassive = 5,     // no controllers
    kNoFactory = 6,   // in the table without an object factory
};

objprop::Database Properties();
wodtable::Table ObjectTypes();

// A world in a data folder of its own: the property database and the
// object-type table written there, the resource system and one database.
class World : public testing::Test {
protected:
    void SetUp() override { Start(Properties(), ObjectTypes()); }
    void TearDown() override { Stop(); }

    void Start(const objprop::Database& properties, const wodtable::Table& types);
    void Stop();

    // An object of type (made with controller slot 2 or none), at side.
    TestObject* Make(uint16_t type, bool controller = false, int side = 1, bool player = false);
    static Recorder* RecorderOf(WorldObject* object) { return static_cast<Recorder*>(object->Controller()); }

    vextest::TempDir data;
    std::unique_ptr<simtest::Settings> settings;
    std::unique_ptr<WOD> wod;
};

}  // namespace wotest
