/*
 * Attaches a geometry model to a node and keeps the values derived from it in step. Except for the
 * corner update, each entry point first goes through GeometryData, which checks the node kind and
 * yields its geometry data. Binding and scaling share one radius and reach computation, and
 * scaling then asks for new bounds.
 */
#include "engine/nodemodel.h"

#include <cmath>

#include "engine/alloc.h"
#include "engine/matrix.h"
#include "engine/model.h"
#include "engine/node.h"

namespace {

// A group gets its own status so that callers can choose the answer: NodeSetModel turns it into
// kStatusWrongNodeKind, the others pass it on. data is written only on success.
EngineStatus GeometryData(const SceneNode* node, GeometryNodeData** data) {
    if (node->type == kNodeGroup) return kStatusUnsupported;
    if (node->type != kNodeGeometry && node->type != kNodeGeometryFree) return kStatusWrongNodeKind;
    if (!node->typeData) return kStatusNoPartTable;
    *data = static_cast<GeometryNodeData*>(node->typeData);
    return kStatusOk;
}

// Radius and reach from the model sphere, the pivot offset counted twice.
void ReachFromModel(SceneNode* node, const GeometryModel* model) {
    // With a model reach of 2, a centre at the origin and a pivot offset of (0, 3, 4), radius
    // stays 2 while reach becomes 2 + |(0, 6, 8)| = 12.
    node->radius = node->reach = model->reach;
    float o[3] = {0, 0, 0};
    if (node->state & kNodePivotOffset)
        for (int i = 0; i < 3; ++i) o[i] = node->pivotOffset[i];
    float c[3] = {model->centre.x + 2 * o[0], model->centre.y + 2 * o[1], model->centre.z + 2 * o[2]};
    node->reach += std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

}  // namespace

EngineStatus NodeSetModel(SceneNode* node, GeometryModel* model) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryData(node, &data)) return status == kStatusUnsupported ? kStatusWrongNodeKind : status;
    if (model) ReachFromModel(node, model);
    // These buffers belong to the old binding. A null model just unbinds and leaves radius and
    // reach as they were.
    EngineFree(data->partWork[0]);
    EngineFree(data->partWork[1]);
    EngineFree(data->hardpoints);
    EngineFree(data->partMatrices);
    data->partWork[0] = data->partWork[1] = nullptr;
    data->hardpoints = nullptr;
    data->partMatrices = nullptr;
    data->partCount = 0;
    data->hardpointCount = 0;
    data->workWord = 0;
    data->model = model;
    uint32_t parts = model && model->subObjectCount > 0 ? uint32_t(model->subObjectCount) : 0;
    if (parts) {
        // One matrix more than there are parts, hence the loop up to and including parts. When the
        // allocation fails the model stays bound with partCount 0.
        auto* matrices = static_cast<Matrix44*>(EngineMalloc((size_t(parts) + 1) * sizeof(Matrix44)));
        if (!matrices) return kStatusNoMemory;
        for (uint32_t i = 0; i <= parts; ++i) Matrix44Identity(&matrices[i]);
        data->partMatrices = matrices;
        data->partCount = parts;
    }
    return kStatusOk;
}

EngineStatus NodeScaleGeometry(SceneNode* node, float factor) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryData(node, &data)) return status;
    if (!data->model) return kStatusOk;
    GeometryScale(data->model, factor);
    ReachFromModel(node, data->model);
    return NodeUpdateBounds(node);
}

EngineStatus NodeScaleGeometryAxis(SceneNode* node, int32_t axis, float factor) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryData(node, &data)) return status;
    if (!data->model) return kStatusOk;
    if (EngineStatus status = GeometryScaleAxis(data->model, axis, factor)) return status;
    ReachFromModel(node, data->model);
    return NodeUpdateBounds(node);
}

EngineStatus NodeGetModelCentre(const SceneNode* node, float* centre) {
    GeometryNodeData* data = nullptr;
    if (EngineStatus status = GeometryData(node, &data)) return status;
    ModelVec3 c = data->model ? data->model->centre : ModelVec3{0, 0, 0};
    centre[0] = c.x + float(node->position[0]);
    centre[1] = c.y + float(node->position[1]);
    centre[2] = c.z + float(node->position[2]);
    return kStatusOk;
}

void NodeUpdateModelCorners(SceneNode* node) {
    auto* data = static_cast<GeometryNodeData*>(node->typeData);
    if (!data || !data->model) return;
    double p[3] = {node->position[0], node->position[1], node->position[2]};
    NodeApplyOffset(node, p);
    const GeometryModel& model = *data->model;
    for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k pick max over min for x, y and z: k = 5 gives max x, min y, max z.
        float c[3] = {k & 1 ? model.boxMax.x : model.boxMin.x, k & 2 ? model.boxMax.y : model.boxMin.y,
                      k & 4 ? model.boxMax.z : model.boxMin.z};
        for (int i = 0; i < 3; ++i)
            data->corners[k][i] = c[0] * node->matrix(0, i) + c[1] * node->matrix(1, i) + c[2] * node->matrix(2, i) + float(p[i]);
    }
    node->state &= ~kNodeBoxCurrent;
}
