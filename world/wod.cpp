#include "world/wod.h"

WOD* g_WOD = nullptr;

namespace {
int g_useCount = 0;
}

WOD::WOD() { ++g_useCount; }

WOD::~WOD() { --g_useCount; }

int WOD::UseCount() { return g_useCount; }

WorldObject* WOD::Create(uint16_t&, int, uint8_t, const WOInit&) { return nullptr; }

void WOD::QueueDelete(WorldObject*) {}

void WOD::DeleteQueued() {}

void WOD::Release(WorldObject*) {}

// No view is registered before the views exist.
bool WOD::AddView(WODView*) { return false; }

bool WOD::RemoveView(WODView*) { return false; }
