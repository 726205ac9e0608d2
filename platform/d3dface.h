// How DirectDraw and the Direct3D stand-in reach each other inside the
// platform library: the faces DirectDraw hands out for Direct3D, and what a
// watched surface tells the drawing side.
#pragma once

#include "platform/d3d.h"

namespace platform::d3dface {

// The IDirect3D2 of a DirectDraw object with 3-D, with a reference, or null.
IUnknown* NewDirect3D(IDirectDraw* directDraw);
// The IDirect3DTexture2 of a texture surface, with a reference.
IUnknown* NewTexture(IDirectDrawSurface* surface);

// Before DirectDraw reads or writes the memory of a watched surface.
void BeforeAccess(IDirectDrawSurface* surface);
// After DirectDraw may have written it.
void Written(IDirectDrawSurface* surface);
// When it is destroyed.
void Gone(IDirectDrawSurface* surface);

// Counts a call of a method and answers its injected failure (DD_OK when
// none), in DirectDraw's table.
HRESULT Enter(const char* method);

}  // namespace platform::d3dface
