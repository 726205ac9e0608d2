// What the traffic control and the landing signal officer say goes out
// through the radio director; tests install a recorder.
#pragma once

class WorldObject;

class TowerRadio {
public:
    virtual ~TowerRadio() = default;
    // Cuts speech of this priority short.
    virtual void Interrupt(int priority);
    virtual void Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count);
};

// Never null.
TowerRadio& Tower();
// Null goes back to the radio director.
void SetTowerRadio(TowerRadio* radio);
