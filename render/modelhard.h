// The renderers of models with stores and moving parts: HardpointRenderer,
// the articulated HierarchicalRenderer, and its player-aircraft and
// propeller forms. First forms: each draws its model as ModelRenderer
// does; stores on hardpoints and part transforms are not built yet.
#pragma once

#include "render/modelrend.h"

class HardpointRenderer : public ModelRenderer {
public:
    using ModelRenderer::ModelRenderer;
    ~HardpointRenderer() override { Hide(); }
    // The transforms of the model's parts; none for plain stores.
    virtual void ApplyPartTransforms() {}
};

class HierarchicalRenderer : public HardpointRenderer {
public:
    using HardpointRenderer::HardpointRenderer;
    ~HierarchicalRenderer() override { Hide(); }
};

class VexRenderer : public HierarchicalRenderer {
public:
    using HierarchicalRenderer::HierarchicalRenderer;
    ~VexRenderer() override { Hide(); }
};

class PropRenderer : public HierarchicalRenderer {
public:
    using HierarchicalRenderer::HierarchicalRenderer;
    ~PropRenderer() override { Hide(); }
};
