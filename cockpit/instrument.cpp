/*
 * Gives cockpit instruments their shared handling of a placement's elements: mouse regions, states
 * and redraw. A state change only marks an element by setting its countdown to 1; RedrawChanged
 * later draws the marked ones and steps the countdown back to 0. The elements belong to the
 * placement and are reached through PlacementElements, whose count of 0 makes the loops and index
 * checks here do nothing.
 */
#include "cockpit/instrument.h"

#include <cstdint>

#include "outside/graphics/primitives.h"
#include "render/rendpit.h"

Instrument::~Instrument() = default;

// A null array and a count of zero or less both come back as null with count 0, so callers need
// only test the count. The count pointer itself must not be null.
InstrumentElement* PlacementElements(const InstrumentPlacement& placement, int* count) {
    auto* elements = static_cast<InstrumentElement*>(placement.elements.get());
    *count = elements && placement.elementCount > 0 ? placement.elementCount : 0;
    return *count ? elements : nullptr;
}

void Instrument::RegisterHotSpots(InstrumentPlacement& placement, MouseRegionCallback callback, int value) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    if (!g_MouseManager) return;
    for (int i = 0; i < count; ++i)
        g_MouseManager->SetHotRegion(e[i].left, e[i].top, e[i].right, e[i].bottom, callback,
                                     reinterpret_cast<void*>(static_cast<intptr_t>(i)), value);
}

void Instrument::UnregisterHotSpots(InstrumentPlacement& placement) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    if (!g_MouseManager) return;
    // Nothing records what was registered, so the elements must still hold the rectangles they had
    // in RegisterHotSpots.
    for (int i = count - 1; i >= 0; --i)
        g_MouseManager->SetHotRegion(e[i].left, e[i].top, e[i].right, e[i].bottom, nullptr, nullptr, 0);
}

void Instrument::InvalidateElements(InstrumentPlacement& placement) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    for (int i = 0; i < count; ++i) e[i].state = 0, e[i].countdown = 1;
}

int32_t Instrument::GetElementState(InstrumentPlacement& placement, int index) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    return index >= 0 && index < count ? e[index].state : -1;
}

void Instrument::SetElementState(InstrumentPlacement& placement, int index, int32_t state, bool reset) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    if (index < 0 || index >= count) return;
    // Setting the state an element already has costs no redraw. With reset the state argument is
    // ignored, and the element is marked even if it was at 0 already.
    if (!reset && e[index].state == state) return;
    e[index].state = reset ? 0 : state;
    e[index].countdown = 1;
}

void Instrument::RedrawChanged(InstrumentPlacement& placement, const DrawingSurface& surface, bool force) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    for (int j = 0; j < count; ++j) {
        if (!force && e[j].countdown <= 0) continue;
        DrawElement(placement, surface, j);
        // A forced draw of a clean element takes it from 0 to 1, so the next two unforced calls
        // draw it as well.
        if (++e[j].countdown >= 3) e[j].countdown = 0;
    }
}

void Instrument::DrawElement(InstrumentPlacement& placement, const DrawingSurface& surface, int index) {
    int count = 0;
    InstrumentElement* e = PlacementElements(placement, &count);
    if (index < 0 || index >= count) return;
    const InstrumentElement& element = e[index];
    const CockpitImage* images = element.images.get();
    if (images && element.state >= 0 && element.state < element.imageCount && surface.primitives) {
        const CockpitImage& image = images[element.state];
        if (image.pixels.get() && image.width > 0 && image.height > 0)
            surface.primitives->Image(surface, image.pixels.get(), image.width, image.height, image.drawParameter,
                                      element.left, element.top);
    }
    // Runs even when no image was drawn, so the owner hears of the rectangle whatever the state.
    if (owner_) owner_->InvalidateRect(element.left, element.top, element.right, element.bottom);
}
