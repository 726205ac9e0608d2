/*
 * Creates the flight's renderers and runs each frame step over them in an order read from a
 * resource. The constructor loads the palette, mounts the render archive, creates the renderers
 * and last selects order 0, which ties each entry's kind to its renderer. Start, Stop and Calc
 * refresh the camera before the renderers run, so these see the new view. The palette and the
 * theatre tables live in file-wide pointers, filled by LoadFlightPalette and given back in the
 * manager's destructor before the archive is removed.
 */
#include "render/rendman.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "platform/arena.h"
#include "render/rend3d.h"
#include "render/rendfx.h"
#include "render/rendpit.h"
#include "render/rendvc.h"
#include "platform/devices.h"
#include "shell/resource.h"
#include "shell/simulator.h"
#include "shell/switches.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// The theatre tables kept locked beside the flight palette.
void* g_colourIndexTable = nullptr;
void* g_jpegTable = nullptr;
// The palette LoadFlightPalette made, which ReleaseFlightPalette destroys.
Palette* g_loadedPalette = nullptr;
// Its colours before the night dimmed them.
Palette* g_dayPalette = nullptr;

constexpr int kPaletteBytes = Palette::kMaxEntries * 4;
// Four leading bytes, which FlightColourIndexTable skips, then 65536 entries of one byte.
constexpr int kColourIndexBytes = 4 + 65536;

Palette* GreyRamp() {
    auto* palette = new Palette(Palette::kMaxEntries);
    for (int i = 0; i < Palette::kMaxEntries; ++i) {
        const auto v = static_cast<uint8_t>(i);
        palette->SetEntry(i, {v, v, v, 0});
    }
    return palette;
}

}  // namespace

const TheatreDesc& FlightTheatre() {
    // Static because the function returns a reference, which must outlive the call. It serves when
    // there is no campaign or no description fit for rendering.
    static const TheatreDesc dataSet;
    Campaign* campaign = Campaign::Instance();
    const MissionSettings* mission = PlayerMissionSettings();
    const TheatreDesc* desc = campaign ? campaign->TheatreDesc(mission ? mission->Theater() : 0) : nullptr;
    // A mission's own map line describes no rendering: the data set's does.
    desc = theatredesc::Rendering(desc);
    return desc ? *desc : dataSet;
}

// The first source that applies decides: the environment variable, where 0 forces day, then the
// mission's time of day for generation type 3, then the campaign's daylight.
bool IsNightMode() {
    if (const char* forced = std::getenv("VEXNIGHTMODE")) return std::atoi(forced) != 0;
    const MissionSettings* mission = PlayerMissionSettings();
    if (mission && mission->GenerationType() == 3) return mission->TimeOfDay() == 1;
    Campaign* campaign = Campaign::Instance();
    return campaign && campaign->Daylight() == 4;
}

// Entries 0 to 15 keep their colours. The others fall to 40 percent, cut to whole numbers: 200
// becomes 80. It works in place, so a second call would dim again.
void DimForNight(Palette& palette) {
    for (int i = 16; i < Palette::kMaxEntries; ++i) {
        const PaletteEntry e = palette.GetEntry(i);
        auto dim = [](uint8_t v) { return static_cast<uint8_t>(v * 0.4); };
        palette.SetEntry(i, {dim(e.r), dim(e.g), dim(e.b), dim(e.a)});
    }
}

// A palette already in place is returned as it is, so repeated calls load nothing and do not dim
// twice. The result belongs to this module: ReleaseFlightPalette destroys it, not the caller.
Palette* LoadFlightPalette() {
    if (g_FlightPalette) return g_FlightPalette;
    const TheatreDesc& theatre = FlightTheatre();
    const bool night = IsNightMode();
    // The render archive holds the tables; the flight start-up may ask
    // before the render manager mounts it.
    if (const char* path = FileSettings::Find(theatre.RenderArchiveName(), false)) ResAdd(path, 1);

    if (theatre.ColourIndexTableId() != 0 && !g_colourIndexTable) {
        g_colourIndexTable = ResLoad(theatre.ColourIndexTableId());
        // A short table is dropped, so FlightColourIndexTable gives null and no reader runs past
        // its end.
        if (g_colourIndexTable && ResSize(theatre.ColourIndexTableId()) < kColourIndexBytes) {
            debug("ERROR: the colour-index table %d has %d bytes, under %d: it is computed instead\n",
                  theatre.ColourIndexTableId(), ResSize(theatre.ColourIndexTableId()), kColourIndexBytes);
            ResFree(g_colourIndexTable);
            g_colourIndexTable = nullptr;
        }
    }
    if (!g_jpegTable) g_jpegTable = ResLoad(theatre.JpegTableId());

    void* raw = ResLoad(theatre.PaletteId());
    // A failed load counts as size 0 and so takes the grey ramp like a short one; from here on
    // palette is set.
    const int size = raw ? ResSize(theatre.PaletteId()) : 0;
    Palette* palette = nullptr;
    if (size < kPaletteBytes) {
        debug("ERROR: the flight palette %d has %d bytes, under %d: a grey ramp stands in\n", theatre.PaletteId(), size,
              kPaletteBytes);
        palette = GreyRamp();
    } else {
        palette = Palette::FromBinary(raw, Palette::kMaxEntries, kFormatRGB, size_t(size));
        if (!palette) palette = GreyRamp();
    }
    // Copied before the dimming and the format swap, so it holds the colours as loaded.
    delete g_dayPalette;
    g_dayPalette = new Palette(Palette::kMaxEntries);
    for (int i = 0; i < Palette::kMaxEntries; ++i) g_dayPalette->SetEntry(i, palette->GetEntry(i));
    if (night) DimForNight(*palette);
    if (raw) ResFree(raw);
    // Comes last, because DimForNight works on the separate colour components as loaded.
    if (Buffer::lastPrimary && Buffer::lastPrimary->Bits() != 8) palette->SwapFormat(Buffer::CheckFormat());
    return g_FlightPalette = g_loadedPalette = palette;
}

// Clears every pointer it frees, since LoadFlightPalette skips whatever is still held; the next
// load then reads the tables afresh.
void ReleaseFlightPalette() {
    // A palette someone else put in place stays theirs.
    if (g_FlightPalette == g_loadedPalette) g_FlightPalette = nullptr;
    Palette::Destroy(g_loadedPalette);
    g_loadedPalette = nullptr;
    delete g_dayPalette;
    g_dayPalette = nullptr;
    if (g_colourIndexTable) ResFree(g_colourIndexTable);
    if (g_jpegTable) ResFree(g_jpegTable);
    g_colourIndexTable = g_jpegTable = nullptr;
}

const uint8_t* FlightColourIndexTable() {
    return g_colourIndexTable ? static_cast<const uint8_t*>(g_colourIndexTable) + 4 : nullptr;
}

const void* FlightJpegTable() { return g_jpegTable; }

// Before a load there is no day copy, and the flight palette is given, which may itself be null.
const Palette* FlightDayPalette() { return g_dayPalette ? g_dayPalette : g_FlightPalette; }

// The caller takes over the new renderer; an unknown kind gives null. The sound renderer is handed
// the address of the manager's own soundCamera_, which UpdateCamera refreshes, so it must not
// outlive the manager.
Renderer* RenderManager::MakeRenderer(RenderManager* manager, int32_t kind) {
    switch (kind) {
        case kWorldRendererKind: return new WorldRenderer(manager);
        case kSoundRendererKind: return new SoundRenderer(manager, &manager->soundCamera_);
        case kSunRendererKind: return new SunRenderer(manager);
        case kVirtualCockpitRendererKind: return new VirtualCockpitRenderer(manager);
        case kPitRendererKind: return new PitRenderer(manager);
        case kGLocRendererKind: return new GLocRenderer(manager);
        default: return nullptr;
    }
}

bool FrameIsSeen() {
    // The switch is read once, at the first call; the device and the screenshot request can change
    // the answer from call to call.
    static const bool drawAll = switches::Flag("VEXDRAWALL");
    return platform::devices::IsReal() || drawAll || (g_Simulator && g_Simulator->ScreenshotRequested());
}

RenderManager::RenderManager(RendererMaker maker) {
    // Must precede the renderers: GLocRenderer's constructor takes g_FlightPalette as its starting
    // palette.
    LoadFlightPalette();
    if (const char* path = FileSettings::Find(FlightTheatre().RenderArchiveName(), false)) {
        renderArchive_ = path;
        if (int status = ResAdd(path, 1))
            debug("ERROR: RenderManager: could not mount the render archive %s (%d)\n", path, status);
    } else {
        debug("ERROR: RenderManager: the render archive %s is missing\n", FlightTheatre().RenderArchiveName());
    }
    for (int32_t kind : kCreationOrder) AddRenderer(maker(this, kind), kind);
    // Done once all renderers exist. The casts give null when the maker supplied no renderer of
    // that kind or one of another class.
    BindPanels(dynamic_cast<PitRenderer*>(byKind_[kPitRendererKind]),
               dynamic_cast<VirtualCockpitRenderer*>(byKind_[kVirtualCockpitRendererKind]));

    orderIds_ = static_cast<uint32_t*>(ResLoad(kOrderTableId));
    if (orderIds_) {
        // The table is an array of 32-bit resource ids, one for each order: 12 bytes hold three
        // orders.
        orderCount_ = ResSize(kOrderTableId) / 4;
    } else {
        debug("ERROR: RenderManager: the render orders (resource %d) will not load\n", kOrderTableId);
    }
    SelectRenderOrder(0);
}

RenderManager::~RenderManager() {
    Release();
    BindPanels(nullptr, nullptr);
    if (order_) ResFree(order_);
    if (orderIds_) ResFree(orderIds_);
    order_ = nullptr, entryCount_ = 0;
    orderIds_ = nullptr, orderCount_ = 0;
    // The last added goes first, so a renderer outlives those created after it. The list holds
    // only their addresses and is freed once they are gone.
    for (int i = listCount_ - 1; i >= 0; --i) delete list_[i].renderer.get();
    platform::LowFree(list_);
    list_ = nullptr, listCount_ = 0;
    for (Renderer*& r : byKind_) r = nullptr;
    // The kept tables are entries of the render archive: they go before it.
    ReleaseFlightPalette();
    if (!renderArchive_.empty()) ResRemove(renderArchive_.c_str());
}

// Returns true only when the renderer joined the list, which then owns it. A bad kind, a kind
// already listed or a failed allocation gives false and leaves the renderer with the caller.
bool RenderManager::AddRenderer(Renderer* renderer, int32_t kind) {
    if (kind < 0 || kind >= kRendererKinds) return false;
    bool appended = false;
    bool present = false;
    for (int i = 0; i < listCount_; ++i) present |= list_[i].kind == kind;
    if (!present) {
        auto* grown = static_cast<RendererListEntry*>(
            platform::LowResize(list_, size_t(listCount_) * sizeof(RendererListEntry) + sizeof(RendererListEntry)));
        // list_ changes only on success, so a failed resize keeps the entries already there.
        if (grown) {
            list_ = grown;
            list_[listCount_].renderer = Addr32<Renderer>(renderer);
            list_[listCount_].kind = kind;
            ++listCount_;
            appended = true;
        }
    }
    // Looked up in the list again rather than taken from the argument, so a refused duplicate does
    // not displace the renderer that is listed.
    byKind_[kind] = nullptr;
    for (int i = 0; i < listCount_; ++i)
        if (list_[i].kind == kind) {
            byKind_[kind] = list_[i].renderer.get();
            break;
        }
    return appended;
}

void RenderManager::SelectRenderOrder(int n) {
    if (order_) ResFree(order_);
    order_ = nullptr;
    entryCount_ = 0;
    // An index outside the table gives id 0, which is never loaded; the order then stays empty.
    const int id = orderIds_ && n >= 0 && n < orderCount_ ? int(orderIds_[n]) : 0;
    order_ = id ? static_cast<RenderOrderEntry*>(ResLoad(id)) : nullptr;
    if (!order_) {
        debug("ERROR: RenderManager: render order %d (resource %d) will not load: nothing is drawn\n", n, id);
        return;
    }
    entryCount_ = ResSize(id) / int(sizeof(RenderOrderEntry));
    int missing = 0;
    for (int i = 0; i < entryCount_; ++i) {
        Renderer* found = nullptr;
        for (int j = 0; j < listCount_ && !found; ++j)
            if (uint32_t(list_[j].kind) == order_[i].kind) found = list_[j].renderer.get();
        // The address is written into the loaded resource itself, in a 32-bit cell. A renderer
        // added later is not found until an order is selected again, which is why the constructor
        // does this last.
        order_[i].renderer = Addr32<Renderer>(found);
        missing += found == nullptr;
    }
    if (missing) debug("ERROR: RenderManager: render order %d names %d kinds without a renderer: they are skipped\n", n, missing);
}

void RenderManager::UpdateCamera() {
    // Runs first, as position, orientation and mode copied below are its results.
    View::Update();
    for (int i = 0; i < 3; ++i) soundCamera_.position[i] = position[i];
    soundCamera_.matrix = orientation;
    soundCamera_.viewMode = mode;
    WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    // Only a pointer to the player's orientation is kept, so it is renewed at each update and is
    // null without a player.
    soundCamera_.player = player ? player->Orient() : nullptr;
}

// The player is set as the view's object before the view is switched to it, and the camera is
// updated last, so Start and Stop reach the renderers with the cockpit view in place.
void RenderManager::ViewFromPlayer() {
    requestedObjects[0].Set(g_ObjectManager ? g_ObjectManager->Player() : nullptr);
    SetView(kAttached, 1, kCockpit);
    UpdateCamera();
}

void RenderManager::Start() {
    ViewFromPlayer();
    ForEach([](Renderer& r) { r.Start(); });
}

void RenderManager::Stop() {
    ViewFromPlayer();
    ForEach([](Renderer& r) { r.Stop(); });
}

void RenderManager::Calc() {
    UpdateCamera();
    ForEach([](Renderer& r) { r.Calc(); });
}

void RenderManager::Render() {
    ForEach([](Renderer& r) { r.Render(); });
}

void RenderManager::Update() {
    ForEach([](Renderer& r) { r.Update(); });
    // A fade laid over the screen is laid under the cockpit, drawn anew.
    if (WorldRenderer* world = World(); world && world->Scene().DrawFade())
        if (auto* pit = static_cast<PitRenderer*>(RendererOfKind(kPitRendererKind))) pit->RedrawAll();
}

void RenderManager::Pause(int flag) {
    ForEach([flag](Renderer& r) { r.Pause(flag); });
}

void RenderManager::Hook2(uint32_t a, uint32_t b) {
    ForEach([a, b](Renderer& r) { r.Hook2(a, b); });
}

void RenderManager::Hook1(uint32_t a) {
    ForEach([a](Renderer& r) { r.Hook1(a); });
}

// A maker may put another class under this kind, so the cast is checked: callers must expect null.
WorldRenderer* RenderManager::World() const { return dynamic_cast<WorldRenderer*>(byKind_[kWorldRendererKind]); }

SceneGraph& RenderManager::Scene() {
    // Lets Scene return a reference even without a world renderer. This one graph is shared by all
    // such calls, so what a caller sets on it stays there.
    static SceneGraph none;
    WorldRenderer* world = World();
    return world ? world->Scene() : none;
}

SoundRenderer* RenderManager::Sound() const { return dynamic_cast<SoundRenderer*>(byKind_[kSoundRendererKind]); }
