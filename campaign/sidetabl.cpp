/*
 * Turns one side's block of campaign data, checked and then used in place, into indexes by which
 * forces, battle groups, capabilities, availability and loadouts are looked up. Construction
 * checks that the lists fit in the block and lie apart, builds names, sizes and indexes, then
 * builds the loadout records; if the check fails, the table stays empty. The indexes hold pointers
 * to records rather than copies, so the block must outlive the table. IndexDefaultLoadouts is a
 * separate later step that needs the shared loadout tables. Force picking takes its random numbers
 * from the caller's seed, so the number and order of draws affect what comes after.
 */
#include "campaign/sidetabl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "campaign/sideplan.h"
#include "outside/corekit/corekit.h"
#include "shell/woflags.h"
#include "theatre/avail.h"
#include "theatre/campdata.h"
#include "theatre/randseed.h"
#include "theatre/theatre.h"

using namespace sidetable;

namespace {

// The lists of a block: each inside it after the fixed part, aligned for
// its records, and none over another.
struct Ranges {
    Ranges(const void* b, size_t bytes) : block(static_cast<const uint8_t*>(b)), size(bytes) {}

    const uint8_t* block;
    size_t size;
    // Once false it stays false: Add returns at once, so a single test after many calls covers
    // them all.
    bool ok = true;
    // Half-open pairs of first byte and end, kept for non-empty lists only.
    std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;

    // The bytes argument gives the record size when T is only the byte type of a raw list. An
    // empty list passes whatever its pointer is, since nothing will be read through it.
    template <typename T>
    bool Add(const T* first, int32_t count, size_t bytes = sizeof(T)) {
        if (!ok) return false;
        const auto* p = reinterpret_cast<const uint8_t*>(first);
        if (count < 0) return ok = false;
        if (count == 0) return true;
        // The count is compared with the space left divided by the record size, because
        // multiplying first could overflow. With 100 bytes left and records of 44, a count of 2
        // passes and 3 fails. The test against the block's end comes earlier so that the
        // subtraction cannot go negative.
        ok = p && p >= block + sizeof(Block) && p <= block + size && size_t(count) <= size_t(block + size - p) / bytes &&
             reinterpret_cast<uintptr_t>(p) % alignof(T) == 0;
        if (ok) spans.emplace_back(p, p + size_t(count) * bytes);
        return ok;
    }
    template <typename T>
    bool Add(const List<T>& list, size_t bytes = sizeof(T)) {
        return Add(list.first.get(), list.count, bytes);
    }
    // After sorting by start, comparing neighbours is enough to prove that no two spans overlap.
    // Spans that merely touch, such as 100 to 144 and 144 to 188, are accepted.
    bool Apart() {
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i)
            if (spans[i].first < spans[i - 1].second) return false;
        return true;
    }
};

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand. A
// length of 16 keeps at most 15 characters; the length must be at least 1.
void LoadName(char* name, int length, int32_t id) {
    std::strncpy(name, CampaignData::Text(id), size_t(length) - 1);
    name[length - 1] = '\0';
}

// Gives the place in the index for a key, or null after reporting a key out of range, so that one
// bad record is dropped and the rest of the table still loads. Callers store through it at once;
// when two records share a key, the later one replaces the earlier.
template <typename T>
T** Slot(std::vector<T*>& index, int key, int objectTypes, const char* what, int side) {
    if (key < 0 || key >= objectTypes) {
        debug("ERROR: side table %d: %s for object type %d, beyond the %d types; it is skipped\n", side, what, key,
              objectTypes);
        return nullptr;
    }
    return &index[size_t(key)];
}

// Cuts the empty tail, so an index ends at its highest used key: if type 5 is the last one
// present, 6 slots remain. Lookups must therefore test the key against the vector's size and not
// against the number of object types, and must still expect null in the gaps.
template <typename T>
void Shrink(std::vector<T*>& index) {
    while (!index.empty() && !index.back()) index.pop_back();
    index.shrink_to_fit();
}

}  // namespace

// A type count below zero is taken as 0, which makes every type key out of range. Check must come
// first, because the later steps follow the block's pointers without testing them again, and it
// also leaves the spans that BuildLoadouts needs. A null block_ marks a refused table.
SideTable::SideTable(void* block, size_t size, int side, int objectTypes)
    : side_(side), objectTypes_(objectTypes > 0 ? objectTypes : 0) {
    block_ = static_cast<Block*>(block);
    if (!Check(size)) {
        block_ = nullptr;
        return;
    }
    Build(objectTypes_);
    BuildLoadouts(size);
}

// A refused table was never registered and built nothing, so there is nothing to undo. The block's
// memory itself is not freed here.
SideTable::~SideTable() {
    if (!block_) return;
    // The cache is cleared only if it still holds this table; another table may have been
    // registered for the side since, and must stay.
    if (CampaignCache* cache = CampaignCache::Instance(); cache && cache->SideTable(side_) == this) {
        cache->SetSideTable(side_, nullptr);
        cache->SetSideTableEntry(side_, nullptr);
    }
    // Walks the block's list and not battleGroups_, because groups with the same key share one
    // slot there and the replaced ones would be missed.
    for (StdBattleGroup& group : std::span(block_->battleGroups.first.get(), size_t(block_->battleGroups.count)))
        group.Destroy();
    DestroyLoadouts();
}

// The loadout records built in place.
void SideTable::BuildLoadouts(size_t size) {
    loadouts_ = std::make_unique<LoadoutBlock>(block_, size);
    // Building writes into the loadout entries: none may lie over the fixed
    // part or another list.
    const auto* base = reinterpret_cast<const uint8_t*>(block_);
    loadouts_->Forbid(base, base + sizeof(Block));
    for (const auto& [first, end] : lists_) loadouts_->Forbid(first, end);
    // The spans from Check serve only this step, so they are dropped once handed over.
    lists_.clear();
    auto add = [this](auto& list, bool aircraft, const char* what) {
        if (aircraft ? loadouts_->AddAircraft(list.first.get(), list.count, what)
                     : loadouts_->AddTyped(list.first.get(), list.count, what))
            return;
        list.first.setWord(0);  // refused: the index finds none of them
        list.count = 0;
    };
    add(block_->compositions, true, "side table's loadout compositions");
    add(block_->entries1, false, "side table's loadout entries");
    add(block_->entries2, false, "side table's second loadout entries");
    loadouts_->Build(LoadoutTypes::Database());
}

void SideTable::DestroyLoadouts() {
    if (loadouts_) loadouts_->Destroy();
}

// Proves the block usable before anything follows its pointers, and changes it only by zeroing
// unusable floats. Each list is added before its records are read, level by level from forces to
// entries to legions to members. Two records that point to the same list count as an overlap, and
// the block is refused.
bool SideTable::Check(size_t size) {
    if (!block_ || size < sizeof(Block) || reinterpret_cast<uintptr_t>(block_) % 4 != 0) {
        debug("ERROR: side table %d: a block of %zu bytes is not a side table (%zu); it is not used\n", side_, size,
              sizeof(Block));
        return false;
    }
    Block& b = *block_;
    // Every list lies after the fixed part and apart from every other: the
    // construction writes into some of them.
    Ranges ranges(&b, size);
    ranges.Add(b.standardForces);
    ranges.Add(b.battleGroups);
    ranges.Add(b.capabilities);
    ranges.Add(b.substitutions);
    ranges.Add(b.availability);
    ranges.Add(b.typeValues);
    ranges.Add(b.compositions, 984);
    ranges.Add(b.entries1, 44);
    ranges.Add(b.entries2, 44);
    ranges.Add(b.planning.replenishments.get(), b.planning.replenishmentCount);
    for (const List<ForceChance>& table : b.forceTables) ranges.Add(table);
    // The loops test ranges.ok on every turn because the next level is read through pointers that
    // are valid only if the list holding them passed.
    for (int i = 0; ranges.ok && i < b.standardForces.count; ++i) {
        const sidetable::StandardForce& force = b.standardForces.first.get()[i];
        ranges.Add(force.entries.get(), force.entryCount);
        for (int e = 0; ranges.ok && e < force.entryCount; ++e) {
            const ForceEntry& entry = force.entries.get()[e];
            ranges.Add(entry.legions.get(), entry.legionCount);
            for (int l = 0; ranges.ok && l < entry.legionCount; ++l) {
                const LegionRecord& legion = entry.legions.get()[l];
                ranges.Add(legion.members.get(), legion.memberCount);
            }
        }
    }
    for (int i = 0; ranges.ok && i < b.substitutions.count; ++i) {
        const Substitution& sub = b.substitutions.first.get()[i];
        ranges.Add(sub.substitutes.get(), sub.count);
    }
    for (int i = 0; ranges.ok && i < b.battleGroups.count; ++i) {
        const StdBattleGroup& group = b.battleGroups.first.get()[i];
        // The count must fit a signed 32-bit number before it is passed to Add. Assigning ok here
        // cannot hide an earlier failure, since the loop runs only while it is true.
        ranges.ok = group.numEntries <= 0x7FFFFFFF;
        ranges.Add(group.composition.get(), int32_t(group.numEntries & 0x7FFFFFFF));
    }
    if (!ranges.ok || !ranges.Apart()) {
        debug("ERROR: side table %d: a list lies outside the block or over another; it is not used\n", side_);
        return false;
    }
    lists_ = std::move(ranges.spans);
    // A rating or planning value that is no number would spread through
    // every sum the planner makes with it.
    int unusable = 0;
    // Infinities are replaced as well as NaN. Each replacement is counted so that one message
    // covers them all.
    auto finite = [&unusable](float& value) {
        if (!std::isfinite(value)) value = 0.0f, ++unusable;
    };
    for (float& rating : b.ratings) finite(rating);
    PlanningValues& p = b.planning;
    for (float& share : p.categoryShareLow) finite(share);
    for (float& share : p.categoryShareHigh) finite(share);
    for (float& weight : p.missionWeights) finite(weight);
    for (float* value : {&p.capShare, &p.nodesLostPenalty, &p.nodeShareThreshold, &p.nodeSharePenalty,
                         &p.lowStrengthThreshold, &p.lowStrengthAdjustment, &p.highStrengthThreshold,
                         &p.highStrengthAdjustment, &p.objectiveThreshold, &p.victoryRatio})
        finite(*value);
    if (unusable) debug("ERROR: side table %d: %d ratings or planning values are no number; they are 0\n", side_, unusable);
    return true;
}

// Fills in the derived fields of the block's records and makes the indexes. It relies on Check
// having accepted all counts and pointers.
void SideTable::Build(int objectTypes) {
    Block& b = *block_;
    b.side = side_;
    for (int t = 0; t < kForceTables; ++t) {
        int sum = 0;
        for (const ForceChance& c : std::span(b.forceTables[t].first.get(), size_t(b.forceTables[t].count)))
            sum += c.chance;
        // An empty table passes without a message. A wrong sum is only reported here;
        // PickStandardForce deals with the shortfall when it draws.
        if (b.forceTables[t].count > 0 && sum != 100)
            debug("ERROR: Force chances add to %d, not 100, possible fatal error later\n", sum);
    }
    // Standard forces, their entries and legion compositions; each
    // composition also as the theatre's run-time record.
    size_t legions = 0;
    // Legions are counted first so that compositions_ gets its full size at once and its elements
    // do not move while it is filled.
    for (const sidetable::StandardForce& force : std::span(b.standardForces.first.get(), size_t(b.standardForces.count)))
        for (const ForceEntry& entry : std::span(force.entries.get(), size_t(force.entryCount)))
            legions += size_t(entry.legionCount);
    compositions_.reserve(legions);
    forceIndex_.assign(256, nullptr);
    for (sidetable::StandardForce& force : std::span(b.standardForces.first.get(), size_t(b.standardForces.count))) {
        int chances = 0;
        for (int e = 0; e < force.entryCount; ++e) {
            ForceEntry& entry = force.entries.get()[e];
            LoadName(entry.name, ForceEntry::kNameLength, entry.nameId);
            entry.index = uint8_t(e);
            chances += entry.chance;
            for (int l = 0; l < entry.legionCount; ++l) {
                LegionRecord& legion = entry.legions.get()[l];
                // A legion's size is the sum of its members' counts, not the number of member
                // records: two records with counts 3 and 4 give 7. CreateLegions skips a legion
                // whose size is 0.
                int members = 0;
                for (const LegionComposition::Entry& m : std::span(legion.members.get(), size_t(legion.memberCount)))
                    members += m.count;
                if (members > kMaxLegionSize) debug("ERROR: some legion has size %d (max 24)", members);
                legion.size = uint8_t(members);
                // Legion, entry and force id together form the key that Composition searches by.
                // The third legion of the second entry in force 5 gets 2, 1, 5.
                legion.index[0] = uint8_t(l);
                legion.index[1] = uint8_t(e);
                legion.index[2] = force.id;
                legion.name.set(entry.name);
                LegionComposition& composition = compositions_.emplace_back();
                // Points at the member records inside the block; they are not copied.
                composition.entries = legion.members.get();
                composition.numEntries = legion.memberCount;
                std::memcpy(composition.index, legion.index, sizeof composition.index);
                composition.name = entry.name;
            }
        }
        LoadName(force.name, StandardForce::kNameLength, force.nameId);
        // Each full 100 of chances stands for one unit, rounded to the nearest: 249 gives 2 and
        // 250 gives 3. CreateForceGroups likewise picks at most one entry per 100.
        force.unitCount = uint8_t((chances + 50) / 100);
        forceIndex_[force.id] = &force;  // a later force with the id wins
    }
    Shrink(forceIndex_);
    // One slot for each value a byte can hold; the key is the first byte of the group's side data,
    // and a later group with the same key takes the slot.
    battleGroups_.assign(256, nullptr);
    for (StdBattleGroup& group : std::span(b.battleGroups.first.get(), size_t(b.battleGroups.count)))
        battleGroups_[group.sideData8[0]] = StdBattleGroup::Construct(&group);
    Shrink(battleGroups_);
    capabilityIndex_.assign(size_t(objectTypes), nullptr);
    for (const sidetable::Capability& c : std::span(b.capabilities.first.get(), size_t(b.capabilities.count)))
        if (auto* slot = Slot(capabilityIndex_, c.type, objectTypes, "a capability", side_)) *slot = &c;
    Shrink(capabilityIndex_);
    typeValueIndex_.assign(size_t(objectTypes), nullptr);
    for (const sidetable::TypeValue& v : std::span(b.typeValues.first.get(), size_t(b.typeValues.count)))
        if (auto* slot = Slot(typeValueIndex_, v.type, objectTypes, "a type value", side_)) *slot = &v;
    Shrink(typeValueIndex_);
    RebuildAvailability();
    // Registration comes last, when the indexes are complete. The cache is given the address of
    // the availability vector itself, which SetAvailability and RebuildAvailability refill in
    // place.
    if (CampaignCache* cache = CampaignCache::Instance()) {
        cache->SetSideTable(side_, this);
        cache->SetSideTableEntry(side_, &availabilityIndex_);
    }
}

// Points the index back at the block's own records, which also undoes an earlier SetAvailability.
// The counts in the records are left as they are.
void SideTable::RebuildAvailability() {
    availabilityIndex_.assign(size_t(objectTypes_), nullptr);
    if (!block_) return;
    for (ObjectAvailability& a : std::span(block_->availability.first.get(), size_t(block_->availability.count)))
        if (auto* slot = Slot(availabilityIndex_, a.type, objectTypes_, "an availability", side_)) *slot = &a;
    Shrink(availabilityIndex_);
}

// Gives the block's records even while SetAvailability has the index pointing elsewhere, and
// includes any whose type the index skipped.
std::span<const ObjectAvailability> SideTable::OwnAvailability() const {
    if (!block_) return {};
    return {block_->availability.first.get(), size_t(block_->availability.count)};
}

// Replaces the whole index with the caller's records: a type missing from the list has no
// availability afterwards, even if the block has a record for it. Only pointers are kept, so the
// records must live until the index is next rebuilt.
void SideTable::SetAvailability(const BlockList<ObjectAvailability*, 10>& list) {
    availabilityIndex_.assign(size_t(objectTypes_), nullptr);
    for (int i = 0; i < list.Count(); ++i) {
        ObjectAvailability* a = list[i];
        if (!a) continue;
        if (auto* slot = Slot(availabilityIndex_, a->type, objectTypes_, "a requested squadron", side_)) *slot = a;
    }
    Shrink(availabilityIndex_);
}

// Returns to the starting state: battle groups are cleared, the index goes back to the block's
// records, and their counts restart from initialTotal. Records supplied through SetAvailability
// are dropped from the index but not changed.
void SideTable::Reset() {
    if (!block_) return;
    for (StdBattleGroup* group : battleGroups_)
        if (group) group->Clear();
    RebuildAvailability();
    for (ObjectAvailability& a : std::span(block_->availability.first.get(), size_t(block_->availability.count))) {
        a.used = 0;
        a.total = a.referenceTotal = a.initialTotal;
    }
}

void SideTable::ReplenishBattleGroups(int turn) {
    if (!block_) return;
    const ReplenishmentTable table{block_->planning.replenishments.get(), block_->planning.replenishmentCount};
    for (StdBattleGroup* group : battleGroups_)
        if (group) group->Replenish(turn, table);
}

void SideTable::AddBattleGroupsToTheatre(int side, Theatre& theatre) {
    for (StdBattleGroup* group : battleGroups_)
        if (group) theatre.AddBattleGroup(group, true, side);
}

// Null means either an index out of range or a gap between used keys, so a loop up to
// NumBattleGroups must test each result.
StdBattleGroup* SideTable::BattleGroupAt(int i) const {
    return i >= 0 && i < NumBattleGroups() ? battleGroups_[size_t(i)] : nullptr;
}

// A type without a record gives 0, the same as a record whose value is 0.
int32_t SideTable::TypeValue(int objectType) const {
    const sidetable::TypeValue* v = At(typeValueIndex_, objectType);
    return v ? v->value : 0;
}

const StandardForce* SideTable::StandardForce(int id) const { return At(forceIndex_, id); }

// Compares all three key bytes in a linear search. The pointer stays good for the table's life,
// because compositions_ is filled only during Build.
const LegionComposition* SideTable::Composition(const uint8_t index[3]) const {
    for (const LegionComposition& c : compositions_)
        if (std::memcmp(c.index, index, sizeof c.index) == 0) return &c;
    return nullptr;
}

// Maps category, subcategory and, for one passive kind, function to a position in the ratings.
// Ground subcategory 4 gives rating 3, for example, while passive subcategory 2 with function 2
// gives rating 12. Some kinds share a rating: naval and passive subcategory 16 both use 10.
float SideTable::RatingFor(const WOFlags& flags) const {
    const int sub = flags.SubCategory();
    int n = -1;
    switch (flags.CategoryBits()) {
        case WOFlags::kAircraft: n = 0; break;
        case WOFlags::kGroundForce: n = sub == 1 ? 1 : sub == 2 ? 2 : sub == 4 ? 3 : -1; break;
        case WOFlags::kPassive:
            switch (sub) {
                case 1: n = 6; break;
                case 2: n = flags.Function() == 1 ? 4 : flags.Function() == 2 ? 12 : flags.Function() == 4 ? 5 : -1; break;
                case 4: n = 11; break;
                case 8:
                case 128: n = 7; break;
                case 16: n = 10; break;
                case 32: n = 9; break;
                case 64: n = 8; break;
                default: break;
            }
            break;
        case WOFlags::kNaval:
            n = (sub == 1 || sub == 4 || sub == 8) ? 13 : (sub == 2 || sub == 32) ? 14 : sub == 16 ? 10 : -1;
            break;
        default: break;
    }
    return n >= 0 ? RatingAt(n) : 0.0f;  // a kind without a rating: 0
}

// For a draw that is not negative, k runs from 2 to 7 with equal chances, so the factor on the
// rating lies between 200 and about 381. A draw of 250 gives k = 4, log2 of which is 2, and so 300
// times rating 0.
float SideTable::RandomAirRating(RandSeed& seed) const {
    const int k = (seed.Next() % 600) / 100 + 2;
    return 100.0f * RatingAt(0) * (1.0f + std::log2(float(k)));
}

// The first record for a type wins here, unlike in the indexes, where the last one does.
const Substitution* SideTable::FindSubstitutes(int objectType) const {
    if (!block_) return nullptr;
    for (const Substitution& s : std::span(block_->substitutions.first.get(), size_t(block_->substitutions.count)))
        if (s.type == objectType) return &s;
    return nullptr;
}

// Takes n of the type, or of the first substitute in list order that has enough, and returns the
// type actually taken. The free number must exceed n: with 3 free, 2 can be taken but 3 cannot.
// Taking lowers total, not used. Substitutes of a substitute are not tried, and kNoObject means
// that nothing was changed.
uint16_t SideTable::TakeObject(int objectType, int n) {
    auto take = [n](ObjectAvailability& a) { a.total = uint16_t(a.total > n ? a.total - n : 0); };
    if (ObjectAvailability* a = Availability(objectType); a && n < a->Free()) {
        take(*a);
        return uint16_t(objectType);
    }
    if (const Substitution* s = FindSubstitutes(objectType)) {
        for (uint16_t type : std::span(s->substitutes.get(), size_t(s->count))) {
            ObjectAvailability* a = Availability(type);
            if (a && a->Free() > n) {
                take(*a);
                return type;
            }
        }
    }
    return kNoObject;
}

// Works on exactly the type passed, so after a substitution the caller needs the type that
// TakeObject returned. A type without availability is ignored.
void SideTable::Recover(int objectType, int n) {
    if (ObjectAvailability* a = Availability(objectType)) a->Recover(n);
}

// Walks the chances, taking each off the draw until one covers it. With chances 30, 50 and 20, a
// draw of 65 becomes 35 after the first and falls in the second. If the chances add up to 90,
// draws from 90 to 99 run off the end and give force 0, as do a table number out of range and a
// refused block.
int SideTable::PickStandardForce(int forceTable, RandSeed& seed) const {
    int r = seed.Next() % 100;
    if (block_ && forceTable >= 0 && forceTable < kForceTables) {
        for (const ForceChance& c : std::span(block_->forceTables[forceTable].first.get(),
                                              size_t(block_->forceTables[forceTable].count))) {
            if (r < c.chance) return c.forceId;
            r -= c.chance;
        }
    }
    debug("ERROR: Force chances didn't add up to 100, selecting entry zero, this may be bad.\n");
    return 0;
}

// Makes a group for each legion of the entry and keeps those that end up with members. The
// returned list is a member that the next call clears without deleting, so the caller must take
// over the groups before then.
const std::vector<PlacedGroup*>& SideTable::CreateLegions(const ForceEntry& entry, ::Availability* availability) {
    legions_.clear();
    for (const LegionRecord& legion : std::span(entry.legions.get(), size_t(entry.legionCount))) {
        if (legion.size == 0) continue;
        const LegionComposition* composition = Composition(legion.index);
        auto* group = new PlacedGroup(composition, availability);
        if (group->NumMembers() > 0)
            legions_.push_back(group);
        else
            delete group;
    }
    return legions_;
}

// Makes the groups of a whole force, with at most one entry chosen from each run of chances adding
// up to 100. With chances 60, 40 and 100, a first draw of 75 passes the 60, leaves 15 and picks
// the second entry; the third then gets a draw of its own. The result is valid until the next
// call, and its groups belong to the caller.
const std::vector<PlacedGroup*>& SideTable::CreateForceGroups(const sidetable::StandardForce& force,
                                                              ::Availability* availability, RandSeed& seed,
                                                              float strength) {
    groups_.clear();
    int r = seed.Next() % 100, sum = 0;
    bool picking = true;
    for (const ForceEntry& entry : std::span(force.entries.get(), size_t(force.entryCount))) {
        // Summed for every entry, even after a pick, because the sum is what shows where the next
        // run of 100 begins.
        sum += entry.chance;
        if (picking) {
            if (r < entry.chance) {
                // At a strength of 1 or more there is no second draw, so strength also changes how
                // many numbers the seed gives out. A second draw of 40 passes at strength 0.5 and
                // fails at 0.3.
                const bool taken = strength >= 1.0f || strength >= float(seed.Next() % 100) / 100.0f;
                if (taken) {
                    const std::vector<PlacedGroup*>& made = CreateLegions(entry, availability);
                    groups_.insert(groups_.end(), made.begin(), made.end());
                    legions_.clear();  // the groups are the result's now
                }
                // An entry refused for lack of strength still uses up its run; no other entry
                // takes its place.
                picking = false;
            } else {
                r -= entry.chance;
            }
        }
        // Each block of chances adding up to 100 gives at most one entry.
        if (!picking && sum % 100 == 0) {
            r = seed.Next() % 100;
            picking = true;
        }
    }
    return groups_;
}

// Picks from one run of 100 by shifting the draw past the earlier ones. With chances 60, 40 and
// 100, block 1 and a draw of 30 start at 130, which falls to 70, then 30, and picks the third
// entry. Running off the end is a fatal error, unlike in PickStandardForce.
const ForceEntry* SideTable::PickForceEntry(const sidetable::StandardForce& force, int block, RandSeed& seed) const {
    int r = seed.Next() % 100 + 100 * block;
    for (const ForceEntry& entry : std::span(force.entries.get(), size_t(force.entryCount))) {
        if (r < entry.chance) return &entry;
        r -= entry.chance;
    }
    debugFatal("Force chances didn't add up to 100\n");
}

void SideTable::ChangeTheatreCleanup() { debugFatal("Side Tables shouldn't have ChangeTheatreCleanup called!\n"); }

// Finds one default loadout per object type. Later sources overwrite earlier ones, so the side's
// own records win over the shared tables, and within each source entries win over compositions.
// The slots point into those records, which must outlive the index.
void SideTable::IndexDefaultLoadouts(const LoadoutSources& tables, const SideTypes& types) {
    loadoutIndex_.assign(size_t(objectTypes_), DefaultLoadout{});
    if (!block_) return;
    // Copied byte by byte because the records are raw bytes, with no promise of alignment for a
    // 16-bit read.
    auto key = [](const uint8_t* record, size_t at) {
        uint16_t type = 0;
        std::memcpy(&type, record + at, sizeof type);
        return int(type);
    };
    auto index = [&](std::span<const uint8_t> records, size_t bytes, DefaultLoadout::Kind kind, const char* what) {
        // Only whole records are read: 100 bytes of 44-byte records give those at 0 and 44, and
        // the last 12 bytes are ignored.
        for (size_t at = 0; at + bytes <= records.size(); at += bytes) {
            const uint8_t* record = records.data() + at;
            // The object type sits 4 bytes into a composition but at the very start of an entry.
            const int type = key(record, kind == DefaultLoadout::kComposition ? 4 : 0);
            if (type < 0 || type >= objectTypes_) {
                debug("ERROR: side table %d: %s for object type %d, beyond the %d types; it is skipped\n", side_,
                      what, type, objectTypes_);
                continue;
            }
            loadoutIndex_[size_t(type)] = {record, kind};
        }
    };
    // A list refused by BuildLoadouts has a null pointer and becomes an empty span here.
    auto own = [](const List<uint8_t>& list, size_t bytes) {
        return std::span<const uint8_t>(list.first.get(), list.first.get() ? size_t(list.count) * bytes : 0);
    };
    index(tables.compositions, kCompositionBytes, DefaultLoadout::kComposition, "a loadout composition");
    index(tables.entries[0], kEntryBytes, DefaultLoadout::kEntry, "a loadout entry");
    index(tables.entries[1], kEntryBytes, DefaultLoadout::kEntry, "a loadout entry");
    index(own(block_->compositions, kCompositionBytes), kCompositionBytes, DefaultLoadout::kComposition,
          "a loadout composition");
    index(own(block_->entries1, kEntryBytes), kEntryBytes, DefaultLoadout::kEntry, "a loadout entry");
    const int playerType = block_->playerAircraftType, squadronType = block_->playerSquadronAircraftType;
    // Looked up before the loop below fills any gaps, so the player's aircraft can borrow only a
    // loadout that came from a real record, not a general default.
    const DefaultLoadout squadron = DefaultLoadoutOf(squadronType);
    for (int type = 0; type < objectTypes_; ++type) {
        DefaultLoadout& slot = loadoutIndex_[size_t(type)];
        // Defaults fill only the types for which no source had a record.
        if (slot.kind != DefaultLoadout::kNone) continue;
        const int category = types.Category(type);
        if (category == SideTypes::kAircraftCategory) {
            if (type == playerType && squadron.kind != DefaultLoadout::kNone)
                slot = squadron;
            else if (tables.defaultComposition)
                slot = {tables.defaultComposition, DefaultLoadout::kComposition};
        } else if ((category == 2 || category == 32) && tables.defaultWeapon) {
            slot = {tables.defaultWeapon, DefaultLoadout::kEntry};
        }
    }
}
