// Scene nodes: cameras, geometry, groups and lights of a terrain scene, with
// their camera and light data. Positions are world doubles; everything
// derived for drawing is in floats. Matrices take row vectors: a node point p
// maps to p.x row 0 + p.y row 1 + p.z row 2 + row 3, and a node looks along
// minus row 2.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/status.h"

struct TerrainScene;
struct GeometryModel;
struct GroupTreeNode;
struct OccluderElement;
struct ParticleSystem;
struct Material;

// Node types.
inline constexpr uint32_t kNodeCamera = 0;
inline constexpr uint32_t kNodeGeometry = 1;
inline constexpr uint32_t kNodeGeometryFree = 2;  // a geometry node that cannot be frozen
inline constexpr uint32_t kNodeGroup = 4;
inline constexpr uint32_t kNodeLight = 8;

// State bits (computed by the engine).
inline constexpr uint32_t kNodeFrozen = 0x1;
inline constexpr uint32_t kNodeCulled = 0x4;
inline constexpr uint32_t kNodeLit = 0x10;
inline constexpr uint32_t kNodeAnglesPending = 0x100;
inline constexpr uint32_t kNodeForwardPending = 0x200;
inline constexpr uint32_t kNodeUpPending = 0x400;
inline constexpr uint32_t kNodeFormsPending = 0x700;
inline constexpr uint32_t kNodeAnglesCurrent = 0x800;
inline constexpr uint32_t kNodeBoxCurrent = 0x2000;
inline constexpr uint32_t kNodeGroundClip = 0x20000;
inline constexpr uint32_t kNodePivotOffset = 0x40000;
// The terrain walk computed the node's sort corner this frame.
inline constexpr uint32_t kNodeSortCornerSet = 0x80000;

// Option bits (set by the program).
inline constexpr uint32_t kNodeNoCollision = 0x1;
inline constexpr uint32_t kNodeNoIteration = 0x2;
inline constexpr uint32_t kNodeHidden = 0x4;
inline constexpr uint32_t kNodeNoRays = 0x8;
inline constexpr uint32_t kNodeNoCones = 0x10;
inline constexpr uint32_t kNodeUnlit = 0x20;
inline constexpr uint32_t kNodeFixedPosition = 0x40;
inline constexpr uint32_t kNodeNoFarClip = 0x80;
inline constexpr uint32_t kNodeRemovalPending = 0x100;
inline constexpr uint32_t kNodeTriangleList = 0x400;
inline constexpr uint32_t kNodeStorageNotOwned = 0x800;
// Out of the scene and its queries until the next placement pass frees it.
inline constexpr uint32_t kNodeReleased = 0x12F;

// Camera flag bits.
inline constexpr uint32_t kCameraViewportSet = 0x1;
inline constexpr uint32_t kCameraScreenMapped = 0x2;  // scale and offset in the context's units
inline constexpr uint32_t kCameraWindow = 0x8;        // a sub-window is in force

struct CameraData {
    uint32_t flags;
    float viewAngle;  // degrees, the full vertical angle
    float aspect;     // width / height
    float nearDistance;
    float farDistance;
    // Set with the far distance by the projection; an explicit frame changes
    // only the far distance.
    float nominalFar;
    int32_t originX, originY;        // as the render context uses it
    int32_t setOriginX, setOriginY;  // as set
    uint32_t width, height;
    float scaleX, scaleY;
    float offsetX, offsetY;
    // The window in -1..1 of the viewport: maximum, then minimum.
    float windowX1, windowY1;
    float windowX0, windowY0;
};

// Light kinds.
inline constexpr int32_t kLightDirectional = 1;
inline constexpr int32_t kLightPoint = 2;

struct LightData {
    int32_t kind;
    float intensity;
};

struct GeometryNodeData {
    float corners[8][3];  // corner k takes the maximum x for bit 0, y for bit 1, z for bit 2
    GeometryModel* model;
    uint32_t partCount;
    Matrix44* partMatrices;  // partCount + 1
    struct ModelSubObject* currentObject;  // while drawing
    float scratch[3];
    int32_t workWord;  // while drawing: where the node starts in the scratch buffer
    void* partWork[2];
    int32_t materialCount;
    Material** materials;  // not owned
    int32_t hardpointCount;
    struct SceneNode** hardpoints;  // the table owned, its nodes not
};

// The 2-bit occluder codes of up to 256 elements.
struct ClassResultSet {
    uint32_t words[16];
};
static_assert(sizeof(ClassResultSet) == 64);

// A node's place in one doubly linked list: the next node and the address of
// the link that points at this node.
struct NodeLink {
    struct SceneNode* next;
    struct SceneNode** back;
};

struct SceneNode {
    uint32_t state;
    uint32_t type;
    uint32_t collisionMask;
    uint32_t collisionClass;
    uint32_t options;
    float radius;
    float reach;  // a sphere about the position holding the model
    float drawPriority;
    float lodFactor;
    int32_t minLevel;
    // CameraData, GeometryNodeData, the group's tree root or LightData.
    void* typeData;
    float eyePoint[3];
    double position[3];
    double savedPosition[3];
    float motion[3];
    float forward[3];  // a directional light's light vector
    float up[3];
    // Where the model origin lies from the position, along the node's axes;
    // only while kNodePivotOffset is set.
    float pivotOffset[3];
    float angles[3];  // about y, about x, about z
    float aux[3];
    // Rows 0-2 the axes; the node looks along minus row 2.
    Matrix44 matrix;
    float worldBox[6];  // minimum x, y, z, maximum x, y, z
    float sortCorner[2];
    float fade;
    float axisNear[3], axisFar[3];
    NodeLink depthLink;
    NodeLink sceneLink;  // object, light or per-frame list
    NodeLink collisionLink;
    NodeLink queryLink;
    TerrainScene* scene;
    ClassResultSet* resultSet;
    OccluderElement* occluder;  // the occluder attached to this node
    ParticleSystem* effect;
    void* effectRecord;
    void* userData;
};

inline CameraData* NodeCameraData(const SceneNode* node) {
    return node && node->type == kNodeCamera ? static_cast<CameraData*>(node->typeData) : nullptr;
}
inline LightData* NodeLightData(const SceneNode* node) {
    return node && node->type == kNodeLight ? static_cast<LightData*>(node->typeData) : nullptr;
}

// The engine's normalisation: a vector already within 1e-4 of unit squared
// length, or a zero one, is left as it is.
void EngineNormalise(float* v);

// Occluder result sets.
EngineStatus ResultSetCreate(ClassResultSet** out);
EngineStatus ResultSetClear(ClassResultSet* set);
EngineStatus ResultSetFree(ClassResultSet* set);

// Creation, attachment and destruction.
EngineStatus NodeCreate(uint32_t type, SceneNode** out);
EngineStatus NodeRelease(SceneNode* node);
EngineStatus NodeDestroy(SceneNode* node);
EngineStatus NodeDetach(SceneNode* node);
void NodeLinkCollisionList(SceneNode* node);
void NodeUnlinkCollisionList(SceneNode* node);
void NodeLinkQueryList(SceneNode* node);
void NodeUnlinkQueryList(SceneNode* node);
// Pushes the node at the head of a list through one of its links, or takes
// it out (nothing when it is not on the list).
void NodeListPush(SceneNode** head, SceneNode* node, NodeLink SceneNode::*link);
void NodeListRemove(SceneNode* node, NodeLink SceneNode::*link);

// Placement and orientation; none recomputes the matrix.
EngineStatus NodeSetPosition(SceneNode* node, const double* position);
EngineStatus NodeGetPosition(const SceneNode* node, double* position);
EngineStatus NodeGetSavedPosition(const SceneNode* node, double* position);
EngineStatus NodeSetMotionVector(SceneNode* node, const float* motion);
EngineStatus NodeGetMotionVector(const SceneNode* node, float* motion);
EngineStatus NodeSetAngles(SceneNode* node, float a0, float a1, float a2);
EngineStatus NodeGetAngles(SceneNode* node, float* angles);
EngineStatus NodeSetDirection(SceneNode* node, const float* forward, const float* up);
EngineStatus NodeSetUpAndDirection(SceneNode* node, const float* up, const float* forward);
EngineStatus NodeSetAxes(SceneNode* node, const float* x, const float* y, const float* z);
EngineStatus NodeGetViewDirection(const SceneNode* node, float* direction);
EngineStatus NodeGetUpVector(const SceneNode* node, float* up);
EngineStatus NodeSetOffset(SceneNode* node, const float* offset);
EngineStatus NodeSetAuxVector(SceneNode* node, const float* v);
EngineStatus NodeGetAuxVector(const SceneNode* node, float* v);
EngineStatus NodeUpdateTransform(SceneNode* node);
EngineStatus NodeUpdateBounds(SceneNode* node);
EngineStatus NodeMatrixFromAngles(SceneNode* node);
EngineStatus NodeMatrixFromForward(SceneNode* node);
EngineStatus NodeMatrixFromUp(SceneNode* node);
EngineStatus NodeWorldToLocal(const SceneNode* node, const double* point, float* out);
EngineStatus NodeApplyOffset(const SceneNode* node, double* point);
EngineStatus NodeApplyOffsetToTranslation(SceneNode* node);

// Geometry nodes.
EngineStatus NodeSetPartTransform(SceneNode* node, uint32_t part, const Matrix44* m);
EngineStatus NodeGetPartTransform(const SceneNode* node, uint32_t part, Matrix44* m);
EngineStatus NodeMulPartTransform(SceneNode* node, uint32_t part, const Matrix44* m);
EngineStatus NodeSetMaterialList(SceneNode* node, int32_t count, Material** materials);
EngineStatus NodeGetMaterialList(const SceneNode* node, int32_t* count, Material*** materials);
EngineStatus NodeAllocHardpoints(SceneNode* node, int32_t count);
EngineStatus NodeSetHardpoint(SceneNode* node, SceneNode* child, int32_t slot);
EngineStatus NodeGetHardpoint(const SceneNode* node, SceneNode** child, int32_t slot);

// Option bits, kept in step with the scene's lists.
EngineStatus NodeSetFlags(SceneNode* node, uint32_t bits);
EngineStatus NodeClearFlags(SceneNode* node, uint32_t bits);
EngineStatus NodeToggleFlags(SceneNode* node, uint32_t bits);
EngineStatus NodeGetFlags(const SceneNode* node, uint32_t* word);
EngineStatus NodeSetCollisionClass(SceneNode* node, uint32_t value);
EngineStatus NodeGetCollisionClass(const SceneNode* node, uint32_t* value);
EngineStatus NodeSetCollisionMask(SceneNode* node, uint32_t mask);
EngineStatus NodeAddCollisionMaskBit(SceneNode* node, uint32_t k);
EngineStatus NodeRemoveCollisionMaskBit(SceneNode* node, uint32_t k);

// Bounds and program values.
EngineStatus NodeGetBounds(SceneNode* node, float* box);
EngineStatus NodeGetRadius(const SceneNode* node, float* radius);
EngineStatus NodeSetRadius(SceneNode* node, float radius);
EngineStatus NodeSetDrawPriority(SceneNode* node, float priority);
EngineStatus NodeGetDrawPriority(const SceneNode* node, float* priority);
EngineStatus NodeSetUserData(SceneNode* node, void* data);
EngineStatus NodeGetUserData(const SceneNode* node, void** data);
EngineStatus NodeSetLodFactor(SceneNode* node, float factor);
EngineStatus NodeGetLodFactor(const SceneNode* node, float* factor);
EngineStatus NodeSetMinLevel(SceneNode* node, int32_t level);
EngineStatus NodeGetMinLevel(const SceneNode* node, int32_t* level);

// Cameras and lights.
EngineStatus CameraSetProjection(SceneNode* camera, float viewAngle, float aspect, float nearDistance,
                                 float farDistance);
EngineStatus CameraSetViewport(SceneNode* camera, int32_t x, int32_t y, uint32_t width, uint32_t height);
EngineStatus CameraGetViewport(const SceneNode* camera, int32_t* x, int32_t* y, uint32_t* width, uint32_t* height);
// The sub-window from fractions of the viewport; an empty or inverted one
// removes it.
EngineStatus CameraSetWindow(SceneNode* camera, float x0, float x1, float y0, float y1);
EngineStatus CameraGetWindow(const SceneNode* camera, float* x0, float* x1, float* y0, float* y1);
EngineStatus LightSetKind(SceneNode* light, int32_t kind, float intensity);
EngineStatus LightGetKind(const SceneNode* light, float* intensity, int32_t* kind);
// Rebuilds the scene's per-normal light table from a directional light.
EngineStatus LightUpdateShadeTable(TerrainScene* scene, const SceneNode* light);
