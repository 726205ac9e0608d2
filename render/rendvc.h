// The virtual cockpit renderer (kind 4). First form: no cockpit model yet;
// it keeps whether the view shows it.
#pragma once

#include "render/rendbase.h"

class VirtualCockpitRenderer : public EmptyRenderer {
public:
    using EmptyRenderer::EmptyRenderer;
    virtual void SetShown(bool shown) { shown_ = shown; }
    bool Shown() const { return shown_; }

private:
    bool shown_ = false;
};
