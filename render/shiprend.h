// The renderers of ships and of the aircraft carrier. First forms: each
// draws its model as ModelRenderer does, by day with its shadow; the wake,
// the carrier's parts, stores and deck landing aid are not built yet.
#pragma once

#include "render/modelhard.h"

class ShipRenderer : public ModelRenderer {
public:
    using ModelRenderer::ModelRenderer;
    ~ShipRenderer() override { Hide(); }
};

class CarrierRenderer : public HierarchicalRenderer {
public:
    using HierarchicalRenderer::HierarchicalRenderer;
    ~CarrierRenderer() override { Hide(); }
    // Called by the carrier's traffic control; the deck animations stay at
    // rest.
    void StartDeckAnimation(int slot) { (void)slot; }
    void StopDeckAnimation(int slot) { (void)slot; }

protected:
    // The deck-animation slots never start, so every part rests at 0; the
    // carrier's part names keep their first bytes.
    float PartAngle(const ModelPart&, bool* enable, float*) override {
        *enable = true;
        return 0.0f;
    }
    const PartCode* PartNames(int* count) const override {
        *count = 0;
        return nullptr;
    }
};
