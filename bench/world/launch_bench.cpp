// A gun burst of four rounds from a local aircraft with 200 objects inside
// the gun's range: one grid query and a swept hit test per object for each
// round; beside it the plain baseline of the same swept tests over a list
// without the grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/world/benchdata.h"
#include "campaign/theatdesc.h"
#include "shell/weapprop.h"
#include "tests/world/combattest.h"
#include "tests/world/thing.h"
#include "tests/world/worldtest.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/wod.h"

namespace {

enum : uint16_t { kJet = 1, kGun = 2, kTarget = 3 };
constexpr int kTargets = 200;
constexpr int kRounds = 4;
constexpr float kRange = 1500.0f;

benchdata::Data& TheData() {
    static benchdata::Data data = [] {
        objprop::Database properties;
        objprop::Record& jet = properties.Add(3, kJet);
        jet.SetClass(WOFlags::kAircraft, 1, 0, false);
        jet.AddHardpoint(0.0f, 0.0f, 0.0f, 0, true);
        objprop::Record& gun = properties.Add(10, kGun);
        gun.SetClass(WOFlags::kWeapon, Weapon::kBullet, 0, false);
        gun.Set(WeaponProperty::kMaximumRange, kRange);
        objprop::Record& target = properties.Add(3, kTarget);
        target.SetClass(WOFlags::kAircraft, 1, 0, false);
        target.base().extent[0] = 10.0f;
        return benchdata::Data(properties, wodtable::Table());
    }();
    return data;
}

const WOInit* InitFor(uint16_t type) {
    static WOInit init;
    init = WOInit();
    init.SetType(type);
    init.flags.SetState(WOFlags::kOnGround, false);
    return &init;
}

class Jet : public wotest::Thing {
public:
    Jet() : Thing(kJet, nullptr, nullptr, InitFor(kJet)), load(kJet, {kGun}, {1000}) {}
    WeaponLoad* GetWeaponLoad() override { return &load; }
    combattest::StoreLoad load;
};

// Bullets are not made: one dead stand-in is returned, so the queued pairs
// (none here) would do nothing.
class Services : public combattest::Services {
public:
    WorldObject* CreateWeapon(uint16_t, const WOPosition&, const Mat3x3&, WorldObject*, WorldObject*,
                              const Vectort<Fint>&, const WOID&, uint8_t) override {
        return &bullet;
    }
    wotest::Thing bullet{kGun, nullptr, nullptr, InitFor(kGun)};
};

// 200 targets on a ring 200-1400 units around the jet, none on the line of
// fire, all within the gun's range; each flies its own way.
struct Scene {
    Scene() : manager(nullptr) {
        services.bullet.Flags().SetStatusBits(WOFlags::kDead);
        services.bulletSpeed = 900.0f;
        jet.Position() = worldtest::At(8000, 8000, 1000);
        jet.Orient()->SetAuxA(200.0f);
        for (int i = 0; i < kTargets; ++i) {
            const double angle = 0.3 + 5.7 * i / kTargets;  // leaves out the forward sector
            const double distance = 200.0 + 1200.0 * (i % 10) / 10;
            targets.push_back(std::make_unique<wotest::Thing>(kTarget, nullptr, nullptr, InitFor(kTarget)));
            wotest::Thing& t = *targets.back();
            const Vectort<float> offset{static_cast<float>(distance * std::cos(angle)),
                                        static_cast<float>(distance * std::sin(angle)), 0.0f};
            t.Position() = WOPosition(jet.Position() + offset.ToFint());
            Mat3x3 m;
            m.PreRotateZ(angle);
            t.SetOrientation(m);
            t.Orient()->SetAuxA(150.0f);
            flight.AddMember(&t);
        }
        GroupList flights, none;
        flights.Append(&flight);
        manager.Grid().Build(&theatre, flights, none, none, none);
        g_ObjectManager = &manager;
    }
    ~Scene() {
        g_ObjectManager = nullptr;
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
    }

    const TheatreDesc theatre{1, 16383, 16383};
    // The database brings the property records with it.
    bool ready = (TheData(), true);
    WOD wod;
    Services services;
    ObjectManager manager;
    worldtest::TestFlight flight{WOGroup::kFlight, 1, 0};
    std::vector<std::unique_ptr<wotest::Thing>> targets;
    Jet jet;
};

void BM_GunBurst(benchmark::State& state) {
    Scene scene;
    const WOID id = WOID::Null();
    const ObjectProperty* gun = PropertyManager::Instance()->Get(kGun);
    if (!gun || gun->subcategory != Weapon::kBullet) state.SkipWithError("no gun record");
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
            benchmark::DoNotOptimize(scene.jet.LaunchWeapon(0, nullptr, id, 1, 0));
    state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_GunBurst)->Unit(benchmark::kMicrosecond);

// The plain baseline: the swept tests alone, over the same objects.
void BM_SweptTestsOnly(benchmark::State& state) {
    Scene scene;
    Mat3x3 m;
    const float speed = scene.jet.Speed() + scene.services.bulletSpeed;
    const Vectort<float> path = scene.jet.GetOrientation(m).Row(0) * speed;
    for (auto _ : state) {
        int hits = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const auto& t : scene.targets) {
                Mat3x3 tm;
                hits += SweptCollision(scene.jet.Position(), kRange / speed, path, t->Position(), kRange / speed,
                                       t->GetOrientation(tm).Row(0) * t->Speed(), 2560);
            }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
}
BENCHMARK(BM_SweptTestsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
