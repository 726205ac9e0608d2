// What the simulation reads of the campaign's world model: the theatre's
// groups per side (air tasking order elements, placed ground groups, battle
// groups), the static groups, the nodes with their ground groups and the
// traffic-control adapters of the air bases. The records are plain data the
// campaign fills in; until the world model itself arrives the test mission
// (campaign/testmission.h) is the only thing that fills them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "shell/matrix.h"
#include "shell/parkid.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "world/waypoint.h"

class ATC;
class Loadout;

// The campaign squadron record: its first 16-bit field is the aircraft type.
class Squadron {
public:
    int16_t aircraftType = 0;
    int32_t number = 0;
    int32_t airBaseId = -1;  // the base the squadron flies from; -1 none
};

// One aircraft of an element: who flies it, where it parks, its stores.
class AircraftLineout {
public:
    enum Owner : int { kLocalPlayer = 0, kLocalAI = 1, kRemote = 2, kRemotePlayer = 3 };

    class Loadout* Loadout() const { return loadout; }

    int owner = kLocalAI;
    ParkID parkId;
    class Loadout* loadout = nullptr;  // not owned; null: the type's standard stores
};

// The mission target of an element: its identifier through a query.
class MissionTarget {
public:
    virtual ~MissionTarget() = default;
    virtual WOID TargetId() const { return id; }

    WOID id;
};

// One planned flight of the air tasking order.
class AirTaskingOrderElement {
public:
    static constexpr int kMaxAircraft = 4;
    // Flag byte bits.
    static constexpr uint8_t kRecordPerMember = 1;
    static constexpr uint8_t kWaitsForBattleManager = 2;
    static constexpr uint8_t kHoldsPlayer = 4;

    int16_t AircraftType() const { return aircraftType; }
    // Flag bit 2 and a lineout of the local player.
    bool ContainsPlayer() const;
    WOID TargetId() const { return target ? target->TargetId() : WOID::Null(); }

    WOID id;
    uint8_t aircraftCount = 0;
    uint8_t flags = 0;
    uint8_t startMode = 0;  // 0 parked, 1 runway, 2 airborne, 3 on approach
    int16_t aircraftType = 0;
    int32_t missionType = 0;
    Squadron* squadron = nullptr;      // not owned
    MissionTarget* target = nullptr;   // not owned
    int32_t startTime = 0;             // ms of simulation time
    int32_t secondTime = 0;
    AircraftLineout* lineouts[kMaxAircraft] = {};  // not owned
    WayList waypoints;
    int32_t value = 0;  // the element's integer, kept by the flight
};

// A placed ground group (a legion).
class PlacedGroup {
public:
    std::string name;
    WOID id;
    int32_t value = 0;
    uint8_t formationType = 255;
    int32_t mission = 0;
    int32_t radarUsage = 0;
    int owner = AircraftLineout::kLocalAI;
    WOPosition position;
    float heading = 0.0f;  // radians
    std::vector<uint16_t> objectTypes;
    int ObjectCount() const { return static_cast<int>(objectTypes.size()); }
};

// A static ground group (a cluster).
class StaticGroup {
public:
    struct Object {
        uint16_t type = 0;
        uint16_t damage = 0;
        WOPosition position;
        float heading = 0.0f;  // radians
        bool hasParts = false;
        std::vector<WOPosition> parts;
    };

    std::string name;
    WOID id;
    int32_t value = 0;
    std::vector<Object> objects;
    int ObjectCount() const { return static_cast<int>(objects.size()); }
};

// A battle group record.
class StdBattleGroup {
public:
    struct Ship {
        uint16_t type = 0;
        uint16_t damage = 0;
    };

    std::string name;
    WOID id;
    int32_t value = 0;
    uint8_t innerRadius = 0;  // miles
    uint8_t outerRadius = 0;  // miles, added to the inner one
    int owner = AircraftLineout::kLocalAI;
    WOPosition position;
    float heading = 0.0f;  // radians, the course the group sets out on
    std::vector<Ship> ships;
};

// A place of the campaign map where sides hold ground groups.
class Node {
public:
    static constexpr int kGroundBattle = 4;  // the only kind ground-to-ground units act at

    virtual ~Node() = default;
    virtual int Kind() const { return kind; }
    int NumGroups(int side) const;
    // Null for an index at or beyond NumGroups.
    WOID GroupId(int side, int index) const;

    int kind = 0;
    std::vector<WOID> groups[8];
};

// The campaign's traffic-control adapter of one air base. Every answer is
// in the base's coordinates (a carrier's deck). The base's geometry comes
// with the air bases of the world model; until then a plain adapter answers
// its own position for every place (campaign/airbase.h has a base with one
// runway).
class CATC {
public:
    enum Basing : int { kOffMap = 3, kCarrier = 4 };

    virtual ~CATC();

    // The simulation's control of the base, made at mission start; null
    // leaves it to the world (an airfield or a carrier control by basing).
    virtual ATC* CreateATC() { return nullptr; }
    virtual ATC* FindATC(ParkID id) { return (void)id, atc_; }
    // The controller whose base id equals the id's low 6 bits.
    virtual ATC* ForParkID(ParkID id) { return (id.Value() & 63) == airBaseId ? atc_ : nullptr; }
    ATC* Control() const { return atc_; }
    // The adapter keeps the control made for it (null when it goes).
    void SetControl(ATC* control) { atc_ = control; }

    virtual int Basing() const { return basing; }
    virtual int Side() const { return side; }
    virtual int AirBaseId() const { return airBaseId; }
    virtual const char* Name() const { return name.c_str(); }
    virtual int Status() const { return 0; }
    virtual float DeckHeight() const { return 0.0f; }
    virtual float GlideSlope() const { return 3.0f; }  // degrees
    // Seconds between the take-offs of a flight's members.
    virtual float TakeoffInterval() const { return 0.0f; }
    // The home test: the squadron (a flight's) flies from this base.
    virtual bool IsHomeOf(const Squadron* squadron) const {
        return squadron && squadron->airBaseId == airBaseId;
    }
    // Second 16-bit field: the carrier's battle group number times two.
    virtual const uint16_t* ShipGroup() const { return shipGroup; }

    // A place on a runway of this base for the id (take-off or landing);
    // null when there is no room.
    virtual ParkID AssignRunway(ParkID id, bool takeoff) { return (void)id, (void)takeoff, ParkID::Null(); }
    // Bit 0: take-off, bit 1: landing.
    virtual int RunwayPermissions(ParkID id) const { return (void)id, 0; }
    virtual WOPosition RunwayInitialPoint(ParkID id) const { return (void)id, position; }
    virtual WOPosition RunwaySecondApproachPoint(ParkID id) const { return (void)id, position; }
    virtual WOPosition RunwayThreshold(ParkID id) const { return (void)id, position; }
    virtual WOPosition RunwayFarEnd(ParkID id) const { return (void)id, position; }
    virtual Vectort<float> RunwayDirection(ParkID id) const { return (void)id, Vectort<float>{0.0f, 1.0f, 0.0f}; }
    virtual WOPosition RunwayOuterGlidePoint(ParkID id) const { return (void)id, position; }
    virtual WOPosition RunwayInnerGlidePoint(ParkID id) const { return (void)id, position; }
    virtual WOPosition RunwayPatternPoint(ParkID id) const { return (void)id, position; }
    // A taxi route: each id names the next place; the place's position.
    virtual ParkID StartTaxiOut(ParkID id) { return id; }
    virtual ParkID NextTaxiOutPoint(ParkID id) { return id; }
    virtual bool IsAirborne(ParkID id) const { return (void)id, false; }
    virtual ParkID StartTaxiIn(ParkID id) { return id; }
    virtual ParkID NextTaxiInPoint(ParkID id) { return id; }
    virtual WOPosition TaxiPointPosition(ParkID id) const { return (void)id, position; }
    virtual WOPosition ParkingSpotPosition(ParkID id) const { return (void)id, position; }
    virtual Vectort<float> ParkingSpotDirection(ParkID id) const {
        return (void)id, Vectort<float>{0.0f, 1.0f, 0.0f};
    }
    virtual bool IsOverRunway(const WOPosition& at) const { return (void)at, false; }
    // at and orientation in deck coordinates.
    virtual int DeckQuery(const WOPosition& at, const Mat3x3& orientation) const {
        return (void)at, (void)orientation, 0;
    }
    virtual bool ParkingQuery(const WOPosition& at) const { return (void)at, false; }
    // Landing grade 1-5 and wire (0 none) of a campaign pilot.
    virtual void RandomLandingResult(int* grade, int* wire) const {
        if (grade) *grade = 3;
        if (wire) *wire = 0;
    }

    std::string name;
    int basing = 0;
    int side = 0;
    int airBaseId = 0;
    WOPosition position;
    uint16_t shipGroup[2] = {};

protected:
    ATC* atc_ = nullptr;  // kept by the adapter once made
};

// The campaign's per-side collection of groups.
class Theatre {
public:
    static constexpr int kSides = 8;

    virtual ~Theatre();

    // Null outside sides 0-7 and beyond the side's count.
    virtual AirTaskingOrderElement* FlightAt(int side, int index) const;
    virtual PlacedGroup* PlacedGroupAt(int side, int index) const;
    virtual StdBattleGroup* BattleGroupAt(int side, int index) const;
    // The theatre manager's static groups; null beyond the count.
    virtual StaticGroup* StaticGroupAt(int index) const;
    virtual Node* NodeAt(int index) const;

    int FlightCount(int side) const;
    int PlacedGroupCount(int side) const;
    int BattleGroupCount(int side) const;
    int StaticGroupCount() const { return static_cast<int>(staticGroups.size()); }
    int NodeCount() const { return static_cast<int>(nodes.size()); }
    int CATCCount() const { return static_cast<int>(airBases.size()); }
    CATC* CATCAt(int index) const;
    // The extent of the map the mission is flown on; null when the mission
    // names none (the campaign's theatre description holds it then).
    virtual const TheatreDesc* Description() const { return hasDescription ? &description : nullptr; }

    // The records, owned by the theatre.
    std::vector<std::unique_ptr<AirTaskingOrderElement>> flights[kSides];
    std::vector<std::unique_ptr<PlacedGroup>> placedGroups[kSides];
    std::vector<std::unique_ptr<StdBattleGroup>> battleGroups[kSides];
    std::vector<std::unique_ptr<StaticGroup>> staticGroups;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<CATC>> airBases;
    std::vector<std::unique_ptr<Squadron>> squadrons;
    std::vector<std::unique_ptr<AircraftLineout>> lineouts;
    std::vector<std::unique_ptr<MissionTarget>> targets;
    TheatreDesc description;
    bool hasDescription = false;
};
