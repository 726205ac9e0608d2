// What the network connection's handlers reach of the rest of the program:
// the game clock, the world objects, the radio, the campaign's remote
// players, the simulator's state and the fly window's progress text. One
// per connection, so that peers in one process each have their own.
//
// The program's own (Program) reads the game clock and answers neutrally
// for the rest until the world's side is bound: no object is found, so
// messages about objects are skipped.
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

    // The program's: the game clock, and neutral answers for the rest.
    static NetWorld* Program();
};
