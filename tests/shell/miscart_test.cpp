// Mounting the art archives: the retry box, the fatal ends and the version
// check, each in a child process that runs on a copy of the data set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "platform/user.h"
#include "shell/miscart.h"
#include "shell/resource.h"
#include "tests/shell/exptest.h"

namespace {

// Each test prepares the data folder in the parent, runs the mounting code in a child and then
// judges the child by its exit code and its log. The child is needed because a fatal error ends
// the process.
class ArtArchivesTest : public testing::Test {
protected:
    // The data folder: the data set without the files named.
    void CopyDataSet(const std::set<std::string>& without = {}) {
        // Copying onto an existing file throws, so this has to run before a test writes its own
        // version of an archive, with that archive's name left out.
        for (const auto& entry : std::filesystem::directory_iterator(exptest::DataSet()))
            if (!without.count(entry.path().filename().string()))
                std::filesystem::copy(entry.path(), data.file(entry.path().filename().string()));
    }
    void WriteUIArt(unsigned char version) {
        // The archive numbers its entries from the id after the base, so the single entry added
        // here gets kUIArtVersionId. It is one byte long, the version itself.
        nob::Archive art(kUIArtVersionId - 1);
        nob::Blob blob;
        blob.Put(version);
        art.Add(ResTypeCode("VERS"), blob);
        std::string error;
        ASSERT_TRUE(art.Write(data.file("uiart.nob"), &error)) << error;
    }
    // Runs fn in a child on the data folder, answering the boxes in turn;
    // the child's log is Log().
    vextest::ChildResult Run(const char* answers, const std::function<void()>& fn) {
        // The working folder changes first, because the log is opened by a relative name and Log()
        // looks for it in run. The variables are set in the child, so the test process keeps its
        // own environment. Codes 90 to 92 mark a failed setup and differ from the codes the tests
        // expect.
        return vextest::RunInChild([&] {
            if (chdir(run.path().c_str()) != 0) _exit(90);
            debug_open("VexRuntime.ERR", false, 1);
            setenv("VEXDATA", data.path().c_str(), 1);
            setenv("VEXMSGBOX", answers, 1);
            platform::ClearMessageBoxes();
            if (!SettingsInit(run.file("vexsettings.ini").c_str())) _exit(91);
            platform::UseManualClock(1000);
            if (!ResInit(timeGetTime, false, 0x4000, 200000)) _exit(92);
            fn();
        });
    }
    std::string Log() const { return vextest::ReadFile(run.file("VexRuntime.ERR")); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    vextest::TempDir data, run;
};

struct MissingCase {
    const char* file;
    // Chooses which of the two mounting calls is made, the flight one or the front end one.
    bool flight;
};

class MissingArchive : public ArtArchivesTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingArchive, CancelEndsTheProgramWithTheReason) {
    const MissingCase c = GetParam();
    CopyDataSet({c.file});
    const vextest::ChildResult result = Run("IDCANCEL", [&] {
        if (c.flight)
            MiscellaneousResAddFlyArt(nullptr);
        else
            MiscellaneousResAddUIArt(nullptr);
        // Reached only if the mounting call returned, so a code of 0 would mean that the program
        // carried on without its archive.
        _exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3) << Log();  // corekit's fatal exit
    EXPECT_TRUE(Logged(std::string("Could not find resource data file: ") + c.file)) << Log();
    EXPECT_TRUE(Logged(std::string("vexsim cannot find the data file ") + c.file)) << Log();  // the box
}

INSTANTIATE_TEST_SUITE_P(Archives, MissingArchive,
                         testing::Values(MissingCase{"uiart.nob", false}, MissingCase{"uiani.nob", false},
                                         MissingCase{"flyart.nob", true}),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is cut off: "uiart.nob" gives "uiart".
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

TEST_F(ArtArchivesTest, AnArchiveThatCannotBeMountedIsFatal) {
    CopyDataSet({"uiart.nob"});
    // The file exists this time, so there is nothing to retry and no answer is supplied; the
    // failure comes from its contents.
    vextest::WriteFile(data.file("uiart.nob"), "not an archive");
    const vextest::ChildResult result = Run("", [] {
        MiscellaneousResAddUIArt(nullptr);
        _exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(Logged("Could not add resource data file: uiart.nob")) << Log();
}

TEST_F(ArtArchivesTest, AnotherVersionCanBeAcceptedWithOK) {
    CopyDataSet({"uiart.nob"});
    WriteUIArt(52);
    const vextest::ChildResult result = Run("IDOK", [] {
        // After OK the call has to carry on and mount the animation archive as well. Each version
        // entry is one byte, so a size of 1 shows that its archive is mounted; code 10 tells a
        // missing one from the fatal exit.
        MiscellaneousResAddUIArt(nullptr);
        // Both archives are mounted.
        _exit(ResSize(kUIArtVersionId) == 1 && ResSize(kUIAniVersionId) == 1 ? 0 : 10);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << Log();
    EXPECT_TRUE(Logged("Incorrect Version of " + data.file("uiart.nob") + " Detected")) << Log();
}

TEST_F(ArtArchivesTest, AnotherVersionEndsTheProgramWithCancel) {
    CopyDataSet({"uiart.nob"});
    WriteUIArt(54);
    // The same box as in the test above, but Cancel turns the mismatch into the fatal exit instead
    // of a return.
    const vextest::ChildResult result = Run("IDCANCEL", [] {
        MiscellaneousResAddUIArt(nullptr);
        _exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(Logged("Incorrect Version of " + data.file("uiart.nob") + " Detected - This art file")) << Log();
}

class ArtArchivesMountTest : public exptest::Fixture {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
};

// The data set's archives mount without a box, again after a second call,
// and are gone after the removal.
TEST_F(ArtArchivesMountTest, MountAndUnmount) {
    // Boxes recorded earlier in this process would otherwise fail the check for an empty list.
    platform::ClearMessageBoxes();
    // The second pass mounts archives that are already there, which must neither fail nor raise a
    // box.
    for (int pass = 0; pass < 2; ++pass) {
        MiscellaneousResAddUIArt(nullptr);
        MiscellaneousResAddFlyArt(nullptr);
    }
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_EQ(ResSize(kUIArtVersionId), 1);
    EXPECT_EQ(ResSize(kUIAniVersionId), 1);
    EXPECT_GT(ResSize(14001), 0);
    MiscellaneousResRemoveUIArt();
    MiscellaneousResRemoveFlyArt();
    // One removal has to undo both passes. ResSize gives 0 for an id that no mounted archive
    // holds.
    EXPECT_EQ(ResSize(kUIArtVersionId), 0);
    EXPECT_EQ(ResSize(14001), 0);
}

}  // namespace
