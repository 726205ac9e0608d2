/*
 * Keeps values under string or pointer-sized keys in a fixed array of chained buckets. Finding,
 * inserting and removing go through one helper that returns the link pointing at a key's entry: a
 * null there means absent, and writing through it unlinks the entry. The bucket count stays as
 * created, so chains grow with the number of entries. A string table is walked by handing each
 * returned key back to HashTableNext, which looks it up again, so that key must still be in the
 * table.
 */
#include "engine/hash.h"

#include <cstring>

#include "engine/alloc.h"

namespace {

bool KnownKind(const HashTable* table) {
    return table->keyKind == kHashStringKeys || table->keyKind == kHashValueKeys;
}

// Adds up the characters, so their order does not matter: "ab" and "ba" both sum to 195 and with
// 16 buckets share bucket 3.
uint32_t BucketOf(const HashTable* table, const void* key) {
    uint32_t hash = 0;
    if (table->keyKind == kHashStringKeys) {
        // Each character counts as a signed byte, whatever char is here.
        for (auto* c = static_cast<const char*>(key); *c; ++c)
            hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
    } else {
        // Where pointers are wider than 32 bits only the low 32 bits are hashed; LinkOf still
        // compares the whole key.
        hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    }
    return hash % table->bucketCount;
}

// The link that points at key's entry (or at null when it is absent). The
// key kind is looked at once, not at every entry of the chain.
HashEntry** LinkOf(const HashTable* table, const void* key) {
    HashEntry** link = &table->buckets[BucketOf(table, key)];
    if (table->keyKind == kHashStringKeys) {
        auto* text = static_cast<const char*>(key);
        while (*link && std::strcmp(static_cast<const char*>((*link)->key), text) != 0) link = &(*link)->next;
    } else {
        while (*link && (*link)->key != key) link = &(*link)->next;
    }
    return link;
}

// A start equal to the bucket count is allowed and answers absent, which HashTableNext relies on
// after the last bucket.
EngineStatus FirstFrom(const HashTable* table, uint32_t bucket, const char** nextKey, void** value) {
    for (; bucket < table->bucketCount; ++bucket) {
        if (const HashEntry* entry = table->buckets[bucket]) {
            *nextKey = static_cast<const char*>(entry->key);
            *value = entry->value;
            return kStatusOk;
        }
    }
    return kStatusKeyAbsent;
}

}  // namespace

EngineStatus HashTableCreate(HashTable** out, uint32_t bucketCount, int32_t keyKind) {
    // Every operation takes the hash modulo the bucket count.
    if (bucketCount == 0) return kStatusUnsupported;
    // Zeroed memory leaves every bucket an empty chain.
    auto* table = static_cast<HashTable*>(
        EngineMallocZeroed(1, sizeof(HashTable) + size_t{bucketCount} * sizeof(HashEntry*)));
    if (!table) return kStatusNoMemory;
    table->keyKind = keyKind;
    table->bucketCount = bucketCount;
    table->buckets = reinterpret_cast<HashEntry**>(table + 1);
    *out = table;
    return kStatusOk;
}

EngineStatus HashTableDestroy(HashTable* table) {
    if (!table) return kStatusOk;
    const bool known = KnownKind(table);
    for (uint32_t b = 0; b < table->bucketCount; ++b) {
        // An unknown kind is refused before anything is freed, since it does not tell whether the
        // keys are the table's own. An empty table of such a kind is still freed.
        if (table->buckets[b] && !known) return kStatusUnsupported;
    }
    for (uint32_t b = 0; b < table->bucketCount; ++b) {
        for (HashEntry* entry = table->buckets[b]; entry;) {
            HashEntry* next = entry->next;
            if (table->keyKind == kHashStringKeys) EngineFree(const_cast<void*>(entry->key));
            EngineFree(entry);
            entry = next;
        }
    }
    EngineFree(table);
    return kStatusOk;
}

EngineStatus HashTableFind(const HashTable* table, const void* key, void** value) {
    if (!KnownKind(table)) return kStatusUnsupported;
    const HashEntry* entry = *LinkOf(table, key);
    if (!entry) return kStatusKeyAbsent;
    *value = entry->value;
    return kStatusOk;
}

EngineStatus HashTableInsert(HashTable* table, const void* key, void* value) {
    if (!KnownKind(table)) return kStatusUnsupported;
    if (*LinkOf(table, key)) return kStatusKeyPresent;
    auto* entry = EngineNewRecord<HashEntry>();
    if (!entry) return kStatusNoMemory;
    entry->key = key;
    if (table->keyKind == kHashStringKeys) {
        const size_t size = std::strlen(static_cast<const char*>(key)) + 1;
        void* copy = EngineMalloc(size);
        if (!copy) {
            EngineFree(entry);
            return kStatusNoMemory;
        }
        std::memcpy(copy, key, size);
        entry->key = copy;
    }
    entry->value = value;
    // LinkOf stopped at the end of the chain, so the bucket is worked out again to put the entry
    // first.
    HashEntry*& head = table->buckets[BucketOf(table, key)];
    entry->next = head;
    head = entry;
    return kStatusOk;
}

// A key obtained from HashTableNext is the table's own copy and is freed here with its entry; when
// removing during a walk, fetch the following key first.
EngineStatus HashTableRemove(HashTable* table, const void* key) {
    if (!KnownKind(table)) return kStatusUnsupported;
    HashEntry** link = LinkOf(table, key);
    HashEntry* entry = *link;
    if (!entry) return kStatusKeyNotPresent;
    *link = entry->next;
    if (table->keyKind == kHashStringKeys) EngineFree(const_cast<void*>(entry->key));
    EngineFree(entry);
    return kStatusOk;
}

EngineStatus HashTableNext(const HashTable* table, const char* key, const char** nextKey, void** value) {
    if (table->keyKind != kHashStringKeys) return kStatusUnsupported;
    if (!key) return FirstFrom(table, 0, nextKey, value);
    const HashEntry* entry = *LinkOf(table, key);
    if (!entry) return kStatusKeyAbsent;
    if (const HashEntry* next = entry->next) {
        *nextKey = static_cast<const char*>(next->key);
        *value = next->value;
        return kStatusOk;
    }
    return FirstFrom(table, BucketOf(table, key) + 1, nextKey, value);
}
