/*
 * Checks group nodes, which sort their children into a tree of splitting planes, and the bounds,
 * flags and walks that run through that tree. A child needs its position and radius before it is
 * added, because the plane between two children is worked out from both. The group does not own
 * its children: the tests destroy them separately, after the group. The last test runs under a
 * counting allocator to follow the tree's memory through refused allocations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/group.h"
#include "engine/node.h"
#include "tests/engine/failalloc.h"

namespace {

using enginetest::FailingAllocator;

// The radius is set by hand, as the children here have no geometry to derive it from, and the
// split planes depend on it.
SceneNode* Child(double x, double y, double z, float radius) {
    SceneNode* node = nullptr;
    EXPECT_EQ(NodeCreate(kNodeGeometry, &node), kStatusOk);
    double p[3] = {x, y, z};
    NodeSetPosition(node, p);
    node->radius = node->reach = radius;
    return node;
}

// The root is the group's own data, so the pointer is good only while the group lives.
GroupTreeNode* Root(SceneNode* group) { return static_cast<GroupTreeNode*>(group->typeData); }

class Groups : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NodeCreate(kNodeGroup, &group_), kStatusOk); }
    void TearDown() override {
        NodeDestroy(group_);
        for (SceneNode* n : children_) NodeDestroy(n);
    }
    // The point decides where in the tree the child is sorted and may differ from the child's
    // position; without one, the position is used.
    SceneNode* Add(double x, double y, double z, float radius, const double* point = nullptr) {
        SceneNode* child = Child(x, y, z, radius);
        children_.push_back(child);
        const double own[3] = {x, y, z};
        EXPECT_EQ(NodeAddChild(group_, child, point ? point : own), kStatusOk);
        return child;
    }
    SceneNode* group_ = nullptr;
    std::vector<SceneNode*> children_;
};

TEST_F(Groups, AnEmptyGroupIsThePointAtItsPosition) {
    double p[3] = {5.0, -6.0, 7.0};
    NodeSetPosition(group_, p);
    // A stale value, so that the zeros checked below show that the update resets it.
    group_->radius = 3.0f;
    ASSERT_EQ(NodeUpdateBounds(group_), kStatusOk);
    float box[6];
    ASSERT_EQ(NodeGetBounds(group_, box), kStatusOk);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(box[i], float(p[i]));
        EXPECT_EQ(box[i + 3], float(p[i]));
    }
    EXPECT_EQ(group_->radius, 0.0f);
    EXPECT_EQ(group_->reach, 0.0f);
}

TEST_F(Groups, ASecondChildSplitsAtTheRatioOfTheRadiiAndAThirdAtItsPointGoesBack) {
    SceneNode* a = Add(0, 0, 0, 1.0f);
    SceneNode* b = Add(4, 0, 0, 3.0f);
    GroupTreeNode* root = Root(group_);
    // w = 3 / 4: the plane passes x = 1 with the first child in front.
    EXPECT_FLOAT_EQ(root->normal[0], -3.0f);
    EXPECT_FLOAT_EQ(root->d, 3.0f);
    EXPECT_EQ(root->leaf, nullptr);
    ASSERT_TRUE(root->front && root->back);
    EXPECT_EQ(root->front->leaf, a);
    EXPECT_EQ(root->back->leaf, b);
    const double at[3] = {4, 0, 0};
    SceneNode* c = Add(4, 0, 0, 1.0f, at);
    // The third child went behind the root plane and met b there. That leaf became a split, with
    // the old child in front and the new one behind.
    GroupTreeNode* split = root->back;
    EXPECT_EQ(split->leaf, nullptr);
    ASSERT_TRUE(split->front && split->back);
    EXPECT_EQ(split->front->leaf, b);
    EXPECT_EQ(split->back->leaf, c);
}

TEST_F(Groups, EqualPositionsGiveAnAllZeroPlaneThatTakesTheNextPointAsLeaf) {
    Add(1, 1, 1, 1.0f);
    Add(1, 1, 1, 1.0f);
    GroupTreeNode* root = Root(group_);
    EXPECT_EQ(root->normal[0], 0.0f);
    EXPECT_EQ(root->normal[1], 0.0f);
    EXPECT_EQ(root->normal[2], 0.0f);
    EXPECT_EQ(root->d, 0.0f);
    // A plane of zeros gives 0 for any point, neither in front nor behind, so the child stays at
    // the root itself.
    SceneNode* third = Add(50, -20, 3, 1.0f);
    EXPECT_EQ(root->leaf, third);
}

TEST_F(Groups, TwoChildrenOfRadiusZeroSplitHalfway) {
    Add(0, 0, 0, 0.0f);
    Add(2, 0, 0, 0.0f);
    GroupTreeNode* root = Root(group_);
    // The ratio of the radii would be 0 / 0 here, so one half is used: (0 - 2) / 2 = -1, which
    // puts the plane at x = 1.
    EXPECT_FLOAT_EQ(root->normal[0], -1.0f);
    EXPECT_FLOAT_EQ(root->d, 1.0f);
    EXPECT_TRUE(std::isfinite(root->normal[0]));
}

TEST_F(Groups, FlagsReachGrandchildren) {
    SceneNode* inner = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGroup, &inner), kStatusOk);
    children_.push_back(inner);
    SceneNode* grandchild = Child(0, 0, 0, 1.0f);
    children_.push_back(grandchild);
    const double o[3] = {0, 0, 0};
    ASSERT_EQ(NodeAddChild(inner, grandchild, o), kStatusOk);
    ASSERT_EQ(NodeAddChild(group_, inner, o), kStatusOk);
    // Set after both groups are filled, so the flag has to travel down through the inner group's
    // tree.
    NodeSetFlags(group_, kNodeHidden);
    EXPECT_TRUE(grandchild->options & kNodeHidden);
    NodeClearFlags(group_, kNodeHidden);
    EXPECT_FALSE(grandchild->options & kNodeHidden);
}

TEST_F(Groups, TheWalkVisitsLeafFrontBackAndStopsAtTheFirstStatus) {
    SceneNode* a = Add(0, 0, 0, 1.0f);
    SceneNode* b = Add(4, 0, 0, 3.0f);
    std::vector<SceneNode*> seen;
    auto visit = [](SceneNode* child, void* user) {
        static_cast<std::vector<SceneNode*>*>(user)->push_back(child);
        return kStatusOk;
    };
    EXPECT_EQ(GroupTreeForEach(Root(group_), &seen, visit), kStatusOk);
    EXPECT_EQ(seen, (std::vector<SceneNode*>{a, b}));
    // A status other than kStatusOk ends the walk and becomes its result.
    auto stop = [](SceneNode*, void*) { return kStatusUnsupported; };
    EXPECT_EQ(GroupTreeForEach(Root(group_), nullptr, stop), kStatusUnsupported);
}

TEST_F(Groups, BoundsOfRotatedChildrenAreTheHullOfTheirCornersThroughTheGroup) {
    SceneNode* a = Add(10, 0, 0, 2.0f);
    SceneNode* b = Add(-3, 5, 1, 1.0f);
    // The boxes reach h one way and h / 2 the other, so a mix-up of the low and high sides would
    // show: a spans 9 to 12 in x.
    auto box = [](SceneNode* n, float h) {
        auto* data = static_cast<GeometryNodeData*>(n->typeData);
        for (int k = 0; k < 8; ++k) {
            for (int i = 0; i < 3; ++i) data->corners[k][i] = float(n->position[i]) + ((k >> i) & 1 ? h : -h * 0.5f);
        }
    };
    box(a, 2.0f);
    box(b, 1.0f);
    NodeSetAngles(group_, 0.6f, 0.3f, -0.2f);
    double p[3] = {100, 200, 300};
    NodeSetPosition(group_, p);
    ASSERT_EQ(NodeUpdateTransform(group_), kStatusOk);
    // Forces the bounds to be computed again after the corners and the transform were changed.
    group_->state &= ~kNodeBoxCurrent;
    float got[6];
    ASSERT_EQ(NodeGetBounds(group_, got), kStatusOk);
    // An inside-out box, so that the first corner replaces all six values.
    float want[6] = {1e33f, 1e33f, 1e33f, -1e33f, -1e33f, -1e33f};
    const float* m = group_->matrix.m;
    for (SceneNode* n : {a, b}) {
        for (const auto& c : static_cast<GeometryNodeData*>(n->typeData)->corners) {
            for (int i = 0; i < 3; ++i) {
                // The corner is a row vector times the matrix, with the translation in elements 12
                // to 14.
                float v = c[0] * m[i] + c[1] * m[4 + i] + c[2] * m[8 + i] + m[12 + i];
                want[i] = std::min(want[i], v);
                want[i + 3] = std::max(want[i + 3], v);
            }
        }
    }
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    // The distance squared plus the radius squared is 100 + 4 for a and 35 + 1 for b, so a sets
    // the reach.
    EXPECT_FLOAT_EQ(group_->reach, std::sqrt(100.0f + 4.0f));
    // Corners follow the same bit order as the children's: 7 is the high end on every axis, 0 the
    // low end.
    EXPECT_EQ(Root(group_)->corners[7][0], got[3]);
    EXPECT_EQ(Root(group_)->corners[0][2], got[2]);
}

TEST(GroupMemory, TheTreeGoesWithTheGroupAndAnEmptyTreeAnswersOne) {
    // Created before the nodes, so that each of their blocks is taken and returned under the
    // counting table.
    FailingAllocator allocator;
    int baseline = allocator.live();
    SceneNode* group = nullptr;
    ASSERT_EQ(NodeCreate(kNodeGroup, &group), kStatusOk);
    SceneNode* child = Child(1, 2, 3, 1.0f);
    const double o[3] = {1, 2, 3};
    allocator.RefuseFromNow(0);
    EXPECT_EQ(NodeAddChild(group, child, o), kStatusNoMemory);
    const float n[3] = {1, 0, 0};
    // A refusal is used up by one allocation, so it has to be asked for again.
    allocator.RefuseFromNow(0);
    EXPECT_EQ(NodeAddSplitPlane(group, n, o), kStatusNoMemory);
    allocator.RefuseFromNow(-1);
    EXPECT_EQ(NodeAddSplitPlane(group, n, o), kStatusOk);
    EXPECT_EQ(NodeAddChild(group, child, o), kStatusOk);
    // The child's point lies on the plane just added, which makes it the leaf of the root and
    // needs no further split.
    EXPECT_EQ(Root(group)->leaf, child);
    NodeDestroy(group);
    NodeDestroy(child);
    EXPECT_EQ(allocator.live(), baseline);
}

}  // namespace
