// The cockpit renderer (kind 5): the two-dimensional cockpit over the 3-D
// view. A layout (chosen by the flight screen resolution) holds panels, one
// per direction the pilot looks, with their window outlines, eye offsets,
// images, art and instrument placements. The renderer makes the instruments
// the layout names, binds them to their placements and switches panels as
// the view turns. A layout resource's pointers are offsets the resource
// system turns into 32-bit addresses; a layout whose counts or pointers
// reach past its resource is refused whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/addr32.h"
#include "render/rendbase.h"
#include "shell/vectort.h"

class Instrument;
class ShadowBuffer;
struct DrawingSurface;
struct Font;
class SceneGraph;

struct CockpitRect {
    int32_t left, top, right, bottom;
};
struct CockpitPoint {
    int32_t x, y;
};

// Panel images, element states and sprites.
struct CockpitImage {
    uint32_t unused0;
    int32_t plain;  // non-zero: drawn without its draw parameter
    int32_t width, height;
    int32_t drawParameter;
    uint32_t unused5, unused6;
    Addr32<uint8_t> pixels;  // width x height palette indices, rows top down
    uint32_t unused8;
};
static_assert(sizeof(CockpitImage) == 36);
static_assert(offsetof(CockpitImage, width) == 8 && offsetof(CockpitImage, drawParameter) == 16 &&
              offsetof(CockpitImage, pixels) == 28);

struct PanelImage {
    int32_t x, y;
    int32_t everyFrame;  // 1: copied to the screen every frame
    int32_t layer;       // 0 below the instruments, 1 above
    CockpitImage image;
};
static_assert(sizeof(PanelImage) == 52 && offsetof(PanelImage, image) == 16);

struct ArtEntry {
    Addr32<const char> name;
    Addr32<void> object;  // an image of a panel's art; a font of the layout's
    Addr32<void> fontData;
    uint32_t size;  // a font's file bytes at object
};
static_assert(sizeof(ArtEntry) == 16);

struct InstrumentPlacement {
    uint32_t id;
    CockpitRect rect;
    Addr32<CockpitPoint> quad;
    int32_t quadCount;  // corner points, at most 4; 0 or less: a plain rectangle
    uint32_t unused7[6];
    Addr32<void> elements;  // 52-byte instrument elements
    int32_t elementCount;
    uint32_t flags;
    uint32_t unused16[2];
    int32_t quadFlag;
    Addr32<int32_t> parameter;
    uint32_t unused20;
    Addr32<Instrument> instrument;  // bound at load
    uint32_t instrumentData;
};
static_assert(sizeof(InstrumentPlacement) == 92);
static_assert(offsetof(InstrumentPlacement, quad) == 20 && offsetof(InstrumentPlacement, quadCount) == 24 &&
              offsetof(InstrumentPlacement, elements) == 52 && offsetof(InstrumentPlacement, flags) == 60 &&
              offsetof(InstrumentPlacement, quadFlag) == 72 && offsetof(InstrumentPlacement, parameter) == 76 &&
              offsetof(InstrumentPlacement, instrument) == 84);

struct CockpitPanel {
    uint32_t key;
    CockpitRect window;  // all 0: none
    float eye[3];        // all within 0.001 of 0: the layout's default
    Addr32<CockpitPoint> outline;
    int32_t outlineCount;
    Addr32<PanelImage> images;
    int32_t imageCount;
    Addr32<InstrumentPlacement> placements;
    int32_t placementCount;
    Addr32<ArtEntry> art;
    int32_t artCount;
};
static_assert(sizeof(CockpitPanel) == 64);
static_assert(offsetof(CockpitPanel, eye) == 20 && offsetof(CockpitPanel, outline) == 32 &&
              offsetof(CockpitPanel, images) == 40 && offsetof(CockpitPanel, placements) == 48 &&
              offsetof(CockpitPanel, art) == 56);

struct CockpitLayout {
    CockpitRect viewport;
    CockpitRect fullView;
    float eye[3];
    Addr32<CockpitPanel> panels;
    int32_t panelCount;
    Addr32<InstrumentPlacement> placements;  // present on every panel
    int32_t placementCount;
    Addr32<CockpitImage> sprites;
    int32_t spriteCount;
    Addr32<ArtEntry> fonts;
    int32_t fontCount;
};
static_assert(sizeof(CockpitLayout) == 76);
static_assert(offsetof(CockpitLayout, eye) == 32 && offsetof(CockpitLayout, panels) == 44 &&
              offsetof(CockpitLayout, placements) == 52 && offsetof(CockpitLayout, sprites) == 60 &&
              offsetof(CockpitLayout, spriteCount) == 64 && offsetof(CockpitLayout, fonts) == 68 &&
              offsetof(CockpitLayout, fontCount) == 72);

struct LayoutTableEntry {
    uint32_t key;  // 1 640 x 480, 2 800 x 600, 3 1024 x 768
    uint32_t id;
};
struct InstrumentTableEntry {
    Addr32<const char> name;  // the factory's export name and one '_'; empty ends the table
    uint32_t id;
};
static_assert(sizeof(LayoutTableEntry) == 8 && sizeof(InstrumentTableEntry) == 8);

// Whether every count and pointer of a loaded layout (size bytes at data)
// stays inside it; the reason otherwise.
bool CockpitLayoutFits(const void* data, int size, const char** reason);

class PitRenderer : public Renderer {
public:
    // Panel keys: 0-7 level by 45-degree azimuth sector, 8-15 up, 16-23
    // down, 32 straight up, 64 no panel, 128 the layout's first panel,
    // 256 full screen without a panel, 512/1024/2048 the full-screen
    // displays of MFD 2, 0 and 1.
    static constexpr int kNoPanel = 64;
    static constexpr int kStraightUp = 32;
    static constexpr int kFirstPanel = 128;
    static constexpr int kFullScreen = 256;
    static constexpr int kLayoutTableId = 4001;
    static constexpr int kInstrumentTableId = 4009;

    // Loads the tables and the layout of the flight screen resolution,
    // then applies viewfix.txt.
    explicit PitRenderer(RenderManager* manager);
    ~PitRenderer() override;

    void Start() override;
    void Calc() override;
    void Render() override;
    void Update() override;
    void Pause(int flag) override;
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}

    virtual void SelectPanel(int key);
    // Degrees; a negative azimuth picks the full-screen display of the
    // current MFD.
    void SelectPanelForView(float elevation, float azimuth);
    static int PanelForView(float elevation, float azimuth, int mfd = 0);
    // Layout keys of the flight screen resolutions.
    static int LayoutKeyForResolution(int resolution);
    // Leaves the panel and frees the layout, then loads the one of the key
    // (0: none). The load is at once either way.
    void SelectLayout(int key, bool now);
    // The layout's completion: false for no data or a layout that does not
    // fit its resource (nothing changes then).
    bool OnLayoutLoaded(void* data, int size);
    // viewfix.txt's records for the layout of that size.
    void ApplyViewFix(std::FILE* file, int width, int height);

    const CockpitLayout* Layout() const { return layout_; }
    int LayoutKey() const { return layoutKey_; }
    int Panel() const { return panelKey_; }
    int PanelIndex() const { return panelIndex_; }
    const CockpitPanel* CurrentPanel() const;
    int RedrawCount() const { return redrawCount_; }
    // The whole cockpit is drawn again (over a fade laid on the screen).
    void RedrawAll() { redrawCount_ = 1; }
    const CockpitRect& DirtyRect() const { return dirty_; }
    void InvalidateRect(int left, int top, int right, int bottom);
    // The entry's object of the current panel's art (last first), else of
    // the layout's fonts; null when none has the name.
    const void* FindArt(const char* name) const;
    // The font entry of that name read as a font file, kept until the
    // layout goes; null when there is none or it is not a font.
    const Font* FindFont(const char* name);
    // The world renderer's scene; null without one.
    SceneGraph* Scene() const;
    // Sprite n of the layout; null beyond its sprites.
    const CockpitImage* GetSprite(int n) const;
    // (-z, x, -y) of the current panel's eye offset; nothing without a layout.
    void GetPanelEyeOffset(Vectort<float>& out) const;
    // The overlay's memory for this frame (locked by the first call; null
    // without a screen), with its pitch in bytes.
    uint8_t* DrawingMemory(int* pitch);
    // The same memory as the instruments draw into it; no memory without
    // a screen.
    void GetDrawingSurface(DrawingSurface& surface);
    // The overlay's palette index that lets the 3-D view show through.
    static constexpr uint8_t kBackground = 0;
    int InstrumentCount() const { return int(instruments_.size()); }
    Instrument* InstrumentAt(int i) const { return instruments_[size_t(i)].instrument; }

private:
    struct Created {
        Instrument* instrument;
        uint32_t id;
    };
    // A panel image's rectangle to copy to the screen this frame.
    struct Flush {
        CockpitRect rect;
        bool opaque;
    };
    template <class F>
    void ForPanelPlacements(F&& f);
    template <class F>
    void ForLayoutPlacements(F&& f);
    bool Drawing() const;
    // Why a placement cannot be drawn; null when it can.
    const char* PlacementFault(const InstrumentPlacement& p) const;
    void FreeLayout();
    void CreateInstruments();
    void DrawImages(int layer);
    void FlushDirty();

    const LayoutTableEntry* layoutTable_ = nullptr;
    int layoutCount_ = 0;
    const InstrumentTableEntry* instrumentTable_ = nullptr;
    int instrumentTableSize_ = 0;
    CockpitLayout* layout_ = nullptr;
    int layoutSize_ = 0;
    int layoutKey_ = 0;
    int panelKey_ = kNoPanel;
    int panelIndex_ = -1;
    int redrawCount_ = 0;
    bool unseen_ = false;  // a frame was not drawn since the last seen
    CockpitRect dirty_{10000, 10000, -1, -1};
    std::vector<Created> instruments_;
    const ArtEntry* FindArtEntry(const char* name) const;
    void FreeFonts();

    bool ownsArchive_ = false;
    std::vector<std::pair<const void*, Font*>> fonts_;
    ShadowBuffer* overlay_ = nullptr;
    std::vector<Flush> flushes_;
    bool locked_ = false;        // the overlay is this frame's
    uint8_t* memory_ = nullptr;  // its pixels while locked
};
