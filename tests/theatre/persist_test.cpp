/*
 * Checks how saved objects survive a trip through the tag file: Save writes numbered tags, and
 * Load is handed them back one at a time. A small base and derived class stand in for real saved
 * types, with a tag scope apiece and a factory that turns a stored class code into an object. Some
 * tests write by calling Save, others put down raw tags by hand to make records that Save would
 * not produce. The list count travels in a static shared by the family, so the count tag must come
 * before its list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/fieldbooktest.h"
#include "tests/support/testsupport.h"
#include "theatre/persist.h"

namespace {

// A two-class family in the pattern: a root with a position and a
// count/list pair, and a derived class with one tag of its own.
class Marker : public Persistent {
public:
    static constexpr int kRoot = 0;
    static constexpr int kDerived = 1;
    static Marker* Make(int type);

    void Save(Fieldbook& file) const override {
        file.PutTag(8);
        PutPositionFloat(file, position);
        file.PutTag(9);
        // The count is written as 16 bits, so a list must stay at or below 65535 entries for the
        // count and the list to agree.
        file.PutUInt16(static_cast<uint16_t>(values.size()));
        file.PutTag(10);
        file.StartList();
        for (int v : values) file.PutInt32(v);
        file.EndList();
    }
    void Load(Fieldbook& file, Tag& tag) override {
        switch (tag.Number()) {
            case 8: position = GetPositionFloat(file); break;
            case 9: count_.Set(file, file.GetUInt16()); break;
            case 10: {
                // The list does not say here how long it is, so the length comes from tag 9. With
                // no count pending the loop runs zero times, and ReadEndList still moves past the
                // unread entries.
                const int n = count_.Take(file);
                if (!file.StartList()) break;
                // Values are appended, not replaced, so a list should be loaded into a fresh
                // object.
                for (int i = 0; i < n; ++i) values.push_back(file.GetInt32());
                file.ReadEndList();
                break;
            }
            default: file.UnhandledTag(tag, "Marker doesn't understand");
        }
    }
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kRoot; }
    static TagScope& Scope();

    WOPosition position;
    std::vector<int> values;

private:
    // One count serves the whole family, since tags 9 and 10 arrive in separate Load calls. Set
    // and Take are both given the file.
    static PendingCount count_;
};

PendingCount Marker::count_;

class Beacon : public Marker {
public:
    void Save(Fieldbook& file) const override {
        Marker::Save(file);
        file.PutTag(11);
        file.PutByte(power);
    }
    // Takes its own tag and hands the others to the base, whose default case reports the ones
    // neither class knows.
    void Load(Fieldbook& file, Tag& tag) override {
        if (tag.Number() == 11)
            power = file.GetByte();
        else
            Marker::Load(file, tag);
    }
    // Saving through a Marker reference still has to name the derived scope and class code, hence
    // the virtual pair.
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kDerived; }
    static TagScope& Scope();

    uint8_t power = 42;
};

void InitMarker();
TagScope g_marker("Marker", InitMarker, 1);
void InitMarker() {
    // InitBeacon calls this function too, so g_marker may already be set up. The guard then skips
    // Initialise, while InitList and the Adds run again.
    if (!g_marker.IsInitialised()) g_marker.Initialise(InitMarker, 1);
    g_marker.InitList(8, 11);
    g_marker.Add(8, "Position", 1, 8);
    g_marker.Add(9, "Value Count", 1, 8);
    g_marker.Add(10, "Values", 1, 8);
}
void InitBeacon();
TagScope g_beacon("Beacon", InitBeacon, 2);
void InitBeacon() {
    if (!g_beacon.IsInitialised()) g_beacon.Initialise(InitBeacon, 2);
    // The second number is one past the last tag: 8 to 11 here, 8 to 10 in the base.
    g_beacon.InitList(8, 12);
    // The base list has to be filled first, because the loop below copies its entries by tag
    // number.
    InitMarker();
    for (int n = 8; n < 11; ++n) g_beacon.Add(g_marker.MatchTag(n));
    g_beacon.Add(11, "Power", 2, 11);
}
TagScope& Marker::Scope() { return g_marker; }
TagScope& Beacon::Scope() { return g_beacon; }

// The caller owns the result. A code outside the two known ones gives null, which the last two
// tests rely on.
Marker* Marker::Make(int type) {
    if (type == kRoot) return new Marker;
    if (type == kDerived) return new Beacon;
    return nullptr;
}

// A file written by the library's writer, open for reading.
struct Written : vextest::WrittenFile {
    explicit Written(const std::function<void(Fieldbook&)>& write) : WrittenFile("markers.tag", write) {}
};

// Whole-file records hold one tag whose value is the object's SaveByType.
void WrapByType(Fieldbook& file, const Marker& m) {
    file.OpenScope(g_marker);
    file.PutTag(10);
    m.SaveByType(file);
    file.CloseScope();
}

TEST(Persistence, PositionsInFloatMetresRoundHalfAwayFromZero) {
    Marker m;
    // 256 raw units make a metre, and 77/256 is exact in a float, so this trip loses nothing.
    m.position = WOPosition::FromRaw(-77, 77, 256);
    Written w([&](Fieldbook& f) { m.SaveWithinScope(f); });
    Marker loaded;
    ASSERT_TRUE(loaded.LoadWithinScope(w.in));
    EXPECT_EQ(loaded.position, m.position);
    // -0.3 m and 0.3 m as floats: -76.8 and 76.8 round away from zero.
    Written raw([](Fieldbook& f) {
        f.OpenScope(g_marker);
        f.PutTag(8);
        f.StartList();
        f.PutFloat(-0.3f);
        f.PutFloat(0.3f);
        f.PutFloat(0.0f);
        f.EndList();
        f.CloseScope();
    });
    ASSERT_TRUE(loaded.LoadWithinScope(raw.in));
    EXPECT_EQ(loaded.position.x.Raw(), -77);
    EXPECT_EQ(loaded.position.y.Raw(), 77);
}

TEST(Persistence, CountTagAndListTagPairUp) {
    Written w([](Fieldbook& f) {
        f.OpenScope(g_marker);
        f.PutTag(9);  // a count with no list after it
        f.PutUInt16(3);
        f.CloseScope();
        f.OpenScope(g_marker);
        f.PutTag(10);  // a list with no count: nothing is read
        f.StartList();
        f.PutInt32(1);
        f.EndList();
        f.PutTag(9);
        f.PutUInt16(2);
        f.PutTag(10);
        f.StartList();
        f.PutInt32(5);
        f.PutInt32(6);
        f.PutInt32(7);
        f.EndList();
        f.CloseScope();
    });
    Marker first, second;
    // Both loads read from the same open file, so they must run in the order the records were
    // written.
    ASSERT_TRUE(first.LoadWithinScope(w.in));
    EXPECT_TRUE(first.values.empty());
    ASSERT_TRUE(second.LoadWithinScope(w.in));
    // The first record's count did not leak into the second record's list.
    EXPECT_EQ(second.values, (std::vector<int>{5, 6}));
}

TEST(Persistence, LoadByTypeMakesTheSavedClass) {
    Beacon b;
    b.power = 7;
    b.values = {1, 2, 3};
    Written w([&](Fieldbook& f) { WrapByType(f, b); });
    std::unique_ptr<Marker> loaded;
    // The callback replaces Marker::Load for the outer record, so tag 10 is read as a whole object
    // here and not as a value list.
    ASSERT_TRUE(w.in.LoadWithinScope(g_marker, &loaded, [](void* o, Fieldbook& f, Tag&) {
        static_cast<std::unique_ptr<Marker>*>(o)->reset(Persistent::LoadByType<Marker>(f));
    }));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->ClassType(), Marker::kDerived);
    EXPECT_EQ(static_cast<Beacon&>(*loaded).power, 7);
    EXPECT_EQ(loaded->values, b.values);
}

TEST(Persistence, ABaseRecordLoadsIntoADerivedObject) {
    Marker m;
    m.values = {4};
    Written w([&](Fieldbook& f) {
        // Save writes bare tags without a scope, which lets the test put base tags inside a
        // derived record. No tag 11 is present, so power keeps its initial 42.
        f.OpenScope(g_beacon);  // a beacon record holding only the base's tags
        m.Save(f);
        f.CloseScope();
    });
    Beacon b;
    ASSERT_TRUE(b.LoadWithinScope(w.in));
    EXPECT_EQ(b.values, m.values);
    EXPECT_EQ(b.power, 42);
}

TEST(Persistence, AnUnknownClassTypeFromAFileIsAnErrorNotAnExit) {
    Written w([](Fieldbook& f) {
        f.OpenScope(g_marker);
        f.PutTag(10);
        // By hand, the form SaveByType gives: a class code byte, then the object's own scope, left
        // empty here.
        f.PutByte(9);
        f.OpenScope(g_marker);
        f.CloseScope();
        f.CloseScope();
    });
    vextest::LogCapture log;
    // A non-null start value shows that the callback ran and stored null. The load itself still
    // succeeds.
    Marker* made = reinterpret_cast<Marker*>(1);
    ASSERT_TRUE(w.in.LoadWithinScope(g_marker, &made, [](void* o, Fieldbook& f, Tag&) {
        *static_cast<Marker**>(o) = Persistent::LoadByType<Marker>(f);
    }));
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(log.Has("unknown class type 9")) << log.All();
}

TEST(Persistence, AnUnknownCodeFromTheProgramIsFatal) {
    // The call ends the process, so it runs in a child and the test looks at the exit code.
    const vextest::ChildResult result = vextest::RunInChild([] { Persistent::CreateKnown<Marker>(5); });
    EXPECT_TRUE(result.exited);
    EXPECT_NE(result.code, 0);
}

}  // namespace
