/*
 * Works out the value and survival of campaign groups, applies damage to their objects, and reads
 * and writes both as tagged records. Group figures come from the virtual member calls joined with
 * CampaignData's record for each type, so they depend on its sources being set. Save writes the
 * base class's tags first and then its own. Load works the other way: a class takes the tags it
 * knows and passes the rest to its base, until the root reports an unhandled one.
 */
#include "theatre/campgrp.h"

#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/campdata.h"

// ---- scopes --------------------------------------------------------------

namespace {

// Declared ahead because each scope is built with its init function, while that function's body
// needs the scope.
void InitGroup();
void InitGround();
void InitObject();
void InitPermanent();
void InitComposite();

TagScope g_group("Group of Campaign Objects", InitGroup, 1);
TagScope g_ground("Group of Ground Objects", InitGround, 2);
TagScope g_object("Persistant Campaign Object", InitObject, 1);
TagScope g_permanent("Permanent Ground Object", InitPermanent, 2);
TagScope g_composite("Composite Ground Object", InitComposite, 3);

// Tag numbers run on from the parent scope, so a class never reuses one of its base's. The same
// numbers stand as literals in Save and Load, and all three places have to change together.
void InitGroup() { DefineScope(g_group, nullptr, {{8, "Id"}}); }
void InitGround() { DefineScope(g_ground, &g_group, {{9, "Node"}}); }
void InitObject() { DefineScope(g_object, nullptr, {{8, "Type"}, {9, "Damage"}, {10, "Minimum Damage"}}); }
void InitPermanent() { DefineScope(g_permanent, &g_object, {{11, "Position"}, {12, "Heading"}}); }
void InitComposite() { DefineScope(g_composite, &g_permanent, {{13, "Point"}}); }

}  // namespace

TagScope& CampaignGroup::Scope() { return g_group; }
TagScope& GroundGroup::Scope() { return g_ground; }
TagScope& PersistentCampaignObject::Scope() { return g_object; }
TagScope& PermanentGroundObject::Scope() { return g_permanent; }
TagScope& CompositeGroundObject::Scope() { return g_composite; }

// ---- CampaignGroup -------------------------------------------------------

float GroupValue(float best, float sum, int n) {
    // Guards the division and the logarithm for an empty group.
    if (n <= 0) return 0.0f;
    // The best member counts in full and the average grows with the logarithm of the number. Four
    // members with best 10 and sum 30 give 10 + 7.5 * 2 = 25; a single member gives just its own
    // value.
    return best + (sum / static_cast<float>(n)) * std::log2(static_cast<float>(n));
}

int CampaignGroup::LiveValue() const {
    int total = 0;
    for (int i = 0; i < NumMembers(); ++i)
        if (IsMemberAlive(i)) total += CampaignData::Type(MemberType(i)).value;
    return total;
}

// Counts every member, dead or alive, unlike LiveValue, with each type's value weighted by the
// attacker's rating for that kind.
float CampaignGroup::Value(const GroupRatings& attacker) const {
    float best = 0.0f;
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < NumMembers(); ++i) {
        const CampaignTypeInfo info = CampaignData::Type(MemberType(i));
        const float v = attacker.RatingFor(info.flags) * static_cast<float>(info.value);
        // The n == 0 test lets the first member set the best even if its value is negative.
        if (n == 0 || v > best) best = v;
        sum += v;
        ++n;
    }
    return GroupValue(best, sum, n);
}

// Sums the full hit points of the types; damage taken is not subtracted.
int CampaignGroup::TotalHitPoints() const {
    int total = 0;
    for (int i = 0; i < NumMembers(); ++i) total += CampaignData::Type(MemberType(i)).hitPoints;
    return total;
}

// Damage equal to the hit points already kills. An unknown type has 0 hit points, and since 0 < 0
// is false it counts as dead even when undamaged.
bool CampaignGroup::IsMemberAlive(int member) const {
    return MemberDamage(member) < CampaignData::Type(MemberType(member)).hitPoints;
}

bool CampaignGroup::AnyMemberAlive() const {
    for (int i = 0; i < NumMembers(); ++i)
        if (IsMemberAlive(i)) return true;
    return false;
}

WOFlags CampaignGroup::LeadObjectTypeId() const { return CampaignData::Type(MemberType(0)).flags; }

// The order and widths here, byte, byte, 16 bits, byte, are what Load reads back, so both have to
// change together.
void CampaignGroup::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.StartList();
    file.PutByte(static_cast<uint8_t>(id_.GroupType()));
    file.PutByte(static_cast<uint8_t>(id_.Side()));
    file.PutUInt16(static_cast<uint16_t>(id_.GroupNumber()));
    file.PutByte(static_cast<uint8_t>(id_.Member()));
    file.EndList();
}

void CampaignGroup::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() != 8) {
        file.UnhandledTag(tag, "Campaign Grouping");
        return;
    }
    // If the list does not open, id_ keeps its old value. It is set only after the whole list has
    // been read.
    if (!file.StartList()) return;
    const int type = file.GetByte();
    const int side = file.GetByte();
    const int number = file.GetUInt16();
    const int member = file.GetByte();
    file.ReadEndList();
    id_.Set(type, side, number, member);
}

// ---- GroundGroup ---------------------------------------------------------

bool GroundGroup::PositionChance(int percent) const {
    const WOPosition at = Position();
    // Added as unsigned, since a signed sum could overflow, which is undefined.
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(at.x.Raw()) + static_cast<uint32_t>(at.y.Raw()));
    // The same place always gives the same answer, so nothing needs saving. Raw x 25600 and y
    // 12800 add to 38400, which shifts to 150 and leaves 50: true for 51 percent, false for 50.
    return (sum >> 8) % 100 < percent;
}

void GroundGroup::Save(Fieldbook& file) const {
    CampaignGroup::Save(file);
    // A group without a node writes no tag, and a newly made group reading it back keeps its -1.
    if (nodeNumber_ >= 0) {
        file.PutTag(9);
        file.PutUInt16(static_cast<uint16_t>(nodeNumber_));
    }
}

void GroundGroup::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() != 9) {
        CampaignGroup::Load(file, tag);
        return;
    }
    const int number = file.GetUInt16();
    if (number >= kMaxNodes) {
        debug("WARNING: %s: ground group node %d is not a node; the group has none", file.FileName(), number);
        return;
    }
    // The theatre's nodes are not built yet: the group keeps the number.
    SetNode(nullptr, number);
}

// ---- persistent campaign objects ------------------------------------------

int PersistentCampaignObject::Settle(int d, int cap) {
    // The minimum is applied first, but the cap beats it: a minimum of 300 under a cap of 255
    // gives 255. A repair may pass a negative d, which the minimum, at least 0, lifts again.
    // Damage 400 repaired by 50 runs under a cap of 400 and settles at 350.
    if (d < minimumDamage_)
        damage_ = static_cast<uint16_t>(minimumDamage_ > cap ? cap : minimumDamage_);
    else
        damage_ = static_cast<uint16_t>(d > cap ? cap : d);
    return damage_;
}

int PersistentCampaignObject::AddDamage(int n) { return Settle(damage_ + n, 255); }
// A repair never raises a damage: one above 255 (a ship's) may stay there.
int PersistentCampaignObject::Repair(int n) { return Settle(damage_ - n, damage_ > 255 ? damage_ : 255); }

// Zero values are left out. Load changes only what has a tag, so a missing one leaves the object's
// present value.
void PersistentCampaignObject::SaveDamage(Fieldbook& file) const {
    if (damage_ != 0) {
        file.PutTag(9);
        file.PutUInt16(damage_);
    }
    if (minimumDamage_ != 0) {
        file.PutTag(10);
        file.PutUInt16(minimumDamage_);
    }
}

void PersistentCampaignObject::SaveState(Fieldbook& file) const {
    // GetScope is virtual, so the record opens under the object's real class although it holds
    // only damage tags.
    file.OpenScope(GetScope());
    SaveDamage(file);
    file.CloseScope();
}

void PersistentCampaignObject::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutUInt16(type_);
    SaveDamage(file);
}

void PersistentCampaignObject::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: type_ = file.GetUInt16(); break;
        // SetDamage does not apply the 255 cap of AddDamage, so a larger saved damage survives
        // loading.
        case 9: SetDamage(file.GetUInt16()); break;
        case 10: SetMinimumDamage(file.GetUInt16()); break;
        default: file.UnhandledTag(tag, "");
    }
}

// The codes have to match what each class returns from ClassType. The caller receives a new
// object, or null for an unknown code.
PersistentCampaignObject* PersistentCampaignObject::Make(int classType) {
    switch (classType) {
        case 0: return new PersistentCampaignObject;
        case 1: return new PermanentGroundObject;
        case 2: return new CompositeGroundObject;
        default: return nullptr;
    }
}

void PermanentGroundObject::Save(Fieldbook& file) const {
    PersistentCampaignObject::Save(file);
    file.PutTag(11);
    PutPositionWhole(file, position_);
    file.PutTag(12);
    file.PutFloat(heading_);
}

void PermanentGroundObject::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 11: position_ = GetPositionWhole(file); break;
        case 12: heading_ = file.GetFloat(); break;
        default: PersistentCampaignObject::Load(file, tag);
    }
}

void CompositeGroundObject::Save(Fieldbook& file) const {
    PermanentGroundObject::Save(file);
    // One tag per point, in list order; Load appends each, so the order survives.
    for (const WOPosition& point : points_) {
        file.PutTag(13);
        PutPositionWhole(file, point);
    }
}

void CompositeGroundObject::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() != 13) {
        PermanentGroundObject::Load(file, tag);
        return;
    }
    if (points_.Count() >= blocklistdetail::kMaxCapacity) {
        debug("WARNING: %s: a composite object holds at most %d points; the point is skipped", file.FileName(),
              blocklistdetail::kMaxCapacity);
        return;
    }
    points_.Append(GetPositionWhole(file));
}
