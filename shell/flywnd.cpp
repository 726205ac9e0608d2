/*
 * Carries one flight from its window's creation to its wind-down. Init brings up the window,
 * sound, DirectDraw, input, terrain, renderer and world objects in turn, then posts WM_USER, whose
 * handler draws the first picture and sets g_FlightStarted. After that OnIdle runs a simulator
 * frame per unpaused call while the state still runs frames, and otherwise calls EndOfFlight,
 * which settles the result and posts kMsgEndPhase to the main window; Term takes the parts down.
 * The simulator's state links these steps: closing the window, a network notice and the frame
 * limit just set it, and OnIdle acts on it. Start-up and wind-down share a progress screen, made
 * of static child windows or, with Buffer::noGDI, drawn into primary_.
 */
#include "shell/flywnd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "campaign/campaign.h"
#include "control/playerctl.h"
#include "input/player.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "outside/video/video.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/random.h"
#include "render/rendman.h"
#include "render/terrpage.h"
#include "render/worender.h"
#include "shell/keyacts.h"
#include "shell/flightend.h"
#include "shell/campflight.h"
#include "shell/flyseam.h"
#include "shell/mainwnd.h"
#include "shell/mapinput.h"
#include "shell/midiplay.h"
#include "shell/mouseman.h"
#include "shell/rawimage.h"
#include "shell/resource.h"
#include "shell/resqueue.h"
#include "shell/simulator.h"
#include "shell/switches.h"
#include "shell/winmain.h"
#include "shell/woid.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/wobject.h"
#include "world/wogroup.h"
#include "world/wod.h"

FlyWindow* g_FlyWindow = nullptr;
// Loaded by Init and freed by Term, so it outlives a single showing of the progress screen, unlike
// the palette below, which CloseProgressScreen destroys.
Font* g_ProgressFont = nullptr;
Palette* g_ProgressPalette = nullptr;
// Latch for the end of a flight: EndOfFlight sets it before doing any work and Init clears it for
// the next flight. While it is set, OnIdle returns at once.
bool g_EndOfFlight = false;
// Init puts this back to -1 for a new flight; EndOfFlight passes the value on to
// campflight::EvaluateMission unchanged.
int g_ForcedMissionResult = -1;
bool g_FlightStarted = false;
bool g_ChatLineOpen = false;
bool g_FlightPaused = false;

namespace {

constexpr UINT kClassStyle = 0x1023;  // byte-aligned client, own DC, redraw on size changes
constexpr UINT kMsgNetworkNotice = 0x2005;
constexpr int kProgressPalette = 14033;
constexpr int kFirstPicture = 14001;  // 14001, 14003, ..., 14031
constexpr int kPictures = 16;
constexpr int kAnswerHint = 1052;
constexpr int kQuestionCaption = 8192;

// Progress texts.
enum : int {
    kTextStarting = 39000,
    kTextTheatre = 39001,
    kTextGenerating = 39002,
    kTextBriefing = 39003,
    kTextTakeoff = 39004,
    kTextWorldObjects = 39005,
    kTextMiscII = 39006,
    kTextReady = 39007,
    kTextObjectsGo = 39008,
    kTextQueueCleared = 39009,
    kTextRenderersGo = 39010,
    kTextTerrainGo = 39011,
    kTextFlightOver = 39012,
    kTextInstantTheatre = 39017,
    kTextInstantTime = 39018,
    kTextInstantWingmen = 39019,
    kTextInstantEnemies = 39020,
    kTextDay = 1545,
    kTextNight = 1546,
};

// A line of a drawn question breaks at a blank once it holds 65 characters, and at 75 it breaks
// whatever comes next, even inside a word.
constexpr int kWrapAtBlank = 65;
constexpr int kWrapAlways = 75;
// The first line also carries the answer hint and is cut to 80 characters, the column count of the
// narrowest layout, so that it still fits across the screen.
constexpr size_t kFirstLineMax = 80;

// Each start-up step ends with its name and the milliseconds it took.
class StepClock {
public:
    void Done(const char* step) {
        const DWORD now = timeGetTime();
        debug("----- %s %d\n", step, static_cast<int>(now - start_));
        // Restarts from the time read before the log call, so writing the line is charged to the
        // next step and the steps add up without gaps.
        start_ = now;
    }

private:
    DWORD start_ = timeGetTime();
};

bool FlyWindowResizable() {
    // The variable works at two levels. Set to anything, it makes SetDisplaySize leave the display
    // mode alone; set to "resize", in upper or lower case, it also gives the window a caption and
    // a sizing border.
    const char* value = std::getenv("VEXFLYWINDOW");
    return value && strcasecmp(value, "resize") == 0;
}

bool NetworkGame() { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }

// A text with one "%s" takes the value; any other text gets it appended, so
// data never acts as a format of its own.
void FormatWithText(char* out, size_t size, const char* format, const char* value) {
    // Walks the format the way printf would and accepts flags and a width before the "s". "Time:
    // %-8s" is used as a format; "%d", "%.5s" or two conversions are not, since printf would then
    // read arguments of the wrong kind or number, and the text is printed as it stands with the
    // value after it.
    int conversions = 0;
    bool usable = true;
    for (const char* p = format; usable && *p; ++p) {
        if (*p != '%') continue;
        // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
        if (*++p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        usable = *p == 's';
        ++conversions;
        // A lone "%" at the end leaves p on the terminating zero; the loop's own step would carry
        // it past the end of the string.
        if (!*p) break;
    }
    if (usable && conversions == 1)
        std::snprintf(out, size, format, value);
    else
        std::snprintf(out, size, "%s %s", format, value);
}

void LoadText(int id, char (&text)[FlyWindow::kTextLength]) {
    // The parameter is a reference to an array of exactly kTextLength characters, so the compiler
    // rejects a buffer of another size and the length given here is right for the caller.
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, FlyWindow::kTextLength);
}

// A palette resource of 256 entries; null when it is missing or short.
Palette* LoadPaletteResource(int id) {
    void* data = ResLoad(id);
    if (!data) return nullptr;
    Palette* palette = Palette::FromBinary(data, Palette::kMaxEntries, kFormatRGB, static_cast<size_t>(ResSize(id)));
    // The resource is released whether or not a palette came out of it. The palette itself belongs
    // to the caller, which ends it with Palette::Destroy.
    ResFree(data);
    return palette;
}

// Columns of 8-pixel characters and the top line of the progress texts.
struct TextLayout {
    int columns;
    int top;
};
TextLayout LayoutForWidth(int width) {
    // The columns are the width over the 8-pixel characters: 1024 / 8 = 128 and 800 / 8 = 100.
    // Other widths get the 80 columns of a 640-pixel screen.
    if (width == 1024) return {128, 56};
    if (width == 800) return {100, 44};
    return {80, 36};
}

// Half of the unused columns, in pixels: 20 characters in 80 columns start at 60 * 8 / 2 = 240.
// Multiplying before halving keeps the half column of an odd remainder, so 21 characters start at
// 236.
int CentredX(int columns, const char* text) { return (columns - static_cast<int>(std::strlen(text))) * 8 / 2; }

// QuitMission's mapping of the states: after the player's death or
// ejection the mission ends as flown to its end.
int StateAfterQuit(int state) {
    if (state >= Simulator::kPlayerDestroyedFirst && state <= Simulator::kPlayerDestroyedLast) return state - 12;
    // 8 is the ejection state that EndActionOf maps to EjectionStatus, so a pilot who ejected
    // before the flight was cut short still has the ejection settled.
    if (state == Simulator::kPlayerEjected) return 8;
    return Simulator::kEndMission;
}

}  // namespace

int HeadlessFlightFrames() {
    // Zero or less means no limit: the callers test for a value above 0 before they use it.
    return static_cast<int>(switches::Number("VEXFLIGHTFRAMES"));
}

// The question of AskYesNo in no-GDI mode, wrapped into at most five lines.
std::vector<std::string> WrapQuestion(const char* question) {
    // Starts with one empty line, so even an empty question returns a line and AskYesNo may use
    // lines[0] without a test.
    std::vector<std::string> lines(1);
    for (const char* p = question; *p; ++p) {
        std::string& line = lines.back();
        const char c = *p;
        const bool atBreak = c == '\n' || (c == ' ' && line.size() >= kWrapAtBlank) || line.size() >= kWrapAlways;
        if (!atBreak) {
            line += c;
            continue;
        }
        if (line.empty()) continue;  // a break on an empty line is ignored
        // Text beyond the last progress line is dropped, because the screen has no place for it.
        if (lines.size() == static_cast<size_t>(FlyWindow::kProgressLines)) break;
        lines.emplace_back();
        // A blank or newline is used up by the break. A character that met the 75 limit is part of
        // a word and opens the next line instead, so no letter is lost.
        if (c != '\n' && c != ' ') lines.back() += c;
    }
    return lines;
}

FlyWindow::FlyWindow()
    : desktopWidth_(GetSystemMetrics(SM_CXSCREEN)), desktopHeight_(GetSystemMetrics(SM_CYSCREEN)) {}

// Term deletes the buffer and sets the pointer to null, so this has work to do only when Term did
// not run after the buffer was made.
FlyWindow::~FlyWindow() { delete primary_; }

bool FlyWindow::CreateFlyWindow(HINSTANCE instance) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = kClassStyle;
    wc.lpfnWndProc = WinAppWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    // The result is not tested here: without the class, CreateWindowExA fails, and its null window
    // is what Init acts on.
    RegisterClassExA(&wc);

    const DWORD style = WS_POPUP | WS_VISIBLE | (FlyWindowResizable() ? WS_CAPTION | WS_THICKFRAME : 0);
    const int width = SystemSettings::FSRx();
    // Centred across the desktop and flush with its top: a 640-pixel window on a 1280-pixel
    // desktop starts at x = 320. The main window owns this one, and an owned window gets its
    // taskbar button through WS_EX_APPWINDOW.
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, kClassName, kWindowName, style, (desktopWidth_ - width) / 2, 0,
                                  width, SystemSettings::FSRy(), g_MainWindow ? g_MainWindow->Window() : nullptr,
                                  nullptr, instance, this);
    return window != nullptr;
}

void FlyWindow::GenerateMission(int type) {
    char text[kTextLength];
    char line[kTextLength];
    // Instant action prepares the campaign and generates theatre and mission; a configurable
    // flight just shows the same texts. Both then take off with mission 0. Other generation types
    // pass through without a text or a call.
    const int theatreIndex = PlayerMissionSettings()->Theater();
    if (type == Campaign::kInstantAction) {
        const MissionSettings* mission = PlayerMissionSettings();
        LoadText(kTextInstantTheatre, text);
        FormatWithText(line, sizeof line, text,
                       flyseam::TheatreDisplayName(Campaign::Instance()->TheatreDesc(theatreIndex)));
        // The -1 marks the text as finished, so ShowProgressLine copies it and a percent sign in a
        // theatre's name is not read as a conversion.
        ShowProgressLine(1, line, -1, true);
        char timeOfDay[kTextLength];
        LoadText(mission->TimeOfDay() == 1 ? kTextNight : kTextDay, timeOfDay);
        LoadText(kTextInstantTime, text);
        FormatWithText(line, sizeof line, text, timeOfDay);
        ShowProgressLine(2, line, -1, true);
        // Shows one more than the setting, so a setting of 0 wingmen appears as 1.
        ShowProgressText(3, kTextInstantWingmen, mission->NumberOfWingmen() + 1, true);
        ShowProgressText(4, kTextInstantEnemies, mission->NumberOfEnemyAircraft(), true);
        ShowProgressText(0, kTextTheatre, -1, true);
        // The test mission flies as it stands: nothing is generated for it.
        Campaign* campaign = campflight::FliesTestMission() ? nullptr : Campaign::Instance();
        if (campaign) {
            campaign->SelectTheatre(theatreIndex);
            campaign->SetNumberOfPlayers(1);
            campaign->SetServerStatus(1);
            campaign->SetPlayerNumber(0);
            campaign->SetPlayerSide(2);
        }
        ShowProgressText(0, kTextGenerating, -1, true);
        if (campaign) {
            campaign->GenerateTheatre();
            campaign->GenerateMission();
        }
    } else if (type == Campaign::kConfigurable) {
        ShowProgressText(0, kTextTheatre, -1, true);
        ShowProgressText(0, kTextGenerating, -1, true);
    }
    if (type == Campaign::kInstantAction || type == Campaign::kConfigurable) {
        ShowProgressText(0, kTextBriefing, -1, true);
        campflight::SelectAndTakeOff(0, 0);
        flyseam::UIAssignPilotsToAircraft(true, 0);
        ShowProgressText(0, kTextTakeoff, -1, true);
    }
}

bool FlyWindow::Init(HINSTANCE instance) {
    SetInstance(instance);
    StepClock steps;

    // This is the one failure that makes Init return false. A missing font or a failed network
    // registration is logged and the start-up goes on; a failed allocation goes to QX_MemAssert.
    const bool created = CreateFlyWindow(instance);
    steps.Done("Window Created");
    if (!created) {
        // Nothing else starts; the main window ends the flight at once.
        debug("ERROR: FlyWindow: the fly window could not be created; the flight ends\n");
        return false;
    }

    g_EndOfFlight = false;
    g_ForcedMissionResult = -1;
    g_ChatLineOpen = false;
    if (g_MainWindow)
        SendMessageA(g_MainWindow->Window(), kMsgNetNoticeWindow, 0, reinterpret_cast<LPARAM>(Window()));
    // Making the window topmost and at once not topmost again lifts it above the other windows
    // without leaving it pinned there.
    SetWindowPos(Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(Window(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(Window());
    const int type = PlayerMissionSettings()->GenerationType();
    if (type == Campaign::kInstantAction) {
        CreateTemporaryAirWingSettings();
        PlayerMissionSettings()->CreateInstantActionMission();
        Campaign::Instance()->SelectGenerationType(Campaign::kInstantAction);
    }
    steps.Done("Mission Generated");

    Sound::CreateSystem();
    Sound::SetSystemAccess(Window(), true);
    // Silent while loading; the WM_USER handler sets the user's volume when the first picture is
    // drawn.
    Sound::SetTotalVolume(0);
    steps.Done("Sound Initialized");

    UpdateDirect3DInUse();
    if (g_Direct3DInUse) {
        std::snprintf(Buffer::specifiedDev, sizeof Buffer::specifiedDev, "%s", SystemSettings::Direct3DDevice());
        Buffer::CreateDD(false);
    } else {
        Buffer::specifiedDev[0] = '\0';
        Buffer::CreateDD(true);
    }
    Buffer::SetDDAccess(Window(), std::getenv("VEXFLYWINDOW") == nullptr);
    steps.Done("DirectX Setup");

    const int width = SystemSettings::FSRx();
    const int height = SystemSettings::FSRy();
    // Flight resolutions 3 to 5 are the 16-bit ones.
    g_Flight16Bit = SystemSettings::FlightScreenResolution() >= 3;
    // A buffer that is already there is kept. The nothrow form returns null on failure, which
    // QX_MemAssert then gets to test; a plain new would throw past it.
    if (!primary_) {
        primary_ = g_Direct3DInUse ? new (std::nothrow) PrimaryBuffer(width, height, 16, false, false)
                                   : new (std::nothrow) PrimaryBuffer(width, height, 8, false, true);
        QX_MemAssert(primary_ != nullptr, 0, primary_);
    }
    SetDisplaySize(width, height);
    // Has to be settled before OpenProgressScreen, which uses noGDI to decide between child
    // windows and drawing the lines itself.
    if (g_Direct3DInUse && (SystemSettings::ChipSetFlag() & 1)) {
        Buffer::noGDI = true;
        debug("Setting NoGDI mode ON!\n");
    }
    steps.Done("Primay Buffer Setup");

    const TheatreDesc* theatre = Campaign::Instance()->TheatreDesc(PlayerMissionSettings()->Theater());
    // Without the font the child windows still show the progress texts, but in no-GDI mode
    // DrawProgressBand just clears the band and writes nothing.
    if (const char* font = FileSettings::Find("E_FONT01.FNT", false))
        g_ProgressFont = LoadFont(font);
    else
        debug("WARNING: FlyWindow: the progress font E_FONT01.FNT is missing\n");
    // Needs primary_ and the final noGDI value. Progress texts shown before this call would be
    // ignored, since progressUp_ is still false, so GenerateMission has to come after it.
    OpenProgressScreen();
    ShowProgressText(0, kTextStarting, -1, true);
    GenerateMission(type);
    if (SystemSettings::MusicVolume() > 0) flyseam::StopFrontEndMusic();
    steps.Done("Misc Setup");

    SetUpInput(true);
    steps.Done("QXPlayDevHog");

    // The campaign's daylight follows the mission's time of day (0 day,
    // 1 night), which the night test reads.
    if (const MissionSettings* mission = PlayerMissionSettings(); mission && Campaign::Instance())
        Campaign::Instance()->SetDaylight(mission->TimeOfDay() == 1 ? 4 : 1);
    LoadFlightPalette();
    steps.Done("Palette Setup");

    // Term clears this manager's scene but does not delete it, so a later flight reuses it with
    // new terrain. The render manager below is deleted by Term and made anew.
    if (!g_TerrainPageManager) {
        g_TerrainPageManager = new (std::nothrow) TerrainPageManager;
        QX_MemAssert(g_TerrainPageManager != nullptr, 0, g_TerrainPageManager);
    }
    g_TerrainPageManager->SetTheatreTerrain(FlightTheatre().Terrain());
    steps.Done("Terrain Object");

    if (!g_RenderManager) {
        g_RenderManager = new (std::nothrow) RenderManager;
        QX_MemAssert(g_RenderManager != nullptr, 0, g_RenderManager);
    }
    g_RenderManager->SetWindow(Window());
    steps.Done("Render Manager");

    // At volume 0 no music player is made here, which is why the later uses of
    // MidiPlayer::Instance() test it for null.
    if (SystemSettings::MusicVolume() != 0) SetUpMusic(theatre);
    steps.Done("Setup Midi");

    steps.Done("Setup RCS");

    NetIds::Reset();
    // A failed registration does not stop the start-up. It is remembered here and becomes the
    // state kNetworkFailed once the other parts stand.
    bool registered = true;
    if (NetworkGame() && !g_NetConnection->RegisterPlayerObjectID(campflight::PlayerId())) {
        debug("RegisterPlayerObjectID failed.\n");
        registered = false;
    }
    steps.Done("Network Conection");

    ShowProgressText(0, kTextWorldObjects, -1, true);
    campflight::LogMission();
    if (g_ObjectManager) g_ObjectManager->CreateMissionObjects(g_WOD, campflight::Mission());
    steps.Done("Create World Objects");

    WORenderManager::LoadDefaults();
    steps.Done("WORenderManager::LoadDefaults");

    if (g_MouseManager) {
        g_MouseManager->PrepareCursor();
        g_MouseManager->SetCursor(0);
    }
    SetCursor(LoadCursorA(Instance(), "Arrow"));
    if (NetChat* chat = NetChat::Instance()) chat->Reset();
    g_Simulator->SetState(registered ? Simulator::kRunning : Simulator::kNetworkFailed);
    ShowProgressText(0, kTextMiscII, -1, true);
    steps.Done("Misc II");

    g_Simulator->PreStartInitialise();
    ShowProgressText(0, kTextReady, -1, true);
    CloseProgressScreen();
    steps.Done("Simulator::PreStartInitialise");

    // The first picture is drawn once the whole start-up is over.
    PostMessageA(Window(), WM_USER, 0, 0);
    return true;
}

// Undoes Init for the most part in reverse. What draws or speaks goes before what it uses: the
// progress screen before primary_, the sound before the sound system, primary_ before DirectDraw,
// and the window last.
void FlyWindow::Term() {
    TearDownInput();
    if (FlyWindowResizable())
        MoveWindow(Window(), (desktopWidth_ - SystemSettings::FSRx()) / 2, 0, SystemSettings::FSRx(),
                   SystemSettings::FSRy(), FALSE);
    MidiPlayer::Destroy();
    if (g_Simulator) g_Simulator->ClearFlight();

    ShowProgressText(0, kTextObjectsGo, -1, true);
    if (g_ObjectManager) g_ObjectManager->DestroyMissionObjects();
    ShowProgressText(0, kTextQueueCleared, -1, true);
    if (ResQueue* queue = ResDefaultQueue()) queue->Clear();
    flyseam::StopFrontEndMusic();
    ShowProgressText(0, kTextRenderersGo, -1, true);
    WORenderManager::FreeDefaults();
    if (g_TerrainPageManager) g_TerrainPageManager->ClearScene();
    ShowProgressText(0, kTextTerrainGo, -1, true);
    // The radio speaks on the render manager's sound renderer: a flight cut
    // short without its end still has its director.
    RadioDirector::Destroy();
    delete g_RenderManager;
    g_RenderManager = nullptr;
    // Must come before primary_ is deleted, since closing hands the flight palette to that buffer,
    // and after the last progress text, which needs the screen open.
    CloseProgressScreen();

    if (sound_) {
        sound_->Stop();
        Sound::DestroySound(sound_);
        sound_ = nullptr;
    }
    Sound::DestroySystem();
    FreeFont(g_ProgressFont);
    g_ProgressFont = nullptr;
    delete primary_;
    primary_ = nullptr;
    // Back to the desktop size read in the constructor. SetDisplaySize does nothing when the mode
    // already matches.
    SetDisplaySize(desktopWidth_, desktopHeight_);
    Buffer::SetDDAccess(Buffer::ddWnd, false);
    Buffer::DestroyDD();
    // Tells Windows Help that this window no longer needs it, which takes the window's handle and
    // so has to happen before DestroyWindow.
    WinHelpA(Window(), nullptr, HELP_QUIT, 0);
    DestroyWindow(Window());
    SetWindow(nullptr);
    // Windows refuses to unregister a class while a window of it exists, so this follows
    // DestroyWindow. The next flight registers the class again.
    UnregisterClassA(kClassName, Instance());
}

LRESULT FlyWindow::OnCreate(LPARAM) {
    SetFocus(CurrentMessage().window);
    return 0;
}

// Sets the state and leaves the window standing, so that a close goes through the ordinary end of
// the flight; Term destroys the window.
void FlyWindow::OnClose() { g_Simulator->SetState(Simulator::kQuitProgram); }

LRESULT FlyWindow::OnPaint(WPARAM) {
    RECT update;
    // Nothing is drawn here, as the pictures come from blits of primary_. The region still has to
    // be validated, or Windows would go on sending WM_PAINT.
    if (GetUpdateRect(Window(), &update, FALSE)) ValidateRect(Window(), &update);
    return 0;
}

LRESULT FlyWindow::OnChar(WPARAM code, LPARAM) {
    // Enter and Escape come with their key-down: their characters would
    // take the menu a second step.
    if (g_ChatLineOpen && code != VK_RETURN && code != VK_ESCAPE) g_Simulator->HandleChar(static_cast<int>(code));
    return 0;
}

LRESULT FlyWindow::OnKeyDown(WPARAM key, LPARAM) {
    if (g_ChatLineOpen && (key == VK_RETURN || key == VK_ESCAPE)) g_Simulator->HandleChar(static_cast<int>(key));
    return 0;
}

// The mouse goes to the mouse manager once the first picture is up.
LRESULT FlyWindow::ToMouse(int (MouseManager::*handler)(int, int), int x, int y) {
    if (g_FlightStarted && g_MouseManager) (g_MouseManager->*handler)(x, y);
    return 1;
}

LRESULT FlyWindow::OnLButtonDown(int x, int y, WPARAM) { return ToMouse(&MouseManager::OnLButtonDown, x, y); }
LRESULT FlyWindow::OnLButtonUp(int x, int y, WPARAM) { return ToMouse(&MouseManager::OnLButtonUp, x, y); }
LRESULT FlyWindow::OnRButtonDown(int x, int y, WPARAM) { return ToMouse(&MouseManager::OnRButtonDown, x, y); }
LRESULT FlyWindow::OnRButtonUp(int x, int y, WPARAM) { return ToMouse(&MouseManager::OnRButtonUp, x, y); }
LRESULT FlyWindow::OnMouseMove(int x, int y, WPARAM) { return ToMouse(&MouseManager::OnMouseMove, x, y); }

// True means the message was dealt with here and *result holds the answer; with false, *result is
// left untouched.
bool FlyWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_CTLCOLORSTATIC: {
        // The progress lines are white on black.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(255, 255, 255));
        // The returned black brush fills the control; a transparent text background keeps the
        // letters from getting boxes in another colour.
        SetBkMode(dc, TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
        return true;
    }
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
        PauseSim(2);
        return false;
    case WM_USER:
        if (MidiPlayer* music = MidiPlayer::Instance()) music->Play();
        // Taking the next palMaster number gives the flight's palette a number different from the
        // one the progress palette took when it was shown.
        if (g_FlightPalette) g_FlightPalette->SetMaster(Palette::palMaster++);
        if (primary_) primary_->SetPalette(g_FlightPalette);
        // The setting is scaled by ten: 7 becomes 70. This ends the silence that began in Init.
        Sound::SetTotalVolume(SystemSettings::SoundVolume() * 10);
        if (Player* player = Player::Instance()) player->ActivateAll();
        g_FlightStarted = true;
        g_Simulator->RenderWorld();
        g_Simulator->FrameStatus(primary_);
        *result = 0;
        return true;
    case WM_USER + 2:
        *result = 0;
        return true;
    case WM_USER + 100:
        *result = Movie_HandleMessage(wParam, lParam);
        return true;
    case kMsgNetworkNotice:
        // Acts on a running flight alone, so a state that already records another end, such as a
        // crash, is not overwritten by the notice.
        if (g_Simulator->State() == Simulator::kRunning) g_Simulator->SetState(Simulator::kEndMission);
        *result = 0;
        return true;
    }
    return false;
}

void FlyWindow::OnIdle(bool paused) {
    // Once the flight has ended nothing runs until the main window ends the
    // fly window: no frame, no second end, no input.
    if (g_EndOfFlight) return;
    if (!paused) {
        if (Simulator::RunsFrames(g_Simulator->State())) {
            g_Simulator->Frame();
            // Headless, nobody quits: the flight ends after its frames.
            const int limit = HeadlessFlightFrames();
            // The count moves only while a limit is set, and the equality holds once: with a limit
            // of 300 the 300th frame sets the end state. StateAfterQuit keeps a death or an
            // ejection from being logged as a plain stop.
            if (limit > 0 && ++framesFlown_ == limit) {
                debug("STATUS: FlyWindow: the headless flight ends after %d frames\n", limit);
                g_Simulator->SetState(StateAfterQuit(g_Simulator->State()));
            }
        } else {
            EndOfFlight();
        }
    }
    // Requests are drained even while paused, so that the pause request can
    // end the pause.
    if (Player* player = Player::Instance()) {
        PlayerRequest request(PlayerRequest::Plain, -1, 0);
        while (player->GetNextRequest(request, true)) MapInputState(request.code);
    }
    // A song that ended moves on here, on the main thread.
    if (MidiPlayer* music = MidiPlayer::Instance()) music->Service();
}

// Takes the facts about the player's aircraft from the program. The other overload works with
// whatever facts it is given.
void FlyWindow::EndOfFlight() { EndOfFlight(PlayerAtEndOfFlight()); }

void FlyWindow::EndOfFlight(const PlayerAtEnd& player) {
    if (g_EndOfFlight) return;
    // Set before the work starts, because the questions below handle window messages while they
    // wait; a second call in that time returns at once.
    g_EndOfFlight = true;
    if (Player* input = Player::Instance()) input->DeactivateAll();
    ClearScreen();
    Sound::SetTotalVolume(0);
    if (MidiPlayer* music = MidiPlayer::Instance()) music->Stop();
    OpenProgressScreen();
    ShowProgressText(0, kTextFlightOver, -1, true);
    // The state and the landing wire are read before EndSimulation, so the log line and the
    // settling below use the values the flight ended with.
    const int state = g_Simulator->State();
    const int landingWire = g_PlayerControl ? g_PlayerControl->LandingWire() : -1;
    g_Simulator->EndSimulation();
    Campaign* campaign = Campaign::Instance();
    campflight::EvaluateMission(g_Simulator->SimulationEndTime(), FlownToEnd(state), g_ForcedMissionResult);
    SetCursor(LoadCursorA(Instance(), "Arrow"));
    // The limit is passed on as the reason only when it was reached. With a limit of 300 and an
    // end after 120 frames, FlightEndWords gets 0 and does not blame the frame count.
    const int limit = HeadlessFlightFrames();
    debug("STATUS: FlyWindow: the flight ends in state %d: %s\n", state,
          FlightEndWords(state, landingWire, limit > 0 && framesFlown_ >= limit ? limit : 0).c_str());

    const EndAction action = EndActionOf(state);
    const int type = campaign ? campaign->GenerationType() : Campaign::kNone;
    PilotSettings* pilot = PlayerPilotSettings();
    switch (action) {
    case EndAction::Quit:
        break;
    case EndAction::NetworkResult:
        if (NetworkGame()) g_NetConnection->CloseSession();
        if (NetGame* game = NetGame::Instance()) SettleNetworkResult(state, type, *game, pilot);
        break;
    case EndAction::MissionEndStatus:
    case EndAction::EjectionStatus: {
        // Outside these two types SettlePilot asks nothing and leaves the pilot on duty and not
        // rescued.
        const bool inCampaign = type == Campaign::kCampaign1 || type == Campaign::kCampaign2;
        // Everything but Yes counts as No, including a quit request during the question. No means
        // lost after a destroyed aircraft and captured after an ejection. An ejection over the
        // player's own ground, or with an odd random number, is settled without asking.
        SettlePilot(action, inCampaign, player, pilot, [this](int textId) {
            return AskYesNo(SystemSettings::WindowsDisplayString(static_cast<UINT>(textId))) == IDYES;
        });
        break;
    }
    case EndAction::LostConnection:
        if (NetGame* game = NetGame::Instance()) game->SetLostConnection(true);
        break;
    case EndAction::None:
        break;
    }
    if (NetChat* chat = NetChat::Instance()) chat->Reset();
    // Serves the ends that have not closed the session yet; NetworkResult did so above, before
    // settling the game.
    if (NetworkGame()) g_NetConnection->CloseSession();
    // Posted, not sent, so this function and the OnIdle that called it finish before the main
    // window acts on it. The last argument separates leaving the program from just ending the
    // flight.
    if (g_MainWindow)
        PostMessageA(g_MainWindow->Window(), kMsgEndPhase, 0, action == EndAction::Quit ? kPhaseQuit : kPhaseFly);
}

// ---- progress screen ------------------------------------------------------------

int FlyWindow::ProgressTop() const {
    const int width = SystemSettings::FSRx(), height = SystemSettings::FSRy();
    // The same top lines as LayoutForWidth, but here the height has to match as well; other sizes
    // use 36.
    if (width == 800 && height == 600) return 44;
    if (width == 1024 && height == 768) return 56;
    return 36;
}

void FlyWindow::OpenProgressScreen() {
    if (!Buffer::noGDI) Buffer::ForceGDI(true);
    if (primary_) {
        for (int i = 0; i < 2; ++i) {
            primary_->Clear(0);
            primary_->Blit();
        }
    }
    // Loaded once per showing: closing the screen frees it.
    if (!g_ProgressPalette) g_ProgressPalette = LoadPaletteResource(kProgressPalette);
    if (g_ProgressPalette) {
        g_ProgressPalette->SetMaster(Palette::palMaster++);
        if (primary_) primary_->SetPalette(g_ProgressPalette);
    }
    progressUp_ = true;
    // Starts at a random one of the 16 pictures: 5 gives resource 14001 + 2 * 5 = 14011, and
    // DrawProgressPicture goes on from there in a circle.
    nextPicture_ = platform::Random() & 15;
    if (Buffer::noGDI) return;
    const int top = ProgressTop();
    for (int line = 0; line < kProgressLines; ++line) {
        if (!lines_[line])
            lines_[line] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, top + 24 * line,
                                           SystemSettings::FSRx(), 20, Window(), nullptr, Instance(), nullptr);
    }
}

void FlyWindow::CloseProgressScreen() {
    progressUp_ = false;
    if (timerId_) {
        KillTimer(Window(), timerId_);
        timerId_ = 0;
    }
    // Taken by reference, so the stored handles become null and the next opening creates new
    // controls.
    for (HWND& line : lines_) {
        if (line) DestroyWindow(line);
        line = nullptr;
    }
    // The screen keeps no palette that is about to go: it shows the flight's.
    if (primary_ && g_ProgressPalette && primary_->GetPalette() == g_ProgressPalette)
        primary_->SetPalette(g_FlightPalette);
    Palette::Destroy(g_ProgressPalette);
    g_ProgressPalette = nullptr;
}

void FlyWindow::ShowProgressText(int line, int textId, int number, bool log) {
    if (!progressUp_) return;
    char text[kTextLength];
    LoadText(textId, text);
    // An empty text changes nothing: the line keeps its words, nothing is logged and the picture
    // does not move on.
    if (text[0]) ShowProgressLine(line, text, number, log);
}

void FlyWindow::ShowProgressLine(int line, const char* format, int number, bool log) {
    if (!progressUp_) return;
    char text[kTextLength];
    // A negative number means there is none, and the text is copied without being read as a
    // format. Zero is a real value and goes into the text.
    if (number < 0)
        std::snprintf(text, sizeof text, "%s", format);
    else
        FormatWithInteger(text, sizeof text, format, number);
    // A line outside the range is not shown, but the text is still logged and the next picture
    // still drawn.
    if (line >= 0 && line < kProgressLines) {
        if (Buffer::noGDI)
            DrawProgressBand(line, text);
        else if (lines_[line])
            SetWindowTextA(lines_[line], text);
    }
    if (log) debug("Progress Message: %s\n", text);
    DrawProgressPicture();
}

void FlyWindow::DrawProgressBand(int line, const char* text) {
    if (!primary_ || primary_->Width() == 0) return;
    const TextLayout layout = LayoutForWidth(primary_->Width());
    const int y = 24 * line + layout.top;
    DrawingSurface surface = DrawingSurface::Of(*primary_, primary_->GetPalette());
    auto* memory = static_cast<uint8_t*>(surface.memory);
    for (int row = y; row < y + 8 && row < surface.height; ++row)
        std::memset(memory + static_cast<size_t>(row) * surface.pitch, 0, static_cast<size_t>(surface.pitch));
    if (g_ProgressFont) surface.primitives->Text(surface, text, g_ProgressFont, CentredX(layout.columns, text), y, 255);
    primary_->Finish();
    primary_->Blit();
}

void FlyWindow::DrawProgressPicture() {
    if (!progressUp_ || !primary_) return;
    const int id = kFirstPicture + 2 * nextPicture_;
    // Moves on before the picture is loaded, so one that is missing or unusable is passed over and
    // the next message tries another.
    nextPicture_ = (nextPicture_ + 1) % kPictures;
    auto* data = static_cast<uint8_t*>(ResLoad(id));
    if (!data) return;
    RawImage image;
    if (!ReadRawImage(data, ResSize(id), &image)) {
        debug("ERROR: FlyWindow: progress picture %d is not a usable image\n", id);
        ResFree(data);
        return;
    }
    const int width = image.width, height = image.height;
    MemoryBuffer picture(width, height, SystemSettings::PCD());
    picture.SetPalette(g_ProgressPalette);
    DrawingSurface surface = DrawingSurface::Of(picture, g_ProgressPalette);
    surface.primitives->PlainImage(surface, image.pixels, width, height, 0, 0);
    picture.Finish();
    const int x = (primary_->Width() - width) / 2;
    // Centres the picture in the space below the top 180 rows, which stay free for the text lines:
    // 240 rows on a 600-row screen start at (600 - 240 - 180) / 2 + 180 = 270.
    const int y = (primary_->Height() - height - 180) / 2 + 180;
    picture.SetTarget(primary_);
    picture.SetDestRect(x, y, x + width, y + height);
    picture.SetXColor(-1, false);
    for (BYTE mode : {BYTE{0}, BYTE{1}}) {
        picture.blitMode = mode;
        picture.Blit();
    }
    // Released only now, after the pixels read from this resource have been drawn.
    ResFree(data);
}

// ---- questions, the screen, the display, the music --------------------------------

int FlyWindow::AskYesNo(const char* question) {
    // With GDI a message box asks the question. Without it the question is drawn into primary_ and
    // the keys are read straight from the message queue; if there is no buffer or no font nothing
    // is shown, but Y and N still answer.
    if (!Buffer::noGDI)
        return MessageBoxA(Window(), question, SystemSettings::WindowsDisplayString(kQuestionCaption),
                           MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO);
    if (primary_ && primary_->Width() > 0) {
        std::vector<std::string> lines = WrapQuestion(question);
        char hint[kTextLength];
        LoadText(kAnswerHint, hint);
        lines[0] = (lines[0] + " " + hint).substr(0, kFirstLineMax);
        primary_->Clear(0);
        const TextLayout layout = LayoutForWidth(primary_->Width());
        DrawingSurface surface = DrawingSurface::Of(*primary_, primary_->GetPalette());
        for (size_t i = 0; i < lines.size() && g_ProgressFont; ++i)
            surface.primitives->Text(surface, lines[i].c_str(), g_ProgressFont, CentredX(layout.columns, lines[i].c_str()),
                                     layout.top + 24 * static_cast<int>(i), 255);
        primary_->Finish();
        primary_->Blit();
    }
    // Wait for Y or N. A quit request stays for the main loop and answers
    // No; paints are carried out so that they do not come back at once.
    MSG msg;
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return IDNO;
            }
            if (msg.message == WM_PAINT) DispatchMessageA(&msg);
            // Messages other than paints, quits and these keys are taken off the queue and
            // dropped, so clicks made during the question do not reach the window afterwards.
            if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) continue;
            // A letter's key-down carries its capital as the key code, whatever the Shift state; a
            // character message may carry either case.
            if (msg.wParam == 'Y' || msg.wParam == 'y') return IDYES;
            if (msg.wParam == 'N' || msg.wParam == 'n') return IDNO;
        }
        // Reached with the queue empty; sleeps until a new message arrives instead of spinning.
        WaitMessage();
    }
}

void FlyWindow::ClearScreen() {
    if (!primary_) return;
    for (int i = 0; i < 2; ++i) {
        primary_->Clear(0);
        primary_->Blit();
    }
    primary_->SetPalette(g_FlightPalette);
}

void FlyWindow::SetDisplaySize(int width, int height) {
    if (std::getenv("VEXFLYWINDOW")) return;
    if (GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height) return;
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    // Names just width and height, so the colour depth is not part of the request.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    // Tries the mode first and leaves the display as it is when the driver refuses. The flag 0
    // changes the mode for now without storing it in the registry.
    if (ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) ChangeDisplaySettingsA(&mode, 0);
}

// Without a player aircraft the music is group 2; the player's category and
// the action of its group's waypoint choose once the world objects exist.
int FlyWindow::MusicGroup(WorldObject* player) {
    if (!player) return 2;
    const int category = player->Flags().CategoryBits();
    // A category of 0 is let through along with the aircraft; other categories get group 2 without
    // a look at their waypoints.
    if (category != 0 && category != WOFlags::kAircraft) return 2;
    WOGroup* group = player->Group();
    const Waypoint* current = nullptr;
    // Only these two kinds are cast to ForceGroup for their waypoint; a player in another kind of
    // group, or in none, ends up with group 1.
    if (group && (group->Kind() == WOGroup::kFlight || group->Kind() == WOGroup::kBattleGroup))
        current = static_cast<ForceGroup*>(group)->CurrentWaypoint();
    if (!current) return 1;
    // Types up to 2 give group 0, types 3 and 10 give group 2 and the rest give group 1, so a
    // waypoint of type 7 plays group 1.
    if (current->type <= 2) return 0;
    return current->type == 3 || current->type == 10 ? 2 : 1;
}

void FlyWindow::MusicCallback(void*) {
    // Runs when a song has ended, so a new waypoint changes the music with the next song and does
    // not cut off the current one.
    const int group = MusicGroup(g_ObjectManager ? g_ObjectManager->Player() : nullptr);
    if (MidiPlayer* music = MidiPlayer::Instance()) music->SelectMood(group);
}

// A new player (an old one goes first) with the theatre's songs, each in
// its group; random play, group 0.
void FlyWindow::SetUpMusic(const TheatreDesc* theatre) {
    MidiPlayer* music = MidiPlayer::Create();
    if (!music) return;
    for (const flyseam::TheatreSong& song : flyseam::TheatreSongs(theatre)) {
        const char* path = FileSettings::Find(song.file, false);
        // A song whose file is not found or that the player refuses is left out, and the others
        // still load.
        const int number = path ? music->AddSong(path) : -1;
        if (number >= 0) music->AddSongToMood(song.group, number);
    }
    music->SetPlayMode(MidiPlayer::kRandom);
    // Just selects the group; Play is called by the WM_USER handler, so the music starts with the
    // first picture.
    music->SelectMood(0);
    music->SetSongEndHandler(MusicCallback, this);
    music->SetVolume(SystemSettings::MusicVolume() * 10);
}
