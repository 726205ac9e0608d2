// The object manager's per-frame update and the sector grid's range
// queries, each beside the plain loop that does the least the same work
// can cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "campaign/theatdesc.h"
#include "control/aibase.h"
#include "tests/world/thing.h"
#include "world/flight.h"
#include "world/gridmgr.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace {

// Measures the manager's frame update and the grid's range queries, each against a flat loop.
// Population owns controllers and bodies, while the groups that list them belong to the manager in
// one benchmark and to GridWorld in the other. Sequence restarts from the same seed in each world,
// so positions and queries repeat from run to run. The update benchmark files groups and loose
// objects with an ObjectManager and calls UpdateAll; the query benchmarks fill a GridWorld once,
// build its grid and replay the stored queries in each iteration. Teardown depends on order: group
// pointers are dropped from Population before the groups themselves are freed.
class Idle : public AIBase {};

class Body : public wotest::Thing {
public:
    Body(ControlObject* controller, int category, const WOPosition& at)
        : wotest::Thing(0, controller, nullptr, Init(category)) {
        Position() = at;
    }

private:
    static const WOInit* Init(int category) {
        // One record serves all bodies. Each call overwrites its flags, so the returned pointer
        // describes the wanted category only until the next call.
        static WOInit init;
        init.flags.Set(category, 1, 0);
        return &init;
    }
};

// The kind is written into the id alone, so this one class serves for flights, legions, clusters
// and battle groups. The overrides give fixed answers.
class Group : public Flight {
public:
    Group(int kind, int side, int number) {
        WOID id;
        id.Set(kind, side, number, WOID::kGroupMember);
        SetId(id);
    }
    ::Formation* Formation() override { return nullptr; }
    int Mission() const override { return 0; }
    bool IsOnGround() const override { return false; }
};

// A fixed sequence, so every run measures the same world.
class Sequence {
public:
    // Returns a value from 0 to bound - 1, so bound must not be 0. The shift drops the low bits,
    // which repeat soonest in this kind of generator, and leaves 24, enough for the largest bound
    // used here, 262143.
    uint32_t Next(uint32_t bound) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % bound;
    }

private:
    uint32_t state_ = 12345;
};

WOPosition At(int32_t x, int32_t y, int32_t z) { return WOPosition::FromRaw(x * 256, y * 256, z * 256); }

// Objects and their controllers, kept apart from the manager that lists them.
struct Population {
    // The returned pointer stays good while the vectors grow, because each body has its own
    // allocation and only the owning pointers move.
    Body* Add(int category, const WOPosition& at) {
        controllers.push_back(std::make_unique<Idle>());
        bodies.push_back(std::make_unique<Body>(controllers.back().get(), category, at));
        return bodies.back().get();
    }
    // Reaches through the raw group pointers, so a group still listed here must be alive. An owner
    // that frees its groups earlier has to clear the list first.
    ~Population() {
        for (WOGroup* group : groups) group->DestroyMembers();
    }
    std::vector<std::unique_ptr<Idle>> controllers;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<WOGroup*> groups;  // owned by the manager or the grid's world
};

constexpr int kGroups = 300, kMembers = 4, kLoose = 500;

void UpdateAll(benchmark::State& state) {
    // Declared before the manager and so destroyed after it: the members still exist while the
    // manager frees their groups.
    Population world;
    ObjectManager manager(nullptr);
    Sequence r;
    for (int g = 0; g < kGroups; ++g) {
        auto* group = new Group(WOGroup::kLegion, 1 + g % 2, g);
        for (int m = 0; m < kMembers; ++m)
            group->AddMember(world.Add(WOFlags::kGroundForce, At(r.Next(200000), r.Next(200000), 0)));
        world.groups.push_back(group);
        manager.FileMissionGroup(group);
    }
    for (int i = 0; i < kLoose; ++i)
        manager.LooseObjects().objects.Append(world.Add(WOFlags::kWeapon, At(r.Next(200000), r.Next(200000), 500)));
    for (auto _ : state) manager.UpdateAll();
    state.SetItemsProcessed(state.iterations() * (kGroups * kMembers + kLoose));
    // The loose objects belong to world, so they are taken off the manager's list before the
    // manager is destroyed.
    manager.LooseObjects().objects.Clear();
    world.groups.clear();  // the manager frees its groups
}
BENCHMARK(UpdateAll);

// The same objects updated from one flat array: what UpdateAll costs at the
// least.
void UpdateAllFlatBaseline(benchmark::State& state) {
    Population world;
    Sequence r;
    std::vector<WorldObject*> all;
    // 300 * 4 + 500 = 1700 objects, as many as UpdateAll visits through its groups and loose list.
    for (int i = 0; i < kGroups * kMembers + kLoose; ++i)
        all.push_back(world.Add(WOFlags::kGroundForce, At(r.Next(200000), r.Next(200000), 0)));
    for (auto _ : state)
        for (WorldObject* object : all) object->Update();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(all.size()));
}
BENCHMARK(UpdateAllFlatBaseline);

// ---- range queries: 2,000 groups in 64 x 64 sectors

constexpr int kSectors = 64, kGridGroups = 2000, kQueries = 1000;
// The last coordinate inside the map: 64 * 4096 - 1 = 262143.
constexpr int32_t kExtent = kSectors * 4096 - 1;

struct GridWorld {
    GridWorld() {
        Sequence r;
        const int kinds[4] = {WOGroup::kFlight, WOGroup::kLegion, WOGroup::kCluster, WOGroup::kBattleGroup};
        const int categories[4] = {WOFlags::kAircraft, WOFlags::kGroundForce, WOFlags::kPassive, WOFlags::kNaval};
        for (int g = 0; g < kGridGroups; ++g) {
            const int k = g % 4;
            // Dividing by 4 numbers each kind from 0 to 499 on its own. The side follows the kind,
            // as g % 4 and g % 2 step together: flights and clusters are on side 1, legions and
            // battle groups on side 2.
            auto group = std::make_unique<Group>(kinds[k], 1 + g % 2, g / 4);
            // The base stays 500 units short of the far edges, so member offsets of up to 399
            // cannot leave the map.
            const WOPosition base = At(r.Next(kExtent - 500), r.Next(kExtent - 500), k == 0 ? 2000 + r.Next(6000) : 0);
            const int members = 1 + r.Next(4);
            for (int m = 0; m < members; ++m)
                group->AddMember(people.Add(categories[k], base + At(r.Next(400), r.Next(400), 0)));
            GroupList& list = k == 0 ? flights : k == 1 ? legions : k == 3 ? battleGroups : clusters;
            // Clusters are placed at the index equal to their group number; the other lists are
            // simply appended to.
            if (k == 2)
                clusters.SetAt(group->GroupNumber(), group.get());
            else
                list.Append(group.get());
            people.groups.push_back(group.get());
            owned.push_back(std::move(group));
        }
        grid.Build(&theatre, flights, legions, clusters, battleGroups);
        for (int q = 0; q < kQueries; ++q) {
            queries.push_back(At(r.Next(kExtent), r.Next(kExtent), r.Next(4000)));
            ranges.push_back(2000 + static_cast<int32_t>(r.Next(14000)));
        }
    }
    // Runs before the members are destroyed. The groups in owned go before people does, so without
    // this the destructor of people would follow dangling pointers.
    ~GridWorld() { people.groups.clear(); }

    TheatreDesc theatre{1, kExtent, kExtent};
    Population people;
    std::vector<std::unique_ptr<Group>> owned;
    GroupList flights, legions, clusters, battleGroups;
    GridManager grid;
    std::vector<WOPosition> queries;
    std::vector<int32_t> ranges;
};

// A quarter each: all groups, objects exactly in range, flights, and a
// short path's collision test.
void MixedRangeQueries(benchmark::State& state) {
    GridWorld w;
    const WOFlags aircraft = WOFlags::FromBytes(0x28, 0x79, WOFlags::kAircraft, 0xFF);
    size_t found = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            const WOPosition& p = w.queries[q];
            const int32_t range = w.ranges[q];
            // Consecutive queries rotate through the four kinds, 250 of each per iteration.
            switch (q % 4) {
                case 0: found += w.grid.GroupsInRange(p, range, range, true, nullptr).size(); break;
                case 1: found += w.grid.ObjectsInRange(p, range, true, nullptr).size(); break;
                case 2: found += w.grid.FlightsInRange(p, range, true, &aircraft).size(); break;
                // The comparison binds tighter than +=, so a collision adds 1 and a miss adds 0.
                case 3: found += w.grid.CheckCollisions(p, p + At(300, 200, 0), 20 * 256, nullptr, nullptr) != nullptr;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(MixedRangeQueries)->Unit(benchmark::kMicrosecond);

// The same queries answered by testing every group's first member: what
// the grid saves.
void MixedRangeQueriesScanBaseline(benchmark::State& state) {
    GridWorld w;
    size_t found = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            const WOPosition& p = w.queries[q];
            const float range = static_cast<float>(w.ranges[q]);
            // One position test per group makes 1000 * 2000 = 2 million tests per iteration,
            // whatever the range.
            for (WOGroup* group : w.people.groups) found += group->Position().WithinRange(p, range);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(MixedRangeQueriesScanBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
