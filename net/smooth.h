// Smooths the jump a remote object's motion model makes when a new state
// arrives: for a short window the object is drawn on a curve from where it
// is drawn now to where the new model puts it at the window's end, one curve
// for the position and one for each of the two orientation rows.
#pragma once

#include "net/motion.h"

class MotionSmoother {
public:
    static constexpr float kMaximumWindow = 250.0f;
    // The cosine of 175 degrees: three samples this nearly in line are a
    // straight path.
    static constexpr float kStraightPath = -0.9961947f;

    MotionSmoother() = default;

    // Builds the curves from the drawn state at now; staleness is now less
    // the time of the latest update the predictor controller applied. The
    // window is 0 (draw from the predictor) without three position samples.
    void Start(float now, float staleness, const WOPosition& drawnPosition, const Mat3x3& drawnMatrix,
               const MotionPredictor& predictor);
    void Evaluate(float time);

    // ms; 0 means no smoothing.
    float Window() const { return window_; }
    float StartTime() const { return startTime_; }
    const WOPosition& SmoothedPosition() const { return smoothedPosition_; }
    const Mat3x3& SmoothedMatrix() const { return smoothedMatrix_; }

private:
    struct Curve {
        motion::Vec velocity;
        motion::Vec acceleration;
    };
    // One quantity's curve through the previous sample p at -(t0 +
    // staleness), the start s at 0 and the target e at d, all relative to
    // p; false when the window would not be positive.
    static bool Build(float t0, int flag, float turn, float staleness, const motion::Vec& s, const motion::Vec& e,
                      bool deadBand, float& window, Curve& curve);

    float startTime_ = 0.0f;
    float window_ = 0.0f;
    WOPosition smoothedPosition_;
    Mat3x3 smoothedMatrix_;
    Curve curves_[3];
    WOPosition startPosition_;
    motion::Rows startRows_;
};
