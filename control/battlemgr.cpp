#include "control/battlemgr.h"

#include <new>

#include "outside/corekit/corekit.h"

namespace {
BattleMgr* g_sides[2] = {};

BattleMgr** SlotOf(int side) { return side == 1 || side == 2 ? &g_sides[side - 1] : nullptr; }
}  // namespace

BattleMgr* BattleMgr::Create(int side) {
    BattleMgr** slot = SlotOf(side);
    if (!slot) return nullptr;
    if (!*slot) {
        *slot = new (std::nothrow) BattleMgr(side);
        QX_MemAssert(*slot != nullptr, 0, *slot);
    }
    return *slot;
}

void BattleMgr::Destroy(int side) {
    if (BattleMgr** slot = SlotOf(side)) {
        delete *slot;
        *slot = nullptr;
    }
}

BattleMgr* BattleMgr::Get(int side) {
    BattleMgr** slot = SlotOf(side);
    return slot ? *slot : nullptr;
}
