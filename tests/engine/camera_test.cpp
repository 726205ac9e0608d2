/*
 * Checks cameras, lights and the light table a terrain scene keeps per normal, by calling the
 * engine's functions and then reading the node and scene records directly. The first fixture gives
 * each test one fresh camera and one fresh light; neither needs a scene. The second starts with a
 * scene that has per-normal lighting on, and its tests add a sun and look at the table. No test
 * builds the table itself: adding or destroying a light node is what makes it appear or vanish.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/node.h"
#include "engine/tscene.h"
#include "tests/engine/scenefixture.h"

namespace {

class Cameras : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body but gtest still runs TearDown, which is why
        // both pointers start as null.
        ASSERT_EQ(NodeCreate(kNodeCamera, &camera_), kStatusOk);
        ASSERT_EQ(NodeCreate(kNodeLight, &light_), kStatusOk);
    }
    void TearDown() override {
        NodeDestroy(camera_);
        NodeDestroy(light_);
    }
    CameraData* data() const { return NodeCameraData(camera_); }

    SceneNode* camera_ = nullptr;
    SceneNode* light_ = nullptr;
};

TEST_F(Cameras, ANewCameraHasTheDefaultProjectionAndFullWindow) {
    EXPECT_EQ(data()->viewAngle, 40.0f);
    EXPECT_EQ(data()->aspect, 1.0f);
    EXPECT_EQ(data()->nearDistance, 0.001f);
    EXPECT_EQ(data()->farDistance, 1.0f);
    EXPECT_FALSE(data()->flags & kCameraViewportSet);
    float x0, x1, y0, y1;
    // The getter answers in window terms from 0 to 1, while the record holds viewport terms from
    // -1 to 1: stored = 2 x window - 1.
    ASSERT_EQ(CameraGetWindow(camera_, &x0, &x1, &y0, &y1), kStatusOk);
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(data()->windowX0, -1.0f);
    EXPECT_EQ(data()->windowY1, 1.0f);
}

TEST_F(Cameras, WindowIsStoredInViewportCoordinatesAndAnEmptyOneRemovesIt) {
    ASSERT_EQ(CameraSetWindow(camera_, 0.25f, 0.75f, 0.0f, 1.0f), kStatusOk);
    EXPECT_TRUE(data()->flags & kCameraWindow);
    // 2 x 0.25 - 1 = -0.5, and 2 x 0.75 - 1 = 0.5.
    EXPECT_EQ(data()->windowX0, -0.5f);
    EXPECT_EQ(data()->windowX1, 0.5f);
    EXPECT_EQ(data()->windowY0, -1.0f);
    EXPECT_EQ(data()->windowY1, 1.0f);
    float x0, x1, y0, y1;
    CameraGetWindow(camera_, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 0.25f);
    EXPECT_EQ(x1, 0.75f);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(y1, 1.0f);
    // Set by hand so that the next call has something to clear; a changed window makes an earlier
    // screen mapping stale.
    data()->flags |= kCameraScreenMapped;
    // Left equals right, so the window has no width. That counts as removing it, not as an error,
    // and the getter then reports the full 0 to 1 range again.
    ASSERT_EQ(CameraSetWindow(camera_, 0.5f, 0.5f, 0.0f, 1.0f), kStatusOk);
    EXPECT_FALSE(data()->flags & (kCameraWindow | kCameraScreenMapped));
    CameraGetWindow(camera_, &x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 0.0f);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(y1, 1.0f);
}

TEST_F(Cameras, ViewportSetsScaleAndOffset) {
    data()->flags |= kCameraScreenMapped;
    ASSERT_EQ(CameraSetViewport(camera_, 10, 20, 640, 480), kStatusOk);
    // Half of the size less one pixel: (640 - 1) / 2 = 319.5 and (480 - 1) / 2 = 239.5. The
    // offsets are the viewport's corner plus half a pixel, 10 + 0.5 and 20 + 0.5.
    EXPECT_EQ(data()->scaleX, 319.5f);
    EXPECT_EQ(data()->scaleY, 239.5f);
    EXPECT_EQ(data()->offsetX, 10.5f);
    EXPECT_EQ(data()->offsetY, 20.5f);
    // One comparison covers two rules: the viewport flag is now on, and the mapped flag set above
    // is off.
    EXPECT_EQ(data()->flags & (kCameraViewportSet | kCameraScreenMapped), kCameraViewportSet);
    int32_t x, y;
    uint32_t w, h;
    ASSERT_EQ(CameraGetViewport(camera_, &x, &y, &w, &h), kStatusOk);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(h, 480u);
}

TEST_F(Cameras, ProjectionSetsTheNominalFarToo) {
    ASSERT_EQ(CameraSetProjection(camera_, 60.0f, 1.5f, 0.05f, 2000.0f), kStatusOk);
    EXPECT_EQ(data()->farDistance, 2000.0f);
    EXPECT_EQ(data()->nominalFar, 2000.0f);
}

TEST_F(Cameras, CameraAndLightOperationsRefuseOtherNodes) {
    int32_t x, y, kind;
    uint32_t w, h;
    float a, b, c, d;
    // Each call must be refused by node kind before it writes anything, so the output variables
    // can stay uninitialised; they are not read.
    EXPECT_EQ(CameraSetViewport(light_, 0, 0, 1, 1), kStatusWrongNodeKind);
    EXPECT_EQ(NodeLightData(light_)->kind, kLightDirectional);  // untouched
    EXPECT_EQ(CameraGetViewport(light_, &x, &y, &w, &h), kStatusWrongNodeKind);
    EXPECT_EQ(CameraSetProjection(light_, 1, 1, 1, 1), kStatusWrongNodeKind);
    EXPECT_EQ(CameraSetWindow(light_, 0, 1, 0, 1), kStatusWrongNodeKind);
    EXPECT_EQ(CameraGetWindow(light_, &a, &b, &c, &d), kStatusWrongNodeKind);
    EXPECT_EQ(LightSetKind(camera_, 2, 5.0f), kStatusWrongNodeKind);
    EXPECT_EQ(LightGetKind(camera_, &a, &kind), kStatusWrongNodeKind);
}

TEST_F(Cameras, ANewLightIsDirectionalAndBecomesAPointLight) {
    float intensity = 0;
    int32_t kind = 0;
    LightGetKind(light_, &intensity, &kind);
    EXPECT_EQ(kind, kLightDirectional);
    EXPECT_EQ(intensity, 1.0f);
    // Kind and intensity are replaced together by one call on the same node, without recreating
    // it.
    LightSetKind(light_, kLightPoint, 5.0f);
    LightGetKind(light_, &intensity, &kind);
    EXPECT_EQ(kind, kLightPoint);
    EXPECT_EQ(intensity, 5.0f);
}

class ShadeTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TerrainSceneCreate(nullptr, &scene_), kStatusOk);
        // Comes before any light is added, because the table is built when a sun joins a scene
        // that already has this switched on.
        TerrainSceneSetPerNormalLighting(scene_, 1);
    }
    void TearDown() override { TerrainSceneDestroy(scene_); }

    // A sun shining straight down: its z axis points up.
    SceneNode* Sun() {
        SceneNode* sun = nullptr;
        // EXPECT is used since gtest's ASSERT macros cannot return from a function that yields a
        // value.
        EXPECT_EQ(NodeCreate(kNodeLight, &sun), kStatusOk);
        NodeSetFlags(sun, kNodeNoCollision | kNodeNoRays);
        EXPECT_EQ(TerrainSceneAddNode(scene_, sun), kStatusOk);
        return sun;
    }

    TerrainScene* scene_ = nullptr;
};

TEST_F(ShadeTables, ASunStraightDownLightsUpwardNormalsFully) {
    Sun();
    ASSERT_NE(scene_->perNormalLight, nullptr);
    // The table is 16 entries wide, indexed row x 16 + column, with the upright normal at row 8,
    // column 8. Four columns on, x = (12 - 8) / 8 = 0.5, leaving z = sqrt(1 - 0.25) = 0.866, which
    // is also the cosine to a vertical sun.
    EXPECT_EQ(scene_->perNormalLight[8 * 16 + 8], 1.0f);  // (0, 0, 1)
    EXPECT_EQ(scene_->perNormalLight[0], 0.0f);           // (-0.5, -0.5, 0)
    EXPECT_NEAR(scene_->perNormalLight[8 * 16 + 12], std::sqrt(0.75f), 1e-6f);  // x = 0.5
}

TEST_F(ShadeTables, ALayerSeesTheNormalsTurnedHorizontally) {
    TerrainScene* layer = nullptr;
    ASSERT_EQ(TerrainSceneCreate(nullptr, &layer), kStatusOk);
    // The layer gets no light of its own, so the table checked below must come from the sun added
    // to the scene it is linked to.
    enginetest::LinkLayer(scene_, layer);
    SceneNode* sun = Sun();
    // Tilt the sun so that the horizontal parts count.
    const float forward[3] = {1, 0, -1}, up[3] = {0, 0, 1};
    NodeSetDirection(sun, forward, up);
    // The new direction has to reach the node's transform before the tables can show it.
    NodeUpdateTransform(sun);
    ASSERT_NE(layer->perNormalLight, nullptr);
    int east = 8 * 16 + 12;  // (0.5, 0, 0.866)
    int west = 8 * 16 + 4;   // (-0.5, 0, 0.866)
    EXPECT_NEAR(scene_->perNormalLight[west], layer->perNormalLight[east], 1e-6f);
    // The light travels east and down, so normals leaning west face it: about 0.97 against 0.26.
    // Without this check, two symmetrical tables would pass the comparison above with no turn at
    // all.
    EXPECT_GT(scene_->perNormalLight[west], scene_->perNormalLight[east]);
}

TEST_F(ShadeTables, DestroyingTheSunFreesTheTableAndTheNextSunRebuildsIt) {
    SceneNode* sun = Sun();
    ASSERT_NE(scene_->perNormalLight, nullptr);
    // Destroying the node is enough; the scene is not told separately, yet must drop its table.
    NodeDestroy(sun);
    EXPECT_EQ(scene_->perNormalLight, nullptr);
    Sun();
    EXPECT_NE(scene_->perNormalLight, nullptr);
}

TEST_F(ShadeTables, NothingIsBuiltWithoutPerNormalLighting) {
    TerrainSceneSetPerNormalLighting(scene_, 0);
    Sun();
    EXPECT_EQ(scene_->perNormalLight, nullptr);
}

}  // namespace
