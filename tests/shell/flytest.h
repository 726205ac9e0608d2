// The fly window's tests share this fixture: the singletons a flight needs,
// as the main window makes them, on the default data set.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "campaign/campaign.h"
#include "net/netconn.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "platform/clock.h"
#include "platform/user.h"
#include "shell/flywnd.h"
#include "shell/gameclock.h"
#include "shell/mainwnd.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "tests/shell/simtest.h"
#include "world/objman.h"
#include "world/wod.h"

namespace simtest {

// The singletons a flight needs, as the main window makes them, and a main
// window to report to.
class FlightTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"VEXFLYWINDOW", "VEXFLIGHTFRAMES", "VEXFPSLIMIT", "VEXNOFLY"}) unsetenv(name);
        platform::UseManualClock(5000);
        GameClock::Term();
        GameClock::Init();
        graphics::ResetDisplay();
        Buffer::noGDI = false;
        ResInit(GameClock::RealTime, false, 0x4000, 200000);
        Campaign::Create();
        g_WOD = new WOD;
        g_ObjectManager = new ObjectManager;
        g_NetConnection = new NetConnection(nullptr);
        g_Simulator = new Simulator;

        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "FlightTestParent";
        RegisterClassExA(&wc);
        parent_ = CreateWindowExA(0, wc.lpszClassName, "parent", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        g_MainWindow = new MainWindow;
        g_MainWindow->SetWindow(parent_);
        g_FlyWindow = &fly;
    }
    void TearDown() override {
        g_FlyWindow = nullptr;
        g_MainWindow->SetWindow(nullptr);
        delete g_MainWindow;
        g_MainWindow = nullptr;
        DestroyWindow(parent_);
        UnregisterClassA("FlightTestParent", nullptr);
        delete g_Simulator;
        g_Simulator = nullptr;
        delete g_NetConnection;
        g_NetConnection = nullptr;
        delete g_ObjectManager;
        g_ObjectManager = nullptr;
        delete g_WOD;
        g_WOD = nullptr;
        Campaign::Destroy();
        ResTerm();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        Buffer::noGDI = false;
        GameClock::Term();
        platform::UseRealClock();
    }

    // The messages posted to the main window: the end-of-phase codes.
    std::vector<LPARAM> EndCodes() {
        std::vector<LPARAM> codes;
        MSG msg;
        while (PeekMessageA(&msg, parent_, kMsgEndPhase, kMsgEndPhase, PM_REMOVE)) codes.push_back(msg.lParam);
        return codes;
    }
    // Dispatches what waits for the fly window (the first picture).
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, fly.Window(), 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    simtest::Settings settings;
    HWND parent_ = nullptr;
    FlyWindow fly;
};

}  // namespace simtest
