/*
 * Moves the owner object around a fixed base position and then ends the death view. The
 * constructor fixes the base and start time and registers the object as g_CurrentSpirit; each Move
 * derives offset and fade from the game time since then, and after kDuration either queues the
 * owner for deletion or passes the end state to the simulator.
 */
#include "control/spirit.h"

#include <algorithm>
#include <cmath>

#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "world/factory.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/woinit.h"

SpiritControl::SpiritControl(WorldObject* owner, WOInit* init)
    : owner_(owner), startTime_(GameClock::GameSeconds()) {
    if (init && init->Position()) base_ = *init->Position();
    else if (owner) base_ = owner->Position();
    // Never below one metre above the terrain.
    const Fint lowest = Fint::FromRaw(TerrainHeight(base_).Raw() + Fint::kOne);
    if (base_.z.Raw() < lowest.Raw()) base_.z = lowest;
    if (g_Simulator) g_Simulator->ChangeTimeFactor(0);
    g_CurrentSpirit = this;
}

SpiritControl::~SpiritControl() {
    // A newer spirit may have taken the reference over.
    if (g_CurrentSpirit == this) g_CurrentSpirit = nullptr;
}

// The angle is t/2 radians, so ten seconds make about 0.8 of a turn: the offset starts at (0, 240,
// 0) and ends at radius 320, 10 up.
Vectort<float> SpiritControl::Offset(float t) {
    const float a = t / 2.0f;
    const float r = (t + 30.0f) * 8.0f;  // 240 m out, widening by 8 m a second
    return {std::sin(a) * r, std::cos(a) * r, t};
}

void SpiritControl::Move() {
    const float t = GameClock::GameSeconds() - startTime_;
    // At 8.5 s this is 1.5 / 3 = 0.5.
    fade_ = std::clamp(t > kFadeStart ? (t - kFadeStart) / (kDuration - kFadeStart) : 0.0f, 0.0f, 1.0f);
    if (t < kDuration) {
        // Set from base_ each time rather than added up, so the frame rate does not alter the
        // path.
        if (owner_) owner_->Position() = base_ + Offset(t).ToFint();
        return;
    }
    if (!g_Simulator) return;
    const int state = g_Simulator->State();
    if (state == Simulator::kRunning) {
        if (g_WOD && owner_) g_WOD->QueueDelete(owner_);
    } else if (state >= Simulator::kPlayerDestroyedFirst && state <= Simulator::kPlayerDestroyedLast) {
        // The way the player died becomes the flight's end state 3-6.
        g_Simulator->SetState(state - Simulator::kPlayerDestroyedFirst + 3);
    }
    g_Simulator->ActivateInput();
}

extern "C" ControlObject* Create_SpiritControl(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init) {
    (void)type;
    return controldetail::Make<SpiritControl>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_SpiritControl);
