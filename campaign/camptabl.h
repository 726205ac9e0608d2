// The campaign tables (resource 60001 of camptabl.nob), read in place: the
// mission descriptions and their categories, the object ratings, the nine
// generation descriptions and the planner's scalar values. The loadouts in
// the same block are read by the loadout tables (campaign/loadout.h).
// tools/campaign/camptablwriter.h writes the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/addr32.h"

class GenerationRequest;
class LoadoutBlock;
class SideTable;
struct StandardLoadouts;
class TheatreDesc;
namespace sidetable {
struct Capability;
struct DefaultLoadout;
}

// The theatre descriptions by theatre id. A slot beyond the array grows it
// to id + 2 slots (the new ones empty); the count is at least id + 1.
class TheatreSlots {
public:
    void Put(int id, const TheatreDesc* description);
    // Null for an empty slot or an id outside the slots.
    const TheatreDesc* At(int id) const {
        return id >= 0 && id < int(slots_.size()) ? slots_[size_t(id)] : nullptr;
    }
    int Capacity() const { return int(slots_.size()); }
    int Count() const { return count_; }
    void Clear() { slots_.clear(), count_ = 0; }

private:
    std::vector<const TheatreDesc*> slots_;
    int count_ = 0;
};

// An object's six ratings (0-5); the rest of the record is not read.
struct RatingRecord {
    int16_t objectType;
    uint8_t ratings[6];
    uint8_t rest[8];
};
static_assert(sizeof(RatingRecord) == 16);

struct MissionDescription {
    static constexpr int kTextLength = 255;

    int32_t missionType;        // 0: its low byte is the AirMissionType
    int32_t category;           // 4: 0-5
    uint8_t targetKind[4];      // 8
    Addr32<uint32_t> targetKinds;  // 12
    int32_t targetKindCount;    // 16
    int32_t nameId;             // 20: 0 or less: none
    int32_t descriptionId;      // 24
    int32_t febaNear;           // 28
    int32_t febaFar;            // 32
    int32_t minimumSeparation;  // 36: ground targets closer to a chosen one are dropped
    int16_t minimumFlight;      // 40
    int16_t maximumFlight;      // 42
    uint8_t escorts;            // 44: ours: verification may add escorts
    uint8_t maximumTargets;     // 45
    uint8_t maximumPerZone;     // 46
    uint8_t targetFlags[7];     // 47-53; 52 keeps the type out of target generation
    uint8_t wave;               // 54
    uint8_t targetWaypoint;     // 55: the waypoint type of the mission's target
    uint8_t pad56[8];
    char name[kTextLength];         // 64: run time
    char description[kTextLength];  // 319: run time
    uint8_t pad574[2];
};
// The struct keyword: world/waypoint.h declares a function of the name.
static_assert(sizeof(struct MissionDescription) == 576);
static_assert(offsetof(struct MissionDescription, nameId) == 20 &&
              offsetof(struct MissionDescription, minimumFlight) == 40 &&
              offsetof(struct MissionDescription, targetWaypoint) == 55 &&
              offsetof(struct MissionDescription, name) == 64 && offsetof(struct MissionDescription, description) == 319);

// What a generation request of one game type starts from (CAMPAIGN_GENERATION
// 0-8). Our layout: the request's options, the side tables, and which
// missions regenerate after how long.
struct GenerationDescription {
    enum Flags : uint8_t {
        kFullMap = 1,
        kBoardPlanning = 2,
        kScheduling = 4,
        kBattleGroups = 8,
        kCustomLoadouts = 16,
        kIgnoreStartOptions = 32,
        // Player n flies for the description's side when n is even, for
        // the other side when it is odd.
        kAlternateSides = 64,
    };
    static constexpr int kMissions = 22;

    uint16_t randomSeed;        // 0: 0 keeps the campaign's seed
    uint8_t timeOfDay;          // 2: 0 random, else daylight level 1-4
    uint8_t playerStart;        // 3: 1-3
    uint8_t nonPlayerStart;     // 4
    uint8_t flags;              // 5
    uint8_t playerSide;         // 6: 1 or 2
    uint8_t maximumPlayers;     // 7
    uint8_t useSides;           // 8: bit n: side n
    uint8_t pad9[3];
    int32_t redSideTable;       // 12: 0 the theatre's
    int32_t blueSideTable;      // 16
    int32_t regenerationMs[kMissions];  // 20: by AirMissionType; below 0: never
    uint8_t pad108[24];

    // A request built from the description.
    std::unique_ptr<GenerationRequest> MakeRequest() const;
};
static_assert(sizeof(GenerationDescription) == 132);
static_assert(offsetof(GenerationDescription, regenerationMs) == 20);

// Pointer and count of a list in the block.
template <typename T>
struct TableList {
    Addr32<T> first;
    int32_t count;
};

struct CampaignTablesBlock {
    static constexpr int kMissions = 22;
    static constexpr int kCategories = 6;
    static constexpr int kGenerationTypes = 9;

    Addr32<void> blueSideTable;        // 0: run time
    Addr32<void> redSideTable;         // 4: run time
    uint16_t theatreCapacity;          // 8: run time
    uint16_t theatreCount;
    Addr32<void> theatreSlots;
    TableList<uint8_t> compositions;   // 16: 984 bytes each
    TableList<uint8_t> entries1;       // 24: 44 bytes each
    TableList<uint8_t> entries2;       // 32
    uint8_t defaultComposition[984];   // 40
    uint8_t defaultWeapon[44];         // 1024
    TableList<RatingRecord> baseRatings;  // 1068
    uint8_t baseIndex[8];              // 1076: run time (the index lives in CTMan)
    TableList<RatingRecord> defenceRatings;  // 1084
    uint8_t defenceIndex[8];           // 1092
    uint8_t unread1[11 * 24];          // 1100
    uint8_t unread2[10 * 20];          // 1364
    struct MissionDescription missions[kMissions];  // 1564
    uint8_t categories[kCategories][8];      // 14236: run time (the index lives in CTMan)
    GenerationDescription generations[kGenerationTypes];  // 14284
    float squadronShares[2];           // 15472
    uint16_t pad15480;
    int16_t costFactor;                // 15482
    uint8_t spread;                    // 15484: above 0
    uint8_t pad15485[3];
    float capabilityMultiplier;        // 15488: ours
    int32_t flightNameValue;           // 15492
    TableList<int32_t> flightNames;    // 15496
};
static_assert(offsetof(CampaignTablesBlock, compositions) == 16 && offsetof(CampaignTablesBlock, defaultWeapon) == 1024);
static_assert(offsetof(CampaignTablesBlock, baseRatings) == 1068 && offsetof(CampaignTablesBlock, defenceRatings) == 1084);
static_assert(offsetof(CampaignTablesBlock, missions) == 1564 && offsetof(CampaignTablesBlock, categories) == 14236);
static_assert(offsetof(CampaignTablesBlock, generations) == 14284 &&
              offsetof(CampaignTablesBlock, squadronShares) == 15472);
static_assert(offsetof(CampaignTablesBlock, costFactor) == 15482 && offsetof(CampaignTablesBlock, spread) == 15484);
static_assert(offsetof(CampaignTablesBlock, capabilityMultiplier) == 15488 &&
              offsetof(CampaignTablesBlock, flightNames) == 15496);
static_assert(sizeof(CampaignTablesBlock) == 15504);

// The campaign tables over a loaded, relocated block. A block that fails its
// checks (too small, a list outside it) is refused with an ERROR: the tables
// are then empty and every lookup answers none.
class CTMan {
public:
    static constexpr int kRatings = 6;

    // objectTypes: how many object types the property database holds; the
    // rating indexes have a slot each.
    CTMan(void* block, size_t size, int objectTypes);
    ~CTMan();
    CTMan(const CTMan&) = delete;
    CTMan& operator=(const CTMan&) = delete;

    bool IsValid() const { return block_ != nullptr; }

    // The defence factor: VEX_DEFENSE_FACTOR, 2 when it is not set; its low
    // byte multiplies every defence rating. Read as the tables are built,
    // once a run.
    static uint8_t DefenceFactor();

    // Rating n (0-5) of an object type; 0 for a type without a record or an
    // n out of range.
    int BaseObjectRating(int objectType, int n) const { return Rating(baseIndex_, objectType, n); }
    int ObjectRating(int objectType, int n) const { return Rating(defenceIndex_, objectType, n); }

    // Null for a type outside 0-21.
    const struct MissionDescription* Mission(int missionType) const;
    int NumMissionsInCategory(int category) const;
    // -1 for an index outside the category.
    int MissionInCategory(int category, int index) const;
    // Null for a type outside 0-8.
    const GenerationDescription* Generation(int type) const;

    float SquadronShare(int n) const { return block_ && (n == 0 || n == 1) ? block_->squadronShares[n] : 0.0f; }
    int CostFactor() const { return block_ ? block_->costFactor : 0; }
    int Spread() const { return block_ ? block_->spread : 1; }
    float CapabilityMultiplier() const { return block_ ? block_->capabilityMultiplier : 1.0f; }
    int FlightNameValue() const { return block_ ? block_->flightNameValue : 0; }
    int NumFlightNames() const { return block_ ? block_->flightNames.count : 0; }
    // 0 for an index outside the list.
    int32_t FlightName(int index) const;

    // The descriptions of the settings' theatre list: every theatre not
    // marked unavailable names the archive and resource of its description,
    // which goes to the slot of its theatre id with its texts from the
    // theatre's language string table. A description that is missing or
    // fails its checks leaves its slot empty (ERROR).
    struct DescriptionSource {
        bool (*mount)(const char* archive) = nullptr;  // found through the settings
        void* (*load)(int id, size_t* size) = nullptr;  // null: not there
        void (*release)(void* block) = nullptr;
    };
    void LoadTheatreDescriptions(const DescriptionSource& source);
    void FreeTheatreDescriptions();
    // Null for an empty slot or an id outside the slots.
    const TheatreDesc* TheatreDescription(int id) const { return descriptions_.At(id); }
    int NumTheatres() const { return descriptions_.Count(); }

    // The current theatre's side tables, built over blocks the caller
    // loaded (null: none), Red as side 1 then Blue as side 2; release gives
    // a block back when its table goes.
    struct SideBlock {
        void* block = nullptr;
        size_t size = 0;
    };
    void LoadSideTables(SideBlock red, SideBlock blue, int objectTypes, void (*release)(void*));
    void FreeSideTables();
    // Side 1 the Red table, 2 the Blue one; null for none or another side.
    SideTable* SideTableOf(int side) const;
    // A type's loadout among the campaign tables' own records (the first
    // layers of a side's default-loadout index; a later record wins): what
    // serves while no side table is loaded.
    sidetable::DefaultLoadout LoadoutOf(int objectType) const;
    // A type's standard loadouts for a side: its side table's, or the
    // campaign tables' own while no side table is loaded.
    StandardLoadouts StandardLoadoutsOf(int objectType, int side) const;
    // The capability record of a type in the Red table for side 1, in the
    // Blue table otherwise; null without one.
    const sidetable::Capability* SideTableCapability(int objectType, int side) const;

private:
    bool Check(size_t size);
    static int Rating(const std::vector<const RatingRecord*>& index, int objectType, int n);
    void Index(const TableList<RatingRecord>& list, std::vector<const RatingRecord*>& index, int objectTypes);
    void FindLoadouts(size_t size);

    // The loadout records the side tables' default loadouts start from
    // (a list outside the block: none).
    struct Loadouts {
        std::span<const uint8_t> compositions;
        std::span<const uint8_t> entries[2];
    };

    CampaignTablesBlock* block_ = nullptr;
    Loadouts loadouts_;
    std::unique_ptr<LoadoutBlock> built_;  // the loadout records built in place
    std::vector<const RatingRecord*> baseIndex_;
    std::vector<const RatingRecord*> defenceIndex_;
    std::vector<uint8_t> categories_[CampaignTablesBlock::kCategories];
    std::unique_ptr<SideTable> sides_[2];  // Red, Blue
    TheatreSlots descriptions_;
    std::vector<void*> descriptionBlocks_;
    void (*releaseDescription_)(void*) = nullptr;
    // The language string tables the descriptions hold (a description's
    // library word is its index + 1).
    std::vector<std::map<uint32_t, std::string>> languages_;
    void* sideBlocks_[2] = {};
    void (*releaseSide_)(void*) = nullptr;
};
