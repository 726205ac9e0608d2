// Scene nodes: creation and destruction, orientation forms, transform,
// offset and reach, bounds, option bits with the scene's lists, and the
// node's program values.
#include "engine/node.h"

#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/group.h"
#include "engine/model.h"
#include "engine/nodemodel.h"
#include "engine/rcontext.h"
#include "engine/trail.h"
#include "engine/tscene.h"

namespace {

// Two unit vectors whose dot product reaches this size are within about one degree of the same
// line, too close for a stable cross product in the matrix builders.
constexpr float kParallel = 0.99985f;

// A bit test on the type: a camera is 0 and a light is 8, so neither can match. Groups do match,
// which NodeGetBounds relies on.
bool IsGeometryKind(uint32_t type) { return (type & (kNodeGeometry | kNodeGeometryFree | kNodeGroup)) != 0; }

// The geometry data of a node, or the status a geometry operation answers.
EngineStatus GeometryOf(const SceneNode* node, GeometryNodeData** data) {
    // Groups pass the kind test but their type data is a tree root, so they must be turned away
    // before the cast below.
    if (!IsGeometryKind(node->type) || node->type == kNodeGroup) return kStatusWrongNodeKind;
    if (!node->typeData) return kStatusNoPartTable;
    *data = static_cast<GeometryNodeData*>(node->typeData);
    return kStatusOk;
}

// The matrix lies row after row, four floats each, so row 1 starts at m[4] and the translation,
// row 3, at m[12].
float* Row(SceneNode* node, int row) { return &node->matrix.m[4 * row]; }
const float* Row(const SceneNode* node, int row) { return &node->matrix.m[4 * row]; }

void Copy3(float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); }

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The three results are held in locals first, so out may be the same array as a or b.
void Cross(float* out, const float* a, const float* b) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

float Length(const float* v) { return std::sqrt(Dot(v, v)); }

void SetAxes(SceneNode* node, const float* x, const float* y, const float* z) {
    Copy3(Row(node, 0), x);
    Copy3(Row(node, 1), y);
    Copy3(Row(node, 2), z);
}

// Clears all the pending bits before setting the new one, so the form set last is the one
// NodeUpdateTransform builds from.
void SetPendingForm(SceneNode* node, uint32_t form) { node->state = (node->state & ~kNodeFormsPending) | form; }

void InitCamera(CameraData* camera) {
    camera->viewAngle = 40.0f;
    camera->aspect = 1.0f;
    camera->nearDistance = 0.001f;
    camera->farDistance = 1.0f;
    camera->nominalFar = 1.0f;
    camera->windowX1 = camera->windowY1 = 1.0f;
    camera->windowX0 = camera->windowY0 = -1.0f;
}

void FreeSceneLightTable(TerrainScene* scene) {
    // The pointer is cleared with the table, so the scene does not go on holding a freed address.
    EngineFree(scene->perNormalLight);
    scene->perNormalLight = nullptr;
}

// Keeps the scene's collision and query lists in step with a change of the
// option word.
void FollowOptions(SceneNode* node, uint32_t before) {
    // Without a scene there is no list to join or leave; the option word has already changed and
    // stands alone.
    if (!node->scene) return;
    uint32_t after = node->options;
    if ((after & kNodeNoCollision) && !(before & kNodeNoCollision)) NodeUnlinkCollisionList(node);
    if (!(after & kNodeNoCollision) && (before & kNodeNoCollision)) NodeLinkCollisionList(node);
    constexpr uint32_t kOutOfQueries = kNodeNoRays | kNodeNoCones;
    // A node leaves the query list only when both bits are set. Going from 0 to 0x8 changes
    // nothing here, because cones still need the node; going on from 0x8 to 0x18 unlinks it, and
    // clearing either bit links it again.
    if ((before ^ after) & kOutOfQueries) {
        bool wasOut = (before & kOutOfQueries) == kOutOfQueries;
        bool isOut = (after & kOutOfQueries) == kOutOfQueries;
        if (wasOut && !isOut) NodeLinkQueryList(node);
        if (!wasOut && isOut) NodeUnlinkQueryList(node);
    }
}

// A group passes option changes on to every child, grandchildren included.
template <class Change>
EngineStatus ChangeOptions(SceneNode* node, Change change) {
    // The old word is kept because FollowOptions acts only on bits that changed, and reads the new
    // word from the node itself.
    uint32_t before = node->options;
    node->options = change(before);
    FollowOptions(node, before);
    if (node->type == kNodeGroup && node->typeData) {
        // The change is applied to each child's own word, so a toggle flips children separately
        // and does not make them agree. A child that is itself a group recurses through this same
        // function. The walk's own result is dropped.
        GroupTreeForEach(static_cast<GroupTreeNode*>(node->typeData), &change,
                         [](SceneNode* child, void* user) { return ChangeOptions(child, *static_cast<Change*>(user)); });
    }
    return kStatusOk;
}

}  // namespace

void EngineNormalise(float* v) {
    // The sum is taken in doubles, so squaring large float components cannot overflow. For (3, 0,
    // 4) it is 25, the scale 0.2 and the result (0.6, 0, 0.8).
    double q = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
    // The test against zero also turns away a NaN sum, since every comparison with NaN is false.
    if (q > 0.0 && (q < 0.9999 || q > 1.0001)) {
        float s = float(1.0 / std::sqrt(q));
        v[0] *= s, v[1] *= s, v[2] *= s;
    }
}

EngineStatus ResultSetCreate(ClassResultSet** out) {
    *out = EngineNewRecord<ClassResultSet>();
    return *out ? kStatusOk : kStatusNoMemory;
}

EngineStatus ResultSetClear(ClassResultSet* set) {
    std::memset(set, 0, sizeof *set);
    return kStatusOk;
}

EngineStatus ResultSetFree(ClassResultSet* set) {
    EngineFree(set);
    return kStatusOk;
}

// The link member chooses the list, so one node can be on several lists at once. The node must not
// already be on this one: its old neighbours would keep pointing at it. The NodeLink functions
// below check that first.
void NodeListPush(SceneNode** head, SceneNode* node, NodeLink SceneNode::*link) {
    NodeLink& own = node->*link;
    own.next = *head;
    own.back = head;
    // The former first node was reached from the head and is now reached from this node's next
    // pointer, so its back address has to move.
    if (own.next) (own.next->*link).back = &own.next;
    *head = node;
}

void NodeListRemove(SceneNode* node, NodeLink SceneNode::*link) {
    NodeLink& own = node->*link;
    // A null back address is the mark of a node on no list, which makes a second removal harmless.
    if (!own.back) return;
    *own.back = own.next;
    // Writing through back works alike for the first node and for one further down, so the list
    // head need not be passed in. The follower then takes over the address that used to point at
    // this node.
    if (own.next) (own.next->*link).back = own.back;
    // Clearing the link restores the mark that the link functions test before they push the node
    // again.
    own.next = nullptr;
    own.back = nullptr;
}

void NodeLinkCollisionList(SceneNode* node) {
    // Only the scene and present membership are checked here, not kNodeNoCollision; whether the
    // node belongs on the list is the caller's decision.
    if (node->scene && !node->collisionLink.back)
        NodeListPush(&node->scene->collisionList, node, &SceneNode::collisionLink);
}

void NodeUnlinkCollisionList(SceneNode* node) { NodeListRemove(node, &SceneNode::collisionLink); }

void NodeLinkQueryList(SceneNode* node) {
    if (node->scene && !node->queryLink.back) NodeListPush(&node->scene->queryList, node, &SceneNode::queryLink);
}

void NodeUnlinkQueryList(SceneNode* node) { NodeListRemove(node, &SceneNode::queryLink); }

EngineStatus NodeCreate(uint32_t type, SceneNode** out) {
    *out = nullptr;
    auto* node = EngineNewRecord<SceneNode>();
    if (!node) return kStatusNoMemory;
    // With the angle form pending, the NodeUpdateTransform call at the end builds the first matrix
    // from the angles.
    node->state = kNodeAnglesPending;
    node->type = type;
    node->collisionMask = 1;
    node->drawPriority = 1.0f;
    node->lodFactor = 1.0f;
    // Type data is made only once the result set exists, so a failure at either step leaves little
    // to undo.
    EngineStatus status = ResultSetCreate(&node->resultSet);
    if (status == kStatusOk) {
        switch (type) {
        case kNodeCamera:
            if (auto* camera = EngineNewRecord<CameraData>()) {
                InitCamera(camera);
                node->typeData = camera;
                node->options |= kNodeFixedPosition;
            } else {
                status = kStatusNoMemory;
            }
            break;
        case kNodeGeometry:
        case kNodeGeometryFree:
            node->typeData = EngineNewRecord<GeometryNodeData>();
            if (!node->typeData) status = kStatusNoMemory;
            break;
        case kNodeLight:
            if (auto* light = EngineNewRecord<LightData>()) {
                light->kind = kLightDirectional;
                light->intensity = 1.0f;
                node->typeData = light;
            } else {
                status = kStatusNoMemory;
            }
            break;
        default:  // groups start empty; other types have no type data
            break;
        }
    }
    // Whichever allocation failed, no type data was obtained, so the result set and the node are
    // all there is to give back.
    if (status != kStatusOk) {
        ResultSetFree(node->resultSet);
        EngineFree(node);
        return status;
    }
    // A new node thus has its matrix before the program sets any orientation. The output pointer
    // is written only after this, and stays null on failure.
    NodeUpdateTransform(node);
    *out = node;
    return kStatusOk;
}

EngineStatus NodeRelease(SceneNode* node) {
    // Cameras, and nodes in no scene, are destroyed at once; the pointer is dead when this
    // returns. Other nodes stay allocated for now.
    if (node->type == kNodeCamera || !node->scene) return NodeDestroy(node);
    // It stays on its lists, out of sight and out of the queries, until the
    // scene's placement pass or the scene's end frees it.
    node->options |= kNodeReleased;
    return kStatusOk;
}

EngineStatus NodeDetach(SceneNode* node) {
    if (!node->scene) return kStatusOk;
    // Removal works through the link addresses alone, while linking needs a scene. Once the scene
    // pointer is cleared below, later option changes cannot put the node back on a list.
    NodeListRemove(node, &SceneNode::sceneLink);
    NodeUnlinkCollisionList(node);
    NodeUnlinkQueryList(node);
    node->scene = nullptr;
    return kStatusOk;
}

EngineStatus NodeDestroy(SceneNode* node) {
    // NodeDetach clears the node's scene, but a directional light still needs it further down to
    // drop the light tables.
    TerrainScene* scene = node->scene;
    // A trail outlives its owner: it fades out from an anchor in the scene.
    if (node->effect) ParticleSystemRelease(node->effect);
    NodeDetach(node);
    ResultSetFree(node->resultSet);
    node->resultSet = nullptr;
    // A context still holding the camera would take a later node at the same
    // address for it.
    if (node->type == kNodeCamera) RenderContextForgetCamera(node);
    // The node is already detached and without a result set; its memory and type data are left to
    // whoever owns the storage.
    if (node->options & kNodeStorageNotOwned) return kStatusOk;
    if (node->type == kNodeGroup) {
        // The children are not the group's: only the tree goes.
        node->typeData = GroupTreeFree(static_cast<GroupTreeNode*>(node->typeData));
    } else if (node->type == kNodeGeometry || node->type == kNodeGeometryFree) {
        // The material array and the model are not freed here, and hardpoint nodes outlive the
        // table that points at them.
        if (auto* data = static_cast<GeometryNodeData*>(node->typeData)) {
            EngineFree(data->partWork[0]);
            EngineFree(data->partWork[1]);
            EngineFree(data->partMatrices);
            EngineFree(data->hardpoints);
        }
    } else if (const LightData* light = NodeLightData(node); light && light->kind == kLightDirectional && scene) {
        // The per-normal table was made from this light, so it goes with it, also in the linked
        // scene when the layer flag is set.
        FreeSceneLightTable(scene);
        if ((scene->flags & kSceneHasLayer) && scene->linkedScene) FreeSceneLightTable(scene->linkedScene);
    }
    EngineFree(node->typeData);
    EngineFree(node);
    return kStatusOk;
}

EngineStatus NodeSetPosition(SceneNode* node, const double* position) {
    // Only the double position changes; the matrix translation follows at the next
    // NodeUpdateTransform.
    std::memcpy(node->position, position, sizeof node->position);
    return kStatusOk;
}

EngineStatus NodeGetPosition(const SceneNode* node, double* position) {
    std::memcpy(position, node->position, sizeof node->position);
    return kStatusOk;
}

EngineStatus NodeGetSavedPosition(const SceneNode* node, double* position) {
    std::memcpy(position, node->savedPosition, sizeof node->savedPosition);
    return kStatusOk;
}

EngineStatus NodeSetMotionVector(SceneNode* node, const float* motion) {
    Copy3(node->motion, motion);
    return kStatusOk;
}

EngineStatus NodeGetMotionVector(const SceneNode* node, float* motion) {
    Copy3(motion, node->motion);
    return kStatusOk;
}

EngineStatus NodeSetAngles(SceneNode* node, float a0, float a1, float a2) {
    node->angles[0] = a0, node->angles[1] = a1, node->angles[2] = a2;
    SetPendingForm(node, kNodeAnglesPending);
    return kStatusOk;
}

EngineStatus NodeGetAngles(SceneNode* node, float* angles) {
    // Angles are worked out from the matrix only when the stored ones do not match it, then kept
    // until another form replaces the axes.
    if (!(node->state & kNodeAnglesCurrent)) {
        const Matrix44& m = node->matrix;
        // With the order used by NodeMatrixFromAngles, element (0, 2) is minus the sine of a0. An
        // a0 of 30 degrees gives -0.5 there, so sy is 0.5 and cy about 0.866.
        float sy = -m(0, 2);
        // Rounding can push the sine slightly past 1, and the square root of a negative number
        // would be NaN. Since cy is never negative, a0 comes out between -90 and 90 degrees: a
        // matrix built with a0 at 120 reads back as 60, with a1 and a2 each turned by 180.
        float cy = sy * sy >= 1.0f ? 0.0f : std::sqrt(1.0f - sy * sy);
        float* a = node->angles;
        if (std::fabs(cy) > 0.00001f) {
            a[2] = std::atan2(m(0, 1) / cy, m(0, 0) / cy);
            a[1] = std::atan2(m(1, 2) / cy, m(2, 2) / cy);
        } else {
            // With a0 at plus or minus 90 degrees, a1 and a2 turn about the same line and only
            // their combination can be known. It is all given to a1, and a2 is set to zero.
            a[2] = 0.0f;
            a[1] = std::atan2(-m(2, 1), m(1, 1));
        }
        a[0] = std::atan2(sy, cy);
        node->state |= kNodeAnglesCurrent;
    }
    Copy3(angles, node->angles);
    return kStatusOk;
}

EngineStatus NodeSetDirection(SceneNode* node, const float* forward, const float* up) {
    // The vectors are stored as given; NodeMatrixFromForward normalises copies of them later. This
    // form keeps forward exactly and bends up to fit.
    Copy3(node->forward, forward);
    Copy3(node->up, up);
    SetPendingForm(node, kNodeForwardPending);
    return kStatusOk;
}

EngineStatus NodeSetUpAndDirection(SceneNode* node, const float* up, const float* forward) {
    // The same two fields as NodeSetDirection, but the pending bit makes up the exact one and
    // forward the one that gives way.
    Copy3(node->forward, forward);
    Copy3(node->up, up);
    SetPendingForm(node, kNodeUpPending);
    return kStatusOk;
}

EngineStatus NodeSetAxes(SceneNode* node, const float* x, const float* y, const float* z) {
    SetAxes(node, x, y, z);
    // The matrix is already final, so an older pending form must be dropped or the next update
    // would overwrite these axes. They are taken as given: NodeGetAngles and NodeWorldToLocal
    // expect them to be unit length and perpendicular.
    node->state &= ~(kNodeFormsPending | kNodeAnglesCurrent);
    return kStatusOk;
}

EngineStatus NodeGetViewDirection(const SceneNode* node, float* direction) {
    const float* z = Row(node, 2);
    direction[0] = -z[0], direction[1] = -z[1], direction[2] = -z[2];
    return kStatusOk;
}

EngineStatus NodeGetUpVector(const SceneNode* node, float* up) {
    Copy3(up, Row(node, 1));
    return kStatusOk;
}

EngineStatus NodeSetOffset(SceneNode* node, const float* offset) {
    // The old offset's share of the reach has to come off before the vector is overwritten. From a
    // reach of 10, an offset of (3, 0, 4) gives 15, and setting (0, 0, 0) afterwards gives 10
    // again.
    if (node->state & kNodePivotOffset) node->reach -= Length(node->pivotOffset);
    Copy3(node->pivotOffset, offset);
    if (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f) {
        node->state &= ~kNodePivotOffset;
    } else {
        node->reach += Length(offset);
        node->state |= kNodePivotOffset;
    }
    return kStatusOk;
}

EngineStatus NodeSetAuxVector(SceneNode* node, const float* v) {
    Copy3(node->aux, v);
    return kStatusOk;
}

EngineStatus NodeGetAuxVector(const SceneNode* node, float* v) {
    Copy3(v, node->aux);
    return kStatusOk;
}

EngineStatus NodeMatrixFromAngles(SceneNode* node) {
    // This also clears the translation, which NodeUpdateTransform writes after the axes are built.
    Matrix44Identity(&node->matrix);
    // a1 about x, then a0 about y, then a2 about z.
    const int order[3] = {1, 0, 2};
    for (int which : order) {
        float c = std::cos(node->angles[which]), s = std::sin(node->angles[which]);
        for (int row = 0; row < 3; ++row) {
            float* r = Row(node, row);
            // Each pass turns all three axis rows in place, so the old components are saved first.
            // With a0 alone at 90 degrees, row 2 goes from (0, 0, 1) to (1, 0, 0) and the node
            // looks along minus x.
            float x = r[0], y = r[1], z = r[2];
            if (which == 1) {
                r[1] = y * c - z * s, r[2] = y * s + z * c;
            } else if (which == 0) {
                r[0] = x * c + z * s, r[2] = z * c - x * s;
            } else {
                r[0] = x * c - y * s, r[1] = x * s + y * c;
            }
        }
    }
    // The stored angles are the very ones that made this matrix, so NodeGetAngles can return them
    // unchanged.
    node->state = (node->state & ~kNodeAnglesPending) | kNodeAnglesCurrent;
    return kStatusOk;
}

EngineStatus NodeMatrixFromForward(SceneNode* node) {
    float f[3], u[3], x[3], y[3];
    Copy3(f, node->forward);
    Copy3(u, node->up);
    EngineNormalise(f);
    EngineNormalise(u);
    // A forward and up on nearly the same line would give a cross product close to zero and a
    // meaningless x axis.
    if (std::fabs(Dot(f, u)) >= kParallel) {
        // Up along the view: keep the old up, or failing that the old view.
        if (std::fabs(Dot(f, Row(node, 1))) < kParallel) {
            Copy3(u, Row(node, 1));
        } else {
            // Here the requested forward, the requested up and the old up all share a line. The
            // old view is perpendicular to that line, so it replaces forward and the node does not
            // turn to the requested direction.
            NodeGetViewDirection(node, f);
        }
    }
    // Forward (0, -0.6, -0.8) with up (0, 1, 0) gives x = (1, 0, 0) and y = (0, 0.8, -0.6): the
    // view is kept and up is tilted. The cross product shrinks as the vectors near each other,
    // hence the normalisation of x; y comes from two perpendicular unit vectors and needs none.
    Cross(x, f, u);
    EngineNormalise(x);
    Cross(y, x, f);
    // Forward may have been replaced by the old view since it was first normalised.
    EngineNormalise(f);
    const float back[3] = {-f[0], -f[1], -f[2]};
    SetAxes(node, x, y, back);
    // The axes no longer come from the stored angles, so those must be worked out again when asked
    // for.
    node->state &= ~(kNodeForwardPending | kNodeAnglesCurrent);
    return kStatusOk;
}

EngineStatus NodeMatrixFromUp(SceneNode* node) {
    float f[3], u[3], x[3];
    Copy3(f, node->forward);
    Copy3(u, node->up);
    EngineNormalise(f);
    EngineNormalise(u);
    // The counterpart of the case in NodeMatrixFromForward, with up given preference: the old view
    // stands in for forward unless it too lies along up, and only then does the old up replace the
    // requested one.
    if (std::fabs(Dot(f, u)) >= kParallel) {
        if (std::fabs(Dot(u, Row(node, 2))) < kParallel) {
            NodeGetViewDirection(node, f);
        } else {
            Copy3(u, Row(node, 1));
        }
    }
    Cross(x, f, u);
    EngineNormalise(x);
    // Forward is rebuilt at right angles to up. The input (0, -0.6, -0.8) with up (0, 1, 0)
    // becomes a level view along (0, 0, -1).
    Cross(f, u, x);
    EngineNormalise(f);
    const float back[3] = {-f[0], -f[1], -f[2]};
    SetAxes(node, x, u, back);
    node->state &= ~(kNodeUpPending | kNodeAnglesCurrent);
    return kStatusOk;
}

EngineStatus NodeUpdateTransform(SceneNode* node) {
    // The setters leave at most one form pending, and its builder clears the bit. With none
    // pending the present axes are kept and only what depends on them is refreshed.
    if (node->state & kNodeAnglesPending) {
        NodeMatrixFromAngles(node);
    } else if (node->state & kNodeForwardPending) {
        NodeMatrixFromForward(node);
    } else if (node->state & kNodeUpPending) {
        NodeMatrixFromUp(node);
    }
    if (node->type == kNodeGeometry && (node->state & kNodeFrozen)) return kStatusTransformFixed;
    const LightData* light = NodeLightData(node);
    if (light && light->kind == kLightDirectional) {
        const float* z = Row(node, 2);
        // The light vector is the view direction scaled by intensity: with row 2 at (0, 1, 0) and
        // intensity 0.5 it is (0, -0.5, 0). It overwrites the forward field, so that field no
        // longer holds the direction the program set. A directional light's position does not
        // enter its matrix.
        for (int i = 0; i < 3; ++i) node->forward[i] = -(z[i] * light->intensity);
        // A table that cannot be made leaves the terrain unlit until the
        // next update; the transform itself stands.
        if (node->scene) LightUpdateShadeTable(node->scene, node);
    } else {
        // The pivot offset is not included; NodeApplyOffsetToTranslation adds it separately.
        float* t = Row(node, 3);
        for (int i = 0; i < 3; ++i) t[i] = float(node->position[i]);
    }
    return NodeUpdateBounds(node);
}

EngineStatus NodeUpdateBounds(SceneNode* node) {
    if (node->type == kNodeGroup) return GroupUpdateBounds(node);
    // A triangle-list node's type data is its list; its builder keeps its box.
    if ((node->type == kNodeGeometry || node->type == kNodeGeometryFree) && node->typeData &&
        !(node->options & kNodeTriangleList))
        NodeUpdateModelCorners(node);
    return kStatusOk;
}

EngineStatus NodeWorldToLocal(const SceneNode* node, const double* point, float* out) {
    float d[3];
    // The subtraction is done in doubles and only the small difference becomes a float. Between
    // 10000000.25 and 10000000.75 the 0.5 survives, where floats of that size step by whole units.
    for (int i = 0; i < 3; ++i) d[i] = float(point[i] - node->position[i]);
    // Dotting with each axis undoes the rotation, which holds only for perpendicular unit axes.
    // The result is relative to the position, without the pivot offset.
    for (int row = 0; row < 3; ++row) out[row] = Dot(d, Row(node, row));
    return kStatusOk;
}

EngineStatus NodeApplyOffset(const SceneNode* node, double* point) {
    if (!(node->state & kNodePivotOffset)) return kStatusOk;
    const float* o = node->pivotOffset;
    // The offset is given along the node's axes, so each component scales its own axis row before
    // it is added to the world point.
    for (int i = 0; i < 3; ++i) point[i] += o[0] * Row(node, 0)[i] + o[1] * Row(node, 1)[i] + o[2] * Row(node, 2)[i];
    return kStatusOk;
}

EngineStatus NodeApplyOffsetToTranslation(SceneNode* node) {
    if (!(node->state & kNodePivotOffset)) return kStatusOk;
    const float* o = node->pivotOffset;
    float* t = Row(node, 3);
    // This adds to the translation already there, so it may run once after each
    // NodeUpdateTransform; a second call would add the offset twice.
    for (int i = 0; i < 3; ++i) t[i] += o[0] * Row(node, 0)[i] + o[1] * Row(node, 1)[i] + o[2] * Row(node, 2)[i];
    return kStatusOk;
}

EngineStatus NodeSetPartTransform(SceneNode* node, uint32_t part, const Matrix44* m) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    // The index is unsigned, so one comparison covers the whole range. The extra matrix at the end
    // of the array cannot be reached by this call.
    if (part >= data->partCount) return kStatusPartIndex;
    data->partMatrices[part] = *m;
    return kStatusOk;
}

EngineStatus NodeGetPartTransform(const SceneNode* node, uint32_t part, Matrix44* m) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    if (part >= data->partCount) return kStatusPartIndex;
    *m = data->partMatrices[part];
    return kStatusOk;
}

EngineStatus NodeMulPartTransform(SceneNode* node, uint32_t part, const Matrix44* m) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    if (part >= data->partCount) return kStatusPartIndex;
    // The product replaces the part's matrix, so repeated calls accumulate.
    return Matrix44PreMultiply(&data->partMatrices[part], m);
}

EngineStatus NodeSetMaterialList(SceneNode* node, int32_t count, Material** materials) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    data->materialCount = count;
    // Only the pointer is kept, so the caller's array must stay valid for as long as the node
    // refers to it.
    data->materials = materials;
    return kStatusOk;
}

EngineStatus NodeGetMaterialList(const SceneNode* node, int32_t* count, Material*** materials) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    *count = data->materialCount;
    *materials = data->materials;
    return kStatusOk;
}

EngineStatus NodeAllocHardpoints(SceneNode* node, int32_t count) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    // A negative count asks for as many slots as the model has hardpoints.
    if (count < 0) count = ModelCountHardpoints(data->model);
    // The extra entry keeps the request above zero bytes when the count is 0.
    auto* table = static_cast<SceneNode**>(EngineMallocZeroed(size_t(count) + 1, sizeof(SceneNode*)));
    if (!table) return kStatusNoMemory;
    // The old table goes only after the new one exists, so running out of memory leaves the node's
    // hardpoints untouched. Children set in the old table are not carried over.
    EngineFree(data->hardpoints);
    data->hardpoints = table;
    data->hardpointCount = count;
    return kStatusOk;
}

EngineStatus NodeSetHardpoint(SceneNode* node, SceneNode* child, int32_t slot) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    if (slot < 0 || slot >= data->hardpointCount) return kStatusPartIndex;
    // The table holds a plain pointer. Destroying the child does not empty the slot, so the
    // program has to set it to null itself.
    data->hardpoints[slot] = child;
    return kStatusOk;
}

EngineStatus NodeGetHardpoint(const SceneNode* node, SceneNode** child, int32_t slot) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryOf(node, &data)) return status;
    if (slot < 0 || slot >= data->hardpointCount) return kStatusPartIndex;
    *child = data->hardpoints[slot];
    return kStatusOk;
}

EngineStatus NodeSetFlags(SceneNode* node, uint32_t bits) {
    // For a group the same bits are set on its children too, and scene lists are updated node by
    // node.
    return ChangeOptions(node, [bits](uint32_t word) { return word | bits; });
}

EngineStatus NodeClearFlags(SceneNode* node, uint32_t bits) {
    return ChangeOptions(node, [bits](uint32_t word) { return word & ~bits; });
}

EngineStatus NodeToggleFlags(SceneNode* node, uint32_t bits) {
    return ChangeOptions(node, [bits](uint32_t word) { return word ^ bits; });
}

EngineStatus NodeGetFlags(const SceneNode* node, uint32_t* word) {
    // A null output is accepted here, unlike in the other getters.
    if (word) *word = node->options;
    return kStatusOk;
}

EngineStatus NodeSetCollisionClass(SceneNode* node, uint32_t value) {
    node->collisionClass = value;
    return kStatusOk;
}

EngineStatus NodeGetCollisionClass(const SceneNode* node, uint32_t* value) {
    *value = node->collisionClass;
    return kStatusOk;
}

EngineStatus NodeSetCollisionMask(SceneNode* node, uint32_t mask) {
    node->collisionMask = mask;
    return kStatusOk;
}

EngineStatus NodeAddCollisionMaskBit(SceneNode* node, uint32_t k) {
    // The remainder keeps the shift below the word's 32 bits, where a larger one would be
    // undefined; 33 therefore means bit 1.
    node->collisionMask |= 1u << (k % 32);
    return kStatusOk;
}

EngineStatus NodeRemoveCollisionMaskBit(SceneNode* node, uint32_t k) {
    node->collisionMask &= ~(1u << (k % 32));
    return kStatusOk;
}

EngineStatus NodeGetBounds(SceneNode* node, float* box) {
    // A triangle-list node skips the checks and the recomputation, since its box is already kept
    // up to date by its builder.
    if (!(node->options & kNodeTriangleList)) {
        if (!IsGeometryKind(node->type)) return kStatusWrongNodeKind;
        // A group may lack type data because it starts empty; a geometry node without it has no
        // corners to read.
        if (!node->typeData && node->type != kNodeGroup) return kStatusNoPartTable;
        if (node->type == kNodeGroup) {
            if (!(node->state & kNodeBoxCurrent)) GroupUpdateBounds(node);
        } else if (!(node->state & kNodeBoxCurrent)) {
            const auto* data = static_cast<const GeometryNodeData*>(node->typeData);
            // Minimum and maximum both start from the first corner, so no artificial extreme value
            // is needed. The result is the axis-aligned box around the eight corners, which can be
            // larger than the model when the node is turned.
            for (int i = 0; i < 3; ++i) node->worldBox[i] = node->worldBox[i + 3] = data->corners[0][i];
            for (const auto& corner : data->corners) {
                for (int i = 0; i < 3; ++i) {
                    node->worldBox[i] = std::fmin(node->worldBox[i], corner[i]);
                    node->worldBox[i + 3] = std::fmax(node->worldBox[i + 3], corner[i]);
                }
            }
            // Later calls return the stored box until this bit is cleared.
            node->state |= kNodeBoxCurrent;
        }
    }
    std::memcpy(box, node->worldBox, sizeof node->worldBox);
    return kStatusOk;
}

EngineStatus NodeGetRadius(const SceneNode* node, float* radius) {
    *radius = node->radius;
    return kStatusOk;
}

EngineStatus NodeSetRadius(SceneNode* node, float radius) {
    // The reach, which NodeSetOffset adjusts, is a separate value and does not follow.
    node->radius = radius;
    return kStatusOk;
}

EngineStatus NodeSetDrawPriority(SceneNode* node, float priority) {
    node->drawPriority = priority;
    return kStatusOk;
}

EngineStatus NodeGetDrawPriority(const SceneNode* node, float* priority) {
    *priority = node->drawPriority;
    return kStatusOk;
}

EngineStatus NodeSetUserData(SceneNode* node, void* data) {
    // The pointer is only stored; NodeDestroy does not free what it points at.
    node->userData = data;
    return kStatusOk;
}

EngineStatus NodeGetUserData(const SceneNode* node, void** data) {
    *data = node->userData;
    return kStatusOk;
}

EngineStatus NodeSetLodFactor(SceneNode* node, float factor) {
    node->lodFactor = factor;
    return kStatusOk;
}

EngineStatus NodeGetLodFactor(const SceneNode* node, float* factor) {
    *factor = node->lodFactor;
    return kStatusOk;
}

EngineStatus NodeSetMinLevel(SceneNode* node, int32_t level) {
    // The level is stored as given, with no range check.
    node->minLevel = level;
    return kStatusOk;
}

EngineStatus NodeGetMinLevel(const SceneNode* node, int32_t* level) {
    *level = node->minLevel;
    return kStatusOk;
}
