// Load queues: requests for resources served in order, a little at a time
// within a budget, each finished by its completion handler on the main
// thread. A queue with a reader hands the reading to a background thread and
// only starts reads and collects finished ones.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "shell/resource.h"

class ResQueue;
using ResEmptyHandler = void (*)(void* user, ResQueue* queue);

class ResQueue {
public:
    // Null when a reader is asked for and none can be had.
    static ResQueue* Create(bool reader, int chunkSize, int rate);
    // Refused (false) while the queue is being processed.
    static bool Destroy(ResQueue* queue);

    // Drops every request (no handler runs; partly read data stays).
    bool Clear();
    // Requests for id 0 are dropped; id kResMarker loads nothing and
    // finishes once every request before it has.
    void Append(int id, ResHandler handler, void* user);
    // The entry is read into the caller's block (ResBlockSize bytes, below
    // 4 GB). False for an unknown id, no block or an entry that has data.
    bool Add(int id, ResHandler handler, void* user, void* block);
    // The same with the resource type's load handler as the completion.
    void AppendTyped(int id, void* user);
    bool AddTyped(int id, void* user, void* block);
    // Finishes the first request for id at once; false when there is none.
    bool LoadNow(int id);
    // Drops the first request for id and unloads what was read for it.
    bool Remove(int id);
    int CountRequests(int id) const;
    int Size() const;
    void SetEmptyHandler(ResEmptyHandler handler, void* user);
    // Serves requests for up to budget ms (0: until the queue is empty). 0,
    // or the first failure of a step (RES_UNKNOWN_ID, RES_NO_MEMORY,
    // RES_SHORT_READ, RES_BAD_FORMAT); a failed request is finished with
    // null data.
    int Process(int budget);

    // Drops the requests whose id doomed picks (their archive goes).
    void DropRequests(const std::function<bool(int id)>& doomed);

    int reader() const { return reader_; }

private:
    friend void ResShutDownQueues();
    struct Request {
        int id;
        ResHandler handler;
        void* user;
    };

    ResQueue() = default;
    ~ResQueue() = default;
    void HandOverToReader();
    void Erase(size_t index);
    int64_t ByteBudget(int budget) const;
    void SampleRate(int64_t bytes);

    std::deque<Request> requests_;
    bool busy_ = false;
    ResEmptyHandler emptyHandler_ = nullptr;
    void* emptyUser_ = nullptr;
    // Throughput in bytes per ms over the last eight calls.
    DWORD rateStart_ = 0;
    int ratePosition_ = 0;
    int32_t rateSamples_[8] = {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768};
    int reader_ = 0;
    size_t handedOver_ = 0;  // requests at the front handed to the reader
};

// The default queue (made by ResInit) and its operations.
ResQueue* ResDefaultQueue();
void ResRequest(int id, ResHandler handler, void* user);
void ResRequestTyped(int id, void* user);
bool ResRequestInto(int id, ResHandler handler, void* user, void* block);
bool ResRequestTypedInto(int id, void* user, void* block);
bool ResLoadRequestNow(int id);
bool ResCancelRequest(int id);
int ResCountRequests(int id);
int ResQueueSize();
bool ResClearQueue();
void ResSetQueueEmptyHandler(ResEmptyHandler handler, void* user);
int ResProcessQueue(int budget);
