#include "engine/d3dseam.h"

// Placeholder: there is no Direct3D device to keep the limits yet.
void Direct3DDeviceSetTextureLimits(Direct3DDevice*, int, int) {}
