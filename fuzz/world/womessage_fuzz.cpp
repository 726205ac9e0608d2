// Fuzzes network message handling: each input is a type byte and a payload,
// handed to a local object with a controller and to a remote player's one.
#include <cstdint>

#include "control/static.h"
#include "net/msg.h"
#include "outside/corekit/corekit.h"
#include "shell/orient.h"
#include "world/wobject.h"

namespace {

class Thing : public CombatObject {
public:
    explicit Thing(ControlObject* controller) : CombatObject(1, controller, nullptr, nullptr), orient_(&Position()) {}
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

private:
    WOMatrixOrient orient_;
};

void Quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (debug_set_sink(&Quiet, nullptr), true);
    (void)quiet;
    if (size == 0) return 0;
    NetMessage* message = new NetMessage(data[0], WOID(), 0, data + 1, static_cast<int>(size - 1), false);
    Static controller(nullptr, nullptr);
    Thing local(&controller);
    Thing remote(&controller);
    remote.Flags().SetState(WOFlags::kLocal, false);
    remote.Flags().SetState(WOFlags::kPlayer, true);
    local.ReceiveMessage(*message);
    remote.ReceiveMessage(*message);
    message->Release();
    return 0;
}
