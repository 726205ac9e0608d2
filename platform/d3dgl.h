// The OpenGL side of the Direct3D stand-in: one surfaceless EGL context for
// the process, a framebuffer per render-target surface and a texture of raw
// texels per texture surface, both kept in step with the surface memory.
#pragma once

#include "platform/d3d.h"

namespace platform::d3dgl {

// Makes the context on first use; false (and one ERROR line) when there is
// none to be had.
bool Ready();

// A context of someone else's to draw in (the window's): current makes it
// current on the calling thread (false when it cannot), release lets it go.
struct Context {
    bool (*current)(void* user) = nullptr;
    void (*release)(void* user) = nullptr;
    void* user = nullptr;
};
// Draws from now on in context, or in the surfaceless EGL one when null.
// What the old one drew is read back into the surfaces first and its
// objects are dropped: the frames go on as they were.
void UseContext(const Context* context);
// True while a context given by UseContext draws.
bool InOtherContext();

// What one draw call needs of the device's states.
struct DrawState {
    IDirectDrawSurface* target = nullptr;
    RECT scissor{};                       // the viewport, in target pixels
    IDirectDrawSurface* texture = nullptr;  // null: untextured
    bool gouraud = true, wireFrame = false, perspective = true, bilinear = false;
    bool blend = false, fog = false, colourKey = false;
    DWORD mapBlend = D3DTBLEND_MODULATE;
    DWORD sourceBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
    DWORD cull = D3DCULL_CCW;
    D3DCOLOR fogColour = 0;
};

// Draws triangles (a list or a fan) of vertices, through indices when
// given. Counts are checked by the caller.
void Draw(const DrawState& state, DWORD type, const D3DTLVERTEX* vertices, DWORD vertexCount, const WORD* indices,
          DWORD indexCount);

// Kept up to date with the surface memory (see d3dface.h).
void BeforeAccess(IDirectDrawSurface* surface);
void Written(IDirectDrawSurface* surface);
void Gone(IDirectDrawSurface* surface);

}  // namespace platform::d3dgl
