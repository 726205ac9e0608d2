// What the engine root asks of the Direct3D device, which comes with its
// own issue. Until it does, no render context can make a device, so the root
// never holds one and the placeholder is never reached with a device.
#pragma once

struct Direct3DDevice;

void Direct3DDeviceSetTextureLimits(Direct3DDevice* device, int maxWidth, int maxHeight);
