// Hardpoint marks in a model's element tree: where child nodes hang.
#include <cmath>

#include "engine/alloc.h"
#include "engine/model.h"
#include "outside/corekit/corekit.h"

namespace {

// A point exactly on the plane counts as positive. Filing and lookup share this test, so a mark is
// sought on the side where it was filed.
bool PositiveSide(const ModelSplit& split, ModelVec3 p) {
    return split.a * p.x + split.b * p.y + split.c * p.z + split.d >= 0;
}

// Only nesting inside splits counts toward the depth limit, not the length of a list; splits at
// the limit are not opened.
int32_t CountIn(const ModelElement* element, int depth) {
    int32_t count = 0;
    for (; element; element = element->next.get()) {
        if (element->type == kElementHardpoint) ++count;
        if (element->type == kElementSplit && element->data.get() && depth < kModelMaxDepth) {
            auto* split = static_cast<const ModelSplit*>(element->data.get());
            count += CountIn(split->positive.get(), depth + 1) + CountIn(split->negative.get(), depth + 1);
        }
    }
    return count;
}

ModelLod* FirstLevel(const GeometryModel* model) {
    return model && model->levelCount > 0 ? model->levels.get() : nullptr;
}

}  // namespace

// Walks down the splits by point and links the element at the end of the list it reaches. Once
// inside a side it does not come back to the elements after that split. The result is the list's
// head, which is the element itself when the list was empty.
ModelElement* OBVGeoAddToTree(ModelElement* list, ModelElement* element, ModelVec3 point) {
    element->next.setWord(0);
    if (!list) return element;
    Addr32<ModelElement>* link = nullptr;
    for (ModelElement* at = list; at;) {
        if (at->type < 0 || at->type > kElementHardpoint) return list;
        if (at->type == kElementSplit && at->data.get()) {
            auto* split = static_cast<ModelSplit*>(at->data.get());
            Addr32<ModelElement>& side = PositiveSide(*split, point) ? split->positive : split->negative;
            if (side.isNull()) {
                side.set(element);
                return list;
            }
            at = side.get();
            continue;
        }
        if (at->type == kElementHardpoint) debug("OBVGeoAddToTree:  WARNING *** APPENDING TO EXISTING HARDPOINT *** WARNING");
        link = &at->next;
        at = at->next.get();
    }
    // The loop ends only by stepping past an element, so link is set by now.
    link->set(element);
    return list;
}

// A model with a non-zero size is copied and the copy changed, so the caller must go on with the
// returned model; the original is not freed here.
GeometryModel* ModelAddHardpoint(GeometryModel* model, ModelVec3 point, int32_t slot) {
    if (!FirstLevel(model)) return nullptr;
    GeometryModel* target = model;
    if (model->size != 0) {
        target = ModelCopy(model);
        if (!target) return nullptr;
    }
    auto* mark = EngineNewRecord<HardpointMark>();
    ModelElement* element = mark ? ModelElementCreate(kElementHardpoint, mark) : nullptr;
    if (!element) {
        EngineFree(mark);
        if (target != model) ModelFree(target);
        return nullptr;
    }
    mark->slot = slot;
    mark->position = point;
    ModelLod* level = FirstLevel(target);
    level->elements.set(OBVGeoAddToTree(level->elements.get(), element, point));
    return target;
}

int32_t ModelCountHardpoints(const GeometryModel* model) {
    const ModelLod* level = FirstLevel(model);
    return level ? CountIn(level->elements.get(), 0) : 0;
}

namespace {

// A split's side holding the point is searched, then the elements after
// the split, which are drawn between its sides and may hold marks too.
int32_t FindIn(const ModelElement* at, ModelVec3 point, int depth) {
    for (; at; at = at->next.get()) {
        if (at->type == kElementSplit && at->data.get() && depth < kModelMaxDepth) {
            auto* split = static_cast<const ModelSplit*>(at->data.get());
            int32_t slot = FindIn((PositiveSide(*split, point) ? split->positive : split->negative).get(), point, depth + 1);
            // Negative means not found, so a mark needs a slot of 0 or more to be found inside a
            // split.
            if (slot >= 0) return slot;
        } else if (at->type == kElementHardpoint && at->data.get()) {
            auto* mark = static_cast<const HardpointMark*>(at->data.get());
            // Each axis is tested alone: a point off by 0.009 on all three still matches, though
            // it is about 0.0156 away.
            if (std::fabs(mark->position.x - point.x) < 0.01f && std::fabs(mark->position.y - point.y) < 0.01f &&
                std::fabs(mark->position.z - point.z) < 0.01f)
                return mark->slot;
        }
    }
    return -1;
}

}  // namespace

int32_t ModelFindHardpoint(const GeometryModel* model, ModelVec3 point) {
    const ModelLod* level = FirstLevel(model);
    return level ? FindIn(level->elements.get(), point, 0) : -1;
}
