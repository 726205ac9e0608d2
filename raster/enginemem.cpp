/*
 * Keeps the current allocator table in one static variable and calls through it, so a swap takes
 * effect from the next call. Nothing records which table a block came from, so a block must be
 * resized and freed under the table that allocated it. The swap takes no lock.
 */
#include "raster/enginemem.h"

#include <cstring>

#include "platform/arena.h"

namespace {

void* LowAllocZeroedArray(size_t count, size_t size) {
    // Dividing tests the product without wrapping it; size 0 skips the division and asks for 0
    // bytes.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return platform::LowAllocZeroed(count * size);
}

constexpr EngineAllocator kLowArena = {platform::LowAlloc, LowAllocZeroedArray, platform::LowResize,
                                       platform::LowFree};

EngineAllocator g_table = kLowArena;

}  // namespace

const EngineAllocator& EngineAllocatorTable() { return g_table; }

EngineAllocator EngineSetAllocator(const EngineAllocator& table) {
    EngineAllocator old = g_table;
    g_table = table;
    return old;
}

const EngineAllocator& EngineLowArenaAllocator() { return kLowArena; }

int32_t EngineZero(void* block, size_t n) {
    auto* bytes = static_cast<unsigned char*>(block);
    const uint32_t zero = 0;
    size_t words = n / 4;
    for (size_t i = 0; i < words; ++i) std::memcpy(bytes + 4 * i, &zero, 4);
    for (size_t i = 4 * words; i < n; ++i) bytes[i] = 0;
    return 0;
}

void* EngineMalloc(size_t bytes) { return g_table.allocate(bytes); }

void* EngineMallocZeroed(size_t count, size_t size) { return g_table.allocateZeroed(count, size); }

void* EngineResize(void* block, size_t bytes) { return g_table.resize(block, bytes); }

void EngineFree(void* block) {
    if (block) g_table.free(block);
}
