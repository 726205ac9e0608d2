// The theatre's zones: land nodes, which a side holds and which carry the
// front line, and (theatre/tactsea.h) tactical sea zones. A node's id is its
// index in the theatre's node list; a sea zone's is 500 plus its index.
#pragma once

#include <cstdint>
#include <string>

#include "shell/blocklist.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class GroundGroup;
class StaticGroup;
class Node;
class TactSeaZone;

class TheatreZone : public Persistent {
public:
    static constexpr int kSides = 8;
    static constexpr int kNoSide = 4;
    static constexpr int kFirstSeaZone = 500;

    TheatreZone();
    ~TheatreZone() override = default;

    virtual int Side() const = 0;
    virtual void* HostedAirBase() const = 0;
    virtual void StepTurn() {}
    virtual void SequenceEnd() {}
    virtual Node* AsNode() { return nullptr; }
    virtual TactSeaZone* AsTactSeaZone() { return nullptr; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

    // 1 a node, 2 a sea zone; null for any other code.
    static TheatreZone* Make(int classType);
    static TheatreZone* Create(int classType) { return CreateKnown<TheatreZone>(classType); }

    // The text of a name id in the current theatre's string table; until
    // the theatre descriptions bring one every lookup fails ("???").
    using NameSource = const char* (*)(int32_t id);
    static void SetNameSource(NameSource source);

    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    bool Inside() const { return inside_ != 0; }
    void SetInside(bool inside) { inside_ = inside ? 1 : 0; }
    int32_t Value(int side) const { return values_[side & 7]; }
    void SetValue(int side, int32_t value) { values_[side & 7] = value; }
    const WOPosition& Position() const { return position_; }
    void SetPosition(const WOPosition& position) { position_ = position; }
    int32_t FebaDistance(int side) const { return febaDistance_[side & 7]; }
    void SetFebaDistance(int side, int32_t d) { febaDistance_[side & 7] = d; }
    const char* Name() const { return hasName_ ? name_.c_str() : ""; }
    bool HasName() const { return hasName_; }
    void SetName(const char* name);

protected:
    int32_t id_ = 0;
    uint8_t inside_ = 1;
    int32_t values_[kSides];
    WOPosition position_;
    int32_t febaDistance_[kSides] = {};
    bool hasName_ = false;
    std::string name_;
    int32_t nameId_ = -1;
};

class Node : public TheatreZone {
public:
    enum Shape : int { kRectangular = 0, kElliptical = 1, kPolygonal = 2 };
    enum Flag : uint8_t {
        kObjective = 0x01,
        kExtraAirDefense = 0x02,
        kEmpty = 0x04,
        kFebaEnd = 0x08,
        kBorder = 0x10,
        kLandingZone = 0x20
    };
    enum Status : int { kStatusContested = 0, kStatusFront = 1, kStatusHeld = 2, kStatusLanding = 4 };
    struct Point {
        int32_t x, y;
    };
    struct Box {
        int32_t minX, maxY, maxX, minY;
    };

    Node();
    ~Node() override = default;

    int Side() const override { return side_; }
    void* HostedAirBase() const override { return hostedAirBase_; }
    void StepTurn() override;
    void SequenceEnd() override { side_ = sequenceSide_; }
    Node* AsNode() override { return this; }

    void SetSide(int side) { side_ = side; }
    // A landing keeps the side at the sequence's start.
    int SequenceSide() const { return sequenceSide_; }
    int Shape() const { return shape_; }
    int32_t BaseValue() const { return baseValue_; }
    void SetBaseValue(int32_t value) { baseValue_ = value; }
    int32_t ObjectValue() const { return objectValue_; }
    int32_t Persistence() const { return persistence_; }
    void SetPersistence(int32_t p) { persistence_ = p; }
    float ValueModifier(int side) const { return valueModifier_[side & 7]; }
    void SetValueModifier(int side, float m) { valueModifier_[side & 7] = m; }
    int CenterX() const { return centerX_; }
    int CenterY() const { return centerY_; }
    const Box& BoundingBox() const { return box_; }
    float Area() const { return area_; }
    bool IsFrontNode(int side) const { return frontNode_[side & 7] != 0; }
    void SetFrontNode(int side, bool on) { frontNode_[side & 7] = on ? 1 : 0; }
    bool IsChosenLandingZone(int side) const { return chosenLanding_[side & 7] != 0; }
    void SetChosenLandingZone(int side, bool on) { chosenLanding_[side & 7] = on ? 1 : 0; }
    uint8_t Flags() const { return flags_; }
    bool HasFlag(uint8_t flag) const { return (flags_ & flag) != 0; }
    void SetFlag(uint8_t flag) { flags_ |= flag; }
    const BlockList<Point, 10>& Points() const { return points_; }
    // Sets the outline, its box and centre, and the position from the centre.
    void SetPoints(const Point* points, int count);
    const BlockList<int32_t, 10>& Links() const { return links_; }
    void AddLink(int32_t id) { links_.Append(id); }
    int LinkIndex(int32_t id) const;
    BlockList<StaticGroup*, 10>& StaticGroups() { return staticGroups_; }
    void SetHostedAirBase(void* base) { hostedAirBase_ = base; }

    // The side's list becomes the given groups, each recording this node.
    void SetGroups(int side, GroundGroup* const* groups, int count);
    // From the list of the side its identifier names.
    void RemoveGroup(GroundGroup* group);
    int NumGroups(int side) const { return groups_[side & 7].Count(); }
    GroundGroup* GroupAt(int side, int index) const;
    WOID GroupIdAt(int side, int index) const;
    int ForceValue(int side) const;
    int Status() const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 1; }
    static TagScope& Scope();
    // The side, persistence and landing marks (a side other than 1, 2 or 4
    // ends the program).
    void SaveState(Fieldbook& file) const;

private:
    void PutSideTag(Fieldbook& file) const;

    int32_t side_ = 2;
    int32_t sequenceSide_ = 2;
    int32_t shape_ = kRectangular;
    int32_t baseValue_ = 100;
    int32_t objectValue_ = 0;
    int32_t persistence_ = 0;
    float valueModifier_[kSides];
    BlockList<GroundGroup*, 10> groups_[kSides];
    int32_t centerX_ = 0, centerY_ = 0;
    Box box_ = {};
    float area_ = 0.0f;
    uint8_t frontNode_[kSides] = {};
    uint8_t chosenLanding_[kSides] = {};
    uint8_t flags_ = 0;
    BlockList<Point, 10> points_;
    BlockList<int32_t, 10> links_;
    BlockList<StaticGroup*, 10> staticGroups_;
    void* hostedAirBase_ = nullptr;  // not owned; the air bases come later
    PendingCount pointCount_, linkCount_, objectCount_, clusterCount_;
};
