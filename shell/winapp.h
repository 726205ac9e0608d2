// Window objects: every top-level window of the program is driven by an
// object derived from WinApp. One window procedure serves every window
// class; it finds the window's object through the window's user-data word
// and turns each message into a call of one virtual operation.
#pragma once

#include "platform/user.h"

class WinApp {
public:
    WinApp() = default;
    virtual ~WinApp() = default;
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // Creates the window with the object as its creation parameter.
    virtual bool Init(HINSTANCE instance) = 0;
    // Destroys the window and unregisters its class.
    virtual void Term() = 0;

    // The defaults pass the current message on to DefWindowProcA.
    virtual LRESULT OnCreate(LPARAM createStruct);
    virtual void OnDestroy() {}
    virtual void OnClose() {}
    virtual LRESULT OnPaint(WPARAM wParam);
    virtual LRESULT OnTimer(WPARAM timerId);
    virtual LRESULT OnMove();
    virtual LRESULT OnSize();
    // Non-zero: the default processing must also run.
    virtual LRESULT OnGetMinMaxInfo(MINMAXINFO* info);
    virtual LRESULT OnChar(WPARAM code, LPARAM lParam);
    virtual LRESULT OnKeyDown(WPARAM key, LPARAM lParam);
    // Reserved slot: no message is routed to it.
    virtual LRESULT OnReserved(WPARAM a, LPARAM b);
    virtual LRESULT OnLButtonDown(int x, int y, WPARAM keys);
    virtual LRESULT OnLButtonUp(int x, int y, WPARAM keys);
    virtual LRESULT OnRButtonDown(int x, int y, WPARAM keys);
    virtual LRESULT OnRButtonUp(int x, int y, WPARAM keys);
    virtual LRESULT OnMouseMove(int x, int y, WPARAM keys);
    // Resumes (state non-zero) or suspends the input events and the music.
    virtual LRESULT OnActivate(WORD state);
    // Any other message; true when handled, with its result in *result.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void OnIdle(bool paused) { (void)paused; }
    virtual void SetInstance(HINSTANCE instance) { instance_ = instance; }
    virtual void SetWindow(HWND window) { window_ = window; }

    HINSTANCE Instance() const { return instance_; }
    HWND Window() const { return window_; }

    // The input library for this window: request templates, the player hub
    // (keyboard and joystick) and the bindings; with startEvents the events
    // start at once.
    void SetUpInput(bool startEvents);

    // The message the window procedure is dispatching.
    struct Message {
        HWND window = nullptr;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    const Message& CurrentMessage() const { return current_; }

protected:
    LRESULT DefaultProcessing() const;

private:
    friend LRESULT CALLBACK WinAppWindowProc(HWND, UINT, WPARAM, LPARAM);

    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    Message current_;
};

// The window procedure of every window class of the program.
LRESULT CALLBACK WinAppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the input library's events and destroys the player hub.
void TearDownInput();

// The object bound to a window, or null.
WinApp* WinAppOf(HWND window);

// The main loop: drains the thread's messages, then gives the object of the
// last retrieved message's window its idle call, while *phase is not 0.
// Ends on WM_QUIT too; returns the wParam of the last message retrieved.
WPARAM RunMessageLoop(const int* phase, const bool* paused);
