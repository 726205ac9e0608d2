/*
 * Lays runways, roads, ramps and bridges out of kit models placed one after another along the
 * owner's points. LoadDefaults fills one kit table shared by the renderers, and it must run before
 * an instance is created. CreateInstance runs the virtual BuildComponents twice: the first pass
 * counts pieces and lights, the second places them within those counts. The layouts share one way
 * of working, a point moved along a direction frame by the lengths of the pieces. The handles
 * borrow their models from the kit, so releasing an instance leaves the kit loaded.
 */
#include "render/modelcomp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/model.h"
#include "outside/corekit/corekit.h"
#include "render/objview.h"
#include "world/passive.h"

namespace {

constexpr int kKitList = 61001, kEdgeLightList = 61039, kApproachLightList = 61037, kTaxiLightList = 61035;
constexpr double kDegreeRadians = M_PI / 180.0;

// Set by LoadDefaults alone, so a change of the environment during a mission has no effect until
// the next load.
bool g_runwaysOff = false;

// The kit's models belong to this table and not to the handles that show them. The lights must
// stay in the order of the Light enum, because ModelOf subtracts kEdgeLight to find the slot.
struct KitModels {
    ModelRecord** kit = nullptr;
    int kitCount = 0;
    ModelRecord* lights[3] = {};  // edge, approach, taxi
};

KitModels& KitTable() {
    static KitModels models;
    return models;
}

// Light numbers start at 100 and are handled first: 101 gives lights[1]. Other numbers index the
// kit, and one outside the loaded count gives null.
ModelRecord* ModelOf(int component) {
    const KitModels& k = KitTable();
    if (component >= ComponentRenderer::kEdgeLight && component <= ComponentRenderer::kTaxiLight)
        return k.lights[component - ComponentRenderer::kEdgeLight];
    return component >= 0 && component < k.kitCount ? k.kit[component] : nullptr;
}

// Only the first id of the list is loaded, and an empty list or a zero id gives null. The id array
// is freed here in either case.
ModelRecord* FirstOf(int list) {
    int* ids = nullptr;
    ModelRecord* r = nullptr;
    if (ReadModelList(list, &ids) > 0 && ids[0]) r = LoadModel(ids[0], false, true);
    delete[] ids;
    return r;
}

// Halves go away from zero: 3.5 pieces become 4, and 3.33 become 3.
int Round(double v) { return int(std::lround(v)); }

void Turn(Mat3x3& frame, double degrees) { frame.PreRotateZ(degrees * kDegreeRadians); }

}  // namespace

// The kit.

void ComponentRenderer::LoadDefaults() {
    // Dropping the old kit first lets a second load replace it without leaving the first one
    // behind.
    FreeDefaults();
    // Read once a mission.
    g_runwaysOff = std::getenv("runwaysOff") != nullptr;
    KitModels& k = KitTable();
    LoadModelList(kKitList, &k.kit, &k.kitCount);
    k.lights[0] = FirstOf(kEdgeLightList);
    k.lights[1] = FirstOf(kApproachLightList);
    k.lights[2] = FirstOf(kTaxiLightList);
}

void ComponentRenderer::FreeDefaults() {
    KitModels& k = KitTable();
    UnloadModelList(k.kit, k.kitCount);
    // Cleared so that ModelOf finds nothing afterwards and a second call has nothing left to
    // unload.
    k.kit = nullptr;
    k.kitCount = 0;
    for (ModelRecord*& r : k.lights) {
        UnloadModel(r);
        r = nullptr;
    }
}

// The model's extent along z in its own box. Callers rely on 0 for a missing model: rows and
// lights are then skipped instead of dividing by zero.
float ComponentRenderer::Length(int component) {
    const ModelRecord* r = ModelOf(component);
    const GeometryModel* g = r && !r->tree.isNull() ? r->tree.get() : nullptr;
    return g ? g->boxMax.z - g->boxMin.z : 0.0f;
}

float ComponentRenderer::Width(int component) {
    const ModelRecord* r = ModelOf(component);
    const GeometryModel* g = r && !r->tree.isNull() ? r->tree.get() : nullptr;
    return g ? g->boxMax.x - g->boxMin.x : 0.0f;
}

// The first row is the unit direction and the second is down crossed with it. A leg along +y gives
// the rows (0, 1, 0), (1, 0, 0) and (0, 0, -1). Two equal points have no direction, so +y is used
// with length 0.
Mat3x3 ComponentRenderer::FrameBetween(const Point& a, const Point& b, float* lengthOut) {
    const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    *lengthOut = float(length);
    const Vectort<float> u = length > 0 ? Vectort<float>(float(d[0] / length), float(d[1] / length), float(d[2] / length))
                                        : Vectort<float>(0.0f, 1.0f, 0.0f);
    const Vectort<float> down{0.0f, 0.0f, -1.0f};
    const Vectort<float> side{down.y * u.z - down.z * u.y, down.z * u.x - down.x * u.z, down.x * u.y - down.y * u.x};
    Mat3x3 m;
    m.SetRows(u, side, down);
    return m;
}

// Pieces.

ComponentRenderer::~ComponentRenderer() {
    Hide();
    ReleasePieces();
}

// Raw coordinates count 1/256 of a unit, so 384 becomes 1.5. An owner that is not an airfield
// object gives an empty list, and the layouts then place nothing.
std::vector<ComponentRenderer::Point> ComponentRenderer::Points() const {
    std::vector<Point> out;
    auto* field = dynamic_cast<AirfieldObject*>(owner_);
    if (!field) return out;
    const BlockList<WOPosition>& line = field->CentreLine();
    for (int i = 0; i < line.Count(); ++i)
        out.push_back({line[i].x.Raw() / 256.0, line[i].y.Raw() / 256.0, line[i].z.Raw() / 256.0});
    return out;
}

// Without a scene it is taken as day, so no lights are laid.
bool ComponentRenderer::Night() const {
    const ObjectScene* scene = modelres::Scene();
    return scene && scene->NightMode();
}

bool ComponentRenderer::AddComponent(int component, const Point& at, const Mat3x3& orientation) {
    ModelRecord* model = ModelOf(component);
    // The counting pass places nothing but does look the model up. One missing entry sets
    // refused_, and CreateInstance then stops before anything is placed.
    if (counting_) {
        ++counted_;
        if (!model && !refused_) {
            debug("ERROR: Components: entry %d of list %d is missing; the object is not built\n", component, kKitList);
            refused_ = true;
        }
        return model != nullptr;
    }
    // The second pass may not go beyond what the first counted. A layout must therefore make the
    // same calls in both passes; refused_ also keeps the error to one message.
    if (int(pieces_.size()) >= capacity_) {
        if (!refused_) debug("ERROR: Components: piece %d beyond the %d counted\n", Used() + 1, capacity_);
        refused_ = true;
        return false;
    }
    ModelHandle* handle = Place(model, at, orientation);
    if (!handle) return false;
    // The scene needs no test here, since Place returns a handle only when there is one.
    modelres::Scene()->SetNodeUser(handle->node, owner_);
    pieces_.push_back(handle);
    // Grows together with pieces_, so entry i of Layout describes piece i.
    laid_.push_back({component, at});
    return true;
}

bool ComponentRenderer::AddLight(int model, const Point& at, const Mat3x3& orientation) {
    // The model is not looked up while counting, so a missing light model does not cancel the
    // whole object as a missing piece does.
    if (counting_) {
        ++lightsCounted_;
        return true;
    }
    if (int(lights_.size()) >= lightCapacity_) {
        if (!refused_) debug("ERROR: Components: light %d beyond the %d counted\n", LightCount() + 1, lightCapacity_);
        refused_ = true;
        return false;
    }
    ModelHandle* handle = Place(ModelOf(model), at, orientation);
    if (!handle) return false;
    lights_.push_back(handle);
    return true;
}

// Returns a handle that the caller owns, or null after giving the handle back when there is no
// scene or the model cannot be acquired.
ModelHandle* ComponentRenderer::Place(ModelRecord* model, const Point& at, const Mat3x3& orientation) {
    ObjectScene* scene = modelres::Scene();
    ModelHandle* handle = NewModelHandle();
    if (!scene || !AcquireModel(handle, model)) {
        ReleaseModelHandle(handle, false);
        return nullptr;
    }
    handle->state = ModelHandle::kReady;
    const double position[3] = {at.x, at.y, at.z};
    scene->PlaceNode(handle->node, position, orientation);
    scene->ShowNode(handle->node, active_ != 0);
    return handle;
}

void ComponentRenderer::Advance(Point& at, const Mat3x3& frame, double by) {
    at.x += frame.m[0][0] * by;
    at.y += frame.m[0][1] * by;
    at.z += frame.m[0][2] * by;
}

// Both models step by the length of a. With a step of 30, a length of 100 gives 3 pieces and 105
// gives 4. Afterwards the point stands one step past the last piece, which the callers take back
// off.
void ComponentRenderer::RowOfComponents(int a, int b, float length, Point& at, const Mat3x3& frame) {
    const float step = Length(a);
    const int n = step > 0 ? Round(length / step) : 0;
    for (int i = 0; i < n; ++i) {
        AddComponent(b == -1 || i % 2 == 0 ? a : b, at, frame);
        Advance(at, frame, step);
    }
}

// The pieces share one point and differ only in their turn. Three pieces to the left stand at
// -240, -210 and -180 degrees, three to the right at -90, -120 and -150. The frame is a copy, so
// the caller's stays as it was.
void ComponentRenderer::CornerFan(int count, bool leftTurn, const Point& at, Mat3x3 frame) {
    Turn(frame, leftTurn ? -240.0 : -90.0);
    for (int i = 0; i < count; ++i) {
        AddComponent(kCorner, at, frame);
        Turn(frame, leftTurn ? 30.0 : -30.0);
    }
}

void ComponentRenderer::LightRow(int model, int n, float s, Point& at, const Mat3x3& frame) {
    const Vectort<float> d = frame.Row(0);
    const double k = model == kTaxiLight ? 0.3 : 0.6;
    // The sideways offset, at right angles to the direction in plan. With d = (0, 1) and s = 10,
    // edge lights stand 6 to each side and taxi lights 3.
    const double c[2] = {k * s * d.y, -k * s * d.x};
    for (int i = 0; i < n; ++i) {
        // Each second step of an edge or approach row also gets a light on the centre line.
        if (i % 2 == 1 && model != kTaxiLight) AddLight(model, at, frame);
        const Point mid{at.x + s * d.x / 2, at.y + s * d.y / 2, at.z};
        AddLight(model, {mid.x - c[0], mid.y - c[1], mid.z}, frame);
        AddLight(model, {mid.x + c[0], mid.y + c[1], mid.z}, frame);
        // The last step does not move the point, so it ends at the start of that step and the
        // cross row below is measured from there.
        if (i + 1 < n) at = {at.x + s * d.x, at.y + s * d.y, at.z};
    }
    if (model != kEdgeLight) return;
    for (int j = 0; j < 4; ++j)
        AddLight(kApproachLight,
                 {at.x + 2 * s * d.x - 1.25 * c[0] + j * c[0] / 2, at.y + 2 * s * d.y - 1.25 * c[1] + j * c[1] / 2, at.z},
                 frame);
}

void ComponentRenderer::CreateInstance() {
    // Set even when the build is refused, so a failed layout is not tried again until
    // ReleaseInstance clears the flag.
    if (built_) return;
    built_ = true;
    refused_ = false;
    // The capacity by the layout's own rules, then the layout.
    counting_ = true;
    counted_ = lightsCounted_ = 0;
    BuildComponents();
    counting_ = false;
    // Nothing has been placed yet at this point, so a refused object needs no cleaning up.
    if (refused_) return;
    capacity_ = counted_;
    lightCapacity_ = lightsCounted_;
    pieces_.reserve(size_t(capacity_));
    lights_.reserve(size_t(lightCapacity_));
    BuildComponents();
    SetActive(active_ != 0);
}

// The zero capacities refuse pieces until the next counting pass. The built_ flag is left alone;
// ReleaseInstance clears it to allow a new build.
void ComponentRenderer::ReleasePieces() {
    for (ModelHandle* h : pieces_) {
        h->model = nullptr;  // the kit stays loaded
        ReleaseModelHandle(h, false);
    }
    for (ModelHandle* h : lights_) {
        h->model = nullptr;
        ReleaseModelHandle(h, false);
    }
    pieces_.clear();
    lights_.clear();
    laid_.clear();
    capacity_ = lightCapacity_ = 0;
}

void ComponentRenderer::ReleaseInstance() {
    ReleasePieces();
    built_ = false;
}

void ComponentRenderer::SetActive(bool active) {
    // Kept even without a scene or pieces, because Place reads it when it shows a new node.
    active_ = active ? 1 : 0;
    ObjectScene* scene = modelres::Scene();
    if (!scene) return;
    for (ModelHandle* h : pieces_)
        if (h->node) scene->ShowNode(h->node, active);
    for (ModelHandle* h : lights_)
        if (h->node) scene->ShowNode(h->node, active);
}

// Runways.

int RunwayRenderer::Sector(int heading) {
    // Sector k is centred on 30k degrees: 16 to 45 give 1, 46 to 75 give 2, and 346 through 0 to
    // 15 give 12. For 90 the shift leaves 75, and (75 + 29) / 30 is 3.
    int k = heading - 15;
    if (k <= 0) k += 360;
    return (k + 29) / 30;
}

// The opposite direction lies six sectors on. Heading 90 is sector 3, so the far end is sector 9
// and kit entry 10. Sector 6 gives remainder 0, which stands for 12 and entry 13.
int RunwayRenderer::FarNumber(int heading) {
    const int t = (Sector(heading) + 6) % 12;
    return (t == 0 ? 12 : t) + 1;
}

bool RunwayRenderer::RunwaysOff() { return g_runwaysOff; }

void RunwayRenderer::BuildComponents() {
    const std::vector<Point> p = Points();
    if (RunwaysOff() || p.size() < 2) return;
    float length = 0;
    Mat3x3 frame = FrameBetween(p[0], p[1], &length);
    const Vectort<float> d = frame.Row(0);
    // Measured clockwise from +y, so a runway along +x has heading 90. The next line folds
    // negatives: -30.5 floors to -31 and becomes 329.
    int heading = int(std::floor(std::atan2(d.x, d.y) / kDegreeRadians));
    heading = ((heading % 360) + 360) % 360;
    const float len0 = Length(kCentreA), len2 = Length(kRunwayEnd), len14 = Length(kThreshold), len15 = Length(kSurface);
    // The surface under the markings.
    Point at = p[0];
    // Lines up the near edges of surface and number, for pieces centred on their origin. With
    // lengths 40 and 20 the first surface piece starts 10 back, and both edges lie 20 behind the
    // first point.
    Advance(at, frame, -(len2 - len15) / 2);
    RowOfComponents(kSurface, -1, length + 2 * len15, at, frame);
    if (Night() && len0 > 0) {
        // A separate point, since LightRow moves the one it is given.
        Point lights = p[0];
        LightRow(kEdgeLight, Round((len2 + 2 * len14 + length) / len0), len0, lights, frame);
    }
    // The markings: number, threshold, centre line, threshold, number.
    const int nearNumber = NearNumber(heading), farNumber = FarNumber(heading);
    at = p[0];
    AddComponent(nearNumber, at, frame);
    // From centre to centre is half of each neighbour's length; the later steps follow the same
    // rule.
    Advance(at, frame, (Length(nearNumber) + len14) / 2);
    AddComponent(kThreshold, at, frame);
    Advance(at, frame, (len0 + len14) / 2);
    RowOfComponents(kCentreA, kCentreB, length, at, frame);
    // The far end's pieces face back; the steps still go on along the runway.
    Mat3x3 back = frame;
    Turn(back, 180.0);
    // The row left the point one step too far, so one len0 comes off. With len0 30 and len14 20
    // the move is -5, which lands 25 past the last centre piece.
    Advance(at, frame, (len0 + len14) / 2 - len0);
    AddComponent(kThreshold, at, back);
    Advance(at, frame, (Length(farNumber) + len14) / 2);
    AddComponent(farNumber, at, back);
}

// Roads.

int RoadwayRenderer::BendPieces(const Vectort<float>& from, const Vectort<float>& to) {
    // Rounding can push the product of two unit vectors just past 1, where acos has no result;
    // hence the clamp.
    const float dot = std::clamp(from.x * to.x + from.y * to.y + from.z * to.z, -1.0f, 1.0f);
    // Nearly a rounding up to whole 30 degree pieces: 45 degrees is 1.5 + 0.99 and gives 2, 90
    // gives 3, and a straight joint gives 0.
    return int(std::trunc(std::acos(dot) / float(30.0 * kDegreeRadians) + 0.99f));
}

void RoadwayRenderer::BuildComponents() {
    const std::vector<Point> p = Points();
    // Points are used in pairs, the start and end of each leg; an odd last point is ignored.
    const int legs = int(p.size()) / 2;
    const float len18 = Length(kRoad);
    Vectort<float> previous{};
    for (int k = 0; k < legs; ++k) {
        float length = 0;
        const Mat3x3 frame = FrameBetween(p[size_t(2 * k)], p[size_t(2 * k + 1)], &length);
        // One road piece more than the leg, and two on the last leg. With a leg of 100 and pieces
        // of 20 that is 6 pieces, or 7 at the end.
        const float row = length + len18 + (k == legs - 1 ? len18 : 0.0f);
        const Vectort<float> d = frame.Row(0);
        if (k > 0) {
            // Choice: the fan sits at the joint, the new leg's first point.
            const bool left = previous.x * d.y - previous.y * d.x > 0;
            // A positive cross product is a left turn: going from (0, 1) to (-1, 0) gives 1.
            CornerFan(BendPieces(previous, d), left, p[size_t(2 * k)], frame);
        }
        Point at = p[size_t(2 * k)];
        RowOfComponents(kRoad, -1, row, at, frame);
        if (Night() && len18 > 0) {
            Point lights = p[size_t(2 * k)];
            LightRow(kTaxiLight, Round(row / len18), len18, lights, frame);
        }
        previous = d;
    }
}

// Parking ramps.

void ParkingRampRenderer::BuildComponents() {
    const std::vector<Point> p = Points();
    // Four points are required, although only the first one places the surface; its facing is
    // fixed along +y.
    if (p.size() < 4) return;
    Mat3x3 north;
    north.SetRows({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    AddComponent(kRampSurface, p[0], north);
}

// Bridges.

template <int kEnd>
void BridgeRenderer<kEnd>::BuildComponents() {
    const std::vector<Point> p = this->Points();
    if (p.size() < 2) return;
    float length = 0;
    Mat3x3 frame = FrameBetween(p[0], p[1], &length);
    // The span is the kit entry right after the end piece, so the template number picks both.
    const float e = this->Length(kEnd), m = this->Length(kEnd + 1);
    Point at = p[0];
    this->AddComponent(kEnd, at, frame);
    this->Advance(at, frame, e / 2 + m / 2);
    // The spans fill what the two ends leave. With length 100, ends of 20 and spans of 30 there
    // are 2 spans at 25 and 55, and the far end comes to 80. With no room for a span the two ends
    // meet.
    this->RowOfComponents(kEnd + 1, -1, length - 2 * e, at, frame);
    Mat3x3 back = frame;
    Turn(back, 180.0);
    this->Advance(at, frame, e / 2 + m / 2 - m);
    this->AddComponent(kEnd, at, back);
}

// The template's body is defined only here, so these lines provide the code that other units link
// against. The numbers must match the base classes in the header.
template class BridgeRenderer<21>;
template class BridgeRenderer<23>;
template class BridgeRenderer<25>;
template class BridgeRenderer<27>;

VEX_RENDERER_FACTORY(Create_RunwayRenderer, RunwayRenderer);
VEX_RENDERER_FACTORY(Create_RoadwayRenderer, RoadwayRenderer);
VEX_RENDERER_FACTORY(Create_ParkingRampRenderer, ParkingRampRenderer);
VEX_RENDERER_FACTORY(Create_StoneBridgeRenderer, StoneBridgeRenderer);
VEX_RENDERER_FACTORY(Create_GirderBridgeRenderer, GirderBridgeRenderer);
VEX_RENDERER_FACTORY(Create_HighwayBridgeRenderer, HighwayBridgeRenderer);
VEX_RENDERER_FACTORY(Create_CausewayBridgeRenderer, CausewayBridgeRenderer);
