#include "control/ballistic.h"

#include <cmath>

#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/factory.h"

namespace {

constexpr float kGravity = 9.8f;  // m/s^2

Vectort<float> Cross(const Vectort<float>& a, const Vectort<float>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The point is moved up onto the terrain when it is at or below it.
bool OntoTerrain(WOPosition& point) {
    Fint ground;
    if (!AtOrBelowTerrain(point, ground)) return false;
    point.z = ground;
    return true;
}

}  // namespace

BallisticControl::BallisticControl(WorldObject* owner, WOInit* init)
    : owner_(owner), expiry_(GameClock::GameTime() + kDebrisLife) {
    (void)init;
}

void BallisticControl::Move() {
    if (!landed_) {
        const float dt = GameClock::GameDeltaSeconds();
        WOPosition point = owner_->Position() + (velocity_ * dt).ToFint();
        if (intactWreck_) FaceAlongPath();
        velocity_.z -= kGravity * dt;
        if (OntoTerrain(point)) {
            owner_->Position() = point;
            Land();
        } else {
            owner_->Position() = point;
        }
    }
    if (!intactWreck_ && GameClock::GameTime() > expiry_ && g_WOD) g_WOD->QueueDelete(owner_);
}

// Forward along the velocity; the old up row keeps the wreck from rolling.
void BallisticControl::FaceAlongPath() {
    if (velocity_.Length() <= 0.0f) return;
    Mat3x3 matrix;
    owner_->GetOrientation(matrix);
    const Vectort<float> forward = velocity_.Normalized();
    Vectort<float> side = Cross(forward, matrix.Row(2));
    if (side.Length() <= 0.0f) return;  // straight up or down: keep the old frame
    side = side.Normalized();
    matrix.SetRows(forward, side, Cross(side, forward));
    owner_->SetOrientation(matrix);
}

void BallisticControl::Land() {
    // The controller keeps its own landed state: the flag bit it also sets
    // is the type's radar bit on every other object.
    landed_ = 1;
    owner_->Flags().SetState(WOFlags::kHasRadar, true);
    const uint8_t state = owner_->GetDamageState();
    if (state == kDamageHeavy || state == kDamageLight) owner_->SetDamageState(kDamageSound);
    if (!intactWreck_) return;
    Mat3x3 level;
    level.PreRotateX(3.14159265358979323846);
    owner_->SetOrientation(level);
    if (g_ObjectManager) g_ObjectManager->Kill(owner_, nullptr, nullptr, true);
    owner_->Kill(nullptr, nullptr);
}

extern "C" ControlObject* Create_BallisticControl(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                  WOInit* init) {
    (void)type;
    return controldetail::Make<BallisticControl>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_BallisticControl);
