/*
 * Runs a flight from its start-up through its frames to its wind-down. PreStartInitialise builds
 * views, radio and world and moves game time to the player's start; Frame then does one full step
 * each call, and EndSimulation settles the remaining flights and takes things down. All of it acts
 * through the Links interface, which GlobalLinks at the end connects to the process-wide managers.
 * The shared state is GameClock's game time and frame count, plus state_, where a failed
 * synchronisation or an ejection is recorded for the caller to see. The exported functions pass
 * key commands on to g_Simulator.
 */
#include "shell/simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "control/battlemgr.h"
#include "control/playerctl.h"
#include "input/player.h"
#include "net/netconn.h"
#include "outside/graphics/buffer.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "render/modelvw.h"
#include "render/rendman.h"
#include "render/viewman.h"
#include "shell/campflight.h"
#include "shell/flyseam.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/mouseman.h"
#include "shell/resqueue.h"
#include "shell/switches.h"
#include "world/creation.h"
#include "world/eventlog.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/wod.h"

Simulator* g_Simulator = nullptr;

namespace {

// The position of a name is the index that Section() takes, so a new name in the middle shifts
// those after it. Too few names would still compile and leave null entries for the constructor to
// pass on.
constexpr const char* kSectionNames[Simulator::kSections] = {
    "Sim Total", "Sim Net In", "Sim Net Out", "ObjMan Activate", "ObjMan Calc", "ObjMan All Act",
    "Rend Calc", "Rend Render",  "Rend Update", "Rend Out",        "WOD Del",     "ResQueue",
    "Sim External", "BattleMgr", "ViewMgr",   "PrimBlit",        "UpdateWorld"};

constexpr int kFrameRateText = 14000;
constexpr int kTimeFactorText = 14005;
constexpr int kPolygonText = 14008;
constexpr int kPlayerKilledText = 14009;
constexpr int kPlayerRespawnedText = 14010;
constexpr int kSyncFailedProgressText = 39016;
// The -1 of NextFlightStartTime after its conversion to unsigned. It is larger than any real start
// time, so it must be tested by value.
constexpr uint32_t kNoFlight = 0xFFFFFFFFu;

uint32_t FramePeriodFromEnvironment() {
    // The fraction is cut: 60 frames a second give 16 ms. A limit above 1000 comes out as 0, which
    // means no limit.
    const long n = switches::Number("VEXFPSLIMIT");
    return n > 0 ? static_cast<uint32_t>(1000.0 / n) : 0;
}

// Read once per process.
bool NoFlight() {
    // Only the presence of the variable counts, so an empty value sets it too.
    static const bool set = std::getenv("VEXNOFLY") != nullptr;
    return set;
}

using WallClock = std::chrono::steady_clock;

// VEXFRAMESTATS (any value but empty or "0"): the end of a flight logs the
// simulation's share of its frames. The figures are measured, so a run that
// logs them no longer repeats its log exactly.
bool LogsFrameStatistics() { return switches::Flag("VEXFRAMESTATS"); }

// VEXSHOTFRAMES=150,900,3000: a screenshot at each listed frame of the
// flight (counted frames, so a run on the manual clock takes the same ones).
// Read once per process; entries that are not positive numbers are skipped.
bool ShotAtFrame(uint32_t frame) {
    static const std::vector<uint32_t> frames = [] {
        std::vector<uint32_t> list;
        const char* value = std::getenv("VEXSHOTFRAMES");
        // In "150,900" the first round reads 150 and stops at the comma. The second finds no
        // number there and steps over one character, the third reads 900. Any separator therefore
        // works.
        for (const char* p = value; p && *p;) {
            char* end = nullptr;
            const long n = std::strtol(p, &end, 10);
            if (end == p) {
                ++p;
                continue;
            }
            // A negative entry is read as a whole number and dropped here, before the conversion
            // could turn it into a huge frame number.
            if (n > 0) list.push_back(static_cast<uint32_t>(n));
            p = end;
        }
        return list;
    }();
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// Cuts the fraction, so a factor of 1.5 counts as 1 for the status line and for the steps of
// ChangeTimeFactor.
int WholeTimeFactor() { return static_cast<int>(GameClock::TimeFactor()); }

void LoadText(int id, char (&text)[Simulator::kTextLength]) {
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), text, Simulator::kTextLength);
}

// "<text>: <value>" into the status line, cut to what it holds.
template <class T>
void StatusItem(char (&line)[Simulator::kTextLength], int textId, const char* format, T value) {
    // The format must take a string and then a value of type T, as the compiler cannot check it
    // here. Long text is cut with its NUL kept; a formatting error leaves the line empty rather
    // than half written.
    char text[Simulator::kTextLength];
    LoadText(textId, text);
    if (std::snprintf(line, sizeof line, format, text, value) < 0) line[0] = '\0';
}

}  // namespace

Simulator::Simulator(Links& links, ChatLinks& chat)
    : links_(links), chatLinks_(chat), framePeriod_(FramePeriodFromEnvironment()) {
    for (int i = 0; i < kSections; ++i) sections_[i] = TimingSectionNew(kSectionNames[i]);
}

// The order matters: messages come in before the world moves, the views follow the moved world,
// and drawing follows the views. The frame count stays the same until Advance near the end, so
// every test of it within one frame agrees.
void Simulator::Frame() {
    const auto start = WallClock::now();
    // Taken before anything is drawn, so FrameStatus saves and presents this buffer even if
    // rendering changes the static pointer.
    Buffer* lastPrimary = Buffer::lastPrimary;
    const bool network = links_.NetworkGame();
    const bool firstNetworkFrame = network && GameClock::FrameCount() == 0;
    if (firstNetworkFrame) {
        // Runs in the first frame only. On failure the frame is left before any world update, and
        // state_ tells the caller why.
        if (!links_.SyncPlayers()) {
            debug("ERROR: Network syncronization failed.  Exit to UI.\n");
            state_ = kNetworkFailed;
            return;
        }
        // The wait for the other players is no frame time.
        GameClock::UpdateReal();
    }
    if (!network) {
        // One long frame moves the world by a tenth of the allowed maximum.
        const uint32_t whole = static_cast<uint32_t>(WholeTimeFactor());
        const uint32_t ticks = GameClock::GameDelta();
        // At factor 4 the limit is 4000 ticks. A delta of 5000 is taken back from game time and
        // replaced by 400, so a long stall does not throw the world forward. A network game skips
        // this and keeps its time as it is.
        if (ticks > whole * 1000) {
            debug("WARNING: -SIM- Frame delta ticks was %ld\n", static_cast<long>(ticks));
            GameClock::SetGameTime(GameClock::GameTime() - ticks + whole * 100);
        }
    }
    links_.ProcessIncoming(100);
    links_.StartDueFlights();
    links_.UpdateActivity();
    links_.UpdateAll();
    links_.ProcessBattle(1);
    links_.ProcessBattle(2);
    links_.UpdateViews();
    auto simulated = WallClock::now() - start;
    if (renderingEnabled_) {
        // Asked before the frame is drawn: a headless world draws only the
        // frames that are kept.
        if (ShotAtFrame(GameClock::FrameCount())) screenshotRequested_ = true;
        RenderWorld();
        links_.DrawCursor();
    }
    // Timing resumes here to leave drawing out of the statistics, and again after FrameStatus to
    // leave the present out.
    auto resumed = WallClock::now();
    links_.ProcessOutgoing();
    simulated += WallClock::now() - resumed;
    if (renderingEnabled_) FrameStatus(lastPrimary);
    resumed = WallClock::now();
    links_.EndFrame();
    links_.DeleteQueued();
    links_.ProcessQueue(31);
    simulated += WallClock::now() - resumed;
    // Added before the wait below, so a frame limit does not count as simulation time.
    statistics_.Add(std::chrono::duration<double, std::milli>(simulated).count());
    if (framePeriod_ != 0) WaitForFramePeriod();
    // The timers start only after the first network frame has run through, not right after the
    // synchronisation.
    if (firstNetworkFrame) links_.StartNetworkTimers();
    // Must stay behind all uses of the frame count: the screenshot list, the scripted view keys
    // and the first-frame test read the number of the frame in progress.
    GameClock::Advance();
    if (NoFlight()) state_ = kEndedAtOnce;
}

// The wait serves the default load queue with the time left, and sleeps
// when the queue has nothing to do, so no core spins.
void Simulator::WaitForFramePeriod() {
    const uint32_t target = GameClock::RealNow() + framePeriod_;
    // The signed difference stays right when the millisecond counter wraps: with target 5 and now
    // 0xFFFFFFFB it is 10, so the wait goes on. A plain comparison would end it at once.
    for (uint32_t now = GameClock::FoldReal(); static_cast<int32_t>(target - now) > 0; now = GameClock::FoldReal()) {
        const int left = static_cast<int>(target - now);
        const int queued = links_.QueueSize();
        if (queued > 0) {
            links_.ProcessQueue(left);
            // A shorter queue means progress, so the loop goes on without sleeping and gives the
            // queue whatever time is left.
            if (links_.QueueSize() < queued) continue;
            Sleep(1);  // requests that make no progress must not spin either
        } else {
            Sleep(static_cast<DWORD>(left));
        }
    }
}

void Simulator::RenderWorld() {
    GameClock::FoldReal();
    links_.RenderCalc();
    links_.RenderRender();
    links_.RenderUpdate();
    GameClock::FoldReal();
}

// Each item replaces the whole line, so of several the last one shows: the polygon count wins over
// the time factor, and that over the frame rate. When none applies the line keeps its text, which
// is how the killed and respawned messages stay visible.
void Simulator::FrameStatus(Buffer* buffer) {
    if (showFrameRate_) {
        const float seconds = GameClock::RealDeltaSeconds();
        // A frame without measured time shows 0 instead of dividing by zero.
        StatusItem(statusLine_, kFrameRateText, "%s: %f", seconds > 0.0f ? 1.0 / seconds : 0.0);
    }
    const float factor = GameClock::TimeFactor();
    if (factor < 0.99f || factor > 1.01f) StatusItem(statusLine_, kTimeFactorText, "%s: %d", WholeTimeFactor());
    if (showPolygonCount_) StatusItem(statusLine_, kPolygonText, "%s: %d", links_.PolygonCount());
    // Saved before the present. The request is cleared whether or not the file could be written,
    // so a failing disk is not tried again every frame.
    if (screenshotRequested_) {
        SaveScreenshot(buffer);
        screenshotRequested_ = false;
    }
    if (buffer) buffer->Blit();
}

namespace {

// A frame of one colour shows nothing of the world.
bool OneColour(Buffer* buffer) {
    // A successful access must be ended with Finish, so the loops below leave through their
    // conditions and not by a return. Without pixels there is nothing to end, and the frame does
    // not count as one colour.
    const auto* pixels = static_cast<const uint8_t*>(buffer->GetMemoryPtr(true, false));
    if (!pixels) return false;
    // Only the visible part of a row is compared, since the pitch may include padding whose bytes
    // mean nothing.
    const int bytes = std::max(buffer->Bits() / 8, 1), row = buffer->Width() * bytes;
    bool same = true;
    for (int y = 0; y < buffer->Height() && same; ++y) {
        const uint8_t* r = pixels + size_t(y) * size_t(buffer->Pitch());
        // Each byte is held against the same byte of the first pixel: at 24 bits, byte 7 of a row
        // is compared with byte 1.
        for (int x = 0; x < row && same; ++x) same = r[x] == pixels[x % bytes];
    }
    buffer->Finish();
    return same;
}

}  // namespace

// The first free name from the next number on. A stored screenshot is never
// overwritten: when every name is taken the request is skipped.
void Simulator::SaveScreenshot(Buffer* buffer) {
    char name[32];
    for (int n = nextScreenshot_; n <= kLastScreenshot; ++n) {
        std::snprintf(name, sizeof name, "vex%05d.bmp", n);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(name, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            continue;
        }
        // The number moves on before the save, so a failed save uses it up and the next request
        // tries a later name.
        nextScreenshot_ = n + 1;
        if (buffer && buffer->SaveToFile(name)) {
            std::error_code failed;
            // With an error code this reports failure instead of throwing; the log then shows the
            // bare name.
            const std::filesystem::path path = std::filesystem::absolute(name, failed);
            debug("STATUS: Screenshot: %s%s\n", failed ? name : path.c_str(), OneColour(buffer) ? " (one colour)" : "");
        }
        return;
    }
    // One past the last number, so later requests skip the search and only log the warning.
    nextScreenshot_ = kLastScreenshot + 1;
    debug("WARNING: -SIM- every screenshot name up to vex%05d.bmp is taken; screenshot skipped\n", kLastScreenshot);
}

// True means the start-up may go on. That includes a single-player game and a flight whose state
// is already something other than running; in both cases SyncPlayers is not called at all.
bool Simulator::SynchronisedForNetwork() {
    if (!links_.NetworkGame() || state_ != kRunning || links_.SyncPlayers()) return true;
    links_.ShowProgressText(0, kSyncFailedProgressText);
    state_ = kNetworkFailed;
    return false;
}

// Steps from one flight start to the next, so each flight starts at its own time. From 0 to a
// target of 60000 with a flight at 25000, the clock stops at 25000, starts it, and then goes to
// 60000 if no other waits. If the time is already at or past the target, nothing is called.
void Simulator::StartFlightsUntil(uint32_t target) {
    while (GameClock::GameTime() < target) {
        const uint32_t next = static_cast<uint32_t>(links_.NextFlightStartTime());
        // No flight waiting (-1) or one after the target: go to the target.
        // A waiting flight whose start has passed must not hold time back.
        uint32_t to = next == kNoFlight || next > target ? target : next;
        // Guarantees that every pass moves time forward. Without it, a flight that stays waiting
        // after its start time would be returned again and the loop would never end.
        if (to <= GameClock::GameTime()) to = target;
        GameClock::SetGameTime(to);
        // The groups are brought to the new time before the flights due at it start.
        links_.SynchronizeGroups();
        links_.StartDueFlights();
    }
}

void Simulator::PreStartInitialise() {
    statusLine_[0] = '\0';
    statistics_ = FrameStatistics{};
    // A flight starts with the chat line closed.
    chatState_ = kChatClosed;
    chatCount_ = 0;
    chatList_ = nullptr;
    links_.StartRendering();
    renderingEnabled_ = true;
    links_.CreateViews();
    links_.CreateModelViewer();
    // A failure leaves early with state_ at kNetworkFailed. Views and model viewer exist by then,
    // but the simulation has not started and there is no radio.
    if (!SynchronisedForNetwork()) return;
    links_.StartSimulation();
    uint32_t playerStart = 0;
    // Without a player flight the clock stays where it is and no flight is started ahead.
    if (links_.PlayerStartTime(&playerStart)) StartFlightsUntil(playerStart);
    // The fast-forward is no frame time, and the next frame is a first one.
    GameClock::UpdateReal();
    GameClock::Advance();
    // Frame takes a count of 0 as the sign to synchronise a network game and start its timers, so
    // the count has to be 0 when the first frame begins.
    GameClock::ResetFrameCount();
    // Zero means not yet worked out; a value left from the previous flight would otherwise be used
    // for this one.
    missionCycleEnd_ = 0;
    links_.BuildCallsigns();
    links_.CreateRadio();
    int callsigns = 0;
    links_.PlayerFlightCallsigns(&callsigns);
    if (!SynchronisedForNetwork()) return;
    if (NoFlight()) state_ = kEndedAtOnce;
}

// The order keeps the data alive for its users: the load queue is emptied first, the flights are
// settled while the game clock still runs on, and the clock is reset only after the radio is gone.
void Simulator::EndSimulation() {
    if (LogsFrameStatistics())
        debug("STATUS: Simulator: %u frames, simulation %.3f ms a frame on average, %.3f ms at most (frame %u)\n",
              statistics_.frames, statistics_.MeanMs(), statistics_.maxMs, statistics_.maxFrame);
    debug("Cleaning up main resource queue (size %d)\n", links_.QueueSize());
    while (links_.QueueSize() > 0) links_.ProcessQueue(1000);
    // Worked out before the groups are ended, so it sees the flight lists as the flight left them.
    const uint32_t end = MissionCycleEnd();
    // Noted before StartFlightsUntil moves the clock on, so this and the flight hours cover only
    // the time that was played.
    simulationEndTime_ = GameClock::GameTime();
    links_.RecordPlayerFlightHours(GameClock::GameTime() / 1000);
    links_.EndSimulationGroups();
    // Every flight due before the end of the mission cycle starts and settles.
    StartFlightsUntil(end);
    links_.SynchronizeGroups();
    links_.FreeCallsigns();
    links_.DestroyViews();
    // The chat line's lists are the radio's: a line still open at the end
    // closes with it, so no key after the flight reaches them.
    if (g_ChatLineOpen) CloseChatLine();
    links_.DestroyRadio();
    GameClock::ResetGame();
    statusLine_[0] = '\0';
}

// Works the end out once for each flight and keeps it. With a cycle of 3600 seconds it starts at
// 3600000; a flight ending at 3700000 raises it to that, and one ending at 3650000 after it
// changes nothing. The result is never earlier than the current game time, even when play went on
// past the cycle.
uint32_t Simulator::MissionCycleEnd() {
    if (missionCycleEnd_ == 0) {
        missionCycleEnd_ = links_.CycleSeconds() * 1000;
        // A flight planned past the cycle's end still has to be settled.
        for (const Links::FlightEnd& flight : links_.FlightEnds()) {
            if (flight.endMs <= missionCycleEnd_) continue;
            debug("ERROR: Flight of type %d flying past end of mission cycle\n", flight.missionType);
            missionCycleEnd_ = flight.endMs;
        }
    }
    return std::max(missionCycleEnd_, GameClock::GameTime());
}

int Simulator::ChangeTimeFactor(int step) {
    // The factor is left alone, and the caller still gets the current one.
    if (links_.NetworkGame()) return WholeTimeFactor();
    int factor = WholeTimeFactor();
    if (step == -1) {
        if (factor != 1) {
            // Whole division takes 8 to 4, 2 and 1; the lower bound keeps an odd or fractional
            // start from reaching 0.
            factor = std::max(1, factor / 2);
            debug("Decrementing time factor to %d\n", factor);
            GameClock::SetTimeFactor(static_cast<float>(factor));
        }
    } else if (step == 1) {
        // Goes 1, 2, 4, 8 and then stays at 8, because 16 is over the bound.
        factor = 2 * factor < 10 ? 2 * factor : 8;
        GameClock::SetTimeFactor(static_cast<float>(factor));
    } else {
        factor = 1;
        GameClock::SetTimeFactor(1.0f);
        debug("Normal Time Flow: time factor %d\n", factor);
    }
    // FrameStatus writes no time factor when it is about 1, so the old text would stay on screen
    // after a reset.
    statusLine_[0] = '\0';
    return factor;
}

void Simulator::SetStatus(int textId) { LoadText(textId, statusLine_); }

void Simulator::PlayerKilled() { SetStatus(kPlayerKilledText); }

// Undoes what may have been switched off or moved while the player was dead: drawing is turned on
// again, the view is snapped back, and the cockpit toggle is cleared if it was set.
void Simulator::PlayerRespawned() {
    renderingEnabled_ = true;
    links_.ClearScreen();
    links_.SnapView(1);
    links_.SnapView(0);
    if (links_.ViewToggle()) links_.CockpitViewToggle(0);
    // Activates these groups one by one, where Eject and ActivateInput use ActivateAll.
    for (int group = 2; group <= 7; ++group) links_.Activate(group);
    SetStatus(kPlayerRespawnedText);
}

// The counterpart of PreStartInitialise for the model viewer, which EndSimulation leaves in place.
void Simulator::ClearFlight() {
    links_.ClearBattle(1);
    links_.ClearBattle(2);
    links_.DeleteModelViewer();
}

void Simulator::ActivateInput() { links_.ActivateAll(); }

void Simulator::Eject() {
    // Both tests come before any change, so a refused ejection leaves state, input and view
    // untouched.
    if (!links_.HasPlayerAircraft() || links_.NetworkGame()) return;
    // RunsFrames accepts this state, so the world keeps running while the player watches the
    // ejection.
    state_ = kPlayerEjected;
    links_.ActivateAll();
    links_.PlayEjectSound();
    links_.CreateEjectionSeat();
    links_.EjectionView(0);
}

void Simulator::ToggleFrameRate() {
    showFrameRate_ = !showFrameRate_;
    // With the display switched off, nothing would replace the last figure, so it is removed here.
    statusLine_[0] = '\0';
}

void Simulator::TogglePolygonCount() {
    showPolygonCount_ = !showPolygonCount_;
    statusLine_[0] = '\0';
}

// ---- exports ------------------------------------------------------------------

extern "C" {

// Without a simulator the answer is 1, the normal factor.
int SetAccelTime(int step) { return g_Simulator ? g_Simulator->ChangeTimeFactor(step) : 1; }

int DebugFrameRate(int) {
    if (g_Simulator) g_Simulator->ToggleFrameRate();
    return 0;
}

int DebugShowPolyStats(int) {
    if (g_Simulator) g_Simulator->TogglePolygonCount();
    return 0;
}

int ScreenShot(int) {
    // Only sets a request; the file is written by the next FrameStatus, and several requests
    // before it give one file.
    if (g_Simulator) g_Simulator->RequestScreenshot();
    return 0;
}

int Eject(int) {
    if (g_Simulator) g_Simulator->Eject();
    return 0;
}

int CrashGame(int) { return 0; }

}  // extern "C"

// ---- the program's links ------------------------------------------------------------

namespace {

// Holds no managers itself but looks them up on every call, so they may come and go between
// flights. Where a manager is reached by pointer and is absent, the call does nothing or returns a
// neutral value.
class GlobalLinks final : public Simulator::Links {
public:
    bool NetworkGame() override { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }
    // Without a connection there is nobody to wait for, which counts as success.
    bool SyncPlayers() override { return !g_NetConnection || g_NetConnection->SyncPlayers(); }
    void ProcessIncoming(int budgetMs) override {
        if (g_NetConnection) g_NetConnection->ProcessIncoming(budgetMs);
    }
    void ProcessOutgoing() override {
        if (g_NetConnection) g_NetConnection->ProcessOutgoing();
    }
    void StartNetworkTimers() override {
        if (!g_NetConnection) return;
        g_NetConnection->StartTimers(true);
        g_NetConnection->SetInFlight(true);
    }

    void StartDueFlights() override { Objects([](ObjectManager& m) { m.StartDueFlights(); }); }
    void UpdateActivity() override { Objects([](ObjectManager& m) { m.UpdateActivity(); }); }
    void UpdateAll() override { Objects([](ObjectManager& m) { m.UpdateAll(); }); }
    void EndFrame() override { Objects([](ObjectManager& m) { m.EndFrame(); }); }
    void StartSimulation() override { Objects([](ObjectManager& m) { m.StartSimulation(); }); }
    void SynchronizeGroups() override { Objects([](ObjectManager& m) { m.SynchronizeGroups(); }); }
    void EndSimulationGroups() override { Objects([](ObjectManager& m) { m.EndSimulationGroups(); }); }
    int32_t NextFlightStartTime() override { return g_ObjectManager ? g_ObjectManager->NextFlightStartTime() : -1; }
    // The start time of the player's flight; false without one.
    bool PlayerStartTime(uint32_t* time) override {
        const WOGroup* flight = g_ObjectManager ? g_ObjectManager->PlayerFlight() : nullptr;
        // The kind is checked before the cast to Flight. A negative start time becomes 0, because
        // as an unsigned target it would send StartFlightsUntil almost to the end of the clock's
        // range.
        if (!flight || flight->Kind() != WOGroup::kFlight) return false;
        *time = static_cast<uint32_t>(std::max<int32_t>(0, static_cast<const Flight*>(flight)->StartTime()));
        return true;
    }
    bool HasPlayerAircraft() override { return g_ObjectManager && g_ObjectManager->PlayerAircraft(); }
    void PlayEjectSound() override {
        if (g_PlayerControl) g_PlayerControl->PlayEjectSound();
    }
    // At the aircraft's position, with its orientation and velocity.
    void CreateEjectionSeat() override {
        // Checked again here, as this may be called without the test in Eject. An aircraft without
        // an orientation object gives a seat with zero velocity.
        WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
        if (!aircraft) return;
        eventlog::Object("Ejection", *aircraft);
        Mat3x3 orientation;
        aircraft->GetOrientation(orientation);
        const WOOrient* orient = aircraft->Orient();
        CreateEjection(aircraft, orientation, aircraft->Position(), orient ? orient->GetVelocity() : Vectort<float>{});
    }

    void ProcessBattle(int side) override {
        if (BattleMgr* manager = BattleMgr::Get(side)) manager->Process();
    }
    void ClearBattle(int side) override {
        if (BattleMgr* manager = BattleMgr::Get(side)) manager->Clear();
    }

    void UpdateViews() override {
        Views([](ViewManager& v) {
            // VEXVIEWKEYS=1200:ChaseView,...: view commands at counted frames.
            static const char* const scripted = std::getenv("VEXVIEWKEYS");
            if (scripted) v.RunScripted(scripted, GameClock::FrameCount());
            v.Update();
        });
    }
    void CreateViews() override { ViewManager::Create(); }
    void DestroyViews() override { ViewManager::Destroy(); }
    void SnapView(int direction) override { Views([direction](ViewManager& v) { v.SnapView(direction); }); }
    bool ViewToggle() override { return ViewManager::Instance() && ViewManager::Instance()->ViewToggle(); }
    void CockpitViewToggle(int value) override { Views([value](ViewManager& v) { v.CockpitViewToggle(value); }); }
    void EjectionView(int stage) override { Views([stage](ViewManager& v) { v.EjectionView(stage); }); }

    void StartRendering() override { Render([](RenderManager& r) { r.Start(); }); }
    void RenderCalc() override { Render([](RenderManager& r) { r.Calc(); }); }
    void RenderRender() override { Render([](RenderManager& r) { r.Render(); }); }
    void RenderUpdate() override { Render([](RenderManager& r) { r.Update(); }); }
    void DrawCursor() override {
        if (g_MouseManager) g_MouseManager->DrawCursor();
    }
    void CreateModelViewer() override {
        // An existing viewer is kept; a second one would leak the first.
        if (!g_ModelViewer) g_ModelViewer = new ModelViewer;
    }
    void DeleteModelViewer() override {
        delete g_ModelViewer;
        // Cleared so that the next flight's CreateModelViewer makes a new one.
        g_ModelViewer = nullptr;
    }
    int PolygonCount() override { return flyseam::ScenePolygonCount(); }

    void DeleteQueued() override {
        if (g_WOD) g_WOD->DeleteQueued();
    }
    int ProcessQueue(int budgetMs) override {
        ResQueue* queue = ResDefaultQueue();
        return queue ? queue->Process(budgetMs) : 0;
    }
    int QueueSize() override {
        ResQueue* queue = ResDefaultQueue();
        return queue ? queue->Size() : 0;
    }

    void BuildCallsigns() override { RadioDirector::BuildCallsigns(); }
    void CreateRadio() override { RadioDirector::Create(); }
    void PlayerFlightCallsigns(int* count) override { RadioDirector::PlayerFlightCallsigns(count); }
    void FreeCallsigns() override { RadioDirector::FreeCallsigns(); }
    void DestroyRadio() override { RadioDirector::Destroy(); }

    std::vector<FlightEnd> FlightEnds() override {
        std::vector<FlightEnd> ends;
        Objects([&](ObjectManager& objects) {
            // All three lists are needed, since a flight that has not started can still end past
            // the cycle. The cast below is unchecked, so these lists must hold nothing but
            // flights. A negative end time counts as 0.
            for (const GroupList* list : {&objects.ActiveFlights(), &objects.WaitingFlights(), &objects.ReserveFlights()})
                for (WOGroup* group : *list)
                    if (auto* flight = static_cast<Flight*>(group))
                        ends.push_back({flight->Mission(), static_cast<uint32_t>(std::max(flight->SecondTime(), 0))});
        });
        return ends;
    }
    uint32_t CycleSeconds() override { return flyseam::CampaignCycleSeconds(); }
    void RecordPlayerFlightHours(uint32_t seconds) override { campflight::RecordPlayerFlightHours(seconds); }

    void ShowProgressText(int line, int textId) override {
        if (g_FlyWindow) g_FlyWindow->ShowProgressText(line, textId, -1, true);
    }
    void ClearScreen() override {
        if (g_FlyWindow) g_FlyWindow->ClearScreen();
    }
    void ActivateAll() override {
        if (Player* player = Player::Instance()) player->ActivateAll();
    }
    void Activate(int group) override {
        if (Player* player = Player::Instance()) player->Activate(group);
    }

private:
    // Runs the given function on the manager if there is one. The reference is good for that call
    // only and must not be kept.
    template <class F>
    static void Objects(F&& f) {
        if (g_ObjectManager) f(*g_ObjectManager);
    }
    template <class F>
    static void Views(F&& f) {
        if (ViewManager* views = ViewManager::Instance()) f(*views);
    }
    template <class F>
    static void Render(F&& f) {
        if (g_RenderManager) f(*g_RenderManager);
    }
};

}  // namespace

Simulator::Links& Simulator::ProgramLinks() {
    // Made on the first call and kept until the process ends, so the reference each Simulator
    // stores stays valid.
    static GlobalLinks links;
    return links;
}
