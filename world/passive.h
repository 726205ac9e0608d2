// Structures that never move (buildings, bridges, airfield surfaces): a
// heading, a group, and for airfield surfaces a centre line.
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "shell/orient.h"
#include "world/wobject.h"

class PassiveObject : public WorldObject {
public:
    // Raw heights from this one up to 255 above it stand for "on the ground".
    static constexpr int32_t kOnGroundRaw = -2560000;

    PassiveObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    void Update() override {}
    bool IsCombatant() const override { return true; }
    int DamageAgainst(WorldObject* victim, float distance, float radius) override;
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

private:
    WOHeadingOrient orient_;
    WOGroup* group_ = nullptr;
};

class AirfieldObject : public PassiveObject {
public:
    using PassiveObject::PassiveObject;

    // The band around the centre line (world/airfield.h).
    void BoundingPoly(BlockList<WOPosition>& list) override;
    BlockList<WOPosition>& CentreLine() { return centreLine_; }

private:
    BlockList<WOPosition> centreLine_;
};

extern "C" WorldObject* Create_PassiveObject(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                             void* rendererMemory, WOInit* init);
extern "C" WorldObject* Create_AirfieldObject(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                              void* rendererMemory, WOInit* init);
