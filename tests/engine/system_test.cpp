/*
 * Checks the engine's root object from creation to destruction: the state it starts with, what is
 * left after a failed creation, and how its debug flags open and close a log. Creation stores the
 * working directory and the log is opened by a relative name, so tests that depend on either first
 * move into a temporary folder. The failure tests also count live allocations, to show that a
 * refused creation gives back what it took. Engines that were created are destroyed by the test
 * that made them.
 */
#include "engine/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/engine/failalloc.h"
#include "tests/support/testsupport.h"

namespace {

using enginetest::EveryAllocationFails;

// Runs in dir and goes back to where it was.
class ScopedCwd {
public:
    // Declare it after the TempDir it enters: locals are destroyed in reverse order, so the
    // process leaves the folder before the TempDir goes. The directory belongs to the whole
    // process, hence no copies.
    explicit ScopedCwd(const std::string& dir) {
        char here[4096];
        if (getcwd(here, sizeof here)) old_ = here;
        EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    }
    ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string old_;
};

TEST(EngineSystem, CreateKeepsTheWorkingDirectoryAndAScratchArea) {
    vextest::TempDir dir;
    ScopedCwd cwd(dir.path());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);

    EngineSystem* engine = nullptr;
    ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->scratchSize, 1024);
    EXPECT_NE(engine->scratch, nullptr);
    // The cursor starts at the beginning of the scratch area, so all 1024 bytes are free.
    EXPECT_EQ(engine->scratchCursor, engine->scratch);
    EXPECT_EQ(engine->debugFlags, 0u);
    EXPECT_EQ(engine->debugLog, nullptr);
    EXPECT_STREQ(engine->workingDirectory, here);
    EXPECT_EQ(engine->primaryDisplay, nullptr);
    EXPECT_EQ(engine->direct3D, nullptr);
    EXPECT_EQ(engine->texturePaletteCount, 0);
    EXPECT_EQ(EngineSystemDestroy(engine), kStatusOk);
}

TEST(EngineSystem, EveryFailedAllocationGivesOneAndKeepsNothing) {
    // A marker that is compared but not followed: if creation fails, the caller's pointer must
    // still hold it.
    EngineSystem* const untouched = reinterpret_cast<EngineSystem*>(0x1234);
    // The first function is one attempt at creation, the second judges a failed attempt by its
    // status, the blocks still live and the number of the allocation that failed.
    int allocations = EveryAllocationFails(
        [&] {
            EngineSystem* engine = untouched;
            EngineStatus status = EngineSystemCreate(&engine);
            // The attempt that succeeds must also free its engine, or its blocks would stay live.
            if (status == kStatusOk) return EngineSystemDestroy(engine);
            EXPECT_EQ(engine, untouched);
            return status;
        },
        [](EngineStatus status, int live, int n) {
            EXPECT_EQ(status, kStatusNoMemory) << "allocation " << n;
            EXPECT_EQ(live, 0) << "allocation " << n;
        });
    EXPECT_EQ(allocations, 3);  // root, scratch, directory copy
}

TEST(EngineSystem, AWorkingDirectoryLongerThan1024CharactersGives2305) {
    vextest::TempDir dir;
    std::string deep = dir.path();
    // Each step adds 201 characters, with folder names short enough for common file systems. From
    // a 20-character start, six steps reach 1226.
    while (deep.size() <= 1100) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    ScopedCwd cwd(dir.path());
    ASSERT_EQ(chdir(deep.c_str()), 0);
    // Put in place just before creation, so the live count covers the engine's blocks.
    enginetest::FailingAllocator allocator;
    EngineSystem* engine = nullptr;
    EXPECT_EQ(EngineSystemCreate(&engine), kStatusNoWorkingDirectory);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(allocator.live(), 0);
}

TEST(EngineSystem, TheLogIsOpenExactlyWhileItsBitIsSet) {
    vextest::TempDir dir;
    ScopedCwd cwd(dir.path());
    EngineSystem* engine = nullptr;
    ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);

    EXPECT_EQ(EngineSystemSetDebugFlags(engine, kEngineDebugLog | kEngineDebugWireFrame), kStatusOk);
    // Kept to show that setting the flags again with the log bit still on does not reopen the
    // file.
    FILE* log = engine->debugLog;
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(access("debug.log", F_OK), 0);
    EXPECT_EQ(EngineSystemSetDebugFlags(engine, kEngineDebugLog), kStatusOk);
    EXPECT_EQ(engine->debugLog, log);  // opened once
    EXPECT_EQ(engine->debugFlags, kEngineDebugLog);
    // The diagnostic hook writes nothing, not even to an open log.
    EngineDebugPrint(engine, "creating direct draw\n%s", "Generic failure.");
    // Pushes out buffered text first; otherwise a size of 0 could just mean that it had not
    // reached the file yet.
    std::fflush(log);
    struct stat info;
    ASSERT_EQ(stat("debug.log", &info), 0);
    EXPECT_EQ(info.st_size, 0);

    EXPECT_EQ(EngineSystemSetDebugFlags(engine, kEngineDebugWireFrame | kEngineDebugWireFrame3D), kStatusOk);
    EXPECT_EQ(engine->debugLog, nullptr);
    EXPECT_EQ(engine->debugFlags, kEngineDebugWireFrame | kEngineDebugWireFrame3D);
    EXPECT_EQ(EngineSystemSetDebugFlags(engine, 0), kStatusOk);
    EXPECT_EQ(engine->debugLog, nullptr);
    EngineSystemDestroy(engine);
}

TEST(EngineSystem, ALogThatCannotBeOpenedClearsItsBit) {
    vextest::TempDir dir;
    ScopedCwd cwd(dir.path());
    // A folder in the log's place cannot be opened for writing, whoever runs.
    ASSERT_EQ(mkdir("debug.log", 0755), 0);
    EngineSystem* engine = nullptr;
    ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);
    // The call still succeeds; only the log bit is dropped, and the wire frame bit set with it
    // stays.
    EXPECT_EQ(EngineSystemSetDebugFlags(engine, kEngineDebugLog | kEngineDebugWireFrame), kStatusOk);
    EXPECT_EQ(engine->debugFlags, kEngineDebugWireFrame);
    EXPECT_EQ(engine->debugLog, nullptr);
    EngineSystemDestroy(engine);
}

TEST(EngineSystem, TextureLimitsWithoutADirect3DDeviceDoNothing) {
    EngineSystem* engine = nullptr;
    ASSERT_EQ(EngineSystemCreate(&engine), kStatusOk);
    EXPECT_EQ(EngineSystemSetTextureLimits(engine, 256, 256), kStatusOk);
    EXPECT_EQ(engine->direct3D, nullptr);
    EngineSystemDestroy(engine);
}

}  // namespace
