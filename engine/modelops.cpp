// Derived geometry of a model (planes, boxes, centres, reaches) and the
// changes that keep it up to date: translate, the two scales and prune.
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <vector>

#include "engine/model.h"

namespace {

// Recomputes planes, boxes, centres and reaches from the vertex positions, and translates, scales
// or prunes a model in place. Walk underlies the recomputation, the translation and both scales:
// it follows an element list through split branches and sub-objects and hands a callback the
// element with the sub-object its indices refer to. Bounds flow upward, from positions to polygon
// sets and sprites, then to levels, then to the model. Reach has to come after the boxes, because
// it measures sprites by the box corners LodUpdateBounds has just written. References must be in
// pointer form, not offsets, while this code runs.
constexpr float kEmptyMin = 1e33f;

float& At(ModelVec3& v, int k) {
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// Starts inside out, min at 1e33 and max at -1e33, so the first point added replaces both ends.
// While nothing has been added min.x stays above max.x, and that is the mark of an empty box, also
// once it is stored in a polygon set, level or model.
struct Bounds {
    ModelVec3 min{kEmptyMin, kEmptyMin, kEmptyMin};
    ModelVec3 max{-kEmptyMin, -kEmptyMin, -kEmptyMin};
    void Add(const ModelVec3& p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    // Two opposite corners are enough to take in a whole box. An empty box must not be passed: its
    // 1e33 would land in max and its -1e33 in min, so callers compare the x ends first.
    void Add(const ModelVec3& lo, const ModelVec3& hi) {
        Add(lo);
        Add(hi);
    }
    bool empty() const { return min.x > max.x; }
    ModelVec3 Centre() const {
        // Without this an empty box would still average to a number, but by accident of the two
        // start values; zero is returned explicitly.
        if (empty()) return {0, 0, 0};
        return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    }
};

// Stays squared so that loops can compare distances cheaply and take a single root of the largest
// at the end.
float Distance2(const ModelVec3& a, const ModelVec3& b) {
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Null for an index outside the array or an object without positions; callers skip such vertices
// instead of failing.
const ModelVec3* PositionAt(const ModelSubObject& object, int32_t index) {
    if (index < 0 || index >= object.positionCount || !object.positions.get()) return nullptr;
    return &object.positions.get()[index];
}

// Walks a list keeping the current sub-object, as drawing does; visit gets
// every element with the sub-object current there.
void Walk(ModelElement* element, ModelSubObject* current,
          const std::function<void(ModelElement*, ModelSubObject*)>& visit) {
    // Sub-objects opened by this list, innermost last. Each recursive call has its own stack, so a
    // sub-object opened inside a split branch ends with that branch and cannot leak into the
    // elements after the split.
    std::vector<ModelSubObject*> open;
    for (; element; element = element->next.get()) {
        ModelSubObject* space = open.empty() ? current : open.back();
        // The visit comes before the element takes effect, so a sub-object's begin element is
        // reported with the enclosing sub-object, and a split is reported before its branches.
        visit(element, space);
        if (element->type == kElementSplit && element->data.get()) {
            auto* split = static_cast<ModelSplit*>(element->data.get());
            // Both branches start in the sub-object current at the split, and both are always
            // walked; no side is chosen by the plane.
            Walk(split->positive.get(), space, visit);
            Walk(split->negative.get(), space, visit);
        } else if (element->type == kElementSubObjectBegin && element->data.get()) {
            auto* object = static_cast<ModelSubObject*>(element->data.get());
            // The walk writes this link even for callers that only read geometry, so the records
            // must be writable.
            object->enclosing.set(space);
            open.push_back(object);
        } else if (element->type == kElementSubObjectEnd && !open.empty()) {
            open.pop_back();
        }
    }
}

// Every vertex a list uses, with the positions current there.
void ForEachVertex(ModelElement* list, ModelSubObject* root, const std::function<void(const ModelVec3&)>& use) {
    Walk(list, root, [&](ModelElement* element, ModelSubObject* space) {
        void* data = element->data.get();
        if (!data) return;
        auto index = [&](int32_t i) {
            if (const ModelVec3* p = PositionAt(*space, i)) use(*p);
        };
        switch (element->type) {
        case kElementPolygonSet: {
            auto* set = static_cast<PolygonSet*>(data);
            for (int32_t i = 0; set->polygons.get() && i < set->polygonCount; ++i)
                for (int32_t corner : set->polygons.get()[i].position) index(corner);
            break;
        }
        case kElementSprite: {
            auto* sprite = static_cast<ModelSprite*>(data);
            // Sprites have no vertices, so the eight box corners stand in. The bits of c pick the
            // ends: c = 5 gives max x, min y, max z.
            for (int c = 0; c < 8; ++c)
                use({c & 1 ? sprite->boxMax.x : sprite->boxMin.x, c & 2 ? sprite->boxMax.y : sprite->boxMin.y,
                     c & 4 ? sprite->boxMax.z : sprite->boxMin.z});
            break;
        }
        case kElementPointSet: {
            auto* set = static_cast<PointSet*>(data);
            for (int32_t i = 0; set->positions.get() && i < set->pointCount; ++i) index(set->positions.get()[i]);
            break;
        }
        case kElementLineSet: {
            auto* set = static_cast<LineSet*>(data);
            for (int32_t i = 0; set->lines.get() && i < 2 * set->lineCount; ++i) index(set->lines.get()[i]);
            break;
        }
        default:
            break;
        }
    });
}

// Normalises a plane's normal, scaling d by the same factor.
void Renormalise(float& a, float& b, float& c, float& d) {
    // A zero normal has no direction and is left alone. A squared length within 0.0001 of 1 counts
    // as unit, so repeated changes do not keep adding rounding. Scaling d along with the normal
    // keeps the same plane: (0, 0, 2) with d = -6 becomes (0, 0, 1) with d = -3, both z = 3.
    float length2 = a * a + b * b + c * c;
    if (length2 <= 0 || (length2 >= 0.9999f && length2 <= 1.0001f)) return;
    float f = 1 / std::sqrt(length2);
    a *= f, b *= f, c *= f, d *= f;
}

// Position arrays already changed in this call.
class Handled {
public:
    // True the first time an array is seen and false for null, so one test covers both repeated
    // and absent arrays.
    bool First(const void* array) { return array && seen_.insert(array).second; }

private:
    std::unordered_set<const void*> seen_;
};

// Arrays are recognised by address, not by sub-object, because several sub-objects or levels may
// refer to the same one. The length comes from whichever sub-object reaches the array first.
template <class Change>
void PositionsOnce(Handled& handled, ModelSubObject& object, Change change) {
    ModelVec3* positions = object.positions.get();
    if (!handled.First(positions)) return;
    for (int32_t i = 0; i < object.positionCount; ++i) change(positions[i]);
}

// The frame of both scales: the model's and levels' reach, box and centre,
// the root positions, then every element with data through visit.
template <class Scale, class Visit>
void ScaleModel(GeometryModel* model, float reachFactor, Scale scale, Visit visit) {
    // One set serves all levels; a set per level would scale an array shared by two levels twice.
    Handled handled;
    model->reach *= reachFactor;
    scale(model->boxMin);
    scale(model->boxMax);
    scale(model->centre);
    ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i) {
        ModelLod& level = levels[i];
        level.reach *= reachFactor;
        scale(level.boxMin);
        scale(level.boxMax);
        scale(level.centre);
        PositionsOnce(handled, level.root, scale);
        Walk(level.elements.get(), &level.root, [&](ModelElement* element, ModelSubObject*) {
            void* data = element->data.get();
            if (!data) return;
            // Sub-object positions are dealt with here, so visit receives the other types and
            // never has to touch positions.
            if (element->type == kElementSubObjectBegin) PositionsOnce(handled, *static_cast<ModelSubObject*>(data), scale);
            else visit(element->type, data);
        });
    }
}

}  // namespace

// Derives the plane from the normalised cross product of two edges and puts d so that corner A
// lies on it. The indices are not checked here; the caller must have done so. For (0,0,3),
// (1,0,3), (0,1,3) the edges measure 1, 1.41 and 1, the first is left out, and the result is
// normal (0, 0, 1) with d = -3.
int32_t PolygonPlane(const ModelVec3* positions, ModelPolygon* polygon) {
    const ModelVec3& A = positions[polygon->position[0]];
    const ModelVec3& B = positions[polygon->position[1]];
    const ModelVec3& C = positions[polygon->position[2]];
    ModelVec3 edges[3] = {{A.x - B.x, A.y - B.y, A.z - B.z}, {B.x - C.x, B.y - C.y, B.z - C.z},
                          {C.x - A.x, C.y - A.y, C.z - A.z}};
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = std::sqrt(edges[i].x * edges[i].x + edges[i].y * edges[i].y + edges[i].z * edges[i].z);
        // Two corners coincide. Leaving before the divisions below keeps the stored plane intact.
        if (lengths[i] == 0) return 0;
    }
    // The two longest edges, crossed as (B - A) x (C - A) is.
    int shortest = lengths[0] <= lengths[1] && lengths[0] <= lengths[2] ? 0 : lengths[1] <= lengths[2] ? 1 : 2;
    // Taking the two edges that follow the shortest in cyclic order keeps them consecutive, which
    // fixes the side the normal points to. If edge 1 is shortest, u = 2 and v = 0.
    int u = (shortest + 1) % 3, v = (shortest + 2) % 3;
    ModelVec3 p{edges[u].x / lengths[u], edges[u].y / lengths[u], edges[u].z / lengths[u]};
    ModelVec3 q{edges[v].x / lengths[v], edges[v].y / lengths[v], edges[v].z / lengths[v]};
    // Consecutive edges e_i, e_(i+1) cross to the same side as (B - A) x (C - A).
    float a = p.y * q.z - p.z * q.y, b = p.z * q.x - p.x * q.z, c = p.x * q.y - p.y * q.x;
    float length2 = a * a + b * b + c * c;
    // Parallel edges mean the corners lie on one line, so there is no normal to store.
    if (length2 == 0) return 0;
    if (length2 < 0.9999f || length2 > 1.0001f) {
        float f = 1 / std::sqrt(length2);
        a *= f, b *= f, c *= f;
    }
    polygon->a = a, polygon->b = b, polygon->c = c;
    polygon->d = -(a * A.x + b * A.y + c * A.z);
    return 1;
}

// Refreshes the planes of the set and then its box, centre and reach, reading indices against the
// sub-object passed in. A triangle with any corner out of range is left out of everything. A
// degenerate one keeps its old plane, but its corners still count towards the box.
void PolygonSetUpdateBounds(PolygonSet* set, const ModelSubObject& current) {
    Bounds box;
    ModelPolygon* polygons = set->polygons.get();
    auto valid = [&](const ModelPolygon& polygon) {
        for (int32_t corner : polygon.position)
            if (!PositionAt(current, corner)) return false;
        return true;
    };
    for (int32_t i = 0; polygons && i < set->polygonCount; ++i) {
        if (!valid(polygons[i])) continue;
        PolygonPlane(current.positions.get(), &polygons[i]);
        for (int32_t corner : polygons[i].position) box.Add(*PositionAt(current, corner));
    }
    set->boxMin = box.min;
    set->boxMax = box.max;
    set->centre = box.Centre();
    // A second pass is needed because the centre is known only once the box is complete. This
    // reach is measured from the set's own centre, unlike a level's, which is measured from a
    // given point.
    float reach2 = 0;
    for (int32_t i = 0; polygons && i < set->polygonCount; ++i)
        if (valid(polygons[i]))
            for (int32_t corner : polygons[i].position)
                reach2 = std::max(reach2, Distance2(*PositionAt(current, corner), set->centre));
    set->reach = std::sqrt(reach2);
}

// Rebuilds the boxes of polygon sets and sprites on the way and merges them into the level's box
// and centre. Positions are used as stored, without applying sub-object matrices. The level's
// reach is left to ModelUpdateReach.
void LodUpdateBounds(ModelLod* level) {
    Bounds box;
    auto indices = [&](const ModelSubObject& space, const int32_t* list, int32_t count) {
        for (int32_t i = 0; list && i < count; ++i)
            if (const ModelVec3* p = PositionAt(space, list[i])) box.Add(*p);
    };
    Walk(level->elements.get(), &level->root, [&](ModelElement* element, ModelSubObject* space) {
        void* data = element->data.get();
        if (!data) return;
        switch (element->type) {
        case kElementPolygonSet: {
            auto* set = static_cast<PolygonSet*>(data);
            PolygonSetUpdateBounds(set, *space);
            // A set without usable triangles still has its inverted box and would blow up the
            // level's box.
            if (set->boxMin.x <= set->boxMax.x) box.Add(set->boxMin, set->boxMax);
            break;
        }
        case kElementSprite: {
            auto* sprite = static_cast<ModelSprite*>(data);
            // Half sizes 3 and 4 give a radius of 5. The box uses the half width on both x and y
            // and the half height on z: with half width 4, half height 3 and centre (0, 0, 10) it
            // runs from (-4, -4, 7) to (4, 4, 13).
            sprite->radius = std::sqrt(sprite->halfHeight * sprite->halfHeight + sprite->halfWidth * sprite->halfWidth);
            ModelVec3 half{sprite->halfWidth, sprite->halfWidth, sprite->halfHeight};
            sprite->boxMin = {sprite->centre.x - half.x, sprite->centre.y - half.y, sprite->centre.z - half.z};
            sprite->boxMax = {sprite->centre.x + half.x, sprite->centre.y + half.y, sprite->centre.z + half.z};
            box.Add(sprite->boxMin, sprite->boxMax);
            break;
        }
        case kElementPointSet: {
            auto* set = static_cast<PointSet*>(data);
            indices(*space, set->positions.get(), set->pointCount);
            break;
        }
        case kElementLineSet: {
            auto* set = static_cast<LineSet*>(data);
            // Each line takes two indices, hence twice the count.
            indices(*space, set->lines.get(), 2 * set->lineCount);
            break;
        }
        default:
            break;
        }
    });
    level->boxMin = box.min;
    level->boxMax = box.max;
    level->centre = box.Centre();
}

// Largest distance from point to a vertex the level uses, or 0 when it uses none. Sprites count
// through their stored boxes, so those must be current.
float LodReach(const ModelLod* level, ModelVec3 point) {
    float reach2 = 0;
    auto* mutableLevel = const_cast<ModelLod*>(level);  // the walk sets run-time links only
    ForEachVertex(mutableLevel->elements.get(), &mutableLevel->root,
                  [&](const ModelVec3& p) { reach2 = std::max(reach2, Distance2(p, point)); });
    return std::sqrt(reach2);
}

// Writes the reach of each level but only returns the largest; storing it in the model is up to
// the caller.
float ModelUpdateReach(GeometryModel* model, ModelVec3 point) {
    float reach = 0;
    ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i) {
        levels[i].reach = LodReach(&levels[i], point);
        reach = std::max(reach, levels[i].reach);
    }
    return reach;
}

EngineStatus ModelUpdateBounds(GeometryModel* model) {
    ModelLod* levels = model->levels.get();
    // A model without levels keeps its old box, centre and reach.
    if (!levels || model->levelCount <= 0) return kStatusOk;
    Bounds box;
    for (int32_t i = 0; i < model->levelCount; ++i) {
        LodUpdateBounds(&levels[i]);
        if (levels[i].boxMin.x <= levels[i].boxMax.x) box.Add(levels[i].boxMin, levels[i].boxMax);
    }
    model->boxMin = box.min;
    model->boxMax = box.max;
    model->centre = box.Centre();
    // Runs after the level loop, which has refreshed the sprite boxes that the reach reads. The
    // model's reach is measured from the origin, not from its centre.
    model->reach = ModelUpdateReach(model, {0, 0, 0});
    return kStatusOk;
}

// Moves positions, sprites and the planes that depend on them. Normals keep their direction under
// a translation, so only d changes in a plane.
EngineStatus ModelTranslate(GeometryModel* model, ModelVec3 v) {
    Handled handled;
    auto move = [&](ModelVec3& p) { p = {p.x + v.x, p.y + v.y, p.z + v.z}; };
    ModelLod* levels = model->levels.get();
    for (int32_t i = 0; levels && i < model->levelCount; ++i) {
        PositionsOnce(handled, levels[i].root, move);
        Walk(levels[i].elements.get(), &levels[i].root, [&](ModelElement* element, ModelSubObject*) {
            void* data = element->data.get();
            if (!data) return;
            if (element->type == kElementSplit) {
                auto* split = static_cast<ModelSplit*>(data);
                // A moved point p + v must satisfy the plane as p did, so d drops by the normal
                // times v. For z = 3, stored as c = 1 and d = -3, a move of 2 along z gives d =
                // -5, which is z = 5.
                split->d -= split->a * v.x + split->b * v.y + split->c * v.z;
            } else if (element->type == kElementPolygonSet) {
                auto* set = static_cast<PolygonSet*>(data);
                for (int32_t k = 0; set->polygons.get() && k < set->polygonCount; ++k) {
                    ModelPolygon& p = set->polygons.get()[k];
                    p.d -= p.a * v.x + p.b * v.y + p.c * v.z;
                }
            } else if (element->type == kElementSprite) {
                auto* sprite = static_cast<ModelSprite*>(data);
                move(sprite->centre);
                move(sprite->boxMin);
                move(sprite->boxMax);
            } else if (element->type == kElementSubObjectBegin) {
                PositionsOnce(handled, *static_cast<ModelSubObject*>(data), move);
            }
        });
    }
    return kStatusOk;
}

// With one factor on all axes the plane normals stay valid and d alone is multiplied: z = 3 with d
// = -3 scaled by 2 becomes d = -6. Point and line sets hold indices, so they need no change.
EngineStatus GeometryScale(GeometryModel* model, float s) {
    auto scale = [&](ModelVec3& p) { p = {p.x * s, p.y * s, p.z * s}; };
    ScaleModel(model, s, scale, [&](int32_t type, void* data) {
        if (type == kElementSplit) {
            static_cast<ModelSplit*>(data)->d *= s;
        } else if (type == kElementPolygonSet) {
            auto* set = static_cast<PolygonSet*>(data);
            set->reach *= s;
            scale(set->boxMin);
            scale(set->boxMax);
            scale(set->centre);
            for (int32_t k = 0; set->polygons.get() && k < set->polygonCount; ++k) set->polygons.get()[k].d *= s;
        } else if (type == kElementSprite) {
            auto* sprite = static_cast<ModelSprite*>(data);
            sprite->radius *= s;
            sprite->halfHeight *= s;
            sprite->halfWidth *= s;
            scale(sprite->boxMin);
            scale(sprite->boxMax);
            scale(sprite->centre);
        }
    });
    return kStatusOk;
}

EngineStatus GeometryScaleAxis(GeometryModel* model, int32_t axis, float s) {
    // Tested before anything is written, so a refusal leaves the model whole. Zero must be refused
    // because the planes are divided by s.
    if (axis < 0 || axis > 2 || s == 0 || !std::isfinite(s)) return kStatusUnsupported;
    const float reachFactor = s > 1 ? s : 1;  // a shrink keeps the larger reach
    auto scale = [&](ModelVec3& p) { At(p, axis) *= s; };
    // Positions are multiplied along the axis, so the normal's component is divided to keep the
    // points on the plane. For 0.6x + 0.8y - 5 = 0 and s = 2 on x, the normal becomes (0.3, 0.8),
    // then about (0.351, 0.936) with d about -5.85; the point (3, 4), now (6, 4), still fits.
    auto plane = [&](float& a, float& b, float& c, float& d) {
        (axis == 0 ? a : axis == 1 ? b : c) /= s;
        Renormalise(a, b, c, d);
    };
    ScaleModel(model, reachFactor, scale, [&](int32_t type, void* data) {
        if (type == kElementSplit) {
            auto* split = static_cast<ModelSplit*>(data);
            plane(split->a, split->b, split->c, split->d);
        } else if (type == kElementPolygonSet) {
            auto* set = static_cast<PolygonSet*>(data);
            set->reach *= reachFactor;
            scale(set->boxMin);
            scale(set->boxMax);
            scale(set->centre);
            for (int32_t k = 0; set->polygons.get() && k < set->polygonCount; ++k) {
                ModelPolygon& p = set->polygons.get()[k];
                plane(p.a, p.b, p.c, p.d);
            }
        }
    });
    // A negative factor mirrors: the boxes' ends swap.
    if (s < 0) {
        auto order = [&](ModelVec3& lo, ModelVec3& hi) {
            // With s = -2 a span of 1 to 4 becomes -2 to -8 and is put back in order as -8 to -2.
            if (At(lo, axis) > At(hi, axis)) std::swap(At(lo, axis), At(hi, axis));
        };
        order(model->boxMin, model->boxMax);
        ModelLod* levels = model->levels.get();
        for (int32_t i = 0; levels && i < model->levelCount; ++i) order(levels[i].boxMin, levels[i].boxMax);
    }
    return kStatusOk;
}

// Relinks the kept elements in their old order and returns the new head, or null when none remain.
// Dropped elements are unlinked but not freed.
ModelElement* ElementListPrune(ModelElement* list) {
    ModelElement* head = nullptr;
    ModelElement* last = nullptr;
    auto keep = [&](ModelElement* element) {
        if (last) last->next.set(element);
        else head = element;
        last = element;
    };
    for (ModelElement* element = list; element;) {
        // Read before keep runs, so the walk does not depend on links that are being rewritten.
        ModelElement* next = element->next.get();
        switch (element->type) {
        case kElementPolygonSet: {
            auto* set = static_cast<PolygonSet*>(element->data.get());
            if (!set || !(set->reserved & kPolygonSetDropped)) keep(element);
            break;
        }
        case kElementSubObjectBegin:
            // A begin with nothing after it has no contents and is dropped.
            if (!next) break;
            // A begin directly followed by its end goes as a pair; stepping next past the end
            // stops it from closing an outer sub-object.
            if (next->type == kElementSubObjectEnd) {
                next = next->next.get();
                break;
            }
            keep(element);
            break;
        case kElementSubObjectEnd:
            // An end in last place can go, since the end of the list closes open sub-objects
            // anyway.
            if (next) keep(element);
            break;
        case kElementSplit:
            if (auto* split = static_cast<ModelSplit*>(element->data.get())) {
                // Branches are lists of their own and may become null; the split itself stays even
                // when both do.
                split->positive.set(ElementListPrune(split->positive.get()));
                split->negative.set(ElementListPrune(split->negative.get()));
            }
            keep(element);
            break;
        default:
            keep(element);
            break;
        }
        element = next;
    }
    // The last kept element may still point to a dropped one, so its link is cleared.
    if (last) last->next.setWord(0);
    return head;
}
