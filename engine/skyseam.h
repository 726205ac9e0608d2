// The 8-bit sky and ground fan. It sits in an object of its own, so that a
// test program defining the function itself is linked with its own version.
#pragma once

#include "engine/rcontext.h"

// Draws the fan into the locked 8-bit back buffer, each pixel the ramp entry
// at its light value: the ground ramp while background flag 0x8 is set, else
// the sky ramp. Always 0; an empty ramp or a fan of fewer than three
// vertices draws nothing.
EngineStatus SoftwareSkyFan(RenderContext* context, const ClipFan* fan);
