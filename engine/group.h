// Group nodes: children kept in a tree of splitting planes, filed as they
// are added, so that they can be drawn far to near from any eye. The tree
// owns its tree nodes, never the children.
#pragma once

#include "engine/status.h"

struct SceneNode;

struct GroupTreeNode {
    float corners[8][3];  // the root only: the group's box, corner k maximum x for bit 0, y bit 1, z bit 2
    // A point p is in front when normal . p + d > 0; a leaf's tree node has
    // an all-zero plane, so every point lies on it.
    float normal[3];
    float d;
    GroupTreeNode* front;
    SceneNode* leaf;  // not owned
    GroupTreeNode* back;
};

using GroupVisitFn = EngineStatus (*)(SceneNode* child, void* user);


// 1 when the tree is still empty afterwards (no memory), else 0.
EngineStatus NodeAddChild(SceneNode* group, SceneNode* child, const double* point);
EngineStatus NodeAddSplitPlane(SceneNode* group, const float* normal, const double* point);
// Every child, leaf first, then the front and the back subtree; the first
// non-zero status ends the walk.
EngineStatus GroupTreeForEach(GroupTreeNode* tree, void* user, GroupVisitFn function);
// Frees the tree and returns null for the caller to store.
GroupTreeNode* GroupTreeFree(GroupTreeNode* tree);
// The box, corners, radius and reach from the children carried through the
// group's matrix.
EngineStatus GroupUpdateBounds(SceneNode* group);
