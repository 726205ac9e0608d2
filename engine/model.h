// Geometry models: levels of detail, each a root sub-object with its vertex
// arrays and a list of typed elements. The same records serve a model built
// piece by piece, a piece-by-piece copy and a flat block holding the whole
// model in one allocation, whose references can be turned into offsets from
// the header and back (the "GEOM" resources). Every reference is a 32-bit
// word, so every piece lives in the low arena (the engine's allocator).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/status.h"
#include "platform/addr32.h"

struct ModelElement;
struct ModelPolygon;

// Element types.
enum ModelElementType : int32_t {
    kElementSplit = 0,
    kElementPolygonSet = 1,
    kElementSprite = 2,
    kElementValue = 3,
    kElementSubObjectBegin = 4,
    kElementSubObjectEnd = 5,
    kElementPointSet = 6,
    kElementLineSet = 7,
    kElementHardpoint = 8,
};

struct ModelVec3 {
    float x, y, z;
};
struct ModelTexCoord {
    float u, v;
};

struct ModelSubObject {
    int32_t index;  // the node's sub-object matrix; the root uses S
    int32_t positionCount;
    Addr32<ModelVec3> positions;
    int32_t normalCount;
    Addr32<ModelVec3> normals;
    int32_t texCoordCount;
    Addr32<ModelTexCoord> texCoords;
    Addr32<ModelSubObject> enclosing;  // set while drawing; never relocated
};

struct ModelLod {
    int32_t reserved;
    float switchDistance;
    ModelSubObject root;
    ModelVec3 boxMin;
    ModelVec3 boxMax;
    float reach;
    ModelVec3 centre;
    Addr32<ModelElement> elements;
};

// The program's own description of a sub-object; the engine only copies it.
struct ModelSubObjectDescriptor {
    uint32_t words[16];
};

struct GeometryModel {
    int32_t size;  // block size of a flat block, minus the length of a private copy, else 0
    int32_t levelCount;
    Addr32<ModelLod> levels;
    int32_t subObjectCount;
    Addr32<ModelSubObjectDescriptor> subObjects;
    float reach;
    ModelVec3 boxMin;
    ModelVec3 boxMax;
    ModelVec3 centre;
};

struct ModelElement {
    int32_t type;
    Addr32<void> data;
    Addr32<ModelElement> next;
};

struct ModelSplit {
    float a, b, c, d;
    Addr32<ModelElement> positive;  // a.x + b.y + c.z + d >= 0
    Addr32<ModelElement> negative;
};

struct ModelPolygon {
    int32_t position[3];
    int32_t normal[3];
    int32_t texCoord[3];
    float a, b, c, d;
    int32_t material;
};

struct PolygonSet {
    int32_t reserved;
    int32_t polygonCount;
    Addr32<ModelPolygon> polygons;
    ModelVec3 boxMin;
    ModelVec3 boxMax;
    float reach;
    ModelVec3 centre;
};

struct ModelSprite {
    int32_t reserved[3];
    ModelVec3 centre;
    ModelVec3 boxMin;
    ModelVec3 boxMax;
    float radius;
    float halfHeight;
    float halfWidth;
    int32_t headingCount;
    int32_t pitchCount;
    Addr32<int32_t> images;  // material of pitch p, heading h at p * H + h
    uint32_t mirrorMask;     // bit h: heading h is drawn mirrored
};

struct ModelValue {
    int32_t value;
};

struct PointSet {
    int32_t pointCount;
    Addr32<int32_t> positions;
    Addr32<int32_t> lights;     // or null
    Addr32<int32_t> texCoords;  // or null
    int32_t material;
};

struct LineSet {
    int32_t lineCount;
    Addr32<int32_t> lines;  // pairs of position indices
    int32_t material;
};

struct HardpointMark {
    int32_t slot;
    ModelVec3 position;
};

static_assert(sizeof(GeometryModel) == 60);
static_assert(sizeof(ModelLod) == 84);
static_assert(sizeof(ModelSubObject) == 32);
static_assert(sizeof(ModelElement) == 12);
static_assert(sizeof(ModelSplit) == 24);
static_assert(sizeof(PolygonSet) == 52);
static_assert(sizeof(ModelPolygon) == 56);
static_assert(sizeof(ModelSprite) == 76);
static_assert(sizeof(ModelValue) == 4);
static_assert(sizeof(PointSet) == 20);
static_assert(sizeof(LineSet) == 12);
static_assert(sizeof(HardpointMark) == 16);
static_assert(sizeof(ModelSubObjectDescriptor) == 64);

// Deepest nesting of splits and sub-objects a block may hold.
inline constexpr int kModelMaxDepth = 256;

// Builders: the new record, or null when memory runs out.
GeometryModel* ModelCreate();
void ModelLodInit(ModelLod* level);
// The level index, or -1 when the level array cannot grow.
int32_t ModelFindOrAddLod(GeometryModel* model, float switchDistance);
PolygonSet* PolygonSetCreate();
ModelSprite* SpriteCreate();
ModelElement* ModelElementCreate(int32_t type, void* data);
// 0, or 1 when the element cannot be made.
int32_t LodAppendPolygonSet(ModelLod* level, PolygonSet* set);
int32_t LodPushElement(ModelLod* level, ModelElement* element);
ModelElement* ElementListAppend(ModelElement* list, ModelElement* element);
// The new entry's index, or -1 with the array kept when it cannot grow.
int32_t SubObjectAddPosition(ModelSubObject* object, ModelVec3 position);
int32_t SubObjectAddNormal(ModelSubObject* object, ModelVec3 normal);
int32_t SubObjectAddTexCoord(ModelSubObject* object, ModelTexCoord texCoord);
// 0, or 1 when an array cannot be resized (the arrays then stay).
int32_t SubObjectReserveArrays(ModelSubObject* object);
int32_t SubObjectFitArrays(ModelSubObject* object);
// Frees a model built or copied piece by piece, or a flat block.
void ModelFree(GeometryModel* model);

// Copies and blocks.
GeometryModel* ModelFlatten(GeometryModel* model);
GeometryModel* ModelCopy(const GeometryModel* model);
size_t ModelSwapWords(void* buffer, size_t length);
int32_t ModelBlockSize(const GeometryModel* model);
void ModelToOffsets(GeometryModel* model);
void ModelToPointers(GeometryModel* model);
// Checks a block in offset form of bytes bytes before ModelToPointers: 0, or
// kStatusUnsupported with one ERROR line when any reference, count, index,
// type or nesting is out of bounds.
EngineStatus ModelCheckBlock(const void* block, size_t bytes);

// Bounds, reach and planes, recomputed from the positions.
EngineStatus ModelUpdateBounds(GeometryModel* model);
void LodUpdateBounds(ModelLod* level);
// The largest reach of the levels from point; stores each level's.
float ModelUpdateReach(GeometryModel* model, ModelVec3 point);
float LodReach(const ModelLod* level, ModelVec3 point);
void PolygonSetUpdateBounds(PolygonSet* set, const ModelSubObject& current);
// 1 when the plane was set, 0 for a degenerate triangle (plane kept).
int32_t PolygonPlane(const ModelVec3* positions, ModelPolygon* polygon);

// Changes in place; arrays shared between sub-objects or levels change once.
EngineStatus ModelTranslate(GeometryModel* model, ModelVec3 v);
EngineStatus GeometryScale(GeometryModel* model, float s);
// kStatusUnsupported, nothing changed, for an axis outside 0-2 or s = 0.
EngineStatus GeometryScaleAxis(GeometryModel* model, int32_t axis, float s);
// Drops flagged polygon sets and empty sub-objects; the new head.
ModelElement* ElementListPrune(ModelElement* list);
inline constexpr int32_t kPolygonSetDropped = 0x4;

// Hardpoint marks.
// Inserts element into the tree at point's place; the list head.
ModelElement* OBVGeoAddToTree(ModelElement* list, ModelElement* element, ModelVec3 point);
// Adds a mark to level 0, copying a flat block piece by piece first; the
// model to use from then on, or null (the model unchanged) when memory
// runs out or the model has no level.
GeometryModel* ModelAddHardpoint(GeometryModel* model, ModelVec3 point, int32_t slot);
int32_t ModelCountHardpoints(const GeometryModel* model);
// The slot of the mark within 0.01 of point on every axis, or -1.
int32_t ModelFindHardpoint(const GeometryModel* model, ModelVec3 point);
