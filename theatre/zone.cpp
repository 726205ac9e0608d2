/*
 * Holds the common part of a theatre zone and the node built on it, with its outline, links, flags
 * and the ground groups standing in it. Loading goes tag by tag: Node::Load takes its own numbers
 * and passes the rest to TheatreZone::Load, while Node::Save writes the base fields first and its
 * own after them. Group lists are kept per side, emptied by StepTurn and filled by SetGroups, and
 * are not part of the saved record. Names given by id go through one lookup function shared by all
 * zones.
 */
#include "theatre/zone.h"

#include <algorithm>

#include "theatre/campgrp.h"
#include "theatre/tactsea.h"

namespace {

void InitZone();
void InitNode();
TagScope g_zone("Theatre Zone", InitZone, 1);
TagScope g_node("World Nodes", InitNode, 2);

void InitZone() {
    DefineScope(g_zone, nullptr,
                {{8, "Name"}, {9, "NameId"}, {10, "Id"}, {11, "Position"}, {12, "Node name"}, {13, "Node Id"},
                 {14, "Outside Boundary"}, {15, "Values"}});
}

void InitNode() {
    // Node tags start at 17, clear of the zone's 8 to 15, so both kinds can sit in one record
    // without clashing.
    DefineScope(g_node, &g_zone,
                {{17, "Red node"},
                 {18, "Blue node"},
                 {19, "Contested node"},
                 {20, "Area"},
                 {21, "Node's Base Value"},
                 {22, "Node's Object Value"},
                 {23, "Objective"},
                 {24, "Rectangular node"},
                 {25, "Elliptical node"},
                 {26, "Polygonal node"},
                 {27, "Number of points"},
                 {28, "List of points"},
                 {29, "Number of links"},
                 {30, "List of links"},
                 {31, "Number of objects in node"},
                 {32, "Indices of objects in node"},
                 {33, "Number of clusters in node"},
                 {34, "Indices of clusters in node"},
                 {35, "Extra Air Defense"},
                 {36, "Border Node"},
                 {37, "Empty Node"},
                 {38, "Feba End node"},
                 {39, "LandingZone"},
                 {40, "Persistence"},
                 {41, "Chosen Landing Zone"}});
}

const char* NoName(int32_t) { return nullptr; }
TheatreZone::NameSource g_names = NoName;

// The flag tags of the node flags, in the order a record writes them.
struct FlagTag {
    uint8_t flag;
    int tag;
};
// Save walks this table, but Load has a separate case for each tag, so a new flag needs an entry
// in both.
constexpr FlagTag kFlagTags[] = {{Node::kObjective, 23}, {Node::kExtraAirDefense, 35}, {Node::kBorder, 36},
                                 {Node::kEmpty, 37},     {Node::kFebaEnd, 38},         {Node::kLandingZone, 39}};

}  // namespace

TagScope& TheatreZone::Scope() { return g_zone; }
TagScope& Node::Scope() { return g_node; }

// Null puts NoName back, so g_names can be called without a check.
void TheatreZone::SetNameSource(NameSource source) { g_names = source ? source : NoName; }

TheatreZone::TheatreZone() {
    for (int32_t& v : values_) v = 100;
}

void TheatreZone::SetName(const char* name) {
    hasName_ = true;
    name_ = name ? name : "";
}

// The caller receives a new object to own, or null for an unknown class type, and must check for
// that.
TheatreZone* TheatreZone::Make(int classType) {
    switch (classType) {
        case 1: return new Node;
        case 2: return new TactSeaZone;
        default: return nullptr;
    }
}

// Two tags lead to the name and two to the id, because node records may carry their own numbers
// for them. Tag 9 stores the text it looks up and leaves nameId_ alone.
void TheatreZone::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8:
        case 12: SetName(file.GetString()); break;
        case 9: {
            const char* text = g_names(file.GetInt32());
            // A table's text is cut where the lookup buffer ends.
            SetName(text ? std::string(text).substr(0, 254).c_str() : "???");
            break;
        }
        case 10:
        case 13: id_ = file.GetInt32(); break;
        case 11: position_ = GetPositionFloat(file); break;
        // The tag has no data: its presence alone marks the zone as outside, and Save writes it
        // only in that case.
        case 14: inside_ = 0; break;
        case 15:
            for (int32_t& v : values_) v = file.GetUInt16();
            break;
        default: file.UnhandledTag(tag, "Theatre Zone Load Error"); break;
    }
}

void TheatreZone::Save(Fieldbook& file) const {
    // A nameId_ of -1 means the zone has no table entry, so the text itself is written.
    if (nameId_ == -1) {
        file.PutTag(8);
        file.PutString(Name());
    } else {
        file.PutTag(9);
        file.PutInt32(nameId_);
    }
    file.PutTag(10);
    file.PutInt32(id_);
    file.PutTag(11);
    PutPositionFloat(file, position_);
    if (!inside_) file.PutTag(14);
    file.PutTag(15);
    // Values are stored in 16 unsigned bits, so only 0 to 65535 come back unchanged; -1 would
    // return as 65535.
    for (int32_t v : values_) file.PutUInt16(static_cast<uint16_t>(v));
}

Node::Node() {
    for (float& m : valueModifier_) m = 1.0f;
}

// The group lists must be refilled through SetGroups before ForceValue gives anything but 0.
// Persistence halves with integer division, so 5 fades to 2, 1 and then 0.
void Node::StepTurn() {
    for (auto& list : groups_) list.Clear();
    persistence_ /= 2;
}

// Replaces the outline and derives the box, centre and position from it. A count of zero only
// clears the points and leaves the other three as they were. The input must not point into
// points_, which is emptied before it is read.
void Node::SetPoints(const Point* points, int count) {
    points_.Clear();
    for (int i = 0; i < count; ++i) points_.Append(points[i]);
    if (count <= 0) return;
    Box box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        box.minX = std::min(box.minX, points[i].x);
        box.maxX = std::max(box.maxX, points[i].x);
        box.minY = std::min(box.minY, points[i].y);
        box.maxY = std::max(box.maxY, points[i].y);
    }
    box_ = box;
    // The centre is the middle of the bounding box, not the average of the points: x values 10, 12
    // and 30 give 20. The sum is taken in 64 bits so that two large coordinates cannot overflow.
    centerX_ = static_cast<int32_t>((int64_t{box.minX} + box.maxX) / 2);
    centerY_ = static_cast<int32_t>((int64_t{box.minY} + box.maxY) / 2);
    // Positions have 8 fraction bits, so a centre of 20 becomes raw 5120. The shift is done
    // unsigned to be well defined for negative centres; a centre must lie within about 8.3 million
    // either way to fit.
    position_.x = Fint::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(centerX_) << 8));
    position_.y = Fint::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(centerY_) << 8));
}

int Node::LinkIndex(int32_t id) const {
    for (int i = 0; i < links_.Count(); ++i)
        if (links_[i] == id) return i;
    return -1;
}

// Replaces one side's list and tells each group which node it is now in. Null entries are kept, so
// the indexes match the caller's array and readers of the list must expect null.
void Node::SetGroups(int side, GroundGroup* const* groups, int count) {
    auto& list = groups_[side & 7];
    list.Clear();
    for (int i = 0; i < count; ++i) {
        list.Append(groups[i]);
        if (groups[i]) groups[i]->SetNode(this, id_);
    }
}

// The list is chosen by the side in the group's id, so that side must be the one the group was
// filed under. The search stops at the first match, before the changed list could be walked
// further.
void Node::RemoveGroup(GroundGroup* group) {
    auto& list = groups_[group->Id().Side() & 7];
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == group) {
            list.RemoveAtSwap(i);
            return;
        }
}

GroundGroup* Node::GroupAt(int side, int index) const {
    const auto& list = groups_[side & 7];
    return index >= 0 && index < list.Count() ? list[index] : nullptr;
}

// An index out of range and an empty slot both yield a default WOID.
WOID Node::GroupIdAt(int side, int index) const {
    GroundGroup* group = GroupAt(side, index);
    return group ? group->Id() : WOID();
}

int Node::ForceValue(int side) const {
    int sum = 0;
    for (GroundGroup* group : groups_[side & 7])
        if (group) sum += group->LiveValue();
    return sum;
}

// The order of the tests sets the priority: a landing zone reports that status even when it is on
// the front, and the front hides whether the node is held or contested.
int Node::Status() const {
    if (HasFlag(kLandingZone)) return kStatusLanding;
    for (uint8_t front : frontNode_)
        if (front) return kStatusFront;
    return side_ == kNoSide ? kStatusContested : kStatusHeld;
}

void Node::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 17: side_ = sequenceSide_ = 1; break;
        case 18: side_ = sequenceSide_ = 2; break;
        case 19: side_ = sequenceSide_ = 4; break;
        case 20: area_ = file.GetFloat(); break;
        case 21:
            baseValue_ = file.GetInt32();
            // The base value also fills every entry of values_, so between this tag and tag 15 the
            // later one in the record wins.
            for (int32_t& v : values_) v = baseValue_;
            break;
        case 22: objectValue_ = file.GetInt32(); break;
        case 23: flags_ |= kObjective; break;
        case 24: shape_ = kRectangular; break;
        case 25: shape_ = kElliptical; break;
        case 26: shape_ = kPolygonal; break;
        case 27: pointCount_.Set(file, file.GetUInt16()); break;
        // The count comes from tag 27, which must therefore precede the list.
        case 28: {
            const int count = pointCount_.Take(file);
            if (!file.StartList()) break;
            // Points are gathered first and handed over together, so the box and centre are worked
            // out once from the full outline. If none could be read, the present outline stays.
            BlockList<Point, 10> read;
            for (int i = 0; i < count; ++i) {
                if (!file.StartList()) break;
                Point p;
                p.x = file.GetInt32();
                p.y = file.GetInt32();
                file.ReadEndList();
                read.Append(p);
            }
            file.ReadEndList();
            if (read.Count() > 0) SetPoints(read.begin(), read.Count());
            break;
        }
        case 29: linkCount_.Set(file, file.GetUInt16()); break;
        case 30: {
            const int count = linkCount_.Take(file);
            if (!file.StartList()) break;
            // Links are added to those already there, so a record should be loaded into a fresh
            // node.
            for (int i = 0; i < count; ++i) links_.Append(file.GetInt32());
            file.ReadEndList();
            break;
        }
        case 31: objectCount_.Set(file, file.GetUInt16()); break;
        case 32: objectCount_.Take(file); break;
        case 33: clusterCount_.Set(file, file.GetUInt16()); break;
        case 34: clusterCount_.Take(file); break;
        case 35: flags_ |= kExtraAirDefense; break;
        case 36: flags_ |= kBorder; break;
        case 37: flags_ |= kEmpty; break;
        case 38: flags_ |= kFebaEnd; break;
        case 39: flags_ |= kLandingZone; break;
        case 40: persistence_ = file.GetInt32(); break;
        // The tag appears once per side that has chosen this node, and the mask keeps the index
        // within 0 to 7.
        case 41: chosenLanding_[file.GetByte() & 7] = 1; break;
        default: TheatreZone::Load(file, tag); break;
    }
}

// The counterpart of tags 17 to 19 in Load. Any side other than 1, 2 or 4 has no tag and is
// reported as fatal.
void Node::PutSideTag(Fieldbook& file) const {
    switch (side_) {
        case 1: file.PutTag(17); break;
        case 2: file.PutTag(18); break;
        case 4: file.PutTag(19); break;
        default: debugFatal("Illegal Node Side\n");
    }
}

void Node::Save(Fieldbook& file) const {
    TheatreZone::Save(file);
    file.PutTag(21);
    file.PutInt32(baseValue_);
    file.PutTag(22);
    file.PutInt32(objectValue_);
    if (persistence_ != 0) {
        file.PutTag(40);
        file.PutInt32(persistence_);
    }
    for (const FlagTag& f : kFlagTags)
        if (flags_ & f.flag) file.PutTag(f.tag);
    for (int side = 0; side < kSides; ++side)
        if (chosenLanding_[side]) {
            file.PutTag(41);
            file.PutByte(static_cast<uint8_t>(side));
        }
    PutSideTag(file);
    // Shapes 0, 1 and 2 become tags 24, 25 and 26, so the shape constants must keep that order;
    // any other value is written as 24.
    file.PutTag(24 + (shape_ >= 0 && shape_ <= 2 ? shape_ : 0));
    file.PutTag(20);
    file.PutFloat(area_);
    if (points_.Count() > 0) {
        // The count goes out before the list because Load needs it to know how many points to
        // read.
        file.PutTag(27);
        file.PutUInt16(static_cast<uint16_t>(points_.Count()));
        file.PutTag(28);
        file.StartList();
        for (const Point& p : points_) {
            file.StartList();
            file.PutInt32(p.x);
            file.PutInt32(p.y);
            file.EndList();
        }
        file.EndList();
    }
    if (links_.Count() > 0) {
        file.PutTag(29);
        file.PutUInt16(static_cast<uint16_t>(links_.Count()));
        file.PutTag(30);
        file.StartList();
        for (int32_t link : links_) file.PutInt32(link);
        file.EndList();
    }
}

// Writes only the side, persistence and chosen landings, in a scope it opens and closes itself,
// whereas Save leaves the scope to its caller. The tags are the same as in Save, so Load
// understands both.
void Node::SaveState(Fieldbook& file) const {
    file.OpenScope(g_node);
    PutSideTag(file);
    if (persistence_ != 0) {
        file.PutTag(40);
        file.PutInt32(persistence_);
    }
    for (int side = 0; side < kSides; ++side)
        if (chosenLanding_[side]) {
            file.PutTag(41);
            file.PutByte(static_cast<uint8_t>(side));
        }
    file.CloseScope();
}
