/*
 * Checks what the renderer works out for one terrain page in one frame: which copy of it is seen,
 * whether that copy is culled, clipped or fogged, and which lights reach it. TerrainPageViewOrigin
 * picks the copy, then TerrainPagePrepare fills in the page's flags and lights, and Prepared runs
 * the two in that order. The pages are kept out of the scene's list and held by the fixture, which
 * frees them before the scene goes.
 */
#include <gtest/gtest.h>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "tests/engine/failalloc.h"
#include "tests/engine/scenefixture.h"

namespace {

using enginetest::FailingAllocator;
using enginetest::SceneFrame;

// A camera 10 units over (50, 50) looking along +y, on a world of 100-unit
// pages whose heights run from 0 to 10.
class PageFrames : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        World(8);
        scene_->currentLowest = 0.0f;
        scene_->currentHighest = 10.0f;
        CameraSetProjection(camera_, 90.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
        const double at[3] = {50.0, 50.0, 10.0};
        const float forward[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        NodeSetPosition(camera_, at);
        NodeSetDirection(camera_, forward, up);
        NodeUpdateTransform(camera_);
        ASSERT_EQ(RenderContextStartScene(context_, scene_, camera_), kStatusOk);
        ASSERT_EQ(RenderContextBuildFrustum(context_), kStatusOk);
        // As a frame counts it: a fresh page's stamp of 0 never matches.
        context_->sequence = uint32_t(context_->slot) << 24 | 1;
    }
    void TearDown() override {
        RenderContextEndScene(context_);
        // These pages are in no list of the scene, so the fixture frees them, while scene_ still
        // exists for the release.
        for (TerrainPage* page : pages_) {
            TerrainPageRelease(scene_, page);
            EngineFree(page);
        }
        SceneFrame::TearDown();
    }
    void World(int pages) {
        scene_->worldColumns = scene_->worldRows = pages;
        scene_->pageSize = 100.0f;
        scene_->worldSizeX = scene_->worldSizeY = 100.0f * float(pages);
    }
    TerrainPage* Page(int column, int row) {
        TerrainPage* page = nullptr;
        EXPECT_EQ(TerrainPageCreate(&page), kStatusOk);
        EXPECT_EQ(TerrainSceneLinkPage(scene_, page, column, row), kStatusOk);
        // Linking gives the page its row, column and origin, and they stay when it is taken out
        // again. The place must lie inside the world, so tests that need far rows enlarge it
        // first.
        TerrainSceneUnlinkPage(scene_, page);
        pages_.push_back(page);
        return page;
    }
    // The flags the preparation gives the copy of the page holding a
    // camera-relative point, by default the one that starts there.
    uint32_t Prepared(TerrainPage* page) { return Prepared(page, page->worldOrigin[0], page->worldOrigin[1]); }
    uint32_t Prepared(TerrainPage* page, float x, float y) {
        // x and y count from the camera: for page (0, 3) the default (0, 300) is the world point
        // (50, 350), inside that page.
        TerrainPageViewOrigin(context_, scene_, page, x, y);
        EXPECT_EQ(TerrainPagePrepare(context_, scene_, page), kStatusOk);
        return page->flags & kPageFrameFlags;
    }
    SceneNode* Light(int kind, float intensity, double x, double y, double z) {
        SceneNode* light = nullptr;
        EXPECT_EQ(NodeCreate(kNodeLight, &light), kStatusOk);
        LightSetKind(light, kind, intensity);
        const double at[3] = {x, y, z};
        NodeSetPosition(light, at);
        NodeSetFlags(light, kNodeNoCollision | kNodeNoRays | kNodeNoCones);
        EXPECT_EQ(TerrainSceneAddNode(scene_, light), kStatusOk);
        return light;
    }

    std::vector<TerrainPage*> pages_;
};

TEST_F(PageFrames, APointJustBeyondThePageSelectsTheNextCopy) {
    World(1);
    TerrainPage* page = Page(0, 0);
    const double edge[3] = {100.0, 50.0, 0.0};
    TerrainPageOriginAt(scene_, page, edge);
    // x = 100 ends the only page and still belongs to the copy at 0; just past it the copy one
    // world on is taken.
    EXPECT_EQ(page->wrappedOrigin[0], 0.0f);
    const double beyond[3] = {100.01, 50.0, 0.0};
    TerrainPageOriginAt(scene_, page, beyond);
    EXPECT_EQ(page->wrappedOrigin[0], 100.0f);
    EXPECT_EQ(page->wrappedOrigin[1], 0.0f);
}

TEST_F(PageFrames, TwoCopiesInOneFrameGetTwoStamps) {
    World(4);
    TerrainPage* page = Page(0, 0);
    TerrainPageViewOrigin(context_, scene_, page, 0.0f, 0.0f);
    EXPECT_EQ(page->viewOrigin[0], -50.0f);
    EXPECT_EQ(page->viewOrigin[2], -10.0f);
    uint32_t first = context_->terrainStamp;
    ASSERT_EQ(TerrainPagePrepare(context_, scene_, page), kStatusOk);
    // One world over: the copy 400 units on.
    TerrainPageViewOrigin(context_, scene_, page, 360.0f, 0.0f);
    // 360 from the camera is world x 410, in the copy that starts at 400, and 400 - 50 = 350. The
    // stamp changes but its sequence part does not, as the frame is still the same.
    EXPECT_EQ(page->viewOrigin[0], 350.0f);
    EXPECT_NE(context_->terrainStamp, first);
    EXPECT_EQ(context_->terrainStamp & kStampSequence, first & kStampSequence);
    EXPECT_NE(page->stamp, context_->terrainStamp);  // prepared again for this copy
}

TEST_F(PageFrames, ThePageUnderTheCameraIsCutButNotCulled) {
    uint32_t flags = Prepared(Page(0, 0));
    EXPECT_FALSE(flags & kPageCulled);
    EXPECT_TRUE(flags & kPageClipped);
    EXPECT_FALSE(flags & kPageFarClipped);
}

// The point (0, -300) is world y -250 and picks the copy at -300 to -200; the page's own origin at
// 500 would pick one ahead of the camera.
TEST_F(PageFrames, APageBehindTheCameraIsCulled) {
    // Row 5 of 8 is also row -3: 300 units behind.
    EXPECT_TRUE(Prepared(Page(0, 5), 0.0f, -300.0f) & kPageCulled);
}

TEST_F(PageFrames, APageWhollyInsideIsNotClipped) {
    scene_->currentHighest = 0.0f;
    // 300 to 400 ahead, straight on, well within 90 degrees both ways.
    EXPECT_EQ(Prepared(Page(0, 3)) & (kPageCulled | kPageClipped), 0u);
}

TEST_F(PageFrames, APageAcrossTheFarPlaneIsFarClipped) {
    World(32);
    uint32_t flags = Prepared(Page(0, 10));  // 950 to 1050 ahead, far at 1000
    EXPECT_EQ(flags & (kPageClipped | kPageFarClipped | kPageCulled), kPageClipped | kPageFarClipped);
    // Row 11 starts 1050 ahead, past the far plane, and is culled whole.
    EXPECT_TRUE(Prepared(Page(0, 11)) & kPageCulled);
}

TEST_F(PageFrames, FogMarksOnlyWithFogOn) {
    World(32);
    EXPECT_FALSE(Prepared(Page(0, 8)) & kPageFogged);
    context_->flags |= kContextFogActive;
    context_->fogDistance = 300.0f;
    // Row 8 starts 750 ahead, past the 300, and row 3 at 250, short of it. A new page is made each
    // time because its stamp of 0 makes the preparation run again.
    EXPECT_TRUE(Prepared(Page(0, 8)) & kPageFogged);
    EXPECT_FALSE(Prepared(Page(0, 3)) & kPageFogged);
}

TEST_F(PageFrames, APointLightOverThePageIsListedWhateverItsIntensity) {
    context_->flags |= kContextLightingReady;
    // Stands over the page's ground, x 0 to 100 and y 300 to 400, so it is listed even at
    // intensity 0. The strong one at y = 550 is 150 away and has to reach it.
    SceneNode* over = Light(kLightPoint, 0.0f, 50.0, 350.0, 5.0);
    Light(kLightPoint, 0.001f, 750.0, 750.0, 5.0);  // too weak to reach
    SceneNode* strong = Light(kLightPoint, 400.0f, 50.0, 550.0, 5.0);
    TerrainPage* page = Page(0, 3);
    uint32_t flags = Prepared(page);
    EXPECT_TRUE(flags & kPageLit);
    ASSERT_EQ(page->lightCount, 2);
    EXPECT_TRUE((page->lights[0] == over && page->lights[1] == strong) ||
                (page->lights[0] == strong && page->lights[1] == over));
    // Without lighting ready nothing is gathered.
    context_->flags &= ~kContextLightingReady;
    // A new sequence makes the page's stamp out of date, so the preparation runs again and empties
    // the list.
    context_->sequence += 1;
    Prepared(page);
    EXPECT_EQ(page->lightCount, 0);
}

TEST_F(PageFrames, ASunLightsThePageOnlyWithTheTable) {
    context_->flags |= kContextLightingReady;
    Light(kLightDirectional, 1.0f, 0, 0, 0);
    EXPECT_FALSE(Prepared(Page(0, 3)) & kPageLit);
    scene_->flags |= kScenePerNormalLight;
    EXPECT_TRUE(Prepared(Page(0, 2)) & kPageLit);
}

TEST_F(PageFrames, AListThatCannotGrowKeepsWhatItHas) {
    TerrainPage* page = Page(0, 0);
    SceneNode* light = Light(kLightPoint, 1.0f, 0, 0, 0);
    ASSERT_EQ(TerrainPageAddLight(page, light), kStatusOk);
    // Refuses memory from here on: the list is full at one light and a second needs more room. The
    // failed growth must leave count and capacity as they were.
    FailingAllocator refuse(0);
    EXPECT_EQ(TerrainPageAddLight(page, light), kStatusNoMemory);
    EXPECT_EQ(page->lightCount, 1);
    EXPECT_EQ(page->lightCapacity, 1);
}

}  // namespace
