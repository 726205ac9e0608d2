/*
 * Serialises messages and hands them to the transport, at once through SendNow or from two queues
 * that Flush empties. Both ways end in Send, which reports failures to the owning connection.
 */
#include "net/sched.h"

#include <cstdint>
#include <vector>

#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "outside/mplink5/mplink5.h"

Scheduler::Scheduler(NetConnection* owner, CQxMulti* transport) : owner_(owner), transport_(transport) {}

Scheduler::~Scheduler() = default;

bool Scheduler::Send(const NetMessage& message, int destination, const void* bytes, int length) {
    // Without player information the sender is given as -1.
    const int local = owner_->PlayerInfo() ? owner_->PlayerInfo()->id : -1;
    const int result = transport_->Send(local, destination, bytes, length, 0, message.Guaranteed());
    // A vanished destination costs that player its place and is not recorded as an error.
    if (result == mplink::kPlayerGone || result == mplink::kQueuedPlayerGone) {
        owner_->DropPlayer(destination);
        return false;
    }
    if (result != mplink::kOk) {
        owner_->RecordError(result);
        return false;
    }
    return true;
}

bool Scheduler::SendNow(const NetMessage& message, int destination) {
    if (message.Empty()) return false;
    int length = 0;
    message.Serialise(nullptr, &length);
    std::vector<uint8_t> bytes(length);
    if (!message.Serialise(bytes.data(), &length)) return false;
    return Send(message, destination, bytes.data(), length);
}

bool Scheduler::Queue(const NetMessage& message, int destination, int queue) {
    if (message.Empty()) return false;
    // Flush serialises into the fixed buffer, so the size is checked here; SendNow allocates to
    // fit.
    if (NetMessage::kHeader + message.Length() > kBuffer) {
        debug("--NETWORK ERROR-- message %d of %d bytes is over the send buffer; not queued\n", message.Type(),
              NetMessage::kHeader + message.Length());
        return false;
    }
    queues_[queue == 1 ? 1 : 0].push_back(Node{message, destination});
    return true;
}

bool Scheduler::Flush() {
    uint8_t* buffer = buffer_;
    bool all = true;
    // Queue 0 empties before queue 1, so order holds within a queue, not between them.
    for (auto& queue : queues_) {
        while (!queue.empty()) {
            Node node = std::move(queue.front());
            // Removed before sending: a message that fails is dropped, not retried, and the rest
            // still go.
            queue.pop_front();
            int length = kBuffer;
            if (!node.message.Serialise(buffer, &length)) {
                all = false;
                continue;
            }
            if (!Send(node.message, node.destination, buffer, length)) all = false;
        }
    }
    return all;
}
