#include "net/msg.h"

NetMessage::NetMessage(uint8_t type, const WOID& sender, uint32_t time, const void* payload, int length,
                       bool guaranteed)
    : type_(type), sender_(sender), time_(time), guaranteed_(guaranteed) {
    if (payload && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        payload_.assign(bytes, bytes + length);
    }
}

int NetMessage::Release() {
    const int left = --references_;
    if (left <= 0) delete this;
    return left;
}
