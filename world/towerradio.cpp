/*
 * Speech goes to the built-in g_director unless SetTowerRadio has installed another object, which
 * is not owned and must outlive its use here.
 */
#include "world/towerradio.h"

#include "world/radio.h"

namespace {
TowerRadio g_director;
TowerRadio* g_radio = &g_director;
}  // namespace

void TowerRadio::Interrupt(int priority) { (void)priority; }

void TowerRadio::Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count) {
    RadioDirector::Send(channel, speaker, receivers, messageId, count);
}

TowerRadio& Tower() { return *g_radio; }
void SetTowerRadio(TowerRadio* radio) { g_radio = radio ? radio : &g_director; }
