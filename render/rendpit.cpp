/*
 * Draws the cockpit over the 3-D view from a layout resource that is checked, then used in place.
 * The constructor picks the layout for the flight's resolution; loading it makes the instruments,
 * binds them to the placements and selects the first panel. Each frame Calc updates the
 * instruments, Render lets them draw, and Update composes images and instruments in an overlay and
 * copies the changed parts to the screen. redrawCount_ drives the full redraw after a panel
 * change, and locked_, dirty_ and flushes_ carry one frame's state from DrawingMemory to
 * FlushDirty. Instruments must be bound before a panel is selected, since selecting activates
 * them.
 */
#include "render/rendpit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "outside/settings/settings.h"
#include "cockpit/avionics.h"
#include "render/instrument.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "shell/resource.h"
#include "world/objman.h"

namespace {

// The stride PlacementsInside uses for a placement's elements: 3 elements must have 156 bytes left
// in the layout.
constexpr int kInstrumentElementBytes = 52;
// PlacementsInside refuses the whole layout above this count; PlacementFault then drops a single
// placement whose quad has 1 to 3 points.
constexpr int kMaxQuadPoints = 4;
// Panel keys indexed by the current MFD. SelectPanel compares against the same three to decide
// whether the world is hidden, so both uses change together.
constexpr int kMfdKeys[3] = {1024, 2048, 512};

// A range of count records of T inside [base, base + size).
template <class T>
bool Inside(const Addr32<T>& pointer, int32_t count, const uint8_t* base, int size, int recordBytes = sizeof(T)) {
    // An empty list passes whatever its pointer holds, so callers must test the count before they
    // follow the pointer.
    if (count < 0) return false;
    if (count == 0) return true;
    const uintptr_t at = pointer.word(), start = reinterpret_cast<uintptr_t>(base);
    // The start is tested before the subtraction below, which is unsigned and would wrap for a
    // pointer ahead of base. A cell that still holds a resource id is not an address and is
    // refused.
    if (pointer.isResourceId() || at < start || at - start > uintptr_t(size)) return false;
    if (at % alignof(uint32_t) != 0) return false;
    // Compared in 64 bits so that a huge count cannot wrap. With size 100 and a list at offset 40,
    // three records of 20 bytes fit (60 <= 60) and four do not (80 > 60).
    return uint64_t(count) * uint64_t(recordBytes) <= uint64_t(size) - (at - start);
}

// The terminator must lie inside the block too, because the names are later read with strcmp and
// strcspn, which have no length limit.
bool TextInside(const Addr32<const char>& text, const uint8_t* base, int size) {
    const uintptr_t at = text.word(), start = reinterpret_cast<uintptr_t>(base);
    if (text.isResourceId() || at < start || at - start >= uintptr_t(size)) return false;
    return std::memchr(text.get(), '\0', size_t(size) - (at - start)) != nullptr;
}

// Pixels count as one byte each, width times height without row padding: 640 by 480 needs 307200
// bytes. An image without area passes with its pointer unchecked, so its pixels must not be read.
bool ImageInside(const CockpitImage& image, const uint8_t* base, int size) {
    if (image.width < 0 || image.height < 0 || image.width > 4096 || image.height > 4096) return false;
    const int64_t bytes = int64_t(image.width) * image.height;
    if (bytes == 0) return true;
    const uintptr_t at = image.pixels.word(), start = reinterpret_cast<uintptr_t>(base);
    return !image.pixels.isResourceId() && at >= start && at - start <= uintptr_t(size) &&
           uint64_t(bytes) <= uint64_t(size) - (at - start);
}

// Checks the list itself before reading any record in it, then each record's quad, elements and
// optional parameter. The image tables inside the elements are left to PlacementFault, so a bad
// one costs a single placement and not the layout.
bool PlacementsInside(const Addr32<InstrumentPlacement>& list, int32_t count, const uint8_t* base, int size) {
    if (!Inside(list, count, base, size)) return false;
    for (int i = 0; i < count; ++i) {
        const InstrumentPlacement& p = list.get()[i];
        if (p.quadCount > kMaxQuadPoints) return false;
        if (p.quadCount > 0 && !Inside(p.quad, p.quadCount, base, size)) return false;
        if (!Inside(p.elements, p.elementCount, base, size, kInstrumentElementBytes)) return false;
        if (!p.parameter.isNull() && !Inside(p.parameter, 1, base, size)) return false;
    }
    return true;
}

// Treats an eye coordinate within a thousandth of zero as not set.
bool Small(float v) { return v > -0.001f && v < 0.001f; }

// The manager's Scene() is the world renderer's, so it is asked for only once a world renderer is
// known to exist. Callers must handle null.
SceneGraph* SceneOf(RenderManager* manager) {
    WorldRenderer* world = manager ? manager->World() : nullptr;
    return world ? &manager->Scene() : nullptr;
}

void SetViewport(SceneGraph& scene, const CockpitRect& r) { scene.SetPanelViewport(r.left, r.top, r.right, r.bottom); }
void SetWindow(SceneGraph& scene, const CockpitRect& r) { scene.SetViewWindow(r.left, r.top, r.right, r.bottom); }

WorldObject* CockpitAircraft() { return g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr; }

}  // namespace

// Walks the layout from the outside in: each array's range is proved before its records are read,
// since a record's own pointers can be trusted to be readable only then. The first failure ends
// the walk. reason may be null; otherwise it receives the failure text, or null when the layout
// fits.
bool CockpitLayoutFits(const void* data, int size, const char** reason) {
    const char* why = nullptr;
    const auto* base = static_cast<const uint8_t*>(data);
    const auto* layout = static_cast<const CockpitLayout*>(data);
    auto fail = [&](const char* text) {
        why = text;
        return false;
    };
    bool fits = [&] {
        if (!data || size < int(sizeof(CockpitLayout))) return fail("shorter than its head");
        if (!Inside(layout->panels, layout->panelCount, base, size)) return fail("its panels reach past it");
        if (!PlacementsInside(layout->placements, layout->placementCount, base, size))
            return fail("its layout placements reach past it");
        if (!Inside(layout->sprites, layout->spriteCount, base, size)) return fail("its sprites reach past it");
        for (int i = 0; i < layout->spriteCount; ++i)
            if (!ImageInside(layout->sprites.get()[i], base, size)) return fail("a sprite's pixels reach past it");
        if (!Inside(layout->fonts, layout->fontCount, base, size)) return fail("its fonts reach past it");
        for (int i = 0; i < layout->fontCount; ++i)
            if (!TextInside(layout->fonts.get()[i].name, base, size)) return fail("a font's name reaches past it");
        for (int n = 0; n < layout->panelCount; ++n) {
            const CockpitPanel& panel = layout->panels.get()[n];
            if (!Inside(panel.outline, panel.outlineCount, base, size)) return fail("a window outline reaches past it");
            if (!Inside(panel.images, panel.imageCount, base, size)) return fail("a panel's images reach past it");
            for (int i = 0; i < panel.imageCount; ++i)
                if (!ImageInside(panel.images.get()[i].image, base, size))
                    return fail("a panel image's pixels reach past it");
            if (!PlacementsInside(panel.placements, panel.placementCount, base, size))
                return fail("a panel's placements reach past it");
            if (!Inside(panel.art, panel.artCount, base, size)) return fail("a panel's art reaches past it");
            for (int i = 0; i < panel.artCount; ++i) {
                const ArtEntry& art = panel.art.get()[i];
                if (!TextInside(art.name, base, size)) return fail("an art name reaches past it");
                // The entry's object is untyped, so it is viewed as an image here. A null object
                // is allowed, which is why FindArt can return null for a name that exists.
                const Addr32<CockpitImage> image(static_cast<CockpitImage*>(art.object.get()));
                if (!art.object.isNull() && (!Inside(image, 1, base, size) || !ImageInside(*image.get(), base, size)))
                    return fail("an art image reaches past it");
            }
        }
        return true;
    }();
    if (reason) *reason = why;
    return fits;
}

// The order matters: the archive is added before the two tables are loaded, the tables before a
// layout is looked up, and the layout is in place before viewfix.txt edits it. Without a primary
// buffer there is no overlay, and the drawing methods test for that.
PitRenderer::PitRenderer(RenderManager* manager) : Renderer(manager) {
    // Only an archive this call added is removed again by the destructor.
    if (const char* path = FileSettings::Find("cockpit.nob", false)) ownsArchive_ = ResAdd(path, 1) == 0;
    layoutTable_ = static_cast<const LayoutTableEntry*>(ResLoad(kLayoutTableId));
    if (layoutTable_) layoutCount_ = ResSize(kLayoutTableId) / int(sizeof(LayoutTableEntry));
    instrumentTable_ = static_cast<const InstrumentTableEntry*>(ResLoad(kInstrumentTableId));
    if (instrumentTable_) instrumentTableSize_ = ResSize(kInstrumentTableId);
    g_Avionics = new Avionics;
    if (PrimaryBuffer* screen = Buffer::lastPrimary) {
        overlay_ = new ShadowBuffer(screen->Width(), screen->Height(), false, 0, 8);
        overlay_->SetPos(0, 0);
        overlay_->SetTarget(screen);
        overlay_->SetPalette(g_FlightPalette);
        overlay_->SetXColor(kBackground, true);
        overlay_->Clear(kBackground);
    }
    const int key = LayoutKeyForResolution(SystemSettings::FlightScreenResolution());
    SelectLayout(key, true);
    // Indexed by the layout key, which LayoutKeyForResolution keeps in 1 to 3: key 2 gives 800 by
    // 600. Row 0 merely fills the unused index.
    static constexpr int kSizes[4][2] = {{640, 480}, {640, 480}, {800, 600}, {1024, 768}};
    if (const char* path = FileSettings::Find("viewfix.txt", false))
        if (std::FILE* file = std::fopen(path, "r")) {
            ApplyViewFix(file, kSizes[key][0], kSizes[key][1]);
            std::fclose(file);
        }
}

// The layout goes while the avionics and the overlay still exist, because SelectLayout(0)
// deactivates and deletes the instruments. Key 0 frees the current layout and loads no other.
PitRenderer::~PitRenderer() {
    if (instrumentTable_) ResFree(const_cast<InstrumentTableEntry*>(instrumentTable_));
    instrumentTable_ = nullptr;
    SelectLayout(0, false);
    if (layoutTable_) ResFree(const_cast<LayoutTableEntry*>(layoutTable_));
    layoutTable_ = nullptr;
    delete g_Avionics;
    g_Avionics = nullptr;
    delete overlay_;
    overlay_ = nullptr;
    if (ownsArchive_)
        if (const char* path = FileSettings::Find("cockpit.nob", false)) ResRemove(path);
}

// Resolutions 1 and 4 share layout 2, and 2 and 5 share layout 3; every other value falls back to
// layout 1.
int PitRenderer::LayoutKeyForResolution(int resolution) {
    if (resolution == 1 || resolution == 4) return 2;
    if (resolution == 2 || resolution == 5) return 3;
    return 1;
}

// A negative azimuth asks for the panel of the given MFD. Otherwise the view is cut into 45 degree
// steps: azimuth 100 is sector 2, and with elevation 50 the key is 2 + 8 = 10. The elevation
// division truncates towards zero, so everything between -45 and 45 is the level ring, keys 0 to
// 7.
int PitRenderer::PanelForView(float elevation, float azimuth, int mfd) {
    if (azimuth < 0.0f) return mfd == 0 ? kMfdKeys[0] : mfd == 2 ? kMfdKeys[2] : kMfdKeys[1];
    int sector = static_cast<int>(azimuth / 45.0f);
    // An azimuth of 360 gives sector 8, which wraps to 0 here; larger values also land on sector
    // 0.
    if (sector < 0 || sector > 7) sector = 0;
    switch (static_cast<int>(elevation / 45.0f)) {
        case 1: return sector + 8;
        case -1: return sector + 16;
        case 2: return kStraightUp;
        default: return sector;
    }
}

void PitRenderer::SelectPanelForView(float elevation, float azimuth) {
    SelectPanel(PanelForView(elevation, azimuth, g_PlayerControl ? g_PlayerControl->CurrentMFD() : 0));
}

// Null both without a layout and while no panel is shown, as in the full screen view. The pointer
// lies in the layout's memory and dies with FreeLayout.
const CockpitPanel* PitRenderer::CurrentPanel() const {
    return layout_ && panelIndex_ >= 0 ? &layout_->panels.get()[panelIndex_] : nullptr;
}

template <class F>
void PitRenderer::ForPanelPlacements(F&& f) {
    if (const CockpitPanel* panel = CurrentPanel())
        for (int i = 0; i < panel->placementCount; ++i) f(panel->placements.get()[i]);
}

template <class F>
void PitRenderer::ForLayoutPlacements(F&& f) {
    if (layout_)
        for (int i = 0; i < layout_->placementCount; ++i) f(layout_->placements.get()[i]);
}

// Drops the old layout first, so a key that is not in the table, or a resource that is refused,
// leaves no layout at all. The panel is deselected before FreeLayout because its placements must
// be deactivated while their instruments still live.
void PitRenderer::SelectLayout(int key, bool now) {
    (void)now;
    SelectPanel(kNoPanel);
    FreeLayout();
    if (key == 0 || !layoutTable_) return;
    for (int i = 0; i < layoutCount_; ++i) {
        if (int(layoutTable_[i].key) != key) continue;
        const int id = int(layoutTable_[i].id);
        void* data = ResLoad(id);
        // On success layout_ holds the block until FreeLayout hands it to ResFree; on refusal it
        // is still this function's to free.
        if (!OnLayoutLoaded(data, data ? ResSize(id) : 0)) {
            if (data) ResFree(data);
            return;
        }
        layoutKey_ = key;
        return;
    }
}

// Deactivates the layout's own placements, then deletes the instruments in reverse order of their
// making, and frees the block last, since placements and font data lie inside it. The panel's
// placements must already be deactivated, which SelectLayout sees to.
void PitRenderer::FreeLayout() {
    if (!layout_) return;
    ForLayoutPlacements([](InstrumentPlacement& p) {
        if (Instrument* instrument = p.instrument.get()) instrument->Deactivate(p);
    });
    for (size_t i = instruments_.size(); i-- > 0;) delete instruments_[i].instrument;
    instruments_.clear();
    FreeFonts();
    ResFree(layout_);
    layout_ = nullptr;
    layoutSize_ = 0;
    layoutKey_ = 0;
    panelKey_ = kNoPanel;
    panelIndex_ = -1;
}

// Takes ownership of data only when it returns true. Instruments are made before the first panel
// is selected, because SelectPanel activates through the instrument cells that CreateInstruments
// fills.
bool PitRenderer::OnLayoutLoaded(void* data, int size) {
    if (!data) return false;
    const char* reason = nullptr;
    if (!CockpitLayoutFits(data, size, &reason)) {
        debug("ERROR: PitRenderer: the cockpit layout (%d bytes) is refused: %s\n", size, reason);
        return false;
    }
    layout_ = static_cast<CockpitLayout*>(data);
    layoutSize_ = size;
    CreateInstruments();
    SelectPanel(kFirstPanel);
    ForLayoutPlacements([](InstrumentPlacement& p) {
        if (Instrument* instrument = p.instrument.get()) instrument->Activate(p);
    });
    return true;
}

// Works in three steps: measure how small and how large each instrument is placed, make one
// instrument per id that has a placement, then bind the placements to them. Several placements
// with the same id share one instrument, which is why Update, Draw and Blit are passed the
// placement.
void PitRenderer::CreateInstruments() {
    // The table ends at an empty name, and at its resource's end whatever.
    std::vector<const InstrumentTableEntry*> entries;
    const auto* base = reinterpret_cast<const uint8_t*>(instrumentTable_);
    for (int i = 0; instrumentTable_ && i < instrumentTableSize_ / int(sizeof(InstrumentTableEntry)); ++i) {
        const InstrumentTableEntry& entry = instrumentTable_[i];
        if (!TextInside(entry.name, base, instrumentTableSize_) || !*entry.name.get()) break;
        entries.push_back(&entry);
    }
    struct Extent {
        CockpitRect smallest, largest;
    };
    std::vector<Extent> extents(entries.size());
    // The starting values lose to real placements: smallest begins as the full viewport, and
    // largest begins with width and height 0 and left at -1, which marks an entry without
    // placements.
    for (Extent& e : extents) {
        e.smallest = {0, 0, layout_->viewport.right, layout_->viewport.bottom};
        e.largest = {-1, 0, -1, 0};
    }
    for (int n = 0; n < layout_->panelCount; ++n) {
        const CockpitPanel& panel = layout_->panels.get()[n];
        for (int i = 0; i < panel.placementCount; ++i) {
            const CockpitRect& r = panel.placements.get()[i].rect;
            for (size_t k = 0; k < entries.size(); ++k) {
                if (entries[k]->id != panel.placements.get()[i].id) continue;
                Extent& e = extents[k];
                // Width and height are tracked apart and may come from different placements: 64 by
                // 64 and 100 by 40 give a smallest of 64 by 40 and a largest of 100 by 64.
                if (r.right - r.left < e.smallest.right - e.smallest.left) e.smallest.left = r.left, e.smallest.right = r.right;
                if (r.bottom - r.top < e.smallest.bottom - e.smallest.top) e.smallest.top = r.top, e.smallest.bottom = r.bottom;
                if (r.right - r.left > e.largest.right - e.largest.left) e.largest.left = r.left, e.largest.right = r.right;
                if (r.bottom - r.top > e.largest.bottom - e.largest.top) e.largest.top = r.top, e.largest.bottom = r.bottom;
            }
        }
    }
    for (int i = 0; i < layout_->placementCount; ++i) {
        const CockpitRect& r = layout_->placements.get()[i].rect;
        for (size_t k = 0; k < entries.size(); ++k) {
            if (entries[k]->id != layout_->placements.get()[i].id) continue;
            Extent& e = extents[k];
            // Layout placements are merged edge by edge instead of by size: smallest takes the
            // lower of each edge, largest the higher. A single rectangle {10, 20, 110, 60} turns
            // the starting {-1, 0, -1, 0} into exactly itself.
            e.smallest = {std::min(e.smallest.left, r.left), std::min(e.smallest.top, r.top),
                          std::min(e.smallest.right, r.right), std::min(e.smallest.bottom, r.bottom)};
            e.largest = {std::max(e.largest.left, r.left), std::max(e.largest.top, r.top),
                         std::max(e.largest.right, r.right), std::max(e.largest.bottom, r.bottom)};
        }
    }
    for (size_t k = 0; k < entries.size(); ++k) {
        // Still at the starting -1: no placement uses this instrument, so none is made.
        if (extents[k].largest.left < 0) continue;
        bool made = false;
        // A second table entry with the same id is skipped once the first has produced an
        // instrument; if the first had no factory or its factory returned null, the second gets
        // its turn.
        for (const Created& c : instruments_) made |= c.id == entries[k]->id;
        if (made) continue;
        InstrumentFactory factory = instruments::Find(entries[k]->name.get());
        if (!factory) continue;
        if (Instrument* instrument = factory(this, extents[k].smallest, extents[k].largest)) {
            instruments_.push_back({instrument, entries[k]->id});
            const char* name = entries[k]->name.get();
            const CockpitRect& r = extents[k].largest;
            // The name is logged up to its first underscore: ABC_DEF appears as ABC.
            debug("STATUS: Cockpit: %.*s made, %d x %d at its largest\n", int(std::strcspn(name, "_")), name,
                  r.right - r.left, r.bottom - r.top);
        }
    }
    auto bind = [this](InstrumentPlacement& p) {
        // The cell comes out of the loaded resource, so it is cleared first. A placement that is
        // faulty or whose id has no instrument stays null, and the loops over placements skip it.
        p.instrument = Addr32<Instrument>();
        if (const char* fault = PlacementFault(p)) {
            debug("ERROR: PitRenderer: placement of instrument %u at (%d, %d, %d, %d): %s: nothing is drawn there\n",
                  p.id, p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, fault);
            p.flags = 0;
            return;
        }
        for (const Created& c : instruments_)
            if (c.id == p.id) {
                p.instrument.set(c.instrument);
                break;
            }
        p.flags = 1;
    };
    for (int n = 0; n < layout_->panelCount; ++n) {
        CockpitPanel& panel = layout_->panels.get()[n];
        for (int i = 0; i < panel.placementCount; ++i) bind(panel.placements.get()[i]);
    }
    ForLayoutPlacements(bind);
}

// Finds faults that concern one placement alone and returns their text, or null when it can be
// drawn. Counts and list ranges were checked by CockpitLayoutFits; this goes one level deeper,
// into the image tables of the elements.
const char* PitRenderer::PlacementFault(const InstrumentPlacement& p) const {
    if (p.rect.right <= p.rect.left || p.rect.bottom <= p.rect.top) return "no area";
    if (p.quadCount > 0 && p.quadCount != kMaxQuadPoints) return "quad corners that are not 4 points";
    const auto* base = reinterpret_cast<const uint8_t*>(layout_);
    const auto* elements = static_cast<const InstrumentElement*>(p.elements.get());
    for (int i = 0; elements && i < p.elementCount; ++i) {
        const InstrumentElement& e = elements[i];
        if (e.images.isNull() || e.imageCount <= 0) return "an element without an image table";
        if (!Inside(e.images, e.imageCount, base, layoutSize_)) return "an element's images reach past the layout";
        for (int k = 0; k < e.imageCount; ++k)
            if (!ImageInside(e.images.get()[k], base, layoutSize_)) return "an element's image reaches past the layout";
    }
    return nullptr;
}

// Switches panel in a fixed order: deactivate the old placements while panelIndex_ still points to
// them, release the old mask, find the key, activate the new placements, then set up the scene.
// Selecting the current key again does nothing, so no redraw is started. An unknown key ends in
// the state without a panel. The instrument part runs even when there is no scene.
void PitRenderer::SelectPanel(int key) {
    if (!layout_) return;
    if (key == kFirstPanel) key = layout_->panelCount > 0 ? int(layout_->panels.get()[0].key) : kNoPanel;
    if (key == panelKey_) return;
    ForPanelPlacements([](InstrumentPlacement& p) {
        if (Instrument* instrument = p.instrument.get()) instrument->Deactivate(p);
    });
    SceneGraph* scene = SceneOf(Manager());
    if (scene && panelIndex_ >= 0) scene->ReleaseCockpitMask();
    int found = -1;
    for (int n = 0; n < layout_->panelCount && found < 0; ++n)
        if (int(layout_->panels.get()[n].key) == key) found = n;
    if (found >= 0) {
        panelIndex_ = found;
        panelKey_ = key;
        ForPanelPlacements([](InstrumentPlacement& p) {
            if (Instrument* instrument = p.instrument.get()) instrument->Activate(p);
        });
        // Starts a full redraw: at 1 DrawingMemory clears the overlay and DrawImages copies the
        // pictures into it again.
        redrawCount_ = 1;
        if (!scene) return;
        // An MFD panel hides the world, so viewport, mask and eye are left alone; the next panel
        // of another kind shows the world again and sets them.
        if (key == kMfdKeys[0] || key == kMfdKeys[1] || key == kMfdKeys[2]) {
            scene->ShowWorld(false);
            return;
        }
        const CockpitPanel& panel = layout_->panels.get()[found];
        scene->ShowWorld(true);
        SetViewport(*scene, layout_->viewport);
        const CockpitRect& w = panel.window;
        // A window of four zeros means the panel has none, and the scene keeps the one it had.
        if (w.left || w.top || w.right || w.bottom) SetWindow(*scene, w);
        scene->BuildCockpitMask(panel.outlineCount > 0 ? &panel.outline.get()->x : nullptr, panel.outlineCount);
        // One coordinate beyond a thousandth makes the panel's eye count: {0, 0, 0.5} is used as
        // it is, while {0, 0, 0.0005} falls back to the layout's eye.
        const bool own = !(Small(panel.eye[0]) && Small(panel.eye[1]) && Small(panel.eye[2]));
        const float* eye = own ? panel.eye : layout_->eye;
        scene->SetEyeOffset(eye[0], eye[1], eye[2]);
        return;
    }
    panelIndex_ = -1;
    // Any key that was not found, apart from the full screen one, is recorded as no panel, so
    // asking for it again repeats the search.
    panelKey_ = key == kFullScreen ? kFullScreen : kNoPanel;
    if (!scene) return;
    scene->ShowWorld(true);
    if (key == kFullScreen) {
        SetViewport(*scene, layout_->fullView);
        SetWindow(*scene, layout_->fullView);
        scene->SetEyeOffset(0.0f, 0.0f, 0.0f);
    } else {
        // Without a panel the viewport stays the cockpit's and the window opens to the full view,
        // with the layout's own eye.
        SetViewport(*scene, layout_->viewport);
        SetWindow(*scene, layout_->fullView);
        scene->SetEyeOffset(layout_->eye[0], layout_->eye[1], layout_->eye[2]);
    }
}

// Needs both a layout and a player aircraft; Calc, Render and Update do nothing while either is
// missing.
bool PitRenderer::Drawing() const { return layout_ && CockpitAircraft(); }

void PitRenderer::Start() {
    for (const Created& c : instruments_) c.instrument->Start();
}

// The avionics go first, so instruments updated afterwards in the same frame find this frame's
// values there. Unlike Render, this also runs on frames nobody sees.
void PitRenderer::Calc() {
    if (!Drawing()) return;
    if (g_Avionics) g_Avionics->Update();
    auto update = [](InstrumentPlacement& p) {
        if (Instrument* instrument = p.instrument.get()) instrument->Update(p);
    };
    ForPanelPlacements(update);
    ForLayoutPlacements(update);
}

void PitRenderer::Render() {
    if (!Drawing()) return;
    // Frames nobody sees are not drawn; the next one seen is drawn whole.
    if (!FrameIsSeen()) {
        unseen_ = true;
        return;
    }
    if (unseen_) {
        unseen_ = false;
        RedrawAll();
    }
    auto draw = [](InstrumentPlacement& p) {
        if (Instrument* instrument = p.instrument.get()) instrument->Draw(p);
    };
    ForPanelPlacements(draw);
    ForLayoutPlacements(draw);
}

// Composes the frame from back to front: panel images of layer 0, panel instruments, images of
// layer 1, then the layout's instruments. FlushDirty copies the result to the screen, and
// placements flagged for it blit afterwards, on top of what was copied.
void PitRenderer::Update() {
    if (!Drawing() || !FrameIsSeen()) return;
    if (overlay_ && Buffer::lastPrimary) overlay_->SetPalette(Buffer::lastPrimary->GetPalette());
    auto step = [this](InstrumentPlacement& p) {
        Instrument* instrument = p.instrument.get();
        if (!instrument) return;
        DrawingSurface surface;
        GetDrawingSurface(surface);
        if (p.flags & placementflags::kBlitBeforeElements) instrument->Blit(p);
        // A placement is redrawn in full while a panel redraw is running or when its flag asks for
        // it every frame; otherwise the instrument is told that only changes are due.
        instrument->RedrawChanged(p, surface, redrawCount_ > 0 || (p.flags & placementflags::kRedrawEveryFrame));
    };
    if (CurrentPanel()) {
        DrawImages(0);
        ForPanelPlacements(step);
        DrawImages(1);
    }
    ForLayoutPlacements(step);
    FlushDirty();
    auto blit = [](InstrumentPlacement& p) {
        if (Instrument* instrument = p.instrument.get())
            if (p.flags & placementflags::kBlitAfterFlush) instrument->Blit(p);
    };
    ForPanelPlacements(blit);
    ForLayoutPlacements(blit);
    // A full redraw lasts two seen frames: the count goes 1, 2, then 3, which resets to 0. Unseen
    // frames return above and do not use it up.
    if (redrawCount_ > 0 && ++redrawCount_ == 3) redrawCount_ = 0;
}

// The first call of a frame locks the overlay and resets the dirty rectangle; later calls return
// the same memory until FlushDirty unlocks it. The result is null without an overlay, and pitch is
// then 0.
uint8_t* PitRenderer::DrawingMemory(int* pitch) {
    if (!locked_) {
        locked_ = true;
        // An inverted rectangle, so the first InvalidateRect sets all four edges and right stays
        // at -1 if nobody reports a change.
        dirty_ = {10000, 10000, -1, -1};
        if (overlay_) {
            if (redrawCount_ == 1) overlay_->Clear(kBackground);
            memory_ = static_cast<uint8_t*>(overlay_->GetMemoryPtr(true, true));
        }
    }
    if (pitch) *pitch = overlay_ ? overlay_->Pitch() : 0;
    return memory_;
}

void PitRenderer::GetDrawingSurface(DrawingSurface& surface) {
    int pitch = 0;
    // Reset first, so a caller without overlay memory gets an empty surface and not leftovers from
    // an earlier one.
    surface = DrawingSurface();
    surface.memory = DrawingMemory(&pitch);
    if (!overlay_ || !surface.memory) return;
    if (Buffer::lastPrimary) overlay_->SetPalette(Buffer::lastPrimary->GetPalette());
    surface.bytesPerPixel = overlay_->BytesPerPixel();
    surface.primitives = surface.bytesPerPixel == 1 ? PrimitiveManager::s_primitives8 : PrimitiveManager::s_primitives16;
    surface.width = overlay_->Width();
    surface.height = overlay_->Height();
    surface.pitch = pitch;
    // Pitch counts bytes, this counts pixels: 1280 bytes at 2 bytes per pixel are 640.
    surface.pitchPixels = pitch / surface.bytesPerPixel;
    if (const Palette* palette = overlay_->GetPalette())
        surface.colors = palette->ColorData(surface.bytesPerPixel == 2 ? overlay_->Format() : kFormat565);
}

// Needs a current panel, which Update checks before calling. Pixels go into the overlay only on
// the first frame of a redraw and stay there; on other frames an image is at most queued for
// copying to the screen.
void PitRenderer::DrawImages(int layer) {
    const CockpitPanel* panel = CurrentPanel();
    int pitch = 0;
    uint8_t* memory = DrawingMemory(&pitch);
    const int width = overlay_ ? overlay_->Width() : 0, height = overlay_ ? overlay_->Height() : 0;
    for (int i = 0; i < panel->imageCount; ++i) {
        const PanelImage& image = panel->images.get()[i];
        if (image.layer != layer) continue;
        const CockpitImage& pic = image.image;
        if (redrawCount_ == 1 && memory && pic.pixels.get()) {
            // Clipped to the overlay; index 0 of a keyed image is a hole.
            for (int y = std::max(0, -image.y); y < pic.height && image.y + y < height; ++y) {
                const uint8_t* from = pic.pixels.get() + size_t(y) * size_t(pic.width);
                uint8_t* to = memory + size_t(image.y + y) * size_t(pitch);
                for (int x = std::max(0, -image.x); x < pic.width && image.x + x < width; ++x)
                    if (pic.plain || from[x] != kBackground) to[image.x + x] = from[x];
            }
        }
        // The images' own rectangles are copied as they are; instruments
        // grow the dirty rectangle.
        if (image.everyFrame == 1 || redrawCount_ > 0)
            flushes_.push_back({{image.x, image.y, image.x + pic.width, image.y + pic.height}, pic.plain != 0});
    }
}

// Ends the frame's lock and copies the queued image rectangles, then the instruments' dirty
// rectangle, to the screen. Only an 8-bit screen of the overlay's size is copied to, since the
// bytes are moved as they are; otherwise the overlay is just unlocked.
void PitRenderer::FlushDirty() {
    if (!locked_) return;
    locked_ = false;
    if (!memory_) return;
    PrimaryBuffer* screen = Buffer::lastPrimary;
    const int width = overlay_->Width(), height = overlay_->Height();
    auto* to = screen && screen->Bits() == 8 && screen->Width() == width && screen->Height() == height
                   ? static_cast<uint8_t*>(screen->GetMemoryPtr(true, true))
                   : nullptr;
    if (to) {
        const int pitch = overlay_->Pitch(), screenPitch = screen->Pitch();
        // Opaque images go row by row; the rest keeps the 3-D view where
        // the overlay holds its transparent index.
        auto copy = [&](const CockpitRect& r, bool opaque) {
            // Rectangles may reach past the screen: left -10 and right 50 copy columns 0 to 49.
            const int left = std::max(0, r.left), right = std::min(width, r.right);
            for (int y = std::max(0, r.top); y < std::min(height, r.bottom) && left < right; ++y) {
                const uint8_t* from = memory_ + size_t(y) * size_t(pitch);
                uint8_t* row = to + size_t(y) * size_t(screenPitch);
                if (opaque) {
                    std::memcpy(row + left, from + left, size_t(right - left));
                    continue;
                }
                for (int x = left; x < right; ++x)
                    if (from[x] != kBackground) row[x] = from[x];
            }
        };
        for (const Flush& f : flushes_) copy(f.rect, f.opaque);
        // Right is still -1 when no instrument reported a change this frame.
        if (dirty_.right > 0) copy(dirty_, false);
        screen->Finish();
    }
    flushes_.clear();
    overlay_->Finish();
    memory_ = nullptr;
}

void PitRenderer::Pause(int flag) { (void)flag; }

// Grows one bounding rectangle: after (100, 50, 164, 82), adding (10, 60, 20, 70) gives (10, 50,
// 164, 82). Call it after DrawingMemory has been called in the frame, because the first call there
// resets the rectangle.
void PitRenderer::InvalidateRect(int left, int top, int right, int bottom) {
    dirty_.left = std::min(dirty_.left, left);
    dirty_.top = std::min(dirty_.top, top);
    dirty_.right = std::max(dirty_.right, right);
    dirty_.bottom = std::max(dirty_.bottom, bottom);
}

// The current panel's art hides a layout font of the same name, and within a list the last entry
// of a name wins because the search runs backwards. The result depends on the panel selected at
// the time.
const ArtEntry* PitRenderer::FindArtEntry(const char* name) const {
    if (!name || !layout_) return nullptr;
    if (const CockpitPanel* panel = CurrentPanel())
        for (int i = panel->artCount - 1; i >= 0; --i)
            if (std::strcmp(panel->art.get()[i].name.get(), name) == 0) return &panel->art.get()[i];
    for (int i = layout_->fontCount - 1; i >= 0; --i)
        if (std::strcmp(layout_->fonts.get()[i].name.get(), name) == 0) return &layout_->fonts.get()[i];
    return nullptr;
}

const void* PitRenderer::FindArt(const char* name) const {
    const ArtEntry* entry = FindArtEntry(name);
    return entry ? entry->object.get() : nullptr;
}

// Fonts are built on first use and cached by the address of their data, so two names for the same
// data share one Font. They belong to this renderer and live until FreeFonts, so callers must not
// keep them past a layout change.
const Font* PitRenderer::FindFont(const char* name) {
    const ArtEntry* entry = FindArtEntry(name);
    if (!entry || !entry->object.get() || entry->size == 0) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(layout_);
    const auto* at = static_cast<const uint8_t*>(entry->object.get());
    const uintptr_t where = reinterpret_cast<uintptr_t>(at);
    // CockpitLayoutFits checks only the names of the layout's fonts, so the data's range is
    // checked here before SetFont reads it.
    if (where < base || uint64_t(where - base) + entry->size > uint64_t(layoutSize_)) return nullptr;
    for (const auto& [object, font] : fonts_)
        if (object == at) return font;
    // A bad font is logged once and kept as none.
    Font* font = SetFont(at, entry->size);
    fonts_.push_back({at, font});
    return font;
}

void PitRenderer::FreeFonts() {
    for (auto& entry : fonts_) FreeFont(entry.second);
    fonts_.clear();
}

SceneGraph* PitRenderer::Scene() const { return SceneOf(Manager()); }

// Returns null for an index out of range or without a layout; the image lies in the layout's
// memory.
const CockpitImage* PitRenderer::GetSprite(int n) const {
    if (!layout_ || n < 0 || n >= layout_->spriteCount) return nullptr;
    return &layout_->sprites.get()[n];
}

void PitRenderer::GetPanelEyeOffset(Vectort<float>& out) const {
    if (!layout_) return;
    const CockpitPanel* panel = CurrentPanel();
    const float* eye = panel ? panel->eye : layout_->eye;
    // Reorders the axes from the layout's to the caller's: an eye of {1, 2, 3} becomes {-3, 1,
    // -2}. Without a layout out keeps what the caller put in.
    out = {-eye[2], eye[0], -eye[1]};
}

// Reads records of whole numbers: width, height, panel key and kind, then four window edges for
// kind 0, or an outline index with x and y for kind 1. For example 800 600 3 0 0 0 800 400 sets
// the window of panel 3 when the flight runs at 800 by 600. The edits go into the loaded layout
// only, and SelectPanel passes them on when it next sets up that panel.
void PitRenderer::ApplyViewFix(std::FILE* file, int width, int height) {
    if (!file) return;
    auto read = [file](int& value) { return std::fscanf(file, "%d", &value) == 1; };
    for (;;) {
        int w, h, key, kind;
        // Running out of numbers between two records is the normal end; the check after the loop
        // tells it from text.
        if (!read(w)) break;
        if (!read(h) || !read(key) || !read(kind)) {
            debug("WARNING: viewfix.txt: a record ends early or holds text: the rest is not read\n");
            return;
        }
        // Stays null for a record of another screen size or an unknown key. Its values are still
        // read below, so that the next record starts at the right number.
        CockpitPanel* panel = nullptr;
        if (layout_ && w == width && h == height)
            for (int n = 0; n < layout_->panelCount && !panel; ++n)
                if (int(layout_->panels.get()[n].key) == key) panel = &layout_->panels.get()[n];
        if (kind == 0) {
            CockpitRect r;
            if (!read(r.left) || !read(r.top) || !read(r.right) || !read(r.bottom)) {
                debug("WARNING: viewfix.txt: a view window ends early or holds text: the rest is not read\n");
                return;
            }
            if (panel) panel->window = r;
        } else if (kind == 1) {
            int index, x, y;
            if (!read(index) || !read(x) || !read(y)) {
                debug("WARNING: viewfix.txt: an outline point ends early or holds text: the rest is not read\n");
                return;
            }
            // The index is checked against the outline's count because the write below goes
            // straight into the layout block.
            if (panel && (index < 0 || index >= panel->outlineCount)) {
                debug("WARNING: viewfix.txt: panel %d has no outline point %d: the record is skipped\n", key, index);
            } else if (panel) {
                panel->outline.get()[index] = {x, y};
            }
        }
    }
    if (!std::feof(file)) debug("WARNING: viewfix.txt: text where a number was due: the rest is not read\n");
}
