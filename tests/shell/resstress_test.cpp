// Randomized runs of loads, requests, removals, clears and unmounts on a
// queue with a reader thread. Every finished request must see its own
// data, relocated; nothing may touch freed memory (run under the
// sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <random>
#include <thread>

#include "shell/reader.h"
#include "shell/resqueue.h"
#include "tests/shell/restest.h"

namespace {

using restest::HoldsPattern;
using restest::Pattern;

struct Outcome {
    int finished = 0;
    int wrong = 0;  // a known id finished with wrong or no data
};
// Added up over all seeds and written by the handler, which can reach it only as a global.
Outcome outcome;
// Ids of the entries mounted at this moment. It has to change together with every mount and
// unmount, because Check relies on it.
std::set<int> known;

void Check(int id, void* data, void*) {
    ++outcome.finished;
    // Judged when the request finishes, not when it was made: a mounted id must bring data and an
    // unknown one must bring null.
    bool expected = known.count(id) != 0;
    if (expected != (data != nullptr) || (data && !HoldsPattern(id, data, size_t(ResSize(id))))) ++outcome.wrong;
    ResFree(data);
}

class Stress : public restest::Fixture {
protected:
    struct Archive {
        std::string path;
        int base;
        int count;
        bool mounted;
    };

    Archive Make(int base, std::mt19937& rng) {
        nob::Archive a(base);
        // Gives 8 to 15 entries of 4 to 20000 bytes each, always a multiple of 4, with about one
        // in six resident.
        int count = 8 + int(rng() % 8);
        for (int i = 0; i < count; ++i) {
            uint8_t flags = rng() % 6 == 0 ? 0x20 : 0;
            a.Add(ResTypeCode("TEST"), Pattern(a.NextId(), 4 * (1 + rng() % 5000)), flags);
        }
        return {Write(std::to_string(base) + ".nob", a), base, count, false};
    }

    // The seed fixes the archives and the choice of steps, but not the timing of the reader
    // thread, so a failing seed may need several runs to fail again.
    void Run(unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<Archive> archives = {Make(6000, rng), Make(8000, rng)};
        known.clear();
        for (Archive& a : archives) {
            ASSERT_EQ(ResAdd(a.path.c_str(), 0), RES_OK);
            a.mounted = true;
            for (int i = 0; i < a.count; ++i) known.insert(a.base + 2 * i + 1);
        }
        ResQueue* q = ResQueue::Create(true, 4096, 200000);
        ASSERT_NE(q, nullptr);
        // A multimap because the same id can be loaded several times; each element stands for one
        // reference that must be freed once.
        std::multimap<int, void*> held;  // data loaded here, by id
        auto randomId = [&] {
            const Archive& a = archives[rng() % archives.size()];
            // About one id in twelve is 7001, which neither archive contains: the first ends at
            // 6029 at the latest and the second starts at 8001.
            return rng() % 12 == 0 ? 7001 : a.base + 2 * int(rng() % unsigned(a.count)) + 1;
        };
        auto archiveOf = [&](int id) -> Archive* {
            for (Archive& a : archives) {
                // With base 6000 and 8 entries the ids are 6001 to 6015, all below 6016. The
                // result is null for 7001.
                if (id > a.base && id < a.base + 2 * a.count) return &a;
            }
            return nullptr;
        };
        for (int step = 0; step < 150; ++step) {
            int id = randomId();
            switch (rng() % 12) {
            case 0: case 1: case 2: case 3:
                q->Append(id, Check, nullptr);
                break;
            case 4: case 5:
                q->Process(int(rng() % 4));
                break;
            case 6:
                // Remove unloads the entry whatever its count, so a pointer kept in held would be
                // left pointing at freed memory.
                if (!held.count(id)) q->Remove(id);  // only what nobody holds
                break;
            case 7:
                if (void* data = ResLoad(id)) {
                    if (!HoldsPattern(id, data, size_t(ResSize(id)))) ++outcome.wrong;
                    held.emplace(id, data);
                } else if (known.count(id)) {
                    ++outcome.wrong;
                }
                break;
            case 8:
                if (!held.empty()) {
                    auto it = std::next(held.begin(), std::ptrdiff_t(rng() % held.size()));
                    ResFree(it->second);
                    held.erase(it);
                }
                break;
            case 9:
                // Clears in only about one step in 48, so that requests have time to build up.
                if (rng() % 4 == 0) q->Clear();
                break;
            case 10:
                if (Archive* a = archiveOf(id)) {
                    if (a->mounted) {
                        // Unmounting frees the data of the archive, so every reference held to it
                        // is given back first. The other archive keeps its references.
                        for (auto it = held.begin(); it != held.end();) {
                            if (archiveOf(it->first) == a) {
                                ResFree(it->second);
                                // erase returns the next element; the old iterator is no longer
                                // valid.
                                it = held.erase(it);
                            } else {
                                ++it;
                            }
                        }
                        EXPECT_EQ(ResRemove(a->path.c_str()), RES_OK);
                        for (int i = 0; i < a->count; ++i) known.erase(a->base + 2 * i + 1);
                    } else {
                        EXPECT_EQ(ResAdd(a->path.c_str(), 0), RES_OK);
                        for (int i = 0; i < a->count; ++i) known.insert(a->base + 2 * i + 1);
                    }
                    a->mounted = !a->mounted;
                }
                break;
            default:
                // Up to 1.5 ms, so that the following steps meet the reader at different points of
                // its work.
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1500));
                break;
            }
        }
        // Finishes what is left, with a limit on the passes so that a stuck queue fails the check
        // below and does not hang.
        for (int pass = 0; pass < 20000 && q->Size() > 0; ++pass) {
            q->Process(31);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(q->Size(), 0);
        // Everything still held belongs to a mounted archive, because the unmount step drops its
        // own references. These must go before the archives are removed below.
        for (auto& [id, data] : held) ResFree(data);
        EXPECT_TRUE(ResQueue::Destroy(q));
        for (Archive& a : archives) {
            if (a.mounted) ResRemove(a.path.c_str());
        }
    }
};

TEST_F(Stress, RandomLoadsAndRemovesBesideAReader) {
    outcome = {};
    for (unsigned seed = 1; seed <= 100; ++seed) {
        Run(seed);
        // Stops at the first seed with a wrong result and names it, so that it can be run alone.
        ASSERT_EQ(outcome.wrong, 0) << "seed " << seed;
    }
    // Guards against a run that passes only because hardly any request ever finished.
    EXPECT_GT(outcome.finished, 1000);
}

}  // namespace
