// A network message: a 9-byte header (type, sender object id, simulation
// time), a payload and the guaranteed-delivery flag. Reference counted:
// made with one reference, Release drops one and the last one deletes it.
// First form: the message itself; what each type carries comes with the
// network layer.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/woid.h"

class NetMessage {
public:
    // Type 3 carries a front-end message (the record of the user interface).
    static constexpr uint8_t kUserInterface = 3;

    NetMessage(uint8_t type, const WOID& sender, uint32_t time, const void* payload, int length, bool guaranteed);
    NetMessage(const NetMessage&) = delete;
    NetMessage& operator=(const NetMessage&) = delete;

    void AddRef() { ++references_; }
    // The references left; 0 means the message is gone.
    int Release();

    uint8_t Type() const { return type_; }
    const WOID& Sender() const { return sender_; }
    uint32_t Time() const { return time_; }
    const uint8_t* Payload() const { return payload_.data(); }
    int Length() const { return static_cast<int>(payload_.size()); }
    bool Guaranteed() const { return guaranteed_; }

private:
    ~NetMessage() = default;

    uint8_t type_;
    WOID sender_;
    uint32_t time_;
    std::vector<uint8_t> payload_;
    bool guaranteed_;
    int references_ = 1;
};
