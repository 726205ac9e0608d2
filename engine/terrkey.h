// Height entries and texture sets are kept by integer id in value-keyed
// tables.
#pragma once

#include <cstdint>

#include "engine/hash.h"

inline const void* TerrainKey(int32_t id) { return reinterpret_cast<const void*>(static_cast<intptr_t>(id)); }

template <class T>
EngineStatus TerrainFind(const HashTable* table, int32_t id, T** out) {
    void* value = nullptr;
    EngineStatus status = HashTableFind(table, TerrainKey(id), &value);
    *out = status == kStatusOk ? static_cast<T*>(value) : nullptr;
    return status;
}

// Adds one reference to the record of that id (delta 1) or drops one,
// never below 0 (delta -1); 261 without a table.
template <class T>
EngineStatus TerrainChangeReference(const HashTable* table, int32_t id, int32_t delta) {
    if (!table) return kStatusUnknownId;
    T* record = nullptr;
    EngineStatus status = TerrainFind(table, id, &record);
    if (status == kStatusOk && (delta > 0 || record->references > 0)) record->references += delta;
    return status;
}

// Calls f(value) for every value of the table.
template <class F>
void TerrainForEach(const HashTable* table, F f) {
    for (uint32_t b = 0; b < table->bucketCount; ++b)
        for (HashEntry* e = table->buckets[b]; e; e = e->next) f(e->value);
}
