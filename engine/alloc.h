// Engine records and buffers come from the engine's allocator table, so a
// test can make any allocation fail. Records are zero-filled.
#pragma once

#include "raster/enginemem.h"

template <class T>
T* EngineNewRecord() {
    return static_cast<T*>(EngineMallocZeroed(1, sizeof(T)));
}
