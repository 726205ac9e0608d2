/*
 * Checks campaign groups and the objects that are their members: how a group is valued, how damage
 * is limited, and how records are written and read. An object is saved by type, a class byte
 * followed by its record, inside the scope of a group, and the group's loader uses that byte to
 * create the right class. A bad class byte from a file is tolerated, while a bad code from the
 * program is fatal.
 */
#include <gtest/gtest.h>

#include "tests/support/testsupport.h"
#include "tests/theatre/grouptest.h"
#include "theatre/campgrp.h"
#include "theatre/gndgroup.h"

namespace {

using grouptest::Bytes;
using grouptest::Dump;
using grouptest::Written;

// Category 2 counts double and all else once, so the expected values show whether the group really
// asks for a rating by kind.
struct UnitRatings : GroupRatings {
    float RatingFor(const WOFlags& kind) const override { return kind.CategoryBits() == 2 ? 2.0f : 1.0f; }
};

TEST(CampaignGroups, ValueLiveValueAndHitPoints) {
    grouptest::Types types;
    UnitRatings ratings;
    MultiStaticGroup empty;
    // An empty group must answer 0 before the formula is reached, which would take the logarithm
    // of zero members.
    EXPECT_EQ(empty.Value(ratings), 0.0f);
    EXPECT_EQ(empty.LiveValue(), 0);
    EXPECT_EQ(empty.TotalHitPoints(), 0);

    // Four members of v = 2 x 5: v + (4v / 4) log2 4 = 3v.
    MultiStaticGroup four;
    // Here v is 10, so the value is 10 + (40 / 4) x 2 = 30. Each member adds 100 hit points.
    for (int i = 0; i < 4; ++i) four.AddMember(new PermanentGroundObject(10, 0, WOPosition::Zero));
    EXPECT_FLOAT_EQ(four.Value(ratings), 30.0f);
    EXPECT_EQ(four.TotalHitPoints(), 400);
    // A destroyed member stops counting in the live value only.
    four.SetMemberDamage(2, 255);
    EXPECT_FALSE(four.IsMemberAlive(2));
    EXPECT_EQ(four.LiveValue(), 15);
    EXPECT_TRUE(four.AnyMemberAlive());
    EXPECT_EQ(four.LeadObjectTypeId().CategoryBits(), 2);

    // One member is worth its own v; the best member leads the sum.
    MultiStaticGroup mixed;
    mixed.AddMember(new PersistentCampaignObject(10));
    EXPECT_FLOAT_EQ(mixed.Value(ratings), 10.0f);
    // The best member is now worth 30 and the sum is 40, so the value is 30 + (40 / 2) x log2 2 =
    // 50.
    mixed.AddMember(new PersistentCampaignObject(20));
    EXPECT_FLOAT_EQ(mixed.Value(ratings), 30.0f + 20.0f);
}

// Adding and repairing share one rule: the result is held between the object's minimum damage and
// 255. A change of 0 applies it too, which lifts 10 to a floor of 40.
TEST(CampaignObjects, DamageStaysWithinItsFloorAnd255) {
    struct Case {
        int damage, minimum;
        bool add;
        int n, expected;
    } cases[] = {
        {0, 0, true, 300, 255},   // capped
        {100, 40, false, 300, 40}, // repaired down to the floor
        {10, 40, true, 0, 40},     // a damage below the floor is raised
        {60, 0, false, 20, 40},
        {250, 0, true, 4, 254},
    };
    for (const Case& c : cases) {
        PersistentCampaignObject object(10);
        object.SetDamage(c.damage);
        object.SetMinimumDamage(c.minimum);
        const int result = c.add ? object.AddDamage(c.n) : object.Repair(c.n);
        // The returned number must be the limited one that is stored, not the raw sum: 300 added
        // to 0 reports 255.
        EXPECT_EQ(result, c.expected) << c.damage << " " << c.minimum << " " << c.n;
        EXPECT_EQ(object.Damage(), c.expected);
    }
}

// Zero damage is left out of the record, so a missing field has to mean undamaged to whoever reads
// it.
TEST(CampaignObjects, RecordsWriteOnlyWhatIsSet) {
    PersistentCampaignObject plain(10);
    const std::string text = Dump(Bytes([&](Fieldbook& f) { plain.SaveWithinScope(f); }));
    EXPECT_NE(text.find("\"Type\""), std::string::npos);
    EXPECT_EQ(text.find("Damage"), std::string::npos) << text;
    // The state record of an undamaged object is an empty scope.
    const std::string state = Dump(Bytes([&](Fieldbook& f) { plain.SaveState(f); }));
    EXPECT_EQ(state, "record \"Persistant Campaign Object\"\n");
}

TEST(CampaignObjects, PositionsAreSavedInWholeMetresRoundedDown) {
    // The height of -3.2 tells rounding down from cutting off: down gives -4, cutting off would
    // give -3. The heading is kept exactly.
    PermanentGroundObject object(20, 7, WOPosition(Fint(100.9f), Fint(50.0f), Fint(-3.2f)));
    object.SetHeading(1.25f);
    Written w([&](Fieldbook& f) { f.OpenScope(MultiStaticGroup::Scope()); f.PutTag(14); object.SaveByType(f); f.CloseScope(); });
    struct Holder {
        PersistentCampaignObject* loaded = nullptr;
    } holder;
    ASSERT_TRUE(w.in.LoadWithinScope(MultiStaticGroup::Scope(), &holder, [](void* h, Fieldbook& f, Tag&) {
        // LoadByType hands over a new object, which the test deletes at the end.
        static_cast<Holder*>(h)->loaded = PersistentCampaignObject::LoadByType(f);
    }));
    auto* loaded = dynamic_cast<PermanentGroundObject*>(holder.loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Position(), WOPosition(Fint::FromUnits(100), Fint::FromUnits(50), Fint::FromUnits(-4)));
    EXPECT_EQ(loaded->Heading(), 1.25f);
    EXPECT_EQ(loaded->Damage(), 7);
    EXPECT_EQ(loaded->Type(), 20);
    delete loaded;
}

TEST(CampaignObjects, EveryClassSurvivesSaveLoadSaveByteForByte) {
    // The fractions are dropped by the first save: -7.5 becomes -8. The loaded object then holds
    // whole metres, so rounding again changes nothing and the second save can match byte for byte.
    CompositeGroundObject composite(20, 9, WOPosition(Fint(12.0f), Fint(-7.5f), Fint(3.0f)));
    composite.SetMinimumDamage(4);
    composite.AddPoint(WOPosition(Fint(1.0f), Fint(2.0f), Fint(3.0f)));
    composite.AddPoint(WOPosition(Fint(-4.0f), Fint(5.0f), Fint(6.0f)));
    PermanentGroundObject permanent(10, 0, WOPosition(Fint(100.9f), Fint(0.0f), Fint(0.0f)));
    PersistentCampaignObject plain(11, 30);
    for (const PersistentCampaignObject* object : {static_cast<const PersistentCampaignObject*>(&composite),
                                                    static_cast<const PersistentCampaignObject*>(&permanent),
                                                    static_cast<const PersistentCampaignObject*>(&plain)}) {
        // The group stands in as the reader: it loads the object from tag 12 as its only member,
        // and the same lambda then writes that member again.
        SingleStaticGroup carrier;
        const auto write = [](const PersistentCampaignObject& o) {
            return Bytes([&](Fieldbook& f) {
                f.OpenScope(SingleStaticGroup::Scope());
                f.PutTag(12);
                o.SaveByType(f);
                f.CloseScope();
            });
        };
        const std::vector<uint8_t> first = write(*object);
        Fieldbook in;
        in.SetFileName("objects.tag");
        ASSERT_TRUE(in.OpenForRead(first.data(), first.size()));
        ASSERT_TRUE(carrier.LoadWithinScope(in));
        ASSERT_NE(carrier.Member(0), nullptr);
        // Equal bytes alone would not show which class was built, so the class type is compared as
        // well.
        EXPECT_EQ(carrier.Member(0)->ClassType(), object->ClassType());
        EXPECT_EQ(write(*carrier.Member(0)), first) << Dump(first);
    }
}

// Class 9 does not exist, so its whole record has to be stepped over for the next tag to be read
// in the right place. The object of type 11 then becomes member 0, and the unknown tag 40 does not
// stop the load.
TEST(CampaignObjects, AnUnknownClassTypeFromAFileIsSkipped) {
    vextest::LogCapture log;
    Written w([](Fieldbook& f) {
        f.OpenScope(MultiStaticGroup::Scope());
        f.PutTag(14);
        f.PutByte(9);
        f.OpenScope(PersistentCampaignObject::Scope());
        f.PutTag(8);
        f.PutUInt16(10);
        f.CloseScope();
        f.PutTag(14);
        f.PutByte(0);
        PersistentCampaignObject(11).SaveWithinScope(f);
        f.PutTag(40);
        f.CloseScope();
    });
    MultiStaticGroup group;
    ASSERT_TRUE(group.LoadWithinScope(w.in));
    ASSERT_EQ(group.NumMembers(), 1);
    EXPECT_EQ(group.MemberType(0), 11);
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    EXPECT_TRUE(log.Has("Campaign Grouping")) << log.All();
}

// The same kind of mistake that a file may contain is a programming error when it comes from code,
// and ends the program.
TEST(CampaignObjectsDeathTest, ProgramCodesOutsideTheFactoryAreFatal) {
    EXPECT_DEATH(PersistentCampaignObject::Create(3), "Unrecognised class type");
    EXPECT_DEATH(CampaignGroup::Create(8), "Unrecognised class type");
}

TEST(GroundGroups, PositionChanceIsAFixedDrawByPosition) {
    // The draw is the sum's remainder by 100, compared strictly with the percentage: 34 is below
    // 35 but not below 34. No random state is involved, so a place gives the same answer each
    // time. A sum of -150 leaves -50, which passes even at 0.
    PlacedGroup group;
    // (x + y) >> 8 = 1234 metres: 34.
    group.SetPosition(WOPosition(Fint::FromUnits(1000), Fint::FromUnits(234), Fint::FromUnits(0)));
    EXPECT_TRUE(group.PositionChance(35));
    EXPECT_FALSE(group.PositionChance(34));
    // A negative sum gives a negative remainder, below every percentage.
    group.SetPosition(WOPosition(Fint::FromUnits(-150), Fint::FromUnits(0), Fint::FromUnits(0)));
    EXPECT_TRUE(group.PositionChance(0));
}

}  // namespace
