// The terrain walk over the data-set world.
#include <map>
#include <set>
#include <tuple>
#include <cstdlib>

#include "tests/engine/walkfixture.h"

namespace enginetest {
namespace {

TEST_F(WalkWorld, Probe) {
  for (double px : {6500.0, 6000.0, 9990.0, 12500.0}) for (float hd = 0; hd < 360; hd += 22.5f) {
    Place(px, 6500.0 + px / 7, 400.0, hd, -45.0f);
    EngineStatus s = Frame();
    std::printf("pos %g hd %g ", px, hd);
    std::set<int> levels;
    for (auto& f : recorder_.fans) levels.insert(f.level);
    std::printf("status %d fans %zu tris %zu levels", s, recorder_.fans.size(), recorder_.triangles.size());
    for (int l : levels) std::printf(" %d", l);
    auto cov = Coverage(recorder_.triangles, kWidth, kHeight);
    int zero = 0, multi = 0;
    int bx0 = 9999, bx1 = -1, by0 = 9999, by1 = -1;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        int c = cov[i];
        zero += c == 0, multi += c > 1;
        if (c == 0) bx0 = std::min(bx0, i % kWidth), bx1 = std::max(bx1, i % kWidth), by0 = std::min(by0, i / kWidth), by1 = std::max(by1, i / kWidth);
    }
    std::printf(" box %d-%d x %d-%d ", bx0, bx1, by0, by1);
    std::printf("uncovered %d multi %d\n", zero, multi);
  }
}

TEST_F(WalkWorld, Holes) {
    double px = 6500, py = 6500 + px / 7; float hd = 0;
    if (const char* e = getenv("HD")) hd = atof(e);
    Place(px, py, 400.0, hd, -45.0f);
    EngineStatus s = Frame();
    std::printf("status %d octant %d\n", s, recorder_.fans.empty() ? -1 : recorder_.fans[0].octant);
    const double step = 31.25 / 4, lo = -3000;
    const int N = int(6000 / step);
    std::vector<int> cov(N * N, 0);
    for (auto& t : recorder_.triangles) {
        double p[3][2];
        for (int i = 0; i < 3; ++i) p[i][0] = t.ground[i][0], p[i][1] = t.ground[i][1];
        double mnx = std::min({p[0][0], p[1][0], p[2][0]}), mxx = std::max({p[0][0], p[1][0], p[2][0]});
        double mny = std::min({p[0][1], p[1][1], p[2][1]}), mxy = std::max({p[0][1], p[1][1], p[2][1]});
        int i0 = std::max(0, int((mnx - lo) / step) - 1), i1 = std::min(N - 1, int((mxx - lo) / step) + 1);
        int j0 = std::max(0, int((mny - lo) / step) - 1), j1 = std::min(N - 1, int((mxy - lo) / step) + 1);
        for (int j = j0; j <= j1; ++j) for (int i = i0; i <= i1; ++i) {
            double x = lo + (i + 0.37) * step, y = lo + (j + 0.41) * step;
            double w[3];
            for (int e = 0; e < 3; ++e) { auto a = p[e], b = p[(e+1)%3]; w[e] = (b[0]-a[0])*(y-a[1]) - (b[1]-a[1])*(x-a[0]); }
            if ((w[0] > 0 && w[1] > 0 && w[2] > 0) || (w[0] < 0 && w[1] < 0 && w[2] < 0)) cov[j*N+i]++;
        }
    }
    int shown = 0;
    for (int j = 4; j < N - 4; ++j) for (int i = 4; i < N - 4; ++i) {
        int c = cov[j*N+i];
        if (c == 1) continue;
        auto ray = [&](int di, int dj) { for (int k = 1; k < 100; ++k) { int ii = i + di*k, jj = j + dj*k; if (ii < 0 || jj < 0 || ii >= N || jj >= N) return false; if (cov[jj*N+ii]) return true; } return false; };
        if (c == 0 && !(ray(1,0) && ray(-1,0) && ray(0,1) && ray(0,-1))) continue;
        if (shown++ < 15) std::printf("cov %d at %.1f %.1f\n", c, lo + (i+0.37)*step, lo + (j+0.41)*step);
    }
    std::printf("bad %d\n", shown);
    if (getenv("FANS")) for (auto& f : recorder_.fans) {
        std::printf("fan L%d n%d cf%x at %.1f %.1f row %p:", f.level, f.count, f.cursorFlags, f.x, f.y, (void*)f.row);
        for (int i = 0; i < f.count; ++i) std::printf(" (%.1f,%.1f)", f.vertices[i]->x, f.vertices[i]->y);
        std::printf("\n");
    }
}

}  // namespace
}  // namespace enginetest
