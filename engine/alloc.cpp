/*
 * Wraps the C heap for the engine: records come back zero-filled, while buffers start with
 * undefined contents.
 */
#include "engine/alloc.h"

#include <cstdlib>

void* EngineAllocRecord(size_t size) { return std::calloc(1, size); }
void* EngineAllocBuffer(size_t size) { return std::malloc(size); }
void* EngineResizeBuffer(void* block, size_t size) { return std::realloc(block, size); }
void EngineRelease(void* block) { std::free(block); }
