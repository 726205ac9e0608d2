// The model resources over archives written by the data set's model
// writer: loading, sharing and unloading, the checks against malformed
// records, and the asynchronous chain with its handles.
#include "render/modelres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/material.h"
#include "engine/model.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "render/objview.h"
#include "shell/resqueue.h"
#include "tests/render/objscenetest.h"
#include "tests/shell/restest.h"
#include "tools/geom/geomwriter.h"
#include "tools/model/modelwriter.h"

namespace {

// Hull is shared by both models and deck is ship's second material, which is what the reference
// count checks lean on. No model uses spare, but it still takes an entry in the model archive and
// so shifts the ids computed for extra entries.
constexpr const char* kCatalogue = R"(
material hull 100 110 120
material deck 50 50 50
material spare 1 2 3
model ship
  materials hull deck
  box hull 0 0 0  5 2 20
  box deck 0 2 0  6 0.2 22
  part Radar 0  0 3 0  0 4 0  0 360
end
model rock
  materials hull
  box hull 0 0 0  1 1 1
end
list 61011 ship rock
list 61013 rock 0 ship
)";

// Entry i of an archive gets the id base + 2 * i + 1, so the ids are odd. The catalogue fills
// entries 0 to 6: two models, three materials and two geometries. The first extra entry is
// therefore 7, with id 50015, and the second is 8, with id 50017.
constexpr int32_t kModelBase = 50000;

// The members are public because the makers in kBadModels are plain functions outside the class
// and read the parsed catalogue through a reference to the test.
class ModelResTest : public restest::Fixture {
public:
    void SetUp() override {
        restest::Fixture::SetUp();
        modelres::SetScene(&scene);
        RegisterModelUnloadHooks();
        std::string error;
        ASSERT_TRUE(modelwriter::ParseCatalogue(kCatalogue, catalogue, &error)) << error;
    }
    // The scene is detached only after the base teardown, so any unload hook that runs during it
    // still finds a scene to give its engine materials back to.
    void TearDown() override {
        restest::Fixture::TearDown();
        modelres::SetScene(nullptr);
    }

    // Writes and mounts the catalogue's archives, with extra entries after
    // its own in the model archive.
    void MountCatalogue(const std::vector<nob::Entry>& extra = {}) {
        // The extra entries go in after BuildArchives so that the catalogue's own ids stay put,
        // and extraIds[i] is the id of extra[i]. A failing ASSERT in here leaves only this helper,
        // not the test that called it.
        nob::Archive models(kModelBase), lists(modelwriter::kListBase);
        std::string error;
        ASSERT_TRUE(modelwriter::BuildArchives(catalogue, models, lists, &error, &ids)) << error;
        for (const nob::Entry& e : extra) extraIds.push_back(models.Add(e));
        ASSERT_EQ(Mount(Write("models.nob", models)), RES_OK);
        ASSERT_EQ(Mount(Write("lists.nob", lists)), RES_OK);
    }
    // Throws for a name the catalogue does not define, and is usable only after MountCatalogue has
    // filled ids.
    int Id(const std::string& name) const { return int(ids.at(name)); }
    // Counts log lines that begin with ERROR; rfind from position 0 looks at the start of the line
    // alone. Tests that provoke errors clear the log first, so that the count covers one step.
    int Errors() const {
        return int(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("ERROR", 0) == 0; }));
    }

    modelwriter::Catalogue catalogue;
    std::map<std::string, uint32_t> ids;
    std::vector<int32_t> extraIds;
    // Counts the engine materials and nodes currently alive, so a zero after unloading shows that
    // nothing was left in the scene.
    objscenetest::RecordingScene scene;
};

nob::Entry EntryOf(uint32_t type, const nob::Blob& blob) {
    return {type, 0, blob.bytes(), blob.relocations()};
}

TEST_F(ModelResTest, LoadLinksAndSharesOneRecord) {
    MountCatalogue();
    const int ship = Id("ship");
    ModelRecord* a = LoadModel(ship, false, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->tree.get(), nullptr);
    EXPECT_EQ(a->tree->levelCount, 1);
    // Copied out with memcpy because the block is raw resource bytes, not an object of type
    // int32_t.
    int32_t link;
    std::memcpy(&link, modelres::GeometryBlock(a), 4);
    EXPECT_EQ(link, 0);
    EXPECT_EQ(a->count, 2);
    EXPECT_EQ(scene.materials, 2);
    ASSERT_NE(modelres::EngineMaterial(a, 1), nullptr);
    // Material 1 is deck, with 50 in each channel. In the palette check below, 36, 6 and 1 are the
    // weights of the three channels in a cube of six levels, and 16 is where the cube starts: one
    // step in each channel gives entry 59.
    EXPECT_EQ(modelres::EngineMaterial(a, 1)->colour.red, 50);
    // Drawn flat in the nearest entry of the flight palette's colour cube.
    EXPECT_EQ(modelres::MaterialOf(a, 1)->colour.index, 16 + 36 + 6 + 1);
    EXPECT_EQ(modelres::MaterialOf(a, 1)->flags & 0xFFFF, 1u);
    EXPECT_EQ(a->partCount, 1);
    EXPECT_STREQ(a->parts.get()[0].name.get(), "Radar");

    ModelRecord* b = LoadModel(ship, false, true);
    EXPECT_EQ(a, b);
    // The second load returns the same record but takes its own lock on it and on its materials,
    // so hull also stands at 2. Every LoadModel needs a matching UnloadModel.
    EXPECT_EQ(ResRefCount(ship), 2);
    EXPECT_EQ(ResRefCount(Id("hull")), 2);
    EXPECT_EQ(scene.materials, 2) << "a material is prepared once";

    UnloadModel(b);
    // With one lock left the record must stay linked and readable, so the tree is read again
    // before the last unload.
    EXPECT_EQ(ResRefCount(ship), 1);
    EXPECT_EQ(a->tree->levelCount, 1);
    UnloadModel(a);
    EXPECT_EQ(ResRefCount(ship), 0);
    EXPECT_EQ(ResRefCount(Id("hull")), 0);
    EXPECT_EQ(scene.materials, 0) << "the unload hook released the engine materials";

    // Loaded again from the archive, in offset form, and linked again.
    ModelRecord* c = LoadModel(ship, false, true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tree->levelCount, 1);
    UnloadModel(c);
    EXPECT_EQ(Errors(), 0);
}

// Two different records each hold a lock on hull but see one engine material. Unloading ship may
// drop only its own lock; if it released the engine material too, rock would be left pointing at
// nothing.
TEST_F(ModelResTest, TwoRecordsShareAMaterialAndGiveItBackOnce) {
    MountCatalogue();
    ModelRecord* ship = LoadModel(Id("ship"), false, true);
    ModelRecord* rock = LoadModel(Id("rock"), false, true);
    ASSERT_TRUE(ship && rock);
    EXPECT_EQ(ResRefCount(Id("hull")), 2);
    EXPECT_EQ(modelres::EngineMaterial(ship, 0), modelres::EngineMaterial(rock, 0));
    UnloadModel(ship);
    EXPECT_EQ(ResRefCount(Id("hull")), 1);
    EXPECT_NE(modelres::EngineMaterial(rock, 0), nullptr);
    UnloadModel(rock);
    EXPECT_EQ(ResRefCount(Id("hull")), 0);
}

// Records and parts a hostile archive may hold: each is refused with an
// ERROR, counts as missing and leaves no lock behind.
struct BadModel {
    // Also becomes the test's name, with everything but letters and digits turned into
    // underscores, so the descriptions must still differ after that.
    const char* what;
    // Runs before anything is mounted, so a maker that needs the id of another entry has to
    // compute it from the catalogue's sizes.
    int (*make)(ModelResTest& test, std::vector<nob::Entry>& extra);  // the index into extra of the model
};

// Checks with EXPECT because an ASSERT cannot be used in a function that returns a value.
nob::Blob GeometryOf(const char* source) {
    geom::ModelDesc desc;
    std::string error;
    EXPECT_TRUE(geom::ParseModel(source, desc, &error)) << error;
    return geom::GeometryResource(desc);
}

// One triangle facing both ways. The last number of each poly line is its material index, 0 and
// then 1, so a model using this geometry needs two materials.
constexpr const char* kTwoMaterialGeometry =
    "model two\npositions p 0 0 0 1 0 0 0 1 0\nnormals n 0 0 1\ntexcoords t 0 0\nlevel 0\nroot p n t\n"
    "polygons\npoly 0 1 2 0 0 0 0 0 0 0\npoly 0 2 1 0 0 0 0 0 0 1\n";

class BadModelTest : public ModelResTest, public ::testing::WithParamInterface<BadModel> {};

TEST_P(BadModelTest, IsRefusedWithOneError) {
    std::vector<nob::Entry> extra;
    const int which = GetParam().make(*this, extra);
    MountCatalogue(extra);
    const int id = extraIds[size_t(which)];
    log.clear();
    EXPECT_EQ(LoadModel(id, false, true), nullptr);
    // A range, since one refusal may be reported both for the part that failed and for the model
    // that needed it.
    EXPECT_GE(Errors(), 1);
    EXPECT_LE(Errors(), 2);
    // Covers the helper entries as well as the model: a geometry or material locked before the
    // refusal must be given back too.
    for (int32_t other : extraIds) EXPECT_EQ(ResRefCount(other), 0) << "resource " << other;
    EXPECT_EQ(ResRefCount(Id("hull")), 0);
    EXPECT_EQ(scene.materials, 0);
    // The asynchronous path refuses it the same way.
    ModelRecord* out = reinterpret_cast<ModelRecord*>(8);
    // The output starts as a bogus non-null pointer, so finding null afterwards proves that the
    // failed request wrote to it.
    EXPECT_FALSE(RequestModel(&out, id));
    ResProcessQueue(0);
    EXPECT_EQ(out, nullptr);
    for (int32_t other : extraIds) EXPECT_EQ(ResRefCount(other), 0) << "resource " << other;
}

const BadModel kBadModels[] = {
    {"a record under 32 bytes",
     [](ModelResTest&, std::vector<nob::Entry>& extra) {
         // Seven words make 28 bytes, one word short of the 32 a record needs.
         nob::Blob blob;
         for (int i = 0; i < 7; ++i) blob.Put(uint32_t(0));
         extra.push_back(EntryOf(kModelType, blob));
         return 0;
     }},
    {"a material count beyond the resource",
     [](ModelResTest& t, std::vector<nob::Entry>& extra) {
         nob::Blob blob = modelwriter::ModelResource(0, {uint32_t(t.catalogue.materials.size())}, {}, 0);
         // Overwrites the material count: the record was written with one material and now claims
         // 1000.
         blob.SetU32(8, 1000);
         extra.push_back(EntryOf(kModelType, blob));
         return 0;
     }},
    {"a part table beyond the resource",
     [](ModelResTest&, std::vector<nob::Entry>& extra) {
         nob::Blob blob = modelwriter::ModelResource(0, {}, {modelwriter::PartDesc{"Radar"}}, 0);
         // Claims three parts where one was written, so the table would run past the end of the
         // resource.
         blob.SetU32(28, 3);
         extra.push_back(EntryOf(kModelType, blob));
         return 0;
     }},
    {"a material table that is not relocated",
     [](ModelResTest&, std::vector<nob::Entry>& extra) {
         // The id, 50007, does exist in the archive. Only the relocations are removed, so the
         // refusal must come from the unrelocated table and not from a missing material.
         nob::Blob blob = modelwriter::ModelResource(0, {kModelBase + 2 * 3 + 1}, {}, 0);
         nob::Entry e = EntryOf(kModelType, blob);
         e.relocations.clear();
         extra.push_back(e);
         return 0;
     }},
    {"a geometry word that looks resolved",
     [](ModelResTest&, std::vector<nob::Entry>& extra) {
         // The ids the other makers compute are odd; 0x1000 is even, as an aligned address would
         // be.
         extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(0x1000, {}, {}, 0)));
         return 0;
     }},
    {"a material index past the count",
     [](ModelResTest& t, std::vector<nob::Entry>& extra) {
         // The geometry follows the model: the catalogue's resources, then
         // extra 0 (the model), then extra 1.
         const uint32_t geometry = uint32_t(kModelBase + 2 * (t.catalogue.models.size() * 2 +
                                                               t.catalogue.materials.size() + 1) + 1);
         // The two models take entries 0 and 1, so hull is entry 2: 50000 + 4 + 1 = 50005.
         const uint32_t hull = uint32_t(kModelBase + 2 * t.catalogue.models.size() + 1);
         // Lists a single material while the geometry also uses index 1, the first one past the
         // count.
         extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(geometry, {hull}, {}, 0)));
         extra.push_back(EntryOf(kGeometryType, GeometryOf(kTwoMaterialGeometry)));
         return 0;
     }},
    {"a geometry block that fails its check",
     [](ModelResTest& t, std::vector<nob::Entry>& extra) {
         const uint32_t geometry = uint32_t(kModelBase + 2 * (t.catalogue.models.size() * 2 +
                                                               t.catalogue.materials.size() + 1) + 1);
         extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(geometry, {}, {}, 0)));
         nob::Blob g = GeometryOf(kTwoMaterialGeometry);
         g.SetU32(4 + 8, 0x7FFFFFF0);  // the level table far outside the block
         extra.push_back(EntryOf(kGeometryType, g));
         return 0;
     }},
    {"a geometry that is a material",
     [](ModelResTest& t, std::vector<nob::Entry>& extra) {
         const uint32_t hull = uint32_t(kModelBase + 2 * t.catalogue.models.size() + 1);
         // The id is present and loads as a material, so what must fail is its use as a geometry.
         extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(hull, {}, {}, 0)));
         return 0;
     }},
    {"a material under 32 bytes",
     [](ModelResTest& t, std::vector<nob::Entry>& extra) {
         // The material is the second extra entry: 50000 + 2 * (4 + 3 + 1) + 1 = 50017.
         const uint32_t material = uint32_t(kModelBase + 2 * (t.catalogue.models.size() * 2 +
                                                               t.catalogue.materials.size() + 1) + 1);
         extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(0, {material}, {}, 0)));
         nob::Blob m;
         m.Put(uint32_t(0));
         extra.push_back(EntryOf(kMaterialType, m));
         return 0;
     }},
    {"a material with its engine word set",
     [](ModelResTest& t, std::vector<nob::Entry>& extra) {
         const uint32_t material = uint32_t(kModelBase + 2 * (t.catalogue.models.size() * 2 +
                                                               t.catalogue.materials.size() + 1) + 1);
         extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(0, {material}, {}, 0)));
         // A default material is well formed, so the one word overwritten next is the sole reason
         // for refusal.
         nob::Blob m = modelwriter::MaterialResource({});
         m.SetU32(kMaterialEngineWord, 0x2000);
         extra.push_back(EntryOf(kMaterialType, m));
         return 0;
     }},
    {"a missing resource",
     [](ModelResTest&, std::vector<nob::Entry>& extra) {
         // The id exists but under the material type, so a lookup for a model of that id has to
         // count it as missing.
         extra.push_back(EntryOf(kMaterialType, modelwriter::MaterialResource({})));
         return 0;  // a material, not a model
     }},
};

INSTANTIATE_TEST_SUITE_P(Records, BadModelTest, ::testing::ValuesIn(kBadModels),
                         [](const ::testing::TestParamInfo<BadModel>& info) {
                             std::string name = info.param.what;
                             // Test names may hold only letters, digits and underscores. The cast
                             // keeps a negative char away from isalnum, for which it would be
                             // undefined.
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                             return name;
                         });

TEST_F(ModelResTest, ListsLoadTheirModelsAndLeaveZerosNull) {
    MountCatalogue();
    ModelRecord** records = nullptr;
    int count = 0;
    ASSERT_TRUE(LoadModelList(61013, &records, &count));
    ASSERT_EQ(count, 3);
    EXPECT_NE(records[0], nullptr);
    EXPECT_EQ(records[1], nullptr);
    EXPECT_NE(records[2], nullptr);
    EXPECT_EQ(ResRefCount(61013), 0) << "the list is unlocked";
    // The array still has the null from the list's 0, so unloading has to pass over null entries.
    UnloadModelList(records, count);
    EXPECT_EQ(ResRefCount(Id("rock")), 0);
    // An empty list succeeds with a count of 0, unlike the missing list below, which fails, logs
    // one error and resets records to null.
    ASSERT_TRUE(LoadModelList(61015, &records, &count)) << "an empty list";
    EXPECT_EQ(count, 0);
    UnloadModelList(records, count);
    log.clear();
    EXPECT_FALSE(LoadModelList(61053, &records, &count));
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(ModelResTest, ARunWrapsPastTheEnd) {
    MountCatalogue();
    ModelRecord* run[5];
    // The list has two entries and five are asked for, giving for instance ship, rock, ship, rock,
    // ship. Only neighbours are compared, so the test does not fix which entry comes first.
    ASSERT_TRUE(LoadModelRun(61011, run, 5));
    std::vector<int> got;
    for (ModelRecord* r : run) got.push_back(int(ResIdOf(r)));
    for (int i = 1; i < 5; ++i) EXPECT_NE(got[size_t(i)], got[size_t(i - 1)]) << "two entries alternate";
    // The false goes with an array that lives on this test's stack and must not be freed; the
    // models are unloaded all the same.
    UnloadModelList(run, 5, false);
    EXPECT_EQ(ResRefCount(Id("ship")), 0);
}

// A model's sound must be sound data whose samples lie inside its resource;
// any other is one ERROR and a silent model, by both loading paths.
TEST_F(ModelResTest, ASoundThatIsNotSoundDataLeavesTheModelSilent) {
    // 200 samples of 16 bits make the 400 bytes that the header claims. The truncated copy below
    // keeps 20 of them.
    const std::vector<uint8_t> good = WriteSoundData(22050, 16, std::vector<int16_t>(200, 1000), 1);
    std::vector<uint8_t> truncated = good;
    truncated.resize(sizeof(Sound_Data) + 20);  // its header still claims 400 bytes
    auto blob = [](const std::vector<uint8_t>& bytes) {
        nob::Blob b;
        b.Append(bytes.data(), bytes.size());
        return b;
    };
    nob::Archive sounds(72000);
    const int goodId = sounds.Add(ResTypeCode("SND "), blob(good));
    const int shortId = sounds.Add(ResTypeCode("SND "), blob(truncated));
    // The same good bytes under another type code, so the type alone must make the sound unusable.
    const int otherId = sounds.Add(ResTypeCode("JUNK"), blob(good));
    ASSERT_EQ(Mount(Write("sounds.nob", sounds)), RES_OK);
    const int soundIds[] = {goodId, shortId, otherId};
    std::vector<nob::Entry> extra;
    // These models have no geometry and no materials, so the sound is the one thing that can raise
    // an error.
    for (int sound : soundIds) extra.push_back(EntryOf(kModelType, modelwriter::ModelResource(0, {}, {}, uint32_t(sound))));
    MountCatalogue(extra);
    for (size_t i = 0; i < 3; ++i) {
        const bool fits = i == 0;
        SCOPED_TRACE(soundIds[i]);
        log.clear();
        ModelRecord* r = LoadModel(extraIds[i], false, true);
        ASSERT_NE(r, nullptr) << "drawn all the same";
        EXPECT_EQ(modelres::SoundOf(r) != nullptr, fits);
        EXPECT_EQ(Errors(), fits ? 0 : 1);
        UnloadModel(r);
        EXPECT_EQ(ResRefCount(soundIds[i]), 0);
        EXPECT_EQ(ResRefCount(extraIds[i]), 0);
        log.clear();
        ModelRecord* out = nullptr;
        // False means queued: the unload above dropped the last lock, so the record has to be
        // loaded afresh along the asynchronous path.
        EXPECT_FALSE(RequestModel(&out, extraIds[i]));
        ResProcessQueue(0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(modelres::SoundOf(out) != nullptr, fits);
        EXPECT_EQ(Errors(), fits ? 0 : 1);
        UnloadModel(out);
        EXPECT_EQ(ResRefCount(soundIds[i]), 0);
    }
}

TEST_F(ModelResTest, TwoEarlyRequestsBothCompleteWithTheirOwnLocks) {
    MountCatalogue();
    ModelRecord* first = nullptr;
    ModelRecord* second = nullptr;
    EXPECT_FALSE(RequestModel(&first, Id("ship")));
    EXPECT_FALSE(RequestModel(&second, Id("ship")));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(ResProcessQueue(0), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first->tree.get(), nullptr);
    // Both requests were queued before the record existed, yet each ends with its own lock on the
    // model and on its materials, as two LoadModel calls would.
    EXPECT_EQ(ResRefCount(Id("ship")), 2);
    EXPECT_EQ(ResRefCount(Id("deck")), 2);
    // Now loaded, a third request is served at once.
    ModelRecord* third = nullptr;
    // True means the output was filled before the call returned, with no queue run needed.
    EXPECT_TRUE(RequestModel(&third, Id("ship")));
    EXPECT_EQ(third, first);
    for (ModelRecord* r : {first, second, third}) UnloadModel(r);
    EXPECT_EQ(ResRefCount(Id("ship")), 0);
    EXPECT_EQ(ResRefCount(Id("deck")), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(ModelResTest, FindLoadedModelOnlyFindsLinkedRecords) {
    MountCatalogue();
    // A miss must neither start a load nor leave a lock behind.
    EXPECT_EQ(FindLoadedModel(Id("rock")), nullptr);
    EXPECT_EQ(ResRefCount(Id("rock")), 0);
    ModelRecord* r = LoadModel(Id("rock"), false, true);
    ModelRecord* again = FindLoadedModel(Id("rock"));
    EXPECT_EQ(again, r);
    // A hit locks the record and its materials like a load does, so the caller owes an UnloadModel
    // for it.
    EXPECT_EQ(ResRefCount(Id("hull")), 2);
    UnloadModel(again);
    UnloadModel(r);
    // Starts at a value that neither lookup returns, so a stale index would show. The id is
    // searched for in table and the record at the same position is returned; a miss gives null and
    // -1.
    int index = 5;
    const int table[] = {7, Id("rock"), 9};
    ModelRecord* records[] = {nullptr, r, nullptr};
    EXPECT_EQ(FindModel(Id("rock"), table, records, 3, &index), r);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindModel(11, table, records, 3, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(ModelResTest, AHandleCompletesOnItsNodeWhenTheModelArrives) {
    MountCatalogue();
    ModelHandle* handle = nullptr;
    // False, but the handle is already allocated and pending; the caller can keep it and watch its
    // state instead of waiting for a pointer.
    EXPECT_FALSE(RequestModelHandle(&handle, Id("ship")));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->state, ModelHandle::kPending);
    ResProcessQueue(0);
    EXPECT_EQ(handle->state, ModelHandle::kReady);
    ASSERT_NE(handle->model, nullptr);
    EXPECT_EQ(scene.nodes, 1);
    ReleaseModelHandle(handle, true);
    EXPECT_EQ(scene.nodes, 0);
    EXPECT_EQ(ResRefCount(Id("ship")), 0);
}

TEST_F(ModelResTest, AHandleReleasedWhilePendingIsFreedWhenTheModelArrives) {
    MountCatalogue();
    ModelHandle* handle = nullptr;
    EXPECT_FALSE(RequestModelHandle(&handle, Id("ship")));
    // The handle can still be read after this release only because its queued completion needs it.
    // That completion, not this call, frees it.
    ReleaseModelHandle(handle, true);
    EXPECT_EQ(handle->state, ModelHandle::kCancelled) << "kept until its completion";
    ResProcessQueue(0);
    // Freed (the sanitizer sees a leak otherwise) and the model unloaded.
    EXPECT_EQ(ResRefCount(Id("ship")), 0);
    EXPECT_EQ(ResRefCount(Id("hull")), 0);
    EXPECT_EQ(scene.nodes, 0);
}

TEST_F(ModelResTest, AReleasedHandleCannotBeAcquired) {
    MountCatalogue();
    ModelRecord* r = LoadModel(Id("rock"), false, true);
    // Lives on the stack, so it is released with ReleaseModel and not with ReleaseModelHandle. The
    // lock from LoadModel stays with the test, which gives it back at the end.
    ModelHandle handle{};
    ASSERT_TRUE(AcquireModel(&handle, r));
    ReleaseModel(&handle, false);
    EXPECT_EQ(handle.state, ModelHandle::kReleased);
    EXPECT_FALSE(AcquireModel(&handle, r));
    // A released handle refuses a null model as well, so the state decides and not the record
    // passed in.
    EXPECT_FALSE(AcquireModel(&handle, nullptr));
    UnloadModel(r);
}

}  // namespace

namespace {

TEST_F(ModelResTest, DroppedRequestsGiveBackWhatStillArrives) {
    MountCatalogue();
    ModelRecord* out = nullptr;
    ModelHandle* handle = nullptr;
    EXPECT_FALSE(RequestModel(&out, Id("ship")));
    EXPECT_FALSE(RequestModelHandle(&handle, Id("rock")));
    // Dropping comes while both loads are still queued. The resources arrive afterwards all the
    // same, and their locks must then be returned with nobody left to receive the models.
    DropModelRequests();
    EXPECT_EQ(handle->state, ModelHandle::kReleased) << "left to its owner";
    ResProcessQueue(0);
    EXPECT_EQ(out, nullptr) << "nothing is written for a dropped request";
    // Dropping marks the handle released but does not free it, so its owner still has to do this.
    ReleaseModelHandle(handle, true);
    for (const char* name : {"ship", "rock", "hull", "deck"}) EXPECT_EQ(ResRefCount(Id(name)), 0) << name;
    EXPECT_EQ(scene.nodes, 0);
}

}  // namespace
