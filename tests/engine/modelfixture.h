// Geometry models for tests: the data-set sources read and laid out by the
// geometry writer, and the same descriptions built with the engine's
// builders. Blocks are copied into the low arena so their offsets can be
// turned into 32-bit addresses.
#pragma once

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/alloc.h"
#include "engine/model.h"
#include "platform/arena.h"
#include "tools/geom/geomwriter.h"

namespace modeltest {

// Parse errors do not stop the caller: the name becomes "bad: " and the parser's message, and
// whatever was read so far is returned. Callers that want a clear failure test the name first.
inline geom::ModelDesc DataSetModel(const std::string& name) {
    std::ifstream in(std::string(VEX_SOURCE_DIR) + "/data/models/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    geom::ModelDesc model;
    std::string error;
    if (!geom::ParseModel(text.str(), model, &error)) model.name = "bad: " + error;
    return model;
}

// A copy of bytes in the low arena, freed with the object.
class LowBlock {
public:
    // Four bytes more than the content are requested, so even an empty string asks for a non-empty
    // block. size() still reports the content's length, without the extra bytes.
    explicit LowBlock(const std::string& bytes) : size_(bytes.size()), block_(platform::LowAlloc(bytes.size() + 4)) {
        std::memcpy(block_, bytes.data(), bytes.size());
    }
    ~LowBlock() { platform::LowFree(block_); }
    // Copying is ruled out because each object frees its block, and two objects holding the same
    // one would free it twice.
    LowBlock(const LowBlock&) = delete;
    LowBlock& operator=(const LowBlock&) = delete;
    uint8_t* bytes() const { return static_cast<uint8_t*>(block_); }
    // Only a view of the bytes. The references inside are offsets until ModelToPointers has run on
    // the block, so they must not be followed before that.
    GeometryModel* model() const { return static_cast<GeometryModel*>(block_); }
    size_t size() const { return size_; }

private:
    size_t size_;
    void* block_;
};

// Turns a description into separate engine records. It keeps a reference to the description, which
// must outlive it; a temporary passed in Builder(...).Build() lasts long enough. Call Build once
// per object, since remembered arrays would otherwise end up in two models.
class Builder {
public:
    explicit Builder(const geom::ModelDesc& desc) : desc_(desc) {}

    GeometryModel* Build() {
        GeometryModel* model = ModelCreate();
        model->reach = desc_.bounds[0];
        // The nine floats after the reach fill three vectors starting at boxMin. A level's bounds
        // have another order: the box, then the reach at index 6, then the centre at index 7.
        std::memcpy(&model->boxMin, desc_.bounds + 1, 36);
        model->subObjectCount = desc_.descriptors;
        // Descriptors are 64 bytes each and stay zeroed; without any, no array is allocated.
        if (desc_.descriptors)
            model->subObjects.set(static_cast<ModelSubObjectDescriptor*>(EngineMallocZeroed(size_t(desc_.descriptors), 64)));
        // The levels are added before any is filled, because a later insertion can move the array
        // and shift indices. The second loop looks each level up again by distance, so equal
        // distances share one level.
        for (const geom::LodDesc& level : desc_.levels) ModelFindOrAddLod(model, level.distance);
        for (const geom::LodDesc& level : desc_.levels) {
            int32_t at = ModelFindOrAddLod(model, level.distance);
            ModelLod& lod = model->levels.get()[at];
            Arrays(lod.root, level.root);
            std::memcpy(&lod.boxMin, level.bounds, 24);
            lod.reach = level.bounds[6];
            std::memcpy(&lod.centre, level.bounds + 7, 12);
            for (const geom::ElementDesc& element : level.elements) {
                // Polygon sets go through the level's own builder. Other elements are appended by
                // hand, and the head is stored again because the first append turns an empty list
                // into a new one.
                if (element.type == kElementPolygonSet) LodAppendPolygonSet(&lod, PolygonSetOf(element));
                else lod.elements.set(ElementListAppend(lod.elements.get(), Element(element)));
            }
        }
        return model;
    }

private:
    // Kinds 0, 1 and 2 are positions, normals and texture coordinates; a negative id means the
    // object has none. The first use of an id builds the array and later uses get the same
    // pointer, which gives levels the sharing the description asks for.
    void Arrays(ModelSubObject& object, const geom::SubObjectDesc& desc) {
        object.index = desc.index;
        for (int kind = 0; kind < 3; ++kind) {
            int id = desc.arrays[kind];
            if (id < 0) continue;
            if (!built_.count(id)) {
                // Grown entry by entry, as a model is built.
                ModelSubObject scratch{};
                const geom::ArrayDesc& array = desc_.arrays[id];
                for (int i = 0; i < array.Entries(); ++i) {
                    // Values are stored flat, three per entry or two for texture coordinates.
                    // Entry 4 thus starts at value 12 for a position and at value 8 for a texture
                    // coordinate.
                    const float* v = &array.values[size_t(i) * (kind == 2 ? 2 : 3)];
                    if (kind == 0) SubObjectAddPosition(&scratch, {v[0], v[1], v[2]});
                    if (kind == 1) SubObjectAddNormal(&scratch, {v[0], v[1], v[2]});
                    if (kind == 2) SubObjectAddTexCoord(&scratch, {v[0], v[1]});
                }
                // Drops the spare room left by growth. It must come before the pointer is
                // remembered, because trimming can move the array.
                SubObjectFitArrays(&scratch);
                built_[id] = kind == 0 ? static_cast<void*>(scratch.positions.get())
                             : kind == 1 ? static_cast<void*>(scratch.normals.get())
                                         : static_cast<void*>(scratch.texCoords.get());
            }
            // The count is set for each object, even when the array itself was built for an
            // earlier one.
            int32_t count = desc_.arrays[id].Entries();
            if (kind == 0) object.positionCount = count, object.positions.set(static_cast<ModelVec3*>(built_[id]));
            if (kind == 1) object.normalCount = count, object.normals.set(static_cast<ModelVec3*>(built_[id]));
            if (kind == 2) object.texCoordCount = count, object.texCoords.set(static_cast<ModelTexCoord*>(built_[id]));
        }
    }

    // Copies indices into engine memory. An empty list gives null and not an empty block, so an
    // absent table stays absent in the record. T must be four bytes wide.
    template <class T>
    static T* Ints(const std::vector<int32_t>& values) {
        if (values.empty()) return nullptr;
        auto* out = static_cast<T*>(EngineMalloc(values.size() * 4));
        std::memcpy(out, values.data(), values.size() * 4);
        return out;
    }

    // Copies the polygons field by field: three corner indices each for positions, normals and
    // texture coordinates, then the plane and material. An empty description leaves the array
    // reference as PolygonSetCreate made it.
    PolygonSet* PolygonSetOf(const geom::ElementDesc& e) {
        PolygonSet* set = PolygonSetCreate();
        set->polygonCount = int32_t(e.polygons.size());
        if (!e.polygons.empty()) {
            auto* polygons = static_cast<ModelPolygon*>(EngineMalloc(e.polygons.size() * sizeof(ModelPolygon)));
            for (size_t i = 0; i < e.polygons.size(); ++i) {
                const geom::PolygonDesc& p = e.polygons[i];
                ModelPolygon& q = polygons[i];
                std::memcpy(q.position, p.position, 12);
                std::memcpy(q.normal, p.normal, 12);
                std::memcpy(q.texCoord, p.texCoord, 12);
                q.a = p.plane[0], q.b = p.plane[1], q.c = p.plane[2], q.d = p.plane[3];
                q.material = p.material;
            }
            set->polygons.set(polygons);
        }
        // Same order as a level's bounds: six floats of box, the reach, then three of centre.
        std::memcpy(&set->boxMin, e.bounds, 24);
        set->reach = e.bounds[6];
        std::memcpy(&set->centre, e.bounds + 7, 12);
        return set;
    }

    // Works together with Element: a split calls this for each side, and the sides may hold
    // further splits. An empty list returns null, which is how a split's empty side is stored.
    ModelElement* List(const std::vector<geom::ElementDesc>& list) {
        ModelElement* head = nullptr;
        for (const geom::ElementDesc& e : list) head = ElementListAppend(head, Element(e));
        return head;
    }

    // Allocates the record that fits the type and wraps it in an element. Types without data, such
    // as the end of a sub-object, take the default branch and pass null.
    ModelElement* Element(const geom::ElementDesc& e) {
        void* data = nullptr;
        switch (e.type) {
        case kElementSplit: {
            auto* split = EngineNewRecord<ModelSplit>();
            split->a = e.plane[0], split->b = e.plane[1], split->c = e.plane[2], split->d = e.plane[3];
            split->positive.set(List(e.positive));
            split->negative.set(List(e.negative));
            data = split;
            break;
        }
        case kElementPolygonSet:
            data = PolygonSetOf(e);
            break;
        case kElementSprite: {
            ModelSprite* sprite = SpriteCreate();
            // Copies twelve floats in one go, filling the centre and the sprite fields that follow
            // it.
            std::memcpy(&sprite->centre, e.sprite, 48);
            sprite->headingCount = e.headings;
            sprite->pitchCount = e.pitches;
            sprite->images.set(Ints<int32_t>(e.images));
            sprite->mirrorMask = e.mirror;
            data = sprite;
            break;
        }
        case kElementValue:
            data = EngineNewRecord<ModelValue>();
            static_cast<ModelValue*>(data)->value = e.value;
            break;
        case kElementSubObjectBegin: {
            auto* object = EngineNewRecord<ModelSubObject>();
            Arrays(*object, e.object);
            data = object;
            break;
        }
        case kElementPointSet: {
            auto* set = EngineNewRecord<PointSet>();
            set->pointCount = int32_t(e.indices.size());
            set->positions.set(Ints<int32_t>(e.indices));
            set->lights.set(Ints<int32_t>(e.lights));
            set->texCoords.set(Ints<int32_t>(e.texCoords));
            set->material = e.value;
            data = set;
            break;
        }
        case kElementLineSet: {
            auto* set = EngineNewRecord<LineSet>();
            // Each line uses two indices, so six indices make three lines.
            set->lineCount = int32_t(e.indices.size() / 2);
            set->lines.set(Ints<int32_t>(e.indices));
            set->material = e.value;
            data = set;
            break;
        }
        case kElementHardpoint: {
            auto* mark = EngineNewRecord<HardpointMark>();
            mark->slot = e.value;
            mark->position = {e.position[0], e.position[1], e.position[2]};
            data = mark;
            break;
        }
        default:
            break;
        }
        return ModelElementCreate(e.type, data);
    }

    const geom::ModelDesc& desc_;
    // Arrays already built, by description id. The pointers are not freed here, since the finished
    // model's records refer to them.
    std::map<int, void*> built_;
};

}  // namespace modeltest
