// Loadouts: what one aircraft (or ground unit, or ship) carries, as the
// weapon loads of the world objects read it. Weapon entries come first, then
// rack entries (the extra stores). First form: the interfaces, and a
// stand-in table of standard loadouts by object type that the campaign
// serves until the planner's own tables come.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One object carried: the hardpoint number (a station of the type's
// hardpoint table) and its position on it (0 on the hardpoint itself, any
// other a further object on a rack).
struct LoadoutPair {
    uint8_t hardpoint;
    uint8_t position;
};
static_assert(sizeof(LoadoutPair) == 2);

// A number of objects of one type on a set of hardpoints.
class LoadoutEntry {
public:
    virtual ~LoadoutEntry() = default;
    virtual uint16_t Count() const = 0;
    virtual const uint16_t* WeaponType() const = 0;
    // Pair j, j taken modulo the number of pairs; null without pairs.
    virtual const LoadoutPair* Hardpoint(int j) const = 0;
    virtual int NumHardpoints() const = 0;
};

// A loadout composition. Entry indexes outside the entries give null, 0.
class Loadout {
public:
    virtual ~Loadout() = default;
    virtual int NumWeaponTypes() const = 0;
    virtual const uint16_t* WeaponType(int i) const = 0;
    // Rack entry i: entry i + NumWeaponTypes.
    virtual const uint16_t* RackType(int i) const = 0;
    virtual int Count(int i) const = 0;
    virtual int NumRackEntries() const = 0;
    virtual bool IsCustom() const = 0;
    virtual const LoadoutPair* Hardpoint(int i, int j) const = 0;
    virtual int NumHardpoints(int i) const = 0;
    virtual int Fuel() const = 0;
    virtual const LoadoutEntry* Entry(int i) const = 0;
    virtual int NumEntries() const = 0;
    // The byte the cockpit reads through the weapon load.
    virtual uint8_t LoadoutByte() const = 0;
};

// The standard loadouts of one object type: six built-in stores (an
// aircraft's) and one composition per mission type 0-21.
class AircraftLoadouts {
public:
    static constexpr int kStores = 6;
    static constexpr int kMissionTypes = 22;

    virtual ~AircraftLoadouts() = default;
    virtual uint16_t ObjectType() const = 0;
    // Store accessor 1-6 (in the slot order of the table's accessors); null
    // for another number.
    virtual const LoadoutEntry* Store(int accessor) const = 0;
    // Null for a mission type outside 0-21.
    virtual const Loadout* Composition(int missionType) const = 0;
};

// ---- custom loadouts ---------------------------------------------------------

// What loadouts ask of object types. The base answers neutrally (no kind,
// range, damage or rack load); the program's answers come from the
// property database, tests give their own.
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

    // Category bits only 0x04 (0 counts).
    bool IsWeapon(int type) const { return (Category(type) & ~kWeapon) == 0; }
    bool IsStore(int type) const { return (Category(type) & ~kStore) == 0; }
    bool IsRack(int type) const { return IsStore(type) && (SubCategory(type) & ~0x04) == 0; }

    static const LoadoutTypes& Database();
    static void SetDatabase(const LoadoutTypes* types);  // null: the neutral answers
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

// A stock over any table with TakeObject and Recover (SideTable's).
template <class Table>
class TableStock : public LoadoutStock {
public:
    explicit TableStock(Table& table) : table_(table) {}
    uint16_t TakeObject(int type, int n) override { return table_.TakeObject(type, n); }
    void Recover(int type, int n) override { table_.Recover(type, n); }

private:
    Table& table_;
};

class CustomLoadoutEntry : public LoadoutEntry {
public:
    CustomLoadoutEntry(uint16_t type, uint16_t count) : type_(type), count_(count) {}
    uint16_t Count() const override { return count_; }
    const uint16_t* WeaponType() const override { return &type_; }
    const LoadoutPair* Hardpoint(int j) const override;
    int NumHardpoints() const override { return static_cast<int>(pairs_.size()); }

    void SetCount(int count) { count_ = static_cast<uint16_t>(count); }
    void AddPair(int hardpoint, int position) {
        pairs_.push_back({static_cast<uint8_t>(hardpoint), static_cast<uint8_t>(position)});
    }
    bool NamesHardpoint(int hardpoint) const;

private:
    uint16_t type_;
    uint16_t count_;
    std::vector<LoadoutPair> pairs_;
};

// An aircraft's own loadout: made from a standard one, its weapons taken
// from the side's stock; whoever holds it deletes it.
class CustomLoadoutComposition : public Loadout {
public:
    static constexpr uint16_t kNewFuel = 16000;
    static constexpr uint16_t kOnRack = 0xFFFF;  // a hardpoint whose weapon sits on a rack
    static constexpr int kMaxDamageShift = 30;

    // Fuel 16000, no entries.
    explicit CustomLoadoutComposition(const LoadoutTypes& types = LoadoutTypes::Database());
    ~CustomLoadoutComposition() override;

    int NumWeaponTypes() const override { return weaponTypes_; }
    const uint16_t* WeaponType(int i) const override;
    const uint16_t* RackType(int i) const override { return WeaponType(i + weaponTypes_); }
    int Count(int i) const override;
    int NumRackEntries() const override { return NumEntries() - weaponTypes_; }
    bool IsCustom() const override { return true; }
    const LoadoutPair* Hardpoint(int i, int j) const override;
    int NumHardpoints(int i) const override;
    int Fuel() const override { return fuel_; }
    const LoadoutEntry* Entry(int i) const override;
    int NumEntries() const override { return static_cast<int>(entries_.size()); }
    uint8_t LoadoutByte() const override { return 0; }

    void SetFuel(int fuel) { fuel_ = static_cast<uint16_t>(fuel); }
    void SetNumWeaponTypes(int n) { weaponTypes_ = n < 0 ? 0 : n > NumEntries() ? NumEntries() : n; }
    CustomLoadoutEntry* MutableEntry(int i) { return i >= 0 && i < NumEntries() ? entries_[size_t(i)].get() : nullptr; }
    // The entry at the end (the composition owns it).
    CustomLoadoutEntry& AppendEntry(uint16_t type, int count);
    // Deletes the entries without giving anything back.
    void DeleteEntries();

    // Only while the capacity is 0: count x (damage << the larger scale)
    // over the weapon entries. Shifts past 30 are held at 30 and the sum
    // stops at the largest int, with a WARNING.
    void TotalDamageCapacity();
    int32_t DamageCapacity() const { return damage_; }
    void SetDamageCapacity(int32_t capacity) { damage_ = capacity; }
    // Per hardpoint number: the weapon type at position 0, kOnRack for a
    // weapon further out, the rack type where a rack sits at position 0.
    void BuildHardpointTable();
    const std::vector<uint16_t>& HardpointTable() const { return hardpoints_; }
    // The longest ranges of the missiles (subcategory 2) and the weapons
    // of subcategory 4, and the longer of the two.
    void WeaponRanges();
    int32_t LongestRange() const { return ranges_[0]; }
    int32_t MissileRange() const { return ranges_[1]; }
    int32_t OtherRange() const { return ranges_[2]; }

    // A copy of source whose weapons come out of the stock, each entry as
    // the type the stock gave (a substitute stays what it is); an entry
    // the stock cannot fill is left out. Racks are copied, not taken.
    void CopyFrom(const Loadout& source, LoadoutStock& stock);
    // Gives the weapons back to the stock (racks were never taken) and
    // deletes every entry.
    void ReleaseEntries(LoadoutStock& stock);

private:
    const LoadoutTypes& types_;
    int weaponTypes_ = 0;
    uint16_t fuel_ = kNewFuel;
    int32_t damage_ = 0;
    int32_t ranges_[3] = {};
    std::vector<uint16_t> hardpoints_;
    std::vector<std::unique_ptr<CustomLoadoutEntry>> entries_;
};

// ---- the stand-in ----------------------------------------------------------

class StandardLoadoutEntry : public LoadoutEntry {
public:
    StandardLoadoutEntry() = default;
    StandardLoadoutEntry(uint16_t type, uint16_t count, std::vector<LoadoutPair> pairs)
        : type_(type), count_(count), pairs_(std::move(pairs)) {}
    uint16_t Count() const override { return count_; }
    const uint16_t* WeaponType() const override { return &type_; }
    const LoadoutPair* Hardpoint(int j) const override;
    int NumHardpoints() const override { return static_cast<int>(pairs_.size()); }

private:
    uint16_t type_ = 0;
    uint16_t count_ = 0;
    std::vector<LoadoutPair> pairs_;
};

class StandardLoadout : public Loadout {
public:
    StandardLoadout() = default;
    // More weapon types than entries are cut to the entries.
    StandardLoadout(int weaponTypes, std::vector<StandardLoadoutEntry> entries, uint16_t fuel = 0,
                    uint8_t loadoutByte = 0);
    int NumWeaponTypes() const override { return weaponTypes_; }
    const uint16_t* WeaponType(int i) const override;
    const uint16_t* RackType(int i) const override { return WeaponType(i + weaponTypes_); }
    int Count(int i) const override;
    int NumRackEntries() const override { return NumEntries() - weaponTypes_; }
    bool IsCustom() const override { return false; }
    const LoadoutPair* Hardpoint(int i, int j) const override;
    int NumHardpoints(int i) const override;
    int Fuel() const override { return fuel_; }
    const LoadoutEntry* Entry(int i) const override;
    int NumEntries() const override { return static_cast<int>(entries_.size()); }
    uint8_t LoadoutByte() const override { return byte_; }

private:
    int weaponTypes_ = 0;
    std::vector<StandardLoadoutEntry> entries_;
    uint16_t fuel_ = 0;
    uint8_t byte_ = 0;
};

class StandardAircraftLoadouts : public AircraftLoadouts {
public:
    explicit StandardAircraftLoadouts(uint16_t type) : type_(type) {}
    uint16_t ObjectType() const override { return type_; }
    const LoadoutEntry* Store(int accessor) const override;
    const Loadout* Composition(int missionType) const override;

    void SetStore(int accessor, StandardLoadoutEntry entry);
    void SetComposition(int missionType, StandardLoadout loadout);

private:
    uint16_t type_;
    StandardLoadoutEntry stores_[kStores];
    StandardLoadout compositions_[kMissionTypes];
};

// The standard loadouts the campaign serves, by object type, for both sides:
// the loadout records of the campaign tables (resource 60001: a pointer and
// a count at 16 and 20, 984-byte records; layout in tools/vexdata/loadout.h)
// read at start-up, or what tests add.
class LoadoutStandIn {
public:
    static constexpr int kTablesId = 60001;
    static constexpr size_t kRecordSize = 984;

    // Reads the loadouts of the mounted campaign tables; nothing when they
    // are not mounted.
    static void ReadCampaignTables();
    // Replaces any loadouts of the same type.
    static void Add(std::unique_ptr<StandardAircraftLoadouts> loadouts);
    static void Clear();
    // Null for a type without loadouts.
    static const AircraftLoadouts* Find(int objectType);
    // Reads the loadout records of a loaded campaign-table block (words are
    // addresses inside it). False, logged, for a block that does not hold
    // what it says; nothing of it is kept then.
    static bool Read(const void* block, size_t size);
};
