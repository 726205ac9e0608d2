// The ghost of an object this machine simulates and the others show. It
// runs the motion model the other machines run for the object, fed only the
// states it has sent, so it knows where they believe the object is; when
// that belief drifts too far from the truth, or too long has passed, it
// sends the true state (message 14) and takes it into its own model exactly
// as the receivers will.
#pragma once

#include <cstdint>

#include "net/motion.h"

class WorldObject;

class Ghost {
public:
    // The longest time between two states, ms.
    static constexpr uint32_t kLongestInterval = 5000;
    // 3 metres, squared, and the cosine of 1 degree.
    static constexpr float kPositionThreshold = 9.0f;
    static constexpr float kAngleThreshold = 0.99984771f;

    explicit Ghost(WorldObject* object) : object_(object) {}
    virtual ~Ghost() = default;
    Ghost(const Ghost&) = delete;
    Ghost& operator=(const Ghost&) = delete;

    // The model restarts from the object at time, and the time counts as
    // that of the last state sent.
    void Start(uint32_t time);
    // Once per move of the owning controller.
    void Update(uint32_t now);
    // The model restarts from the object at time.
    void Reset(uint32_t time);
    void SetPositionThreshold(float metres) { positionThreshold_ = metres * metres; }
    void SetAngleThreshold(float degrees);
    // The object's state as message 14, stamped time.
    void SendState(uint32_t time, bool reset);

    const MotionPredictor& Predictor() const { return predictor_; }
    float PositionThreshold() const { return positionThreshold_; }
    float AngleThreshold() const { return angleThreshold_; }
    uint32_t LastSent() const { return lastSent_; }
    bool SentThisFrame() const { return sent_ != 0; }
    // The believed state is apart from the object's.
    bool Diverged(uint32_t now) const;

private:
    MotionPredictor predictor_;
    WorldObject* object_;
    float positionThreshold_ = kPositionThreshold;
    float angleThreshold_ = kAngleThreshold;
    uint32_t lastSent_ = 0;
    int sent_ = 0;
};
