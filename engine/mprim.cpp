// The primitives of a model's current sub-object: polygons with their
// back-face test and shared clip vertices, point sets and line sets.
#include <algorithm>

#include "engine/clipper.h"
#include "engine/material.h"
#include "engine/mdraw.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/tscene.h"

namespace {

// Draws triangles, points and lines from the vertex tables a node's current sub-object was
// transformed into. The three draw methods follow one path: find the material, fetch the tables
// with Current, check indices, fill clip vertices allocated from the context, and pass them to a
// context slot or the clipper. Transformation must come first, and the top of the matrix stack
// must belong to the current sub-object, since clipping rebuilds camera-relative positions from
// it. Triangles share clip vertices through a link and key kept in the transformed vertex; points
// and lines take new ones.
GeometryNodeData* Data(SceneNode* node) { return static_cast<GeometryNodeData*>(node->typeData); }

// A null vertices pointer means there is nothing to draw, even if object is set. Lights may be
// absent on their own.
struct Tables {
    ModelSubObject* object = nullptr;
    TransformedVertex* vertices = nullptr;
    const float* lights = nullptr;
};

// The current sub-object's vertex and light tables, or none before it was
// transformed.
Tables Current(SceneNode* node) {
    Tables t;
    GeometryNodeData* data = Data(node);
    t.object = data->currentObject;
    if (!t.object || !data->partWork[0]) return t;
    int32_t index = t.object->index;
    // The tables have one slot beyond the parts, and an index outside the range falls back to it:
    // with partCount 3, both -1 and 7 select slot 3.
    if (index < 0 || index > int32_t(data->partCount)) index = int32_t(data->partCount);
    t.vertices = static_cast<TransformedVertex**>(data->partWork[0])[index];
    if (data->partWork[1]) t.lights = static_cast<float**>(data->partWork[1])[index];
    return t;
}

// Resets the whole record before copying, so light, texture coordinates and camera-relative
// position must be filled in afterwards.
void CopyProjected(const TransformedVertex& t, ClipVertex* v) {
    *v = ClipVertex{};
    v->flags = t.flags;
    v->screenX = t.screenX;
    v->screenY = t.screenY;
    v->depth = t.depth;
    v->rhw = t.rhw;
    v->fog = t.fog;
}

// The camera-relative position of a model point: the top of the stack.
void CameraRelative(const RenderContext* context, const ModelVec3& p, ClipVertex* v) {
    // Points are row vectors, with the translation in elements 12 to 14. With no rotation and a
    // translation of (0, 0, 5), the point (1, 2, 3) gives (1, 2, 8).
    const Matrix44& m = context->matrixStack[context->matrixDepth];
    v->x = m.m[12] + p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8];
    v->y = m.m[13] + p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9];
    v->z = m.m[14] + p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10];
}

bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

Material* NodeMaterial(const TerrainScene* scene, SceneNode* node, int32_t index) {
    const GeometryNodeData* data = Data(node);
    // A node's own table takes precedence over the scene's. The count below is chosen by the same
    // test and must stay paired with it, or an index would be checked against the wrong table.
    Material** table = data->materials ? data->materials : scene ? scene->materials : nullptr;
    int32_t count = data->materials ? data->materialCount : scene ? scene->materialCount : 0;
    // An index beyond the table draws nothing.
    if (!table || index < 0 || index >= count) return nullptr;
    return table[index];
}

EngineStatus ModelDrawPolygon(RenderContext* context, TerrainScene* scene, SceneNode* node,
                              const ModelPolygon* polygon) {
    // Counted before any rejection, so the counter includes polygons that end up not drawn.
    ++context->polygonCounter;
    Material* material = NodeMaterial(scene, node, polygon->material);
    if (MaterialDrawsNothing(material)) return kStatusOk;
    Tables tables = Current(node);
    if (!tables.vertices) return kStatusOk;
    const ModelSubObject* object = tables.object;
    for (int k = 0; k < 3; ++k)
        if (!InRange(polygon->position[k], object->positionCount)) return kStatusOk;
    TransformedVertex* t[3] = {&tables.vertices[polygon->position[0]], &tables.vertices[polygon->position[1]],
                               &tables.vertices[polygon->position[2]]};
    uint32_t orAll = t[0]->flags | t[1]->flags | t[2]->flags;
    // The back-face test needs the projected positions of all corners, so it is skipped when one
    // carries kOutNear. Corners (0,0), (10,0), (0,10) give a = 100 and b = 0 and are dropped;
    // swapping the last two gives 0 and 100, which is drawn. Zero area gives a = b and is dropped
    // too.
    if (!(orAll & kOutNear)) {
        float a = (t[1]->screenX - t[0]->screenX) * (t[2]->screenY - t[0]->screenY);
        float b = (t[2]->screenX - t[0]->screenX) * (t[1]->screenY - t[0]->screenY);
        if (a >= b) return kStatusOk;
    }
    const ModelTexCoord* texCoords = object->texCoords.get();
    ClipVertex* c[3];
    uint32_t andAll = kOutViewPlanes;
    for (int k = 0; k < 3; ++k) {
        int32_t normal = polygon->normal[k], texture = polygon->texCoord[k];
        // Light depends on the normal and u, v on the texture coordinate, so a clip vertex can be
        // shared only when both match. Normal 5 with texture 3 gives 0x80030005; the top bit keeps
        // the key from being zero even for indices 0 and 0.
        uint32_t key = (uint32_t(normal) & 0xFFFF) | (uint32_t(texture) & 0x7FFF) << 16 | 0x80000000u;
        if (t[k]->clip && t[k]->key == key) {
            c[k] = t[k]->clip;
        } else {
            // A vertex remembers one clip vertex, so a different normal or texture index replaces
            // the remembered one. A failed allocation ends the call before the link is updated.
            if (EngineStatus status = RenderContextAllocClipVertex(context, &c[k])) return status;
            CopyProjected(*t[k], c[k]);
            if (texCoords && InRange(texture, object->texCoordCount)) {
                c[k]->u = texCoords[texture].u;
                c[k]->v = texCoords[texture].v;
            }
            c[k]->light = tables.lights && InRange(normal, object->normalCount) ? tables.lights[normal] : 0.0f;
            t[k]->key = key;
            t[k]->clip = c[k];
        }
        andAll &= c[k]->flags;
        orAll |= c[k]->flags;
    }
    if (node->state & kNodeLit)
        for (ClipVertex* v : c) v->flags |= kClipLit;
    // A bit survives in andAll only if all three corners have it, meaning the triangle lies wholly
    // beyond one view plane and cannot be seen.
    if (andAll & kOutViewPlanes) return kStatusOk;
    // Triangles fully inside skip the clipper, unless the node asks for ground clipping, which
    // needs camera-relative positions even then.
    if (!(orAll & kOutViewPlanes) && !(node->state & kNodeGroundClip))
        return context->slots.triangle(context, scene, material, c);
    const ModelVec3* positions = object->positions.get();
    for (int k = 0; k < 3; ++k) CameraRelative(context, positions[polygon->position[k]], c[k]);
    return ClipPolygonAndDraw(context, scene, node, material, c);
}

EngineStatus ModelDrawPoints(RenderContext* context, TerrainScene* scene, SceneNode* node, const PointSet* set) {
    // The point slot is optional, and its absence is reported before any other work.
    if (!context->slots.point) return kStatusUnsupported;
    Material* material = NodeMaterial(scene, node, set->material);
    if (MaterialDrawsNothing(material)) return kStatusOk;
    Tables tables = Current(node);
    if (!tables.vertices) return kStatusOk;
    const ModelSubObject* object = tables.object;
    const int32_t* positions = set->positions.get();
    const int32_t* lights = set->lights.get();
    const int32_t* texIndices = set->texCoords.get();
    const ModelTexCoord* texCoords = object->texCoords.get();
    for (int32_t i = 0; i < set->pointCount; ++i) {
        if (!InRange(positions[i], object->positionCount)) continue;
        const TransformedVertex& t = tables.vertices[positions[i]];
        // A point has no extent to clip, so one outside a view plane is simply left out.
        if (t.flags & kOutViewPlanes) continue;
        ClipVertex* v = nullptr;
        if (EngineStatus status = RenderContextAllocClipVertex(context, &v)) return status;
        CopyProjected(t, v);
        // Full light is the default when the set has no light indices, the sub-object has no light
        // table or the index is out of range. Light indices refer to normals, hence the check
        // against normalCount.
        v->light = 1.0f;
        if (lights && tables.lights && InRange(lights[i], object->normalCount)) v->light = tables.lights[lights[i]];
        if (texIndices && texCoords && InRange(texIndices[i], object->texCoordCount)) {
            v->u = texCoords[texIndices[i]].u;
            v->v = texCoords[texIndices[i]].v;
        }
        if (EngineStatus status = context->slots.point(context, scene, material, &v)) return status;
    }
    return kStatusOk;
}

// Both ends get new clip vertices at full light, without normals or texture coordinates. A line
// with an index out of range is skipped and the rest go on, while a failing allocation or draw
// ends the loop with its status.
EngineStatus ModelDrawLines(RenderContext* context, TerrainScene* scene, SceneNode* node, const LineSet* set) {
    Material* material = NodeMaterial(scene, node, set->material);
    if (MaterialDrawsNothing(material)) return kStatusOk;
    Tables tables = Current(node);
    if (!tables.vertices) return kStatusOk;
    const ModelSubObject* object = tables.object;
    const int32_t* lines = set->lines.get();
    const ModelVec3* positions = object->positions.get();
    for (int32_t i = 0; i < set->lineCount; ++i) {
        const int32_t ends[2] = {lines[2 * i], lines[2 * i + 1]};
        if (!InRange(ends[0], object->positionCount) || !InRange(ends[1], object->positionCount)) continue;
        ClipVertex* v[2];
        uint32_t any = 0;
        for (int k = 0; k < 2; ++k) {
            if (EngineStatus status = RenderContextAllocClipVertex(context, &v[k])) return status;
            CopyProjected(tables.vertices[ends[k]], v[k]);
            v[k]->light = 1.0f;
            any |= v[k]->flags;
        }
        EngineStatus status = kStatusOk;
        // One end outside is enough to need clipping, and both ends then get camera-relative
        // positions, because the cut lies between them.
        if (any & kOutViewPlanes) {
            for (int k = 0; k < 2; ++k) CameraRelative(context, positions[ends[k]], v[k]);
            status = context->slots.clippedLine(context, scene, material, v, 0);
        } else {
            status = context->slots.line(context, scene, material, v);
        }
        if (status) return status;
    }
    return kStatusOk;
}
