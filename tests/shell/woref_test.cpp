/*
 * Checks the counted reference to a world object: when it takes a count, when it gives one back
 * and when it lets go of a dead object. The tests define WorldObject and the three woref hooks
 * themselves, so each AddRef and Release shows up in the object's own fields. LiveCount is shared
 * by all references, so tests compare it with the value read at their start.
 */
#include "shell/woref.h"

#include <gtest/gtest.h>

#include <utility>

// A stand-in world object: the reference needs its alive bit and the
// database's reference count.
class WorldObject {
public:
    bool alive = true;
    int refs = 0;
    int destroyed = 0;  // times the count fell to 0
};

bool woref::IsAlive(const WorldObject& object) { return object.alive; }
void woref::AddRef(WorldObject& object) { ++object.refs; }
// The object is not freed at 0, so a test can still read its counters afterwards.
void woref::Release(WorldObject& object) {
    if (--object.refs == 0) ++object.destroyed;
}

namespace {

TEST(WORef, OnlyLiveObjectsAreReferenced) {
    const int live = WORef::LiveCount();
    WorldObject dead;
    dead.alive = false;
    WORef ref;
    ref.Set(&dead);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(dead.refs, 0);
    ref.Set(nullptr);
    EXPECT_EQ(WORef::LiveCount(), live);

    WorldObject object;
    ref.Set(&object);
    EXPECT_EQ(ref.Get(), &object);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(WORef::LiveCount(), live + 1);
    ref.Clear();
    EXPECT_EQ(object.refs, 0);
    EXPECT_EQ(WORef::LiveCount(), live);
}

TEST(WORef, ADeadObjectIsDroppedOnce) {
    const int live = WORef::LiveCount();
    WorldObject object;
    WORef ref(&object);
    object.alive = false;
    // The first Get sees the cleared alive bit, releases the object and forgets it. A second
    // release would take refs to -1.
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(object.refs, 0);
    EXPECT_EQ(WORef::LiveCount(), live);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(WORef::LiveCount(), live);
    EXPECT_EQ(object.destroyed, 1);
}

// Setting the object a reference already holds must not let its count touch
// 0 on the way.
TEST(WORef, SettingTheSameObjectKeepsIt) {
    WorldObject object;
    WORef ref(&object);
    ref.Set(&object);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(object.destroyed, 0);
    WORef& alias = ref;
    ref = alias;
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(object.destroyed, 0);
}

TEST(WORef, CopiesAndMoves) {
    const int live = WORef::LiveCount();
    WorldObject object;
    {
        WORef a(&object);
        WORef b = a;
        EXPECT_EQ(object.refs, 2);
        // The move hands a's count to c without touching refs, so only b and c are live.
        WORef c = std::move(a);
        EXPECT_EQ(object.refs, 2);
        EXPECT_EQ(a.Get(), nullptr);
        EXPECT_EQ(c.Get(), &object);
        EXPECT_EQ(WORef::LiveCount(), live + 2);
        WorldObject other;
        b.Set(&other);
        EXPECT_EQ(object.refs, 1);
        // This must release other, which is destroyed before b at the end of the block.
        b = std::move(c);
        EXPECT_EQ(other.refs, 0);
        EXPECT_EQ(object.refs, 1);
    }
    EXPECT_EQ(object.refs, 0);
    EXPECT_EQ(WORef::LiveCount(), live);
}

}  // namespace
