#include "world/atc.h"

namespace {
ATCDirectory* g_directory = nullptr;
}

void SetATCDirectory(ATCDirectory* directory) { g_directory = directory; }

ATC* FindATCFor(Flight* flight, const WOPosition& at, int selector) {
    return g_directory ? g_directory->FindATCFor(flight, at, selector) : nullptr;
}

ATC* CATCForParkID(ParkID id, int selector) { return g_directory ? g_directory->ForParkID(id, selector) : nullptr; }
