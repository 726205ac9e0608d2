// The data-set world drawn by the software terrain slots and the real
// fillers at 8 and 16 bits, against the frames kept in tests/engine/golden/
// (VEX_UPDATE_GOLDEN=1 writes them anew).
#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "engine/lod.h"
#include "engine/material.h"
#include "engine/swprim.h"
#include "platform/bmp.h"
#include "tests/engine/goldenframe.h"
#include "tests/engine/walkfixture.h"
#include "tools/terrain/terrworld.h"

namespace enginetest {
namespace {

// One run of a parameterised test: the pixel class to draw at and the kept frame that belongs to
// it.
struct Depth {
    int pixelClass;
    const char* golden;
};

class WorldFrame : public WalkWorld, public ::testing::WithParamInterface<Depth> {
protected:
    // The base fixture runs first because everything here changes the context, scene and device it
    // makes. The true-colour run keeps the device it was given; the indexed run swaps in its own
    // before the terrain slots, palette and light table are set.
    void SetUp() override {
        WalkWorld::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        if (GetParam().pixelClass != kPixelTrueColour) {
            // The assignment destroys the device made by the base fixture, so the context has to
            // be attached to the new one before anything draws.
            device_ = std::make_unique<MemoryDevice>(engine_, GetParam().pixelClass, kWidth, kHeight);
            ASSERT_EQ(RenderContextAttachDevice(context_, &device_->device), kStatusOk);
            ASSERT_EQ(RenderContextUseSoftwarePrimitives(context_, 1), kStatusOk);
        }
        context_->slots.terrainCell = SoftwareTerrainCell;
        context_->slots.terrainTriangle = SoftwareTerrainTriangle;
        std::vector<uint8_t> rgb;
        // Scene palette entries lie four bytes apart and the fourth byte is dropped, so entry 2 is
        // read from bytes 8, 9 and 10 and lands at bytes 6 to 8 of rgb.
        for (int i = 0; i < scene_->paletteCount; ++i)
            rgb.insert(rgb.end(), {scene_->palette[4 * i], scene_->palette[4 * i + 1], scene_->palette[4 * i + 2]});
        device_->SetPalette(rgb);
        ASSERT_EQ(RenderContextBuildLightTable(context_, scene_), kStatusOk);
    }

    // The picture points at the device's pixels instead of copying them, so the encoding has to
    // happen while the device is alive.
    std::vector<uint8_t> Bmp() const {
        platform::Picture p;
        p.width = kWidth;
        p.height = kHeight;
        bool sixteen = GetParam().pixelClass == kPixelTrueColour;
        p.bits = sixteen ? 16 : 8;
        // Rows are taken as packed without padding: twice kWidth bytes at 16 bits, kWidth bytes at
        // 8.
        p.pitch = kWidth * p.bits / 8;
        p.pixels = device_->pixels.data();
        if (sixteen) {
            // Five bits of red, six of green and five of blue, from the top bit down.
            p.masks[0] = 0xF800, p.masks[1] = 0x07E0, p.masks[2] = 0x001F;
        } else {
            p.hasPalette = true;
            // The loop stops at 256, the most an 8-bit pixel can tell apart, and earlier for a
            // shorter scene palette, whose missing entries keep the picture's defaults.
            for (int i = 0; i < 256 && i < scene_->paletteCount; ++i)
                p.palette[i] = {scene_->palette[4 * i], scene_->palette[4 * i + 1], scene_->palette[4 * i + 2], 0};
        }
        return platform::EncodeBmp(p);
    }
};

TEST_P(WorldFrame, MatchesTheKeptFrame) {
    std::fill(device_->pixels.begin(), device_->pixels.end(), 0);
    context_->renderOptions |= kOptionPerspective;
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    // This and the ground check below do not depend on the kept frame, so an empty picture is
    // reported even while the golden files are being rewritten.
    EXPECT_GT(context_->terrainTriangles, 100u);
    // Most of the frame is ground.
    size_t drawn = 0;
    // Bytes are counted, not pixels, on both sides of the comparison. It relies on the clearing to
    // zero above; at 16 bits a drawn pixel with one zero byte counts as half.
    for (uint8_t b : device_->pixels) drawn += b != 0;
    EXPECT_GT(drawn, device_->pixels.size() / 2);

    ExpectKeptFrame(GetParam().golden, Bmp());
}

// The generator names the runs Eight and Sixteen, so a failure shows the depth instead of a
// parameter index.
INSTANTIATE_TEST_SUITE_P(Depths, WorldFrame,
                         ::testing::Values(Depth{kPixelIndexed, "world8.bmp"}, Depth{kPixelTrueColour, "world16.bmp"}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                             return std::string(info.param.pixelClass == kPixelIndexed ? "Eight" : "Sixteen");
                         });


// Levels the software cells of a frame were drawn at.
struct DrawnLevels {
    // Sets, so that their sizes are the numbers of distinct levels seen, however many cells share
    // one.
    std::set<int32_t> mesh, texture;
};
// A terrain slot is called with fixed arguments that have no room for test state, so the recorder
// reaches its results through this pointer. It must be set before a frame runs with
// LevelRecordingCell in the slot.
DrawnLevels* g_levels = nullptr;

// Notes the texture level at the cursor's position and the cursor's mesh level, then hands the
// same cell to the software slot and returns its status, so the frame is still drawn.
EngineStatus LevelRecordingCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    int32_t level = 0;
    TerrainTextureLevelAt(context, scene, cursor->position, &level, nullptr);
    g_levels->texture.insert(level);
    g_levels->mesh.insert(cursor->level);
    return SoftwareTerrainCell(context, scene, cursor);
}

// The plane projective map from screen pixels to the ground, from four
// screen-to-ground pairs.
struct GroundMap {
    // Eight coefficients, the ninth being fixed at 1: x = (h0 X + h1 Y + h2) / (h6 X + h7 Y + 1),
    // and y likewise with h3 to h5 over the same divisor.
    std::array<double, 8> h{};

    // Each pair holds screen X, screen Y, ground x, ground y and gives two linear equations, so
    // four pairs settle the eight unknowns. Returns false, leaving h as it was, when they do not.
    bool Fit(const std::array<std::array<double, 4>, 4>& pairs) {
        double a[8][9] = {};
        for (int i = 0; i < 4; ++i) {
            double X = pairs[i][0], Y = pairs[i][1], x = pairs[i][2], y = pairs[i][3];
            // Multiplying the map out by its divisor makes it linear in h. With X = 10, Y = 20 and
            // x = 300 the row ends in -3000, -6000 and, as the right-hand side, 300.
            double r0[9] = {X, Y, 1, 0, 0, 0, -X * x, -Y * x, x};
            double r1[9] = {0, 0, 0, X, Y, 1, -X * y, -Y * y, y};
            std::copy(r0, r0 + 9, a[2 * i]);
            std::copy(r1, r1 + 9, a[2 * i + 1]);
        }
        for (int c = 0; c < 8; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 8; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
            // No usable pivot means the pairs do not fix a map, as when two of them are the same
            // point.
            if (std::fabs(a[pivot][c]) < 1e-12) return false;
            std::swap(a[c], a[pivot]);
            // Clears the column above the pivot as well as below it, so only the diagonal is left
            // and each unknown is one division at the end, with no back substitution.
            for (int r = 0; r < 8; ++r) {
                if (r == c) continue;
                double f = a[r][c] / a[c][c];
                for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
            }
        }
        for (int c = 0; c < 8; ++c) h[c] = a[c][8] / a[c][c];
        return true;
    }
    // False above the horizon.
    bool Ground(double X, double Y, double* x, double* y) const {
        // The divisor is 1 at pixel (0, 0) and falls to 0 at the horizon, so the sign test takes
        // that corner of the screen to see ground. On false x and y are not written.
        double w = h[6] * X + h[7] * Y + 1.0;
        if (w <= 1e-9) return false;
        *x = (h[0] * X + h[1] * Y + h[2]) / w;
        *y = (h[3] * X + h[4] * Y + h[5]) / w;
        return true;
    }
};

// The data set's flat ground under a camera 200 units above it, looking
// down over cells split and unsplit, of several mesh and texture levels.
class GroundChecker : public WorldFrame {};

// Runs two frames from one camera. The first records projected vertices, from which the
// screen-to-ground map is fitted and checked; the second is drawn, and each pixel's green is
// compared with the checker square that the map says lies under it.
TEST_P(GroundChecker, RowsOfTexelsRunOnAcrossCellEdges) {
    const double camera[2] = {6500.0, 6500.0};
    const double reach = 2500.0;  // clear of the ridge and the hills
    context_->renderOptions |= kOptionPerspective;
    // The cells' vertices, recorded, give the frame's screen-to-ground map.
    context_->slots.terrainCell = RecordingCell;
    context_->slots.terrainTriangle = RecordingTriangle;
    Place(camera[0], camera[1], 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    std::vector<std::array<double, 4>> pairs;
    double longest = 0.0, shortest = 1e30;
    for (const RecordedFan& fan : recorder_.fans) {
        // Fans touching a view plane or the near plane, and culled ones, are left out, so the
        // pairs come from whole, visible fans.
        if ((fan.flags & (kOutViewPlanes | kOutNear)) || (fan.flags & kFanCulled)) continue;
        for (int32_t i = 0; i < fan.count; ++i) {
            const ClipVertex& v = fan.vertices[i];
            if (std::hypot(v.x, v.y) > reach) continue;
            // Screen positions are in 1/32 pixel, so 3200 is pixel 100. Ground positions are
            // relative to the camera, which is added back to get world units.
            pairs.push_back({v.screenX / 32.0, v.screenY / 32.0, v.x + camera[0], v.y + camera[1]});
            if (i > 0) {
                const ClipVertex& p = fan.vertices[i - 1];
                double edge = std::hypot(v.screenX - p.screenX, v.screenY - p.screenY) / 32.0;
                longest = std::max(longest, edge);
                shortest = std::min(shortest, edge);
            }
        }
    }
    ASSERT_GT(pairs.size(), 100u);
    // Edges both over and under the 60 pixels that split.
    EXPECT_GT(longest, 60.0);
    EXPECT_LT(shortest, 60.0);
    std::array<std::array<double, 4>, 4> corners;
    // Finds the pair furthest along a screen diagonal: (1, 1) picks the greatest X + Y and (-1,
    // -1) the least. Widely spread points keep the rounding of screen positions from being
    // magnified across the frame.
    auto extreme = [&](double sx, double sy) {
        return *std::max_element(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
            return sx * a[0] + sy * a[1] < sx * b[0] + sy * b[1];
        });
    };
    corners = {extreme(1, 1), extreme(-1, -1), extreme(1, -1), extreme(-1, 1)};
    GroundMap map;
    ASSERT_TRUE(map.Fit(corners));
    // The four corners fit by construction, so it is the other vertices that test the map. One
    // raised off the plane, or projected wrongly, would miss its ground position by more than half
    // a unit.
    for (const auto& p : pairs) {
        double x = 0.0, y = 0.0;
        ASSERT_TRUE(map.Ground(p[0], p[1], &x, &y));
        ASSERT_NEAR(x, p[2], 0.5);
        ASSERT_NEAR(y, p[3], 0.5);
    }

    // Now drawn, recording the levels.
    DrawnLevels levels;
    // Points at a local of this test, so it is cleared again as soon as the frame is drawn.
    g_levels = &levels;
    context_->slots.terrainCell = LevelRecordingCell;
    context_->slots.terrainTriangle = SoftwareTerrainTriangle;
    std::fill(device_->pixels.begin(), device_->pixels.end(), 0);
    ASSERT_EQ(Frame(), kStatusOk);
    g_levels = nullptr;
    // With a single level there would be no edge between levels for the comparison below to cross.
    EXPECT_GE(levels.mesh.size(), 2u);
    EXPECT_GE(levels.texture.size(), 2u);

    // Which square of its page's checker (8 x 8) each pixel's ground lies in:
    // 0 or 1, -1 where out of reach.
    const int side = kWidth;
    std::vector<int8_t> square(size_t(kWidth) * kHeight, -1);
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            double x = 0.0, y = 0.0;
            if (!map.Ground(px, py, &x, &y) || std::hypot(x - camera[0], y - camera[1]) > reach) continue;
            double column = std::floor(x / 1000.0), row = std::floor(y / 1000.0);
            // A page is 1000 units, so a square is 125. For x = 6300, y = 6500 the page is (6, 6)
            // and the square (2, 4), as 300 / 125 = 2.4 and 500 / 125 = 4.
            int cx = int(std::floor((x - column * 1000.0) / 125.0)), cy = int(std::floor((y - row * 1000.0) / 125.0));
            // Page column and row enter the parity because the checker is inverted on every other
            // page. Square 7 of column 6 and square 0 of column 7 give 13 and 7 in the same row,
            // both odd, so equal squares meet at the page border.
            square[size_t(py) * side + px] = int8_t((cx + cy + int(column) + int(row)) & 1);
        }
    // What the frame drew: the two greens of the checker, -1 for anything
    // else (borders, digits).
    bool sixteen = GetParam().pixelClass == kPixelTrueColour;
    auto drawn = [&](int px, int py) -> int {
        size_t i = size_t(py) * kWidth + px;
        // Two bytes make a pixel, low byte first: 0x34, 0x12 reads as 0x1234.
        uint32_t value = sixteen ? uint32_t(device_->pixels[2 * i] | device_->pixels[2 * i + 1] << 8)
                                 : device_->pixels[i];
        // The value a palette index has in the frame: the index itself at 8 bits, the device's
        // lookup entry at 16. Only exact matches count as a green.
        auto colour = [&](int index) {
            if (!sixteen) return uint32_t(index);
            const auto* lookup = static_cast<const uint16_t*>(device_->device.pixelLookup);
            return uint32_t(lookup[index]);
        };
        // Odd squares are the first green.
        if (value == colour(3)) return 1;
        if (value == colour(5)) return 0;
        return -1;
    };
    // A pixel of the wrong square is as far off as the nearest pixel of the
    // right one. Inside one triangle an edge of up to 60 pixels with ends
    // deep as 0.45 : 0.55 may put a texel 5% of the edge (3 pixels) off; one
    // more for the pixel grid.
    const int tolerance = 4;
    int compared = 0, worst = 0, worstX = 0, worstY = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            int want = square[size_t(py) * side + px], got = drawn(px, py);
            if (want < 0 || got < 0) continue;
            ++compared;
            if (want == got) continue;
            int distance = 1;
            // Searches square rings of growing size, so the first hit gives the distance as the
            // larger of the column and row offsets. If nothing is found by 64, distance ends at 65
            // and fails the tolerance.
            for (; distance <= 64; ++distance) {
                bool found = false;
                for (int dy = -distance; dy <= distance && !found; ++dy)
                    for (int dx = -distance; dx <= distance && !found; ++dx) {
                        int x = px + dx, y = py + dy;
                        // Skips the inside of the ring, already searched at smaller distances: at
                        // distance 2 this leaves 16 of the 25 offsets.
                        if (std::max(std::abs(dx), std::abs(dy)) != distance) continue;
                        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                        // Squares out of reach hold -1 and got is 0 or 1 here, so they cannot
                        // match.
                        found = square[size_t(y) * side + x] == got;
                    }
                if (found) break;
            }
            if (distance > worst) worst = distance, worstX = px, worstY = py;
        }
    // Pixels of other colours or out of reach are passed over, so this makes sure that enough were
    // left to judge.
    EXPECT_GT(compared, kWidth * kHeight / 3);
    EXPECT_LE(worst, tolerance) << "a texel " << worst << " pixels off at (" << worstX << ", " << worstY << ")";
}

INSTANTIATE_TEST_SUITE_P(Depths, GroundChecker,
                         ::testing::Values(Depth{kPixelIndexed, "world8.bmp"}, Depth{kPixelTrueColour, "world16.bmp"}),
                         [](const ::testing::TestParamInfo<Depth>& info) {
                             return std::string(info.param.pixelClass == kPixelIndexed ? "Eight" : "Sixteen");
                         });

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

struct CellCounts {
    int cells = 0;
};
// Reaches the running test's counter from the slot function; WorldCells sets it in SetUp and
// clears it in TearDown.
CellCounts* g_counts = nullptr;

EngineStatus CountingCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    ++g_counts->cells;
    return SoftwareTerrainCell(context, scene, cursor);
}

class WorldCells : public WalkWorld {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        if (HasFatalFailure()) return;
        context_->slots.terrainCell = CountingCell;
        context_->slots.terrainTriangle = SoftwareTerrainTriangle;
        g_counts = &counts_;
    }
    void TearDown() override {
        // counts_ belongs to the fixture, so the pointer is dropped before the fixture goes.
        g_counts = nullptr;
        WalkWorld::TearDown();
    }
    CellCounts counts_;
};

// Below the ground looking up, each cell is still visited but at most one vertex per cell is
// converted, which is enough to turn the fan away. The same ground seen from above then shows that
// the cells can draw.
TEST_F(WorldCells, FansSeenFromBelowConvertOnlyTheirCentresAndDrawNothing) {
    std::fill(device_->pixels.begin(), device_->pixels.end(), 0);
    Place(6500.0, 6500.0, -400.0, 30.0f, 45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    // With no cells visited the checks that follow would hold without proving anything.
    ASSERT_GT(counts_.cells, 0);
    EXPECT_LE(context_->rasterCount, counts_.cells);
    EXPECT_EQ(context_->terrainTriangles, 0u);
    // The statistic rises by two for each cell, so 10 cells give 20.
    EXPECT_EQ(context_->cellStatistics, uint32_t(2 * counts_.cells));
    for (uint8_t b : device_->pixels) ASSERT_EQ(b, 0);
    // From above, the cells draw.
    counts_.cells = 0;
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_GT(context_->terrainTriangles, uint32_t(counts_.cells));
}

// Plants a material and mode as if left from earlier drawing; the frame has to forget the
// material, or a later object could be taken to have its fillers selected already.
TEST_F(WorldCells, EveryFrameSelectsObjectFillersAfresh) {
    static const Material stale{};
    context_->fillerState.material = &stale;
    context_->fillerState.mode = 3;
    Place(6500.0, 6500.0, 400.0, 30.0f, -45.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(context_->fillerState.material, nullptr);
}

}  // namespace
}  // namespace enginetest
