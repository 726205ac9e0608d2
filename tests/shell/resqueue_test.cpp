/*
 * Requests go either into the library's own queue through the Res functions or into a queue with a
 * reader thread that the test creates. Processing the queue then reads the entries and calls the
 * completion handlers. Most tests pass Record as the handler, which notes each result in a shared
 * list and gives the data back, so a test checks order and content by looking at that list. Tests
 * with a reader pause it, sleep or process repeatedly, because their reads finish on another
 * thread.
 */
#include "shell/resqueue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/arena.h"
#include "shell/reader.h"
#include "shell/restype.h"
#include "tests/shell/restest.h"

namespace {

using restest::HoldsPattern;
using restest::Pattern;

constexpr uint32_t kTest = ResTypeCode("TEST");

// What the completion handlers saw, in order.
struct Completion {
    int id;
    // False for null data as well, so it also marks a failed request or a marker.
    bool patternOk;
    void* user;
};
// Global because handlers are plain functions without access to the fixture.
std::vector<Completion> done;

// The handler owns one reference to the data and must give it back. The comparison comes first
// because ResFree may unload the data; a null pointer passes through both steps without effect.
void Record(int id, void* data, void* user) {
    done.push_back({id, data && HoldsPattern(id, data, size_t(ResSize(id))), user});
    ResFree(data);
}

class Queues : public restest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        done.clear();
    }
    void TearDown() override {
        // A queue left by the test goes before the base fixture is taken down, the reverse of the
        // order in which they were set up.
        if (queue) {
            EXPECT_TRUE(ResQueue::Destroy(queue));
        }
        Fixture::TearDown();
    }
    // Base 6000 with count entries of bytes each.
    std::string MountEntries(int count, size_t bytes) {
        nob::Archive a(6000);
        // NextId gives the id that the entry is about to receive, so the pattern matches the id
        // that Record checks against.
        for (int i = 0; i < count; ++i) a.Add(kTest, Pattern(a.NextId(), bytes));
        std::string path = Write("queue.nob", a);
        EXPECT_EQ(Mount(path), RES_OK);
        return path;
    }
    // Processes until the queue is empty, giving the reader real time.
    void Drain(ResQueue* q) {
        // The limit keeps a stuck reader from hanging the test: after 20000 passes, at least 4
        // seconds of sleep, the size check below fails instead.
        for (int pass = 0; pass < 20000 && q->Size() > 0; ++pass) {
            q->Process(31);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(q->Size(), 0);
    }

    ResQueue* queue = nullptr;
};

TEST_F(Queues, AMarkerRunsOnceAfterTheRequestsBeforeIt) {
    MountEntries(2, 64);
    ResRequest(6001, Record, nullptr);
    ResRequest(6003, Record, nullptr);
    ResRequest(kResMarker, Record, reinterpret_cast<void*>(7));
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].id, 6001);
    EXPECT_EQ(done[1].id, 6003);
    EXPECT_TRUE(done[0].patternOk && done[1].patternOk);
    EXPECT_EQ(done[2].id, kResMarker);
    // A marker carries no data, but its user pointer arrives unchanged.
    EXPECT_EQ(done[2].user, reinterpret_cast<void*>(7));
    // The marker has left the queue, so a second call must not run it again.
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    EXPECT_EQ(done.size(), 3u);
}

TEST_F(Queues, ProcessInsideAHandlerReturnsAtOnce) {
    MountEntries(3, 64);
    static int inner;
    inner = -1;
    // Packs two results into one number: the return code of the nested call plus 100 times the
    // queue length. The request being handled has already left the queue, so 0 + 100 * 2 = 200.
    ResRequest(6001, [](int, void* data, void*) { inner = ResProcessQueue(0) + 100 * ResQueueSize(); ResFree(data); },
               nullptr);
    ResRequest(6003, Record, nullptr);
    ResRequest(6005, Record, nullptr);
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    EXPECT_EQ(inner, 200);  // returned 0 with both later requests still queued
    EXPECT_EQ(done.size(), 2u);
}

TEST_F(Queues, ARequestWithoutHandlerLeavesTheDataUnreferenced) {
    MountEntries(1, 64);
    ResRequest(6001, nullptr, nullptr);
    ResRequest(0, Record, nullptr);  // dropped
    EXPECT_EQ(ResQueueSize(), 1);
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    EXPECT_NE(ResGetBlock(6001), nullptr);
    // There is no handler to take a reference, so the data stays loaded with a count of 0.
    EXPECT_EQ(ResRefCount(6001), 0);
    EXPECT_TRUE(done.empty());
}

TEST_F(Queues, AnUnknownIdFinishesWithNullAndTheQueueGoesOn) {
    MountEntries(1, 64);
    ResRequest(7001, Record, nullptr);
    ResRequest(6001, Record, nullptr);
    // The call stops at the failed request and returns its error, after running the handler with
    // null. The request behind it waits for the next call.
    EXPECT_EQ(ResProcessQueue(0), RES_UNKNOWN_ID);
    EXPECT_TRUE(Logged("ERROR: Load queue: there is no resource 7001"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, 7001);
    EXPECT_FALSE(done[0].patternOk);
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[1].patternOk);
}

TEST_F(Queues, AShortReadFinishesWithNullAndTheProgramGoesOn) {
    std::string path = MountEntries(2, 4096);
    ASSERT_EQ(truncate(path.c_str(), 5000), 0);  // 6001 survives, 6003 is cut
    // The damaged entry is requested first, to show that its failure does not keep the sound one
    // from loading.
    ResRequest(6003, Record, nullptr);
    ResRequest(6001, Record, nullptr);
    EXPECT_EQ(ResProcessQueue(0), RES_SHORT_READ);
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].id, 6003);
    EXPECT_FALSE(done[0].patternOk);
    EXPECT_EQ(ResGetBlock(6003), nullptr);
    EXPECT_TRUE(done[1].patternOk);
}

TEST_F(Queues, ATimeBudgetReadsWhatTheMeasuredRateAllows) {
    // The manual clock stands still, so the byte budget decides: 31 ms at
    // the starting rate of 32768 bytes per ms is 3 entries and a part.
    MountEntries(5, 256 * 1024);
    for (int id = 6001; id <= 6009; id += 2) ResRequest(id, Record, nullptr);
    // The budget is 31 * 32768 = 1015808 bytes. Three entries of 262144 take 786432, and the
    // 229376 left over do not complete the fourth.
    EXPECT_EQ(ResProcessQueue(31), RES_OK);
    EXPECT_EQ(done.size(), 3u);
    EXPECT_EQ(ResGetBlock(6007), nullptr);  // partly read: not complete
    EXPECT_EQ(ResQueueSize(), 2);
    // The second call carries on with the partly read entry, so its budget covers the small rest
    // and the whole fifth entry.
    EXPECT_EQ(ResProcessQueue(31), RES_OK);
    EXPECT_EQ(done.size(), 5u);
    for (const Completion& c : done) EXPECT_TRUE(c.patternOk) << c.id;
}

TEST_F(Queues, BudgetZeroWithoutReaderFinishesEverything) {
    MountEntries(40, 70000);
    for (int id = 6001; id < 6081; id += 2) ResRequest(id, Record, nullptr);
    // 40 entries of 70000 bytes are about 2.8 million bytes, read in one call because a budget of
    // 0 sets no limit here.
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    EXPECT_EQ(done.size(), 40u);
}

TEST_F(Queues, LoadNowRemoveAndCount) {
    MountEntries(3, 64);
    ResRequest(6001, Record, nullptr);
    ResRequest(6003, Record, nullptr);
    ResRequest(6003, Record, nullptr);
    EXPECT_EQ(ResCountRequests(6003), 2);
    // Finishes just one of the two requests for 6003, ahead of the older request for 6001.
    EXPECT_TRUE(ResLoadRequestNow(6003));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].patternOk);
    // The entry exists, but nobody has requested it, so there is nothing to hurry.
    EXPECT_FALSE(ResLoadRequestNow(6005));
    ASSERT_NE(ResLoad(6001), nullptr);
    EXPECT_TRUE(ResCancelRequest(6001));  // unloads whatever its count
    EXPECT_EQ(ResGetBlock(6001), nullptr);
    EXPECT_FALSE(ResCancelRequest(6001));
    // Of the four requests made or finished so far, only the second one for 6003 is left.
    EXPECT_EQ(ResQueueSize(), 1);
    EXPECT_TRUE(ResClearQueue());
    EXPECT_EQ(ResQueueSize(), 0);
}

TEST_F(Queues, RequestsIntoCallersBlocksAndTypedRequests) {
    MountEntries(3, 64);
    void* block = ResAllocBlock(6001);
    EXPECT_TRUE(ResRequestInto(6001, Record, nullptr, block));
    EXPECT_FALSE(ResRequestInto(6001, Record, nullptr, block));  // it has data now
    // Refused for the missing block, and the next call for the unknown id. Neither leaves a
    // request behind, as the two completions below show.
    EXPECT_FALSE(ResRequestInto(6003, Record, nullptr, nullptr));
    EXPECT_FALSE(ResRequestInto(7001, Record, nullptr, block));
    ResSetTypeLoadHandler(kTest, Record);
    // Names no handler: the one registered for the type of the entry runs, and gets the user
    // pointer passed here.
    ResRequestTyped(6003, reinterpret_cast<void*>(3));
    static bool emptied;
    emptied = false;
    // Called when the last request has gone, so the queue it receives already reports a size of 0.
    ResSetQueueEmptyHandler([](void* user, ResQueue* q) { emptied = user == &emptied && q->Size() == 0; }, &emptied);
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].patternOk);
    EXPECT_EQ(done[1].user, reinterpret_cast<void*>(3));
    EXPECT_TRUE(emptied);
    EXPECT_EQ(ResGetBlock(6001), nullptr);  // Record freed it; the block is ours again
    platform::LowFree(block);
}

// ---- with a reader --------------------------------------------------------------

TEST_F(Queues, WithAReaderOneProcessTakesAtMostElevenSteps) {
    queue = ResQueue::Create(true, 6000, 200000);
    ASSERT_NE(queue, nullptr);
    // Markers need no reading, so only the limit on steps can end the call: 11 of the 20 run in
    // the first and the other 9 in the second.
    for (int i = 0; i < 20; ++i) queue->Append(kResMarker, Record, nullptr);
    queue->Process(0);
    EXPECT_EQ(done.size(), 11u);
    queue->Process(0);
    EXPECT_EQ(done.size(), 20u);
}

TEST_F(Queues, OnlyTwoReadersExist) {
    queue = ResQueue::Create(true, 6000, 200000);
    ResQueue* second = ResQueue::Create(true, 6000, 200000);
    ASSERT_NE(second, nullptr);
    // The limit counts readers that exist at the same time. Destroying one makes room for another,
    // as the lines below show.
    EXPECT_EQ(ResQueue::Create(true, 6000, 200000), nullptr);
    EXPECT_TRUE(ResQueue::Destroy(second));
    second = ResQueue::Create(true, 6000, 200000);
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(ResQueue::Destroy(second));
}

TEST_F(Queues, AQueueKeptOverResTermDoesNotStopALaterReader) {
    ResQueue* old = ResQueue::Create(true, 6000, 200000);
    ASSERT_NE(old, nullptr);
    // The old queue is kept across the shutdown on purpose. It is destroyed only after the new one
    // has its reader, and that must not stop the new reader.
    ResTerm();
    ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 200000));
    MountEntries(1, 64);
    queue = ResQueue::Create(true, 6000, 200000);
    EXPECT_TRUE(ResQueue::Destroy(old));
    queue->Append(6001, Record, nullptr);
    Drain(queue);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].patternOk);
}

TEST_F(Queues, AFullReaderTakesTheRestOnALaterCall) {
    MountEntries(60, 1000);
    queue = ResQueue::Create(true, 6000, 200000);
    // Paused before any request is handed over, so no slot can become free while the queue fills
    // the reader.
    AsyncReaderPause(queue->reader());
    for (int id = 6001; id < 6121; id += 2) queue->Append(id, Record, nullptr);
    queue->Process(1);
    // The reader holds as many reads as it has slots, and the other requests stay in the queue.
    // Later calls hand them over as slots become free.
    EXPECT_EQ(AsyncReaderCount(queue->reader()), kAsyncReaderSlots);
    EXPECT_TRUE(done.empty());
    AsyncReaderResume(queue->reader());
    Drain(queue);
    ASSERT_EQ(done.size(), 60u);
    for (size_t i = 0; i < done.size(); ++i) {
        // Completions come in the order of the requests, also across the point where the reader
        // was full.
        EXPECT_EQ(done[i].id, 6001 + 2 * int(i));
        EXPECT_TRUE(done[i].patternOk) << done[i].id;
    }
}

TEST_F(Queues, RemovingARequestCancelsItsReadBeforeTheBlockGoes) {
    MountEntries(1, 2 * 1024 * 1024);  // about 350 chunks: still being read
    queue = ResQueue::Create(true, 6000, 200000);
    queue->Append(6001, Record, nullptr);
    queue->Process(1);
    EXPECT_EQ(AsyncReaderCount(queue->reader()), 1);
    // Gives the reader time to get into the middle of the read, so that the removal meets a write
    // in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The read must be cancelled before the block is freed, or the reader thread would go on
    // writing into released memory.
    EXPECT_TRUE(queue->Remove(6001));
    EXPECT_EQ(AsyncReaderCount(queue->reader()), 0);
    EXPECT_EQ(ResGetBlock(6001), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the reader would write now
    EXPECT_TRUE(done.empty());
}

TEST_F(Queues, ASynchronousLoadTakesOverAReadersRead) {
    MountEntries(1, 512 * 1024);
    queue = ResQueue::Create(true, 6000, 200000);
    queue->Append(6001, Record, nullptr);
    queue->Process(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Returns complete data although the reader has done part of the work, and the reader no
    // longer holds the read afterwards.
    void* data = ResLoad(6001);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(HoldsPattern(6001, data, 512 * 1024));
    EXPECT_EQ(AsyncReaderCount(queue->reader()), 0);
    // The request is still in the queue. It finishes with data that is already loaded and takes a
    // reference of its own, which Record frees.
    queue->Process(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].patternOk);
    // Gives back the reference from the direct load, which is separate from the one that Record
    // freed.
    ResFree(data);
}

TEST_F(Queues, AClearedReaderQueueStartsOverForTheSameEntry) {
    MountEntries(1, 512 * 1024);
    queue = ResQueue::Create(true, 6000, 200000);
    queue->Append(6001, Record, nullptr);
    queue->Process(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Clearing must also cancel the read in progress. The same entry is then requested again and
    // has to be read afresh, not taken from the abandoned half.
    EXPECT_TRUE(queue->Clear());
    EXPECT_EQ(AsyncReaderCount(queue->reader()), 0);
    queue->Append(6001, Record, nullptr);
    Drain(queue);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].patternOk);
}

TEST_F(Queues, ReaderFailuresFinishWithNull) {
    std::string path = MountEntries(2, 64 * 1024);
    // Each entry has 65536 bytes, so the file now ends early in the data of the second one.
    ASSERT_EQ(truncate(path.c_str(), 70000), 0);  // 6003 is cut
    queue = ResQueue::Create(true, 6000, 200000);
    queue->Append(7001, Record, nullptr);
    queue->Append(6003, Record, nullptr);
    queue->Append(6001, Record, nullptr);
    Drain(queue);
    // Failed requests keep their place: the unknown id, the short entry and the sound one finish
    // in the order they were appended.
    ASSERT_EQ(done.size(), 3u);
    EXPECT_FALSE(done[0].patternOk);
    EXPECT_EQ(done[1].id, 6003);
    EXPECT_FALSE(done[1].patternOk);
    EXPECT_TRUE(done[2].patternOk);
    EXPECT_TRUE(Logged("ERROR: Resource 6003 of queue.nob: data cut short"));
}

TEST_F(Queues, UnmountingDropsTheRequestsAndReadsOfTheArchive) {
    std::string path = MountEntries(3, 1024 * 1024);
    queue = ResQueue::Create(true, 6000, 200000);
    for (int id : {6001, 6003, 6005, kResMarker}) queue->Append(id, Record, nullptr);
    queue->Process(1);
    // Four requests but three reads, since the marker needs none.
    EXPECT_EQ(AsyncReaderCount(queue->reader()), 3);
    // Removal reaches the test's own queue too: it drops the requests and cancels the reads before
    // the data of the archive goes away.
    EXPECT_EQ(ResRemove(path.c_str()), RES_OK);
    mounted.clear();
    EXPECT_EQ(AsyncReaderCount(queue->reader()), 0);
    EXPECT_EQ(queue->Size(), 1);
    queue->Process(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, kResMarker);
}

TEST_F(Queues, APauseStopsTheReaderFromStartingAnyRead) {
    MountEntries(1, 64 * 1024);
    queue = ResQueue::Create(true, 6000, 200000);
    AsyncReaderPause(queue->reader());
    queue->Append(6001, Record, nullptr);
    queue->Process(1);
    // Long enough for a reader that ignored the pause to have started.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int64_t position = 0;
    // False means that the read has not finished; the position then shows how far it has come in
    // the file.
    EXPECT_FALSE(AsyncReaderStatus(queue->reader(), 0, &position));
    NobEntry entry;
    // The table follows the header directly, so this is the record of the first entry, 6001.
    std::memcpy(&entry, vextest::ReadFile(dir.file("queue.nob")).data() + sizeof(NobHeader), sizeof entry);
    EXPECT_EQ(position, entry.offset);  // not one byte read
    EXPECT_EQ(AsyncReaderState(queue->reader()), kReaderPaused);
    AsyncReaderResume(queue->reader());
    Drain(queue);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].patternOk);
}

}  // namespace
