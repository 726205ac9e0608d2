// The engine's memory hooks: every engine allocation goes through one table
// of four routines. At start-up the table points at the low arena, because
// engine records are bound into 32-bit words of game data; tests swap it.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineAllocator {
    void* (*allocate)(size_t bytes);
    void* (*allocateZeroed)(size_t count, size_t size);
    void* (*resize)(void* block, size_t bytes);
    void (*free)(void* block);
};

// The table in use.
const EngineAllocator& EngineAllocatorTable();
// Installs a table (all four entries set) and returns the one it replaces.
EngineAllocator EngineSetAllocator(const EngineAllocator& table);
// The low-arena table installed at start-up.
const EngineAllocator& EngineLowArenaAllocator();

// Sets n bytes to 0: n / 4 32-bit words, then the remaining n & 3 bytes.
int32_t EngineZero(void* block, size_t n);
// The table's allocate entry; null when it fails.
void* EngineMalloc(size_t bytes);
// The table's zeroed entry; null when it fails or count x size overflows.
void* EngineMallocZeroed(size_t count, size_t size);
// The table's resize entry; null when it fails (the block then stays).
void* EngineResize(void* block, size_t bytes);
// The table's free entry; null is ignored.
void EngineFree(void* block);

// Installs a table for the life of the object (tests, tools).
class EngineAllocatorScope {
public:
    explicit EngineAllocatorScope(const EngineAllocator& table) : saved_(EngineSetAllocator(table)) {}
    ~EngineAllocatorScope() { EngineSetAllocator(saved_); }
    EngineAllocatorScope(const EngineAllocatorScope&) = delete;
    EngineAllocatorScope& operator=(const EngineAllocatorScope&) = delete;

private:
    EngineAllocator saved_;
};
