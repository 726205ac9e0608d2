/*
 * Decides when a world object holds scene nodes, from its visibility mode and the squared distance
 * to the camera. CheckRange and SetVisibilityMode both end in SetShown, which alone calls the
 * derived class's CreateInstance and ReleaseInstance here, and only when shown_ changes.
 */
#include "render/renderobj.h"

#include <cmath>

#include "render/rendman.h"
#include "shell/propmgr.h"
#include "world/wobject.h"

void RenderObject::CameraPosition(int32_t out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = g_RenderManager ? int32_t(std::lround(g_RenderManager->position[i] * 256.0)) : 0;
}

bool RenderObject::CheckRange() {
    if (mode_ == kAlwaysShown) return true;
    if (mode_ == kNeverShown || !owner_) return false;
    int32_t camera[3];
    CameraPosition(camera);
    const WOPosition& p = owner_->Position();
    const int32_t raw[3] = {p.x.Raw(), p.y.Raw(), p.z.Raw()};
    float d = 0;
    for (int i = 0; i < 3; ++i) {
        // Subtracted in 64 bits, as two 32-bit raw values can lie further apart than an int32_t
        // holds; 1/256 makes units of 24.8.
        const float delta = float(int64_t(camera[i]) - raw[i]) * (1.0f / 256.0f);
        d += delta * delta;
    }
    if (shown_) {
        // An instance appears under 8046 units but goes only beyond about 8061.5, so it does not
        // flicker at the edge.
        if (d > kRangeSquared + kRangeMargin) {
            SetShown(false);
            return false;
        }
        return true;
    }
    if (d < kRangeSquared) {
        SetShown(true);
        return true;
    }
    return false;
}

void RenderObject::SetVisibilityMode(uint8_t mode, bool apply) {
    if (!apply) {
        mode_ = mode;
        return;
    }
    switch (mode) {
    case kAlwaysShown:
        // SetShown ignores calls in the other modes, so the mode is borrowed for the call and the
        // fixed one set after it.
        mode_ = kShownByRange;
        SetShown(true);
        mode_ = kAlwaysShown;
        break;
    case kNeverShown:
        mode_ = kShownByRange;
        SetShown(false);
        mode_ = kNeverShown;
        break;
    default:
        mode_ = kShownByRange;
        CheckRange();
        break;
    }
}

void RenderObject::SetShown(bool shown) {
    if (mode_ != kShownByRange || Shown() == shown) return;
    shown_ = shown ? 1 : 0;
    if (shown) CreateInstance();
    else ReleaseInstance();
}

int RenderObject::ModelIdsOf(uint16_t type, int* fallbackOut) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* p = properties ? properties->Get(type) : nullptr;
    if (fallbackOut) *fallbackOut = p ? p->fallbackModelId : 0;
    return p ? p->modelId : 0;
}
