// A network message: a handle on a shared, reference-counted body (type,
// the sender object's id, a game time stamp and the payload). The
// guaranteed-delivery flag belongs to the handle, so a relay can send the
// same body with another flag; setters give a shared handle its own body
// first. On the wire: type (1 byte), sender id (4), time (4), then the
// payload, little-endian.
#pragma once

#include <cstdint>

#include "shell/woid.h"

struct NetMessageBody {
    uint8_t type = 0;
    WOID sender;
    uint32_t time = 0;
    uint8_t* payload = nullptr;
    uint32_t length = 0;
    int references = 1;
};

class NetMessage {
public:
    static constexpr int kHeader = 9;
    // Type 3 carries a front-end message (the record of the user interface).
    static constexpr uint8_t kUserInterface = 3;

    // An empty handle (no body).
    NetMessage() = default;
    NetMessage(uint8_t type, const WOID& sender, uint32_t time, const void* payload, int length, bool guaranteed);
    NetMessage(const NetMessage& other);
    NetMessage& operator=(const NetMessage& other);
    ~NetMessage() { Release(); }

    // Drops this handle's reference; the references the body has left, 0
    // when it is gone (or there was none).
    int Release();

    bool Empty() const { return body_ == nullptr; }
    uint8_t Type() const { return body_ ? body_->type : 0; }
    const WOID& Sender() const { return body_ ? body_->sender : WOID::Null(); }
    uint32_t Time() const { return body_ ? body_->time : 0; }
    const uint8_t* Payload() const { return body_ ? body_->payload : nullptr; }
    int Length() const { return body_ ? static_cast<int>(body_->length) : 0; }
    int PayloadLength() const { return Length(); }
    bool Guaranteed() const { return guaranteed_; }
    void SetGuaranteed(bool on) { guaranteed_ = on; }
    int References() const { return body_ ? body_->references : 0; }

    // Types above 24 are refused.
    bool SetType(uint8_t type);
    void SetSender(const WOID& sender);
    void SetTime(uint32_t time);
    void SetPayload(const void* payload, int length);

    // Writes the wire form when it fits in *length bytes; *length becomes
    // the size the form needs (capacity 0 asks for it).
    bool Serialise(void* buffer, int* length) const;
    // The message of a received datagram; an empty handle for a null buffer
    // or one shorter than the header.
    static NetMessage Parse(const void* buffer, int length);

private:
    void Own();

    NetMessageBody* body_ = nullptr;
    bool guaranteed_ = false;
};
