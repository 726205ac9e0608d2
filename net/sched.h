// The scheduler behind a dispenser: sends a message at once, or queues it
// until the frame's flush. Queued messages leave in the order they came.
#pragma once

#include <cstdint>
#include <deque>

#include "net/msg.h"

class CQxMulti;
class NetConnection;

class Scheduler {
public:
    static constexpr int kBuffer = 1024;

    Scheduler(NetConnection* owner, CQxMulti* transport);
    virtual ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // False when the message did not go (the destination is gone and
    // dropped, or the transport refused it).
    bool SendNow(const NetMessage& message, int destination);
    // Refuses a message over the send buffer.
    bool Queue(const NetMessage& message, int destination, int queue = 0);
    // Sends every queued message; false when one did not go.
    bool Flush();
    int Queued() const { return static_cast<int>(queues_[0].size() + queues_[1].size()); }

private:
    struct Node {
        NetMessage message;
        int destination;
    };
    bool Send(const NetMessage& message, int destination, const void* bytes, int length);

    NetConnection* owner_;
    CQxMulti* transport_;
    std::deque<Node> queues_[2];
    uint8_t buffer_[kBuffer];
};
