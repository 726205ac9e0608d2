/*
 * Checks occluders, the volumes that hide nodes from an eye point, built from fixed planes or
 * outlines and joined as intersections of children or unions of alternatives. A test builds a
 * tree, calls OccluderUpdate to number its elements and set them up for an eye, and then
 * classifies nodes: 0 is outside, 1 partly hidden and 3 wholly hidden. The code is also stored in
 * the node's result set under the element's index. Node positions are relative to the eye, and a
 * change to the eye or to an attachment takes effect at the next update.
 */
#include "engine/occluder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/clipvert.h"
#include "engine/node.h"
#include "engine/twalk.h"

namespace {

// Elements the test owns are destroyed with the fixture.
class OccluderTest : public ::testing::Test {
protected:
    // Some tests build no occluder, so OccluderDestroy also gets a null root here. A test that
    // destroys the root itself has to clear root_ first, or it would be destroyed twice.
    void TearDown() override {
        OccluderDestroy(root_);
        if (node_) NodeDestroy(node_);
    }

    // A node whose eye-relative centre and radius are given.
    SceneNode* Node(float x, float y, float z, float radius) {
        // One node is created on first use and then shared, so a second call moves the node that
        // the first one returned. The marks a classification leaves, namely fade, soft-fade bit
        // and result codes, are reset so that cases do not affect each other.
        if (!node_) {
            EXPECT_EQ(NodeCreate(kNodeGeometry, &node_), kStatusOk);
        }
        Matrix44Identity(&node_->matrix);
        node_->matrix(3, 0) = x, node_->matrix(3, 1) = y, node_->matrix(3, 2) = z;
        node_->reach = radius;
        node_->fade = 1.0f;
        node_->state &= ~kNodeSoftFade;
        ResultSetClear(node_->resultSet);
        return node_;
    }

    // A fixed plane z = 0 keeping the eye (at z = 10) outside: z < 0 hidden.
    OccluderElement* Floor() {
        const float plane[4] = {0, 0, 1, 0};
        const double point[3] = {0, 0, 0};
        EXPECT_EQ(OccluderNewPlane(plane, point, 1, &root_), kStatusOk);
        return root_;
    }

    // A square outline on the plane y = 1 in front of an eye at the origin
    // looking along +y: the pyramid through it hides what lies behind.
    OccluderElement* Square(float half, uint32_t flags = kOutlineClosed) {
        // The first three numbers are the plane's normal and the last its distance, giving y = 1.
        // The points run clockwise as the eye sees them, as they do in the L and the circle
        // further down.
        const float reference[4] = {0, 1, 0, 1};
        const double points[] = {-half, 1, half, half, 1, half, half, 1, -half, -half, 1, -half};
        EXPECT_EQ(OccluderCreateOutline(reference, 4, points, flags, &root_), kStatusOk);
        return root_;
    }

    OccluderElement* root_ = nullptr;
    SceneNode* node_ = nullptr;
    // Ten above the floor plane, so a world height becomes eye-relative by taking 10 off.
    const double eye_[3] = {0, 0, 10};
    const double origin_[3] = {0, 0, 0};
};

// Follows both ways in which elements hang together: alternatives through next and intersected
// parts through children. Alternatives of the starting element are counted too, so it should be
// given a root.
int CountElements(const OccluderElement* x) {
    int n = 0;
    for (; x; x = x->next) {
        ++n;
        for (int32_t i = 0; i < x->childCount; ++i) n += CountElements(x->children[i]);
    }
    return n;
}

TEST_F(OccluderTest, ResultSetSlotsHoldTwoBitsEach) {
    ClassResultSet set{};
    ResultSetRecord(&set, 17, 3);
    ResultSetRecord(&set, 18, 1);
    ResultSetRecord(&set, 256, 3);  // beyond the slots: dropped
    // Sixteen slots fit in a word, so slots 17 and 18 are the second and third of word 1: 3
    // shifted by 2 and 1 shifted by 4, 28 together. The dropped slot 256 must leave no trace in
    // them.
    EXPECT_EQ(set.words[1], 3u << 2 | 1u << 4);
    EXPECT_EQ(ResultSetCode(&set, 17), 3u);
    EXPECT_EQ(ResultSetCode(&set, 18), 1u);
    EXPECT_EQ(ResultSetCode(&set, 16), 0u);
    // Reading past the slots gives 0, the code for outside, so an element without a slot hides
    // nothing.
    EXPECT_EQ(ResultSetCode(&set, 300), 0u);
}

// The two limits are not alike. With radius 2, a centre at -2 just fits below the plane but still
// counts as partly inside, while one at 2 just touches it from above and counts as outside. Wholly
// hidden needs a centre beyond -2, as at -2.5.
TEST_F(OccluderTest, SphereAtExactlyMinusItsRadiusIsPartlyInside) {
    OccluderElement* floor = Floor();
    EXPECT_EQ(OccluderUpdate(floor, eye_, 0), 1);
    struct Case {
        float z;
        uint32_t code;
    } cases[] = {{-2.0f, 1}, {2.0f, 0}, {-2.5f, 3}, {0.0f, 1}, {5.0f, 0}};
    for (const Case& c : cases) {
        SceneNode* node = Node(0, 0, c.z - 10.0f, 2.0f);
        EXPECT_EQ(OccluderClassifyNode(floor, node), c.code) << c.z;
        EXPECT_EQ(ResultSetCode(node->resultSet, 0), c.code) << c.z;
    }
}

TEST_F(OccluderTest, EyeModeOrientsTheFixedPlane) {
    const float plane[4] = {0, 0, 1, 0};
    const double point[3] = {0, 0, 0};
    // Mode 2 keeps the eye inside, where mode 1 keeps it outside, so the same plane now hides its
    // upper side. Relative heights 5 and -15 are 15 and -5 in the world.
    ASSERT_EQ(OccluderNewPlane(plane, point, 2, &root_), kStatusOk);
    EXPECT_EQ(root_->flags & (kOccluderEyeInside | kOccluderEyeOutside), kOccluderEyeInside);
    OccluderUpdate(root_, eye_, 0);
    // The eye is inside: the side above the plane is hidden.
    EXPECT_EQ(OccluderClassifyNode(root_, Node(0, 0, 5, 1)), 3u);
    EXPECT_EQ(OccluderClassifyNode(root_, Node(0, 0, -15, 1)), 0u);
}

// A single point spans no edge; that is no error, but the result stays null, so callers must check
// the pointer and not just the status. Two points of an open outline give one edge, which is the
// root itself with neither child nor alternative flags.
TEST_F(OccluderTest, TooFewPointsGiveNoOccluderAndTwoGiveOneEdge) {
    const float reference[4] = {0, 1, 0, 1};
    const double points[] = {0, 1, 0, 1, 1, 0};
    OccluderElement* none = nullptr;
    EXPECT_EQ(OccluderCreateOutline(reference, 1, points, 0, &none), kStatusOk);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(OccluderCreateOutline(reference, 2, points, 0, &root_), kStatusOk);
    ASSERT_NE(root_, nullptr);
    EXPECT_EQ(CountElements(root_), 1);
    EXPECT_EQ(root_->flags, kOccluderGeometry);
}

TEST_F(OccluderTest, ConvexOutlineIsOneIntersection) {
    OccluderElement* square = Square(0.5f);
    EXPECT_EQ(square->next, nullptr);
    // Four edges make four elements: the first is the root and the other three are its children.
    // The radius is half the diagonal, the root of 0.5 * 0.5 + 0.5 * 0.5.
    EXPECT_EQ(square->childCount, 3);
    EXPECT_NEAR(square->radius, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(OccluderUpdate(square, origin_, 0), 4);
    // Straight ahead behind the outline, well inside the pyramid.
    EXPECT_EQ(OccluderClassifyNode(square, Node(0, 100, 0, 5)), 3u);
    // Crossing one edge plane.
    EXPECT_EQ(OccluderClassifyNode(square, Node(50, 100, 0, 5)), 1u);
    // Beside the pyramid.
    EXPECT_EQ(OccluderClassifyNode(square, Node(100, 10, 0, 5)), 0u);
    // Behind the eye is outside too: the pyramid's edge planes meet there.
    EXPECT_EQ(OccluderClassifyNode(square, Node(0, -100, 0, 5)), 0u);
}

TEST_F(OccluderTest, ConcaveOutlineIsAUnion) {
    // An L: a concave corner starts an alternative.
    const float reference[4] = {0, 1, 0, 1};
    const double points[] = {-1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, -1, -1, 1, -1};
    ASSERT_EQ(OccluderCreateOutline(reference, 6, points, kOutlineClosed, &root_), kStatusOk);
    ASSERT_NE(root_, nullptr);
    // One element per edge, as with the square, though some now hang on next instead of among the
    // children.
    EXPECT_EQ(CountElements(root_), 6);
    OccluderUpdate(root_, origin_, 0);
    // In the lower arm and in the left arm: hidden; in the notch: outside.
    EXPECT_EQ(OccluderClassifyNode(root_, Node(50, 100, -50, 1)), 3u);
    EXPECT_EQ(OccluderClassifyNode(root_, Node(-50, 100, 50, 1)), 3u);
    EXPECT_EQ(OccluderClassifyNode(root_, Node(60, 100, 60, 1)), 0u);
}

TEST_F(OccluderTest, DisabledOrHiddenElementsHideNothing) {
    OccluderElement* square = Square(0.5f);
    OccluderEnable(square, 0);
    // OccluderUpdate turns the disabled state into kOccluderSkipped, the mark checked next, so
    // switching an element on or off needs an update before classifying.
    OccluderUpdate(square, origin_, 0);
    EXPECT_TRUE(square->flags & kOccluderSkipped);
    EXPECT_EQ(OccluderClassifyNode(square, Node(0, 100, 0, 5)), 0u);
    OccluderEnable(square, 1);

    // Attached to a hidden camera node: skipped too.
    SceneNode* camera = nullptr;
    ASSERT_EQ(NodeCreate(kNodeCamera, &camera), kStatusOk);
    Matrix44Identity(&camera->matrix);
    OccluderAttach(square, camera);
    EXPECT_EQ(camera->occluder, square);
    OccluderUpdate(square, origin_, 0);
    // The camera's matrix is the identity, so the outline stays where it was built and still
    // hides. This shows that the change below comes from the hidden option and not from the
    // attachment.
    EXPECT_EQ(OccluderClassifyNode(square, Node(0, 100, 0, 5)), 3u);
    camera->options |= kNodeHidden;
    OccluderUpdate(square, origin_, 0);
    EXPECT_EQ(OccluderClassifyNode(square, Node(0, 100, 0, 5)), 0u);
    // Detaching clears the node's pointer as well, so the camera can be destroyed without touching
    // the square.
    OccluderDetach(square);
    EXPECT_EQ(camera->occluder, nullptr);
    NodeDestroy(camera);
}

TEST_F(OccluderTest, AttachedOutlineFollowsItsNode) {
    OccluderElement* square = Square(0.5f);
    SceneNode* camera = nullptr;
    ASSERT_EQ(NodeCreate(kNodeCamera, &camera), kStatusOk);
    // A quarter turn about z: the node's +y looks along world -x.
    Matrix44Identity(&camera->matrix);
    // Row 1, the node's y axis, becomes (-1, 0, 0), so the point 100 ahead in the node's space
    // lies at (-100, 0, 0) in the world. The old direction along +y must be free again.
    camera->matrix(0, 0) = 0, camera->matrix(0, 1) = 1;
    camera->matrix(1, 0) = -1, camera->matrix(1, 1) = 0;
    OccluderAttach(square, camera);
    OccluderUpdate(square, origin_, 0);
    EXPECT_EQ(OccluderClassifyNode(square, Node(-100, 0, 0, 5)), 3u);
    EXPECT_EQ(OccluderClassifyNode(square, Node(0, 100, 0, 5)), 0u);
    OccluderDestroy(square);
    // Already destroyed above, so the fixture must not do it again. The node's pointer has to be
    // cleared by OccluderDestroy, as no detach was called.
    root_ = nullptr;
    EXPECT_EQ(camera->occluder, nullptr);
    NodeDestroy(camera);
}

TEST_F(OccluderTest, SoftPlaneThroughTheCentreFadesHalf) {
    OccluderElement* floor = Floor();
    OccluderSetSoftWidth(floor, 4.0f);
    OccluderUpdate(floor, eye_, 0);
    // Ten below the eye puts the centre exactly on the plane, where the fade is half.
    SceneNode* node = Node(0, 0, -10, 2);
    EXPECT_EQ(OccluderClassifyNode(floor, node), 1u);
    EXPECT_FLOAT_EQ(node->fade, 0.5f);
    EXPECT_TRUE(node->state & kNodeSoftFade);
    // Outside again: the fade is reset.
    node->matrix(3, 2) = 50;
    EXPECT_EQ(OccluderClassifyNode(floor, node), 0u);
    EXPECT_FLOAT_EQ(node->fade, 1.0f);
    EXPECT_FALSE(node->state & kNodeSoftFade);
    // Switching softness off and on again changes the flag without a width being given anew.
    OccluderSoftOff(floor);
    EXPECT_FALSE(floor->flags & kOccluderSoft);
    OccluderSoftOn(floor);
    EXPECT_TRUE(floor->flags & kOccluderSoft);
}

TEST_F(OccluderTest, RemovingOneOfAPairCollapsesTheGroup) {
    const float plane[4] = {0, 0, 1, 0};
    const double point[3] = {0, 0, 0};
    OccluderElement *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &a), kStatusOk);
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &b), kStatusOk);
    ASSERT_EQ(OccluderNewPair(a, b, 0, &root_), kStatusOk);
    EXPECT_EQ(root_->childCount, 2);
    EXPECT_EQ(root_->linkedCount, 2);
    // A group with a single child left has no purpose, so b takes its place and is returned as the
    // new root, free of owner and child flag. Callers must use the returned pointer from then on.
    // The removed a is cut loose but not destroyed, so the test still owns it.
    OccluderElement* after = OccluderRemove(root_, a);
    EXPECT_EQ(after, b);
    EXPECT_EQ(b->owner, nullptr);
    EXPECT_FALSE(b->flags & kOccluderChild);
    root_ = b;
    OccluderDestroy(a);

    // As alternatives, below another group.
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &a), kStatusOk);
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &c), kStatusOk);
    OccluderElement* pair = nullptr;
    // The last 1 asks for alternatives, which are chained behind the pair through next, where 0
    // made them children.
    ASSERT_EQ(OccluderNewPair(a, c, 1, &pair), kStatusOk);
    EXPECT_EQ(pair->next, a);
    EXPECT_EQ(a->next, c);
    ASSERT_EQ(OccluderAddChild(root_, pair), kStatusOk);
    // The pair collapses as above, but below another group: a moves up into the pair's place among
    // the children. It must lose its alternative flag and next link and gain the owner, or the
    // tree would treat it as part of a union.
    EXPECT_EQ(OccluderRemove(root_, c), root_);
    EXPECT_EQ(root_->children[0], a);
    EXPECT_EQ(a->owner, root_);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->flags & (kOccluderChild | kOccluderAlternative), kOccluderChild);
    OccluderDestroy(c);
    // Removing the root leaves no tree, hence null. The element itself lives on and is destroyed
    // by the fixture.
    EXPECT_EQ(OccluderRemove(root_, root_), nullptr);
}

TEST_F(OccluderTest, AlternativeRunsStayTogether) {
    const float plane[4] = {0, 0, 1, 0};
    const double point[3] = {0, 0, 0};
    OccluderElement *x = nullptr, *y = nullptr, *z = nullptr;
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &root_), kStatusOk);
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &x), kStatusOk);
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &y), kStatusOk);
    ASSERT_EQ(OccluderNewPlane(plane, point, 1, &z), kStatusOk);
    // Linking y to x makes y part of x's run, so z, linked to the root afterwards, goes behind y
    // and not between x and y.
    OccluderLinkAlternative(root_, x);
    OccluderLinkAlternative(x, y);
    OccluderLinkAlternative(root_, z);  // after x's run
    EXPECT_EQ(root_->next, x);
    EXPECT_EQ(x->next, y);
    EXPECT_EQ(y->next, z);
    EXPECT_EQ(OccluderRunEnd(x), y);
    EXPECT_EQ(OccluderRunEnd(root_), z);
    // Numbering starts at 5 and gives the four elements 5 to 8; the return value is the next free
    // index, so several trees can be numbered in a row.
    EXPECT_EQ(OccluderUpdate(root_, eye_, 5), 9);
    EXPECT_EQ(z->index, 8);
    // Destroying x keeps z linked to the root.
    OccluderElement* before = root_;
    // The root's next becomes z and not y, so y leaves together with x, whose run it belongs to.
    OccluderRemove(root_, x);
    EXPECT_EQ(before->next, z);
    OccluderDestroy(x);
}

TEST_F(OccluderTest, CapPlaneClosesTheVolume) {
    OccluderElement* capped = Square(0.5f, kOutlineClosed | kOutlineCapOutside);
    EXPECT_EQ(capped->flags & kOccluderGeometry, 0u);
    // With a cap the root is no longer an edge itself but a plain group of two parts, and a node
    // must be inside both to be hidden.
    EXPECT_EQ(capped->childCount, 2);
    OccluderUpdate(capped, origin_, 0);
    EXPECT_TRUE(capped->flags & kOccluderPureGroup);
    EXPECT_EQ(OccluderClassifyNode(capped, Node(0, 100, 0, 5)), 3u);
    // In front of the outline (between the eye and its plane): not hidden.
    EXPECT_EQ(OccluderClassifyNode(capped, Node(0, 0.5f, 0, 0.01f)), 0u);
}

// The vertices are relative to the eye: -20 is 10 below the floor and 5 is 15 above it. A page
// code of 0 settles the fan without looking at the vertices, so 0 comes back even though they are
// below the plane. Once the page is marked partly inside, the vertices decide: 3 for a fan wholly
// below and 1 when one vertex is above.
TEST_F(OccluderTest, FanRefinesOnlyWherePagePartlyInside) {
    OccluderElement* floor = Floor();
    OccluderUpdate(floor, eye_, 0);
    ClipVertex v[3] = {};
    TerrainCellFan fan{};
    fan.count = 3;
    for (int k = 0; k < 3; ++k) {
        fan.vertices[k] = &v[k];
        v[k].fog = 1.0f;
        v[k].z = -20.0f;
    }
    ClassResultSet page{};
    EXPECT_EQ(OccluderClassifyFan(floor, &page, &fan), 0u);  // the page was outside
    ResultSetRecord(&page, 0, 1);
    EXPECT_EQ(OccluderClassifyFan(floor, &page, &fan), 3u);
    v[2].z = 5.0f;
    EXPECT_EQ(OccluderClassifyFan(floor, &page, &fan), 1u);
    // Soft planes visit every vertex and set its fog.
    OccluderSetSoftWidth(floor, 1.0f);
    OccluderUpdate(floor, eye_, 0);
    EXPECT_EQ(OccluderClassifyFan(floor, &page, &fan), 1u);
    // Well below the plane the fog drops from 1 to 0.
    EXPECT_FLOAT_EQ(v[0].fog, 0.0f);
    EXPECT_TRUE(fan.flags & kClipFogged);
    v[2].z = -9.5f;
    // Reset because the calls write their result into the vertex. At -9.5 it stands 0.5 above the
    // floor, half of the soft width of 1, which gives a fog of 0.5.
    v[2].fog = 1.0f;
    OccluderClassifyFan(floor, &page, &fan);
    EXPECT_FLOAT_EQ(v[2].fog, 0.5f);
}

// The eye at 3000.25 is three periods of 1000 from the outline, which moves by exactly 3000 and
// does not take on the extra 0.25. Its first point goes from -0.5 to 2999.5. The reference
// distance stays 1, since a move along x does not shift the plane y = 1, and the children have to
// move along or the pyramid would come apart.
TEST_F(OccluderTest, WrapMovesByWholePeriods) {
    OccluderElement* square = Square(0.5f);
    const double eye[3] = {1000.0 * 3 + 0.25, 0, 0};
    const float view[3] = {0, 1, 0};
    const float periods[2] = {1000.0f, 1000.0f};
    OccluderWrap(square, eye, view, periods);
    EXPECT_DOUBLE_EQ(square->centre[0], 3000.0);
    EXPECT_DOUBLE_EQ(square->p1[0], 2999.5);
    EXPECT_FLOAT_EQ(square->reference[3], 1.0f);
    for (int32_t i = 0; i < square->childCount; ++i) EXPECT_DOUBLE_EQ(square->children[i]->centre[0], 3000.0);
}

TEST_F(OccluderTest, AnOutlineStopsShortOfTheResultSetsSlots) {
    // A circle of 300 points: every turn convex, one edge each.
    const float reference[4] = {0, 1, 0, 1};
    std::vector<double> points;
    for (int i = 0; i < 300; ++i) {
        // The negative angle makes the points run clockwise, so that the turns count as convex.
        double a = -2.0 * M_PI * i / 300.0;
        points.insert(points.end(), {std::cos(a), 1.0, std::sin(a)});
    }
    // Too many edges give kStatusNoMemory, yet the part built so far is handed back and has to be
    // destroyed by the caller. Going on would create elements whose codes have no slot in a result
    // set.
    EXPECT_EQ(OccluderCreateOutline(reference, 300, points.data(), kOutlineClosed | kOutlineCapOutside, &root_),
              kStatusNoMemory);
    ASSERT_NE(root_, nullptr);
    int n = CountElements(root_);
    EXPECT_LE(n, kOccluderMaxElements);
    EXPECT_GT(n, 250);
    // The update numbers as many elements as the count finds, so the shortened tree is still
    // properly linked.
    EXPECT_EQ(OccluderUpdate(root_, origin_, 0), n);
}

}  // namespace
