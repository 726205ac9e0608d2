/*
 * Builds geometry models piece by piece, copies and frees them, and packs them into one block that
 * can be moved in memory. Builder calls grow levels, element lists and vertex arrays as separate
 * allocations. ModelFlatten sizes the result with SizeCounter and fills it with BlockWriter;
 * ModelToOffsets then makes its references relative to the block, and ModelToPointers reverses
 * that at a new address. ModelCheckBlock belongs between the two, while the references are still
 * offsets. The header's size field tells the forms apart for ModelFree: zero means separate
 * pieces, non-zero a single allocation.
 */
#include "engine/model.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/alloc.h"
#include "outside/corekit/corekit.h"
#include "platform/arena.h"

namespace {

// No capacity is stored with an array; it is implied by the count, rounded up to a multiple of
// this step. An array grown to 70 entries by GrowAndAdd has room for 96.
constexpr int32_t kGrowStep = 32;

// Maps a source array to its copy, so an array referenced several times is
// copied once.
class SharingTable {
public:
    void* Find(const void* source) const {
        // A linear search, so the cost of a copy grows with the number of distinct arrays. A null
        // result means the array has not been copied yet.
        for (const auto& entry : entries_)
            if (entry.first == source) return entry.second;
        return nullptr;
    }
    void Add(const void* source, void* copy) { entries_.emplace_back(source, copy); }

private:
    std::vector<std::pair<const void*, void*>> entries_;
};

// One table per kind of array, because Find returns an untyped pointer that the caller casts back
// to its own entry type. An address entered as positions can thus never come back as texture
// coordinates.
struct SharingTables {
    SharingTable positions, normals, texCoords;
};

// Returns the index of the new entry, or -1 with array and count unchanged when memory runs out.
// Growth happens only when the count is a multiple of kGrowStep: at 0 room is made for 32 entries,
// at 32 for 64, and the adds between write into room already there. An array trimmed to another
// count must get its spare room back before the next add.
template <class T>
int32_t GrowAndAdd(Addr32<T>& array, int32_t& count, const T& value) {
    if (count % kGrowStep == 0) {
        void* grown = EngineResize(array.get(), (size_t(count) + kGrowStep) * sizeof(T));
        if (!grown) return -1;
        array.set(static_cast<T*>(grown));
    }
    array.get()[count] = value;
    return count++;
}

// Sets the capacity to exactly count entries without touching the count itself. On failure the old
// reference stays in place.
template <class T>
bool ResizeArray(Addr32<T>& array, int32_t count) {
    if (count <= 0 && array.isNull()) return true;
    // An existing array that is now empty keeps room for one entry, so a size of zero bytes is not
    // requested.
    void* resized = EngineResize(array.get(), size_t(count > 0 ? count : 1) * sizeof(T));
    if (!resized) return false;
    array.set(static_cast<T*>(resized));
    return true;
}

// ---- flat block writing -------------------------------------------------

class BlockWriter {
public:
    explicit BlockWriter(uint8_t* block) : cursor_(block) {}

    // Copies the entries to the cursor and steps past them. The block must have been allocated at
    // the size SizeCounter worked out, since the writer holds no end address. Each size counted
    // there is a multiple of 4, which keeps the pieces aligned, and the cursor only moves forward,
    // so a piece placed later has a higher offset.
    template <class T>
    T* Place(const T* source, size_t count = 1) {
        T* at = reinterpret_cast<T*>(cursor_);
        std::memcpy(at, source, sizeof(T) * count);
        cursor_ += sizeof(T) * count;
        return at;
    }

    // An array of count entries, or null when it has none.
    template <class T>
    void Array(Addr32<T>& reference, int64_t count) {
        if (count <= 0 || !reference.get()) reference.setWord(0);
        else reference.set(Place(reference.get(), size_t(count)));
    }

    // Points the reference at the block's copy of the array, placing that copy on the first
    // meeting. The copy has the length given at that first meeting, so sub-objects sharing an
    // array are expected to agree on its count.
    template <class T>
    void Shared(SharingTable& table, Addr32<T>& reference, int32_t count) {
        // The record holding this reference was copied byte for byte, so it still points into the
        // source model here.
        T* source = reference.get();
        if (count <= 0 || !source) {
            reference.setWord(0);
            return;
        }
        T* copy = static_cast<T*>(table.Find(source));
        if (!copy) {
            copy = Place(source, size_t(count));
            table.Add(source, copy);
        }
        reference.set(copy);
    }

    // SizeCounter has a method of the same name that must treat these three arrays alike, or the
    // computed size and the written bytes drift apart.
    void SubObjectArrays(ModelSubObject* object) {
        Shared(tables_.positions, object->positions, object->positionCount);
        Shared(tables_.normals, object->normals, object->normalCount);
        Shared(tables_.texCoords, object->texCoords, object->texCoordCount);
    }

    // Writes a list in the order element, its data record, whatever that record refers to, next
    // element. References therefore point forward, which BlockChecker demands when it refuses data
    // or a next element lying before the end of the element.
    ModelElement* List(const ModelElement* source) {
        ModelElement* head = nullptr;
        ModelElement* previous = nullptr;
        for (; source; source = source->next.get()) {
            ModelElement* element = Place(source);
            // The copied link still leads to the source's next element. Clearing it ends the list
            // here unless another element follows and is linked in.
            element->next.setWord(0);
            Data(element);
            if (previous) previous->next.set(element);
            else head = element;
            previous = element;
        }
        return head;
    }

private:
    void Data(ModelElement* element) {
        void* data = element->data.get();
        if (!data) return;
        switch (element->type) {
        case kElementSplit: {
            ModelSplit* split = Place(static_cast<ModelSplit*>(data));
            element->data.set(split);
            // The new record still holds the source's two list heads; each is read, written out as
            // a nested list and replaced by the head of the copy.
            split->positive.set(List(split->positive.get()));
            split->negative.set(List(split->negative.get()));
            break;
        }
        case kElementPolygonSet: {
            PolygonSet* set = Place(static_cast<PolygonSet*>(data));
            element->data.set(set);
            Array(set->polygons, set->polygonCount);
            break;
        }
        case kElementSprite: {
            ModelSprite* sprite = Place(static_cast<ModelSprite*>(data));
            element->data.set(sprite);
            int64_t images = int64_t(sprite->headingCount) * sprite->pitchCount;
            // With a zero count on either axis the images word is left as it is. The relocation
            // code and BlockChecker skip the word under the same condition, so the three must
            // change together.
            if (images) Array(sprite->images, images);
            break;
        }
        case kElementValue:
            element->data.set(Place(static_cast<ModelValue*>(data)));
            break;
        case kElementSubObjectBegin: {
            ModelSubObject* object = Place(static_cast<ModelSubObject*>(data));
            element->data.set(object);
            // The link belongs to run time and would otherwise carry an address of the source
            // model into the block.
            object->enclosing.setWord(0);
            SubObjectArrays(object);
            break;
        }
        case kElementPointSet: {
            PointSet* set = Place(static_cast<PointSet*>(data));
            element->data.set(set);
            for (Addr32<int32_t>* indices : {&set->positions, &set->lights, &set->texCoords})
                Array(*indices, set->pointCount);
            break;
        }
        case kElementLineSet: {
            LineSet* set = Place(static_cast<LineSet*>(data));
            element->data.set(set);
            // Two indices per line, multiplied in 64 bits so that a large line count does not
            // overflow.
            Array(set->lines, 2 * int64_t(set->lineCount));
            break;
        }
        case kElementHardpoint:
            element->data.set(Place(static_cast<HardpointMark*>(data)));
            break;
        default:
            break;  // type 5 keeps its data word
        }
    }

    uint8_t* cursor_;
    // Shared by all levels of the block, so an array used in several levels is written once.
    // SizeCounter likewise keeps its sets for the whole model.
    SharingTables tables_;
};

// ---- size -------------------------------------------------------------

class SizeCounter {
public:
    int64_t SubObjectArrays(const ModelSubObject& object) {
        return Once(positions_, object.positions.get(), object.positionCount, 12) +
               Once(normals_, object.normals.get(), object.normalCount, 12) +
               Once(texCoords_, object.texCoords.get(), object.texCoordCount, 8);
    }

    // Adds up the bytes BlockWriter will need for a list, visiting elements and nested lists in
    // the same order. A polygon set of 10 polygons counts 12 for the element, 52 for the set and
    // 10 * 56 for the polygons, 624 in all. The literal sizes must follow any change to the record
    // layouts.
    int64_t List(const ModelElement* element) {
        int64_t size = 0;
        for (; element; element = element->next.get()) {
            size += 12;
            const void* data = element->data.get();
            switch (element->type) {
            case kElementSplit: {
                // Counted even when the element has no data, though the writer then places
                // nothing. Polygon sets, values and hardpoints are treated the same way, so the
                // total may exceed the bytes written.
                size += 24;
                if (!data) break;
                auto* split = static_cast<const ModelSplit*>(data);
                size += List(split->positive.get()) + List(split->negative.get());
                break;
            }
            case kElementPolygonSet:
                size += 52 + (data ? 56 * int64_t(static_cast<const PolygonSet*>(data)->polygonCount) : 0);
                break;
            case kElementSprite:
                if (data) {
                    auto* sprite = static_cast<const ModelSprite*>(data);
                    size += 76 + 4 * int64_t(sprite->headingCount) * sprite->pitchCount;
                }
                break;
            case kElementValue:
                size += 4;
                break;
            case kElementSubObjectBegin:
                if (data) size += 32 + SubObjectArrays(*static_cast<const ModelSubObject*>(data));
                break;
            case kElementPointSet:
                if (data) {
                    auto* set = static_cast<const PointSet*>(data);
                    size += 20;
                    for (const Addr32<int32_t>* indices : {&set->positions, &set->lights, &set->texCoords})
                        if (!indices->isNull()) size += 4 * int64_t(set->pointCount);
                }
                break;
            case kElementLineSet:
                if (data) size += 12 + 8 * int64_t(static_cast<const LineSet*>(data)->lineCount);
                break;
            case kElementHardpoint:
                size += 16;
                break;
            default:
                break;
            }
        }
        return size;
    }

private:
    // Counts an array the first time its address is seen and returns 0 afterwards. 100 positions
    // of 12 bytes used by two sub-objects add 1200 bytes for the first and nothing for the second.
    static int64_t Once(std::unordered_set<const void*>& counted, const void* array, int32_t count, int64_t entry) {
        if (count == 0 || !array || !counted.insert(array).second) return 0;
        return entry * count;
    }

    // Kept apart by kind to mirror the writer's three tables: an address met as positions and
    // again as normals is written twice and must be counted twice.
    std::unordered_set<const void*> positions_, normals_, texCoords_;
};

// ---- relocation -------------------------------------------------------

template <class T>
void ToOffset(Addr32<T>& reference, uint32_t base) {
    // Zero stands for null in both forms and is left alone. No real reference can become zero,
    // because offset 0 is the model header. With base 0x10000 the address 0x1003C becomes 0x3C.
    if (reference.word()) reference.setWord(reference.word() - base);
}
template <class T>
void ToPointer(Addr32<T>& reference, uint32_t base) {
    // Adds the base without being able to tell whether that was already done, so each word must
    // pass through here exactly once after loading.
    if (reference.word()) reference.setWord(reference.word() + base);
}

void SubObjectToOffsets(ModelSubObject& object, uint32_t base) {
    ToOffset(object.positions, base);
    ToOffset(object.normals, base);
    ToOffset(object.texCoords, base);
    object.enclosing.setWord(0);  // a run-time link must not be stored
}

// Works from the inside out: nested lists and inner references are converted while the pointers
// leading to them can still be followed, and the element's own two words come last.
void ListToOffsets(ModelElement* element, uint32_t base) {
    while (element) {
        // Fetched before the link is turned into an offset at the end of the loop, after which it
        // could no longer be followed.
        ModelElement* next = element->next.get();
        void* data = element->data.get();
        if (data) {
            switch (element->type) {
            case kElementSplit: {
                auto* split = static_cast<ModelSplit*>(data);
                // The recursion has to come before the two heads are converted, as it starts from
                // them as pointers.
                ListToOffsets(split->positive.get(), base);
                ListToOffsets(split->negative.get(), base);
                ToOffset(split->positive, base);
                ToOffset(split->negative, base);
                break;
            }
            case kElementPolygonSet:
                ToOffset(static_cast<PolygonSet*>(data)->polygons, base);
                break;
            case kElementSprite: {
                auto* sprite = static_cast<ModelSprite*>(data);
                // Without images the word is not treated as a reference and stays unconverted,
                // matching the test in ListToPointers.
                if (int64_t(sprite->headingCount) * sprite->pitchCount != 0) ToOffset(sprite->images, base);
                break;
            }
            case kElementSubObjectBegin:
                SubObjectToOffsets(*static_cast<ModelSubObject*>(data), base);
                break;
            case kElementPointSet: {
                auto* set = static_cast<PointSet*>(data);
                ToOffset(set->positions, base);
                ToOffset(set->lights, base);
                ToOffset(set->texCoords, base);
                break;
            }
            case kElementLineSet:
                ToOffset(static_cast<LineSet*>(data)->lines, base);
                break;
            default:
                break;
            }
        }
        // The data word of a sub-object end is not a reference, so neither direction converts it.
        if (element->type != kElementSubObjectEnd) ToOffset(element->data, base);
        ToOffset(element->next, base);
        element = next;
    }
}

// The mirror of ListToOffsets, working from the outside in: a reference must become a pointer
// before anything behind it can be reached. The head is taken by reference because it is itself
// one of the words to convert.
void ListToPointers(Addr32<ModelElement>& head, uint32_t base) {
    ToPointer(head, base);
    for (ModelElement* element = head.get(); element; element = element->next.get()) {
        if (element->type != kElementSubObjectEnd) ToPointer(element->data, base);
        void* data = element->data.get();
        if (data && element->type != kElementSubObjectEnd) {
            switch (element->type) {
            case kElementSplit: {
                auto* split = static_cast<ModelSplit*>(data);
                // The call converts the head stored in the split before walking the list, so
                // converting it here as well would add the base twice.
                ListToPointers(split->positive, base);
                ListToPointers(split->negative, base);
                break;
            }
            case kElementPolygonSet:
                ToPointer(static_cast<PolygonSet*>(data)->polygons, base);
                break;
            case kElementSprite: {
                auto* sprite = static_cast<ModelSprite*>(data);
                if (int64_t(sprite->headingCount) * sprite->pitchCount != 0) ToPointer(sprite->images, base);
                break;
            }
            case kElementSubObjectBegin: {
                auto* object = static_cast<ModelSubObject*>(data);
                ToPointer(object->positions, base);
                ToPointer(object->normals, base);
                ToPointer(object->texCoords, base);
                // A link to another sub-object has no meaning in a freshly loaded block, so it
                // starts out null.
                object->enclosing.setWord(0);
                break;
            }
            case kElementPointSet: {
                auto* set = static_cast<PointSet*>(data);
                ToPointer(set->positions, base);
                ToPointer(set->lights, base);
                ToPointer(set->texCoords, base);
                break;
            }
            case kElementLineSet:
                ToPointer(static_cast<LineSet*>(data)->lines, base);
                break;
            default:
                break;
            }
        }
        // Converted last in the body but before the loop header follows it to the next element.
        ToPointer(element->next, base);
    }
}

// The model's own address as a 32-bit word. Offsets count from the header, so this works only for
// a model whose pieces all lie in one block starting with it.
uint32_t BaseOf(const GeometryModel* model) {
    return Addr32<const GeometryModel>(model).word();
}

// ---- piece-by-piece copy and free -------------------------------------

class PieceCopier {
public:
    // Once set it stays set: later Record calls return null and List stops. The copy then unwinds
    // without testing each step, and the caller checks this flag at the end.
    bool failed = false;

    template <class T>
    T* Record(const T* source, size_t count = 1) {
        if (failed || !source) return nullptr;
        // A count of zero still allocates one entry, so a null result means either a null source
        // or a failure.
        void* copy = EngineMalloc(sizeof(T) * (count ? count : 1));
        if (!copy) {
            failed = true;
            return nullptr;
        }
        std::memcpy(copy, source, sizeof(T) * count);
        return static_cast<T*>(copy);
    }

    // Replaces the source's reference with one to a new allocation, or to the copy already made
    // when a table is given. After a failure an array not yet copied gets a null reference, so a
    // partly built copy does not hold on to the source's array.
    template <class T>
    void Array(SharingTable* table, Addr32<T>& reference, int32_t count) {
        T* source = reference.get();
        if (count <= 0 || !source) {
            reference.setWord(0);
            return;
        }
        T* copy = table ? static_cast<T*>(table->Find(source)) : nullptr;
        if (!copy) {
            copy = Record(source, size_t(count));
            if (table && copy) table->Add(source, copy);
        }
        reference.set(copy);
    }

    // Each element is a separate allocation. On failure the list built so far is returned,
    // properly ended, so that ModelFree can release it.
    ModelElement* List(const ModelElement* source) {
        ModelElement* head = nullptr;
        ModelElement* previous = nullptr;
        for (; source && !failed; source = source->next.get()) {
            ModelElement* element = Record(source);
            if (!element) break;
            element->next.setWord(0);
            // Linked in before its data is copied; if that copy fails, the element can still be
            // reached from the head and freed.
            if (previous) previous->next.set(element);
            else head = element;
            previous = element;
            Data(element);
        }
        return head;
    }

    // Used for the arrays of sub-objects across all levels, which keeps arrays shared in the
    // source shared in the copy. ModelCopy does not use them for the level roots.
    SharingTables tables;

private:
    void Data(ModelElement* element) {
        void* data = element->data.get();
        // The data word of a sub-object end is kept as it was copied, since it does not point to a
        // record.
        if (!data || element->type == kElementSubObjectEnd) return;
        switch (element->type) {
        case kElementSplit: {
            ModelSplit* split = Record(static_cast<ModelSplit*>(data));
            element->data.set(split);
            if (!split) return;
            // If memory has run out, List returns null for both sides, which also removes the
            // source's list heads from the new record.
            split->positive.set(List(split->positive.get()));
            split->negative.set(List(split->negative.get()));
            break;
        }
        case kElementPolygonSet: {
            PolygonSet* set = Record(static_cast<PolygonSet*>(data));
            element->data.set(set);
            if (set) Array<ModelPolygon>(nullptr, set->polygons, set->polygonCount);
            break;
        }
        case kElementSprite: {
            ModelSprite* sprite = Record(static_cast<ModelSprite*>(data));
            element->data.set(sprite);
            if (sprite) if (int64_t(sprite->headingCount) * sprite->pitchCount != 0) Array<int32_t>(nullptr, sprite->images, sprite->headingCount * sprite->pitchCount);
            break;
        }
        case kElementValue:
            element->data.set(Record(static_cast<ModelValue*>(data)));
            break;
        case kElementSubObjectBegin: {
            ModelSubObject* object = Record(static_cast<ModelSubObject*>(data));
            element->data.set(object);
            if (!object) return;
            object->enclosing.setWord(0);
            Array(&tables.positions, object->positions, object->positionCount);
            Array(&tables.normals, object->normals, object->normalCount);
            Array(&tables.texCoords, object->texCoords, object->texCoordCount);
            break;
        }
        case kElementPointSet: {
            PointSet* set = Record(static_cast<PointSet*>(data));
            element->data.set(set);
            if (!set) return;
            Array<int32_t>(nullptr, set->positions, set->pointCount);
            Array<int32_t>(nullptr, set->lights, set->pointCount);
            Array<int32_t>(nullptr, set->texCoords, set->pointCount);
            break;
        }
        case kElementLineSet: {
            LineSet* set = Record(static_cast<LineSet*>(data));
            element->data.set(set);
            if (set) Array<int32_t>(nullptr, set->lines, 2 * set->lineCount);
            break;
        }
        case kElementHardpoint:
            element->data.set(Record(static_cast<HardpointMark*>(data)));
            break;
        default:
            break;
        }
    }
};

// Frees each piece once: arrays may be shared between sub-objects.
class PieceFreer {
public:
    // Accepts null and ignores an address it has already released. The set spans the whole model,
    // since an array may be shared between levels.
    void Free(void* block) {
        if (block && freed_.insert(block).second) EngineFree(block);
    }
    void SubObject(ModelSubObject& object) {
        Free(object.positions.get());
        Free(object.normals.get());
        Free(object.texCoords.get());
    }
    // Frees what a record refers to, then the record, then the element. Only arrays may be shared:
    // list elements and records are read before Free can tell whether they are gone, so each must
    // appear in one place only.
    void List(ModelElement* element) {
        while (element) {
            // Read while the element still exists, as it is freed before the loop moves on.
            ModelElement* next = element->next.get();
            void* data = element->data.get();
            if (data && element->type != kElementSubObjectEnd) {
                switch (element->type) {
                case kElementSplit:
                    List(static_cast<ModelSplit*>(data)->positive.get());
                    List(static_cast<ModelSplit*>(data)->negative.get());
                    break;
                case kElementPolygonSet:
                    Free(static_cast<PolygonSet*>(data)->polygons.get());
                    break;
                case kElementSprite:
                    Free(static_cast<ModelSprite*>(data)->images.get());
                    break;
                case kElementSubObjectBegin:
                    SubObject(*static_cast<ModelSubObject*>(data));
                    break;
                case kElementPointSet: {
                    auto* set = static_cast<PointSet*>(data);
                    Free(set->positions.get());
                    Free(set->lights.get());
                    Free(set->texCoords.get());
                    break;
                }
                case kElementLineSet:
                    Free(static_cast<LineSet*>(data)->lines.get());
                    break;
                default:
                    break;
                }
                Free(data);
            }
            Free(element);
            element = next;
        }
    }

private:
    std::unordered_set<void*> freed_;
};

}  // namespace

// ---- builders ---------------------------------------------------------

GeometryModel* ModelCreate() {
    return EngineNewRecord<GeometryModel>();
}

// Any earlier contents are overwritten without being freed. The root is its own enclosing
// sub-object, so the record contains its own address and the link must be set again whenever the
// level moves.
void ModelLodInit(ModelLod* level) {
    std::memset(static_cast<void*>(level), 0, sizeof *level);
    level->root.index = -1;
    level->root.enclosing.set(&level->root);
}

// Keeps the levels sorted by rising switch distance and returns the index of the one asked for, or
// -1 with the model unchanged when memory runs out. With levels at 100 and 300, asking for 200
// moves the second to index 2 and returns 1, while asking for 300 returns the existing index 1.
// Adding a level may move the array, so pointers to levels must be fetched again.
int32_t ModelFindOrAddLod(GeometryModel* model, float switchDistance) {
    int32_t count = model->levelCount;
    ModelLod* levels = model->levels.get();
    int32_t at = 0;
    while (at < count && levels[at].switchDistance < switchDistance) ++at;
    // An exact comparison: distances that differ by a rounding error give separate levels.
    if (at < count && levels[at].switchDistance == switchDistance) return at;
    auto* grown = static_cast<ModelLod*>(EngineResize(levels, (size_t(count) + 1) * sizeof(ModelLod)));
    if (!grown) return -1;
    std::memmove(static_cast<void*>(grown + at + 1), grown + at, (size_t(count) - size_t(at)) * sizeof(ModelLod));
    // Moving the records moved the roots their links point at.
    for (int32_t i = 0; i <= count; ++i)
        if (i != at) grown[i].root.enclosing.set(&grown[i].root);
    ModelLodInit(&grown[at]);
    grown[at].switchDistance = switchDistance;
    model->levels.set(grown);
    model->levelCount = count + 1;
    return at;
}

PolygonSet* PolygonSetCreate() {
    return EngineNewRecord<PolygonSet>();
}

// Starts with one heading and one pitch, so the sprite counts as having one image. BlockChecker
// refuses such a sprite in a block if its images reference is missing.
ModelSprite* SpriteCreate() {
    ModelSprite* sprite = EngineNewRecord<ModelSprite>();
    if (sprite) {
        sprite->headingCount = 1;
        sprite->pitchCount = 1;
    }
    return sprite;
}

ModelElement* ModelElementCreate(int32_t type, void* data) {
    ModelElement* element = EngineNewRecord<ModelElement>();
    if (!element) return nullptr;
    element->type = type;
    // Data passed for a sub-object end is dropped, as the rest of the code does not treat that
    // word as a reference.
    if (type != kElementSubObjectEnd) element->data.set(data);
    return element;
}

// Returns 1 when no element could be made; the set is then in no list and still the caller's to
// free.
int32_t LodAppendPolygonSet(ModelLod* level, PolygonSet* set) {
    ModelElement* element = ModelElementCreate(kElementPolygonSet, set);
    if (!element) return 1;
    level->elements.set(ElementListAppend(level->elements.get(), element));
    return 0;
}

// Puts the element in front at constant cost. Its old link is overwritten, so only a single
// element can be added, not a chain.
int32_t LodPushElement(ModelLod* level, ModelElement* element) {
    element->next = level->elements;
    level->elements.set(element);
    return 0;
}

// Returns the head, which the caller must store because it changes when the list was empty. The
// link of the added element is cleared, so a chain behind it would be cut off. Finding the end
// walks the whole list on each call.
ModelElement* ElementListAppend(ModelElement* list, ModelElement* element) {
    element->next.setWord(0);
    if (!list) return element;
    ModelElement* last = list;
    while (last->next.get()) last = last->next.get();
    last->next.set(element);
    return list;
}

int32_t SubObjectAddPosition(ModelSubObject* object, ModelVec3 position) {
    return GrowAndAdd(object->positions, object->positionCount, position);
}

int32_t SubObjectAddNormal(ModelSubObject* object, ModelVec3 normal) {
    return GrowAndAdd(object->normals, object->normalCount, normal);
}

int32_t SubObjectAddTexCoord(ModelSubObject* object, ModelTexCoord texCoord) {
    return GrowAndAdd(object->texCoords, object->texCoordCount, texCoord);
}

// Gives all three arrays room for 32 more entries, needed before adding to arrays that were
// trimmed. With 40 entries there is room for 72; adds fill it up to 64, where GrowAndAdd enlarges
// the array to 96.
int32_t SubObjectReserveArrays(ModelSubObject* object) {
    bool ok = ResizeArray(object->positions, object->positionCount + kGrowStep);
    // The resize stands before the test of ok, so each array is attempted even after another has
    // failed.
    ok = ResizeArray(object->normals, object->normalCount + kGrowStep) && ok;
    ok = ResizeArray(object->texCoords, object->texCoordCount + kGrowStep) && ok;
    return ok ? 0 : 1;
}

// Trims the arrays to their counts once building is done. At 40 entries GrowAndAdd would not
// enlarge the array, as 40 is no multiple of 32, so SubObjectReserveArrays must run before any
// further add.
int32_t SubObjectFitArrays(ModelSubObject* object) {
    bool ok = ResizeArray(object->positions, object->positionCount);
    ok = ResizeArray(object->normals, object->normalCount) && ok;
    ok = ResizeArray(object->texCoords, object->texCoordCount) && ok;
    return ok ? 0 : 1;
}

void ModelFree(GeometryModel* model) {
    if (!model) return;
    // A flattened model is one allocation; its inner references point into it and must not be
    // freed one by one.
    if (model->size != 0) {
        EngineFree(model);
        return;
    }
    PieceFreer freer;
    ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i) {
        // The root is part of the level record, so only its arrays are released here. The level
        // array itself goes after the loop, once its lists have been read.
        freer.SubObject(levels[i].root);
        freer.List(levels[i].elements.get());
    }
    freer.Free(levels);
    freer.Free(model->subObjects.get());
    freer.Free(model);
}

// ---- copies and blocks ------------------------------------------------

int32_t ModelBlockSize(const GeometryModel* model) {
    SizeCounter counter;
    // 60 bytes for the header and 64 for each sub-object descriptor, so a model with two
    // descriptors and no levels needs 188. A single counter serves all levels so that shared
    // arrays count once.
    int64_t size = 60 + 64 * int64_t(model->subObjectCount);
    const ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i)
        size += 84 + 32 + counter.SubObjectArrays(levels[i].root) + counter.List(levels[i].elements.get());
    // The sum is kept in 64 bits and capped, so that it does not turn negative in the 32-bit
    // result.
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

// Returns a new block in pointer form, or null when it cannot be allocated. The header goes first,
// which makes offset 0 the model itself, followed by the descriptors, the level array and then the
// contents of each level.
GeometryModel* ModelFlatten(GeometryModel* model) {
    int32_t size = ModelBlockSize(model);
    model->size = size;
    auto* block = static_cast<uint8_t*>(EngineMallocZeroed(1, size_t(size)));
    if (!block) return nullptr;
    BlockWriter writer(block);
    GeometryModel* flat = writer.Place(model);
    if (model->subObjectCount > 0 && model->subObjects.get())
        flat->subObjects.set(writer.Place(model->subObjects.get(), size_t(model->subObjectCount)));
    else
        flat->subObjects.setWord(0);
    if (model->levelCount > 0 && model->levels.get()) {
        // All level records are placed together so that they can still be indexed as an array;
        // their vertex arrays and lists follow.
        ModelLod* levels = writer.Place(model->levels.get(), size_t(model->levelCount));
        flat->levels.set(levels);
        for (int32_t i = 0; i < model->levelCount; ++i) {
            // The copied link still names the root in the source model.
            levels[i].root.enclosing.set(&levels[i].root);
            // The root's arrays come before the list, as in ModelBlockSize. The order matters when
            // an array is shared under different counts, because the first meeting decides its
            // length in both places.
            writer.SubObjectArrays(&levels[i].root);
            levels[i].elements.set(writer.List(levels[i].elements.get()));
        }
    } else {
        flat->levels.setWord(0);
    }
    return flat;
}

// Makes a copy in separate allocations from either form of model, so the result can be extended
// with the builders. Returns null on failure after freeing whatever had been copied.
GeometryModel* ModelCopy(const GeometryModel* model) {
    PieceCopier copier;
    GeometryModel* copy = copier.Record(model);
    if (!copy) return nullptr;
    // The copy consists of separate pieces even when the source is one block, and zero makes
    // ModelFree release them individually.
    copy->size = 0;
    // Both words still hold the source's references. If a later allocation fails, ModelFree runs
    // on this copy and must not release the source's arrays.
    copy->subObjects.setWord(0);
    copy->levels.setWord(0);
    if (model->subObjectCount > 0 && model->subObjects.get())
        copy->subObjects.set(copier.Record(model->subObjects.get(), size_t(model->subObjectCount)));
    if (model->levelCount > 0 && model->levels.get()) {
        ModelLod* levels = copier.Record(model->levels.get(), size_t(model->levelCount));
        copy->levels.set(levels);
        // Until each level is copied its references are the source's.
        for (int32_t i = 0; levels && i < model->levelCount; ++i) {
            levels[i].root.positions.setWord(0);
            levels[i].root.normals.setWord(0);
            levels[i].root.texCoords.setWord(0);
            levels[i].elements.setWord(0);
        }
        const ModelLod* source = model->levels.get();
        // Each level takes the source's references only while it is being copied. If memory runs
        // out in the middle, Array and List put null in place of what was not copied, and the
        // levels after it still have the nulls set above.
        for (int32_t i = 0; levels && i < model->levelCount && !copier.failed; ++i) {
            ModelLod& level = levels[i];
            level.root.enclosing.set(&level.root);
            level.root.positions = source[i].root.positions;
            level.root.normals = source[i].root.normals;
            level.root.texCoords = source[i].root.texCoords;
            // No table is passed, so each root gets arrays of its own even where the source shares
            // them.
            copier.Array<ModelVec3>(nullptr, level.root.positions, level.root.positionCount);
            copier.Array<ModelVec3>(nullptr, level.root.normals, level.root.normalCount);
            copier.Array<ModelTexCoord>(nullptr, level.root.texCoords, level.root.texCoordCount);
            level.elements.set(copier.List(source[i].elements.get()));
        }
    }
    if (copier.failed) {
        ModelFree(copy);
        return nullptr;
    }
    return copy;
}

// Reverses the byte order of each 32-bit word in place, so 11 22 33 44 becomes 44 33 22 11 and a
// second call restores it. Bytes after the last whole word stay as they are: a length of 10 swaps
// 8 bytes and still returns 10.
size_t ModelSwapWords(void* buffer, size_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i + 4 <= length; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return length;
}

// Expects a model from ModelFlatten in pointer form. Afterwards the references are byte distances
// from the header and cannot be followed until ModelToPointers has run.
void ModelToOffsets(GeometryModel* model) {
    uint32_t base = BaseOf(model);
    ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i) {
        // Must precede the conversion of the level's elements word, which is the pointer this walk
        // starts from.
        ListToOffsets(levels[i].elements.get(), base);
        SubObjectToOffsets(levels[i].root, base);
        ToOffset(levels[i].elements, base);
    }
    ToOffset(model->subObjects, base);
    ToOffset(model->levels, base);
}

// Run it once on a block in offset form, at the address where the block will stay. It follows
// offsets and counts without testing them, which is why ModelCheckBlock has to accept a block from
// outside first.
void ModelToPointers(GeometryModel* model) {
    uint32_t base = BaseOf(model);
    // The level array can be reached only after this word is a pointer, so it is converted before
    // the loop.
    ToPointer(model->levels, base);
    ToPointer(model->subObjects, base);
    ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i) {
        ModelSubObject& root = levels[i].root;
        ToPointer(root.positions, base);
        ToPointer(root.normals, base);
        ToPointer(root.texCoords, base);
        // ModelToOffsets cleared this link; the root is again its own enclosing sub-object, as
        // ModelLodInit sets it.
        root.enclosing.set(&root);
        ListToPointers(levels[i].elements, base);
    }
}

// ---- the check --------------------------------------------------------

namespace {

// Walks a block in offset form the way ModelToPointers will, refusing
// anything that would read or relocate outside the block, relocate a word
// twice or never end.
class BlockChecker {
public:
    // One mark byte for each 4-byte word of the block. References must be aligned to 4, so this is
    // fine enough to detect an overlap.
    BlockChecker(const uint8_t* block, size_t bytes) : block_(block), bytes_(bytes), marks_(bytes / 4, 0) {}

    // The reason for the first refusal and the byte offset it was found at; both are set by Fail.
    const char* why = nullptr;
    uint32_t where = 0;

    bool Check() {
        // The upper limit keeps offsets below 2^31, so adding a record size to one does not wrap
        // in 32 bits.
        if (bytes_ < sizeof(GeometryModel) || bytes_ > INT32_MAX) return Fail("block too small", 0);
        GeometryModel header = Read<GeometryModel>(0);
        // Marking the header as a record stops any later reference from landing inside it.
        if (!Mark(0, sizeof header, kRecord, 0)) return false;
        if (header.levelCount < 0 || header.subObjectCount < 0) return Fail("negative count", 4);
        if (!Range(header.subObjects.word(), header.subObjectCount, 64, true, 16)) return false;
        // The last argument is where the reference sits in the header, used only for the error
        // report.
        if (!Range(header.levels.word(), header.levelCount, sizeof(ModelLod), true, 8)) return false;
        for (int32_t i = 0; i < header.levelCount; ++i) {
            uint32_t at = header.levels.word() + uint32_t(i) * sizeof(ModelLod);
            ModelLod level = Read<ModelLod>(at);
            // The root lies 8 bytes into the level record. Its arrays are checked first because
            // the list is then checked against their counts.
            if (!SubObject(level.root, at + 8)) return false;
            if (!List(level.elements.word(), 0, level.root, 0)) return false;
        }
        return true;
    }

private:
    // A record holds words that get relocated, so it may share its bytes with nothing. Plain
    // arrays may overlap each other, which is what allows sub-objects to share them.
    enum : uint8_t { kRecord = 1, kArray = 2 };

    bool Fail(const char* reason, uint32_t at) {
        why = reason;
        where = at;
        return false;
    }

    // Copies the value out of the block; the caller must have checked the range before.
    template <class T>
    T Read(uint32_t at) const {
        T value;
        std::memcpy(&value, block_ + at, sizeof value);
        return value;
    }

    // A reference to count entries of size bytes: inside, aligned and, when
    // count is not 0, present.
    bool Inside(uint32_t offset, int64_t count, size_t size, uint32_t from) {
        if (count < 0) return Fail("negative count", from);
        // Null is accepted only for an empty array.
        if (offset == 0) return count == 0 || Fail("missing reference", from);
        if (offset % 4) return Fail("unaligned reference", from);
        // The first test keeps the subtraction from going below zero. In a block of 100 bytes a
        // 12-byte record fits at offset 88, as 100 - 88 is 12, but not at 92.
        if (offset >= bytes_ || uint64_t(count) * size > bytes_ - offset) return Fail("reference outside the block", from);
        return true;
    }

    // Refuses a word already claimed by a record, and refuses a record over anything already
    // marked. Since each list element is marked when reached, a link back to an earlier element
    // fails here and the walk must end.
    bool Mark(uint32_t offset, size_t size, uint8_t kind, uint32_t from) {
        for (size_t word = offset / 4; word < (offset + size + 3) / 4; ++word) {
            if (marks_[word] & kRecord || (kind == kRecord && marks_[word])) return Fail("overlapping records", from);
            marks_[word] |= kind;
        }
        return true;
    }

    bool Record(uint32_t offset, size_t size, uint32_t from = 0) {
        return Inside(offset, 1, size, from) && Mark(offset, size, kRecord, from);
    }

    // An array of records (levels, descriptors) or of plain entries.
    bool Range(uint32_t offset, int64_t count, size_t size, bool records, uint32_t from) {
        if (!Inside(offset, count, size, from)) return false;
        // An empty array may still have a non-zero reference. Inside has tested it, as it will be
        // relocated, but there are no entries to mark.
        if (offset == 0 || count == 0) return true;
        return Mark(offset, size_t(count) * size, records ? kRecord : kArray, from);
    }

    // The three offsets added to at are where the references sit within a sub-object record.
    bool SubObject(const ModelSubObject& object, uint32_t at) {
        return Range(object.positions.word(), object.positionCount, 12, false, at + 8) &&
               Range(object.normals.word(), object.normalCount, 12, false, at + 16) &&
               Range(object.texCoords.word(), object.texCoordCount, 8, false, at + 24);
    }

    bool Index(int32_t index, int32_t count, uint32_t at) {
        return (index >= 0 && index < count) || Fail("index beyond its array", at);
    }

    // Checks an index array and each entry in it against limit, the count of the array it selects
    // from. The array is marked as plain, so several sets may use the same one.
    bool Indices(uint32_t offset, int64_t count, int32_t limit, uint32_t from) {
        if (!Range(offset, count, 4, false, from)) return false;
        for (int64_t i = 0; offset && i < count; ++i)
            if (!Index(Read<int32_t>(offset + uint32_t(i) * 4), limit, offset + uint32_t(i) * 4)) return false;
        return true;
    }

    // A list starting at offset, drawn in the space of current; the
    // reference sits in a record ending at after (0: a level's list).
    bool List(uint32_t offset, uint32_t after, ModelSubObject current, int depth) {
        // The sub-objects begun and not yet ended in this list, innermost last. The stack is local
        // to the call, so an end inside one side of a split cannot close a sub-object begun
        // outside it.
        std::vector<ModelSubObject> open;
        while (offset) {
            if (after && offset < after) return Fail("reference before its record", offset);
            if (!Record(offset, sizeof(ModelElement), offset)) return false;
            ModelElement element = Read<ModelElement>(offset);
            uint32_t end = offset + sizeof(ModelElement);
            uint32_t data = element.data.word();
            if (element.type < 0 || element.type > kElementHardpoint) return Fail("unknown element type", offset);
            // Tested only when there is data; for the types that need a record, a zero word is
            // refused by Record as a missing reference.
            if (element.type != kElementSubObjectEnd && data && data < end) return Fail("data before its element", offset);
            // The sub-object whose counts limit the indices of this element: the innermost one
            // open, or the one passed in when none is.
            const ModelSubObject& space = open.empty() ? current : open.back();
            switch (element.type) {
            case kElementSplit: {
                if (!Record(data, sizeof(ModelSplit), offset)) return false;
                // Nested splits and open sub-objects count together. At depth 2 with three
                // sub-objects open, the sides of a split are checked at depth 6. This also limits
                // how deep the relocation code recurses later.
                if (depth + int(open.size()) >= kModelMaxDepth) return Fail("nesting too deep", offset);
                ModelSplit split = Read<ModelSplit>(data);
                uint32_t sides = data + sizeof(ModelSplit);
                if (!List(split.positive.word(), sides, space, depth + int(open.size()) + 1)) return false;
                if (!List(split.negative.word(), sides, space, depth + int(open.size()) + 1)) return false;
                break;
            }
            case kElementPolygonSet: {
                if (!Record(data, sizeof(PolygonSet), offset)) return false;
                PolygonSet set = Read<PolygonSet>(data);
                // Polygons contain indices and no references, so their array is marked as plain
                // and may be shared.
                if (!Range(set.polygons.word(), set.polygonCount, sizeof(ModelPolygon), false, data + 8)) return false;
                for (int32_t i = 0; set.polygonCount > 0 && i < set.polygonCount; ++i) {
                    uint32_t at = set.polygons.word() + uint32_t(i) * sizeof(ModelPolygon);
                    ModelPolygon polygon = Read<ModelPolygon>(at);
                    // Each corner needs a valid position, normal and texture coordinate. A
                    // sub-object without texture coordinates therefore cannot have polygons, as no
                    // index is below a count of 0.
                    for (int corner = 0; corner < 3; ++corner)
                        if (!Index(polygon.position[corner], space.positionCount, at) ||
                            !Index(polygon.normal[corner], space.normalCount, at) ||
                            !Index(polygon.texCoord[corner], space.texCoordCount, at))
                            return false;
                }
                break;
            }
            case kElementSprite: {
                if (!Record(data, sizeof(ModelSprite), offset)) return false;
                ModelSprite sprite = Read<ModelSprite>(data);
                if (sprite.headingCount < 0 || sprite.pitchCount < 0) return Fail("negative count", data);
                int64_t images = int64_t(sprite.headingCount) * sprite.pitchCount;
                // With no images the word is not examined, because ModelToPointers will not
                // convert it either.
                if (images && !Range(sprite.images.word(), images, 4, false, data + 68)) return false;
                break;
            }
            case kElementValue:
                if (!Record(data, sizeof(ModelValue), offset)) return false;
                break;
            case kElementSubObjectBegin: {
                if (!Record(data, sizeof(ModelSubObject), offset)) return false;
                if (depth + int(open.size()) >= kModelMaxDepth) return Fail("nesting too deep", offset);
                // Read after its range was checked; its counts apply to the elements that follow,
                // up to the matching end.
                ModelSubObject object = Read<ModelSubObject>(data);
                if (!SubObject(object, data)) return false;
                open.push_back(object);
                break;
            }
            case kElementSubObjectEnd:
                if (open.empty()) return Fail("sub-object end outside a begin", offset);
                open.pop_back();
                break;
            case kElementPointSet: {
                if (!Record(data, sizeof(PointSet), offset)) return false;
                PointSet set = Read<PointSet>(data);
                if (!Indices(set.positions.word(), set.pointCount, space.positionCount, data + 4)) return false;
                // Lights and texture coordinates are optional and a zero word means none. Light
                // indices are measured against the normals, so the two arrays run in parallel.
                if (set.lights.word() && !Indices(set.lights.word(), set.pointCount, space.normalCount, data + 8)) return false;
                if (set.texCoords.word() && !Indices(set.texCoords.word(), set.pointCount, space.texCoordCount, data + 12))
                    return false;
                break;
            }
            case kElementLineSet: {
                if (!Record(data, sizeof(LineSet), offset)) return false;
                LineSet set = Read<LineSet>(data);
                if (set.lineCount < 0) return Fail("negative count", data);
                // Each line is a pair of position indices, and the doubling is done in 64 bits.
                if (!Indices(set.lines.word(), 2 * int64_t(set.lineCount), space.positionCount, data + 4)) return false;
                break;
            }
            case kElementHardpoint:
                if (!Record(data, sizeof(HardpointMark), offset)) return false;
                break;
            }
            uint32_t next = element.next.word();
            // Links may only lead forward, the order BlockWriter produces.
            if (next && next < end) return Fail("next element before its element", offset);
            offset = next;
        }
        return true;
    }

    const uint8_t* block_;
    size_t bytes_;
    // Holds kRecord and kArray bits for each word, carried across all levels so that two levels
    // cannot claim the same record.
    std::vector<uint8_t> marks_;
};

}  // namespace

// Leaves the block unchanged and expects references in offset form and words in the machine's byte
// order. The first problem found is logged with its position, and the block is refused as
// unsupported.
EngineStatus ModelCheckBlock(const void* block, size_t bytes) {
    BlockChecker checker(static_cast<const uint8_t*>(block), bytes);
    if (checker.Check()) return kStatusOk;
    debug("ERROR: geometry block refused: %s at byte %u of %zu", checker.why, unsigned(checker.where), bytes);
    return kStatusUnsupported;
}
