/*
 * Checks how distance becomes a level of detail, and how camera height, frame time or triangle
 * count adjusts it. The first fixture supplies an engine, a context and a scene; the second adds
 * prepared tables and a camera for the detail step. Levels come from a squared distance times a
 * factor, looked up in tables that the context holds, so the tables must be prepared before a
 * level is asked for. Several tests then overwrite the factor or its maximum to get numbers that
 * can be checked by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/alloc.h"
#include "engine/detail.h"
#include "engine/lod.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/timer.h"
#include "engine/tscene.h"
#include "engine/twalk.h"
#include "tests/engine/scenefixture.h"
#include "tests/engine/failalloc.h"

namespace {

// A context and a scene of four levels and 100-unit pages with 17 samples.
class Lod : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        ASSERT_EQ(RenderContextCreate(engine_, &context_), kStatusOk);
        ASSERT_EQ(TerrainSceneCreate(engine_, &scene_), kStatusOk);
        // The expected numbers below are worked out from these three values: 17 samples give 16
        // steps across a page 100 units wide.
        scene_->pageSize = 100.0f;
        scene_->samples = 17;
        scene_->levels = 4;
    }
    // The engine goes last, since the scene and the context were both created from it.
    void TearDown() override {
        TerrainSceneDestroy(scene_);
        RenderContextDestroy(context_);
        EngineSystemDestroy(engine_);
    }

    EngineSystem* engine_ = nullptr;
    RenderContext* context_ = nullptr;
    TerrainScene* scene_ = nullptr;
};

// The list is indexed by the whole part of the scaled squared distance and gives the level there.
// Level n begins at 4^(n-1), so 1 to 3 give level 1, 4 to 15 level 2, 16 to 63 level 3, and 64
// opens level 4.
TEST_F(Lod, TheDefaultListOfFourLevelsFitsItsAllocation) {
    // Stands before the list is allocated so that the final count covers it.
    enginetest::FailingAllocator counting;
    uint32_t* list = nullptr;
    int32_t length = 0;
    ASSERT_EQ(TerrainLodDefaultLevels(scene_, &list, &length), kStatusOk);
    EXPECT_LE(length, 16386);
    EXPECT_EQ(list[length - 1], 8u);
    EXPECT_EQ(list[length - 2], 7u);
    EXPECT_EQ(list[0], 0u);
    EXPECT_EQ(list[1], 1u);
    for (int i = 2; i <= 3; ++i) EXPECT_EQ(list[i], 1u) << i;
    for (int i = 4; i <= 15; ++i) EXPECT_EQ(list[i], 2u) << i;
    for (int i = 16; i <= 63; ++i) EXPECT_EQ(list[i], 3u) << i;
    EXPECT_EQ(list[64], 4u);
    // The caller owns the list and frees it; the count of 0 shows that nothing else was left
    // allocated.
    EngineFree(list);
    EXPECT_EQ(counting.live(), 0);
}

TEST_F(Lod, MoreLevelsThanAPageCanHaveAreRefused) {
    scene_->levels = 7;
    uint32_t* list = nullptr;
    int32_t length = 0;
    EXPECT_EQ(TerrainLodDefaultLevels(scene_, &list, &length), kStatusSizeMismatch);
    EXPECT_EQ(list, nullptr);
}

TEST_F(Lod, PreparedTablesStartEachLevelAtAPowerOfFour) {
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    const TerrainLodTables* t = context_->lodTables;
    // Because the distances are squared, a step of four in these starts means that each level
    // begins twice as far away as the one before.
    for (int level = 1; level <= 8; ++level) EXPECT_EQ(t->start[level], std::pow(4.0f, float(level - 1))) << level;
    EXPECT_EQ(t->start[0], 0.0f);
    EXPECT_EQ(t->last, 8);
    EXPECT_EQ(t->blendStart[8], 1e33f);
    // Level 2 runs from 4 to 16, a width of 12; the table keeps the inverse.
    EXPECT_FLOAT_EQ(t->inverseStep[2], 1.0f / 12.0f);
    // 64 and 16 are the starts of levels 4 and 3, and 4 x 100 x 100 is the square of two page
    // widths, which gives 48 / 40000 = 0.0012.
    EXPECT_FLOAT_EQ(t->maxDistanceFactor, (64.0f - 16.0f) / (4.0f * 100.0f * 100.0f));
    // k = 100 x 16 / 16 x sqrt(0.5): the mesh scale is 1 / k^2.
    EXPECT_FLOAT_EQ(context_->terrainMeshScale, 1.0f / 5000.0f);
    EXPECT_TRUE(context_->flags & kContextLodOwnsLevels);
}

TEST_F(Lod, MeshLevelAndWeightFollowTheScaledDistance) {
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    // With a factor of 1 the scaled distance c is simply x^2 + y^2.
    context_->lodTables->distanceFactor = 1.0f;
    int32_t level = -1;
    float weight = -1.0f;
    // Exactly at the start of level 3 (c = 16): level 3, weight 0.
    TerrainMeshLevelAt(context_, scene_, 4.0f, 0.0f, &level, &weight);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(weight, 0.0f);
    // Just below it: level 2, weight near 1.
    TerrainMeshLevelAt(context_, scene_, 3.99f, 0.0f, &level, &weight);
    EXPECT_EQ(level, 2);
    // 3.99 squared is about 15.92, and (15.92 - 4) / 12 is about 0.993.
    EXPECT_NEAR(weight, 1.0f, 0.01f);
    // Beyond the scene's levels, and beyond the list.
    TerrainMeshLevelAt(context_, scene_, 30.0f, 0.0f, &level, &weight);
    // 30 squared is 900, which the tables put in level 5. The scene stops at 4, and the cut level
    // has nothing further to blend towards.
    EXPECT_EQ(level, 4);
    EXPECT_EQ(weight, 0.0f);
    // A caller that doesn't want the weight may pass null for it.
    TerrainMeshLevelAt(context_, scene_, 1000.0f, 0.0f, &level, nullptr);
    EXPECT_EQ(level, 4);
    // A minimum level lifts the point with weight 0.
    scene_->minMeshLevel = 3;
    TerrainMeshLevelAt(context_, scene_, 1.5f, 0.0f, &level, &weight);
    // 1.5 squared is 2.25, level 1 by distance; the minimum raises it to 3.
    EXPECT_EQ(level, 3);
    EXPECT_EQ(weight, 0.0f);
}

TEST_F(Lod, TextureLevelNeverPassesTheScenesLevels) {
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    int32_t level = -1, haze = 7;
    for (float d : {0.0f, 50.0f, 500.0f, 5000.0f, 1e6f}) {
        const float v[3] = {d, 0.0f, 10.0f};
        TerrainTextureLevelAt(context_, scene_, v, &level, &haze);
        EXPECT_LE(level, 4) << d;
        EXPECT_GE(level, 0) << d;
    }
    EXPECT_EQ(haze, 7);  // no haze table: left alone
}

TEST_F(Lod, HazeNeedsARatioInsideZeroToOne) {
    // The missing tables are reported first, before the haze table is considered.
    EXPECT_EQ(RenderContextBuildHazeTable(context_, 0, 1, 64, 1.0f, 0.5f), kStatusNoDetailTables);
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    // Both ends of the range are refused; 0.5 gets past this check in the next test.
    EXPECT_EQ(RenderContextBuildHazeTable(context_, 0, 1, 64, 1.0f, 0.0f), kStatusUnsupported);
    EXPECT_EQ(RenderContextBuildHazeTable(context_, 0, 1, 64, 1.0f, 1.0f), kStatusUnsupported);
    EXPECT_EQ(RenderContextFreeHazeTable(context_), kStatusNoHazeTable);
}

TEST_F(Lod, HazeLevelsStayWithinTheBrightnessRows) {
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    // No device: the table is built, the brightness rows cannot be.
    EXPECT_EQ(RenderContextBuildHazeTable(context_, 0, 1, 1024, 1.0f, 0.5f), kStatusNoPalette);
    const TerrainLodTables* t = context_->lodTables;
    // The failed build still leaves its table in place, so a status other than OK does not mean
    // that there is no haze table.
    ASSERT_NE(t->haze, nullptr);
    // An entry packs two numbers: the brightness row from bit 8 upwards, at most 15, and a value
    // of 0 to 255 in the low byte. The stride samples the table instead of visiting every entry.
    for (int32_t i = 0; i < t->hazeCount; i += 4099) EXPECT_LE(t->haze[i] >> 8, 15) << i;
    EXPECT_EQ(t->haze[0] & 0xFF, 255);  // no haze at the eye
}

TEST_F(Lod, RowRingsOpenSymmetricallyAboutTheCamera) {
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    context_->lodTables->distanceFactor = 1.0f;
    // A row of constant y, 3 units from the camera, walked towards +x.
    TerrainRow row{};
    row.major = 1;
    row.directionX = 1;
    row.directionY = -1;
    row.startLevel = 4;
    row.minLevel = 0;
    float pairs[kLodLevels][2] = {};
    int32_t highest = -1, lowest = -1;
    // The result is the level at the row's nearest point to the camera. Pairs are filled for the
    // levels above lowest, up to and including highest, which here means level 3 alone.
    int32_t level = TerrainRowLevelIntervals(context_, scene_, 0.0f, 3.0f, &row, pairs, &highest, &lowest);
    EXPECT_EQ(level, 2);  // c = 9
    EXPECT_EQ(highest, 3);
    // Level 3 starts at c = 16: the ring meets the row at x = -+sqrt(16 - 9).
    EXPECT_FLOAT_EQ(pairs[3][0], -std::sqrt(7.0f));
    EXPECT_FLOAT_EQ(pairs[3][1], std::sqrt(7.0f));
    // Level 2 starts at c = 4, inside the row's distance: the rings stop.
    EXPECT_EQ(lowest, 2);
    // Walked the other way, the pair turns round.
    row.directionX = -1;
    TerrainRowLevelIntervals(context_, scene_, 0.0f, 3.0f, &row, pairs, &highest, &lowest);
    // The first number of a pair is the crossing met first in walking order, so its sign follows
    // the direction.
    EXPECT_FLOAT_EQ(pairs[3][0], std::sqrt(7.0f));
}

TEST_F(Lod, ARowBeyondEveryRingHasNone) {
    ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
    context_->lodTables->distanceFactor = 1.0f;
    TerrainRow row{};
    row.major = 0;
    row.directionX = -1;
    row.directionY = 1;
    row.startLevel = 3;
    float pairs[kLodLevels][2] = {};
    int32_t highest = -1, lowest = -1;
    // The row is 50 units away, so c is at least 2500, while the ring of level 3 has a radius of
    // only 4. Highest equals lowest, which makes the range of filled pairs empty.
    int32_t level = TerrainRowLevelIntervals(context_, scene_, 50.0f, 0.0f, &row, pairs, &highest, &lowest);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(highest, 3);
    EXPECT_EQ(lowest, 3);
}

class Detail : public Lod {
protected:
    // The tables have to exist before a detail step, and the camera must be set on the context,
    // because the step writes the camera's far distance.
    void SetUp() override {
        Lod::SetUp();
        ASSERT_EQ(TerrainLodTablesPrepare(context_, scene_), kStatusOk);
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
        ASSERT_EQ(CameraSetProjection(camera_, 60.0f, 1.0f, 1.0f, 9000.0f), kStatusOk);
        ASSERT_EQ(RenderContextSetCamera(context_, camera_), kStatusOk);
    }
    // The camera goes first, while the context and engine still exist.
    void TearDown() override {
        NodeDestroy(camera_);
        Lod::TearDown();
    }
    // Moves the camera over the origin and hands it to the context again, so that the next detail
    // step works from the new height.
    void At(double height) {
        const double p[3] = {0.0, 0.0, height};
        NodeSetPosition(camera_, p);
        RenderContextSetCamera(context_, camera_);
    }
    CameraData* camera() const { return NodeCameraData(camera_); }

    SceneNode* camera_ = nullptr;
};

TEST_F(Detail, TheHeightBandSetsTheFarDistanceAndFinestLevel) {
    // The program's world band.
    ASSERT_EQ(TerrainSceneSetDetailRegulator(scene_, 0, 500.0f, 1.0f / 3.0f, 10000.0f, 5, 1.0f), kStatusOk);
    // Halfway from 500 to 10000. The far factor is halfway from 1/3 to 1, so 2/3, and the finest
    // level is half of 5, cut down from 2.5 to 2.
    At(5250.0);
    ASSERT_EQ(TerrainSceneDetailStep(context_, scene_), kStatusOk);
    EXPECT_FLOAT_EQ(camera()->farDistance, 9000.0f * 2.0f / 3.0f);
    EXPECT_EQ(scene_->minMeshLevel, 2);
    At(500.0);
    TerrainSceneDetailStep(context_, scene_);
    EXPECT_FLOAT_EQ(camera()->farDistance, 3000.0f);
    EXPECT_EQ(scene_->minMeshLevel, 0);
    // Above the band the position counts as its top: the full far distance, and level 5 before the
    // cap.
    At(20000.0);
    TerrainSceneDetailStep(context_, scene_);
    EXPECT_FLOAT_EQ(camera()->farDistance, 9000.0f);
    EXPECT_EQ(scene_->minMeshLevel, 4);  // capped at the scene's levels
}

// Both heights are 800, so there is no width to divide by. The far distance is spoilt first to
// show that the step really puts the nominal value back.
TEST_F(Detail, AnEmptyBandOnlyRestoresTheNominalFar) {
    ASSERT_EQ(TerrainSceneSetDetailRegulator(scene_, 0, 800.0f, 0.5f, 800.0f, 3, 1.0f), kStatusOk);
    camera()->farDistance = 10.0f;
    At(800.0);
    TerrainSceneDetailStep(context_, scene_);
    EXPECT_EQ(camera()->farDistance, 9000.0f);
    EXPECT_EQ(scene_->minMeshLevel, 0);
}

TEST_F(Detail, TheDistanceFactorStaysBetweenAnEighthOfBaseAndTheMaximum) {
    float base = scene_->meshDetail * context_->terrainMeshScale;
    float maxF = context_->lodTables->maxDistanceFactor;
    for (float detail : {0.001f, 1.0f, 1000.0f}) {
        TerrainSceneSetMeshDetail(scene_, detail);
        TerrainSceneDetailStep(context_, scene_);
        float f = context_->lodTables->distanceFactor;
        EXPECT_LE(f, maxF) << detail;
        // The maximum wins over the lower bound: when an eighth of the base already exceeds it,
        // only the upper check can hold.
        if (base * detail / 8.0f < maxF) {
            EXPECT_GE(f, base * detail / 8.0f) << detail;
        }
    }
}

// A counter the test moves by hand: one cycle a nanosecond.
double g_cycles = 0.0;

TEST_F(Detail, FrameTimeScalesTheMeshFactorByTheMeasuredRatio) {
    CycleTimerUseCounter([] { return g_cycles; });
    CycleTimerGlobals().cycleLength = 1.0;
    // No overhead is subtracted, so a measured time is exactly what the test adds to the counter.
    CycleTimerGlobals().stopCost = CycleTimerGlobals().readCost = 0;
    ASSERT_EQ(TerrainSceneSetDetailRegulator(scene_, 0, 500.0f, 1.0f, 10000.0f, 5, 1.0f), kStatusOk);
    // 30 frames a second sets a target of 33.33 ms, against which the times below are compared.
    ASSERT_EQ(TerrainSceneSetFrameRate(scene_, 30), kStatusOk);
    uint32_t rate = 0;
    TerrainSceneGetFrameRate(scene_, &rate);
    EXPECT_EQ(rate, 30u);
    // Room for the factor to move without meeting the clamps.
    context_->lodTables->maxDistanceFactor = 1e9f;
    At(0.0);
    TerrainDetailRegulator* r = scene_->detailRegulator;
    // Plays one frame of the given length and returns the change in the mesh factor as a ratio.
    // The timer must be stopped before the step, which reads it.
    auto frame = [&](double milliseconds) {
        CycleTimerReset(r->timer);
        CycleTimerStart(r->timer);
        g_cycles += milliseconds * 1e6;
        CycleTimerStop(r->timer);
        float before = scene_->meshFactor;
        TerrainSceneDetailStep(context_, scene_);
        return scene_->meshFactor / before;
    };
    scene_->meshFactor = 1.0f;
    // 40 / 33.33 = 1.2.
    EXPECT_NEAR(frame(40.0), 1.2f, 1e-5f);
    EXPECT_EQ(r->state, kRegulatorAbove);
    // A second slow frame in a row counts more strongly: the ratio is squared, 1.2 x 1.2 = 1.44.
    EXPECT_NEAR(frame(40.0), 1.44f, 1e-5f);
    // Far outside the band: nothing changes.
    EXPECT_EQ(frame(0.36 * 1000.0 / 30.0 - 0.01), 1.0f);
    EXPECT_EQ(frame(2.2 * 1000.0 / 30.0 + 0.01), 1.0f);
    EXPECT_EQ(r->state, kRegulatorAbove);
    // Inside the band: the state settles.
    EXPECT_EQ(frame(1000.0 / 30.0), 1.0f);
    EXPECT_EQ(r->state, kRegulatorInBand);
    // The counter is global, so it must be put back for whichever test runs next.
    CycleTimerUseCounter(nullptr);
}

TEST_F(Detail, PrimitiveBudgetAndItsRefusals) {
    EXPECT_EQ(TerrainSceneSetFrameRate(scene_, 0), kStatusUnsupported);
    EXPECT_EQ(TerrainSceneSetPrimitiveBudget(scene_, 0), kStatusUnsupported);
    uint32_t value = 0;
    // The refused settings above didn't create a regulator; the first accepted budget does.
    EXPECT_EQ(TerrainSceneGetPrimitiveBudget(scene_, &value), kStatusNoRegulator);
    ASSERT_EQ(TerrainSceneSetPrimitiveBudget(scene_, 20000), kStatusOk);
    EXPECT_EQ(TerrainSceneGetPrimitiveBudget(scene_, &value), kStatusOk);
    EXPECT_EQ(value, 20000u);
    EXPECT_EQ(scene_->detailRegulator->flags & (kRegulatorFrameTime | kRegulatorPrimitives), kRegulatorPrimitives);
    // Setting the height band afterwards keeps the budget, as the ratio 30000 / 20000 = 1.5 below
    // shows.
    ASSERT_EQ(TerrainSceneSetDetailRegulator(scene_, 0, 500.0f, 1.0f, 10000.0f, 5, 1.0f), kStatusOk);
    context_->lodTables->maxDistanceFactor = 1e9f;
    scene_->meshFactor = 1.0f;
    context_->terrainTriangles = 30000;
    At(0.0);
    TerrainSceneDetailStep(context_, scene_);
    EXPECT_NEAR(scene_->meshFactor, 1.5f, 1e-5f);
    EXPECT_EQ(context_->terrainTriangles, 0u);  // the statistics start again
}

TEST_F(Detail, ALayerSharesTheModeAndTimer) {
    TerrainScene* layer = nullptr;
    ASSERT_EQ(TerrainSceneCreate(engine_, &layer), kStatusOk);
    // The link must come before the rate is set, since the setting reaches the layer through it.
    enginetest::LinkLayer(scene_, layer);
    ASSERT_EQ(TerrainSceneSetFrameRate(scene_, 60), kStatusOk);
    ASSERT_NE(layer->detailRegulator, nullptr);
    EXPECT_EQ(layer->detailRegulator->timer, scene_->detailRegulator->timer);
    EXPECT_TRUE(layer->detailRegulator->flags & kRegulatorFrameTime);
    // Destroying both frees the shared timer once (the sanitizer watches).
}

TEST_F(Detail, CopyingFromASceneWithoutARegulatorMakesOne) {
    TerrainScene* other = nullptr;
    ASSERT_EQ(TerrainSceneCreate(engine_, &other), kStatusOk);
    ASSERT_EQ(scene_->detailRegulator, nullptr);
    // The first scene is the destination. It gets a regulator with neither mode switched on, and
    // the source is left without one.
    EXPECT_EQ(TerrainSceneCopyDetailRegulator(scene_, other), kStatusOk);
    ASSERT_NE(scene_->detailRegulator, nullptr);
    EXPECT_EQ(scene_->detailRegulator->flags & (kRegulatorFrameTime | kRegulatorPrimitives), 0u);
    EXPECT_EQ(other->detailRegulator, nullptr);
    TerrainSceneDestroy(other);
}

TEST_F(Detail, HistoryIsCappedAndNeedsARegulator) {
    EXPECT_EQ(TerrainSceneSetDetailHistory(scene_, 10), kStatusNoRegulator);
    // The numbers don't matter here; the call only brings a regulator into being.
    TerrainSceneSetDetailRegulator(scene_, 0, 0, 1, 1, 1, 1);
    ASSERT_EQ(TerrainSceneSetDetailHistory(scene_, 500), kStatusOk);
    int32_t size = 0;
    TerrainSceneGetDetailHistory(scene_, &size);
    EXPECT_EQ(size, 100);
}

}  // namespace
