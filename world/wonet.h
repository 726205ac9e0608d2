// The network connection's way into the world: its handlers find, kill,
// explode and launch from the world's objects, make effects and
// explosions, hand messages to the objects and the radio, tell the local
// player, bind remote players through the campaign and read and set the
// simulator's state. The main window gives it to the program's connection,
// with the fly window's progress text.
#pragma once

#include "net/networld.h"

class WorldNet : public ClockNetWorld {
public:
    Object Find(const WOID& id) override;
    void Kill(const WOID& victim, const WOID& weapon, const WOID& killer) override;
    void KillBySide(const WOID& victim, int side) override;
    void Explode(const WOID& object) override;
    void Launch(const WOID& launcher, int store, const WOID& target, const WOID& weapon, int option) override;
    bool EffectKnown(int type) override;
    void CreateEffect(int type, const WOPosition& position) override;
    void CreateExplosion(const WOPosition& position, int type) override;
    void Deliver(const WOID& object, const NetMessage& message) override;
    void RadioCall(float frequency, const WOID& speaker, const WOID& recipient, int id) override;
    void RadioText(float frequency, const WOID& speaker, const WOID& recipient, const char* text) override;
    void TellPlayer(const char* text, float frequency) override;
    bool SetRemotePlayer(const WOID& aircraft) override;
    void LogAircraft(uint32_t gameTime) override;
    int GenerationType() override;
    int PlayerSide() override;
    int DamageStates() override;
    int SimulatorState() override;
    void SetSimulatorState(int state) override;
};
