/*
 * Keeps ground groups and their saved form, in two families. A placed group holds type numbers and
 * one position, from which its members' places are worked out; a static group holds campaign
 * objects that carry their own damage. In loading, a class handles its own tags and passes the
 * rest to its base. Placed groups look up their composition through a source and a side shared by
 * the whole file, so the source is installed and BeginLoad called before groups are read.
 */
#include "theatre/gndgroup.h"

#include "outside/corekit/corekit.h"
#include "theatre/avail.h"
#include "theatre/campdata.h"

namespace {

void InitPlaced();
void InitBackCompat();
void InitStatic();
void InitMulti();
void InitSingle();

TagScope g_placed("Group of Placed Ground Objects", InitPlaced, 3);
TagScope g_backCompat("Backwards Compatability Group of Placed Ground Objects", InitBackCompat, 4);
TagScope g_static("Group of Static Ground Objects", InitStatic, 3);
TagScope g_multi("Group of more than one Static Ground Object", InitMulti, 4);
TagScope g_single("Single Static Ground", InitSingle, 4);

void InitPlaced() {
    DefineScope(g_placed, &GroundGroup::Scope(),
                {{10, "Position"},
                 {11, "Heading"},
                 {12, "Legion Composition"},
                 {13, "Members"},
                 {14, "Formation"},
                 {15, "Mission"},
                 {16, "Radar Use"},
                 {17, "Owner"}});
}
void InitBackCompat() { DefineScope(g_backCompat, &g_placed, {{18, "Name"}}); }
void InitStatic() { DefineScope(g_static, &GroundGroup::Scope(), {{10, "State has changed"}, {11, "State"}}); }
// A derived scope numbers its tags on from its parent's, here after 10 and 11. The two static
// kinds are siblings, so 12 can be a name in one and a member in the other.
void InitMulti() { DefineScope(g_multi, &g_static, {{12, "Name"}, {13, "NameId"}, {14, "Member"}}); }
void InitSingle() { DefineScope(g_single, &g_static, {{12, "Member"}}); }

// Null until installed. Load then keeps bare indices, and MemberPositions puts the members at the
// group's own position.
PlacedGroup::CompositionSource g_compositions = nullptr;
PlacedGroup::FormationSource g_formations = nullptr;
// The side whose compositions Load looks up; 7 outside BeginLoad and EndLoad.
int g_loadSide = 7;

}  // namespace

TagScope& PlacedGroup::Scope() { return g_placed; }
TagScope& BackCompatPlacedGroup::Scope() { return g_backCompat; }
TagScope& StaticGroup::Scope() { return g_static; }
TagScope& MultiStaticGroup::Scope() { return g_multi; }
TagScope& SingleStaticGroup::Scope() { return g_single; }

// ---- PlacedGroup ---------------------------------------------------------

void PlacedGroup::SetCompositionSource(CompositionSource source) { g_compositions = source; }
void PlacedGroup::SetFormationSource(FormationSource source) { g_formations = source; }
void PlacedGroup::BeginLoad(int side) { g_loadSide = side; }
void PlacedGroup::EndLoad() { g_loadSide = 7; }

// Fills the group from the composition's entries, as far as the types are available, and books
// what it takes. An entry for 6 with 4 free adds 4 members and raises used by 4. Without an
// availability table, or a record for the type, the full count is added; without a composition the
// group is empty.
PlacedGroup::PlacedGroup(const LegionComposition* composition, Availability* availability) {
    SetComposition(composition);
    if (!composition) return;
    for (int e = 0; e < composition->numEntries; ++e) {
        const LegionComposition::Entry& entry = composition->entries[e];
        int take = entry.count;
        if (ObjectAvailability* record = availability ? availability->Find(entry.type) : nullptr) {
            if (record->Free() < take) take = record->Free();
            record->used += take;
        }
        for (int i = 0; i < take; ++i) AddMember(entry.type);
    }
}

// An index out of range gives kNoType, so callers may ask without checking first.
int PlacedGroup::MemberType(int member) const {
    return member >= 0 && member < members_.Count() ? members_[member] : PersistentCampaignObject::kNoType;
}

const char* PlacedGroup::Name() const { return composition_ && composition_->name ? composition_->name : ""; }

// Copies the three indices beside the pointer, so Save can write them without the composition. A
// null composition clears hasIndices_, and Save then leaves the tag out.
void PlacedGroup::SetComposition(const LegionComposition* composition) {
    composition_ = composition;
    hasIndices_ = composition != nullptr;
    if (composition)
        for (int i = 0; i < 3; ++i) indices_[i] = composition->index[i];
}

// A full list refuses the member with a warning, so the group can end up smaller than its
// composition or its file says.
void PlacedGroup::AddMember(uint16_t type) {
    if (members_.Count() >= blocklistdetail::kMaxCapacity) {
        debug("WARNING: a placed group holds at most %d members; type %d is not added", blocklistdetail::kMaxCapacity,
              type);
        return;
    }
    members_.Append(type);
}

// The list is one static shared by all placed groups: the next call, on whichever group,
// overwrites it. A caller that needs two groups' positions at once must copy the first.
const BlockList<WOPosition, 24>& PlacedGroup::MemberPositions() const {
    static BlockList<WOPosition, 24> positions;
    positions.Clear();
    for (int i = members_.Count() - 1; i >= 0; --i) {
        WOPosition at = position_;
        if (g_formations) at += g_formations(formation_, i);
        positions.SetAt(i, at);
    }
    return positions;
}

void PlacedGroup::Save(Fieldbook& file) const {
    GroundGroup::Save(file);
    file.PutTag(10);
    PutPositionWhole(file, position_);
    file.PutTag(11);
    file.PutFloat(heading_);
    if (hasIndices_) {
        file.PutTag(12);
        file.StartList();
        for (uint8_t index : indices_) file.PutByte(index);
        file.EndList();
    } else {
        debug("WARNING: Saving broken legion\n");
    }
    file.PutTag(13);
    // The count is a single byte, so count and list are both held to 255: a group of 300 writes
    // 255 and its first 255 types. The two must agree, since Load reads as many entries as the
    // count says.
    file.PutByte(static_cast<uint8_t>(members_.Count() > 255 ? 255 : members_.Count()));
    file.StartList();
    for (int i = 0; i < members_.Count() && i < 255; ++i) file.PutUInt16(members_[i]);
    file.EndList();
    file.PutTag(14);
    file.PutByte(formation_);
    file.PutTag(15);
    file.PutByte(mission_);
    file.PutTag(16);
    file.PutByte(radarUse_);
    file.PutTag(17);
    file.PutByte(owner_);
}

// Reads one tag's value; the order of reads within a tag must match Save.
void PlacedGroup::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 10: position_ = GetPositionWhole(file); break;
        case 11: heading_ = file.GetFloat(); break;
        case 12: {
            if (!file.StartList()) break;
            uint8_t index[3];
            for (uint8_t& i : index) i = file.GetByte();
            file.ReadEndList();
            if (g_compositions) {
                const LegionComposition* found = g_compositions(g_loadSide, index);
                // An unknown composition is reported and SetComposition is skipped, so a newly
                // built group has no indices and the next save omits the tag.
                if (!found) {
                    debug("WARNING: %s: side %d has no legion composition %d/%d/%d; the group has none",
                          file.FileName(), g_loadSide, index[0], index[1], index[2]);
                    break;
                }
                SetComposition(found);
            } else {
                // No side table yet: the indices stay as they were read.
                composition_ = nullptr;
                hasIndices_ = true;
                for (int i = 0; i < 3; ++i) indices_[i] = index[i];
            }
            break;
        }
        case 13: {
            // The count and its list share the tag.
            const int count = file.GetByte();
            if (!file.StartList()) break;
            for (int i = 0; i < count; ++i) AddMember(file.GetUInt16());
            file.ReadEndList();
            break;
        }
        case 14: formation_ = file.GetByte(); break;
        case 15: mission_ = file.GetByte(); break;
        case 16: radarUse_ = file.GetByte(); break;
        case 17: owner_ = file.GetByte(); break;
        default: GroundGroup::Load(file, tag);
    }
}

const char* BackCompatPlacedGroup::Name() const { return hasName_ ? name_.c_str() : ""; }

// Null removes the name, while an empty string is still a name: hasName_ keeps them apart, and
// Save writes the tag for the second but not the first.
void BackCompatPlacedGroup::SetName(const char* name) {
    hasName_ = name != nullptr;
    name_ = name ? name : "";
}

void BackCompatPlacedGroup::Save(Fieldbook& file) const {
    PlacedGroup::Save(file);
    if (hasName_) {
        file.PutTag(18);
        file.PutString(name_.c_str());
    }
}

void BackCompatPlacedGroup::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() == 18)
        SetName(file.GetString());
    else
        PlacedGroup::Load(file, tag);
}

// ---- StaticGroup ---------------------------------------------------------

int StaticGroup::MemberType(int member) const {
    const PersistentCampaignObject* object = Member(member);
    return object ? object->Type() : PersistentCampaignObject::kNoType;
}

// A member that does not exist counts as undamaged.
int StaticGroup::MemberDamage(int member) const {
    const PersistentCampaignObject* object = Member(member);
    return object ? object->Damage() : 0;
}

// The group stands where its first member stands. The cast gives null for an empty group or a lead
// of another kind, and the position is then zero.
WOPosition StaticGroup::Position() const {
    const auto* lead = dynamic_cast<const PermanentGroundObject*>(Member(0));
    return lead ? lead->Position() : WOPosition::Zero;
}

// Damage other than 0 marks the group as changed. Setting 0 does not take the mark away, so it
// records that something happened, not the present state.
void StaticGroup::SetMemberDamage(int member, int damage) {
    PersistentCampaignObject* object = Member(member);
    if (!object) return;
    object->SetDamage(damage);
    if (damage != 0) changed_ = true;
}

void StaticGroup::RepairMember(int member, int n) {
    PersistentCampaignObject* object = Member(member);
    if (!object) return;
    if (object->Repair(n) != 0) changed_ = true;
}

void StaticGroup::UpdateSide() {}

// Writes just the damaged members, each by its index: with the second of three damaged, tag 11 is
// followed by byte 1 and that object's state. Tag 10 is written even when no member is damaged.
// The index is a byte, so members from 255 on are left out.
void StaticGroup::SaveState(Fieldbook& file) const {
    file.OpenScope(g_static);
    file.PutTag(10);
    const int count = NumMembers() > 255 ? 255 : NumMembers();
    for (int i = 0; i < count; ++i) {
        const PersistentCampaignObject* object = Member(i);
        if (!object || object->Damage() == 0) continue;
        file.PutTag(11);
        file.PutByte(static_cast<uint8_t>(i));
        object->SaveState(file);
    }
    file.CloseScope();
}

void StaticGroup::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        // The tag has no value; its presence is the mark.
        case 10: changed_ = true; break;
        case 11: {
            const int member = file.GetByte();
            // The state goes to an object already in the group, so the members must be there, in
            // the order they were saved in, before a state is loaded.
            PersistentCampaignObject* object = member < NumMembers() ? Member(member) : nullptr;
            if (!object) {
                debug("WARNING: %s: static group has no member %d; its state is skipped", file.FileName(), member);
                break;
            }
            object->LoadWithinScope(file);
            break;
        }
        default: GroundGroup::Load(file, tag);
    }
}

// ---- MultiStaticGroup ----------------------------------------------------

MultiStaticGroup::~MultiStaticGroup() {
    // The group owns its members.
    for (PersistentCampaignObject* object : members_) delete object;
}

const PersistentCampaignObject* MultiStaticGroup::Member(int index) const {
    return index >= 0 && index < members_.Count() ? members_[index] : nullptr;
}

PersistentCampaignObject* MultiStaticGroup::Member(int index) {
    return index >= 0 && index < members_.Count() ? members_[index] : nullptr;
}

void MultiStaticGroup::SetName(const char* name) {
    hasName_ = name != nullptr;
    name_ = name ? name : "";
}

// Takes ownership whatever the result: a full group deletes the object, so the caller must not use
// it after false.
bool MultiStaticGroup::AddMember(PersistentCampaignObject* object) {
    if (members_.Count() >= blocklistdetail::kMaxCapacity) {
        debug("WARNING: a static group holds at most %d members; the object is dropped", blocklistdetail::kMaxCapacity);
        delete object;
        return false;
    }
    members_.Append(object);
    return true;
}

void MultiStaticGroup::Save(Fieldbook& file) const {
    GroundGroup::Save(file);
    // An id of -1 means the name is held as text. Just one of the two tags is written.
    if (nameId_ == -1) {
        file.PutTag(12);
        file.PutString(name_.c_str());
    } else {
        file.PutTag(13);
        file.PutInt32(nameId_);
    }
    for (const PersistentCampaignObject* object : members_) {
        file.PutTag(14);
        object->SaveByType(file);
    }
}

void MultiStaticGroup::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 12: SetName(file.GetString()); break;
        case 13:
            // The text is taken now, so the next save writes it as a name.
            SetName(CampaignData::Text(file.GetInt32()));
            nameId_ = -1;
            break;
        case 14:
            // An object that could not be made comes back as null and is left out; the others move
            // up, so their indices follow the members actually loaded.
            if (PersistentCampaignObject* object = PersistentCampaignObject::LoadByType(file)) AddMember(object);
            break;
        default: StaticGroup::Load(file, tag);
    }
}

// ---- SingleStaticGroup ---------------------------------------------------

const char* SingleStaticGroup::Name() const { return CampaignData::Type(MemberType(0)).name; }

// Takes ownership and deletes the member it replaces. The first test keeps it from deleting the
// object it is about to keep; null empties the group.
void SingleStaticGroup::SetMember(PersistentCampaignObject* object) {
    if (object == member_) return;
    delete member_;
    member_ = object;
}

void SingleStaticGroup::Save(Fieldbook& file) const {
    GroundGroup::Save(file);
    // An empty group writes no member tag, so it loads as empty again.
    if (member_) {
        file.PutTag(12);
        member_->SaveByType(file);
    }
}

void SingleStaticGroup::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() == 12) {
        // A null result leaves the present member in place.
        if (PersistentCampaignObject* object = PersistentCampaignObject::LoadByType(file)) SetMember(object);
    } else {
        StaticGroup::Load(file, tag);
    }
}
