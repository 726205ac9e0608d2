#include "render/shiprend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/material.h"
#include "engine/wake.h"
#include "outside/corekit/corekit.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "shell/resource.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "world/atc.h"
#include "world/objman.h"
#include "world/ship.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace {

// The first step lays the whole wake: 15 steps of 10.3 s from a point
// 6.1 x 165 units astern, moving 6.1 x 11 units each.
constexpr int kFirstSteps = 15;
constexpr float kFirstElapsed = 10.3f;
constexpr double kFirstReach = 6.1 * 165.0, kFirstMove = 6.1 * 11.0;

void Heading(const WorldObject& owner, float out[2]) {
    Mat3x3 m;
    owner.GetOrientation(m);
    const float x = m.m[0][0], y = m.m[0][1];
    const float length = std::sqrt(x * x + y * y);
    out[0] = length > 0 ? x / length : 0.0f;
    out[1] = length > 0 ? y / length : 1.0f;
}

// The 3-D device draws the wake with vertex alpha. The software mode's
// blend (0x1000000) draws a texture only, and the wake material is a flat
// colour: it is drawn as it is.
constexpr uint32_t kDeviceAlpha = 0x200000;

struct WakeMaterials {
    Material software{}, device{};
    bool hasSoftware = false, hasDevice = false;
};
WakeMaterials g_wakeMaterials;

bool ReadWakeMaterial(int listId, Material& out) {
    int* ids = nullptr;
    const int count = ReadModelList(listId, &ids);
    const int id = count > 0 && ids ? ids[0] : 0;
    delete[] ids;
    if (!id) return false;
    void* data = ResLoad(id);
    if (!data) {
        debug("ERROR: Ship wake: material %d of list %d is missing\n", id, listId);
        return false;
    }
    const bool good = ResType(id) == kMaterialType && ResSize(id) >= int32_t(sizeof(Material));
    if (good) std::memcpy(&out, data, sizeof out);
    ResFree(data);
    if (!good) {
        debug("ERROR: Ship wake: entry %d of list %d is not a material\n", id, listId);
        return false;
    }
    // Only the description is kept: the file's addresses mean nothing here.
    out.image = Addr32<TextureImage>{};
    out.reserved = 0;
    out.deviceState = Addr32<MaterialDeviceState>{};
    return true;
}

}  // namespace

void ShipWake::LoadMaterials() {
    g_wakeMaterials = {};
    g_wakeMaterials.hasSoftware = ReadWakeMaterial(kSoftwareList, g_wakeMaterials.software);
    g_wakeMaterials.hasDevice = ReadWakeMaterial(kDeviceList, g_wakeMaterials.device);
    g_wakeMaterials.device.flags |= kDeviceAlpha;
}

void ShipWake::FreeMaterials() { g_wakeMaterials = {}; }

const Material* ShipWake::MaterialFor(bool software) {
    if (software) return g_wakeMaterials.hasSoftware ? &g_wakeMaterials.software : nullptr;
    return g_wakeMaterials.hasDevice ? &g_wakeMaterials.device : nullptr;
}

int ShipWake::BuildRows(WakeRow* head, WakeRow* rows, int capacity) const {
    auto point = [](const double at[2], int32_t u, float alpha) {
        WakePoint p{};
        p.x = at[0], p.y = at[1], p.u = u;
        p.alpha = uint8_t(std::clamp(alpha, 0.0f, 255.0f));
        return p;
    };
    // Across the wake from its right edge (u 0) to its left (u 1): the
    // strip's triangles then face up.
    const float headEdge = 16.0f, headMiddle = software_ ? 150.0f : 180.0f;
    *head = WakeRow{{point(right_, 0, headEdge), point(stern_, 128, headMiddle), point(left_, 256, headEdge)}, nullptr};
    int n = 0;
    for (const Segment& s : segments_) {
        if (n >= capacity) break;
        const double middle[2] = {(s.left[0] + s.right[0]) / 2, (s.left[1] + s.right[1]) / 2};
        rows[n] = WakeRow{{point(s.right, 0, s.edge), point(middle, 128, s.middle), point(s.left, 256, s.edge)}, nullptr};
        if (n > 0) rows[n - 1].next = &rows[n];
        ++n;
    }
    return n;
}

void ShipWake::AddToScene(ObjectScene& scene) {
    if (!started_) return;
    if (stripScene_ != &scene) {
        Destroy();
        const Material* description = MaterialFor(scene.SoftwareMode());
        if (!description) return;
        strip_ = scene.CreateWake(*description);
        if (!strip_) return;
        stripScene_ = &scene;
    }
    WakeRow head, rows[kMaxSegments];
    const int count = BuildRows(&head, rows, kMaxSegments);
    scene.QueueWake(strip_, &head, rows, count);
}

void ShipWake::Destroy() {
    // A scene stopped since has given the strip back already.
    if (strip_ && stripScene_ && modelres::Scene() == stripScene_) stripScene_->ReleaseWake(strip_);
    strip_ = nullptr;
    stripScene_ = nullptr;
}

ShipWake::ShipWake(float halfWidth, float sternOffset, bool software)
    : halfWidth_(halfWidth), sternOffset_(sternOffset), software_(software) {
    const float edgeScale = software ? 0.75f : 0.4f, middleScale = software ? 0.75f : 0.9f;
    for (int i = 0; i < kTableEntries; ++i) {
        const float n = float((i + 2) * (i + 2));
        edge_[i] = (i < 15 ? 0.5859f * n : 150.0f) * edgeScale;
        middle_[i] = (i < 8 ? 2.0f * n : 200.0f) * middleScale;
    }
}

void ShipWake::Advance(float elapsed, const double position[3], const float heading[2]) {
    const double stern[2] = {position[0] - heading[0] * sternOffset_, position[1] - heading[1] * sternOffset_};
    // A ship that has not moved a whole unit leaves its wake as it is.
    if (started_ && std::trunc(stern[0]) == std::trunc(stern_[0]) && std::trunc(stern[1]) == std::trunc(stern_[1]))
        return;
    started_ = true;
    stern_[0] = stern[0], stern_[1] = stern[1];
    const double across[2] = {heading[1], -heading[0]};  // to the right of the heading
    for (int k = 0; k < 2; ++k) {
        left_[k] = stern[k] - across[k] * halfWidth_;
        right_[k] = stern[k] + across[k] * halfWidth_;
    }
    accumulated_ += elapsed;
    if (accumulated_ > kInterval) {
        Segment s{};
        for (int k = 0; k < 2; ++k) {
            s.left[k] = left_[k], s.right[k] = right_[k];
            s.leftSpread[k] = -across[k] * kSpread, s.rightSpread[k] = across[k] * kSpread;
        }
        segments_.push_front(s);
        // One segment a step: what is left stays under an interval, so the
        // wake laid at the start is not followed by a burst of segments.
        accumulated_ = std::fmod(accumulated_, kInterval);
        while (int(segments_.size()) > kMaxSegments) segments_.pop_back();
    }
    // The segments spread and fade with their age; once the strip is full
    // the fade slides with the time since the newest.
    const bool full = int(segments_.size()) >= kMaxSegments;
    const float fraction = full ? std::clamp(accumulated_ / kInterval, 0.0f, 1.0f) : 0.0f;
    for (size_t age = 0; age < segments_.size(); ++age) {
        Segment& s = segments_[age];
        for (int k = 0; k < 2; ++k) {
            s.left[k] += s.leftSpread[k] * kInterval;
            s.right[k] += s.rightSpread[k] * kInterval;
        }
        const int a = int(age);
        s.edge = EdgeIntensity(a) + (EdgeIntensity(a + 1) - EdgeIntensity(a)) * fraction;
        s.middle = MiddleIntensity(a) + (MiddleIntensity(a + 1) - MiddleIntensity(a)) * fraction;
    }
}

void ShipWake::Lay(const double position[3], const float heading[2]) {
    double point[3] = {position[0] - heading[0] * kFirstReach, position[1] - heading[1] * kFirstReach, position[2]};
    for (int i = 0; i < kFirstSteps; ++i) {
        Advance(kFirstElapsed, point, heading);
        point[0] += heading[0] * kFirstMove, point[1] += heading[1] * kFirstMove;
    }
}

void ShipWakeHolder::Step(const WorldObject& owner, bool software) {
    float heading[2];
    Heading(owner, heading);
    const WOPosition& p = owner.Position();
    const double at[3] = {p.x.Raw() / 256.0, p.y.Raw() / 256.0, p.z.Raw() / 256.0};
    const double now = GameClock::GameSeconds();
    if (!wake_) {
        // The property record's extents: the beam's half and the stern's
        // distance from the centre.
        const ObjectProperty* prop = owner.Property();
        const float half = prop ? prop->fullExtent[1] / 256.0f * 0.5f : 10.0f;
        const float stern = prop ? prop->fullExtent[0] / 256.0f : 50.0f;
        wake_ = new ShipWake(half, stern, software);
    }
    if (lastTime_ < 0) {
        wake_->Lay(at, heading);
    } else {
        wake_->Advance(float(now - lastTime_), at, heading);
    }
    lastTime_ = now;
}

namespace {

bool SoftwareScene() {
    const ObjectScene* scene = modelres::Scene();
    return !scene || scene->SoftwareMode();
}

}  // namespace

void ShipWakeHolder::Draw() {
    if (ObjectScene* scene = modelres::Scene(); scene && wake_) wake_->AddToScene(*scene);
}

// The frame's step follows the ship as well: a step after the group's
// finds the stern where it was and changes nothing.
void ShipRenderer::Update(int flag) {
    if (owner_) wake_.Step(*owner_, SoftwareScene());
    if (flag == 1) return;
    ModelRenderer::Update(flag);
    if (Shown() && handle_ && handle_->node) wake_.Draw();
}

void ShipRenderer::CreateInstance() {
    ModelRenderer::CreateInstance();
    if (!wake_.Wake() && owner_) wake_.Step(*owner_, SoftwareScene());
}

CarrierRenderer::~CarrierRenderer() {
    ending_ = true;
    Hide();
    // A carrier hidden earlier still holds its instance.
    HierarchicalRenderer::ReleaseInstance();
}

void CarrierRenderer::Update(int flag) {
    if (owner_) wake_.Step(*owner_, SoftwareScene());
    if (flag == 1) return;
    // The lens first, so that the lit lamp hangs in this frame.
    if (Shown() && handle_ && handle_->node) UpdateLens();
    HierarchicalRenderer::Update(flag);
    if (Shown() && handle_ && handle_->node) wake_.Draw();
}

void CarrierRenderer::CreateInstance() {
    DeckStationOf();  // before the stores are counted
    if (!handle_) HierarchicalRenderer::CreateInstance();
    if (!wake_.Wake() && owner_) wake_.Step(*owner_, SoftwareScene());
    if (ObjectScene* scene = modelres::Scene(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, active_ != 0);
}

void CarrierRenderer::ReleaseInstance() {
    if (ending_) {
        HierarchicalRenderer::ReleaseInstance();
        return;
    }
    if (ObjectScene* scene = modelres::Scene(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, false);
}

float CarrierRenderer::GlideValue(float distance, float deviationDegrees) {
    return distance >= kApproachRange ? 0.0f : deviationDegrees / 0.85f;
}

int CarrierRenderer::LitCell(float glide) { return (static_cast<int>(std::trunc(-4.0f * glide)) >> 1) + 2; }

int CarrierRenderer::DeckStation(const WeaponLoad* load, uint16_t deckAidType) {
    if (!load || !deckAidType) return -1;
    for (int i = 0; i < load->StoreCount(); ++i)
        if (load->StoreTypeAt(i) == deckAidType) return i;
    return -1;
}

// The deck aid's lens.

namespace {

struct LensSets {
    ModelRecord** waveOff = nullptr;
    ModelRecord** lens = nullptr;
    int waveOffCount = 0, lensCount = 0;
};
LensSets g_lensSets;

// The first material of each model of a set, in list order.
std::vector<Material*> SetMaterials(ModelRecord** models, int count) {
    std::vector<Material*> list;
    for (int i = 0; i < count; ++i) {
        ModelRecord* m = models[i];
        if (!m || m->count <= 0) continue;
        if (!modelres::EngineMaterial(m, 0)) LinkModel(m, false);
        if (Material* material = modelres::EngineMaterial(m, 0)) list.push_back(material);
    }
    return list;
}

}  // namespace

void CarrierRenderer::LoadDefaults() {
    FreeDefaults();
    LoadModelList(kWaveOffList, &g_lensSets.waveOff, &g_lensSets.waveOffCount);
    LoadModelList(kLensList, &g_lensSets.lens, &g_lensSets.lensCount);
}

void CarrierRenderer::FreeDefaults() {
    UnloadModelList(g_lensSets.waveOff, g_lensSets.waveOffCount);
    UnloadModelList(g_lensSets.lens, g_lensSets.lensCount);
    g_lensSets = {};
}

int CarrierRenderer::DeckStationOf() {
    if (deckFound_) return deckStation_;
    deckFound_ = true;
    WeaponLoad* load = Load();
    const PropertyManager* properties = PropertyManager::Instance();
    const uint16_t deckAid = properties ? properties->SpecialType(PropertyManager::kDeckAidStore) : 0;
    deckStation_ = DeckStation(load, deckAid);
    const ObjectScene* scene = modelres::Scene();
    // By day the two stations three and two before the deck's stay empty.
    if (deckStation_ >= 0 && load && !(scene && scene->NightMode()))
        for (int station : {deckStation_ - 3, deckStation_ - 2})
            if (LensStation(station))
                while (load->Remove(station)) {
                }
    return deckStation_;
}

void CarrierRenderer::LightCell(WeaponLoad& load, int deckStation, int cell) {
    for (int e = 0; e < kCells; ++e) {
        const int station = deckStation + e;
        if (LensStation(station) && load.Count(station) == 1) load.Remove(station);
    }
    if (OnLens(cell) && LensStation(deckStation + cell)) load.Add(deckStation + cell);
}

void CarrierRenderer::PlayerApproach(float* glide, bool* waveOff) const {
    *glide = 0.0f;
    *waveOff = false;
    const WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    if (!player || !owner_) return;
    for (int i = 0; i < missionatc::Count(); ++i) {
        const ATC* control = missionatc::At(i);
        if (!control || !control->IsCarrier() || static_cast<const WorldObject*>(control->Carrier()) != owner_) continue;
        // Its deviation is the glide value already: 0 from the range on.
        control->ApproachCall(player->Position(), ParkID::Null(), *glide, *waveOff);
        return;
    }
}

void CarrierRenderer::UpdateLens() {
    WeaponLoad* load = Load();
    const int deck = DeckStationOf();
    ObjectScene* scene = modelres::Scene();
    if (!load || deck < 0 || !scene || !ResourcesReady()) return;
    float glide = 0.0f;
    bool waveOff = false;
    PlayerApproach(&glide, &waveOff);
    // The lamp whose materials switch: the first by day; at night the one
    // the last round of the station before the deck's names.
    int lamp = stores_.empty() ? -1 : 0;
    if (scene->NightMode()) {
        const int before = deck - 1, rounds = load->Count(before);
        const StationRecord* last = rounds > 0 ? load->Station(before, load->HardpointSlot(before, rounds - 1)) : nullptr;
        lamp = last ? LampHandle(last->hardpoint, int(stores_.size())) : -1;
    }
    LightCell(*load, deck, LitCell(glide));
    if (lamp < 0 || !g_lensSets.waveOff || !g_lensSets.lens || !stores_[size_t(lamp)].handle) return;
    SceneNode* node = stores_[size_t(lamp)].handle->node;
    std::vector<Material*> list = waveOff ? SetMaterials(g_lensSets.waveOff, g_lensSets.waveOffCount)
                                          : SetMaterials(g_lensSets.lens, g_lensSets.lensCount);
    if (node && !list.empty()) scene->SetNodeMaterials(node, list.data(), int(list.size()));
}

VEX_RENDERER_FACTORY(Create_ShipRenderer, ShipRenderer);
VEX_RENDERER_FACTORY(Create_CarrierRenderer, CarrierRenderer);
