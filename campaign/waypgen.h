// A flight's route: from the take-off at its home base along the cheapest
// way through the enemy's threats to its target, around the target and
// back to the landing, each waypoint with its type, altitude, speed, radar
// usage, reaction range, formation and the threats of the leg ending
// there. Besides the full route: the shapes of the other game types, a
// route that follows an escorted flight, and the leg threats again before
// take-off. Every draw comes from the campaign's seed, in one fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "campaign/bestpath.h"
#include "shell/woflags.h"
#include "shell/wopos.h"
#include "theatre/theatrmn.h"

class AirTaskingOrderElement;
class CampaignManager;
class ThreatGridManager;
class Waypoint;

// Resource 60023: 28 entries of 16 bytes (0-13 for the waypoint types in
// the side's own territory, 14-27 elsewhere), each naming its list of
// formation chances. The reader checks every list against the block.
class WaypointTable {
public:
    static constexpr int kResourceId = 60023;
    static constexpr int kEntries = 28;
    static constexpr int kEntryBytes = 16;
    static constexpr int kFormationBytes = 8;

    struct Formation {
        uint8_t formation;
        int32_t percent;
    };
    struct Entry {
        uint8_t speedPercent = 100;
        uint8_t speedVariation = 0;
        uint8_t radar = 3;
        float reactionFactor = 1.0f;
        std::vector<Formation> formations;
    };

    // A block as the resource system hands it, its list addresses
    // relocated (relocated false: offsets from the block's start, as the
    // data tool writes them). False, with an ERROR, for a block too short,
    // a list that leaves the block or a count below 0; the table is then
    // empty.
    bool Read(const void* block, size_t size, bool relocated = true);
    bool Ready() const { return entries_.size() == kEntries; }
    const Entry& At(int i) const { return entries_[size_t(i)]; }

private:
    std::vector<Entry> entries_;
};

// What a route asks of the flight's aircraft type (the program's answers
// come from the property database).
class RouteTypes {
public:
    virtual ~RouteTypes() = default;
    // Metres per second; whole metres; 0: the generator's defaults.
    virtual int CruiseSpeed(int type) const;
    virtual int Ceiling(int type) const;
    virtual WOFlags Flags(int type) const;
    static const RouteTypes& Database();
    static void SetDatabase(const RouteTypes* types);  // null: the neutral answers
    static const RouteTypes& PropertyDatabase();
};

// The terrain heights a route clears (whole metres): the render world's
// page manager once its terrain is loaded, flat ground before.
class RouteTerrain {
public:
    virtual ~RouteTerrain() = default;
    virtual int TheatreMaxHeight() const;
    virtual int HighestPageOnLine(const WOPosition& from, const WOPosition& to) const;
    // Raw 24.8.
    virtual int32_t PageMaxHeight(const WOPosition& position) const;
    static const RouteTerrain& Current();
    static void Set(const RouteTerrain* terrain);  // null: the installed terrain heights
};

// Where Initialise finds resource 60023: the program's resource system
// (waypres.cpp, installed by the shell), or none.
struct WaypointTableSource {
    void* (*load)() = nullptr;  // the block, relocated; null when missing
    size_t (*size)() = nullptr;
    void (*release)(void* block) = nullptr;
    static const WaypointTableSource* ResourceSystem();
    static void Set(const WaypointTableSource* source);
    static const WaypointTableSource* Current();
};

struct WaypointRequest {
    AirTaskingOrderElement* flight = nullptr;
    AirTaskingOrderElement* escorted = nullptr;
    const std::vector<WOPosition>* positions = nullptr;
    bool avoidThreats = false;
    bool recordThreats = false;
};

class WaypointGenerator {
public:
    static constexpr float kMile = 1609.344f;

    WaypointGenerator();
    ~WaypointGenerator();
    WaypointGenerator(const WaypointGenerator&) = delete;
    WaypointGenerator& operator=(const WaypointGenerator&) = delete;

    void Construct(CampaignManager* manager);
    // Loads resource 60023 from the installed source; a table that is
    // missing or refused leaves the generator not ready.
    void Initialise(ThreatGridManager* grids, int side);
    // Over a table the caller holds (tests); not ready when it is not.
    void Initialise(ThreatGridManager* grids, int side, const WaypointTable& table);
    void Release();
    bool IsReady() const { return path_ != nullptr; }

    void GenerateWaypoints(const WaypointRequest& request);
    void EscortRoute(AirTaskingOrderElement& flight, AirTaskingOrderElement& escorted);
    void Retype(AirTaskingOrderElement& flight);
    void FlagRoute(AirTaskingOrderElement& flight);
    void OutAndBack(AirTaskingOrderElement& flight, const WOPosition& a, const WOPosition& b);
    void CapRoute(AirTaskingOrderElement& flight, const WOPosition& a, const WOPosition& b);
    [[noreturn]] void RouteFromPosition(AirTaskingOrderElement& flight, int ignored, const WOPosition& position);
    void UpdateWaypointThreats(AirTaskingOrderElement& flight);
    void DumpWaypoints() const;

    // The pieces, open to tests.
    void Setup(AirTaskingOrderElement& flight);
    void ChooseAltitudes(const AirTaskingOrderElement& flight);
    void MakeWaypoint(Waypoint& out, int type, const WOPosition& position, int t1, int t2, int t3, int t4);
    int ChooseFormation(int entry);
    static int TargetWaypointType(int missionType);
    void LegThreats(const WOPosition& from, const WOPosition& to, int out[4]) const;
    static int CombineThreat(int sum, int n, int max);
    void ApplyAltitudeProfile(AirTaskingOrderElement& flight, int clearance);

    struct CostGrid {
        std::vector<uint8_t> cells;
        int width = 0, height = 0, originX = 0, originY = 0;
    };
    CostGrid BuildCostGrid(const std::vector<WOPosition>& points);

    int Side() const { return side_; }
    int CruiseSpeed() const { return cruiseSpeed_; }
    int CeilingMetres() const { return ceiling_; }
    int ReactionBase() const { return reactionBase_; }
    int StartStagger() const { return startStagger_; }
    int ThreatLevel() const { return threatLevel_; }
    int FriendlyAltitude() const { return friendlyAltitude_; }
    int HostileAltitude() const { return hostileAltitude_; }
    const WOPosition& Home() const { return home_; }
    const WOPosition& Target() const { return target_; }
    BestPath* Path() const { return path_.get(); }

    // waypointinfo is read on the first request of a run; Read reads it again.
    static void ReadSwitches();

private:
    int SideAt(const WOPosition& position) const;
    bool Inside(const WOPosition& position) const;
    WOPosition Clip(const WOPosition& point, const WOPosition& anchor) const;
    BoundaryExtents Extents() const;
    WOPosition TargetPosition(const class MissionTarget& target) const;
    uint16_t Draw();
    void InsertBeforeLanding(const Waypoint& point);
    void AddMade(int type, const WOPosition& position, const int threats[4], bool beforeLanding);
    void AddStart();
    void AddLanding();
    void RouteBounds(const std::vector<WOPosition>& points);
    void BuildIngress(const WOPosition& destination, const CostGrid& grid);
    void BuildTargetSection();
    void AddPositionWaypoints(const std::vector<WOPosition>& positions);
    void BuildEgress(const WOPosition& from, const CostGrid& grid);
    std::vector<PathCell> FindPath(const WOPosition& from, const WOPosition& to, const CostGrid& grid);
    WOPosition Routed(const WOPosition& from, const WOPosition& to, int type, const PathCell& cell,
                      const CostGrid& grid);

    // Fields in the order the generator keeps them.
    CampaignManager* manager_ = nullptr;
    AirTaskingOrderElement* flight_ = nullptr;
    int side_ = 0;
    int cruiseSpeed_ = 0;
    int ceiling_ = 0;
    int reactionBase_ = 0;
    int startStagger_ = 0;
    int threatLevel_ = 0;
    int friendlyAltitude_ = 0;
    int hostileAltitude_ = 0;
    bool recordThreats_ = false;
    WOPosition home_;
    WOPosition target_;
    ThreatGridManager* grids_ = nullptr;
    std::unique_ptr<BestPath> path_;
    WOPosition boundsMin_, boundsMax_;
    const WaypointTable* table_ = nullptr;
    void* resource_ = nullptr;  // held from its source
    const WaypointTableSource* source_ = nullptr;
    WaypointTable loaded_;
};
