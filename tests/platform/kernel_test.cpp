/*
 * Exercises named mutexes and shared memory, files, threads, events, critical sections and string
 * helpers through their Win32-style calls. The named-object tests run part of their work in a
 * child process, which passes its verdict back as an exit code. Many checks read GetLastError
 * straight after the call they judge, even when it succeeded, so no other call may be slipped in
 * between.
 */
#include "platform/kernel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <regex>
#include <string>

#include "tests/support/testsupport.h"

namespace {

// Named objects of each test live in their own namespace, so that tests
// running side by side never meet.
class NamedObjects : public ::testing::Test {
protected:
    // The process id keeps concurrent runs apart and the test name keeps tests apart. The value is
    // built once, in the parent, so a child works under the parent's id and both meet at the same
    // names.
    vextest::ScopedEnv ns_{"VEXOBJECTS", "vextest-" + std::to_string(getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Success is 7 rather than 0, so that a child which merely ends normally is not taken for one
// whose checks held.
int ExitCode(bool ok) { return ok ? 7 : 1; }

TEST_F(NamedObjects, SecondProcessSeesTheMutexOnlyWhileItIsHeld) {
    HANDLE mine = CreateMutexA(nullptr, FALSE, "VexWing");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // A non-null handle is not enough, because opening an existing mutex succeeds too; only the
    // last error tells new from existing. It is compared before CloseHandle, which could change
    // it. The child leaves through _exit so that it does not run the exit handlers inherited from
    // the test program.
    auto sees = [](DWORD expected) {
        return vextest::RunInChild([expected] {
            HANDLE theirs = CreateMutexA(nullptr, FALSE, "VexWing");
            bool ok = theirs && GetLastError() == expected;
            CloseHandle(theirs);
            _exit(ExitCode(ok));
        });
    };
    EXPECT_EQ(sees(ERROR_ALREADY_EXISTS).code, 7);
    // Within the process too, and another name is another object.
    HANDLE again = CreateMutexA(nullptr, FALSE, "VexWing");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Differs only in letter case and is still a new object, so names of mutexes are
    // case-sensitive, unlike the file names further down.
    HANDLE other = CreateMutexA(nullptr, FALSE, "vexwing");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(other);

    EXPECT_TRUE(CloseHandle(mine));
    EXPECT_EQ(sees(ERROR_ALREADY_EXISTS).code, 7);  // the second handle still holds it
    EXPECT_TRUE(CloseHandle(again));
    // The name is free again only now that both handles are closed. Nobody ever took ownership of
    // the mutex, so it is open handles that keep it alive.
    EXPECT_EQ(sees(ERROR_SUCCESS).code, 7);
}

TEST_F(NamedObjects, AProcessThatDiedLeavesNothingBehind) {
    EXPECT_EQ(vextest::RunInChild([] {
                  CreateMutexA(nullptr, FALSE, "VexWing");
                  CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "ShareMemAI");
                  // Exit code 0 only says that the child got through both calls. The parent must
                  // then find both names unused, so an object's existence has to end with the
                  // process that held it.
                  _exit(0);  // nothing closed
              }).code,
              0);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "VexWing");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "ShareMemAI");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mutex);
    CloseHandle(mapping);
}

TEST_F(NamedObjects, SharedMemoryIsSharedAndOwnerOnly) {
    // INVALID_HANDLE_VALUE asks for memory with no file behind it. The size comes as a high and a
    // low half, here 0 and 16.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "ShareMemAI");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A length of zero maps the whole block.
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 16), std::string(16, '\0'));
    // Takes 7 bytes with its terminator, so the child's text at offset 8 leaves it intact; that
    // text ends at byte 14 of 16.
    std::strcpy(view, "parent");

    EXPECT_EQ(vextest::RunInChild([] {
                  HANDLE theirs = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "ShareMemAI");
                  // Read before MapViewOfFile, which could replace the last error.
                  bool existed = theirs && GetLastError() == ERROR_ALREADY_EXISTS;
                  auto* data = static_cast<char*>(MapViewOfFile(theirs, FILE_MAP_WRITE, 0, 0, 0));
                  bool read = data && std::strcmp(data, "parent") == 0;
                  if (data) std::strcpy(data + 8, "child");
                  _exit(ExitCode(existed && read));
              }).code,
              7);
    EXPECT_STREQ(view + 8, "child");

    // Goes past the Win32-style calls to the POSIX object itself, to see its real permissions.
    // Without O_CREAT this opens only what already exists under that name.
    int fd = shm_open(platform::SharedMemoryName("ShareMemAI").c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    close(fd);

    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address was given up by the first call, so a second unmapping must be refused.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
    // The last handle gone, a new block starts empty.
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "ShareMemAI");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(std::string(view, 16), std::string(16, '\0'));
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST_F(NamedObjects, MappingRefusals) {
    // With no file to take a length from, a size of zero leaves nothing to map.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "Empty"), nullptr);
    HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Small");
    // An existing block smaller than asked for would be written past.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Small"), nullptr);
    // One byte more than the 16 the block has.
    EXPECT_EQ(MapViewOfFile(small, FILE_MAP_WRITE, 0, 0, 17), nullptr);
    HANDLE readOnly = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 16, nullptr);
    // A view may not ask for more access than the mapping was created with.
    EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(small);
    CloseHandle(readOnly);
}

TEST(Files, CreateReadWriteSeek) {
    vextest::TempDir dir;
    std::string path = dir.file("Crash.RPT");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS found no earlier file. An open that does find one also succeeds but reports
    // ERROR_ALREADY_EXISTS, as the OPEN_ALWAYS below shows.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "first\n", 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    CloseHandle(file);

    file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The returned position, 6, is the length of "first\n", so the next write appends and brings
    // the size to 6 + 7 = 13.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 6u);
    WriteFile(file, "second\n", 7, &written, nullptr);
    EXPECT_EQ(GetFileSize(file, nullptr), 13u);
    // 13 - 7 = 6, the start of "second\n".
    EXPECT_EQ(SetFilePointer(file, -7, nullptr, FILE_CURRENT), 6u);
    char buffer[16] = {};
    DWORD read = 0;
    // Asks for 16 bytes with 7 left: a short read at the end of the file succeeds, and only the
    // count tells how much arrived.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "second\n");
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The file at path exists from the steps above, which is why CREATE_NEW fails. A missing file
    // and a missing folder give different errors, and a directory cannot be opened for writing as
    // a file.
    struct Case {
        std::string path;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {path, CREATE_NEW, ERROR_FILE_EXISTS},
        {dir.file("missing.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {dir.file("no/such/folder.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {dir.path(), OPEN_EXISTING, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateFileA(c.path.c_str(), GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST(Files, ReadOnlyAttributeIsTheOwnersWritePermission) {
    vextest::TempDir dir;
    std::string path = dir.file("Vexmain.TAG");
    vextest::WriteFile(path, "tag");
    chmod(path.c_str(), 0444);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Uses a backslash and different letter case from the file on disk, so the call has to
    // translate the separator and find the name regardless of case.
    EXPECT_TRUE(SetFileAttributesA((dir.path() + "\\VEXMAIN.tag").c_str(), FILE_ATTRIBUTE_NORMAL));
    struct stat st;
    stat(path.c_str(), &st);
    // Looks at the file's own mode, so the attribute is known to have changed the permission and
    // not just a remembered flag.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(SetFileAttributesA(dir.file("gone.tag").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Files, FindFirstFileMatchesWithoutCase) {
    vextest::TempDir dir;
    // The files are created out of name order on purpose: the wildcard search below must return
    // VEX00001.BMP first although it was made second.
    for (const char* name : {"vex00002.bmp", "VEX00001.BMP", "other.txt"}) vextest::WriteFile(dir.file(name), "x");
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir.path() + "\\Vex00001.bmp").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // The name comes back as spelled on disk, not as it was asked for.
    EXPECT_STREQ(data.cFileName, "VEX00001.BMP");
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_TRUE(FindClose(find));

    find = FindFirstFileA((dir.path() + "/vex*.bmp").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "VEX00001.BMP");
    EXPECT_TRUE(FindNextFileA(find, &data));
    EXPECT_STREQ(data.cFileName, "vex00002.bmp");
    EXPECT_FALSE(FindNextFileA(find, &data));
    // Running out of matches gives this error, while a search that matches nothing fails at once
    // with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);

    EXPECT_EQ(FindFirstFileA(dir.file("vex00003.bmp").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Blocks until the test sets the event, so the thread is certain to be unfinished while the test
// checks for STILL_ACTIVE. The returned 42 becomes the thread's exit code.
DWORD WaitThenReturn(LPVOID event) {
    WaitForSingleObject(event, INFINITE);
    return 42;
}

TEST(Threads, ExitCodeAndWaits) {
    HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitThenReturn, go, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // A timeout of zero polls without blocking.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);

    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    // 7 is below THREAD_PRIORITY_TIME_CRITICAL, which is 15, and is still refused: the accepted
    // levels are not one continuous range.
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    HANDLE self = nullptr;
    // GetCurrentThread returns a pseudo handle that means whichever thread uses it. Duplicating it
    // gives a real handle to this thread, which then has to be closed.
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(GetExitCodeThread(self, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    CloseHandle(self);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(Threads, EventsResetAsAsked) {
    // The second argument selects manual reset and the third the starting state. This event starts
    // set, and the first successful wait consumes that, so the second one times out.
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A manual event stays set through any number of waits until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    CloseHandle(automatic);
    CloseHandle(manual);
}

CRITICAL_SECTION section;
// Starts true, so that finding it false later proves the other thread ran and was turned away.
std::atomic<bool> otherGotIn{true};

// The attempt has to come from a second thread, because the owner could enter again at will. It
// leaves at once if it got in, so the section is not left held by a finished thread.
DWORD TryFromOtherThread(LPVOID) {
    otherGotIn = TryEnterCriticalSection(&section);
    if (otherGotIn) LeaveCriticalSection(&section);
    return 0;
}

TEST(Threads, CriticalSectionsAreRecursive) {
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
    HANDLE thread = CreateThread(nullptr, 0, TryFromOtherThread, nullptr, 0, nullptr);
    // Waiting for the thread to end ensures that its result is stored before it is read.
    WaitForSingleObject(thread, INFINITE);
    EXPECT_FALSE(otherGotIn);  // still held once
    LeaveCriticalSection(&section);
    CloseHandle(thread);
    thread = CreateThread(nullptr, 0, TryFromOtherThread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_TRUE(otherGotIn);
    CloseHandle(thread);
    DeleteCriticalSection(&section);
}

TEST(Strings, MulDivRoundsHalvesAwayFromZero) {
    // 2*3/4 is 1.5 and gives 2; -7/2 is -3.5 and gives -4. A zero divisor or a result that does
    // not fit gives -1, as with INT_MIN * -1, which is one more than INT_MAX. INT_MAX * INT_MAX /
    // INT_MAX fits in the end, so the product must be held in more than 32 bits.
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 10, 3, 33},        {2, 3, 4, 2},           {-3, 1, 2, -2},         {3, 1, -2, -2},
        {-3, -1, 2, 2},         {-7, 1, 2, -4},         {1, 1, 3, 0},           {2, 1, 3, 1},
        {5, 1, 0, -1},          {INT_MAX, 2, 1, -1},    {INT_MIN, -1, 1, -1},   {INT_MIN, 1, 1, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},           {1024, 768, 1024, 768}, {INT_MIN, 1, -1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Strings, LstrcpynAlwaysTerminates) {
    struct Case {
        // Counts the terminator: 6 leaves room for "abcde" and the zero.
        int length;
        const char* expected;
    } cases[] = {{10, "abcdef"}, {7, "abcdef"}, {6, "abcde"}, {4, "abc"}, {1, ""}};
    for (const Case& c : cases) {
        char buffer[12];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lstrcpynA(buffer, "abcdef", c.length), buffer);
        EXPECT_STREQ(buffer, c.expected);
        // The largest length is 10 and the buffer has 12 bytes, so this index stays inside it.
        EXPECT_EQ(buffer[c.length], '#') << "wrote past the length";
    }
    char untouched[2] = {'#', '#'};
    // With a length of zero there is no room even for the terminator, so nothing may be written.
    lstrcpynA(untouched, "abc", 0);
    EXPECT_EQ(untouched[0], '#');
}

TEST(Strings, Comparisons) {
    EXPECT_EQ(lstrcmpiA("ShareMemAI", "SHAREMEMAI"), 0);
    EXPECT_EQ(lstrcmpiA("a", "B"), -1);
    EXPECT_EQ(lstrcmpiA("b", "A"), 1);
    EXPECT_EQ(lstrcmpiA("ab", "a"), 1);
    // A null string sorts before a non-empty one and, below, has length zero.
    EXPECT_EQ(lstrcmpiA(nullptr, "a"), -1);
    EXPECT_EQ(lstrcmpA("a", "A"), 1);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("four"), 4);
}

TEST(Strings, WindowsFormatter) {
    char buffer[1100];
    // %hd keeps the low 16 bits: 70000 - 65536 = 4464. %I64d prints 2^40 in full. %f is not
    // supported, so it loses its percent sign and takes no argument, which is why none is passed
    // for it.
    wsprintfA(buffer, "%d|%u|%x|%X|%5d|%-4d|%05d|%ld|%hd|%s|%c|%%|%.2s|%I64d|%f", -5, 7u, 255u, 255u, 42, 7, 42, -9,
              70000, "text", 'Z', "abc", static_cast<long long>(1) << 40);
    EXPECT_STREQ(buffer, "-5|7|ff|FF|   42|7   |00042|-9|4464|text|Z|%|ab|1099511627776|f");
    EXPECT_EQ(wsprintfA(buffer, "%s", static_cast<const char*>(nullptr)), 6);
    EXPECT_STREQ(buffer, "(null)");
    std::string longText(2000, 'x');
    // Output stops at 1024 bytes with the terminator, hence 1023 characters; the buffer of 1100 is
    // larger than that limit.
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
}

TEST(Strings, DateAndTimeShapes) {
    // Both shapes are eight characters plus the terminator.
    char date[9], time[9];
    EXPECT_TRUE(std::regex_match(_strdate(date), std::regex(R"(\d\d/\d\d/\d\d)")));
    EXPECT_TRUE(std::regex_match(_strtime(time), std::regex(R"(\d\d:\d\d:\d\d)")));
    struct _timeb now;
    _ftime(&now);
    // Seconds since 1970; the bound only shows that a plausible clock was read. The milliseconds
    // are the remainder within the second, so they stay below 1000.
    EXPECT_GT(now.time, 1600000000);
    EXPECT_LT(now.millitm, 1000);
}

}  // namespace
