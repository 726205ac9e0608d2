// A mission's worth of objects through the database: 10,000 made with three
// views registered, all queued, then deleted at the end of the frame;
// beside it the plain baseline of as many blocks from the allocator.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "bench/world/benchdata.h"
#include "control/static.h"
#include "tests/world/thing.h"
#include "world/wod.h"
#include "world/wodview.h"
#include "world/woinit.h"
#include "world/factory.h"

namespace {

constexpr int kObjects = 10000;
constexpr uint16_t kType = 1;

using wotest::Thing;

// The two archives the database reads.
benchdata::Data& TheData() {
    static benchdata::Data data = [] {
        objprop::Database properties;
        properties.Add(3, kType).SetClass(WOFlags::kAircraft, 1, 0, false);
        wodtable::Table types;
        types.Add({kType, {"Create_Thing", "", "", "", "Create_Static", "", ""}});
        return benchdata::Data(properties, types);
    }();
    return data;
}

void BM_CreateQueueDelete(benchmark::State& state) {
    TheData();
    WOD wod;
    SmallView all;
    all.mask = WOFlags::FromBytes(0, 0x70, WOFlags::kAnyCategory, 0xFF);
    GroupView side;
    side.mask = all.mask;
    side.SetSide(1);
    SmallView aircraft;
    aircraft.mask = WOFlags::FromBytes(0, 0x70, WOFlags::kAircraft, 0xFF);
    WODView* const views[] = {&all, &side, &aircraft};
    const int viewCount = static_cast<int>(state.range(0));
    for (int v = 0; v < viewCount; ++v) wod.AddView(views[v]);
    std::vector<WorldObject*> objects(kObjects);
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            WOInit init;
            init.SetType(kType);
            init.id.Set(1, 1 + i % 2, i, 0);
            init.controllerIndex = 2;
            objects[i] = wod.Create(init.type, init.controllerIndex, 1, &init);
        }
        for (WorldObject* object : objects) wod.QueueDelete(object);
        wod.DeleteQueued();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    for (int v = 0; v < viewCount; ++v) wod.RemoveView(views[v]);
}
// With the three views, and without any: each view finds a deleted object by
// a walk over its list.
BENCHMARK(BM_CreateQueueDelete)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

// The plain baseline: as many blocks of the same size made and freed.
void BM_AllocateFree(benchmark::State& state) {
    std::vector<void*> blocks(kObjects);
    const size_t size = sizeof(Thing) + sizeof(Static);
    for (auto _ : state) {
        for (void*& block : blocks) benchmark::DoNotOptimize(block = ::operator new(size, std::nothrow));
        for (void* block : blocks) ::operator delete(block);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AllocateFree)->Unit(benchmark::kMillisecond);

}  // namespace

extern "C" WorldObject* Create_Thing(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                     void* rendererMemory, WOInit* init) {
    if (sizeOut) {
        *sizeOut = sizeof(Thing);
        return nullptr;
    }
    return memory ? new (memory) Thing(type, controllerMemory, rendererMemory, init) : nullptr;
}

BENCHMARK_MAIN();

VEX_FACTORY_MARK(kObject, Create_Thing);
