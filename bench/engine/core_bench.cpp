// Costs of the engine's per-node and per-point math and of the terrain
// tables' lookups, each beside a plain form of the same work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/hash.h"
#include "engine/matrix.h"

namespace {

// Times matrix products, point transforms and hash lookups, each next to a plainer form run on
// identical input. The matrix and point benchmarks share one template per kind, which takes the
// function under test as a template argument, so the two forms differ in nothing but that call.
// Input is built before the timed loop from fixed seeds or a formula, which keeps runs comparable.
constexpr int kNodes = 1024;

// Each matrix is a rotation in the upper 2 x 2 part with a translation in row 3. The last column
// stays 0, 0, 0, 1 from the identity, which is what makes the matrix affine.
std::vector<Matrix44> Affines(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-1000, 1000);
    std::vector<Matrix44> out(count);
    for (Matrix44& m : out) {
        Matrix44Identity(&m);
        const float a = angle(random);
        m(0, 0) = std::cos(a);
        m(0, 1) = std::sin(a);
        m(1, 0) = -std::sin(a);
        m(1, 1) = std::cos(a);
        m(3, 0) = offset(random);
        m(3, 1) = offset(random);
        m(3, 2) = offset(random);
    }
    return out;
}

// Each node's world transform: its local matrix times its parent's.
template <EngineStatus (*Product)(Matrix44*, const Matrix44*, const Matrix44*)>
void Nodes(benchmark::State& state) {
    // Different seeds keep a node's local matrix from being equal to its parent's.
    const std::vector<Matrix44> local = Affines(kNodes, 1), parent = Affines(kNodes, 2);
    std::vector<Matrix44> world(kNodes);
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) Product(&world[i], &local[i], &parent[i]);
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_Matrix44MultiplyAffine(benchmark::State& state) { Nodes<Matrix44MultiplyAffine>(state); }
BENCHMARK(BM_Matrix44MultiplyAffine);
// The baseline: the full 4 x 4 product of the same matrices.
void BM_Matrix44MultiplyFull(benchmark::State& state) { Nodes<Matrix44Multiply>(state); }
BENCHMARK(BM_Matrix44MultiplyFull);

// Depth stays between -1000 and -1, so no point lies at depth 0, where a perspective divide has no
// result.
std::vector<EngineVector> Points(int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> side(-100, 100), depth(-1000, -1);
    std::vector<EngineVector> out(count);
    for (EngineVector& p : out) p = {side(random), side(random), depth(random)};
    return out;
}

// The outputs are kept alive by DoNotOptimize and ClobberMemory; without them the compiler could
// drop transforms whose results nobody reads.
template <EngineStatus (*Transform)(EngineVector*, const Matrix44*, const EngineVector*)>
void PointsThrough(benchmark::State& state) {
    Matrix44 projection;
    Matrix44Perspective(&projection, 60, 4.0f / 3.0f, 0.5f, 5000);
    const std::vector<EngineVector> points = Points(kNodes);
    std::vector<EngineVector> out(kNodes);
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) Transform(&out[i], &projection, &points[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_Matrix44ProjectPoint(benchmark::State& state) { PointsThrough<Matrix44ProjectPoint>(state); }
BENCHMARK(BM_Matrix44ProjectPoint);
// The baseline: transforming the same points without the divide.
void BM_Matrix44TransformPoint(benchmark::State& state) { PointsThrough<Matrix44TransformPoint>(state); }
BENCHMARK(BM_Matrix44TransformPoint);

constexpr int kKeys = 1000;
// With 1000 keys, 64 buckets hold 15.6 keys each on average, as long as the table keeps that
// count, so a lookup covers a chain as well as the hash.
constexpr uint32_t kBuckets = 64;

// Identifiers as the terrain tables hold them: height and texture ids.
std::vector<uintptr_t> Identifiers() {
    std::vector<uintptr_t> ids(kKeys);
    // The keys run 1000, 1007, 1014 and so on up to 1000 + 7 * 999 = 7993, all distinct.
    for (int i = 0; i < kKeys; ++i) ids[i] = 1000 + 7 * static_cast<uintptr_t>(i);
    return ids;
}

void BM_HashTableFind(benchmark::State& state) {
    const std::vector<uintptr_t> ids = Identifiers();
    HashTable* table = nullptr;
    HashTableCreate(&table, kBuckets, kHashValueKeys);
    // The identifiers are plain numbers cast to pointers, not addresses, so the table must compare
    // them by value and never follow them.
    for (uintptr_t id : ids) HashTableInsert(table, reinterpret_cast<const void*>(id), reinterpret_cast<void*>(id));
    for (auto _ : state) {
        for (uintptr_t id : ids) {
            void* value = nullptr;
            benchmark::DoNotOptimize(HashTableFind(table, reinterpret_cast<const void*>(id), &value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    HashTableDestroy(table);
}
BENCHMARK(BM_HashTableFind);

// The baseline: the standard library's map of the same keys.
void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<uintptr_t> ids = Identifiers();
    std::unordered_map<uintptr_t, uintptr_t> map;
    for (uintptr_t id : ids) map[id] = id;
    for (auto _ : state) {
        // The keys looked up are the ones inserted, so only successful lookups are timed, as in
        // the table's benchmark.
        for (uintptr_t id : ids) benchmark::DoNotOptimize(map.find(id));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace

BENCHMARK_MAIN();
