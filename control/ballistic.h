// Wrecks and flying debris: they fall under gravity until they touch the
// terrain. Debris goes 30 seconds after it was made; an intact wreck flies
// nose first and blows up where it hits the ground.
#pragma once

#include <cstdint>

#include "control/controlo.h"
#include "shell/vectort.h"

class BallisticControl : public ControlObject {
public:
    static constexpr uint32_t kDebrisLife = 30000;  // ms of game time

    BallisticControl(WorldObject* owner, WOInit* init);

    void Think() override {}
    void Move() override;
    int Kind() const override { return kControlAI; }

    void SetIntactWreck(bool intact) { intactWreck_ = intact ? 1 : 0; }
    bool IntactWreck() const { return intactWreck_ != 0; }
    // Metres per second, z up.
    void SetVelocity(const Vectort<float>& velocity) { velocity_ = velocity; }
    const Vectort<float>& Velocity() const { return velocity_; }
    bool Landed() const { return landed_ != 0; }
    uint32_t Expiry() const { return expiry_; }

private:
    void FaceAlongPath();
    void Land();

    WorldObject* owner_;
    uint32_t expiry_;
    uint8_t intactWreck_ = 0;
    uint8_t landed_ = 0;
    Vectort<float> velocity_{};
};

extern "C" ControlObject* Create_BallisticControl(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                  WOInit* init);
