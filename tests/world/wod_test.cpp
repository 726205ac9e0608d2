// The world-object database: the type table, creation in one block,
// references, deferred deletion and views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "control/static.h"
#include "shell/woref.h"
#include "tests/support/testsupport.h"
#include "tests/world/wotest.h"
#include "world/wodview.h"

// Counts the allocations made while counting is on.
namespace {
// The operators below replace the global ones for the whole program, so while this is on every
// allocation counts, wherever it comes from. The counters are plain variables without locks, which
// suits one thread.
bool g_counting = false;
int g_allocations = 0;
size_t g_allocated = 0;

// Answers null on failure and leaves it to the callers to throw or not. A request for 0 bytes
// still gets one byte from malloc, so that null can mean only failure, but it is counted with the
// 0 that was asked for.
void* Allocate(size_t size) {
    if (g_counting) {
        ++g_allocations;
        g_allocated += size;
    }
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
// Passes through the single-object form, so an array is counted once and fails with the same
// exception.
void* operator new[](size_t size) { return operator new(size); }
// The nothrow forms hand the null on to the caller instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// Kept out of line, so that no compiler pairs an inlined free with the new
// it cannot see.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The forms of delete all end in free, matching the malloc behind each form of new above. The
// sized ones can ignore the size because free needs none.
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using wotest::Recorder;
using wotest::TestObject;
using World = wotest::World;

// Counts for the length of a scope. The constructor clears the totals and the destructor only
// stops the counting, so they can still be read after the scope closes. Scopes must not be nested:
// an inner one would clear the outer totals and switch counting off at its end.
class Counting {
public:
    Counting() {
        g_allocations = 0;
        g_allocated = 0;
        g_counting = true;
    }
    ~Counting() { g_counting = false; }
};

// Rounds up to a multiple of 16 by integer division: 1 gives 16, 16 stays 16 and 17 gives 32.
constexpr size_t Aligned(size_t size) { return (size + 15) / 16 * 16; }

// ---- the type table

struct GrowthCase {
    // The count is the highest type plus one, and the capacity is the next multiple of 500 that
    // holds it. Type 499 needs 500 entries and fits exactly; type 1000 needs 1001 and gets 1500.
    // The pair 1000 and 5 shows that a lower type coming later shrinks nothing.
    std::vector<uint16_t> types;
    int count;
    int capacity;
};

class TypeTable : public World, public testing::WithParamInterface<GrowthCase> {
protected:
    // Does not call the base set-up, since the database has to start with this case's table and
    // not the usual one.
    void SetUp() override {
        wodtable::Table table;
        // The seven names are the object's factory, the renderer's and then five controllers'.
        for (uint16_t type : GetParam().types) table.Add({type, {"Create_TestObject", "", "", "", "", "", ""}});
        Start(wotest::Properties(), table);
    }
};

TEST_P(TypeTable, GrowsInStepsOf500PastTheHighestType) {
    EXPECT_EQ(WOD::TypeCount(), GetParam().count);
    EXPECT_EQ(WOD::TypeCapacity(), GetParam().capacity);
    for (uint16_t type : GetParam().types) {
        ASSERT_NE(WOD::TypeEntry(type), nullptr);
        EXPECT_NE(WOD::TypeEntry(type)->object, nullptr);
        EXPECT_EQ(WOD::TypeEntry(type)->sizes[0], sizeof(TestObject));
    }
    // The count is the limit for a lookup, not the capacity: an entry past the highest type
    // answers null even where memory for it is reserved.
    EXPECT_EQ(WOD::TypeEntry(GetParam().count), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Types, TypeTable,
                         testing::Values(GrowthCase{{1, 499}, 500, 500}, GrowthCase{{1, 600}, 601, 1000},
                                         GrowthCase{{600, 999}, 1000, 1000}, GrowthCase{{600, 1000}, 1001, 1500},
                                         GrowthCase{{1000, 5}, 1001, 1500}));

TEST_F(World, TheTableNamesEachTypesFactories) {
    const WODTypeEntry* entry = WOD::TypeEntry(wotest::kAircraft);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->object, nullptr);
    EXPECT_NE(entry->renderer, nullptr);
    EXPECT_NE(entry->controllers[0], nullptr);
    EXPECT_EQ(entry->controllers[1], nullptr);
    // Sizes follow the order of the names: 0 is the object, and controller n stands at n + 2.
    // Controller 0 therefore has its size at 2 and controller 2 at 4, while the empty controller 1
    // has 0 at 3.
    EXPECT_EQ(entry->sizes[2], sizeof(Static));
    EXPECT_EQ(entry->sizes[4], sizeof(Recorder));
    EXPECT_EQ(entry->sizes[3], 0);
    EXPECT_EQ(WOD::TypeEntry(wotest::kNoFactory)->object, nullptr);
    // An unused number below the highest type has an entry with empty factories. A lookup that is
    // not null is no proof that the type can be created.
    EXPECT_EQ(WOD::TypeEntry(0)->object, nullptr);  // a type the table skips
}

TEST_F(World, ANameNoExportAnswersLeavesItsSlotEmpty) {
    // The fixture has already started a database with the usual table, and the table is built at
    // the start, so it must be stopped before another one can be read.
    Stop();
    wodtable::Table table = wotest::ObjectTypes();
    table.Add({40, {"Create_TestObject", "", "Create_Nobody", "", "", "", ""}});
    // Opened before the start, because the message is written while the table is being built.
    vextest::LogCapture log;
    Start(wotest::Properties(), table);
    EXPECT_TRUE(log.Has("ERROR: object type 40: no export answers the factory name Create_Nobody")) << log.All();
    EXPECT_EQ(WOD::TypeEntry(40)->controllers[0], nullptr);
    EXPECT_EQ(WOD::TypeEntry(40)->sizes[2], 0);
    // One bad name costs its own slot alone; the object's factory in the same record still
    // resolves.
    EXPECT_NE(WOD::TypeEntry(40)->object, nullptr);
}

// Each slot takes only its own kind of factory: a controller named as the
// renderer, or an object factory named as a controller, is never called.
TEST_F(World, AFactoryOfAnotherKindLeavesItsSlotEmpty) {
    Stop();
    wodtable::Table table = wotest::ObjectTypes();
    // All three names exist, but each stands in the wrong slot: a controller's factory as object
    // and renderer, an object's factory as controller. Finding the name is not enough, since a
    // factory of another kind would build the wrong class in that place.
    table.Add({41, {"Create_Static", "Create_Static", "Create_TestObject", "", "", "", ""}});
    vextest::LogCapture log;
    Start(wotest::Properties(), table);
    EXPECT_TRUE(log.Has("ERROR: object type 41: Create_Static is not a world-object factory")) << log.All();
    EXPECT_TRUE(log.Has("ERROR: object type 41: Create_Static is not a renderer factory")) << log.All();
    EXPECT_TRUE(log.Has("ERROR: object type 41: Create_TestObject is not a controller factory")) << log.All();
    const WODTypeEntry* entry = WOD::TypeEntry(41);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, nullptr);
    EXPECT_EQ(entry->renderer, nullptr);
    EXPECT_EQ(entry->controllers[0], nullptr);
}

TEST_F(World, ATrailingUnderscoreIsCut) {
    Stop();
    wodtable::Table table;
    table.Add({7, {"Create_TestObject_", "", "", "", "", "", ""}});
    Start(wotest::Properties(), table);
    EXPECT_NE(WOD::TypeEntry(7)->object, nullptr);
}

TEST_F(World, TheTableIsBuiltOnceForEveryInstance) {
    EXPECT_EQ(WOD::UseCount(), 1);
    {
        // A second instance only raises the use count and shares the table. When it goes, the
        // table and the property manager have to survive, because the first instance still uses
        // them.
        WOD second;
        EXPECT_EQ(WOD::UseCount(), 2);
        EXPECT_EQ(WOD::TypeCount(), wotest::kNoFactory + 1);
    }
    EXPECT_EQ(WOD::UseCount(), 1);
    EXPECT_EQ(WOD::TypeCount(), wotest::kNoFactory + 1);
    EXPECT_NE(PropertyManager::Instance(), nullptr);
}

// Bad table resources, built with the writer's own blob and read as the
// resource system loads them.
class BadTable : public World {
protected:
    // Takes the blob through a real archive so that references are relocated on loading, as for a
    // shipped table. The reason is copied into the caller's string before the resource is freed.
    // Removing the file at the end lets a test call this in a loop, each time with its own blob
    // under the same name and resource id.
    bool Read(const nob::Blob& blob, std::string* error) {
        nob::Archive archive(wodtable::kIdBase);
        archive.Add(ResTypeCode("WODT"), blob);
        std::string why;
        EXPECT_TRUE(archive.Write(data.file("bad.nob"), &why)) << why;
        EXPECT_GE(ResAdd(data.file("bad.nob").c_str(), 0), 0);
        void* resource = ResLoad(WOD::kTableResource);
        EXPECT_NE(resource, nullptr);
        const char* reason = "";
        const bool read = WOD::ReadTable(resource, static_cast<size_t>(ResSize(WOD::kTableResource)), &reason);
        *error = reason;
        ResFree(resource);
        ResRemove(data.file("bad.nob").c_str());
        return read;
    }
    void SetUp() override {
        World::SetUp();
        // With the only instance gone, ReadTable starts without a table left over from the base
        // set-up.
        wod.reset();  // the table is read by hand here
    }
};

// Lays out one record of 32 bytes: the type and a filler of 16 bits each, then seven name words of
// 32 bits. With reference set, the first word is an offset that loading turns into an address;
// otherwise it stays a plain number.
nob::Blob Record(uint16_t type, uint32_t nameOffset, bool reference) {
    nob::Blob blob;
    blob.Put(type);
    blob.Put(uint16_t{0});
    if (reference)
        blob.PutRef(nameOffset);
    else
        blob.Put(nameOffset);
    for (int i = 1; i < 7; ++i) blob.Put(uint32_t{0});
    return blob;
}

// The end mark is type 0xFFFF, padded with 30 bytes to the size of a full record. One record and
// the end thus fill 64 bytes, which is why the tests place their names at offset 64.
void End(nob::Blob& blob) {
    blob.Put(uint16_t{0xFFFF});
    blob.Append(std::string(30, '\0'));
}

TEST_F(BadTable, ARecordListWithoutAnEndIsRefused) {
    // 32 bytes and nothing after them: the reader has to stop at the size of the resource and not
    // look for the end mark beyond it.
    nob::Blob blob = Record(1, 0, false);
    std::string error;
    EXPECT_FALSE(Read(blob, &error));
    EXPECT_EQ(error, "the record list has no end");
}

TEST_F(BadTable, ACutRecordIsRefused) {
    nob::Blob blob = Record(1, 0, false);
    blob.Put(uint16_t{2});
    // The second record has 8 of its 32 bytes. Its type can be read, so the check has to cover the
    // whole record and not just the type.
    blob.Append(std::string(6, '\0'));
    std::string error;
    EXPECT_FALSE(Read(blob, &error));
    EXPECT_EQ(error, "a record runs past the end of the resource");
}

TEST_F(BadTable, ANameOutsideTheResourceIsRefused) {
    // The blob is 64 bytes long, so as offsets the first two words would lie at its end and one
    // past it. Written without a reference, all of them reach the reader as bare numbers and must
    // be refused before anything is read through them.
    for (uint32_t word : {0x40u, 0x41u, 0x10000000u}) {
        nob::Blob blob = Record(1, word, false);  // not relocated: a raw address
        End(blob);
        std::string error;
        EXPECT_FALSE(Read(blob, &error)) << word;
        EXPECT_EQ(error, "a name reference lies outside the resource");
    }
}

TEST_F(BadTable, ANameWithoutItsEndInsideTheResourceIsRefused) {
    nob::Blob blob = Record(1, 64, true);
    End(blob);
    // The name starts inside the resource, so a check of its start alone would let it through. The
    // search for the terminator has to stop at the resource's size, or it would run into foreign
    // memory.
    blob.Append("Create_TestObject");  // no terminator before the end
    std::string error;
    EXPECT_FALSE(Read(blob, &error));
    EXPECT_EQ(error, "a name reference lies outside the resource");
}

TEST_F(World, NamesOfEveryLengthAreFound) {
    Stop();
    wodtable::Table table;
    // The names run from 13 to 20 letters and cover every remainder modulo four, with and without
    // the underscore, so a lookup that depends on word-sized steps would miss one of them.
    table.Add({1, {"Create_TestObject", "Create_TestRenderer_", "Create_Static", "Create_Static_", "", "", ""}});
    table.Add({2, {"Create_TestObject_", "", "", "", "Create_TestRecorder", "", ""}});
    Start(wotest::Properties(), table);
    const WODTypeEntry& first = *WOD::TypeEntry(1);
    EXPECT_TRUE(first.object && first.renderer && first.controllers[0] && first.controllers[1]);
    const WODTypeEntry& second = *WOD::TypeEntry(2);
    EXPECT_TRUE(second.object && second.controllers[2]);
}

TEST_F(BadTable, AWellFormedTableIsRead) {
    nob::Blob blob = Record(3, 64, true);
    End(blob);
    // The name has 17 letters; a length of 18 takes its terminator along.
    blob.Append("Create_TestObject", 18);
    std::string error;
    EXPECT_TRUE(Read(blob, &error)) << error;
    EXPECT_NE(WOD::TypeEntry(3)->object, nullptr);
    // The table was read without a database instance, so no destructor will release it and the
    // test has to.
    WOD::FreeTable();
}

TEST(WODStart, AMissingOrMalformedTableEndsTheStart) {
    for (bool present : {false, true}) {
        vextest::TempDir data;
        if (present) {
            nob::Archive archive(wodtable::kIdBase);
            archive.Add(ResTypeCode("WODT"), Record(1, 0, false));  // no end
            std::string error;
            ASSERT_TRUE(archive.Write(data.file("wodtable.nob"), &error)) << error;
        }
        // A failed start ends the process, so it runs in a child, where exit code 3 can be told
        // from a crash or a normal return. Without the file the table is missing; with it, the
        // list has no end mark.
        const vextest::ChildResult result = vextest::RunInChild([&] {
            simtest::Settings settings(data.path());
            ResInit(GameClock::RealTime, false, 0x4000, 200000);
            WOD wod;
        });
        EXPECT_TRUE(result.exited) << present;
        EXPECT_EQ(result.code, 3) << present;
    }
}

// ---- creation

TEST_F(World, AnObjectAloneIsOneBlockOfItsSize) {
    WOInit init;
    init.SetType(wotest::kAircraft);
    WorldObject* object;
    {
        // The scope holds nothing but the creation, because any other allocation would be counted
        // too.
        Counting counting;
        object = wod->Create(init.type, -1, 0, &init);
    }
    EXPECT_EQ(g_allocations, 1);
    EXPECT_EQ(g_allocated, Aligned(sizeof(TestObject)));
    EXPECT_EQ(object->Controller(), nullptr);
    EXPECT_EQ(object->Renderer(), nullptr);
    EXPECT_TRUE(object->InDatabase());
    // The single reference is the database's own; deletion gives it up.
    EXPECT_EQ(object->RefCount(), 1);
}

TEST_F(World, ObjectControllerAndRendererShareOneBlock) {
    WOInit init;
    init.SetType(wotest::kAircraft);
    WorldObject* object;
    {
        Counting counting;
        object = wod->Create(init.type, 2, 1, &init);
    }
    EXPECT_EQ(g_allocations, 1);
    // Object, controller and renderer lie one behind the other. The first two sizes are rounded up
    // so that the next part starts on a multiple of 16; the renderer is last and adds its plain
    // size.
    EXPECT_EQ(g_allocated, Aligned(sizeof(TestObject)) + Aligned(sizeof(Recorder)) + sizeof(wotest::TestRenderer));
    const char* block = reinterpret_cast<const char*>(object);
    // The companions are addresses inside the object's block. They cannot be freed by themselves
    // and live no longer than the object's memory does.
    EXPECT_EQ(reinterpret_cast<const char*>(object->Controller()), block + Aligned(sizeof(TestObject)));
    EXPECT_EQ(reinterpret_cast<const char*>(object->Renderer()),
              block + Aligned(sizeof(TestObject)) + Aligned(sizeof(Recorder)));
    EXPECT_EQ(RecorderOf(object)->Owner(), object);
    object->RendererCall(2);
    const auto* renderer = static_cast<const wotest::TestRenderer*>(object->Renderer());
    EXPECT_EQ(renderer->activeCalls, 1);
    EXPECT_TRUE(renderer->told);
    EXPECT_EQ(object->Controller()->Kind(), kControlAI);
}

TEST_F(World, ASlotWithoutAFactoryMakesNoCompanion) {
    WOInit init;
    init.SetType(wotest::kPassive);
    // Asks for the same companions as the test above, but this type names no factories for them.
    // That is no error: the pointers stay null, and users of the object have to expect it.
    WorldObject* object = wod->Create(init.type, 2, 1, &init);
    EXPECT_EQ(object->Controller(), nullptr);
    EXPECT_EQ(object->Renderer(), nullptr);
}

TEST_F(World, FlagsAndIdComeFromTheRecordOutsideTheDatabaseBits) {
    WOInit init;
    init.SetType(wotest::kAircraft);
    // The database keeps these two bits itself. A queued bit copied from the record would make a
    // new object look as if it were already waiting for deletion.
    init.flags.SetState(WOFlags::kInDatabase, true);
    init.flags.SetState(WOFlags::kQueuedForDeletion, true);
    init.flags.SetState(WOFlags::kPlayer, true);
    init.id.Set(1, 2, 33, 1);
    WorldObject* object = wod->Create(init.type, -1, 0, &init);
    EXPECT_TRUE(object->InDatabase());
    EXPECT_FALSE(object->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_TRUE(object->IsPlayer());
    EXPECT_EQ(object->Id(), init.id);
}

TEST_F(World, WithoutARecordTheFlagsComeFromTheType) {
    uint16_t type = wotest::kAircraft;
    // Turns on the message expected below, so it has to be set before the object is created.
    vextest::ScopedEnv garvish("GARVISH", "1");
    vextest::LogCapture log;
    WorldObject* object = wod->Create(type, -1, 0, nullptr);
    EXPECT_EQ(object->Flags().CategoryBits(), WOFlags::kAircraft);
    EXPECT_TRUE(object->Flags().HasState(WOFlags::kHasRadar));
    EXPECT_TRUE(log.Has("No init data for object 1")) << log.All();
}

TEST_F(World, ATypeWithoutAnObjectFactoryEndsTheProgram) {
    // Three ways to have no factory: an entry with an empty name, a number the table skips and one
    // past its end. The last has no entry at all, so the lookup must be checked before the factory
    // is.
    for (uint16_t type : {uint16_t{wotest::kNoFactory}, uint16_t{0}, uint16_t{4000}}) {
        const vextest::ChildResult result = vextest::RunInChild([&] {
            uint16_t t = type;
            wod->Create(t, -1, 0, nullptr);
        });
        EXPECT_TRUE(result.exited && result.code == 3) << type;
    }
}

// ---- deletion and references

TEST_F(World, QueuingTwiceDeletesOnce) {
    TestObject* object = Make(wotest::kAircraft, true);
    wod->QueueDelete(object);
    // The second call finds the object already queued and does nothing. Two entries would give up
    // the database's reference twice.
    wod->QueueDelete(object);
    EXPECT_EQ(wod->QueuedCount(), 1);
    wod->DeleteQueued();
    EXPECT_EQ(TestObject::destroyed, 1);
    EXPECT_EQ(wod->QueuedCount(), 0);
}

TEST_F(World, AReferenceHeldAcrossDeletionKeepsTheMemoryAndReadsGone) {
    TestObject* object = Make(wotest::kAircraft, true);
    // Takes a reference of its own next to the database's, hence the count of 2.
    WORef ref(object);
    EXPECT_EQ(object->RefCount(), 2);
    wod->QueueDelete(object);
    wod->DeleteQueued();
    // Deletion gives up only the database's reference. The destructor waits for the last holder,
    // so until then the object can be asked whether it is still in the database.
    EXPECT_EQ(TestObject::destroyed, 0);
    EXPECT_FALSE(object->InDatabase());
    EXPECT_EQ(object->RefCount(), 1);
    // Get finds the object out of the database, lets go of it and answers null. The object is
    // destroyed within this call, so the raw pointer must not be used after it.
    EXPECT_EQ(ref.Get(), nullptr);  // drops the last reference
    EXPECT_EQ(TestObject::destroyed, 1);
    EXPECT_EQ(Recorder::calls.back(), "~");
}

TEST_F(World, ObjectsQueuedDuringThePassGoInTheSamePass) {
    TestObject* first = Make(wotest::kAircraft, true);
    TestObject* second = Make(wotest::kAircraft);
    // Detaching the first object queues a second one while the pass is running. The pass has to
    // keep looking at the queue as it grows; a count taken at the start would leave the second for
    // later.
    RecorderOf(first)->onDetach = [&] { wod->QueueDelete(second); };
    wod->QueueDelete(first);
    wod->DeleteQueued();
    EXPECT_EQ(TestObject::destroyed, 2);
}

TEST_F(World, QueuingAnObjectTheDatabaseDoesNotHoldEndsTheProgram) {
    TestObject* object = Make(wotest::kAircraft);
    // Keeps the memory valid after the deletion, so that the object can be handed in once more.
    WORef ref(object);
    wod->QueueDelete(object);
    wod->DeleteQueued();
    const vextest::ChildResult result = vextest::RunInChild([&] {
        // With the queued flag still set, the call would pass for a repeated request and be
        // ignored. Clearing it brings the call to the check for an object outside the database,
        // which ends the process, hence the child.
        object->Flags().SetState(WOFlags::kQueuedForDeletion, false);
        wod->QueueDelete(object);
    });
    EXPECT_TRUE(result.exited && result.code == 3);
}

TEST_F(World, TheWodSwitchLogsQueuingAndDeletion) {
    Stop();
    // Set between stopping and starting, so that the new database runs with the switch on from its
    // first step.
    vextest::ScopedEnv on("WOD", "1");
    Start(wotest::Properties(), wotest::ObjectTypes());
    TestObject* object = Make(wotest::kAircraft);
    vextest::LogCapture log;
    wod->QueueDelete(object);
    wod->DeleteQueued();
    EXPECT_TRUE(log.Has("WOD: Queuing object of type: Raven(1) for deletion")) << log.All();
    EXPECT_TRUE(log.Has("WOD: Deleting object of type: Raven(1)")) << log.All();
}

// ---- views

// One database reference per listing in a registered view, plus the
// database's own while the object is in it.
void ExpectOneReferencePerListing(const std::vector<WorldObject*>& objects, const std::vector<const WODView*>& views) {
    // Reads the count of each object given, so objects that have been destroyed must be taken out
    // of the list first. An object in the database and in two registered views has to show 3.
    for (WorldObject* object : objects) {
        int listed = 0;
        for (const WODView* view : views)
            for (int i = 0; view->Registered() && i < view->Count(); ++i) listed += view->At(i) == object;
        EXPECT_EQ(object->RefCount(), listed + (object->InDatabase() ? 1 : 0)) << object->Type();
    }
}

// Masks that match every object.
constexpr WOFlags kAnything = WOFlags::FromBytes(0, 0x70, WOFlags::kAnyCategory, 0xFF);

// The caller owns the view; the tests put it in a unique_ptr.
SmallView* Everything() {
    auto* view = new SmallView;
    view->mask = kAnything;
    return view;
}

TEST_F(World, AViewHoldsOneReferencePerListedElementThroughEveryOperation) {
    std::unique_ptr<SmallView> small(Everything());
    GroupView group;
    group.mask = small->mask;
    group.SetSide(2);
    FilteredView filtered;
    filtered.mask = small->mask;
    const std::vector<const WODView*> views = {small.get(), &group, &filtered};

    TestObject* early = Make(wotest::kAircraft, false, 2);
    ObjectList list(filtered);
    // Listing the object in an unregistered view takes no reference, so its count stays at 1.
    list.Append(early);  // filled before it is registered
    std::vector<WorldObject*> objects = {early};
    ExpectOneReferencePerListing(objects, views);

    ASSERT_TRUE(wod->AddView(small.get()));
    ASSERT_TRUE(wod->AddView(&group));
    // Registering takes the references for what the view already lists. It does not search the
    // database, so the other two views stay empty although the early object would match them.
    ASSERT_TRUE(wod->AddView(&filtered));
    ExpectOneReferencePerListing(objects, views);  // small and group do not list the early one

    // Sides 1, 2 and 2: the small view takes all three, and the group view only the two of its own
    // side.
    for (int side : {1, 2, 2}) objects.push_back(Make(wotest::kAircraft, false, side));
    EXPECT_EQ(small->Count(), 3);
    EXPECT_EQ(group.Count(), 2);
    EXPECT_EQ(filtered.Count(), 1);  // a filtered view never grows by itself
    ExpectOneReferencePerListing(objects, views);

    list.InsertFront(objects[1]);
    list.Append(objects[2]);
    list.Append(objects[3]);
    EXPECT_EQ(list.At(0), objects[1]);
    ExpectOneReferencePerListing(objects, views);
    // The list is now objects 1, early, 2, 3. Removing at 1 closes the gap and keeps the order: 1,
    // 2, 3.
    list.RemoveAt(1);  // early
    // Fills the gap with the last element in place of moving the rest: 1, 2, 3 becomes 3, 2. Code
    // that uses this must not rely on the order, nor skip the index it has just removed.
    list.RemoveAtSwap(0);
    EXPECT_EQ(list.At(0), objects[3]);
    ExpectOneReferencePerListing(objects, views);

    for (WorldObject* object : {objects[2], objects[3]}) wod->QueueDelete(object);
    wod->DeleteQueued();
    EXPECT_EQ(TestObject::destroyed, 2);  // no view kept them
    // The two deleted objects are freed memory by now, so they have to leave the list before the
    // counts are read again.
    objects = {early, objects[1]};
    EXPECT_EQ(small->Count(), 1);
    EXPECT_EQ(filtered.Count(), 0);
    ExpectOneReferencePerListing(objects, views);

    list.Append(early);
    list.Append(objects[1]);
    list.Clear();
    EXPECT_EQ(filtered.Count(), 0);
    ExpectOneReferencePerListing(objects, views);

    list.Append(early);
    EXPECT_TRUE(wod->RemoveView(&filtered));
    ExpectOneReferencePerListing(objects, views);  // the view let go
    // RemoveView gave the references back but left the entries in the list. Taking one out
    // afterwards must not release it again, or the database's own reference would be lost.
    list.RemoveAt(0);
    ExpectOneReferencePerListing(objects, views);
    EXPECT_TRUE(wod->RemoveView(small.get()));
    EXPECT_TRUE(wod->RemoveView(&group));
    EXPECT_EQ(objects[1]->RefCount(), 1);
    EXPECT_EQ(wod->ViewCount(), 0);
}

TEST_F(World, ADeletedObjectLeavesEveryViewAndIsFreedAfterTheLast) {
    std::unique_ptr<SmallView> a(Everything()), b(Everything());
    wod->AddView(a.get());
    wod->AddView(b.get());
    TestObject* object = Make(wotest::kAircraft);
    // One reference for the database and one for each view. Deletion has to take the object out of
    // both views before the count can reach zero.
    EXPECT_EQ(object->RefCount(), 3);
    wod->QueueDelete(object);
    wod->DeleteQueued();
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(TestObject::destroyed, 1);
    wod->RemoveView(a.get());
    wod->RemoveView(b.get());
}

TEST_F(World, AllObjectsViewListsOnlyPlayers) {
    AllObjectsView players;
    // The mask matches every object, so it is the view itself that leaves out the one that is not
    // a player.
    players.mask = kAnything;
    wod->AddView(&players);
    TestObject* other = Make(wotest::kAircraft);
    TestObject* player = Make(wotest::kAircraft, false, 1, true);
    ASSERT_EQ(players.Count(), 1);
    EXPECT_EQ(players.At(0), player);
    EXPECT_EQ(other->RefCount(), 1);
    EXPECT_EQ(player->RefCount(), 2);
    wod->QueueDelete(player);
    wod->DeleteQueued();
    EXPECT_EQ(players.Count(), 0);
    wod->RemoveView(&players);
}

struct MaskCase {
    uint8_t function, category, subcategory;  // the view's masks
    bool matches;                             // an aircraft of subcategory 1, function 0
};

class ViewMask : public World, public testing::WithParamInterface<MaskCase> {};

// An object matches when it has no bit outside the view's masks, so a mask lists what is allowed
// and not what is required. Category 1 fails against mask 2 and passes against 127.
TEST_P(ViewMask, MatchesWhenEveryBitLiesWithin) {
    SmallView view;
    // The function's three bits sit in the upper half of the second byte: 7 becomes 0x70, the
    // value used in the mask that matches everything.
    view.mask = WOFlags::FromBytes(0, static_cast<uint8_t>(GetParam().function << 4), GetParam().category,
                                   GetParam().subcategory);
    wod->AddView(&view);
    Make(wotest::kAircraft);
    EXPECT_EQ(view.Count(), GetParam().matches ? 1 : 0);
    wod->RemoveView(&view);
    // The entry is still listed after RemoveView, so the list is emptied before the view goes out
    // of scope.
    view.objects.Clear();
}

INSTANTIATE_TEST_SUITE_P(Masks, ViewMask,
                         testing::Values(MaskCase{0, 1, 1, true}, MaskCase{7, 127, 255, true},
                                         MaskCase{0, 2, 1, false}, MaskCase{0, 1, 2, false},
                                         MaskCase{0, 0, 0, false}));

TEST_F(World, AFreshViewMatchesNothingOfAClass) {
    // The mask is left as constructed. It allows no category bits, so a new view stays empty until
    // its owner sets a mask.
    SmallView view;
    wod->AddView(&view);
    Make(wotest::kAircraft);
    Make(wotest::kWeapon);
    EXPECT_EQ(view.Count(), 0);
    wod->RemoveView(&view);
}

TEST_F(World, RemovingAViewNeverAddedAnswersFalseAndCallsNothing) {
    std::unique_ptr<SmallView> view(Everything());
    TestObject* object = Make(wotest::kAircraft);
    // The view is not registered, so this listing holds no reference. Had RemoveView released it
    // all the same, the database's only reference would be gone and the object freed while still
    // in use.
    view->objects.Append(object);
    EXPECT_FALSE(wod->RemoveView(view.get()));
    EXPECT_EQ(object->RefCount(), 1);  // no Detach
    view->objects.Clear();
}

TEST_F(World, InsertFrontOnAnEmptyListStoresAtZero) {
    FilteredView view;
    wod->AddView(&view);
    ObjectList list(view);
    TestObject* object = Make(wotest::kAircraft);
    // There is nothing to move aside in an empty list; the element has to land at 0 and be counted
    // and referenced once.
    list.InsertFront(object);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0), object);
    EXPECT_EQ(object->RefCount(), 2);
    // Clear gives the references back because the view is still registered at this point.
    list.Clear();
    EXPECT_EQ(object->RefCount(), 1);
    wod->RemoveView(&view);
}

}  // namespace
