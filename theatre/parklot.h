// Parking lots, where aircraft stand between flights, each hanging under
// one parkway between two roadpoints: ramps (rows of side-by-side spaces,
// the only lots that take large aircraft on three spaces), trees (pads
// along a taxi line) and piles (spots that all stand at one point).
#pragma once

#include <cstdint>
#include <vector>

#include "shell/parkid.h"
#include "shell/wopos.h"
#include "theatre/persist.h"
#include "theatre/roadway.h"

class MultiStaticGroup;

class ParkingLot : public Persistent {
public:
    enum SpaceState : uint8_t { kFree = 0, kCentre = 1, kBeforeCentre = 2, kAfterCentre = 3, kTaken = 4 };
    enum ClassTypeCode : int { kRamp = 0, kTree = 1, kPile = 2, kAbstract = 3 };

    ~ParkingLot() override = default;

    // The lot's ground objects appended to an air base's group.
    virtual void AddComponents(MultiStaticGroup& group) { (void)group; }
    virtual bool TakesLarge() const { return false; }
    virtual int AllocateSingle();
    virtual int AllocateTriple();
    virtual bool GroundFlag() const { return true; }
    virtual int Capacity() const { return SpaceCount(); }
    virtual void SpacePosition(WOPosition& point, ParkID id) const = 0;
    virtual void SpaceFacing(Vectort<float>& facing, ParkID id) const = 0;
    virtual void TaxiOutStep(WOPosition& point, ParkID& id) const = 0;
    virtual void TaxiInStep(WOPosition& point, ParkID& id) const = 0;
    // Makes the space table, every space free.
    virtual void BuildLayout();
    // The end a taxi-out leaves the lot through.
    virtual const Roadpoint& Exit() const { return end1_; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kAbstract; }
    static TagScope& Scope();

    // 0 ramp, 1 tree, 2 pile; null for another code.
    static ParkingLot* Make(int classType);
    static ParkingLot* Create(int classType) { return CreateKnown<ParkingLot>(classType); }
    static ParkingLot* LoadByType(Fieldbook& file) { return Persistent::LoadByType<ParkingLot>(file); }

    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t Side() const { return side_; }
    void SetSide(int32_t side) { side_ = side; }
    Roadpoint& Endpoint1() { return end1_; }
    Roadpoint& Endpoint2() { return end2_; }
    const Roadpoint& Endpoint1() const { return end1_; }
    const Roadpoint& Endpoint2() const { return end2_; }
    int SpaceCount() const { return static_cast<int>(states_.size()); }
    int SpaceStateAt(int i) const { return i >= 0 && i < SpaceCount() ? int{states_[i]} : int{kFree}; }
    // Every space free.
    void Clear();

protected:
    // The spaces a lot of n wants, cut to what a ParkID names (ERROR).
    int Spaces(int64_t n) const;
    int FirstFree(int limit);
    int FirstFreeTriple(int first, int last);

    int32_t id_ = 0;
    std::vector<uint8_t> states_;
    Roadpoint end1_, end2_;
    int32_t side_ = 0;
};

class ParkingRamp : public ParkingLot {
public:
    // Shared by every ramp: the last ramp loaded sets them for all.
    static int32_t RowDepth, SpaceWidth;

    bool TakesLarge() const override { return true; }
    int AllocateSingle() override;
    int AllocateTriple() override;
    void SpacePosition(WOPosition& point, ParkID id) const override;
    void SpaceFacing(Vectort<float>& facing, ParkID id) const override { (void)id, facing = facing_; }
    void TaxiOutStep(WOPosition& point, ParkID& id) const override;
    void TaxiInStep(WOPosition& point, ParkID& id) const override;
    void BuildLayout() override;
    void AddComponents(MultiStaticGroup& group) override;
    const Roadpoint& Exit() const override { return side_ != 0 ? end1_ : end2_; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kRamp; }
    static TagScope& Scope();

    int32_t Rows() const { return rows_; }
    int32_t SpacesPerRow() const { return perRow_; }
    void SetRows(int32_t rows, int32_t perRow) { rows_ = rows, perRow_ = perRow; }
    const WOPosition& Origin() const { return origin_; }
    const Vectort<float>& Facing() const { return facing_; }
    WOPosition EntryPoint(int space) const;
    WOPosition FunnelPoint(int space) const;

private:
    struct Frame {
        WOPosition near;
        Vectort<float> h, left;
        float length, margin;
    };
    Frame Axis() const;
    float RowsLength() const;

    int32_t rows_ = 0, perRow_ = 0;
    WOPosition origin_, spaceStep_, rowStep_;
    Vectort<float> facing_;
};

class ParkingTree : public ParkingLot {
public:
    // Shared by every tree: the last tree loaded sets them for all.
    static int32_t ParkingWidth, ParkingDepth;

    void SpacePosition(WOPosition& point, ParkID id) const override;
    void SpaceFacing(Vectort<float>& facing, ParkID id) const override;
    void TaxiOutStep(WOPosition& point, ParkID& id) const override;
    void TaxiInStep(WOPosition& point, ParkID& id) const override;
    int AllocateSingle() override { return FirstFree(pads_); }
    int AllocateTriple() override { return -1; }
    int Capacity() const override { return pads_; }
    // The space table and the pads' places (a line too short for its pads
    // loses some).
    void BuildLayout() override;
    void AddComponents(MultiStaticGroup& group) override;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kTree; }
    static TagScope& Scope();

    int32_t Pads() const { return pads_; }
    void SetPads(int32_t pads, int32_t sides) { pads_ = pads, sides_ = sides; }
    WOPosition PadExit(int pad) const;
    const WOPosition& PadStep() const { return padStep_; }
    const WOPosition& BasePoint() const { return basePoint_; }

private:
    void LayOut();

    int32_t pads_ = 0, sides_ = 0;
    WOPosition padStep_, padOffset_, basePoint_;
    Vectort<float> leftFacing_, rightFacing_;
};

class ParkingPile : public ParkingLot {
public:
    bool GroundFlag() const override { return false; }
    void SpacePosition(WOPosition& point, ParkID id) const override { (void)id, point = end1_.position; }
    void SpaceFacing(Vectort<float>& facing, ParkID id) const override { (void)id, facing = {1.0f, 0.0f, 0.0f}; }
    void TaxiOutStep(WOPosition& point, ParkID& id) const override;
    void TaxiInStep(WOPosition& point, ParkID& id) const override;
    int AllocateTriple() override { return FirstFreeTriple(1, SpaceCount() - 2); }
    void BuildLayout() override;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kPile; }
    static TagScope& Scope();

    int32_t Spots() const { return spots_; }
    void SetSpots(int32_t spots) { spots_ = spots; }

private:
    int32_t spots_ = 0;
};
