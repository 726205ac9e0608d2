/*
 * Runs the program from start to end: WinMain opens the log, starts the libraries, checks that the
 * machine can run the program, builds the main window and hands control to the message loop, then
 * takes things down again. The checks come after the libraries have started, and a refused check
 * leaves through Refuse, which exits without the shutdown calls. Finished steps write STATUS lines
 * to the log, so the last one shows how far a run got. The mutex and the saved NumLock byte are
 * kept at file level because start-up sets them and later functions need them.
 */
#include "shell/winmain.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/panelhub/panelhub.h"
#include "outside/settings/settings.h"
#include "outside/video/video.h"
#include "platform/devices.h"
#include "platform/kernel.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/mainwnd.h"
#include "shell/sharemem.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// Ids of texts fetched through SystemSettings::WindowsDisplayString. DirectXVersionMessage returns
// two of them and uses 0 for a pass, so 0 must not become one of its ids.
constexpr UINT kCaption = 8192;
constexpr UINT kAlreadyRunning = 8217;
constexpr UINT kNoDisplayMode = 8218;
constexpr UINT kNoDirectX = 8236;
constexpr UINT kOldDirectX = 8237;
constexpr UINT kTagFileDone = 8238;
constexpr UINT kTagFileFailed = 8239;

// Kept open for the whole run, since the name exists only while a handle does; a second start
// finds it by that name.
HANDLE g_mutex = nullptr;
ShareMem* g_shareMemAI = nullptr;
BYTE g_numLock = 0;

void Step(const char* what) { debug("STATUS: %s\n", what); }

int Box(const char* text, const char* caption, UINT flags) {
    MessageBeep(MB_ICONERROR);
    return MessageBoxA(nullptr, text, caption, flags);
}

int Box(UINT textId, UINT flags) {
    return Box(SystemSettings::WindowsDisplayString(textId), SystemSettings::WindowsDisplayString(kCaption), flags);
}

// A refusal: the libraries stay as they are. The reason is logged as a
// line of its own, so that a run that did nothing says why.
[[noreturn]] void Refuse(int code, const char* why) {
    debug("STATUS: Start-up refused: %s\n", why ? why : "");
    // exit does not return to WinMain, so the CloseHandle at its end is not reached from here.
    CloseHandle(g_mutex);
    exit(code);
}

// VEXMANUALCLOCK (any value but empty or "0"): the run repeats exactly.
// The clock moves only as the program sleeps (the frame limit, the message
// loop's timers), so scripted input lands in the same frames on every run,
// and the random source starts from the run's seed: VEXCAMPAIGNSEED when
// set, else 1.
void UseRepeatableRun() {
    const char* value = std::getenv("VEXMANUALCLOCK");
    // Only the exact text "0" counts as off: "00" or "no" switches the manual clock on.
    if (!value || !*value || std::strcmp(value, "0") == 0) return;
    const char* seedText = std::getenv("VEXCAMPAIGNSEED");
    // atoi gives 0 for text that is not a number, so a seed of "abc" starts from 0, not from the
    // default 1.
    const uint32_t seed = seedText ? static_cast<uint32_t>(std::atoi(seedText)) : 1;
    platform::UseManualClock();
    platform::SeedRandom(seed);
    debug("STATUS: Start-up: manual clock, random seed %u\n", seed);
}

const char* const kPanelModules[] = {"PANELTAB.DLL", "PANELWND.DLL", "PANELGFX.DLL", "PANELSVC.DLL",
                                     "PANELHUB.DLL"};
constexpr int kPages = 21;  // PAGE00 .. PAGE20

// Calls f for the five panel modules and then PAGE00.DLL to PAGE20.DLL, 26 names in all. Loading
// and releasing share this walk, so both cover the same modules. A page name lives in a buffer
// that is gone after the call, so f must not keep the pointer.
template <class F>
void ForEachPreloadedModule(F&& f) {
    for (const char* name : kPanelModules) f(name);
    for (int i = 0; i < kPages; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PAGE%02d.DLL", i);
        f(name);
    }
}

void CheckSingleInstance() {
    g_mutex = CreateMutexA(nullptr, FALSE, "VexWing");
    // CreateMutexA also returns a valid handle when the name exists already; only the error code
    // tells the two apart, so it is read before another call can change it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        Box(kAlreadyRunning, MB_ICONERROR | MB_OK);
        Refuse(0, SystemSettings::WindowsDisplayString(kAlreadyRunning));
    }
    Step("Start-up: single instance");
}

void CheckDirectXVersion() {
    char version[20] = "";
    bool found = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\DirectX", 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = sizeof version;
        // A value longer than the buffer fails with ERROR_MORE_DATA and is then treated like a
        // missing one.
        found = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(version), &size) ==
                ERROR_SUCCESS;
        RegCloseKey(key);
    }
    // The value need not end with a NUL inside the buffer.
    version[sizeof version - 1] = '\0';
    if (const int message = DirectXVersionMessage(version, found)) {
        // The user may go on in spite of the message: only No ends the run.
        if (Box(static_cast<UINT>(message), MB_ICONERROR | MB_YESNO) == IDNO)
            Refuse(0, SystemSettings::WindowsDisplayString(static_cast<UINT>(message)));
    }
    Step("Start-up: DirectX version");
}

void ClearTagFileReadOnly() {
    char text[512];
    if (const char* path = FileSettings::Find("Vexmain.TAG", false)) {
        // FILE_ATTRIBUTE_NORMAL clears the hidden, system and archive attributes along with
        // read-only. The outcome is only logged and does not stop the start.
        const BOOL done = SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        FormatWithInteger(text, sizeof text, SystemSettings::WindowsDisplayString(done ? kTagFileDone : kTagFileFailed),
                          static_cast<long>(GetLastError()));
    } else {
        FormatWithInteger(text, sizeof text, SystemSettings::WindowsDisplayString(kTagFileDone), ERROR_FILE_NOT_FOUND);
    }
    debug("%s\n", text);
}

void UsePrimaryDisplayDriver() {
    std::strncpy(Buffer::specifiedDev, "", 255);
    Buffer::specifiedDev[255] = '\0';
}

// Opens the display twice: first to read the current mode, then to ask whether 1024 x 768 at 16
// bits is available. Each path to Refuse calls DestroyDD first, because Refuse does not return. A
// mode that cannot be read skips the depth rules but not the second test.
void CheckDisplay() {
    UsePrimaryDisplayDriver();
    Buffer::CreateDD(true);
    int width = 0, height = 0, bits = 0;
    if (Buffer::GetDisplayMode(&width, &height, &bits)) {
        char mode[128];
        std::snprintf(mode, sizeof mode, "Display mode is %dx%d (%d bit)", width, height, bits);
        debug("%s\n", mode);
        struct DepthRule {
            const char* variable;
            int bits;
            const char* caption;
        };
        static constexpr DepthRule kRules[] = {{"VEXPANELWND", 16, "Invalid display mode with VEXPANELWND set!"},
                                               {"VEXFLYWINDOW", 8, "Invalid display mode with VEXFLYWINDOW set!"}};
        for (const DepthRule& rule : kRules) {
            // The box appears only when the variable exists, whatever its value, and the depth
            // differs. With VEXPANELWND set at 32 bits, OK continues and Cancel refuses.
            if (std::getenv(rule.variable) && bits != rule.bits &&
                Box(mode, rule.caption, MB_ICONERROR | MB_OKCANCEL) == IDCANCEL) {
                Buffer::DestroyDD();
                Refuse(0, rule.caption);
            }
        }
    }
    Buffer::DestroyDD();
    UsePrimaryDisplayDriver();
    Buffer::CreateDD(true);
    if (!Buffer::IsResAvail(1024, 768, 16, false)) {
        Box(kNoDisplayMode, MB_ICONERROR | MB_OK);
        Buffer::DestroyDD();
        Refuse(kExitDisplayRefused, SystemSettings::WindowsDisplayString(kNoDisplayMode));
    }
    Buffer::DestroyDD();
    Step("Start-up: display");
}

void ForceNumLockOn() {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The whole byte is saved, while only bit 0, the toggle state, is set below; the bit for a key
    // held down stays as it was.
    g_numLock = keys[VK_NUMLOCK];
    keys[VK_NUMLOCK] |= 1;
    SetKeyboardState(keys);
    Step("Start-up: NumLock on");
}

void RestoreNumLock() {
    BYTE keys[256];
    // The current state is read again so that only the NumLock entry goes back and the other keys
    // keep their present state.
    GetKeyboardState(keys);
    keys[VK_NUMLOCK] = g_numLock;
    SetKeyboardState(keys);
    Step("Shutdown: NumLock restored");
}

}  // namespace

int DirectXVersionMessage(const char* version, bool found) {
    if (!found) return static_cast<int>(kNoDirectX);
    const char* dot = std::strchr(version, '.');
    // Only the number after the first dot counts: "4.08.00" gives 8 and passes, "4.04.00" gives 4
    // and is too old, as is a text without a dot.
    return dot && std::atoi(dot + 1) > 4 ? 0 : static_cast<int>(kOldDirectX);
}

void FormatWithInteger(char* out, size_t size, const char* format, long value) {
    if (!format) format = "";
    // Exactly one conversion of an integer (flags, width and 'l' allowed).
    int conversions = 0;
    // The text is checked before printf sees it, since a conversion of another type would read an
    // argument that was not passed. With the value 5, "Error %d" gives "Error 5", "Done" gives
    // "Done (5)" and "%s" gives "%s (5)".
    bool usable = true;
    bool isLong = false;
    for (const char* p = format; usable && *p; ++p) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        // A single 'l' is accepted; "%lld" stops at the second one and "%.3d" at the dot, and both
        // count as unusable.
        if (*p == 'l') {
            isLong = true;
            ++p;
        }
        // strchr also finds the terminating NUL, so *p is tested first. A text that ends inside a
        // conversion, such as "50%", thus becomes unusable, and the loop stops on that flag before
        // it reads beyond the end.
        usable = *p && std::strchr("diuxX", *p);
        ++conversions;
    }
    if (!usable || conversions != 1)
        std::snprintf(out, size, "%s (%ld)", format, value);
    else if (isLong)
        std::snprintf(out, size, format, value);
    else
        std::snprintf(out, size, format, static_cast<int>(value));
}

int DebugMemStats(int) {
    if (!std::getenv("MEMSTATS")) return 0;
    if (platform::HeapCheck() != 0) {
        debug("ERROR: DebugMemStats: heap check failed\n");
        return -1;
    }
    const platform::HeapStats stats = platform::GetHeapStats();
    debug("STATUS: DebugMemStats: %zu bytes in use, %zu bytes free\n", stats.usedBytes, stats.freeBytes);
    return 0;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    debug_open("VexRuntime.ERR", false, 1);
    // Comes after the log is open, so that its line is written, and before the libraries start, so
    // that they run on the chosen clock and seed from the beginning.
    UseRepeatableRun();
    platform::devices::Start();
    // The C library's allocator needs no start.
    Step("Start-up: heap");
    Movie_SysOpen();
    Step("Start-up: movie system");
    HostlinkInit();
    Step("Start-up: hostlink");
    if (!SettingsInit()) debug("WARNING: the user settings could not be read; using the defaults\n");
    Step("Start-up: settings");
    LobbykitInit();
    Step("Start-up: lobbykit");
    PanelwndInit();
    Step("Start-up: panelwnd");
    PanelgfxInit();
    Step("Start-up: panelgfx");
    PanelsvcInit();
    Step("Start-up: panelsvc");
    PanelhubInit();
    Step("Start-up: panelhub");

    // The instance check goes first: a second start leaves before it touches the tag file or the
    // display.
    CheckSingleInstance();
    CheckDirectXVersion();
    ClearTagFileReadOnly();
    CheckDisplay();
    GameClock::Init();
    Step("Start-up: game clock");

    // Read once and kept, so that shutdown releases the modules exactly when start-up loaded them.
    const bool preload = std::getenv("VEXLOADDLLS") != nullptr;
    if (preload) {
        ForEachPreloadedModule([](const char* name) { LoadLibraryExA(name, nullptr, 0); });
        Step("Start-up: modules preloaded");
    }
    InitCommonControls();
    ForceNumLockOn();

    // With nothrow a failed allocation gives null instead of an exception, and QX_MemAssert gets
    // to see it.
    g_shareMemAI = new (std::nothrow) ShareMem("ShareMemAI", 16);
    QX_MemAssert(g_shareMemAI != nullptr, 0, g_shareMemAI);
    Step("Start-up: shared memory");

    g_MainWindow = new (std::nothrow) MainWindow;
    QX_MemAssert(g_MainWindow != nullptr, 0, g_MainWindow);
    Step("Start-up: main window");
    WPARAM exitCode = 0;
    // When Init fails, the loop and Term are skipped and the exit code stays 0, but the rest of
    // the shutdown still runs.
    if (g_MainWindow->Init(instance)) {
        Step("Main loop: start");
        exitCode = RunMessageLoop(&g_AppPhase, &g_FlightPaused);
        debug("STATUS: Main loop: end with code %d\n", static_cast<int>(exitCode));
        g_MainWindow->Term();
    }
    delete g_MainWindow;
    g_MainWindow = nullptr;

    RestoreNumLock();
    delete g_shareMemAI;
    g_shareMemAI = nullptr;
    Step("Shutdown: shared memory");
    // The libraries stop in the reverse of their start order, so one that relies on an earlier one
    // still finds it running.
    PanelhubTerm();
    Step("Shutdown: panelhub");
    PanelsvcTerm();
    Step("Shutdown: panelsvc");
    PanelgfxTerm();
    Step("Shutdown: panelgfx");
    PanelwndTerm();
    Step("Shutdown: panelwnd");
    LobbykitTerm();
    Step("Shutdown: lobbykit");
    SettingsTerm();
    Step("Shutdown: settings");
    HostlinkTerm();
    Step("Shutdown: hostlink");
    Movie_SysClose();
    Step("Shutdown: movie system");
    if (preload) {
        ForEachPreloadedModule([](const char* name) {
            // GetModuleHandleA adds no reference, so this FreeLibrary drops the one taken by the
            // preload. A name that is not loaded gives null and is passed over.
            if (HMODULE module = GetModuleHandleA(name)) FreeLibrary(module);
        });
        Step("Shutdown: modules released");
    }
    // The result is ignored: a failed heap check shows in the log, not in the exit code.
    DebugMemStats(0);
    GameClock::Term();
    Step("Shutdown: game clock");
    CloseHandle(g_mutex);
    g_mutex = nullptr;
    Step("Shutdown: done");
    return static_cast<int>(exitCode);
}
