// Loadouts: what one aircraft (or ground unit, or ship) carries, as the
// weapon loads of the world objects read it. Weapon entries come first, then
// rack entries (the racks that hold several weapons on one hardpoint).
//
// The standard loadouts live in the campaign tables' and side tables' loaded
// blocks and are built in place there: each record keeps its layout (the
// structs below, offsets checked), its first word, once a table of virtual
// operations, holds the class type the operations dispatch on. Custom
// loadouts are the program's own objects of the same classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/addr32.h"

class Fieldbook;
class LoadoutBlock;
class Tag;
class TagScope;

// One object carried: the hardpoint number (a station of the type's
// hardpoint table) and its position on it (0 on the hardpoint itself, any
// other a further object on a rack).
struct LoadoutPair {
    uint8_t hardpoint;
    uint8_t position;
};
static_assert(sizeof(LoadoutPair) == 2);

// What loadouts ask of object types. The base answers neutrally (no kind,
// range, damage or rack load); the program's answers come from the
// property database (PropertyDatabase), tests give their own.
class LoadoutTypes {
public:
    static constexpr uint8_t kWeapon = 0x04, kStore = 0x40;

    virtual ~LoadoutTypes() = default;
    virtual int Category(int type) const { return (void)type, 0; }
    virtual int SubCategory(int type) const { return (void)type, 0; }
    // Whole metres.
    virtual int Range(int type) const { return (void)type, 0; }
    // The damage value and its two scale bytes.
    virtual int DamageValue(int type) const { return (void)type, 0; }
    virtual int DamageScale(int type, int which) const { return (void)type, (void)which, 0; }
    // A rack's load: the type it carries and how many.
    virtual int CarriedType(int type) const { return (void)type, 0xFFFF; }
    virtual int CarriedCount(int type) const { return (void)type, 0; }
    // The fuel a store carries (a tank's), in pounds.
    virtual int FuelValue(int type) const { return (void)type, 0; }

    // Category bits only 0x04 (0 counts).
    bool IsWeapon(int type) const { return (Category(type) & ~kWeapon) == 0; }
    bool IsStore(int type) const { return (Category(type) & ~kStore) == 0; }
    bool IsRack(int type) const { return IsStore(type) && (SubCategory(type) & ~0x04) == 0; }

    static const LoadoutTypes& Database();
    static void SetDatabase(const LoadoutTypes* types);  // null: the neutral answers
    // The answers of the loaded property database (none while it is not loaded).
    static const LoadoutTypes& PropertyDatabase();
};

// Where a custom loadout takes its weapons from and gives them back (a
// side table's stock).
class LoadoutStock {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    virtual ~LoadoutStock() = default;
    // n of the type or of a substitute: the type taken, kNone for none.
    virtual uint16_t TakeObject(int type, int n) = 0;
    virtual void Recover(int type, int n) = 0;
};

// A stock over a side table (any table with TakeObject and Availability).
// Taking lowers the record's total; the table's own Recover lowers its used
// count (an aircraft back from a squadron), so weapons a loadout gives back
// return to the total they were taken from, and the stock is as it was.
template <class Table>
class TableStock : public LoadoutStock {
public:
    explicit TableStock(Table& table) : table_(table) {}
    uint16_t TakeObject(int type, int n) override { return table_.TakeObject(type, n); }
    void Recover(int type, int n) override {
        auto* record = table_.Availability(type);
        if (!record || n <= 0) return;
        const int total = record->total + n;
        record->total = static_cast<uint16_t>(total > 0xFFFF ? 0xFFFF : total);
    }

private:
    Table& table_;
};

// The class types, the first word of every built record.
inline constexpr uint32_t kLoadoutResourceClass = 0, kLoadoutCustomClass = 1;

// A number of objects of one type on a set of hardpoints. Over a resource
// the 16-byte record itself (class type 0); CustomLoadoutEntry (class type
// 1) keeps its pairs in a list of its own.
class LoadoutEntry {
public:
    LoadoutEntry(const LoadoutEntry&) = delete;
    LoadoutEntry& operator=(const LoadoutEntry&) = delete;

    uint16_t Count() const { return count_; }
    const uint16_t* WeaponType() const { return &type_; }
    // Pair j, j taken modulo the number of pairs; null without pairs.
    const LoadoutPair* Hardpoint(int j) const;
    // The number of pairs, as a byte.
    int NumHardpoints() const { return PairCount() & 0xFF; }
    int ClassType() const { return static_cast<int>(classType_); }
    bool IsCustom() const { return classType_ == kLoadoutCustomClass; }

    TagScope& GetScope() const;
    void Save(Fieldbook& file) const;
    void Load(Fieldbook& file, Tag& tag);
    bool LoadWithinScope(Fieldbook& file);
    void SaveWithinScope(Fieldbook& file) const;
    // The class type as a byte, then the record.
    void SaveByType(Fieldbook& file) const;

    // 1: a new CustomLoadoutEntry; any other code is fatal.
    static LoadoutEntry* Create(int classType);
    // A class type and its record from a file: a custom entry, or null with
    // an ERROR for another code (the record is skipped). The caller owns it.
    static LoadoutEntry* LoadByType(Fieldbook& file);
    // Deletes a custom entry; a resource entry lives in its block.
    static void Destroy(LoadoutEntry* entry);

    // Builds the resource record at `record` in place, its pairs checked
    // against its block. False, with nothing changed but the pairs emptied,
    // when they leave it.
    static bool BuildInPlace(void* record, const LoadoutBlock& block);

protected:
    explicit LoadoutEntry(uint32_t classType) : classType_(classType), count_(0), type_(0), pairCount_(0) {}
    ~LoadoutEntry() = default;
    int PairCount() const;

    // The record's layout (16 bytes).
    uint32_t classType_;                // 0
    uint16_t count_;                    // 4
    uint16_t type_;                     // 6
    Addr32<const LoadoutPair> pairs_;   // 8: into the block (resource entries)
    int32_t pairCount_;                 // 12
    friend class Loadout;
    friend class CustomLoadoutComposition;
};
static_assert(sizeof(LoadoutEntry) == 16);

class CustomLoadoutEntry : public LoadoutEntry {
public:
    CustomLoadoutEntry() : LoadoutEntry(kLoadoutCustomClass) {}
    CustomLoadoutEntry(uint16_t type, uint16_t count) : LoadoutEntry(kLoadoutCustomClass) {
        type_ = type;
        count_ = count;
    }
    ~CustomLoadoutEntry() = default;

    void SetCount(int count) { count_ = static_cast<uint16_t>(count); }
    void SetType(uint16_t type) { type_ = type; }
    void AddPair(int hardpoint, int position) {
        pairs_list_.push_back({static_cast<uint8_t>(hardpoint), static_cast<uint8_t>(position)});
    }
    bool NamesHardpoint(int hardpoint) const;
    const std::vector<LoadoutPair>& Pairs() const { return pairs_list_; }

private:
    std::vector<LoadoutPair> pairs_list_;
};

class CustomLoadoutComposition;

// A loadout composition. Over a resource the 40-byte record itself
// (LoadoutComposition, class type 0); CustomLoadoutComposition (class type
// 1) owns its entries. Entry indexes outside the entries give null, 0.
class Loadout {
public:
    static constexpr uint16_t kNewFuel = 16000;
    static constexpr uint16_t kOnRack = 0xFFFF;  // a hardpoint whose weapon sits on a rack
    static constexpr int kMaxDamageShift = 30;

    Loadout(const Loadout&) = delete;
    Loadout& operator=(const Loadout&) = delete;

    int NumWeaponTypes() const { return weaponTypes_; }
    const uint16_t* WeaponType(int i) const;
    // Rack entry i: entry i + NumWeaponTypes.
    const uint16_t* RackType(int i) const { return WeaponType(i + weaponTypes_); }
    int Count(int i) const;
    int NumRackEntries() const { return NumEntries() - weaponTypes_; }
    bool IsCustom() const { return classType_ == kLoadoutCustomClass; }
    const LoadoutPair* Hardpoint(int i, int j) const;
    int NumHardpoints(int i) const;
    void SetFuel(int fuel) { fuel_ = static_cast<uint16_t>(fuel); }
    int Fuel() const { return fuel_; }
    const LoadoutEntry* Entry(int i) const;
    int NumEntries() const;
    // The byte the cockpit reads through the weapon load (the record's
    // byte 5).
    uint8_t LoadoutByte() const { return loadoutByte_; }
    int ClassType() const { return static_cast<int>(classType_); }

    // Only while the capacity is 0: count x (damage << the larger scale)
    // over the weapon entries. Shifts past 30 are held at 30 and the sum
    // stops at the largest int, with a WARNING.
    void TotalDamageCapacity(const LoadoutTypes& types = LoadoutTypes::Database());
    int32_t DamageCapacity() const { return damage_; }
    void SetDamageCapacity(int32_t capacity) { damage_ = capacity; }
    // Per hardpoint number: the weapon type at position 0, kOnRack for a
    // weapon further out, the rack type where a rack sits at position 0.
    void BuildHardpointTable();
    std::vector<uint16_t> HardpointTable() const;
    int HardpointTableSize() const { return hardpointCount_; }
    // The longest ranges of the missiles (subcategory 2) and the weapons
    // of subcategory 4, and the longer of the two.
    void WeaponRanges(const LoadoutTypes& types = LoadoutTypes::Database());
    int32_t LongestRange() const { return ranges_[0]; }
    int32_t MissileRange() const { return ranges_[1]; }
    int32_t OtherRange() const { return ranges_[2]; }

    TagScope& GetScope() const;
    void Save(Fieldbook& file) const;
    void Load(Fieldbook& file, Tag& tag);
    bool LoadWithinScope(Fieldbook& file);
    void SaveWithinScope(Fieldbook& file) const;
    void SaveByType(Fieldbook& file) const;

    // 1: a new custom composition (fuel 16000, no entries); any other code
    // is fatal.
    static CustomLoadoutComposition* Create(int classType);
    // A class type and its record from a file: a custom composition, or
    // null with an ERROR for another code. The caller owns it.
    static CustomLoadoutComposition* LoadByType(Fieldbook& file);
    // Deletes a custom composition; a resource one lives in its block.
    static void Destroy(Loadout* loadout);

    // Builds the resource record at `record` in place (derived values
    // cleared and computed, a weapon count above the entries cut with an
    // ERROR). Its entries and their pairs are checked against the block;
    // when they leave it the composition is emptied, with an ERROR, and
    // the answer is false.
    static bool BuildInPlace(void* record, const LoadoutBlock& block, const LoadoutTypes& types);
    // Gives back what building in place made (the hardpoint table).
    static void DestroyInPlace(void* record);

protected:
    explicit Loadout(uint32_t classType);
    ~Loadout();
    void ClearDerived();
    uint16_t& HardpointSlot(int h);

    // The record's layout (40 bytes).
    uint32_t classType_;               // 0
    uint8_t weaponTypes_;              // 4
    uint8_t loadoutByte_;              // 5
    uint16_t fuel_;                    // 6
    int32_t damage_;                   // 8
    int32_t ranges_[3];                // 12
    uint16_t hardpointCapacity_;       // 24
    uint16_t hardpointCount_;          // 26
    Addr32<uint16_t> hardpoints_;      // 28: a block of the low arena
    Addr32<LoadoutEntry> entries_;     // 32: into the block (resource compositions)
    int32_t entryCount_;               // 36
};
static_assert(sizeof(Loadout) == 40);

// An aircraft's own loadout: made from a standard one, its weapons taken
// from the side's stock; whoever holds it deletes it.
class CustomLoadoutComposition : public Loadout {
public:
    // Fuel 16000, no entries.
    explicit CustomLoadoutComposition(const LoadoutTypes& types = LoadoutTypes::Database());
    ~CustomLoadoutComposition();

    void SetNumWeaponTypes(int n) {
        weaponTypes_ = static_cast<uint8_t>(n < 0 ? 0 : n > NumEntries() ? NumEntries() : n);
    }
    CustomLoadoutEntry* MutableEntry(int i) { return i >= 0 && i < int(list_.size()) ? list_[size_t(i)].get() : nullptr; }
    const CustomLoadoutEntry* CustomEntry(int i) const {
        return i >= 0 && i < int(list_.size()) ? list_[size_t(i)].get() : nullptr;
    }
    int CustomCount() const { return static_cast<int>(list_.size()); }
    // The entry at the end (the composition owns it).
    CustomLoadoutEntry& AppendEntry(uint16_t type, int count);
    void AppendEntry(std::unique_ptr<CustomLoadoutEntry> entry);
    // Deletes the entries without giving anything back.
    void DeleteEntries();

    void TotalDamageCapacity() { Loadout::TotalDamageCapacity(*types_); }
    void WeaponRanges() { Loadout::WeaponRanges(*types_); }

    // A copy of source whose weapons come out of the stock, each entry as
    // the type the stock gave (a substitute stays what it is); an entry
    // the stock cannot fill is left out. Racks are copied, not taken.
    void CopyFrom(const Loadout& source, LoadoutStock& stock);
    // Gives the weapons back to the stock (racks were never taken) and
    // deletes every entry.
    void ReleaseEntries(LoadoutStock& stock);

    void LoadOwn(Fieldbook& file, Tag& tag);

private:
    const LoadoutTypes* types_;
    std::vector<std::unique_ptr<CustomLoadoutEntry>> list_;
};

// One aircraft type's standard loadouts, the 984-byte record of the
// campaign tables and the side tables, built in place: six built-in
// stores (the six entries that piece of the weapon load reads first) and
// one composition per mission type 0-21.
class AircraftLoadouts {
public:
    static constexpr int kStores = 6;
    static constexpr int kMissionTypes = 22;
    static constexpr size_t kRecordSize = 984;

    AircraftLoadouts() = delete;
    AircraftLoadouts(const AircraftLoadouts&) = delete;
    AircraftLoadouts& operator=(const AircraftLoadouts&) = delete;

    uint16_t ObjectType() const { return type_; }
    // Store accessor 1-6 (the fifth gives the entry at 88, the sixth the one
    // at 72); null for another number.
    const LoadoutEntry* Store(int accessor) const;
    // Null for a mission type outside 0-21.
    const Loadout* Composition(int missionType) const;

    // Builds the record at `record` in place, every list checked against its
    // block. False, with an ERROR, when a list leaves it: what leaves is
    // emptied, the rest is built.
    static bool BuildInPlace(void* record, const LoadoutBlock& block, const LoadoutTypes& types);
    static void DestroyInPlace(void* record);

private:
    [[maybe_unused]] uint32_t reserved_;                       // 0
    uint16_t type_;                                            // 4
    [[maybe_unused]] uint16_t unused_;                         // 6
    uint8_t stores_[kStores][sizeof(LoadoutEntry)];           // 8
    uint8_t compositions_[kMissionTypes][sizeof(Loadout)];    // 104
};
static_assert(sizeof(AircraftLoadouts) == AircraftLoadouts::kRecordSize);

// The 44-byte loadout entry of the tables' entry lists (a ground unit's,
// ship's or weapon's default loadout): the object type, then one
// composition.
struct TypeLoadoutRecord {
    static constexpr size_t kRecordSize = 44;
    uint16_t type;
    uint16_t unused;
    uint8_t composition[sizeof(Loadout)];  // 4
    const Loadout* Composition() const { return reinterpret_cast<const Loadout*>(composition); }
};
static_assert(sizeof(TypeLoadoutRecord) == TypeLoadoutRecord::kRecordSize);

// Every loadout record of one loaded block, built in place together. A
// record list outside the block, unaligned or over another is refused
// whole; a record's entry and pair lists must lie in the block and clear of
// every record (building writes into the records), else they are emptied.
// Both with an ERROR.
class LoadoutBlock {
public:
    LoadoutBlock(const void* block, size_t size) : block_(static_cast<const uint8_t*>(block)), size_(size) {}
    // count 984-byte aircraft records, or 44-byte type records, at first;
    // false (logged) for a list refused.
    bool AddAircraft(void* first, int32_t count, const char* what);
    bool AddTyped(void* first, int32_t count, const char* what);
    // Bytes no entry list may cover (building writes into entries).
    void Forbid(const void* first, const void* end) {
        forbidden_.push_back({static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(end)});
    }
    // Builds every record added; false when something was emptied.
    bool Build(const LoadoutTypes& types);
    void Destroy();

    // True when count items of `bytes` at first lie inside the block (4-byte
    // aligned unless pairs) and clear of every record.
    bool Holds(const void* first, int32_t count, size_t bytes) const;

private:
    struct List {
        uint8_t* first;
        int32_t count;
        size_t bytes;
    };
    bool Add(void* first, int32_t count, size_t bytes, const char* what);

    const uint8_t* block_;
    size_t size_;
    std::vector<List> lists_;
    std::vector<std::pair<const uint8_t*, const uint8_t*>> forbidden_;
};

// What a side's default-loadout index gives an object type: an aircraft's
// standard loadouts, or (a ground unit, ship or weapon) one composition.
struct StandardLoadouts {
    const AircraftLoadouts* aircraft = nullptr;
    const Loadout* composition = nullptr;
    explicit operator bool() const { return aircraft || composition; }
    // The composition of a mission type: an aircraft's own, else the one.
    const Loadout* Composition(int missionType) const {
        return aircraft ? aircraft->Composition(missionType) : composition;
    }
};

// Tests that have no side tables install the standard loadouts the
// campaign serves; the program never does.
namespace standardloadouts {
using Finder = StandardLoadouts (*)(int objectType, int side);
void Install(Finder finder);  // null: none
Finder Installed();
}  // namespace standardloadouts
