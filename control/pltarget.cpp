// The player's target list and target choice.
#include <algorithm>
#include <cmath>

#include "control/playerctl.h"
#include "shell/matrix.h"
#include "world/wobject.h"

float PlayerControl::AutoShootScore(float distance, float aspect) {
    return 3218600.0f / std::max(distance, 1.0f) + (aspect * 100.0f + 100.0f) / 2.0f;
}

float PlayerControl::AspectScore(const WorldObject* object) const {
    if (!owner_ || !object) return 0.0f;
    Mat3x3 m;
    owner_->GetOrientation(m);
    const Vectort<float> nose = Vectort<float>{m.Row(0).x, m.Row(0).y, 0.0f}.Normalized();
    const Vectort<float> to = object->Position().ToFloat() - owner_->Position().ToFloat();
    return nose.Dot(Vectort<float>{to.x, to.y, 0.0f}.Normalized());
}

void PlayerControl::ClearTargets() {
    targetList_.clear();
    targetsKept_ = 0;
    targetIndex_ = -1;
    targetPosition_ = 0;
    currentTarget_.Clear();
}

void PlayerControl::SetTargetList(WorldObject* const* objects, int count) {
    ClearTargets();
    for (int i = 0; i < count; ++i) {
        targetList_.emplace_back();
        targetList_.back().Set(objects[i]);
    }
    targetsKept_ = count;
    if (count > 0) {
        targetIndex_ = 0;
        targetPosition_ = 1;
        SetCurrentTarget(objects[0]);
    }
}

void PlayerControl::SetCurrentTarget(WorldObject* object) { currentTarget_.Set(object); }

int PlayerControl::TargetSelect(int direction) {
    const int count = TargetListCount();
    if (count == 0) return 0;
    if (direction == -1) {
        --targetIndex_;
        --targetPosition_;
        if (targetIndex_ < 0) {
            targetIndex_ = static_cast<int16_t>(count - 1);
            targetPosition_ = count;
        }
    } else if (direction == 1) {
        ++targetIndex_;
        ++targetPosition_;
        if (targetIndex_ >= count) {
            targetIndex_ = 0;
            targetPosition_ = 1;
        }
    }
    if (targetIndex_ >= 0 && targetIndex_ < count) SetCurrentTarget(targetList_[targetIndex_].Get());
    return 0;
}

int PlayerControl::TargetDel(int) {
    const int count = TargetListCount();
    if (count == 0) return 0;
    if (targetIndex_ >= 0 && targetIndex_ < count) targetList_.erase(targetList_.begin() + targetIndex_);
    if (targetsKept_ > 0) --targetsKept_;
    if (!targetList_.empty()) {
        targetIndex_ = 0;
        targetPosition_ = 1;
        SetCurrentTarget(targetList_.front().Get());
    } else {
        targetIndex_ = -1;
        targetPosition_ = 0;
        currentTarget_.Clear();
    }
    return 0;
}
