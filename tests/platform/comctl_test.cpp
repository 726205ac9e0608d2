// The options window's platform pieces on their own: files, the tab
// control's notices and display area, the list view's rows, sorted list
// boxes, template dialogs and their keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/comctl.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"

namespace {

TEST(Files, CopyRefusesAnExistingTargetAndDeleteRemoves) {
    vextest::TempDir dir;
    const std::string from = dir.file("a.dat"), to = dir.file("b.dat");
    vextest::WriteFile(from, "bytes");
    EXPECT_TRUE(CopyFileA(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(vextest::ReadFile(to), "bytes");
    // TRUE as the last argument means fail if the target exists, and the first copy has just made
    // it. With FALSE the same copy goes through.
    EXPECT_FALSE(CopyFileA(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE));
    EXPECT_FALSE(CopyFileA(dir.file("none").c_str(), to.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DeleteFileA(to.c_str()));
    EXPECT_FALSE(std::filesystem::exists(to));
    EXPECT_FALSE(DeleteFileA(to.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Files, TheCurrentFolderSaysTheSizeItNeeds) {
    char small[2] = "x";
    // Two bytes are too few, so the call returns the size it needs, terminator included, and
    // leaves the buffer alone. This relies on the tests not running in the root folder, whose "/"
    // would fit.
    const DWORD needed = GetCurrentDirectoryA(sizeof small, small);
    EXPECT_STREQ(small, "x");
    std::vector<char> whole(needed);
    // On success the count leaves out the terminator, hence one less than the size asked for.
    EXPECT_EQ(GetCurrentDirectoryA(needed, whole.data()), needed - 1);
    EXPECT_EQ(std::string(whole.data()), std::filesystem::current_path().string());
}

TEST(Files, FreeClustersAreCutAt32Bits) {
    platform::SetFreeSpaceForTesting(int64_t{1} << 50);
    DWORD sectors = 0, bytes = 0, clusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(nullptr, &sectors, &bytes, &clusters, &total));
    // 2^50 bytes in clusters of 4096 make 2^38 clusters, too many for a DWORD, so the count stops
    // at its largest value and does not wrap to 0.
    EXPECT_EQ(clusters, 0xFFFFFFFFu);
    EXPECT_EQ(sectors * bytes, 4096u);
    platform::SetFreeSpaceForTesting(-1);
    EXPECT_TRUE(GetDiskFreeSpaceA(nullptr, &sectors, &bytes, &clusters, &total));
}

// Codes of the WM_NOTIFY messages that reached Parent, oldest first. Globals, because a window
// procedure has no access to the fixture; SetUp resets both.
std::vector<UINT> g_notices;
// Parent's answer to TCN_SELCHANGING: nonzero forbids the tab change, 0 lets it go on.
LRESULT g_refuse = 0;

LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        g_notices.push_back(header->code);
        return header->code == TCN_SELCHANGING ? g_refuse : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives the control tests a visible parent window whose procedure records notices. Controls made
// with Make are its children, so destroying the parent in TearDown takes them along.
class Controls : public testing::Test {
protected:
    void SetUp() override {
        g_notices.clear();
        g_refuse = 0;
        WNDCLASSA c{};
        c.lpfnWndProc = Parent;
        c.lpszClassName = "ComctlTestParent";
        RegisterClassA(&c);
        parent_ = CreateWindowExA(0, "ComctlTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    void TearDown() override {
        // The window goes first, because a class cannot be unregistered while a window of it
        // exists.
        DestroyWindow(parent_);
        UnregisterClassA("ComctlTestParent", nullptr);
    }
    HWND Make(const char* className, DWORD style, int id, int cx = 400, int cy = 300) {
        // For a child window the menu argument carries the control id, which is why the number is
        // cast to HMENU.
        return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, cx, cy, parent_,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    HWND parent_ = nullptr;
};

TEST_F(Controls, ATabChangeAsksFirstAndMayBeRefused) {
    HWND tabs = Make(WC_TABCONTROLA, 0, 7);
    for (const char* label : {"One", "Two", "Three"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(label);
        // Index 99 lies past the end for the three labels, and the count below shows that the tab
        // is added all the same.
        SendMessageA(tabs, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 5, 0), -1) << "outside: left as it is";
    EXPECT_TRUE(g_notices.empty()) << "setting the selection tells nobody";
    RECT second{};
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    // A point halfway across the second tab and 5 pixels down, inside the strip of tabs.
    const LPARAM at = MAKELPARAM((second.left + second.right) / 2, 5);
    g_refuse = TRUE;
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    g_refuse = 0;
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    // The refused click sent only the question; the accepted one sent the question and then the
    // change. The earlier TCM_SETCURSEL adds nothing.
    EXPECT_EQ(g_notices, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));
    RECT area{0, 0, 400, 300};
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, kTabHeight + kTabBorder);
    // FALSE turned the control's rectangle into the page area inside it; TRUE goes the other way,
    // so the same rectangle must return to 0 and 400.
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 400);
}

// Compares the rows' lParam numbers, which LVM_SORTITEMS hands over, and not their text. A plain
// difference will do for values from 10 to 30.
int CALLBACK ByText(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }

TEST_F(Controls, AListViewFindsSortsAndSelectsItsRows) {
    HWND list = Make(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL, 8);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<char*>("Name");
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
    const char* names[] = {"c", "a", "b"};
    for (int i = 0; i < 3; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char*>(names[i]);
        // The numbers fall as the row index rises, so sorting upwards turns the rows c, a, b into
        // b, a, c.
        item.lParam = 30 - 10 * i;  // 30, 20, 10
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = 20;
    // Starting from -1 searches from the top, row 0 included. The row with 20 is the middle one
    // and keeps index 1 through the sort.
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByText)));
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
    find.lParam = 10;
    // This row shows that the sort took place: the one with 10 has moved from index 2 to index 0.
    EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    // A click on the second row selects it; one selection at a time.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, kListRowHeight + kListRowHeight + 2));
    // The click was two row heights and 2 pixels down: the heading takes the first height and row
    // 0 the second, so it hit row 1.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    LVITEMA state{};
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    // The search begins after the given row, so row 2 does not find itself and nothing follows it.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    // A click on the heading is a column click for the parent.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2));
    ASSERT_FALSE(g_notices.empty());
    EXPECT_EQ(g_notices.back(), LVN_COLUMNCLICK);
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(Controls, ASortedListBoxPlacesEachRowByItsText) {
    HWND list = Make("LISTBOX", LBS_SORT, 9);
    // Added out of order; sorted they read Apple, fig, pear, which puts pear at index 2.
    for (const char* row : {"pear", "Apple", "fig"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    char text[16] = {};
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Apple");
    SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "pear");
}

// Puts the creation parameter, which arrives with WM_INITDIALOG, into the window title, where the
// test can read it back.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM init) {
    if (message == WM_INITDIALOG) {
        SetWindowTextA(page, reinterpret_cast<const char*>(init));
        return TRUE;
    }
    return FALSE;
}

TEST_F(Controls, ATemplateMakesItsItemsAndTheKeyboardMovesAmongThem) {
    platform::DialogTemplate page;
    page.name = "ComctlTestPage";
    page.style = WS_CHILD | WS_VISIBLE | DS_SETFONT;
    page.face = "Arial";
    page.points = 8;
    page.x = page.y = 0;
    page.cx = 300;
    page.cy = 200;
    // WS_GROUP starts a group that runs to the next WS_GROUP, so 101 and 102 belong together and
    // 103 stands apart. Only 101 and 103 are tab stops.
    page.items = {{"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 101, 0, 0, 80, 20},
                  {"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 102, 0, 30, 80, 20},
                  {"BUTTON", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 103, 0, 60, 80, 20}};
    platform::RegisterDialogTemplate(nullptr, page);
    EXPECT_EQ(CreateDialogParamA(nullptr, "NoSuchPage", parent_, PageProc, 0), nullptr);
    // The name differs from the registered one in case only and must still be found.
    HWND dialog = CreateDialogParamA(nullptr, "comctltestPAGE", parent_, PageProc, reinterpret_cast<LPARAM>("made"));
    ASSERT_NE(dialog, nullptr);
    char text[16] = {};
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "made");
    EXPECT_NE(SendDlgItemMessageA(dialog, 101, WM_GETFONT, 0, 0), 0) << "the template's font";
    // One radio button of a group at a time.
    SendDlgItemMessageA(dialog, 101, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, 102, BM_CLICK, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 101, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 102, BM_GETCHECK, 0, 0), BST_CHECKED);
    SetFocus(GetDlgItem(dialog, 101));
    // The message is built by hand and passed straight in. Focus goes from 101 to 103, past 102,
    // which was made without WS_TABSTOP.
    MSG tab{GetDlgItem(dialog, 101), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(dialog, &tab));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 103));
    MSG mouse{GetDlgItem(dialog, 101), WM_LBUTTONDOWN, 0, 0, 0, {}};
    // FALSE means the message was not used and is left for the caller to dispatch.
    EXPECT_FALSE(IsDialogMessageA(dialog, &mouse));
    DestroyWindow(dialog);
    // Registration outlives the dialog, so the template is taken out again before other tests run.
    platform::UnregisterDialogTemplates(nullptr);
}

}  // namespace
