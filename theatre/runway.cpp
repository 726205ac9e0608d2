/*
 * Derives a runway's approach points, glide angle and outline from its two ends, and passes
 * parking and taxi requests on to the linked taxiways. Place settles the end heights, then the
 * direction, then the approach, the last through a virtual step that a carrier deck replaces. The
 * outline is a separate call, due after a change of ends or width and before Contains is asked.
 * None of this geometry is saved, so a loaded runway needs Place and ComputeOutline again.
 */
#include "theatre/runway.h"

#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/campgrp.h"
#include "theatre/roadway.h"

namespace {

constexpr uint16_t kRunwayObject = 58;
// The approach: the entry point's distance and height, the glide points'
// and the initial point's distances before it and the initial point's slope.
constexpr float kEntryDistance = 8045.0f;
constexpr int32_t kEntryHeightRaw = 520 * 256;
constexpr float kOuterDistance = 8888.0f, kInnerDistance = 4444.0f, kInitialDistance = 22220.0f;
constexpr float kInitialSlope = 0.087f;
constexpr float kDeckLandingShare = 0.3f;

void InitRunway();
TagScope g_runway("Instance of a runway", InitRunway, 1);
void InitRunway() {
    DefineScope(g_runway, nullptr,
                {{8, "Endpoint1"}, {9, "Endpoint2"}, {10, "Id"}, {11, "Width"}, {12, "NoTakeoff"}, {13, "NoLanding"}});
}

Fint Add(Fint a, int32_t raw) { return a + Fint::FromRaw(raw); }

}  // namespace

// Halves go outward: 2.5 gives 3 and -2.5 gives -3, since the cast cuts toward zero after the
// shift by 0.5. NaN becomes 0 and values beyond the int32 range stop at its limits, because
// casting them would be undefined.
int32_t RoundRaw(float value) {
    const float r = value > 0.0f ? value + 0.5f : value - 0.5f;
    if (r != r) return 0;
    if (r >= 2147483648.0f) return INT32_MAX;
    if (r <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(r);
}

TagScope& Runway::Scope() { return g_runway; }

void Runway::Place(bool land, float inset, Terrain terrain) {
    inset_ = inset;
    // The heights come first: the direction is taken in three dimensions, and the entry height
    // counts from end1_.
    if (land && terrain) {
        end1_.z = terrain(end1_);
        end2_.z = terrain(end2_);
    }
    ComputeDirection();
    ComputeApproach();
}

void Runway::ComputeDirection() {
    const Vectort<float> d = end2_.ToFloat() - end1_.ToFloat();
    const float length = d.Length();
    degenerate_ = length == 0.0f;
    direction_ = degenerate_ ? d : Vectort<float>(d.x / length, d.y / length, d.z / length);
}

// Steps back from end1_, against the landing direction. For a level runway along +x with end1_ at
// x 0 and height 0, the entry lies at x -8045 and height 520, the inner glide point at -12489, the
// outer at -16933 and the initial point at -30265, height about 2453. ApproachPoint measures from
// approachEntry_, which therefore has to be complete first.
void Runway::ComputeApproach() {
    approachEntry_ = end1_;
    approachEntry_.x = Add(approachEntry_.x, -RoundRaw(direction_.x * kEntryDistance * 256.0f));
    approachEntry_.y = Add(approachEntry_.y, -RoundRaw(direction_.y * kEntryDistance * 256.0f));
    approachEntry_.z = Add(approachEntry_.z, kEntryHeightRaw);
    outerGlide_ = ApproachPoint(kOuterDistance, 0.0f);
    innerGlide_ = ApproachPoint(kInnerDistance, 0.0f);
    initialPoint_ = ApproachPoint(kInitialDistance, kInitialSlope);
    touchdown_ = end1_ + (direction_ * inset_).ToFint();
}

WOPosition Runway::ApproachPoint(float d, float s) const {
    return WOPosition(Add(approachEntry_.x, -RoundRaw(direction_.x * d * 256.0f)),
                      Add(approachEntry_.y, -RoundRaw(direction_.y * d * 256.0f)),
                      Add(approachEntry_.z, RoundRaw(s * d * 256.0f)));
}

void CarrierRunway::ComputeApproach() {
    approachEntry_ = end1_;
    approachEntry_.x = Add(approachEntry_.x, -RoundRaw(direction_.x * kEntryDistance * 256.0f));
    approachEntry_.y = Add(approachEntry_.y, -RoundRaw(direction_.y * kEntryDistance * 256.0f));
    approachEntry_.z = Add(approachEntry_.z, -kEntryHeightRaw);
    outerGlide_ = ApproachPoint(kOuterDistance, 0.0f);
    innerGlide_ = ApproachPoint(kInnerDistance, 0.0f);
    initialPoint_ = ApproachPoint(kInitialDistance, kInitialSlope);
    const Vectort<float> e1 = end1_.ToFloat(), e2 = end2_.ToFloat();
    // The deck aims 30 percent of the way from end1_ to end2_; inset_ plays no part here.
    deckLanding_ = (e1 + (e2 - e1) * kDeckLandingShare).ToFint();
    touchdown_ = deckLanding_;
}

WOPosition CarrierRunway::ApproachPoint(float d, float s) const {
    // Deck coordinates count height downward.
    return WOPosition(Add(approachEntry_.x, -RoundRaw(direction_.x * d * 256.0f)),
                      Add(approachEntry_.y, -RoundRaw(direction_.y * d * 256.0f)),
                      Add(approachEntry_.z, -RoundRaw(s * d * 256.0f)));
}

// In radians. The absolute height lets it serve decks too, where heights run downward. A level
// land runway with the 457 inset gives atan(520 / 8502), about 0.061.
float Runway::GlideAngle() const {
    const Vectort<float> r = touchdown_.ToFloat() - approachEntry_.ToFloat();
    const float h = std::sqrt(r.x * r.x + r.y * r.y);
    return h == 0.0f ? 0.0f : std::atan2(std::fabs(r.z), h);
}

// An edge is a line a*x + b*y + c that is zero or more on the inner side. Ends (0,0) and (1000,0)
// with width 60 give the tests y + 30, 30 - y, x and 1000 - x. The width is halved in integers, so
// 61 also gives 30.
void Runway::ComputeOutline() {
    const Vectort<double> e1 = end1_.ToDouble(), e2 = end2_.ToDouble();
    double dx = e2.x - e1.x, dy = e2.y - e1.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length != 0.0) dx /= length, dy /= length;
    const double nx = dy, ny = -dx;
    const double half = static_cast<double>(width_ / 2);
    outline_[0] = {-nx, -ny, nx * (e1.x + nx * half) + ny * (e1.y + ny * half)};
    outline_[1] = {nx, ny, -(nx * (e1.x - nx * half) + ny * (e1.y - ny * half))};
    outline_[2] = {dx, dy, -(dx * e1.x + dy * e1.y)};
    outline_[3] = {-dx, -dy, dx * e2.x + dy * e2.y};
}

bool Runway::Contains(const WOPosition& position) const {
    // Without a direction every edge would hold everywhere.
    if (degenerate_) return false;
    const double x = position.x.Double(), y = position.y.Double();
    for (const Edge& e : outline_)
        if (e.a * x + e.b * y + e.c < 0.0) return false;
    return true;
}

int Runway::ArrestingWire(const WOPosition& position) const {
    const float length = end1_.Distance(end2_);
    if (length == 0.0f) return 0;
    const float b = end1_.Distance(position);
    // The wires stand at 20 percent of the length and at steps of 5 percent beyond. With length
    // 200, a distance of 58 gives 1.8 + 0.5, cut to 2, so wire 3. As the cast cuts toward zero, -1
    // needs a distance of about 25 or less; from about 75 on the result is 0.
    const int c = static_cast<int>((b - 0.2f * length) / (0.25f * 0.2f * length) + 0.5f);
    if (c < 0) return -1;
    return c < 4 ? c + 1 : 0;
}

bool Runway::LinkTaxiway(Taxiway* taxiway, const char* airfield, int index) {
    if (TaxiwayCount() >= ParkID::kMaxChildren) {
        debug("ERROR: airfield %s: taxiway %d would be the fifth of runway %u; a parking id names four, it is not "
              "linked",
              airfield, index, id_);
        return false;
    }
    // The place in this list is the taxiway number a ParkID carries, so the order of linking
    // matters.
    taxiways_.push_back(taxiway);
    return true;
}

bool Runway::FindSpace(ParkID& id, bool large) {
    for (int i = 0; i < TaxiwayCount(); ++i)
        if (taxiways_[i]->FindSpace(id, large)) {
            id.SetTaxiway(i);
            return true;
        }
    return false;
}

int Runway::Spaces() const {
    int n = 0;
    for (const Taxiway* taxiway : taxiways_) n += taxiway->Spaces();
    return n;
}

void Runway::ClearSpaces() {
    for (Taxiway* taxiway : taxiways_) taxiway->ClearSpaces();
}

// Each call moves the id one leg on. From the runway the route ends in the air; before that the
// taxiway advances it. A number without a taxiway puts the route on the runway, so the next call
// finishes it.
void Runway::NextTaxiOutPoint(WOPosition& point, ParkID& id) const {
    if (id.Location() == ParkID::kRunway) {
        id.SetLocation(ParkID::kInAir);
        id.SetStep(ParkID::kFinish);
        point = end1_;
        return;
    }
    if (const Taxiway* taxiway = TaxiwayAt(id.Taxiway())) return taxiway->NextTaxiOutPoint(point, id);
    debug("ERROR: runway %u has no taxiway %d; the taxi-out goes to the runway", id_, id.Taxiway());
    id.SetLocation(ParkID::kRunway);
    id.SetStep(0);
    point = end1_;
}

void Runway::NextTaxiInPoint(WOPosition& point, ParkID& id) const {
    const Taxiway* taxiway = TaxiwayAt(id.Taxiway());
    if (id.Location() == ParkID::kRunway) {
        id.SetLocation(ParkID::kTaxiway);
        // A taxiway with direction -1 is entered at its last roadpoint: with 6 points the step
        // starts at 5. A missing taxiway starts at 0 and ends the route on the next call.
        id.SetStep(taxiway && taxiway->Direction() < 0 && taxiway->Count() > 0 ? taxiway->Count() - 1 : 0);
        point = end2_;
        return;
    }
    if (taxiway) return taxiway->NextTaxiInPoint(point, id);
    debug("ERROR: runway %u has no taxiway %d; the taxi-in ends", id_, id.Taxiway());
    id.SetLocation(ParkID::kSpace);
    id.SetStep(ParkID::kFinish);
    point = end2_;
}

CompositeGroundObject* Runway::Component() const {
    auto* object = new CompositeGroundObject(kRunwayObject, 0, Midpoint(end1_, end2_));
    object->AddPoint(end1_);
    object->AddPoint(end2_);
    object->SetHeading(static_cast<float>(end1_.HeadingFrom(end2_)));
    return object;
}

void Runway::Save(Fieldbook& file) const {
    file.PutTag(10);
    file.PutUInt32(id_);
    file.PutTag(8);
    PutPositionFloat(file, end1_);
    file.PutTag(9);
    PutPositionFloat(file, end2_);
    file.PutTag(11);
    file.PutInt32(width_);
    // The prohibitions are bare tags without a value; a file without them leaves both permissions
    // at their default of true.
    if (!landing_) file.PutTag(13);
    if (!takeoff_) file.PutTag(12);
}

void Runway::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: end1_ = GetPositionFloat(file); break;
        case 9: end2_ = GetPositionFloat(file); break;
        case 10: id_ = file.GetUInt32(); break;
        case 11: width_ = file.GetInt32(); break;
        case 12: takeoff_ = false; break;
        case 13: landing_ = false; break;
        default: file.UnhandledTag(tag, "Unknown tag in runway"); break;
    }
}
