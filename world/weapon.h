// Missiles, bombs, bullets and decoys in flight: where they came from, what
// they are after, and what their warhead does on arrival.
#pragma once

#include <cstdint>

#include "shell/orient.h"
#include "shell/woref.h"
#include "world/wobject.h"

// Points after armour: shifted down by each level of armour the warhead does
// not penetrate; 16 levels or more leave nothing.
int ArmourShifted(int damage, int armour, int penetration);
// Blast fall-off: full within half the radius, half within it, a quarter
// within twice it, nothing beyond; a radius of 0 or less is a direct hit.
int BlastFalloff(int damage, float distance, float radius);

// What a warhead or a gun round can strike: living aircraft, ground forces,
// passive objects and ships.
const WOFlags& StrikeMask();

class Weapon : public WorldObject {
public:
    static constexpr uint8_t kBomb = 1;  // subcategories
    static constexpr uint8_t kMissile = 2;
    static constexpr uint8_t kBullet = 4;
    static constexpr uint8_t kDecoy = 8;

    Weapon(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    void Remove() override;
    int DamageAgainst(WorldObject* victim, float distance, float radius) override;
    // Bombs and missiles blow up: the object struck at point (none when the
    // point is WOPosition::Invalid) and everything within the blast.
    void HitGround(const WOPosition& point, WorldObject* launchTarget, bool* hitOut) override;
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }
    WorldObject* Launcher() const override { return launcher_.Get(); }

    WorldObject* Target() const { return target_.Get(); }
    void SetTarget(WorldObject* target) { target_.Set(target); }
    bool IsDecoy() const { return Flags().SubCategory() == kDecoy; }
    // The warhead's damage counts on the machine that simulates the target,
    // or the launcher's once the target is gone.
    bool DamageComputedHere() const;

private:
    WOMovingOrient orient_;
    WORef launcher_;
    WORef target_;
};

extern "C" WorldObject* Create_Weapon(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                      void* rendererMemory, WOInit* init);
