/*
 * Lays out parking lots beside a line between two road points and steers aircraft through them. A
 * lot is loaded first; BuildLayout then sizes the table of space states and works out the base
 * point and step vectors, from which later calls compute positions by multiplying. Allocation
 * marks spaces in that table, the taxi steps advance a ParkID one stage per call and give the next
 * point, and AddComponents adds the visible objects. BuildLayout must run after loading and before
 * the others, since the counts and vectors come from it.
 */
#include "theatre/parklot.h"

#include <algorithm>
#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/campgrp.h"
#include "theatre/gndgroup.h"

namespace {

// Object types for the line of a lot, one pad of a tree and the apron of a ramp.
constexpr uint16_t kLotObject = 248, kPadObject = 249, kRampObject = 250;
constexpr float kPi = 3.14159265f;

void InitLot();
void InitRamp();
void InitTree();
void InitPile();
TagScope g_lot("Parking Lot", InitLot, 1);
TagScope g_ramp("Parking Ramp", InitRamp, 2);
TagScope g_tree("Parking Tree", InitTree, 2);
TagScope g_pile("Parking Pile", InitPile, 2);

void InitLot() { DefineScope(g_lot, nullptr, {{8, "Id"}, {9, "Endpoint1"}, {10, "Endpoint2"}}); }
void InitRamp() {
    DefineScope(g_ramp, &g_lot,
                {{11, "Side"}, {12, "ParkingWidth"}, {13, "ParkingWidth"}, {14, "NumberOfRows"}, {15, "SpacesPerRow"}});
}
void InitTree() {
    DefineScope(g_tree, &g_lot,
                {{11, "Side"}, {12, "ParkingWidth"}, {13, "ParkingDepth"}, {14, "NumberOfParkingPads"},
                 {15, "NumberOfSides"}});
}
void InitPile() { DefineScope(g_pile, &g_lot, {{11, "Spots"}}); }

Vectort<float> Metres(const WOPosition& p) { return p.ToFloat(); }
WOPosition ToFint(const Vectort<float>& v) { return v.ToFint(); }
// A 24.8 vector scaled by a 24.8 factor, component by component.
WOPosition Scale(const WOPosition& v, float factor) { return v * Fint(factor); }
// A quarter turn to the left in the ground plane: (1, 0) becomes (0, 1). Height is dropped, so
// sideways offsets stay level even when the line slopes.
Vectort<float> Left(const Vectort<float>& h) { return {-h.y, h.x, 0.0f}; }

// The object that draws the lot's line between its ends.
CompositeGroundObject* LineObject(const WOPosition& e1, const WOPosition& e2) {
    auto* object = new CompositeGroundObject(kLotObject, 0, Midpoint(e1, e2));
    object->AddPoint(e1);
    object->AddPoint(e2);
    object->SetHeading(static_cast<float>(e1.HeadingFrom(e2)));
    return object;
}

}  // namespace

TagScope& ParkingLot::Scope() { return g_lot; }
TagScope& ParkingRamp::Scope() { return g_ramp; }
TagScope& ParkingTree::Scope() { return g_tree; }
TagScope& ParkingPile::Scope() { return g_pile; }

// Shared by all ramps, and the tree's two sizes below by all trees. A record that sets one changes
// it for the whole class, but step vectors already built keep the old size until BuildLayout runs
// again.
int32_t ParkingRamp::RowDepth = 90;
int32_t ParkingRamp::SpaceWidth = 30;
int32_t ParkingTree::ParkingWidth = 33;
int32_t ParkingTree::ParkingDepth = 30;

ParkingLot* ParkingLot::Make(int classType) {
    switch (classType) {
        case kRamp: return new ParkingRamp;
        case kTree: return new ParkingTree;
        case kPile: return new ParkingPile;
        default: return nullptr;
    }
}

// ---- ParkingLot ----------------------------------------------------------

int ParkingLot::Spaces(int64_t n) const {
    // Counts come from the file, so none and negative both mean no spaces.
    if (n <= 0) return 0;
    // A ParkID can name at most kMaxSpaces spaces, so a larger table would hold entries no id
    // could reach. The cap also makes the narrowing to int below lossless.
    if (n > ParkID::kMaxSpaces) {
        debug("ERROR: parking lot %d wants %lld spaces; a parking id names %d, the rest are not made", id_,
              static_cast<long long>(n), ParkID::kMaxSpaces);
        return ParkID::kMaxSpaces;
    }
    return n;
}

// A plain lot has no spaces, so allocation from it fails until a derived class sizes the table.
void ParkingLot::BuildLayout() { states_.assign(0, kFree); }

// Frees every space but keeps the table's length.
void ParkingLot::Clear() { std::fill(states_.begin(), states_.end(), kFree); }

// Finds the lowest free space below limit and marks it taken in the same call, so a caller that
// gets an index already holds it. -1 means none is free.
int ParkingLot::FirstFree(int limit) {
    if (limit > SpaceCount()) limit = SpaceCount();
    for (int i = 0; i < limit; ++i)
        if (states_[i] == kFree) {
            states_[i] = kTaken;
            return i;
        }
    return -1;
}

int ParkingLot::FirstFreeTriple(int first, int last) {
    // A centre needs a neighbour on each side. With 5 spaces the centres run from 1 to 3, whatever
    // range the caller asks for.
    if (last > SpaceCount() - 2) last = SpaceCount() - 2;
    for (int i = first < 1 ? 1 : first; i <= last; ++i)
        if (states_[i - 1] == kFree && states_[i] == kFree && states_[i + 1] == kFree) {
            // Three different marks let the members of a triple be told apart later. The centre's
            // index is what the caller receives.
            states_[i - 1] = kBeforeCentre;
            states_[i] = kCentre;
            states_[i + 1] = kAfterCentre;
            return i;
        }
    return -1;
}

int ParkingLot::AllocateSingle() { return FirstFree(SpaceCount()); }
int ParkingLot::AllocateTriple() { return -1; }

void ParkingLot::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutInt32(id_);
    file.PutTag(9);
    end1_.SaveWithinScope(file);
    file.PutTag(10);
    end2_.SaveWithinScope(file);
}

void ParkingLot::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: id_ = file.GetInt32(); break;
        case 9:
            // Reset first, so that fields the record leaves out get defaults and not values from
            // an earlier load.
            end1_ = Roadpoint();
            end1_.LoadWithinScope(file);
            break;
        case 10:
            end2_ = Roadpoint();
            end2_.LoadWithinScope(file);
            break;
        default: file.UnhandledTag(tag, "Unrecognized Tag"); break;
    }
}

// ---- ParkingRamp ---------------------------------------------------------

// The length the rows and their spaces take along the axis (a file may
// give any numbers: no integer overflow).
float ParkingRamp::RowsLength() const {
    // The rows' depth plus 34 per space in a row, which covers the slant of the layout. With the
    // default depth of 90, 2 rows of 5 take 180 + 170 = 350.
    return static_cast<float>(int64_t{RowDepth} * rows_ + int64_t{34} * perRow_);
}

// Builds the ramp's frame: the near end, unit vectors along and to the left of the line, and the
// margin. The side decides which end is near, so a non-zero side reverses the direction and with
// it the meaning of left.
ParkingRamp::Frame ParkingRamp::Axis() const {
    Frame f;
    const WOPosition& far = side_ == 0 ? end2_.position : end1_.position;
    f.near = side_ == 0 ? end1_.position : end2_.position;
    const Vectort<float> d = Metres(far) - Metres(f.near);
    f.length = d.Length();
    // Coincident ends give a zero direction in place of a division by zero.
    f.h = f.length != 0.0f ? Vectort<float>(d.x / f.length, d.y / f.length, d.z / f.length) : Vectort<float>();
    f.left = Left(f.h);
    // Centres the rows on the line: a length of 450 with rows taking 350 leaves 50 at each end. A
    // line that is too short gives a negative margin, so the rows stick out equally at both ends.
    f.margin = (f.length - RowsLength()) / 2.0f;
    return f;
}

void ParkingRamp::BuildLayout() {
    const Frame f = Axis();
    facing_ = -f.h;
    spaceStep_ = ToFint(f.left * static_cast<float>(SpaceWidth));
    rowStep_ = ToFint(f.h * static_cast<float>(RowDepth));
    // The first row starts 17 per space beyond the margin, half of the 34 per space in RowsLength;
    // the other half is left behind the last row. For 5 spaces a row that is 85 at each end. The
    // 16.5 moves the layout off the line to the left.
    origin_ = f.near + ToFint(f.h * f.margin) + ToFint(f.left * 16.5f) + ToFint(f.h * (17.0f * static_cast<float>(perRow_)));
    // Both factors are tested because two negative counts would multiply to a positive one.
    states_.assign(Spaces(rows_ > 0 && perRow_ > 0 ? int64_t{rows_} * perRow_ : 0), kFree);
}

int ParkingRamp::AllocateSingle() { return FirstFree(SpaceCount()); }

int ParkingRamp::AllocateTriple() {
    // A triple must fit inside one row, so rows of one or two spaces cannot hold it.
    if (SpaceCount() <= 0 || perRow_ <= 2) return -1;
    for (int row = 0; row < rows_; ++row) {
        // A row's span in 64 bits: a ramp's row may be longer than the spaces made.
        const int64_t start = int64_t{row} * perRow_;
        // Later rows start further on still, so once a centre no longer fits the search can stop.
        if (start + 1 > SpaceCount() - 2) break;
        const int first = static_cast<int>(start + 1);
        // Keeps the triple from spilling into the next row. With 5 spaces a row, row 1 covers
        // spaces 5 to 9 and the centres tried are 6 to 8.
        const int last = static_cast<int>(std::min<int64_t>(start + perRow_ - 2, SpaceCount() - 2));
        const int i = FirstFreeTriple(first, last);
        if (i >= 0) return i;
    }
    return -1;
}

WOPosition ParkingRamp::EntryPoint(int space) const {
    // Spaces are numbered row by row. The test for perRow_ avoids a division by zero.
    const int r = perRow_ > 0 ? space / perRow_ : 0, c = perRow_ > 0 ? space % perRow_ : 0;
    return origin_ + Scale(spaceStep_, static_cast<float>(c + 1)) + Scale(rowStep_, static_cast<float>(r));
}

WOPosition ParkingRamp::FunnelPoint(int space) const {
    const int r = perRow_ > 0 ? space / perRow_ : 0;
    // The row's point on the lane, level with EntryPoint but without the sideways step. All spaces
    // of a row share it.
    return origin_ + Scale(rowStep_, static_cast<float>(r));
}

void ParkingRamp::SpacePosition(WOPosition& point, ParkID id) const {
    const int s = id.Space();
    const int r = perRow_ > 0 ? s / perRow_ : 0, c = perRow_ > 0 ? s % perRow_ : 0;
    // Half a row deeper than the entry point. With 5 a row, space 7 is row 1, column 2: 3 steps of
    // 30 to the left and 1.5 rows of 90, or 135, along from the origin.
    point = origin_ + Scale(spaceStep_, static_cast<float>(c + 1)) + Scale(rowStep_, static_cast<float>(r) + 0.5f);
}

// Leaves the ramp in stages. A step up to kPark moves to the space's entry point; a later one
// moves to the row's funnel point and hands the id to the parkway, where the step becomes the
// exit's road connection.
void ParkingRamp::TaxiOutStep(WOPosition& point, ParkID& id) const {
    if (id.Step() > ParkID::kPark) {
        id.SetLocation(ParkID::kParkway);
        id.SetStep(Exit().roadpointConnection);
        point = FunnelPoint(id.Space());
    } else {
        id.SetStep(ParkID::kFunnel);
        point = EntryPoint(id.Space());
    }
}

// The way in, one stage per call: funnel point, entry point, then the space itself. Any step not
// listed starts at the funnel, and kFinish repeats the final position, so extra calls do no harm.
void ParkingRamp::TaxiInStep(WOPosition& point, ParkID& id) const {
    switch (id.Step()) {
        case ParkID::kFinish: SpacePosition(point, id); break;
        case ParkID::kPark:
            id.SetStep(ParkID::kFinish);
            SpacePosition(point, id);
            break;
        case ParkID::kEntry:
            id.SetStep(ParkID::kPark);
            point = EntryPoint(id.Space());
            break;
        default:
            id.SetStep(ParkID::kEntry);
            point = FunnelPoint(id.Space());
            break;
    }
}

void ParkingRamp::AddComponents(MultiStaticGroup& group) {
    CompositeGroundObject* line = LineObject(end1_.position, end2_.position);
    // Read before the line is handed to the group; the apron below uses the same heading.
    const float heading = line->Heading();
    group.AddMember(line);
    const Frame f = Axis();
    const WOPosition m = f.near + ToFint(f.h * f.margin) + ToFint(f.left * 16.5f);
    const float t = RowsLength();
    const float w = static_cast<float>(SpaceWidth) * static_cast<float>(perRow_);
    const WOPosition q = m + ToFint(f.h * (17.0f * static_cast<float>(perRow_)));
    const WOPosition r = m + ToFint(f.h * t);
    const WOPosition v = r + ToFint(f.left * w);
    auto* apron = new CompositeGroundObject(kRampObject, 0, m);
    // Corners of the slanted apron, opposite ones first. Measured from m for 2 rows of 5 at
    // default sizes, they lie at (0, 0), (350, 150), (85, 0), (350, 0), (265, 150) and (85, 150),
    // along and then left. The point q is also the origin BuildLayout uses, so the two formulas
    // must change together.
    for (const WOPosition& p : {m, v, q, r, WOPosition(v - (q - m)), WOPosition(q + ToFint(f.left * w))})
        apron->AddPoint(p);
    apron->SetHeading(heading);
    group.AddMember(apron);
}

void ParkingRamp::Save(Fieldbook& file) const {
    ParkingLot::Save(file);
    file.PutTag(14);
    file.PutInt32(rows_);
    file.PutTag(15);
    file.PutInt32(perRow_);
    file.PutTag(11);
    file.PutInt32(side_);
}

void ParkingRamp::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 11: side_ = file.GetInt32(); break;
        case 12: RowDepth = file.GetInt32(); break;
        case 13: SpaceWidth = file.GetInt32(); break;
        case 14: rows_ = file.GetInt32(); break;
        case 15: perRow_ = file.GetInt32(); break;
        default: ParkingLot::Load(file, tag); break;
    }
}

// ---- ParkingTree ---------------------------------------------------------

void ParkingTree::BuildLayout() {
    // The table is sized first because LayOut limits pads_ to it and may lower pads_ further.
    states_.assign(Spaces(pads_), kFree);
    LayOut();
}

// The pads' places along the line; a line too short for them all loses the
// pads that do not fit (the space table keeps its length).
void ParkingTree::LayOut() {
    const Vectort<float> d = Metres(end2_.position) - Metres(end1_.position);
    const float len = d.Length();
    // Both cases would otherwise lead to a division by zero or to pads without spacing.
    if (ParkingWidth <= 0 || len == 0.0f) {
        debug("ERROR: parking tree %d has %s; it gets no pads", id_,
              ParkingWidth <= 0 ? "no parking width" : "coincident ends");
        pads_ = 0;
        return;
    }
    if (pads_ > SpaceCount()) pads_ = SpaceCount();
    const Vectort<float> h(d.x / len, d.y / len, d.z / len);
    const Vectort<float> left = Left(h);
    // Pads prefer two widths between them, 66 by default. If they do not fit, they are squeezed
    // evenly, but not below one width; past that the wide spacing returns and pads are dropped. On
    // a line of 500, 10 pads are squeezed to 500 / 11, about 45, while 20 would get under 24, so
    // 500 / 66 leaves 7 pads.
    float spacing = 2.0f * static_cast<float>(ParkingWidth);
    float total = spacing * static_cast<float>(pads_);
    if (total > len) {
        spacing = len / static_cast<float>(pads_ + 1);
        total = spacing * static_cast<float>(pads_);
        if (spacing < static_cast<float>(ParkingWidth)) {
            spacing = 2.0f * static_cast<float>(ParkingWidth);
            pads_ = static_cast<int32_t>(len / spacing);
            total = spacing * static_cast<float>(pads_);
        }
    }
    // Splits the unused length equally between both ends.
    basePoint_ = end1_.position + ToFint(h * ((len - total) / 2.0f));
    leftFacing_ = left;
    rightFacing_ = -left;
    padOffset_ = ToFint(left * (static_cast<float>(ParkingDepth) + 0.5f));
    padStep_ = ToFint(h) * Fint(spacing);
}

void ParkingTree::AddComponents(MultiStaticGroup& group) {
    group.AddMember(LineObject(end1_.position, end2_.position));
    for (int i = 0; i < pads_; ++i) {
        // A one-sided tree has every pad on the left; otherwise even pads go left and odd ones
        // right. SpacePosition applies the same rule, so the drawn pads and the parked aircraft
        // agree only while both match.
        const bool onLeft = sides_ == 1 || i % 2 == 0;
        auto* pad = new PermanentGroundObject(kPadObject, 0, onLeft ? PadExit(i) + padOffset_ : PadExit(i) - padOffset_);
        pad->SetHeading(VectorNormalizedBearing(onLeft ? leftFacing_ : rightFacing_) - kPi / 2.0f);
        group.AddMember(pad);
    }
}

// The point on the centre line beside the pad, used as the turning point both in and out.
WOPosition ParkingTree::PadExit(int pad) const { return basePoint_ + Scale(padStep_, static_cast<float>(pad)); }

void ParkingTree::SpacePosition(WOPosition& point, ParkID id) const {
    const int s = id.Space();
    point = sides_ != 1 && s % 2 == 1 ? PadExit(s) - padOffset_ : PadExit(s) + padOffset_;
}

void ParkingTree::SpaceFacing(Vectort<float>& facing, ParkID id) const {
    // An aircraft faces the line: from a right-hand pad it looks left, from a left-hand pad right.
    facing = id.Space() % 2 == 1 && sides_ == 2 ? leftFacing_ : rightFacing_;
}

// One call is enough to leave: the pad opens straight onto the line, so the id goes directly to
// the parkway at the first end.
void ParkingTree::TaxiOutStep(WOPosition& point, ParkID& id) const {
    id.SetLocation(ParkID::kParkway);
    id.SetStep(end1_.roadpointConnection);
    point = PadExit(id.Space());
}

void ParkingTree::TaxiInStep(WOPosition& point, ParkID& id) const {
    if (id.Step() == ParkID::kFunnel) {
        id.SetStep(ParkID::kPark);
        point = PadExit(id.Space());
    } else {
        id.SetStep(ParkID::kFinish);
        SpacePosition(point, id);
    }
}

void ParkingTree::Save(Fieldbook& file) const {
    ParkingLot::Save(file);
    file.PutTag(14);
    file.PutInt32(pads_);
    file.PutTag(15);
    file.PutInt32(sides_);
    // The side is written only for a one-sided tree.
    if (sides_ == 1) {
        file.PutTag(11);
        file.PutInt32(side_);
    }
}

void ParkingTree::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 11: side_ = file.GetInt32(); break;
        case 12: ParkingWidth = file.GetInt32(); break;
        case 13: ParkingDepth = file.GetInt32(); break;
        case 14: pads_ = file.GetInt32(); break;
        case 15: sides_ = file.GetInt32(); break;
        default: ParkingLot::Load(file, tag); break;
    }
}

// ---- ParkingPile ---------------------------------------------------------

void ParkingPile::BuildLayout() { states_.assign(Spaces(spots_), kFree); }

// A pile has no layout of its own: every spot enters, parks and leaves at the first end, and the
// spots only limit how many fit.
void ParkingPile::TaxiOutStep(WOPosition& point, ParkID& id) const {
    id.SetLocation(ParkID::kParkway);
    id.SetStep(end1_.roadpointConnection);
    point = end1_.position;
}

void ParkingPile::TaxiInStep(WOPosition& point, ParkID& id) const {
    // Advances through the same two stages as a tree, though the point stays the same.
    id.SetStep(id.Step() == ParkID::kFunnel ? ParkID::kPark : ParkID::kFinish);
    point = end1_.position;
}

void ParkingPile::Save(Fieldbook& file) const {
    ParkingLot::Save(file);
    file.PutTag(11);
    file.PutInt32(spots_);
}

void ParkingPile::Load(Fieldbook& file, Tag& tag) {
    // Tag 11 is the spot count here but the side in ramps and trees; each derived scope numbers
    // its own tags after the shared 8 to 10.
    if (tag.Number() == 11)
        spots_ = file.GetInt32();
    else
        ParkingLot::Load(file, tag);
}
