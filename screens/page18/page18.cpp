// Screen 18, a full-screen text page over the planning map: the campaign's
// daily report for the player's squadron (screen data 0) or the current
// theatre's description (screen data 1). Any edge of the screen goes back.
#include "screens/page18/report.h"

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

using namespace page18;

// The string id of the report's template in the Windows string table; the numbered inserts from
// ReportInserts() fill its gaps.
constexpr int kReportTemplate = 10240;
constexpr int kGrey = 198;

constexpr DWORD kEdgeStyle = 0x40030f00, kBitmapStyle = 0x4002020e, kRichStyle = 0x40220804;

#define P18_EDGE(id, x, y, cx, cy, flags, help)                                                                   \
    {kUIControlCheck, UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, 0, "BUTTON", kUINoText1024, kEdgeStyle, x, y, cx, cy, \
     id, flags, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, help, 0, 0, 0, 0, 0, 0, 0}
// Four strips round the 1024 wide screen, with consecutive ids from first: top, left, right,
// bottom. UIWndProcScreen_ tests for the range first to first + 3, so the ids must stay in one
// run.
#define P18_EDGES(first, help)                             \
    P18_EDGE(first, 0, 0, 1024, 50, 0x5800, help),         \
    P18_EDGE(first + 1, 0, 0, 50, 768, 0x5000, help),      \
    P18_EDGE(first + 2, 973, 0, 50, 768, 0x5000, help),    \
    P18_EDGE(first + 3, 0, 713, 1024, 50, 0x5000, help)
#define P18_BACKGROUND                                                                                            \
    {kUIControlCheck, UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, 0, "STATIC", kUINoText1024, kBitmapStyle, 0, 0,   \
     1024, 768, 1000, 0x15000, 0, 0, 0, 0, 0, -1, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0}
#define P18_TEXT(id)                                                                                              \
    {kUIControlCheck, UI_TYPE_RICHEDIT, UI_APPEARANCE_PUSHBUTTON, 0, "RICHEDIT", kUINoText1024, kRichStyle, 50, 50, \
     924, 668, id, 0x5000, 0, 0, 0, 0, 0, 0, 0xc6c6c6, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0}

// The screen itself holds only the background, as UIGetScreen_() has no screen data to choose a
// page by. Open() lays one of the two tables below over it as a dialog. The tables are passed on
// without a count, so the empty entry has to stay last.
_UI_CONTROL g_screen[] = {P18_BACKGROUND, {}};
_UI_CONTROL g_theatreText[] = {P18_BACKGROUND, P18_EDGES(kTheatreEdge, 3039), P18_TEXT(kTheatreText), {}};
_UI_CONTROL g_report[] = {P18_BACKGROUND, P18_EDGES(kReportEdge, 3040), P18_TEXT(kReportText), {}};

#undef P18_TEXT
#undef P18_BACKGROUND
#undef P18_EDGES
#undef P18_EDGE

// The page's text buffer of kUITextLimit characters, owned here: Open() allocates it and
// UM_TERMSCREEN frees it.
char* g_text = nullptr;
// The table of the dialog now open, or null when there is none. It decides which control ids may
// leave the screen, and Back() needs it to destroy the right dialog.
const _UI_CONTROL* g_open = nullptr;

void Cursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

// Walks the master's chain of windows and sends the text to each control with this id. Without a
// master or a match nothing happens, so the dialog must have been created first.
void Write(int id, const char* text) {
    UIMaster* master = UIMaster::Instance();
    for (Panelwnd* c = master ? master->Window() : nullptr; c; c = c->Next())
        if (c->Id() == id) SendMessageA(c->hWnd(), UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void OpenTheatreText(HWND window) {
    const TheatreDesc* theatre = G_fpCampaignSystem.CurrentTheatreDesc ? G_fpCampaignSystem.CurrentTheatreDesc() : nullptr;
    Cursor(UI_CURSOR_WAITING);
    // Created before the description is looked up, so that the edges are there to leave by even
    // when the theatre has no text.
    UICreateDialog(window, g_theatreText, true);
    g_open = g_theatreText;
    HMODULE module = theatre ? theatre->StringModule() : nullptr;
    const int id = theatre ? theatre->DescriptionTextId() : 0;
    // The module is tested first, so FindString is never asked with a null one; without a theatre
    // the id in the warning is 0.
    if (!module || !platform::FindString(module, static_cast<UINT>(id))) {
        debug("WARNING: page18: the theatre has no description text %d; the page stays empty", id);
    } else {
        // A list holding just its closing null: the description is loaded without inserts.
        const char* const noInserts[] = {nullptr};
        UILoadText(module, static_cast<UINT>(id), g_text, kUITextLimit, noInserts);
        Write(kTheatreText, g_text);
    }
    Cursor(UI_CURSOR_NORMAL);
}

void OpenReport(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    // The dialog comes first here too, since Write() can only reach a control that already exists.
    UICreateDialog(window, g_report, true);
    g_open = g_report;
    const Inserts inserts = ReportInserts();
    UILoadText(SystemSettings::WindowsStringTable(), kReportTemplate, g_text, kUITextLimit, inserts.Arguments());
    Write(kReportText, g_text);
    Cursor(UI_CURSOR_NORMAL);
}

void Open(HWND window, int data) {
    // Frees what an earlier start may have left, so a second UM_INITSCREEN without a UM_TERMSCREEN
    // between does not leak the buffer.
    delete[] g_text;
    // The nothrow form returns null on failure instead of throwing, which is what the check below
    // looks for. The closing parentheses zero the buffer, so it is an empty string until a load
    // fills it.
    g_text = new (std::nothrow) char[kUITextLimit]();
    QX_MemAssert(g_text != nullptr, 0, g_text);
    g_open = nullptr;
    if (UIResources* resources = UIResources::Instance()) {
        // Grey is wanted for this one clear of the overlays; the colour goes back to black
        // straight after so that later clears do not inherit it.
        resources->SetClearColor(kGrey, kGrey, kGrey);
        UIGraphicsClearOverlaysBuffer();
        resources->SetClearColor(0, 0, 0);
    }
    if (data == 0) {
        OpenReport(window);
    } else if (data == 1) {
        OpenTheatreText(window);
    } else {
        // No page and no edge to leave by: back at once, once the screen is up.
        debug("WARNING: page18: screen data %d names no page; back to the previous screen", data);
        // Posted rather than sent, so it is handled after Open() has returned. g_open is still
        // null then, and only in that state does the window procedure accept kLeave.
        PostMessageA(window, UM_NOTIFY, kLeave, UM_NOTIFY_CLICKED);
    }
}

// The dialog goes before the screen does. With g_open null, a second edge click still waiting in
// the queue matches no range and cannot go back twice.
void Back(HWND window) {
    if (g_open) UIDestroyDialog(window, g_open, true);
    g_open = nullptr;
    UIDefaultCancelButtonHandler(window);
}

}  // namespace

extern "C" {

int32_t Page18Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_screen; }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(window, static_cast<int>(lParam)); break;
        case UM_TERMSCREEN:
            delete[] g_text;
            g_text = nullptr;
            g_open = nullptr;
            break;
        case UM_NOTIFY: {
            if (lParam != UM_NOTIFY_CLICKED) break;
            const int id = static_cast<int>(wParam);
            // An id counts only for the page that is open. With the report up, 28006 to 28009 go
            // back, while its text control 28010 and the theatre page's edges do not.
            if ((g_open == g_theatreText && id >= kTheatreEdge && id < kTheatreEdge + 4) ||
                (g_open == g_report && id >= kReportEdge && id < kReportEdge + 4) || (!g_open && id == kLeave))
                Back(window);
            break;
        }
    }
    return 0;
}

}  // extern "C"
