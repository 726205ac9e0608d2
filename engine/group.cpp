// Group nodes and their tree of splitting planes.
#include "engine/group.h"

#include <cmath>

#include "engine/alloc.h"
#include "engine/node.h"

namespace {

// Returning a reference lets Insert and HangPlane store the first tree node straight into the
// group.
GroupTreeNode*& RootOf(SceneNode* group) { return reinterpret_cast<GroupTreeNode*&>(group->typeData); }

// Only the sign of the result is used: normals are not brought to unit length, so this is not a
// distance.
float Side(const GroupTreeNode* t, const float* p) {
    return t->normal[0] * p[0] + t->normal[1] * p[1] + t->normal[2] * p[2] + t->d;
}

// Files child n by point p below the link; false when a tree node could
// not be made (the child is then left out of the tree).
bool Insert(GroupTreeNode** link, SceneNode* n, const float* p) {
    for (;;) {
        GroupTreeNode* t = *link;
        if (!t) {
            t = EngineNewRecord<GroupTreeNode>();
            if (!t) return false;
            t->leaf = n;
            *link = t;
            return true;
        }
        float s = Side(t, p);
        if (s > 0.0f) {
            link = &t->front;
        } else if (s < 0.0f) {
            link = &t->back;
        } else if (!t->leaf) {
            t->leaf = n;
            return true;
        } else {
            // A plane between the two at the ratio of their radii, the one
            // already here on its front side; two radii of 0 split halfway.
            SceneNode* m = t->leaf;
            float sum = m->radius + n->radius;
            // Example: m at x = 10 with radius 1 and n at x = 0 with radius 3 give w = 0.75,
            // normal x = 7.5, a plane through x = 7.5 and d = -56.25. Then m scores 18.75, in
            // front, and n scores -56.25, behind.
            float w = sum != 0.0f ? n->radius / sum : 0.5f;
            float from[3];
            for (int i = 0; i < 3; ++i) {
                t->normal[i] = w * float(m->position[i] - n->position[i]);
                from[i] = float(n->position[i]) + t->normal[i];
            }
            t->d = -(t->normal[0] * from[0] + t->normal[1] * from[1] + t->normal[2] * from[2]);
            t->leaf = nullptr;
            float mp[3] = {float(m->position[0]), float(m->position[1]), float(m->position[2])};
            if (!Insert(&t->front, m, mp)) {
                t->leaf = m;  // keep the child already filed
                return false;
            }
            // n goes behind without a test, which also separates two children at the same
            // position, where the new plane is all zero.
            link = &t->back;
        }
    }
}

// Hangs a copy of the plane at every empty link, so each region of the tree is cut: a tree of 3
// nodes has 4 empty links and gets 4 copies. Children already filed keep their places.
void HangPlane(GroupTreeNode** link, const float* normal, float d, bool* failed) {
    if (!*link) {
        auto* t = EngineNewRecord<GroupTreeNode>();
        if (!t) {
            *failed = true;
            return;
        }
        for (int i = 0; i < 3; ++i) t->normal[i] = normal[i];
        t->d = d;
        *link = t;
        return;
    }
    HangPlane(&(*link)->front, normal, d, failed);
    HangPlane(&(*link)->back, normal, d, failed);
}

using Corners = const float (*)[3];

// Null for a group that is still empty. A nested group's corners are the ones GroupUpdateBounds
// last stored in its root, so inner groups need updating before outer ones.
Corners CornersOf(const SceneNode* n) {
    if (!n->typeData) return nullptr;
    if (n->type == kNodeGroup) return static_cast<const GroupTreeNode*>(n->typeData)->corners;
    if (n->type & (kNodeGeometry | kNodeGeometryFree)) return static_cast<const GeometryNodeData*>(n->typeData)->corners;
    return nullptr;
}

void Accumulate(const SceneNode* group, const GroupTreeNode* t, float* box, double* q) {
    for (; t; t = t->back) {
        Accumulate(group, t->front, box, q);
        const SceneNode* n = t->leaf;
        if (!n) continue;
        if (Corners corners = CornersOf(n)) {
            const float* m = group->matrix.m;
            for (int k = 0; k < 8; ++k) {
                const float* c = corners[k];
                for (int i = 0; i < 3; ++i) {
                    float v = c[0] * m[i] + c[1] * m[4 + i] + c[2] * m[8 + i] + m[12 + i];
                    box[i] = std::fmin(box[i], v);
                    box[i + 3] = std::fmax(box[i + 3], v);
                }
            }
        }
        // q gathers squares so that one root at the end is enough: a child at distance 3 with
        // reach 4 gives 25, hence 5.
        double r = double(n->position[0]) * n->position[0] + double(n->position[1]) * n->position[1] +
                   double(n->position[2]) * n->position[2] + double(n->reach) * n->reach;
        *q = std::fmax(*q, r);
    }
}

}  // namespace

EngineStatus NodeAddChild(SceneNode* group, SceneNode* child, const double* point) {
    float p[3] = {float(point[0]), float(point[1]), float(point[2])};
    Insert(&RootOf(group), child, p);
    NodeSetFlags(child, group->options);
    return RootOf(group) ? kStatusOk : kStatusNoMemory;
}

EngineStatus NodeAddSplitPlane(SceneNode* group, const float* normal, const double* point) {
    // d is chosen so that the given point lies on the plane: normal (0, 0, 1) through z = 5 gives
    // d = -5, and a point at z = 7 scores 2, in front.
    float d = -float(normal[0] * point[0] + normal[1] * point[1] + normal[2] * point[2]);
    bool failed = false;
    HangPlane(&RootOf(group), normal, d, &failed);
    return RootOf(group) ? kStatusOk : kStatusNoMemory;
}

EngineStatus GroupTreeForEach(GroupTreeNode* tree, void* user, GroupVisitFn function) {
    // The back link is read after the calls, so the visitor must not free tree nodes.
    for (; tree; tree = tree->back) {
        if (tree->leaf) {
            if (EngineStatus status = function(tree->leaf, user)) return status;
        }
        if (EngineStatus status = GroupTreeForEach(tree->front, user, function)) return status;
    }
    return kStatusOk;
}

GroupTreeNode* GroupTreeFree(GroupTreeNode* tree) {
    while (tree) {
        GroupTreeFree(tree->front);
        GroupTreeNode* back = tree->back;
        EngineFree(tree);
        tree = back;
    }
    return nullptr;
}

// Uses the children's stored corners, positions and reaches, so the children must be up to date
// first. An empty group shrinks to a point at its own position.
EngineStatus GroupUpdateBounds(SceneNode* group) {
    GroupTreeNode* root = RootOf(group);
    if (!root) {
        for (int i = 0; i < 3; ++i) group->worldBox[i] = group->worldBox[i + 3] = float(group->position[i]);
        group->radius = group->reach = 0.0f;
        group->state |= kNodeBoxCurrent;
        return kStatusOk;
    }
    // The box starts inside out, so the first corner sets both ends on each axis.
    float box[6] = {1e33f, 1e33f, 1e33f, -1e33f, -1e33f, -1e33f};
    double q = 0.0;
    Accumulate(group, root, box, &q);
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 3; ++i) root->corners[k][i] = (k >> i) & 1 ? box[i + 3] : box[i];
    }
    for (int i = 0; i < 6; ++i) group->worldBox[i] = box[i];
    group->state |= kNodeBoxCurrent;
    group->radius = group->reach = float(std::sqrt(q));
    return kStatusOk;
}
