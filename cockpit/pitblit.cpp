/*
 * Brings an instrument's drawn buffer to the screen and prepares its background. Without four
 * corners the buffer blits itself; with them its memory goes through QuadBlit onto the owner's
 * drawing surface.
 */
#include "cockpit/pitblit.h"

#include <algorithm>

#include "cockpit/quadblit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/primitives.h"

namespace pitblit {

void Placement(PitRenderer* owner, const InstrumentPlacement& placement, Buffer& buffer, int w, int h) {
    const CockpitPoint* quad = placement.quad.get();
    if (!quad || placement.quadCount < 4) {
        if (buffer.Target()) buffer.Blit();
        return;
    }
    if (!owner) return;
    DrawingSurface surface;
    owner->GetDrawingSurface(surface);
    if (!surface.memory) return;
    int left = quad[0].x, top = quad[0].y, right = quad[0].x, bottom = quad[0].y;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, quad[i].x), right = std::max(right, quad[i].x);
        top = std::min(top, quad[i].y), bottom = std::max(bottom, quad[i].y);
    }
    // Taken over all four corners, so a turned quad is covered too: corners from 10 to 50
    // invalidate 10 to 51.
    owner->InvalidateRect(left, top, right + 1, bottom + 1);
    const void* texels = buffer.GetMemoryPtr(true, false);
    QuadBlit(surface, quad, 4, texels, buffer.Pitch(), {0, 0, std::min(w, buffer.Width()), std::min(h, buffer.Height())});
    buffer.Finish();
}

void ClearToBackground(Buffer& buffer) {
    if (buffer.BytesPerPixel() == 1) {
        buffer.Clear(1);
        return;
    }
    if (Buffer::lastPrimary) buffer.SetPalette(Buffer::lastPrimary->GetPalette());
    const Palette* palette = buffer.GetPalette();
    // Index 1 is looked up as a pixel in the buffer's own format; without a palette the clear
    // value is 0.
    buffer.Clear(palette ? palette->ColorData(buffer.Format())[1] : 0u);
}

}  // namespace pitblit
