/*
 * Windows-style paths are mapped to names on disk, and whole files are written so that a failure
 * leaves the old content standing. The mapping tests build real folders in a temporary directory,
 * because the result depends on what exists there. The write test fails on purpose in a child
 * process, then succeeds in the parent.
 */
#include "platform/path.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/support/testsupport.h"

namespace {

TEST(Path, MapsSeparatorsAndCaseInsideExistingFolders) {
    vextest::TempDir dir;
    mkdir(dir.file("Data").c_str(), 0755);
    vextest::WriteFile(dir.file("Data/vexmain.tag"), "x");
    EXPECT_EQ(platform::MapPath(dir.path() + "\\DATA\\Vexmain.TAG"), dir.path() + "/Data/vexmain.tag");
    EXPECT_EQ(platform::MapPath(dir.path() + "/data/VEXMAIN.TAG"), dir.path() + "/Data/vexmain.tag");
}

TEST(Path, KeepsMissingComponentsAsWritten) {
    vextest::TempDir dir;
    mkdir(dir.file("Data").c_str(), 0755);
    // "data" matches the existing folder and takes its spelling. From "New" on nothing exists, so
    // the case stays as given and only the separators change.
    EXPECT_EQ(platform::MapPath(dir.path() + "\\data\\New\\File.txt"), dir.path() + "/Data/New/File.txt");
}

TEST(Path, RelativePathsStayRelative) {
    EXPECT_EQ(platform::MapPath("some\\where.nob"), "some/where.nob");
    EXPECT_EQ(platform::MapPath(""), "");
}

TEST(Path, SameNameIgnoringCase) {
    EXPECT_TRUE(platform::SameNameIgnoringCase("E_FONT01.FNT", "e_font01.fnt"));
    EXPECT_FALSE(platform::SameNameIgnoringCase("abc", "abd"));
    EXPECT_FALSE(platform::SameNameIgnoringCase("abc", "abcd"));
}

// A file the disk cannot hold (a file-size limit in a child, SIGXFSZ
// ignored) is an ERROR and leaves neither a cut file nor its temporary one;
// what stood there before stays as it was.
TEST(Path, AWholeFileThatCannotBeWrittenLeavesNothingCut) {
    vextest::TempDir dir;
    const std::string path = dir.file("vex00001.bmp");
    vextest::WriteFile(path, "the old picture");
    const vextest::ChildResult child = vextest::RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        // The limit of 4096 bytes is far below the 65536 to be written. It binds only the child,
        // so the parent can still write below.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        vextest::LogCapture log;
        const bool written = platform::WriteWholeFile(path.c_str(), std::vector<uint8_t>(65536, 7), "Screenshot");
        // The exit code carries the result: 0 for a logged failure, 91 if the write claimed
        // success, 92 if the message was missing, 90 if no limit could be set.
        _exit(written ? 91 : log.Has("ERROR: Screenshot: cannot write " + path) ? 0 : 92);
    });
    ASSERT_TRUE(child.exited);
    if (child.code == 90) GTEST_SKIP() << "no file-size limit can be set here";
    EXPECT_EQ(child.code, 0);
    EXPECT_EQ(vextest::ReadFile(path), "the old picture");
    EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
    ASSERT_TRUE(platform::WriteWholeFile(path.c_str(), std::vector<uint8_t>(3, 'x'), "Screenshot"));
    EXPECT_EQ(vextest::ReadFile(path), "xxx");
}

}  // namespace
