// A ground-to-ground unit: stands for a battle at a campaign node, firing
// artillery bursts at the other side's ground group there every so often,
// and is destroyed at a scripted strike time.
#pragma once

#include "control/aigforce.h"
#include "shell/wopos.h"

class Node;
class WOGroup;

class AIGroundToGround : public AIGroundForce {
public:
    static constexpr int kFireInterval = 600;  // s, the bound of the random draw
    static constexpr int kStrikeWithoutNode = 10800;  // s

    AIGroundToGround(WorldObject* owner, WOInit* init);

    void Synchronize() override;
    void ActivityChanged() override;
    void Think() override;
    void PreStartInitialize() override;

    bool Active() const { return active_ != 0; }
    float StrikeTime() const { return strikeTime_; }
    float NextFireTime() const { return nextFire_; }
    const WOPosition& TargetPoint() const { return target_; }

    // The node of the campaign map whose ground groups of the group's side
    // include the group; null when none does (or without a theatre).
    static const Node* NodeOf(const WOGroup* group);

private:
    // Past the strike time the unit dies (with an explosion when asked),
    // credited to the other side, and stops: true.
    bool StrikeCheck(float now, bool withEffect);

    float fireTimerBase_ = 0.0f;
    float nextFire_ = 0.0f;
    float strikeTime_ = 0.0f;
    WOPosition target_;
    uint8_t active_ = 0;
    const Node* node_ = nullptr;  // the theatre's
};

extern "C" ControlObject* Create_AIGroundToGround(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                  WOInit* init);
