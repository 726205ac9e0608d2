/*
 * Keeps the logging and failure checks of BlockList in plain functions that take the element size
 * as a number, so they need not know the element type.
 */
#include "shell/blocklist.h"

#include <cstdlib>

#include "outside/corekit/corekit.h"

namespace blocklistdetail {

namespace {
int Bytes(int elements, size_t elementSize) { return static_cast<int>(elements * elementSize); }
}  // namespace

// The variable only has to exist, whatever its value, and is looked up at each call.
void ReportGrow(int oldCapacity, int newCapacity, size_t elementSize) {
    if (std::getenv("BLOCKLIST"))
        debug("Growing a BlockList - from %d(%d bytes) to %d(%d bytes)\n", oldCapacity, Bytes(oldCapacity, elementSize),
              newCapacity, Bytes(newCapacity, elementSize));
}

void ReportShrink(int oldCapacity, int newCapacity, size_t elementSize) {
    if (std::getenv("BLOCKLIST"))
        debug("Shrinking a BlockList - from %d(%d bytes) to %d(%d bytes)\n", oldCapacity,
              Bytes(oldCapacity, elementSize), newCapacity, Bytes(newCapacity, elementSize));
}

// Reports the unused tail: capacity 64 with 40 entries of 8 bytes logs 24 entries (192 bytes) of
// 64.
void ReportShrinkWrap(int capacity, int count, size_t elementSize) {
    if (std::getenv("SHRINKWRAP"))
        debug("Shrink Wrapping a BlockList - %d entries (%d bytes) of %d freed\n", capacity - count,
              Bytes(capacity - count, elementSize), capacity);
}

void IndexTooLarge(long index) {
    debugFatal("ERROR: BlockList index %ld is beyond the %d elements a list can hold\n", index, kMaxCapacity);
}

void CheckAllocation(const void* block) { QX_MemAssert(block != nullptr, 0, block); }

}  // namespace blocklistdetail
