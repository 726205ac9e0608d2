/*
 * Checks the steps that turn a scene's nodes into a paint order: placing them relative to the
 * camera with whole-period wrapping, culling, layer fading, and sorting by depth into buckets.
 * SortScene supplies the scene, context and helpers, and its three aliases merely group the tests
 * by name. Relative positions come from TerrainScenePlaceNodes, so tests that rely on them place
 * the nodes first. Sorting tests call Frame and then read the outcome through BucketOf and
 * PaintOrder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/nodesort.h"
#include "engine/occluder.h"
#include "tests/engine/failalloc.h"
#include "tests/engine/sortfixture.h"

namespace {

using enginetest::FailingAllocator;
using enginetest::SortScene;

using Placement = SortScene;
using Culling = SortScene;
using DepthOrder = SortScene;

// The result is floor((value - low) / period): 850 with low 900 gives floor(-0.05) = -1, and 2500
// with low -500 gives exactly 3, so the upper edge belongs to the next period. A zero or negative
// period and a NaN value give 0, which keeps a bad number from moving anything.
TEST(WholePeriods, FloorTakesWholePeriodsAndAPeriodOfZeroLeavesTheValue) {
    struct Case {
        double value, low, period, want;
    } cases[] = {
        {850, 900, 1000, -1}, {1850, 900, 1000, 0}, {-1e-9, 0, 1000, -1}, {2500, -500, 1000, 3},
        {123, 0, 0, 0},       {123, 0, -5, 0},     {std::nan(""), 0, 1000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapWholePeriods(c.value, c.low, c.period), c.want) << c.value;
}

TEST_F(Placement, AViewOfExactlyPointSevenUsesTheCentredWindow) {
    SceneNode* node = Box(-3000, 100, 0, 5.0f);
    // The two numbers form a view direction of about unit length. At exactly 0.7 the node at -3000
    // stays, as it lies within half of the 10000 period; the ahead-looking window needs a value
    // above 0.7.
    Look(0.7f, 0.71414f);
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    EXPECT_FLOAT_EQ(Relative(node)[0], -3000.0f);
    EXPECT_EQ(node->position[0], -3000.0);
    Look(0.71f, 0.70410f);
    // Set by hand so that placement can be seen to clear it. The stored corners still belong to
    // -3000 and would be a whole period off after the wrap.
    node->state |= kNodeBoxCurrent;
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    // Ahead of the camera: one period on, world position and corners with it.
    EXPECT_FLOAT_EQ(Relative(node)[0], 7000.0f);
    EXPECT_EQ(node->position[0], 7000.0);
    EXPECT_FALSE(node->state & kNodeBoxCurrent);
    float box[6];
    NodeGetBounds(node, box);
    // The corners are worked out again from the new position: 7000 less the half size of 5.
    EXPECT_FLOAT_EQ(box[0], 6995.0f);
}

// Under the centred window -8000 would become 2000, but kNodeFixedPosition keeps it. The light
// shows the wrap on both horizontal axes: 9000 - 10000 = -1000 and -7000 + 10000 = 3000. Height
// does not wrap; it is just taken from the camera, 40 - 10 = 30.
TEST_F(Placement, AFixedNodeNeverWrapsAndAPointLightWrapsCentred) {
    SceneNode* fixed = Box(-8000, 0, 0, 1.0f, 1.0f, kNodeFixedPosition);
    SceneNode* light = nullptr;
    ASSERT_EQ(NodeCreate(kNodeLight, &light), kStatusOk);
    LightSetKind(light, kLightPoint, 1.0f);
    double p[3] = {9000, -7000, 40};
    NodeSetPosition(light, p);
    ASSERT_EQ(TerrainSceneAddNode(scene_, light), kStatusOk);
    context_->cameraPosition[2] = 10.0;
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    EXPECT_FLOAT_EQ(Relative(fixed)[0], -8000.0f);
    EXPECT_FLOAT_EQ(Relative(light)[0], -1000.0f);
    EXPECT_FLOAT_EQ(Relative(light)[1], 3000.0f);
    EXPECT_FLOAT_EQ(Relative(light)[2], 30.0f);
    // The wrap is written back to the world position, so it is not confined to the relative one.
    EXPECT_EQ(light->position[0], -1000.0);
}

TEST_F(Placement, AReleasedNodeIsGoneAfterTheNextPlacement) {
    FailingAllocator allocator;
    int baseline = allocator.live();
    SceneNode* keep = Box(0, 100, 0, 1.0f);
    SceneNode* first = Box(0, 200, 0, 1.0f);
    // Returning to this count after placement shows that both released nodes were freed whole and
    // the two others left alone.
    int withTwo = allocator.live();
    SceneNode* released = Box(0, 300, 0, 1.0f);
    SceneNode* head = Box(0, 400, 0, 1.0f);  // pushed at the head of the list
    // The list runs head, released, first, keep, so the two neighbours at its front go in one
    // pass. Such a pass has to fetch the next link before it frees a node.
    NodeRelease(released);
    NodeRelease(head);
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    EXPECT_EQ(allocator.live(), withTwo);
    std::vector<SceneNode*> left;
    for (SceneNode* n = scene_->objects; n; n = n->sceneLink.next) left.push_back(n);
    EXPECT_EQ(left, (std::vector<SceneNode*>{first, keep}));
    // Destroyed while the counting allocator is still in place, so the count can be seen to return
    // to its baseline.
    NodeDestroy(keep);
    NodeDestroy(first);
    EXPECT_EQ(allocator.live(), baseline);
}

// Each row is a position, a half size, whether the node is drawn and the clip bits it should
// carry. With the far distance at 1000, a node at 999 reaches across it and is drawn with
// kNodeFarClip, while one at 1010 lies beyond it even with its reach of 1.41 and is dropped.
TEST_F(Culling, PlanesFarClipAndTheSinkingOption) {
    struct Case {
        double x, y, z;
        float h;
        int drawn;
        uint32_t bits;
    } cases[] = {
        {0, 100, 0, 1.0f, 1, 0},                    // well inside
        {0, 100, -100 - 1.0, 1.0f, 1, kNodeEdgeClip},  // sphere touches the lower plane
        {0, 100, -110, 1.0f, 0, 0},                 // beyond its reach below
        {0, 999, 0, 1.0f, 1, kNodeFarClip},
        {0, 1010, 0, 1.0f, 0, 0},
        {0, -50, 0, 1.0f, 0, 0},  // behind the camera
    };
    for (const Case& c : cases) {
        SceneNode* node = Box(c.x, c.y, c.z, c.h);
        // Reach 1.4142 puts the sphere's edge on the lower plane for z = -101.
        node->reach = 1.41421356f;
        ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
        EXPECT_EQ(NodeCullTest(context_, scene_, node), c.drawn) << c.y << " " << c.z;
        EXPECT_EQ(node->state & (kNodeFarClip | kNodeEdgeClip), c.bits) << c.y << " " << c.z;
        EXPECT_EQ(bool(node->state & kNodeCulled), !c.drawn);
        // Destroyed within the loop so that the next placement deals with a single node again.
        NodeDestroy(node);
    }
}

// At 1020 the node is 20 past the far distance and would be dropped like the one at 1010 in the
// previous test. With the option it is kept but lowered by 0.1 * 20 * 20 = 40, which sinks it
// below the horizon by degrees.
TEST_F(Culling, ASinkingSceneLowersADistantNodeByATenthOfTheSquare) {
    SceneNode* node = Box(0, 1020, 0, 1.0f);
    TerrainSceneSetOptions(scene_, kSceneSinkDistant);
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    EXPECT_EQ(NodeCullTest(context_, scene_, node), 1);
    EXPECT_FLOAT_EQ(Relative(node)[2], -0.1f * 20.0f * 20.0f);
}

TEST_F(Culling, TheOccluderRootHidesWhatLiesWhollyBehindIt) {
    // The plane y = 50 with the eye (the origin) kept outside: beyond it is hidden.
    const float plane[4] = {0, 1, 0, 50};
    const double point[3] = {0, 50, 0};
    OccluderElement* root = nullptr;
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &root), kStatusOk);
    scene_->occluderRoot = root;
    ASSERT_EQ(OccluderUpdate(root, context_->cameraPosition, 0), 1);
    SceneNode* behind = Box(0, 100, 0, 1.0f);
    SceneNode* across = Box(0, 50, 0, 1.0f);
    SceneNode* before = Box(0, 20, 0, 1.0f);
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    // Fills the slots with ones, as if left over from an earlier frame. If culling did not clear
    // the set, these bits would still show in the comparisons below.
    for (SceneNode* n : {behind, across, before}) n->resultSet->words[0] = 0xFFFFFFFFu;  // last frame's
    EXPECT_EQ(NodeCullTest(context_, scene_, behind), 0);
    EXPECT_TRUE(behind->state & kNodeCulled);
    EXPECT_EQ(NodeCullTest(context_, scene_, across), 1);
    EXPECT_EQ(NodeCullTest(context_, scene_, before), 1);
    // Each set was cleared before its node was classified.
    EXPECT_EQ(across->resultSet->words[0], kOccludePartly);
    EXPECT_EQ(before->resultSet->words[0], kOccludeOutside);
    // Unhooked before it is destroyed, so the scene is not left holding a pointer to a dead
    // element when the fixture tears it down.
    scene_->occluderRoot = nullptr;
    OccluderDestroy(root);
}

TEST_F(Culling, HiddenAndLayerRulesDropANode) {
    // This node is tested before any placement: the hidden option alone is enough to reject it.
    SceneNode* hidden = Box(0, 100, 0, 1.0f, 1.0f, kNodeHidden);
    EXPECT_EQ(NodeCullTest(context_, scene_, hidden), 0);
    SceneNode* above = Box(0, 100, 60, 1.0f);
    scene_->flags |= kSceneHasLayer;
    scene_->layerHeight = 50.0f;
    ASSERT_EQ(TerrainScenePlaceNodes(context_, scene_), kStatusOk);
    EXPECT_EQ(NodeCullTest(context_, scene_, above), 0);
    // Only the world height changes and no new placement follows, so the layer rule must read the
    // position itself. At 60 the node was above the layer at 50; at 40 it is below and drawn,
    // until kNodeNotBelowLayer drops it there too.
    above->position[2] = 40.0;
    EXPECT_EQ(NodeCullTest(context_, scene_, above), 1);
    NodeSetFlags(above, kNodeNotBelowLayer);
    EXPECT_EQ(NodeCullTest(context_, scene_, above), 0);
}

TEST_F(DepthOrder, AtTheCameraInBucketZeroPaintedLastBeyondFarInTheLast) {
    // kNodeNoFarClip keeps the far node in the frame although 1200 is past the far distance. Its
    // depth would go beyond the last bucket, so it is held at 255.
    SceneNode* near = Box(0, 0.5, 0, 1.0f, 1.0f, kNodeNoFarClip);
    SceneNode* mid = Box(0, 500, 0, 10.0f);
    SceneNode* far = Box(0, 1200, 0, 10.0f, 1.0f, kNodeNoFarClip);
    // The near node is inside the near plane; it still sorts.
    near->reach = 5.0f;
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(BucketOf(near), 0);
    EXPECT_EQ(BucketOf(far), 255);
    EXPECT_EQ(scene_->bucketCursor, 255);
    // Painting runs from the last bucket to the first, so nearer nodes cover farther ones.
    EXPECT_EQ(PaintOrder(), (std::vector<SceneNode*>{far, mid, near}));
}

TEST_F(DepthOrder, BucketsDivideTheFarDistanceIn255) {
    // Near faces at 490 and 790 of 1000: 124.95 and 201.45 buckets in.
    SceneNode* a = Box(0, 500, 0, 10.0f);
    SceneNode* b = Box(300, 800, 0, 10.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    // The bucket is cut down, not rounded: 124.95 gives 124. Node b stands 300 to the side, yet
    // its bucket follows from the depth along the view alone; a slant distance would have put it
    // further back.
    EXPECT_EQ(BucketOf(a), 124);
    EXPECT_EQ(BucketOf(b), 201);
}

TEST_F(DepthOrder, EqualPriorityByDistanceHigherPriorityLater) {
    // Overlapping on every axis, in one bucket.
    SceneNode* a = Box(0, 300, 0, 20.0f);
    SceneNode* b = Box(1, 302, 1, 20.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    // With equal priorities the farther b, at 302, is painted first and a, at 300, covers it.
    EXPECT_EQ(PaintOrder(), (std::vector<SceneNode*>{b, a}));
    b->drawPriority = 0.5f;
    a->drawPriority = 0.5f;
    // c lies behind the centre of a, so by distance it would be painted before a. Its higher
    // priority moves it to the end.
    SceneNode* c = Box(0, 301, 0, 1.0f, 2.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    std::vector<SceneNode*> order = PaintOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), c);
}

TEST_F(DepthOrder, ARandomSceneEndsAndKeepsSeparatedPairsFarToNear) {
    // A fixed seed repeats the same scene from run to run, so a failure can be reproduced.
    std::mt19937 random(26);
    std::uniform_real_distribution<double> across(-400, 400), along(5, 990), up(-50, 50);
    std::uniform_real_distribution<float> size(0.5f, 3.0f);
    std::vector<SceneNode*> nodes;
    for (int i = 0; i < 500; ++i) nodes.push_back(Box(across(random), along(random), up(random), size(random)));
    ASSERT_EQ(Frame(), kStatusOk);
    std::vector<SceneNode*> order = PaintOrder();
    int wrong = 0, apartPairs = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        for (size_t j = i + 1; j < order.size(); ++j) {
            const SceneNode* first = order[i];
            const SceneNode* later = order[j];
            // Boxes apart on some axis: the one that must be painted after
            // the other is not painted before it.
            bool apart = false;
            for (int k = 0; k < 3; ++k) {
                // Entries 0 to 2 of worldBox are the low corners and 3 to 5 the high ones. Boxes
                // are apart when one starts past the end of the other on at least one axis.
                apart = apart || first->worldBox[k] > later->worldBox[k + 3] || later->worldBox[k] > first->worldBox[k + 3];
            }
            apartPairs += apart;
            // Counts a pair as wrong when the node painted earlier must be in front and the
            // opposite does not hold as well. Pairs for which the test answers yes both ways have
            // no firm order and are left out.
            if (apart && NodeInFront(context_, 1, first, later) && !NodeInFront(context_, 1, later, first)) {
                ++wrong;
            }
        }
    }
    // Guards the next check: with few nodes surviving the cull, zero wrong pairs would say little.
    EXPECT_GT(order.size(), 100u);
    EXPECT_EQ(wrong, 0) << " of " << apartPairs;
}

// With equal priorities the nearer a is in front of b. Raising b to 2 reverses that despite its
// distance, so priority is looked at before the extents. NodeBehindAcross agrees while b is higher
// and answers 0 once the priorities are equal again.
TEST_F(DepthOrder, InFrontAndBehindAcrossFollowPriorityThenExtents) {
    SceneNode* a = Box(0, 100, 0, 1.0f);
    SceneNode* b = Box(0, 200, 0, 1.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_EQ(NodeInFront(context_, 1, a, b), 1);
    EXPECT_EQ(NodeInFront(context_, 1, b, a), 0);
    b->drawPriority = 2.0f;
    EXPECT_EQ(NodeInFront(context_, 1, b, a), 1);
    EXPECT_EQ(NodeBehindAcross(context_, 1, a, b), 1);
    b->drawPriority = 1.0f;
    EXPECT_EQ(NodeBehindAcross(context_, 1, a, b), 0);
}

TEST_F(DepthOrder, ABucketArrayThatCannotBeHadAnswersOne) {
    Box(0, 100, 0, 1.0f);
    // Set up after the box, so that the first allocation to be refused is one made by the sort and
    // not one made for the node.
    FailingAllocator allocator(0);
    EXPECT_EQ(TerrainSceneSortNodes(context_, scene_, nullptr), kStatusNoMemory);
}

TEST_F(DepthOrder, SortingClearsTheSortCornerMark) {
    SceneNode* a = Box(0, 100, 0, 1.0f);
    // Set by hand to stand for a mark left by earlier sorting. A stale one would let a later sort
    // use a corner from another frame.
    a->state |= kNodeSortCornerSet;
    ASSERT_EQ(Frame(), kStatusOk);
    EXPECT_FALSE(a->state & kNodeSortCornerSet);
}

}  // namespace

namespace {

// Large boxes in a small space overlap in ways that may have no consistent order. The sort must
// still finish, and it must neither lose nor repeat a node while moving them about.
TEST_F(DepthOrder, CrowdedOverlappingBoxesEndWithEveryNodePaintedOnce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> across(-200, 200), along(5, 600), up(-30, 30);
    std::uniform_real_distribution<float> size(5.0f, 60.0f), priority(0.0f, 2.0f);
    for (int i = 0; i < 500; ++i) {
        SceneNode* n = Box(across(random), along(random), up(random), size(random));
        // Rounding down makes these priorities 0 or 1, so some nodes fall below the default of 1
        // and priority rules mix with distance.
        if (i % 7 == 0) n->drawPriority = std::floor(priority(random));
    }
    ASSERT_EQ(Frame(), kStatusOk);
    std::vector<SceneNode*> order = PaintOrder();
    std::vector<SceneNode*> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorting the pointers brings equal ones together, so a node painted twice would show up as
    // two neighbours.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    size_t visible = 0;
    for (SceneNode* n = scene_->objects; n; n = n->sceneLink.next) visible += !(n->state & kNodeCulled);
    // Together with the check for repeats, an equal count means that the visible nodes were
    // painted once each.
    EXPECT_EQ(order.size(), visible);
}

}  // namespace

namespace {

// The band runs from the layer height of 100 up to 100 + 50. At 130 the fade is (130 - 100) / 50 =
// 0.6; at 90 the node is under the layer and culled; at 160 it is clear of the band and keeps its
// fade of 1. The last height lies even above 100 + 1000, the layer height plus the scene's highest
// terrain, and is left alone too.
TEST_F(Culling, TheLayerFadeBandAndBelowTheLayerGround) {
    TerrainScene* parent = nullptr;
    ASSERT_EQ(TerrainSceneCreate(engine_, &parent), kStatusOk);
    parent->layerHeight = 100.0f;
    parent->layerThickness = 50.0f;
    scene_->parentScene = parent;
    scene_->flags |= kSceneIsLayer;
    scene_->currentHighest = 1000.0f;
    struct Case {
        double z;
        uint32_t state;
        float fade;
    } cases[] = {{130.0, kNodeInFadeBand, 0.6f}, {90.0, kNodeCulled, 1.0f}, {160.0, 0, 1.0f}, {1101.0, 0, 1.0f}};
    for (const Case& c : cases) {
        SceneNode* node = Box(0, 100, c.z, 1.0f);
        node->fade = 1.0f;
        // No terrain under the layer: the height stays as it is.
        ASSERT_EQ(NodeLayerFade(scene_, node), kStatusOk);
        EXPECT_EQ(node->state & (kNodeInFadeBand | kNodeCulled), c.state) << c.z;
        EXPECT_FLOAT_EQ(node->fade, c.fade) << c.z;
        NodeDestroy(node);
    }
    // The parent goes away before the fixture destroys this scene, so the link and the layer flag
    // must be taken off first.
    scene_->parentScene = nullptr;
    scene_->flags &= ~kSceneIsLayer;
    TerrainSceneDestroy(parent);
}

}  // namespace
