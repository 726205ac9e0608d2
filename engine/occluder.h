// Occluder volumes: regions seen from the eye in which nothing needs drawing
// because something opaque in front hides them (the cockpit). An occluder is
// a tree of elements, each one half-space: children combine with their owner
// by intersection, the alternatives linked after an element by union. Each
// classification answers a 2-bit code per element (0 outside, 1 partly
// inside, 3 hidden) and records it in the object's result set, so that a
// finer test can start from a coarser one.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/status.h"

struct SceneNode;
struct TerrainScene;
struct TerrainPage;
struct TerrainRow;
struct TerrainCellFan;
struct ClassResultSet;

// Persistent element flags (low 16 bits).
inline constexpr uint32_t kOccluderEyeOutside = 0x8;  // fixed plane, eye kept outside
inline constexpr uint32_t kOccluderEyeInside = 0x10;  // fixed plane, eye kept inside
inline constexpr uint32_t kOccluderAttached = 0x20;
inline constexpr uint32_t kOccluderGeometry = 0x40;
inline constexpr uint32_t kOccluderDisabled = 0x80;
inline constexpr uint32_t kOccluderSoft = 0x100;
inline constexpr uint32_t kOccluderChild = 0x200;
inline constexpr uint32_t kOccluderAlternative = 0x400;
// Per-frame flags (high 16 bits), cleared by every update.
inline constexpr uint32_t kOccluderSkipped = 0x10000;
inline constexpr uint32_t kOccluderHasPlane = 0x20000;
inline constexpr uint32_t kOccluderPureGroup = 0x40000;
inline constexpr uint32_t kOccluderFrameBits = 0xFFFF0000u;

// Outline build flags.
inline constexpr uint32_t kOutlineCapOutside = 0x1;
inline constexpr uint32_t kOutlineCapInside = 0x2;
inline constexpr uint32_t kOutlineClosed = 0x8;

// Classification codes.
inline constexpr uint32_t kOccludeOutside = 0;
inline constexpr uint32_t kOccludePartly = 1;
inline constexpr uint32_t kOccludeHidden = 3;

// A node in soft fade behind a soft occluder.
inline constexpr uint32_t kNodeSoftFade = 0x100000;

// Result sets hold 256 slots of 2 bits.
inline constexpr int32_t kOccluderMaxElements = 256;

struct OccluderElement {
    uint32_t flags;
    float plane[4];  // this frame's, eye-relative; inside where a.x + b.y + c.z - d < 0
    int32_t index;
    int32_t linkedCount;
    OccluderElement* owner;
    OccluderElement* next;
    OccluderElement** back;
    OccluderElement** children;
    int32_t childCount;
    int32_t childCapacity;
    double p1[3];
    double p2[3];
    float reference[4];
    const Matrix44* matrix;  // the attached node's, node to eye-relative world
    SceneNode* node;
    float softScale;  // 1 / soft width
    double centre[3];
    float radius;
};

// The 2-bit code of one slot of a result set.
uint32_t ResultSetCode(const ClassResultSet* set, int32_t index);
void ResultSetRecord(ClassResultSet* set, int32_t index, uint32_t code);

// ---- building -------------------------------------------------------------------
// Operations that create elements or grow arrays answer 1 when memory is short.

OccluderElement* OccluderNewElement();
// Flag value 1 keeps the eye outside the plane, 2 inside as well.
EngineStatus OccluderNewPlane(const float* plane, const double* point, uint32_t flags, OccluderElement** out);
EngineStatus OccluderNewEdge(const float* reference, const double* p1, const double* p2, OccluderElement** out);
EngineStatus OccluderNewPair(OccluderElement* a, OccluderElement* b, int32_t asAlternatives,
                             OccluderElement** out);
EngineStatus OccluderAddChild(OccluderElement* owner, OccluderElement* element);
EngineStatus OccluderLinkAlternative(OccluderElement* owner, OccluderElement* element);
// The last element of an element's run of alternatives.
OccluderElement* OccluderRunEnd(OccluderElement* element);
// Points are count x 3 doubles; no root when fewer than two and no cap.
// 1 when the outline had to stop short (256 elements, or no memory): the
// root then holds the edges built so far.
EngineStatus OccluderCreateOutline(const float* reference, int32_t count, const double* points, uint32_t flags,
                                   OccluderElement** out);
EngineStatus OccluderAttach(OccluderElement* root, SceneNode* node);
EngineStatus OccluderDetach(OccluderElement* root);
EngineStatus OccluderEnable(OccluderElement* element, int32_t enabled);
EngineStatus OccluderSetSoftWidth(OccluderElement* root, float width);
EngineStatus OccluderSoftOn(OccluderElement* root);
EngineStatus OccluderSoftOff(OccluderElement* root);
// The root afterwards; none when the element had no owner. The element is
// not freed.
OccluderElement* OccluderRemove(OccluderElement* root, OccluderElement* element);
// Frees the element, its children and its later alternatives; a missing
// root is accepted.
EngineStatus OccluderDestroy(OccluderElement* root);
// Frees one element and its children; its later alternatives stay linked.
EngineStatus OccluderDestroyElement(OccluderElement* element);
EngineStatus OccluderWrap(OccluderElement* root, const double* eye, const float* view, const float* periods);

// ---- per frame ----------------------------------------------------------------

// Numbers the elements from the first index and computes this frame's
// planes from the eye; answers the next free index.
int32_t OccluderUpdate(OccluderElement* root, const double* eye, int32_t firstIndex);
// Each answers the root's code; the node's and page's codes are recorded in
// their result sets (which the caller clears first).
uint32_t OccluderClassifyNode(OccluderElement* root, SceneNode* node);
uint32_t OccluderClassifyPage(OccluderElement* root, TerrainScene* scene, TerrainPage* page);
uint32_t OccluderClassifyRow(OccluderElement* root, TerrainScene* scene, const TerrainRow* row);
uint32_t OccluderClassifyFan(OccluderElement* root, const ClassResultSet* pageSet, TerrainCellFan* fan);
