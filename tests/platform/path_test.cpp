#include "platform/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
