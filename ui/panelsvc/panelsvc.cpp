#include "ui/panelsvc/panelsvc.h"

#include <new>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"

namespace {

struct Ring {
    int* entries = nullptr;
    int top = 0;

    void Allocate(int fill) {
        entries = new (std::nothrow) int[kUIRingSize];
        QX_MemAssert(entries != nullptr, 0, entries);
        for (int i = 0; i < kUIRingSize; ++i) entries[i] = fill;
        top = 0;
    }
    void Free() {
        delete[] entries;
        entries = nullptr;
        top = 0;
    }
};

Ring g_screens, g_data, g_controls;
char g_callsigns[kUICallsigns][256];

}  // namespace

void PanelsvcInit() {
    g_screens.Allocate(-1);
    g_data.Allocate(0);
    g_controls.Allocate(0);
    for (int i = 0; i < kUICallsigns; ++i) {
        g_callsigns[i][0] = '\0';
        SystemSettings::WindowsLoadString(kUIFirstCallsignString + i, g_callsigns[i], 255);
    }
}

void PanelsvcTerm() {
    g_screens.Free();
    g_data.Free();
    g_controls.Free();
}

const int* UIScreenRing() { return g_screens.entries; }
const int* UIDataRing() { return g_data.entries; }
const int* UIControlRing() { return g_controls.entries; }

const char* UICallsign(int index) {
    return index >= 0 && index < kUICallsigns ? g_callsigns[index] : "";
}
