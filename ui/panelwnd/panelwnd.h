// panelwnd: the front end's window library. First form: its start and end
// with the master and resource singletons; control objects and screens come
// with the user-interface framework.
#pragma once

#include "platform/wintypes.h"

// The shared resources of the front end (fonts, bitmaps, sounds).
class UIResources {
public:
    UIResources() = default;
    virtual ~UIResources() = default;
    UIResources(const UIResources&) = delete;
    UIResources& operator=(const UIResources&) = delete;
    static UIResources* Instance();
};

// The user-interface master: the front end's main window, module and
// instance and the current screen.
class UIMaster {
public:
    UIMaster() = default;
    virtual ~UIMaster() = default;
    UIMaster(const UIMaster&) = delete;
    UIMaster& operator=(const UIMaster&) = delete;
    static UIMaster* Instance();

    HWND hWndMain() const { return mainWindow_; }
    bool SethWndMain(HWND window) {
        mainWindow_ = window;
        return true;
    }

private:
    HWND mainWindow_ = nullptr;
};

// Once at process start, before the drawing and services libraries.
void PanelwndInit();
// Once at the end, after them.
void PanelwndTerm();
