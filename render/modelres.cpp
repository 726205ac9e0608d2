/*
 * Loads model records with their geometry, materials and sound, checks them, links them to engine
 * data and hands them to scene nodes. A part's word in a record holds an odd resource id until the
 * part is resident, and its even 32-bit address afterwards. LoadModel does the work at once, while
 * RequestModel and RequestModelHandle run it as a chain from RecordArrived through PartArrived to
 * ChainFinal. Each reference is one lock on the record and on its resolved parts, given back by
 * one UnloadModel. The set of checked blocks and the current scene are shared by both paths.
 */
#include "render/modelres.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/material.h"
#include "engine/model.h"
#include "outside/corekit/corekit.h"
#include "platform/arena.h"
#include "render/objview.h"
#include "shell/resource.h"
#include "shell/resqueue.h"
#include "shell/restype.h"
#include "shell/soundinst.h"

namespace {

// Null until SetScene is called; records can be loaded and linked without it, but get no engine
// materials and no nodes.
ObjectScene* g_modelScene = nullptr;

// Every resident block the checks passed: a geometry with the largest
// material index it uses (-1 for none), the other kinds by their marks. A
// block not here was read fresh from its archive and holds only resource
// ids.
constexpr int32_t kMarkMaterial = -2, kMarkRecord = -3, kMarkOther = -4;
// Entries are keyed by address, so the unload hooks must erase them before other data can land at
// the same place.
std::unordered_map<const void*, int32_t>& CheckedBlocks() {
    static std::unordered_map<const void*, int32_t> blocks;
    return blocks;
}

bool IsChecked(const void* block) { return CheckedBlocks().count(block) != 0; }

// Bit 0 tells the two uses of a word apart: 0x2001 is an id and gives null, 0x2000 is an address.
// A word of 0 also gives null, so callers cannot tell an absent part from an unresolved one here.
template <typename T>
T* AddressOf(uint32_t word) {
    return (word & 1) ? nullptr : reinterpret_cast<T*>(uintptr_t(word));
}

// Keeps the low 32 bits only, so the data must lie below 4 GB and start at an even address.
uint32_t WordOf(const void* data) { return uint32_t(reinterpret_cast<uintptr_t>(data)); }

// True when bytes at word lie inside the size bytes of data.
bool Inside(const void* data, int32_t size, uint32_t word, uint64_t bytes) {
    // The word must also be a multiple of 4. The sum is made in 64 bits so that it cannot wrap:
    // with data at 0x1000 and size 64, the word 0x1020 may claim 32 bytes but not 36.
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    return !(word & 3) && word >= start && uint64_t(word - start) + bytes <= uint64_t(size);
}

// Largest material index of an element list and everything under it.
int32_t ListMaterials(const ModelElement* element) {
    int32_t largest = -1;
    // An explicit stack takes the place of recursion, so deeply nested splits cost heap and not
    // call stack. Null lists may be pushed; the inner loop just skips them.
    std::vector<const ModelElement*> lists{element};
    while (!lists.empty()) {
        const ModelElement* e = lists.back();
        lists.pop_back();
        for (; e; e = e->next.get()) {
            switch (e->type) {
            case kElementSplit: {
                const auto* split = static_cast<const ModelSplit*>(e->data.get());
                lists.push_back(split->positive.get());
                lists.push_back(split->negative.get());
                break;
            }
            case kElementPolygonSet: {
                const auto* set = static_cast<const PolygonSet*>(e->data.get());
                const ModelPolygon* polygons = set->polygons.get();
                for (int32_t i = 0; polygons && i < set->polygonCount; ++i)
                    largest = std::max(largest, polygons[i].material);
                break;
            }
            case kElementSprite: {
                const auto* sprite = static_cast<const ModelSprite*>(e->data.get());
                const int32_t* images = sprite->images.get();
                // The product is made in 64 bits because two large 32-bit counts could overflow.
                const int64_t n = int64_t(sprite->headingCount) * sprite->pitchCount;
                for (int64_t i = 0; images && i < n; ++i) largest = std::max(largest, images[i]);
                break;
            }
            case kElementPointSet:
                largest = std::max(largest, static_cast<const PointSet*>(e->data.get())->material);
                break;
            case kElementLineSet:
                largest = std::max(largest, static_cast<const LineSet*>(e->data.get())->material);
                break;
            default:
                break;
            }
        }
    }
    return largest;
}

// Works on geometry in pointer form only, so LinkModel calls it after the conversion. A model that
// uses no material gives -1.
int32_t ModelMaterials(const GeometryModel* model) {
    int32_t largest = -1;
    const ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i)
        largest = std::max(largest, ListMaterials(levels[i].elements.get()));
    return largest;
}

// A part of a record read fresh: its type and size, and nothing in it
// that looks resolved.
bool CheckMaterialBlock(int id, const uint8_t* data) {
    // LinkModel takes a nonzero reserved word for an engine material already made, and the unload
    // hook releases it as one, so a value from the file must not get through.
    const Material* m = reinterpret_cast<const Material*>(data);
    if (!m->image.isNull() || m->reserved != 0 || !m->deviceState.isNull()) {
        debug("ERROR: Material %d: an image, engine word or device state is set in the file", id);
        return false;
    }
    CheckedBlocks()[data] = kMarkMaterial;
    return true;
}

bool CheckGeometryBlock(int id, uint8_t* data, int32_t size) {
    // The first 4 bytes say which form the block is in: 0 for pointers, otherwise offsets. The
    // caller has already made sure that the block holds at least the header.
    int32_t link;
    std::memcpy(&link, data, 4);
    if (link == 0) {
        debug("ERROR: Geometry %d: read in pointer form", id);
        return false;
    }
    if (ModelCheckBlock(data + 4, size_t(size - 4)) != kStatusOk) {
        debug("ERROR: Geometry %d: its block does not check", id);
        return false;
    }
    // A placeholder; LinkModel stores the real largest index when it converts the block.
    CheckedBlocks()[data] = -1;
    return true;
}

// A model's sound must be sound data whose samples lie inside the resource:
// the sound library reads as many as its header says.
bool SoundFits(int model, int id, const void* data) {
    // The floor of 0 stops a negative size from turning into a huge unsigned one.
    if (ResType(id) != ResTypeCode("SND ") ||
        !SoundDataValid(static_cast<const Sound_Data*>(data), size_t(std::max(ResSize(id), 0)))) {
        debug("ERROR: Model %d: its sound %d is not sound data", model, id);
        return false;
    }
    return true;
}

// Loads a part of a record by id with one lock, checked when fresh; null
// with an ERROR when it is missing, of the wrong type or too short.
void* LoadPart(int model, int id, uint32_t type, int32_t minimum) {
    // Type and size are tested before the load, so these early exits have no lock to give back.
    if (ResType(id) != type) {
        debug("ERROR: Model %d: part %d is missing or not of its type", model, id);
        return nullptr;
    }
    if (ResSize(id) < minimum) {
        debug("ERROR: Model %d: part %d holds %d bytes, under %d", model, id, ResSize(id), minimum);
        return nullptr;
    }
    auto* data = static_cast<uint8_t*>(ResLoad(id));
    if (!data) {
        debug("ERROR: Model %d: part %d cannot be read", model, id);
        return nullptr;
    }
    // A checked block may already be linked, with its engine words set or its offsets converted,
    // and would fail the tests for fresh data.
    if (IsChecked(data)) return data;
    const bool good = type == kMaterialType  ? CheckMaterialBlock(id, data)
                      : type == kGeometryType ? CheckGeometryBlock(id, data, ResSize(id))
                                             : (CheckedBlocks()[data] = kMarkOther, true);
    if (good) return data;
    ResFree(data);
    return nullptr;
}

// The link word comes before the model, hence the extra 4 bytes.
constexpr int32_t kMinimumGeometry = 4 + int32_t(sizeof(GeometryModel));
constexpr int32_t kMinimumMaterial = int32_t(sizeof(Material));

// A record read fresh: its arrays and part names inside the resource, and
// every reference an id.
bool CheckRecordBlock(int id, ModelRecord* r, int32_t size) {
    auto refuse = [id](const char* why) {
        debug("ERROR: Model %d: %s", id, why);
        return false;
    };
    // The order matters: a count is tested before the size of its table is computed from it, and
    // the table's place before anything in it is read.
    if (r->count < 0 || r->count > kModelMaxMaterials) return refuse("its material count is out of range");
    if (r->count && !Inside(r, size, r->materials.word(), uint64_t(r->count) * 4))
        return refuse("its material table lies outside the resource");
    if (r->partCount < 0 || r->partCount > kModelMaxParts) return refuse("its part count is out of range");
    if (r->partCount && !Inside(r, size, r->parts.word(), uint64_t(r->partCount) * sizeof(ModelPart)))
        return refuse("its part table lies outside the resource");
    if (!r->tree.isNull() || !r->engineMaterials.isNull()) return refuse("it is linked in the file");
    // Here 0 means no geometry and passes. An even nonzero word would later be used as an address,
    // so it is refused, as for sounds and materials.
    if (r->geometry && !(r->geometry & 1)) return refuse("its geometry is not a resource id");
    if (r->sound && !(r->sound & 1)) return refuse("its sound is not a resource id");
    const uint32_t* materials = r->materials.get();
    for (int32_t i = 0; i < r->count; ++i)
        if (materials[i] && !(materials[i] & 1)) return refuse("a material is not a resource id");
    const char* end = reinterpret_cast<const char*>(r) + size;
    for (int32_t i = 0; i < r->partCount; ++i) {
        // Names are packed: any byte of the resource may start one.
        const uintptr_t name = r->parts.get()[i].name.word();
        const uintptr_t start = reinterpret_cast<uintptr_t>(r);
        const char* text = reinterpret_cast<const char*>(name);
        // The range test comes first, because it keeps the length given to memchr positive; memchr
        // then demands a terminator before the resource ends.
        if (name < start || name >= start + uintptr_t(size) || !std::memchr(text, 0, size_t(end - text)))
            return refuse("a part name lies outside the resource");
    }
    CheckedBlocks()[r] = kMarkRecord;
    return true;
}

// Gives one lock on a part back; when nobody holds it any more its id goes
// back into the word (and into the same earlier words of its array).
void UnlockPart(uint32_t* words, int index) {
    void* data = AddressOf<void>(words[index]);
    if (!data) return;
    // Read before ResFree, which may drop the block and with it the way back to its id.
    const uint32_t id = ResIdOf(data);
    ResFree(data);
    // Others still hold the block, so the address in the word stays good.
    if (ResRefCount(int(id)) > 0 && ResGetBlock(int(id))) return;
    const uint32_t was = words[index];
    // A material listed twice is freed twice. With {A, A} the first call leaves one lock and both
    // addresses; the second frees the last lock and must turn both words back into the id.
    for (int i = 0; i <= index; ++i)
        if (words[i] == was) words[i] = id;
}

// Ids and zero words are passed over, so it can be called on any part word.
void LockPart(uint32_t word) {
    if (void* data = AddressOf<void>(word)) ResLockData(data);
}

// A word of 0 counts as resident, which lets a model without a sound or geometry complete.
bool PartsResident(const ModelRecord* r) {
    if (r->geometry & 1 || r->sound & 1) return false;
    const uint32_t* materials = r->materials.get();
    for (int32_t i = 0; i < r->count; ++i)
        if (materials[i] & 1) return false;
    return true;
}

// Resolves every part still named by id; false when one cannot be had.
bool ResolveParts(int id, ModelRecord* r, bool skipSound) {
    // Goes on after a failure instead of stopping. Each part loaded so far has its address and one
    // lock in the record, so the caller's UnloadModel gives them all back.
    bool good = true;
    if (r->geometry & 1) {
        void* g = LoadPart(id, int(r->geometry), kGeometryType, kMinimumGeometry);
        if (g) r->geometry = WordOf(g);
        else good = false;
    }
    uint32_t* materials = r->materials.get();
    for (int32_t i = 0; i < r->count; ++i) {
        if (!(materials[i] & 1)) continue;
        void* m = LoadPart(id, int(materials[i]), kMaterialType, kMinimumMaterial);
        if (m) materials[i] = WordOf(m);
        else good = false;
    }
    if (!skipSound && (r->sound & 1)) {
        const int sound = int(r->sound);
        // A sound whose resource is not found keeps its id in the record. Neither this nor
        // unusable sound data makes the result false.
        if (!ResType(sound)) {
            debug("WARNING: Model %d: its sound %d cannot be read", id, sound);
        } else if (void* s = ResLoad(sound); s && SoundFits(id, sound, s)) {
            r->sound = WordOf(s);
        } else {
            if (s) ResFree(s);
            r->sound = 0;  // drawn all the same, silent
        }
    }
    return good;
}

// One lock on each resolved part (those a user takes over as they stand).
void LockResolvedParts(const ModelRecord* r) {
    LockPart(r->geometry);
    const uint32_t* materials = r->materials.get();
    for (int32_t i = 0; i < r->count; ++i) LockPart(materials[i]);
    LockPart(r->sound);
}

// Loads a record with one lock and checks it when fresh; parts untouched.
ModelRecord* LoadRecord(int id) {
    if (ResType(id) != kModelType) {
        debug("ERROR: Model %d: no such model resource", id);
        return nullptr;
    }
    const int32_t size = ResSize(id);
    if (size < int32_t(sizeof(ModelRecord))) {
        debug("ERROR: Model %d: %d bytes, under the record's %zu", id, size, sizeof(ModelRecord));
        return nullptr;
    }
    auto* r = static_cast<ModelRecord*>(ResLoad(id));
    if (!r) {
        debug("ERROR: Model %d: cannot be read", id);
        return nullptr;
    }
    // A record in use holds addresses where the check wants ids, so only a fresh one is checked.
    if (IsChecked(r) || CheckRecordBlock(id, r, size)) return r;
    ResFree(r);
    return nullptr;
}

void ModelUnloadHook(int, void* data, BYTE) {
    if (!data) return;
    auto* r = static_cast<ModelRecord*>(data);
    // Only a checked record has words that were set here; in a refused one they come from the file
    // and must not be freed.
    if (IsChecked(r)) {
        r->tree.setWord(0);
        // Frees the array alone. The engine materials it names belong to the material blocks, and
        // MaterialUnloadHook releases those.
        if (void* engine = r->engineMaterials.get()) platform::LowFree(engine);
        r->engineMaterials.setWord(0);
    }
    CheckedBlocks().erase(data);
}

// Releases the engine material through the scene that is current; with no scene left, the word is
// just cleared.
void MaterialUnloadHook(int, void* data, BYTE) {
    if (!data) return;
    if (IsChecked(data)) {
        auto* m = static_cast<Material*>(data);
        if (Material* engine = AddressOf<Material>(m->reserved)) {
            if (g_modelScene) g_modelScene->ReleaseMaterial(engine);
        }
        m->reserved = 0;
    }
    CheckedBlocks().erase(data);
}

// A geometry block's data goes: it is read fresh (in offset form) next time.
void GeometryUnloadHook(int, void* data, BYTE) {
    if (data) CheckedBlocks().erase(data);
}

// The asynchronous chain of one model request: the record, then each part
// still named by id, then a final step that links the record and hands it
// over (and completes a waiting handle).
struct ModelChain {
    int id;
    // Written by ChainFinal, with null on failure, so the target must live until then or until the
    // requests are dropped.
    ModelRecord** out;
    // Null for a plain RequestModel; otherwise the handle that CompleteHandle finishes.
    ModelHandle* handle;
    // Null until RecordArrived accepts the data; from then on the chain owns its locks.
    ModelRecord* record;
    bool failed;
};

struct PartStep {
    uintptr_t chain;
    int index;  // -1 the geometry, -2 the sound, else a material
};

// The chains by key: a request's user value is its key, so that a request
// outliving its chain (dropped at a mission's end) finds nothing and only
// gives its data back.
struct ChainTable {
    std::map<uintptr_t, ModelChain> chains;
    std::map<uintptr_t, PartStep> steps;
    // Chains and steps draw on the same counter, which starts at 1 and is not reset, so a late
    // request cannot hit a newer chain by its old key.
    uintptr_t next = 1;
};

ChainTable& Chains() {
    static ChainTable table;
    return table;
}

void* NewChain(int id, ModelRecord** out, ModelHandle* handle) {
    ChainTable& t = Chains();
    const uintptr_t key = t.next++;
    t.chains[key] = ModelChain{id, out, handle, nullptr, false};
    // The pointer is only a number in disguise and must not be dereferenced.
    return reinterpret_cast<void*>(key);
}

ModelChain* ChainOf(uintptr_t key) {
    auto found = Chains().chains.find(key);
    return found != Chains().chains.end() ? &found->second : nullptr;
}

void CompleteHandle(ModelHandle* handle);

// Runs on the marker that RecordArrived queued behind the part requests. It judges the whole
// chain, unloads the record when a part is lacking or the link fails, and passes on either a
// complete model or null.
void ChainFinal(int, void*, void* user) {
    const auto key = reinterpret_cast<uintptr_t>(user);
    ModelChain* chain = ChainOf(key);
    if (!chain) return;
    ModelRecord* r = chain->record;
    const bool arrived = r && !chain->failed && PartsResident(r);
    if (r && !chain->failed && !arrived) debug("ERROR: Model %d: its parts did not all arrive", chain->id);
    if (r && (!arrived || !LinkModel(r, true))) {
        UnloadModel(r);
        r = nullptr;
    }
    // Copied out first, because erasing the entry destroys the chain they are read from.
    ModelRecord** out = chain->out;
    ModelHandle* handle = chain->handle;
    Chains().chains.erase(key);
    // For a handle request this is the handle's pending field, so it has to be written before
    // CompleteHandle reads it.
    if (out) *out = r;
    if (handle) CompleteHandle(handle);
}

// Puts one arrived part into its record. Each path either keeps the lock that came with the data
// or gives it back; a lost geometry or material marks the chain as failed, and ChainFinal then
// discards the record.
void PartArrived(int id, void* data, void* user) {
    auto found = Chains().steps.find(reinterpret_cast<uintptr_t>(user));
    ModelChain* chain = found != Chains().steps.end() ? ChainOf(found->second.chain) : nullptr;
    const int index = found != Chains().steps.end() ? found->second.index : 0;
    // A step serves a single arrival, so its entry goes before any of the exits below.
    if (found != Chains().steps.end()) Chains().steps.erase(found);
    if (!chain || !chain->record) {
        if (data) ResFree(data);  // its chain was dropped
        return;
    }
    ModelRecord* r = chain->record;
    if (!data) {
        debug("ERROR: Model %d: part %d cannot be read", chain->id, id);
        chain->failed = true;
        return;
    }
    if (index == -2 && !SoundFits(chain->id, id, data)) {
        ResFree(data);
        r->sound = 0;  // drawn all the same, silent
        return;
    }
    // Type 0 stands for the sound, which SoundFits has just tested, and switches off the type and
    // size tests below.
    const uint32_t type = index == -1 ? kGeometryType : index == -2 ? 0 : kMaterialType;
    uint32_t* slot = index == -1 ? &r->geometry : index == -2 ? &r->sound : &r->materials.get()[index];
    const int32_t size = ResSize(id);
    const int32_t minimum = type == kGeometryType ? kMinimumGeometry : type == kMaterialType ? kMinimumMaterial : 0;
    bool good = !type || ResType(id) == type;
    if (!good) debug("ERROR: Model %d: part %d is not of its type", chain->id, id);
    else if (size < minimum) debug("ERROR: Model %d: part %d holds %d bytes, under %d", chain->id, id, size, minimum);
    good = good && size >= minimum;
    if (good && !IsChecked(data)) {
        if (type == kGeometryType) good = CheckGeometryBlock(id, static_cast<uint8_t*>(data), size);
        else if (type == kMaterialType) good = CheckMaterialBlock(id, static_cast<uint8_t*>(data));
        else CheckedBlocks()[data] = kMarkOther;
    }
    if (!good) {
        ResFree(data);
        chain->failed = true;
        return;
    }
    // Another request may have resolved the slot first: the lock is ours
    // all the same.
    if (*slot & 1) {
        *slot = WordOf(data);
    } else if (AddressOf<void>(*slot) != data) {
        // The slot already names another block, so the lock on this data goes back and one on the
        // slot's block replaces it. When both are the same block, the lock that came with the
        // request is simply kept.
        ResFree(data);
        LockPart(*slot);
    }
}

void RecordArrived(int id, void* data, void* user) {
    const auto key = reinterpret_cast<uintptr_t>(user);
    ModelChain* chain = ChainOf(key);
    if (!chain) {
        if (data) ResFree(data);
        return;
    }
    ModelRecord* r = nullptr;
    if (!data) debug("ERROR: Model %d: cannot be read", id);
    else if (ResType(id) != kModelType || ResSize(id) < int32_t(sizeof(ModelRecord))) {
        debug("ERROR: Model %d: not a model record", id);
        ResFree(data);
    } else if (IsChecked(data) || CheckRecordBlock(id, static_cast<ModelRecord*>(data), ResSize(id))) {
        r = static_cast<ModelRecord*>(data);
    } else {
        ResFree(data);
    }
    // Stays null after a failure; the marker is still requested, so that the waiting slot or
    // handle gets its answer.
    chain->record = r;
    if (r) {
        // Resolved parts are locked now; the others as they arrive.
        auto request = [&](uint32_t word, int index) {
            if (!(word & 1)) {
                LockPart(word);
                return;
            }
            ChainTable& t = Chains();
            const uintptr_t step = t.next++;
            // Registered before the request is made, so PartArrived can find its step however soon
            // it is called.
            t.steps[step] = PartStep{key, index};
            ResRequest(int(word), PartArrived, reinterpret_cast<void*>(step));
        };
        request(r->geometry, -1);
        for (int32_t i = 0; i < r->count; ++i) request(r->materials.get()[i], i);
        request(r->sound, -2);
    }
    // Requested last, so that it comes behind the parts in the queue.
    ResRequest(kResMarker, ChainFinal, user);
}

void CompleteHandle(ModelHandle* handle) {
    ModelRecord* record = handle->pending;
    handle->pending = nullptr;
    // The owner let go while the request was running. Only the chain still points at the handle,
    // so the record, the node and the handle itself are all freed here.
    if (handle->state == ModelHandle::kCancelled) {
        UnloadModel(record);
        ReleaseModel(handle, true);
        delete handle;
        return;
    }
    // The handle may be showing a fallback: its node is kept and only the model and the sound
    // change. The record's locks pass to the handle.
    if (AcquireModel(handle, record)) {
        handle->state = ModelHandle::kReady;
        return;
    }
    // Nothing took the record over, so its locks go back. The handle is not deleted, since its
    // owner still holds it.
    UnloadModel(record);
    ReleaseModel(handle, true);
}

}  // namespace

namespace modelres {

// Changing scenes releases the engine materials made by the old one and clears the words that
// pointed at them; with reserved back at 0, the next LinkModel makes them anew. Setting the same
// scene again, or the first one, releases nothing.
void SetScene(ObjectScene* scene) {
    if (g_modelScene && g_modelScene != scene) {
        // The old scene's engine materials go with it.
        for (auto& [block, mark] : CheckedBlocks()) {
            if (mark == kMarkMaterial) {
                auto* m = static_cast<Material*>(const_cast<void*>(block));
                if (Material* engine = AddressOf<Material>(m->reserved)) g_modelScene->ReleaseMaterial(engine);
                m->reserved = 0;
            } else if (mark == kMarkRecord) {
                const auto* r = static_cast<const ModelRecord*>(block);
                Addr32<Material>* engine = r->engineMaterials.get();
                // The array itself stays with the record, and LinkModel reuses it.
                for (int32_t i = 0; engine && i < r->count; ++i) engine[i].setWord(0);
            }
        }
    }
    g_modelScene = scene;
}
ObjectScene* Scene() { return g_modelScene; }

// Points at the link word in front of the model, not at the model itself.
uint8_t* GeometryBlock(const ModelRecord* record) { return record ? AddressOf<uint8_t>(record->geometry) : nullptr; }

Material* MaterialOf(const ModelRecord* record, int index) {
    if (!record || index < 0 || index >= record->count) return nullptr;
    return AddressOf<Material>(record->materials.get()[index]);
}

Material* EngineMaterial(const ModelRecord* record, int index) {
    // The array exists only after a link; before that the answer is null, as it is for a bad
    // index.
    if (!record || index < 0 || index >= record->count || record->engineMaterials.isNull()) return nullptr;
    return record->engineMaterials.get()[index].get();
}

Sound_Data* SoundOf(const ModelRecord* record) { return record ? AddressOf<Sound_Data>(record->sound) : nullptr; }

}  // namespace modelres

ModelRecord* LoadModel(int id, bool skipSound, bool link) {
    ModelRecord* r = LoadRecord(id);
    if (!r) return nullptr;
    // Must come before ResolveParts. Parts that are already resolved need a lock for this user,
    // while those resolved next bring one with them and would otherwise be locked twice.
    LockResolvedParts(r);
    if (!ResolveParts(id, r, skipSound) || (link && !LinkModel(r, true))) {
        // Gives back the record's lock and those of the parts obtained before the failure.
        UnloadModel(r);
        return nullptr;
    }
    return r;
}

// Can be run again on a linked record: converted geometry, the array and finished materials are
// reused, and only what is lacking is added. With fixGeometry false just the materials are
// handled.
bool LinkModel(ModelRecord* r, bool fixGeometry) {
    if (!r) return false;
    if (fixGeometry && r->geometry && !(r->geometry & 1)) {
        uint8_t* block = AddressOf<uint8_t>(r->geometry);
        auto* model = reinterpret_cast<GeometryModel*>(block + 4);
        int32_t link;
        std::memcpy(&link, block, 4);
        auto& checked = CheckedBlocks();
        if (link > 0) {
            ModelToPointers(model);
            // Zero marks the block as converted. Records can share a geometry, and converting its
            // offsets a second time would ruin the pointers.
            link = 0;
            std::memcpy(block, &link, 4);
            checked[block] = ModelMaterials(model);
        }
        const auto found = checked.find(block);
        const int32_t largest = found != checked.end() ? found->second : -1;
        // Indices run from 0 to count - 1: with 5 materials given, a largest index of 4 passes and
        // 5 is refused. The test is repeated for each record, as another one sharing the geometry
        // may list fewer materials.
        if (largest >= r->count) {
            debug("ERROR: Model %u: material %d used, %d given", ResIdOf(r), largest, r->count);
            return false;
        }
        r->tree.set(model);
    }
    if (r->count > 0 && r->engineMaterials.isNull()) {
        // The record stores the array as a 32-bit word, so it has to come from low memory. Zeroing
        // makes the entries null until the loop fills them.
        void* array = platform::LowAllocZeroed(size_t(r->count) * sizeof(Addr32<Material>));
        if (!array) return false;
        r->engineMaterials.set(static_cast<Addr32<Material>*>(array));
    }
    uint32_t* materials = r->materials.get();
    Addr32<Material>* engine = r->engineMaterials.get();
    for (int32_t i = 0; i < r->count; ++i) {
        Material* m = AddressOf<Material>(materials[i]);
        if (!m) {
            engine[i].setWord(0);
            continue;
        }
        // The engine material hangs on the material block, so records that share the material
        // share it too, and the first link makes it.
        if (!m->reserved && g_modelScene) {
            Material* made = g_modelScene->PrepareMaterial(*m);
            // An address above 32 bits does not fit the word and would be cut short, so the
            // material is given up.
            if (made && reinterpret_cast<uintptr_t>(made) > UINT32_MAX) {
                debug("ERROR: Model %u: an engine material outside the low arena", ResIdOf(r));
                g_modelScene->ReleaseMaterial(made);
                made = nullptr;
            }
            if (made) m->reserved = WordOf(made);
        }
        // May store null when there is no scene. The link still succeeds, and AcquireModel links
        // once more when a scene exists.
        engine[i].setWord(m->reserved);
    }
    return true;
}

bool RefreshModel(ModelRecord* r) {
    if (!r) return false;
    const int id = int(ResIdOf(r));
    // An unlocked part may have gone back to its id since the last link, or the record was never
    // linked; its parts are then loaded before linking.
    if (r->geometry & 1 || r->engineMaterials.isNull() || r->sound & 1) {
        if (!ResolveParts(id, r, false)) return false;
    }
    return LinkModel(r, true);
}

// Needs one matching UnloadModel. Parts still named by id are not locked.
void AddModelReferences(ModelRecord* r) {
    if (!r) return;
    ResLockData(r);
    LockResolvedParts(r);
}

void UnloadModel(ModelRecord* r) {
    if (!r || (WordOf(r) & 1)) return;
    uint32_t* materials = r->materials.get();
    Addr32<Material>* engine = r->engineMaterials.get();
    for (int32_t i = 0; i < r->count; ++i) {
        // The words live in the record, so the parts are unlocked before the record's own lock is
        // given back at the end.
        UnlockPart(materials, i);
        if (engine && (materials[i] & 1)) engine[i].setWord(0);
    }
    UnlockPart(&r->sound, 0);
    UnlockPart(&r->geometry, 0);
    // The tree points into the geometry block, which is gone once its word is an id again.
    if (r->geometry & 1) r->tree.setWord(0);
    ResFree(r);
}

// Returns the first match. The result is null both for an unknown id and for a known one not yet
// loaded; indexOut tells them apart.
ModelRecord* FindModel(int id, const int* ids, ModelRecord** records, int count, int* indexOut) {
    for (int i = 0; ids && i < count; ++i) {
        if (ids[i] != id) continue;
        if (indexOut) *indexOut = i;
        return records ? records[i] : nullptr;
    }
    if (indexOut) *indexOut = -1;
    return nullptr;
}

// Never starts a load. It accepts only a record that is checked, linked and has its parts
// resident, and returns it with a new reference that the caller must give back.
ModelRecord* FindLoadedModel(int id) {
    if (ResType(id) != kModelType || ResRefCount(id) <= 0) return nullptr;
    void* block = ResGetBlock(id);
    if (!block) return nullptr;
    // The resource's data begins 8 bytes into its block, and the checks are keyed by the data's
    // address.
    auto* r = reinterpret_cast<ModelRecord*>(static_cast<char*>(block) + 8);
    if (!IsChecked(r) || (r->geometry && r->tree.isNull()) || !PartsResident(r)) return nullptr;
    AddModelReferences(r);
    return r;
}

// Takes no locks: on success the handle uses the caller's reference, and on failure the caller
// still has to deal with it. The handle's state is left alone, so a pending handle can show a
// fallback and stay pending.
bool AcquireModel(ModelHandle* handle, ModelRecord* record) {
    if (!handle || !record || handle->state == ModelHandle::kReleased || !g_modelScene) return false;
    LinkModel(record, false);  // materials made before the scene was there
    // An existing node is reused, which keeps its shadow, smoke and user data when the real model
    // replaces a fallback.
    if (!handle->node) handle->node = g_modelScene->CreateNode();
    if (!handle->node) return false;
    if (!g_modelScene->SetNodeModel(handle->node, *record)) return false;
    // A fallback's sound goes with it when the real model takes the node.
    if (handle->sound && handle->model && modelres::SoundOf(handle->model) != modelres::SoundOf(record)) {
        // Needs the old model's sound data, so it has to run before handle->model is overwritten.
        DestroySoundFromData(modelres::SoundOf(handle->model), handle->sound);
        handle->sound = nullptr;
    }
    if (Sound_Data* data = modelres::SoundOf(record); data && !handle->sound) {
        // A sound that cannot be created leaves the model silent and does not fail the call.
        if (!CreateSoundFromData(data, &handle->sound)) handle->sound = nullptr;
    }
    handle->model = record;
    return true;
}

// The sound is destroyed before the unload because it still refers to the model's data. With
// unload false the locks stay with whoever lent the model. The handle itself is not freed.
void ReleaseModel(ModelHandle* handle, bool unload) {
    if (!handle) return;
    if (handle->node && g_modelScene) g_modelScene->ReleaseNode(handle->node);
    handle->node = nullptr;
    if (handle->sound) DestroySoundFromData(modelres::SoundOf(handle->model), handle->sound);
    handle->sound = nullptr;
    if (unload) UnloadModel(handle->model);
    handle->model = nullptr;
    handle->state = ModelHandle::kReleased;
}

// True means that out is already filled. After false it is filled later, so it must keep its
// address until the chain ends or DropModelRequests runs.
bool RequestModel(ModelRecord** out, int id) {
    if (ModelRecord* r = FindLoadedModel(id)) {
        if (out) *out = r;
        return true;
    }
    ResRequest(id, RecordArrived, NewChain(id, out, nullptr));
    return false;
}

ModelHandle* NewModelHandle() { return new ModelHandle{}; }

bool RequestModelHandle(ModelHandle** out, int id) {
    ModelHandle* handle = NewModelHandle();
    *out = handle;
    if (ModelRecord* r = FindLoadedModel(id)) {
        if (AcquireModel(handle, r)) {
            handle->state = ModelHandle::kReady;
            return true;
        }
        // The reference from FindLoadedModel goes back. The handle remains in out, without a model
        // and not pending, for the caller to release.
        UnloadModel(r);
        return false;
    }
    handle->state = ModelHandle::kPending;
    // The record is delivered into the handle's own pending field, where CompleteHandle picks it
    // up.
    ResRequest(id, RecordArrived, NewChain(id, &handle->pending, handle));
    return false;
}

void ReleaseModelHandle(ModelHandle* handle, bool unload) {
    if (!handle) return;
    if (handle->state == ModelHandle::kPending) {
        // A chain still points at this handle, so it cannot be deleted yet; CompleteHandle or
        // DropModelRequests does it later.
        handle->state = ModelHandle::kCancelled;
        // Forgetting a borrowed fallback keeps the later clean-up from unloading it.
        if (!unload) handle->model = nullptr;
        return;
    }
    if (handle->state == ModelHandle::kCancelled) return;  // its completion frees it
    ReleaseModel(handle, unload);
    delete handle;
}

int ReadModelList(int listId, int** idsOut) {
    *idsOut = nullptr;
    auto* data = static_cast<uint32_t*>(ResLoad(listId));
    if (!data) {
        debug("ERROR: Model list %d: no such resource", listId);
        return 0;
    }
    // Four bytes for each id, with a remainder ignored: 30 bytes give 7 ids.
    const int count = ResSize(listId) / 4;
    // The spare element is never filled. The caller frees the array with delete[], also when the
    // list is empty; only a missing list gives null.
    int* ids = new int[size_t(count) + 1];
    for (int i = 0; i < count; ++i) ids[i] = int(data[i]);
    ResFree(data);
    *idsOut = ids;
    return count;
}

bool LoadModelList(int listId, ModelRecord*** recordsOut, int* countOut) {
    *recordsOut = nullptr;
    *countOut = 0;
    int* ids = nullptr;
    const int count = ReadModelList(listId, &ids);
    if (!ids) return false;
    // Starts out zeroed, and entries with id 0 or a failed load stay null, so that positions still
    // match the list.
    auto** records = new ModelRecord*[size_t(count) + 1]();
    for (int i = 0; i < count; ++i)
        if (ids[i]) records[i] = LoadModel(ids[i], false, true);
    delete[] ids;
    *recordsOut = records;
    *countOut = count;
    return true;
}

// Fills out with consecutive models from a random start, wrapping at the end of the list: with 5
// ids, start 3 and n 4 it takes entries 3, 4, 0 and 1. When n exceeds the count, models repeat,
// each with its own locks.
bool LoadModelRun(int listId, ModelRecord** out, int n) {
    for (int i = 0; i < n; ++i) out[i] = nullptr;
    int* ids = nullptr;
    const int count = ReadModelList(listId, &ids);
    // An empty list must leave here, before the modulo by count.
    if (!ids || count == 0) {
        delete[] ids;
        return false;
    }
    const int start = std::rand() % count;
    for (int i = 0; i < n; ++i) {
        const int id = ids[(start + i) % count];
        if (id) out[i] = LoadModel(id, false, true);
    }
    delete[] ids;
    return true;
}

// With freeArray false only the models go, as needed for arrays that were not made with new[].
void UnloadModelList(ModelRecord** records, int count, bool freeArray) {
    if (!records) return;
    for (int i = 0; i < count; ++i) UnloadModel(records[i]);
    if (freeArray) delete[] records;
}

// Ends the chains without calling back: their output slots are not written. Requests still queued
// find no key when they arrive and just free their data.
void DropModelRequests() {
    ChainTable& t = Chains();
    for (auto& [key, chain] : t.chains) {
        // Null when the record has not arrived; otherwise this returns its lock and those of the
        // parts received so far.
        UnloadModel(chain.record);
        ModelHandle* handle = chain.handle;
        if (!handle) continue;
        // The owner of a cancelled handle has already let go, so nobody else would free it.
        if (handle->state == ModelHandle::kCancelled) {
            ReleaseModel(handle, true);
            delete handle;
        } else {
            handle->state = ModelHandle::kReleased;  // its owner frees it
        }
    }
    t.chains.clear();
    t.steps.clear();
}

// Has to run before the first model data is unloaded, or stale entries would let new data at a
// reused address pass unchecked.
void RegisterModelUnloadHooks() {
    ResSetTypeHandler(kModelType, ModelUnloadHook);
    ResSetTypeHandler(kMaterialType, MaterialUnloadHook);
    ResSetTypeHandler(kGeometryType, GeometryUnloadHook);
}

// The hooks stay: data unloaded after the world renderer goes is still
// forgotten by the checks.
void UnregisterModelUnloadHooks() {}
