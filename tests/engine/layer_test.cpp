#include <gtest/gtest.h>

#include <vector>

#include "engine/alloc.h"
#include "engine/layer.h"
#include "engine/node.h"
#include "engine/tquery.h"
#include "platform/random.h"
#include "tests/engine/walkfixture.h"

namespace {

using enginetest::WalkWorld;

// Whether the layer was drawn as its underside, cell by cell.
std::vector<bool>& Cells() {
    static std::vector<bool> cells;
    return cells;
}
EngineStatus RecordCell(RenderContext*, TerrainScene* scene, TerrainCellCursor*) {
    Cells().push_back(scene->flags & kSceneMirrored);
    return kStatusOk;
}

// The data-set world as the layer of an empty parent scene: layer height
// 1000, scale -0.2, threshold 10, fade band 100.
class Layers : public WalkWorld {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        Cells().clear();
        ASSERT_EQ(TerrainSceneCreate(engine_, &parent_), kStatusOk);
    }
    void TearDown() override {
        NodeDetach(camera_);
        parent_->linkedScene = nullptr;
        parent_->flags &= ~kSceneHasLayer;
        scene_->parentScene = nullptr;
        scene_->flags &= ~kSceneIsLayer;
        TerrainSceneDestroy(parent_);
        WalkWorld::TearDown();
    }
    // Loads the pages about a point with a frame of the world on its own,
    // then links it below the parent.
    void Link(double x, double y) {
        Place(x, y, 800.0, 90.0f, 0.0f);
        ASSERT_EQ(Frame(), kStatusOk);
        ASSERT_EQ(TerrainSceneLinkLayer(parent_, scene_), kStatusOk);
        ASSERT_EQ(TerrainSceneEnableLayer(parent_), kStatusOk);
        TerrainSceneSetLayerHeight(parent_, 1000.0f, -0.2f);
        TerrainSceneSetLayerThreshold(parent_, 10.0f);
        TerrainSceneSetLayerFadeBand(parent_, 100.0f);
        TerrainSceneSetLayerColour(parent_, 0x40608000u);
        context_->slots.terrainCell = &RecordCell;
    }
    void UseFogTable() {
        auto* table = static_cast<uint8_t*>(EngineMallocZeroed(16 * 256, 1));
        ASSERT_NE(table, nullptr);
        TerrainSceneSetLayerFogTable(parent_, table);
    }
    // The camera at a height over a point of the layer, attached to the
    // parent as the parent's frame would have it.
    void Camera(double x, double y, double z, float pitch = 0.0f) {
        Place(x, y, z, 90.0f, pitch);
        TerrainSceneAddNode(parent_, camera_);
        RenderContextSetCamera(context_, camera_);
    }
    float FadeFar(int r, float amount) const {
        float b = (float(r) / 32767.0f * amount + 1.0f) * 0.5f;
        if (b <= 0.0f) b = 0.1f;
        return b * context_->cameraData->nominalFar;
    }

    TerrainScene* parent_ = nullptr;
};

TEST_F(Layers, FiftyAboveTheTopFadesHalfAndSkipsTheAfterPass) {
    Link(3000, 3000);  // the plateau: 600 thick
    UseFogTable();
    Camera(3000, 3000, 1000.0 + 600.0 + 50.0);
    platform::SeedRandom(11);
    const int r = platform::Random();
    platform::SeedRandom(11);
    ASSERT_EQ(TerrainSceneRenderLayerBefore(context_, parent_, camera_), kStatusOk);
    ASSERT_TRUE(context_->flags & kContextExplicitFrame);
    EXPECT_FLOAT_EQ(context_->cameraData->farDistance, FadeFar(r, 0.5f));
    EXPECT_TRUE(scene_->flags & kSceneSkipLayerAfter);
    ASSERT_EQ(TerrainSceneRenderLayerAfter(context_, parent_, camera_), kStatusOk);
    EXPECT_FALSE(scene_->flags & kSceneSkipLayerAfter);
    EXPECT_TRUE(Cells().empty());
    RenderContextEndScene(context_);
}

TEST_F(Layers, InsideTheLayerTheViewIsFilledAndAThinLayerNeverFades) {
    Link(3000, 3000);
    UseFogTable();
    Camera(3000, 3000, 1300.0);  // above the layer height, under its top at 1600
    ASSERT_EQ(TerrainSceneRenderLayerBefore(context_, parent_, camera_), kStatusOk);
    EXPECT_TRUE(context_->flags & kContextExplicitFrame);
    EXPECT_TRUE(scene_->flags & kSceneSkipLayerAfter);
    RenderContextEndScene(context_);
    scene_->flags &= ~kSceneSkipLayerAfter;
    // Thinner than the threshold: neither above nor below fades.
    TerrainSceneSetLayerThreshold(parent_, 5000.0f);
    for (double z : {1300.0, 1650.0, 980.0}) {
        Camera(3000, 3000, z);
        ASSERT_EQ(TerrainSceneRenderLayerBefore(context_, parent_, camera_), kStatusOk);
        EXPECT_FALSE(context_->flags & kContextExplicitFrame) << z;
        EXPECT_FALSE(scene_->flags & kSceneSkipLayerAfter) << z;
    }
}

TEST_F(Layers, BelowTheUndersideIsDrawnAndTopFirstDrawsTheTopBefore) {
    Link(3000, 3000);
    TerrainSceneSetLayerHeight(parent_, 3000.0f, -0.2f);
    const float unit = scene_->heightUnit;
    for (int topFirst : {0, 1}) {
        Cells().clear();
        TerrainSceneSetLayerTopFirst(parent_, topFirst);
        Camera(3000, 3000, 700.0, 25.0f);
        ASSERT_EQ(TerrainSceneRenderLayerBefore(context_, parent_, camera_), kStatusOk);
        EXPECT_FALSE(context_->flags & kContextExplicitFrame);
        ASSERT_FALSE(Cells().empty()) << topFirst;
        size_t top = 0;
        while (top < Cells().size() && !Cells()[top]) ++top;
        EXPECT_EQ(top > 0, topFirst == 1);  // the top's cells come first
        for (size_t i = top; i < Cells().size(); ++i) EXPECT_TRUE(Cells()[i]) << i;
        EXPECT_LT(top, Cells().size());  // the underside is always drawn
        // Everything put back: the camera on the parent at its height, the
        // layer's unit and flags.
        EXPECT_EQ(camera_->scene, parent_);
        EXPECT_EQ(camera_->position[2], 700.0);
        EXPECT_EQ(scene_->heightUnit, unit);
        EXPECT_FALSE(scene_->flags & kSceneMirrored);
    }
}

TEST_F(Layers, AFailedQueryBelowTheLayerUsesTheCameraHeight) {
    Link(3000, 3000);
    UseFogTable();
    pages_.heightId = [](int32_t, int32_t) { return -1; };
    pages_.defaultHeightId = -1;
    const double away[3] = {9500.0, 500.0, 0.0};
    double h = 0;
    ASSERT_NE(TerrainSceneHeightAt(scene_, away, &h), kStatusHitTerrain);
    // With the camera's 820 as the thickness the underside is at 836, within
    // the band of 820; the ground's 200 would put it at 960, out of reach.
    Camera(9500, 500, 820.0);
    ASSERT_EQ(TerrainSceneRenderLayerBefore(context_, parent_, camera_), kStatusOk);
    EXPECT_TRUE(context_->flags & kContextExplicitFrame);
    RenderContextEndScene(context_);
}

TEST_F(Layers, LinkingSharesMaterialsAndTheSparePairAndOptionsSetAndClear) {
    Link(3000, 3000);
    EXPECT_EQ(scene_->parentScene, parent_);
    EXPECT_TRUE(scene_->flags & kSceneIsLayer);
    EXPECT_TRUE(parent_->flags & kSceneHasLayer);
    const float pair[2] = {2.0f, 3.0f};
    TerrainSceneSetLayerSpare(parent_, pair);
    EXPECT_EQ(scene_->layerSpare[1], 3.0f);
    TerrainSceneSetLayerSolid(parent_, 1);
    TerrainSceneSetLayerOvercast(parent_, 1);
    TerrainSceneSetLayerSolid(parent_, 0);
    EXPECT_EQ(parent_->layerOptions, kLayerOvercast);
    TerrainSceneDisableLayer(parent_);
    EXPECT_FALSE(parent_->flags & kSceneHasLayer);
}

}  // namespace
