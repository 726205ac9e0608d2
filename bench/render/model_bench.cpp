// The object renderers' frame step: CheckRange plus Update for 1,000 model
// renderers shown over a recording scene, beside the bare squared-distance
// test over the same positions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/world/benchdata.h"
#include "render/modelrend.h"
#include "render/worender.h"
#include "shell/resqueue.h"
#include "tests/render/objscenetest.h"
#include "tools/model/modelwriter.h"
#include "world/wod.h"
#include "world/woinit.h"

namespace {

// Both loops use this count and the same grid, 40 to a row, so 1,000 objects fill 25 rows.
constexpr int kObjects = 1000;
constexpr const char* kCatalogue = R"(
material grey 120 120 120
model hut
  materials grey
  box grey 0 1 0  2 1 2
end
model shade
  materials grey
  quad grey 0 0 0  0.5 0.5
end
list 61011 hut
list 61013 shade shade shade shade shade shade shade
)";

// Member order matters: data is built first, because the constructor body writes both archives
// into data.folder. The WOD is a raw pointer, freed in the destructor.
struct ModelWorld {
    ModelWorld() : data(Properties(), Types()) {
        modelwriter::Catalogue catalogue;
        std::string error;
        nob::Archive models(62000), lists(modelwriter::kListBase);
        // The chain stops at the first failure, since each step needs the result of the one
        // before: parse, build, then write both files. A failure aborts, so no timing is ever
        // reported for a half-built world.
        if (!modelwriter::ParseCatalogue(kCatalogue, catalogue, &error) ||
            !modelwriter::BuildArchives(catalogue, models, lists, &error) ||
            !models.Write(data.folder + "/" + WORenderManager::kModelArchive, &error) ||
            !lists.Write(data.folder + "/" + WORenderManager::kListArchive, &error))
            std::abort();
        wod = new WOD;
        g_WOD = wod;
        // The recording scene and the unload hooks are in place before the defaults are loaded and
        // the resource queue is run.
        modelres::SetScene(&scene);
        RegisterModelUnloadHooks();
        WORenderManager::LoadDefaults();
        ResProcessQueue(0);
        for (int i = 0; i < kObjects; ++i) {
            WOInit init;
            // Type 1 is the key of the single row that Types() adds.
            init.SetType(1);
            init.id.Set(1, 1, 1, 0);
            init.controllerIndex = -1;
            WorldObject* o = wod->Create(init.type, -1, 1, &init);
            if (!o) std::abort();
            // Raw coordinates hold 256 steps to a unit, so neighbours stand 150 units apart.
            // Object 41 is in column 1, row 1, at raw 38400, 38400.
            o->Position() = WOPosition::FromRaw((i % 40) * 150 * 256, (i / 40) * 150 * 256, 0);
            objects.push_back(o);
        }
    }
    ~ModelWorld() {
        // Objects go first, while the WOD, the default models and the scene still exist. The
        // global pointer is cleared before the WOD it names is deleted.
        for (WorldObject* o : objects) wod->QueueDelete(o);
        wod->DeleteQueued();
        WORenderManager::FreeDefaults();
        modelres::SetScene(nullptr);
        g_WOD = nullptr;
        delete wod;
    }
    // Static, as is Types(), because the constructor calls it to initialise data before any other
    // member exists.
    static objprop::Database Properties() {
        objprop::Database db;
        objprop::Record& r = db.Add(14, 1);
        r.SetNames("Hut");
        r.SetClass(16, 1, 0, false);
        r.base().extent[0] = r.base().extent[1] = r.base().extent[2] = 2;
        r.base().modelId = 62001;
        r.base().fallbackModelId = 62001;
        return db;
    }
    static wodtable::Table Types() {
        wodtable::Table table;
        table.Add({1, {"Create_PassiveObject", "Create_ModelRenderer", "", "", "", "", ""}});
        return table;
    }

    benchdata::Data data;
    objscenetest::RecordingScene scene;
    WOD* wod = nullptr;
    std::vector<WorldObject*> objects;
};

void BM_ModelRenderersCheckRangeAndUpdate(benchmark::State& state) {
    ModelWorld world;
    // This pass stays outside the timed loop, so the loop measures the steady frame step and not
    // first-time creation.
    for (WorldObject* o : world.objects) o->Renderer()->Update(0);  // every instance made
    for (auto _ : state)
        for (WorldObject* o : world.objects) o->Renderer()->Update(0);
    // Items are renderers, so the reported rate compares directly with the baseline's, which
    // counts positions.
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_ModelRenderersCheckRangeAndUpdate);

// The baseline: the squared distances of the same positions alone.
void BM_SquaredDistanceLoop(benchmark::State& state) {
    // Flat x, y, z triples by the same formula as the world's objects, read without going through
    // any object.
    std::vector<int32_t> positions;
    for (int i = 0; i < kObjects; ++i) positions.insert(positions.end(), {(i % 40) * 150 * 256, (i / 40) * 150 * 256, 0});
    int shown = 0;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            float d = 0;
            for (int k = 0; k < 3; ++k) {
                // Distance is taken from the origin. Widening to 64 bits before negating avoids
                // overflow at the lowest int32_t. Object 41 gives deltas of -150, -150 and 0, so d
                // is 45000.
                const float delta = float(-int64_t(positions[size_t(3 * i + k)])) * (1.0f / 256.0f);
                d += delta * delta;
            }
            // The comparison adds 0 or 1, and the sum gives the loop a result that DoNotOptimize
            // can hold on to.
            shown += d < RenderObject::kRangeSquared;
        }
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_SquaredDistanceLoop);

}  // namespace

BENCHMARK_MAIN();
