// The base of everything the cockpit renderer places on a panel: the order
// of the frame's calls and, once for all kinds, the clickable and
// state-drawn elements a placement may carry (hot spots, states, and the
// redraw of changed elements over two frames).
#pragma once

#include <cstdint>

#include "platform/addr32.h"
#include "platform/arena.h"
#include "shell/mouseman.h"

class PitRenderer;
struct CockpitImage;
struct DrawingSurface;
struct InstrumentPlacement;

// One element of a placement, as the layout stores it (52 bytes).
struct InstrumentElement {
    uint32_t word0;
    int32_t left, top, right, bottom;  // the hot region and the redrawn rectangle
    int32_t state;                     // index into the image table
    int32_t countdown;                 // 0 clean, 1 changed; see RedrawChanged
    uint32_t words7[4];
    Addr32<CockpitImage> images;  // one image per state
    int32_t imageCount;
};
static_assert(sizeof(InstrumentElement) == 52);
static_assert(offsetof(InstrumentElement, state) == 20 && offsetof(InstrumentElement, images) == 44);

// Placement flags.
namespace placementflags {
constexpr uint32_t kBlitAfterFlush = 1;
constexpr uint32_t kBlitBeforeElements = 2;
constexpr uint32_t kRedrawEveryFrame = 4;
}  // namespace placementflags

// Bound into the 32-bit words of the layouts' placements: low arena.
class Instrument : public platform::LowObject {
public:
    explicit Instrument(PitRenderer* owner = nullptr) : owner_(owner) {}
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    virtual ~Instrument();

    // Its placement's panel became current (a layout-level placement: once
    // after the load), or is left.
    virtual void Activate(InstrumentPlacement& placement) { (void)placement; }
    virtual void Deactivate(InstrumentPlacement& placement) { (void)placement; }
    virtual void Start() {}
    virtual void Clear(InstrumentPlacement& placement) { (void)placement; }
    // The frame's steps for one of its placements.
    virtual void Update(InstrumentPlacement& placement) { (void)placement; }
    virtual void Draw(InstrumentPlacement& placement) { (void)placement; }
    virtual void Blit(InstrumentPlacement& placement) { (void)placement; }
    virtual void Reserved8(InstrumentPlacement& placement) { (void)placement; }
    virtual void Reserved9(InstrumentPlacement& placement) { (void)placement; }
    virtual void Reserved10(int32_t a, int32_t b) { (void)a, (void)b; }

    // The elements' rectangles with the mouse manager, user data the
    // element index; removed last to first.
    virtual void RegisterHotSpots(InstrumentPlacement& placement, MouseRegionCallback callback, int value);
    virtual void UnregisterHotSpots(InstrumentPlacement& placement);
    // Every element back to state 0, to be drawn.
    virtual void InvalidateElements(InstrumentPlacement& placement);
    // -1 for an index outside the elements.
    virtual int32_t GetElementState(InstrumentPlacement& placement, int index);
    virtual void SetElementState(InstrumentPlacement& placement, int index, int32_t state, bool reset);
    // Draws each changed (or, forced, every) element and steps its
    // countdown 1, 2, 3 = 0: a change shows on two frames.
    virtual void RedrawChanged(InstrumentPlacement& placement, const DrawingSurface& surface, bool force);
    // The image of the element's state at its corner; a state outside its
    // images, or an element without images, draws nothing.
    virtual void DrawElement(InstrumentPlacement& placement, const DrawingSurface& surface, int index);

    PitRenderer* Owner() const { return owner_; }

protected:
    PitRenderer* owner_;
};

// The placement's elements; null (count 0) without any.
InstrumentElement* PlacementElements(const InstrumentPlacement& placement, int* count);
