// The screen-effect renderers: G-LOC (kind 7) and the sun (kind 8). First
// forms: nothing to draw yet in any slot.
#pragma once

#include "render/rendbase.h"

class GLocRenderer final : public EmptyRenderer {
public:
    using EmptyRenderer::EmptyRenderer;
};

class SunRenderer final : public EmptyRenderer {
public:
    using EmptyRenderer::EmptyRenderer;
};
