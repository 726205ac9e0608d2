/*
 * Runs several network peers inside one process and records what their messages do. Each Peer ties
 * its NetConnection to its own World and ManualClock. Host has to come before Join, which enters
 * the last session listed; PumpAll then carries the traffic by receiving and flushing in turn. The
 * effects end up as text lines in World and Owner, where a test can compare them.
 */
#include "tests/net/peers.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "net/wire.h"

namespace nettest {

namespace {

std::string Hex(const WOID& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", id.Word());
    return text;
}

// The largest float prints 39 digits here, so 64 characters hold any value.
std::string Frequency(float frequency) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", frequency);
    return text;
}

}  // namespace

void ManualClock::Sleep(int ms) {
    // A negative wait is ignored: cast to unsigned, -1 would wrap and set the clock back by a
    // millisecond.
    if (ms > 0) now += static_cast<uint32_t>(ms);
    // A real pause that lets peers on other threads run; it adds nothing to the manual time.
    if (yieldUs) usleep(static_cast<useconds_t>(yieldUs));
}

// An unknown id gives a value-initialised Object, and the lookup adds no entry to the map.
NetWorld::Object World::Find(const WOID& id) {
    auto found = objects.find(id.Word());
    return found == objects.end() ? Object{} : found->second;
}

void World::Kill(const WOID& victim, const WOID& weapon, const WOID& killer) {
    calls.push_back("Kill " + Hex(victim) + " weapon " + Hex(weapon) + " killer " + Hex(killer));
}

void World::KillBySide(const WOID& victim, int side) {
    calls.push_back("KillBySide " + Hex(victim) + " " + std::to_string(side));
}

void World::Explode(const WOID& object) { calls.push_back("Explode " + Hex(object)); }

void World::Launch(const WOID& launcher, int store, const WOID& target, const WOID& weapon, int option) {
    calls.push_back("Launch " + Hex(launcher) + " store " + std::to_string(store) + " target " + Hex(target) +
                    " weapon " + Hex(weapon) + " option " + std::to_string(option));
}

void World::CreateEffect(int type, const WOPosition& position) {
    // Only x is recorded, in raw units of 1/256.
    calls.push_back("Effect " + std::to_string(type) + " at " + std::to_string(position.x.Raw()));
}

void World::CreateExplosion(const WOPosition& position, int type) {
    calls.push_back("Explosion " + std::to_string(type) + " at " + std::to_string(position.x.Raw()));
}

void World::Deliver(const WOID& object, const NetMessage& message) {
    calls.push_back("Deliver " + std::to_string(message.Type()) + " to " + Hex(object) + " (" +
                    std::to_string(message.Length()) + " bytes)");
}

void World::RadioCall(float frequency, const WOID& speaker, const WOID& recipient, int id) {
    calls.push_back("Radio " + std::to_string(id) + " from " + Hex(speaker) + " to " + Hex(recipient) + " on " +
                    Frequency(frequency));
}

void World::RadioText(float frequency, const WOID& speaker, const WOID& recipient, const char* text) {
    calls.push_back("RadioText \"" + std::string(text) + "\" from " + Hex(speaker) + " to " + Hex(recipient) + " on " +
                    Frequency(frequency));
}

void World::TellPlayer(const char* text, float frequency) {
    char f[16];
    std::snprintf(f, sizeof f, "%.1f", frequency);
    calls.push_back(std::string("Tell \"") + text + "\" on " + f);
}

bool World::SetRemotePlayer(const WOID& aircraft) {
    calls.push_back("Remote " + Hex(aircraft));
    return true;
}

void Owner::ReceiveMessage(const NetMessage& message, int sender) {
    // Expects a zero-terminated text at byte 48 of the payload.
    lobby.push_back(std::string(reinterpret_cast<const char*>(message.Payload()) + 48) + " from " +
                    std::to_string(sender));
}

// The connection is declared after the clock, world and owner it points to, so it is destroyed
// before them. With an owner passed in, the recording one stays empty.
Peer::Peer(const std::string& call, NetConnectionOwner* other) : connection(other ? other : &owner), callSign(call) {
    connection.SetWorld(&world);
    connection.Transport()->SetClock(&clock);
}

bool Peer::Host(int maxPlayers) {
    return connection.OpenService(kInProcess) && connection.CreateSession("test", maxPlayers, 0, "secret", 1, 7, 0,
                                                                          ("pilot " + callSign).c_str(),
                                                                          callSign.c_str());
}

bool Peer::Join() {
    if (!connection.OpenService(kInProcess)) return false;
    int count = 0;
    const QxMSession_Struct* sessions = connection.GetSessions(&count);
    // With no session the index below would be -1.
    if (count < 1) return false;
    // The newest session: earlier tests' hosts have left theirs.
    return connection.JoinSession(sessions[count - 1].id, ("pilot " + callSign).c_str(), callSign.c_str());
}

void PumpAll(const std::vector<Peer*>& peers) {
    // A peer can receive in the same round what an earlier one flushed, but an answer to an
    // earlier peer waits for the next round. Hence more than one.
    for (int round = 0; round < 3; ++round)
        for (Peer* p : peers) {
            p->Pump();
            p->connection.ProcessOutgoing();
        }
}

WOID Member(int group, int member) {
    WOID id;
    // The second argument is the side, so these ids all belong to side 1.
    id.Set(1, 1, group, member);
    return id;
}

}  // namespace nettest
