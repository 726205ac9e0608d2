// Weapons through the database and their controller: a four-round gun burst
// with 200 objects in the gun's range whose rounds are made, run into what
// lies on their path and are deleted (launch_bench has the launch's swept
// tests alone beside the plain baseline), and a frame of 500 missiles and
// 2,000 bullets in flight (Move and Think of each) beside the plain loop that
// does the least the same work can cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/world/benchdata.h"
#include "campaign/theatdesc.h"
#include "control/aiweapon.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/weapprop.h"
#include "tests/world/combattest.h"
#include "tests/world/thing.h"
#include "world/creation.h"
#include "world/factory.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/wod.h"
#include "world/woinit.h"

namespace {

// Runs weapons through a small working world and times their launch, flight and removal. World
// writes the generated property and type tables, starts the database, the object manager and a
// manual clock, and installs a Creation that lists the weapons made. GunRange adds a gunner with
// its targets, Skies a crowd of missiles and bullets. One benchmark fires a burst, ends the frame,
// counts the dead rounds and deletes them; the other steps the clock and updates each living
// weapon. The type table names the two factory functions at the end, through which targets and
// gunner are created.
enum : uint16_t { kTarget = 1, kGunner = 2, kMissile = 10, kBullet = 11 };

// Milliseconds: 250 such frames make up the 5 seconds between launches.
constexpr DWORD kFrame = 20;
constexpr float kGunRange = 2000;

// What a round runs into: it does not survive the collision.
class Target : public wotest::Thing {
public:
    using Thing::Thing;
    // The same number as the hit points Properties() gives the aircraft, so one hit is enough.
    int DamageAgainst(WorldObject*, float, float) override { return 65535; }
};

// A fighter with one store of gun rounds.
class Gunner : public wotest::Thing {
public:
    Gunner(uint16_t type, void* controller, void* renderer, const WOInit* init)
        : Thing(type, controller, renderer, init), load(type, {kBullet}, {1000}) {}
    WeaponLoad* GetWeaponLoad() override { return &load; }
    combattest::StoreLoad load;
};

class Group : public Flight {
public:
    Group() {
        WOID id;
        id.Set(WOGroup::kFlight, 2, 1, WOID::kGroupMember);
        SetId(id);
    }
    ::Formation* Formation() override { return nullptr; }
    int Mission() const override { return 0; }
    bool IsOnGround() const override { return false; }
};

// Launches go to the program's own creation of weapons.
class Creation : public CombatServices {
public:
    WorldObject* CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation,
                              WorldObject* launcher, WorldObject* target, const Vectort<Fint>& aim, const WOID& id,
                              uint8_t armed) override {
        // The leading :: picks the global function; without it the method would call itself
        // without end.
        WorldObject* weapon = ::CreateWeapon(type, position, orientation, launcher, target, aim, id, armed);
        // A failed creation is not listed, so DeleteWeapons and the loops over made can use each
        // entry without a null test.
        if (weapon) made.push_back(weapon);
        return weapon;
    }
    std::vector<WorldObject*> made;
};

// A fixed sequence, so every run measures the same world.
class Sequence {
public:
    // Scales 16 bits of the state to the range from 0 up to, but not including, bound; Next(2200)
    // - 1100 therefore spreads evenly around 0.
    float Next(float bound) {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<float>((state_ >> 8) % 65536) / 65536.0f * bound;
    }

private:
    uint32_t state_ = 12345;
};

WOPosition At(float x, float y, float z) { return WOPosition(Vectort<float>(x, y, z).ToFint()); }

// Upright, facing along +x.
Mat3x3 Level() {
    Mat3x3 m;
    m.PreRotateX(3.14159265358979323846);
    return m;
}

objprop::Database Properties() {
    objprop::Database properties;
    for (uint16_t type : {kTarget, kGunner}) {
        objprop::Record& r = properties.Add(3, type);
        r.SetClass(WOFlags::kAircraft, 1, 0, false);
        r.base().hitPoints = 65535;
        r.base().extent[0] = r.base().extent[1] = r.base().extent[2] = 8;
    }
    auto weapon = [&](int kind, uint16_t type, int subcategory, int function, int32_t range, int32_t speed) {
        objprop::Record& r = properties.Add(kind, type);
        r.SetClass(WOFlags::kWeapon, subcategory, function, false);
        r.base().hitPoints = 1;
        // Where the flight fields begin depends on the kind, so the offsets below are added to
        // this start. kMaximumRange is set without it.
        const int at = WeaponProperty::FlightBlock(kind);
        r.Set(at + WeaponProperty::kRange, range);
        r.Set(at + WeaponProperty::kReferenceSpeed, speed);
        r.Set(at + WeaponProperty::kLoadFactor, 30.0f);
        r.Set(at + WeaponProperty::kThrustRate, 50.0f);
        r.Set(at + WeaponProperty::kSeekerHalfAngle, 30.0f);
        r.Set(WeaponProperty::kMaximumRange, static_cast<float>(range));
    };
    weapon(10, kMissile, Weapon::kMissile, 1, 20000, 600);
    weapon(9, kBullet, Weapon::kBullet, 0, static_cast<int32_t>(kGunRange), 900);
    return properties;
}

// These names have to match the factory functions exactly, including Create_BenchTarget and
// Create_BenchGunner below.
wodtable::Table ObjectTypes() {
    wodtable::Table types;
    types.Add({kTarget, {"Create_BenchTarget", "", "", "", "", "", ""}});
    types.Add({kGunner, {"Create_BenchGunner", "", "", "", "", "", ""}});
    for (uint16_t type : {kMissile, kBullet})
        types.Add({type, {"Create_Weapon", "", "", "", "Create_AIWeapon", "", ""}});
    return types;
}

// The data folder, the database and an object manager whose grid covers
// the world, on the manual clock.
struct World {
    // The data member is built before this body runs, so the tables are on disk and the resource
    // system is up when the database is created.
    World() : data(Properties(), ObjectTypes()) {
        // Switched before GameClock::Init, so the game clock starts on manual time and moves only
        // when a benchmark advances it.
        platform::UseManualClock();
        GameClock::Init();
        wod = std::make_unique<WOD>();
        g_WOD = wod.get();
        manager = std::make_unique<ObjectManager>(wod.get());
        manager->UseTheatreDesc(&theatre);
        g_ObjectManager = manager.get();
        SetCombatServices(&creation);
    }
    // Takes things down in the reverse of their dependence: the flight lets go of its members
    // before they are deleted, and the manager goes before the database whose pointer it was
    // given. The objects are only queued in the loop; the DeleteQueued call inside DeleteWeapons
    // removes them together with the weapons.
    ~World() {
        SetCombatServices(nullptr);
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
        for (WorldObject* object : objects)
            if (object->InDatabase()) wod->QueueDelete(object);
        DeleteWeapons();
        manager.reset();
        g_ObjectManager = nullptr;
        wod.reset();
        g_WOD = nullptr;
        GameClock::Term();
        platform::UseRealClock();
    }

    WorldObject* Make(uint16_t type, const WOPosition& at) {
        WOInit init;
        init.SetType(type);
        // The count of objects made so far serves as the number, so ids do not repeat within a
        // world: the first object gets 0, the next 1.
        init.id.Set(1, 2, static_cast<int>(objects.size()), 0);
        init.controllerIndex = -1;
        WorldObject* object = wod->Create(init.type, -1, 0, &init);
        object->Position() = at;
        object->Flags().SetState(WOFlags::kOnGround, false);
        objects.push_back(object);
        return object;
    }
    // Without a target the weapon flies level along +x. With one, it is turned by the bearing and
    // then by the elevation over the horizontal distance: a target straight ahead along +x at the
    // same height gives 0 for both. As atan2 takes both parts, a target directly overhead needs no
    // special case.
    WorldObject* Fly(uint16_t type, const WOPosition& from, float speed, WorldObject* target) {
        Mat3x3 m = Level();
        if (target) {
            const Vectort<float> d = (target->Position() - from).ToFloat();
            m.PreRotateZ(-std::atan2(d.y, d.x));
            m.PreRotateY(std::atan2(d.z, std::hypot(d.x, d.y)));
        }
        WeaponInit init;
        init.SetType(type);
        init.controllerIndex = 2;
        init.position = from;
        init.orientation = m;
        init.target = target;
        init.launchSpeed = speed;
        WorldObject* weapon = wod->Create(init.type, 2, 0, &init);
        creation.made.push_back(weapon);
        return weapon;
    }
    // Queues whatever is still in the database, then carries out the whole queue, including
    // deletions queued by others. Clearing the list afterwards keeps stale pointers from reaching
    // the next burst or launch.
    void DeleteWeapons() {
        for (WorldObject* weapon : creation.made)
            if (weapon->InDatabase()) wod->QueueDelete(weapon);
        wod->DeleteQueued();
        creation.made.clear();
    }

    // First member, so destroyed last: settings, resources and the folder outlive everything else
    // in the world.
    benchdata::Data data;
    TheatreDesc theatre{1, 16383, 16383};
    std::unique_ptr<WOD> wod;
    std::unique_ptr<ObjectManager> manager;
    Creation creation;
    Group flight;
    std::vector<WorldObject*> objects;
};

constexpr int kInRange = 200, kOnPath = 10, kRounds = 4;

// The gunner in the middle of the grid's map; 200 aircraft within the gun's range
// of it, ten of them on the burst's path.
struct GunRange : World {
    GunRange() {
        const WOPosition centre = At(8000, 8000, 3000);
        gunner = static_cast<Gunner*>(Make(kGunner, centre));
        // Faces the gunner along +x, the line on which the first ten targets are placed.
        gunner->Orient()->SetMatrix(Level());
        gunner->Orient()->SetAuxA(200.0f);
        Sequence r;
        for (int i = 0; i < kInRange; ++i) {
            // The first ten stand 100, 250 and so on up to 1450 units ahead. The others fall in a
            // cube reaching 1100 units each way, whose corners are about 1905 units off, still
            // inside the gun's range of 2000.
            const WOPosition at = i < kOnPath
                                      ? centre + At(100.0f + i * 150.0f, 0, 0)
                                      : centre + At(r.Next(2200) - 1100, r.Next(2200) - 1100, r.Next(2200) - 1100);
            flight.AddMember(Make(kTarget, at));
        }
        GroupList flights, none;
        flights.Append(&flight);
        manager->Grid().Build(&theatre, flights, none, none, none);
    }
    Gunner* gunner;
};

void BM_GunBurstOfRounds(benchmark::State& state) {
    GunRange world;
    WOID id;
    // Number 999 is clear of those Make has handed out here, 0 for the gunner and 1 to 200 for the
    // targets.
    id.Set(1, 2, 999, 0);
    int64_t struck = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) world.gunner->LaunchWeapon(0, nullptr, id, 1, -1);
        world.manager->EndFrame();
        // Has to come after EndFrame and before DeleteWeapons, which empties the list being
        // counted.
        for (WorldObject* round : world.creation.made) struck += !round->IsAlive();
        world.DeleteWeapons();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
    // Rounds that struck something on their path: every one should.
    state.counters["struck"] = benchmark::Counter(static_cast<double>(struck), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GunBurstOfRounds)->Unit(benchmark::kMicrosecond);

constexpr int kMissiles = 500, kBullets = 2000, kTargets = 50, kFramesPerFlight = 250;

// 500 missiles guided at 50 aircraft far ahead and 2,000 bullets, all high
// above the ground; every 5 seconds of flight they start again.
struct Skies : World {
    Skies() {
        // Weapons start at x below 8000, so the targets are more than 52000 units ahead, far
        // beyond the missiles' range of 20000.
        for (int t = 0; t < kTargets; ++t) targets.push_back(Make(kTarget, At(60000, 1000.0f + t * 600, 4000)));
    }
    // Removes the previous weapons and starts a new Sequence, so each launch repeats the same
    // positions. With 500 missiles over 50 targets, each target is given ten.
    void Launch() {
        DeleteWeapons();
        Sequence r;
        for (int i = 0; i < kMissiles; ++i)
            Fly(kMissile, At(r.Next(8000), r.Next(30000), 3000 + r.Next(2000)), 400, targets[i % kTargets]);
        for (int i = 0; i < kBullets; ++i)
            Fly(kBullet, At(r.Next(8000), r.Next(30000), 3000 + r.Next(2000)), 200, nullptr);
    }
    std::vector<WorldObject*> targets;
};

void BM_WeaponsInFlight(benchmark::State& state) {
    Skies world;
    world.Launch();
    int frames = 0;
    for (auto _ : state) {
        // The platform clock moves first, then the game clock picks up the new time, and only then
        // are the weapons updated.
        platform::AdvanceClock(kFrame);
        GameClock::Advance();
        // Weapons that die in flight stay listed until the next launch, so they are skipped here.
        for (WorldObject* weapon : world.creation.made)
            if (weapon->IsAlive()) weapon->Update();
        if (++frames == kFramesPerFlight) {
            // Deleting and creating 2500 weapons is kept out of the measured time.
            state.PauseTiming();
            world.Launch();
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * (kMissiles + kBullets));
}
BENCHMARK(BM_WeaponsInFlight)->Unit(benchmark::kMicrosecond);

// As many points moved under gravity along their velocity: what a frame of
// weapons costs at the least.
void BM_WeaponsInFlightPointBaseline(benchmark::State& state) {
    struct Point {
        Vectort<float> position, velocity;
    };
    std::vector<Point> points(kMissiles + kBullets);
    Sequence r;
    for (Point& p : points) p = {{r.Next(8000), r.Next(30000), 3000}, {r.Next(900), r.Next(100), 0}};
    const float dt = kFrame / 1000.0f;
    for (auto _ : state) {
        for (Point& p : points) {
            // Velocity changes first and the position uses the new value: from rest, the first
            // 0.02 s gives -0.196 and lowers z by about 0.0039.
            p.velocity.z -= 9.8f * dt;
            p.position += p.velocity * dt;
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * (kMissiles + kBullets));
}
BENCHMARK(BM_WeaponsInFlightPointBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

// C linkage keeps the symbol's name plain, the same as the string in the type table.
extern "C" WorldObject* Create_BenchTarget(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                           void* rendererMemory, WOInit* init) {
    return wodetail::Make<Target>(type, sizeOut, memory, controllerMemory, rendererMemory, init);
}
VEX_FACTORY_MARK(kObject, Create_BenchTarget);

extern "C" WorldObject* Create_BenchGunner(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                           void* rendererMemory, WOInit* init) {
    return wodetail::Make<Gunner>(type, sizeOut, memory, controllerMemory, rendererMemory, init);
}
VEX_FACTORY_MARK(kObject, Create_BenchGunner);

BENCHMARK_MAIN();
