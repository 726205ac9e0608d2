/*
 * Checks the chained hash table through its calls and, where those can't show enough, by reading
 * its buckets directly. The fixture makes a seven-bucket string table before a test and destroys
 * it afterwards; tests that need another size, another kind of key or an allocator that counts and
 * refuses build their own. With so few buckets the place of a short key can be worked out by hand,
 * and the collision and iteration tests depend on that.
 */
#include "engine/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/failalloc.h"

namespace {

using enginetest::FailingAllocator;

// The number itself becomes the pointer, so values can be told apart without storage behind them.
// Nothing may dereference the result.
void* Word(uintptr_t n) { return reinterpret_cast<void*>(n); }
const void* Key(uintptr_t n) { return reinterpret_cast<const void*>(n); }

// The bucket an entry went to, read off the table itself.
int BucketHolding(const HashTable* table, const char* key) {
    // Walks every chain and compares text, not addresses, because the table holds its own copy of
    // a string key. The key is read as characters, so this suits string-key tables only; -1 means
    // that no entry has the key.
    for (uint32_t b = 0; b < table->bucketCount; ++b)
        for (const HashEntry* e = table->buckets[b]; e; e = e->next)
            if (std::string(static_cast<const char*>(e->key)) == key) return static_cast<int>(b);
    return -1;
}

class StringTable : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HashTableCreate(&table_, 7, kHashStringKeys), kStatusOk); }
    // Entries that a test leaves in the table are freed here, so tests need not remove what they
    // insert.
    void TearDown() override { EXPECT_EQ(HashTableDestroy(table_), kStatusOk); }
    HashTable* table_ = nullptr;
};

struct BucketCase {
    std::string key;
    int bucket;
};

class StringBucket : public testing::TestWithParam<BucketCase> {};

// Each case has a fresh table, so the key is its only entry. 195 is 27 x 7 + 6, hence bucket 6.
// For negative sums, 2^32 leaves 4 when divided by 7: -1 goes to 4 - 1 = 3, and -256 goes to 0
// because 256 leaves 4 as well.
TEST_P(StringBucket, IsTheSignedCharacterSumModuloTheCount) {
    HashTable* table = nullptr;
    ASSERT_EQ(HashTableCreate(&table, 7, kHashStringKeys), kStatusOk);
    ASSERT_EQ(HashTableInsert(table, GetParam().key.c_str(), Word(1)), kStatusOk);
    EXPECT_EQ(BucketHolding(table, GetParam().key.c_str()), GetParam().bucket);
    HashTableDestroy(table);
}

INSTANTIATE_TEST_SUITE_P(SevenBuckets, StringBucket,
                         testing::Values(BucketCase{"ab", 6},         // 195
                                         BucketCase{"ba", 6},
                                         BucketCase{"\xFF", 3},       // -1 read as 4294967295
                                         BucketCase{"\x80\x80", 0},   // -256 read as 4294967040
                                         BucketCase{"", 0}));

// Both keys land in bucket 6, so only a comparison of the whole key can keep their values apart.
TEST_F(StringTable, SameSumIsADifferentKey) {
    EXPECT_EQ(HashTableInsert(table_, "ab", Word(1)), kStatusOk);
    EXPECT_EQ(HashTableInsert(table_, "ba", Word(2)), kStatusOk);
    void* value = nullptr;
    EXPECT_EQ(HashTableFind(table_, "ab", &value), kStatusOk);
    EXPECT_EQ(value, Word(1));
    EXPECT_EQ(HashTableFind(table_, "ba", &value), kStatusOk);
    EXPECT_EQ(value, Word(2));
    EXPECT_EQ(table_->buckets[6]->value, Word(2));  // newest first
}

TEST_F(StringTable, KeysAreCopied) {
    char key[] = "gamma";
    ASSERT_EQ(HashTableInsert(table_, key, Word(3)), kStatusOk);
    // Spoils the caller's buffer after the insert; a table that kept the pointer would now hold
    // "xamma" and miss the lookup.
    key[0] = 'x';
    void* value = nullptr;
    EXPECT_EQ(HashTableFind(table_, "gamma", &value), kStatusOk);
    EXPECT_EQ(value, Word(3));
}

TEST_F(StringTable, InsertTwiceKeepsTheFirstValue) {
    EXPECT_EQ(HashTableInsert(table_, "a", Word(1)), kStatusOk);
    EXPECT_EQ(HashTableInsert(table_, "a", Word(2)), kStatusKeyPresent);
    void* value = nullptr;
    EXPECT_EQ(HashTableFind(table_, "a", &value), kStatusOk);
    EXPECT_EQ(value, Word(1));
}

TEST_F(StringTable, MissingKeysAreAnAnswerToFindAndAnErrorToRemove) {
    // Set beforehand so that the check after the failed find shows the output left untouched.
    void* value = Word(9);
    EXPECT_EQ(HashTableFind(table_, "nope", &value), kStatusKeyAbsent);
    EXPECT_EQ(value, Word(9));
    // A missing key has one status from find and a different one from remove, so callers can't
    // test both calls against the same code.
    EXPECT_EQ(HashTableRemove(table_, "nope"), kStatusKeyNotPresent);
    ASSERT_EQ(HashTableInsert(table_, "x", Word(1)), kStatusOk);
    EXPECT_EQ(HashTableRemove(table_, "x"), kStatusOk);
    EXPECT_EQ(HashTableFind(table_, "x", &value), kStatusKeyAbsent);
    EXPECT_EQ(HashTableRemove(table_, "x"), kStatusKeyNotPresent);
}

TEST_F(StringTable, IterationGoesByBucketThenNewestFirst) {
    // "a" 97 -> 6, "b" 98 -> 0, "c" 99 -> 1, "h" 104 -> 6, "o" 111 -> 6.
    for (const char* key : {"a", "b", "c", "h", "o"}) ASSERT_EQ(HashTableInsert(table_, key, Word(key[0])), kStatusOk);
    std::vector<std::string> order;
    const char* key = nullptr;
    void* value = nullptr;
    EngineStatus status;
    // The key passed in is the cursor and the same variable receives the next key; null starts the
    // walk. Each step looks up the previous key again, so that key must still be in the table.
    while ((status = HashTableNext(table_, key, &key, &value)) == kStatusOk) {
        EXPECT_EQ(value, Word(key[0]));
        order.push_back(key);
    }
    EXPECT_EQ(status, kStatusKeyAbsent);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "o", "h", "a"}));
    // The sum of "zz" is 244, which is bucket 6 again. A cursor that isn't in the table ends the
    // walk even though its bucket has entries.
    EXPECT_EQ(HashTableNext(table_, "zz", &key, &value), kStatusKeyAbsent);
}

TEST_F(StringTable, AnEmptyTableEndsAtOnce) {
    const char* key = nullptr;
    void* value = nullptr;
    EXPECT_EQ(HashTableNext(table_, nullptr, &key, &value), kStatusKeyAbsent);
}

TEST(ValueTable, KeysHashByTheirValue) {
    HashTable* table = nullptr;
    // With 64 buckets the keys 1, 65 and 129 all leave 1, which sets up the shared chain below.
    ASSERT_EQ(HashTableCreate(&table, 64, kHashValueKeys), kStatusOk);
    EXPECT_EQ(HashTableInsert(table, Key(1), Word(10)), kStatusOk);
    EXPECT_EQ(HashTableInsert(table, Key(65), Word(650)), kStatusOk);
    ASSERT_NE(table->buckets[1], nullptr);
    ASSERT_NE(table->buckets[1]->next, nullptr);  // 1 and 65 share bucket 1
    void* value = nullptr;
    EXPECT_EQ(HashTableFind(table, Key(1), &value), kStatusOk);
    EXPECT_EQ(value, Word(10));
    // 129 belongs to the occupied bucket 1 but was not inserted, so the chain must be compared by
    // key, not by bucket.
    EXPECT_EQ(HashTableFind(table, Key(129), &value), kStatusKeyAbsent);
    const char* key = nullptr;
    // Iteration serves string keys only.
    EXPECT_EQ(HashTableNext(table, nullptr, &key, &value), kStatusUnsupported);
    EXPECT_EQ(HashTableRemove(table, Key(65)), kStatusOk);
    EXPECT_EQ(HashTableDestroy(table), kStatusOk);
}

TEST(HashTable, NoBucketsGivesTwo) {
    // A marker address that is only compared, to show that a refused create doesn't write to its
    // output.
    HashTable* table = reinterpret_cast<HashTable*>(0x10);
    EXPECT_EQ(HashTableCreate(&table, 0, kHashStringKeys), kStatusUnsupported);
    EXPECT_EQ(table, reinterpret_cast<HashTable*>(0x10));
}

TEST(HashTable, AnUnknownKeyKindGivesTwoEverywhere) {
    HashTable* table = nullptr;
    // Creation accepts the kind without checking it; the calls that work with a key, and
    // iteration, are the ones that refuse.
    ASSERT_EQ(HashTableCreate(&table, 8, 5), kStatusOk);
    void* value = nullptr;
    const char* key = nullptr;
    EXPECT_EQ(HashTableInsert(table, "a", Word(1)), kStatusUnsupported);
    EXPECT_EQ(HashTableFind(table, "a", &value), kStatusUnsupported);
    EXPECT_EQ(HashTableRemove(table, "a"), kStatusUnsupported);
    EXPECT_EQ(HashTableNext(table, nullptr, &key, &value), kStatusUnsupported);
    EXPECT_EQ(HashTableDestroy(table), kStatusOk);  // empty, so freed
}

TEST(HashTable, FailedAllocationsChangeNothing) {
    for (int failAt = 0; failAt < 2; ++failAt) {  // the entry, then the key copy
        FailingAllocator allocator;
        HashTable* table = nullptr;
        ASSERT_EQ(HashTableCreate(&table, 7, kHashStringKeys), kStatusOk);
        ASSERT_EQ(HashTableInsert(table, "kept", Word(1)), kStatusOk);
        const int live = allocator.live();
        allocator.RefuseFromNow(failAt);
        EXPECT_EQ(HashTableInsert(table, "lost", Word(2)), kStatusNoMemory) << failAt;
        allocator.RefuseFromNow(-1);
        // With failAt 1 the entry is already allocated when the key copy is refused, so the insert
        // has to free it again for the count to match.
        EXPECT_EQ(allocator.live(), live) << failAt;
        void* value = nullptr;
        EXPECT_EQ(HashTableFind(table, "lost", &value), kStatusKeyAbsent);
        EXPECT_EQ(HashTableFind(table, "kept", &value), kStatusOk);
        HashTableDestroy(table);
        EXPECT_EQ(allocator.live(), 0);
    }
    FailingAllocator refuseTable(0);
    HashTable* table = reinterpret_cast<HashTable*>(0x10);
    EXPECT_EQ(HashTableCreate(&table, 7, kHashStringKeys), kStatusNoMemory);
    EXPECT_EQ(table, reinterpret_cast<HashTable*>(0x10));
}

TEST(HashTable, DestroyFreesEveryEntryAndKeyButNoValue) {
    FailingAllocator allocator;
    HashTable* table = nullptr;
    ASSERT_EQ(HashTableCreate(&table, 3, kHashStringKeys), kStatusOk);
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::string key = "key" + std::to_string(i);
        ASSERT_EQ(HashTableInsert(table, key.c_str(), &values[i]), kStatusOk);
    }
    // Four entries and four key copies make 8, and the table with its buckets is one more block.
    EXPECT_EQ(allocator.live(), 9);
    EXPECT_EQ(HashTableDestroy(table), kStatusOk);
    EXPECT_EQ(allocator.live(), 0);
}

}  // namespace
