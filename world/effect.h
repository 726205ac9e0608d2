// Smoke, fire, explosions, wrecks and debris; and ejected crew on their way
// down.
#pragma once

#include <cstdint>

#include "shell/orient.h"
#include "world/wobject.h"

class Effect : public WorldObject {
public:
    // uint16 at record offset 884 of effect records: the points the effect
    // deals before armour.
    static constexpr int kDamageOffset = 884;

    Effect(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    // Shifted down by the victim's armour level.
    int DamageAgainst(WorldObject* victim, float distance, float radius) override;
    int32_t ModelNumber() const override { return modelNumber_; }
    int32_t FallbackModel() const override;
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

    uint16_t SourceType() const { return sourceType_; }

private:
    WOMovingOrient orient_;
    uint16_t sourceType_ = 0;
    int32_t modelNumber_ = 0;
};

class EjectionObject : public WorldObject {
public:
    EjectionObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    int DamageAgainst(WorldObject*, float, float) override { return 0; }
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

    // The terrain at the position is at or above the crew.
    virtual bool OnGround() const;
    // State 1 (out of the aircraft) has the aircraft killed.
    void SetEjectionState(int32_t state);
    int32_t EjectionState() const { return state_; }
    WorldObject* Source() const { return source_; }

private:
    WOMovingOrient orient_;
    WorldObject* source_ = nullptr;
    int32_t state_ = 0;
};

extern "C" WorldObject* Create_Effect(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                      void* rendererMemory, WOInit* init);
extern "C" WorldObject* Create_EjectionObject(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                              void* rendererMemory, WOInit* init);
