// The fly window: the window object of a flight. Its Init is the whole
// flight start-up, its idle calls run the flight frame by frame and feed
// the input requests to the request dispatcher, and its Term tears the
// flight down again.
#pragma once

#include <string>
#include <vector>

#include "shell/winapp.h"

class MouseManager;
class PrimaryBuffer;
class Palette;
class Sound;
class TheatreDesc;
class WorldObject;
struct Font;
struct PlayerAtEnd;

class FlyWindow : public WinApp {
public:
    static constexpr const char* kClassName = "VexWing Fly Main Class";
    static constexpr const char* kWindowName = "VexWing Fly Main Window";
    static constexpr int kProgressLines = 5;
    static constexpr int kTextLength = 255;  // progress texts, with the NUL

    FlyWindow();
    ~FlyWindow() override;

    // The flight start-up; false (logged) when the window could not be made,
    // and then nothing else is set up.
    bool Init(HINSTANCE instance) override;
    void Term() override;
    LRESULT OnCreate(LPARAM createStruct) override;
    void OnClose() override;
    LRESULT OnPaint(WPARAM wParam) override;
    LRESULT OnChar(WPARAM code, LPARAM lParam) override;
    LRESULT OnKeyDown(WPARAM key, LPARAM lParam) override;
    LRESULT OnLButtonDown(int x, int y, WPARAM keys) override;
    LRESULT OnLButtonUp(int x, int y, WPARAM keys) override;
    LRESULT OnRButtonDown(int x, int y, WPARAM keys) override;
    LRESULT OnRButtonUp(int x, int y, WPARAM keys) override;
    LRESULT OnMouseMove(int x, int y, WPARAM keys) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnIdle(bool paused) override;

    // Progress screen: up to five centred lines of text over a picture.
    void OpenProgressScreen();
    void CloseProgressScreen();
    // String textId on a line (0-4), filled with number unless it is
    // negative; with log the text also goes to the log.
    void ShowProgressText(int line, int textId, int number, bool log);
    void ShowProgressLine(int line, const char* format, int number, bool log);
    void DrawProgressPicture();
    bool ProgressScreenUp() const { return progressUp_; }
    HWND ProgressLineWindow(int line) const { return lines_[line]; }

    // IDYES or IDNO.
    int AskYesNo(const char* question);
    void ClearScreen();
    void SetDisplaySize(int width, int height);
    // The MIDI player's song-end call: picks the next music group.
    static void MusicCallback(void* flyWindow);
    // The music group for the player object: 2 without one or when it is
    // neither an aircraft nor uncategorised, else by its group's current
    // waypoint type (0-2: 0, 3 and 10: 2, any other or none: 1).
    static int MusicGroup(WorldObject* player);
    // The end of the flight, once: winds the simulation down, settles the
    // pilot's fate and the network game's result and tells the main window
    // where to go. The second form takes what is known of the player's
    // aircraft; the first takes it from the world.
    void EndOfFlight();
    void EndOfFlight(const PlayerAtEnd& player);

    PrimaryBuffer* Primary() const { return primary_; }

private:
    // The band of a progress line in no-GDI mode.
    void DrawProgressBand(int line, const char* text);
    int ProgressTop() const;
    bool CreateFlyWindow(HINSTANCE instance);
    void GenerateMission(int generationType);
    void SetUpMusic(const TheatreDesc* theatre);
    static LRESULT ToMouse(int (MouseManager::*handler)(int, int), int x, int y);

    PrimaryBuffer* primary_ = nullptr;
    int desktopWidth_ = 0;
    int desktopHeight_ = 0;
    Sound* sound_ = nullptr;  // the window's own sound object, when it has one
    bool progressUp_ = false;
    int nextPicture_ = 0;
    UINT_PTR timerId_ = 0;
    HWND lines_[kProgressLines] = {};
    int framesFlown_ = 0;
};

extern FlyWindow* g_FlyWindow;

// The flight's globals.
extern Font* g_ProgressFont;
extern Palette* g_ProgressPalette;
extern bool g_EndOfFlight;          // set once the flight has ended
extern int g_ForcedMissionResult;   // -1 unless a chat cheat forces one
extern bool g_FlightStarted;        // the first picture is on the screen
extern bool g_ChatLineOpen;
extern bool g_FlightPaused;         // given to every idle call

// VEXFLIGHTFRAMES ends each flight after that many frames as if the pilot
// had quit the mission, for headless runs and tests that have no pilot;
// unset or 0, the flight runs until it ends.
int HeadlessFlightFrames();

// The question of AskYesNo in no-GDI mode as it is drawn: at most five
// lines; a line ends at a line feed, at a blank once it holds 65 characters
// or before the next character once it holds 75.
std::vector<std::string> WrapQuestion(const char* question);
