// The receive path: drains the transport, turns each datagram into a
// message, checks it against its sender, hands it to its handler and, on
// the host, relays it to the other players. A message that fails a check
// is dropped with a "--NETWORK ERROR--" line, changes nothing and is not
// relayed.
#pragma once

#include <cstdint>

#include "net/msg.h"

class CQxMulti;
class NetConnection;

class Demux {
public:
    static constexpr int kBuffer = 1024;
    // A clock message further than this from the local game time is
    // ignored.
    static constexpr uint32_t kClockJumpLimit = 60000;

    Demux(NetConnection* owner, CQxMulti* transport, bool host);
    virtual ~Demux();
    Demux(const Demux&) = delete;
    Demux& operator=(const Demux&) = delete;

    void Process(int budgetMs);
    void Dispatch(const NetMessage& message, int from, int destination, uint32_t delay);
    void SystemMessage(const uint8_t* record);
    // Messages handled and dropped by a check so far.
    int Received() const { return received_; }
    int Refused() const { return refused_; }

private:
    // Null when the message may be handled; else why not.
    const char* Check(const NetMessage& message, int from, int destination);
    const char* CheckOwned(const WOID& id, int from);
    void Handle(const NetMessage& message, int from, int destination, uint32_t delay);

    NetConnection* owner_;
    CQxMulti* transport_;
    bool host_;
    int received_ = 0;
    int refused_ = 0;
    // One per connection: peers of one process may run side by side.
    uint8_t buffer_[kBuffer];
};
