/*
 * Builds the control tables of a multiplayer screen: its main page, a results text, the session
 * set-up and the lobby. The small constexpr functions each take a control record by value, change
 * a few fields and return it, so an entry reads from the inside out, starting with the plain
 * record that C makes. Many lobby controls have no position of their own but hang from another
 * control's id, so moving one anchor moves its whole column. Every table ends with an empty
 * record, which has to stay last.
 */
#include "screens/page04/controls.h"

#include "screens/page04/page04.h"

namespace page04 {

namespace {

constexpr int kNone = kUINoText1024;
constexpr int kImage = UI_APPEARANCE_IMAGE, kPush = UI_APPEARANCE_PUSHBUTTON, kTextLook = UI_APPEARANCE_OVERLAYTEXT;
constexpr DWORD kPictureStyle = 0x4002020e, kFrameButton = 0x40020f00, kScreenButton = 0x40030f00,
                kTextButton = 0x40030f01, kLabelStyle = 0x40020280, kHeadingStyle = 0x40020281,
                kListStyle = 0x40a31041, kEditStyle = 0x40830080;
constexpr int kBlue = 0xff0000, kWhite = 0xffffff;
// Placed at an offset from the layout control, with its size; or with a
// size of its own.
constexpr DWORD kBelowSameSize = 0x503c, kBelowOwnSize = 0x5030;

// The base of every entry, filled by position in the order of _UI_CONTROL. What it does not take
// is left neutral: 0 for layout, font, animation and sounds, -1 for both colours and kNone for the
// help text. The functions below then set only what differs.
constexpr _UI_CONTROL C(int type, int look, const char* cls, int text, DWORD style, int x, int y, int cx, int cy,
                        int id, DWORD flags) {
    return _UI_CONTROL{kUIControlCheck, type, look, 0, cls, text, style, x, y, cx, cy, id, flags, 0, 0, 0, 0,
                       0, -1, -1, nullptr, 0, kNone, 0, 0, 0, 0, 0, 0, 0};
}
// The record is a copy, so the comma expression changes and returns that copy alone. The functions
// down to Most work the same way and can be nested in any order, as long as they set different
// fields.
constexpr _UI_CONTROL Help(_UI_CONTROL c, int help) { return c.idWindowHelp = help, c; }
constexpr _UI_CONTROL Anim(_UI_CONTROL c, int first, int count) {
    return c.animateStart = first, c.animateCount = count, c;
}
// Sets all three sounds at once; a 0 puts back what C gave. The reference buttons pass only a
// click sound, kIdle and kBack only the hot and cold ones.
constexpr _UI_CONTROL Sounds(_UI_CONTROL c, int hot, int cold, int click) {
    return c.hotSound = hot, c.coldSound = cold, c.activateSound = click, c;
}
// Writes both colours even when one is given: Colours(c, kBlue) resets the background to -1, so
// wrapped around S or L it would undo their white.
constexpr _UI_CONTROL Colours(_UI_CONTROL c, int text, int back = -1) {
    return c.textColor = text, c.backColor = back, c;
}
constexpr _UI_CONTROL Font(_UI_CONTROL c, int font) { return c.font = font, c; }
constexpr _UI_CONTROL Layout(_UI_CONTROL c, int id) { return c.idLayout = id, c; }
constexpr _UI_CONTROL Most(_UI_CONTROL c, int n) { return c.maximum = n, c; }

// The height tells the tables apart: the main page and the results use the full 768, set-up and
// lobby stop at 724, where the strip of 44 begins (724 + 44 = 768).
constexpr _UI_CONTROL Picture(int id, int cx, int cy) {
    return C(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 0, cx, cy, id, 0x15000);
}
// A picture button with a help text. Besides the borders of the dialogs it also makes the
// reference, idle and back buttons of the main page.
constexpr _UI_CONTROL Edge(int id, int x, int y, int cx, int cy, DWORD flags, int help) {
    return Help(C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, x, y, cx, cy, id, flags), help);
}
// Set-up dialog controls, in its colours.
constexpr _UI_CONTROL S(_UI_CONTROL c) { return Colours(c, kBlue, kWhite); }
constexpr _UI_CONTROL SLabel(int id, int text, int x, int y, int cx, int cy) {
    return S(C(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", text, kHeadingStyle, x, y, cx, cy, id, 0x5000));
}
constexpr _UI_CONTROL SList(int id, int x, int y, int cx, int cy, DWORD flags = 0x5000) {
    return S(C(UI_TYPE_LISTBOX, kPush, "LISTBOX", kNone, kListStyle, x, y, cx, cy, id, flags));
}
constexpr _UI_CONTROL STextButton(int id, int text, int x, int y, int cx, int cy) {
    return S(C(UI_TYPE_BUTTON, kTextLook, "BUTTON", text, kTextButton, x, y, cx, cy, id, 0x5000));
}
// Lobby labels and values.
constexpr _UI_CONTROL L(int id, int text, int x, int y, int cx, int cy, DWORD style = kLabelStyle) {
    return Colours(C(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", text, style, x, y, cx, cy, id, 0x5000), kBlue, kWhite);
}
// Leaves the colours at -1; set-up wraps it in S, the lobby uses it as it is.
constexpr _UI_CONTROL Chooser(int id, int x, int y, int cx, int cy) {
    return C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, x, y, cx, cy, id, 0x5000);
}
// 32 (or `by`) below the layout control, with its size.
constexpr _UI_CONTROL Below(_UI_CONTROL c, int layout, int by = 32) {
    // Replaces position, size and flags, whatever the inner call passed, which is why the lobby
    // gives zeros there. From kTypeChooser at y 82 the steps of 32 put the theatre at 114, the
    // payload at 146 and the score at 178.
    c.x = 0, c.y = by, c.cx = 0, c.cy = 0, c.userFlags = kBelowSameSize;
    return Layout(c, layout);
}
constexpr _UI_CONTROL Under(_UI_CONTROL c, int layout, int by, int cx, int cy, DWORD flags = kBelowOwnSize) {
    // Like Below, but the size is given here instead of being taken from the layout control. The
    // flags are replaced too, so callers pass 0 to C; only the chat entry asks for others than
    // kBelowOwnSize.
    c.x = 0, c.y = by, c.cx = cx, c.cy = cy, c.userFlags = flags;
    return Layout(c, layout);
}

// The last entry has no comma, so the table that uses the macro must add one.
#define PAGE04_FRAME_CONTROLS                                                                                          \
    Picture(kBackground, 1024, 768),                                                                                   \
    C(UI_TYPE_BITMAP, kPush, "STATIC", kNone, kPictureStyle, 0, 724, 1024, 44, kStrip, 0x15000),                       \
    Help(C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 8, 730, 32, 32, kUIIdExit, 0x15000), 1218),         \
    Help(C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 45, 730, 32, 32, kSave, 0x15000), 1217),            \
    Help(C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 82, 730, 32, 32, kUIIdOptions, 0x15000), 1216),     \
    Colours(C(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNone, 0x40020380, 119, 736, 728, 20, kUIIdMessageLine, 0x5000), \
            0),                                                                                                        \
    C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 863, 730, 32, 32, 1015, 0x5000),                          \
    C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 903, 730, 32, 32, 1016, 0x5000),                          \
    C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 943, 730, 32, 32, 1017, 0x5000),                          \
    C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kFrameButton, 983, 730, 32, 32, 1018, 0x5000)

}  // namespace

// The only table with the strip and its buttons. kResultsTrigger covers a single pixel in the top
// left corner, so it is a control to address by id more than one to aim at.
_UI_CONTROL g_main[] = {
    PAGE04_FRAME_CONTROLS,
    Sounds(Anim(Edge(kReferenceAircraft, 548, 397, 89, 94, 0x5000, 2242), 12199, 7), 0, 0, 20007),
    Sounds(Anim(Edge(kReferenceWeapons, 639, 410, 88, 75, 0x5000, 2243), 12213, 7), 0, 0, 20007),
    Colours(Font(Help(C(UI_TYPE_BUTTON, kTextLook, "BUTTON", kNone, kTextButton, 297, 136, 378, 222, kPanel, 0x5000),
                      3904),
                 2),
            kBlue),
    Sounds(Anim(Edge(kIdle, 756, 99, 268, 466, 0x5000, 3905), 12185, 7), 20063, 20059, 0),
    Sounds(Anim(Edge(kBack, 86, 59, 177, 569, 0x5000, 3906), 12283, 7), 20061, 20057, 0),
    C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 0, 1, 1, kResultsTrigger, 0x5000),
    {},
};

// The text spans 66 to 945 across and 150 to 650 down, clear of the four edges around it. All
// edges share one help text, so they read the same wherever the mouse enters.
_UI_CONTROL g_results[] = {
    Picture(kBackground, 1024, 768),
    Edge(kResultsTop, 0, 0, 1024, 50, 0x5800, 3907),
    Edge(14093, 0, 0, 50, 724, 0x5000, 3907),
    Edge(14094, 973, 0, 50, 724, 0x5000, 3907),
    Edge(kResultsBottom, 0, 713, 1024, 50, 0x5000, 3907),
    Colours(Font(C(UI_TYPE_OVERLAYTEXT, kPush, "STATIC", kNone, kLabelStyle, 66, 150, 879, 500, kResultsText, 0x5000),
                 2),
            kBlue),
    {},
};

// Everything sits in a column 450 wide from x 285. Paired buttons split it in halves of 225, so
// the right one starts at 285 + 225 = 510. There is no bottom edge, unlike in the results.
_UI_CONTROL g_setup[] = {
    Picture(kBackground, 1024, 724),
    Edge(kSetupTop, 0, 0, 1024, 50, 0x5000, 3908),
    Edge(kSetupLeft, 0, 0, 50, 724, 0x5000, 3908),
    Edge(kSetupRight, 973, 0, 50, 724, 0x5000, 3908),
    S(Chooser(kCallsignChooser, 382, 50, 20, 20)),
    SLabel(14011, 2328, 410, 50, 200, 20),
    SLabel(kCallsignValue, kNone, 285, 70, 450, 20),
    SLabel(14013, 3841, 285, 110, 450, 20),
    SList(kServices, 285, 130, 450, 120, 0x5800),
    STextButton(kOpenService, 3842, 285, 270, 225, 20),
    STextButton(kCloseService, 3843, 510, 270, 225, 20),
    SLabel(14017, 3844, 285, 310, 450, 20),
    SList(kSessions, 285, 330, 450, 120),
    STextButton(kCreate, 3845, 285, 470, 225, 20),
    STextButton(kJoin, 3846, 510, 470, 225, 20),
    SLabel(14021, 3973, 285, 510, 450, 20),
    SList(kPlayers, 285, 530, 450, 120),
    STextButton(kRefresh, 3847, 285, 670, 450, 20),
    {},
};

// One player row of three cells, each hanging from the same cell of the row before; row 0 hangs
// from the headings 14045 to 14047. With the headings at y 288, row 0 lands at 320 and row 11 at
// 288 + 12 * 32 = 672, ending at 692. The rows must run on without a gap, since a missing one
// would leave the next without its anchor.
#define PAGE04_ROW(r)                                                                                    \
    Below(C(UI_TYPE_BUTTON, kImage, "BUTTON", kNone, kScreenButton, 0, 0, 0, 0, kRowButton(r), 0x5000), \
          (r) == 0 ? 14045 : kRowButton((r) - 1)),                                                       \
    Below(L(kRowStatus(r), kNone, 0, 0, 0, 0), (r) == 0 ? 14046 : kRowStatus((r) - 1)),                  \
    Below(L(kRowName(r), kNone, 0, 0, 0, 0), (r) == 0 ? 14047 : kRowName((r) - 1))

// Two columns, each held by a few fixed anchors. On the right the chat list starts at 288 + 32 =
// 320 and is 270 high, so the entry follows at 590, then the buttons at 622, 654 and 686, the last
// ending at 706, above the 724 limit. Changing the list's height means changing the entry's offset
// of 270 as well. Each anchor is listed before the controls that hang from it.
_UI_CONTROL g_lobby[] = {
    Picture(kBackground, 1024, 724),
    Edge(kLeaveTop, 0, 0, 1024, 50, 0x5000, 3909),
    Edge(kLeaveLeft, 0, 0, 50, 724, 0x5000, 3909),
    Edge(kLeaveRight, 973, 0, 50, 724, 0x5000, 3909),
    L(kSessionName, kNone, 60, 50, 426, 28, kHeadingStyle),
    Chooser(kTypeChooser, 60, 82, 20, 20),
    L(14030, 3971, 88, 82, 180, 28),
    L(kTypeValue, kNone, 288, 82, 220, 28),
    Below(Chooser(kTheatreChooser, 0, 0, 0, 0), kTypeChooser),
    Below(L(14033, 1537, 0, 0, 0, 0), 14030),
    Below(L(kTheatreValue, kNone, 0, 0, 0, 0), kTypeValue),
    Below(Chooser(kPayloadChooser, 0, 0, 0, 0), kTheatreChooser),
    Below(L(14036, 1540, 0, 0, 0, 0), 14033),
    Below(L(kPayloadValue, kNone, 0, 0, 0, 0), kTheatreValue),
    Below(Chooser(kScoreChooser, 0, 0, 0, 0), kPayloadChooser),
    Below(L(14039, 4113, 0, 0, 0, 0), 14036),
    Below(L(kScoreValue, kNone, 0, 0, 0, 0), kPayloadValue),
    Below(L(14041, 3985, 0, 0, 0, 0), 14039, 40),
    Below(L(kMostPlayers, kNone, 0, 0, 0, 0), kScoreValue, 40),
    Below(L(14043, 3986, 0, 0, 0, 0), 14041),
    Below(L(kNowPlayers, kNone, 0, 0, 0, 0), kMostPlayers),
    Chooser(14045, 60, 288, 20, 20),
    L(14046, 4100, 88, 288, 180, 20),
    L(14047, 4101, 296, 288, 220, 20),
    PAGE04_ROW(0), PAGE04_ROW(1), PAGE04_ROW(2), PAGE04_ROW(3), PAGE04_ROW(4), PAGE04_ROW(5),
    PAGE04_ROW(6), PAGE04_ROW(7), PAGE04_ROW(8), PAGE04_ROW(9), PAGE04_ROW(10), PAGE04_ROW(11),
    L(14084, 4133, 542, 50, 426, 28, kHeadingStyle),
    Under(Colours(C(UI_TYPE_LISTBOX, kPush, "LISTBOX", kNone, kListStyle, 0, 0, 0, 0, kSummary, 0), kBlue, kWhite),
          14084, 32, 418, 210),
    L(14086, 4134, 542, 288, 418, 20, kHeadingStyle),
    Under(Colours(C(UI_TYPE_LISTBOX, kPush, "LISTBOX", kNone, kListStyle, 0, 0, 0, 0, kChatList, 0), kBlue, kWhite),
          14086, 32, 418, 270),
    Most(Under(Colours(C(UI_TYPE_FRAMEDEDIT, kPush, "EDIT", kNone, kEditStyle, 0, 0, 0, 0, kChatEntry, 0), kBlue,
                       kWhite),
               kChatList, 270, 418, 20, 0x5830),
         255),
    Under(Colours(C(UI_TYPE_BUTTON, kTextLook, "BUTTON", 1038, kTextButton, 0, 0, 0, 0, kSend, 0), kBlue, kWhite),
          kChatEntry, 32, 418, 20),
    Under(Colours(C(UI_TYPE_BUTTON, kTextLook, "BUTTON", 5127, kTextButton, 0, 0, 0, 0, kAskUpdates, 0), kBlue, kWhite),
          kSend, 32, 418, 20),
    Under(Colours(C(UI_TYPE_BUTTON, kTextLook, "BUTTON", 1544, kTextButton, 0, 0, 0, 0, kLaunch, 0), kBlue, kWhite),
          kAskUpdates, 32, 418, 20),
    {},
};

#undef PAGE04_ROW
#undef PAGE04_FRAME_CONTROLS

}  // namespace page04
