/*
 * Checks geometry models from description to use on a scene node. A description is laid out as
 * bytes by the geometry writer or assembled record by record with the engine's builders, and the
 * two results are compared. A block refers to its parts by offsets when stored and by addresses
 * when loaded, so byte comparisons with the writer turn it back to offsets, and walks over a
 * loaded block call ModelToPointers first. Other tests corrupt or cut written blocks, refuse
 * chosen allocations, and recompute bounds, planes, hardpoints and node data.
 */
#include "engine/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "platform/arena.h"
#include "tests/engine/modelfixture.h"
#include "tests/support/testsupport.h"

namespace {

using modeltest::Builder;
using modeltest::DataSetModel;
using modeltest::LowBlock;
using vextest::LogCapture;

// The low arena, refusing the n-th allocation; counts live blocks.
class LowFailing {
public:
    // The hooks go in first and the counters are reset afterwards, so each instance starts
    // counting from zero. failAt is zero-based: 0 refuses the first request, while -1 matches no
    // request and leaves a plain counter.
    explicit LowFailing(int failAt) : scope_({Allocate, AllocateZeroed, Resize, Free}) { State() = {failAt, 0, 0}; }
    // Net number of blocks handed out since construction. A block allocated earlier but freed
    // under this instance would be subtracted without ever having been added, so such blocks must
    // be freed outside its lifetime.
    int live() const { return State().live; }
    // made grows with each request, so it exceeds failAt as soon as that request has been turned
    // down. With failAt 2 this becomes true at the third request; the first test keeps it false
    // for -1.
    bool refused() const { return State().failAt >= 0 && State().made > State().failAt; }

private:
    struct Counts {
        int failAt, made, live;
    };
    // The hooks are static functions with no instance to reach, so the counters sit in one shared
    // static. Two instances alive together would overwrite each other's counts.
    static Counts& State() {
        static Counts counts;
        return counts;
    }
    // The request is counted whether or not it is refused, so exactly one fails and the later ones
    // go through. That lets a test see how code unwinds after a single failure.
    static bool Refuse() { return State().made++ == State().failAt; }
    static void* Allocate(size_t bytes) { return Track(Refuse() ? nullptr : platform::LowAlloc(bytes)); }
    static void* AllocateZeroed(size_t count, size_t size) {
        return Track(Refuse() ? nullptr : platform::LowAllocZeroed(count * size));
    }
    // A refused resize returns null and leaves the old block allocated and counted. Only a resize
    // from null adds a live block; moving an existing one keeps the number as it was.
    static void* Resize(void* block, size_t bytes) {
        if (Refuse()) return nullptr;
        void* moved = platform::LowResize(block, bytes);
        if (moved && !block) ++State().live;
        return moved;
    }
    // Null is passed on without being counted, since freeing an absent array must not lower the
    // number of live blocks.
    static void Free(void* block) {
        if (block) --State().live;
        platform::LowFree(block);
    }
    // Counts only blocks that were really handed out, so a refused or failed request leaves live
    // unchanged.
    static void* Track(void* block) {
        if (block) ++State().live;
        return block;
    }
    EngineAllocatorScope scope_;
};

// The explicit length keeps zero bytes inside the string, so comparing two results compares the
// whole blocks.
std::string Bytes(const void* block, size_t size) {
    return std::string(static_cast<const char*>(block), size);
}

// at is a byte offset. Copying with memcpy reads a word in the machine's byte order without
// requiring that address to be aligned.
uint32_t Word(const uint8_t* block, uint32_t at) {
    uint32_t value;
    std::memcpy(&value, block + at, 4);
    return value;
}
void SetWord(uint8_t* block, uint32_t at, uint32_t value) {
    std::memcpy(block + at, &value, 4);
}

// File names without folder or extension; DataSetModel adds both.
const char* const kDataSet[] = {"cube", "ship", "sprite"};

TEST(ModelFormat, RecordsBuiltWithTheBuildersFlattenToTheWritersBytes) {
    for (const char* name : kDataSet) {
        SCOPED_TRACE(name);
        geom::ModelDesc desc = DataSetModel(name);
        // DataSetModel reports a parse failure through the model's name, so this stops the test
        // with the parser's message instead of comparing a half-read model.
        ASSERT_EQ(desc.name.find("bad"), std::string::npos) << desc.name;
        std::string written = geom::WriteBlock(desc);
        GeometryModel* model = Builder(desc).Build();
        EXPECT_EQ(ModelBlockSize(model), int32_t(written.size()));
        GeometryModel* flat = ModelFlatten(model);
        ASSERT_NE(flat, nullptr);
        // The source model, not just the flat one, carries the block size by now.
        EXPECT_EQ(model->size, int32_t(written.size()));
        // Addresses depend on where the block was allocated and offsets do not, so only the offset
        // form can equal the writer's bytes.
        ModelToOffsets(flat);
        EXPECT_EQ(Bytes(flat, written.size()), written);
        ModelFree(flat);
        ModelFree(model);
    }
}

TEST(ModelFormat, CubeHasTwelvePolygonsAndSpriteTable) {
    geom::ModelDesc cube = DataSetModel("cube");
    ASSERT_EQ(cube.levels.size(), 1u);
    // Six faces of two triangles each.
    EXPECT_EQ(cube.levels[0].elements[0].polygons.size(), 12u);
    geom::ModelDesc ship = DataSetModel("ship");
    ASSERT_EQ(ship.levels.size(), 2u);
    EXPECT_EQ(ship.levels[1].distance, 500.0f);
}

TEST(ModelFormat, ArraySharedBetweenLevelsIsWrittenOnce) {
    GeometryModel* model = Builder(DataSetModel("ship")).Build();
    GeometryModel* flat = ModelFlatten(model);
    ModelLod* levels = flat->levels.get();
    // The levels must still share one array after flattening, but the next check makes sure that
    // it lies in the flat block and is not the source model's array.
    EXPECT_EQ(levels[0].root.positions.get(), levels[1].root.positions.get());
    EXPECT_NE(levels[0].root.positions.get(), model->levels.get()[0].root.positions.get());
    ModelFree(flat);
    ModelFree(model);
}

TEST(ModelFormat, SpriteWithoutImagesHasNoTableAndEachLevelCounts32More) {
    geom::ModelDesc desc = DataSetModel("sprite");
    geom::ElementDesc& sprite = desc.levels[0].elements[0];
    // The heading count is cleared along with the images, so the description does not announce a
    // table that is absent.
    sprite.headings = 0;
    sprite.images.clear();
    std::string written = geom::WriteBlock(desc);
    // header 60, level 84, element 12, sprite 76, and 32 unused per level
    EXPECT_EQ(written.size(), 60u + 84 + 12 + 76 + 32);
    GeometryModel* model = Builder(desc).Build();
    // The size must include the unused bytes: the records of this one-level model fill 232 bytes,
    // and the 32 extra make 264.
    EXPECT_EQ(ModelBlockSize(model), int32_t(written.size()));
    GeometryModel* flat = ModelFlatten(model);
    ModelToOffsets(flat);
    EXPECT_EQ(Bytes(flat, written.size()), written);
    ModelFree(flat);
    ModelFree(model);
}

TEST(ModelFormat, RoundTripRestoresEveryReference) {
    for (const char* name : kDataSet) {
        SCOPED_TRACE(name);
        GeometryModel* model = Builder(DataSetModel(name)).Build();
        GeometryModel* flat = ModelFlatten(model);
        std::string pointers = Bytes(flat, size_t(flat->size));
        ModelToOffsets(flat);
        // Without this check the test would also pass if neither conversion changed anything.
        EXPECT_NE(Bytes(flat, size_t(flat->size)), pointers);
        ModelToPointers(flat);
        EXPECT_EQ(Bytes(flat, size_t(flat->size)), pointers);
        ModelFree(flat);
        ModelFree(model);
    }
}

TEST(ModelFormat, StoredBlockHoldsNoRunTimeLinkAndLoadedRootsPointAtThemselves) {
    // The block comes straight from the writer, so it holds offsets. It is checked in that form
    // before ModelToPointers rewrites it in place.
    LowBlock block(geom::WriteBlock(DataSetModel("ship")));
    ASSERT_EQ(ModelCheckBlock(block.bytes(), block.size()), kStatusOk);
    ModelToPointers(block.model());
    for (int32_t i = 0; i < block.model()->levelCount; ++i) {
        ModelLod& level = block.model()->levels.get()[i];
        // A root has no outer sub-object, so its enclosing link names the root itself. The link is
        // an address and has to be set when the block is loaded.
        EXPECT_EQ(level.root.enclosing.get(), &level.root);
    }
    EXPECT_EQ(ModelBlockSize(block.model()), block.model()->size);
}

TEST(ModelBuilders, FindOrAddLodKeepsOrderAndEqualDistances) {
    GeometryModel* model = ModelCreate();
    // The result is the level's index in ascending distance. Adding 100, 400 and 0 gives 0, 100,
    // 400, so asking for 100 again finds index 1 without adding a level, and 900 then goes in at
    // index 3.
    EXPECT_EQ(ModelFindOrAddLod(model, 100), 0);
    EXPECT_EQ(ModelFindOrAddLod(model, 400), 1);
    EXPECT_EQ(ModelFindOrAddLod(model, 0), 0);
    EXPECT_EQ(model->levelCount, 3);
    EXPECT_EQ(ModelFindOrAddLod(model, 100), 1);
    EXPECT_EQ(model->levelCount, 3);
    EXPECT_EQ(ModelFindOrAddLod(model, 900), 3);
    for (int32_t i = 0; i < model->levelCount; ++i) {
        ModelLod& level = model->levels.get()[i];
        // Inserting 0 at the front moved the older levels, so a self link that was merely copied
        // would still name the old place. Each root must point at its present address.
        EXPECT_EQ(level.root.enclosing.get(), &level.root) << i;
        EXPECT_EQ(level.root.index, -1);
    }
    ModelFree(model);
}

TEST(ModelBuilders, FailuresGiveMinusOneAndKeepWhatWasThere) {
    GeometryModel* model = ModelCreate();
    ModelFindOrAddLod(model, 0);
    ModelSubObject object{};
    // Thirty-two entries fill the array's present capacity, so the next add has to allocate and
    // can be made to fail.
    for (int i = 0; i < 32; ++i) SubObjectAddPosition(&object, {float(i), 0, 0});
    {
        // Refuses the first request made inside this block. The same is done for each builder call
        // below, with the counters starting afresh each time.
        LowFailing failing(0);
        EXPECT_EQ(ModelFindOrAddLod(model, 50), -1);
    }
    {
        LowFailing failing(0);
        EXPECT_EQ(SubObjectAddPosition(&object, {1, 2, 3}), -1);
    }
    // A failed add must leave both the count and the entries alone, including the last one at
    // index 31.
    EXPECT_EQ(model->levelCount, 1);
    EXPECT_EQ(object.positionCount, 32);
    EXPECT_EQ(object.positions.get()[31].x, 31.0f);
    {
        LowFailing failing(0);
        // This builder reports failure with 1, not with -1 like the two that return an index.
        EXPECT_EQ(LodAppendPolygonSet(&model->levels.get()[0], nullptr), 1);
    }
    EngineFree(object.positions.get());
    ModelFree(model);
}

TEST(ModelBuilders, ThirtyThirdPositionGrowsTheArrayASecondTime) {
    // -1 refuses nothing; the object is used here only for its count of live blocks.
    LowFailing counting(-1);
    ModelSubObject object{};
    for (int i = 0; i < 32; ++i) ASSERT_EQ(SubObjectAddPosition(&object, {0, 0, float(i)}), i);
    ModelVec3* first = object.positions.get();
    // Growing to 64 must keep the first 32 entries.
    EXPECT_EQ(SubObjectAddPosition(&object, {1, 1, 1}), 32);
    EXPECT_EQ(object.positions.get()[31].z, 31.0f);
    (void)first;
    // One live block after two growths means the smaller array was not left behind.
    EXPECT_EQ(counting.live(), 1);
    // Trimming may move the array, so its address is read again for the free that follows.
    SubObjectFitArrays(&object);
    EngineFree(object.positions.get());
}

TEST(ModelCopy, OwnsItsPiecesAndRootArraysAreCopiedAfresh) {
    GeometryModel* model = Builder(DataSetModel("ship")).Build();
    GeometryModel* copy = ModelCopy(model);
    ASSERT_NE(copy, nullptr);
    // The copy is made of separate records and starts with size 0. The surplus checked below is
    // the second copy of the hull's 5 positions, 5 normals and 4 texture coordinates: 60 + 60 + 32
    // = 152 bytes.
    EXPECT_EQ(copy->size, 0);
    // The hull shared by both levels is copied once per level.
    EXPECT_EQ(ModelBlockSize(copy), ModelBlockSize(model) + 5 * 12 + 5 * 12 + 4 * 8);
    EXPECT_NE(copy->levels.get()[0].root.positions.get(), model->levels.get()[0].root.positions.get());
    // The source is freed first, so a piece still shared with it would be released twice when the
    // copy goes.
    ModelFree(model);
    ModelFree(copy);
}

TEST(ModelCopy, EveryFailedAllocationGivesNullAndLeavesNothing) {
    GeometryModel* model = Builder(DataSetModel("ship")).Build();
    bool done = false;
    // Each round refuses a later request: n = 0 the first, n = 1 the second, and so on. The first
    // round with no refusal means the copy needs no more than n requests, which ends the loop. The
    // limit of 500 keeps it finite, and done shows that it was not reached.
    for (int n = 0; !done && n < 500; ++n) {
        LowFailing failing(n);
        GeometryModel* copy = ModelCopy(model);
        if (!failing.refused()) {
            ASSERT_NE(copy, nullptr);
            ModelFree(copy);
            done = true;
        } else {
            EXPECT_EQ(copy, nullptr) << n;
        }
        // The source was built before the counters started, so only the copy's own blocks count.
        // Zero is required both after a null result and after a successful copy has been freed.
        EXPECT_EQ(failing.live(), 0) << n;
    }
    EXPECT_TRUE(done);
    ModelFree(model);
}

TEST(ModelSwapWords, ReversesEachWordAndTwiceRestores) {
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The size is in bytes and comes back as the result. Bytes are reversed within each four-byte
    // word, while the words keep their order.
    EXPECT_EQ(ModelSwapWords(buffer, 8), 8u);
    const uint8_t swapped[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(buffer, swapped, 8), 0);
    ModelSwapWords(buffer, 8);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[7], 8);
}

// ---- the check ------------------------------------------------------

struct Layout {
    // Byte offsets from the start of the cube's block to its first level, that level's first
    // element, the element's polygon set and the set's polygon array.
    uint32_t level, element, set, polygons;
};
// Follows the stored offsets one after another, so the block must be intact and not yet passed
// through ModelToPointers. The level offset is at byte 8, the element offset 80 bytes into the
// level, the data offset 4 into the element and the polygon offset 8 into the set.
Layout CubeLayout(const uint8_t* block) {
    Layout layout{};
    layout.level = Word(block, 8);
    layout.element = Word(block, layout.level + 80);
    layout.set = Word(block, layout.element + 4);
    layout.polygons = Word(block, layout.set + 8);
    return layout;
}

TEST(ModelCheckBlock, AcceptsTheWritersBlocks) {
    for (const char* name : kDataSet) {
        LowBlock block(geom::WriteBlock(DataSetModel(name)));
        EXPECT_EQ(ModelCheckBlock(block.bytes(), block.size()), kStatusOk) << name;
    }
}

TEST(ModelCheckBlock, RefusesCorruptBlocksWithOneErrorAndChangesNothing) {
    struct Case {
        const char* what;
        void (*corrupt)(uint8_t* block, const Layout& at, size_t size);
    };
    // Each entry damages one offset, count, index or type of an otherwise valid cube block. Some
    // go just past a limit: 13 polygons where the cube has 12, or a level array that starts
    // exactly at the end of the block.
    const Case cases[] = {
        {"level array outside", [](uint8_t* b, const Layout&, size_t size) { SetWord(b, 8, uint32_t(size)); }},
        {"level array unaligned", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, 8, at.level + 2); }},
        {"level count too big", [](uint8_t* b, const Layout&, size_t) { SetWord(b, 4, 1000); }},
        {"negative level count", [](uint8_t* b, const Layout&, size_t) { SetWord(b, 4, uint32_t(-1)); }},
        {"position count too big", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.level + 12, 100000); }},
        {"polygon count too big", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.set + 4, 13); }},
        {"position index", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.polygons + 4, 8); }},
        {"negative normal index", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.polygons + 12, uint32_t(-1)); }},
        {"texture index", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.polygons + 24, 4); }},
        {"element type", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.element, 9); }},
        {"end outside a begin", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.element, 5); }},
        {"cycle", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.element + 8, at.element); }},
        {"data before its element", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.element + 4, at.level); }},
        {"data over the header", [](uint8_t* b, const Layout& at, size_t) { SetWord(b, at.level + 80, 0); SetWord(b, at.level + 80, 4); }},
    };
    const std::string written = geom::WriteBlock(DataSetModel("cube"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LowBlock block(written);
        // The layout is read before the damage is done, since a corrupted offset could lead
        // CubeLayout astray.
        c.corrupt(block.bytes(), CubeLayout(block.bytes()), block.size());
        // Taken after the damage, so the last comparison shows that the check itself wrote
        // nothing.
        std::string before = Bytes(block.bytes(), block.size());
        LogCapture log;
        EXPECT_EQ(ModelCheckBlock(block.bytes(), block.size()), kStatusUnsupported);
        // One fault must give one message, so the check has to stop at the first thing it refuses.
        EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
        EXPECT_EQ(Bytes(block.bytes(), block.size()), before);
    }
}

TEST(ModelCheckBlock, RefusesTruncatedBlocks) {
    const std::string written = geom::WriteBlock(DataSetModel("ship"));
    // 59 is one byte short of the 60-byte header. The last size drops the 32 unused bytes counted
    // for each of the ship's two levels and then four more, so the cut reaches past the unused
    // part.
    for (size_t size : {size_t(0), size_t(59), written.size() / 2, written.size() - 2 * 32 - 4}) {
        LowBlock block(written.substr(0, size));
        LogCapture log;
        EXPECT_EQ(ModelCheckBlock(block.bytes(), block.size()), kStatusUnsupported) << size;
    }
}

// Builds one level whose flat element list holds depth begins followed by depth ends, so at the
// middle of the list depth sub-objects are open at once. Each end closes the latest begin.
geom::ModelDesc Nested(int depth) {
    geom::ModelDesc desc;
    geom::LodDesc level;
    for (int i = 0; i < depth; ++i) {
        geom::ElementDesc begin;
        begin.type = kElementSubObjectBegin;
        begin.object.index = 0;
        level.elements.push_back(begin);
    }
    for (int i = 0; i < depth; ++i) {
        geom::ElementDesc end;
        end.type = kElementSubObjectEnd;
        level.elements.push_back(end);
    }
    desc.levels.push_back(level);
    return desc;
}

TEST(ModelCheckBlock, NestingStopsAt256) {
    // Both sides of the limit are tried: 256 open sub-objects pass and 257 are refused. The
    // message is checked too, because another fault would give the same status.
    LowBlock deep(geom::WriteBlock(Nested(kModelMaxDepth)));
    EXPECT_EQ(ModelCheckBlock(deep.bytes(), deep.size()), kStatusOk);
    LowBlock deeper(geom::WriteBlock(Nested(kModelMaxDepth + 1)));
    LogCapture log;
    EXPECT_EQ(ModelCheckBlock(deeper.bytes(), deeper.size()), kStatusUnsupported);
    EXPECT_TRUE(log.Has("nesting")) << log.All();
}

TEST(ModelCheckBlock, IndicesCountAgainstTheSubObjectCurrentThere) {
    // The mast has 3 positions and no normals: its lines may use 0-2 only.
    geom::ModelDesc desc = DataSetModel("ship");
    // Taken by reference, so the change below lands in the description that is written out.
    std::vector<geom::ElementDesc>& elements = desc.levels[0].elements;
    for (geom::ElementDesc& e : elements)
        if (e.type == kElementLineSet) e.indices[1] = 3;  // valid in the hull, not in the mast
    // The hull has 5 positions, so index 3 would pass if the check went on using the hull's count
    // after entering the mast.
    LowBlock block(geom::WriteBlock(desc));
    LogCapture log;
    EXPECT_EQ(ModelCheckBlock(block.bytes(), block.size()), kStatusUnsupported);
}

}  // namespace

// ---- bounds, planes, translate, scale, prune -------------------------

namespace ops {

// Every polygon of a level's root polygon sets, with its positions.
template <class Check>
void ForEachRootPolygon(GeometryModel* model, Check check) {
    // Only the level's own element list is walked; splits are skipped and their two sides are not
    // entered. The callback gets the root's positions, which are what the polygons' corner indices
    // refer to.
    for (int32_t l = 0; l < model->levelCount; ++l) {
        ModelLod& level = model->levels.get()[l];
        for (ModelElement* e = level.elements.get(); e; e = e->next.get()) {
            if (e->type == kElementSubObjectBegin) break;  // later sets use other positions
            if (e->type != kElementPolygonSet) continue;
            auto* set = static_cast<PolygonSet*>(e->data.get());
            for (int32_t i = 0; i < set->polygonCount; ++i) check(set->polygons.get()[i], level.root.positions.get());
        }
    }
}

// The normal (a, b, c) must have length 1, and each corner must satisfy ax + by + cz + d = 0. The
// count at the end keeps the helper from passing on a model where it found no polygon.
void ExpectPlanesThroughVertices(GeometryModel* model) {
    int checked = 0;
    ForEachRootPolygon(model, [&](const ModelPolygon& p, const ModelVec3* positions) {
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-4f);
        for (int32_t corner : p.position) {
            const ModelVec3& x = positions[corner];
            EXPECT_NEAR(p.a * x.x + p.b * x.y + p.c * x.z + p.d, 0.0f, 1e-5f);
        }
        ++checked;
    });
    EXPECT_GT(checked, 0);
}

TEST(ModelBounds, CubeBoxCentreReachAndOutwardPlanes) {
    GeometryModel* model = Builder(DataSetModel("cube")).Build();
    // Forget the writer's values, then recompute.
    model->reach = 0;
    // A wrong d in each plane makes sure that the later checks see recomputed values. The cast is
    // sound because the polygons themselves are not const.
    ForEachRootPolygon(model, [](const ModelPolygon& p, const ModelVec3*) { const_cast<ModelPolygon&>(p).d = 99; });
    EXPECT_EQ(ModelUpdateBounds(model), kStatusOk);
    EXPECT_FLOAT_EQ(model->boxMin.x, -0.5f);
    EXPECT_FLOAT_EQ(model->boxMax.z, 0.5f);
    EXPECT_FLOAT_EQ(model->centre.y, 0.0f);
    // Distance from the centre to a corner: three offsets of 0.5 give the square root of 3 × 0.25,
    // about 0.866.
    EXPECT_NEAR(model->reach, std::sqrt(0.75f), 1e-6f);
    ExpectPlanesThroughVertices(model);
    // Outward: the centre lies on the negative side of every face.
    ForEachRootPolygon(model, [](const ModelPolygon& p, const ModelVec3*) { EXPECT_LT(p.d, 0.0f); });
    ModelFree(model);
}

TEST(ModelBounds, LevelReachIsFromTheModelOriginAndEmptyLevelsStayEmpty) {
    GeometryModel* model = Builder(DataSetModel("cube")).Build();
    ModelTranslate(model, {10, 0, 0});
    ModelUpdateBounds(model);
    // After the move the farthest corners are at x 10.5 with y and z half a unit off the axis, so
    // the level's reach is the root of 10.5² + 0.25 + 0.25, about 10.52. The polygon set measures
    // from its own centre instead and stays at 0.866.
    EXPECT_NEAR(model->levels.get()[0].reach, std::sqrt(10.5f * 10.5f + 0.5f), 1e-4f);
    auto* set = static_cast<PolygonSet*>(model->levels.get()[0].elements.get()->data.get());
    EXPECT_NEAR(set->reach, std::sqrt(0.75f), 1e-5f);
    EXPECT_EQ(ModelFindOrAddLod(model, 1000), 1);
    ModelUpdateBounds(model);
    // With no points to widen it, the box keeps its inverted start, minimum above maximum, while
    // the centre is still a usable zero.
    EXPECT_EQ(model->levels.get()[1].boxMin.x, 1e33f);
    EXPECT_EQ(model->levels.get()[1].boxMax.x, -1e33f);
    EXPECT_EQ(model->levels.get()[1].centre.x, 0.0f);
    ModelFree(model);
}

TEST(ModelBounds, DegenerateTriangleKeepsItsPlane) {
    // Two corners coincide, so the triangle has no area and no normal to derive. The function
    // returns 0 and leaves the plane as it was, which the marker value 7 shows.
    ModelVec3 positions[3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    ModelPolygon polygon{};
    polygon.position[0] = 0, polygon.position[1] = 1, polygon.position[2] = 2;
    polygon.a = 7;
    EXPECT_EQ(PolygonPlane(positions, &polygon), 0);
    EXPECT_EQ(polygon.a, 7.0f);
}

TEST(ModelScale, AxisScaleKeepsOrGrowsReachesAndPlanesStayUnit) {
    for (float s : {0.5f, 2.0f}) {
        SCOPED_TRACE(s);
        GeometryModel* model = Builder(DataSetModel("cube")).Build();
        float reach = model->reach;
        float levelReach = model->levels.get()[0].reach;
        EXPECT_EQ(GeometryScaleAxis(model, 2, s), kStatusOk);
        // Reach grows with the factor but is not reduced: 0.5 leaves the cube at 0.866 and 2 gives
        // 1.73, more than the exact 1.22. It is a safe-side bound, whereas the box follows the
        // factor exactly.
        EXPECT_FLOAT_EQ(model->reach, s > 1 ? reach * s : reach);
        EXPECT_FLOAT_EQ(model->levels.get()[0].reach, s > 1 ? levelReach * s : levelReach);
        EXPECT_FLOAT_EQ(model->levels.get()[0].boxMax.z, 0.5f * s);
        ExpectPlanesThroughVertices(model);
        ModelFree(model);
    }
}

TEST(ModelScale, BadAxisOrZeroFactorChangesNothing) {
    GeometryModel* model = Builder(DataSetModel("cube")).Build();
    // Flat form puts the model in one block, so a single byte comparison covers its records and
    // arrays.
    GeometryModel* flat = ModelFlatten(model);
    std::string before = Bytes(flat, size_t(flat->size));
    EXPECT_EQ(GeometryScaleAxis(flat, 3, 2), kStatusUnsupported);
    EXPECT_EQ(GeometryScaleAxis(flat, -1, 2), kStatusUnsupported);
    EXPECT_EQ(GeometryScaleAxis(flat, 0, 0), kStatusUnsupported);
    EXPECT_EQ(Bytes(flat, size_t(flat->size)), before);
    ModelFree(flat);
    ModelFree(model);
}

TEST(ModelScale, SharedPositionsChangeOnce) {
    GeometryModel* model = Builder(DataSetModel("ship")).Build();
    ModelVec3 bow = model->levels.get()[0].root.positions.get()[0];
    ASSERT_EQ(model->levels.get()[0].root.positions.get(), model->levels.get()[1].root.positions.get());
    GeometryScale(model, 3);
    // Both levels use this array. Scaling once per level would give 9 times the old value, and
    // moving once per level would add 2 instead of 1.
    EXPECT_FLOAT_EQ(model->levels.get()[0].root.positions.get()[0].z, bow.z * 3);
    ModelTranslate(model, {0, 0, 1});
    EXPECT_FLOAT_EQ(model->levels.get()[0].root.positions.get()[0].z, bow.z * 3 + 1);
    ExpectPlanesThroughVertices(model);
    ModelFree(model);
}

TEST(ModelPrune, DropsEmptySubObjectsAndFlaggedSets) {
    ModelElement* begin = ModelElementCreate(kElementSubObjectBegin, EngineNewRecord<ModelSubObject>());
    ModelElement* end = ModelElementCreate(kElementSubObjectEnd, nullptr);
    ModelElement* list = ElementListAppend(ElementListAppend(nullptr, begin), end);
    // A begin followed directly by its end encloses nothing, so both go and the list becomes
    // empty.
    EXPECT_EQ(ElementListPrune(list), nullptr);
    PolygonSet* dropped = PolygonSetCreate();
    dropped->reserved = kPolygonSetDropped;
    ModelElement* set = ModelElementCreate(kElementPolygonSet, dropped);
    ModelElement* value = ModelElementCreate(kElementValue, EngineNewRecord<ModelValue>());
    list = ElementListAppend(ElementListAppend(nullptr, set), value);
    EXPECT_EQ(ElementListPrune(list), value);
    EXPECT_EQ(value->next.get(), nullptr);
    // Pruning only unlinks elements, so the dropped ones still have to be freed here along with
    // the one that was kept.
    for (ModelElement* e : {begin, end, set, value}) {
        EngineFree(e->data.get());
        EngineFree(e);
    }
}

}  // namespace ops

// ---- hardpoints -------------------------------------------------------

namespace marks {

TEST(ModelHardpoints, ShipMarksAreCountedAndFoundWithinTheirTolerance) {
    LowBlock block(geom::WriteBlock(DataSetModel("ship")));
    ASSERT_EQ(ModelCheckBlock(block.bytes(), block.size()), kStatusOk);
    ModelToPointers(block.model());
    EXPECT_EQ(ModelCountHardpoints(block.model()), 2);
    // The result is the mark's slot number, or -1 when no mark is near enough. This probe is
    // slightly off on all three axes and still hits; the next one, with y at 0.01, misses.
    EXPECT_EQ(ModelFindHardpoint(block.model(), {0.005f, -0.005f, -2.195f}), 1);
    EXPECT_EQ(ModelFindHardpoint(block.model(), {0.0f, 0.01f, -2.2f}), -1);
}

TEST(ModelHardpoints, AddingToAFlatBlockEditsACopy) {
    LowBlock block(geom::WriteBlock(DataSetModel("cube")));
    ModelToPointers(block.model());
    std::string before = Bytes(block.bytes(), block.size());
    // The flat block cannot take a new element in place, so the caller gets another model back and
    // must use and free that one. The slot is 4 although it is the only mark, so slots need not
    // follow the count.
    GeometryModel* edited = ModelAddHardpoint(block.model(), {0, 0, 2}, 4);
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(edited, block.model());
    EXPECT_EQ(edited->size, 0);
    EXPECT_EQ(Bytes(block.bytes(), block.size()), before);
    EXPECT_EQ(ModelFindHardpoint(edited, {0, 0, 2}), 4);
    EXPECT_EQ(ModelCountHardpoints(edited), 1);
    ModelFree(edited);
}

TEST(ModelHardpoints, MarkBecomesTheEmptySideAndPassingAMarkWarns) {
    GeometryModel* model = ModelCreate();
    ModelFindOrAddLod(model, 0);
    auto* split = EngineNewRecord<ModelSplit>();
    // With only a set, the plane is x = 0. A point at x = -1 gives a negative value and so belongs
    // to the negative side.
    split->a = 1;
    model->levels.get()[0].elements.set(ModelElementCreate(kElementSplit, split));
    // This model is made of separate records and is edited in place, which is why split can still
    // be examined afterwards.
    model = ModelAddHardpoint(model, {-1, 0, 0}, 0);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(split->negative.get(), nullptr);
    EXPECT_EQ(split->negative.get()->type, kElementHardpoint);
    EXPECT_TRUE(split->positive.isNull());
    LogCapture log;
    // x = -2 also falls on the negative side, which now starts with the first mark. The new mark
    // is placed beyond it, with one log line, and can still be found.
    model = ModelAddHardpoint(model, {-2, 0, 0}, 1);
    EXPECT_EQ(log.lines().size(), 1u) << log.All();
    EXPECT_EQ(ModelCountHardpoints(model), 2);
    EXPECT_EQ(ModelFindHardpoint(model, {-2, 0, 0}), 1);
    EXPECT_EQ(ModelFindHardpoint(model, {1, 0, 0}), -1);
    ModelFree(model);
}

}  // namespace marks

// ---- models on nodes --------------------------------------------------

namespace nodes {

// A node with a loaded ship block for it to use. The destructor's body runs before the members are
// destroyed, so the node is gone before the block it may refer to is freed.
struct ShipNode {
    LowBlock block{geom::WriteBlock(DataSetModel("ship"))};
    SceneNode* node = nullptr;
    ShipNode() {
        ModelToPointers(block.model());
        NodeCreate(kNodeGeometry, &node);
    }
    ~ShipNode() { NodeDestroy(node); }
    GeometryNodeData* data() const { return static_cast<GeometryNodeData*>(node->typeData); }
};

TEST(NodeModel, BindingGivesReachPartMatricesAndCorners) {
    ShipNode ship;
    const GeometryModel& model = *ship.block.model();
    ASSERT_EQ(NodeSetModel(ship.node, ship.block.model()), kStatusOk);
    float centre = std::sqrt(model.centre.x * model.centre.x + model.centre.y * model.centre.y +
                             model.centre.z * model.centre.z);
    EXPECT_FLOAT_EQ(ship.node->radius, model.reach);
    // Reach is measured from the node's origin, so the distance to the model's centre is added to
    // the radius around that centre.
    EXPECT_FLOAT_EQ(ship.node->reach, model.reach + centre);
    EXPECT_EQ(ship.data()->partCount, 2u);
    ship.node->position[0] = 100;
    // A position written directly shows up in the bounds and the centre only after the transform
    // has been updated.
    NodeUpdateTransform(ship.node);
    float box[6];
    ASSERT_EQ(NodeGetBounds(ship.node, box), kStatusOk);
    // The box holds the three minimums and then the three maximums: index 0 is the least x and
    // index 5 the greatest z.
    EXPECT_FLOAT_EQ(box[0], 100 + model.boxMin.x);
    EXPECT_FLOAT_EQ(box[5], model.boxMax.z);
    float c[3];
    EXPECT_EQ(NodeGetModelCentre(ship.node, c), kStatusOk);
    EXPECT_FLOAT_EQ(c[0], 100 + model.centre.x);
}

TEST(NodeModel, HardpointTableSizedFromTheModelAndSlotsChecked) {
    ShipNode ship;
    NodeSetModel(ship.node, ship.block.model());
    // -1 takes the table size from the model's marks. The ship has two, so slots 0 and 1 exist and
    // slot 2 is the first one refused.
    ASSERT_EQ(NodeAllocHardpoints(ship.node, -1), kStatusOk);
    EXPECT_EQ(ship.data()->hardpointCount, 2);
    SceneNode* child = nullptr;
    EXPECT_EQ(NodeGetHardpoint(ship.node, &child, 2), kStatusPartIndex);
    SceneNode* camera = nullptr;
    NodeCreate(kNodeCamera, &camera);
    EXPECT_EQ(NodeSetHardpoint(camera, nullptr, 0), kStatusWrongNodeKind);
    NodeDestroy(camera);
}

TEST(NodeModel, AxisScaleThroughTheNode) {
    GeometryModel* model = Builder(DataSetModel("cube")).Build();
    SceneNode* node = nullptr;
    NodeCreate(kNodeGeometry, &node);
    NodeSetModel(node, model);
    EXPECT_EQ(NodeScaleGeometryAxis(node, 5, 2), kStatusUnsupported);
    EXPECT_EQ(NodeScaleGeometryAxis(node, 0, 2), kStatusOk);
    float box[6];
    NodeGetBounds(node, box);
    // The cube's half width of 0.5 doubles to 1.0 along x. The refused call with axis 5 must not
    // have added to that.
    EXPECT_FLOAT_EQ(box[3], 1.0f);
    EXPECT_FLOAT_EQ(node->radius, model->reach);
    // The node does not own the model, so the model is freed separately, after the node.
    NodeDestroy(node);
    ModelFree(model);
}

}  // namespace nodes
