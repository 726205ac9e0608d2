#include "ui/panelwnd/panelwnd.h"

#include <new>

#include "outside/corekit/corekit.h"

namespace {
UIResources* g_resources = nullptr;
UIMaster* g_master = nullptr;
}  // namespace

UIResources* UIResources::Instance() { return g_resources; }

UIMaster* UIMaster::Instance() { return g_master; }

void PanelwndInit() {
    g_resources = new (std::nothrow) UIResources;
    QX_MemAssert(g_resources != nullptr, 0, g_resources);
    g_master = new (std::nothrow) UIMaster;
    QX_MemAssert(g_master != nullptr, 0, g_master);
}

void PanelwndTerm() {
    delete g_resources;
    delete g_master;
    g_resources = nullptr;
    g_master = nullptr;
}
