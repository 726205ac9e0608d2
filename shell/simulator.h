// The simulator: the state of a flight, its frame, the start of the
// simulation and its wind-down, time acceleration, the status line and the
// screenshot request. One exists for the whole process.
#pragma once

#include <cstdint>
#include <vector>

#include "outside/corekit/corekit.h"

class Buffer;
class WorldObject;
enum class ChatOpener { Com1, Com2, Guard, Network };
struct RadioMenuItem;

class Simulator {
public:
    static constexpr int kSections = 17;
    static constexpr int kTextLength = 80;  // label and status line, with the NUL
    static constexpr int kLastScreenshot = 99999;

    // Flight states (SetState stores any value).
    enum State : int {
        kRunning = 0,
        kQuitProgram = 1,
        kEndMission = 2,
        kNetworkFailed = 11,
        kEndedAtOnce = 12,
        kFlagGameWon = 13,
        kFlagGameLost = 14,
        kPlayerDestroyedFirst = 15,  // 15-18: the player's aircraft was destroyed
        kPlayerDestroyedLast = 18,
        kPlayerEjected = 19,
    };
    // Whether the world keeps running in a state: running, or after the
    // player's death or ejection.
    static bool RunsFrames(int state) {
        return state == kRunning || (state >= kPlayerDestroyedFirst && state <= kPlayerEjected);
    }

    // What the simulation drives, in the terms of each part's own
    // operations. The program's links call the process-wide managers; tests
    // record the calls.
    class Links {
    public:
        virtual ~Links() = default;
        // network connection
        virtual bool NetworkGame() = 0;
        virtual bool SyncPlayers() = 0;
        virtual void ProcessIncoming(int budgetMs) = 0;
        virtual void ProcessOutgoing() = 0;
        // StartTimers(true) and the connection's in-simulation flag.
        virtual void StartNetworkTimers() = 0;
        // object manager
        virtual void StartDueFlights() = 0;
        virtual void UpdateActivity() = 0;
        virtual void UpdateAll() = 0;
        virtual void EndFrame() = 0;
        virtual void StartSimulation() = 0;
        virtual void SynchronizeGroups() = 0;
        virtual void EndSimulationGroups() = 0;
        // -1 when no flight waits.
        virtual int32_t NextFlightStartTime() = 0;
        // The start time of the player aircraft's group; false without one.
        virtual bool PlayerStartTime(uint32_t* time) = 0;
        virtual bool HasPlayerAircraft() = 0;
        // The player's eject sound, then the ejection seat made at the
        // player's aircraft.
        virtual void PlayEjectSound() = 0;
        virtual void CreateEjectionSeat() = 0;
        // battle managers of sides 1 and 2
        virtual void ProcessBattle(int side) = 0;
        virtual void ClearBattle(int side) = 0;
        // view manager
        virtual void UpdateViews() = 0;
        virtual void CreateViews() = 0;
        virtual void DestroyViews() = 0;
        virtual void SnapView(int direction) = 0;
        virtual bool ViewToggle() = 0;
        virtual void CockpitViewToggle(int value) = 0;
        virtual void EjectionView(int stage) = 0;
        // render manager, the mouse cursor, the debug model viewer, the scene
        virtual void StartRendering() = 0;
        virtual void RenderCalc() = 0;
        virtual void RenderRender() = 0;
        virtual void RenderUpdate() = 0;
        virtual void DrawCursor() = 0;
        virtual void CreateModelViewer() = 0;
        virtual void DeleteModelViewer() = 0;
        virtual int PolygonCount() = 0;
        // world-object database and the default load queue
        virtual void DeleteQueued() = 0;
        virtual int ProcessQueue(int budgetMs) = 0;
        virtual int QueueSize() = 0;
        // radio director
        virtual void BuildCallsigns() = 0;
        virtual void CreateRadio() = 0;
        virtual void PlayerFlightCallsigns(int* count) = 0;
        virtual void FreeCallsigns() = 0;
        virtual void DestroyRadio() = 0;
        // The mission type and end time (game ms) of every flight of the
        // object manager.
        struct FlightEnd {
            int missionType;
            uint32_t endMs;
        };
        virtual std::vector<FlightEnd> FlightEnds() = 0;
        // campaign
        virtual uint32_t CycleSeconds() = 0;
        virtual void RecordPlayerFlightHours(uint32_t seconds) = 0;
        // fly window and input
        virtual void ShowProgressText(int line, int textId) = 0;
        virtual void ClearScreen() = 0;
        virtual void ActivateAll() = 0;
        virtual void Activate(int group) = 0;
    };
    // Links to the process-wide managers.
    static Links& ProgramLinks();

    // What the chat line drives besides the network chat: the radio
    // director's menus and traffic, the keyboard, the player's aircraft,
    // the debug model viewer and the network game.
    class ChatLinks {
    public:
        virtual ~ChatLinks() = default;
        // radio director
        virtual RadioMenuItem* PlayerFlightCallsigns(int* count) = 0;
        virtual RadioMenuItem* DefaultRecipients(int* count) = 0;
        virtual RadioMenuItem* RecipientsByType(int kind, int* count) = 0;
        virtual WorldObject** RecipientByIndex(int kind, int* count) = 0;
        virtual WorldObject** RecipientsByNumber(int index, int* count) = 0;
        virtual void Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count) = 0;
        virtual void SendText(float channel, WorldObject* speaker, WorldObject** receivers, const char* text,
                              int count) = 0;
        virtual void SendCanned(int voice, int second) = 0;
        // input hub: the keyboard goes to the chat line and comes back
        virtual void SuspendKeyboard() = 0;
        virtual void ResumeInput() = 0;
        // the player: object, pilot's callsign, first radio, radio damage
        virtual WorldObject* PlayerObject() = 0;
        virtual int PlayerSide() = 0;
        virtual const char* PlayerCallsign() = 0;
        virtual float Com1Frequency() = 0;
        virtual int RadioDamage() = 0;
        // The player's flight model: its position in feet (model axes);
        // false without one. SetPlayerPosition takes metres, world axes.
        virtual bool PlayerPositionFeet(double feet[3]) = 0;
        virtual void SetPlayerPosition(float x, float y, float z) = 0;
        virtual void ModelViewerCommand(const char* text) = 0;
        // network game
        virtual bool NetworkGame() = 0;
        virtual void SendGameEnd(int result) = 0;
    };
    static ChatLinks& ProgramChatLinks();

    explicit Simulator(Links& links = ProgramLinks(), ChatLinks& chat = ProgramChatLinks());
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // One simulation frame.
    void Frame();
    void RenderWorld();
    // The status line, then the present (with a screenshot when asked).
    void FrameStatus(Buffer* buffer);
    // The last step of the flight start-up.
    void PreStartInitialise();
    // The first step of the end of a flight.
    void EndSimulation();
    uint32_t MissionCycleEnd();
    // Step +1 doubles the factor up to 8, -1 halves it, anything else resets
    // it to 1; nothing changes in a network game. Returns the factor.
    int ChangeTimeFactor(int step);
    void PlayerKilled();
    void PlayerRespawned();
    void ClearFlight();
    void ActivateInput();
    void Eject();
    // The chat line's menu (states below); a channel of 0 keeps the
    // current one. State 0 closes the line and gives the keyboard back.
    enum ChatMenu : int {
        kChatClosed = 0,
        kChatRecipients = 2,
        kChatMessages = 4,
        kChatTyping = 5,
    };
    void SetChatMenu(int state, float channel);
    // The chat keys: open the line on the opener's channel or close it;
    // -1 when the radio refuses to open, else 0.
    int ToggleChatLine(ChatOpener opener);
    // The list the chat instrument shows and its count.
    const RadioMenuItem* ChatRecipients(int* count) const;
    // A character or the Enter, Escape and Backspace keys while the line
    // is open.
    void HandleChar(int code);
    int ChatMenuState() const { return chatState_; }
    float ChatChannel() const { return chatChannel_; }
    int ChatRecipient() const { return chatRecipient_; }
    int ChatMessage() const { return chatMessage_; }

    void ToggleFrameRate();
    void TogglePolygonCount();
    void RequestScreenshot() { screenshotRequested_ = true; }

    int State() const { return state_; }
    void SetState(int state, int ignored = 0) {
        (void)ignored;
        state_ = state;
    }
    // Frame period limit in ms (VEXFPSLIMIT), 0 for none.
    uint32_t FramePeriod() const { return framePeriod_; }
    bool RenderingEnabled() const { return renderingEnabled_; }
    const char* StatusLine() const { return statusLine_; }
    const char* Label() const { return label_; }
    int NextScreenshot() const { return nextScreenshot_; }
    // The search for a free screenshot name starts here (the number carries
    // over from flight to flight).
    void SetNextScreenshot(int number) { nextScreenshot_ = number; }
    bool ScreenshotRequested() const { return screenshotRequested_; }
    uint32_t SimulationEndTime() const { return simulationEndTime_; }
    TimingSection Section(int index) const { return sections_[index]; }

    // The simulation's share of the frames of a flight: the frame without
    // rendering, the present and the frame limit's wait, on the wall clock
    // (measured only, never fed back into the flight).
    struct FrameStatistics {
        uint32_t frames = 0;
        double totalMs = 0.0;
        double maxMs = 0.0;
        uint32_t maxFrame = 0;  // the longest frame's number, from 1
        double MeanMs() const { return frames ? totalMs / frames : 0.0; }
        void Add(double ms) {
            ++frames;
            totalMs += ms;
            if (ms > maxMs) maxMs = ms, maxFrame = frames;
        }
    };
    const FrameStatistics& Statistics() const { return statistics_; }

private:
    // The status line from string textId (at most 79 characters of it).
    void SetStatus(int textId);
    // Moves game time through every flight start up to target (never
    // backwards, never to "no flight"), starting the flights that are due.
    void StartFlightsUntil(uint32_t target);
    bool SynchronisedForNetwork();
    void WaitForFramePeriod();
    void SaveScreenshot(Buffer* buffer);
    // The chat line's steps.
    void ChooseRecipient(int index);
    void ChooseMessage(int index);
    void EnterLine();
    // A typed command; true when it was one and the line is not sent.
    bool RunsAsCommand(const char* line);
    // CTFW, CTFL and COOP: the game ends, and the others hear of it.
    void GameEndCommand(const char* line);
    void Warp(const char* arguments);
    void SendTypedLine(const char* text);
    void CloseChatLine();

    Links& links_;
    ChatLinks& chatLinks_;
    bool screenshotRequested_ = false;
    int nextScreenshot_ = 0;
    bool showFrameRate_ = false;
    bool showPolygonCount_ = false;
    int state_ = kRunning;
    uint32_t simulationEndTime_ = 0;
    uint32_t missionCycleEnd_ = 0;
    uint32_t framePeriod_ = 0;
    bool renderingEnabled_ = true;
    int chatState_ = kChatClosed;
    float chatChannel_ = 0.0f;
    int chatRecipient_ = 0;
    int chatMessage_ = 0;
    int chatCount_ = 0;
    RadioMenuItem* chatList_ = nullptr;
    char label_[kTextLength] = "";
    char statusLine_[kTextLength] = "";
    TimingSection sections_[kSections];
    FrameStatistics statistics_;
};

// The program's simulator, made by the main window.
extern Simulator* g_Simulator;

// The simulator's exports; each takes one 32-bit argument.
extern "C" {
int SetAccelTime(int step);
int DebugFrameRate(int ignored);
int DebugShowPolyStats(int ignored);
int ScreenShot(int ignored);
int Eject(int ignored);
int CrashGame(int ignored);
}
