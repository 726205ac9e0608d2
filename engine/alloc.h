// How engine records and buffers are allocated: every allocation goes
// through the one allocator table, so a test can make any of them fail.
#pragma once

#include <cstddef>

// A zero-filled record of size bytes, or null.
void* EngineAllocRecord(size_t size);
// A buffer of size bytes with undefined contents, or null.
void* EngineAllocBuffer(size_t size);
// Grows or shrinks a buffer; null leaves the old one as it was.
void* EngineResizeBuffer(void* block, size_t size);
// Frees what the three above gave; null is ignored.
void EngineRelease(void* block);

template <class T>
T* EngineNewRecord() {
    return static_cast<T*>(EngineAllocRecord(sizeof(T)));
}
