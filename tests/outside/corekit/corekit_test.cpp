/*
 * Checks corekit's fatal exits, log, line sink, watch values, timing sections, rdtsc and dynamic
 * array. The two fatal paths end the process, so they run through RunInChild, and what the exit
 * hook was given comes back to the test in the file that hookRecord names. Each of those tests
 * sets hookRecord before it starts the child. The log and sink tests change state held inside
 * corekit and put it back with debug_close and debug_set_sink(nullptr, nullptr).
 */
#include "outside/corekit/corekit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

// The test program stands in for vexsim: it exports the exit hook, which
// records what corekit passed and then ends the process as the program's
// hook does.
namespace {
std::string hookRecord;  // file the hook writes "status:text" to
}

extern "C" void QX_ExitFunction(int status, const char* text) {
    // With hookRecord empty the hook writes nothing and just ends the process.
    if (!hookRecord.empty()) vextest::WriteFile(hookRecord, std::to_string(status) + ":" + text);
    // _exit runs no atexit handlers and flushes no stdio buffers, so the record has to be written
    // before it.
    _exit(status);
}

namespace {

TEST(Corekit, DebugFatalEndsThroughTheHookWithStatus3) {
    vextest::TempDir dir;
    hookRecord = dir.file("hook");
    auto result = vextest::RunInChild([] { debugFatal("bad thing %d", 7); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(vextest::ReadFile(hookRecord), "3:bad thing 7");
}

TEST(Corekit, FailedMemAssertEndsWithStatus4) {
    vextest::TempDir dir;
    hookRecord = dir.file("hook");
    int dummy = 0;
    auto result = vextest::RunInChild([&] { QX_MemAssert(false, 0, &dummy); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 4);
    // Only the status and colon are compared, so the wording of the assert text may change.
    EXPECT_EQ(vextest::ReadFile(hookRecord).substr(0, 2), "4:");
}

TEST(Corekit, PassingMemAssertReturns) {
    int dummy = 0;
    QX_MemAssert(true, 0, &dummy);
    SUCCEED();
}

TEST(Corekit, LogHoldsOneLinePerCall) {
    vextest::TempDir dir;
    std::string path = dir.file("VexRuntime.ERR");
    debug_open(path.c_str(), false, 1);
    debug("STATUS: first %s", "line");
    // A newline is added only where the text lacks one, so this call leaves no blank line in the
    // log.
    debug("WARNING: second\n");
    debug("third");
    debug_close();
    EXPECT_EQ(vextest::ReadFile(path), "STATUS: first line\nWARNING: second\nthird\n");
}

TEST(Corekit, SinkSeesEveryLine) {
    std::vector<std::string> lines;
    debug_set_sink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                   &lines);
    debug("a %d", 1);
    debug("b\n");
    // The sink holds a pointer to the local vector, so it must be taken off before the test
    // returns.
    debug_set_sink(nullptr, nullptr);
    debug("not seen");
    EXPECT_EQ(lines, (std::vector<std::string>{"a 1", "b"}));
}

TEST(Corekit, WatchKeepsFormattedValue) {
    debugWatch("Num Flights", "%5d", 12);
    debugWatch("Speed", "%3.1f", 250.25);
    EXPECT_EQ(debugWatchText("Num Flights"), "   12");
    // 250.25 is exact in binary and lies halfway between two results; the tie goes to the even
    // digit, giving 250.2 and not 250.3.
    EXPECT_EQ(debugWatchText("Speed"), "250.2");
    EXPECT_EQ(debugWatchText("missing"), "");
}

TEST(Corekit, TimingSectionsKeepTheirNames) {
    TimingSection a = TimingSectionNew("render");
    TimingSection b = TimingSectionNew("think");
    EXPECT_NE(a, b);
    EXPECT_STREQ(TimingSectionName(a), "render");
    EXPECT_STREQ(TimingSectionName(b), "think");
    EXPECT_STREQ(TimingSectionName(-1), "");
}

TEST(Corekit, RdtscMovesForward) {
    double first = rdtsc();
    double second = rdtsc();
    // Equal readings are allowed; only a step backwards fails.
    EXPECT_GE(second, first);
}

// Works only for arrays of int elements. It takes a->data afresh on each call, so no pointer is
// kept across a Dyn_Add.
std::vector<int> Contents(DynArray* a) {
    int* data = static_cast<int*>(a->data);
    return std::vector<int>(data, data + Dyn_Count(a));
}

TEST(Corekit, DynArrayInsertsAppendsAndDeletes) {
    struct Case {
        int position;
        int value;
        std::vector<int> expected;
    };
    DynArray* a = Dyn_Create(sizeof(int), 4, 4, 1);
    ASSERT_NE(a, nullptr);
    const Case cases[] = {
        {-1, 1, {1}},
        {-1, 2, {1, 2}},
        {0, 3, {3, 1, 2}},  // position 0 goes to the front
        {1, 4, {3, 4, 1, 2}},
        {4, 5, {3, 4, 1, 2, 5}},  // the count appends, and grows past the first block
        {0, 6, {6, 3, 4, 1, 2, 5}},
    };
    // All cases work on the same array, so each expected list builds on the one before and their
    // order matters.
    for (const Case& c : cases) {
        EXPECT_TRUE(Dyn_Add(a, &c.value, c.position));
        EXPECT_EQ(Contents(a), c.expected) << "after adding " << c.value;
    }
    int stray = 9;
    // With six elements the count is 6, so 7 would leave a gap. Of the negative positions, -1
    // appends and -2 is refused.
    EXPECT_FALSE(Dyn_Add(a, &stray, 7));
    EXPECT_FALSE(Dyn_Add(a, &stray, -2));
    Dyn_Delete(a, 1);
    EXPECT_EQ(Contents(a), (std::vector<int>{6, 4, 1, 2, 5}));
    Dyn_Delete(a, 4);
    EXPECT_EQ(Contents(a), (std::vector<int>{6, 4, 1, 2}));
    Dyn_Delete(a, 10);  // ignored
    EXPECT_EQ(Dyn_Count(a), 4);
    Dyn_Clear(a);
    EXPECT_EQ(Dyn_Count(a), 0);
    Dyn_Free(a);
}

TEST(Corekit, DynArrayWithoutGrowthStepDoubles) {
    DynArray* a = Dyn_Create(20, 0, 5, 0);
    ASSERT_NE(a, nullptr);
    char element[20] = {};
    for (int i = 0; i < 100; ++i) {
        element[0] = static_cast<char>(i);
        ASSERT_TRUE(Dyn_Add(a, element, -1));
    }
    EXPECT_EQ(Dyn_Count(a), 100);
    // Element 99 starts at byte 99 * 20 = 1980, and its first byte holds the loop counter, which
    // still fits a signed char.
    EXPECT_EQ(static_cast<char*>(a->data)[99 * 20], 99);
    Dyn_Free(a);
}

TEST(Corekit, DynCreateRefusesBadSizes) {
    EXPECT_EQ(Dyn_Create(0, 4, 4, 0), nullptr);
    EXPECT_EQ(Dyn_Create(4, -1, 4, 0), nullptr);
    EXPECT_EQ(Dyn_Count(nullptr), 0);
}

}  // namespace
