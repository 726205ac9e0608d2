// Orientation frames bound to a world object's position: heading, pitch and
// roll, the 3x3 orientation and conversions between world positions and the
// object's local coordinates.
#pragma once

#include "shell/matrix.h"
#include "shell/wopos.h"

class WOOrient {
public:
    static const Vectort<float> ZeroVector;
    static const Vectort<float> AxisX;
    static const Vectort<float> AxisY;
    static const Vectort<float> AxisZ;

    // The position belongs to the owner, which outlives the frame.
    explicit WOOrient(WOPosition* position) : position_(position) {}
    WOOrient(const WOOrient&) = delete;
    WOOrient& operator=(const WOOrient&) = delete;
    virtual ~WOOrient() = default;

    virtual void SetMatrix(const Mat3x3& matrix) = 0;
    virtual Mat3x3& GetMatrix(Mat3x3& out) const = 0;
    virtual Vectort<float>& GetAxis(Vectort<float>& out) const = 0;
    virtual const Vectort<float>& GetVelocity() const = 0;
    virtual void SetVelocity(const Vectort<float>& velocity) = 0;
    virtual float Heading() const = 0;
    virtual float Pitch() const = 0;
    virtual float Roll() const = 0;
    virtual void SetHeading(float heading) = 0;
    virtual float GetAuxA() const { return 0.0f; }
    virtual void SetAuxA(float value) = 0;
    virtual float GetAuxB() const { return 0.0f; }
    virtual void SetAuxB(float value) = 0;
    // world position -> local offset from the owner, in the object's axes
    virtual Vectort<Fint>& WorldToLocal(Vectort<Fint>& out, const WOPosition& world) const = 0;
    // local offset -> world position
    virtual WOPosition& LocalToWorld(WOPosition& out, const Vectort<Fint>& local) const = 0;

    WOPosition& Position() const { return *position_; }

private:
    WOPosition* position_;
};

// A full 3x3 frame: row 0 is the object's forward axis. Aux A and aux B are
// two floats the users give a meaning (a weapon's speed and acceleration).
class WOMatrixOrient : public WOOrient {
public:
    explicit WOMatrixOrient(WOPosition* position) : WOOrient(position) {}

    void SetMatrix(const Mat3x3& matrix) override { matrix_ = matrix; }
    Mat3x3& GetMatrix(Mat3x3& out) const override { return out = matrix_; }
    Vectort<float>& GetAxis(Vectort<float>& out) const override { return out = matrix_.Row(1); }
    const Vectort<float>& GetVelocity() const override { return ZeroVector; }
    void SetVelocity(const Vectort<float>&) override {}
    float Heading() const override;
    float Pitch() const override;
    float Roll() const override;
    void SetHeading(float heading) override;
    float GetAuxA() const override { return auxA_; }
    void SetAuxA(float value) override { auxA_ = value; }
    float GetAuxB() const override { return auxB_; }
    void SetAuxB(float value) override { auxB_ = value; }
    Vectort<Fint>& WorldToLocal(Vectort<Fint>& out, const WOPosition& world) const override;
    WOPosition& LocalToWorld(WOPosition& out, const Vectort<Fint>& local) const override;

private:
    Mat3x3 matrix_;
    float auxA_ = 0.0f;
    float auxB_ = 0.0f;
};

// A matrix frame that also keeps a velocity (aircraft, weapons, effects).
class WOMovingOrient : public WOMatrixOrient {
public:
    explicit WOMovingOrient(WOPosition* position) : WOMatrixOrient(position) {}

    const Vectort<float>& GetVelocity() const override { return velocity_; }
    void SetVelocity(const Vectort<float>& velocity) override { velocity_ = velocity; }

private:
    Vectort<float> velocity_;
};

// The position/orientation object a flight model steers (an aircraft's
// moving frame, reached through the base).
using ActivePO = WOOrient;

// A heading-only frame for objects that stand level (ground forces, passive
// objects): local x forward, y and z flipped against the world.
class WOHeadingOrient : public WOOrient {
public:
    explicit WOHeadingOrient(WOPosition* position) : WOOrient(position) {}

    void SetMatrix(const Mat3x3&) override {}
    Mat3x3& GetMatrix(Mat3x3& out) const override;
    Vectort<float>& GetAxis(Vectort<float>& out) const override { return out = AxisZ; }
    const Vectort<float>& GetVelocity() const override { return ZeroVector; }
    void SetVelocity(const Vectort<float>&) override {}
    float Heading() const override { return heading_; }
    float Pitch() const override { return 0.0f; }
    float Roll() const override { return 0.0f; }
    void SetHeading(float heading) override { heading_ = heading; }
    void SetAuxA(float) override {}
    void SetAuxB(float) override {}
    Vectort<Fint>& WorldToLocal(Vectort<Fint>& out, const WOPosition& world) const override;
    WOPosition& LocalToWorld(WOPosition& out, const Vectort<Fint>& local) const override;

private:
    float heading_ = 0.0f;
};

inline constexpr Vectort<float> WOOrient::ZeroVector{};
inline constexpr Vectort<float> WOOrient::AxisX{1.0f, 0.0f, 0.0f};
inline constexpr Vectort<float> WOOrient::AxisY{0.0f, 1.0f, 0.0f};
inline constexpr Vectort<float> WOOrient::AxisZ{0.0f, 0.0f, 1.0f};
