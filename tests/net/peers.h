// Peers of a loopback session in one process, each with its own manual
// clock and its own double of the world, so that the handlers' effects are
// seen per machine.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/msg.h"
#include "net/netconn.h"
#include "net/networld.h"
#include "net/uinetman.h"
#include "outside/mplink5/mplink5.h"

namespace nettest {

// The transport's service between the transports of one process.
constexpr int kInProcess = 2;

class ManualClock : public mplink::Clock {
public:
    uint32_t Now() override { return now.load(); }
    void Sleep(int ms) override;
    bool Manual() const override { return true; }

    std::atomic<uint32_t> now{1000000};
    // Real microseconds each Sleep also waits, for peers on threads.
    int yieldUs = 0;
};

class World : public NetWorld {
public:
    explicit World(ManualClock& clock) : clock_(clock) {}

    uint32_t GameTime() override { return game; }
    void SetGameTime(uint32_t ms) override { game = ms; }
    uint32_t RealTime() override { return clock_.Now(); }
    uint32_t FrameCount() override { return frames; }
    void Sleep(int ms) override { clock_.Sleep(ms); }
    void Progress(int id, int seconds) override { progress.push_back({id, seconds}); }
    Object Find(const WOID& id) override;
    void Kill(const WOID& victim, const WOID& weapon, const WOID& killer) override;
    void KillBySide(const WOID& victim, int side) override;
    void Explode(const WOID& object) override;
    void Launch(const WOID& launcher, int store, const WOID& target, const WOID& weapon, int option) override;
    bool EffectKnown(int type) override { return type == 7; }
    void CreateEffect(int type, const WOPosition& position) override;
    void CreateExplosion(const WOPosition& position, int type) override;
    void Deliver(const WOID& object, const NetMessage& message) override;
    void RadioCall(float frequency, const WOID& speaker, const WOID& recipient, int id) override;
    void RadioText(float frequency, const WOID& speaker, const WOID& recipient, const char* text) override;
    void TellPlayer(const char* text, float frequency) override;
    bool SetRemotePlayer(const WOID& aircraft) override;
    void SetNetIdsPlayer(int player) override { netIdsPlayer = player; }
    int GenerationType() override { return generation; }
    int PlayerSide() override { return side; }
    int DamageStates() override { return 5; }
    int SimulatorState() override { return simulatorState; }
    void SetSimulatorState(int state) override { simulatorState = state; }
    void LogAircraft(uint32_t) override {}

    // An object on this machine: local when simulated here.
    void Add(const WOID& id, bool local, int stores = 4, int items = 3) {
        objects[id.Word()] = {true, local, true, stores, items};
    }

    std::map<uint32_t, Object> objects;
    std::vector<std::string> calls;  // what the handlers did, one line each
    std::vector<std::pair<int, int>> progress;
    uint32_t game = 0;
    uint32_t frames = 0;
    int generation = 1;
    int side = 1;
    int simulatorState = 0;
    int netIdsPlayer = -1;

private:
    ManualClock& clock_;
};

class Owner : public NetConnectionOwner {
public:
    void PlayerJoined(QxMPlayer_Struct* player) override { joined.push_back(player->callSign); }
    void PlayerQuit(QxMPlayer_Struct* player) override { quit.push_back(player->callSign); }
    void ConnectionLost() override { ++lost; }
    void ReceiveMessage(const NetMessage& message, int sender) override;

    std::vector<std::string> joined, quit, lobby;
    int lost = 0;
};

struct Peer {
    // The connection's owner is the given one, or the recording double.
    explicit Peer(const std::string& call, NetConnectionOwner* other = nullptr);
    ManualClock clock;
    World world{clock};
    Owner owner;
    NetConnection connection;
    std::string callSign;

    bool Host(int maxPlayers = 8);
    bool Join();
    // Drains what arrived (one frame's receive).
    void Pump() { connection.ProcessIncoming(0); }
};

// Every peer drains, then flushes, a few rounds over (the first is the host).
void PumpAll(const std::vector<Peer*>& peers);

// A flight member's id: group number, member.
WOID Member(int group, int member);

}  // namespace nettest
