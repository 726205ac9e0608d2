/*
 * Reads tagged world-object records and turns them into static ground groups. Two chains of tag
 * scopes mirror the two class chains, and each Load handles its own tags and passes the rest to
 * its parent, so a tag number must stay unique along its chain. Records are short-lived: the Load
 * functions at the end fill one on the stack, the Convert functions build fresh campaign objects
 * from it, and the record then frees its members.
 */
#include "theatre/oolall.h"

#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/campdata.h"
#include "theatre/gndgroup.h"

namespace {

// Declared ahead because each scope object takes its init function while that function refers back
// to the scope.
void InitWO();
void InitPlaced();
void InitPassive();
void InitComposite();
void InitGroup();
void InitCluster();

TagScope g_wo("World Object Init Data", InitWO, 1);
TagScope g_placed("Placed object Initialisation Data", InitPlaced, 2);
TagScope g_passive("Passive Object Initialisation Data", InitPassive, 3);
TagScope g_composite("Composite Object Initialisation Data", InitComposite, 4);
TagScope g_group("World Object Group", InitGroup, 1);
TagScope g_cluster("Cluster of Ground Objects", InitCluster, 2);

void InitWO() {
    DefineScope(g_wo, nullptr,
                {{8, "Object Type"},
                 {9, "Red Team"},
                 {10, "Blue Team"},
                 {11, "Neutral"},
                 {12, "Unique Id"},
                 {13, "Default Control"},
                 {14, "Network Control"},
                 {15, "AI Control"},
                 {16, "Player Control"}});
}
// Numbering continues from the parent's last tag: 8 to 16 belong to the root, 17 is added here, 18
// and 19 follow in the passive scope and 20 in the composite.
void InitPlaced() { DefineScope(g_placed, &g_wo, {{17, "Position"}}); }
void InitPassive() { DefineScope(g_passive, &g_placed, {{18, "Heading"}, {19, "Cluster"}}); }
void InitComposite() { DefineScope(g_composite, &g_passive, {{20, "Point"}}); }
void InitGroup() {
    DefineScope(g_group, nullptr,
                {{8, "Member"}, {9, "Side"}, {10, "Regenerate"}, {11, "Has Player"}, {12, "Name"}, {13, "NameId"}});
}
void InitCluster() { DefineScope(g_cluster, &g_group, {{14, "Name"}, {15, "Node"}}); }

// Builds the campaign object for one record. Position and heading exist only from the passive
// class on, so any other record gives an object at zero with its default heading. The caller takes
// over the new object.
CompositeGroundObject* MemberObject(const OOLWOInitData& record) {
    const auto* passive = dynamic_cast<const OOLPassiveInitData*>(&record);
    auto* object = new CompositeGroundObject(record.type, 0, passive ? passive->position : WOPosition::Zero);
    if (passive) object->SetHeading(passive->heading);
    return object;
}

}  // namespace

TagScope& OOLWOInitData::Scope() { return g_wo; }
TagScope& OOLPlacedInitData::Scope() { return g_placed; }
TagScope& OOLPassiveInitData::Scope() { return g_passive; }
TagScope& OOLCompositeInitData::Scope() { return g_composite; }
TagScope& OOLWOGroup::Scope() { return g_group; }
TagScope& OOLCluster::Scope() { return g_cluster; }

// Only the passive (2) and composite (4) records can be built. The root and placed classes serve
// as parents, so their numbers 0 and 1 give null like any unknown one.
OOLWOInitData* OOLWOInitData::Make(int classType) {
    if (classType == 2) return new OOLPassiveInitData;
    if (classType == 4) return new OOLCompositeInitData;
    return nullptr;
}

OOLWOGroup* OOLWOGroup::Make(int classType) { return classType == 4 ? new OOLCluster : nullptr; }

void OOLWOInitData::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: {
            type = file.GetUInt16();
            const CampaignTypeInfo info = CampaignData::Type(type);
            // The classification is not read from the record but looked up by type, so it follows
            // the campaign's type table.
            classification.Set(info.flags.CategoryBits(), info.flags.SubCategory(), info.flags.Function());
            break;
        }
        case 9:
        case 10:
        case 11: break;  // the side comes from the node
        case 12: uniqueId = file.GetInt32(); break;
        case 13: control = kDefault; break;
        case 14: control = kNetwork; break;
        case 15: control = kAI; break;
        case 16: control = kPlayer; break;
        default: file.UnhandledTag(tag, "OOLWOInitData");
    }
}

void OOLPlacedInitData::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() == 17)
        position = GetPositionFloat(file);
    else
        OOLWOInitData::Load(file, tag);
}

void OOLPassiveInitData::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() == 18)
        heading = file.GetFloat();
    else
        OOLPlacedInitData::Load(file, tag);
}

void OOLCompositeInitData::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() != 20) {
        OOLPassiveInitData::Load(file, tag);
        return;
    }
    // A point beyond the list's capacity is neither read nor kept.
    if (points.Count() >= blocklistdetail::kMaxCapacity) return;
    points.Append(GetPositionWhole(file));
}

// The members are owned raw pointers. Copying the group is deleted in the header, so no two groups
// can free the same member.
OOLWOGroup::~OOLWOGroup() {
    for (OOLWOInitData* member : members) delete member;
}

void OOLWOGroup::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8:
            // The member is read before the capacity test, so a surplus record is still consumed
            // from the file before it is deleted. A null result adds nothing.
            if (OOLWOInitData* member = OOLWOInitData::LoadByType(file)) {
                if (members.Count() >= blocklistdetail::kMaxCapacity) {
                    debug("WARNING: %s: a cluster holds at most %d objects", file.FileName(),
                          blocklistdetail::kMaxCapacity);
                    delete member;
                    break;
                }
                members.Append(member);
            }
            break;
        // Replaces the low three bits and leaves the others. With flags 26 (regenerate, has
        // player, side 2) and a byte of 3, 26 & ~7 is 24 and the result is 27, so the order of the
        // side and flag tags does not matter.
        case 9: flags = static_cast<uint8_t>((flags & ~kSideBits) | (file.GetByte() & kSideBits)); break;
        case 10: flags |= kRegenerate; break;
        case 11: flags |= kHasPlayer; break;
        case 12:
            name = file.GetString();
            hasName = true;
            break;
        case 13:
            // The name may come as literal text or as a text number. Both fill the same field, so
            // the later tag wins.
            name = CampaignData::Text(file.GetInt32());
            hasName = true;
            break;
        default: file.UnhandledTag(tag, "Unknown tag");
    }
}

void OOLCluster::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 14:
            name = file.GetString();
            hasName = true;
            break;
        case 15: nodeNumber = file.GetUInt16(); break;
        default: OOLWOGroup::Load(file, tag);
    }
}

SingleStaticGroup* ConvertPassiveObject(const OOLWOInitData& record) {
    auto* group = new SingleStaticGroup;
    group->SetMember(MemberObject(record));
    return group;
}

StaticGroup* ConvertCluster(const OOLCluster& record) {
    // A cluster of one takes the same path as a lone passive object, so callers must accept either
    // kind of StaticGroup.
    if (record.members.Count() == 1) return ConvertPassiveObject(*record.members[0]);
    auto* group = new MultiStaticGroup;
    for (const OOLWOInitData* member : record.members) group->AddMember(MemberObject(*member));
    // Set before the node test because the warning below prints the group's name.
    group->SetName(record.hasName ? record.name.c_str() : "");
    // Only the number is known here, so the node pointer is passed as null. A number of kMaxNodes
    // or more is reported and the group is still returned.
    if (record.nodeNumber < GroundGroup::kMaxNodes)
        group->SetNode(nullptr, record.nodeNumber);
    else
        debug("WARNING: cluster %s: node %d is not a node; the group has none", group->Name(), record.nodeNumber);
    return group;
}

SingleStaticGroup* LoadPassiveObject(Fieldbook& file) {
    OOLPassiveInitData record;
    if (!record.LoadWithinScope(file)) return nullptr;
    return ConvertPassiveObject(record);
}

StaticGroup* LoadCluster(Fieldbook& file) {
    // The record's destructor deletes its members on both exits. That is harmless to the result,
    // which holds new objects and no pointer into the record.
    OOLCluster record;
    if (!record.LoadWithinScope(file)) return nullptr;
    return ConvertCluster(record);
}
