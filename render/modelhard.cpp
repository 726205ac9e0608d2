/*
 * Draws models that carry stores and moving parts. On each shown update the hardpoint layer
 * compares what the weapon load still carries with what hangs on the model's node, and hangs or
 * unhangs the difference. The layer above it readies the model's part table once, then asks the
 * derived renderer for an angle per part and passes the scene one matrix per part. The derived
 * renderers get those angles from the player's flight model and controls, or from the clock. Part
 * codes tie the stages together: they replace the first character of each part name, so no angle
 * can be looked up before the table is ready.
 */
#include "render/modelhard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/playerctl.h"
#include "engine/matrix.h"
#include "flight/flightmodel.h"
#include "render/modelfx.h"
#include "render/objview.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "world/weapload.h"
#include "world/weapon.h"
#include "world/wobject.h"

namespace {

constexpr float kDegreesToRadians = 0.017453293f;

// These codes are the case labels of VexRenderer::PartAngle. The LeadFlap codes 6, 7, 10 and 11
// have no case there, so those parts stay at angle 0.
constexpr PartCode kVexParts[] = {
    {"FrtGear", 18},      {"BckGearL", 16},     {"BckGearR", 17},     {"FrtDoorAxel1", 0}, {"FrtDoorR", 1},
    {"FrtDoorAxel2", 2},  {"FrtDoorL", 3},      {"BckDoorL", 4},      {"BckDoorR", 5},     {"ElevRight", 20},
    {"ElevLeft", 19},     {"AileronL", 13},     {"AileronR", 8},      {"FlaperonL", 12},   {"FlaperonR", 9},
    {"RudderL", 15},      {"RudderR", 14},      {"LeadFlapL", 7},     {"LeadFlapR", 10},   {"LeadFlapLExt", 6},
    {"LeadFlapRExt", 11}, {"TailHook", 21},
};
// Names that share a code share an angle: Prop1 to Prop4 turn together, as do both wings.
constexpr PartCode kPropParts[] = {
    {"MainRotor", 2}, {"TailRotor", 1}, {"Prop1", 0}, {"Prop2", 0}, {"Prop3", 0},
    {"Prop4", 0},     {"Radar", 4},     {"Wing_R", 3}, {"Wing_L", 3},
};
// Values of a part's kind. An inactive part is passed over entirely, while an always hidden one
// still gets a matrix, with 0 at (3, 3).
constexpr int kInactive = 255, kAlwaysHidden = 2;

// Meaningful only after PrepareTable, which stores the part's code over the first character of its
// name.
uint8_t CodeByte(const ModelPart& part) {
    const char* name = part.name.get();
    return name ? static_cast<uint8_t>(name[0]) : 0;
}

bool Showing(const ModelHandle* handle) { return handle && handle->node && handle->model; }

}  // namespace

// Stores on hardpoints.

namespace {

const PropertyHardpoint* HardpointOf(const WeaponLoad& load, int station, int number) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* owner = properties ? properties->Get(load.OwnerType()) : nullptr;
    return owner ? owner->FindHardpoint(station, number) : nullptr;
}

// The hardpoint serving round r of store i, or null.
const StationRecord* Serving(const WeaponLoad& load, int i, int round) {
    return load.Station(i, load.HardpointSlot(i, round));
}

// Bullets are kept out, and so is a store whose type has no property entry.
bool Hangs(const WeaponLoad& load, int i) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* type = properties ? properties->Get(load.StoreTypeAt(i)) : nullptr;
    return type && !type->Flags().Within(WOFlags::kWeapon, Weapon::kBullet);
}

}  // namespace

// Makes one entry per hardpoint a store uses, not one per round: four rounds served by two
// hardpoints give two entries. Entries start without a handle and with slot -1, meaning not hung.
std::vector<HardpointRenderer::Store> HardpointRenderer::DrawnStores(const WeaponLoad& load) {
    std::vector<Store> drawn;
    for (int i = 0; i < load.TotalStores(); ++i) {
        if (!Hangs(load, i)) continue;
        const int rounds = std::min(load.StoreRounds(i), kMaxRounds);
        // The search for duplicates starts at this store's own entries, so two stores that name
        // the same hardpoint each keep theirs.
        const size_t first = drawn.size();
        for (int r = 0; r < rounds; ++r) {
            const StationRecord* at = Serving(load, i, r);
            if (!at) continue;
            const PropertyHardpoint* hardpoint = HardpointOf(load, at->hardpoint, at->position);
            if (!hardpoint || !hardpoint->loaded) continue;
            bool seen = false;
            for (size_t k = first; k < drawn.size() && !seen; ++k)
                seen = drawn[k].station == at->hardpoint && drawn[k].number == at->position;
            if (!seen) drawn.push_back({i, at->hardpoint, at->position, nullptr, -1});
        }
    }
    return drawn;
}

// Walks only the rounds left, numbered from 0, so the highest numbers drop out first. If rounds 0
// to 3 alternate between hardpoints A and B, a count of 1 leaves A carried and B empty.
bool HardpointRenderer::Carried(const WeaponLoad& load, const Store& store) {
    const int rounds = std::min(load.Count(store.index), kMaxRounds);
    for (int r = 0; r < rounds; ++r) {
        const StationRecord* at = Serving(load, store.index, r);
        if (at && at->hardpoint == store.station && at->position == store.number) return true;
    }
    return false;
}

bool HardpointRenderer::StorePoint(const WeaponLoad& load, const Store& store, float out[3]) {
    const PropertyHardpoint* hardpoint = HardpointOf(load, store.station, store.number);
    if (!hardpoint) return false;
    float p[3];
    // Whole units in 24.8 fixed point, as the load gives launch points.
    for (int k = 0; k < 3; ++k) p[k] = std::round(hardpoint->position[k] * 256.0f) / 256.0f;
    ModelPoint(p, out);
    return true;
}

// Reorders the axes and flips one sign: (1, 2, 3) becomes (2, -3, 1). Points must pass through
// here before they are compared with the model's marks.
void HardpointRenderer::ModelPoint(const float frame[3], float out[3]) {
    out[0] = frame[1];
    out[1] = -frame[2];
    out[2] = frame[0];
}

WeaponLoad* HardpointRenderer::Load() const { return owner_ ? owner_->GetWeaponLoad() : nullptr; }

void HardpointRenderer::CreateInstance() {
    ModelRenderer::CreateInstance();
    MakeStores();
    SetActive(active_ != 0);
}

// Runs once per instance. Without a load or a scene it returns before setting storesMade_, so
// Update can try again; once the flag is set, even an empty result is final until ReleaseInstance.
void HardpointRenderer::MakeStores() {
    const WeaponLoad* load = Load();
    if (storesMade_ || !load || !modelres::Scene()) return;
    storesMade_ = true;
    for (Store& store : DrawnStores(*load)) {
        ModelRecord* model = WeaponRenderer::WeaponModelFor(ModelIdsOf(load->StoreTypeAt(store.index), nullptr));
        if (!model) continue;
        store.handle = NewModelHandle();
        // A store whose model cannot be acquired gives its handle back here and never enters
        // stores_, so the list holds only handles that ReleaseInstance must release.
        if (!AcquireModel(store.handle, model)) {
            ReleaseModelHandle(store.handle, false);
            continue;
        }
        store.handle->state = ModelHandle::kReady;
        stores_.push_back(store);
    }
}

void HardpointRenderer::Update(int flag) {
    ModelRenderer::Update(flag);
    if (!Shown() || !ResourcesReady()) return;
    // An instance made before the flight's scene was there gets its stores
    // now.
    if (!storesMade_ && handle_ && handle_->node) MakeStores();
    if (!stores_.empty()) HangStores();
}

// Acts only when a store's state changes: slot is -1 while it is off the model and holds the
// scene's slot while it hangs. A store that finds no slot keeps -1 and is tried again at the next
// update.
void HardpointRenderer::HangStores() {
    const WeaponLoad* load = Load();
    ObjectScene* scene = modelres::Scene();
    SceneNode* node = handle_ ? handle_->node : nullptr;
    if (!load || !scene || !node) return;
    for (Store& store : stores_) {
        if (!store.handle || !store.handle->node) continue;
        const bool carried = Carried(*load, store);
        if (carried && store.slot < 0) {
            float at[3];
            if (!StorePoint(*load, store, at)) continue;
            const int slot = scene->FindHardpoint(node, at);
            // A point the model has no mark at hangs nothing.
            if (slot >= 0 && scene->HangNode(node, slot, store.handle->node, at)) store.slot = slot;
        } else if (!carried && store.slot >= 0) {
            scene->UnhangNode(node, store.slot);
            store.slot = -1;
        }
    }
}

// Stores come off the node before their handles are released, and the base class lets go of the
// model's own node last, since unhanging still needs it. Clearing storesMade_ lets a later
// instance build its stores afresh.
void HardpointRenderer::ReleaseInstance() {
    SceneNode* node = handle_ ? handle_->node : nullptr;
    ObjectScene* scene = modelres::Scene();
    for (Store& store : stores_) {
        if (scene && node && store.slot >= 0) scene->UnhangNode(node, store.slot);
        ReleaseModelHandle(store.handle, false);
    }
    stores_.clear();
    storesMade_ = false;
    ModelRenderer::ReleaseInstance();
}

// The articulated models.

uint8_t HierarchicalRenderer::CodeOf(const char* name, const PartCode* names, int nameCount) {
    if (!name) return 0;
    // At most 16 characters are compared. A name outside the table yields its own first character,
    // so "Body" gives 66; printable characters start at 32 and cannot collide with the table
    // codes, which end at 21.
    for (int i = 0; i < nameCount; ++i)
        if (std::strncmp(name, names[i].name, 16) == 0) return names[i].code;
    return static_cast<uint8_t>(name[0]);
}

// Converts the table in place, swapping y and z and turning names into codes. The count is negated
// at the end to mark the table as done; it lives in the model record, so whoever draws that record
// next finds it ready.
void HierarchicalRenderer::PrepareTable(ModelPart* parts, int32_t* count, const PartCode* names, int nameCount) {
    // A count of zero or less means empty or already converted. A second pass would swap the axes
    // back and read codes as names.
    if (!parts || *count <= 0) return;
    for (int32_t i = 0; i < *count; ++i) {
        ModelPart& p = parts[i];
        if (p.kind == kInactive) continue;
        float* a = p.pointA;
        float* b = p.pointB;
        // For kind 0, pointB serves as the axis as it stands, with only y and z swapped and no
        // scaling to unit length.
        if (p.kind == 0) {
            std::swap(b[1], b[2]);
        } else {
            // For other kinds pointB is a second point on the axis, and the unit direction from
            // pointA replaces it. With a = (0, 0, 1) and b = (0, 4, 1) the result is (0, 0, 1).
            // Coinciding points give a zero axis, which PartMatrix turns into no rotation.
            float axis[3] = {b[0] - a[0], b[2] - a[2], b[1] - a[1]};
            const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            for (int k = 0; k < 3; ++k) b[k] = length > 0 ? axis[k] / length : 0.0f;
        }
        // Must follow the axis step, which reads pointA in its old order.
        std::swap(a[1], a[2]);
        if (char* name = p.name.get()) name[0] = static_cast<char>(CodeOf(name, names, nameCount));
    }
    *count = -*count;
}

// Builds a rotation by angle, in radians, about the axis pointB through the pivot pointA, followed
// by the offset. A part that is not enabled gets the identity with 0 at (3, 3), whatever its angle
// and offset.
void HierarchicalRenderer::PartMatrix(const ModelPart& part, float angle, bool enabled, const float offset[3],
                                      Matrix44* out) {
    Matrix44Identity(out);
    if (!enabled || part.kind == kAlwaysHidden) {
        (*out)(3, 3) = 0.0f;
        return;
    }
    // Half-angle quaternion; the matrix below is a pure rotation only if pointB has unit length.
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    const float x = part.pointB[0] * s, y = part.pointB[1] * s, z = part.pointB[2] * s, w = c;
    // Row vectors: a point p turns to p R.
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                           {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                           {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    const float* pivot = part.pointA;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) (*out)(i, j) = r[i][j];
    // The translation brings the pivot back to where it was. A quarter turn about z sends pivot
    // (1, 0, 0) to (0, 1, 0), so the row becomes (1, -1, 0) and the pivot stays put.
    for (int j = 0; j < 3; ++j) {
        const float turned = pivot[0] * r[0][j] + pivot[1] * r[1][j] + pivot[2] * r[2][j];
        (*out)(3, j) = pivot[j] - turned + offset[j];
    }
}

void HierarchicalRenderer::Update(int flag) {
    HardpointRenderer::Update(flag);
    if (!Shown() || !Active() || !Showing(handle_) || !ResourcesReady()) return;
    const ModelRecord* m = handle_->model;
    // Tests for exactly zero because a converted table has a negative count.
    if (m->parts.isNull() || m->partCount == 0 || m->tree.isNull()) return;
    ApplyPartTransforms();
}

void HierarchicalRenderer::ApplyPartTransforms() {
    ModelRecord* m = handle_ ? handle_->model : nullptr;
    ObjectScene* scene = modelres::Scene();
    if (!m || !scene || m->parts.isNull()) return;
    ModelPart* parts = m->parts.get();
    if (m->partCount > 0) {
        int count = 0;
        const PartCode* names = PartNames(&count);
        PrepareTable(parts, &m->partCount, names, count);
    }
    // The count is negative by now, hence the minus sign. The index i also names the part to the
    // scene, so skipped parts must still use up their number.
    for (int32_t i = 0; i < -m->partCount; ++i) {
        const ModelPart& p = parts[i];
        if (p.kind == kInactive) continue;
        bool enable = true;
        float offset[3] = {0, 0, 0};
        const float angle = p.kind == kAlwaysHidden ? 0.0f : PartAngle(p, &enable, offset);
        Matrix44 matrix;
        PartMatrix(p, angle, enable, offset, &matrix);
        scene->SetPartTransform(handle_->node, i, matrix);
    }
}

// The player's aircraft.

const PartCode* VexRenderer::Names(int* count) {
    *count = int(sizeof kVexParts / sizeof kVexParts[0]);
    return kVexParts;
}

// Takes the gear position g and gives radians. The leg is disabled below 0.011, rests at the
// minimum up to 0.25, then moves linearly to the maximum at 0.99. With limits 0 and 90 degrees, g
// = 0.62 is halfway: 45 degrees, about 0.785.
float VexRenderer::GearLegAngle(float g, float minDegrees, float maxDegrees, bool* enable) {
    *enable = g >= 0.011f;
    if (!*enable) return 0.0f;
    const float lo = minDegrees * kDegreesToRadians, hi = maxDegrees * kDegreesToRadians;
    if (g < 0.25f) return lo;
    if (g > 0.99f) return hi;
    return lo + (hi - lo) * (g - 0.25f) / 0.74f;
}

// Doors do all their travel by g = 0.25, just where the legs begin theirs, so the two ranges must
// be changed together. At g = 0.13 a door is halfway.
float VexRenderer::GearDoorAngle(float g, float minDegrees, float maxDegrees, bool* enable) {
    const float lo = minDegrees * kDegreesToRadians, hi = maxDegrees * kDegreesToRadians;
    *enable = g >= 0.011f;
    if (!*enable) return lo;
    if (g > 0.25f) return hi;
    return lo + (hi - lo) * (g - 0.01f) / 0.24f;
}

// A change of input starts a timed move between the limits, in degrees; lowered means the minimum
// angle. The move covers 0.4 of the range per second: lowering from 50 towards 0 gives 30 after
// one second. Once kHookSeconds have passed, the angle is held at the limit.
float VexRenderer::Hook::Step(bool lowered, float now, float minDegrees, float maxDegrees) {
    const uint8_t input = lowered ? 1 : 0;
    if (input != lastInput) {
        lastInput = input;
        start = lowered ? maxDegrees : minDegrees;
        end = lowered ? minDegrees : maxDegrees;
        startTime = now;
        settled = 0;
    }
    if (settled) {
        angle = lowered ? minDegrees : maxDegrees;
    } else {
        const float elapsed = now - startTime;
        if (elapsed >= kHookSeconds) {
            angle = end;
            settled = 1;
        } else {
            angle = start + (end - start) * 0.4f * elapsed;
        }
    }
    return angle;
}

// Reads the global player flight model, not the owner. Control surface positions are used directly
// as radians, while the part's own limits are in degrees and get converted.
float VexRenderer::PartAngle(const ModelPart& part, bool* enable, float offset[3]) {
    (void)offset;
    *enable = true;
    const KvFlightModel* f = g_PlayerFlightModel;
    const uint8_t code = CodeByte(part);
    switch (code) {
    case 8: return f ? -f->PosRightAileron() : 0.0f;
    case 13: return f ? -f->PosLeftAileron() : 0.0f;
    case 9: return f ? -f->PosRightFlap() : 0.0f;
    case 12: return f ? -f->PosLeftFlap() : 0.0f;
    case 14: return f ? f->PosLeftRudder() : 0.0f;
    case 15: return f ? f->PosRightRudder() : 0.0f;
    case 19: return f ? f->PosLeftElevator() : 0.0f;
    case 20: return f ? f->PosRightElevator() : 0.0f;
    case 16:
    case 17:
    // Without a flight model the position counts as 0, which is below the 0.011 threshold, so legs
    // and doors are disabled.
    case 18: return GearLegAngle(f ? f->PosGear() : 0.0f, part.minAngle, part.maxAngle, enable);
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return GearDoorAngle(f ? f->PosGear() : 0.0f, part.minAngle, part.maxAngle, enable);
    case 21: {
        const bool lowered = g_PlayerControl && g_PlayerControl->PilotInput().TailHookDown();
        return hook_.Step(lowered, GameClock::GameSeconds(), part.minAngle, part.maxAngle) * kDegreesToRadians;
    }
    default: return 0.0f;
    }
}

// Propellers, rotors, radars and folding wings.

PropRenderer::PropRenderer(WorldObject* owner)
    : HierarchicalRenderer(owner), foldTime_(GameClock::GameTime() + kFoldDelayMs) {}

const PartCode* PropRenderer::Names(int* count) {
    *count = int(sizeof kPropParts / sizeof kPropParts[0]);
    return kPropParts;
}

// Whole degrees within one turn: 1.5 s at 3000 degrees a second is 4500, which leaves 180. The
// 64-bit step matters because at 30000 a second an int would overflow after some 71,500 seconds.
int PropRenderer::SpinDegrees(double t, double rate) {
    const int64_t turned = static_cast<int64_t>(std::trunc(rate * t));
    return static_cast<int>(turned % 360);
}

// Folding begins once game time passes foldTime_, which the constructor sets to its own time plus
// kFoldDelayMs.
float PropRenderer::AngleOf(uint8_t code, float maxDegrees, double t, uint32_t now) const {
    return SpunAngle(code, maxDegrees, t, now > foldTime_);
}

// Depends only on its arguments, so equal codes stay in step. Code 0 at t = 0.1 has turned 3000
// degrees and shows 120. Once folded, code 3 ignores the time and holds the part's maximum angle.
float PropRenderer::SpunAngle(uint8_t code, float maxDegrees, double t, bool folded) {
    switch (code) {
    case 0:
    case 1: return float(SpinDegrees(t, 30000.0)) * kDegreesToRadians;
    case 2: return float(SpinDegrees(t, 3000.0)) * kDegreesToRadians;
    case 3:
        if (folded) return maxDegrees * kDegreesToRadians;
        return float(SpinDegrees(t, 12.0)) * kDegreesToRadians;
    case 4: return float(SpinDegrees(t, 12.0)) * kDegreesToRadians;
    default: return 0.0f;
    }
}

// Two clocks are used: real seconds drive the spin, and game time in milliseconds decides the
// folding, to match foldTime_.
float PropRenderer::PartAngle(const ModelPart& part, bool* enable, float offset[3]) {
    (void)offset;
    *enable = true;
    return AngleOf(CodeByte(part), part.maxAngle, GameClock::RealSeconds(), GameClock::GameTime());
}

VEX_RENDERER_FACTORY(Create_HardpointRenderer, HardpointRenderer);
VEX_RENDERER_FACTORY(Create_VexRenderer, VexRenderer);
VEX_RENDERER_FACTORY(Create_PropRenderer, PropRenderer);
