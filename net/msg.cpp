/*
 * Implements message handles that share one counted body, and their conversion to and from bytes.
 * Copying a handle only raises the count; each setter that changes the body first calls Own, so
 * other handles keep seeing the old contents. The count is a plain int, so handles on one body
 * must not be copied or released from several threads at once.
 */
#include "net/msg.h"

#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"

namespace {

// The payload is copied, so the caller keeps its buffer. A null payload or a length of 0 or less
// gives a body without one. The new body's count of 1 belongs to the caller.
NetMessageBody* NewBody(uint8_t type, const WOID& sender, uint32_t time, const void* payload, int length) {
    auto* body = new (std::nothrow) NetMessageBody;
    QX_MemAssert(body != nullptr, 0, body);
    body->type = type;
    body->sender = sender;
    body->time = time;
    if (payload && length > 0) {
        body->payload = new (std::nothrow) uint8_t[length];
        QX_MemAssert(body->payload != nullptr, 0, body->payload);
        std::memcpy(body->payload, payload, length);
        body->length = static_cast<uint32_t>(length);
    }
    return body;
}

}  // namespace

NetMessage::NetMessage(uint8_t type, const WOID& sender, uint32_t time, const void* payload, int length,
                       bool guaranteed)
    : body_(NewBody(type, sender, time, payload, length)), guaranteed_(guaranteed) {}

NetMessage::NetMessage(const NetMessage& other) : body_(other.body_), guaranteed_(other.guaranteed_) {
    if (body_) ++body_->references;
}

NetMessage& NetMessage::operator=(const NetMessage& other) {
    // Raised before Release so that self-assignment can't free the body: a sole reference goes 1,
    // 2, 1.
    if (other.body_) ++other.body_->references;
    Release();
    body_ = other.body_;
    guaranteed_ = other.guaranteed_;
    return *this;
}

int NetMessage::Release() {
    if (!body_) return 0;
    const int left = --body_->references;
    if (left <= 0) {
        delete[] body_->payload;
        delete body_;
    }
    body_ = nullptr;
    return left < 0 ? 0 : left;
}

// Afterwards body_ is non-null and has this handle as its only holder.
void NetMessage::Own() {
    if (!body_) {
        body_ = NewBody(0, WOID::Null(), 0, nullptr, 0);
        return;
    }
    if (body_->references == 1) return;
    NetMessageBody* copy = NewBody(body_->type, body_->sender, body_->time, body_->payload, Length());
    // Can't reach 0 here, because a sole holder has already returned.
    --body_->references;
    body_ = copy;
}

bool NetMessage::SetType(uint8_t type) {
    if (type > 24) return false;
    Own();
    body_->type = type;
    return true;
}

void NetMessage::SetSender(const WOID& sender) {
    Own();
    body_->sender = sender;
}

void NetMessage::SetTime(uint32_t time) {
    Own();
    body_->time = time;
}

void NetMessage::SetPayload(const void* payload, int length) {
    Own();
    // Built before the old body is released, so payload may point into this message's own payload.
    NetMessageBody* fresh = NewBody(body_->type, body_->sender, body_->time, payload, length);
    Release();
    body_ = fresh;
}

bool NetMessage::Serialise(void* buffer, int* length) const {
    const int needed = kHeader + Length();
    // Decided before *length is overwritten with the needed size. A 12-byte payload needs 21,
    // which the caller gets even when the call fails.
    const bool fits = buffer && *length >= needed;
    *length = needed;
    if (!fits) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t sender = Sender().Word();
    const uint32_t time = Time();
    out[0] = Type();
    // Copied bytewise because offsets 1 and 5 are not aligned for a 32-bit store.
    std::memcpy(out + 1, &sender, 4);
    std::memcpy(out + 5, &time, 4);
    if (Length() > 0) std::memcpy(out + kHeader, Payload(), Length());
    return true;
}

NetMessage NetMessage::Parse(const void* buffer, int length) {
    if (!buffer || length < kHeader) return NetMessage();
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t sender, time;
    std::memcpy(&sender, in + 1, 4);
    std::memcpy(&time, in + 5, 4);
    // The guaranteed flag isn't in the wire form, so it starts false. Exactly 9 bytes give a
    // message with no payload.
    return NetMessage(in[0], WOID::FromWord(sender), time, in + kHeader, length - kHeader, false);
}
