#include "engine/skyseam.h"

EngineStatus SoftwareSkyFan(RenderContext*, const ClipFan*) { return kStatusUnsupported; }
