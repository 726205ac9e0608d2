/*
 * Covers a terrain scene on its own and then a whole frame through it. The first tests work on a
 * freshly created scene and look at defaults, the normal table, origin, options and links to a
 * layer scene. The render tests add a context and a camera that sees no ground, so they show what
 * a frame does around the drawing: it adopts the camera, takes the origin off, centres the page
 * window and clears its flags. On each way out, refusal and failure included, the camera must
 * stand where it stood.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "tests/engine/scenefixture.h"

namespace {

using enginetest::LinkLayer;
using enginetest::SceneFrame;

struct CameraPageCase {
    double x;
    int32_t column;
};

class CameraPages : public ::testing::TestWithParam<CameraPageCase> {};

// Divides by the page size, truncates, then takes one off for a negative x. So -50 gives 0 - 1 =
// -1 and -150 gives -1 - 1 = -2. A negative x right on an edge also steps down: -100 gives -2,
// where a floor would give -1.
TEST_P(CameraPages, TruncateAndStepDownBelowZero) {
    EXPECT_EQ(TerrainSceneCameraPage(GetParam().x, 100.0f), GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Columns, CameraPages,
                         ::testing::Values(CameraPageCase{-50.0, -1}, CameraPageCase{-100.0, -2},
                                           CameraPageCase{0.0, 0}, CameraPageCase{150.0, 1},
                                           CameraPageCase{-150.0, -2}));

// Created without an engine, which is enough for tests that do not render.
class Scenes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TerrainSceneCreate(nullptr, &scene_), kStatusOk); }
    void TearDown() override { TerrainSceneDestroy(scene_); }
    TerrainScene* scene_ = nullptr;
};

TEST_F(Scenes, ANewSceneHasItsDefaults) {
    EXPECT_EQ(scene_->worldSizeX, 1000.0f);
    EXPECT_EQ(scene_->heightUnit, 1.0f / 256.0f);
    EXPECT_EQ(scene_->window.width, 16);
    EXPECT_NE(scene_->window.slots, nullptr);
    EXPECT_EQ(scene_->lightLevel2, 0.5f);
    ASSERT_NE(scene_->clock, nullptr);
}

// The table is 16 x 16 with x along the row: index 8 stands for 0 and index 0 for -1. The corner
// (-1, -1) lies outside the unit circle with a squared length of 2. Its entries are divided by
// that, giving -0.5 and not the -0.707 of a unit vector, and z is 0.
TEST_F(Scenes, NormalTableEdgeEntriesAreShortened) {
    const float* corner = scene_->normals[0];
    EXPECT_EQ(corner[0], -0.5f);
    EXPECT_EQ(corner[1], -0.5f);
    EXPECT_EQ(corner[2], 0.0f);
    const float* up = scene_->normals[8 * 16 + 8];
    EXPECT_EQ(up[2], 1.0f);
    const float* side = scene_->normals[8 * 16 + 0];  // x = -1, y = 0: on the unit circle
    EXPECT_EQ(side[0], -1.0f);
    EXPECT_EQ(side[2], 0.0f);
}

TEST_F(Scenes, OriginWrapsByTheWorldSizeAndSetsItsFlag) {
    const double zero[3] = {0, 0, 0};
    TerrainSceneSetOrigin(scene_, zero);
    EXPECT_FALSE(scene_->flags & kSceneHasOrigin);
    // The remainder keeps its sign, so -2500 in a world of 1000 becomes -500, not 500. The 999 is
    // just under the world size and stays.
    const double far[3] = {-2500.0, 999.0, 5.0};
    TerrainSceneSetOrigin(scene_, far);
    EXPECT_TRUE(scene_->flags & kSceneHasOrigin);
    EXPECT_EQ(scene_->origin[0], -500.0);  // the sign stays
    EXPECT_EQ(scene_->origin[1], 999.0);
    EXPECT_EQ(scene_->origin[2], 5.0);
}

// Options share one word with the scene's state bits, so set, get and clear each mask those out.
// Here 0x10000 is the only option among the bits passed in, and clearing with all bits set still
// leaves the scene open.
TEST_F(Scenes, OptionsNeverTouchTheStateBits) {
    scene_->flags = kSceneOpen;
    TerrainSceneSetOptions(scene_, 0x10000 | kSceneRendering | kSceneHasHeights);
    EXPECT_EQ(scene_->flags, kSceneOpen | 0x10000u);
    uint32_t options = 0;
    TerrainSceneGetOptions(scene_, &options);
    EXPECT_EQ(options, 0x10000u);
    TerrainSceneClearOptions(scene_, 0xFFFFFFFF);
    EXPECT_EQ(scene_->flags, kSceneOpen);
}

// The parent would otherwise keep a pointer to the destroyed layer, and TearDown destroys the
// parent next.
TEST_F(Scenes, DestroyingALayerUnhooksItFromItsParent) {
    TerrainScene* layer = nullptr;
    ASSERT_EQ(TerrainSceneCreate(nullptr, &layer), kStatusOk);
    LinkLayer(scene_, layer);
    TerrainSceneDestroy(layer);
    EXPECT_EQ(scene_->linkedScene, nullptr);
    EXPECT_FALSE(scene_->flags & kSceneHasLayer);
}

// Cancelling starts from the layer, yet the scene above it must stop too.
TEST_F(Scenes, CancelClearsTheRenderingFlagOfLinkedScenes) {
    TerrainScene* layer = nullptr;
    ASSERT_EQ(TerrainSceneCreate(nullptr, &layer), kStatusOk);
    LinkLayer(scene_, layer);
    scene_->flags |= kSceneRendering;
    layer->flags |= kSceneRendering;
    TerrainSceneCancelRender(layer);
    EXPECT_FALSE(scene_->flags & kSceneRendering);
    EXPECT_FALSE(layer->flags & kSceneRendering);
}

// A frame on a memory device with a camera at (150, -50, 20) looking up, so
// that the walk finds no ground and the frame is the nodes' alone.
class Render : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        // The grid and state bits are set by hand in place of opening a terrain. With pages of 100
        // the camera at (150, -50) is over column 1, row -1.
        scene_->worldColumns = scene_->worldRows = 16;
        scene_->pageSize = 100.0f;
        scene_->samples = 17;
        scene_->flags |= kSceneOpen | kSceneHasHeights;
        CameraSetProjection(camera_, 60.0f, 4.0f / 3.0f, 1.0f, 2000.0f);
        const double at[3] = {150.0, -50.0, 20.0};
        NodeSetPosition(camera_, at);
        const float up[3] = {0.0f, 0.0f, 1.0f}, north[3] = {0.0f, 1.0f, 0.0f};
        NodeSetDirection(camera_, up, north);
        NodeUpdateTransform(camera_);
    }
    // Compares exactly: taking the origin off and putting it back must not leave a rounding error
    // in the position.
    void ExpectCameraAt(double x, double y, double z) {
        EXPECT_EQ(camera_->position[0], x);
        EXPECT_EQ(camera_->position[1], y);
        EXPECT_EQ(camera_->position[2], z);
    }

};

TEST_F(Render, AFrameCentresThePageWindowOnTheCamerasPage) {
    ASSERT_EQ(TerrainSceneRender(context_, scene_, camera_), kStatusOk);
    EXPECT_EQ(camera_->scene, scene_);
    EXPECT_EQ(scene_->window.centreColumn, 1);
    EXPECT_EQ(scene_->window.centreRow, -1);
    EXPECT_TRUE(scene_->window.valid);
    EXPECT_NE(context_->lodTables, nullptr);
    EXPECT_FALSE(scene_->flags & kSceneRendering);
    EXPECT_FALSE(context_->flags & kContextInScene);
}

// Rendering with a camera that hangs in another scene takes it out of that scene's object list and
// puts it at the head of this one's.
TEST_F(Render, ACameraOfAnotherSceneMovesToThisOne) {
    TerrainScene* other = nullptr;
    ASSERT_EQ(TerrainSceneCreate(engine_, &other), kStatusOk);
    ASSERT_EQ(TerrainSceneAddNode(other, camera_), kStatusOk);
    ASSERT_EQ(TerrainSceneRender(context_, scene_, camera_), kStatusOk);
    EXPECT_EQ(camera_->scene, scene_);
    EXPECT_EQ(other->objects, nullptr);
    EXPECT_EQ(scene_->objects, camera_);
    TerrainSceneDestroy(other);
}

TEST_F(Render, RenderingInsideTheSameRenderIsRefusedAndTheCameraStays) {
    const double origin[3] = {100.0, 0.0, 0.0};
    TerrainSceneSetOrigin(scene_, origin);
    // Set by hand to look like a render already under way. The origin is not zero, so a camera
    // shifted before the refusal would be noticed.
    scene_->flags |= kSceneRendering;
    EXPECT_EQ(TerrainSceneRender(context_, scene_, camera_), kStatusInFrame);
    ExpectCameraAt(150.0, -50.0, 20.0);
}

// This failure comes with a frame asked for and an origin set, so both flags and the camera's
// position have to be undone on the error path.
TEST_F(Render, AClosedSceneEndsTheFrameAndPutsTheCameraBack) {
    const double origin[3] = {100.0, 0.0, 0.0};
    TerrainSceneSetOrigin(scene_, origin);
    scene_->flags &= ~kSceneOpen;
    EXPECT_EQ(TerrainSceneRender(context_, scene_, camera_), kStatusNoTerrain);
    ExpectCameraAt(150.0, -50.0, 20.0);
    EXPECT_FALSE(scene_->flags & kSceneRendering);
    EXPECT_FALSE(context_->flags & kContextInScene);
}

TEST_F(Render, TheOriginIsTakenOffForTheFrame) {
    const double origin[3] = {100.0, 0.0, 0.0};
    TerrainSceneSetOrigin(scene_, origin);
    ASSERT_EQ(TerrainSceneRender(context_, scene_, camera_), kStatusOk);
    // 150 less the origin's 100 is 50, which moves the window's centre from column 1 to column 0.
    EXPECT_EQ(context_->cameraPosition[0], 50.0);
    EXPECT_EQ(scene_->window.centreColumn, 0);
    ExpectCameraAt(150.0, -50.0, 20.0);
}

TEST_F(Render, TheSequenceNeverComesBackToAStampOfZero) {
    // The context's slot fills the top eight bits and a counter the lower 24. One frame takes the
    // counter from 0xFFFFFE to 1, past zero, and the carry must not reach the slot.
    context_->sequence = uint32_t(context_->slot) << 24 | 0xFFFFFE;
    ASSERT_EQ(TerrainSceneRender(context_, scene_, camera_), kStatusOk);
    EXPECT_EQ(context_->sequence, uint32_t(context_->slot) << 24 | 1);
}

// The swap is its own inverse: the scene holds the context's fog while its own is in use, and a
// second call puts both back. The inverse distance has to follow the distance, and red is the
// colour's top byte.
TEST_F(Render, AlternateFogIsSwappedInAndBackOut) {
    const uint32_t colour = 0x11223344;
    TerrainSceneSetAltFog(scene_, &colour, 250.0f);
    context_->fogDistance = 900.0f;
    TerrainSceneSwapFog(context_, scene_);
    EXPECT_EQ(context_->fogDistance, 250.0f);
    EXPECT_EQ(context_->inverseFogDistance, 1.0f / 250.0f);
    EXPECT_EQ(context_->fogColour.red, 0x11);
    TerrainSceneSwapFog(context_, scene_);
    EXPECT_EQ(context_->fogDistance, 900.0f);
    EXPECT_EQ(scene_->altFogDistance, 250.0f);
    EXPECT_EQ(scene_->altFogColour, colour);
}

}  // namespace
