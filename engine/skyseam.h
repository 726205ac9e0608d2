// The rasterizer's 8-bit ramp fan, which comes with the software front ends.
// Until they arrive the placeholder draws nothing and answers 2. It sits in
// an object of its own, so that a test program defining the function itself
// is linked with its own version.
#pragma once

#include "engine/rcontext.h"

// Draws the fan into the locked 8-bit back buffer, each pixel the ramp entry
// at its light value: the ground ramp while background flag 0x8 is set, else
// the sky ramp.
EngineStatus SoftwareSkyFan(RenderContext* context, const ClipFan* fan);
