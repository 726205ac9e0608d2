// Wake strips.
#include "engine/wake.h"

#include <cmath>

#include "engine/alloc.h"
#include "engine/clipvert.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/sceneseam.h"

namespace {

// Keeps a wake as a scene node whose triangle list is rebuilt from rows of three points.
// WakeNodeCreate allocates a pointer array of fixed capacity once, and WakeNodeBuild refills it,
// taking the vertices themselves from the render context. The node owns the array, the list record
// and the result set, which WakeNodeDestroy releases; the material is only referred to.
TriangleListData* ListOf(SceneNode* node) { return static_cast<TriangleListData*>(node->typeData); }

// Also takes a node that creation left half built, hence the test of the list. The array goes
// before the record that holds its pointer.
void FreeNode(SceneNode* node) {
    if (auto* list = ListOf(node)) EngineFree(list->triangles);
    EngineFree(node->typeData);
    ResultSetFree(node->resultSet);
    EngineFree(node);
}

}  // namespace

EngineStatus WakeNodeCreate(SceneNode** out, Material* material) {
    *out = nullptr;
    auto* node = EngineNewRecord<SceneNode>();
    if (!node) return kStatusNoMemory;
    node->type = kNodeGeometryFree;
    node->options = kWakeNodeOptions;
    node->drawPriority = 1.0f;
    node->lodFactor = 1.0f;
    node->fade = 1.0f;
    Matrix44Identity(&node->matrix);
    auto* list = EngineNewRecord<TriangleListData>();
    node->typeData = list;
    // Three pointers a triangle. WakeNodeBuild adds four triangles a row without checking, so
    // kWakeMaxTriangles has to be at least four times kWakeMaxRows.
    if (list) list->triangles = static_cast<ClipVertex**>(EngineMallocZeroed(3 * kWakeMaxTriangles, sizeof(ClipVertex*)));
    // The result set is created only once both allocations have succeeded.
    if (!list || !list->triangles || ResultSetCreate(&node->resultSet) != kStatusOk) {
        FreeNode(node);
        return kStatusNoMemory;
    }
    list->material = material;
    *out = node;
    return kStatusOk;
}

EngineStatus WakeNodeDestroy(SceneNode** holder) {
    if (!holder || !*holder) return kStatusNoMemory;
    FreeNode(*holder);
    *holder = nullptr;
    return kStatusOk;
}

// Widens the box in world coordinates and writes the vertex relative to origin. The box must
// already hold a real point, because a point moves at most one side of each axis.
void WakeVertexSet(ClipVertex* vertex, const WakePoint& point, float* box, const double* origin) {
    auto x = float(point.x), y = float(point.y);
    const float at[2] = {x, y};
    for (int axis = 0; axis < 2; ++axis) {
        if (at[axis] < box[axis]) {
            box[axis] = at[axis];
        } else if (at[axis] > box[3 + axis]) {
            box[3 + axis] = at[axis];
        }
    }
    *vertex = ClipVertex{};
    vertex->x = float(double(x) - origin[0]);
    vertex->y = float(double(y) - origin[1]);
    // Wakes lie at world height 0.
    vertex->z = float(-origin[2]);
    // A stored u of 128 becomes 0.5.
    vertex->u = float(point.u) / 256.0f;
    vertex->v = 0.0f;
    vertex->alpha = point.alpha;
    vertex->blue = vertex->green = vertex->red = 255;
    vertex->light = 1.0f;
    vertex->fog = 1.0f;
    vertex->flags = kClipUnprojected;
}

EngineStatus WakeNodeBuild(RenderContext* context, SceneNode* node, const SceneNode* camera, const WakeRow* head,
                           const WakeRow* rows) {
    TriangleListData* list = ListOf(node);
    // Cleared first, so a missing head leaves an empty list rather than the previous wake.
    list->count = 0;
    if (!head) return kStatusOk;
    float* box = node->worldBox;
    // Seeds the box with the head's middle point, as WakeVertexSet requires.
    box[0] = box[3] = float(head->points[1].x);
    box[1] = box[4] = float(head->points[1].y);
    box[2] = box[5] = 0.0f;
    double origin[3] = {camera->position[0], camera->position[1], camera->position[2]};
    // The pivot offset is turned by the camera's matrix before it is added to the world position.
    if (camera->state & kNodePivotOffset) {
        for (int k = 0; k < 3; ++k)
            origin[k] += double(camera->pivotOffset[0] * camera->matrix(0, k) + camera->pivotOffset[1] * camera->matrix(1, k) +
                                camera->pivotOffset[2] * camera->matrix(2, k));
    }
    ClipVertex* previous[3];
    for (int k = 0; k < 3; ++k) {
        if (EngineStatus status = RenderContextAllocClipVertex(context, &previous[k])) return status;
        WakeVertexSet(previous[k], head->points[k], box, origin);
    }
    int32_t drawn = 0;
    for (const WakeRow* row = rows; row && drawn < kWakeMaxRows; row = row->next, ++drawn) {
        ClipVertex* c[3];
        for (int k = 0; k < 3; ++k) {
            if (EngineStatus status = RenderContextAllocClipVertex(context, &c[k])) return status;
            WakeVertexSet(c[k], row->points[k], box, origin);
        }
        // Four triangles fan around the previous row's middle point and fill the band between the
        // two rows.
        ClipVertex* const triangles[4][3] = {{previous[0], previous[1], c[0]},
                                             {c[0], previous[1], c[1]},
                                             {c[1], previous[1], c[2]},
                                             {c[2], previous[1], previous[2]}};
        for (const auto& t : triangles) {
            ClipVertex** slot = list->triangles + 3 * list->count++;
            slot[0] = t[0], slot[1] = t[1], slot[2] = t[2];
        }
        // Neighbouring rows share vertices: ten rows make 40 triangles from 33 vertices.
        for (int k = 0; k < 3; ++k) previous[k] = c[k];
    }
    const double centre[2] = {(double(box[0]) + box[3]) / 2.0, (double(box[1]) + box[4]) / 2.0};
    node->position[0] = node->savedPosition[0] = centre[0];
    node->position[1] = node->savedPosition[1] = centre[1];
    node->position[2] = node->savedPosition[2] = 0.0;
    // Half the box diagonal: a box of 60 by 80 has a reach of 50.
    node->reach = float(std::hypot(double(box[3]) - centre[0], double(box[4]) - centre[1]));
    for (int k = 0; k < 3; ++k) node->matrix(3, k) = float(node->position[k] - context->cameraPosition[k]);
    return kStatusOk;
}
