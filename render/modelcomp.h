// The renderers of airfield components and bridges: runways, roadways,
// parking ramps and four kinds of bridge. First forms: the range test
// only; the pieces of list 61001 are not laid out yet.
#pragma once

#include "render/modelfx.h"

class ComponentRenderer : public EmptyObjectRenderer {
public:
    using EmptyObjectRenderer::EmptyObjectRenderer;
};

class RunwayRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
class RoadwayRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
class ParkingRampRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
class StoneBridgeRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
class GirderBridgeRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
class HighwayBridgeRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
class CausewayBridgeRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
};
