// An airfield's taxi network below its runways: roadpoints, the roadways
// made of them, and the taxiways and parkways that also hold their
// children. Each runway has up to four taxiways, each taxiway up to four
// parkways, each parkway up to four parking lots. A taxi route keeps all of
// its progress in the aircraft's ParkID: these objects hold no route state.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/parkid.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class CompositeGroundObject;
class ParkingLot;
class Parkway;

class Roadpoint : public Persistent {
public:
    enum Kind : int32_t {
        kNavigation = 0,
        kTaxiwayJunction = 1,
        kParkwayJunction = 2,
        kHelipadJunction = 3,
        kLotJunction = 4,
        kRunwayJunction = 5
    };

    int32_t kind = kNavigation;
    WOPosition position;
    // First point of a taxiway: its runway; of a parkway: its taxiway (in
    // the airfield's lists); a parking lot's Endpoint1: its parkway; a
    // ParkwayJunction: the parkway (in the taxiway's list) branching there.
    int32_t componentConnection = 0;
    // First point of a parkway: the taxiway roadpoint a taxi-out enters; a
    // lot's exit: the parkway roadpoint it enters; a LotJunction: the lot
    // (in the parkway's list) branching there.
    int32_t roadpointConnection = 0;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();
};

class Roadway : public Persistent {
public:
    ~Roadway() override = default;

    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int Count() const { return static_cast<int>(roadpoints_.size()); }
    const Roadpoint& At(int i) const { return roadpoints_[i]; }
    Roadpoint& At(int i) { return roadpoints_[i]; }
    // False (ERROR) past the 16 points a route's step can reach.
    bool AddRoadpoint(const Roadpoint& point);

    // The object type 248 that draws the roadway, its segments paired over
    // the junctions; null for a roadway without roadpoints. The caller owns it.
    virtual CompositeGroundObject* Component() const;

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return 0; }
    static TagScope& Scope();

protected:
    int32_t id_ = 0;
    std::vector<Roadpoint> roadpoints_;
};

class Taxiway : public Roadway {
public:
    // Appended by the airfield's linking; false (ERROR) past four.
    bool LinkParkway(Parkway* parkway, const char* airfield, int index);
    int ParkwayCount() const { return static_cast<int>(parkways_.size()); }
    Parkway* ParkwayAt(int i) const { return i >= 0 && i < ParkwayCount() ? parkways_[i] : nullptr; }
    int Direction() const { return direction_; }
    void SetDirection(int direction) { direction_ = direction < 0 ? -1 : 1; }

    bool FindSpace(ParkID& id, bool large);
    int Spaces() const;
    void ClearSpaces();
    void NextTaxiOutPoint(WOPosition& point, ParkID& id) const;
    void NextTaxiInPoint(WOPosition& point, ParkID& id) const;
    void SpotPosition(WOPosition& point, ParkID id) const;
    void SpotFacing(Vectort<float>& facing, ParkID id) const;

private:
    std::vector<Parkway*> parkways_;  // not owned
    int direction_ = 1;
};

class Parkway : public Roadway {
public:
    bool LinkLot(ParkingLot* lot, const char* airfield, int index);
    int LotCount() const { return static_cast<int>(lots_.size()); }
    ParkingLot* LotAt(int i) const { return i >= 0 && i < LotCount() ? lots_[i] : nullptr; }

    bool FindSpace(ParkID& id, bool large);
    int Spaces() const;
    void ClearSpaces();
    void NextTaxiOutPoint(WOPosition& point, ParkID& id) const;
    void NextTaxiInPoint(WOPosition& point, ParkID& id) const;
    void SpotPosition(WOPosition& point, ParkID id) const;
    void SpotFacing(Vectort<float>& facing, ParkID id) const;

private:
    std::vector<ParkingLot*> lots_;  // not owned
};

// The midpoint of two positions as the 24.8 division by 2 gives it
// (halves away from zero).
WOPosition Midpoint(const WOPosition& a, const WOPosition& b);
