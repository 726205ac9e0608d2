// A side table: one side's fixed order of battle in a theatre and game type
// (its standard ground forces, naval battle groups, stock of every object
// type, what each type is worth for each mission, substitutes, ratings and
// planning values), read in place from a relocated resource block. The side
// managers and the loadouts read it; it registers in the campaign cache
// under its side number. tools/campaign/sidetablwriter.h writes the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "campaign/camptabl.h"
#include "outside/tessel/tessel.h"
#include "platform/addr32.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"

class Availability;
class LoadoutBlock;
class RandSeed;
class SideTypes;
class Theatre;
class WOFlags;

namespace sidetable {

constexpr int kForceTables = 6;
constexpr int kRatings = 15;
constexpr int kMissionTypes = 22;
constexpr int kMaxLegionSize = 24;
constexpr uint16_t kNoObject = 0xFFFF;

// A force table's entry: the chance of picking a standard force.
struct ForceChance {
    uint16_t forceId;
    uint8_t chance;  // percent
    uint8_t reserved;
};
static_assert(sizeof(ForceChance) == 4);

// One legion composition of a force entry (16 bytes). Its members are
// the theatre's composition entries (type, count, one spare byte).
struct LegionRecord {
    Addr32<const LegionComposition::Entry> members;  // 0
    int32_t memberCount;                              // 4
    uint8_t index[3];   // 8: in its entry, the entry's in its force, the force's id
    uint8_t size;       // 11: run time, the sum of the member counts
    Addr32<const char> name;  // 12: run time, its entry's name
};
static_assert(sizeof(LegionRecord) == 16 && sizeof(LegionComposition::Entry) == 4);

struct ForceEntry {
    static constexpr int kNameLength = 255;
    Addr32<LegionRecord> legions;  // 0
    int32_t legionCount;           // 4
    int32_t nameId;                // 8
    uint8_t chance;                // 12: percent
    uint8_t index;                 // 13: run time, in its standard force
    char name[kNameLength];        // 14: run time
    uint8_t pad269[3];
};
static_assert(sizeof(ForceEntry) == 272 && offsetof(ForceEntry, name) == 14);

struct StandardForce {
    static constexpr int kNameLength = 255;
    uint8_t unitCount;             // 0: run time
    uint8_t id;                    // 1
    uint8_t pad2[2];
    int32_t nameId;                // 4
    Addr32<ForceEntry> entries;    // 8
    int32_t entryCount;            // 12
    char name[kNameLength];        // 16: run time
    uint8_t pad271;
};
static_assert(sizeof(StandardForce) == 272 && offsetof(StandardForce, name) == 16);

// What a type is worth: a general value, then one per AirMissionType.
struct Capability {
    uint16_t type;
    uint8_t general;                  // 2
    uint8_t missions[kMissionTypes];  // 3-24
    uint8_t pad25;
};
static_assert(sizeof(Capability) == 26);

struct Substitution {
    uint16_t type;
    uint8_t pad2[2];
    Addr32<const uint16_t> substitutes;  // 4
    int32_t count;                       // 8
};
static_assert(sizeof(Substitution) == 12);

struct TypeValue {
    uint16_t type;
    uint8_t pad2[2];
    int32_t value;  // 4
};
static_assert(sizeof(TypeValue) == 8);

// A ship type's replenishment period, as the battle groups read it.
static_assert(sizeof(ReplenishmentRecord) == 8);

// The side's planning values at 168-535 (our layout; the side managers read
// them): the mission-category shares, the combat-air-patrol share, the
// thresholds and their adjustments, the objective threshold and victory
// ratio, the initial campaign score, repair points, mission weights and the
// ships' replenishment records.
struct PlanningValues {
    float categoryShareLow[6];      // 168
    float categoryShareHigh[6];     // 192
    float capShare;                 // 216
    int32_t nodesLostThreshold;     // 220
    float nodesLostPenalty;         // 224
    float nodeShareThreshold;       // 228
    float nodeSharePenalty;         // 232
    float lowStrengthThreshold;     // 236
    float lowStrengthAdjustment;    // 240
    float highStrengthThreshold;    // 244
    float highStrengthAdjustment;   // 248
    float objectiveThreshold;       // 252
    float victoryRatio;             // 256
    int32_t initialScore;           // 260
    int32_t repairPointsPerTurn;    // 264
    int32_t repairPointsPerBase;    // 268
    float missionWeights[kMissionTypes];  // 272
    Addr32<const ReplenishmentRecord> replenishments;  // 360
    int32_t replenishmentCount;     // 364
    uint8_t reserved[168];          // 368-535
};
static_assert(sizeof(PlanningValues) == 368);

template <typename T>
struct List {
    Addr32<T> first;
    int32_t count;
};

struct Block {
    int32_t side;                          // 0: run time, 1 Red, 2 Blue
    List<ForceChance> forceTables[kForceTables];  // 4
    List<StandardForce> standardForces;    // 52
    uint8_t forceIndex[8];                 // 60: run time (the index lives in SideTable)
    List<StdBattleGroup> battleGroups;     // 68
    uint8_t battleGroupIndex[8];           // 76
    List<Capability> capabilities;         // 84
    uint8_t capabilityIndex[8];            // 92
    List<Substitution> substitutions;      // 100
    float ratings[kRatings];               // 108
    PlanningValues planning;               // 168
    uint16_t playerAircraftType;           // 536
    uint16_t playerSquadronAircraftType;   // 538
    List<ObjectAvailability> availability; // 540
    uint8_t availabilityIndex[8];          // 548
    List<TypeValue> typeValues;            // 556
    uint8_t typeValueIndex[8];             // 564
    List<uint8_t> compositions;            // 572: 984 bytes each
    List<uint8_t> entries1;                // 580: 44 bytes each
    List<uint8_t> entries2;                // 588
    uint8_t loadoutIndex[8];               // 596
};
static_assert(offsetof(Block, forceTables) == 4 && offsetof(Block, standardForces) == 52);
static_assert(offsetof(Block, battleGroups) == 68 && offsetof(Block, capabilities) == 84);
static_assert(offsetof(Block, substitutions) == 100 && offsetof(Block, ratings) == 108);
static_assert(offsetof(Block, planning) == 168 && offsetof(Block, playerAircraftType) == 536);
static_assert(offsetof(Block, playerSquadronAircraftType) == 538 && offsetof(Block, availability) == 540);
static_assert(offsetof(Block, typeValues) == 556 && offsetof(Block, compositions) == 572);
static_assert(offsetof(Block, entries1) == 580 && offsetof(Block, entries2) == 588);
static_assert(offsetof(Block, loadoutIndex) == 596 && sizeof(Block) == 604);

// A type's default loadout: a loadout composition (kCompositionBytes, its
// object type the 16-bit word at 4) or a loadout entry (kEntryBytes, its
// object type at 0), of the side table or of the campaign tables.
inline constexpr size_t kCompositionBytes = 984, kEntryBytes = 44;
struct DefaultLoadout {
    enum Kind : uint8_t { kNone = 0, kComposition = 1, kEntry = 2 };
    const uint8_t* record = nullptr;
    Kind kind = kNone;
};
// The campaign tables' loadout records a side's defaults start from.
struct LoadoutSources {
    std::span<const uint8_t> compositions;  // whole records
    std::span<const uint8_t> entries[2];
    const uint8_t* defaultComposition = nullptr;  // for aircraft without their own
    const uint8_t* defaultWeapon = nullptr;       // for weapons and ground units without theirs
};

}  // namespace sidetable

// The side table over a loaded, relocated block. A block that fails its
// checks (too small, a list or a pointer outside it) is refused with an
// ERROR: the table is then empty, answers none everywhere and registers
// nothing.
class SideTable {
public:
    // objectTypes: the property database's object types (the indexes'
    // slots). side: 1 Red, 2 Blue. The names come from the campaign's texts
    // (CampaignData::Text: "???" for a text the theatre lacks).
    SideTable(void* block, size_t size, int side, int objectTypes);
    ~SideTable();
    SideTable(const SideTable&) = delete;
    SideTable& operator=(const SideTable&) = delete;

    bool IsValid() const { return block_ != nullptr; }
    int Side() const { return side_; }

    // The availability index from the table's own records, or from a
    // request's squadron details (configured missions).
    void RebuildAvailability();
    void SetAvailability(const BlockList<ObjectAvailability*, 10>& list);
    // Every battle group cleared, the own records' stock back to its start.
    void Reset();
    ObjectAvailability* Availability(int objectType) const { return At(availabilityIndex_, objectType); }
    const std::vector<ObjectAvailability*>& AvailabilityIndex() const { return availabilityIndex_; }
    // The table's own availability records in their order (empty for a
    // refused table).
    std::span<const ObjectAvailability> OwnAvailability() const;

    void ReplenishBattleGroups(int turn);
    void AddBattleGroupsToTheatre(int side, Theatre& theatre);
    int NumBattleGroups() const { return static_cast<int>(battleGroups_.size()); }
    StdBattleGroup* BattleGroupAt(int i) const;

    // Null for a type without a record.
    const sidetable::Capability* Capability(int objectType) const { return At(capabilityIndex_, objectType); }
    // 0 for a type without a value.
    int32_t TypeValue(int objectType) const;
    // One past the highest type with a value.
    int TypeValueSlots() const { return static_cast<int>(typeValueIndex_.size()); }
    const sidetable::StandardForce* StandardForce(int id) const;
    // The legion composition with the three index bytes of a saved group.
    const LegionComposition* Composition(const uint8_t index[3]) const;
    int PlayerAircraftType() const { return block_ ? block_->playerAircraftType : 0; }
    int PlayerSquadronAircraftType() const { return block_ ? block_->playerSquadronAircraftType : 0; }
    const sidetable::PlanningValues* Planning() const { return block_ ? &block_->planning : nullptr; }
    float RatingAt(int n) const { return block_ && n >= 0 && n < sidetable::kRatings ? block_->ratings[n] : 0.0f; }

    // The rating of an object kind by its category, sub-category and
    // function; 0 for a kind the table rates not.
    float RatingFor(const WOFlags& flags) const;
    // 100 x r0 x (1 + log2 k), k from 2 to 7 by one draw.
    float RandomAirRating(RandSeed& seed) const;

    // n objects of the type, or of its first substitute with enough free;
    // the type taken, kNoObject for none.
    uint16_t TakeObject(int objectType, int n);
    const sidetable::Substitution* FindSubstitutes(int objectType) const;
    void Recover(int objectType, int n);

    // The standard force a force table picks (0, with an ERROR, when its
    // chances run out).
    int PickStandardForce(int forceTable, RandSeed& seed) const;
    // The placed groups of one standard force, one entry at most from each
    // block of entries whose chances add up to 100; the list is shared and
    // refilled by the next call (the caller takes the groups).
    const std::vector<PlacedGroup*>& CreateForceGroups(const sidetable::StandardForce& force,
                                                       ::Availability* availability, RandSeed& seed,
                                                       float strength);
    const std::vector<PlacedGroup*>& CreateLegions(const sidetable::ForceEntry& entry, ::Availability* availability);
    const sidetable::ForceEntry* PickForceEntry(const sidetable::StandardForce& force, int block, RandSeed& seed) const;

    // The default-loadout index, a later key over an earlier one: the
    // campaign tables' compositions, their two entry lists, the table's
    // compositions, its first entry list. A type left without one takes, as
    // an aircraft, the player squadron type's when it is the player's own
    // aircraft type, else the campaign tables' default composition; as a
    // weapon or a ground unit (category 2 or 32) their default weapon entry.
    void IndexDefaultLoadouts(const sidetable::LoadoutSources& tables, const SideTypes& types);
    // None for a type without one (or before the index is built).
    sidetable::DefaultLoadout DefaultLoadoutOf(int objectType) const {
        return objectType >= 0 && objectType < int(loadoutIndex_.size()) ? loadoutIndex_[size_t(objectType)]
                                                                          : sidetable::DefaultLoadout{};
    }

    void AfterTakeoff() {}
    [[noreturn]] void ChangeTheatreCleanup();

private:
    bool Check(size_t size);
    void Build(int objectTypes);
    void BuildLoadouts(size_t size);
    void DestroyLoadouts();
    template <typename T>
    static T* At(const std::vector<T*>& index, int objectType) {
        return objectType >= 0 && objectType < int(index.size()) ? index[size_t(objectType)] : nullptr;
    }

    sidetable::Block* block_ = nullptr;
    int side_ = 0;
    int objectTypes_ = 0;
    std::vector<sidetable::StandardForce*> forceIndex_;  // by id
    std::vector<StdBattleGroup*> battleGroups_;         // by the byte at 8
    std::vector<const sidetable::Capability*> capabilityIndex_;
    std::vector<ObjectAvailability*> availabilityIndex_;
    std::vector<const sidetable::TypeValue*> typeValueIndex_;
    std::vector<LegionComposition> compositions_;  // one per legion record, in block order
    std::vector<PlacedGroup*> groups_;
    std::vector<PlacedGroup*> legions_;
    std::vector<sidetable::DefaultLoadout> loadoutIndex_;
    std::unique_ptr<LoadoutBlock> loadouts_;  // the loadout records built in place
    std::vector<std::pair<const uint8_t*, const uint8_t*>> lists_;  // every list, while building
};
