// Ground forces: vehicles and weapon sites of a legion. They stand level on
// the terrain with a heading, carry a ground load and can be suppressed.
#pragma once

#include <cstdint>

#include "shell/orient.h"
#include "world/weapload.h"
#include "world/wobject.h"

class GroundForce : public CombatObject {
public:
    GroundForce(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    WeaponLoad* GetWeaponLoad() override { return &load_; }
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

    // The member's place in the group's formation about the leader, turned
    // by heading, on the terrain, facing heading. Without a group it stays.
    void PlaceInFormation(int memberIndex, float heading);
    // Held down by fire: its controller (here) stops shooting for a while.
    void Suppress();

private:
    WOHeadingOrient orient_;
    WOGroup* group_ = nullptr;
    GroundWeaponLoad load_;
};

extern "C" WorldObject* Create_GroundForce(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                           void* rendererMemory, WOInit* init);
