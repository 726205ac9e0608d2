// Model resources: a "MODL" record names its geometry ("GEOM" block), its
// materials ("MTRL") and its sound by resource id until they are resolved
// to their resident data; the records are shared, one lock per user. The
// operations load, link, share and release them, synchronously or through
// the default load queue. tools/model/README.md gives the stored format.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/addr32.h"
#include "shell/nobfile.h"

class ObjectScene;
class Sound;
struct GeometryModel;
struct Material;
struct SceneNode;
struct Sound_Data;

inline constexpr uint32_t kModelType = ResTypeCode("MODL");
inline constexpr uint32_t kMaterialType = ResTypeCode("MTRL");
inline constexpr uint32_t kGeometryType = ResTypeCode("GEOM");

// One articulated part (40 bytes); the name's first byte becomes the part
// code of its renderer once the table is prepared.
struct ModelPart {
    Addr32<char> name;
    uint8_t kind;  // 255 inactive, 2 always hidden, else rotating
    uint8_t pad[3];
    float pointA[3];  // the pivot
    float pointB[3];  // the second point, then the unit axis
    float minAngle, maxAngle;  // degrees
};
static_assert(sizeof(ModelPart) == 40);

// The resident "MODL" data. A reference word holds the odd resource id of
// a part that is not resolved, or its even address.
struct ModelRecord {
    uint32_t geometry;  // the "GEOM" block: a link word, then the geometry
    Addr32<uint32_t> materials;  // count references to "MTRL" resources
    int32_t count;
    Addr32<GeometryModel> tree;  // null until linked
    Addr32<Addr32<Material>> engineMaterials;  // count, made on linking
    uint32_t sound;  // "Sound_Data" reference, 0 for none
    Addr32<ModelPart> parts;
    int32_t partCount;  // negated once the table is prepared
};
static_assert(sizeof(ModelRecord) == 32);

// Offset of the engine material's address in a "MTRL" description: the
// word the engine's material keeps free.
inline constexpr int kMaterialEngineWord = 24;

// Most materials and parts a record may name.
inline constexpr int32_t kModelMaxMaterials = 4096;
inline constexpr int32_t kModelMaxParts = 256;

// One scene instance of a model.
struct ModelHandle {
    enum State : int32_t { kReady = 0, kReleased = 1, kPending = 2, kCancelled = 3 };
    ModelRecord* model;
    ModelRecord* pending;  // filled when the awaited record arrives
    int32_t state;
    Sound* sound;
    SceneNode* node;
};

namespace modelres {

// The scene every node and engine material is made in (none: materials are
// not prepared and no node can be made).
void SetScene(ObjectScene* scene);
ObjectScene* Scene();

// The resolved parts of a record, null while unresolved.
uint8_t* GeometryBlock(const ModelRecord* record);
Material* MaterialOf(const ModelRecord* record, int index);
Material* EngineMaterial(const ModelRecord* record, int index);
Sound_Data* SoundOf(const ModelRecord* record);

}  // namespace modelres

// The model operations. A record that fails a check (a short or malformed
// "MODL", a part of the wrong type or size, a geometry block that does not
// check, a material index past the count) is refused with one ERROR and
// counts as missing: the caller gets null and nothing is drawn.
ModelRecord* LoadModel(int id, bool skipSound, bool link);
bool LinkModel(ModelRecord* record, bool fixGeometry);
bool RefreshModel(ModelRecord* record);
void UnloadModel(ModelRecord* record);
void AddModelReferences(ModelRecord* record);
ModelRecord* FindLoadedModel(int id);
ModelRecord* FindModel(int id, const int* ids, ModelRecord** records, int count, int* indexOut);

bool AcquireModel(ModelHandle* handle, ModelRecord* record);
void ReleaseModel(ModelHandle* handle, bool unload);

// Asynchronous loading over the default load queue: true with the record
// at once when it is loaded and linked already; otherwise false, and *out
// gets the record (null when it cannot be had) once it and its parts have
// arrived and it is linked.
bool RequestModel(ModelRecord** out, int id);
// A new zeroed handle through *out; true when it is ready at once, else it
// is pending (state 2) until the model arrives.
bool RequestModelHandle(ModelHandle** out, int id);
// A pending handle is only cancelled and is freed when its model arrives.
void ReleaseModelHandle(ModelHandle* handle, bool unload);
// Forgets every request still under way: their records are unloaded, a
// cancelled handle is freed, a pending one is left released to its owner;
// what the queue still serves for them is given back. Before the tables
// they would fill go.
void DropModelRequests();
// A zeroed handle (freed by ReleaseModelHandle).
ModelHandle* NewModelHandle();

// Lists of model ids ("uint32" each; 0 entries stay null).
bool LoadModelList(int listId, ModelRecord*** recordsOut, int* countOut);
// n consecutive entries from a random start, wrapping; false when the list
// is missing or empty.
bool LoadModelRun(int listId, ModelRecord** out, int n);
void UnloadModelList(ModelRecord** records, int count, bool freeArray = true);
// The ids of a list, read and unlocked; 0 entries when it is missing.
int ReadModelList(int listId, int** idsOut);

void RegisterModelUnloadHooks();
void UnregisterModelUnloadHooks();
