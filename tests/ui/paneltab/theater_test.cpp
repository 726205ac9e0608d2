// The theatre tab: the two lists, the free space, the space check, install
// and remove with their files, and theatre files that are not names inside
// DATA.
#include "tests/ui/paneltab/fixture.h"

namespace {

// Adds a loaded CD and short readers for the page's controls. The helpers that use Item and Page
// make sense only inside a step of Run, while the page is open; the ones that touch files work
// between runs too.
class TheatreTab : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        LoadCdRom();
    }
    static int Count(int list) { return static_cast<int>(SendMessageA(Item(list), LB_GETCOUNT, 0, 0)); }
    // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected.
    static int Selection(int list) { return static_cast<int>(SendMessageA(Item(list), LB_GETCURSEL, 0, 0)); }
    // GetWindowTextA ends the text with a null inside the 256 bytes, so at most the first 255
    // characters come back.
    static std::string Text(int id) {
        char text[256] = {};
        GetWindowTextA(Item(id), text, sizeof text);
        return text;
    }
    // The space check runs when the player touches the CD list.
    static void TouchCdList() { SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(55008, LBN_SELCHANGE), 0); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(dir_.file(relative)); }
    // Puts a second installed theatre into DATA. Its size comes from the description, 3145728
    // bytes or 3 MB, and not from the four bytes really written. Files=2 counts the description
    // itself as File0, followed by the data file.
    void InstallAnother() {
        vextest::WriteFile(dir_.file("DATA/theater03.thd"),
                           "[Theater]\nId=3\nName=Third\nStatus=1\nFiles=2\n[File0]\nName=theater03.thd\nType=2\nDisk=1\n"
                           "[File1]\nName=th03land.dat\nSize=3145728\nType=1\nDisk=1\n");
        vextest::WriteFile(dir_.file("DATA/th03land.dat"), "land");
    }
};

// With one theatre no row is selected and remove is disabled, with a status text saying so; with
// two, the first row is selected and remove is enabled. The case with one must run first, because
// the second theatre stays in DATA once written.
TEST_F(TheatreTab, OneInstalledTheatreCannotBeRemovedTwoCan) {
    struct Case {
        bool second;
        int selected;
        bool remove;
    } cases[] = {{false, -1, false}, {true, 0, true}};
    for (const Case& c : cases) {
        if (c.second) InstallAnother();
        // The start value is -2 because -1 is a real answer in the first case.
        int count = -1, selected = -2;
        // Starts as the opposite of what is expected, so a step that did not run fails the check.
        bool remove = !c.remove;
        std::string status, entry;
        Run(4, {[&] {
            count = Count(55006);
            selected = Selection(55006);
            remove = IsWindowEnabled(Item(55009));
            status = Text(55012);
        }});
        EXPECT_EQ(count, c.second ? 2 : 1);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(remove, c.remove);
        if (!c.second) {
            EXPECT_EQ(status, SystemSettings::WindowsDisplayString(5133));
        }
    }
}

// 4608 MB is 4831838208 bytes, more than 32 bits can hold, so a narrowed value would show too
// little. In the second case the 12345 bytes beyond 5120 MB are dropped.
TEST_F(TheatreTab, TheListsShowTheirMegabytesAndTheFreeSpaceIsExact) {
    InstallAnother();
    struct Case {
        int64_t free;
        const char* shown;
    } cases[] = {{int64_t{4608} << 20, "4608mb"}, {(int64_t{5} << 30) + 12345, "5120mb"}, {0, "0mb"}};
    for (const Case& c : cases) {
        platform::SetFreeSpaceForTesting(c.free);
        std::string shown, installed, cd;
        Run(4, {[&] {
            shown = Text(55004);
            // LB_GETTEXT is given no buffer length, so the buffer must be larger than any row the
            // lists can hold here. The same buffer serves both rows, which is why each is copied
            // out at once.
            char row[256] = {};
            SendMessageA(Item(55006), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row));
            installed = row;
            SendMessageA(Item(55008), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
            cd = row;
        }});
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(installed, "Third (3 MB)") << "files on disk that are not required";
        EXPECT_EQ(cd, "Gulf of Sarn (2 MB)") << "the required space alone";
    }
}

// Exactly 3 MB is still refused and 4 MB is enough, so the comparison is strict. The last case, 5
// shifted left by 32, has only zeros in its low 32 bits: cut to 32 bits it would look like a full
// disk and disable install.
TEST_F(TheatreTab, TheSpaceCheckNeedsMoreThanRequiredAndOptional) {
    struct Case {
        int64_t free;
        bool install;
    } cases[] = {{int64_t{2} << 20, false}, {int64_t{3} << 20, false}, {int64_t{4} << 20, true}, {int64_t{5} << 32, true}};
    for (const Case& c : cases) {
        platform::SetFreeSpaceForTesting(c.free);
        bool before = false, after = !c.install;
        Run(4, {[&] {
            // Read before the CD list is touched, because the check has not run yet at that point.
            // The second reading shows its result.
            before = IsWindowEnabled(Item(55010));
            TouchCdList();
            after = IsWindowEnabled(Item(55010));
        }});
        EXPECT_TRUE(before) << "a fill enables install whatever the space";
        EXPECT_EQ(after, c.install) << c.free;
    }
}

// Three runs share one DATA folder: install, install again over files that are there, then remove.
// What passes from one run to the next is the files and the Status line in the description.
TEST_F(TheatreTab, InstallCopiesEveryFileAndRemoveDeletesAllButTheDescription) {
    InstallAnother();
    std::string installed, removed;
    Run(4, {[] { SendMessageA(Item(55010), BM_CLICK, 0, 0); },
            [&] {
                installed = Text(55012);
                // The theatre from the start, the one added above and the one just installed make
                // three.
                EXPECT_EQ(Count(55006), 3);
            },
            [] { Press(kPaneltabOk); }});
    EXPECT_EQ(installed, SystemSettings::WindowsDisplayString(5132));
    EXPECT_TRUE(Exists("DATA/th02land.dat"));
    EXPECT_TRUE(Exists("DATA/th02brief.txt"));
    EXPECT_NE(vextest::ReadFile(dir_.file("DATA/theater02.thd")).find("Status=1"), std::string::npos);

    // Installed again, every file is there already: nothing is copied and
    // each stays present.
    Run(4, {[] { SendMessageA(Item(55010), BM_CLICK, 0, 0); }, [&] { installed = Text(55012); }});
    EXPECT_EQ(installed, SystemSettings::WindowsDisplayString(5132));

    // The answer must be queued before Run, since the question comes up while the click on remove
    // is still being handled.
    platform::PushMessageBoxAnswer(IDYES);
    Run(4, {[] {
                // The second of three: the CD theatre installed above.
                SendMessageA(Item(55006), LB_SETCURSEL, 1, 0);
                SendMessageA(Item(55009), BM_CLICK, 0, 0);
            },
            [&] { removed = Text(55012); }});
    EXPECT_EQ(removed, SystemSettings::WindowsDisplayString(5131));
    EXPECT_FALSE(Exists("DATA/th02land.dat"));
    EXPECT_FALSE(Exists("DATA/th02brief.txt"));
    EXPECT_TRUE(Exists("DATA/theater02.thd")) << "a description is never removed";
    // The description stays on disk with Status=0, which is what records that the theatre is no
    // longer installed.
    EXPECT_NE(vextest::ReadFile(dir_.file("DATA/theater02.thd")).find("Status=0"), std::string::npos);
}

// One source file is taken off the CD. The file that could be copied stays in DATA, but the status
// must remain 0: a partial copy does not count as installed and is not rolled back.
TEST_F(TheatreTab, AFileThatCannotBeCopiedKeepsTheOldStatus) {
    std::filesystem::remove(dir_.file("cdrom/DATA/th02brief.txt"));
    std::string status;
    Run(4, {[] { SendMessageA(Item(55010), BM_CLICK, 0, 0); }, [&] { status = Text(55012); }});
    EXPECT_EQ(status, SystemSettings::WindowsDisplayString(5134));
    EXPECT_TRUE(Exists("DATA/th02land.dat"));
    EXPECT_NE(vextest::ReadFile(dir_.file("DATA/theater02.thd")).find("Status=0"), std::string::npos);
}

TEST_F(TheatreTab, AFileThatCannotBeDeletedKeepsTheTheatreInstalled) {
    InstallAnother();
    Run(4, {[] { SendMessageA(Item(55010), BM_CLICK, 0, 0); }});
    // A folder in the file's place cannot be deleted as a file.
    std::filesystem::remove(dir_.file("DATA/th02brief.txt"));
    // The folder is given a child because an empty folder could still be removed by
    // std::filesystem::remove, while one with something in it cannot.
    std::filesystem::create_directories(dir_.file("DATA/th02brief.txt/inside"));
    platform::PushMessageBoxAnswer(IDYES);
    std::string status;
    int installed = 0;
    Run(4, {[] {
                SendMessageA(Item(55006), LB_SETCURSEL, 1, 0);
                SendMessageA(Item(55009), BM_CLICK, 0, 0);
            },
            [&] {
                status = Text(55012);
                installed = Count(55006);
            }});
    EXPECT_EQ(status, SystemSettings::WindowsDisplayString(5135));
    // A removal that fails halfway keeps the theatre in the list and Status=1, although its first
    // file has already been deleted.
    EXPECT_EQ(installed, 3);
    EXPECT_FALSE(Exists("DATA/th02land.dat"));
    EXPECT_NE(vextest::ReadFile(dir_.file("DATA/theater02.thd")).find("Status=1"), std::string::npos);
}

TEST_F(TheatreTab, CancellingTheRemovalChangesNothing) {
    InstallAnother();
    platform::PushMessageBoxAnswer(IDNO);
    Run(4, {[] { SendMessageA(Item(55009), BM_CLICK, 0, 0); }});
    EXPECT_TRUE(Exists("DATA/th03land.dat"));
    EXPECT_NE(vextest::ReadFile(dir_.file("DATA/theater03.thd")).find("Status=1"), std::string::npos);
}

// The names try a parent folder, an absolute path, a drive letter and a climb that starts inside a
// subfolder. Each must end in the same status as a file that could not be copied, and the file
// beside DATA must keep its content.
TEST_F(TheatreTab, FileNamesOutsideDataAreSkipped) {
    const char* names[] = {"..\\escape.dat", "/etc/passwd", "C:\\boot.ini", "sub\\..\\..\\x.dat"};
    for (const char* name : names) {
        // Read afresh from the source data on each pass, so the name being replaced is there every
        // time. Were it absent, find would give npos and replace would throw.
        std::string text = vextest::ReadFile(vextest::SourceDir() + "/data/settings/cdrom/theater02.thd");
        const std::string from = "Name=th02brief.txt";
        text.replace(text.find(from), from.size(), std::string("Name=") + name);
        vextest::WriteFile(dir_.file("cdrom/DATA/theater02.thd"), text);
        vextest::WriteFile(dir_.file("escape.dat"), "outside");
        std::string status;
        Run(4, {[] { SendMessageA(Item(55010), BM_CLICK, 0, 0); }, [&] { status = Text(55012); }});
        EXPECT_EQ(status, SystemSettings::WindowsDisplayString(5134)) << name;
        EXPECT_EQ(vextest::ReadFile(dir_.file("escape.dat")), "outside") << name;
        // Takes away what this pass left in DATA, so that the next name starts from a theatre not
        // yet installed and from its own description. Removing a file that is not there is no
        // error.
        std::filesystem::remove(dir_.file("DATA/th02land.dat"));
        std::filesystem::remove(dir_.file("DATA/theater02.thd"));
    }
}

// The page shows the end of a long path, not its start. If the path starts with 20 characters,
// seven additions of 41 make 307, and the text shown begins at index 52, leaving 255. The path
// grows by folders of 40 characters because a single name of that total length would exceed the
// usual limit of file systems.
TEST_F(TheatreTab, ALongFolderIsCutToTheLastCharactersThatFit) {
    std::string deep = dir_.path();
    while (deep.size() < 300) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    // The page shows the current folder, so the process has to be moved there before the tab
    // opens.
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string shown;
    Run(4, {[&] { shown = Text(55002); }});
    EXPECT_EQ(shown.size(), 255u);
    EXPECT_EQ(shown, deep.substr(deep.size() - 255));
}

// Without VEXCDROOT the CD list is empty and install is disabled. Setting the variable again
// changes DriveType(3) from 1 to 5 within the same test, so the variable is not read just once,
// and drive 4 stays at 1 throughout.
TEST_F(TheatreTab, NoCdRomLeavesTheListEmptyAndInstallDisabled) {
    unsetenv("VEXCDROOT");
    int count = -1;
    bool install = true;
    Run(4, {[&] {
        count = Count(55008);
        install = IsWindowEnabled(Item(55010));
    }});
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(install);
    EXPECT_EQ(FileSettings::DriveType(3), 1u);
    setenv("VEXCDROOT", dir_.file("cdrom").c_str(), 1);
    EXPECT_EQ(FileSettings::DriveType(3), 5u);
    EXPECT_EQ(FileSettings::DriveType(4), 1u);
}

}  // namespace
