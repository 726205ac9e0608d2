// The controllers of objects another machine simulates: a remote player's
// aircraft and whatever that machine launches or steers. They do no
// thinking: they queue the owner's states (message 14), feed them to the
// same motion model the owner's ghost runs, draw the object on the
// predicted path, smooth each switch to a new model, and forward to the
// owner the detections and radar signals its own controller must hear.
// The world-object database makes them through the exported factories.
#pragma once

#include <cstdint>
#include <vector>

#include "control/controlo.h"
#include "net/motion.h"
#include "net/smooth.h"
#include "shell/orient.h"

// The states waiting for the frame whose game time passes their stamp,
// first in, first out.
class UpdateQueue {
public:
    struct Update {
        uint32_t time = 0;
        WOPosition position;
        Mat3x3 matrix;
    };

    void Push(const Update& update);
    // The head; call only when not empty.
    const Update& Peek() const { return ring_[head_]; }
    bool Pop(Update& out);
    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    void Clear() { head_ = count_ = 0; }

private:
    // A ring that grows: the queue holds at most the states of half a
    // second ahead, so it stops growing early and then allocates no more.
    std::vector<Update> ring_;
    int head_ = 0;
    int count_ = 0;
};

class PredictorBase : public ControlObject {
public:
    PredictorBase(WorldObject* owner, WOInit* init);

    void Think() override {}
    void Move() override {}
    // Sent on (messages 18 and 21) only for a human player's aircraft and a
    // detector or emitter of another side.
    void DetectedBy(WorldObject* detector, int level) override;
    void RadarSignal(WOGroup* signal) override;
    void WeaponLockedOn(WorldObject*, WorldObject*) override {}
    void WeaponLockLost(WorldObject*, WorldObject*) override {}
    void PreStartInitialize() override { started_ = 1; }
    int Kind() const override { return kControlPredictor; }

    WorldObject* Owner() const { return object_; }
    bool Started() const { return started_ != 0; }

protected:
    WorldObject* object_;
    uint8_t started_ = 0;
};

// A remote ground object is never moved by the network.
class GroundPredictor : public PredictorBase {
public:
    using PredictorBase::PredictorBase;
};

class MovingPredictor : public PredictorBase {
public:
    // A state stamped this far ahead of the local clock or more is ignored.
    static constexpr uint32_t kAheadLimit = 500;

    MovingPredictor(WorldObject* owner, WOInit* init);

    void Move() override;
    int ResetMotion(int arg) override;
    void ReceiveUpdate(const NetMessage& message) override;
    void PreStartInitialize() override;

    const MotionPredictor& Predictor() const { return predictor_; }
    const MotionSmoother& Smoother() const { return smoother_; }
    const UpdateQueue& Queue() const { return queue_; }
    uint32_t NewestStamp() const { return newestStamp_; }
    uint32_t LastMove() const { return lastMove_; }
    uint32_t SmoothingEnd() const { return smoothingEnd_; }
    bool UpdatePending() const { return updatePending_ != 0; }
    uint32_t LatestUpdate() const { return latestUpdate_; }

protected:
    // True when the message is a well-formed state that passed the stamp
    // checks (applied or not).
    bool Receive(const NetMessage& message, uint8_t* flags);

private:
    // The object on the smoothing curve while the window lasts, else on
    // the prediction.
    void Place(uint32_t now);
    void Take(const WOPosition& position, const Mat3x3& matrix);

    MotionPredictor predictor_;
    MotionSmoother smoother_;
    uint32_t newestStamp_ = 0;
    uint32_t lastMove_ = 0;
    uint32_t smoothingEnd_ = 0;
    uint8_t updatePending_ = 0;
    uint32_t latestUpdate_ = 0;
    UpdateQueue queue_;
};

class AirPredictor : public MovingPredictor {
public:
    using MovingPredictor::MovingPredictor;

    // Also the gear (state flag bit 1) and the object's mirrored flag bit
    // 5 (state flag bit 2).
    void ReceiveUpdate(const NetMessage& message) override;
};

class ShipPredictor : public MovingPredictor {
public:
    // A control value is a frame turn in millionths of a radian.
    static constexpr float kControlScale = 1000000.0f;
    static int32_t EncodeControl(float radians);
    static float DecodeControl(int32_t value);

    ShipPredictor(WorldObject* owner, WOInit* init);

    // Message 24: the owner's steering step, replayed from the frame of the
    // ship at the previous controls to its frame now, so that what rides
    // on the deck moves with it.
    void ReceiveControls(const int32_t values[3]);
    const WOMatrixOrient& PrivateFrame() const { return frame_; }

private:
    WOPosition framePosition_;
    WOMatrixOrient frame_{&framePosition_};
};

// Weapons are made during the flight: started at once.
class WeaponPredictor : public MovingPredictor {
public:
    WeaponPredictor(WorldObject* owner, WOInit* init);
};

extern "C" {
ControlObject* Create_PredictorBase(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init);
ControlObject* Create_AirPredictor(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init);
ControlObject* Create_ShipPredictor(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init);
ControlObject* Create_GroundPredictor(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init);
ControlObject* Create_WeaponPredictor(uint16_t type, int* sizeOut, void* memory, WorldObject* owner, WOInit* init);
}
