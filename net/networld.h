// What the network connection's handlers reach of the rest of the program:
// the game clock, the world objects, the radio, the campaign's remote
// players, the simulator's state and the fly window's progress text. One
// per connection, so that peers in one process each have their own.
//
// A connection starts with Program, which reads the game clock and answers
// neutrally for the rest: no object is found, so messages about objects
// are skipped. The main window gives it the world's (world/wonet).
#pragma once

#include <cstdint>

#include "shell/woid.h"
#include "shell/wopos.h"

class NetMessage;

class NetWorld {
public:
    virtual ~NetWorld() = default;

    virtual uint32_t GameTime() = 0;
    virtual void SetGameTime(uint32_t ms) = 0;
    virtual uint32_t RealTime() = 0;
    virtual uint32_t FrameCount() = 0;
    // The waits of the barriers and of a join.
    virtual void Sleep(int ms) = 0;
    // The fly window's progress text: string id, and the seconds left for
    // the countdown (ignored otherwise).
    virtual void Progress(int stringId, int seconds) = 0;

    // What a handler needs to know of an object; exists false when there
    // is none.
    struct Object {
        bool exists = false;
        bool local = false;  // simulated on this machine
        bool alive = false;
        int stores = 0;  // entries of its load
        int items = 0;   // its flight's configuration items
    };
    virtual Object Find(const WOID& id) = 0;
    // Kill(victim, weapon, killer, explode).
    virtual void Kill(const WOID& victim, const WOID& weapon, const WOID& killer) = 0;
    virtual void KillBySide(const WOID& victim, int side) = 0;
    virtual void Explode(const WOID& object) = 0;
    virtual void Launch(const WOID& launcher, int store, const WOID& target, const WOID& weapon, int option) = 0;
    virtual bool EffectKnown(int type) = 0;
    virtual void CreateEffect(int type, const WOPosition& position) = 0;
    virtual void CreateExplosion(const WOPosition& position, int type) = 0;
    // The object's own receive (types 14-21, 23, 24).
    virtual void Deliver(const WOID& object, const NetMessage& message) = 0;
    virtual void RadioCall(float frequency, const WOID& speaker, const WOID& recipient, int id) = 0;
    virtual void RadioText(float frequency, const WOID& speaker, const WOID& recipient, const char* text) = 0;
    // A radio text to the local player's controller.
    virtual void TellPlayer(const char* text, float frequency) = 0;
    virtual bool SetRemotePlayer(const WOID& aircraft) = 0;
    virtual void SetNetIdsPlayer(int player) = 0;
    virtual int GenerationType() = 0;
    virtual int PlayerSide() = 0;
    virtual int DamageStates() = 0;
    virtual int SimulatorState() = 0;
    virtual void SetSimulatorState(int state) = 0;
    // One "NETPOS:" line for every aircraft of the flight, at the game time
    // given.
    virtual void LogAircraft(uint32_t gameTime) = 0;

    // The game clock, and neutral answers for the rest (ClockNetWorld).
    static NetWorld* Program();
};

// The game clock's answers, and neutral ones for the rest: no object is
// found, nothing happens. The world's binding derives from it.
class ClockNetWorld : public NetWorld {
public:
    uint32_t GameTime() override;
    void SetGameTime(uint32_t ms) override;
    uint32_t RealTime() override;
    uint32_t FrameCount() override;
    void Sleep(int ms) override;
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
    void SetNetIdsPlayer(int player) override;
    int GenerationType() override { return 0; }
    int PlayerSide() override { return 0; }
    int DamageStates() override { return 0; }
    int SimulatorState() override { return -1; }
    void SetSimulatorState(int) override {}
    void LogAircraft(uint32_t) override {}
};
