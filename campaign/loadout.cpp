/*
 * Handles aircraft weapon loadouts in two forms behind one set of accessors: records built in
 * place inside a loaded block, and custom compositions on the heap that own their entries.
 * IsCustom chooses the form at each access. The first weaponTypes_ entries of a composition are
 * its weapons, and later ones only add to the hardpoint table; damage capacity, table and ranges
 * are derived from them. A LoadoutBlock takes its record lists through Add, then Build checks and
 * completes them, and Destroy releases the tables. Fieldbook tags carry the saved form, with the
 * custom scopes extending the plain ones.
 */
#include "campaign/loadout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "platform/arena.h"
#include "theatre/ato.h"

namespace {

// Used until a database is set and again after SetDatabase is given null, so Database can return a
// reference without a test.
const LoadoutTypes g_neutralTypes;
const LoadoutTypes* g_loadoutTypes = &g_neutralTypes;
standardloadouts::Finder g_finder = nullptr;

constexpr uint8_t kMissileSubcategory = 2, kOtherWeaponSubcategory = 4;
constexpr int32_t kMaxListCount = 4096;  // entries or pairs of one list; far above any aircraft's
constexpr int kHardpointStep = 10;
// Byte offsets within an aircraft's record, in the order the stores are built; the last two do not
// ascend.
constexpr size_t kStoreOffsets[AircraftLoadouts::kStores] = {8, 24, 40, 56, 88, 72};
constexpr size_t kCompositionsAt = 104;

// The four scopes of the loadouts.
void InitEntryScope();
void InitCustomEntryScope();
void InitCompositionScope();
void InitCustomCompositionScope();
TagScope g_entryScope("Loadout Entry", InitEntryScope, 1);
TagScope g_customEntryScope("Custom Loadout Entry", InitCustomEntryScope, 2);
TagScope g_compositionScope("Loadout Composition", InitCompositionScope, 1);
TagScope g_customCompositionScope("Custom Loadout Composition", InitCustomCompositionScope, 2);

void InitEntryScope() {
    // In each of these scopes the second number is one above the last tag added, so a new tag has
    // to raise it.
    g_entryScope.InitList(8, 10);
    g_entryScope.Add(8, "Count", 1, 8);
    g_entryScope.Add(9, "Weapon Type", 1, 8);
}
void InitCustomEntryScope() {
    // The plain scope must be filled first, because its tags are looked up and shared below.
    g_entryScope.EnsureInitialised();
    g_customEntryScope.InitList(8, 11);
    for (int n = 8; n < 10; ++n) g_customEntryScope.Add(g_entryScope.MatchTag(n));
    g_customEntryScope.Add(10, "Hardpoint", 2, 10);
}
void InitCompositionScope() {
    g_compositionScope.InitList(8, 12);
    g_compositionScope.Add(8, "Num Weapon Types", 1, 8);
    g_compositionScope.Add(9, "Fuel", 1, 8);
    g_compositionScope.Add(10, "Total Damage Capacity", 1, 8);
    g_compositionScope.Add(11, "Hardpoint Type", 1, 8);
}
void InitCustomCompositionScope() {
    g_compositionScope.EnsureInitialised();
    g_customCompositionScope.InitList(8, 13);
    for (int n = 8; n < 12; ++n) g_customCompositionScope.Add(g_compositionScope.MatchTag(n));
    g_customCompositionScope.Add(12, "Loadout", 2, 12);
}

void LoadEntryTag(void* object, Fieldbook& file, Tag& tag) { static_cast<LoadoutEntry*>(object)->Load(file, tag); }
void LoadCompositionTag(void* object, Fieldbook& file, Tag& tag) {
    // The pointer is the this that Loadout::LoadWithinScope passed, so it goes back to Loadout
    // first and to the custom class only after IsCustom agrees.
    Loadout* loadout = static_cast<Loadout*>(object);
    if (loadout->IsCustom())
        static_cast<CustomLoadoutComposition*>(loadout)->LoadOwn(file, tag);
    else
        loadout->Load(file, tag);
}

}  // namespace

// ---- types -----------------------------------------------------------------

const LoadoutTypes& LoadoutTypes::Database() { return *g_loadoutTypes; }
void LoadoutTypes::SetDatabase(const LoadoutTypes* types) { g_loadoutTypes = types ? types : &g_neutralTypes; }

void standardloadouts::Install(Finder finder) { g_finder = finder; }
standardloadouts::Finder standardloadouts::Installed() { return g_finder; }

// ---- entries ---------------------------------------------------------------

int LoadoutEntry::PairCount() const {
    if (IsCustom()) return static_cast<int>(static_cast<const CustomLoadoutEntry*>(this)->Pairs().size());
    // An empty pointer or a negative count both read as no pairs.
    return pairs_.get() && pairCount_ > 0 ? pairCount_ : 0;
}

const LoadoutPair* LoadoutEntry::Hardpoint(int j) const {
    const int n = PairCount();
    if (n <= 0) return nullptr;
    // The index wraps in both directions: with 4 pairs, 5 gives 1 and -1 gives 3. Null comes back
    // only when there are no pairs.
    const int k = ((j % n) + n) % n;
    if (IsCustom()) return &static_cast<const CustomLoadoutEntry*>(this)->Pairs()[size_t(k)];
    const LoadoutPair* pairs = pairs_.get();
    return pairs ? pairs + k : nullptr;
}

bool CustomLoadoutEntry::NamesHardpoint(int hardpoint) const {
    for (const LoadoutPair& pair : pairs_list_)
        if (pair.hardpoint == hardpoint) return true;
    return false;
}

// Completes an entry lying in the block. A pair list that is still a resource id or does not fit
// the block is emptied and reported by false, so later reads find no pairs rather than a bad
// pointer.
bool LoadoutEntry::BuildInPlace(void* record, const LoadoutBlock& block) {
    auto* entry = static_cast<LoadoutEntry*>(record);
    // Set whatever the record held, because the accessors cast to the custom class on the strength
    // of IsCustom.
    entry->classType_ = kLoadoutResourceClass;
    if (!entry->pairs_.isResourceId() && block.Holds(entry->pairs_.get(), entry->pairCount_, sizeof(LoadoutPair)))
        return true;
    entry->pairs_.setWord(0);
    entry->pairCount_ = 0;
    return false;
}

TagScope& LoadoutEntry::GetScope() const { return IsCustom() ? g_customEntryScope : g_entryScope; }

void LoadoutEntry::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutUInt16(count_);
    file.PutTag(9);
    file.PutUInt16(type_);
    if (!IsCustom()) return;
    // Each pair gets its own tag and a list of two bytes, the form that Load insists on.
    for (const LoadoutPair& pair : static_cast<const CustomLoadoutEntry*>(this)->Pairs()) {
        file.PutTag(10);
        file.StartList();
        file.PutByte(pair.hardpoint);
        file.PutByte(pair.position);
        file.EndList();
    }
}

void LoadoutEntry::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: count_ = file.GetUInt16(); return;
        case 9: type_ = file.GetUInt16(); return;
        case 10:
            if (IsCustom()) {
                // Exactly two bytes, or the pair is not taken.
                const uint64_t errors = file.ReadErrors();
                if (!file.StartList()) return;
                const uint8_t hardpoint = file.GetByte();
                const uint8_t position = file.GetByte();
                // Must be asked while the list is still open; a third value makes the pair
                // invalid.
                const bool more = file.ValueFollows();
                file.ReadEndList();
                if (file.ReadErrors() != errors || more) {
                    debug("ERROR: Custom Loadout Entry: a Hardpoint list that is not two bytes; it is skipped\n");
                    return;
                }
                static_cast<CustomLoadoutEntry*>(this)->AddPair(hardpoint, position);
                return;
            }
            // On an entry that is not custom, tag 10 is treated as unknown.
            break;
        default: break;
    }
    file.UnhandledTag(tag, "Loadout Entry");
}

bool LoadoutEntry::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(GetScope(), this, LoadEntryTag); }

void LoadoutEntry::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(GetScope());
    Save(file);
    file.CloseScope();
}

void LoadoutEntry::SaveByType(Fieldbook& file) const {
    // The class byte stands before the scope because LoadByType reads it to decide whether to go
    // on.
    file.PutByte(static_cast<uint8_t>(ClassType()));
    SaveWithinScope(file);
}

LoadoutEntry* LoadoutEntry::Create(int classType) {
    // A wrong class from code is fatal here, while LoadByType, which reads it from a file, reports
    // it and returns null.
    if (classType != int(kLoadoutCustomClass)) debugFatal("Unrecognised class type");
    return new CustomLoadoutEntry;
}

LoadoutEntry* LoadoutEntry::LoadByType(Fieldbook& file) {
    const int type = file.GetByte();
    if (type != int(kLoadoutCustomClass)) {
        debug("ERROR: %s: a loadout entry of class type %d; the record is skipped\n", file.FileName(), type);
        return nullptr;
    }
    auto* entry = new CustomLoadoutEntry;
    entry->LoadWithinScope(file);
    return entry;
}

void LoadoutEntry::Destroy(LoadoutEntry* entry) {
    // Entries that are not custom lie inside a block and are not deleted one by one.
    if (entry && entry->IsCustom()) delete static_cast<CustomLoadoutEntry*>(entry);
}

// ---- compositions ----------------------------------------------------------

Loadout::Loadout(uint32_t classType)
    : classType_(classType), weaponTypes_(0), loadoutByte_(0), fuel_(kNewFuel), damage_(0), ranges_{},
      hardpointCapacity_(0), hardpointCount_(0), entryCount_(0) {}

// The table was obtained from LowResize, so it goes back through LowFree.
Loadout::~Loadout() { platform::LowFree(hardpoints_.get()); }

// Drops the table's pointer without freeing it. That suits a record fresh from the block, whose
// words are not yet a table of ours; on a composition that owns one, the table would be lost.
void Loadout::ClearDerived() {
    damage_ = 0;
    ranges_[0] = ranges_[1] = ranges_[2] = 0;
    hardpointCapacity_ = hardpointCount_ = 0;
    hardpoints_.setWord(0);
}

int Loadout::NumEntries() const {
    if (IsCustom()) return static_cast<const CustomLoadoutComposition*>(this)->CustomCount();
    return entries_.get() && entryCount_ > 0 ? entryCount_ : 0;
}

const LoadoutEntry* Loadout::Entry(int i) const {
    // An index outside the entries gives null, which the accessors below turn into null or 0.
    if (i < 0 || i >= NumEntries()) return nullptr;
    if (IsCustom()) return static_cast<const CustomLoadoutComposition*>(this)->CustomEntry(i);
    const LoadoutEntry* entries = entries_.get();
    return entries ? entries + i : nullptr;
}

const uint16_t* Loadout::WeaponType(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->WeaponType() : nullptr;
}

int Loadout::Count(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->Count() : 0;
}

const LoadoutPair* Loadout::Hardpoint(int i, int j) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->Hardpoint(j) : nullptr;
}

int Loadout::NumHardpoints(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->NumHardpoints() : 0;
}

// Adds count * (value << shift) over the weapons, the shift being the larger of the type's two
// scales held between 0 and kMaxDamageShift. Two weapons of value 100 with an uncapped shift of 3
// add 1600. WeaponType is read without a null test here and in the table and range builders, so
// weaponTypes_ must not exceed NumEntries.
void Loadout::TotalDamageCapacity(const LoadoutTypes& types) {
    if (damage_ != 0) return;  // a loaded capacity stands
    int64_t sum = 0;
    bool capped = false;
    for (int i = 0; i < weaponTypes_; ++i) {
        const int type = *WeaponType(i);
        int shift = std::max(types.DamageScale(type, 0), types.DamageScale(type, 1));
        if (shift > kMaxDamageShift) {
            shift = kMaxDamageShift;
            capped = true;
        }
        if (shift < 0) shift = 0;
        sum += int64_t{Count(i)} * (int64_t{types.DamageValue(type)} << shift);
        // Held inside the loop, so the 64-bit sum is back in range before the next weapon is
        // added.
        if (sum > INT32_MAX) {
            sum = INT32_MAX;
            capped = true;
        }
    }
    if (capped)
        debug("WARNING: Loadout damage capacity held at %lld: a damage shift or the sum is too large\n",
              static_cast<long long>(sum));
    damage_ = static_cast<int32_t>(sum);
}

// Returns the slot for hardpoint h and extends the table when needed. Capacity grows in tens: h =
// 23 asks for 30 slots and leaves a count of 24. The reference is good only until the next call
// that grows the table, since the memory may move.
uint16_t& Loadout::HardpointSlot(int h) {
    if (h >= hardpointCount_) {
        if (h >= hardpointCapacity_) {
            const int capacity = (h / kHardpointStep + 1) * kHardpointStep;
            void* grown = platform::LowResize(hardpoints_.get(), size_t(capacity) * sizeof(uint16_t));
            if (!grown) debugFatal("ERROR: out of low memory for a loadout's hardpoint table");
            hardpoints_.set(static_cast<uint16_t*>(grown));
            hardpointCapacity_ = static_cast<uint16_t>(capacity);
        }
        // Slots skipped on the way to h must read as 0, so everything from the old count up to h
        // is cleared.
        std::fill(hardpoints_.get() + hardpointCount_, hardpoints_.get() + h + 1, uint16_t{0});
        hardpointCount_ = static_cast<uint16_t>(h + 1);
    }
    return hardpoints_.get()[h];
}

// Fills the table in two passes whose order matters. A weapon at position 0 writes its type, and
// one at another position writes kOnRack. Then the entries after the weapons write their type at
// position 0. So weapons at positions 1 and 2 of hardpoint 3 leave kOnRack there, and a later
// entry with the pair (3, 0) replaces it with its own type.
void Loadout::BuildHardpointTable() {
    // Only the count restarts; the memory is reused and HardpointSlot clears the slots again as
    // they come back into use.
    hardpointCount_ = 0;
    for (int i = 0; i < weaponTypes_; ++i)
        for (int j = 0; j < NumHardpoints(i); ++j) {
            const LoadoutPair* pair = Hardpoint(i, j);
            HardpointSlot(pair->hardpoint) = pair->position != 0 ? kOnRack : *WeaponType(i);
        }
    for (int i = weaponTypes_; i < NumEntries(); ++i)
        for (int j = 0; j < NumHardpoints(i); ++j) {
            const LoadoutPair* pair = Hardpoint(i, j);
            if (pair->position == 0) HardpointSlot(pair->hardpoint) = *WeaponType(i);
        }
}

std::vector<uint16_t> Loadout::HardpointTable() const {
    const uint16_t* table = hardpoints_.get();
    return table ? std::vector<uint16_t>(table, table + hardpointCount_) : std::vector<uint16_t>();
}

// Slot 1 holds the longest missile range, slot 2 the longest of the other subcategory, and slot 0
// the larger of the two. Ranges of 8000 and 1200 give 8000, 8000 and 1200. Zero means that no such
// weapon is carried.
void Loadout::WeaponRanges(const LoadoutTypes& types) {
    ranges_[0] = ranges_[1] = ranges_[2] = 0;
    for (int i = 0; i < weaponTypes_; ++i) {
        const int type = *WeaponType(i);
        if (!types.IsWeapon(type)) continue;
        const int sub = types.SubCategory(type);
        if (sub == kMissileSubcategory) ranges_[1] = std::max(ranges_[1], int32_t{types.Range(type)});
        if (sub == kOtherWeaponSubcategory) ranges_[2] = std::max(ranges_[2], int32_t{types.Range(type)});
    }
    ranges_[0] = std::max(ranges_[1], ranges_[2]);
}

// Completes a composition lying in the block. The order is fixed: stale derived fields are
// cleared, the entry list is checked before it is walked, the weapon count is cut to the entries,
// and only then are the derived values computed, since they read each weapon without a test.
bool Loadout::BuildInPlace(void* record, const LoadoutBlock& block, const LoadoutTypes& types) {
    auto* c = static_cast<Loadout*>(record);
    c->classType_ = kLoadoutResourceClass;
    c->ClearDerived();
    bool ok = !c->entries_.isResourceId() && block.Holds(c->entries_.get(), c->entryCount_, sizeof(LoadoutEntry));
    if (!ok) {
        c->entries_.setWord(0);
        c->entryCount_ = 0;
    }
    LoadoutEntry* entries = c->entries_.get();
    // The call stands before "&& ok" so that every entry is built even after one has failed.
    for (int32_t i = 0; entries && i < c->entryCount_; ++i) ok = LoadoutEntry::BuildInPlace(entries + i, block) && ok;
    if (c->weaponTypes_ > c->entryCount_) {
        debug("ERROR: Loadout Composition claims %d weapons, only %d items available!\n", c->weaponTypes_,
              c->entryCount_);
        c->weaponTypes_ = static_cast<uint8_t>(c->entryCount_);
    }
    c->TotalDamageCapacity(types);
    c->BuildHardpointTable();
    c->WeaponRanges(types);
    return ok;
}

// Frees only the hardpoint table, as the entries belong to the block. Zeroing the pointer keeps a
// second call from freeing the same table.
void Loadout::DestroyInPlace(void* record) {
    auto* c = static_cast<Loadout*>(record);
    platform::LowFree(c->hardpoints_.get());
    c->hardpoints_.setWord(0);
    c->hardpointCapacity_ = c->hardpointCount_ = 0;
}

TagScope& Loadout::GetScope() const { return IsCustom() ? g_customCompositionScope : g_compositionScope; }

void Loadout::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutByte(weaponTypes_);
    file.PutTag(9);
    file.PutUInt16(fuel_);
    file.PutTag(10);
    file.PutInt32(damage_);
    const uint16_t* table = hardpoints_.get();
    // Empty slots are written too: Load appends in file order, so a slot's place in the file is
    // its hardpoint number.
    for (int h = 0; table && h < hardpointCount_; ++h) {
        file.PutTag(11);
        file.PutUInt16(table[h]);
    }
    if (!IsCustom()) return;
    const auto* custom = static_cast<const CustomLoadoutComposition*>(this);
    for (int i = 0; i < custom->CustomCount(); ++i) {
        file.PutTag(12);
        custom->CustomEntry(i)->SaveByType(file);
    }
}

void Loadout::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: weaponTypes_ = file.GetByte(); return;
        case 9: fuel_ = file.GetUInt16(); return;
        case 10: damage_ = file.GetInt32(); return;
        case 11: {
            // Read before the limit is tested, so that the value is consumed even when it is not
            // kept.
            const uint16_t type = file.GetUInt16();
            // 256 slots are as many as the one-byte hardpoint number of a saved pair can address.
            if (hardpointCount_ >= 256) {
                debug("ERROR: Loadout Composition: more than 256 hardpoint types; the rest are skipped\n");
                return;
            }
            // Asking for the slot at the current count extends the table by one.
            HardpointSlot(hardpointCount_) = type;
            return;
        }
        default: file.UnhandledTag(tag, "Loadout Composition");
    }
}

void CustomLoadoutComposition::LoadOwn(Fieldbook& file, Tag& tag) {
    // Only the entry tag belongs to the custom form; the other tags are left to the shared loader.
    if (tag.Number() != 12) {
        Load(file, tag);
        return;
    }
    if (list_.size() >= size_t(kMaxListCount)) {
        debug("ERROR: Custom Loadout Composition: more than %d entries; the rest are skipped\n", kMaxListCount);
        return;
    }
    LoadoutEntry* entry = LoadoutEntry::LoadByType(file);
    // The list takes ownership. A record of the wrong class came back as null and adds nothing.
    if (entry) list_.emplace_back(static_cast<CustomLoadoutEntry*>(entry));
}

bool Loadout::LoadWithinScope(Fieldbook& file) {
    // The count can be compared only after the whole scope is read, because Save writes it ahead
    // of the entries.
    const bool read = file.LoadWithinScope(GetScope(), this, LoadCompositionTag);
    // A loaded count above the loaded entries would read past them.
    if (weaponTypes_ > NumEntries()) {
        debug("ERROR: Loadout Composition claims %d weapons, only %d items available!\n", weaponTypes_,
              NumEntries());
        weaponTypes_ = static_cast<uint8_t>(NumEntries());
    }
    return read;
}

void Loadout::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(GetScope());
    Save(file);
    file.CloseScope();
}

void Loadout::SaveByType(Fieldbook& file) const {
    file.PutByte(static_cast<uint8_t>(ClassType()));
    SaveWithinScope(file);
}

CustomLoadoutComposition* Loadout::Create(int classType) {
    if (classType != int(kLoadoutCustomClass)) debugFatal("Unrecognised class type");
    return new CustomLoadoutComposition;
}

CustomLoadoutComposition* Loadout::LoadByType(Fieldbook& file) {
    const int type = file.GetByte();
    if (type != int(kLoadoutCustomClass)) {
        debug("ERROR: %s: a loadout composition of class type %d; the record is skipped\n", file.FileName(), type);
        return nullptr;
    }
    // A loaded composition keeps the loaded capacity and table.
    auto* loadout = new CustomLoadoutComposition;
    loadout->SetDamageCapacity(0);
    // Each hardpoint tag appends at the count, so the table must start empty for the first one to
    // land in slot 0.
    loadout->hardpointCount_ = 0;
    loadout->LoadWithinScope(file);
    return loadout;
}

void Loadout::Destroy(Loadout* loadout) {
    if (loadout && loadout->IsCustom()) delete static_cast<CustomLoadoutComposition*>(loadout);
}

namespace {
// A lineout's custom loadout is saved, read and deleted by these classes.
const AircraftLineout::LoadoutHandlers g_lineoutLoadouts{
    [](const CustomLoadoutComposition& loadout, Fieldbook& file) { loadout.SaveByType(file); },
    [](Fieldbook& file) { return Loadout::LoadByType(file); },
    [](CustomLoadoutComposition* loadout) { Loadout::Destroy(loadout); }};
// The handlers are registered as a side effect of initialising this constant; its value is just
// the result of the comma expression.
const bool g_lineoutLoadoutsSet = (AircraftLineout::SetLoadoutHandlers(&g_lineoutLoadouts), true);
}  // namespace

// ---- custom compositions -----------------------------------------------------

CustomLoadoutComposition::CustomLoadoutComposition(const LoadoutTypes& types)
    : Loadout(kLoadoutCustomClass), types_(&types) {
    // There are no entries yet, so this gives a capacity of 0 and an empty table. The types are
    // kept by address and must outlive the composition.
    TotalDamageCapacity();
    BuildHardpointTable();
}

CustomLoadoutComposition::~CustomLoadoutComposition() = default;

// Does not change weaponTypes_, so the caller decides whether the entry counts as a weapon. The
// reference stays good while the list grows, because each entry has its own allocation.
CustomLoadoutEntry& CustomLoadoutComposition::AppendEntry(uint16_t type, int count) {
    list_.push_back(std::make_unique<CustomLoadoutEntry>(type, static_cast<uint16_t>(count)));
    return *list_.back();
}

void CustomLoadoutComposition::AppendEntry(std::unique_ptr<CustomLoadoutEntry> entry) {
    if (entry) list_.push_back(std::move(entry));
}

void CustomLoadoutComposition::DeleteEntries() {
    list_.clear();
    // Reset together with the list, or the weapon loops would read entries that are gone.
    weaponTypes_ = 0;
}

// Replaces this loadout with the source's, as far as the stock allows. The old weapons go back
// first, so they can be taken again. The source must be another composition, since the release
// would empty it before it is copied.
void CustomLoadoutComposition::CopyFrom(const Loadout& source, LoadoutStock& stock) {
    ReleaseEntries(stock);
    fuel_ = static_cast<uint16_t>(source.Fuel());
    auto copyPairs = [&source](int i, CustomLoadoutEntry& entry) {
        for (int j = 0; j < source.NumHardpoints(i); ++j) {
            const LoadoutPair* pair = source.Hardpoint(i, j);
            entry.AddPair(pair->hardpoint, pair->position);
        }
    };
    for (int i = 0; i < source.NumWeaponTypes(); ++i) {
        const uint16_t taken = stock.TakeObject(*source.WeaponType(i), source.Count(i));
        // A weapon the stock cannot give is left out. Otherwise the entry carries the type the
        // stock returned, which need not be the source's.
        if (taken == LoadoutStock::kNone) continue;
        copyPairs(i, AppendEntry(taken, source.Count(i)));
    }
    // Set between the loops, while the list holds weapons only. A source of 3 weapons and 2
    // further entries, with one weapon refused, gives a count of 2 and 4 entries in all.
    weaponTypes_ = static_cast<uint8_t>(NumEntries());
    for (int i = source.NumWeaponTypes(); i < source.NumEntries(); ++i)
        copyPairs(i, AppendEntry(*source.WeaponType(i), source.Count(i)));
    BuildHardpointTable();
    WeaponRanges();
}

void CustomLoadoutComposition::ReleaseEntries(LoadoutStock& stock) {
    // Only weapons are recovered, to match CopyFrom, which takes nothing from the stock for the
    // later entries.
    for (int i = 0; i < weaponTypes_; ++i) stock.Recover(*WeaponType(i), Count(i));
    DeleteEntries();
}

// ---- the aircraft's record -----------------------------------------------------

const LoadoutEntry* AircraftLoadouts::Store(int accessor) const {
    if (accessor < 1 || accessor > kStores) return nullptr;
    // The fifth accessor gives the sixth entry and the sixth the fifth.
    static constexpr int kEntryOf[kStores] = {0, 1, 2, 3, 5, 4};
    return reinterpret_cast<const LoadoutEntry*>(stores_[kEntryOf[accessor - 1]]);
}

const Loadout* AircraftLoadouts::Composition(int missionType) const {
    if (missionType < 0 || missionType >= kMissionTypes) return nullptr;
    return reinterpret_cast<const Loadout*>(compositions_[missionType]);
}

bool AircraftLoadouts::BuildInPlace(void* record, const LoadoutBlock& block, const LoadoutTypes& types) {
    auto* base = static_cast<uint8_t*>(record);
    bool ok = true;
    // As with the entries, building goes on after a failure, so that no store or composition is
    // left with unchecked pointers.
    for (size_t at : kStoreOffsets) ok = LoadoutEntry::BuildInPlace(base + at, block) && ok;
    for (int m = 0; m < kMissionTypes; ++m)
        ok = Loadout::BuildInPlace(base + kCompositionsAt + sizeof(Loadout) * size_t(m), block, types) && ok;
    if (!ok) {
        uint16_t type = 0;
        // Copied bytewise, so the read makes no demand on the record's alignment.
        std::memcpy(&type, base + 4, sizeof type);
        debug("ERROR: the loadouts of object type %d hold a list outside their block; it is left empty\n", type);
    }
    return ok;
}

void AircraftLoadouts::DestroyInPlace(void* record) {
    auto* base = static_cast<uint8_t*>(record);
    for (int m = 0; m < kMissionTypes; ++m) Loadout::DestroyInPlace(base + kCompositionsAt + sizeof(Loadout) * size_t(m));
}

// ---- a block's records ---------------------------------------------------------

bool LoadoutBlock::Add(void* first, int32_t count, size_t bytes, const char* what) {
    if (count == 0) return true;
    const auto* p = static_cast<const uint8_t*>(first);
    // The offset is compared with the size before it is subtracted, so the remainder cannot wrap;
    // the bounded count keeps the product small.
    bool ok = p && count > 0 && count <= kMaxListCount && p >= block_ && size_t(p - block_) <= size_ &&
              size_t(count) * bytes <= size_ - size_t(p - block_) && reinterpret_cast<uintptr_t>(p) % 4 == 0;
    for (const List& l : lists_)
        if (ok && p < l.first + size_t(l.count) * l.bytes && l.first < p + size_t(count) * bytes) ok = false;
    if (!ok) {
        debug("ERROR: the %s lie outside their block or over other loadouts; none are used\n", what);
        return false;
    }
    lists_.push_back({static_cast<uint8_t*>(first), count, bytes});
    return true;
}

bool LoadoutBlock::AddAircraft(void* first, int32_t count, const char* what) {
    // The record size also serves as the list's kind: Build and Destroy compare it to tell
    // aircraft from typed records, so the two sizes must differ.
    return Add(first, count, AircraftLoadouts::kRecordSize, what);
}

bool LoadoutBlock::AddTyped(void* first, int32_t count, const char* what) {
    return Add(first, count, TypeLoadoutRecord::kRecordSize, what);
}

// Tests a list that a record points to. It must lie inside the block and clear of the registered
// records, because those are rewritten while they are built.
bool LoadoutBlock::Holds(const void* first, int32_t count, size_t bytes) const {
    if (count < 0 || count > kMaxListCount) return false;
    if (count == 0) return true;
    const auto* p = static_cast<const uint8_t*>(first);
    if (!p || p < block_ || size_t(p - block_) > size_ || size_t(count) * bytes > size_ - size_t(p - block_))
        return false;
    // Only lists with elements larger than a pair need the alignment, so a pair list may start at
    // any address.
    if (bytes > sizeof(LoadoutPair) && reinterpret_cast<uintptr_t>(p) % 4 != 0) return false;
    const uint8_t* end = p + size_t(count) * bytes;
    for (const List& l : lists_)
        if (p < l.first + size_t(l.count) * l.bytes && l.first < end) return false;
    if (bytes > sizeof(LoadoutPair))  // entries are written, pairs only read
        for (const auto& [first, last] : forbidden_)
            if (p < last && first < end) return false;
    return true;
}

// Builds all records even after a failure. A false result means that some lists were emptied,
// while the remaining records are complete.
bool LoadoutBlock::Build(const LoadoutTypes& types) {
    bool ok = true;
    for (const List& l : lists_)
        for (int32_t i = 0; i < l.count; ++i) {
            uint8_t* record = l.first + l.bytes * size_t(i);
            if (l.bytes == AircraftLoadouts::kRecordSize) {
                ok = AircraftLoadouts::BuildInPlace(record, *this, types) && ok;
            } else if (!Loadout::BuildInPlace(reinterpret_cast<TypeLoadoutRecord*>(record)->composition, *this,
                                              types)) {
                debug("ERROR: the loadout of object type %d holds a list outside its block; it is left empty\n",
                      reinterpret_cast<TypeLoadoutRecord*>(record)->type);
                ok = false;
            }
        }
    return ok;
}

// Must run while the block's memory is still there, as the table pointers are kept in its records.
void LoadoutBlock::Destroy() {
    for (const List& l : lists_)
        for (int32_t i = 0; i < l.count; ++i) {
            uint8_t* record = l.first + l.bytes * size_t(i);
            if (l.bytes == AircraftLoadouts::kRecordSize)
                AircraftLoadouts::DestroyInPlace(record);
            else
                Loadout::DestroyInPlace(reinterpret_cast<TypeLoadoutRecord*>(record)->composition);
        }
    // With the lists gone, a second call finds nothing to release.
    lists_.clear();
}
