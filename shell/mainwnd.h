// The main window: covers the screen, owns the application's singletons and
// switches the process between the front end, which the user-interface
// module runs inside this window, and the flight, which runs in a child fly
// window. Phase changes travel as private messages to this window.
#pragma once

#include "outside/panelhub/panelhub.h"
#include "shell/winapp.h"

// Private messages of the main window.
constexpr UINT kMsgNetNoticeWindow = 0x2001;  // lParam: the window for network notices
constexpr UINT kMsgStartPhase = 0x2002;       // start the next phase
constexpr UINT kMsgEndPhase = 0x2003;         // lParam: the next phase code

// Phase codes carried by kMsgEndPhase.
constexpr int kPhaseQuit = 0;
constexpr int kPhaseFly = 1;          // from a flight: back to the front end
constexpr int kPhaseRestartUI = 2;    // from the front end only

// Exit code of a run that could not start its front end.
constexpr int kExitFrontEndMissing = 2;
// Exit code of a run whose mission could not be read.
constexpr int kExitMissionUnreadable = 5;

class MainWindow : public WinApp {
public:
    static constexpr const char* kClassName = "VexWing Main Class";
    static constexpr const char* kWindowName = "VexWing Main Window";

    bool Init(HINSTANCE instance) override;
    void Term() override;
    LRESULT OnCreate(LPARAM createStruct) override;
    void OnClose() override {}
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The user-interface module loaded for every front end (tests name
    // others).
    static inline const char* s_uiModule = "PANELHUB.DLL";
    // The module a front end loads: the one the switch VEXUIMODULE names
    // (a test host, by the same name rule: "PHASEHUB.DLL" is
    // libphasehub.so beside the program), else s_uiModule.
    static const char* FrontEndModule();

    bool NextPhaseIsFrontEnd() const { return nextIsFrontEnd_; }
    int Screen() const { return screen_; }
    int ScreenParameter() const { return parameter_; }

private:
    void StartFrontEnd();
    void EndFrontEnd(int quitCode = 0);
    void StartFlight();
    void EndFlight();
    // Sets the front-end screen to follow a flight, by game type.
    void ChooseScreenAfterFlight();

    bool nextIsFrontEnd_ = true;
    int screen_ = 0;
    int parameter_ = 1;
    HMODULE uiModule_ = nullptr;
    PanelhubEntry uiEntry_ = nullptr;
    struct FormationTable* formations_ = nullptr;  // resource 6001, held loaded
};

// Process-wide state of the phases.
extern MainWindow* g_MainWindow;
extern int g_AppPhase;             // the main loop runs while it is not 0
extern HWND g_NetNoticeWindow;     // set by kMsgNetNoticeWindow
extern bool g_Direct3DInUse;       // the settings choose a Direct3D device

// Recomputes g_Direct3DInUse from the settings.
void UpdateDirect3DInUse();

// The saved flight screen resolution (0-5) after clamping it to what the
// display offers: direct3d selects the 16-bit values 3-5, else 0-2.
int ClampFlightResolution(int saved, bool direct3d, bool has1024, bool has800, bool has640);
