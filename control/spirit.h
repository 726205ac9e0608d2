// The camera of the death view: for ten seconds it climbs a widening
// spiral around the place where the player's aircraft was destroyed while
// the screen fades; then it hands the way the player died to the simulator.
#pragma once

#include <cstdint>

#include "control/controlo.h"
#include "shell/wopos.h"

class SpiritControl : public ControlObject {
public:
    static constexpr float kDuration = 10.0f;   // seconds
    static constexpr float kFadeStart = 7.0f;   // seconds


    SpiritControl(WorldObject* owner, WOInit* init);
    ~SpiritControl() override;

    void Think() override {}
    void Move() override;
    int Kind() const override { return kControlAI; }

    const WOPosition& BasePosition() const { return base_; }
    float StartTime() const { return startTime_; }
    // 0 until 7 s, then rising to 1 at 10 s.
    float Fade() const { return fade_; }
    // The camera's offset from the place of death t seconds on, metres.
    static Vectort<float> Offset(float t);

private:
    WorldObject* owner_;
    WOPosition base_;
    float startTime_ = 0.0f;
    float fade_ = 0.0f;
};

// The spirit controller while one exists (the screen effects run the death
// fade from it); null otherwise.
inline SpiritControl* g_CurrentSpirit = nullptr;

extern "C" ControlObject* Create_SpiritControl(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init);
