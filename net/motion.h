// The motion model both ends of the network run for an object that one
// machine simulates and the others show: the last three timed samples of
// its position and of the first two rows of its orientation, fitted by a
// parabola (or a straight line) and extrapolated to any later time. The
// owner's ghost and every other machine's predictor feed it the same
// samples, so they compute the same motion: float32 throughout, built
// without contraction into fused operations.
//
// Times are game milliseconds as float32, positions 24.8 fixed point,
// velocities metres per ms and accelerations metres per ms squared.
#pragma once

#include "shell/matrix.h"
#include "shell/vectort.h"
#include "shell/wopos.h"

namespace motion {

using Vec = Vectort<float>;

// The first two rows of a matrix, each scaled to unit length.
struct Rows {
    Vec a;
    Vec b;
};

// v scaled to unit length; a zero vector stays zero, and so does one that
// is not finite.
Vec Unit(const Vec& v);
Rows UnitRows(const Mat3x3& matrix);
// p - from in metres, as float32.
Vec Metres(const WOPosition& p, const WOPosition& from);
// Values nearer 0 than the band become 0.
float DeadBand(float v);
// Rows a and b made orthonormal (b loses its part along a), c = a x b.
// False, with out untouched, when the result would not be finite.
bool Frame(Vec a, Vec b, Mat3x3& out);
// The offset in metres as a 24.8 step added to a coordinate; the sum
// saturates at the range of a coordinate. Truncated toward zero, or rounded
// half away from zero.
Fint StepTruncated(Fint base, float metres);
Fint StepRounded(Fint base, float metres);

}  // namespace motion

class MotionPredictor {
public:
    // The path has turned back by more than 90 degrees when the cosine
    // between the newest step and the step before it, seen from the
    // previous sample, is above this.
    static constexpr float kTurnThreshold = 0.0f;
    // Velocity and acceleration components of the three-point position fit
    // nearer 0 than this (metres per ms) are 0.
    static constexpr float kDeadBand = 0.001f;

    MotionPredictor() = default;

    // The sample with interval 0: a new predictor's first one.
    void Start(const WOPosition& position, const Mat3x3& matrix, float time);
    // Forgets every sample and derivative, then starts.
    void Restart(const WOPosition& position, const Mat3x3& matrix, float time);
    // A new newest sample; the model is not rebuilt. A sample that is not
    // later than the newest takes the newest one's place at the newest's
    // time, so no interval is ever 0.
    void AddSample(const WOPosition& position, const Mat3x3& matrix, float time);
    // Rebuilds the model from the samples; nothing while fewer than two.
    void Recompute();
    // The predicted state at the time; nothing at or before the base time.
    void Extrapolate(float time);

    // The model's value at a time after the base time, without touching the
    // predicted state; result left as it is otherwise.
    void PositionAt(float time, WOPosition& result) const;
    void RowAAt(float time, motion::Vec& result) const;
    void RowBAt(float time, motion::Vec& result) const;

    const WOPosition& PredictedPosition() const { return predictedPosition_; }
    const Mat3x3& PredictedMatrix() const { return predictedMatrix_; }
    int Samples() const { return count_; }
    // Sample i: 0 newest, 1 previous, 2 older; i below Samples().
    const WOPosition& PositionSample(int i) const { return positions_[i]; }
    const motion::Rows& OrientationSample(int i) const { return rows_[i]; }
    float NewestInterval() const { return newestInterval_; }
    float OlderInterval() const { return olderInterval_; }
    float BaseTime() const { return baseTime_; }
    float NewestTime() const { return newestTime_; }
    const WOPosition& BasePosition() const { return basePosition_; }
    const motion::Rows& BaseRows() const { return baseRows_; }
    // 0 position, 1 row A, 2 row B.
    int FitFlag(int which) const { return fit_[which].flag; }
    float TurnValue(int which) const { return fit_[which].turn; }
    const motion::Vec& Velocity(int which) const { return fit_[which].velocity; }
    const motion::Vec& Acceleration(int which) const { return fit_[which].acceleration; }

private:
    struct Fit {
        motion::Vec velocity;
        motion::Vec acceleration;
        float turn = 0.0f;
        int flag = 0;
    };

    void Push(const WOPosition& position, const motion::Rows& rows, float time);
    // One quantity's fit from newest, previous and (with three) older.
    void FitOf(const motion::Vec& newest, const motion::Vec& previous, const motion::Vec* older, bool deadBand,
               Fit& fit) const;
    float Since(float time) const { return time - baseTime_; }

    float newestInterval_ = 0.0f;
    float olderInterval_ = 0.0f;
    float baseTime_ = 0.0f;
    float newestTime_ = 0.0f;
    WOPosition predictedPosition_;
    Mat3x3 predictedMatrix_{0, 0, 0, 0, 0, 0, 0, 0, 0};
    Fit fit_[3];
    WOPosition basePosition_;
    motion::Rows baseRows_;
    int count_ = 0;
    WOPosition positions_[3];
    motion::Rows rows_[3];
};
