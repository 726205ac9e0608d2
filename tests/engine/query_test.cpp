// The terrain ray walk over the data-set world, and the node queries.
#include "engine/query.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/model.h"
#include "engine/nodemodel.h"
#include "engine/tquery.h"
#include "tests/engine/walkfixture.h"

namespace enginetest {
namespace {

// Terrain heights at the spots the tests use. Start heights and expected distances are worked out
// from these two.
constexpr double kGround = 200.0, kPlateau = 600.0;

class RayWorld : public WalkWorld {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        // Every page resident: the walk never asks for one.
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                // Pages are 1000 units on a side, so this is the centre of each one, and asking
                // for its height brings the page in.
                const double at[3] = {c * 1000.0 + 500.0, r * 1000.0 + 500.0, 0.0};
                double h = 0.0;
                ASSERT_EQ(TerrainSceneHeightAt(scene_, at, &h), kStatusHitTerrain);
            }
    }

    // Adds a geometry node that has no model, only a radius, so queries meet a plain sphere. The
    // transform is brought up to date before the node joins the scene.
    SceneNode* Sphere(double x, double y, double z, float radius) {
        SceneNode* node = nullptr;
        EXPECT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
        const double at[3] = {x, y, z};
        NodeSetPosition(node, at);
        NodeUpdateTransform(node);
        node->radius = node->reach = radius;
        EXPECT_EQ(TerrainSceneAddNode(scene_, node), kStatusOk);
        return node;
    }
};

// With a direction of length 1 the answer is the drop itself: 400 to the plateau and 800 to the
// ground. A ray one unit shorter returns kStatusOk, which in these queries means that nothing was
// met.
TEST_F(RayWorld, StraightDownMeetsTheGroundAndThePlateau) {
    const float down[3] = {0, 0, -1};
    struct Case {
        double x, y, height;
    } cases[] = {{3000, 3000, kPlateau}, {6500, 7400, kGround}, {2000, 3000, kPlateau}, {6000, 6000, kGround}};
    for (const Case& c : cases) {
        const double from[3] = {c.x, c.y, 1000.0};
        float d = 0.0f;
        ASSERT_EQ(TerrainSceneRayHit(scene_, from, down, 2000.0f, 0, &d), kStatusHitTerrain) << c.x;
        EXPECT_NEAR(d, 1000.0 - c.height, 1e-3) << c.x;
        // Too short to reach it.
        EXPECT_EQ(TerrainSceneRayHit(scene_, from, down, float(1000.0 - c.height) - 1.0f, 0, &d), kStatusOk);
    }
}

// Each ray is built backwards from a chosen ground point, so the right distance is known without
// using the code under test.
TEST_F(RayWorld, RandomRaysAcrossPageAndWorldEdgesMeetTheOpenGroundWhereTheyShould) {
    // Flat open ground from x 11000 round the world's edge to x 17000 (1000),
    // y 5500 to 11000.
    std::mt19937 random(27);
    // The value drawn from steep is the downward part of a unit direction. Its lower bound of 0.15
    // keeps rays from running nearly level.
    std::uniform_real_distribution<double> hx(11000.0, 17000.0), hy(5500.0, 11000.0), turn(0.0, 6.283185307179586),
        steep(0.15, 0.95), reach(300.0, 3000.0);
    int worldEdges = 0;
    for (int i = 0; i < 1000; ++i) {
        const double at[3] = {hx(random), hy(random), kGround};
        double a = turn(random), down = steep(random), length = reach(random);
        // Makes the direction one unit long, for example 0.8 across for 0.6 down. Only then does
        // the distance returned equal the length drawn.
        double across = std::sqrt(1.0 - down * down);
        const float dir[3] = {float(across * std::cos(a)), float(across * std::sin(a)), float(-down)};
        const double from[3] = {at[0] - dir[0] * length, at[1] - dir[1] * length, at[2] - dir[2] * length};
        // The whole ray over the open ground.
        if (from[0] < 11000.0 || from[0] > 17000.0 || from[1] < 5500.0 || from[1] > 11000.0) {
            // A start outside the rectangle is drawn again without using up a turn, so 1000 rays
            // are really tested. With both ends inside a rectangle, the whole ray is inside it
            // too.
            --i;
            continue;
        }
        // Counts the rays whose start and end lie on opposite sides of x 16000, where the world
        // wraps round.
        worldEdges += (from[0] >= 16000.0) != (at[0] >= 16000.0);
        float d = 0.0f;
        ASSERT_EQ(TerrainSceneRayHit(scene_, from, dir, float(length) + 100.0f, 0, &d), kStatusHitTerrain) << i;
        EXPECT_NEAR(d, length, 1e-3 * length) << i;
    }
    // Guards the test itself: without enough crossings, the wrap at the edge would go untested
    // while everything passed.
    EXPECT_GT(worldEdges, 50);
}

// The upward ray starts 100 under the ground and is long enough to pass through it, yet reports
// nothing, because the surface is met only from above.
TEST_F(RayWorld, FromBelowNothingAndTheDistanceCountsInDirectionLengths) {
    const double below[3] = {6000, 6000, 100};
    const float up[3] = {0.3f, 0, 1};
    float d = 0.0f;
    EXPECT_EQ(TerrainSceneRayHit(scene_, below, up, 500.0f, 0, &d), kStatusOk);
    const double above[3] = {6000, 6000, 1000};
    const float twice[3] = {0, 0, -2};
    ASSERT_EQ(TerrainSceneRayHit(scene_, above, twice, 1000.0f, 0, &d), kStatusHitTerrain);
    // The drop is 800 and each unit of distance covers 2, hence 400. Callers who want world units
    // must pass a unit direction.
    EXPECT_NEAR(d, 400.0, 1e-3);
    // Equal horizontal parts: walked along rows, the same answer.
    const float diagonal[3] = {0.5f, 0.5f, -0.70710678f};
    ASSERT_EQ(TerrainSceneRayHit(scene_, above, diagonal, 2000.0f, 0, &d), kStatusHitTerrain);
    // The direction drops 0.707 for each unit, so 800 down takes about 1131.4 along the ray.
    EXPECT_NEAR(d, 800.0 / 0.70710678, 1e-2);
}

// The coarse flag stops at the top of the page's bounding box. The answer is therefore 5000 less
// the page's highest point, which may be nearer than the ground directly below.
TEST_F(RayWorld, TheCoarseTestAnswersThePageBoxEntry) {
    const double from[3] = {6500, 6500, 5000};
    const float down[3] = {0, 0, -1};
    float d = 0.0f;
    ASSERT_EQ(TerrainSceneRayHit(scene_, from, down, 6000.0f, kQueryCoarse, &d), kStatusHitTerrain);
    float lowest = 0, highest = 0;
    TerrainPage* page = nullptr;
    ASSERT_EQ(TerrainPageAt(scene_, &page, from, 0), kStatusOk);
    ASSERT_TRUE(TerrainPageHeightBounds(page, &lowest, &highest));
    EXPECT_NEAR(d, 5000.0 - highest, 1e-3);
}

// The ball's top is at 210 + 10 = 220, so it is met after 780, ahead of the ground at 800.
TEST_F(RayWorld, TheRayQueryPrefersANodeAtTheTerrainsDistance) {
    const double from[3] = {6500, 7400, 1000};
    const float down[3] = {0, 0, -1};
    SceneNode* ball = Sphere(6500, 7400, 210, 10);
    SceneNode* hit = nullptr;
    float d = 0.0f;
    EXPECT_EQ(TerrainSceneRayQuery(scene_, from, down, 5000.0f, 0, &hit, &d), kStatusHitNode);
    EXPECT_EQ(hit, ball);
    EXPECT_NEAR(d, 780.0, 1e-3);
    // Below the ground: the terrain is nearer.
    NodeSetPosition(ball, std::vector<double>{6500, 7400, 150}.data());
    EXPECT_EQ(TerrainSceneRayQuery(scene_, from, down, 5000.0f, 0, &hit, &d), kStatusHitTerrain);
    // The pointer still held the ball from the query before, so a terrain hit must clear it.
    EXPECT_EQ(hit, nullptr);
    EXPECT_NEAR(d, 800.0, 1e-3);
    EXPECT_EQ(TerrainSceneRayQuery(scene_, from, down, 5000.0f, kQueryNoTerrain, &hit, &d), kStatusHitNode);
}

TEST_F(RayWorld, TheHitListIsSortedWhenTheNearestComesLast) {
    const double from[3] = {6000, 6000, 1000};
    const float down[3] = {0, 0, -1};
    // Added from farthest to nearest: the tops are 695, 495 and 95 below the start. Insertion
    // order is thus the reverse of the order expected in the list.
    SceneNode* nodes[3] = {Sphere(6000, 6000, 300, 5), Sphere(6000, 6000, 500, 5), Sphere(6000, 6000, 900, 5)};
    SceneNode* hit = nullptr;
    float d = 0.0f;
    ASSERT_EQ(TerrainSceneRayHitNodes(scene_, from, down, 5000.0f, 0, &hit, &d), kStatusHitNode);
    EXPECT_EQ(hit, nodes[2]);
    SceneNode* listed[4];
    float distances[4];
    // The list calls take no scene and read what the ray query above left behind. Asking for four
    // when three were hit shows that spare slots are filled with null and 0.
    TerrainSceneHitList(listed, distances, nullptr, 4);
    EXPECT_EQ(listed[0], nodes[2]);
    EXPECT_EQ(listed[1], nodes[1]);
    EXPECT_EQ(listed[2], nodes[0]);
    EXPECT_EQ(listed[3], nullptr);
    EXPECT_FLOAT_EQ(distances[0], 95.0f);
    EXPECT_FLOAT_EQ(distances[3], 0.0f);
    // A ray from inside a sphere: distance 0.
    ASSERT_EQ(TerrainSceneRayHitNodes(scene_, std::vector<double>{6000, 6000, 901}.data(), down, 5000.0f, 0, &hit, &d),
              kStatusHitNode);
    EXPECT_EQ(d, 0.0f);
    // The list outlives the queries, so it is released explicitly.
    TerrainSceneFreeHitList();
}

TEST_F(RayWorld, APickAtTheScreenCentreFindsTheGroundOnTheViewAxis) {
    Place(6500, 7400, 400.0, 30.0f, -30.0f);
    ASSERT_EQ(Frame(), kStatusOk);
    SceneNode* hit = nullptr;
    double point[3];
    ASSERT_EQ(TerrainScenePick(context_, scene_, kWidth / 2, kHeight / 2, 0, &hit, point), kStatusHitTerrain);
    EXPECT_EQ(hit, nullptr);
    // 200 below at 30 degrees down: 400 along the axis.
    const float h = 30.0f * float(M_PI) / 180.0f;
    EXPECT_NEAR(point[2], kGround, 1.0);
    // The first cosine is for the pitch and the second for the heading, both 30 degrees. The
    // horizontal run is 400 * 0.866 = 346.4, which splits into 300 along x and 173.2 along y.
    EXPECT_NEAR(point[0], 6500.0 + 400.0 * std::cos(h) * std::cos(h), 3.0);
    EXPECT_NEAR(point[1], 7400.0 + 400.0 * std::cos(h) * std::sin(h), 3.0);
    // Columns run from 0 to kWidth - 1, so this is the first one outside the view.
    EXPECT_EQ(TerrainScenePick(context_, scene_, kWidth, 10, 0, &hit, point), kStatusOk);
    // A viewport of no size looks at nothing.
    auto* camera = NodeCameraData(camera_);
    uint32_t width = camera->width;
    camera->width = 0;
    EXPECT_EQ(TerrainScenePick(context_, scene_, 10, 10, 0, &hit, point), kStatusOk);
    // Puts the fixture's camera back as it was.
    camera->width = width;
}

// By default the smallest angle from the axis wins, whatever the distance. With kQueryNearest the
// distance decides among the nodes inside the cone. A node 5.7 degrees off is accepted with a
// limit of 10, so the limit is measured from the axis and is not the full width.
TEST_F(RayWorld, TheConeSearchFindsTheNodeNearestTheAxisOrTheNearestAndNothingBehind) {
    const double from[3] = {6000, 6000, 600};
    const float axis[3] = {1, 0, 0};
    SceneNode* near = Sphere(6100, 6010, 600, 1);     // nearer, 5.7 degrees off
    SceneNode* onAxis = Sphere(6500, 6001, 600, 1);  // farther, on the axis
    Sphere(5900, 6000, 600, 1);                       // behind
    SceneNode* found = nullptr;
    ASSERT_EQ(TerrainSceneFindInCone(scene_, from, axis, 2000.0f, 10.0f, 0, &found), kStatusHitNode);
    EXPECT_EQ(found, onAxis);
    ASSERT_EQ(TerrainSceneFindInCone(scene_, from, axis, 2000.0f, 10.0f, kQueryNearest, &found), kStatusHitNode);
    EXPECT_EQ(found, near);
    const float back[3] = {-1, 0, 0};
    // Cleared so that the checks below cannot pass on the result of an earlier search. The sphere
    // behind has no variable of its own and is recognised by not being either of the others.
    found = nullptr;
    // Only the node behind lies that way, and none in front of a ridge of ground.
    ASSERT_EQ(TerrainSceneFindInCone(scene_, from, back, 2000.0f, 10.0f, 0, &found), kStatusHitNode);
    EXPECT_NE(found, near);
    EXPECT_NE(found, onAxis);
}

TEST_F(RayWorld, TheCollisionPassWithNoLengthReportsNothingAndPairsOnlyByClass) {
    SceneNode* a = Sphere(6000, 6000, 600, 5);
    SceneNode* b = Sphere(6008, 6000, 600, 5);
    // Bit 3 of this mask selects class 3, which is b's. As b's own mask is empty, the pair is
    // reported once, with a as the first node.
    a->collisionMask = 1u << 3;
    a->collisionClass = 1;
    b->collisionMask = 0;
    b->collisionClass = 3;
    NodeLinkCollisionList(a);
    NodeLinkCollisionList(b);
    struct Seen {
        int calls = 0;
        SceneNode* first = nullptr;
    } seen;
    auto record = [](void* user, SceneNode* node, SceneNode*, float) {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->first = node;
    };
    // The spheres already overlap, with centres 8 apart and radii adding up to 10, so only the
    // zero length keeps the pass silent.
    TerrainSceneCollide(scene_, record, &seen, 0, 0.0f);
    EXPECT_EQ(seen.calls, 0);
    TerrainSceneCollide(scene_, record, &seen, 0, 1.0f);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.first, a);
    a->collisionMask = 0;
    seen = {};
    TerrainSceneCollide(scene_, record, &seen, 0, 1.0f);
    EXPECT_EQ(seen.calls, 0);
    // A sphere reaching into the ground touches the terrain.
    b->collisionMask = 1;
    NodeSetPosition(b, std::vector<double>{6008, 6000, 203}.data());
    TerrainSceneCollide(scene_, record, &seen, 0, 1.0f);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.first, b);
}

// Without kQuerySweep only the present positions count, and spheres 10 apart with radii adding up
// to 3 do not touch. With it, the times are in steps of the motion vectors.
TEST(NodeContact, MovingSpheresMeetAtTheAnalyticEntryTime) {
    SceneNode *a = nullptr, *b = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGeometry, &a), kStatusOk);
    ASSERT_EQ(NodeCreate(kNodeGeometry, &b), kStatusOk);
    a->radius = 1.0f, b->radius = 2.0f;
    NodeSetPosition(a, std::vector<double>{0, 0, 0}.data());
    NodeSetPosition(b, std::vector<double>{10, 0, 0}.data());
    const float toward[3] = {2, 0, 0}, still[3] = {0, 0, 0};
    NodeSetMotionVector(a, toward);
    NodeSetMotionVector(b, still);
    float entry = -1, exit = -1;
    EXPECT_EQ(NodeNodeContact(a, b, 0, &entry, &exit), 0);
    ASSERT_EQ(NodeNodeContact(a, b, kQuerySweep, &entry, &exit), 1);
    // Centres 3 apart after 7 units of travel at 2 a step.
    EXPECT_FLOAT_EQ(entry, 3.5f);
    // Contact ends when a is 3 past b, after 13 units of travel at 2 a step.
    EXPECT_FLOAT_EQ(exit, 6.5f);
    // Moving apart: no contact.
    const float away[3] = {-2, 0, 0};
    // The line of travel still passes through both centres, but the meeting lies in the past and
    // must not count.
    NodeSetMotionVector(a, away);
    EXPECT_EQ(NodeNodeContact(a, b, kQuerySweep, &entry, &exit), 0);
    NodeDestroy(a);
    NodeDestroy(b);
}

TEST(NodeContact, ARayParallelToASpriteMisses) {
    GeometryModel* model = ModelCreate();
    // The call returns an index into the model's levels, which is used below to reach the level
    // that takes the sprite.
    int32_t at = ModelFindOrAddLod(model, 0.0f);
    ModelSprite* sprite = SpriteCreate();
    sprite->halfWidth = sprite->halfHeight = 1.0f;
    ModelLod& level = model->levels.get()[at];
    level.elements.set(ElementListAppend(nullptr, ModelElementCreate(kElementSprite, sprite)));
    // Larger than the rectangle's half diagonal of about 1.41, so the reach covers the corners.
    model->reach = 2.0f;
    SceneNode* node = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
    ASSERT_EQ(NodeSetModel(node, model), kStatusOk);
    NodeUpdateTransform(node);
    // Facing an eye along +x: the rectangle is the plane x = 0.
    node->eyePoint[0] = 10.0f;
    float d = 0, uv[2];
    // Off centre by 0.2 and 0.3, well within the half sizes of 1, and 10 in front of the plane.
    const double front[3] = {10, 0.2, 0.3};
    const float in[3] = {-1, 0, 0}, along[3] = {0, 1, 0};
    ASSERT_EQ(NodeRayHit(node, front, in, 100.0f, 0, &d, uv), kStatusHitNode);
    EXPECT_FLOAT_EQ(d, 10.0f);
    // This ray lies in the sprite's own plane, so its direction has no part along the normal.
    // Dividing by that zero could give a distance that is not a number, which the last check rules
    // out.
    const double beside[3] = {0, -10, 0};
    EXPECT_EQ(NodeRayHit(node, beside, along, 100.0f, 0, &d, uv), kStatusOk);
    EXPECT_FALSE(std::isnan(d));
    NodeDestroy(node);
    ModelFree(model);
}

}  // namespace
}  // namespace enginetest
