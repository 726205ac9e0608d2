/*
 * Keeps the front end's display in a table of buffer slots, in which the primary buffer stands for
 * the screen. PanelgfxInit makes the table and loads the fonts, UIGraphicsInit fills the slots,
 * UIGraphicsTerm empties them and PanelgfxTerm frees the table, in that order. Pictures and
 * immediate-mode drawing can go to the background or overlays buffer, which a blit then copies to
 * the primary one, while the platform's text and shapes land directly on the primary buffer's
 * pixels. Either way ScreenDrawn shows the result, at once or when the last hold is released.
 */
#include "ui/panelgfx/panelgfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "shell/miscexp.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// An array of kUIBufferSlots owned pointers, each null while its slot is empty. The array itself
// is null before PanelgfxInit and after PanelgfxTerm, which is why the helpers test it first.
Buffer** g_buffers = nullptr;
Font* g_font = nullptr;
// Exists only while the display is open: UIGraphicsInit creates it and UIGraphicsTerm closes it.
HANDLE g_loadMutex = nullptr;

// What the controls' contexts draw on: the primary buffer's pixels, in its
// colours, and the bitmap font's glyphs.
platform::ScreenSurface g_surface;
// A copy of the primary buffer's palette that g_surface points to. It does not follow the palette
// by itself; SyncColours must run after each change.
PALETTEENTRY g_colours[Palette::kMaxEntries];
platform::GlyphSet g_glyphs;

// The faces of the font table, the dialog's title and the options window's
// 8-point Arial, each its own file.
constexpr const char* kFaceFiles[] = {"ARIAL16.FNT", "ARIAL11.FNT", "ARIALN8.FNT", "COUR11.FNT",  "COUR15.FNT",  "QXSCR14.FNT",
                                      "QXTYPE12.FNT", "QXSCR16.FNT", "QXSCR20.FNT", "ARIBLK16.FNT"};
constexpr int kFaceCount = static_cast<int>(std::size(kFaceFiles));
// Runs parallel to g_faces and kFaceFiles: the same index means the same file. A null entry means
// that the face is not registered with the platform.
Font* g_faceFonts[kFaceCount] = {};
platform::GlyphSet g_faces[kFaceCount];

// Wraps a font in callbacks that get the font back as an untyped pointer. The set does not own the
// font, so the font must outlive every use of the set.
platform::GlyphSet GlyphsOf(const Font* font) {
    platform::GlyphSet set;
    set.width = font->charWidth;
    set.height = font->charHeight;
    set.font = font;
    set.covers = [](const void* f, unsigned char code) { return static_cast<const Font*>(f)->Covers(code); };
    set.pixel = [](const void* f, unsigned char code, int x, int y) {
        return static_cast<const Font*>(f)->Pixel(code, x, y);
    };
    // Only a proportional font brings its own advances, face and weight; for a fixed one these
    // keep their defaults.
    if (font->Proportional()) {
        set.advance = [](const void* f, unsigned char code) { return static_cast<const Font*>(f)->Advance(code); };
        set.face = font->face;
        set.weight = font->weight;
    }
    return set;
}

// A missing face draws in the common glyphs scaled; a bad file says so.
void LoadFaces() {
    // Each failure only skips its own file, so one missing or bad font does not keep the others
    // from loading.
    for (int i = 0; i < kFaceCount; ++i) {
        const char* path = FileSettings::Find(kFaceFiles[i], false);
        if (!path) {
            debug("WARNING: the font %s is missing: its text is drawn in the common font", kFaceFiles[i]);
            continue;
        }
        Font* font = LoadFont(path);
        // A font that is not proportional would get no face name from GlyphsOf, so it is freed
        // here and not registered.
        if (font && !font->Proportional()) {
            debug("ERROR: the font %s has no face: its text is drawn in the common font", kFaceFiles[i]);
            FreeFont(font);
            font = nullptr;
        }
        if (!font) continue;
        g_faceFonts[i] = font;
        g_faces[i] = GlyphsOf(font);
        // The platform is given the address of the array element, so the set is filled in first
        // and stays in place until FreeFaces removes it.
        platform::AddFontFace(&g_faces[i]);
    }
}

void FreeFaces() {
    for (int i = 0; i < kFaceCount; ++i) {
        if (!g_faceFonts[i]) continue;
        // The face is unregistered before its font is freed; the other way round the platform
        // would hold a set that points to a deleted font. Clearing the entry makes a second call
        // skip it.
        platform::RemoveFontFace(&g_faces[i]);
        FreeFont(g_faceFonts[i]);
        g_faceFonts[i] = nullptr;
        g_faces[i] = {};
    }
}

void SyncColours() {
    Buffer* primary = g_buffers ? g_buffers[kUISlotPrimary] : nullptr;
    const Palette* palette = primary ? primary->GetPalette() : nullptr;
    for (int i = 0; i < Palette::kMaxEntries; ++i) {
        const auto grey = static_cast<uint8_t>(i);
        // Without a primary buffer or a palette the colours become a grey ramp: index 128 is 128,
        // 128, 128.
        const PaletteEntry e = palette ? palette->GetEntry(i) : PaletteEntry{grey, grey, grey, 0};
        g_colours[i] = {e.r, e.g, e.b, 0};
    }
}

// Holds nest, so they are counted. The flag beside the count remembers that something was drawn
// meanwhile, however often.
int g_holds = 0;
bool g_heldDrawing = false;

void ShowScreen() {
    if (g_buffers && g_buffers[kUISlotPrimary]) g_buffers[kUISlotPrimary]->Blit();
}

// What a control drew is on the screen: the primary buffer stands for it.
void ScreenDrawn(void*) {
    // During a hold the drawing is only noted, so many controls drawn in a row cost one update of
    // the screen when the hold ends.
    if (g_holds > 0) g_heldDrawing = true;
    else ShowScreen();
}

void StartScreenSurface(HWND window) {
    Buffer* primary = g_buffers[kUISlotPrimary];
    // The surface works with one-byte colour indices, so it is set up only for an 8-bit primary
    // buffer whose memory can be reached. Otherwise the platform gets neither the surface nor the
    // glyphs.
    if (!primary || primary->Bits() != 8 || !primary->GetMemoryPtr(true, true)) return;
    g_surface.pixels = static_cast<uint8_t*>(primary->GetMemoryPtr(true, true));
    g_surface.width = primary->Width();
    g_surface.height = primary->Height();
    g_surface.pitch = primary->Pitch();
    g_surface.colours = g_colours;
    g_surface.origin = window;
    g_surface.drawn = ScreenDrawn;
    // The colours are filled in before the surface is handed over, so nothing can be drawn through
    // an empty table.
    SyncColours();
    platform::SetScreenSurface(&g_surface);
    // Without the common font the surface still works; only the glyph set is left unset.
    if (g_font) {
        g_glyphs = GlyphsOf(g_font);
        platform::SetGlyphSet(&g_glyphs);
    }
}

// Must run before the primary buffer is deleted, since g_surface points into its pixels, and
// before the common font is freed, since g_glyphs points to it.
void StopScreenSurface() {
    platform::SetScreenSurface(nullptr);
    platform::SetGlyphSet(nullptr);
    g_surface = {};
}

// Checks the table but not the index, so pass only slot constants or an index below
// kUIBufferSlots. UIBufferSlot is the checked form for other callers.
Buffer* Slot(int slot) { return g_buffers ? g_buffers[slot] : nullptr; }

// Deleting an empty slot does nothing. Setting it to null is what lets the load functions and
// UIGraphicsInit fill the slot again.
void DeleteSlot(int slot) {
    if (!g_buffers) return;
    delete g_buffers[slot];
    g_buffers[slot] = nullptr;
}

uint32_t ClearColour() {
    UIResources* resources = UIResources::Instance();
    return resources ? resources->ClearColor() : 0;
}

// Falls back to -1, which is also what UIGraphicsInit gives the background buffer as its key.
int TransparentColour() {
    UIResources* resources = UIResources::Instance();
    return resources ? static_cast<int>(resources->TransparentColor()) : -1;
}

void ShowScreen();
void ScreenDrawn(void*);

void ClearSlot(int slot) {
    if (Buffer* buffer = Slot(slot)) buffer->Clear(ClearColour());
}

// The primary buffer stands for the screen: what is copied onto it is
// shown, as on a display whose primary surface is what it shows.
void BlitSlot(int slot) {
    if (Buffer* buffer = Slot(slot)) {
        buffer->Blit();
        // The primary buffer's own Blit already shows it, so calling ScreenDrawn for it would show
        // it twice. It also means that flipping the primary buffer takes effect even during a
        // hold.
        if (slot != kUISlotPrimary) ScreenDrawn(nullptr);
    }
}

// The control's actual rectangle in front-end pixels; false for a window
// without a window object.
bool AreaOf(HWND window, RECT* area) {
    // A null window is refused before the lookup. On failure the caller's rectangle is left
    // unchanged.
    UIMaster* master = UIMaster::Instance();
    Panelwnd* control = master && window ? master->FindWindowA(window) : nullptr;
    if (!control) return false;
    *area = {control->ActualX(), control->ActualY(), control->ActualX() + control->ActualCX(),
             control->ActualY() + control->ActualCY()};
    return true;
}

// The background or overlays buffer of a blit's target; null for others.
Buffer* MemoryTarget(UI_BUFFER buffer) {
    // The primary buffer gives null here, so the callers that rely on this refuse it as a target;
    // UIGraphicsBlitRESFile handles it before asking.
    if (buffer == UI_BUFFER_BACKGROUND) return Slot(kUISlotBackground);
    if (buffer == UI_BUFFER_OVERLAYS) return Slot(kUISlotOverlays);
    return nullptr;
}

bool DrawById(int bitmapId, Buffer* target, RECT source, RECT destination, bool transparent) {
    // The drawing function is a pointer that may not be set yet. That counts as not drawn, as does
    // an empty target slot.
    if (!G_fpMiscellaneous.DrawBitmapByID || !target) return false;
    return G_fpMiscellaneous.DrawBitmapByID(
        DrawBitmapByIDRecord{bitmapId, target, source, destination, TransparentColour(), transparent});
}

// Draws a buffer onto a target with the colour key; the source keeps the
// target and rectangles.
void DrawKeyed(Buffer& source, Buffer* target, RECT from, RECT to) {
    source.SetTarget(target);
    source.SetSrcRect(from.left, from.top, from.right, from.bottom);
    source.SetDestRect(to.left, to.top, to.right, to.bottom);
    source.SetXColor(TransparentColour(), false);
    source.Blit();
}

int SideOf(int slot, bool width) {
    Buffer* map = Slot(slot);
    // -1 says that no map is loaded.
    if (!map) return -1;
    return width ? map->Width() : map->Height();
}

}  // namespace

void PanelgfxInit() {
    // A table that already exists is used again. The null test further down keeps the loop away
    // from a failed allocation.
    if (!g_buffers) {
        g_buffers = new (std::nothrow) Buffer*[kUIBufferSlots];
        QX_MemAssert(g_buffers != nullptr, 0, g_buffers);
    }
    if (g_buffers)
        for (int i = 0; i < kUIBufferSlots; ++i) g_buffers[i] = nullptr;
    if (const char* path = FileSettings::Find("E_FONT01.FNT", false)) {
        // The old font is freed only once the file has been found, so a missing file keeps the
        // font that is already loaded.
        FreeFont(g_font);
        g_font = LoadFont(path);
    }
    // Freed first, so that starting the library a second time does not register the same faces
    // twice.
    FreeFaces();
    LoadFaces();
    g_loadMutex = nullptr;
}

// Frees the array but not the buffers in it, so UIGraphicsTerm has to come first. That call also
// takes the glyph set, which points to g_font, away from the platform.
void PanelgfxTerm() {
    delete[] g_buffers;
    g_buffers = nullptr;
    FreeFont(g_font);
    g_font = nullptr;
    FreeFaces();
}

// Still owned here, and null when the font file was missing or could not be loaded.
Font* UIBitmapFont() { return g_font; }

Buffer* UIBufferSlot(int slot) {
    return g_buffers && slot >= 0 && slot < kUIBufferSlots ? g_buffers[slot] : nullptr;
}

// Null unless the display is open. The handle stays owned here, so callers must not close it.
HANDLE UILoadMutex() { return g_loadMutex; }

// ---- the display ----------------------------------------------------------------------

bool UIGraphicsInit(HWND window, int width, int height, int depth, bool primaryFlag, bool withSound) {
    // Can be called again while the display is open: the mutex and each buffer are made only when
    // they are missing, while the ratios and the window's place are set anew.
    if (!g_buffers) {
        debug("ERROR: panelgfx: the display is opened before the library started\n");
        return false;
    }
    if (!g_loadMutex) g_loadMutex = CreateMutexA(nullptr, FALSE, kUILoadMutex);
    if (UIMaster* master = UIMaster::Instance()) {
        // Scales from the 1024 by 768 layout: a display of 800 by 600 gives 0.78125 both ways.
        master->SetRatioX(width / 1024.0);
        master->SetRatioY(height / 768.0);
    }
    // Centred across the screen and placed at its top: 1024 wide on a screen of 1920 starts at x =
    // 448.
    MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, 0, width, height, FALSE);
    if (!g_buffers[kUISlotPrimary]) {
        std::memset(Buffer::specifiedDev, 0, sizeof Buffer::specifiedDev);
        Buffer::CreateDD(true);
        if (withSound) UISoundInit(window);
        // The second argument is true unless the environment variable is set; its value is not
        // looked at.
        Buffer::SetDDAccess(window, std::getenv("VEXPANELWND") == nullptr);
        auto* primary = new (std::nothrow) PrimaryBuffer(width, height, depth, primaryFlag, false);
        QX_MemAssert(primary != nullptr, 0, primary);
        g_buffers[kUISlotPrimary] = primary;
        if (primary) {
            // Cleared before the surface is set up, so controls never draw over leftover memory.
            primary->Clear(0);
            StartScreenSurface(window);
            if (UIResources* resources = UIResources::Instance()) {
                // These two colours must be set before the loop below, which reads the clear
                // colour as the overlays' key. The transparent colour is pure magenta.
                resources->SetClearColor(0, 0, 0);
                resources->SetTransparentColor(255, 0, 255);
            }
        }
    }
    for (int slot : {kUISlotBackground, kUISlotOverlays}) {
        if (g_buffers[slot]) continue;
        // Always 8 bits, whatever depth was asked for the primary buffer.
        auto* buffer = new (std::nothrow) MemoryBuffer(width, height, 8);
        QX_MemAssert(buffer != nullptr, 0, buffer);
        if (!buffer) continue;
        g_buffers[slot] = buffer;
        // Source and destination both cover the whole display, so a plain Blit copies the buffer
        // one to one onto the primary one.
        buffer->SetTarget(g_buffers[kUISlotPrimary]);
        buffer->SetSrcRect(0, 0, width, height);
        buffer->SetDestRect(0, 0, width, height);
        // What was never drawn in the overlays (the clear colour) lets the
        // background, and what the painters drew, show through.
        buffer->SetXColor(slot == kUISlotOverlays ? static_cast<int>(ClearColour()) : -1, true);
        buffer->Clear(0);
    }
    // True only when all three buffers exist. After a failure the ones that were made stay in
    // their slots, and a further call tries only the missing ones.
    return g_buffers[kUISlotPrimary] && g_buffers[kUISlotBackground] && g_buffers[kUISlotOverlays];
}

void UIGraphicsTerm(HWND window) {
    // First of all, because deleting the primary buffer would leave the platform drawing into
    // freed pixels.
    StopScreenSurface();
    if (g_loadMutex) CloseHandle(g_loadMutex);
    g_loadMutex = nullptr;
    // The primary buffer goes last, since the background and overlays buffers have it as their
    // target.
    for (int slot : {kUISlotTheaterMap, kUISlotShadowMap, kUISlotOverlays, kUISlotBackground, kUISlotPrimary})
        DeleteSlot(slot);
    // Access is given up and the display object destroyed only after every buffer made from it is
    // gone.
    Buffer::SetDDAccess(Buffer::ddWnd, false);
    Buffer::DestroyDD();
    MoveWindow(window, 0, 0, 0, 0, FALSE);
    UISoundTerm(window);
}

bool UISoundInit(HWND window) {
    UIMaster* master = UIMaster::Instance();
    // Sound that is already on is shut down first, so its sounds are freed before a new system
    // replaces the old one.
    if (master && master->PlaySoundA()) UISoundTerm(window);
    Sound::CreateSystem();
    Sound::SetSystemAccess(window, false);
    // The setting is multiplied by ten: 7 becomes 70.
    Sound::SetTotalVolume(10 * SystemSettings::SoundVolume());
    if (master) {
        // This flag is what UISoundTerm looks at to decide whether there is anything to shut down.
        master->SetPlaySound(true);
        master->LoadSounds();
    }
    return true;
}

void UISoundTerm(HWND) {
    UIMaster* master = UIMaster::Instance();
    // Clearing the flag below makes a second call return here, so the sound system is not
    // destroyed twice.
    if (!master || !master->PlaySoundA()) return;
    master->SetPlaySound(false);
    // The sounds are freed while the system they were loaded into still exists.
    master->FreeSounds();
    Sound::DestroySystem();
}

bool UIGraphicsVerifyScreenResolution(int width, int height, int depth, bool flag) {
    return Buffer::IsResAvail(width, height, depth, flag);
}

void UIGraphicsClearPrimaryBuffer() { ClearSlot(kUISlotPrimary); }
void UIGraphicsClearBackgroundBuffer() { ClearSlot(kUISlotBackground); }
void UIGraphicsClearOverlaysBuffer() { ClearSlot(kUISlotOverlays); }
void UIGraphicsFlipPrimaryBuffer() { BlitSlot(kUISlotPrimary); }
void UIGraphicsBlitBackgroundBuffer() { BlitSlot(kUISlotBackground); }
void UIGraphicsBlitOverlaysBuffer() { BlitSlot(kUISlotOverlays); }

void UIGraphicsClearScreen() {
    UIGraphicsClearPrimaryBuffer();
    // The clear only changes the buffer's memory; the flip brings it to the screen. Afterwards GDI
    // drawing is forced on.
    UIGraphicsFlipPrimaryBuffer();
    Buffer::ForceGDI(true);
}

void UIGraphicsForceGDI(bool on) { Buffer::ForceGDI(on); }

// Each hold needs its own release. Hold, hold, draw, release, release shows the screen once, at
// the last release.
void UIGraphicsHoldScreen(bool hold) {
    if (hold) {
        ++g_holds;
        return;
    }
    // The order of the tests matters: a release without a hold stops at the first one and cannot
    // push the count below zero. An inner release stops at the second, and an outermost one with
    // nothing drawn at the third.
    if (g_holds == 0 || --g_holds > 0 || !g_heldDrawing) return;
    g_heldDrawing = false;
    ShowScreen();
}

// Null when no loader is set. The palette is given back through UIGraphicsFreePalette, which
// detaches it from the buffers before destroying it.
Palette* UIGraphicsLoadPalette(int id) {
    return G_fpMiscellaneous.LoadPaletteByID ? G_fpMiscellaneous.LoadPaletteByID(id) : nullptr;
}

void UIGraphicsSetPalette(Palette* palette) {
    if (Buffer* primary = Slot(kUISlotPrimary)) primary->SetPalette(palette);
    // Controls draw with the copy in g_colours, so without this they would go on in the old
    // palette's colours.
    SyncColours();
}

void UIGraphicsFreePalette(Palette* palette) {
    if (!palette) return;
    // The screen must not keep showing through a palette that is gone.
    for (int slot = 0; slot < kUIBufferSlots; ++slot)
        if (Buffer* buffer = Slot(slot); buffer && buffer->GetPalette() == palette) buffer->SetPalette(nullptr);
    // Only now does no slot point to the palette any more. If the primary buffer was using it,
    // SyncColours then falls back to the grey ramp.
    Palette::Destroy(palette);
    SyncColours();
}

// ---- bitmaps and maps ---------------------------------------------------------------

void UIGraphicsBlitBMPHwnd(HWND window) {
    RECT area{};
    Buffer* overlays = Slot(kUISlotOverlays);
    if (!overlays || !AreaOf(window, &area)) return;
    // Copies just the control's rectangle from the overlays to the same place on the primary
    // buffer.
    overlays->SetTarget(Slot(kUISlotPrimary));
    overlays->SetSrcRect(area.left, area.top, area.right, area.bottom);
    overlays->SetDestRect(area.left, area.top, area.right, area.bottom);
    overlays->Blit();
    // The rectangles are reset so that this control's area does not stay in force in the overlays
    // buffer.
    overlays->SetSrcRect(0, 0, 0, 0);
    overlays->SetDestRect(0, 0, 0, 0);
    ScreenDrawn(nullptr);
}

// The flag has two meanings: for the primary buffer it asks for transparent drawing, for the
// others it asks to show the control's area afterwards.
bool UIGraphicsBlitRESFile(HWND window, int bitmapId, RECT rect, UI_BUFFER buffer, bool flag) {
    if (bitmapId <= 0) return false;
    if (buffer == UI_BUFFER_PRIMARY) {
        // Drawing on the primary buffer changes what the screen stands for, so it is reported to
        // ScreenDrawn directly instead of going through the overlays.
        const bool drawn = DrawById(bitmapId, Slot(kUISlotPrimary), RECT{}, rect, flag);
        if (drawn) ScreenDrawn(nullptr);
        return drawn;
    }
    Buffer* target = MemoryTarget(buffer);
    if (!target) return false;
    // Drawn without transparency, so the picture replaces what the buffer held there.
    const bool drawn = DrawById(bitmapId, target, RECT{}, rect, false);
    if (flag && drawn) UIGraphicsBlitBMPHwnd(window);
    return drawn;
}

bool UIGraphicsBlitBMPFile(HWND window, const char* fileName, RECT rect, UI_BUFFER buffer, bool show) {
    Buffer* target = MemoryTarget(buffer);
    if (!fileName || !target) return false;
    const char* path = FileSettings::Find(fileName, false);
    // The picture is needed only for this one copy; the smart pointer frees it on each way out.
    std::unique_ptr<MemoryBuffer> image(path ? MemoryBuffer::FromTGAFile(path) : nullptr);
    if (!image || image->Width() == 0) {
        // An unreadable picture leaves the display as it was; the screen
        // goes on without it.
        debug("WARNING: panelgfx: picture \"%s\" cannot be read; not drawn\n", fileName);
        return false;
    }
    // Only the corner of the given rectangle counts; the picture keeps its own size. A picture of
    // 64 by 32 at 10, 20 goes to 10, 20, 74, 52.
    const RECT destination{rect.left, rect.top, rect.left + image->Width(), rect.top + image->Height()};
    const RECT source{0, 0, std::min<LONG>(image->Width(), destination.right),
                      std::min<LONG>(image->Height(), destination.bottom)};
    DrawKeyed(*image, target, source, destination);
    if (show) UIGraphicsBlitBMPHwnd(window);
    return true;
}

void UIGraphicsBlitHwndBackground(HWND window, int bitmapId, bool show) {
    RECT area{};
    if (!AreaOf(window, &area)) return;
    if (bitmapId > 0) {
        // The area serves as both source and destination, so the picture is read as if it covered
        // the whole front end and each control gets the part that lies under it. The shadow map
        // below is used the same way when no bitmap is named.
        DrawById(bitmapId, Slot(kUISlotOverlays), area, area, false);
    } else if (Buffer* shadow = Slot(kUISlotShadowMap)) {
        DrawKeyed(*shadow, Slot(kUISlotOverlays), area, area);
    }
    if (show) UIGraphicsBlitBMPHwnd(window);
}

bool UIGraphicsBlitBuffer(HWND window, Buffer* buffer, RECT destination, UI_BUFFER target, bool show) {
    if (!buffer) return false;
    // The source is the buffer's full size, so only the destination decides where it goes.
    return UIGraphicsBlitBufferWithZoom(window, buffer, RECT{0, 0, buffer->Width(), buffer->Height()}, destination,
                                        target, show);
}

bool UIGraphicsBlitBufferWithZoom(HWND window, Buffer* buffer, RECT source, RECT destination, UI_BUFFER target,
                                  bool show) {
    Buffer* into = MemoryTarget(target);
    if (!buffer || !into) return false;
    // This changes the caller's buffer: it keeps the target, rectangles and key set here, so set
    // them again before blitting it elsewhere.
    DrawKeyed(*buffer, into, source, destination);
    if (show) UIGraphicsBlitBMPHwnd(window);
    return true;
}

MemoryBuffer* UIGraphicsLoadShadowMap(int bitmapId) {
    if (!g_buffers) return nullptr;
    // The map is made once. While one is loaded, another id returns the same map, so
    // UIGraphicsFreeShadowMap has to come before a change. An id of 0 or less only asks for the
    // map already there.
    if (bitmapId > 0 && !g_buffers[kUISlotShadowMap] && G_fpMiscellaneous.CreateShadowMap)
        g_buffers[kUISlotShadowMap] = G_fpMiscellaneous.CreateShadowMap(bitmapId);
    // The slot keeps ownership, so callers must not delete the result. It is null when nothing was
    // loaded.
    return static_cast<MemoryBuffer*>(g_buffers[kUISlotShadowMap]);
}

void UIGraphicsFreeShadowMap() { DeleteSlot(kUISlotShadowMap); }
int UIGraphicsShadowMapX() { return SideOf(kUISlotShadowMap, true); }
int UIGraphicsShadowMapY() { return SideOf(kUISlotShadowMap, false); }

MemoryBuffer* UIGraphicsLoadTheaterMap(bool reload) {
    if (!g_buffers) return nullptr;
    // A reload deletes the old map, so pointers from earlier calls are no longer valid after it.
    if (reload) UIGraphicsFreeTheaterMap();
    if (!g_buffers[kUISlotTheaterMap] && G_fpMiscellaneous.CreateTheaterMap)
        g_buffers[kUISlotTheaterMap] = G_fpMiscellaneous.CreateTheaterMap();
    return static_cast<MemoryBuffer*>(g_buffers[kUISlotTheaterMap]);
}

void UIGraphicsFreeTheaterMap() { DeleteSlot(kUISlotTheaterMap); }
int UIGraphicsTheaterMapX() { return SideOf(kUISlotTheaterMap, true); }
int UIGraphicsTheaterMapY() { return SideOf(kUISlotTheaterMap, false); }

void UIGraphicsSaveToFile(const char* fileName) {
    Buffer* primary = Slot(kUISlotPrimary);
    if (!primary || !fileName) return;
    // GDI is turned off for the time of the save and is on afterwards, whatever it was before.
    Buffer::ForceGDI(false);
    primary->SaveToFile(fileName);
    Buffer::ForceGDI(true);
}

// ---- immediate-mode drawing ------------------------------------------------------------

namespace {

// Draws on the overlays buffer's locked memory in the index nearest the
// colour; nothing without the buffer, its memory or a palette.
template <class Draw>
void DrawOnOverlays(COLORREF colour, Draw&& draw) {
    Buffer* overlays = Slot(kUISlotOverlays);
    Buffer* primary = Slot(kUISlotPrimary);
    // The colour is matched in the primary buffer's palette, because the overlays are seen through
    // that one once they are copied there.
    const Palette* palette = primary ? primary->GetPalette() : nullptr;
    if (!overlays || !overlays->GetMemoryPtr(true, true)) return;
    // From here on the memory is held, so a missing palette skips the drawing instead of
    // returning: Finish must still run.
    if (palette) {
        DrawingSurface surface = DrawingSurface::Of(*overlays, palette);
        // The mask keeps the three colour bytes and drops the flag byte that a COLORREF can carry
        // on top: 0x02FF8000 becomes 0xFF8000.
        const int index = palette->MatchColor(colour & 0xFFFFFF, 1, 255);
        if (surface.primitives) draw(surface, index);
    }
    overlays->Finish();
}

BufferRect ClipOf(RECT r) { return BufferRect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

extern "C" {

// Like the other functions here, this changes only the overlays buffer; the text is seen once that
// buffer is blitted.
void PanelgfxTextQX(const char* text, int x, int y, RECT clip, COLORREF colour) {
    if (!text || !g_font) return;
    DrawOnOverlays(colour, [&](const DrawingSurface& s, int index) {
        s.primitives->ClippedText(s, text, g_font, x, y, index, ClipOf(clip));
    });
}

void PanelgfxLineQX(POINT from, POINT to, int width, RECT clip, COLORREF colour) {
    DrawOnOverlays(colour, [&](const DrawingSurface& s, int index) {
        const BufferRect c = ClipOf(clip);
        // A width of 0 or less is drawn as a thin line too.
        if (width <= 1) {
            s.primitives->ClippedLine(s, from.x, from.y, to.x, to.y, index, c);
            return;
        }
        // A wide line: thin ones side by side across its direction.
        const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
        // The offsets give exactly the asked number of lines: width 3 runs from -1 to 1, and width
        // 4 from -2 to 1, with the extra line on the negative side.
        for (int k = -(width / 2); k < width - width / 2; ++k) {
            // A steep line is repeated sideways and a flat one up and down, so the copies lie
            // beside each other and not along the line. An exact diagonal counts as flat.
            const int dx = steep ? k : 0, dy = steep ? 0 : k;
            s.primitives->ClippedLine(s, from.x + dx, from.y + dy, to.x + dx, to.y + dy, index, c);
        }
    });
}

void PanelgfxCircleQX(POINT centre, int radius, POINT clipTopLeft, POINT clipBottomRight, COLORREF colour) {
    DrawOnOverlays(colour, [&](const DrawingSurface& s, int index) {
        s.primitives->ClippedCircle(s, centre.x, centre.y, radius, index,
                                    BufferRect{clipTopLeft.x, clipTopLeft.y, clipBottomRight.x, clipBottomRight.y});
    });
}

void PanelgfxRectangleQX(RECT rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    DrawOnOverlays(colour, [&](const DrawingSurface& s, int index) {
        // The rectangle's right and bottom lie just outside it, while the primitive takes the last
        // pixel itself: 10 to 20 is drawn from 10 to 19. The test above keeps the far corner from
        // falling before the near one.
        s.primitives->Rectangle(s, rect.left, rect.top, rect.right - 1, rect.bottom - 1, index);
    });
}

void PanelgfxXRectangleQX(RECT rect, COLORREF colour, float value) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    // Halved because each diagonal is drawn from both of its ends: at a value of 1 each arm covers
    // half and they meet in the middle. Values outside 0 to 1 are clamped, and one that is not
    // finite counts as 0, which leaves the plain rectangle.
    const float share = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) / 2 : 0.0f;
    DrawOnOverlays(colour, [&](const DrawingSurface& s, int index) {
        const int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
        s.primitives->Rectangle(s, l, t, r, b, index);
        if (share <= 0) return;
        // The clip takes edges that lie just outside again, so the one subtracted above is added
        // back.
        const BufferRect inside{l, t, r + 1, b + 1};
        // Draws one arm from a corner towards the opposite one. From 0, 0 towards 100, 60 with a
        // value of 0.5 the share is 0.25 and the arm ends at 25, 15.
        auto reach = [&](int x0, int y0, int x1, int y1) {
            const int x = x0 + static_cast<int>(std::lround((x1 - x0) * share));
            const int y = y0 + static_cast<int>(std::lround((y1 - y0) * share));
            s.primitives->ClippedLine(s, x0, y0, x, y, index, inside);
        };
        // One arm from each corner: the first two lie on one diagonal, the last two on the other.
        reach(l, t, r, b), reach(r, b, l, t), reach(r, t, l, b), reach(l, b, r, t);
    });
}

}  // extern "C"
