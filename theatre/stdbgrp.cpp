/*
 * Holds a battle group: the ships it owns, its sea zone, its sightings by side, and what follows
 * from them, such as value, carriers and repairs. Construct finishes a record that already carries
 * its composition; the ships come later, from CreateShips or a loaded file, and both ways lead
 * through AddShip. Until there are ships, questions about flight decks and carriers are answered
 * from the composition. Replenish walks ships and composition side by side, so the two have to
 * keep the same order.
 */
#include "theatre/stdbgrp.h"

#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "platform/arena.h"
#include "shell/blocklist.h"
#include "theatre/campdata.h"
#include "theatre/campgrp.h"

namespace {

void InitBattle();
TagScope g_battle("Standard Battle Group", InitBattle, 2);
void InitBattle() {
    DefineScope(g_battle, &CampaignGroup::Scope(), {{9, "Sea Zone"}, {10, "Ship"}, {11, "Seen By"}, {12, "Owner"}});
}

constexpr int kShipStep = 4;

void LoadTag(void* object, Fieldbook& file, Tag& tag) {
    auto* group = static_cast<StdBattleGroup*>(object);
    switch (tag.Number()) {
        case 8: {
            if (!file.StartList()) break;
            // Read one by one into locals, in the order Save writes them; as arguments of Set,
            // their order of evaluation would not be fixed.
            const int type = file.GetByte();
            const int side = file.GetByte();
            const int number = file.GetUInt16();
            const int member = file.GetByte();
            file.ReadEndList();
            WOID id;
            id.Set(type, side, number, member);
            group->id = id;
            break;
        }
        case 9: {
            const int zone = file.GetUInt16();
            if (zone < StdBattleGroup::kFirstSeaZone || zone > INT16_MAX) {
                debug("WARNING: %s: battle group sea zone %d is not a sea zone; the group is in none", file.FileName(),
                      zone);
                break;
            }
            // The theatre's sea zones are not built yet: the group keeps the id.
            group->SetNoSeaZone();
            // SetNoSeaZone sets the id to -1 as well, so the zone is stored after it.
            group->seaZone = static_cast<int16_t>(zone);
            break;
        }
        case 10:
            if (PersistentCampaignObject* ship = PersistentCampaignObject::LoadByType(file)) group->AddShip(ship);
            break;
        case 11: {
            // Both bytes are read before the side is checked, so a skipped sighting still uses up
            // its value.
            const int side = file.GetByte();
            const int seen = file.GetByte();
            if (side >= StdBattleGroup::kSides) {
                debug("WARNING: %s: battle group sighting by side %d skipped", file.FileName(), side);
                break;
            }
            group->seenBy[side] = seen;
            break;
        }
        case 12: group->owner = file.GetByte(); break;
        default: file.UnhandledTag(tag, "Campaign Grouping");
    }
}

}  // namespace

TagScope& StdBattleGroup::Scope() { return g_battle; }

const ReplenishmentRecord* ReplenishmentTable::Find(int type) const {
    for (int i = 0; i < count; ++i)
        if (records[i].type == type) return &records[i];
    return nullptr;
}

// Works on a record already in memory: composition, nameId and the default zone level are read
// from it, not set. The ship list is overwritten without being freed, so a group that owns ships
// needs Destroy first.
StdBattleGroup* StdBattleGroup::Construct(void* record) {
    auto* group = static_cast<StdBattleGroup*>(record);
    group->own = 0;
    group->id = WOID::Null();
    group->SetNoSeaZone();
    group->ships = BattleShipList{0, 0, {}};
    std::memset(group->seenBy, 0, sizeof group->seenBy);
    group->owner = 1;
    std::memset(group->name, 0, sizeof group->name);
    std::strncpy(group->name, CampaignData::Text(static_cast<int32_t>(group->nameId)), kNameSize - 1);
    // The strength of the full composition: 2 ships of 1000 and 4 of 300 give 3200. Damage to the
    // ships does not enter into it.
    group->totalHitPoints = 0;
    const BattleComposition* entries = group->composition.get();
    for (uint32_t e = 0; entries && e < group->numEntries; ++e)
        group->totalHitPoints += entries[e].count * CampaignData::Type(entries[e].type).hitPoints;
    return group;
}

void StdBattleGroup::Destroy() {
    // The group owns its ships; their array comes from LowResize and so goes back through LowFree.
    // The emptied list lets AddShip start over.
    Addr32<PersistentCampaignObject>* items = ships.items.get();
    for (int i = 0; i < ships.count; ++i) delete items[i].get();
    platform::LowFree(items);
    ships = BattleShipList{0, 0, {}};
}

const PersistentCampaignObject* StdBattleGroup::Ship(int i) const {
    return i >= 0 && i < ships.count ? ships.items.get()[i].get() : nullptr;
}

int StdBattleGroup::MemberType(int member) const {
    const PersistentCampaignObject* ship = Ship(member);
    return ship ? ship->Type() : PersistentCampaignObject::kNoType;
}

int StdBattleGroup::MemberDamage(int member) const {
    const PersistentCampaignObject* ship = Ship(member);
    return ship ? ship->Damage() : 0;
}

bool StdBattleGroup::IsMemberAlive(int member) const {
    return MemberDamage(member) < CampaignData::Type(MemberType(member)).hitPoints;
}

int StdBattleGroup::LiveValue() const {
    int total = 0;
    for (int i = 0; i < ships.count; ++i)
        if (IsMemberAlive(i)) total += CampaignData::Type(MemberType(i)).value;
    return total;
}

// Dead ships count here too, unlike in LiveValue. The test for i == 0 lets the first ship set best
// even when its value is below zero.
float StdBattleGroup::Value(const GroupRatings& attacker) const {
    float best = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < ships.count; ++i) {
        const CampaignTypeInfo info = CampaignData::Type(MemberType(i));
        const float v = attacker.RatingFor(info.flags) * static_cast<float>(info.value);
        if (i == 0 || v > best) best = v;
        sum += v;
    }
    return GroupValue(best, sum, ships.count);
}

// Takes over the ship in both outcomes: a refused one is deleted, so the caller must not touch it
// after false.
bool StdBattleGroup::AddShip(PersistentCampaignObject* ship) {
    if (ships.count >= blocklistdetail::kMaxCapacity) {
        debug("WARNING: a battle group holds at most %d ships; the ship is dropped", blocklistdetail::kMaxCapacity);
        delete ship;
        return false;
    }
    if (ships.count == ships.capacity) {
        // Room grows in steps of 4, from 0 to 4 and from 4 to 8, up to the limit. The array may
        // move, so an address into it does not outlast an AddShip that grows it.
        int capacity = (ships.count / kShipStep) * kShipStep + kShipStep;
        if (capacity > blocklistdetail::kMaxCapacity) capacity = blocklistdetail::kMaxCapacity;
        auto* grown = static_cast<Addr32<PersistentCampaignObject>*>(
            platform::LowResize(ships.items.get(), sizeof(Addr32<PersistentCampaignObject>) * size_t(capacity)));
        ships.items.set(grown);
        ships.capacity = static_cast<uint16_t>(capacity);
    }
    ships.items.get()[ships.count].set(ship);
    ++ships.count;
    return true;
}

void StdBattleGroup::SetSeaZone(int zoneId, const WOPosition& at, int level, int radius, int buffer) {
    seaZone = static_cast<int16_t>(zoneId);
    for (int axis = 0; axis < 3; ++axis) position[axis] = at[axis].Raw();
    zoneLevel = static_cast<uint8_t>(level);
    functionalRadius = static_cast<uint8_t>(radius);
    radiusBuffer = static_cast<uint8_t>(buffer);
}

void StdBattleGroup::SetNoSeaZone() { SetSeaZone(-1, WOPosition::Zero, defaultZoneLevel, 0, 0); }

// Ships are made in the order of the composition, which Replenish relies on to match ship and
// entry. A refusal means the list is full, so the rest is given up.
void StdBattleGroup::CreateShips() {
    const BattleComposition* entries = composition.get();
    for (uint32_t e = 0; entries && e < numEntries; ++e)
        for (int i = 0; i < entries[e].count; ++i)
            if (!AddShip(new PersistentCampaignObject(entries[e].type))) return;
}

void StdBattleGroup::SetShipDamage(int i, int damage) {
    if (i >= 0 && i < ships.count) ships.items.get()[i]->SetDamage(damage);
}

// Once there are ships, the living ones decide: a group whose flight decks are all lost answers
// false and does not fall back on its composition.
bool StdBattleGroup::CanOperateAircraft() const {
    if (ships.count > 0) {
        for (int i = 0; i < ships.count; ++i)
            if (IsMemberAlive(i) && CampaignData::Type(MemberType(i)).flightDeck) return true;
        return false;
    }
    const BattleComposition* entries = composition.get();
    for (uint32_t e = 0; entries && e < numEntries; ++e)
        if (entries[e].count > 0 && CampaignData::Type(entries[e].type).flightDeck) return true;
    return false;
}

namespace {

bool IsCarrierType(int type) {
    const CampaignTypeInfo info = CampaignData::Type(type);
    const int category = info.flags.CategoryBits();
    const int sub = info.flags.SubCategory();
    // The test of known matters because an info with zeroed flags would otherwise pass as category
    // 0, subcategory 0.
    return info.known && (category == 0 || category == 32) && (sub == 0 || sub == 1);
}

}  // namespace

// Gives the carrier's type, not its member index, or -1 for none; ships and composition are
// consulted as in CanOperateAircraft.
int StdBattleGroup::FindCarrier() const {
    if (ships.count > 0) {
        for (int i = 0; i < ships.count; ++i)
            if (IsMemberAlive(i) && IsCarrierType(MemberType(i))) return MemberType(i);
        return -1;
    }
    const BattleComposition* entries = composition.get();
    for (uint32_t e = 0; entries && e < numEntries; ++e)
        if (entries[e].count > 0 && IsCarrierType(entries[e].type)) return entries[e].type;
    return -1;
}

int StdBattleGroup::CarrierAirfieldIndex() const {
    const int carrier = FindCarrier();
    return carrier >= 0 ? CampaignData::Type(carrier).airfieldIndex : -1;
}

void StdBattleGroup::Replenish(int cycle, const ReplenishmentTable& table) {
    if (ships.count == 0) return;
    const BattleComposition* entries = composition.get();
    int s = 0;
    for (uint32_t e = 0; entries && e < numEntries; ++e) {
        const BattleComposition& entry = entries[e];
        const ReplenishmentRecord* record = table.Find(entry.type);
        if (!record) {
            debug("WARNING: no replenishment data for %s(%d)\n", CampaignData::Type(entry.type).name, entry.type);
            // The ships of the skipped entry still have to be counted, or later entries would be
            // matched with the wrong ships.
            s += entry.count;
            continue;
        }
        int period = record->period;
        if (period < 1) {
            debug("WARNING: replenishment period %d of type %d counts as 1", period, entry.type);
            period = 1;
        }
        // Adding the group number spreads the groups over the cycles: with period 3, group 5 is
        // due in cycles 1, 4 and 7. n is set anew for each entry, so it limits renewals by entry,
        // not by group.
        int n = (id.GroupNumber() + cycle) % period == 0 ? replenishmentCount : 0;
        const int h = CampaignData::Type(entry.type).hitPoints;
        for (int i = 0; i < entry.count; ++i, ++s) {
            if (s >= ships.count) return;
            PersistentCampaignObject* ship = ships.items.get()[s].get();
            if (ship->Damage() == 0) continue;
            // With 1000 hit points, damage above 750 first sets a minimum of 250. A living ship is
            // then repaired by 200 at most, while a dead one is past repair and is renewed only as
            // long as n lasts.
            if (ship->Damage() > 0.75 * h) ship->SetMinimumDamage(static_cast<int>(0.25 * h));
            if (ship->Damage() < h) {
                ship->Repair(ship->Damage() < 200 ? ship->Damage() : 200);
            } else if (n > 0) {
                ship->SetDamage(0);
                --n;
            }
        }
    }
}

void StdBattleGroup::Clear() {
    std::memset(seenBy, 0, sizeof seenBy);
    SetNoSeaZone();
    Destroy();
}

void StdBattleGroup::Save(Fieldbook& file) const {
    file.OpenScope(g_battle);
    file.PutTag(8);
    file.StartList();
    file.PutByte(static_cast<uint8_t>(id.GroupType()));
    file.PutByte(static_cast<uint8_t>(id.Side()));
    file.PutUInt16(static_cast<uint16_t>(id.GroupNumber()));
    file.PutByte(static_cast<uint8_t>(id.Member()));
    file.EndList();
    // A missing zone, like a sighting of 0 below, is left out, since a constructed group starts
    // with those values.
    if (seaZone >= 0) {
        file.PutTag(9);
        file.PutUInt16(static_cast<uint16_t>(seaZone));
    }
    for (int i = 0; i < ships.count; ++i) {
        file.PutTag(10);
        ships.items.get()[i]->SaveByType(file);
    }
    for (int side = 0; side < kSides; ++side) {
        if (seenBy[side] == 0) continue;
        file.PutTag(11);
        file.PutByte(static_cast<uint8_t>(side));
        file.PutByte(static_cast<uint8_t>(seenBy[side] & 0xFF));
    }
    file.PutTag(12);
    file.PutByte(owner);
    file.CloseScope();
}

// Adds to what the group holds: loaded ships are appended and sightings not in the file stay, so a
// group in use needs Clear first.
bool StdBattleGroup::Load(Fieldbook& file) { return file.LoadWithinScope(g_battle, this, LoadTag); }
