/*
 * Carries out the flight's input commands as C functions that take and return an int. Macros
 * generate the player and view commands, which pass straight to the player control or the view
 * manager; several debug commands reach the scene through OnScene. PauseSim flips the shared pause
 * flag and has ApplyPause bring clock, sound, music and renderers into line. The quit commands
 * only set a state on the simulator.
 */
#include "shell/keyacts.h"

#include "control/battlemgr.h"
#include "net/netconn.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/keyseam.h"
#include "shell/midiplay.h"
#include "shell/simulator.h"

// Source of the last pause change that was accepted; PauseToggles weighs it against the next
// request.
int g_PauseSource = kPauseRequest;

namespace {

constexpr int kMissionOverAfterEjection = 8;

bool NetworkGame() { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }

// Everything that stands still while the flight is paused: game time, the
// sounds, the music and the renderers.
void ApplyPause(bool paused) {
    GameClock::Pause(paused);
    // The volume is read from the settings again on resume, so nothing has to be saved at the
    // pause.
    Sound::SetTotalVolume(paused ? 0 : SystemSettings::SoundVolume() * 10);
    Sound::PauseAll(paused);
    if (MidiPlayer* music = MidiPlayer::Instance()) {
        if (paused)
            music->Pause();
        else
            music->Resume();
    }
    if (g_RenderManager) {
        g_RenderManager->Pause(paused);
        g_RenderManager->Update();
    }
}

// Runs the call on the current scene, or does nothing without a render manager. The call's own
// result is dropped, and 0 comes back either way.
template <class Call>
int OnScene(Call call) {
    if (g_RenderManager) call(g_RenderManager->Scene());
    return 0;
}

}  // namespace

extern "C" {

// A name added to the action list also needs a player control method of the same name that takes
// an int. Without a player control the command returns 0.
#define VEX_FORWARD_TO_PLAYER(name) \
    int name(int value) { return g_PlayerControl ? g_PlayerControl->name(value) : 0; }
VEX_PLAYER_KEY_ACTIONS(VEX_FORWARD_TO_PLAYER)
#undef VEX_FORWARD_TO_PLAYER

#define VEX_FORWARD_TO_VIEWS(name)                    \
    int name(int value) {                             \
        ViewManager* views = ViewManager::Instance(); \
        return views ? views->name(value) : 0;        \
    }
VEX_VIEW_COMMANDS(VEX_FORWARD_TO_VIEWS)
#undef VEX_FORWARD_TO_VIEWS

int PauseSim(int source) {
    // A refused request leaves the stored source alone, so it cannot take over a pause that
    // another source began.
    if (!PauseToggles(g_FlightPaused, g_PauseSource, source, NetworkGame())) return source;
    g_PauseSource = source;
    g_FlightPaused = !g_FlightPaused;
    ApplyPause(g_FlightPaused);
    // Nothing on screen says so yet: the log does.
    debug("STATUS: Flight: %s at %.1f s\n", g_FlightPaused ? "paused" : "resumed",
          static_cast<double>(GameClock::GameSeconds()));
    return source;
}

// Overwrites whatever state the simulator is in, unlike QuitMission, which keeps an end already
// decided.
int QuitSim(int) {
    if (g_Simulator) g_Simulator->SetState(Simulator::kQuitProgram);
    return 0;
}

int QuitMission(int) {
    if (!g_Simulator) return 0;
    // An end that is already decided (quit, a network result, the death
    // camera's verdict) is kept: a second press must not turn a mission
    // flown to its end into an abandoned one.
    const int state = g_Simulator->State();
    if (state == Simulator::kRunning) {
        g_Simulator->SetState(Simulator::kEndMission);
    } else if (state >= Simulator::kPlayerDestroyedFirst && state <= Simulator::kPlayerDestroyedLast) {
        // Relies on the destroyed states lying exactly 12 above their final ones, so 16 becomes 4;
        // renumbering either range breaks this.
        g_Simulator->SetState(state - 12);  // 15-18 become 3-6
    } else if (state == Simulator::kPlayerEjected) {
        g_Simulator->SetState(kMissionOverAfterEjection);
    }
    return 0;
}

int DebugModeToggle(int value) {
    g_DebugFlyMode = !g_DebugFlyMode;
    DebugReset(1);
    return value;
}

int DebugChaseOn(int value) {
    ++ChaseDebugCounter;
    return value;
}

// Stopping at 0 keeps surplus off commands from cancelling a later on command.
int DebugChaseOff(int value) {
    if (ChaseDebugCounter > 0) --ChaseDebugCounter;
    return value;
}

int DebugIncLODScale(int value) {
    return OnScene([value](SceneGraph& scene) { scene.IncLODScale(value, 0); });
}
int DebugDecLODScale(int value) {
    return OnScene([value](SceneGraph& scene) { scene.DecLODScale(value, 0); });
}
int DebugIncYon(int value) {
    return OnScene([value](SceneGraph& scene) { scene.TogglePerspectiveCorrection(value, 0); });
}
int DebugDecYon(int value) {
    return OnScene([value](SceneGraph& scene) { scene.ToggleTextureDither(value, 0); });
}
int DebugWireFrameToggle(int value) {
    return OnScene([value](SceneGraph& scene) { scene.ToggleWireFrame(value, 0); });
}
int DebugViewOffset(int direction) {
    return OnScene([direction](SceneGraph& scene) { scene.MoveViewOffset(direction); });
}

int LaunchTransport(int) {
    // The player's side is looked up at each press; without a battle manager for it nothing is
    // launched.
    if (BattleMgr* side = BattleMgr::Get(keyseam::PlayerSide())) side->LaunchTransport();
    return 0;
}

}  // extern "C"
