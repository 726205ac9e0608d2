// Standard battle groups: a side's naval groups, each one fixed-size record
// in its side table's data, built in place there. The record holds no
// behaviour table; the group operations are plain functions (the Theatre's
// GroupRef dispatches to them by group type 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/addr32.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class CampaignGroup;
class Fieldbook;
class GroupRatings;
class PersistentCampaignObject;
class TagScope;

// One entry of a battle group's composition in the side table's data.
struct BattleComposition {
    uint16_t type;
    uint8_t count;
    uint8_t unused;
};
static_assert(sizeof(BattleComposition) == 4);

// The side table's replenishment record of a ship type.
struct ReplenishmentRecord {
    uint16_t type;
    int period;  // cycles between replenishments
};

struct ReplenishmentTable {
    const ReplenishmentRecord* records = nullptr;
    int count = 0;
    const ReplenishmentRecord* Find(int type) const;
};

// The ships of a group: a list whose items live in the low arena.
struct BattleShipList {
    uint16_t capacity;
    uint16_t count;
    Addr32<Addr32<PersistentCampaignObject>> items;
};
static_assert(sizeof(BattleShipList) == 8);

struct StdBattleGroup {
    static constexpr int kRecordSize = 360;
    static constexpr int kNameSize = 255;
    static constexpr int kSides = 8;
    static constexpr int kFirstSeaZone = 500;

    uint32_t own;                                // 0
    WOID id;                                     // 4
    uint8_t sideData8[4];                        // 8
    uint32_t nameId;                             // 12
    uint8_t defaultZoneLevel;                    // 16
    uint8_t sideData17[3];                       // 17
    uint8_t replenishmentCount;                  // 20
    uint8_t sideData21[11];                      // 21
    Addr32<const BattleComposition> composition; // 32
    uint32_t numEntries;                         // 36
    int32_t totalHitPoints;                      // 40
    int16_t seaZone;                             // 44: -1 none
    uint8_t zoneLevel;                           // 46
    uint8_t functionalRadius;                    // 47
    uint8_t radiusBuffer;                        // 48
    uint8_t unused49[3];                         // 49
    int32_t position[3];                         // 52: 24.8 fixed point
    BattleShipList ships;                        // 64
    int32_t seenBy[kSides];                      // 72
    uint8_t owner;                               // 104
    char name[kNameSize];                        // 105

    // Builds the group over side-table data whose bytes 8-39 are set.
    static StdBattleGroup* Construct(void* record);
    // Deletes the ships; the record's storage stays the side table's.
    void Destroy();

    WOID Id() const { return id; }
    void SetId(WOID value) { id = value; }
    int MemberType(int member) const;
    int NumMembers() const { return ships.count; }
    const char* Name() const { return name; }
    int MemberDamage(int member) const;
    bool IsMemberAlive(int member) const;
    int LiveValue() const;
    int TotalHitPoints() const { return totalHitPoints; }
    float Value(const GroupRatings& attacker) const;
    const PersistentCampaignObject* Ship(int i) const;
    WOPosition Position() const { return WOPosition::FromRaw(position[0], position[1], position[2]); }

    // A zone's id, position and values; SetNoSeaZone leaves every zone.
    void SetSeaZone(int zoneId, const WOPosition& at, int level, int radius, int buffer);
    void SetNoSeaZone();
    void CreateShips();
    void SetShipDamage(int i, int damage);
    bool CanOperateAircraft() const;
    // The carrier's type, -1 for none.
    int FindCarrier() const;
    bool HasCarrier() const { return FindCarrier() >= 0; }
    int CarrierAirfieldIndex() const;
    void Replenish(int cycle, const ReplenishmentTable& table);
    void Clear();

    void Save(Fieldbook& file) const;
    // Reads a "Standard Battle Group" record at the file's position.
    bool Load(Fieldbook& file);
    static TagScope& Scope();

    // Takes the object; false (deleted) when the list is full.
    bool AddShip(PersistentCampaignObject* ship);
};
static_assert(sizeof(StdBattleGroup) == StdBattleGroup::kRecordSize);
static_assert(offsetof(StdBattleGroup, id) == 4 && offsetof(StdBattleGroup, nameId) == 12);
static_assert(offsetof(StdBattleGroup, defaultZoneLevel) == 16 && offsetof(StdBattleGroup, replenishmentCount) == 20);
static_assert(offsetof(StdBattleGroup, composition) == 32 && offsetof(StdBattleGroup, numEntries) == 36);
static_assert(offsetof(StdBattleGroup, totalHitPoints) == 40 && offsetof(StdBattleGroup, seaZone) == 44);
static_assert(offsetof(StdBattleGroup, zoneLevel) == 46 && offsetof(StdBattleGroup, radiusBuffer) == 48);
static_assert(offsetof(StdBattleGroup, position) == 52 && offsetof(StdBattleGroup, ships) == 64);
static_assert(offsetof(StdBattleGroup, seenBy) == 72 && offsetof(StdBattleGroup, owner) == 104);
static_assert(offsetof(StdBattleGroup, name) == 105);
