// The drawing library's display and buffer services as the services library
// calls them. Until the drawing library's display set-up lands they draw
// nothing: no palette is loaded, no image is blitted (false), and the GDI
// switch goes to the graphics library as it is.
#pragma once

#include "outside/graphics/buffer.h"
#include "platform/wintypes.h"

inline void UIGraphicsClearScreen() {}
inline HPALETTE UIGraphicsLoadPalette(int /*id*/) { return nullptr; }
inline void UIGraphicsFreePalette(HPALETTE /*palette*/) {}
inline void UIGraphicsSetPalette(HPALETTE /*palette*/) {}
inline bool UIGraphicsBlitRESFile(int /*buffer*/, int /*id*/, const RECT* /*rect*/, bool /*flag*/) { return false; }
inline void UIGraphicsBlitBackgroundBuffer() {}
inline void UIGraphicsBlitOverlaysBuffer() {}
inline void UIGraphicsClearOverlaysBuffer() {}
inline void UIGraphicsFlipPrimaryBuffer() {}
inline void UIGraphicsForceGDI(bool on) { Buffer::ForceGDI(on); }

// The waiting animation: no video player yet, so none is shown (as for a
// file that is not found).
inline HWND UIAnimateCreate(const char* /*file*/, int /*width*/, int /*height*/) { return nullptr; }
inline void UIAnimateDestroy(HWND /*window*/) {}
