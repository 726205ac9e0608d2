// Binding a geometry model to a geometry node, and what the node derives
// from it: reach, part matrices, the corners of the model box.
#pragma once

#include "engine/status.h"

struct GeometryModel;
struct SceneNode;

// Binds the model (not owned); kStatusNoMemory when the part matrices
// cannot be made.
EngineStatus NodeSetModel(SceneNode* node, GeometryModel* model);
// Scale the bound model in place, then radius, reach and corners.
EngineStatus NodeScaleGeometry(SceneNode* node, float factor);
EngineStatus NodeScaleGeometryAxis(SceneNode* node, int32_t axis, float factor);
// The model's sphere centre (model axes) plus the node position.
EngineStatus NodeGetModelCentre(const SceneNode* node, float* centre);
// The eight world corners of the model box; clears the box-current state.
void NodeUpdateModelCorners(SceneNode* node);
