#include "world/loadseam.h"

// The campaign's generation request comes with the campaign-generation
// library; until then no request allows custom loadouts.
bool CustomLoadoutsAllowed() { return false; }
