/*
 * Serves queued resource requests from the front, a bounded slice per Process call, and runs a
 * request's handler once its entry is complete or has failed. With a reader, Process first hands
 * waiting reads to it and collects finished ones, then steps the front request as it would without
 * one. The count handedOver_ covers the front requests the reader already has, so single removals
 * go through Erase. While busy_ is set, Process, Clear and Destroy do nothing, so a handler may
 * append or remove requests but cannot pull the queue away. The free functions at the end forward
 * to one default queue.
 */
#include "shell/resqueue.h"

#include <algorithm>
#include <vector>

#include "outside/corekit/corekit.h"
#include "shell/reader.h"
#include "shell/resentry.h"
#include "shell/restype.h"

namespace {

// Steps one Process call may take on a queue with a reader, whatever its budget.
constexpr int kReaderStepLimit = 11;
// Bytes per ms, the lowest rate SampleRate records, so slow calls cannot shrink later byte budgets
// to almost nothing.
constexpr int32_t kRateFloor = 512;

// Holds each queue from Create until Destroy, so an unmount also reaches queues other than the
// default one.
std::vector<ResQueue*> liveQueues;
ResQueue* defaultQueue = nullptr;

}  // namespace

ResQueue* ResQueue::Create(bool reader, int chunkSize, int rate) {
    int id = 0;
    if (reader) {
        id = AsyncReaderCreate(chunkSize, rate);
        if (id < 0) return nullptr;
    }
    auto* q = new ResQueue;
    q->reader_ = id;
    liveQueues.push_back(q);
    return q;
}

bool ResQueue::Destroy(ResQueue* q) {
    if (!q || q->busy_) return false;
    if (q->reader_) AsyncReaderDestroy(q->reader_);
    std::erase(liveQueues, q);
    delete q;
    return true;
}

bool ResQueue::Clear() {
    if (busy_) return false;
    if (reader_) {
        AsyncReaderPause(reader_);
        AsyncReaderFlush(reader_);
        AsyncReaderResume(reader_);
    }
    requests_.clear();
    // A stale count would make HandOverToReader treat new requests as already handed over.
    handedOver_ = 0;
    return true;
}

void ResQueue::Append(int id, ResHandler handler, void* user) {
    if (id != 0) requests_.push_back({id, handler, user});
}

bool ResQueue::Add(int id, ResHandler handler, void* user, void* block) {
    ResEntry e = ResFind(id);
    // The block is tied to the entry before anything is queued, so a refusal leaves no request
    // behind.
    if (!e || !block || e.state().data || !ResAdoptBlock(e, block)) return false;
    Append(id, handler, user);
    return true;
}

// The type's handler is looked up now; one set later does not reach requests already queued.
void ResQueue::AppendTyped(int id, void* user) { Append(id, ResTypeLoadHandler(ResType(id)), user); }

bool ResQueue::AddTyped(int id, void* user, void* block) {
    return Add(id, ResTypeLoadHandler(ResType(id)), user, block);
}

void ResQueue::Erase(size_t index) {
    requests_.erase(requests_.begin() + std::ptrdiff_t(index));
    // With 3 handed over, erasing index 1 leaves 2, while erasing index 4 leaves 3.
    if (index < handedOver_) --handedOver_;
}

bool ResQueue::LoadNow(int id) {
    auto at = std::find_if(requests_.begin(), requests_.end(), [id](const Request& r) { return r.id == id; });
    if (at == requests_.end()) return false;
    Request r = *at;
    Erase(size_t(at - requests_.begin()));
    if (void* data = ResLoad(id)) {
        // The reference from ResLoad passes to the handler; without one it is released here, which
        // can unload the entry again.
        if (r.handler) r.handler(id, data, r.user);
        else ResFree(data);
    }
    return true;
}

bool ResQueue::Remove(int id) {
    auto at = std::find_if(requests_.begin(), requests_.end(), [id](const Request& r) { return r.id == id; });
    if (at == requests_.end()) return false;
    Erase(size_t(at - requests_.begin()));
    if (ResEntry e = ResFind(id)) ResUnload(e);
    return true;
}

int ResQueue::CountRequests(int id) const {
    return int(std::count_if(requests_.begin(), requests_.end(), [id](const Request& r) { return r.id == id; }));
}

int ResQueue::Size() const { return int(requests_.size()); }

void ResQueue::SetEmptyHandler(ResEmptyHandler handler, void* user) {
    emptyHandler_ = handler;
    emptyUser_ = user;
}

void ResQueue::DropRequests(const std::function<bool(int id)>& doomed) {
    // Runs from the back, so an erase shifts only requests already looked at.
    for (size_t i = requests_.size(); i-- > 0;) {
        if (requests_[i].id != kResMarker && doomed(requests_[i].id)) Erase(i);
    }
}

// Hands every request not yet handed over to the reader, in order, until its
// slots are full, and collects the data reads it has finished.
void ResQueue::HandOverToReader() {
    if (requests_.empty()) {
        AsyncReaderFlush(reader_);
        return;
    }
    // Stops at the first read the reader does not take, so the handed-over requests stay an
    // unbroken run at the front.
    for (size_t i = 0; i < requests_.size(); ++i) {
        ResEntry e = requests_[i].id == kResMarker ? ResEntry{} : ResFind(requests_[i].id);
        if (i >= handedOver_) {
            // Markers and unknown ids count as handed over; the front step
            // finishes them.
            if (e && !ResStartReaderRead(e, reader_, false)) return;
            ++handedOver_;
        } else if (e) {
            ResPollReaderRead(e);
        }
    }
}

// Turns time into bytes through the mean of the eight samples: on a new queue, 2 ms gives 2 x
// 32768 = 65536 bytes.
int64_t ResQueue::ByteBudget(int budget) const {
    if (budget <= 0) return 0;
    int64_t sum = 0;
    for (int32_t s : rateSamples_) sum += s;
    return std::max<int64_t>(int64_t(budget) * (sum / 8), 1);
}

// Time counts from the start of Process and so includes handlers. 100000 bytes in 4 ms records
// 25000; 1000 bytes in 10 ms would be 100 and records 512.
void ResQueue::SampleRate(int64_t bytes) {
    DWORD elapsed = ResNow() - rateStart_;
    if (bytes <= 0 || elapsed == 0) return;
    rateSamples_[ratePosition_] = int32_t(std::clamp<int64_t>(bytes / elapsed, kRateFloor, INT32_MAX));
    ratePosition_ = (ratePosition_ + 1) % 8;
}

int ResQueue::Process(int budget) {
    if (busy_) return RES_OK;
    busy_ = true;
    rateStart_ = ResNow();
    if (reader_) HandOverToReader();
    DWORD deadline = rateStart_ + DWORD(std::max(budget, 0));
    int64_t byteBudget = ByteBudget(budget);  // 0: no limit
    int64_t bytes = 0;
    int result = RES_OK;
    for (int steps = 1; result == RES_OK && !requests_.empty(); ++steps) {
        Request r = requests_.front();
        bool finished = r.id == kResMarker;
        void* data = nullptr;
        if (!finished) {
            ResEntry e = ResFind(r.id);
            int64_t progress = 0;
            if (!e) {
                debug("ERROR: Load queue: there is no resource %d", r.id);
                result = RES_UNKNOWN_ID;
            } else {
                // Passes what is left of the byte budget, at least 1 because 0 is passed for no
                // limit.
                result = ResReadEntry(e, byteBudget > 0 ? std::max<int64_t>(byteBudget - bytes, 1) : 0, &progress,
                                      reader_);
            }
            bytes += progress;
            // A failure also ends the loop, which runs only while result is RES_OK; the requests
            // behind it wait for the next call.
            if (result < 0) {
                finished = true;
            } else if (e.complete()) {
                finished = true;
                // This reference is for the handler. Without one, ResUnlock takes it back and the
                // data stays loaded.
                ResLockEntry(e);
                data = e.state().data;
            }
        }
        if (finished) {
            // Erased before the handler runs, hence the copy in r; requests the handler appends
            // can still be served by this loop.
            Erase(0);
            if (r.handler) r.handler(r.id, data, r.user);
            else if (data) ResUnlock(data);
        }
        if (reader_ && steps >= kReaderStepLimit) break;
        // The signed difference keeps the test right when the millisecond counter wraps. An
        // unfinished entry stays at the front for the next call.
        if (budget > 0 && int32_t(ResNow() - deadline) >= 0) break;
        if (byteBudget > 0 && bytes >= byteBudget) break;
    }
    // Runs whenever a call ends with an empty queue, even if it began empty. busy_ is still set,
    // so requests appended here wait for the next Process.
    if (emptyHandler_ && requests_.empty()) emptyHandler_(emptyUser_, this);
    SampleRate(bytes);
    busy_ = false;
    return result;
}

// ---- the default queue ---------------------------------------------------------

void ResDropRequests(const std::function<bool(int id)>& doomed) {
    for (ResQueue* q : liveQueues) q->DropRequests(doomed);
}

bool ResCreateDefaultQueue(bool reader, int chunkSize, int rate) {
    if (defaultQueue) ResQueue::Destroy(defaultQueue);
    defaultQueue = ResQueue::Create(reader, chunkSize, rate);
    return defaultQueue != nullptr;
}

void ResShutDownQueues() {
    // Destroy refuses a queue being processed; that one stays the default and only loses its
    // reader below.
    if (defaultQueue && ResQueue::Destroy(defaultQueue)) defaultQueue = nullptr;
    // Queues their owners still hold lose their readers, which stop now: a
    // later reader with the same number is not theirs.
    for (ResQueue* q : liveQueues) q->reader_ = 0;
}

ResQueue* ResDefaultQueue() { return defaultQueue; }

void ResRequest(int id, ResHandler handler, void* user) {
    if (defaultQueue) defaultQueue->Append(id, handler, user);
}

void ResRequestTyped(int id, void* user) {
    if (defaultQueue) defaultQueue->AppendTyped(id, user);
}

bool ResRequestInto(int id, ResHandler handler, void* user, void* block) {
    return defaultQueue && defaultQueue->Add(id, handler, user, block);
}

bool ResRequestTypedInto(int id, void* user, void* block) {
    return defaultQueue && defaultQueue->AddTyped(id, user, block);
}

bool ResLoadRequestNow(int id) { return defaultQueue && defaultQueue->LoadNow(id); }

bool ResCancelRequest(int id) { return defaultQueue && defaultQueue->Remove(id); }

int ResCountRequests(int id) { return defaultQueue ? defaultQueue->CountRequests(id) : 0; }

int ResQueueSize() { return defaultQueue ? defaultQueue->Size() : 0; }

bool ResClearQueue() { return defaultQueue && defaultQueue->Clear(); }

void ResSetQueueEmptyHandler(ResEmptyHandler handler, void* user) {
    if (defaultQueue) defaultQueue->SetEmptyHandler(handler, user);
}

int ResProcessQueue(int budget) { return defaultQueue ? defaultQueue->Process(budget) : RES_OK; }
