/*
 * Draws ground quads on hand-made nodes and checks the triangles that come out, without looking at
 * pixels. A frame is run first to set the camera, then the context's triangle slots are replaced
 * by recorders that append vertices to one shared list. A quad in full view arrives as four
 * triangles around its centre, twelve vertices in all, and the tests compare their positions,
 * heights and winding. View must therefore come before GroundQuadDraw, and the list must be
 * emptied between draws that are judged apart. The last test needs neither world nor camera and
 * works on the quad record of a bare node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gquad.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/tquery.h"
#include "tests/engine/walkfixture.h"

namespace {

using enginetest::WalkWorld;

// The slots are plain function pointers and cannot carry the fixture, so the recorders reach the
// list through this static. It outlives a test, which is why SetUp empties it.
std::vector<ClipVertex>& Drawn() {
    static std::vector<ClipVertex> drawn;
    return drawn;
}
// Stores copies in the order given, since Area reads the winding from that order.
EngineStatus RecordTriangle(RenderContext*, TerrainScene*, const Material*, ClipVertex** v) {
    for (int i = 0; i < 3; ++i) Drawn().push_back(*v[i]);
    return kStatusOk;
}
// Shares the list with the unclipped slot, so a test sees a triangle whichever slot the quad was
// sent to.
EngineStatus RecordClipped(RenderContext* c, TerrainScene* s, const Material* m, ClipVertex** v, int) {
    return RecordTriangle(c, s, m, v);
}

// Quads on nodes of the data-set world, drawn through recording triangle
// slots after one frame has set up the camera.
class GroundQuads : public WalkWorld {
protected:
    void SetUp() override {
        WalkWorld::SetUp();
        Drawn().clear();
    }
    // The quad hangs on its node, so it is freed while the node still exists, and both go before
    // the world they were drawn in.
    void TearDown() override {
        for (SceneNode* n : nodes_) {
            GroundQuadFree(n);
            NodeDestroy(n);
        }
        WalkWorld::TearDown();
    }
    // The camera above and behind the point, looking down at it.
    void View(double x, double y, double ground) {
        // The camera stands 500 back along y and 300 up; the angle down to the point is atan(300 /
        // 500), about 31 degrees.
        Place(x, y - 500.0, ground + 300.0, 90.0f, -31.0f);
        ASSERT_EQ(Frame(), kStatusOk);
        // Set after the frame, so that the triangles of the frame itself stay out of the list.
        context_->slots.triangle = &RecordTriangle;
        context_->slots.clippedTriangle = &RecordClipped;
    }
    // A node with a quad of 100 x 60 looking along forward, its box a cube
    // of half side 5 about the position.
    SceneNode* QuadNode(double x, double y, double z, const float* forward, const float* up) {
        // Uses EXPECT, not ASSERT, because the function returns a value. The position and
        // direction must be set before the transform is updated from them.
        SceneNode* node = nullptr;
        EXPECT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
        const double p[3] = {x, y, z};
        NodeSetPosition(node, p);
        NodeSetDirection(node, forward, up);
        NodeUpdateTransform(node);
        auto* data = static_cast<GeometryNodeData*>(node->typeData);
        // Bit i of k chooses the side on axis i: corner 5 is +x, -y, +z. The corners are world
        // positions, so the bottom of the box lies at z - 5, the floor that the keep-above test
        // relies on.
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 3; ++i) data->corners[k][i] = float(p[i]) + ((k >> i) & 1 ? 5.0f : -5.0f);
        // Marks the box as out of date, so that it is worked out again from the corners just
        // written.
        node->state &= ~kNodeBoxCurrent;
        EXPECT_EQ(GroundQuadCreate(node), kStatusOk);
        GroundQuadSetSize(node, 100.0f, 60.0f);
        GroundQuadSetMaterial(node, &material_);
        nodes_.push_back(node);
        return node;
    }
    // Twice the signed area on the screen: the sign tells the winding and 0 means a collapsed
    // triangle. (0, 0), (4, 0), (0, 2) gives 4 * 2 - 0 * 0 = 8.
    static double Area(const ClipVertex* t) {
        return (double(t[1].screenX) - t[0].screenX) * (double(t[2].screenY) - t[0].screenY) -
               (double(t[2].screenX) - t[0].screenX) * (double(t[1].screenY) - t[0].screenY);
    }

    Material material_{};
    std::vector<SceneNode*> nodes_;
};

const float kNorth[3] = {0.0f, 1.0f, 0.0f};
const float kUp[3] = {0.0f, 0.0f, 1.0f};

TEST_F(GroundQuads, OnThePlateauTheVerticesLandWhereTheAnalyticCornersProject) {
    View(3000, 3000, 600);
    SceneNode* node = QuadNode(3000, 3000, 650, kNorth, kUp);
    // Ten across, six along the view and half a unit up. With the terrain followed, the height is
    // expected from the ground at 600 and not from the node at 650.
    GroundQuadSetOffset(node, 10.0f, 6.0f, 0.5f);
    GroundQuadSetFollowTerrain(node, 1);
    ASSERT_EQ(GroundQuadDraw(context_, scene_, node), kStatusOk);
    ASSERT_EQ(Drawn().size(), 12u);
    // Centre (3010, 3006); along the view 50 each way, across 30.
    const double eye[3] = {context_->cameraPosition[0], context_->cameraPosition[1], context_->cameraPosition[2]};
    std::vector<ClipVertex> expected;
    const double offsets[5][2] = {{0, 0}, {30, 50}, {-30, 50}, {30, -50}, {-30, -50}};
    for (const double* d : offsets) {
        ClipVertex v{};
        // Clip vertices are relative to the camera. The subtraction is done in double before
        // narrowing, which keeps the precision of large world coordinates.
        v.x = float(3010.0 + d[0] - eye[0]);
        v.y = float(3006.0 + d[1] - eye[1]);
        v.z = float(600.0 + 0.5 - eye[2]);
        v.flags = kClipUnprojected;
        ClipVertexProject(context_, &v);
        expected.push_back(v);
    }
    // Each drawn vertex is matched with the nearest expected one, so the order in which the fan
    // emits its corners does not matter.
    for (const ClipVertex& got : Drawn()) {
        double best = 1e30;
        for (const ClipVertex& want : expected)
            best = std::fmin(best, std::hypot(got.screenX - want.screenX, got.screenY - want.screenY));
        EXPECT_LT(best, 0.05) << got.x << " " << got.y;
        EXPECT_EQ(got.light, 1.0f);
    }
    // The centre is the fan's hub: in every triangle.
    for (size_t t = 0; t < 12; t += 3) EXPECT_EQ(Drawn()[t].u, 0.5f);
}

TEST_F(GroundQuads, FollowAndKeepAboveTogetherPutEveryVertexAtTheHigherOfCentreAndFloor) {
    // The hills: the ground changes under the corners.
    const double x = 2300, y = 13100;
    double ground = 0;
    const double at[3] = {x, y, 0};
    ASSERT_EQ(TerrainSceneHeightAt(scene_, at, &ground), kStatusHitTerrain);
    View(x, y, ground);
    SceneNode* low = QuadNode(x, y, ground - 100.0, kNorth, kUp);  // floor under the ground
    GroundQuadSetFollowTerrain(low, 1);
    ASSERT_EQ(GroundQuadDraw(context_, scene_, low), kStatusOk);
    ASSERT_EQ(Drawn().size(), 12u);
    float lowest = 1e9f, highest = -1e9f;
    for (const ClipVertex& v : Drawn()) lowest = std::fmin(lowest, v.z), highest = std::fmax(highest, v.z);
    EXPECT_GT(highest - lowest, 1.0f);  // the corners follow the hills
    // The box bottom is 5 below the node. At -100 the floor lies 105 under the ground and the
    // terrain decides; at 40 it lies 35 above and the floor decides.
    for (double floorAbove : {-100.0, 40.0}) {
        Drawn().clear();
        SceneNode* node = QuadNode(x, y, ground + floorAbove, kNorth, kUp);
        GroundQuadSetFollowTerrain(node, 1);
        ASSERT_EQ(GroundQuadSetKeepAbove(node, 1), kStatusOk);
        EXPECT_EQ(GroundQuadFollowsTerrain(node), 1);
        // The answer is 2 when set, not 1, so a caller must not compare it with 1.
        EXPECT_EQ(GroundQuadKeepsAbove(node), 2);
        ASSERT_EQ(GroundQuadDraw(context_, scene_, node), kStatusOk);
        ASSERT_EQ(Drawn().size(), 12u);
        // The mesh height is used here, not the ground height from above, because the vertices lie
        // on the mesh as it is drawn from this camera.
        double mesh = 0;
        ASSERT_EQ(TerrainSceneMeshHeightAt(context_, scene_, context_->cameraPosition, at, &mesh), kStatusHitTerrain);
        const float centre = Drawn()[0].z;
        const float floor = float(ground + floorAbove - 5.0 - context_->cameraPosition[2]);
        // Vertex 0 is the hub of the fan. With both options on, the quad is flat, so the heights
        // must be exactly equal.
        for (const ClipVertex& v : Drawn()) EXPECT_EQ(v.z, centre);
        EXPECT_FLOAT_EQ(centre, std::fmax(float(mesh - context_->cameraPosition[2]), floor)) << floorAbove;
    }
}

TEST_F(GroundQuads, ATurnedAxisPairKeepsTheWinding) {
    View(3000, 3000, 600);
    SceneNode* plain = QuadNode(3000, 3000, 650, kNorth, kUp);
    ASSERT_EQ(GroundQuadDraw(context_, scene_, plain), kStatusOk);
    std::vector<ClipVertex> first = Drawn();
    Drawn().clear();
    SceneNode* turned = QuadNode(3000, 3000, 650, kNorth, kUp);
    // The second axis is 0 on a new quad. Reversing it alone would mirror the fan, so the drawing
    // has to swap the order of the vertices to keep the facing.
    static_cast<GroundQuad*>(turned->effectRecord)->secondAxis = 0x80;  // minus x
    ASSERT_EQ(GroundQuadDraw(context_, scene_, turned), kStatusOk);
    ASSERT_EQ(first.size(), 12u);
    ASSERT_EQ(Drawn().size(), 12u);
    for (size_t t = 0; t < 12; t += 3) {
        // The product is positive when both triangles turn the same way, whichever way that is.
        EXPECT_GT(Area(&first[t]) * Area(&Drawn()[t]), 0.0) << t;
        EXPECT_NE(Area(&first[t]), 0.0);
    }
}

TEST_F(GroundQuads, ANodeLookingStraightDownCollapsesAndOffViewIsDropped) {
    View(3000, 3000, 600);
    // Such a direction has no horizontal part to lay the quad along, so its triangles must have no
    // area; the small tolerance allows for rounding.
    const float down[3] = {0.0f, 0.0f, -1.0f};
    SceneNode* node = QuadNode(3000, 3000, 650, down, kNorth);
    ASSERT_EQ(GroundQuadDraw(context_, scene_, node), kStatusOk);
    for (size_t t = 0; t < Drawn().size(); t += 3) EXPECT_NEAR(Area(&Drawn()[t]), 0.0, 1e-2);
    Drawn().clear();
    // The camera stands at y = 2500 and looks towards larger y, so this node is 1000 behind it.
    SceneNode* behind = QuadNode(3000, 1500, 650, down, kNorth);  // behind the camera
    ASSERT_EQ(GroundQuadDraw(context_, scene_, behind), kStatusOk);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(GroundQuads, NoHeightDataOrNoResidentPageDrawsNothing) {
    View(3000, 3000, 600);
    SceneNode* node = QuadNode(3000, 3000, 650, kNorth, kUp);
    // Missing heights are not an error: the draw answers kStatusOk and emits nothing. The flag is
    // put back for the second half.
    scene_->flags &= ~kSceneHasHeights;
    EXPECT_EQ(GroundQuadDraw(context_, scene_, node), kStatusOk);
    scene_->flags |= kSceneHasHeights;
    EXPECT_TRUE(Drawn().empty());
    // A corner over a page that never came leaves the quad out.
    pages_.heightId = [](int32_t, int32_t) { return -1; };
    pages_.defaultHeightId = -1;
    SceneNode* far = QuadNode(9500, 500, 650, kNorth, kUp);
    GroundQuadSetFollowTerrain(far, 1);
    EXPECT_EQ(GroundQuadDraw(context_, scene_, far), kStatusOk);
    EXPECT_TRUE(Drawn().empty());
}

TEST(GroundQuadRecord, OperationsOnANodeWithoutAQuadAnswer773) {
    SceneNode node{};
    float a = 1, b = 1, z = 0;
    Material* material = nullptr;
    // The exception among these calls: it succeeds without a quad and writes zeros. The variables
    // start at 1 so that the writes show.
    EXPECT_EQ(GroundQuadGetSize(&node, &a, &b), kStatusOk);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    const EngineStatus kNoQuad = 773;
    EXPECT_EQ(GroundQuadFree(&node), kNoQuad);
    EXPECT_EQ(GroundQuadSetSize(&node, 1, 2), kNoQuad);
    EXPECT_EQ(GroundQuadSetMaterial(&node, nullptr), kNoQuad);
    EXPECT_EQ(GroundQuadGetMaterial(&node, &material), kNoQuad);
    EXPECT_EQ(GroundQuadSetOffset(&node, 1, 2, 3), kNoQuad);
    EXPECT_EQ(GroundQuadGetOffset(&node, &a, &b, &z), kNoQuad);
    EXPECT_EQ(GroundQuadSetFollowTerrain(&node, 1), kNoQuad);
    // The two queries also answer 773, which is not zero; a caller that takes the result as true
    // or false would read a missing quad as yes.
    EXPECT_EQ(GroundQuadFollowsTerrain(&node), kNoQuad);
    EXPECT_EQ(GroundQuadSetKeepAbove(&node, 1), kNoQuad);
    EXPECT_EQ(GroundQuadKeepsAbove(&node), kNoQuad);
    EXPECT_EQ(GroundQuadSetFlags(&node, 1, 1), kNoQuad);
    // With null for the context and the scene, this passes only if the quad is looked up before
    // either is used.
    EXPECT_EQ(GroundQuadDraw(nullptr, nullptr, &node), kNoQuad);
    // With one: sizes are doubled halves, the flag word takes 0x80 on add.
    ASSERT_EQ(GroundQuadCreate(&node), kStatusOk);
    GroundQuadSetSize(&node, 30, 8);
    GroundQuadGetSize(&node, &a, &b);
    EXPECT_EQ(a, 30.0f);
    EXPECT_EQ(b, 8.0f);
    const auto* quad = static_cast<const GroundQuad*>(node.effectRecord);
    // The low bits name the axis and 0x80 reverses it, so a new quad starts with minus z and plus
    // x.
    EXPECT_EQ(quad->firstAxis, 0x82);
    EXPECT_EQ(quad->secondAxis, 0);
    GroundQuadSetFlags(&node, 0x3, 1);
    EXPECT_EQ(quad->flags, 0x83u);
    EXPECT_EQ(GroundQuadFree(&node), kStatusOk);
    EXPECT_EQ(node.effectRecord, nullptr);
}

}  // namespace
