/*
 * Checks that campaign groups keep their members, damage, names and places through use, saving and
 * loading. RoundTrip writes a group by type and reads it back through the factory; ByType returns
 * only the bytes, so saving a loaded group again and comparing shows whether anything was lost,
 * even fields without a getter. Bad records are written tag by tag with Written and must be
 * skipped with a log message rather than stop the load. Battle groups are built inside raw memory
 * instead, which BattleRecord prepares and releases. Formation and composition sources are shared
 * by all placed groups, so tests that set them also reset them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/testsupport.h"
#include "tests/theatre/grouptest.h"
#include "theatre/avail.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"

namespace {

using grouptest::Bytes;
using grouptest::Dump;
using grouptest::Written;

// Saves a group by type and loads it back through the group factory.
CampaignGroup* RoundTrip(const CampaignGroup& group, std::vector<uint8_t>* first = nullptr) {
    const std::vector<uint8_t> bytes = Bytes([&](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        group.SaveByType(f);
        f.CloseScope();
    });
    if (first) *first = bytes;
    Fieldbook in;
    in.SetFileName("groups.tag");
    EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    CampaignGroup* loaded = nullptr;
    // The callback captures nothing, so the result travels through the void pointer, which here is
    // the address of loaded.
    in.LoadWithinScope(CampaignGroup::Scope(), &loaded, [](void* out, Fieldbook& f, Tag&) {
        *static_cast<CampaignGroup**>(out) = CampaignGroup::LoadByType(f);
    });
    return loaded;
}

std::vector<uint8_t> ByType(const CampaignGroup& group) {
    std::vector<uint8_t> bytes;
    // The reloaded copy is not needed here, only the bytes, so it is deleted at once; deleting
    // null would do no harm.
    delete RoundTrip(group, &bytes);
    return bytes;
}

TEST(PlacedGroups, TakeTheirMembersFromWhatIsAvailable) {
    const LegionComposition::Entry entries[] = {{10, 4}, {11, 2}};
    LegionComposition composition{entries, 2, {1, 2, 3}, "Armoured Company"};
    Availability availability;
    ObjectAvailability record;
    // 8 in total less 5 used leaves 3, so only three of the four wanted members of type 10 join
    // and the used count rises to 8. Type 11 has no record and is not limited: both of its members
    // join.
    record.type = 10, record.total = 8, record.used = 5;
    availability.records.push_back(record);
    PlacedGroup group(&composition, &availability);
    ASSERT_EQ(group.NumMembers(), 5);
    const int expected[] = {10, 10, 10, 11, 11};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(group.MemberType(i), expected[i]);
    EXPECT_EQ(availability.records[0].used, 8);
    EXPECT_STREQ(group.Name(), "Armoured Company");
}

TEST(PlacedGroups, SurviveSaveAndLoadWithEveryField) {
    const LegionComposition::Entry entries[] = {{10, 2}};
    LegionComposition composition{entries, 1, {4, 5, 6}, "Recce"};
    PlacedGroup group(&composition, nullptr);
    WOID id;
    id.Set(2, 1, 3, 255);
    group.SetId(id);
    group.SetNode(nullptr, 42);
    // The fractions and the negative y are deliberate: positions are saved in whole units, rounded
    // down and not towards zero, so 1000.7 comes back as 1000 and -20.2 as -21.
    group.SetPosition(WOPosition(Fint(1000.7f), Fint(-20.2f), Fint(5.0f)));
    group.SetHeading(2.5f);
    group.SetFormation(9);
    group.SetMission(3);
    group.SetRadarUse(2);
    group.SetOwner(0);
    std::vector<uint8_t> first;
    auto* loaded = dynamic_cast<PlacedGroup*>(RoundTrip(group, &first));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Id(), id);
    EXPECT_EQ(loaded->NodeNumber(), 42);
    EXPECT_EQ(loaded->Position(), WOPosition(Fint::FromUnits(1000), Fint::FromUnits(-21), Fint::FromUnits(5)));
    EXPECT_EQ(loaded->Heading(), 2.5f);
    EXPECT_EQ(loaded->NumMembers(), 2);
    EXPECT_EQ(loaded->MemberType(1), 10);
    EXPECT_EQ(loaded->Formation(), 9);
    EXPECT_EQ(loaded->Mission(), 3);
    EXPECT_EQ(loaded->RadarUse(), 2);
    EXPECT_EQ(loaded->Owner(), 0);
    // Saving the loaded group again must give the same bytes. Rounding does not disturb this,
    // since the position is already whole after the first save.
    EXPECT_EQ(ByType(*loaded), first) << Dump(first);
    delete loaded;
}

TEST(PlacedGroups, ALegionWithoutCompositionIsSavedWithAWarning) {
    // The capture has to exist before the save that logs the warning.
    vextest::LogCapture log;
    PlacedGroup group;
    const std::string text = Dump(ByType(group));
    EXPECT_TRUE(log.Has("WARNING: Saving broken legion")) << log.All();
    // The group is still written, but with no composition entry at all, not an empty one.
    EXPECT_EQ(text.find("Legion Composition"), std::string::npos);
}

TEST(PlacedGroups, ACompositionTheSideLacksIsSkipped) {
    // Every lookup answers null here, as for a side that lacks the composition. The group below
    // gets its composition directly, so saving works and only the load meets the gap.
    PlacedGroup::SetCompositionSource([](int, const uint8_t*) -> const LegionComposition* { return nullptr; });
    const LegionComposition::Entry entries[] = {{10, 1}};
    LegionComposition composition{entries, 1, {9, 9, 9}, "Gone"};
    PlacedGroup group(&composition, nullptr);
    vextest::LogCapture log;
    CampaignGroup* loaded = RoundTrip(group);
    // The source is shared by the whole class, so it is reset before the first ASSERT, which could
    // leave the test early and pass the stub on to later tests.
    PlacedGroup::SetCompositionSource(nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<PlacedGroup*>(loaded)->Composition(), nullptr);
    EXPECT_TRUE(log.Has("no legion composition 9/9/9")) << log.All();
    delete loaded;
}

TEST(PlacedGroups, MemberPositionsUseTheGroupsOwnFormation) {
    // The stub encodes its arguments in the offset, x for the formation and y for the slot, so the
    // result shows which values were asked for.
    PlacedGroup::SetFormationSource([](int formation, int slot) {
        return WOPosition(Fint::FromUnits(formation), Fint::FromUnits(slot), Fint::FromUnits(0));
    });
    PlacedGroup group;
    group.AddMember(10);
    group.AddMember(11);
    group.SetFormation(12);
    group.SetPosition(WOPosition(Fint::FromUnits(100), Fint::FromUnits(200), Fint::FromUnits(0)));
    // The positions must be fetched while the stub is still installed. Slot 1 in formation 12
    // gives the offset (12, 201 - 200), so the group at (100, 200) puts that member at (112, 201).
    const auto& positions = group.MemberPositions();
    PlacedGroup::SetFormationSource(nullptr);
    ASSERT_EQ(positions.Count(), 2);
    EXPECT_EQ(positions[1], WOPosition(Fint::FromUnits(112), Fint::FromUnits(201), Fint::FromUnits(0)));
}

TEST(PlacedGroups, OldSavesKeepTheirOwnName) {
    BackCompatPlacedGroup group;
    group.SetName("3rd Guards");
    // The cast also proves that the factory rebuilt the old kind of group and not a plain
    // PlacedGroup.
    auto* loaded = dynamic_cast<BackCompatPlacedGroup*>(RoundTrip(group));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->Name(), "3rd Guards");
    delete loaded;
}

TEST(StaticGroups, TheChangedFlagFollowsDamage) {
    MultiStaticGroup group;
    group.AddMember(new PersistentCampaignObject(20));
    // Setting the damage a member already has is no change, so the flag stays clear.
    group.SetMemberDamage(0, 0);
    EXPECT_FALSE(group.Changed());
    group.SetMemberDamage(0, 100);
    EXPECT_TRUE(group.Changed());
    MultiStaticGroup repaired;
    repaired.AddMember(new PersistentCampaignObject(20, 100));
    // A repair of 30 against damage of 100 leaves the member damaged, so the group still differs
    // from its initial state. Below, 30 covers the whole damage of 10 and the flag stays clear.
    repaired.RepairMember(0, 30);
    EXPECT_TRUE(repaired.Changed());
    MultiStaticGroup whole;
    whole.AddMember(new PersistentCampaignObject(20, 10));
    whole.RepairMember(0, 30);
    EXPECT_FALSE(whole.Changed());
}

TEST(StaticGroups, StateRecordsHoldTheFlagAndTheDamagedMembers) {
    MultiStaticGroup group;
    group.AddMember(new PersistentCampaignObject(20));
    group.AddMember(new PersistentCampaignObject(20));
    // Neither member is damaged, so the record holds only the flag and no member entries.
    EXPECT_EQ(Dump(Bytes([&](Fieldbook& f) { group.SaveState(f); })),
              "record \"Group of Static Ground Objects\"\n  tag 10 \"State has changed\"\n");

    group.SetMemberDamage(1, 77);
    group.Member(1)->SetMinimumDamage(20);
    const std::vector<uint8_t> state = Bytes([&](Fieldbook& f) { group.SaveState(f); });
    // The state goes back into a group built from the theatre file alike.
    MultiStaticGroup fresh;
    // A state names members by index and does not create them, so the group needs the same members
    // in the same order before it loads one.
    fresh.AddMember(new PersistentCampaignObject(20));
    fresh.AddMember(new PersistentCampaignObject(20));
    Fieldbook in;
    in.SetFileName("state.tag");
    ASSERT_TRUE(in.OpenForRead(state.data(), state.size()));
    ASSERT_TRUE(in.LoadWithinScope(StaticGroup::Scope(), &fresh, [](void* g, Fieldbook& f, Tag& t) {
        // The qualified call runs StaticGroup's own Load even where a derived class overrides it,
        // since the state was written in that class's scope.
        static_cast<StaticGroup*>(g)->StaticGroup::Load(f, t);
    }));
    EXPECT_TRUE(fresh.Changed());
    // The undamaged member had no entry in the state and keeps the damage it was built with.
    EXPECT_EQ(fresh.MemberDamage(0), 0);
    EXPECT_EQ(fresh.MemberDamage(1), 77);
    EXPECT_EQ(fresh.Member(1)->MinimumDamage(), 20);
}

TEST(StaticGroups, AStateOfAMissingMemberIsSkipped) {
    Written w([](Fieldbook& f) {
        f.OpenScope(StaticGroup::Scope());
        f.PutTag(11);
        // The byte is the member's index. The group below has only member 0, so the damage of 9
        // must be dropped and not land on that member.
        f.PutByte(5);
        PersistentCampaignObject(20, 9).SaveState(f);
        f.CloseScope();
    });
    MultiStaticGroup group;
    group.AddMember(new PersistentCampaignObject(20));
    vextest::LogCapture log;
    w.in.LoadWithinScope(StaticGroup::Scope(), &group, [](void* g, Fieldbook& f, Tag& t) {
        static_cast<StaticGroup*>(g)->StaticGroup::Load(f, t);
    });
    EXPECT_EQ(group.MemberDamage(0), 0);
    EXPECT_TRUE(log.Has("no member 5")) << log.All();
}

TEST(StaticGroups, ANameIdIsSavedBackAsItsName) {
    grouptest::Types types;
    Written w([](Fieldbook& f) {
        f.OpenScope(MultiStaticGroup::Scope());
        f.PutTag(13);
        f.PutInt32(501);
        f.CloseScope();
    });
    MultiStaticGroup group;
    ASSERT_TRUE(group.LoadWithinScope(w.in));
    EXPECT_STREQ(group.Name(), "Northern Depots");
    // Once the text is found the id is given up, so the next save writes the name under tag 12 and
    // no longer the id under tag 13.
    EXPECT_EQ(group.NameId(), -1);
    const std::string text = Dump(ByType(group));
    EXPECT_NE(text.find("tag 12 \"Name\": \"Northern Depots\""), std::string::npos) << text;
    EXPECT_EQ(text.find("NameId"), std::string::npos) << text;
    // An id without text names the group "???".
    MultiStaticGroup unknown;
    Written none([](Fieldbook& f) {
        f.OpenScope(MultiStaticGroup::Scope());
        f.PutTag(13);
        f.PutInt32(7);
        f.CloseScope();
    });
    ASSERT_TRUE(unknown.LoadWithinScope(none.in));
    EXPECT_STREQ(unknown.Name(), "???");
}

TEST(StaticGroups, EveryKindSurvivesSaveLoadSave) {
    grouptest::Types types;
    MultiStaticGroup multi;
    multi.SetName("Port");
    multi.SetNode(nullptr, 17);
    // Whole-number positions survive the rounding of a save, so the bytes can be compared
    // directly.
    multi.AddMember(new PermanentGroundObject(20, 50, WOPosition(Fint(5.0f), Fint(6.0f), Fint(7.0f))));
    multi.AddMember(new CompositeGroundObject(20, 0, WOPosition(Fint(-5.0f), Fint(6.0f), Fint(7.0f))));
    SingleStaticGroup single;
    single.SetMember(new PermanentGroundObject(20, 0, WOPosition(Fint(8.0f), Fint(9.0f), Fint(1.0f))));
    for (const CampaignGroup* group : {static_cast<const CampaignGroup*>(&multi), static_cast<const CampaignGroup*>(&single)}) {
        std::vector<uint8_t> first;
        CampaignGroup* loaded = RoundTrip(*group, &first);
        ASSERT_NE(loaded, nullptr);
        // Equal class types show that the factory chose the right class for each saved group.
        EXPECT_EQ(loaded->ClassType(), group->ClassType());
        EXPECT_EQ(ByType(*loaded), first) << Dump(first);
        delete loaded;
    }
    EXPECT_STREQ(single.Name(), "Depot");
    // The test gave this group no position of its own; it answers with that of its first member,
    // not with a mean of the two.
    EXPECT_EQ(multi.Position(), WOPosition(Fint::FromUnits(5), Fint::FromUnits(6), Fint::FromUnits(7)));
}

TEST(GroundGroups, ANodeNumberBeyondTheNodesIsNone) {
    Written w([](Fieldbook& f) {
        f.OpenScope(SingleStaticGroup::Scope());
        f.PutTag(9);
        // 500 is no node, so the group loads without one, as -1, and a single warning is logged.
        f.PutUInt16(500);
        f.CloseScope();
    });
    vextest::LogCapture log;
    SingleStaticGroup group;
    ASSERT_TRUE(group.LoadWithinScope(w.in));
    EXPECT_EQ(group.NodeNumber(), -1);
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
}

// ---- battle groups -------------------------------------------------------

struct BattleRecord {
    // The group is built in these bytes and the group pointer leads back into them, so a
    // BattleRecord must stay where it was created and not be copied. The zero fill gives the
    // fields not set below a defined value.
    alignas(8) uint8_t bytes[StdBattleGroup::kRecordSize] = {};
    BattleComposition* entries;
    StdBattleGroup* group = nullptr;

    BattleRecord(std::initializer_list<BattleComposition> composition, int replenishment, uint32_t nameId = 0) {
        entries = static_cast<BattleComposition*>(platform::LowAlloc(sizeof(BattleComposition) * composition.size()));
        int i = 0;
        for (const BattleComposition& entry : composition) entries[i++] = entry;
        auto* raw = reinterpret_cast<StdBattleGroup*>(bytes);
        // These fields must be set before Construct, which takes over what the raw record holds:
        // the default zone level becomes the zone level, and the name id leads to the name.
        raw->composition.set(entries);
        raw->numEntries = static_cast<uint32_t>(composition.size());
        raw->replenishmentCount = static_cast<uint8_t>(replenishment);
        raw->nameId = nameId;
        raw->defaultZoneLevel = 3;
        group = StdBattleGroup::Construct(bytes);
    }
    ~BattleRecord() {
        // The group refers to the entries, so it is destroyed before they are freed.
        group->Destroy();
        platform::LowFree(entries);
    }
};

TEST(BattleGroups, TheRecordIsBuiltInPlace) {
    grouptest::Types types;
    BattleRecord record({{30, 1, 0}, {31, 2, 0}}, 1, 501);
    StdBattleGroup& group = *record.group;
    EXPECT_EQ(static_cast<void*>(&group), static_cast<void*>(record.bytes));
    EXPECT_TRUE(group.Id().IsNull());
    EXPECT_EQ(group.seaZone, -1);
    EXPECT_EQ(group.zoneLevel, 3);
    EXPECT_EQ(group.owner, 1);
    EXPECT_STREQ(group.Name(), "Northern Depots");
    // One ship of type 30 and two of type 31, at 400 hit points each, make 1200 although no ship
    // exists yet.
    EXPECT_EQ(group.TotalHitPoints(), 1200);
    // Without ships the composition answers.
    EXPECT_TRUE(group.CanOperateAircraft());
    EXPECT_EQ(group.FindCarrier(), 30);
    EXPECT_EQ(group.CarrierAirfieldIndex(), 3);
    group.CreateShips();
    ASSERT_EQ(group.NumMembers(), 3);
    EXPECT_EQ(group.MemberType(2), 31);
    EXPECT_EQ(group.LiveValue(), 170);
    // 400 damage uses up the carrier's hit points. The live value falls by its share of 90,
    // leaving 40 for each of the other two.
    group.SetShipDamage(0, 400);
    EXPECT_FALSE(group.IsMemberAlive(0));
    EXPECT_EQ(group.LiveValue(), 80);
    // A sunk carrier is no carrier.
    EXPECT_FALSE(group.HasCarrier());
    EXPECT_FALSE(group.CanOperateAircraft());
}

TEST(BattleGroups, ReplenishmentRepairsDamagedShips) {
    grouptest::Types types;
    const ReplenishmentRecord records[] = {{31, 1}};
    const ReplenishmentTable table{records, 1};
    // 400 hit points: above 300 the floor becomes 100; repairs take at most 200.
    BattleRecord record({{31, 4, 0}}, 1);
    StdBattleGroup& group = *record.group;
    group.CreateShips();
    group.SetShipDamage(0, 350);
    group.SetShipDamage(1, 0);  // an undamaged ship in the middle stops nothing
    group.SetShipDamage(2, 120);
    group.SetShipDamage(3, 250);
    group.Replenish(0, table);
    // 350 less 200 leaves 150, still above the floor of 100. Ship 2 had 120, less than one repair,
    // and ends at 0; ship 3 goes from 250 to 50 and gets no floor, as it never passed 300.
    EXPECT_EQ(group.MemberDamage(0), 150);
    EXPECT_EQ(group.Ship(0)->MinimumDamage(), 100);
    EXPECT_EQ(group.MemberDamage(1), 0);
    EXPECT_EQ(group.MemberDamage(2), 0);
    EXPECT_EQ(group.MemberDamage(3), 50);
    EXPECT_EQ(group.Ship(3)->MinimumDamage(), 0);
    // A group with no ships is not replenished.
    BattleRecord empty({{31, 1, 0}}, 1);
    empty.group->Replenish(0, table);
    EXPECT_EQ(empty.group->NumMembers(), 0);
}

TEST(BattleGroups, DestroyedShipsReturnOnlyOnTheirCyclesAndAtMostTheCount) {
    grouptest::Types types;
    const ReplenishmentRecord records[] = {{31, 3}};
    const ReplenishmentTable table{records, 1};
    BattleRecord record({{31, 3, 0}}, 2);
    StdBattleGroup& group = *record.group;
    WOID id;
    // The third argument is the group number, which shifts the cycles on which this group's ships
    // return.
    id.Set(4, 1, 1, 255);
    group.SetId(id);
    group.CreateShips();
    for (int i = 0; i < 3; ++i) group.SetShipDamage(i, 400);
    // Group number 1: cycles 2, 5, 8 ... revive.
    group.Replenish(3, table);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group.MemberDamage(i), 400) << i;
    group.Replenish(2, table);
    EXPECT_EQ(group.MemberDamage(0), 0);
    // A returning ship has no damage but keeps the minimum damage of one that was badly hit. The
    // count of 2 is used up by the first two ships, so the third stays destroyed.
    EXPECT_EQ(group.Ship(0)->MinimumDamage(), 100);
    EXPECT_EQ(group.MemberDamage(1), 0);
    EXPECT_EQ(group.MemberDamage(2), 400);
}

TEST(BattleGroups, APeriodBelowOneCountsAsOne) {
    grouptest::Types types;
    // A period of 0 is raised to 1 with a single warning. Every cycle then counts, so the ship
    // returns on cycle 7.
    const ReplenishmentRecord records[] = {{31, 0}};
    const ReplenishmentTable table{records, 1};
    BattleRecord record({{31, 1, 0}}, 1);
    record.group->CreateShips();
    record.group->SetShipDamage(0, 400);
    vextest::LogCapture log;
    record.group->Replenish(7, table);
    EXPECT_EQ(record.group->MemberDamage(0), 0);
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
    // A type without data: a warning, its ships skipped.
    const ReplenishmentTable none{nullptr, 0};
    record.group->SetShipDamage(0, 120);
    record.group->Replenish(7, none);
    EXPECT_EQ(record.group->MemberDamage(0), 120);
    EXPECT_TRUE(log.Has("WARNING: no replenishment data for Vehicle(31)")) << log.All();
}

TEST(BattleGroups, RecordsRoundTripAndSightingsKeepTheirLowByte) {
    grouptest::Types types;
    BattleRecord record({{30, 1, 0}, {31, 1, 0}}, 1);
    StdBattleGroup& group = *record.group;
    WOID id;
    id.Set(4, 2, 5, 255);
    group.SetId(id);
    group.CreateShips();
    group.SetShipDamage(1, 40);
    group.SetSeaZone(503, WOPosition::Zero, 1, 2, 3);
    // Only the low byte is saved, so 300 returns as 300 - 256 = 44. The second save writes 44
    // again, and the byte comparison still holds.
    group.seenBy[1] = 300;
    group.owner = 2;
    const std::vector<uint8_t> first = Bytes([&](Fieldbook& f) { group.Save(f); });
    // The copy starts from a raw record with the same composition but no ships; Load brings in the
    // ships, the id and the owner, which would otherwise be 1.
    BattleRecord copy({{30, 1, 0}, {31, 1, 0}}, 1);
    Fieldbook in;
    in.SetFileName("battle.tag");
    ASSERT_TRUE(in.OpenForRead(first.data(), first.size()));
    ASSERT_TRUE(copy.group->Load(in));
    EXPECT_EQ(copy.group->Id(), id);
    EXPECT_EQ(copy.group->seaZone, 503);
    EXPECT_EQ(copy.group->seenBy[1], 44);
    EXPECT_EQ(copy.group->owner, 2);
    ASSERT_EQ(copy.group->NumMembers(), 2);
    EXPECT_EQ(copy.group->MemberDamage(1), 40);
    EXPECT_EQ(Bytes([&](Fieldbook& f) { copy.group->Save(f); }), first) << Dump(first);
}

TEST(BattleGroups, BadNumbersInARecordAreSkipped) {
    Written w([](Fieldbook& f) {
        f.OpenScope(StdBattleGroup::Scope());
        f.PutTag(9);
        f.PutUInt16(12);  // a node, not a sea zone
        f.PutTag(11);
        f.PutByte(9);
        f.PutByte(1);
        f.PutTag(10);
        f.PutByte(7);  // no such class
        f.CloseScope();
    });
    BattleRecord record({{31, 1, 0}}, 1);
    vextest::LogCapture log;
    // Load still succeeds: each of the three bad entries is reported and dropped, and the group
    // keeps its initial values.
    ASSERT_TRUE(record.group->Load(w.in));
    EXPECT_EQ(record.group->seaZone, -1);
    EXPECT_EQ(record.group->NumMembers(), 0);
    EXPECT_EQ(log.With("WARNING:").size(), 2u) << log.All();
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
}

}  // namespace
