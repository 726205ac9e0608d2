// Ground groups at the theatre's nodes: placed groups (legions, a side's
// mobile ground forces, rebuilt every turn) and static groups (fixed ground
// objects whose damage the campaign keeps), with their records and the
// static groups' state records.
#pragma once

#include <cstdint>
#include <string>

#include "shell/blocklist.h"
#include "theatre/campgrp.h"

class Availability;

// One legion composition of a side table's standard forces.
struct LegionComposition {
    struct Entry {
        uint16_t type;
        uint8_t count;
    };
    const Entry* entries = nullptr;
    int numEntries = 0;
    // Its index in its force entry, the entry's in its standard force, the
    // force's among the side table's standard forces.
    uint8_t index[3] = {};
    const char* name = "";
};

class PlacedGroup : public GroundGroup {
public:
    static constexpr uint8_t kNoFormation = 255;

    // The side table's compositions a loaded group is looked up among; null
    // when the side has none of those indices.
    using CompositionSource = const LegionComposition* (*)(int side, const uint8_t index[3]);
    static void SetCompositionSource(CompositionSource source);
    // The offset of slot n of a formation type (no member type).
    using FormationSource = WOPosition (*)(int formationType, int slot);
    static void SetFormationSource(FormationSource source);

    PlacedGroup() = default;
    // Takes the composition's members from what the availability still has.
    PlacedGroup(const LegionComposition* composition, Availability* availability);
    ~PlacedGroup() override = default;

    int MemberType(int member) const override;
    int GroupType() const override { return kPlaced; }
    int NumMembers() const override { return members_.Count(); }
    const char* Name() const override;
    bool IsMemberAlive(int member) const override { return (void)member, true; }
    WOPosition Position() const override { return position_; }

    void SetPosition(const WOPosition& position) { position_ = position; }
    float Heading() const { return heading_; }
    void SetHeading(float heading) { heading_ = heading; }
    uint8_t Formation() const { return formation_; }
    void SetFormation(uint8_t formation) { formation_ = formation; }
    uint8_t Mission() const { return mission_; }
    void SetMission(uint8_t mission) { mission_ = mission; }
    uint8_t RadarUse() const { return radarUse_; }
    void SetRadarUse(uint8_t radarUse) { radarUse_ = radarUse; }
    uint8_t Owner() const { return owner_; }
    void SetOwner(uint8_t owner) { owner_ = owner; }
    const LegionComposition* Composition() const { return composition_; }
    void SetComposition(const LegionComposition* composition);
    void AddMember(uint16_t type);

    // The members' positions in the group's own formation, last member
    // first; the list is shared and valid until the next call.
    const BlockList<WOPosition, 24>& MemberPositions() const;

    // The side whose table a loaded composition comes from.
    static void BeginLoad(int side);
    static void EndLoad();

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassPlaced; }
    static TagScope& Scope();

private:
    WOPosition position_;
    float heading_ = 0.0f;
    BlockList<uint16_t, 10> members_;
    uint8_t formation_ = kNoFormation;
    uint8_t mission_ = 0;
    uint8_t radarUse_ = 0;
    uint8_t owner_ = 1;
    const LegionComposition* composition_ = nullptr;  // not owned
    // The indices a loaded record named, kept so a save writes them again
    // while the side table that resolves them is not there.
    bool hasIndices_ = false;
    uint8_t indices_[3] = {};
    PendingCount memberCount_;
};

class BackCompatPlacedGroup : public PlacedGroup {
public:
    const char* Name() const override;
    void SetName(const char* name);

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassBackCompatPlaced; }
    static TagScope& Scope();

private:
    bool hasName_ = false;
    std::string name_;
};

class StaticGroup : public GroundGroup {
public:
    int MemberType(int member) const override;
    int GroupType() const override { return kStatic; }
    int MemberDamage(int member) const override;
    WOPosition Position() const override;

    virtual const PersistentCampaignObject* Member(int index) const = 0;
    virtual PersistentCampaignObject* Member(int index) = 0;

    bool Changed() const { return changed_; }
    void SetMemberDamage(int member, int damage);
    void RepairMember(int member, int n);
    // The identifier's side becomes the node's (kept while nodes have none).
    void UpdateSide();
    // The group's changed flag and its damaged members.
    void SaveState(Fieldbook& file) const;

    void Save(Fieldbook& file) const override { GroundGroup::Save(file); }
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassStatic; }
    static TagScope& Scope();

private:
    bool changed_ = false;
};

class MultiStaticGroup : public StaticGroup {
public:
    MultiStaticGroup() = default;
    ~MultiStaticGroup() override;
    MultiStaticGroup(const MultiStaticGroup&) = delete;
    MultiStaticGroup& operator=(const MultiStaticGroup&) = delete;

    int NumMembers() const override { return members_.Count(); }
    const char* Name() const override { return hasName_ ? name_.c_str() : ""; }
    const PersistentCampaignObject* Member(int index) const override;
    PersistentCampaignObject* Member(int index) override;
    virtual int32_t NameId() const { return nameId_; }

    void SetName(const char* name);
    void SetNameId(int32_t id) { nameId_ = id; }
    // Takes the object; false (the object deleted) when the list is full.
    bool AddMember(PersistentCampaignObject* object);

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassMultiStatic; }
    static TagScope& Scope();

private:
    bool hasName_ = false;
    std::string name_;
    int32_t nameId_ = -1;
    BlockList<PersistentCampaignObject*, 10> members_;  // owned
};

class SingleStaticGroup : public StaticGroup {
public:
    SingleStaticGroup() = default;
    ~SingleStaticGroup() override { delete member_; }
    SingleStaticGroup(const SingleStaticGroup&) = delete;
    SingleStaticGroup& operator=(const SingleStaticGroup&) = delete;

    int NumMembers() const override { return 1; }
    const char* Name() const override;
    const PersistentCampaignObject* Member(int index) const override { return (void)index, member_; }
    PersistentCampaignObject* Member(int index) override { return (void)index, member_; }
    // Takes the object, deleting the one it held.
    void SetMember(PersistentCampaignObject* object);

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassSingleStatic; }
    static TagScope& Scope();

private:
    PersistentCampaignObject* member_ = nullptr;  // owned
};
