#include "net/networld.h"

#include <time.h>

#include "shell/gameclock.h"

namespace {

class ProgramWorld final : public NetWorld {
public:
    uint32_t GameTime() override { return GameClock::GameTime(); }
    void SetGameTime(uint32_t ms) override { GameClock::SetGameTime(ms); }
    uint32_t RealTime() override { return GameClock::RealTime(); }
    uint32_t FrameCount() override { return GameClock::FrameCount(); }
    void Sleep(int ms) override {
        if (ms <= 0) return;
        timespec wait{ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&wait, nullptr);
    }
    void Progress(int, int) override {}
    Object Find(const WOID&) override { return {}; }
    void Kill(const WOID&, const WOID&, const WOID&) override {}
    void KillBySide(const WOID&, int) override {}
    void Explode(const WOID&) override {}
    void Launch(const WOID&, int, const WOID&, const WOID&, int) override {}
    bool EffectKnown(int) override { return false; }
    void CreateEffect(int, const WOPosition&) override {}
    void CreateExplosion(const WOPosition&, int) override {}
    void Deliver(const WOID&, const NetMessage&) override {}
    void RadioCall(float, const WOID&, const WOID&, int) override {}
    void RadioText(float, const WOID&, const WOID&, const char*) override {}
    void TellPlayer(const char*, float) override {}
    bool SetRemotePlayer(const WOID&) override { return false; }
    void SetNetIdsPlayer(int player) override { NetIds::SetLocalPlayer(player); }
    int GenerationType() override { return 0; }
    int PlayerSide() override { return 0; }
    int DamageStates() override { return 0; }
    int SimulatorState() override { return -1; }
    void SetSimulatorState(int) override {}
};

}  // namespace

NetWorld* NetWorld::Program() {
    static ProgramWorld world;
    return &world;
}
