// The keyboard remap tab over the data set's requests and bindings: the
// lists, binding texts, assignment with its question, clearing, restoring
// the default file and sorting.
#include "tests/ui/paneltab/fixture.h"

#include <algorithm>

#include "input/keyboard.h"
#include "platform/kernel.h"

namespace {

// Drives tab 3, where actions are listed with their bindings and keys are assigned, cleared,
// restored and sorted. The list helpers and KeyBinding see what the open page shows and are used
// in steps. Bound asks the player's keyboard device and BindingFile reads the saved file, so both
// can be used after the window has closed, to show that a change went beyond the page. The tab
// works on the Player instance and the request table, which is why the fixture loads them before
// each test.
constexpr int kCtrlState = 2;
constexpr int kKeyS = 31, kKeyP = 25, kKeyF9 = 67, kKeySysRq = 183;

class RemapTab : public OptionsTest {
protected:
    // The base set-up has to come first: it resets the input devices, after which LoadPlayer
    // attaches the joystick, and it names the palette, folders and windows the rest depends on.
    void SetUp() override {
        OptionsTest::SetUp();
        LoadPlayer();
    }
    static HWND Actions() { return Item(54018); }
    static int Rows() { return static_cast<int>(SendMessageA(Actions(), LVM_GETITEMCOUNT, 0, 0)); }
    // Column 0 is the action's name, 1 its keyboard binding and 3 its group. The buffer is cleared
    // and offered as 255 of its 256 characters, so the text always ends in a null.
    static std::string Cell(int row, int column) {
        char text[256] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 255;
        SendMessageA(Actions(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Searching from -1 starts at the first row. The whole name has to match, and -1 comes back
    // when the current filter doesn't list it.
    static int RowOf(const char* name) {
        LVFINDINFOA find{};
        find.flags = LVFI_STRING;
        find.psz = name;
        return static_cast<int>(SendMessageA(Actions(), LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    }
    // The name has to be in the list as filtered now. RowOf gives -1 for one that isn't, and
    // LVM_SETITEMSTATE takes -1 to mean all rows.
    static void SelectAction(const char* name) {
        LVITEMA item{};
        item.state = item.stateMask = LVIS_SELECTED;
        SendMessageA(Actions(), LVM_SETITEMSTATE, static_cast<WPARAM>(RowOf(name)), reinterpret_cast<LPARAM>(&item));
    }
    // Each list item carries its key code in the low 16 bits and the modifier state above them:
    // Ctrl+S is 31 + 2 * 65536 = 131103. If nothing matches, the selection stays as it was.
    static void SelectKey(int list, int code, int state) {
        const int count = static_cast<int>(SendMessageA(Item(list), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (SendMessageA(Item(list), LB_GETITEMDATA, i, 0) == code + state * 65536) SendMessageA(Item(list), LB_SETCURSEL, i, 0);
    }
    // An action without a key gives an empty text, so "unbound" can be compared like a binding.
    static std::string KeyBinding(const char* name) {
        char text[256] = "";
        return PaneltabKeyboardRemapFindKeyboardBinding(name, text, nullptr, nullptr) ? text : "";
    }
    // Looks from the key to the action, the other way round from KeyBinding, and gives the
    // action's code, or -1 if the key is free.
    static int Bound(int code, int state) {
        const PlayerRequestTemplate* t = Player::Instance()->GetKeyboard(0)->GetAssignedRequestTemplate(
            code, static_cast<Player::State>(state));
        return t ? t->GetCode() : -1;
    }
    std::string BindingFile() const { return vextest::ReadFile(dir_.file("player.ini")); }
};

TEST_F(RemapTab, GroupOneComesFirstWithItsBindings) {
    int rows = 0;
    std::string pause, group;
    Run(3, {[&] {
        rows = Rows();
        // The row is found by name, so the test doesn't depend on the order of the list.
        const int row = RowOf("Pause");
        pause = Cell(row, 1);
        group = Cell(row, 3);
        EXPECT_EQ(Checked(54002), BST_CHECKED);
    }});
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(pause, "P");
    EXPECT_EQ(group, "Simulation");
}

TEST_F(RemapTab, TheLowestKeyShowsAssigningReplacesItAndClearsTakeOneEach) {
    // Screen shot starts with Ctrl+S (code 31) and Print Screen (183), and the lower code shows.
    // Assigning F9 (67) replaces Ctrl+S and is now the lowest; the first clear takes F9 and
    // uncovers Print Screen, the second leaves nothing. The action is selected again before each
    // button, so the test doesn't rely on the selection lasting.
    std::vector<std::string> seen;
    Run(3, {[&] { seen.push_back(KeyBinding("Screen shot")); },
            [] {
                SelectAction("Screen shot");
                SelectKey(54020, kKeyF9, 0);
                SendMessageA(Item(54024), BM_CLICK, 0, 0);
            },
            [&] {
                seen.push_back(KeyBinding("Screen shot"));
                SelectAction("Screen shot");
                SendMessageA(Item(54026), BM_CLICK, 0, 0);
            },
            [&] {
                seen.push_back(KeyBinding("Screen shot"));
                SelectAction("Screen shot");
                SendMessageA(Item(54026), BM_CLICK, 0, 0);
            },
            [&] { seen.push_back(KeyBinding("Screen shot")); }, [] { Press(kPaneltabJoystick); }});
    EXPECT_EQ(seen, (std::vector<std::string>{"Ctrl+S", "F9", "Print Screen", ""}));
    EXPECT_EQ(Bound(kKeyS, kCtrlState), -1);
    EXPECT_EQ(Bound(kKeySysRq, 0), -1);
    // Kept after the window closed by 50003, in the devices and the file.
    EXPECT_EQ(BindingFile().find("ScreenShot"), std::string::npos);
}

TEST_F(RemapTab, AKeyOfAnotherActionIsMovedOnlyOnYes) {
    // P belongs to Pause, code 101, and is offered to End mission, code 102. No leaves it with
    // 101; Yes moves it, and Pause then shows no key.
    struct Case {
        int answer;
        int pressHolder;  // who holds P afterwards
        bool asked;
    } cases[] = {{IDNO, 101, true}, {IDYES, 102, true}};
    for (const Case& c : cases) {
        // A fresh player for each case puts P back on Pause, whatever the case before did.
        LoadPlayer();
        platform::ClearMessageBoxes();
        // The answer is queued ahead, because the question comes up inside the button click and
        // would otherwise have none waiting.
        platform::PushMessageBoxAnswer(c.answer);
        std::string endColumn;
        Run(3, {[] {
                    SelectAction("End mission");
                    SelectKey(54020, kKeyP, 0);
                    SendMessageA(Item(54024), BM_CLICK, 0, 0);
                },
                [&] { endColumn = KeyBinding("Pause"); }});
        EXPECT_EQ(platform::MessageBoxes().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Bound(kKeyP, 0), c.pressHolder);
        EXPECT_EQ(endColumn, c.answer == IDYES ? "" : "P");
        Player::DestroyInstance();
    }
}

TEST_F(RemapTab, TheSelectedActionsOwnKeyIsAskedAboutToo) {
    // P is already the key of the action selected, yet the question still comes and names Pause as
    // the holder. The test looks at the question and not at what follows from the answer.
    Run(3, {[] {
        SelectAction("Pause");
        SelectKey(54020, kKeyP, 0);
        SendMessageA(Item(54024), BM_CLICK, 0, 0);
    }, [] {}});
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_NE(platform::MessageBoxes()[0].text.find("Pause"), std::string::npos);
}

TEST_F(RemapTab, TheBindingFiltersTogetherHoldEveryRebindableActionOnce) {
    std::vector<std::string> bound, unbound, groupZero;
    auto names = [](std::vector<std::string>& into) {
        for (int r = 0; r < Rows(); ++r) into.push_back(Cell(r, 0));
    };
    // 54015 lists the actions that have a binding and 54016 those that have none. Each click gets
    // a step of its own and the rows are read in the next.
    Run(3, {[] { Click(54015); }, [&] { names(bound); }, [] { Click(54016); }, [&] { names(unbound); }});
    int rebindable = 0;
    std::vector<PlayerRequestTemplate*> copies(static_cast<size_t>(PlayerRequestTemplate::GetNumTableEntries()));
    // GetTable fills the array with copies that belong to the caller, so the loop deletes each one
    // after looking at its group.
    const int n = PlayerRequestTemplate::GetTable(copies.data(), static_cast<int>(copies.size()));
    for (int i = 0; i < n; ++i) {
        // Only actions with a group above 0 count as rebindable, and the two filters together have
        // to add up to their number.
        if (copies[static_cast<size_t>(i)]->GetGroupId() > 0) ++rebindable;
        delete copies[static_cast<size_t>(i)];
    }
    EXPECT_EQ(static_cast<int>(bound.size() + unbound.size()), rebindable);
    std::vector<std::string> all = bound;
    all.insert(all.end(), unbound.begin(), unbound.end());
    // Sorting brings equal names side by side, so a single pass finds an action that appears
    // twice, be it within one filter or in both.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "each once";
    for (const char* axis : {"Stick x", "Throttle axis"}) {
        EXPECT_EQ(std::count(bound.begin(), bound.end(), axis) + std::count(unbound.begin(), unbound.end(), axis), 0);
    }
}

TEST_F(RemapTab, CombinedModifiersReadInOrderAndTheListsOfferSingleOnes) {
    // The file names the modifiers as Alt, Ctrl, Shift and the page shows Shift, Ctrl, Alt: the
    // display has its own order and doesn't follow the file's.
    vextest::WriteFile(dir_.file("combined.ini"), "[Keyboard]\nAlt+Ctrl+Shift+Key_S=Pause\n");
    int keys = 0, named = 0;
    std::string text;
    Run(3, {[&] {
        ASSERT_TRUE(PaneltabKeyboardRemapLoadDefaults(dir_.file("combined.ini").c_str()));
        text = KeyBinding("Pause");
        keys = static_cast<int>(SendMessageA(Item(54020), LB_GETCOUNT, 0, 0));
        // Counts the key codes that have a display name. Each of these appears in the key list
        // four times, plain and with one of the three modifiers, hence 4 * named below; a
        // combination such as Shift+Ctrl+Alt has to come from a file.
        for (int k = 0; k < 256; ++k) named += SystemSettings::WindowsDisplayString(640 + k)[0] != '\0';
    }});
    EXPECT_EQ(text, "Shift+Ctrl+Alt+S");
    EXPECT_EQ(keys, 4 * named);
}

TEST_F(RemapTab, RestoreUsesTheLanguageFileWithoutTheDebugOne) {
    vextest::WriteFile(dir_.file("defaultE.ini"), "[Keyboard]\nKey_F9=Pause\n");
    // The debug file is used only when VEXCHEATS is set and the file exists. Either one alone
    // gives the language file's F9; both together give the debug file's Key_SysRq, shown as "Print
    // Screen".
    struct Case {
        bool cheats, debugFile;
        const char* pause;
    } cases[] = {{false, true, "F9"}, {true, false, "F9"}, {true, true, "Print Screen"}};
    for (const Case& c : cases) {
        if (c.cheats) setenv("VEXCHEATS", "1", 1);
        else unsetenv("VEXCHEATS");
        // Both the variable and the file are set or removed for each case, as they would otherwise
        // carry over from the one before.
        if (c.debugFile) vextest::WriteFile(dir_.file("dbgdef.ini"), "[Keyboard]\nKey_SysRq=Pause\n");
        else std::filesystem::remove(dir_.file("dbgdef.ini"));
        // Restoring asks first, and the Yes has to be waiting before the click.
        platform::PushMessageBoxAnswer(IDYES);
        std::string pause;
        Run(3, {[] { SendMessageA(Item(54027), BM_CLICK, 0, 0); }, [&] { pause = KeyBinding("Pause"); }});
        EXPECT_EQ(pause, c.pause) << c.cheats << c.debugFile;
    }
    // The last case used the debug file, so its line is what the player's own file must hold now.
    EXPECT_NE(BindingFile().find("Key_SysRq=Pause"), std::string::npos) << "saved to the player's file";
}

TEST_F(RemapTab, ColumnClicksSortAscendingEveryTime) {
    std::vector<std::string> first, second;
    auto column = [](std::vector<std::string>& into) {
        for (int r = 0; r < Rows(); ++r) into.push_back(Cell(r, 1));
    };
    auto click = [] {
        // Builds by hand the notification a list view sends for a click on a column heading, here
        // column 1, the keyboard binding. SendMessageA returns once it has been handled, so the
        // rows can be read in the same step.
        NMLISTVIEW note{};
        note.hdr = {Actions(), 54018, LVN_COLUMNCLICK};
        note.iSubItem = 1;
        SendMessageA(Page(), WM_NOTIFY, 54018, reinterpret_cast<LPARAM>(&note));
    };
    Run(3, {[&] { click(), column(first); }, [&] { click(), column(second); }});
    // A sort that changed direction on each click would give the second list in reverse.
    EXPECT_EQ(first, second);
    // The order ignores case, as lstrcmpiA does. Rows with equal text, such as several without a
    // key, count as sorted.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    }));
}

TEST_F(RemapTab, WithoutARequestTableOnlyTheKeyListsAreFilled) {
    // The instance goes before the table, the same order as in TearDown, which copes with both
    // being gone already.
    Player::DestroyInstance();
    PlayerRequestTemplate::CleanupTable();
    int rows = -1, keys = 0, buttons = 0;
    Run(3, {[&] { rows = Rows(); }, [] { Click(54015); }, [&] {
                // Added to the count from the first step, so a total of 0 shows that both the
                // opening group and the bound filter are empty.
                rows += Rows();
                keys = static_cast<int>(SendMessageA(Item(54020), LB_GETCOUNT, 0, 0));
                buttons = static_cast<int>(SendMessageA(Item(54022), LB_GETCOUNT, 0, 0));
            }});
    EXPECT_EQ(rows, 0);
    EXPECT_GT(keys, 0);
    // 4 * 60 = 240 entries: the buttons are offered in four states each, as the keys are, and
    // don't depend on the request table.
    EXPECT_EQ(buttons, 4 * (8 + 32 + 20));
}

}  // namespace
