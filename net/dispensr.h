// The way every message leaves: at once or queued for the frame's flush.
// A host and a client each have their kind; both send alike.
#pragma once

#include "net/sched.h"

class Dispenser {
public:
    Dispenser(NetConnection* owner, CQxMulti* transport) : scheduler_(owner, transport) {}
    virtual ~Dispenser() = default;

    bool SendNow(const NetMessage& message, int destination) { return scheduler_.SendNow(message, destination); }
    bool Queue(const NetMessage& message, int destination) { return scheduler_.Queue(message, destination, 0); }
    bool Flush() { return scheduler_.Flush(); }
    int Queued() const { return scheduler_.Queued(); }

private:
    Scheduler scheduler_;
};

class HostDispenser final : public Dispenser {
public:
    using Dispenser::Dispenser;
};

class ClientDispenser final : public Dispenser {
public:
    using Dispenser::Dispenser;
};
