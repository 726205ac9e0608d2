// Campaign groups (flights, placed ground groups, static ground groups,
// battle groups) and the persistent campaign objects that static groups and
// battle groups are made of, with their damage rules and tag records.
#pragma once

#include <cstdint>

#include "platform/arena.h"
#include "shell/blocklist.h"
#include "shell/woflags.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class Node;

// The ratings an attacker's side table gives the kinds of object.
class GroupRatings {
public:
    virtual ~GroupRatings() = default;
    virtual float RatingFor(const WOFlags& kind) const = 0;
};

class CampaignGroup : public Persistent {
public:
    enum GroupTypeCode : int { kFlight = 1, kPlaced = 2, kStatic = 3, kBattle = 4, kStrikePackage = 5 };
    enum ClassTypeCode : int {
        kClassGroup = 0,
        kClassFlight = 1,
        kClassGround = 2,
        kClassStatic = 3,
        kClassMultiStatic = 4,
        kClassSingleStatic = 5,
        kClassPlaced = 6,
        kClassBattle = 8,
        kClassBackCompatPlaced = 9
    };

    ~CampaignGroup() override = default;

    virtual int MemberType(int member) const = 0;
    virtual int GroupType() const = 0;
    virtual int NumMembers() const = 0;
    virtual const char* Name() const = 0;
    virtual int LiveValue() const;
    virtual float Value(const GroupRatings& attacker) const;
    virtual int TotalHitPoints() const;
    virtual int MemberDamage(int member) const { return (void)member, 0; }
    virtual bool IsMemberAlive(int member) const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassGroup; }
    static TagScope& Scope();

    WOID Id() const { return id_; }
    void SetId(WOID id) { id_ = id; }
    bool AnyMemberAlive() const;
    // The classification of member 0's type.
    WOFlags LeadObjectTypeId() const;

    // A new empty group of a class the factory makes (1, 4, 5, 6, 9); null
    // for another code. Create is for codes the program passes itself.
    static CampaignGroup* Make(int classType);
    static CampaignGroup* Create(int classType) { return CreateKnown<CampaignGroup>(classType); }
    static CampaignGroup* LoadByType(Fieldbook& file) { return Persistent::LoadByType<CampaignGroup>(file); }

protected:
    WOID id_;
};

// The value of n members whose best is m and sum s: m + (s / n) log2 n.
float GroupValue(float best, float sum, int n);

class GroundGroup : public CampaignGroup {
public:
    // Node numbers run 0-499; sea zones take 500 and above.
    static constexpr int kMaxNodes = 500;

    virtual WOPosition Position() const = 0;

    // The node the group stands at and its number (-1 none).
    class Node* Node() const { return node_; }
    int NodeNumber() const { return nodeNumber_; }
    void SetNode(class Node* node, int number) {
        node_ = node;
        nodeNumber_ = number;
    }
    // A fixed draw by position: ((x + y) >> 8) % 100 below percent.
    bool PositionChance(int percent) const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassGround; }
    static TagScope& Scope();

private:
    class Node* node_ = nullptr;  // not owned
    int nodeNumber_ = -1;
};

// Battle groups keep their ships in 32-bit words: the objects live in the low arena.
class PersistentCampaignObject : public Persistent, public platform::LowObject {
public:
    static constexpr uint16_t kNoType = 0xFFFF;

    PersistentCampaignObject() = default;
    explicit PersistentCampaignObject(uint16_t type, uint16_t damage = 0) : type_(type), damage_(damage) {}
    ~PersistentCampaignObject() override = default;

    uint16_t Type() const { return type_; }
    uint16_t Damage() const { return damage_; }
    uint16_t MinimumDamage() const { return minimumDamage_; }
    // Taken as given (a ship's damage may reach its hit points).
    void SetDamage(int damage) { damage_ = static_cast<uint16_t>(damage < 0 ? 0 : damage > 0xFFFF ? 0xFFFF : damage); }
    void SetMinimumDamage(int damage) {
        minimumDamage_ = static_cast<uint16_t>(damage < 0 ? 0 : damage > 0xFFFF ? 0xFFFF : damage);
    }
    // Both return the new damage: never below the minimum, at most 255
    // (a damage above 255 that is repaired keeps what is left).
    int AddDamage(int n);
    int Repair(int n);

    // The object's scope holding only its non-zero damage values.
    void SaveState(Fieldbook& file) const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    static PersistentCampaignObject* Make(int classType);
    static PersistentCampaignObject* Create(int classType) { return CreateKnown<PersistentCampaignObject>(classType); }
    static PersistentCampaignObject* LoadByType(Fieldbook& file) {
        return Persistent::LoadByType<PersistentCampaignObject>(file);
    }

private:
    void SaveDamage(Fieldbook& file) const;
    int Settle(int d, int cap);

    uint16_t type_ = kNoType;
    uint16_t damage_ = 0;
    uint16_t minimumDamage_ = 0;
};

class PermanentGroundObject : public PersistentCampaignObject {
public:
    PermanentGroundObject() = default;
    PermanentGroundObject(uint16_t type, uint16_t damage, const WOPosition& position)
        : PersistentCampaignObject(type, damage), position_(position) {}

    virtual bool IsComposite() const { return false; }
    const WOPosition& Position() const { return position_; }
    void SetPosition(const WOPosition& position) { position_ = position; }
    float Heading() const { return heading_; }
    void SetHeading(float heading) { heading_ = heading; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 1; }
    static TagScope& Scope();

private:
    WOPosition position_;
    float heading_ = 0.0f;
};

class CompositeGroundObject : public PermanentGroundObject {
public:
    using PermanentGroundObject::PermanentGroundObject;

    bool IsComposite() const override { return true; }
    const BlockList<WOPosition, 10>& Points() const { return points_; }
    void AddPoint(const WOPosition& point) { points_.Append(point); }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 2; }
    static TagScope& Scope();

private:
    BlockList<WOPosition, 10> points_;
};
