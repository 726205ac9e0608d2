// Occluder volumes: building, linking, the per-frame planes and the
// classification of nodes, pages, rows and cell fans.
#include "engine/occluder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/alloc.h"
#include "engine/clipvert.h"
#include "engine/node.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tquery.h"
#include "engine/tscene.h"
#include "engine/twalk.h"

namespace {

using Element = OccluderElement;

bool HasPlane(const Element* x) { return (x->flags & kOccluderHasPlane) != 0; }
bool IsPureGroup(const Element* x) { return (x->flags & kOccluderPureGroup) != 0; }
// Geometry elements have no separate type field: either mode bit makes one a fixed plane, and
// geometry without a mode bit counts as an edge. Keep that split when setting flags, because a
// fixed plane is computed from reference alone while an edge takes its plane from p1 and p2.
bool IsFixedPlane(const Element* x) {
    return (x->flags & kOccluderGeometry) && (x->flags & (kOccluderEyeOutside | kOccluderEyeInside));
}
bool IsEdge(const Element* x) { return (x->flags & kOccluderGeometry) && !IsFixedPlane(x); }

// Negative means inside the half-space. The frame's planes are eye-relative, so the eye is the
// origin and the value there is simply -p[3].
float PlaneValue(const float* p, const float* v) { return p[0] * v[0] + p[1] * v[1] + p[2] * v[2] - p[3]; }

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// p R + T for a row-vector point.
void TransformPoint(const Matrix44& m, const double* p, float* out) {
    for (int j = 0; j < 3; ++j)
        out[j] = float(p[0]) * m(0, j) + float(p[1]) * m(1, j) + float(p[2]) * m(2, j) + m(3, j);
}

// A plane through the node's matrix: n' = n R, d' = d + n' . T.
void TransformPlane(const Matrix44& m, const float* plane, float* out) {
    // The normal goes through the same 3x3 part as points do, which is exact when that part is a
    // pure rotation. The normal must be complete before d' is formed from it, and out must not be
    // the same array as plane. With n = (0, 0, 1), d = 5 and a translation of (0, 0, -8), d'
    // becomes -3.
    for (int j = 0; j < 3; ++j) out[j] = plane[0] * m(0, j) + plane[1] * m(1, j) + plane[2] * m(2, j);
    out[3] = plane[3] + out[0] * m(3, 0) + out[1] * m(3, 1) + out[2] * m(3, 2);
}

// Mode 0x8 keeps the eye outside, 0x10 inside; side is the eye's value.
void OrientFixed(Element* x, float side) {
    // Negating all four numbers keeps the same plane and swaps its sides. With the outside mode
    // and an eye value of -2, the flip makes the eye read +2, so the hidden half is the one away
    // from the eye.
    if ((side > 0.0f && (x->flags & kOccluderEyeInside)) || (side <= 0.0f && (x->flags & kOccluderEyeOutside)))
        for (float& v : x->plane) v = -v;
}

// The plane runs through the eye and both end points, hence the zero distance. Swapping a and b
// swaps inside and outside: a = (1, -1, -2) and b = (1, 1, -2) give (4, 0, 2) before normalising,
// so the point (0, 0, -2) is inside. For a soft element the unit normal is multiplied by
// softScale, so plane values count soft widths instead of world units.
void EdgeNormal(Element* x, const float* a, const float* b) {
    Cross(a, b, x->plane);
    EngineNormalise(x->plane);
    if (x->flags & kOccluderSoft)
        for (int k = 0; k < 3; ++k) x->plane[k] *= x->softScale;
    x->plane[3] = 0.0f;
}

// The index is assigned before the disabled test, so a disabled element still takes a number.
// Clearing the frame bits drops last frame's plane, and a skipped element is then classified as
// outside.
void BeginFrame(Element* x, int32_t index) {
    x->index = index;
    x->flags &= ~kOccluderFrameBits;
    if (x->flags & kOccluderDisabled) x->flags |= kOccluderSkipped;
}

// World-space geometry: reference, p1 and p2 are in world coordinates, and the eye is subtracted
// here to get an eye-relative plane.
void PlainGeometry(Element* x, const double* eye) {
    const float* r = x->reference;
    if (IsFixedPlane(x)) {
        // This is the normal times the eye position, and subtracting it from the distance moves
        // the plane's origin to the eye. The side value is the plane's value at the eye, which
        // OrientFixed needs.
        auto n = float(r[0] * eye[0] + r[1] * eye[1] + r[2] * eye[2]);
        x->plane[0] = r[0], x->plane[1] = r[1], x->plane[2] = r[2];
        x->plane[3] = r[3] - n;
        float side = n - r[3];
        if (x->flags & kOccluderSoft) {
            // The scaled reference takes effect from the next update.
            float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (length > 0.0f) {
                // All four numbers are scaled together, so the plane stays where it is and only
                // its unit changes. A reference of (0, 0, 2, 10) with softScale 0.5 gets s = 0.25
                // and becomes (0, 0, 0.5, 2.5), still z = 5. Repeating this each frame is stable,
                // because the length is then already softScale.
                float s = x->softScale / length;
                for (float& v : x->reference) v *= s;
            }
        }
        OrientFixed(x, side);
        x->flags |= kOccluderHasPlane;
    } else if (IsEdge(x)) {
        // The end points are swapped when the eye is behind the reference plane. Seen from there
        // the outline runs the other way round, and without the swap the inside and outside of
        // each edge would change places.
        bool forward = r[0] * eye[0] + r[1] * eye[1] + r[2] * eye[2] - r[3] > 0.0;
        const double* p = forward ? x->p1 : x->p2;
        const double* q = forward ? x->p2 : x->p1;
        float a[3], b[3];
        for (int k = 0; k < 3; ++k) a[k] = float(p[k] - eye[k]), b[k] = float(q[k] - eye[k]);
        EdgeNormal(x, a, b);
        x->flags |= kOccluderHasPlane;
    }
}

// Geometry in the space of an attached node. The matrix leads straight to eye-relative space, so
// no eye position is needed; reference stays untouched and softness is applied to the computed
// plane instead.
void AttachedGeometry(Element* x, const Matrix44& m) {
    if (IsFixedPlane(x)) {
        TransformPlane(m, x->reference, x->plane);
        if (x->flags & kOccluderSoft) {
            float length = std::sqrt(x->plane[0] * x->plane[0] + x->plane[1] * x->plane[1] + x->plane[2] * x->plane[2]);
            if (length > 0.0f) {
                float s = x->softScale / length;
                for (float& v : x->plane) v *= s;
            }
        }
        // The eye is the origin here, so its plane value is minus the distance. Scaling by a
        // positive factor beforehand does not change that sign.
        OrientFixed(x, -x->plane[3]);
        x->flags |= kOccluderHasPlane;
    } else if (IsEdge(x)) {
        float a[3], b[3], reference[4];
        TransformPoint(m, x->p1, a);
        TransformPoint(m, x->p2, b);
        TransformPlane(m, x->reference, reference);
        // Same choice of end point order as in PlainGeometry, with the eye at the origin of the
        // transformed reference plane.
        if (-reference[3] > 0.0f) {
            EdgeNormal(x, a, b);
        } else {
            EdgeNormal(x, b, a);
        }
        x->flags |= kOccluderHasPlane;
    }
}

// Numbers elements in depth-first order: an element, then its children, then its next alternative.
// The handed matrix comes from the owner and applies to children that have none of their own,
// which is how the unattached members of an attached tree follow the node.
int32_t Update(Element* x, const double* eye, int32_t index, const Matrix44* handed) {
    while (x) {
        BeginFrame(x, index++);
        Matrix44 own;
        const Matrix44* m = handed;
        if ((x->flags & kOccluderAttached) && x->matrix) {
            if (handed) {
                // Row vectors: the element's own matrix applies first, then the owner's.
                Matrix44Multiply(&own, x->matrix, handed);
            } else {
                own = *x->matrix;
            }
            m = &own;
            if (x->node && (x->node->options & kNodeHidden)) x->flags |= kOccluderSkipped;
        }
        // A skipped element's children are neither numbered nor recomputed. Their old data is not
        // reached, since classification descends only through an element with a plane or group
        // bit. Indices can therefore shift between frames, and result sets must be read with the
        // numbering they were recorded under.
        if (!(x->flags & kOccluderSkipped)) {
            if (m) {
                AttachedGeometry(x, *m);
            } else {
                PlainGeometry(x, eye);
            }
            // An element with neither geometry nor children gets no bit and classifies as outside.
            // That lets an empty head carry a list of alternatives without hiding anything itself.
            if (!(x->flags & kOccluderGeometry) && x->childCount > 0) x->flags |= kOccluderPureGroup;
            for (int32_t i = 0; i < x->childCount; ++i) index = Update(x->children[i], eye, index, m);
        }
        x = x->next;
    }
    return index;
}

// ---- classification -------------------------------------------------------------

// Corner loop of a box against one plane: 3 no corner outside, 1 both
// sides seen, else 0.
uint32_t BoxCode(const Element* x, const float box[2][3]) {
    bool soft = (x->flags & kOccluderSoft) != 0;
    bool in = false, out = false;
    // The three low bits of c choose the lower or upper bound on each axis: c = 5 takes box[1] for
    // x, box[0] for y and box[1] for z. The two bounds may be given in either order, and the loop
    // ends as soon as both sides have been seen.
    for (int c = 0; c < 8 && !(in && out); ++c) {
        const float v[3] = {box[c & 1][0], box[c >> 1 & 1][1], box[c >> 2 & 1][2]};
        float m = PlaneValue(x->plane, v);
        if (m >= 0.0f && !(soft && m < 1.0f)) {
            out = true;
        } else {
            in = true;
        }
    }
    if (!out) return kOccludeHidden;
    return in ? kOccludePartly : kOccludeOutside;
}

// The codes are picked so that bit operations combine them: AND for children (3 & 1 = 1, 3 & 0 =
// 0) and OR for alternatives (0 | 1 = 1, 1 | 3 = 3). Two alternatives that hide a box only between
// them still answer partly, which errs towards drawing.
uint32_t ClassifyBox(Element* x, const float box[2][3], ClassResultSet* set) {
    uint32_t result = 0;
    for (; x; x = x->next) {
        uint32_t code = kOccludeOutside;
        if (HasPlane(x) || IsPureGroup(x)) {
            // Hidden is the neutral start for a group, because 3 AND a child's code is that code.
            // The loop stops once the code is 0, as no further child can raise it.
            code = HasPlane(x) ? BoxCode(x, box) : kOccludeHidden;
            for (int32_t i = 0; i < x->childCount && code; ++i) code &= ClassifyBox(x->children[i], box, set);
        }
        if (set) ResultSetRecord(set, x->index, code);
        result |= code;
        // Nothing can add to hidden, so the later alternatives are not tested and their slots keep
        // whatever the set held before.
        if (code == kOccludeHidden) break;
    }
    return result;
}

// Tests the node as a sphere around the matrix's translation row, which must be eye-relative like
// the planes. A positive reach takes precedence over the radius.
uint32_t ClassifyNode(Element* x, SceneNode* node) {
    uint32_t result = 0;
    const float* c = &node->matrix.m[12];
    float r = node->reach > 0.0f ? node->reach : node->radius;
    for (; x; x = x->next) {
        uint32_t code = kOccludeOutside;
        if (HasPlane(x)) {
            bool soft = (x->flags & kOccluderSoft) != 0;
            // Soft plane values are in soft widths, so the radius is converted and one width is
            // added for the fade band. A radius of 4 with a width of 2 gives 4 * 0.5 + 1 = 3.
            float reach = soft ? r * x->softScale + 1.0f : r;
            float m = PlaneValue(x->plane, c);
            code = m < -reach ? kOccludeHidden : m >= reach ? kOccludeOutside : kOccludePartly;
            if (soft && code == kOccludePartly) {
                // Maps m from the range -reach to reach onto 0 to 1. With a reach of 3, m = 0
                // gives 0.5 and m = 1.5 gives 0.75. The added width keeps the divisor above zero.
                float f = (m / reach + 1.0f) / 2.0f;
                if (f < node->fade) {
                    node->fade = f;
                    node->state |= kNodeSoftFade;
                }
            }
        } else if (IsPureGroup(x)) {
            code = kOccludeHidden;
        }
        if (HasPlane(x) || IsPureGroup(x))
            for (int32_t i = 0; i < x->childCount && code; ++i) code &= ClassifyNode(x->children[i], node);
        if (code == kOccludeOutside) {
            node->fade = 1.0f;
            node->state &= ~kNodeSoftFade;
        }
        if (node->resultSet) ResultSetRecord(node->resultSet, x->index, code);
        result |= code;
        if (code == kOccludeHidden) break;
    }
    return result;
}

// Refines the page's answer for one fan. A page code of 0 or 3 already includes the element's
// children and is taken as it stands; a code of 1 leads to a test of the fan's own vertices.
// Without a page set everything is tested.
uint32_t ClassifyFan(Element* x, const ClassResultSet* pageSet, TerrainCellFan* fan) {
    uint32_t result = 0;
    for (; x; x = x->next) {
        uint32_t code = pageSet ? ResultSetCode(pageSet, x->index) : kOccludePartly;
        if (code == kOccludePartly) {
            if (HasPlane(x)) {
                bool soft = (x->flags & kOccluderSoft) != 0;
                bool in = false, out = false;
                // A hard plane can stop once both sides are seen. A soft one has to visit all
                // vertices, because the loop also writes their fog values.
                for (int32_t k = 0; k < fan->count && (soft || !(in && out)); ++k) {
                    ClipVertex* v = fan->vertices[k];
                    if (!v) continue;
                    const float p[3] = {v->x, v->y, v->z};
                    float m = PlaneValue(x->plane, p);
                    if (m >= 0.0f) {
                        out = true;
                        // Fog is only ever lowered here, so a vertex keeps the smallest value
                        // among the soft planes that test it. A vertex on the inner side gets 0.
                        if (soft && m < v->fog) {
                            v->fog = m;
                            v->flags |= kClipFogged;
                            fan->flags |= kClipFogged;
                        }
                    } else {
                        in = true;
                        if (soft) {
                            v->fog = 0.0f;
                            v->flags |= kClipFogged;
                            fan->flags |= kClipFogged;
                        }
                    }
                }
                // A fan with no vertices, or with null entries alone, has nothing outside and
                // comes out as hidden.
                code = !out ? kOccludeHidden : in ? kOccludePartly : kOccludeOutside;
            } else if (IsPureGroup(x)) {
                code = kOccludeHidden;
            } else {
                code = kOccludeOutside;
            }
            if (HasPlane(x) || IsPureGroup(x))
                for (int32_t i = 0; i < x->childCount && code; ++i) code &= ClassifyFan(x->children[i], pageSet, fan);
        }
        result |= code;
        if (code == kOccludeHidden) break;
    }
    return result;
}

// ---- structure ------------------------------------------------------------------

// Every element of the tree below and after x, x first.
template <class F>
void ForEach(Element* x, F&& f) {
    // The callback runs before the children and next are read, so it must not free or relink the
    // element. Alternatives linked after x are visited too, not just its own subtree.
    for (; x; x = x->next) {
        f(x);
        for (int32_t i = 0; i < x->childCount; ++i) ForEach(x->children[i], f);
    }
}

// Adds up both end points of each edge, so a corner shared by two edges counts twice in the sum
// and in the count alike.
void EdgeBounds(Element* x, double* sum, int32_t* count) {
    ForEach(x, [&](Element* e) {
        if (!IsEdge(e)) return;
        for (int k = 0; k < 3; ++k) sum[k] += e->p1[k] + e->p2[k];
        *count += 2;
    });
}

// Releases the record and its child array but not the children, which callers must have destroyed
// or handed on first.
void FreeElement(Element* x) {
    EngineFree(x->children);
    EngineFree(x);
}

void DestroyChain(Element* x);

void DestroyOne(Element* x) {
    // The node's pointer is cleared only if it still names this element; it may have been given
    // another occluder since.
    if (x->node && x->node->occluder == x) x->node->occluder = nullptr;
    for (int32_t i = 0; i < x->childCount; ++i) DestroyChain(x->children[i]);
    x->childCount = 0;
    FreeElement(x);
}

// An element with its later alternatives; the chain is unlinked first.
void DestroyChain(Element* x) {
    // back holds the address of the pointer that leads here, the next field of the element before.
    // Clearing it ends the remaining chain cleanly before anything is freed.
    if (x->back) *x->back = nullptr;
    while (x) {
        Element* next = x->next;
        x->back = nullptr;
        DestroyOne(x);
        x = next;
    }
}

// Compacts the array in place and keeps the order of the remaining children; an element that is
// not in the array leaves it unchanged.
void RemoveChild(Element* owner, Element* x) {
    int32_t j = 0;
    for (int32_t i = 0; i < owner->childCount; ++i)
        if (owner->children[i] != x) owner->children[j++] = owner->children[i];
    owner->childCount = j;
}

// Takes x's run out of the chain.
void UnlinkRun(Element* x) {
    // The run is the element with the alternatives linked under it, and it leaves as one piece. In
    // a chain A, B, D, C where D belongs to B, unlinking B takes D along and joins A to C.
    Element* end = OccluderRunEnd(x);
    if (x->back) *x->back = end->next;
    if (end->next) end->next->back = x->back;
    end->next = nullptr;
    x->back = nullptr;
}

}  // namespace

// A missing set or an index beyond the slots reads as outside, so elements that cannot be recorded
// hide nothing.
uint32_t ResultSetCode(const ClassResultSet* set, int32_t index) {
    if (!set || index < 0 || index >= kOccluderMaxElements) return kOccludeOutside;
    return set->words[index / 16] >> (2 * (index % 16)) & 3u;
}

void ResultSetRecord(ClassResultSet* set, int32_t index, uint32_t code) {
    // Elements beyond the set's slots cannot be recorded.
    if (!set || index < 0 || index >= kOccluderMaxElements) return;
    // Sixteen codes share a word: index 37 lies in word 2 at bit 10, and code 3 sets 0xC00. Bits
    // are only added, so a set that was not cleared would mix old codes with new ones.
    set->words[index / 16] |= (code & 3u) << (2 * (index % 16));
}

// The child array starts with one slot, so the first OccluderAddChild on a new element needs no
// memory.
OccluderElement* OccluderNewElement() {
    auto* x = EngineNewRecord<Element>();
    if (!x) return nullptr;
    x->children = static_cast<Element**>(EngineMallocZeroed(1, sizeof(Element*)));
    if (!x->children) {
        EngineFree(x);
        return nullptr;
    }
    x->childCapacity = 1;
    return x;
}

// The point should lie on the plane: OccluderWrap recomputes the plane's distance from it. If both
// low flag bits are given, the outside mode wins.
EngineStatus OccluderNewPlane(const float* plane, const double* point, uint32_t flags, OccluderElement** out) {
    *out = OccluderNewElement();
    if (!*out) return kStatusNoMemory;
    Element* x = *out;
    std::memcpy(x->reference, plane, sizeof x->reference);
    std::memcpy(x->centre, point, sizeof x->centre);
    x->flags = kOccluderGeometry | ((flags & 1) ? kOccluderEyeOutside : (flags & 2) ? kOccluderEyeInside : 0);
    // A plane without a mode would read as an edge; it keeps the eye outside.
    if (!IsFixedPlane(x)) x->flags |= kOccluderEyeOutside;
    return kStatusOk;
}

EngineStatus OccluderNewEdge(const float* reference, const double* p1, const double* p2, OccluderElement** out) {
    *out = OccluderNewElement();
    if (!*out) return kStatusNoMemory;
    Element* x = *out;
    std::memcpy(x->reference, reference, sizeof x->reference);
    std::memcpy(x->p1, p1, sizeof x->p1);
    std::memcpy(x->p2, p2, sizeof x->p2);
    x->flags = kOccluderGeometry;
    return kStatusOk;
}

EngineStatus OccluderNewPair(OccluderElement* a, OccluderElement* b, int32_t asAlternatives, OccluderElement** out) {
    *out = OccluderNewElement();
    if (!*out) return kStatusNoMemory;
    // As alternatives, the new element is only an empty head and the pair forms a union. As
    // children, the pair forms an intersection.
    if (asAlternatives) {
        OccluderLinkAlternative(*out, a);
        OccluderLinkAlternative(*out, b);
        return kStatusOk;
    }
    // Only the second call can run out of memory here, since the first uses the slot that came
    // with the new element.
    if (OccluderAddChild(*out, a) || OccluderAddChild(*out, b)) {
        // Give the members back as they were.
        for (int32_t i = 0; i < (*out)->childCount; ++i) {
            (*out)->children[i]->owner = nullptr;
            (*out)->children[i]->flags &= ~kOccluderChild;
        }
        FreeElement(*out);
        *out = nullptr;
        return kStatusNoMemory;
    }
    return kStatusOk;
}

// On failure nothing has changed and the element still belongs to the caller. A child may bring
// its own alternatives; the slot then stands for the union of that chain. The element should have
// no other owner, because owner is overwritten.
EngineStatus OccluderAddChild(OccluderElement* owner, OccluderElement* element) {
    if (owner->childCount == owner->childCapacity) {
        int32_t capacity = owner->childCapacity > 0 ? owner->childCapacity * 2 : 1;
        auto* grown = static_cast<Element**>(EngineMallocZeroed(size_t(capacity), sizeof(Element*)));
        if (!grown) return kStatusNoMemory;
        if (owner->childCount) std::memcpy(grown, owner->children, sizeof(Element*) * size_t(owner->childCount));
        EngineFree(owner->children);
        owner->children = grown;
        owner->childCapacity = capacity;
    }
    owner->children[owner->childCount++] = element;
    element->owner = owner;
    element->flags |= kOccluderChild;
    owner->linkedCount += 1;
    return kStatusOk;
}

// Follows the elements owned by this one and steps over their nested runs. In a chain A, B, D, C
// where B and C belong to A and D to B, the run of A ends at C and the run of B at D.
OccluderElement* OccluderRunEnd(OccluderElement* element) {
    Element* end = element;
    while (end->next && end->next->owner == element) end = OccluderRunEnd(end->next);
    return end;
}

// Inserts the element, with its own alternatives, after the owner's present run, so that runs stay
// contiguous as OccluderRunEnd requires. The element must not be in another chain, since its run
// end's next is overwritten.
EngineStatus OccluderLinkAlternative(OccluderElement* owner, OccluderElement* element) {
    owner->linkedCount += 1;
    Element* runEnd = OccluderRunEnd(element);
    Element* at = OccluderRunEnd(owner);
    element->owner = owner;
    element->flags |= kOccluderAlternative;
    runEnd->next = at->next;
    if (at->next) at->next->back = &runEnd->next;
    at->next = element;
    element->back = &at->next;
    return kStatusOk;
}

EngineStatus OccluderCreateOutline(const float* reference, int32_t count, const double* points, uint32_t flags,
                                   OccluderElement** out) {
    *out = nullptr;
    Element* root = nullptr;
    auto point = [&](int32_t i) { return points + 3 * i; };
    float prev[3] = {};
    auto diff = [&](int32_t i, int32_t j, float* d) {
        for (int k = 0; k < 3; ++k) d[k] = float(point(i)[k] - point(j)[k]);
    };
    // A result set records 256 elements: the outline stops short of that,
    // keeping room for a cap and its group. An element that cannot be had
    // leaves the outline with the edges it has. Either answers 1.
    EngineStatus result = kStatusOk;
    int32_t made = 1;
    auto add = [&](int32_t from, int32_t to) {
        // After the first failure all later edges are dropped, so the result is an unbroken first
        // part of the outline.
        if (result) return;
        Element* e = nullptr;
        // One call can add two elements, an edge and a group. From 252 it may reach 254, and the
        // cap with its group then fills the 256 slots.
        if (made + 2 > kOccluderMaxElements - 2) {
            result = kStatusNoMemory;
            return;
        }
        if (OccluderNewEdge(reference, point(from), point(to), &e)) {
            result = kStatusNoMemory;
            return;
        }
        ++made;
        float cur[3], turnAxis[3];
        diff(to, from, cur);
        // Positive means a turn to the right, seen from the side the reference normal points to.
        // With normal (0, 0, 1) and a previous edge along +x, an edge along +y gives -1 and one
        // along -y gives +1. A left or straight turn narrows the region by intersection; a right
        // turn is a notch and widens it by union.
        Cross(cur, prev, turnAxis);
        float turn = reference[0] * turnAxis[0] + reference[1] * turnAxis[1] + reference[2] * turnAxis[2];
        if (turn > 0.0f) {
            // If there are children, the union applies to the last of them alone: root AND (last
            // OR e). Otherwise the new edge becomes the head of the chain, ahead of everything
            // built so far.
            if (root->childCount > 0) {
                OccluderLinkAlternative(root->children[root->childCount - 1], e);
            } else {
                OccluderLinkAlternative(e, root);
                root = e;
            }
        } else if (root->next) {
            // The root is already a union here. Adding the edge as its child would restrict just
            // the first alternative, so a group is put above to intersect the edge with the whole
            // union.
            Element* group = nullptr;
            if (OccluderNewPair(root, e, 0, &group)) {
                OccluderDestroyElement(e);
                result = kStatusNoMemory;
                return;
            }
            ++made;
            root = group;
        } else if (OccluderAddChild(root, e)) {
            OccluderDestroyElement(e);
            result = kStatusNoMemory;
            return;
        }
        std::memcpy(prev, cur, sizeof prev);
    };
    if (count >= 2 && OccluderNewEdge(reference, point(0), point(1), &root) != kStatusOk) result = kStatusNoMemory;
    if (root) {
        diff(1, 0, prev);
        for (int32_t i = 2; i < count; ++i) add(i - 1, i);
        if (flags & kOutlineClosed) add(count - 1, 0);
    }
    double centre[3] = {};
    float radius = 0.0f;
    if (root) {
        int32_t n = 0;
        EdgeBounds(root, centre, &n);
        if (n)
            for (double& c : centre) c /= n;
        double best = 0.0;
        ForEach(root, [&](Element* e) {
            if (!IsEdge(e)) return;
            for (const double* p : {e->p1, e->p2}) {
                double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
                best = std::fmax(best, dx * dx + dy * dy + dz * dz);
            }
        });
        radius = float(std::sqrt(best));
        // The edges share one centre and radius, so OccluderWrap works from the same values for
        // each of them and the outline moves as a whole.
        ForEach(root, [&](Element* e) {
            if (!IsEdge(e)) return;
            std::memcpy(e->centre, centre, sizeof centre);
            e->radius = radius;
        });
    }
    // The edge planes pass through the eye and bound a cone that also covers the space in front of
    // the outline. Intersecting it with the cap limits it to one side of the reference plane: the
    // far side in outside mode, the eye's side in inside mode.
    if (flags & (kOutlineCapOutside | kOutlineCapInside)) {
        Element* cap = nullptr;
        const double* at = root ? centre : count > 0 ? point(0) : centre;
        Element* group = nullptr;
        if (OccluderNewPlane(reference, at, flags & 3, &cap) == kStatusOk) {
            group = OccluderNewElement();
            if (group && OccluderAddChild(group, cap) == kStatusOk && (!root || OccluderAddChild(group, root) == kStatusOk)) {
                root = group;
            } else if (group) {
                // Without the group the cap alone would hide too much.
                if (group->childCount) cap->owner = nullptr, cap->flags &= ~kOccluderChild;
                FreeElement(group);
                OccluderDestroy(cap);
            } else {
                OccluderDestroy(cap);
            }
            if (root != group) result = kStatusNoMemory;
        } else {
            result = kStatusNoMemory;
        }
    }
    *out = root;
    return result;
}

// Marks the root's whole run; children are left alone because Update hands them the matrix. The
// elements point into the node, so they must be detached or destroyed before it goes away.
EngineStatus OccluderAttach(OccluderElement* root, SceneNode* node) {
    if (!root) return kStatusOk;
    node->occluder = root;
    Element* end = OccluderRunEnd(root);
    for (Element* x = root;; x = x->next) {
        x->flags |= kOccluderAttached;
        x->node = node;
        x->matrix = &node->matrix;
        if (x == end) break;
    }
    return kStatusOk;
}

EngineStatus OccluderDetach(OccluderElement* root) {
    if (!root) return kStatusOk;
    if (root->node && root->node->occluder == root) root->node->occluder = nullptr;
    Element* end = OccluderRunEnd(root);
    for (Element* x = root;; x = x->next) {
        x->flags &= ~kOccluderAttached;
        x->node = nullptr;
        x->matrix = nullptr;
        if (x == end) break;
    }
    return kStatusOk;
}

// Takes effect at the next update, which turns the flag into the skipped bit. Disabling an
// alternative just removes its share of the union, while disabling a child without alternatives
// makes its owner outside too.
EngineStatus OccluderEnable(OccluderElement* element, int32_t enabled) {
    if (enabled) {
        element->flags &= ~kOccluderDisabled;
    } else {
        element->flags |= kOccluderDisabled;
    }
    return kStatusOk;
}

// A width of 4 gives a scale of 0.25, so a point 2 units outside the plane reads 0.5.
EngineStatus OccluderSetSoftWidth(OccluderElement* root, float width) {
    ForEach(root, [&](Element* x) {
        x->flags |= kOccluderSoft;
        x->softScale = width != 0.0f ? 1.0f / width : 0.0f;
    });
    return kStatusOk;
}

EngineStatus OccluderSoftOn(OccluderElement* root) {
    ForEach(root, [](Element* x) {
        if (x->softScale > 0.0f) x->flags |= kOccluderSoft;
    });
    return kStatusOk;
}

// softScale is kept, which is what lets OccluderSoftOn restore the earlier width.
EngineStatus OccluderSoftOff(OccluderElement* root) {
    ForEach(root, [](Element* x) { x->flags &= ~kOccluderSoft; });
    return kStatusOk;
}

// Callers must go on with the returned root, since the old one may have been freed. Removing B
// from a group of A and B leaves one member: A takes the group's place and the group is released.
OccluderElement* OccluderRemove(OccluderElement* root, OccluderElement* element) {
    Element* owner = element->owner;
    if (!owner) return nullptr;
    if (element->flags & kOccluderAlternative) {
        UnlinkRun(element);
        element->flags &= ~kOccluderAlternative;
    } else {
        RemoveChild(owner, element);
        element->flags &= ~kOccluderChild;
    }
    element->owner = nullptr;
    owner->linkedCount -= 1;
    // A group left with a single member gives way to it; an element with a
    // plane of its own keeps it.
    if (owner->linkedCount != 1 || (owner->flags & kOccluderGeometry)) return root;
    // Must be found before any relinking, because the end of the run is worked out from the
    // owner's present links.
    Element* after = OccluderRunEnd(owner)->next;
    Element* member = nullptr;
    if (owner->next && owner->next->owner == owner) {
        member = owner->next;
    } else if (owner->childCount > 0) {
        member = owner->children[0];
        // The member moves up and must no longer be counted as a child of the element about to be
        // freed.
        owner->childCount = 0;
    }
    if (!member) return root;
    Element* memberEnd = OccluderRunEnd(member);
    memberEnd->next = after;
    if (after) after->back = &memberEnd->next;
    member->back = owner->back;
    if (owner->back) *owner->back = member;
    Element* above = owner->owner;
    if (owner->flags & kOccluderChild)
        for (int32_t i = 0; i < above->childCount; ++i)
            if (above->children[i] == owner) above->children[i] = member;
    member->owner = above;
    // The member takes over the owner's role, child or alternative, because a later OccluderRemove
    // uses these bits to decide how to unlink it.
    member->flags = (member->flags & ~(kOccluderChild | kOccluderAlternative)) |
                    (owner->flags & (kOccluderChild | kOccluderAlternative));
    if (owner->node && owner->node->occluder == owner) owner->node->occluder = member;
    Element* result = root == owner ? member : root;
    FreeElement(owner);
    return result;
}

EngineStatus OccluderDestroy(OccluderElement* root) {
    if (!root) return kStatusOk;
    DestroyChain(root);
    return kStatusOk;
}

// Only the chain is repaired here. The owner's child array and linkedCount are not updated, so an
// element that has an owner should go through OccluderRemove first.
EngineStatus OccluderDestroyElement(OccluderElement* element) {
    if (!element) return kStatusOk;
    if (element->back) *element->back = element->next;
    if (element->next) element->next->back = element->back;
    element->next = nullptr;
    element->back = nullptr;
    DestroyOne(element);
    return kStatusOk;
}

// Shifts world-space elements in x and y so that they follow the repeating terrain around the eye.
// Attached elements are passed over along with their children, since their position comes from the
// node.
EngineStatus OccluderWrap(OccluderElement* root, const double* eye, const float* view, const float* periods) {
    for (Element* x = root; x; x = x->next) {
        if (x->flags & kOccluderAttached) continue;
        if (x->flags & kOccluderGeometry) {
            for (int axis = 0; axis < 2; ++axis) {
                double moved = TerrainWrapValue(x->centre[axis], eye[axis], view, axis, x->radius, periods[axis]);
                double shift = moved - x->centre[axis];
                x->centre[axis] += shift;
                x->p1[axis] += shift;
                x->p2[axis] += shift;
            }
            // The distance is rebuilt from the moved centre, which must therefore lie on the
            // reference plane.
            const float* r = x->reference;
            x->reference[3] = float(r[0] * x->centre[0] + r[1] * x->centre[1] + r[2] * x->centre[2]);
        }
        for (int32_t i = 0; i < x->childCount; ++i) OccluderWrap(x->children[i], eye, view, periods);
    }
    return kStatusOk;
}

// Passing the returned index on as the next tree's first index lets several trees share a result
// set without their slots overlapping.
int32_t OccluderUpdate(OccluderElement* root, const double* eye, int32_t firstIndex) {
    return Update(root, eye, firstIndex, nullptr);
}

uint32_t OccluderClassifyNode(OccluderElement* root, SceneNode* node) {
    if (!root || !node) return kOccludeOutside;
    return ClassifyNode(root, node);
}

uint32_t OccluderClassifyPage(OccluderElement* root, TerrainScene* scene, TerrainPage* page) {
    if (!root || !page) return kOccludeOutside;
    float lowest = scene->currentLowest, highest = scene->currentHighest;
    TerrainPageHeightBounds(page, &lowest, &highest);
    const float* o = page->viewOrigin;
    const float box[2][3] = {{o[0], o[1], o[2] + lowest}, {o[0] + scene->pageSize, o[1] + scene->pageSize, o[2] + highest}};
    return ClassifyBox(root, box, page->resultSet);
}

uint32_t OccluderClassifyRow(OccluderElement* root, TerrainScene* scene, const TerrainRow* row) {
    if (!root || !row) return kOccludeOutside;
    // The row is one long box: its full span along one axis and a single cell across the other.
    int along = row->major ? 0 : 1, across = 1 - along;
    float top = scene->currentHighest, bottom = scene->currentLowest;
    // Written as a negated comparison so that a NaN as well as an inverted range falls back to the
    // scene's fixed heights.
    if (!(top >= bottom)) top = scene->heightTop, bottom = scene->heightBottom;
    // With 65 samples and level 3 there are 64 >> 3 = 8 cells to a page. The lower limit of 1
    // avoids dividing by zero at coarse levels.
    float cell = scene->pageSize / float(std::max((scene->samples - 1) >> row->level, 1));
    int32_t direction = across == 0 ? row->directionX : row->directionY;
    float box[2][3];
    box[0][along] = row->origin[along];
    box[1][along] = along == 0 ? row->spanEndX : row->spanEndY;
    box[0][across] = row->origin[across];
    // The box may run towards lower or higher values depending on the direction; BoxCode accepts
    // both orders.
    box[1][across] = row->origin[across] - cell * float(direction);
    // The row's origin height is the ground plane relative to the eye.
    box[0][2] = bottom + row->origin[2];
    box[1][2] = top + row->origin[2];
    return ClassifyBox(root, box, nullptr);
}

// The page set must come from the same OccluderUpdate numbering as the tree, because codes are
// looked up by element index.
uint32_t OccluderClassifyFan(OccluderElement* root, const ClassResultSet* pageSet, TerrainCellFan* fan) {
    if (!root || !fan) return kOccludeOutside;
    return ClassifyFan(root, pageSet, fan);
}
