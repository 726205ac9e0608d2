// The sector grid: the theatre cut into 4096-unit squares, with every group
// filed in the sector of its first member. Flights and battle groups sit in
// mobile records kept current each frame, legions and clusters in static
// records built once. Range and collision queries visit only the sectors a
// query box covers, then test groups and, for object queries, members.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/blocklist.h"
#include "shell/woflags.h"
#include "shell/wopos.h"

class TheatreDesc;
class WOGroup;
class WorldObject;

using GroupList = BlockList<WOGroup*, 10>;

class GridManager {
public:
    static constexpr int kSectorShift = 20;  // a sector is 2^20 raw units a side
    static constexpr int kNoSector = 0xFFFF;
    static constexpr int kCategorySlots = 127;

    GridManager() = default;
    GridManager(const GridManager&) = delete;
    GridManager& operator=(const GridManager&) = delete;

    // Sizes the grid from the theatre description (one sector, with a
    // warning, without one) and files every group; the cluster list is by
    // group number and may hold nulls.
    void Build(const TheatreDesc* theatre, const GroupList& flights, const GroupList& legions,
               const GroupList& clustersById, const GroupList& battleGroups);
    void Clear();
    // Per frame: re-files flights and battle groups that changed sector and
    // drops mobile records left empty.
    void Verify(const GroupList& activeFlights, const GroupList& battleGroups);

    // kNoSector: the sector of the group's position.
    void AddFlight(WOGroup* flight, int sector);
    void AddBattleGroup(WOGroup* group, int sector);
    void AddLegion(WOGroup* legion);
    void AddCluster(WOGroup* cluster);
    void RemoveGroup(WOGroup* group);

    // Range queries, ranges in whole units. Each family returns its own
    // result list, overwritten by the family's next query: copy what you
    // keep. A mask selects groups by their first member (and, for object
    // queries, members) whose category, subcategory and function bits lie
    // within it.
    const std::vector<WOGroup*>& GroupsInRange(const WOPosition& position, int32_t range, int32_t depth, bool useBoxes,
                                               const WOFlags* mask);
    const std::vector<WOGroup*>& AirborneFlightsInRange(const WOPosition& position, int32_t range, bool useBoxes,
                                                        bool exact);
    const std::vector<WOGroup*>& AllGroupsInRange(const WOPosition& position, int32_t range, bool useBoxes,
                                                  bool exact);
    const std::vector<WOGroup*>& FlightsInRange(const WOPosition& position, int32_t range, bool exact,
                                                const WOFlags* mask);
    const std::vector<WorldObject*>& ObjectsInRange(const WOPosition& position, int32_t range, bool exact,
                                                    const WOFlags* mask);
    // One count per object type.
    const std::vector<int16_t>& CountTypesInRange(const WOPosition& position, int32_t range, bool exact,
                                                  const WOFlags* mask);
    WorldObject* NearestObject(const WOPosition& position, int32_t range, const WOFlags* mask);
    // The object the segment passes nearest its start within the collision
    // radius (raw units) plus the object's own radius; never `ignore`.
    WorldObject* CheckCollisions(const WOPosition& start, const WOPosition& end, int32_t collisionRadius,
                                 const WOFlags* mask, const WorldObject* ignore);

    // The same for an object on its way (from its position to end, or from
    // start to its position), with its own radius; ObjectsTouching: the
    // objects within its radius plus the largest of the mask's category.
    // A weapon's fuse radius joins its radius once weapons exist.
    WorldObject* CollisionsFromObject(const WorldObject* object, const WOPosition& end, const WOFlags* mask);
    WorldObject* CollisionsToObject(const WorldObject* object, const WOPosition& start, const WOFlags* mask);
    const std::vector<WorldObject*>& ObjectsTouching(const WorldObject* object, const WOFlags* mask);

    // The sector of a position, or kNoSector beyond the map.
    int SectorOf(const WOPosition& position) const;
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int SectorCount() const { return sectorCount_; }
    // Whole units: the highest terrain (and structure) of a sector.
    int32_t Ceiling(int sector) const { return sector >= 0 && sector < sectorCount_ ? ceiling_[sector] : 0; }
    int32_t CategoryRadius(int category) const {
        return category >= 0 && category < kCategorySlots ? categoryRadii_[category] : 0;
    }
    // The largest radius of the categories' bits.
    int32_t LargestCategoryRadius(int categories) const;
    const Vectort<Fint>& GroupExtent(int category) const { return groupExtents_[category & 0x7F]; }
    // The sector a flight or battle group is filed in; -1 none.
    int RecordedSector(const WOGroup* group) const;
    int MobileRecordCount() const { return static_cast<int>(mobile_.size()); }
    int StaticRecordCount() const { return static_cast<int>(static_.size()); }

private:
    struct Box {
        int64_t min[3];
        int64_t max[3];
        bool Intersects(const Box& o) const {
            for (int a = 0; a < 3; ++a)
                if (max[a] < o.min[a] || o.max[a] < min[a]) return false;
            return true;
        }
    };
    struct StaticRecord {
        BlockList<WOGroup*, 5> clusters;
        BlockList<WOGroup*, 5> legions;
    };
    struct MobileRecord {
        uint16_t column = 0;
        uint16_t row = 0;
        BlockList<WOGroup*, 5> flights;
        BlockList<WOGroup*, 5> battleGroups;
    };
    // What a range query collects and how it filters.
    struct Query {
        WOPosition position;
        int32_t range = 0;
        int32_t bottom = 0;       // whole units: the ceiling test's floor
        bool ceilingTest = true;  // false: static groups are never visited
        int kinds = 0;            // category bits of the kinds collected
        const WOFlags* mask = nullptr;
        bool useBoxes = false;
        bool exact = false;
        bool airborneOnly = false;
        Box box{};
    };

    void SetGeometry(const TheatreDesc* theatre);
    // The query box around the position, widened and clipped; false (with
    // the warning of the named query) when it lies off the map.
    bool MakeBox(Box& box, const WOPosition& low, const WOPosition& high, int32_t margin, int wideningCategories,
                 const WOFlags* wideningMask, const char* queryName, const WOPosition& position, int32_t range);
    // The box's sectors, column by column and within a column row by row.
    template <class F>
    void ForEachSector(const Box& box, F f) const {
        const int firstColumn = static_cast<int>(box.min[0] >> kSectorShift);
        const int lastColumn = static_cast<int>(box.max[0] >> kSectorShift);
        const int firstRow = static_cast<int>(box.min[1] >> kSectorShift);
        const int lastRow = static_cast<int>(box.max[1] >> kSectorShift);
        for (int column = firstColumn; column <= lastColumn; ++column)
            for (int row = firstRow; row <= lastRow; ++row) f(column + row * columns_);
    }
    void Collect(Query& query, std::vector<WOGroup*>& out);
    // Boxes and collects a range query into out.
    const std::vector<WOGroup*>& Run(Query& query, int wideningCategories, const WOFlags* wideningMask,
                                     const char* queryName, std::vector<WOGroup*>& out);
    bool Accept(const Query& query, WOGroup* group, bool isStatic);
    Box StaticBox(WOGroup* group);
    static Box GroupBox(const WOGroup* group);
    void UpdateGroupExtent(const WOGroup* group);
    void AddMobile(WOGroup* group, int sector, bool flight);
    void AddStatic(WOGroup* group, bool cluster);
    int MobileRecordFor(int sector, bool create);
    void TestMembers(WOGroup* group);
    void DeleteMobileRecord(int record);
    std::vector<int32_t>& SideList(const WOGroup* group);
    const std::vector<int32_t>* SideListIfAny(const WOGroup* group) const;

    std::vector<int32_t> mobileIndex_;
    std::vector<int32_t> staticIndex_;
    std::vector<StaticRecord> static_;
    std::vector<MobileRecord> mobile_;
    std::vector<int32_t> flightSectors_[8];
    std::vector<int32_t> battleGroupSectors_[8];
    std::vector<int32_t> ceiling_;
    std::vector<uint16_t> clusterBoxIndex_;
    std::vector<uint16_t> legionBoxIndex_;
    std::vector<Box> clusterBoxes_;
    std::vector<Box> legionBoxes_;
    Vectort<Fint> groupExtents_[kCategorySlots] = {};
    int32_t categoryRadii_[kCategorySlots] = {};
    int32_t tallestPassive_ = 0;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t lastColumn_ = 0;
    int32_t lastRow_ = 0;
    int32_t sectorCount_ = 0;

    // The segment test of CheckCollisions.
    struct Segment {
        Vectort<float> start;
        Vectort<float> direction;  // unit, zero for a zero-length segment
        float length = 0;
        float radius = 0;  // whole units
        const WOFlags* mask = nullptr;
        const WorldObject* ignore = nullptr;
        int32_t best = 0;
        WorldObject* hit = nullptr;
    } segment_;

    std::vector<WOGroup*> groupResults_;
    std::vector<WOGroup*> flightResults_;
    std::vector<WorldObject*> objectResults_;
    std::vector<int16_t> typeCounts_;
};
