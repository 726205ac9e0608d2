// panelsvc: the front end's services library. First form: its start and end
// with the three return rings and the callsign table; screens, dialogs and
// default handlers come with the user-interface framework.
#pragma once

constexpr int kUIRingSize = 32;
constexpr int kUICallsigns = 40;
constexpr int kUIFirstCallsignString = 5376;

// Once after the window and drawing libraries have started.
void PanelsvcInit();
// Frees the three rings.
void PanelsvcTerm();

// The rings' entries (screen ring -1 when empty, the others 0), null outside
// Init and Term; and the callsign texts loaded at start.
const int* UIScreenRing();
const int* UIDataRing();
const int* UIControlRing();
const char* UICallsign(int index);
