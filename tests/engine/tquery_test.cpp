/*
 * Compares terrain queries with answers worked out by hand or read from a page's raw height bytes.
 * The world tests take a point through the scene to the page that holds it, then on to its
 * samples, the interpolated height or the mesh triangles. Page edges matter here: a point on one
 * belongs to the next page, while a point just below it must not read past its own. The wrap rule
 * at the end is plain arithmetic and needs no scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/node.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tquery.h"
#include "tests/engine/walkfixture.h"

namespace {

using enginetest::WalkWorld;
using Queries = WalkWorld;

TEST_F(Queries, EverySampleOfTheWorldReadsSampleTimesUnit) {
    const float unit = TerrainSceneHeightUnit(scene_);
    const int32_t last = scene_->samples - 1;
    const double step = double(scene_->pageSize) / last;
    int checked = 0;
    for (int32_t pr = 0; pr < scene_->worldRows; pr += 3) {
        for (int32_t pc = 0; pc < scene_->worldColumns; pc += 3) {
            for (int32_t r = 0; r <= last; ++r) {
                for (int32_t c = 0; c <= last; ++c) {
                    const double p[3] = {pc * double(scene_->pageSize) + c * step,
                                         pr * double(scene_->pageSize) + r * step, 0.0};
                    double h = -1.0;
                    ASSERT_EQ(TerrainSceneHeightAt(scene_, p, &h), kStatusHitTerrain);
                    // The last row and column read the next page's first one.
                    TerrainPage* page = nullptr;
                    ASSERT_EQ(TerrainPageAt(scene_, &page, p, 0), kStatusOk);
                    const TerrainHeightData* data = page->heightData;
                    // The stride comes from the page that was found, since a page may store more
                    // samples than the scene uses: a side of 65 with last = 32 gives k = 2, so
                    // scene column 3 is byte column 6.
                    int32_t side = data->side, k = (side - 1) / last;
                    int32_t sc = c == last ? 0 : c * k, sr = r == last ? 0 : r * k;
                    uint8_t byte = data->heights->bytes[sr * side + sc];
                    // Exact equality holds only if the query also multiplies in float and widens
                    // afterwards.
                    ASSERT_EQ(h, double(float(byte) * unit)) << pc << "," << pr << " " << c << "," << r;
                    ++checked;
                }
            }
        }
    }
    // Keeps the loops from passing on a world with next to no pages or samples.
    EXPECT_GT(checked, 10000);
}

TEST_F(Queries, ALowEdgeGivesFractionZeroAndTheLastSampleStaysInItsPage) {
    const double edge[3] = {2000.0, 3000.0, 0.0};
    const uint8_t* h = nullptr;
    // No valid fraction is -1, so an output left unwritten shows up.
    float fx = -1, fy = -1;
    ASSERT_EQ(TerrainSceneLocateSample(scene_, edge, &h, nullptr, &fx, &fy), kStatusOk);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fy, 0.0f);
    TerrainPage* page = nullptr;
    ASSERT_EQ(TerrainPageAt(scene_, &page, edge, 0), kStatusOk);
    EXPECT_EQ(h, page->heightData->heights->bytes);
    // Just below the next page: the cell's far corner is still this page's.
    for (double x : {2999.999999, -1e-6}) {
        const double p[3] = {x, 3000.0, 0.0};
        ASSERT_EQ(TerrainSceneLocateSample(scene_, p, &h, nullptr, &fx, &fy), kStatusOk);
        ASSERT_EQ(TerrainPageAt(scene_, &page, p, 0), kStatusOk);
        const uint8_t* bytes = page->heightData->heights->bytes;
        int32_t side = page->heightData->side;
        EXPECT_GE(h, bytes);
        // The cell's diagonal neighbour must exist. With a side of 33 the last byte is 1088, so h
        // may be at most 1054, which is row 31, column 31.
        EXPECT_LE(h + side + 1, bytes + side * side - 1);
        EXPECT_GE(fx, 0.0f);
        // One is allowed because a fraction this close to it may round up in float.
        EXPECT_LE(fx, 1.0f);
    }
    // gx of -1e-9 reads inside the page below.
    const double tiny[3] = {-1e-9 * scene_->pageSize, 500.0, 0.0};
    double height = 0.0;
    EXPECT_EQ(TerrainSceneHeightAt(scene_, tiny, &height), kStatusHitTerrain);
}

TEST_F(Queries, MeshHeightIsBilinearAtCellCornersAndDiffersInside) {
    // The hills (pages 0-7 x 12-15); no level-of-detail tables: the finest mesh.
    const double corner[3] = {1000.0 + 5 * 31.25, 12500.0 + 3 * 31.25, 0.0};
    const double eye[3] = {0, 0, 0};
    double bilinear = 0, mesh = 0;
    ASSERT_EQ(TerrainSceneHeightAt(scene_, corner, &bilinear), kStatusHitTerrain);
    ASSERT_EQ(TerrainSceneMeshHeightAt(context_, scene_, eye, corner, &mesh), kStatusHitTerrain);
    EXPECT_DOUBLE_EQ(mesh, bilinear);
    int differing = 0;
    for (int i = 0; i < 32; ++i) {
        // The point lies at fractions 0.64 and 0.288 of its cell, off both diagonals, so a flat
        // triangle and the bilinear patch agree only where the four corners happen to fit. One
        // differing cell in the row of 32 is enough.
        const double inside[3] = {1000.0 + i * 31.25 + 20.0, 12500.0 + 3 * 31.25 + 9.0, 0.0};
        ASSERT_EQ(TerrainSceneHeightAt(scene_, inside, &bilinear), kStatusHitTerrain);
        ASSERT_EQ(TerrainSceneMeshHeightAt(context_, scene_, eye, inside, &mesh), kStatusHitTerrain);
        differing += std::fabs(mesh - bilinear) > 1e-3;
    }
    EXPECT_GT(differing, 0);
}

TEST_F(Queries, HeightAboveTerrainLeavesItsOutputWhenThePageIsNotResident) {
    SceneNode* node = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
    ASSERT_EQ(TerrainSceneAddNode(scene_, node), kStatusOk);
    const double p[3] = {2500.0, 2500.0, 650.0};  // over the plateau at 600
    NodeSetPosition(node, p);
    float above = -1.0f;
    ASSERT_EQ(NodeHeightAboveTerrain(node, &above), kStatusHitTerrain);
    EXPECT_FLOAT_EQ(above, 50.0f);
    pages_.heightId = [](int32_t, int32_t) { return -1; };
    pages_.defaultHeightId = -1;
    // Another page than the one just queried, so the height cannot come from data already fetched.
    const double away[3] = {9500.0, 500.0, 0.0};
    NodeSetPosition(node, away);
    above = 123.0f;
    EXPECT_NE(NodeHeightAboveTerrain(node, &above), kStatusHitTerrain);
    EXPECT_EQ(above, 123.0f);
}

// With the eye at 900 and a period of 1000, looking toward +x moves 850 ahead to 1850, unless a
// margin of 100 accepts values down to 800. Without a direction the nearest copy wins: 10 is 890
// away but 1010 only 110. Looking toward -x takes 2850 down two periods to 850, and a period of 0
// changes nothing.
TEST(WrapRule, AheadBehindAndNearest) {
    const float ahead[2] = {0.8f, 0.6f};
    struct Case {
        double value;
        const float* direction;
        float margin;
        double want;
    } cases[] = {
        {850, ahead, 0, 1850}, {850, ahead, 100, 850}, {850, nullptr, 0, 850},
        {10, ahead, 0, 1010},  {10, nullptr, 0, 1010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerrainWrapValue(c.value, 900, c.direction, 0, c.margin, 1000), c.want) << c.value << " " << c.margin;
    const float behind[2] = {-0.8f, 0.6f};
    EXPECT_EQ(TerrainWrapValue(2850, 900, behind, 0, 0, 1000), 850);
    EXPECT_EQ(TerrainWrapValue(2850, 900, behind, 0, 0, 0), 2850);
}

}  // namespace
