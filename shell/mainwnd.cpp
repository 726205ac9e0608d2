/*
 * Builds the program's singletons around the main window, alternates the front end and the flight
 * inside it, and takes everything down again. A phase starts on kMsgStartPhase, first posted by
 * OnCreate, and ends on kMsgEndPhase, whose lParam becomes g_AppPhase. nextIsFrontEnd_ tells both
 * messages which phase they mean, so an End function changes it before it posts the next start.
 * After a flight, ChooseScreenAfterFlight leaves in screen_ and parameter_ what StartFrontEnd then
 * passes to the user-interface module. What a Start function mounts, the matching End function
 * unmounts.
 */
#include "shell/mainwnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <utility>

#include "campaign/campaign.h"
#include "campaign/camptypes.h"
#include "campaign/custload.h"
#include "campaign/loadout.h"
#include "campaign/sideplan.h"
#include "campaign/waypgen.h"
#include "campaign/testmission.h"
#include "campaign/theatdesc.h"
#include "control/battlemgr.h"
#include "net/netconn.h"
#include "net/uinetman.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/primitives.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/random.h"
#include "render/terrpage.h"
#include "shell/belowterr.h"
#include "shell/campsys.h"
#include "shell/campflight.h"
#include "shell/flyseam.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/miscart.h"
#include "shell/mouseman.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "shell/switches.h"
#include "shell/woflags.h"
#include "theatre/airfield.h"
#include "theatre/campdata.h"
#include "theatre/catc.h"
#include "uidata/uidata.h"
#include "ui/panelsvc/panelsvc.h"
#include "world/formtype.h"
#include "world/lso.h"
#include "world/objman.h"
#include "world/wod.h"
#include "world/wonet.h"

MainWindow* g_MainWindow = nullptr;
// Starts non-zero, since 0 would stop the main loop before the first phase.
int g_AppPhase = 1;
HWND g_NetNoticeWindow = nullptr;
bool g_Direct3DInUse = false;

namespace {

// Looked up by GetProcAddress in StartFrontEnd, so it must match the module's exported name
// exactly.
constexpr const char* kUIEntry = "Panelhub_";
constexpr UINT kSoftwareRendererText = 293;
constexpr UINT kCaptionText = 8192;

void Step(const char* what) { debug("STATUS: %s\n", what); }

// The world's answers to the network connection, with the barriers'
// countdown on the fly window's progress lines.
class ProgramNetWorld final : public WorldNet {
public:
    // Only the countdown text carries its seconds; other texts pass -1. Without a fly window the
    // progress is dropped.
    void Progress(int stringId, int seconds) override {
        if (g_FlyWindow) g_FlyWindow->ShowProgressText(0, stringId, stringId == kCountdownText ? seconds : -1, true);
    }

private:
    static constexpr int kCountdownText = 39013;
};
// A static object without state of its own: Init lends its address to the network connection,
// which Term deletes while this still exists.
ProgramNetWorld g_netWorld;

// Allocates a singleton; a failed allocation ends the program.
template <class T, class... Args>
T* Make(Args&&... args) {
    // The nothrow form gives null when memory runs out, so QX_MemAssert deals with the failure
    // instead of an exception leaving Init half done.
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    QX_MemAssert(object != nullptr, 0, object);
    return object;
}

// Mounts a data file when it is found; a file that is there but cannot be
// mounted is fatal. Missing is fine unless required.
void MountIfFound(const char* name, bool required) {
    const char* path = FileSettings::Find(name, false);
    if (!path) {
        if (required) debugFatal("Could not add resource data file: %s\n", name);
        return;
    }
    if (ResAdd(path, true) < 0) debugFatal("Could not add resource data file: %s\n", name);
}

// Looks the name up again instead of remembering the mounted path, so it relies on Find giving the
// same path as when the file was mounted. A name that is not found is left alone.
void UnmountIfFound(const char* name) {
    if (const char* path = FileSettings::Find(name, false)) ResRemove(path);
}

// The data set's theatre description, until the descriptions come from the
// theatre list: a theatre load takes its files and front budget from it.
void* g_theatreDesc = nullptr;

// Leaves the data set without a description when the resource is absent, empty or rejected by
// Check. An accepted block stays loaded, because the description given to SetDataSet has to last
// until FreeDataSetTheatreDesc.
void LoadDataSetTheatreDesc() {
    MountIfFound(theatredesc::kArchive, false);
    const int32_t size = ResSize(theatredesc::kResourceId);
    void* block = size > 0 ? ResLoad(theatredesc::kResourceId) : nullptr;
    if (!block) return;
    if (const TheatreDesc* desc = theatredesc::Check(block, size_t(size), theatredesc::kResourceId)) {
        g_theatreDesc = block;
        theatredesc::SetDataSet(desc);
    } else {
        ResFree(block);
    }
}

// Withdraws the description before freeing its block, so that theatredesc is not left pointing at
// released memory. With no block loaded only the pointer is cleared.
void FreeDataSetTheatreDesc() {
    theatredesc::SetDataSet(nullptr);
    if (g_theatreDesc) ResFree(g_theatreDesc);
    g_theatreDesc = nullptr;
}

// Every theatre that is not marked unavailable and whose archive is found.
template <class F>
void ForEachTheatreArchive(F&& f) {
    // The list belongs to this function and is freed through its first element after the walk.
    // StartFrontEnd mounts and EndFrontEnd unmounts with this same walk, so both reach the same
    // archives as long as the theatre statuses and files do not change in between. It needs the
    // campaign that Init creates.
    TheaterSettings* first = TheaterSettings::LoadTheaterDescriptions(nullptr);
    for (TheaterSettings* t = first; t; t = t->Next()) {
        if (t->TheaterStatus() == 2) continue;
        const TheatreDesc* desc = Campaign::Instance()->TheatreDesc(t->TheaterId());
        const char* archive = desc ? desc->ArchiveName() : nullptr;
        if (!archive) continue;
        if (const char* path = FileSettings::Find(archive, false)) f(path);
    }
    TheaterSettings::FreeTheaterDescriptions(first);
}

// The returned block must stay loaded while g_FormationTypeList is in use, as the list is built
// from it. Term therefore clears the list first and frees the block after it.
FormationTable* PrepareFormationTypes() {
    auto* table = static_cast<FormationTable*>(ResLoad(FormationTable::kResourceId));
    if (!table) debugFatal("Could not load the formation types (resource %d)\n", FormationTable::kResourceId);
    // The count comes from the resource itself, so it is checked against the resource's size
    // before the loop below walks that many records.
    if (!table->FitsIn(static_cast<size_t>(ResSize(FormationTable::kResourceId))))
        debugFatal("ERROR: the formation types (resource %d) are malformed\n", FormationTable::kResourceId);
    for (int i = 0; i < table->count; ++i)
        if (table->Record(i)->inUse) table->Record(i)->Setup();
    // The list fields inside the loaded block are emptied before Build reads the table, whatever
    // values the resource held.
    table->listCapacity = 0;
    table->listCount = 0;
    table->list.setWord(0);
    g_FormationTypeList.Build(*table);
    return table;
}

// The four classification bytes as one little-endian word.
uint32_t FlagsWord(const WOFlags& flags) {
    // Bytes 1, 2, 3, 4 give 0x04030201. The casts widen each byte before its shift, so that a high
    // byte of 0x80 or more does not run into the sign bit of an int.
    return flags.Byte(0) | uint32_t(flags.Byte(1)) << 8 | uint32_t(flags.Byte(2)) << 16 | uint32_t(flags.Byte(3)) << 24;
}

// The heading is used as a format and must hold two %s, for the pilot's name and callsign in that
// order. A null pilot logs nothing.
void LogKillSummary(const char* heading, const PilotSettings* pilot) {
    if (!pilot) return;
    debug(heading, pilot->PilotName(), pilot->Callsign());
    struct Line {
        const char* format;
        int category;
    };
    static constexpr Line kLines[] = {{"   Aircraft       %.2d\n", WOFlags::kAircraft},
                                      {"   Vehicles       %.2d\n", WOFlags::kGroundForce},
                                      {"   Structures     %.2d\n", WOFlags::kPassive},
                                      {"   Naval Vessels  %.2d\n", WOFlags::kNaval}};
    // Each line asks the pilot for one category by packing it into a flags word. The counts print
    // with at least two digits, 3 as 03.
    for (const Line& line : kLines) {
        WOFlags flags;
        flags.Set(line.category, 255, 7);
        debug(line.format, pilot->KillSummary(FlagsWord(flags)));
    }
}

// Cooperative game: every player's kills and summary, then the result.
void RecordCooperativeResults() {
    NetGame* game = NetGame::Instance();
    if (!game) return;
    SquadronSettings* squadron = PlayerSquadronSettings();
    for (int slot = 0; slot < NetGame::kSlots; ++slot) {
        NetPlayer* player = game->GetNetPlayer(slot);
        // An empty slot, or a missing squadron, skips the player but not the mission result set
        // after the loop.
        if (!player || !squadron) continue;
        // The player's position in the mission leads to a pilot number, and that number to the
        // profile holding the kills.
        const int number = squadron->ReturnPilotInAircraft(UICommonData::Instance()->PlayerMissionIndex(),
                                                           player->Position());
        const PilotSettings* pilot = squadron->FindPilotProfile(number);
        if (!pilot) continue;
        int kills = 0;
        // Adds up the credits of kinds 1 to 4: credits of 2, 0, 1 and 0 make 3 kills.
        for (int kind = 1; kind <= 4; ++kind) kills += pilot->KillCredited(kind);
        player->SetKills(kills);
        LogKillSummary("MP Cooperative Kill Summary for %s (%s):\n", pilot);
    }
    game->SetMissionResult(UIDebriefingData::Instance()->PlayerMissionResult());
}

}  // namespace

// Compares the saved device name, ignoring case, with the software renderer's name from the string
// table; a different name counts as Direct3D. A null device name is replaced before the
// comparison, which cannot take a null pointer.
void UpdateDirect3DInUse() {
    char software[256] = "";
    SystemSettings::WindowsLoadString(kSoftwareRendererText, software, sizeof software);
    const char* device = SystemSettings::Direct3DDevice();
    g_Direct3DInUse = strncasecmp(device ? device : "", software, 255) != 0;
}

// Tests the largest size first and only ever lowers the value. With 800x600 as the largest size, a
// saved 5 becomes 4 under Direct3D and a saved 2 becomes 1 without it. With only 640x480, 4 and 5
// become 3, and 1 and 2 become 0. A value already within the limit is returned as it is.
int ClampFlightResolution(int saved, bool direct3d, bool has1024, bool has800, bool has640) {
    if (has1024) return saved;
    if (has800) {
        if (direct3d) return saved >= 5 ? 4 : saved;
        return saved >= 2 ? 1 : saved;
    }
    if (has640) {
        if (direct3d) return saved >= 4 ? 3 : saved;
        return saved >= 1 ? 0 : saved;
    }
    // With none of the three sizes on offer there is nothing to fall back to, so the saved value
    // stands.
    return saved;
}

namespace {

// The DirectDraw object exists only for the IsResAvail questions and is destroyed again at the
// end. g_Direct3DInUse has to be refreshed first, because it decides the colour depth that is
// asked about.
void ClampSavedFlightResolution() {
    UpdateDirect3DInUse();
    Buffer::specifiedDev[0] = '\0';
    Buffer::CreateDD(true);
    const int depth = g_Direct3DInUse ? 16 : 8;
    const int saved = SystemSettings::FlightScreenResolution();
    const int clamped = ClampFlightResolution(saved, g_Direct3DInUse, Buffer::IsResAvail(1024, 768, depth, false),
                                              Buffer::IsResAvail(800, 600, depth, false),
                                              Buffer::IsResAvail(640, 480, depth, false));
    // The settings are written only when the value changed, so an ordinary start leaves them
    // untouched.
    if (clamped != saved) {
        debug("STATUS: flight screen resolution %d is not offered; using %d\n", saved, clamped);
        SystemSettings::SetFlightScreenResolution(clamped);
        SystemSettings::Save();
    }
    Buffer::DestroyDD();
}

}  // namespace

// Builds in order of need: window, resource system, singletons, archives, the tables read from
// them, and last the campaign. It returns false only when the window cannot be created; a failed
// allocation or a missing required archive ends the program instead.
bool MainWindow::Init(HINSTANCE instance) {
    Buffer::WindowsGetSysColors();
    // The value 2 applies while the program is in front; WM_ACTIVATEAPP and Term put 1 back for
    // the other programs.
    Buffer::WindowsSetSystemPaletteUse(2);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = WinAppWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "VEXSIM");
    wc.hCursor = LoadCursorA(instance, "Arrow");
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);

    // Either variable hides the window just by being set, even to an empty value.
    const bool hidden = std::getenv("VEXPANELWND") || std::getenv("VEXFLYWINDOW");
    const DWORD style = WS_POPUP | (hidden ? 0 : WS_VISIBLE);
    // The last argument travels to WinAppWindowProc in the creation message, which arrives before
    // this call returns.
    HWND window = CreateWindowExA(0, kClassName, kWindowName, style, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                  GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, this);
    if (!window) {
        debug("ERROR: could not create the main window\n");
        return false;
    }
    Step(hidden ? "MainWindow: window created hidden" : "MainWindow: window created");

    // Has to come before the first mount or load below, and Term ends it only after the last
    // resource is freed.
    ResInit(GameClock::RealTime, false, 0x4000, 200000);
    Step("MainWindow: resource system");
    ClampSavedFlightResolution();
    Step("MainWindow: flight resolution");
    PrimitiveManager::Create();
    Step("MainWindow: primitive manager");

    InstallTheatreRecorders();
    // A singleton that already exists is kept, here and below, and Term deletes it all the same.
    if (!g_WOD) g_WOD = Make<WOD>();
    Step("MainWindow: world-object database");
    if (!g_Simulator) g_Simulator = Make<Simulator>();
    Step("MainWindow: simulator");
    // The battle managers get the simulator before they are created. Term takes it away again
    // before the simulator is deleted, while the managers still exist.
    BattleMgr::UseSimulator(g_Simulator);
    BattleMgr::Create(1);
    BattleMgr::Create(2);
    Step("MainWindow: battle managers");
    if (!g_MouseManager) g_MouseManager = Make<MouseManager>();
    Step("MainWindow: mouse manager");
    if (!g_ObjectManager) g_ObjectManager = Make<ObjectManager>();
    Step("MainWindow: object manager");
    if (!g_UINetManager) g_UINetManager = Make<UINetManager>();
    Step("MainWindow: network manager");
    // The connection and the network manager refer to each other: the manager goes in at
    // construction and is told of the connection afterwards. Term deletes the connection first.
    if (!g_NetConnection) g_NetConnection = Make<NetConnection>(g_UINetManager);
    g_NetConnection->SetWorld(&g_netWorld);
    g_UINetManager->SetNetConnection(g_NetConnection);
    Step("MainWindow: network connection");

    // Both archives are required, so a missing one stops the program here and not at some later
    // load.
    MountIfFound("forms.nob", true);
    MountIfFound("camptabl.nob", true);
    Step("MainWindow: archives");
    formations_ = PrepareFormationTypes();
    Step("MainWindow: formation types");
    if (!g_TerrainPageManager) g_TerrainPageManager = Make<TerrainPageManager>();
    Step("MainWindow: terrain page manager");
    // The campaign's airfields stand on the terrain; its pilots' unseen
    // landings are graded by the landing officer's table.
    Airfield::SetTerrain(&TerrainHeight);
    theatre::CATC::SetGradeTable(&LSO::GradeTable);
    // The sources and handlers are set before Campaign::Create, so that the campaign finds them
    // from its first call on. The type count is taken here because the world-object database was
    // made above.
    campaigntables::SetSource(campaigntables::ResourceSource(WOD::TypeCount()));
    CustomLoadout::SetTableSource(CustomLoadout::ResourceSystem());
    campaignprogress::SetHandler(UIProgressUpdate);
    SideTypes::SetDatabase(&SideTypes::PropertyDatabase());
    // The groups read their types' values, hit points and flight decks from
    // the property database too.
    CampaignData::SetTypeSource(&camptypes::FromProperties);
    RouteTypes::SetDatabase(&RouteTypes::PropertyDatabase());
    WaypointTableSource::Set(WaypointTableSource::ResourceSystem());
    LoadoutTypes::SetDatabase(&LoadoutTypes::PropertyDatabase());
    Campaign::Create();
    LoadDataSetTheatreDesc();
    Step("MainWindow: campaign");

    // Drawn only when the switch gives none: the random source's sequence
    // stays as it was.
    const long chosen = switches::Number("VEXCAMPAIGNSEED", -1);
    // A switch value of 0 or more is used as given; otherwise the low 16 bits of a random draw
    // make a seed from 0 to 65535.
    const int seed = chosen >= 0 ? static_cast<int>(chosen) : platform::Random() & 0xFFFF;
    // The campaign takes 16 bits, so a switch value of 65537 seeds it as 1.
    Campaign::Instance()->SetRandomSeed(static_cast<uint16_t>(seed));
    debug("STATUS: MainWindow: campaign seed %d\n", seed);

    // Only the stacking order changes, since the flags make Windows ignore the zero position and
    // size.
    SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(Window());
    return true;
}

// Takes things down with users before what they use: the campaign before its sources and theatre
// description, the connection before the network manager, and all loaded resources before ResTerm.
// Each global is set to null after its delete, so a later check sees that the object is gone.
void MainWindow::Term() {
    Campaign::Destroy();
    CampaignData::SetTypeSource(nullptr);
    FreeDataSetTheatreDesc();
    Airfield::SetTerrain(nullptr);
    theatre::CATC::SetGradeTable(nullptr);
    campaignprogress::SetHandler(nullptr);
    campaigntables::SetSource({});
    CustomLoadout::ReleaseSlotTable();
    CustomLoadout::SetTableSource(nullptr);
    Step("MainWindow: campaign destroyed");
    delete g_NetConnection;
    g_NetConnection = nullptr;
    Step("MainWindow: network connection deleted");
    delete g_UINetManager;
    g_UINetManager = nullptr;
    Step("MainWindow: network manager deleted");
    // The battle managers live on until further below and must not keep a pointer to the deleted
    // simulator.
    BattleMgr::UseSimulator(nullptr);
    delete g_Simulator;
    g_Simulator = nullptr;
    Step("MainWindow: simulator deleted");
    delete g_MouseManager;
    g_MouseManager = nullptr;
    Step("MainWindow: mouse manager deleted");
    PrimitiveManager::Destroy();
    Step("MainWindow: primitive manager destroyed");
    delete g_ObjectManager;
    g_ObjectManager = nullptr;
    Step("MainWindow: object manager deleted");
    // The mission's theatre goes after the world built from it, not with the
    // static objects, whose order of destruction is the linker's.
    FreeTestMission();
    BattleMgr::Destroy(1);
    BattleMgr::Destroy(2);
    Step("MainWindow: battle managers destroyed");
    delete g_WOD;
    g_WOD = nullptr;
    Step("MainWindow: world-object database deleted");
    // The list was built from the block in formations_, so it is emptied before that block is
    // released.
    g_FormationTypeList.Clear();
    ResFree(formations_);
    formations_ = nullptr;
    Step("MainWindow: formation types released");
    delete g_TerrainPageManager;
    g_TerrainPageManager = nullptr;
    Step("MainWindow: terrain page manager deleted");
    // Nothing may be loaded or freed through the resource system after this point.
    ResTerm();
    Step("MainWindow: resource system ended");
    // The window goes before its class, because Windows refuses to unregister a class that still
    // has a window.
    DestroyWindow(Window());
    SetWindow(nullptr);
    UnregisterClassA(kClassName, Instance());
    Buffer::WindowsSetSysColors();
    Buffer::WindowsSetSystemPaletteUse(1);
    Step("MainWindow: window destroyed");
}

LRESULT MainWindow::OnCreate(LPARAM) {
    // Posted and not sent, so the first phase waits for the message loop, by which time Init has
    // built the singletons. The handle comes from the current message because CreateWindowExA has
    // not returned it yet.
    PostMessageA(CurrentMessage().window, kMsgStartPhase, 0, 0);
    return 0;
}

// Only kMsgNetNoticeWindow sets the result and returns true. The phase messages return false even
// though they have been acted on.
bool MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_SHOWWINDOW:
        // Windows sends these two codes when an owner window is minimized or restored. The
        // ShowWindow calls cause the message again with an lParam of 0, which matches neither
        // test, so they do not repeat themselves.
        if (lParam == SW_PARENTCLOSING) ShowWindow(Window(), SW_HIDE);
        else if (lParam == SW_PARENTOPENING) ShowWindow(Window(), SW_SHOWNORMAL);
        return false;
    case WM_ACTIVATEAPP:
        if (wParam) {
            Buffer::WindowsSetSystemPaletteUse(2);
            // Sets the palette the surface already has, to bring its colours back after another
            // program may have changed the display's. There may be no primary surface yet, or one
            // without a palette.
            if (Buffer::lastPrimary && Buffer::lastPrimary->GetPalette())
                Buffer::lastPrimary->SetPalette(Buffer::lastPrimary->GetPalette());
        } else {
            Buffer::WindowsSetSystemPaletteUse(1);
            Buffer::WindowsSetSysColors();
        }
        return false;
    case kMsgNetNoticeWindow:
        // The handle is stored even when there is no network manager to receive it.
        g_NetNoticeWindow = reinterpret_cast<HWND>(lParam);
        if (g_UINetManager) g_UINetManager->SetNoticeWindow(g_NetNoticeWindow);
        *result = 1;
        return true;
    case kMsgStartPhase:
        if (nextIsFrontEnd_) StartFrontEnd();
        else StartFlight();
        return false;
    case kMsgEndPhase:
        // Stored before the End function runs, because both End functions read it to decide what
        // follows. At this point nextIsFrontEnd_ still names the phase that is ending.
        g_AppPhase = static_cast<int>(lParam);
        if (nextIsFrontEnd_) EndFrontEnd();
        else EndFlight();
        return false;
    }
    return false;
}

// A variable that is set but empty counts as not set.
const char* MainWindow::FrontEndModule() {
    const char* named = std::getenv("VEXUIMODULE");
    return named && *named ? named : s_uiModule;
}

void MainWindow::StartFrontEnd() {
    debug("STATUS: Front end: start at screen %d (%d)\n", screen_, parameter_);
    SetUpInput(false);
    UpdateDirect3DInUse();
    MountIfFound("uisound.nob", false);
    // An archive that will not mount is only logged here, unlike in MountIfFound, so one bad
    // theatre file does not keep the front end from starting.
    ForEachTheatreArchive([](const char* path) {
        if (ResAdd(path, true) < 0) debug("ERROR: Could not add resource data file: %s\n", path);
    });
    MiscellaneousResAddUIArt(Window());

    const char* module = FrontEndModule();
    uiModule_ = LoadLibraryExA(module, nullptr, 0);
    // The entry is null both when the module did not load and when it lacks the export, so the
    // single test below covers both; uiModule_ then tells which message to show.
    uiEntry_ = uiModule_ ? reinterpret_cast<PanelhubEntry>(GetProcAddress(uiModule_, kUIEntry)) : nullptr;
    if (!uiEntry_) {
        // Without the module nobody could leave the blank window: say so
        // and quit.
        char what[300];
        if (uiModule_)
            std::snprintf(what, sizeof what, "entry %s of %s", kUIEntry, module);
        else
            std::snprintf(what, sizeof what, "module %s", module);
        debug("ERROR: Could not start the front end: %s is missing\n", what);
        char text[sizeof what + 64];
        std::snprintf(text, sizeof text, "Could not start the front end: %s is missing.", what);
        MessageBeep(MB_ICONERROR);
        MessageBoxA(Window(), text, SystemSettings::WindowsDisplayString(kCaptionText), MB_ICONERROR | MB_OK);
        // No kMsgEndPhase arrives on this path, so the phase code is set by hand. EndFrontEnd then
        // takes its default branch, quits with the given code and still undoes the input and the
        // mounts made above.
        g_AppPhase = kPhaseQuit;
        EndFrontEnd(kExitFrontEndMissing);
        return;
    }
    uiEntry_(Instance(), Window(), screen_, parameter_);
}

void MainWindow::EndFrontEnd(int quitCode) {
    debug("STATUS: Front end: end with code %d\n", g_AppPhase);
    TearDownInput();
    // The entry points into the module, so it is cleared along with the module's handle.
    if (uiModule_) FreeLibrary(uiModule_);
    uiModule_ = nullptr;
    uiEntry_ = nullptr;
    switch (g_AppPhase) {
    case kPhaseFly:
        nextIsFrontEnd_ = false;
        PostMessageA(Window(), kMsgStartPhase, 0, 0);
        break;
    case kPhaseRestartUI:
        nextIsFrontEnd_ = true;
        screen_ = 1;
        parameter_ = 0;
        PostMessageA(Window(), kMsgStartPhase, 0, 0);
        break;
    // Takes kPhaseQuit and any unknown code. From OnMessage the quit code is 0, the parameter's
    // default.
    default:
        PostQuitMessage(quitCode);
        break;
    }
    // This runs before the start message posted above is handled, so the next phase mounts its own
    // archives only after these are gone.
    UnmountIfFound("uisound.nob");
    ForEachTheatreArchive([](const char* path) { ResRemove(path); });
    MiscellaneousResRemoveUIArt();
}

void MainWindow::StartFlight() {
    Step("Flight: start");
    if (campflight::MissionUnreadable()) {
        // An empty world is no flight: say so (the line's ERROR is logged
        // above) and quit with a code of its own.
        const char* text = "The mission cannot be read: the flight does not start. The log names the line.";
        debug("ERROR: Flight: %s\n", text);
        MessageBeep(MB_ICONERROR);
        MessageBoxA(Window(), text, SystemSettings::WindowsDisplayString(kCaptionText), MB_ICONERROR | MB_OK);
        // Nothing has been mounted and no fly window exists yet, so this path quits without going
        // through EndFlight.
        g_AppPhase = kPhaseQuit;
        PostQuitMessage(kExitMissionUnreadable);
        return;
    }
    g_FlyWindow = new (std::nothrow) FlyWindow;
    QX_MemAssert(g_FlyWindow != nullptr, 0, g_FlyWindow);
    if (!g_FlyWindow) return;
    // EndFlight builds the file list again on the way back to the front end.
    AirWingSettings::DestroyFileList(PlayerAirWingSettings()->CurrentFileName());
    // Both sound archives are optional: without them the flight still starts.
    MountIfFound("flysound.nob", false);
    MountIfFound("voices.nob", false);
    MiscellaneousResAddFlyArt(Window());
    // A fly window that could not be made ends the flight at once.
    if (!g_FlyWindow->Init(Instance())) PostMessageA(Window(), kMsgEndPhase, 0, kPhaseFly);
}

void MainWindow::EndFlight() {
    debug("STATUS: Flight: end with code %d\n", g_AppPhase);
    // There is no fly window if its allocation failed. Otherwise Term has to run before the
    // delete.
    if (g_FlyWindow) {
        g_FlyWindow->Term();
        delete g_FlyWindow;
        g_FlyWindow = nullptr;
    }
    // From a flight, kPhaseFly means back to the front end; any other code quits the program with
    // 0.
    if (g_AppPhase != kPhaseFly) {
        PostQuitMessage(0);
    } else {
        // Logged before the next call, which may end the campaign sequence and drop the mission's
        // settings.
        UILogMissionData("after the flight");
        ChooseScreenAfterFlight();
        debug("STATUS: Flight: next front end at screen %d (%d)\n", screen_, parameter_);
        const int files = AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", false);
        debug("STATUS: Flight: air-wing file list (%d files)\n", files);
        nextIsFrontEnd_ = true;
        PostMessageA(Window(), kMsgStartPhase, 0, 0);
    }
    // Runs whether the program quits or returns to the front end, and before a posted start
    // message is handled.
    UnmountIfFound("flysound.nob");
    UnmountIfFound("voices.nob");
    MiscellaneousResRemoveFlyArt();
}

// Picks the screen by game type and, except for a campaign pilot of status 2, ends the campaign
// sequence. A type without a case keeps the previous screen and parameter but still ends the
// sequence.
void MainWindow::ChooseScreenAfterFlight() {
    const int type = Campaign::Instance()->GenerationType();
    bool endsSequence = true;
    switch (type) {
    case Campaign::kCampaign1:
    case Campaign::kCampaign2: {
        PilotSettings* pilot = PlayerPilotSettings();
        // The one case that leaves the sequence open. Screen 16 with parameter 17 follows if the
        // squadron scored its assignments; otherwise, or without a squadron, it is screen 17 with
        // 0.
        if (pilot && pilot->Status() == 2) {
            const SquadronSettings* squadron = PlayerSquadronSettings();
            const bool scored = squadron && squadron->ScorePilotAssignments();
            screen_ = scored ? 16 : 17;
            parameter_ = scored ? 17 : 0;
            pilot->SetMissionPoints(UIDebriefingData::Instance()->MissionEffectiveness());
            endsSequence = false;
        } else {
            screen_ = 16;
            parameter_ = 1;
            // Without a pilot, or with any other status, play goes on with an air wing under a
            // newly created number.
            AirWingSettings::SetInstance(new AirWingSettings(AirWingSettings::CreateNewAirWingNumber(), nullptr));
        }
        break;
    }
    case Campaign::kInstantAction:
        screen_ = 1;
        parameter_ = 0;
        LogKillSummary("Instant Action Kill Summary for %s (%s):\n", PlayerPilotSettings());
        break;
    case Campaign::kHeadToHead:
    case Campaign::kCaptureTheFlag:
        screen_ = 4;
        parameter_ = 1;
        break;
    case Campaign::kCooperative:
        screen_ = 4;
        parameter_ = 1;
        RecordCooperativeResults();
        break;
    case Campaign::kConfigurable: {
        const ConfigurableMissionSettings* mission = ConfigurableMissionSettings::Instance();
        // Missing settings take the same branch as a type other than 1.
        if (mission && mission->Type() == 1) {
            screen_ = 3;
            parameter_ = 0;
        } else {
            screen_ = 5;
            parameter_ = 0;
            LogKillSummary("Proficiency Flight Kill Summary for %s (%s):\n", PlayerPilotSettings());
        }
        // The settings last for one flight. Their type has been read above, and the mission
        // pointer must not be used after this.
        ConfigurableMissionSettings::DestroyInstance();
        break;
    }
    default:
        break;
    }
    if (endsSequence) CampaignSystemEndSequence(true);
}
