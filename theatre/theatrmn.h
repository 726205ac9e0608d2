// The theatre of one campaign: its group registry first, then its zones,
// airfields and air bases with their traffic-control adapters, coordinate
// structures, campaign boundary and forward edge of the battle area, with
// the loads and saves of the theatre file and the campaign's theatre
// state, the front line's moves and the ground placement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/blocklist.h"
#include "shell/wopos.h"
#include "theatre/randseed.h"
#include "theatre/theatre.h"
#include "theatre/tszmgr.h"

class AirBase;
class AirBaseSide;
class Airfield;
class CarrierAirfield;
class Fieldbook;
class Tag;
class TagScope;
class TheatreZone;
class Node;
class TactSeaZone;
class UTMDesc;
class LatLong;
struct Bridge;
namespace theatre {
class CATC;
}

// What the request of a generation says of one zone (the default settings
// are the same record without an id).
struct ZoneSettings {
    int32_t zoneId = 0;
    bool active = true;
    bool generateStatics = true;
};

// One straight line a x + b y + c of the boundary, inside where >= 0.
struct BoundaryLine {
    float a, b, c;
};

// The least x, greatest y, greatest x, least y of the boundary, whole metres.
struct BoundaryExtents {
    int32_t minX, maxY, maxX, minY;
};

class TheatreMan : public Theatre {
public:
    static constexpr int kFirstSeaZone = 500;
    static constexpr int kNoSide = 4;
    // The most cells one node's grid may hold.
    static constexpr int64_t kMaxGridCells = int64_t{1} << 26;

    TheatreMan();
    ~TheatreMan();
    TheatreMan(const TheatreMan&) = delete;
    TheatreMan& operator=(const TheatreMan&) = delete;

    void Clear();

    // ---- the campaign around the theatre ----
    // The campaign's random numbers (the campaign manager's seed).
    void SetRandom(RandSeed* seed) {
        seed_ = seed ? seed : &ownSeed_;
        seaZoneMan_ = TactSeaZoneMan(&activeSeaZones_, seed_);
    }
    RandSeed& Random() { return *seed_; }
    // A side's points ratio; until the campaign's facade answers, 1.0.
    using PointsRatio = float (*)(int side);
    void SetPointsRatio(PointsRatio ratio) { pointsRatio_ = ratio; }
    float SidePointsRatio(int side) const;
    // The theatre description's front budget.
    void SetFrontBudget(int32_t budget) { frontBudget_ = budget; }
    // Where every theatre tells a troop landing to the debriefing; the
    // program installs it once at start-up (null: told to nobody).
    using LandingRecorder = void (*)(const char* areaName);
    static void SetLandingRecorder(LandingRecorder recorder) { landingRecorder_ = recorder; }

    // ---- zones ----
    // Ids 500 and up: sea zones; lower: nodes; null beyond their list.
    TheatreZone* Zone(int id) const;
    int LastSeaZoneId() const { return kFirstSeaZone + seaZones_.Count() - 1; }
    int NodeCount() const { return nodes_.Count(); }
    Node* NodeAt(int index) const { return index >= 0 && index < nodes_.Count() ? nodes_[index] : nullptr; }
    int SeaZoneCount() const { return seaZones_.Count(); }
    TactSeaZone* SeaZoneAt(int index) const {
        return index >= 0 && index < seaZones_.Count() ? seaZones_[index] : nullptr;
    }
    const BlockList<Node*, 50>& ActiveNodes() const { return activeNodes_; }
    const BlockList<TactSeaZone*, 10>& ActiveSeaZones() const { return activeSeaZones_; }
    int CountNodesOfSide(int side) const;
    Node* NearestNode(const WOPosition& position) const;
    int SideAtPosition(const WOPosition& position) const;
    BlockList<Node*, 50> NodesWithinRange(int32_t range, const WOPosition& position, int side);
    // Appends a zone the caller made (the theatre owns it); a sea zone gets
    // its id.
    void AddNode(Node* node);
    void AddSeaZone(TactSeaZone* zone);
    void AddUTM(UTMDesc* utm);
    void AddLatLong(LatLong* latLong);

    // ---- airfields, air bases and their traffic control ----
    // The theatre takes the airfield (its layout built).
    void AddAirfield(Airfield* airfield);
    void AddCarrierAirfield(CarrierAirfield* airfield);
    int AirfieldCount() const { return static_cast<int>(airfields_.size()); }
    Airfield* AirfieldAt(int index) const;
    int CarrierAirfieldCount() const { return static_cast<int>(carrierAirfields_.size()); }
    CarrierAirfield* CarrierAirfieldAt(int index) const;
    // A saved base's airfield: the one with that id, else the one at that
    // index; null (ERROR) when neither is there.
    Airfield* FindAirfield(int stored) const;
    CarrierAirfield* FindCarrierAirfield(int stored) const;
    // newId true: the base takes the list's count as its index; false: the
    // slot of its stored index. Its static group joins the registry first.
    // False (ERROR, the base deleted) for a taken slot or past 64 bases.
    bool AddAirBase(AirBase* base, bool newId);
    void AddCATC(theatre::CATC* controller);
    int AirBaseCount() const { return static_cast<int>(airBases_.size()); }
    AirBase* AirBaseAt(int index) const;
    int CATCCount() const { return static_cast<int>(catcs_.size()); }
    theatre::CATC* CATCAt(int index) const;
    // The bases of a side; the list is shared, refilled by each call.
    const std::vector<AirBase*>& AirBasesOfSide(int side) const;
    void CreateLandAirBases();
    void CreateCarrierAirBases();
    // One adapter per base (those made before go).
    void CreateCATCs();
    int ClassifyBasing(AirBase& base);
    // The log's account of the air bases: a count line, then one line a
    // base (name, side, basing kind, free spaces, runways).
    std::vector<std::string> AirBaseLines() const;
    void UpdateAirBases(AirBaseSide* side1, AirBaseSide* side2);

    // ---- turn steps ----
    void StepZones();
    void SequenceEnd();
    void Takeoff() {}
    // Each static group takes the side of its node.
    void RefreshStaticGroupSides();
    int DamageGroupMember(WOID id, int damage);
    // The request's zones become the active ones; the static groups of the
    // nodes whose settings generate them (and those named) stay.
    void ApplyZoneRequests(const ZoneSettings& defaults, const ZoneSettings* requests, int numRequests,
                           const int32_t* staticGroupIds, int numStaticGroupIds);
    void LinkAdjacentSeaZones();
    TactSeaZoneMan& SeaZoneMan() { return seaZoneMan_; }

    // ---- amphibious landings ----
    bool ChooseLandingZone(int side);
    void SelectLandingSeaZones(int side);
    void LandTroops(int side);

    // ---- the theatre file and the saved state ----
    // A file that does not open leaves an empty theatre (ERROR).
    void LoadTheatreFile(const char* fileName, const char* overlayName, bool buildFront);
    void LoadTheatre(Fieldbook& file, const char* overlayName, bool buildFront);
    void SaveState(Fieldbook& file) const;
    bool LoadState(Fieldbook& file);
    bool LoadWithinScope(Fieldbook& file);
    static TagScope& Scope();
    int BoundaryPointCount() const { return boundary_.Count(); }
    const WOPosition& BoundaryPoint(int i) const { return boundary_[i]; }
    int UTMCount() const { return utms_.Count(); }
    int LatLongCount() const { return latLongs_.Count(); }

    // ---- front line ----
    void ContestedNodes();
    const BlockList<uint16_t, 20>& Contested() const { return contested_; }
    const BlockList<Node*, 20>& FrontNodes(int side) const { return side == 1 ? front1_ : front2_; }
    void SpreadNodeValues();
    void BoostLandingValues();
    void UpdateNodeValues();
    void UpdateFrontNodes();
    void MoveFrontLine(BlockList<Node*, 20>& becameRed, BlockList<Node*, 20>& becameBlue,
                       BlockList<Node*, 20>& becameContested, BlockList<Node*, 20>& stillContested);
    void FloodSides(Node* node, bool root);
    void BuildFeba();
    void ClearFeba();
    WOPosition NearestFebaPoint(const WOPosition& position) const;
    int32_t DistanceToFeba(const WOPosition& position) const;
    void UpdateFebaDistances();
    const BlockList<int32_t, 20>& NodesInFebaBand(int side, float low, float high);
    const BlockList<int32_t, 20>& SeaZonesInFebaBand(int side, float low, float high);
    int NumFebaLines() const { return static_cast<int>(feba_.size()); }
    int NumFebaPoints(int line) const;
    WOPosition FebaPoint(int line, int index) const;
    // Values, front nodes, forward edge and its distances built again.
    void RebuildFront();

    // ---- boundary and map coordinates ----
    void BuildBoundaryLines();
    int BoundaryLineCount() const { return static_cast<int>(lines_.size()); }
    bool InsideCampaignBoundary(const WOPosition& position) const;
    float DistanceInsideBoundary(const WOPosition& position) const;
    WOPosition ClipToBoundary(const WOPosition& point, const WOPosition& anchor) const;
    const BoundaryExtents& ComputeBoundaryExtents();
    void InitGridRotations();
    float AverageGridRotation() const;
    // Nothing written without UTM structures.
    void GetUTMFromXY(const WOPosition& position, char& zoneX, char& zoneY, int32_t& easting,
                      int32_t& northing) const;
    // False (nothing written) without LatLong structures.
    bool GetLatLongFromXY(const WOPosition& position, double& latitude, double& longitude) const;
    bool ComputeWorldLocation(double latitude, double longitude, WOPosition& position) const;

    // ---- ground placement ----
    // Places the legions of sides 1 and 2 in every active node from the
    // node-grid file (a missing file ends the program).
    void PlaceGroundForces(const char* fileName);
    // The same over grid bytes in memory; false (ERROR) for a grid file
    // whose length does not fit its bytes.
    bool PlaceGroundForces(const uint8_t* bytes, size_t size, const char* name);
    // Decodes one node's grid at the reading position into cells (w x h);
    // false when the data ends first.
    static bool DecodeGrid(const uint8_t* data, size_t size, size_t& pos, uint8_t* cells, int64_t numCells);
    // A node's grid width and height in cells.
    static void GridSize(const Node& node, int& w, int& h);

private:
    static void LoadTag(void* object, Fieldbook& file, Tag& tag);
    void LoadFileTag(Fieldbook& file, Tag& tag);
    void AddStaticToNode(StaticGroup* group, Node* node);
    void FinishLoad(bool buildFront);
    void SelectFrontNodes(int side, int32_t ownBudget, int32_t otherBudget);
    void MarkDepth(int node, int depth, int limit);
    void FloodFrom(Node* node, bool root, std::vector<uint8_t>& marks);
    void WalkFeba(int start, bool forward, std::vector<WOPosition>& line, std::vector<uint8_t>& visited);
    void PlaceNode(Node& node, int w, int h, const uint8_t* cells);
    void BuildLandingTriangles(const Node& node, std::vector<int32_t> (&tri)[3]);
    void GrnPlace(Node& node, int side, int w, int h, const uint8_t* cells, const std::vector<int32_t>& tri);
    bool AnySideHoldsInside(int side) const;

    void DeleteAirBases();

    std::vector<std::unique_ptr<Airfield>> airfields_;
    std::vector<std::unique_ptr<CarrierAirfield>> carrierAirfields_;
    std::vector<AirBase*> airBases_;          // owned; null slots below stored indices
    std::vector<theatre::CATC*> catcs_;       // owned
    mutable std::vector<AirBase*> sideBases_;
    BlockList<TactSeaZone*, 10> seaZones_;
    BlockList<TactSeaZone*, 10> activeSeaZones_;
    BlockList<Node*, 50> nodes_;
    BlockList<Node*, 50> activeNodes_;
    BlockList<UTMDesc*, 4> utms_;
    BlockList<LatLong*, 4> latLongs_;
    BlockList<Bridge*, 4> bridges_;
    BlockList<Node*, 20> front1_, front2_;
    BlockList<uint16_t, 20> contested_;
    std::vector<std::vector<WOPosition>> feba_;
    BlockList<WOPosition, 10> boundary_;
    std::vector<BoundaryLine> lines_;
    BoundaryExtents extents_ = {};
    std::vector<int32_t> scratch_;
    BlockList<Node*, 50> inRange_;
    BlockList<int32_t, 20> nodeBand_, seaBand_;

    RandSeed ownSeed_;
    RandSeed* seed_ = &ownSeed_;
    TactSeaZoneMan seaZoneMan_;
    PointsRatio pointsRatio_ = nullptr;
    int32_t frontBudget_ = 0;
    static inline LandingRecorder landingRecorder_ = nullptr;
    bool marlRead_ = false;
    bool marl_ = false;
};
