// The terrain walk over the data-set world.
#include <map>
#include <set>
#include <tuple>

#include "tests/engine/walkfixture.h"

namespace enginetest {
namespace {

TEST_F(WalkWorld, Probe) {
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    EngineStatus s = Frame();
    std::set<int> levels;
    for (auto& f : recorder_.fans) levels.insert(f.level);
    std::printf("status %d fans %zu tris %zu levels", s, recorder_.fans.size(), recorder_.triangles.size());
    for (int l : levels) std::printf(" %d", l);
    std::printf("\n");
    auto cov = Coverage(recorder_.triangles, kWidth, kHeight);
    int zero = 0, multi = 0;
    for (int c : cov) zero += c == 0, multi += c > 1;
    std::printf("uncovered %d multi %d\n", zero, multi);
}

}  // namespace
}  // namespace enginetest
