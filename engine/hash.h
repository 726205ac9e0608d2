// The engine's associative container: a fixed number of buckets of singly
// linked entries, keyed by a zero-terminated string (copied into the table)
// or by a pointer-sized value compared as is. Values are the caller's words;
// the table never reads or frees them.
#pragma once

#include <cstdint>

#include "engine/status.h"

enum HashKeyKind : int32_t {
    kHashStringKeys = 0,
    kHashValueKeys = 1,
};

struct HashEntry {
    // String tables: the table's own copy; value tables: the key itself.
    const void* key;
    void* value;
    HashEntry* next;
};

// Header and bucket array are one allocation.
struct HashTable {
    // Any kind other than the two above makes every operation return 2.
    int32_t keyKind;
    uint32_t bucketCount;
    HashEntry** buckets;
};

// 0; 1 when memory runs out; 2 for a bucket count of 0. *out is set only on
// success.
EngineStatus HashTableCreate(HashTable** out, uint32_t bucketCount, int32_t keyKind);
// Frees the entries, the key copies and the table, never the values.
EngineStatus HashTableDestroy(HashTable* table);
// 0 with the value; 34050 (an answer) when the key is absent.
EngineStatus HashTableFind(const HashTable* table, const void* key, void** value);
// 0; 1281 when the key is present (the first value stays); 1 when memory
// runs out. A new entry goes first in its bucket.
EngineStatus HashTableInsert(HashTable* table, const void* key, void* value);
// 0; 1282 when the key is absent.
EngineStatus HashTableRemove(HashTable* table, const void* key);
// String tables only: the entry after key (the first for null), buckets in
// ascending order and each bucket newest first; 34050 at the end.
EngineStatus HashTableNext(const HashTable* table, const char* key, const char** nextKey, void** value);
