/*
 * Moves objects that another machine simulates along the path its states describe. Receive filters
 * a message by stamp and form and queues its pose, while velocity and flags take effect at once.
 * Move feeds the states now due into the motion model, draws the object from the smoother or the
 * model, and starts a new smoothing curve when the model has changed. PreStartInitialize has to
 * come first, since Receive refuses messages until then. In the other direction, detections and
 * radar signals are packed and forwarded to the owner.
 */
#include "net/predict.h"

#include <cmath>

#include "net/motionlink.h"
#include "net/msg.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "world/aircraft.h"
#include "world/factory.h"
#include "world/ship.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

Mat3x3 MatrixOf(const float m[9]) { return Mat3x3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]); }

Mat3x3 MatrixOf(const WorldObject& object) {
    Mat3x3 m;
    return object.GetOrientation(m);
}

}  // namespace

// ---- the queue

void UpdateQueue::Push(const Update& update) {
    const int capacity = static_cast<int>(ring_.size());
    // Also true of the ring before its first use, when both are 0. Copying starts at the head, so
    // the oldest state lands in slot 0: with capacity 8 and head 3, slots 3 to 7 and then 0 to 2
    // become 0 to 7.
    if (count_ == capacity) {
        std::vector<Update> grown(capacity ? 2 * capacity : 8);
        for (int i = 0; i < count_; ++i) grown[i] = ring_[(head_ + i) % capacity];
        ring_.swap(grown);
        head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = update;
    ++count_;
}

bool UpdateQueue::Pop(Update& out) {
    if (count_ == 0) return false;
    out = ring_[head_];
    head_ = (head_ + 1) % static_cast<int>(ring_.size());
    --count_;
    return true;
}

// ---- every predictor

PredictorBase::PredictorBase(WorldObject* owner, WOInit* init) : object_(owner) {
    (void)init;
    // The object's own code and the message handlers now treat it as
    // remote.
    if (object_) object_->Flags().SetState(WOFlags::kLocal, false);
}

void PredictorBase::DetectedBy(WorldObject* detector, int level) {
    if (!detector || !object_ || !object_->IsPlayer() || detector->Side() == object_->Side()) return;
    uint8_t payload[8];
    // Layout: the detector's id word at byte 0, the level at byte 4. The message is addressed by
    // the detected aircraft's id.
    netwire::Put<uint32_t>(payload, detector->Id().Word());
    netwire::Put<int32_t>(payload + 4, level);
    Motion().Forward(netwire::kDetected, object_->Id(), Motion().GameTime(), payload, sizeof payload);
}

void PredictorBase::RadarSignal(WOGroup* signal) {
    if (!signal || !object_ || !object_->IsPlayer() || signal->Side() == object_->Side()) return;
    // The first member's id stands for the whole group; an empty group sends nothing.
    const WorldObject* first = signal->FirstMember();
    if (!first) return;
    uint8_t payload[4];
    netwire::Put<uint32_t>(payload, first->Id().Word());
    Motion().Forward(netwire::kRadarSignal, object_->Id(), Motion().GameTime(), payload, sizeof payload);
}

// ---- moving objects

MovingPredictor::MovingPredictor(WorldObject* owner, WOInit* init) : PredictorBase(owner, init) {}

void MovingPredictor::PreStartInitialize() {
    started_ = 1;
    // The model needs a pose and a time to begin from, so the object must already be where it
    // starts.
    if (object_) predictor_.Start(object_->Position(), MatrixOf(*object_), static_cast<float>(Motion().GameTime()));
}

bool MovingPredictor::Receive(const NetMessage& message, uint8_t* flags) {
    if (!started_) {
        debug("Ignoring message before PreStartInitialize\n");
        return false;
    }
    const uint32_t stamp = message.Time();
    // Stamps must strictly rise, so a duplicate or a late arrival is dropped.
    if (stamp <= newestStamp_) return false;
    // Another type still advances the stamp, so a state with the same or an older stamp is refused
    // afterwards.
    if (message.Type() != netwire::kObjectState) {
        newestStamp_ = stamp;
        return false;
    }
    netwire::ObjectState state;
    // A malformed state leaves newestStamp_ alone, so a good one with the same stamp can still be
    // accepted.
    if (!netwire::ReadState(message.Payload(), message.Length(), &state)) {
        debug("--NETWORK ERROR-- state of object %lu dropped: not a finite state record\n",
              static_cast<unsigned long>(message.Sender().Word()));
        return false;
    }
    newestStamp_ = stamp;
    // Handed out before the limit test below, so the caller gets the flags even of a state whose
    // motion is ignored.
    if (flags) *flags = state.flags;
    // With the clock at 10000, a stamp of 10499 is used and 10500 is not.
    if (!object_ || stamp >= Motion().GameTime() + kAheadLimit) return true;
    const WOPosition position = WOPosition::FromRaw(state.position[0], state.position[1], state.position[2]);
    const Mat3x3 matrix = MatrixOf(state.matrix);
    // A reset restarts the model at once instead of waiting in the queue, so the path does not run
    // on from the old samples.
    if (state.flags & statebits::kReset)
        predictor_.Restart(position, matrix, static_cast<float>(stamp));
    else
        queue_.Push({stamp, position, matrix});
    updatePending_ = 1;
    latestUpdate_ = stamp;
    // These values do not wait for the stamp's frame as the pose does.
    if (WOOrient* orient = object_->Orient()) {
        orient->SetAuxA(state.auxA);
        orient->SetAuxB(state.auxB);
        orient->SetVelocity({state.velocity[0], state.velocity[1], state.velocity[2]});
    }
    return true;
}

void MovingPredictor::ReceiveUpdate(const NetMessage& message) { Receive(message, nullptr); }

void MovingPredictor::Take(const WOPosition& position, const Mat3x3& matrix) {
    object_->Position() = position;
    object_->SetOrientation(matrix);
}

void MovingPredictor::Place(uint32_t now) {
    // At smoothingEnd_ itself the prediction takes over, so setting it to the current time ends
    // smoothing.
    if (now < smoothingEnd_) {
        smoother_.Evaluate(static_cast<float>(now));
        Take(smoother_.SmoothedPosition(), smoother_.SmoothedMatrix());
    } else {
        predictor_.Extrapolate(static_cast<float>(now));
        Take(predictor_.PredictedPosition(), predictor_.PredictedMatrix());
    }
}

void MovingPredictor::Move() {
    if (!object_ || !object_->IsAlive()) return;
    const uint32_t now = Motion().GameTime();
    // After the clock is set back the object holds still until time reaches lastMove_ again or
    // ResetMotion lowers it.
    if (now < lastMove_) return;
    if (queue_.Empty()) {
        Place(now);
    } else {
        UpdateQueue::Update update;
        // Strictly earlier: at 1000, a state stamped 960 is taken and one stamped 1000 waits for a
        // later frame.
        while (!queue_.Empty() && queue_.Peek().time < now) {
            queue_.Pop(update);
            predictor_.AddSample(update.position, update.matrix, static_cast<float>(update.time));
            latestUpdate_ = update.time;
        }
        // Holds only when nothing was popped above, since a popped stamp lies below now. The
        // object then goes straight onto the recomputed prediction, without a curve.
        if (now == latestUpdate_) {
            predictor_.Recompute();
            smoothingEnd_ = now;
            predictor_.Extrapolate(static_cast<float>(now));
            Take(predictor_.PredictedPosition(), predictor_.PredictedMatrix());
        } else {
            // Must precede Recompute: it puts the object where the old path leads at this moment,
            // and the smoother starts from that point. The other way round, the object would jump
            // to the new path.
            Place(now);
            predictor_.Recompute();
            // A state that still waits makes the difference wrap: its
            // curve then runs nearly straight from the drawn point.
            const float staleness = static_cast<float>(static_cast<uint32_t>(now - latestUpdate_));
            // With the newest state stamped 960 and now 1000, staleness is 40.
            smoother_.Start(static_cast<float>(now), staleness, object_->Position(), MatrixOf(*object_), predictor_);
            // The window is 0 when the smoother could not build its curves; the next frame then
            // follows the prediction directly.
            smoothingEnd_ = now + static_cast<uint32_t>(smoother_.Window());
        }
        updatePending_ = 0;
    }
    lastMove_ = now;
}

// Begins the motion again from the object's present pose. Waiting states and the current curve
// belong to the old path and would pull the object back to it. newestStamp_ is kept, so states
// already overtaken stay refused.
int MovingPredictor::ResetMotion(int arg) {
    (void)arg;
    const uint32_t now = Motion().GameTime();
    if (object_) predictor_.Restart(object_->Position(), MatrixOf(*object_), static_cast<float>(now));
    queue_.Clear();
    lastMove_ = now;
    smoothingEnd_ = now;
    return 0;
}

// ---- aircraft

void AirPredictor::ReceiveUpdate(const NetMessage& message) {
    uint8_t flags = 0;
    // A message of another type, an old stamp or a malformed state leaves the gear and the ground
    // flag as they were.
    if (!Receive(message, &flags) || !object_) return;
    // The gear parts give the gear record its values when the gear is down.
    if (auto* aircraft = dynamic_cast<AirObject*>(object_)) aircraft->SetGearDown((flags & statebits::kGearDown) != 0);
    object_->Flags().SetState(WOFlags::kOnGround, (flags & statebits::kMirrored) != 0);
}

// ---- ships

int32_t ShipPredictor::EncodeControl(float radians) {
    const float v = radians * kControlScale;
    // Written so that NaN fails too and gives 0, like a value out of range. The bound is the
    // largest float below 2^31, which keeps the rounded result within int32_t. 0.5 radian gives
    // 500000.
    if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
    return static_cast<int32_t>(std::lround(v));
}

float ShipPredictor::DecodeControl(int32_t value) { return static_cast<float>(value) / kControlScale; }

ShipPredictor::ShipPredictor(WorldObject* owner, WOInit* init) : MovingPredictor(owner, init) {
    // frame_ is built on framePosition_, so both are set for the first controls to have a pose to
    // start from.
    if (owner) framePosition_ = owner->Position();
    if (owner) frame_.SetMatrix(MatrixOf(*owner));
}

void ShipPredictor::ReceiveControls(const int32_t values[3]) {
    if (!object_) return;
    // A frame never placed takes the ship as it is.
    if ((framePosition_.x.Raw() >> 8) == 0) {
        framePosition_ = object_->Position();
        frame_.SetMatrix(MatrixOf(*object_));
    }
    if (auto* ship = dynamic_cast<Ship*>(object_))
        ship->CarrierMoved(&frame_, static_cast<const WOMatrixOrient*>(ship->Orient()), DecodeControl(values[0]),
                           DecodeControl(values[1]), DecodeControl(values[2]));
    // Stored only after the replay, which needs the previous pose; the next controls start from
    // this one.
    framePosition_ = object_->Position();
    frame_.SetMatrix(MatrixOf(*object_));
}

// ---- weapons

WeaponPredictor::WeaponPredictor(WorldObject* owner, WOInit* init) : MovingPredictor(owner, init) {
    // Receive refuses everything until this has run. The base constructor has already stored the
    // owner whose pose is read.
    MovingPredictor::PreStartInitialize();
}

// ---- the factories

extern "C" ControlObject* Create_PredictorBase(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                                WOInit* init) {
    // The type argument is ignored here and in the other factories: the function chosen decides
    // the class.
    return controldetail::Make<PredictorBase>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_PredictorBase);

extern "C" ControlObject* Create_AirPredictor(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                               WOInit* init) {
    return controldetail::Make<AirPredictor>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_AirPredictor);

extern "C" ControlObject* Create_ShipPredictor(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                                WOInit* init) {
    return controldetail::Make<ShipPredictor>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_ShipPredictor);

extern "C" ControlObject* Create_GroundPredictor(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                                  WOInit* init) {
    return controldetail::Make<GroundPredictor>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_GroundPredictor);

extern "C" ControlObject* Create_WeaponPredictor(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                                  WOInit* init) {
    // This constructor already reads the owner's pose, so the owner must be placed and oriented
    // before the call.
    return controldetail::Make<WeaponPredictor>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_WeaponPredictor);
