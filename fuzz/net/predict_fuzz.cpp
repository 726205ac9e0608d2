// Fuzzes a remote aircraft's predictor: the input is a run of state records,
// each with a frame step and a stamp relative to the local clock (so some
// lie behind, some within the half second ahead, some far off), handed to
// AirPredictor::ReceiveUpdate, then a Move. The drawn object must keep a
// finite frame whatever arrives.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "net/motionlink.h"
#include "net/msg.h"
#include "net/predict.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "tests/world/thing.h"

namespace {

void Quiet(const char*, void*) {}

class Clock : public MotionLink {
public:
    uint32_t GameTime() override { return now; }
    bool Connected() override { return true; }
    void SendState(const WOID&, uint32_t, const uint8_t*, int) override {}
    void Forward(uint8_t, const WOID&, uint32_t, const uint8_t*, int) override {}
    uint32_t now = 0;
};

// A frame step byte, a 4-byte stamp offset, a record.
constexpr size_t kChunk = 1 + 4 + netwire::kStateLength;

void CheckFinite(const WorldObject& object) {
    Mat3x3 m;
    object.GetOrientation(m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m.m[r][c])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (debug_set_sink(&Quiet, nullptr), true);
    (void)quiet;
    Clock clock;
    clock.now = 100000;
    SetMotionLink(&clock);
    {
        wotest::Thing object{1, nullptr, nullptr, nullptr};
        object.Position() = WOPosition::FromRaw(256000, 512000, 76800);
        AirPredictor predictor(&object, nullptr);
        predictor.PreStartInitialize();
        for (size_t at = 0; at + kChunk <= size; at += kChunk) {
            clock.now += data[at];
            int32_t offset;
            std::memcpy(&offset, data + at + 1, 4);
            const NetMessage message(netwire::kObjectState, object.Id(), clock.now + static_cast<uint32_t>(offset),
                                     data + at + 5, netwire::kStateLength, false);
            predictor.ReceiveUpdate(message);
            predictor.Move();
            CheckFinite(object);
            if (data[at] == 0xFF) predictor.ResetMotion(0);
        }
        predictor.Move();
        CheckFinite(object);
    }
    SetMotionLink(nullptr);
    return 0;
}
