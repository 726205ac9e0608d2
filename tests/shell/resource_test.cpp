/*
 * Tests build small .nob archives in memory, write them to the fixture's folder, mount them and
 * check what loading, locking, freeing and unmounting do to blocks and reference counts. Entry ids
 * start at base + 1 and go up in twos, so the tests can name entries such as 6001 directly. Some
 * tests patch header, table or relocation bytes first, and expect either the mount or the later
 * load to refuse them. The path helpers and the pointer tracking at the end need no archive and
 * run without the fixture.
 */
#include "shell/resource.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/addr32.h"
#include "platform/arena.h"
#include "shell/resqueue.h"
#include "shell/restype.h"
#include "tests/shell/restest.h"

namespace {

using restest::HoldsPattern;
using restest::Pattern;

constexpr uint32_t kTest = ResTypeCode("TEST");

// Base 6000: 6001 plain, 6003 with two offset words, 6005 resident.
nob::Archive ThreeEntries() {
    nob::Archive a(6000);
    a.Add(kTest, Pattern(6001, 64));
    // Two 4-byte references fill bytes 0 to 7 and two 8-byte values fill bytes 8 to 23, 24 bytes
    // in all. The references hold the offsets 8 and 16, so each one names one of the values.
    nob::Blob linked;
    linked.PutRef(8);
    linked.PutRef(16);
    linked.Put(uint64_t(0x1122334455667788));
    linked.Put(uint64_t(0x99AABBCCDDEEFF00));
    a.Add(ResTypeCode("LINK"), linked);
    // Flag 0x20 makes the entry resident: its data stays loaded when the last reference is freed.
    a.Add(kTest, Pattern(6005, 32), 0x20);
    return a;
}

// Adds nothing to the shared fixture; it only gives these tests their suite name.
class Resources : public restest::Fixture {};

TEST_F(Resources, LoadedWordsPointIntoTheEntrysOwnData) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    auto* data = static_cast<char*>(ResLoad(6003));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(platform::IsLowAddress(data, 32));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) & 1, 0u);
    // In the file these words hold the offsets 8 and 16. Loading must have turned them into
    // addresses inside the loaded copy, each still 4 bytes wide, which is why the data has to lie
    // in low memory.
    const auto* words = reinterpret_cast<const Addr32<char>*>(data);
    EXPECT_EQ(words[0].get(), data + 8);
    EXPECT_EQ(words[1].get(), data + 16);
    // Relocation may change only the listed words, so the value right behind them has to come
    // through as it was written.
    uint64_t tail;
    std::memcpy(&tail, data + 8, 8);
    EXPECT_EQ(tail, 0x1122334455667788u);
    EXPECT_EQ(ResIdOf(data), 6003u);
    EXPECT_EQ(ResSize(6003), 24);
    EXPECT_EQ(ResType(6003), ResTypeCode("LINK"));
    // A block is the data plus 8 bytes in front of it: 24 + 8 = 32. The data pointer is therefore
    // always the block pointer plus 8.
    EXPECT_EQ(ResBlockSize(6003), 32);
    EXPECT_EQ(ResGetBlock(6003), data - 8);
    EXPECT_EQ(ResRefCount(6003), 1);
    EXPECT_TRUE(HoldsPattern(6001, ResLoad(6001), 64));
}

TEST_F(Resources, FreeUnloadsANormalEntryAndKeepsAResidentOne) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    void* normal = ResLoad(6001);
    void* resident = ResLoad(6005);
    ASSERT_TRUE(normal && resident);
    // ResFree returns true only when it hands back a block that the caller supplied. Here the
    // library owned the block and released it, so the result is false although the entry was
    // unloaded.
    EXPECT_FALSE(ResFree(normal));
    EXPECT_EQ(ResGetBlock(6001), nullptr);
    EXPECT_EQ(ResRefCount(6001), 0);
    // The count drops to 0 here too, but the resident flag keeps the block and its contents in
    // place.
    EXPECT_FALSE(ResFree(resident));
    EXPECT_EQ(ResGetBlock(6005), static_cast<char*>(resident) - 8);
    EXPECT_TRUE(HoldsPattern(6005, resident, 32));
    EXPECT_FALSE(ResFree(nullptr));
    // An id cast to a pointer is not the address of any loaded data, so it must be turned down
    // without being followed.
    EXPECT_FALSE(ResFree(reinterpret_cast<void*>(6003)));
}

TEST_F(Resources, ReferenceCountsStayWithinTheirSixteenBits) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    void* data = ResLoad(6005);
    // The entry has to be the resident one: its data outlives the count of 0, so the second
    // ResFree still gets a pointer to loaded data.
    EXPECT_FALSE(ResFree(data));
    EXPECT_EQ(ResRefCount(6005), 0);
    EXPECT_FALSE(ResFree(data));  // no reference left: nothing happens
    EXPECT_EQ(ResRefCount(6005), 0);
    EXPECT_TRUE(Logged("WARNING: ResFree of resource 6005"));
    // The count starts at 0, so 32767 locks reach the limit and the last three leave it there with
    // a warning. Wrapping round to a negative count would let data in use be unloaded.
    for (int i = 0; i < 32770; ++i) ResLock(6005);
    EXPECT_EQ(ResRefCount(6005), 32767);
    EXPECT_TRUE(Logged("WARNING: Resource 6005 has 32767 references"));
    ResUnlock(data);
    EXPECT_EQ(ResRefCount(6005), 32766);
}

TEST_F(Resources, LockedCountSurvivesAnUnload) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    // Locking counts a reference without reading anything, so the count is 1 while there is still
    // no block.
    const NobEntry* entry = ResLock(6001);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, 6001u);
    EXPECT_EQ(ResGetBlock(6001), nullptr);
    // The load adds its own reference to the lock's: 1 + 1 = 2. Freeing it goes back to 1, and the
    // lock alone then keeps the data loaded.
    void* data = ResLoad(6001);
    EXPECT_EQ(ResRefCount(6001), 2);
    EXPECT_FALSE(ResFree(data));
    EXPECT_EQ(ResGetBlock(6001), static_cast<char*>(data) - 8);
    ResLockData(data);
    EXPECT_EQ(ResRefCount(6001), 2);
    // The last entry is 6005, so 6007 lies just past the end of the table.
    EXPECT_EQ(ResLock(6007), nullptr);
}

struct MountCase {
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. Each call builds a fresh image, so one case cannot spoil the next.
    std::string (*bytes)();
    int code;
};

// Returns the bytes of a good three-entry archive, for callers that damage them before writing the
// file.
std::string ValidImage() {
    std::string image;
    ThreeEntries().Build(&image, nullptr);
    return image;
}

// Each case changes one thing in a good image. The magic is five letters in either case plus a
// closing NUL at byte 5, and byte 8 belongs to the version. An image that ends too early is a
// short read, while a wrong value is a format error.
const MountCase kMountCases[] = {
    {"lower-case magic", [] { std::string s = ValidImage(); std::memcpy(s.data(), "qxfat", 5); return s; }, RES_OK},
    {"version 2", [] { std::string s = ValidImage(); s[8] = 2; return s; }, RES_BAD_FORMAT},
    {"20 bytes", [] { return ValidImage().substr(0, 20); }, RES_SHORT_READ},
    {"other magic", [] { std::string s = ValidImage(); s[0] = 'X'; return s; }, RES_BAD_FORMAT},
    {"magic without its NUL", [] { std::string s = ValidImage(); s[5] = 'X'; return s; }, RES_BAD_FORMAT},
};

TEST_F(Resources, MountResultsFollowTheHeader) {
    for (const MountCase& c : kMountCases) {
        std::string path = WriteBytes("case.nob", c.bytes());
        EXPECT_EQ(Mount(path), c.code) << c.name;
        // All cases share one file name, and mounting a file that is already mounted answers
        // RES_OK without reading it again. The good first case must therefore be gone before the
        // next one; for refused images the call finds nothing to remove.
        ResRemove(path.c_str());
    }
    EXPECT_EQ(ResAdd(dir.file("missing.nob").c_str(), 0), RES_CANNOT_OPEN);
    EXPECT_EQ(ResAdd(dir.path().c_str(), 0), RES_CANNOT_OPEN);  // a folder is no archive
}

TEST_F(Resources, ExtensionIsAddedOnlyToPathsWithoutAnyDot) {
    Write("forms.nob", ThreeEntries());
    // The test folder's own path holds a ".": work from inside it.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The name has no dot, so ".nob" is added and forms.nob is found. Removal completes the name
    // in the same way and ignores case.
    EXPECT_EQ(ResAdd("forms", 0), RES_OK);
    EXPECT_EQ(ResRemove("FORMS"), RES_OK);
    // The working directory belongs to the whole process, so it is put back for later tests. Only
    // EXPECT checks stand between the two changes, and those do not leave the function when they
    // fail.
    ASSERT_EQ(chdir(here), 0);
    ASSERT_EQ(mkdir(dir.file("set.v2").c_str(), 0755), 0);
    Write("set.v2/forms.nob", ThreeEntries());
    // The dot in the folder name "set.v2" counts as well, so nothing is appended. The file looked
    // for is "forms", and only "forms.nob" exists.
    EXPECT_EQ(Mount(dir.file("set.v2/forms")), RES_CANNOT_OPEN);
}

TEST_F(Resources, IdsOutsideAnArchiveAreUnknown) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    // Covers ids below the base, the base itself, the even ids between entries, and 6006 and 6007
    // just past the last entry.
    for (int id : {0, 1, 6000, 6002, 6004, 6006, 6007, 5999}) {
        EXPECT_EQ(ResLoad(id), nullptr) << id;
        EXPECT_EQ(ResSize(id), 0) << id;
        EXPECT_EQ(ResLock(id), nullptr) << id;
    }
    EXPECT_NE(ResLoad(6001), nullptr);
}

TEST_F(Resources, EnumerationVisitsEveryEntryOnceByAscendingBase) {
    ResEnumCursor none;
    // With nothing mounted, a fresh cursor ends at once.
    EXPECT_FALSE(ResEnumerate(&none));
    // Mounted out of order on purpose, so that a walk in mount order would fail the comparison
    // below.
    for (int base : {6000, 2000, 3000}) {
        nob::Archive a(base);
        for (int i = 0; i < 3; ++i) a.Add(kTest, Pattern(base + 1, 8));
        ASSERT_EQ(Mount(Write(std::to_string(base) + ".nob", a)), RES_OK);
    }
    // An archive without entries must be stepped over and not end the walk early.
    ASSERT_EQ(Mount(Write("empty.nob", nob::Archive(4000))), RES_OK);
    std::vector<int> ids;
    ResEnumCursor cursor;
    while (ResEnumerate(&cursor)) {
        ids.push_back(cursor.id);
        // Integer division takes the id back to its archive: 2003 / 1000 * 1000 = 2000, hence
        // "2000.nob".
        EXPECT_EQ(cursor.archive, std::to_string(cursor.id / 1000 * 1000) + ".nob");
        EXPECT_EQ(cursor.size, 8);
        EXPECT_EQ(cursor.type, kTest);
    }
    EXPECT_EQ(ids, (std::vector<int>{2001, 2003, 2005, 3001, 3003, 3005, 6001, 6003, 6005}));
    // A cursor that has reached the end stays there and does not start again.
    EXPECT_FALSE(ResEnumerate(&cursor));
}

TEST_F(Resources, LoadIntoALoadedEntryFailsAndLeavesTheBlockAlone) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    ASSERT_NE(ResLoad(6001), nullptr);
    // Fills the whole spare block with a known byte, so that any write by the refused load shows
    // up in the comparison.
    std::string before(size_t(ResBlockSize(6001)), '\x5A');
    auto* block = static_cast<char*>(ResAllocBlock(6001));
    std::memcpy(block, before.data(), before.size());
    EXPECT_EQ(ResLoadInto(6001, block), nullptr);
    EXPECT_EQ(std::string(block, before.size()), before);
    // 6003 is not loaded, so here the null block alone is the reason for the refusal.
    EXPECT_EQ(ResLoadInto(6003, nullptr), nullptr);
    // A refused load does not take the block over, so the caller still has to free it.
    platform::LowFree(block);
}

TEST_F(Resources, LoadIntoACallersBlockGivesItBackOnTheLastFree) {
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    void* block = ResAllocBlock(6001);
    ASSERT_NE(block, nullptr);
    void* data = ResLoadInto(6001, block);
    EXPECT_EQ(data, static_cast<char*>(block) + 8);
    EXPECT_TRUE(HoldsPattern(6001, data, 64));
    // True means that the entry let go of a block it did not allocate. The library has not freed
    // it, so the caller must, and may do so only now.
    EXPECT_TRUE(ResFree(data));
    EXPECT_EQ(ResGetBlock(6001), nullptr);
    platform::LowFree(block);  // still the caller's
    // Ordinary heap memory lies outside the low range that 32-bit references can reach, so the
    // load has to refuse it.
    std::vector<char> high(128);
    ASSERT_FALSE(platform::IsLowAddress(high.data()));
    EXPECT_EQ(ResLoadInto(6001, high.data()), nullptr);
    EXPECT_TRUE(Logged("ERROR: Resource 6001 cannot be read into the block"));
}

TEST_F(Resources, FullArchiveNamesAreKept) {
    // The two names share their first 24 characters and differ only in the letter before the
    // extension. A name cut short when stored would make them look the same.
    const std::string longName = "theatre_balkans_terrain_a.nob";
    const std::string sibling = "theatre_balkans_terrain_b.nob";
    ASSERT_EQ(Mount(Write(longName, ThreeEntries())), RES_OK);
    EXPECT_EQ(ResRemove(sibling.c_str()), RES_CANNOT_OPEN);
    ResEnumCursor cursor;
    ASSERT_TRUE(ResEnumerate(&cursor));
    EXPECT_EQ(cursor.archive, longName);
    // The folder does not exist. Removal compares only the file name at the end of the path.
    EXPECT_EQ(ResRemove(("some\\folder\\" + longName).c_str()), RES_OK);
    mounted.clear();
    EXPECT_EQ(ResLoad(6001), nullptr);
}

TEST_F(Resources, ASecondMountOfTheSameFileChangesNothing) {
    std::string path = Write("three.nob", ThreeEntries());
    ASSERT_EQ(Mount(path), RES_OK);
    void* data = ResLoad(6001);
    EXPECT_EQ(ResAdd(path.c_str(), 1), RES_OK);
    EXPECT_EQ(ResLoad(6001), data);  // the same entry, not a shadow
    int entries = 0;
    for (ResEnumCursor c; ResEnumerate(&c);) ++entries;
    EXPECT_EQ(entries, 3);
    // One removal undoes both mounts, since mounts are not counted; the second removal finds
    // nothing.
    EXPECT_EQ(ResRemove(path.c_str()), RES_OK);
    EXPECT_EQ(ResRemove(path.c_str()), RES_CANNOT_OPEN);
    mounted.clear();
}

TEST_F(Resources, PreloadReadsAndQueuesTheFlaggedEntries) {
    nob::Archive a(2000);
    // Flag 0x10 reads the entry during the mount and flag 0x80 queues it for later. Both act here
    // because the second argument of Mount asks for preloading.
    a.Add(kTest, Pattern(2001, 40), 0x10);
    a.Add(kTest, Pattern(2003, 40), 0x80);
    a.Add(kTest, Pattern(2005, 40));
    ASSERT_EQ(Mount(Write("pre.nob", a), 1), RES_OK);
    ASSERT_NE(ResGetBlock(2001), nullptr);
    EXPECT_TRUE(HoldsPattern(2001, static_cast<char*>(ResGetBlock(2001)) + 8, 40));
    // Preloaded data has no owner yet, so its count is 0 although the block is there.
    EXPECT_EQ(ResRefCount(2001), 0);
    EXPECT_EQ(ResQueueSize(), 1);
    EXPECT_EQ(ResCountRequests(2003), 1);
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
    EXPECT_NE(ResGetBlock(2003), nullptr);
    EXPECT_EQ(ResRefCount(2003), 0);
    // An entry with neither flag is left for an explicit load.
    EXPECT_EQ(ResGetBlock(2005), nullptr);
}

TEST_F(Resources, AFailedPreloadLeavesNothingLoadedQueuedOrMounted) {
    // Two sound entries come before the broken one, so there can be a loaded block and a queued
    // request to undo when the mount fails.
    nob::Archive a(2000);
    a.Add(kTest, Pattern(2001, 40), 0x10);
    a.Add(kTest, Pattern(2003, 40), 0x80);
    a.Add(kTest, Pattern(2005, 40), 0x10);
    std::string image;
    ASSERT_TRUE(a.Build(&image, nullptr));
    // Point the last relocation of entry 2005 past its data.
    NobEntry last;
    std::memcpy(&last, image.data() + sizeof(NobHeader) + 2 * sizeof(NobEntry), sizeof last);
    uint32_t bad = 40;
    // The relocation table follows the data directly, 4 bytes for each relocation. The data is 40
    // bytes long, so offsets 0 to 39 lie inside it and 40 is the first one past the end.
    std::memcpy(image.data() + last.offset + last.size + 4 * (last.relocationCount - 1), &bad, 4);
    size_t blocks = platform::LowArenaStatistics().liveBlocks;
    EXPECT_EQ(Mount(WriteBytes("pre.nob", image), 1), RES_BAD_FORMAT);
    // The same number of live blocks as before shows that data read for the earlier entries was
    // released again.
    EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocks);
    EXPECT_EQ(ResQueueSize(), 0);
    EXPECT_EQ(ResSize(2001), 0);
}

TEST_F(Resources, RemoveRunsUnloadHandlersAndDropsQueuedRequests) {
    // Static because a handler without captures can reach no local variables; cleared so that a
    // repeated run of the test starts empty.
    static std::vector<std::pair<int, int>> unloads;
    unloads.clear();
    ResSetTypeHandler(kTest, [](int id, void*, BYTE flag) { unloads.push_back({id, flag}); });
    ASSERT_EQ(Mount(Write("three.nob", ThreeEntries())), RES_OK);
    void* data = ResLoad(6001);
    ResLoad(6005);
    ResRequest(6003, [](int, void*, void*) { ADD_FAILURE() << "a dropped request ran"; }, nullptr);
    // A marker belongs to no archive, so removing one must leave it in the queue.
    ResRequest(kResMarker, nullptr, nullptr);
    EXPECT_FALSE(ResFree(data));
    EXPECT_EQ(unloads, (std::vector<std::pair<int, int>>{{6001, 0}}));
    ResLoad(6001);
    EXPECT_EQ(ResRemove("other"), RES_CANNOT_OPEN);
    EXPECT_EQ(ResRemove((dir.path() + "/Three.NOB").c_str()), RES_OK);
    mounted.clear();
    // The flag tells the two causes apart: 0 for the last ResFree, 1 for the removal of the
    // archive. Removal unloads 6001 and 6005 although both are still referenced and 6005 is
    // resident.
    EXPECT_EQ(unloads, (std::vector<std::pair<int, int>>{{6001, 0}, {6001, 1}, {6005, 1}}));
    EXPECT_EQ(ResQueueSize(), 1);  // the marker stays
    EXPECT_EQ(ResProcessQueue(0), RES_OK);
}

// Corrupt archives are refused at mount or at load, without touching memory
// they do not own (AddressSanitizer watches).
struct CorruptCase {
    const char* name;
    // Changes to the data go straight into image. Changes to the table or header must go through
    // entry and header, because the test writes these copies back over the image afterwards.
    void (*corrupt)(std::string& image, NobEntry& entry, NobHeader& header);
    int mountCode;  // RES_OK: the load of 6003 fails instead
};

// A field that makes no sense by itself, such as a negative size, is a format error; one that
// reaches past the end of the file is a short read. Bad relocation offsets pass the mount and are
// found when the entry is loaded.
const CorruptCase kCorrupt[] = {
    {"relocation past the entry",
     [](std::string& s, NobEntry& e, NobHeader&) {
         // The entry has 24 bytes, so the offset becomes 22. The 4-byte word there would cover
         // bytes 22 to 25 and cross the end, which a check of its first byte alone would miss.
         uint32_t bad = uint32_t(e.size) - 2;
         std::memcpy(s.data() + e.offset + e.size, &bad, 4);
     },
     RES_OK},
    {"relocation far away",
     [](std::string& s, NobEntry& e, NobHeader&) {
         // Read as a signed number this is -16, so a signed comparison against the size would let
         // it through.
         uint32_t bad = 0xFFFFFFF0u;
         std::memcpy(s.data() + e.offset + e.size + 4, &bad, 4);
     },
     RES_OK},
    {"entry past the end of the file", [](std::string& s, NobEntry& e, NobHeader&) { e.offset = int32_t(s.size()) - 8; },
     RES_SHORT_READ},
    {"huge size", [](std::string&, NobEntry& e, NobHeader&) { e.size = INT32_MAX; }, RES_SHORT_READ},
    {"huge relocation count", [](std::string&, NobEntry& e, NobHeader&) { e.relocationCount = INT32_MAX; },
     RES_SHORT_READ},
    {"negative size", [](std::string&, NobEntry& e, NobHeader&) { e.size = -4; }, RES_BAD_FORMAT},
    {"negative offset", [](std::string&, NobEntry& e, NobHeader&) { e.offset = -100; }, RES_BAD_FORMAT},
    {"negative relocation count", [](std::string&, NobEntry& e, NobHeader&) { e.relocationCount = -1; },
     RES_BAD_FORMAT},
    {"wrong id", [](std::string&, NobEntry& e, NobHeader&) { e.id = 6009; }, RES_BAD_FORMAT},
    {"huge entry count", [](std::string&, NobEntry&, NobHeader& h) { h.count = INT32_MAX / 2; }, RES_BAD_FORMAT},
    {"entry count past the file", [](std::string&, NobEntry&, NobHeader& h) { h.count = 1000; }, RES_SHORT_READ},
    {"negative entry count", [](std::string&, NobEntry&, NobHeader& h) { h.count = -3; }, RES_BAD_FORMAT},
    {"odd id base", [](std::string&, NobEntry&, NobHeader& h) { h.idBase = 6001; }, RES_BAD_FORMAT},
};

TEST_F(Resources, CorruptArchivesAreRefusedCleanly) {
    std::string valid = ValidImage();
    for (const CorruptCase& c : kCorrupt) {
        std::string image = valid;
        NobHeader header;
        NobEntry entry;
        const size_t at = sizeof(NobHeader) + sizeof(NobEntry);  // entry 6003
        std::memcpy(&header, image.data(), sizeof header);
        std::memcpy(&entry, image.data() + at, sizeof entry);
        c.corrupt(image, entry, header);
        std::memcpy(image.data(), &header, sizeof header);
        std::memcpy(image.data() + at, &entry, sizeof entry);
        std::string path = WriteBytes("bad.nob", image);
        // Emptied for each case, so that the error found at the end was logged by this case and
        // not by an earlier one.
        log.clear();
        EXPECT_EQ(ResAdd(path.c_str(), 0), c.mountCode) << c.name;
        if (c.mountCode == RES_OK) {
            // Taken after the mount, so that the comparison below covers only what the failed load
            // allocated.
            size_t blocks = platform::LowArenaStatistics().liveBlocks;
            EXPECT_EQ(ResLoad(6003), nullptr) << c.name;
            EXPECT_EQ(ResGetBlock(6003), nullptr) << c.name;
            EXPECT_EQ(platform::LowArenaStatistics().liveBlocks, blocks) << c.name;
            EXPECT_NE(ResLoad(6001), nullptr) << c.name;  // the rest of the archive works
            EXPECT_EQ(ResRemove(path.c_str()), RES_OK);
        }
        EXPECT_TRUE(Logged("ERROR: ")) << c.name;
    }
}

TEST_F(Resources, AFileCutShortAfterMountingFailsTheLoad) {
    std::string path = Write("three.nob", ThreeEntries());
    ASSERT_EQ(Mount(path), RES_OK);
    NobEntry entry;
    std::memcpy(&entry, vextest::ReadFile(path).data() + sizeof(NobHeader) + sizeof(NobEntry), sizeof entry);
    // Leaves 10 of the 24 data bytes of 6003. The mount checked the full file, so the load has to
    // notice by itself that the read came up short.
    ASSERT_EQ(truncate(path.c_str(), entry.offset + 10), 0);
    EXPECT_EQ(ResLoad(6003), nullptr);
    EXPECT_TRUE(Logged("ERROR: Resource 6003 of three.nob: data cut short"));
    EXPECT_EQ(ResGetBlock(6003), nullptr);
}

TEST(ResourcePaths, Operations) {
    EXPECT_STREQ(PathExtension("a.b\\c.nob"), ".nob");
    EXPECT_EQ(PathExtension("forms"), nullptr);
    std::string p = "data\\forms.v1.nob";
    // Only the last extension goes, so "forms.v1.nob" keeps its ".v1".
    PathCutExtension(p);
    EXPECT_EQ(p, "data\\forms.v1");
    std::string q = "forms";
    PathDefaultExtension(q, ".nob");
    EXPECT_EQ(q, "forms.nob");
    std::string r = "dir.x\\forms";
    // A dot anywhere in the path stops the default extension, even one in a folder name.
    PathDefaultExtension(r, ".nob");
    EXPECT_EQ(r, "dir.x\\forms");
    // A backslash, a drive colon and a slash each end the folder part.
    EXPECT_EQ(PathFileName("c:\\game\\data\\forms.nob"), "forms.nob");
    EXPECT_EQ(PathFileName("c:forms.nob"), "forms.nob");
    EXPECT_EQ(PathFileName("/home/vex/data/forms.nob"), "forms.nob");
    EXPECT_EQ(PathFileName("forms.nob"), "forms.nob");
}

TEST(ResourceTracking, HoldsUpTo2048Pointers) {
    // One more value than the table holds: indexes 0 to 2047 fill it and the pointer to index 2048
    // is dropped.
    std::vector<int> values(2049);
    for (int& v : values) ResTrackAdd(&v);
    EXPECT_TRUE(ResTrackFind(&values[0]));
    EXPECT_TRUE(ResTrackFind(&values[2047]));
    EXPECT_FALSE(ResTrackFind(&values[2048]));
    ResTrackRemove(&values[5]);
    EXPECT_FALSE(ResTrackFind(&values[5]));
    // The removed pointer left a free place, so the one turned away before now fits.
    ResTrackAdd(&values[2048]);
    EXPECT_TRUE(ResTrackFind(&values[2048]));
    // Empties the table, which outlives this test. The pointer to index 5 is already gone, and
    // removing it again must do no harm.
    for (int& v : values) ResTrackRemove(&v);
    EXPECT_FALSE(ResTrackFind(&values[2048]));
}

}  // namespace
