/*
 * Saves mission targets, loads them back and saves them again, and checks their scopes, numbering,
 * sorting and matching against groups. Targets refer to groups by id, so loading runs between
 * BeginLoad, which names the theatre to search, and EndLoad, while a search target looks groups up
 * through SetGroups. Those settings and the number counter belong to the MissionTarget class and
 * not to one target, so each test sets up what it uses and must not rely on what an earlier one
 * left.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/testsupport.h"
#include "tests/theatre/grouptest.h"
#include "theatre/campgrp.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatre.h"

namespace {

using grouptest::Bytes;
using grouptest::Dump;

// Wraps the target in a campaign group scope under tag 8, the same frame that LoadTarget opens, so
// the bytes of two saves can be compared directly.
std::vector<uint8_t> TargetBytes(const MissionTarget& target) {
    return Bytes([&](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        target.SaveByType(f);
        f.CloseScope();
    });
}

// Returns null when the scope holds no target. The callback ignores the tag and overwrites the
// pointer each time, so the bytes should hold one target only.
std::unique_ptr<MissionTarget> LoadTarget(const std::vector<uint8_t>& bytes) {
    Fieldbook in;
    in.SetFileName("targets.tag");
    EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    MissionTarget* loaded = nullptr;
    in.LoadWithinScope(CampaignGroup::Scope(), &loaded, [](void* out, Fieldbook& f, Tag&) {
        *static_cast<MissionTarget**>(out) = MissionTarget::LoadByType(f);
    });
    return std::unique_ptr<MissionTarget>(loaded);
}

struct Groups {
    Theatre theatre;
    PlacedGroup* placed = new PlacedGroup;
    MultiStaticGroup* depot = new MultiStaticGroup;
    // The battle group is built in place inside this buffer, hence the alignment. The buffer has
    // to be declared before battle: members are initialised in order, and zeroing it afterwards
    // would wipe the finished object.
    alignas(8) uint8_t record[StdBattleGroup::kRecordSize] = {};
    StdBattleGroup* battle = StdBattleGroup::Construct(record);
    Groups() {
        placed->AddMember(10);
        placed->AddMember(11);
        depot->AddMember(new PermanentGroundObject(20, 0, WOPosition::Zero));
        battle->AddShip(new PersistentCampaignObject(31));
        theatre.AddPlacedGroup(placed, true, 2);
        theatre.AddStaticGroup(depot, true);
        theatre.AddBattleGroup(battle, true, 2);
    }
    // The theatre is cleared while the battle group still exists. That group lives in the record
    // buffer, so it is ended with Destroy and not with delete.
    ~Groups() {
        theatre.Clear();
        battle->Destroy();
    }
};

TEST(MissionTargets, EveryClassSurvivesSaveLoadSaveByType) {
    // Declared before Groups, so the type table is there while the groups are built and until they
    // are gone.
    grouptest::Types types;
    Groups groups;
    WOID flight;
    flight.Set(1, 2, 9, 255);
    flight.SetSideIndependent(true);
    auto patrol = std::make_unique<SeaPatrolTarget>(504, groups.battle, 4.0f, 15);
    patrol->AddPatrolZone(505);
    patrol->AddPatrolZone(507);
    std::vector<std::unique_ptr<MissionTarget>> targets;
    targets.push_back(std::make_unique<LandTarget>(33, groups.placed, 2.5f, 5));
    targets.push_back(std::make_unique<LandTarget>(34, groups.depot, 1.5f, 6));
    targets.push_back(std::make_unique<AirTarget>(12, 1.0f, 9));
    targets.push_back(std::make_unique<SeaTarget>(503, groups.battle, 3.0f, 12));
    targets.push_back(std::make_unique<SeaTarget>(506, nullptr, 3.0f, 12));
    targets.push_back(std::make_unique<PointTarget>(WOPosition(Fint(10.7f), Fint(-3.2f), Fint(0.0f)), 0.5f, 4, 40));
    targets.push_back(std::make_unique<IdentifiedAirTarget>(flight, 41, 6.0f, 10));
    targets.push_back(std::move(patrol));
    targets.push_back(std::make_unique<SearchTarget>(44, 2, 3, 5, 70, 900));
    // Counting starts at 0, so the nine targets get the numbers 0 to 8 and a number lost in the
    // file would be noticed.
    MissionTarget::ResetNumbering();
    for (auto& target : targets) MissionTarget::AssignNumber(*target);
    MissionTarget::BeginLoad(&groups.theatre, 2);
    for (const auto& target : targets) {
        const std::vector<uint8_t> first = TargetBytes(*target);
        std::unique_ptr<MissionTarget> loaded = LoadTarget(first);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->ClassType(), target->ClassType());
        EXPECT_EQ(loaded->Number(), target->Number());
        EXPECT_EQ(loaded->Value(), target->Value());
        EXPECT_EQ(loaded->Points(), target->Points());
        EXPECT_EQ(loaded->DamageCapacity(), target->DamageCapacity());
        EXPECT_EQ(loaded->MissionType(), target->MissionType());
        EXPECT_EQ(loaded->ZoneId(), target->ZoneId());
        EXPECT_EQ(loaded->TargetId(), target->TargetId());
        // Comparing the second save byte for byte also covers fields that the getters above do not
        // ask for.
        EXPECT_EQ(TargetBytes(*loaded), first) << Dump(first);
    }
    MissionTarget::EndLoad();
    const auto* point = targets[5]->AsPointTarget();
    ASSERT_NE(point, nullptr);
    // The round trip leaves whole units rounded down, not towards zero: 10.7 becomes 10 and -3.2
    // becomes -4. This load comes after EndLoad, which works here because a point target names no
    // group.
    EXPECT_EQ(LoadTarget(TargetBytes(*point))->Position(),
              WOPosition(Fint::FromUnits(10), Fint::FromUnits(-4), Fint::FromUnits(0)));
    // The land target found its group again; its points are the group's live value.
    EXPECT_EQ(targets[0]->Points(), 12);
    // The hit points of both members, 100 + 100; the 12 points above are their values, 5 + 7.
    EXPECT_EQ(targets[0]->DamageCapacity(), 200u);
    // A battle group's name comes from its string id; this one has no text.
    EXPECT_STREQ(targets[3]->Name(), "???");
}

TEST(MissionTargets, ScopesAndTheirTags) {
    WOID id;
    id.Set(1, 1, 2, 255);
    const std::string identified = Dump(TargetBytes(IdentifiedAirTarget(id, 8, 1.0f, 9)));
    EXPECT_NE(identified.find("record \"Air Target\""), std::string::npos) << identified;
    const std::string search = Dump(TargetBytes(SearchTarget(21, 1, 1, 1, 5, 5)));
    EXPECT_NE(search.find("tag 15 \"Theatre Zone\": uint16 21"), std::string::npos) << search;
    // The quotes on both sides matter: the text does contain "Theatre Zone", whose ending alone
    // would match a search without the opening quote.
    EXPECT_EQ(search.find("\"Zone\""), std::string::npos) << search;
    // A sea target without a battle group writes no group and loads without one.
    const std::vector<uint8_t> mine = TargetBytes(SeaTarget(510, nullptr, 1.0f, 16));
    EXPECT_EQ(Dump(mine).find("tag 14"), std::string::npos) << Dump(mine);
    std::unique_ptr<MissionTarget> loaded = LoadTarget(mine);
    ASSERT_NE(loaded->AsSeaTarget(), nullptr);
    EXPECT_EQ(loaded->AsSeaTarget()->BattleGroup(), nullptr);
    EXPECT_TRUE(loaded->TargetId().IsNull());
    EXPECT_EQ(loaded->CalculatePoints(), 1);
}

TEST(MissionTargets, NumberingRunsFromItsBase) {
    PointTarget a, b, c;
    MissionTarget::ResetNumbering();
    MissionTarget::SetNumberBase(15000);
    MissionTarget::AssignNumber(a);
    // The return value is how many numbers have been given out since the reset, here 2, and not
    // the number b received, which is 15001.
    EXPECT_EQ(MissionTarget::AssignNumber(b), 2);
    EXPECT_EQ(a.Number(), 15000);
    EXPECT_EQ(b.Number(), 15001);
    // The reset drops the base as well as the count, so c gets 0 and not 15000.
    MissionTarget::ResetNumbering();
    MissionTarget::AssignNumber(c);
    EXPECT_EQ(c.Number(), 0);
}

TEST(MissionTargets, SortingIsAscendingAndStable) {
    AirTarget three(1, 3.0f, 0), one(2, 1.0f, 0), two(3, 2.0f, 0), twoAgain(4, 2.0f, 0);
    std::vector<MissionTarget*> list = {&three, &twoAgain, &one, &two};
    MissionTarget::SortByValue(list);
    // one has value 1, three has 3, and the two targets of value 2 keep the order they had in the
    // list, twoAgain before two.
    EXPECT_EQ(list, (std::vector<MissionTarget*>{&one, &twoAgain, &two, &three}));
    EXPECT_EQ(MissionTarget::CompareByValue(&one, &two), -1);
    EXPECT_EQ(MissionTarget::CompareByValue(&two, &one), 1);
    // Equal values give 1, the same as a greater first value, so a caller cannot recognise a tie
    // from the result.
    EXPECT_EQ(MissionTarget::CompareByValue(&two, &twoAgain), 1);
}

TEST(MissionTargets, MatchingIgnoresSideAndMember) {
    grouptest::Types types;
    Groups groups;
    LandTarget land(3, groups.placed, 1.0f, 5);
    WOID other;
    // The arguments are category, side, group number and member, with 255 for the whole group.
    // Side 5 and member 1 differ from the placed group and still match; category 3 in the next id
    // does not.
    other.Set(2, 5, groups.placed->Id().GroupNumber(), 1);
    EXPECT_TRUE(land.Matches(other));
    other.Set(3, 2, groups.placed->Id().GroupNumber(), 255);
    EXPECT_FALSE(land.Matches(other));
    // A land target without a group matches nothing.
    EXPECT_FALSE(LandTarget().Matches(groups.placed->Id()));
    EXPECT_TRUE(AirTarget().Matches(WOID::FromWord(0x21)));
    EXPECT_FALSE(PointTarget().Matches(groups.placed->Id()));

    // A search for ground forces (category 2, sub-category 1 or 2, any function).
    MissionTarget::SetGroups(&groups.theatre);
    // The sub-category argument is a set of bits: 3 admits sub-categories 1 and 2, while the 1
    // given to tanks admits only the first.
    SearchTarget armour(0, 2, 3, 7, 0, 0);
    SearchTarget tanks(0, 2, 1, 7, 0, 0);
    EXPECT_TRUE(armour.Matches(groups.placed->Id()));
    // The whole group is judged by its first member (type 10, sub-category 1).
    EXPECT_TRUE(tanks.Matches(groups.placed->Id()));
    WOID second = groups.placed->Id();
    second.Set(2, 2, second.GroupNumber(), 1);
    // Members count from 0, so member 1 is the vehicle of type 11. Its sub-category is 2, which
    // the mask 1 of tanks leaves out.
    EXPECT_FALSE(tanks.Matches(second));
    // The depot's member is of category 16, so a search for category 2 passes it by.
    EXPECT_FALSE(armour.Matches(groups.depot->Id()));
    // The pointer is shared by the whole class and would otherwise outlive the theatre of this
    // test.
    MissionTarget::SetGroups(nullptr);
}

// Node 700, a flight's id where a ground group belongs and the unknown tag 30 cost one warning
// each. The target itself is still loaded, with zone -1 and no group.
TEST(MissionTargets, BadNumbersInARecordAreSkipped) {
    const std::vector<uint8_t> bytes = Bytes([](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        f.PutByte(1);
        f.OpenScope(LandTarget::Scope());
        f.PutTag(13);
        f.PutUInt16(700);  // not a node
        f.PutTag(14);
        WOID flight;
        flight.Set(1, 1, 0, 255);  // a flight is no ground group
        PutIdList(f, flight);
        f.PutTag(30);
        f.CloseScope();
        f.CloseScope();
    });
    Groups groups;
    MissionTarget::BeginLoad(&groups.theatre, 1);
    // Capturing starts after the groups are built, so anything logged while building them stays
    // out of the count.
    vextest::LogCapture log;
    std::unique_ptr<MissionTarget> loaded = LoadTarget(bytes);
    // Called before the first ASSERT, which would leave the function and keep the load settings in
    // force for later tests.
    MissionTarget::EndLoad();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ZoneId(), -1);
    EXPECT_EQ(loaded->AsLandTarget()->Group(), nullptr);
    EXPECT_EQ(log.With("WARNING:").size(), 3u) << log.All();
    EXPECT_TRUE(log.Has("Mission Target")) << log.All();
}

}  // namespace
