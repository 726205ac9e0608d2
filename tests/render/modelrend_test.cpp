// The object renderer base and the model renderer over a recording scene,
// in a test world whose object types name the renderer factories: the
// range test, visibility modes, shadows, smoke, the fallback, the
// ejection seat's levels and every factory's contract.
#include "render/modelrend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/model.h"
#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/sound/headless.h"
#include "outside/sound/writers.h"
#include "engine/matrix.h"
#include "platform/arena.h"
#include "platform/clock.h"
#include "platform/user.h"
#include "render/modelcomp.h"
#include "render/modelfx.h"
#include "render/modelhard.h"
#include "render/modelres.h"
#include "render/modelvw.h"
#include "render/shiprend.h"
#include "render/worender.h"
#include "shell/nobfile.h"
#include "shell/resource.h"
#include "shell/resqueue.h"
#include "shell/gameclock.h"
#include "tests/render/objscenetest.h"
#include "tests/support/testsupport.h"
#include "tests/world/wotest.h"
#include "tools/model/modelwriter.h"
#include "world/passive.h"
#include "world/weapload.h"
#include "world/woinit.h"

namespace {

constexpr const char* kCatalogue = R"(
material grey 120 120 120
material dark 40 40 40
material light 200 200 200  flags 0x400000
model jet
  materials grey
  sound 72001
  box grey 0 0 0  1 1 8
end
model hull
  materials grey
  box grey 0 -2 0  5 2 40
end
model stub
  materials dark
  box dark 0 0 0  1 1 1
end
model shade
  materials dark
  quad dark 0 0 0  0.5 0.5
end
model smokeheavy
  materials dark
  box dark 0 0 0  1 1 1
end
model smokelight
  materials light
  box light 0 0 0  1 1 1
end
model late
  materials grey
  part Radar 1  0 2 0  0 3 0  0 360
  part Prop1 1  0 0 2  0 0 3  0 360
  box grey 0 0 0  2 2 2
  box grey 0 2.5 0  1 0.2 0.1  part Radar
end
model seat
  materials grey
  box grey 0 0 0  0.5 0.5 0.5
  level 20
  box grey 0 0 0  0.3 0.3 0.3
end
model striker
  materials grey
  box grey 0 0 0  1 1 6
  hardpoint 0  -2 -0.5 0
  hardpoint 1  2 -0.5 0
  hardpoint 2  0 -1 1
end
model flattop
  materials grey
  box grey 0 -2 0  10 2 40
  hardpoint 0  0 1 0
  hardpoint 1  0 1 1
  hardpoint 2  0 1 2
  hardpoint 3  0 1 3
  hardpoint 4  0 1 4
  hardpoint 5  0 1 5
  hardpoint 6  0 1 6
  hardpoint 7  0 1 7
  hardpoint 8  0 1 8
end
list 61023 stub
list 61025 piece
list 61005 smokeheavy
list 61041 smokelight
list 61011 jet hull stub
list 61013 shade shade shade shade shade shade shade
material f01 255 250 200
material f02 255 240 150
material f03 255 220 100
material f04 255 200 70
material f05 255 170 50
material f06 250 140 40
material f07 230 110 30
material f08 200 90 30
material f09 160 80 40
material f10 120 70 50
material f11 90 70 60
material f12 70 65 60
model boom
  materials f01 f02 f03 f04 f05 f06 f07 f08 f09 f10 f11 f12
  box f01 0 0 0  4 4 4
end
model piece
  materials grey
  box grey 0 0 0  2 0.1 5
end
model longpiece
  materials grey
  quad grey 0 0 0  10 50
end
model numberpiece
  materials grey
  quad grey 0 0 0  5 8
end
model threshold
  materials grey
  quad grey 0 0 0  10 4
end
list 61015 seat
list 61017 boom
list 61001 piece piece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece numberpiece threshold longpiece piece piece piece piece longpiece piece longpiece piece longpiece piece longpiece 0 0
list 61009 stub piece stub piece stub
list 61007 smokeheavy
list 61003 smokelight
list 61051 stub jet
material foam 230 235 240  ambient 1.0
list 61029 foam
list 61045 foam
list 61035 piece
list 61037 piece
list 61039 piece
)";

constexpr int32_t kModelBase = 62000;

enum Type : uint16_t { kJet = 1, kShip = 2, kTank = 3, kFire = 4, kSeatType = 5, kLate = 6, kHulk = 7, kBoom = 8, kBoat = 9, kRunway = 10, kRoad = 11, kRamp = 12, kStone = 13, kCauseway = 14, kDebris = 15, kChaff = 16, kMissile = 17, kRocket = 18, kStriker = 19, kPod = 20, kRound = 21, kFlattop = 22, kLamp = 23, kDatum = 24 };

class ModelRendererTest : public wotest::World {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(modelwriter::ParseCatalogue(kCatalogue, catalogue, &error)) << error;
        nob::Archive models(kModelBase), lists(modelwriter::kListBase);
        ASSERT_TRUE(modelwriter::BuildArchives(catalogue, models, lists, &error, &ids)) << error;
        Start(Properties(), Types());
        ASSERT_TRUE(models.Write(data.file(WORenderManager::kModelArchive), &error)) << error;
        ASSERT_TRUE(lists.Write(data.file(WORenderManager::kListArchive), &error)) << error;
        // The jet's engine: a looping hum of 1000 samples at 72001.
        nob::Archive sounds(72000);
        const std::vector<uint8_t> hum =
            WriteSoundData(22050, 16, std::vector<int16_t>(1000, 3000), Sound_Data::kLooping);
        nob::Blob humBlob;
        humBlob.Append(hum.data(), hum.size());
        sounds.Add(ResTypeCode("SND "), humBlob);
        ASSERT_TRUE(sounds.Write(data.file("enginesound.nob"), &error)) << error;
        ASSERT_GE(ResAdd(data.file("enginesound.nob").c_str(), 1), 0);
        modelres::SetScene(&scene);
        RegisterModelUnloadHooks();
        GameClock::SetGameTime(1000);
        WORenderManager::LoadDefaults();
        ResProcessQueue(0);
    }
    void TearDown() override {
        // The objects go first, giving their models back.
        const std::vector<wotest::TestObject*> left = wotest::TestObject::live;
        for (wotest::TestObject* o : left)
            if (o->InDatabase()) wod->QueueDelete(o);
        wod->DeleteQueued();
        while (!wotest::TestObject::live.empty()) WOD::Release(wotest::TestObject::live.back());
        for (WorldObject* f : fields) wod->QueueDelete(f);
        wod->DeleteQueued();
        fields.clear();
        made.clear();
        WORenderManager::FreeDefaults();
        EXPECT_EQ(scene.nodes, 0);
        Stop();
        modelres::SetScene(nullptr);
    }

    objprop::Database Properties() {
        objprop::Database db;
        auto add = [&](uint16_t type, int kind, int category, int subcategory, const char* model) -> objprop::Record& {
            objprop::Record& r = db.Add(kind, type);
            r.SetNames("thing");
            r.SetClass(category, subcategory, 0, false);
            r.base().extent[0] = 4;
            r.base().extent[1] = 2;
            r.base().extent[2] = 1;
            r.base().modelId = model ? int(Id(model)) : 0;
            r.base().fallbackModelId = int(Id("stub"));
            return r;
        };
        add(kJet, 3, WOFlags::kAircraft, 1, "jet");
        add(kShip, 6, WOFlags::kNaval, 2, "hull");
        add(kTank, 5, WOFlags::kGroundForce, 1, "stub");
        add(kFire, 1, WOFlags::kEffect, 2, "stub");
        add(kSeatType, 1, WOFlags::kEffect, 8, "seat");
        add(kLate, 3, WOFlags::kAircraft, 1, "late");  // in no list nor table
        add(kHulk, 1, WOFlags::kEffect, 1, "stub");
        add(kBoom, 1, WOFlags::kEffect, 1, nullptr);
        add(kBoat, 6, WOFlags::kNaval, 2, "hull");
        for (uint16_t t : {kRunway, kRoad, kRamp, kStone, kCauseway}) add(t, 14, WOFlags::kPassive, 1, nullptr);
        add(kDebris, 1, WOFlags::kEffect, 1, nullptr);
        add(kChaff, 1, WOFlags::kEffect, 1, nullptr);
        add(kMissile, 4, WOFlags::kWeapon, 2, "jet");
        add(kRocket, 4, WOFlags::kWeapon, 2, "hull");
        add(kPod, 4, WOFlags::kWeapon, 2, "stub");
        add(kRound, 4, WOFlags::kWeapon, 4, "stub");
        // The striker's hardpoints in its frame (forward, right, down): under
        // each wing, under the nose, one its model has no mark for, and one
        // not loaded.
        objprop::Record& striker = add(kStriker, 3, WOFlags::kAircraft, 1, "striker");
        for (const auto& [x, y, z, loaded] : {std::tuple{0.f, -2.f, .5f, true}, {0.f, 2.f, .5f, true},
                                              {1.f, 0.f, 1.f, true}, {0.f, 0.f, 9.f, true}, {0.f, 0.f, 0.f, false}})
            EXPECT_TRUE(striker.AddHardpoint(x, y, z, 0, loaded));
        // A carrier with nine stations along its deck, the deck aid's lamps
        // on the last five.
        objprop::Record& flattop = add(kFlattop, 6, WOFlags::kNaval, 1, "flattop");
        for (int k = 0; k < 9; ++k) EXPECT_TRUE(flattop.AddHardpoint(float(k), 0, -1, 0, true));
        add(kLamp, 1, WOFlags::kEffect, 1, "stub");
        add(kDatum, 1, WOFlags::kEffect, 1, "stub");
        db.SetSpecial(PropertyManager::kDeckAidStore, kLamp);
        return db;
    }
    wodtable::Table Types() {
        wodtable::Table table;
        for (uint16_t type : {kJet, kShip, kTank, kFire, kLate, kHulk})
            table.Add({type, {"Create_TestObject", "Create_ModelRenderer", "", "", "", "", ""}});
        table.Add({kSeatType, {"Create_TestObject", "Create_EjectionModelRenderer", "", "", "", "", ""}});
        table.Add({kStriker, {"Create_TestObject", "Create_HardpointRenderer", "", "", "", "", ""}});
        table.Add({kFlattop, {"Create_TestObject", "Create_CarrierRenderer", "", "", "", "", ""}});
        table.Add({kBoom, {"Create_TestObject", "Create_AirExplosionRenderer", "", "", "", "", ""}});
        table.Add({kBoat, {"Create_TestObject", "Create_ShipRenderer", "", "", "", "", ""}});
        table.Add({kDebris, {"Create_TestObject", "Create_DebrisRenderer", "", "", "", "", ""}});
        table.Add({kChaff, {"Create_TestObject", "Create_ChaffRenderer", "", "", "", "", ""}});
        for (uint16_t t : {kMissile, kRocket})
            table.Add({t, {"Create_TestObject", "Create_WeaponRenderer", "", "", "", "", ""}});
        const std::pair<uint16_t, const char*> fields[] = {{kRunway, "Create_RunwayRenderer"},
                                                           {kRoad, "Create_RoadwayRenderer"},
                                                           {kRamp, "Create_ParkingRampRenderer"},
                                                           {kStone, "Create_StoneBridgeRenderer"},
                                                           {kCauseway, "Create_CausewayBridgeRenderer"}};
        for (const auto& [type, renderer] : fields)
            table.Add({type, {"Create_AirfieldObject", renderer, "", "", "", "", ""}});
        return table;
    }
    uint32_t Id(const std::string& name) const { return ids.at(name); }

    // An object of type at (x, y, z) units, with its renderer.
    WorldObject* MakeAt(uint16_t type, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        WOInit init;
        init.SetType(type);
        init.id.Set(1, 1, type, 0);
        init.controllerIndex = -1;
        WorldObject* o = wod->Create(init.type, -1, 1, &init);
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        o->Position() = WOPosition::FromRaw(x * 256, y * 256, z * 256);
        // Level: the frame whose pitch and roll read 0.
        for (const Mat3x3& m : {Mat3x3{1, 0, 0, 0, 1, 0, 0, 0, 1}, Mat3x3{1, 0, 0, 0, -1, 0, 0, 0, -1},
                                Mat3x3{1, 0, 0, 0, 1, 0, 0, 0, -1}, Mat3x3{1, 0, 0, 0, -1, 0, 0, 0, 1}}) {
            o->SetOrientation(m);
            if (std::fabs(o->Orient()->Pitch()) < 1e-6f && std::fabs(o->Orient()->Roll()) < 1e-6f) break;
        }
        made.push_back(o);
        return o;
    }
    static ModelRenderer* RendererOf(WorldObject* o) { return static_cast<ModelRenderer*>(o->Renderer()); }
    // An airfield piece along points (x, y) in units, built.
    ComponentRenderer* Field(uint16_t type, std::initializer_list<std::pair<int32_t, int32_t>> points) {
        WorldObject* o = MakeAt(type);
        auto* field = dynamic_cast<AirfieldObject*>(o);
        EXPECT_NE(field, nullptr);
        if (!field) return nullptr;
        fields.push_back(o);
        for (const auto& [x, y] : points) field->CentreLine().Append(WOPosition::FromRaw(x * 256, y * 256, 0));
        o->Renderer()->Update(0);
        return static_cast<ComponentRenderer*>(o->Renderer());
    }
    objscenetest::NodeState& NodeOf(WorldObject* o) { return scene.states[RendererOf(o)->Handle()->node]; }

    modelwriter::Catalogue catalogue;
    std::map<std::string, uint32_t> ids;
    objscenetest::RecordingScene scene;
    std::vector<WorldObject*> made;
    std::vector<WorldObject*> fields;  // not test objects: released here
};

// The range test at the edges: hidden objects at d = R stay hidden, shown
// ones stay shown up to d = R + 250,000.
TEST_F(ModelRendererTest, TheRangeTestHasItsMargin) {
    struct Case {
        int32_t x, y;
        bool shownBefore, shownAfter;
    } cases[] = {
        {8046, 0, false, false},   // d = R
        {8045, 0, false, true},    // just inside
        {8046, 500, true, true},   // d = R + 250,000
        {8046, 501, true, false},  // beyond the margin
        {0, 0, true, true},
    };
    for (const Case& c : cases) {
        WorldObject* o = MakeAt(kJet);
        RenderObject* r = o->Renderer();
        if (c.shownBefore) {
            r->Update(0);
            ASSERT_TRUE(r->Shown());
        }
        o->Position() = WOPosition::FromRaw(c.x * 256, c.y * 256, 0);
        r->Update(0);
        EXPECT_EQ(r->Shown(), c.shownAfter) << c.x << ", " << c.y;
        EXPECT_EQ(RendererOf(o)->Handle() != nullptr, c.shownAfter);
    }
}

TEST_F(ModelRendererTest, VisibilityModesShowAndHide) {
    WorldObject* o = MakeAt(kJet, 20000);
    RenderObject* r = o->Renderer();
    r->SetVisibilityMode(RenderObject::kAlwaysShown, false);
    r->SetShown(true);
    EXPECT_FALSE(r->Shown()) << "mode 0 is set with apply, which shows first";
    r->SetVisibilityMode(RenderObject::kAlwaysShown, true);
    EXPECT_TRUE(r->Shown());
    r->Update(0);
    EXPECT_TRUE(r->Shown()) << "far away, but mode 0";
    EXPECT_EQ(NodeOf(o).position[0], 20000.0);
    r->SetVisibilityMode(RenderObject::kNeverShown, true);
    EXPECT_FALSE(r->Shown());
    r->SetVisibilityMode(RenderObject::kShownByRange, true);
    EXPECT_FALSE(r->Shown());
    o->Position() = WOPosition::FromRaw(0, 0, 0);
    r->SetVisibilityMode(RenderObject::kShownByRange, true);
    EXPECT_TRUE(r->Shown());
    // Removal stores mode 2 and hides.
    r->SetVisibilityMode(RenderObject::kAlwaysShown, true);
    o->Remove();
    EXPECT_FALSE(r->Shown());
    EXPECT_EQ(r->VisibilityMode(), RenderObject::kShownByRange);
}

TEST_F(ModelRendererTest, AShownObjectIsPlacedAndActiveTogglesItsNode) {
    WorldObject* o = MakeAt(kJet, 10, 20, 30);
    ModelRenderer* r = RendererOf(o);
    r->Update(0);
    ASSERT_NE(r->Handle(), nullptr);
    EXPECT_TRUE(r->ResourcesReady());
    EXPECT_EQ(NodeOf(o).model, r->Handle()->model);
    EXPECT_EQ(NodeOf(o).user, o);
    EXPECT_TRUE(NodeOf(o).shown);
    EXPECT_EQ(NodeOf(o).position[2], 30.0);
    o->RendererCall(0);
    EXPECT_FALSE(NodeOf(o).shown);
    EXPECT_FALSE(r->Active());
    o->RendererCall(1);
    EXPECT_TRUE(NodeOf(o).shown);
}

// The engine sound of a model plays at the owner while it moves, stops when
// it slows below 1 m/s or is made inactive, and goes with the instance.
TEST_F(ModelRendererTest, TheEngineSoundPlaysWhileTheObjectMovesAndStopsOnRelease) {
    const int before = sound::LiveSounds();
    WorldObject* o = MakeAt(kJet, 10, 20, 30);
    ModelRenderer* r = RendererOf(o);
    r->Update(0);
    ASSERT_NE(r->Handle(), nullptr);
    Sound* engine = r->Handle()->sound;
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(sound::LiveSounds(), before + 1);
    EXPECT_FALSE(engine->Status()) << "a still aircraft is silent";
    sound::ClearStarts();
    o->Orient()->SetAuxA(150.0f);
    r->Update(0);
    EXPECT_TRUE(engine->Status());
    EXPECT_FLOAT_EQ(sound::VolumeOf(engine), 1.0f);
    r->Update(0);
    EXPECT_EQ(sound::Starts().size(), 1u) << "a playing sound is not restarted";
    o->Orient()->SetAuxA(0.5f);
    r->Update(0);
    EXPECT_FALSE(engine->Status());
    o->Orient()->SetAuxA(150.0f);
    r->Update(0);
    EXPECT_TRUE(engine->Status());
    o->RendererCall(0);
    EXPECT_FALSE(engine->Status());
    r->Update(0);
    EXPECT_FALSE(engine->Status()) << "an inactive renderer stays silent";
    o->RendererCall(1);
    r->Update(0);
    EXPECT_TRUE(engine->Status());
    r->SetShown(false);
    EXPECT_EQ(r->Handle(), nullptr);
    EXPECT_EQ(sound::LiveSounds(), before);
}

// A model without a sound gets none.
TEST_F(ModelRendererTest, AModelWithoutASoundStaysSilent) {
    WorldObject* o = MakeAt(kShip);
    ModelRenderer* r = RendererOf(o);
    o->Orient()->SetAuxA(20.0f);
    r->Update(0);
    ASSERT_NE(r->Handle(), nullptr);
    EXPECT_EQ(r->Handle()->sound, nullptr);
}

// The first view shows the player's aircraft before the flight's scene is
// set up: its node is made on the first update with a scene.
TEST_F(ModelRendererTest, ShownBeforeTheSceneItsNodeComesWithTheScene) {
    WorldObject* o = MakeAt(kJet, 10, 20, 30);
    ModelRenderer* r = RendererOf(o);
    modelres::SetScene(nullptr);
    r->SetVisibilityMode(RenderObject::kAlwaysShown, true);
    ASSERT_TRUE(r->Shown());
    ASSERT_NE(r->Handle(), nullptr);
    EXPECT_EQ(r->Handle()->node, nullptr);
    r->Update(0);
    modelres::SetScene(&scene);
    r->Update(0);
    ASSERT_NE(r->Handle()->node, nullptr);
    EXPECT_EQ(NodeOf(o).model, r->Handle()->model);
    EXPECT_TRUE(NodeOf(o).shown);
    EXPECT_EQ(NodeOf(o).position[1], 20.0);
    EXPECT_TRUE(r->ResourcesReady());
}

// The class-wide lists load before the flight's scene exists; their
// materials are made once it does, so shadows and smoke still draw.
TEST_F(ModelRendererTest, ListsLoadedBeforeTheSceneStillGiveShadowsAndSmoke) {
    WORenderManager::FreeDefaults();
    modelres::SetScene(nullptr);
    WORenderManager::LoadDefaults();
    ResProcessQueue(0);
    modelres::SetScene(&scene);
    WorldObject* o = MakeAt(kJet);
    o->Renderer()->Update(0);
    ASSERT_NE(RendererOf(o)->Handle(), nullptr);
    EXPECT_TRUE(NodeOf(o).shadow);
    EXPECT_NE(NodeOf(o).shadowMaterial, nullptr);
    o->SetDamageState(3);
    o->Renderer()->Update(0);
    ASSERT_NE(scene.OnlySmoke(), nullptr);
    EXPECT_NE(scene.OnlySmoke()->material, nullptr);
}

// An explosion plays its 12 materials at 8 a second and is deleted 1.5 s
// after it was made; one made out of range goes on its first update.
TEST_F(ModelRendererTest, AnExplosionPlaysItsFramesThenEnds) {
    WorldObject* o = MakeAt(kBoom, 100);
    auto* r = static_cast<DecalRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_NE(r->Handle(), nullptr);
    ASSERT_NE(r->Handle()->node, nullptr);
    const ModelRecord* boom = r->Handle()->model;
    ASSERT_EQ(boom->count, 12);
    objscenetest::NodeState& node = scene.states[r->Handle()->node];
    EXPECT_EQ(node.frame, modelres::EngineMaterial(boom, 0));
    EXPECT_EQ(node.position[0], 100.0);
    struct Step {
        uint32_t ms;
        int frame;
        bool ended;
    } steps[] = {{1110, 0, false}, {1130, 1, false}, {1990, 7, false}, {2490, 11, false}, {2510, 11, true}};
    for (const Step& step : steps) {
        GameClock::SetGameTime(step.ms);
        r->Update(0);
        EXPECT_EQ(r->Frame(), step.frame) << step.ms;
        EXPECT_EQ(node.frame, modelres::EngineMaterial(boom, step.frame)) << step.ms;
        EXPECT_EQ(o->Flags().HasState(WOFlags::kQueuedForDeletion), step.ended) << step.ms;
    }
    WorldObject* far = MakeAt(kBoom, 9000);
    far->Renderer()->Update(0);
    EXPECT_TRUE(far->Flags().HasState(WOFlags::kQueuedForDeletion));
    EXPECT_EQ(static_cast<DecalRenderer*>(far->Renderer())->Handle(), nullptr);
}

// A ship's first step lays a full wake behind it; standing still it keeps
// that wake unchanged, and steaming on adds a segment every 6 s.
TEST_F(ModelRendererTest, AStillShipKeepsItsWake) {
    WorldObject* o = MakeAt(kBoat, 100, 200);
    auto* r = static_cast<ShipRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_NE(r->Wake(), nullptr);
    ASSERT_EQ(int(r->Wake()->Segments().size()), ShipWake::kMaxSegments);
    Mat3x3 m;
    o->GetOrientation(m);
    const double heading[2] = {m.m[0][0], m.m[0][1]};
    const ShipWake::Segment laid = r->Wake()->Segments().front();
    // The newest segment lies astern: behind the ship along its heading.
    const double back = (laid.left[0] + laid.right[0]) / 2 - 100, side = (laid.left[1] + laid.right[1]) / 2 - 200;
    EXPECT_LT(back * heading[0] + side * heading[1], 0.0);
    GameClock::SetGameTime(1500);
    r->Update(1);  // from the laid wake's end to the stern
    EXPECT_LT(r->Wake()->Accumulated(), ShipWake::kInterval) << "no burst of segments after the laying";
    const ShipWake::Segment newest = r->Wake()->Segments().front();
    for (uint32_t t : {2000u, 9000u, 30000u}) {
        GameClock::SetGameTime(t);
        r->Update(1);
        r->Update(0);
        EXPECT_EQ(r->Wake()->Segments().front().left[0], newest.left[0]) << t;
        EXPECT_EQ(r->Wake()->Segments().front().left[1], newest.left[1]) << t;
    }
    // Ten units ahead after 7 s: one new segment at the new stern.
    const double before[2] = {r->Wake()->Stern()[0], r->Wake()->Stern()[1]};
    o->Position() = WOPosition::FromRaw(int32_t((100 + 10 * heading[0]) * 256), int32_t((200 + 10 * heading[1]) * 256), 0);
    GameClock::SetGameTime(37000);
    r->Update(1);
    EXPECT_EQ(int(r->Wake()->Segments().size()), ShipWake::kMaxSegments);
    const ShipWake::Segment& now = r->Wake()->Segments().front();
    EXPECT_NE(&now, &newest);
    const double stern[2] = {r->Wake()->Stern()[0], r->Wake()->Stern()[1]};
    EXPECT_NEAR((now.left[0] + now.right[0]) / 2, stern[0], 0.1);
    EXPECT_NEAR((now.left[1] + now.right[1]) / 2, stern[1], 0.1);
    EXPECT_NEAR(stern[0] - before[0], 10 * heading[0], 0.01);
    EXPECT_NEAR(stern[1] - before[1], 10 * heading[1], 0.01);
    EXPECT_GT(r->Wake()->Segments()[0].middle, 0.0f);
    EXPECT_GE(r->Wake()->Segments().back().middle, r->Wake()->Segments()[0].middle) << "by age";
}

// A shown ship queues its wake each frame: a row across the stern, then
// one a segment, newest first, from its right edge through its middle to
// its left (so the strip faces up); the
// 3-D device's material draws with vertex alpha. Out of range nothing is
// queued, and the strip goes with the renderer.
TEST_F(ModelRendererTest, AShownShipQueuesItsWakeStrip) {
    WorldObject* o = MakeAt(kBoat, 100, 200);
    auto* r = static_cast<ShipRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_TRUE(r->Shown());
    ASSERT_EQ(scene.wakes, 1);
    const std::vector<WakeRow>& rows = scene.wakeRows.begin()->second;
    ASSERT_EQ(int(rows.size()), 1 + ShipWake::kMaxSegments);
    const Material& material = *static_cast<Material*>(scene.wakeRows.begin()->first);
    EXPECT_EQ(material.colour.red, 230);
    EXPECT_TRUE(material.flags & 0x200000u);
    const double* stern = r->Wake()->Stern();
    EXPECT_DOUBLE_EQ(rows[0].points[1].x, stern[0]);
    EXPECT_DOUBLE_EQ(rows[0].points[1].y, stern[1]);
    for (size_t i = 1; i < rows.size(); ++i) {
        const ShipWake::Segment& s = r->Wake()->Segments()[i - 1];
        EXPECT_DOUBLE_EQ(rows[i].points[0].x, s.right[0]) << i;
        EXPECT_DOUBLE_EQ(rows[i].points[2].y, s.left[1]) << i;
        EXPECT_DOUBLE_EQ(rows[i].points[1].x, (s.left[0] + s.right[0]) / 2) << i;
        EXPECT_EQ(rows[i].points[1].alpha, uint8_t(std::min(255.0f, s.middle))) << i;
        EXPECT_LT(rows[i].points[0].u, rows[i].points[2].u) << i;
    }
    const int queued = scene.wakeQueues;
    o->Position() = WOPosition::FromRaw(100 * 256, 9000 * 256, 0);
    r->Update(0);
    EXPECT_FALSE(r->Shown());
    EXPECT_EQ(scene.wakeQueues, queued) << "out of range: no wake drawn";
    wod->QueueDelete(o);
    wod->DeleteQueued();
    auto& live = wotest::TestObject::live;
    while (std::find(live.begin(), live.end(), o) != live.end()) WOD::Release(o);
    EXPECT_EQ(scene.wakes, 0);
}

// The lens: far out (3704 units on) the middle cell is lit; the cell moves
// with the glide slope and leaves the lens beyond its five cells.
TEST(CarrierLens, TheLitCellFollowsTheGlideSlope) {
    EXPECT_EQ(CarrierRenderer::GlideValue(3704.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(CarrierRenderer::GlideValue(3703.0f, 0.85f), 1.0f);
    struct Case {
        float v;
        int cell;
        bool onLens;
    } cases[] = {{0.0f, 2, true},  {0.3f, 1, true},   {-0.3f, 2, true}, {-0.5f, 3, true},
                 {-1.0f, 4, true}, {1.0f, 0, true},   {1.5f, -1, false}, {-1.5f, 5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CarrierRenderer::LitCell(c.v), c.cell) << c.v;
        EXPECT_EQ(CarrierRenderer::OnLens(CarrierRenderer::LitCell(c.v)), c.onLens) << c.v;
    }
}

class LoadDouble : public WeaponLoad {
public:
    explicit LoadDouble(std::vector<uint16_t> types) : types_(std::move(types)) {}
    const uint16_t* StoreType(int i) const override {
        return i >= 0 && i < int(types_.size()) ? &types_[size_t(i)] : nullptr;
    }
    int StoreCount() const override { return int(types_.size()); }
    int InitialCount(int) const override { return 1; }
    const StationRecord* Station(int, int) const override { return nullptr; }

private:
    std::vector<uint16_t> types_;
};

// A carrier without the deck-aid store has no deck station and keeps its
// stores; stations outside 1-11 and lamp bytes past the stores are not
// used.
TEST(CarrierLens, TheDeckStationAndItsBounds) {
    const LoadDouble none({7, 8, 9}), lens({7, 8, 9, 40, 40, 40});
    EXPECT_EQ(CarrierRenderer::DeckStation(&none, 40), -1);
    EXPECT_EQ(CarrierRenderer::DeckStation(nullptr, 40), -1);
    EXPECT_EQ(CarrierRenderer::DeckStation(&lens, 40), 3);
    EXPECT_EQ(CarrierRenderer::DeckStation(&lens, 0), -1) << "no deck-aid type in the database";
    for (int s : {0, 12, -1}) EXPECT_FALSE(CarrierRenderer::LensStation(s)) << s;
    for (int s : {1, 11}) EXPECT_TRUE(CarrierRenderer::LensStation(s)) << s;
    EXPECT_EQ(CarrierRenderer::LampHandle(2, 3), 2);
    EXPECT_EQ(CarrierRenderer::LampHandle(3, 3), -1);
    EXPECT_EQ(CarrierRenderer::LampHandle(-1, 3), -1);
}

// A load of stores on given stations of the striker (one hardpoint
// number 0 each), every store at its initial count.
class StationLoad : public WeaponLoad {
public:
    struct Entry {
        uint16_t type;
        int rounds;
        std::vector<StationRecord> stations;
    };
    explicit StationLoad(std::vector<Entry> entries, uint16_t owner = kStriker) : entries_(std::move(entries)) {
        ownerType_ = owner;
        Fill();
    }
    const uint16_t* StoreType(int i) const override { return Has(i) ? &entries_[size_t(i)].type : nullptr; }
    int StoreCount() const override { return int(entries_.size()); }
    int InitialCount(int i) const override { return Has(i) ? entries_[size_t(i)].rounds : 0; }
    int StoreRounds(int i) const override { return InitialCount(i); }
    // A store's rounds take its stations in turn.
    const StationRecord* Station(int i, int slot) const override {
        if (!Has(i) || entries_[size_t(i)].stations.empty() || slot < 0) return nullptr;
        const auto& list = entries_[size_t(i)].stations;
        return &list[size_t(slot) % list.size()];
    }

private:
    bool Has(int i) const { return i >= 0 && i < int(entries_.size()); }
    std::vector<Entry> entries_;
};

class StoresOf : public HardpointRenderer {
public:
    StoresOf(WorldObject* owner, WeaponLoad* load) : HardpointRenderer(owner), load_(load) {}
    ~StoresOf() override { Hide(); }

protected:
    WeaponLoad* Load() const override { return load_; }

private:
    WeaponLoad* load_;
};

// Each hardpoint a store's rounds use hangs one store, at the model's mark
// for the hardpoint's point; a gun hangs nothing, a hardpoint not loaded
// draws nothing, and one without a mark is never hung. A store whose
// rounds are gone leaves its hardpoint, and comes back with them.
TEST_F(ModelRendererTest, StoresHangOnTheHardpointsOfTheModel) {
    StationLoad load({{kPod, 2, {{0, 0}, {1, 0}}},
                      {kRound, 100, {{2, 0}}},
                      {kPod, 1, {{3, 0}}},
                      {kPod, 1, {{4, 0}}},
                      {kPod, 19, {{2, 0}}}});
    const std::vector<HardpointRenderer::Store> drawn = HardpointRenderer::DrawnStores(load);
    ASSERT_EQ(drawn.size(), 4u);
    const int expected[4][2] = {{0, 0}, {0, 1}, {2, 3}, {4, 2}};  // store index, station
    for (size_t k = 0; k < drawn.size(); ++k) {
        EXPECT_EQ(drawn[k].index, expected[k][0]) << k;
        EXPECT_EQ(drawn[k].station, expected[k][1]) << k;
    }
    float at[3];
    ASSERT_TRUE(HardpointRenderer::StorePoint(load, drawn[0], at));
    EXPECT_FLOAT_EQ(at[0], -2.0f);
    EXPECT_FLOAT_EQ(at[1], -0.5f) << "down in the frame is below in the model";
    EXPECT_FLOAT_EQ(at[2], 0.0f);

    WorldObject* o = MakeAt(kStriker);
    {
        StoresOf r(o, &load);
        r.Update(0);
        ResProcessQueue(0);  // the striker's model arrives
        r.Update(0);
        ASSERT_TRUE(r.ResourcesReady());
        ASSERT_EQ(r.Stores().size(), 4u);
        SceneNode* node = r.Handle()->node;
        auto slotsHung = [&] {
            std::vector<int> slots;
            for (const auto& [child, h] : scene.hung) {
                EXPECT_EQ(h.parent, node);
                slots.push_back(h.slot);
            }
            std::sort(slots.begin(), slots.end());
            return slots;
        };
        EXPECT_EQ(slotsHung(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(r.Stores()[2].slot, -1) << "no mark at its point";
        const auto& under = scene.hung.at(r.Stores()[1].handle->node);
        EXPECT_EQ(under.point, (std::array<float, 3>{2.0f, -0.5f, 0.0f}));
        EXPECT_EQ(ResIdOf(scene.states[r.Stores()[0].handle->node].model), Id("stub")) << "the store's own model";

        ASSERT_TRUE(load.Remove(0));  // round 1, on station 1, is gone
        r.Update(0);
        EXPECT_EQ(slotsHung(), (std::vector<int>{0, 2}));
        load.Add(0);
        r.Update(0);
        EXPECT_EQ(slotsHung(), (std::vector<int>{0, 1, 2}));
        for (int k = 0; k < 18; ++k) load.Remove(4);
        r.Update(0);
        EXPECT_EQ(slotsHung(), (std::vector<int>{0, 1, 2})) << "the pod's last round keeps it";
        load.Remove(4);
        r.Update(0);
        EXPECT_EQ(slotsHung(), (std::vector<int>{0, 1}));

        const int before = scene.nodes;
        r.ReleaseInstance();
        EXPECT_EQ(scene.nodes, before - 5) << "the model and its four stores";
        EXPECT_TRUE(scene.hung.empty());
    }
}

class LensOf : public CarrierRenderer {
public:
    LensOf(WorldObject* owner, WeaponLoad* load) : CarrierRenderer(owner), load_(load) {}
    ~LensOf() override { Hide(); }
    float glide = 0.0f;
    bool waveOff = false;

protected:
    WeaponLoad* Load() const override { return load_; }
    void PlayerApproach(float* g, bool* w) const override { *g = glide, *w = waveOff; }

private:
    WeaponLoad* load_;
};

StationLoad DeckLoad() {
    std::vector<StationLoad::Entry> entries{{kPod, 1, {{0, 0}}}};
    for (uint8_t k = 1; k < 4; ++k) entries.push_back({kDatum, 1, {{k, 0}}});
    for (uint8_t k = 4; k < 9; ++k) entries.push_back({kLamp, 1, {{k, 0}}});
    return StationLoad(entries, kFlattop);
}

// The deck aid: the lamps of stations 4-8 (the deck station the first
// with the deck-aid store) keep one store, on the cell the glide value
// lights, which hangs; beyond the lens none. By day the two stations three
// and two before the deck's are emptied, and the first lamp shows the
// wave-off set while the flag is up.
TEST_F(ModelRendererTest, TheLensLightsTheCellOfTheGlideSlope) {
    StationLoad load = DeckLoad();
    WorldObject* o = MakeAt(kFlattop);
    LensOf r(o, &load);
    auto frame = [&] {
        r.Update(0);
        ResProcessQueue(0);
        r.Update(0);
    };
    frame();
    ASSERT_TRUE(r.ResourcesReady());
    EXPECT_EQ(r.DeckStationOf(), 4);
    EXPECT_EQ(load.Count(1), 0);
    EXPECT_EQ(load.Count(2), 0);
    EXPECT_EQ(load.Count(3), 1);
    auto lit = [&] {
        std::vector<int> cells;
        for (int e = 0; e < CarrierRenderer::kCells; ++e)
            if (load.Count(4 + e)) cells.push_back(e);
        return cells;
    };
    auto hungStations = [&] {
        std::vector<int> stations;
        for (const HardpointRenderer::Store& store : r.Stores())
            if (store.slot >= 0) stations.push_back(store.station);
        return stations;
    };
    EXPECT_EQ(lit(), (std::vector<int>{2})) << "on the glide slope";
    EXPECT_EQ(hungStations(), (std::vector<int>{0, 3, 6}));
    struct Case {
        float glide;
        std::vector<int> cells;
    } cases[] = {{1.0f, {0}}, {-1.0f, {4}}, {0.3f, {1}}, {1.5f, {}}, {-1.5f, {}}, {0.0f, {2}}};
    for (const Case& c : cases) {
        r.glide = c.glide;
        frame();
        EXPECT_EQ(lit(), c.cells) << c.glide;
        EXPECT_EQ(int(hungStations().size()), 2 + int(c.cells.size())) << c.glide;
    }
    Material* waveOffSet = modelres::EngineMaterial(FindLoadedModel(int(Id("stub"))), 0);
    Material* lensSet = modelres::EngineMaterial(FindLoadedModel(int(Id("piece"))), 0);
    SceneNode* lamp = r.Stores()[0].handle->node;
    EXPECT_EQ(scene.states[lamp].frame, lensSet);
    r.waveOff = true;
    frame();
    EXPECT_EQ(scene.states[lamp].frame, waveOffSet);
}

// At night the stations before the deck's keep their stores, and the lamp
// that switches is the one the last round of the station before the
// deck's names.
TEST_F(ModelRendererTest, AtNightTheLensKeepsItsDatumLights) {
    scene.night = true;
    StationLoad load = DeckLoad();
    WorldObject* o = MakeAt(kFlattop);
    LensOf r(o, &load);
    r.waveOff = true;
    for (int i = 0; i < 2; ++i) {
        r.Update(0);
        ResProcessQueue(0);
    }
    r.Update(0);
    EXPECT_EQ(load.Count(1), 1);
    EXPECT_EQ(load.Count(2), 1);
    Material* waveOffSet = modelres::EngineMaterial(FindLoadedModel(int(Id("stub"))), 0);
    ASSERT_GT(r.Stores().size(), 3u);
    EXPECT_EQ(scene.states[r.Stores()[3].handle->node].frame, waveOffSet) << "handle 3, of station 3";
    EXPECT_EQ(scene.states[r.Stores()[0].handle->node].frame, nullptr);
}

// The runway's numbers by heading: 0-15 degrees are sector 12, 16-45
// sector 1.
TEST(Components, RunwayNumbersBySector) {
    struct Case {
        int heading, nearNumber, farNumber;
    } cases[] = {{0, 13, 7}, {15, 13, 7}, {16, 2, 8}, {45, 2, 8}, {46, 3, 9}, {195, 7, 13}, {196, 8, 2}, {359, 13, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(RunwayRenderer::NearNumber(c.heading), c.nearNumber) << c.heading;
        EXPECT_EQ(RunwayRenderer::FarNumber(c.heading), c.farNumber) << c.heading;
    }
}

// A bend's corner pieces, the cosine clamped: two equal directions whose
// dot product rounds past 1 give none.
TEST(Components, BendsCloseWithCornerPieces) {
    const Vectort<float> east{1, 0, 0}, north{0, 1, 0}, west{-1, 0, 0}, over{1.0000001f, 0, 0};
    EXPECT_EQ(RoadwayRenderer::BendPieces(east, north), 3);
    EXPECT_EQ(RoadwayRenderer::BendPieces(east, west), 6);
    EXPECT_EQ(RoadwayRenderer::BendPieces(over, over), 0);
    EXPECT_EQ(RoadwayRenderer::BendPieces(east, {-1.0000001f, 0, 0}), 6);
}

// A runway 200 units long heading north: 4 surface pieces, its numbers,
// thresholds and 20 centre pieces, counted before they are laid; lights
// only at night.
TEST_F(ModelRendererTest, ARunwayIsLaidByItsOwnCount) {
    ComponentRenderer* day = Field(kRunway, {{0, 0}, {0, 200}});
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->Capacity(), 28);
    EXPECT_EQ(day->Used(), 28);
    EXPECT_EQ(day->LightCount(), 0);
    ASSERT_EQ(day->Layout().size(), 28u);
    EXPECT_EQ(day->Layout()[4].component, 13) << "the near number";
    EXPECT_EQ(day->Layout()[5].component, ComponentRenderer::kThreshold);
    EXPECT_EQ(day->Layout()[6].component, ComponentRenderer::kCentreA);
    EXPECT_EQ(day->Layout()[7].component, ComponentRenderer::kCentreB);
    EXPECT_EQ(day->Layout().back().component, 7) << "the far number";
    EXPECT_GT(day->Layout().back().at.y, 150.0);
    // Beyond the count a piece is refused.
    Mat3x3 m;
    EXPECT_FALSE(day->AddComponent(0, {0, 0, 0}, m));
    EXPECT_EQ(day->Used(), 28);
    scene.night = true;
    ComponentRenderer* night = Field(kRunway, {{500, 0}, {500, 200}});
    EXPECT_EQ(night->Used(), 28);
    EXPECT_EQ(night->LightCount(), 23 * 2 + 11 + 4);
    EXPECT_EQ(night->LightCapacity(), night->LightCount());
    scene.night = false;
}

// With runwaysOff set for the mission runways have no pieces; roads and
// bridges are still built.
TEST_F(ModelRendererTest, RunwaysOffLeavesOnlyTheRunwaysOut) {
    {
        vextest::ScopedEnv off("runwaysOff", "1");
        WORenderManager::LoadDefaults();
    }
    ResProcessQueue(0);
    EXPECT_EQ(Field(kRunway, {{0, 0}, {0, 200}})->Used(), 0);
    EXPECT_EQ(Field(kRoad, {{0, 0}, {0, 100}})->Used(), 12);
    EXPECT_EQ(Field(kStone, {{0, 0}, {0, 120}})->Used(), 3);
    WORenderManager::LoadDefaults();
    ResProcessQueue(0);
    EXPECT_EQ(Field(kRunway, {{0, 0}, {0, 200}})->Used(), 28) << "the next mission reads it again";
}

// A road of two legs with a right-angle bend: 11 + 12 road pieces and 3
// corner pieces; at night its light array holds exactly its lights.
TEST_F(ModelRendererTest, ARoadBendsAndSizesItsLights) {
    ComponentRenderer* road = Field(kRoad, {{0, 0}, {0, 100}, {0, 100}, {100, 100}});
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->Used(), 26);
    int corners = 0;
    for (const ComponentRenderer::Laid& l : road->Layout()) corners += l.component == ComponentRenderer::kCorner;
    EXPECT_EQ(corners, 3);
    scene.night = true;
    ComponentRenderer* lit = Field(kRoad, {{0, 0}, {0, 100}, {0, 100}, {100, 100}});
    EXPECT_EQ(lit->LightCount(), 11 * 2 + 12 * 2);
    EXPECT_EQ(lit->LightCapacity(), lit->LightCount());
    scene.night = false;
}

// A ramp needs four points; a bridge is two ends and its spans; a bridge
// whose pieces the kit lacks builds nothing.
TEST_F(ModelRendererTest, RampsAndBridges) {
    EXPECT_EQ(Field(kRamp, {{0, 0}, {10, 0}, {10, 10}})->Used(), 0);
    EXPECT_EQ(Field(kRamp, {{0, 0}, {10, 0}, {10, 10}, {0, 10}})->Used(), 1);
    ComponentRenderer* stone = Field(kStone, {{0, 0}, {0, 120}});
    ASSERT_EQ(stone->Used(), 3);
    EXPECT_EQ(stone->Layout()[0].component, 21);
    EXPECT_EQ(stone->Layout()[1].component, 22);
    EXPECT_EQ(stone->Layout()[2].component, 21);
    EXPECT_NEAR(stone->Layout()[2].at.y, 110.0, 1e-3) << "the far end beyond the span";
    const int nodes = scene.nodes;
    EXPECT_EQ(Field(kCauseway, {{0, 0}, {0, 120}})->Used(), 0);
    EXPECT_EQ(scene.nodes, nodes);
}

// Debris' smoke cloud is list 61007's model on a geometry of its own, grown
// every frame while its particle count lasts, at least by 1.001; at 0 it
// keeps its last size.
TEST_F(ModelRendererTest, TheDebrisCloudGrowsWhileItsParticlesLast) {
    std::srand(7);
    GameClock::SetGameTime(1000);
    const int before = scene.nodes;
    WorldObject* o = MakeAt(kDebris, 10, 20, 300);
    auto* r = static_cast<DebrisRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_NE(r->Cloud(), nullptr);
    ASSERT_NE(r->Cloud()->node, nullptr);
    const objscenetest::NodeState& cloud = scene.states[r->Cloud()->node];
    EXPECT_TRUE(cloud.ownGeometry);
    EXPECT_EQ(cloud.model, r->Cloud()->model);
    EXPECT_EQ(ResIdOf(cloud.model), Id("smokeheavy"));
    EXPECT_DOUBLE_EQ(cloud.position[2], 300.0);
    float last = cloud.scale;
    for (uint32_t t = 1033; r->Particles() > 0 && t < 60000; t += 33) {
        GameClock::SetGameTime(t);
        r->Update(0);
        if (!r->Cloud()) break;
        EXPECT_GE(cloud.scale, last * 1.001f - 1e-6f) << t;
        last = cloud.scale;
    }
    EXPECT_GT(last, 1.0f);
    r->ReleaseInstance();
    EXPECT_EQ(r->Cloud(), nullptr);
    EXPECT_EQ(scene.nodes, before) << "the cloud's node went too";
}

// Debris flies in 5 to 14 falling pieces; each expired piece is counted
// once, and the object goes on the frame its last piece expires.
TEST_F(ModelRendererTest, DebrisEndsWithItsLastPiece) {
    for (int seed : {1, 2, 3}) {
        std::srand(unsigned(seed));
        GameClock::SetGameTime(1000);
        WorldObject* o = MakeAt(kDebris, 10, 20, 300);
        auto* r = static_cast<DebrisRenderer*>(o->Renderer());
        r->Update(0);
        const int n = int(r->Pieces().size());
        ASSERT_GE(n, 5);
        ASSERT_LE(n, 14);
        EXPECT_LT(r->Particles(), 300);
        uint32_t last = 0;
        for (const DebrisRenderer::Piece& p : r->Pieces()) {
            ASSERT_NE(p.handle, nullptr);
            EXPECT_NE(p.handle->node, nullptr);
            last = std::max(last, p.expiry);
        }
        const double z = r->Pieces()[0].position[2];
        bool queued = false;
        for (uint32_t t = 1100; t <= 5500; t += 100) {
            GameClock::SetGameTime(t);
            r->Update(0);
            EXPECT_LE(r->Expired(), n);
            const bool now = o->Flags().HasState(WOFlags::kQueuedForDeletion);
            if (now && !queued) {
                EXPECT_EQ(r->Expired(), n) << "queued with the last piece";
                EXPECT_GT(t, last);
                EXPECT_LE(t - 100, last);
            }
            queued = now;
            if (t == 1100 && r->Pieces()[0].handle) {
                EXPECT_LT(r->Pieces()[0].velocity[2], 50.0);
            }
        }
        EXPECT_TRUE(queued) << seed;
        EXPECT_EQ(r->Expired(), n);
        EXPECT_EQ(r->Particles(), 0) << "the cloud stops at 0";
        EXPECT_NE(r->Pieces()[0].position[2], z);
        wod->DeleteQueued();
    }
}

// Chaff shows its cloud model at the object.
TEST_F(ModelRendererTest, ChaffShowsItsCloud) {
    WorldObject* o = MakeAt(kChaff, 5, 6, 7);
    auto* r = static_cast<ChaffRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_NE(r->Handle(), nullptr);
    ASSERT_NE(r->Handle()->node, nullptr);
    EXPECT_EQ(scene.states[r->Handle()->node].model->count, 1);
    o->Position() = WOPosition::FromRaw(50 * 256, 6 * 256, 7 * 256);
    r->Update(0);
    EXPECT_EQ(scene.states[r->Handle()->node].position[0], 50.0);
    EXPECT_TRUE(scene.states[r->Handle()->node].shown);
}

// A weapon draws its list's model of its type; a type the weapon list does
// not name draws the list's first.
TEST_F(ModelRendererTest, AWeaponNotInItsListDrawsTheFirst) {
    WorldObject* listed = MakeAt(kMissile, 1, 2, 3);
    WorldObject* other = MakeAt(kRocket, 4, 5, 6);
    for (WorldObject* o : {listed, other}) o->Renderer()->Update(0);
    auto handle = [](WorldObject* o) { return static_cast<WeaponRenderer*>(o->Renderer())->Handle(); };
    ASSERT_NE(handle(listed), nullptr);
    ASSERT_NE(handle(other), nullptr);
    ASSERT_NE(handle(listed)->node, nullptr);
    EXPECT_EQ(ResIdOf(handle(listed)->model), Id("jet"));
    EXPECT_EQ(ResIdOf(handle(other)->model), Id("stub"));
    EXPECT_EQ(scene.states[handle(other)->node].position[2], 6.0);
    other->RendererCall(0);
    EXPECT_FALSE(scene.states[handle(other)->node].shown);
}

// A missile leaves its trail from its tail: 100 puffs of 0.5 in the first
// smoke model's materials. One released unarmed never lights its motor and
// leaves none; the trail goes with the instance.
TEST_F(ModelRendererTest, AMissileLeavesASmokeTrailFromItsTail) {
    WorldObject* o = MakeAt(kMissile, 10, 20, 30);
    auto* r = static_cast<WeaponRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_NE(r->Trail(), nullptr);
    const auto* trail = static_cast<const objscenetest::SmokeState*>(r->Trail());
    EXPECT_EQ(trail->node, r->Handle()->node);
    EXPECT_EQ(trail->count, WeaponRenderer::kTrailCount);
    EXPECT_FLOAT_EQ(trail->size, WeaponRenderer::kTrailSize);
    EXPECT_EQ(trail->preset, 0);
    EXPECT_FLOAT_EQ(trail->emitter[2], -8.0f) << "the jet's tail";
    ASSERT_NE(trail->material, nullptr);
    EXPECT_EQ(trail->material->colour.red, 40) << "the heavy smoke's dark";

    WeaponInit init;
    init.SetType(kMissile);
    init.id.Set(1, 1, kMissile, 0);
    init.controllerIndex = -1;
    init.armed = 0;
    WorldObject* unarmed = wod->Create(init.type, -1, 1, &init);
    ASSERT_NE(unarmed, nullptr);
    unarmed->Position() = WOPosition::FromRaw(40 * 256, 20 * 256, 30 * 256);
    unarmed->Renderer()->Update(0);
    EXPECT_NE(static_cast<WeaponRenderer*>(unarmed->Renderer())->Handle(), nullptr);
    EXPECT_EQ(static_cast<WeaponRenderer*>(unarmed->Renderer())->Trail(), nullptr);

    o->Position() = WOPosition::FromRaw(10 * 256, 9000 * 256, 30 * 256);
    r->Update(0);
    EXPECT_EQ(r->Trail(), nullptr);
    EXPECT_EQ(scene.smokes.size(), 0u);
}

// Every missile carries a point light of 5 at its tail, smoke or none,
// which follows it and goes with the instance.
TEST_F(ModelRendererTest, AMissileCarriesALightAtItsTail) {
    WorldObject* o = MakeAt(kMissile, 10, 20, 30);
    auto* r = static_cast<WeaponRenderer*>(o->Renderer());
    r->Update(0);
    ASSERT_NE(r->Light(), nullptr);
    const auto* light = scene.lights.at(r->Light());
    EXPECT_EQ((*light)[3], WeaponRenderer::kLightIntensity);
    // Level along +x (the test frame): 8 behind the nose, the jet's tail.
    EXPECT_NEAR((*light)[0], 10.0 - 8.0, 1e-4);
    EXPECT_NEAR((*light)[1], 20.0, 1e-4);
    EXPECT_NEAR((*light)[2], 30.0, 1e-4);
    o->Position() = WOPosition::FromRaw(110 * 256, 20 * 256, 30 * 256);
    r->Update(0);
    EXPECT_NEAR((*light)[0], 110.0 - 8.0, 1e-4) << "it follows";

    WeaponInit init;
    init.SetType(kMissile);
    init.id.Set(1, 1, kMissile, 0);
    init.controllerIndex = -1;
    init.armed = 0;
    WorldObject* unarmed = wod->Create(init.type, -1, 1, &init);
    ASSERT_NE(unarmed, nullptr);
    unarmed->Renderer()->Update(0);
    EXPECT_NE(static_cast<WeaponRenderer*>(unarmed->Renderer())->Light(), nullptr) << "no smoke, a light";
    EXPECT_EQ(scene.lights.size(), 2u);

    o->Position() = WOPosition::FromRaw(10 * 256, 9000 * 256, 30 * 256);
    r->Update(0);
    EXPECT_EQ(r->Light(), nullptr);
    EXPECT_EQ(scene.lights.size(), 1u);
    WorldObject* rocket = MakeAt(kRocket, 5, 5, 5);
    rocket->Renderer()->Update(0);
    EXPECT_EQ(scene.lights.size(), 2u) << "a rocket is a missile too";
}

TEST_F(ModelRendererTest, ALateModelShowsItsFallbackUntilItArrives) {
    WorldObject* o = MakeAt(kLate);
    ModelRenderer* r = RendererOf(o);
    r->Update(0);
    ASSERT_NE(r->Handle(), nullptr);
    EXPECT_FALSE(r->ResourcesReady());
    EXPECT_EQ(r->Handle()->model, r->Fallback());
    EXPECT_EQ(ResIdOf(r->Fallback()), Id("stub"));
    SceneNode* node = r->Handle()->node;
    ResProcessQueue(0);
    EXPECT_TRUE(r->ResourcesReady());
    EXPECT_EQ(r->Handle()->node, node) << "the real model takes the fallback's node";
    EXPECT_EQ(ResIdOf(r->Handle()->model), Id("late"));
}

TEST_F(ModelRendererTest, ReleasedWhilePendingFreesTheHandleWhenTheModelArrives) {
    WorldObject* o = MakeAt(kLate);
    RenderObject* r = o->Renderer();
    r->Update(0);
    o->Position() = WOPosition::FromRaw(30000 * 256, 0, 0);
    r->Update(0);
    EXPECT_FALSE(r->Shown());
    ResProcessQueue(0);
    EXPECT_EQ(ResRefCount(int(Id("late"))), 0) << "unloaded when the request completed";
}

// Shadows: the entry by kind, none for ground and ships on the 8-bit
// screen, none at night; sized by the record's extents.
TEST_F(ModelRendererTest, ShadowsFollowTheKindTheScreenAndTheNight) {
    struct Case {
        uint16_t type;
        bool software, night, shadow;
    } cases[] = {
        {kJet, false, false, true},  {kJet, true, false, true},   {kJet, false, true, false},
        {kShip, false, false, true}, {kShip, true, false, false}, {kTank, true, false, false},
        {kTank, false, false, true},
    };
    for (const Case& c : cases) {
        scene.software = c.software;
        scene.night = c.night;
        WorldObject* o = MakeAt(c.type);
        o->Renderer()->Update(0);
        EXPECT_EQ(NodeOf(o).shadow, c.shadow) << c.type << " software " << c.software << " night " << c.night;
        if (c.shadow) {
            EXPECT_FLOAT_EQ(NodeOf(o).shadowLength, 8.0f);
            EXPECT_FLOAT_EQ(NodeOf(o).shadowWidth, 4.0f);
        }
    }
}

TEST_F(ModelRendererTest, ABankedShadowNarrowsToATenthAtMost) {
    WorldObject* o = MakeAt(kJet);
    o->Renderer()->Update(0);
    WOOrient* orient = o->Orient();
    bool narrowest = false;
    for (int axis = 0; axis < 3; ++axis) {
        for (double angle : {0.5, 1.0471976, 1.5, 2.5}) {
            Mat3x3 m;
            o->GetOrientation(m);
            if (axis == 0) m.PreRotateX(angle);
            else if (axis == 1) m.PreRotateY(angle);
            else m.PreRotateZ(angle);
            orient->SetMatrix(m);
            o->Renderer()->Update(0);
            const float cp = std::max(std::cos(orient->Pitch()), 0.1f), cr = std::max(std::cos(orient->Roll()), 0.1f);
            EXPECT_NEAR(NodeOf(o).shadowLength, 8 * cp, 1e-4) << axis << " " << angle;
            EXPECT_NEAR(NodeOf(o).shadowWidth, 4 * cr, 1e-4) << axis << " " << angle;
            narrowest = narrowest || NodeOf(o).shadowWidth == 0.4f || NodeOf(o).shadowLength == 0.8f;
        }
    }
    EXPECT_TRUE(narrowest) << "some frame reached the tenth";
}

// A damaged aircraft in flight trails its smoke from its tail.
TEST_F(ModelRendererTest, AFlyingAircraftSmokesFromItsTail) {
    WorldObject* o = MakeAt(kJet, 0, 0, 500);
    o->Flags().SetState(WOFlags::kOnGround, false);
    o->SetDamageState(2);
    o->Renderer()->Update(0);
    ASSERT_NE(scene.OnlySmoke(), nullptr);
    EXPECT_EQ(scene.OnlySmoke()->count, 40);
    EXPECT_FLOAT_EQ(scene.OnlySmoke()->emitter[2], -8.0f);
}

TEST_F(ModelRendererTest, DamageLightsSmokeDarkensItAndRepairPutsItOut) {
    WorldObject* o = MakeAt(kJet);
    ModelRenderer* r = RendererOf(o);
    r->Update(0);
    EXPECT_EQ(scene.OnlySmoke(), nullptr);
    o->SetDamageState(2);
    r->Update(0);
    objscenetest::SmokeState* smoke = scene.OnlySmoke();
    ASSERT_NE(smoke, nullptr);
    ModelRecord* light = LoadModel(int(Id("smokelight")), false, true);
    EXPECT_EQ(smoke->material, modelres::EngineMaterial(light, 0));
    EXPECT_TRUE(smoke->keepKey) << "the light smoke's additive bit goes";
    UnloadModel(light);
    o->SetDamageState(3);
    r->Update(0);
    EXPECT_EQ(scene.OnlySmoke(), smoke);
    EXPECT_EQ(scene.smokeMade, 1) << "the same particle system";
    EXPECT_FALSE(smoke->keepKey);
    o->SetDamageState(0);
    r->Update(0);
    EXPECT_EQ(scene.OnlySmoke(), nullptr);
    EXPECT_EQ(r->Smoke(), nullptr);
}

TEST_F(ModelRendererTest, ABurningEffectBurnsSixtySecondsForGood) {
    WorldObject* o = MakeAt(kFire);
    ModelRenderer* r = RendererOf(o);
    o->SetDamageState(2);
    r->Update(0);
    ASSERT_NE(scene.OnlySmoke(), nullptr);
    EXPECT_EQ(scene.OnlySmoke()->preset, 2);
    EXPECT_EQ(scene.OnlySmoke()->scale, 160.0f);
    EXPECT_EQ(r->SmokeExpiry(), 61000u);
    GameClock::SetGameTime(60999);
    r->Update(0);
    EXPECT_NE(scene.OnlySmoke(), nullptr);
    GameClock::SetGameTime(61000);
    r->Update(0);
    EXPECT_EQ(scene.OnlySmoke(), nullptr);
    GameClock::SetGameTime(70000);
    r->Update(0);
    EXPECT_EQ(scene.OnlySmoke(), nullptr) << "not lit again";
    EXPECT_EQ(scene.smokeMade, 1);
}

TEST_F(ModelRendererTest, TheSharedTableHoldsTheKeptListAndTheTypes) {
    const int count = ModelRenderer::SharedCount();
    const int* table = ModelRenderer::SharedIds();
    for (const char* name : {"jet", "hull", "stub"})
        EXPECT_NE(std::find(table, table + count, int(Id(name))), table + count) << name;
    for (int i = 0; i < count; ++i) EXPECT_NE(ModelRenderer::SharedRecords()[i], nullptr) << table[i];
}

// The seat's phases choose its detail levels; a level the model lacks is
// never chosen.
TEST_F(ModelRendererTest, EjectionPhasesChooseOnlyLevelsTheModelHas) {
    struct Case {
        int phase, levels, level;
    } cases[] = {{0, 3, -1}, {1, 3, 0}, {2, 3, -1}, {3, 3, 1}, {4, 3, 2}, {4, 2, -1}, {3, 1, -1}, {5, 3, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(EjectionModelRenderer::LevelOf(c.phase, c.levels), c.level) << c.phase << " of " << c.levels;
    WorldObject* o = MakeAt(kSeatType);
    o->Renderer()->Update(0);
    EXPECT_EQ(NodeOf(o).model, EjectionModelRenderer::SeatModel());
    EXPECT_TRUE(NodeOf(o).shadow);
}

// Each factory: the size query builds nothing, in-place construction
// works, both null give null.
TEST_F(ModelRendererTest, EveryFactoryKeepsItsContract) {
    int count = 0;
    const WORenderManager::Factory* factories = WORenderManager::Factories(&count);
    ASSERT_EQ(count, 21);
    WorldObject* owner = MakeAt(kJet);
    for (int i = 0; i < count; ++i) {
        int size = 0;
        EXPECT_EQ(factories[i].make(kJet, &size, nullptr, owner, nullptr), nullptr) << factories[i].name;
        EXPECT_GE(size, int(sizeof(RenderObject))) << factories[i].name;
        EXPECT_EQ(factories[i].make(kJet, nullptr, nullptr, owner, nullptr), nullptr) << factories[i].name;
        alignas(16) unsigned char memory[512];
        ASSERT_LE(size, int(sizeof memory));
        RenderObject* r = factories[i].make(kJet, nullptr, memory, owner, nullptr);
        ASSERT_EQ(static_cast<void*>(r), static_cast<void*>(memory)) << factories[i].name;
        EXPECT_EQ(r->Owner(), owner);
        EXPECT_FALSE(r->Shown());
        EXPECT_TRUE(r->Active());
        EXPECT_EQ(r->VisibilityMode(), RenderObject::kShownByRange);
        r->Update(0);
        r->~RenderObject();
        EXPECT_TRUE(IsFactoryOfKind(factories[i].name, FactoryKind::kRenderer)) << factories[i].name;
    }
}

}  // namespace

namespace {

class ModelViewerTest : public ModelRendererTest {
protected:
    std::vector<std::string> Replies() const {
        std::vector<std::string> texts;
        for (const auto& [sender, text] : chat.Received()) {
            EXPECT_EQ(sender, ModelViewer::kSender);
            texts.push_back(text);
        }
        return texts;
    }
    void TearDown() override {
        viewer.reset();  // its model goes before the world does
        ModelRendererTest::TearDown();
    }
    NetChat chat;
    std::unique_ptr<ModelViewer> viewer = std::make_unique<ModelViewer>();
};

TEST_F(ModelViewerTest, CommandsAnswerAsTheyShould) {
    struct Case {
        const char* command;
        const char* reply;  // null: none
    } cases[] = {
        {"m 1", "Unknown command 'm 1'"},  // still off
        {"ON", "Enabled"},
        {"m 99", nullptr},                  // no record: nothing at all
        {"m 70000", "Unknown command 'm 70000'"},
        {"m x", "Unknown command 'm x'"},
        {"m 1", "Set model to 1 at distance 50.00"},
        {"lset 1 300", "Unknown command 'lset 1 300'"},  // the jet has one level
        {"lset -1 300", "Unknown command 'lset -1 300'"},
        {"lset 0 300", "LOD 0 set to range of 300.000000"},
        {"dump", "0:300 "},
        {"d 120", nullptr},
        {"release", "Released"},
        {"release", "Engaged"},
        {"persist", "Data persistent"},
        {"reset", "Data reset"},
        {"frobnicate", "Unknown command 'frobnicate'"},
        {"off", "Disabled"},
    };
    for (const Case& c : cases) {
        const size_t before = chat.Received().size();
        viewer->Command(c.command);
        const std::vector<std::string> replies = Replies();
        if (!c.reply) {
            EXPECT_EQ(replies.size(), before) << c.command;
        } else {
            ASSERT_EQ(replies.size(), before + 1) << c.command;
            EXPECT_EQ(replies.back(), c.reply) << c.command;
        }
    }
    EXPECT_EQ(viewer->Distance(), ModelViewer::kStartDistance) << "reset";
    EXPECT_FALSE(viewer->Persistent());
}

// The viewer turns a model's parts as a propeller renderer does: its table
// prepared once with the propeller names, each part turned about its own
// axis through its pivot.
TEST_F(ModelViewerTest, ThePartsTurnAboutTheirPivots) {
    viewer->Command("on");
    viewer->Command("m 6");
    const ModelHandle* h = viewer->Handle();
    ASSERT_TRUE(h && h->node && h->model);
    platform::AdvanceClock(2500);  // the radar's angle moves with real time
    GameClock::UpdateReal();
    viewer->Update(0.1f);
    viewer->Update(0.1f);
    const ModelRecord* m = h->model;
    ASSERT_EQ(m->partCount, -2) << "prepared once";
    const ModelPart& radar = m->parts.get()[0];
    EXPECT_EQ(uint8_t(radar.name.get()[0]), 4) << "the radar's code";
    ASSERT_EQ(scene.partTransforms[h->node].count(0), 1u);
    const Matrix44& t = scene.partTransforms[h->node][0];
    EXPECT_EQ(t(3, 3), 1.0f) << "shown";
    // Back in model axes: the pivot (0, 2, 0) and the vertical axis.
    EXPECT_FLOAT_EQ(radar.pointA[1], 2.0f);
    EXPECT_FLOAT_EQ(radar.pointB[1], 1.0f);
    for (int j = 0; j < 3; ++j) {
        float pivot = t(3, j), axis = 0;
        for (int i = 0; i < 3; ++i) pivot += radar.pointA[i] * t(i, j), axis += radar.pointB[i] * t(i, j);
        EXPECT_NEAR(pivot, radar.pointA[j], 1e-5) << "the pivot stays " << j;
        EXPECT_NEAR(axis, radar.pointB[j], 1e-5) << "the axis stays " << j;
    }
}

// For tuning, Enter picks the next part (once a press) and Ctrl with the
// keypad's plus moves the picked part's pivot up by 0.1 a frame, shown in
// the watches.
TEST_F(ModelViewerTest, KeysPickAPartAndMoveItsPivot) {
    viewer->Command("on");
    viewer->Command("m 6");
    ASSERT_TRUE(viewer->Handle() && viewer->Handle()->model);
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    viewer->Update(0.1f);
    const ModelPart& radar = viewer->Handle()->model->parts.get()[0];
    EXPECT_EQ(debugWatchText("Y:"), "2.000000");
    keys[VK_RETURN] = 0x80;
    SetKeyboardState(keys);
    viewer->Update(0.1f);
    viewer->Update(0.1f);
    EXPECT_EQ(viewer->SelectedPart(), 1) << "once a press";
    EXPECT_EQ(debugWatchText("Z:"), "2.000000") << "the propeller's pivot";
    keys[VK_RETURN] = 0;
    SetKeyboardState(keys);
    viewer->Update(0.1f);
    keys[VK_RETURN] = 0x80;
    SetKeyboardState(keys);
    viewer->Update(0.1f);
    EXPECT_EQ(viewer->SelectedPart(), 0) << "round again";
    keys[VK_RETURN] = 0;
    keys[VK_CONTROL] = keys[VK_ADD] = 0x80;
    SetKeyboardState(keys);
    viewer->Update(0.1f);
    viewer->Update(0.1f);
    EXPECT_NEAR(radar.pointA[1], 2.2f, 1e-5);
    EXPECT_EQ(debugWatchText("Y:"), "2.200000");
    EXPECT_EQ(debugWatchText("X:"), "0.000000");
    std::memset(keys, 0, sizeof keys);
    SetKeyboardState(keys);
}

TEST_F(ModelViewerTest, TheDistanceSwingsBetweenItsBoundsAndStopsWhileReleased) {
    viewer->Command("on");
    viewer->Command("m 1");
    viewer->Command("ad 20 80 10");
    EXPECT_EQ(viewer->Distance(), 20.0f);
    float lowest = 1000, highest = -1000;
    for (int frame = 0; frame < 300; ++frame) {
        viewer->Update(0.1f);
        lowest = std::min(lowest, viewer->Distance());
        highest = std::max(highest, viewer->Distance());
    }
    EXPECT_NEAR(lowest, 19.0f, 1.01f);
    EXPECT_NEAR(highest, 81.0f, 1.01f);
    viewer->Command("release");
    const float held = viewer->Distance();
    viewer->Command("d 40");
    viewer->Update(0.1f);
    EXPECT_EQ(viewer->Distance(), 40.0f) << "settings change, the model stays";
    EXPECT_NE(held, -1.0f);
    viewer->Command("ap 90");
    viewer->Command("release");
    viewer->Update(1.0f);
    EXPECT_NEAR(viewer->Pitch(), 1.5707964f, 1e-5);
}

}  // namespace

namespace {

constexpr float kRad = 0.017453293f;

// Gear legs swing from 0.25 to 0.99 and vanish below 0.011; the doors are
// open from 0.25 on.
TEST(PartAngles, TheGearSwingsBetweenItsThresholds) {
    struct Case {
        float g;
        bool enabled;
        float leg, door;  // degrees, limits 0 and 90
    } cases[] = {
        {0.0f, false, 0, 0},      {0.0109f, false, 0, 0},   {0.011f, true, 0, 0.1f * 90 / 24},
        {0.25f, true, 0, 90},     {0.62f, true, 45, 90},    {0.99f, true, 90, 90},
        {1.0f, true, 90, 90},
    };
    for (const Case& c : cases) {
        bool leg = false, door = false;
        EXPECT_NEAR(VexRenderer::GearLegAngle(c.g, 0, 90, &leg), c.leg * kRad, 1e-4f) << c.g;
        EXPECT_NEAR(VexRenderer::GearDoorAngle(c.g, 0, 90, &door), c.door * kRad, 1e-4f) << c.g;
        EXPECT_EQ(leg, c.enabled) << c.g;
        EXPECT_EQ(door, c.enabled) << c.g;
    }
}

// Toggling the hook again within 2.5 s restarts it over the full range
// from the other end, not from where it was.
TEST(PartAngles, TheHookRestartsFromTheOtherEnd) {
    VexRenderer::Hook hook;
    EXPECT_FLOAT_EQ(hook.Step(false, 0.0f, 0, 70), 70);  // settled up
    EXPECT_FLOAT_EQ(hook.Step(true, 10.0f, 0, 70), 70);  // lowering starts at the top
    EXPECT_FLOAT_EQ(hook.Step(true, 11.0f, 0, 70), 70 - 70 * 0.4f);
    EXPECT_FLOAT_EQ(hook.Step(false, 11.5f, 0, 70), 0) << "raised again: from the bottom";
    EXPECT_FLOAT_EQ(hook.Step(false, 12.5f, 0, 70), 28);
    EXPECT_FLOAT_EQ(hook.Step(false, 14.0f, 0, 70), 70) << "2.5 s on: the end";
    EXPECT_EQ(hook.settled, 1);
    EXPECT_FLOAT_EQ(hook.Step(false, 20.0f, 0, 70), 70);
}

// Propeller angles stay whole degrees below 360 past a day of flight,
// where 30000 t no longer fits in 32 bits.
TEST(PartAngles, PropellersTurnInSixtyFourBits) {
    EXPECT_EQ(PropRenderer::SpinDegrees(0.0, 30000.0), 0);
    EXPECT_EQ(PropRenderer::SpinDegrees(0.001, 30000.0), 30);
    EXPECT_EQ(PropRenderer::SpinDegrees(1.0, 12.0), 12);
    const double day = 86400.25;  // 30000 t = 2,592,007,500
    EXPECT_EQ(PropRenderer::SpinDegrees(day, 30000.0), int(2592007500LL % 360));
    EXPECT_EQ(PropRenderer::SpinDegrees(day, 3000.0), int(259200750LL % 360));
    GameClock::SetGameTime(1000);
    PropRenderer prop(nullptr);
    EXPECT_NEAR(prop.AngleOf(3, 80, 1.0, 5000), 12 * kRad, 1e-5f) << "the wings wait 5 s";
    EXPECT_NEAR(prop.AngleOf(3, 80, 1.0, 6001), 80 * kRad, 1e-5f);
    EXPECT_EQ(prop.AngleOf(7, 80, 1.0, 6001), 0.0f);
}

// Names in the table take its code, others keep their first byte; the
// prepared axis is the unit pivot-to-point direction in (x, z, y).
TEST(PartAngles, PreparingATableCodesNamesAndAxes) {
    // Part tables live in the low arena, as loaded models do.
    auto* block = static_cast<uint8_t*>(platform::LowAllocZeroed(3 * sizeof(ModelPart) + 48));
    ASSERT_NE(block, nullptr);
    auto* parts = reinterpret_cast<ModelPart*>(block);
    auto names = reinterpret_cast<char(*)[16]>(block + 3 * sizeof(ModelPart));
    const char* given[3] = {"TailHook", "Zebra", "FrtGear"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(names[i], given[i]);
        parts[i].name.set(names[i]);
    }
    parts[0].kind = 1;
    const float a[3] = {1, 2, 3}, b[3] = {1, 2, 7};
    std::copy(a, a + 3, parts[0].pointA);
    std::copy(b, b + 3, parts[0].pointB);
    parts[1].kind = 0;
    const float b1[3] = {4, 5, 6};
    std::copy(b1, b1 + 3, parts[1].pointB);
    parts[2].kind = 255;
    int32_t count = 3;
    int n = 0;
    const PartCode* table = VexRenderer::Names(&n);
    EXPECT_EQ(n, 22);
    HierarchicalRenderer::PrepareTable(parts, &count, table, n);
    EXPECT_EQ(count, -3);
    EXPECT_EQ(uint8_t(names[0][0]), 21);
    EXPECT_EQ(names[1][0], 'Z');
    EXPECT_EQ(names[2][0], 'F') << "an inactive part stays as it was";
    EXPECT_FLOAT_EQ(parts[0].pointB[0], 0);
    EXPECT_FLOAT_EQ(parts[0].pointB[1], 1);
    EXPECT_FLOAT_EQ(parts[0].pointB[2], 0);
    EXPECT_FLOAT_EQ(parts[0].pointA[1], 3);
    EXPECT_FLOAT_EQ(parts[1].pointB[1], 6);
    EXPECT_FLOAT_EQ(parts[1].pointB[2], 5);
    HierarchicalRenderer::PrepareTable(parts, &count, table, n);
    EXPECT_EQ(count, -3) << "prepared once";

    // A quarter turn about that axis keeps the pivot and moves the rest.
    Matrix44 m;
    const float none[3] = {0, 0, 0};
    HierarchicalRenderer::PartMatrix(parts[0], 90 * kRad, true, none, &m);
    auto apply = [&](const float p[3], int j) { return p[0] * m(0, j) + p[1] * m(1, j) + p[2] * m(2, j) + m(3, j); };
    const float pivot[3] = {parts[0].pointA[0], parts[0].pointA[1], parts[0].pointA[2]};
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(apply(pivot, j), pivot[j], 1e-5f);
    const float away[3] = {pivot[0] + 1, pivot[1], pivot[2]};
    EXPECT_NEAR(apply(away, 1), pivot[1], 1e-5f) << "on the axis' plane";
    EXPECT_NEAR(std::fabs(apply(away, 2) - pivot[2]), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m(3, 3), 1.0f);
    HierarchicalRenderer::PartMatrix(parts[0], 0, false, none, &m);
    EXPECT_FLOAT_EQ(m(3, 3), 0.0f) << "hidden";
    platform::LowFree(block);
}

}  // namespace
