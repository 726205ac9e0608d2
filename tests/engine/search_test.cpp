/*
 * Checks how a SearchPath opens files relative to one folder on disk. The fixture builds a
 * temporary folder with one file at the top and one in a subfolder, and their different texts tell
 * which of the two was opened. A test creates a search path, opens names through it, reads the
 * result with Contents, then closes the FILE and destroys the path itself. Names are given with
 * backslashes or in another letter case as well, and must still be found.
 */
#include "engine/search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/system.h"
#include "tests/engine/failalloc.h"
#include "tests/support/testsupport.h"

namespace {

using enginetest::EveryAllocationFails;

// Reads once from the current position, at most 255 bytes, which is enough for the short texts
// used here. The file stays open, so the caller still has to close it.
std::string Contents(FILE* file) {
    char buffer[256] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    return std::string(buffer, n);
}

// The stream is a temporary that is destroyed at the end of the statement, so the text is flushed
// and the file closed before a test opens it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class SearchPathTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(EngineSystemCreate(&engine_), kStatusOk);
        // The folder has to exist before the next write, because an ofstream creates files but no
        // folders.
        ASSERT_EQ(mkdir(dir_.file("Terrain").c_str(), 0755), 0);
        Write(dir_.file("Terrain/world.ter"), "inside");
        Write(dir_.file("top.ter"), "top");
    }
    void TearDown() override { EngineSystemDestroy(engine_); }
    // The folder as the program writes it.
    std::string Windows(const std::string& relative) const {
        std::string path = dir_.file(relative);
        // Leading separators change too, so an absolute path stays absolute but begins with a
        // backslash.
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    EngineSystem* engine_ = nullptr;
    vextest::TempDir dir_;
};

TEST_F(SearchPathTest, DotGetsOneBackslash) {
    SearchPath* path = nullptr;
    ASSERT_EQ(SearchPathCreate(engine_, ".", 0, &path), kStatusOk);
    EXPECT_STREQ(path->directory, ".\\");
    EXPECT_EQ(path->engine, engine_);
    SearchPathDestroy(path);
    // The directory already ends in a backslash here, the case where appending one blindly would
    // give two.
    ASSERT_EQ(SearchPathCreate(engine_, ".\\", 0, &path), kStatusOk);
    EXPECT_STREQ(path->directory, ".\\");  // no second one
    SearchPathDestroy(path);
}

TEST_F(SearchPathTest, ANameIsJoinedToTheDirectoryAndTheWorkingDirectoryStays) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    SearchPath* path = nullptr;
    // The folder on disk is "Terrain", so on a case-sensitive file system this succeeds only if
    // the lookup ignores case.
    ASSERT_EQ(SearchPathCreate(engine_, Windows("terrain").c_str(), 0, &path), kStatusOk);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);

    // A non-null marker shows that the call really writes the output. In the failing call below it
    // must be replaced by null.
    FILE* file = reinterpret_cast<FILE*>(0x10);
    ASSERT_EQ(SearchPathOpenFile(path, "WORLD.TER", "rb", &file), kStatusOk);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Contents(file), "inside");
    std::fclose(file);

    file = reinterpret_cast<FILE*>(0x10);
    EXPECT_EQ(SearchPathOpenFile(path, "missing.ter", "rb", &file), kStatusCannotOpen);
    EXPECT_EQ(file, nullptr);
    SearchPathDestroy(path);
}

TEST_F(SearchPathTest, TwoSearchPathsLiveSideBySide) {
    SearchPath* top = nullptr;
    SearchPath* inner = nullptr;
    ASSERT_EQ(SearchPathCreate(engine_, Windows("").c_str(), 0, &top), kStatusOk);
    ASSERT_EQ(SearchPathCreate(engine_, Windows("Terrain").c_str(), 0, &inner), kStatusOk);
    // Destroying the first path before using the second shows that the second does not depend on
    // anything the first owned.
    SearchPathDestroy(top);
    FILE* file = nullptr;
    ASSERT_EQ(SearchPathOpenFile(inner, "world.ter", "rb", &file), kStatusOk);
    EXPECT_EQ(Contents(file), "inside");
    std::fclose(file);
    SearchPathDestroy(inner);
}

TEST_F(SearchPathTest, AbsoluteNamesStandAsTheyAre) {
    SearchPath* path = nullptr;
    ASSERT_EQ(SearchPathCreate(engine_, Windows("Terrain").c_str(), 0, &path), kStatusOk);
    FILE* file = nullptr;
    ASSERT_EQ(SearchPathOpenFile(path, Windows("top.ter").c_str(), "rb", &file), kStatusOk);  // "\..."
    EXPECT_EQ(Contents(file), "top");
    std::fclose(file);
    ASSERT_EQ(SearchPathOpenFile(path, dir_.file("top.ter").c_str(), "rb", &file), kStatusOk);  // "/..."
    std::fclose(file);
    // A drive letter: used unchanged, so not found inside the directory.
    EXPECT_EQ(SearchPathOpenFile(path, "C:world.ter", "rb", &file), kStatusCannotOpen);
    SearchPathDestroy(path);
}

TEST_F(SearchPathTest, WithoutASearchPathOrEngineTheNameStands) {
    FILE* file = nullptr;
    ASSERT_EQ(SearchPathOpenFile(nullptr, dir_.file("top.ter").c_str(), "rb", &file), kStatusOk);
    std::fclose(file);
    SearchPath* path = nullptr;
    // Creation succeeds without an engine, but the name is then looked up as given, from the
    // working directory, so the file inside Terrain is not found.
    ASSERT_EQ(SearchPathCreate(nullptr, Windows("Terrain").c_str(), 0, &path), kStatusOk);
    EXPECT_EQ(SearchPathOpenFile(path, "world.ter", "rb", &file), kStatusCannotOpen);  // not joined
    SearchPathDestroy(path);
}

TEST_F(SearchPathTest, AMissingDirectoryGives259) {
    enginetest::FailingAllocator allocator;
    SearchPath* path = reinterpret_cast<SearchPath*>(0x10);
    EXPECT_EQ(SearchPathCreate(engine_, Windows("nowhere").c_str(), 0, &path), kStatusCannotOpen);
    EXPECT_EQ(SearchPathCreate(engine_, Windows("top.ter").c_str(), 0, &path), kStatusCannotOpen);  // a file
    // On failure SearchPathCreate leaves the output as it was, whereas SearchPathOpenFile sets its
    // output to null.
    EXPECT_EQ(path, reinterpret_cast<SearchPath*>(0x10));
    EXPECT_EQ(allocator.live(), 0);
}

TEST_F(SearchPathTest, AJoinedNameOver511CharactersGives259) {
    // A real folder deep enough that directory and name together pass 511.
    std::string deep = dir_.path();
    // A round adds 101 characters. A temporary path of 30 grows to 131, 232 and 333, and then the
    // loop ends; with a closing separator that leaves 177 characters for the name, still within
    // the usual 255 limit for one file name.
    while (deep.size() < 330) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    SearchPath* path = nullptr;
    ASSERT_EQ(SearchPathCreate(engine_, deep.c_str(), 0, &path), kStatusOk);
    const size_t room = kSearchPathMaxName - std::strlen(path->directory);
    const std::string fits(room, 'f');
    const std::string over(room + 1, 'f');
    Write(deep + "/" + fits, "fits");
    FILE* file = reinterpret_cast<FILE*>(0x10);
    ASSERT_EQ(SearchPathOpenFile(path, fits.c_str(), "rb", &file), kStatusOk);
    EXPECT_EQ(Contents(file), "fits");
    std::fclose(file);
    file = reinterpret_cast<FILE*>(0x10);
    EXPECT_EQ(SearchPathOpenFile(path, over.c_str(), "rb", &file), kStatusCannotOpen);
    EXPECT_EQ(file, nullptr);
    SearchPathDestroy(path);
}

TEST_F(SearchPathTest, EveryFailedAllocationGivesOne) {
    const std::string directory = Windows("Terrain");
    int allocations = EveryAllocationFails(
        [&] {
            SearchPath* path = nullptr;
            EngineStatus status = SearchPathCreate(engine_, directory.c_str(), 0, &path);
            // A successful run has to free its path, or the block would still be counted as live.
            if (status == kStatusOk) SearchPathDestroy(path);
            return status;
        },
        [](EngineStatus status, int live, int n) {
            EXPECT_EQ(status, kStatusNoMemory) << n;
            EXPECT_EQ(live, 0) << n;
        });
    // Adding or removing an allocation in SearchPathCreate means changing this count.
    EXPECT_EQ(allocations, 2);
}

}  // namespace
