/*
 * Exercises scene nodes through creation, attachment, orientation, offsets and release, reading
 * node and scene fields directly after the calls. The fixture makes a fresh scene per test; a node
 * from Make stays outside it and is destroyed by the test, while Attached hands its node to the
 * scene. Orientation tests follow one path: a setter records a form, NodeUpdateTransform turns it
 * into matrix rows, and the rows are compared within a tolerance. List tests walk the scene's
 * intrusive links, so they check order and back pointers as well as membership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/system.h"
#include "engine/tscene.h"
#include "tests/engine/failalloc.h"

namespace {

using enginetest::FailingAllocator;

// A scene and the nodes a test makes, all destroyed with the scene.
class Nodes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TerrainSceneCreate(nullptr, &scene_), kStatusOk); }
    void TearDown() override { TerrainSceneDestroy(scene_); }

    // A failed creation is recorded but does not stop the test, which then goes on with whatever
    // pointer is left. The caller owns the node until a scene takes it.
    SceneNode* Make(uint32_t type) {
        SceneNode* node = nullptr;
        EXPECT_EQ(NodeCreate(type, &node), kStatusOk);
        return node;
    }
    // The flags go on while the node is still outside any scene, so it already carries them when
    // TerrainSceneAddNode sees it.
    SceneNode* Attached(uint32_t type, uint32_t options = 0) {
        SceneNode* node = Make(type);
        NodeSetFlags(node, options);
        EXPECT_EQ(TerrainSceneAddNode(scene_, node), kStatusOk);
        return node;
    }
    // The link is passed as a pointer to member, so one walk serves both the query list and the
    // collision list, which thread the same nodes through different fields. An empty list gives
    // false.
    static bool OnList(SceneNode* head, SceneNode* node, NodeLink SceneNode::*link) {
        for (; head; head = (head->*link).next) {
            if (head == node) return true;
        }
        return false;
    }
    bool OnQueries(SceneNode* node) const { return OnList(scene_->queryList, node, &SceneNode::queryLink); }
    bool OnCollisions(SceneNode* node) const {
        return OnList(scene_->collisionList, node, &SceneNode::collisionLink);
    }

    TerrainScene* scene_ = nullptr;
};

// Compares the first three columns of one row and leaves the fourth out. The tolerance of 1e-5
// allows for float rounding when axes are normalised or built from angles.
void ExpectRow(const SceneNode* node, int row, float x, float y, float z) {
    EXPECT_NEAR(node->matrix(row, 0), x, 1e-5f) << "row " << row;
    EXPECT_NEAR(node->matrix(row, 1), y, 1e-5f) << "row " << row;
    EXPECT_NEAR(node->matrix(row, 2), z, 1e-5f) << "row " << row;
}

TEST_F(Nodes, ANewNodeHasItsDefaultsAndIdentityAxes) {
    SceneNode* node = Make(kNodeGeometry);
    EXPECT_EQ(node->collisionMask, 1u);
    EXPECT_EQ(node->drawPriority, 1.0f);
    EXPECT_EQ(node->lodFactor, 1.0f);
    EXPECT_NE(node->resultSet, nullptr);
    // No orientation form is waiting and the angles already agree with the identity matrix, so a
    // new node needs no update before it is read.
    EXPECT_EQ(node->state & kNodeFormsPending, 0u);
    EXPECT_TRUE(node->state & kNodeAnglesCurrent);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, which are the multiples of 5
    // below 16.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(node->matrix.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    SceneNode* camera = Make(kNodeCamera);
    EXPECT_TRUE(camera->options & kNodeFixedPosition);
    NodeDestroy(node);
    NodeDestroy(camera);
}

// Moves the refused allocation one further in each round. Once a type needs fewer allocations than
// that, nothing is refused: creation has succeeded, so the node must be destroyed before the count
// is read, and later rounds would add nothing.
TEST_F(Nodes, CreationFreesEverythingWhenAnyAllocationFails) {
    for (uint32_t type : {kNodeCamera, kNodeGeometry, kNodeLight}) {
        for (int fail = 0; fail < 3; ++fail) {
            // The scene was made before this allocator existed, so the live counts below concern
            // the node alone.
            FailingAllocator allocator(fail);
            SceneNode* node = nullptr;
            EngineStatus status = NodeCreate(type, &node);
            if (!allocator.refused()) {
                NodeDestroy(node);
                EXPECT_EQ(allocator.live(), 0);
                break;
            }
            EXPECT_EQ(status, kStatusNoMemory);
            EXPECT_EQ(node, nullptr);
            EXPECT_EQ(allocator.live(), 0) << "type " << type << " failing at " << fail;
        }
    }
}

// Tells two refusals apart. Type 3 has no type data, so part operations answer kStatusNoPartTable;
// a camera has data of another kind, so the same calls answer kStatusWrongNodeKind. Setters meant
// for lights or cameras give the latter for type 3 as well.
TEST_F(Nodes, ANodeWithoutTypeDataRefusesTypedOperations) {
    SceneNode* node = Make(3);
    float box[6];
    Matrix44 m{};
    EXPECT_EQ(NodeGetBounds(node, box), kStatusNoPartTable);
    EXPECT_EQ(NodeSetPartTransform(node, 0, &m), kStatusNoPartTable);
    EXPECT_EQ(LightSetKind(node, 2, 1.0f), kStatusWrongNodeKind);
    EXPECT_EQ(CameraSetProjection(node, 40.0f, 1.0f, 1.0f, 2.0f), kStatusWrongNodeKind);
    SceneNode* camera = Make(kNodeCamera);
    EXPECT_EQ(NodeGetBounds(camera, box), kStatusWrongNodeKind);
    EXPECT_EQ(NodeSetPartTransform(camera, 0, &m), kStatusWrongNodeKind);
    SceneNode* geometry = Make(kNodeGeometry);
    EXPECT_EQ(NodeSetPartTransform(geometry, 0, &m), kStatusPartIndex);  // no model, no parts
    EXPECT_EQ(NodeSetHardpoint(geometry, camera, 0), kStatusPartIndex);
    // Two hardpoints make indices 0 and 1 valid: 1 is accepted below and 2, one past the end, is
    // refused. Before this call even index 0 was out of range.
    ASSERT_EQ(NodeAllocHardpoints(geometry, 2), kStatusOk);
    EXPECT_EQ(NodeSetHardpoint(geometry, camera, 1), kStatusOk);
    SceneNode* child = nullptr;
    EXPECT_EQ(NodeGetHardpoint(geometry, &child, 1), kStatusOk);
    EXPECT_EQ(child, camera);
    EXPECT_EQ(NodeSetHardpoint(geometry, camera, 2), kStatusPartIndex);
    // The camera goes before the geometry that still holds it on hardpoint 1, so destroying a
    // child ahead of its parent has to work too.
    for (SceneNode* n : {node, camera, geometry}) NodeDestroy(n);
}

TEST_F(Nodes, ReleasingAnAttachedCameraDestroysItAtOnce) {
    SceneNode* camera = Attached(kNodeCamera, kNodeNoCollision | kNodeNoRays);
    EXPECT_EQ(scene_->objects, camera);
    // The pointer is dead after this call, which is why the check that follows looks at the
    // scene's list and not at the node.
    EXPECT_EQ(NodeRelease(camera), kStatusOk);
    EXPECT_EQ(scene_->objects, nullptr);
}

// Unlike a camera, a geometry node stays valid after NodeRelease, so its options may still be read
// here.
TEST_F(Nodes, ReleasingAnAttachedModelOnlyMarksIt) {
    SceneNode* node = Attached(kNodeGeometry);
    EXPECT_EQ(NodeRelease(node), kStatusOk);
    EXPECT_EQ(node->options & kNodeReleased, kNodeReleased);
    // It stays on its lists until the scene frees it.
    EXPECT_EQ(scene_->objects, node);
    EXPECT_TRUE(OnCollisions(node));
}

// A context keeps plain pointers to its camera, and both have to be cleared or the next use would
// read freed memory. The camera is not added to a scene here, so the clearing cannot depend on a
// scene link.
TEST_F(Nodes, ADestroyedCameraIsForgottenByEveryContext) {
    EngineSystem* engine = nullptr;
    ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);
    RenderContext* context = nullptr;
    ASSERT_EQ(RenderContextCreate(engine, &context), kStatusOk);
    SceneNode* camera = Make(kNodeCamera);
    ASSERT_EQ(RenderContextSetCamera(context, camera), kStatusOk);
    // Without this check the null found after NodeDestroy could simply mean that the camera was
    // never stored.
    ASSERT_EQ(context->cameraNode, camera);
    NodeDestroy(camera);
    EXPECT_EQ(context->cameraNode, nullptr);
    EXPECT_EQ(context->cameraData, nullptr);
    RenderContextDestroy(context);
    EngineSystemDestroy(engine);
}

// New nodes go to the head, so the first scene's list is b, then a. Moving a takes away the tail,
// and b's next pointer must become null or the first scene would run on into the other scene's
// list.
TEST_F(Nodes, AttachingToAnotherSceneLeavesTheFirst) {
    TerrainScene* other = nullptr;
    ASSERT_EQ(TerrainSceneCreate(nullptr, &other), kStatusOk);
    SceneNode* a = Attached(kNodeGeometry);
    SceneNode* b = Attached(kNodeGeometry);
    ASSERT_EQ(TerrainSceneAddNode(other, a), kStatusOk);
    EXPECT_EQ(scene_->objects, b);
    EXPECT_EQ(b->sceneLink.next, nullptr);
    EXPECT_FALSE(OnCollisions(a));
    EXPECT_EQ(other->objects, a);
    EXPECT_EQ(other->collisionList, a);
    // This destroys a along with its new scene; the first scene must come through with b still at
    // its head.
    TerrainSceneDestroy(other);
    EXPECT_EQ(scene_->objects, b);
}

// A node stays on the query list while at least one of kNodeNoRays and kNodeNoCones is clear. The
// steps run: rays off, still listed; both off, gone; rays on, back; rays toggled off, gone; cones
// toggled on, back.
TEST_F(Nodes, QueryListFollowsBothQueryBits) {
    SceneNode* node = Attached(kNodeGeometry);
    ASSERT_TRUE(OnQueries(node));
    NodeSetFlags(node, kNodeNoRays);
    EXPECT_TRUE(OnQueries(node));
    NodeSetFlags(node, kNodeNoCones);
    EXPECT_FALSE(OnQueries(node));
    NodeClearFlags(node, kNodeNoRays);
    EXPECT_TRUE(OnQueries(node));
    NodeToggleFlags(node, kNodeNoRays);
    EXPECT_FALSE(OnQueries(node));
    NodeToggleFlags(node, kNodeNoCones);
    EXPECT_TRUE(OnQueries(node));
    // Collision list by bit 0x1.
    NodeSetFlags(node, kNodeNoCollision);
    EXPECT_FALSE(OnCollisions(node));
    // Setting a bit that is already set must not unlink the node a second time. The toggle then
    // clears the bit and brings the node back.
    NodeSetFlags(node, kNodeNoCollision);
    NodeToggleFlags(node, kNodeNoCollision);
    EXPECT_TRUE(OnCollisions(node));
}

TEST_F(Nodes, ListsStayConsistentWhenNodesLeaveFromAnyPlace) {
    std::vector<SceneNode*> nodes;
    for (int i = 0; i < 5; ++i) nodes.push_back(Attached(kNodeGeometry));
    // Take out the middle, the head and the tail.
    for (int index : {2, 4, 0}) NodeDetach(nodes[index]);
    std::vector<SceneNode*> seen;
    // Holds the address of the pointer that leads to the current node: the scene's head at first,
    // then the previous node's next field. A stale back pointer would make a later detach write
    // into the wrong place.
    SceneNode** back = &scene_->objects;
    for (SceneNode* n = scene_->objects; n; n = n->sceneLink.next) {
        EXPECT_EQ(n->sceneLink.back, back);
        back = &n->sceneLink.next;
        seen.push_back(n);
    }
    // Nodes were pushed at the head, so the list ran 4, 3, 2, 1, 0. Without 2, 4 and 0 it reads 3,
    // 1.
    EXPECT_EQ(seen, (std::vector<SceneNode*>{nodes[3], nodes[1]}));
}

// The light is attached first yet visited last, so the order comes from the lists and not from the
// time of attachment. The node with kNodeNoIteration is attached but passed over.
TEST_F(Nodes, ForEachVisitsObjectsThenLightsSkippingBit2) {
    SceneNode* light = Attached(kNodeLight, kNodeNoCollision);
    SceneNode* a = Attached(kNodeGeometry);
    Attached(kNodeGeometry, kNodeNoIteration);
    std::vector<SceneNode*> seen;
    // The lambda captures nothing, so it can serve as a plain function pointer; the vector travels
    // through the user argument.
    TerrainSceneForEachNode(
        scene_, [](TerrainScene*, void* user, SceneNode* node) { static_cast<std::vector<SceneNode*>*>(user)->push_back(node); },
        &seen);
    EXPECT_EQ(seen, (std::vector<SceneNode*>{a, light}));
}

TEST_F(Nodes, DirectionWithForwardAlongUpKeepsThePreviousAxes) {
    SceneNode* node = Make(kNodeGeometry);
    // Parallel vectors have a zero cross product and give no side axis, so the setter needs
    // another up. Row 2 holds the reverse of the view: forward (0, 0, 1) appears as (0, 0, -1).
    const float forward[3] = {0, 0, 1}, up[3] = {0, 0, 1};
    // Forward along up: the previous y axis (0, 1, 0) serves as up.
    NodeSetDirection(node, forward, up);
    NodeUpdateTransform(node);
    ExpectRow(node, 1, 0, 1, 0);
    ExpectRow(node, 2, 0, 0, -1);
    // Forward along up and along the y axis: the previous view (0, 0, 1)
    // stays.
    const float along[3] = {0, 1, 0};
    // This relies on the axes left by the first half. Forward now lies along the previous y axis
    // too, so that fallback fails as well and both rows repeat the earlier result.
    NodeSetDirection(node, along, along);
    NodeUpdateTransform(node);
    ExpectRow(node, 2, 0, 0, -1);
    ExpectRow(node, 1, 0, 1, 0);
    NodeDestroy(node);
}

// Here up is exact and forward gives way. Taking the part along up out of (1, 0, 0.5) leaves (1,
// 0, 0), whose reverse is row 2; row 0 is then row 1 cross row 2, which is (0, -1, 0).
TEST_F(Nodes, UpExactFormKeepsUpAndSquaresForward) {
    SceneNode* node = Make(kNodeGeometry);
    const float up[3] = {0, 0, 1}, forward[3] = {1, 0, 0.5f};
    NodeSetUpAndDirection(node, up, forward);
    NodeUpdateTransform(node);
    ExpectRow(node, 1, 0, 0, 1);
    ExpectRow(node, 2, -1, 0, 0);  // the view is forward made level
    ExpectRow(node, 0, 0, -1, 0);
    NodeDestroy(node);
}

TEST_F(Nodes, TheLastOrientationFormWins) {
    SceneNode* node = Make(kNodeGeometry);
    NodeSetAngles(node, 1.0f, 0.5f, 0.25f);
    const float forward[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    NodeSetDirection(node, forward, up);
    // Comparing the whole mask shows that the earlier angles are no longer pending, not just that
    // the forward form is. Were both left set, the result would depend on which form the update
    // looked at first.
    EXPECT_EQ(node->state & kNodeFormsPending, kNodeForwardPending);
    NodeUpdateTransform(node);
    ExpectRow(node, 2, -1, 0, 0);
    ExpectRow(node, 1, 0, 1, 0);
    NodeDestroy(node);
}

TEST_F(Nodes, AnglesRoundTripThroughTheMatrix) {
    SceneNode* node = Make(kNodeGeometry);
    NodeSetAngles(node, 0.4f, -0.7f, 1.1f);
    NodeUpdateTransform(node);
    float angles[3];
    NodeGetAngles(node, angles);  // stored, not derived
    // Exact equality holds because the angles come back as they were stored; a trip through sines
    // and cosines would need a tolerance.
    EXPECT_EQ(angles[0], 0.4f);
    EXPECT_EQ(angles[2], 1.1f);
    // Writing the same rows back forces a derivation, which inverts the
    // matrix for |a0| < pi / 2.
    Matrix44 m = node->matrix;
    // The rows start at 0, 4 and 8 because the matrix is stored in rows of four. They come from a
    // copy, so the node is not handed pointers into the matrix it may overwrite.
    NodeSetAxes(node, &m.m[0], &m.m[4], &m.m[8]);
    EXPECT_FALSE(node->state & kNodeAnglesCurrent);
    NodeGetAngles(node, angles);
    EXPECT_NEAR(angles[0], 0.4f, 1e-5f);
    EXPECT_NEAR(angles[1], -0.7f, 1e-5f);
    EXPECT_NEAR(angles[2], 1.1f, 1e-5f);
    // New rows give new angles: a quarter turn about z.
    const float x[3] = {0, 1, 0}, y[3] = {-1, 0, 0}, z[3] = {0, 0, 1};
    NodeSetAxes(node, x, y, z);
    // No NodeUpdateTransform comes between the new axes and this call, so NodeGetAngles has to
    // answer for the new axes by itself.
    NodeGetAngles(node, angles);
    EXPECT_NEAR(angles[0], 0.0f, 1e-6f);
    EXPECT_NEAR(angles[1], 0.0f, 1e-6f);
    EXPECT_NEAR(angles[2], float(M_PI / 2), 1e-6f);
    NodeDestroy(node);
}

// The offset (3, 4, 0) has length 5, so the reach grows from 10 to 15 and still covers the moved
// content. Setting a zero offset brings it back to 10, so the old length must be taken out before
// a new one goes in, or repeated calls would pile up.
TEST_F(Nodes, OffsetMovesAlongTheNodeAxesAndKeepsTheReach) {
    SceneNode* node = Make(kNodeGeometry);
    node->reach = 10.0f;
    const float x[3] = {0, 1, 0}, y[3] = {-1, 0, 0}, z[3] = {0, 0, 1};
    NodeSetAxes(node, x, y, z);
    const float offset[3] = {3, 4, 0};
    NodeSetOffset(node, offset);
    EXPECT_TRUE(node->state & kNodePivotOffset);
    EXPECT_FLOAT_EQ(node->reach, 15.0f);
    double p[3] = {100, 200, 300};
    NodeApplyOffset(node, p);
    EXPECT_DOUBLE_EQ(p[0], 96.0);  // 3 along (0, 1, 0) and 4 along (-1, 0, 0)
    EXPECT_DOUBLE_EQ(p[1], 203.0);
    EXPECT_DOUBLE_EQ(p[2], 300.0);
    const float zero[3] = {0, 0, 0};
    NodeSetOffset(node, zero);
    EXPECT_FALSE(node->state & kNodePivotOffset);
    EXPECT_FLOAT_EQ(node->reach, 10.0f);
    NodeDestroy(node);
}

// The coordinates are exact in float, so the translation can be compared without a tolerance. A
// frozen node still accepts a new position, but NodeUpdateTransform refuses it and leaves the old
// translation at 1.5.
TEST_F(Nodes, TransformPutsThePositionInTheTranslationUnlessFrozen) {
    SceneNode* node = Make(kNodeGeometry);
    const double at[3] = {1.5, -2.5, 8.0};
    NodeSetPosition(node, at);
    EXPECT_EQ(NodeUpdateTransform(node), kStatusOk);
    EXPECT_EQ(node->matrix(3, 0), 1.5f);
    EXPECT_EQ(node->matrix(3, 2), 8.0f);
    float local[3];
    const double world[3] = {2.5, -2.5, 8.0};
    // The axes are still the identity, so the local x is just the difference: 2.5 - 1.5 = 1.
    NodeWorldToLocal(node, world, local);
    EXPECT_EQ(local[0], 1.0f);
    node->state |= kNodeFrozen;
    const double moved[3] = {9, 9, 9};
    NodeSetPosition(node, moved);
    EXPECT_EQ(NodeUpdateTransform(node), kStatusTransformFixed);
    EXPECT_EQ(node->matrix(3, 0), 1.5f);
    NodeDestroy(node);
}

TEST_F(Nodes, CollisionMaskBitsWrapAt32) {
    SceneNode* node = Make(kNodeGeometry);
    // Bit 33 wraps to 33 - 32 = 1, which adds 2 to the default mask of 1 and gives 3. Removing bit
    // 0 then leaves 2.
    NodeAddCollisionMaskBit(node, 33);
    EXPECT_EQ(node->collisionMask, 3u);
    NodeRemoveCollisionMaskBit(node, 0);
    EXPECT_EQ(node->collisionMask, 2u);
    NodeDestroy(node);
}

}  // namespace
