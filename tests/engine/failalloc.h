// An engine allocator table for tests: counts live blocks and can refuse
// the n-th allocation, so every "out of memory" path of an operation can be
// walked one allocation at a time. One at a time: they do not nest.
#pragma once

#include <cstdlib>

#include "raster/enginemem.h"

namespace enginetest {

class FailingAllocator {
public:
    // failAt: index (from 0) of the allocation that fails; -1 never.
    explicit FailingAllocator(int failAt = -1) : scope_(Table()) {
        State() = {failAt, 0, 0};
    }
    ~FailingAllocator() = default;

    // Allocations made (including the refused one) and blocks still held.
    int made() const { return State().made; }
    int live() const { return State().live; }
    // Refuses the n-th allocation from now (-1: none).
    void RefuseFromNow(int n) { State().failAt = n < 0 ? -1 : State().made + n; }
    bool refused() const { return State().failAt >= 0 && State().made > State().failAt; }

private:
    struct Counts {
        int failAt;
        int made;
        int live;
    };
    static Counts& State() {
        static Counts counts;
        return counts;
    }
    static bool Refuse() { return State().made++ == State().failAt; }
    static void* Allocate(size_t bytes) { return Track(Refuse() ? nullptr : std::malloc(bytes)); }
    static void* AllocateZeroed(size_t count, size_t size) {
        return Track(Refuse() ? nullptr : std::calloc(count, size));
    }
    static void* Resize(void* block, size_t bytes) {
        if (Refuse()) return nullptr;
        void* moved = std::realloc(block, bytes);
        if (moved && !block) ++State().live;
        return moved;
    }
    static void Free(void* block) {
        --State().live;
        std::free(block);
    }
    static void* Track(void* block) {
        if (block) ++State().live;
        return block;
    }
    static EngineAllocator Table() { return {Allocate, AllocateZeroed, Resize, Free}; }

    EngineAllocatorScope scope_;
};

// Runs step under a table that refuses the first, second, ... allocation
// until step makes no more than it is allowed; each refused run must give
// want and hold no block afterwards. Returns the allocations a full run makes.
template <class Step, class Check>
int EveryAllocationFails(Step step, Check check) {
    for (int n = 0;; ++n) {
        FailingAllocator allocator(n);
        auto status = step();
        if (!allocator.refused()) return n;
        check(status, allocator.live(), n);
    }
}

}  // namespace enginetest
