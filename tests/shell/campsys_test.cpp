// The campaign exports: unit conversions, argument handling and the
// loadout mapping through the weapon list and the hardpoint slot table.
#include <gtest/gtest.h>

#include <array>

#include "campaign/campaign.h"
#include "outside/settings/settings.h"
#include "shell/campsys.h"
#include "shell/woflags.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tests/campaign/briefside.h"
#include "tests/shell/exptest.h"
#include "uidata/uidata.h"

namespace {

// The exports' value for an empty hardpoint as StoreType reports it. MountTables also fills the
// weapon list with it from entry 3 on.
constexpr uint16_t kNone = 0xFFFF;

// The raw fields are fixed point with 8 fraction bits, so 100 whole units are expected as 25600.
struct WaypointCase {
    int x, y, feet, knots;
    int32_t rawX, rawY, rawZ;
    int speed;
};

// Feet x 0.3048 x 256 rounded half away from zero; knots x 0.5144
// truncated; the top 8 bits of x and y do not survive.
TEST(CampaignExports, ConvertFeetKnotsAndWholeUnits) {
    // 1000 feet give 78028.8, rounded to 78029. 100 knots give 51.44 and -100 give -51, so speed
    // is cut toward zero, not down. 0x01000001 loses its top byte when shifted left by 8 and
    // leaves 256, while 0x00FFFFFF becomes 0xFFFFFF00, which reads as -256.
    const WaypointCase cases[] = {
        {100, -3, 1000, 100, 25600, -768, 78029, 51},
        {0, 0, -1000, 1, 0, 0, -78029, 0},
        {0x01000001, 5, 1, 500, 256, 1280, 78, 257},  // 0.3048 x 256 = 78.03
        {-1, 0x00FFFFFF, 0, -100, -256, -256, 0, -51},
    };
    for (const WaypointCase& c : cases) {
        const WOPosition p = UIWorldPosition(c.x, c.y, c.feet);
        EXPECT_EQ(p.x.Raw(), c.rawX) << c.x;
        EXPECT_EQ(p.y.Raw(), c.rawY) << c.y;
        EXPECT_EQ(p.z.Raw(), c.rawZ) << c.feet;
        EXPECT_EQ(UISpeed(c.knots), c.speed) << c.knots;
    }
}

class CampaignExportsTest : public exptest::Fixture {
protected:
    // camptabl.nob as the program has it: empty tables up to the slot table
    // (60007) and the weapon list (60021). slots < 0: no slot table;
    // weaponBytes < 0: no weapon list.
    void MountTables(int slots, int weaponBytes = 48, int claimedSlots = -1) {
        // A table's place in the archive decides its resource number: index 3 is read as 60007 and
        // index 10 as 60021. The NONE fillers below exist only to keep those places.
        nob::Archive tables(60000);
        while (tables.count() < 3) tables.Add(ResTypeCode("NONE"), nob::Blob());
        nob::Blob slotTable;
        if (slots >= 0) {
            slotTable.PutRef(8);
            // The header count can be made to disagree with the rows that follow, which is how a
            // test builds a malformed table.
            slotTable.Put(int32_t(claimedSlots >= 0 ? claimedSlots : slots));
            // Each row is three 32-bit numbers. Row i names i itself, so hardpoint i of the export
            // ends up in StoreType(i).
            for (int i = 0; i < slots; ++i) {
                slotTable.Put(int32_t(i));
                slotTable.Put(int32_t(0));
                slotTable.Put(int32_t(0));
            }
        }
        // A negative slots still adds this entry, with an empty blob, so the weapon list after it
        // keeps index 10.
        tables.Add(ResTypeCode("HSLT"), slotTable);
        while (tables.count() < 10) tables.Add(ResTypeCode("NONE"), nob::Blob());
        nob::Blob list;
        // A full list is 24 entries of 2 bytes, 48 in all. A weaponBytes of 20 stops after 10
        // entries, and -1 writes none.
        for (int i = 0; i < 24 && 2 * i < weaponBytes; ++i) list.Put(uint16_t(i < 3 ? 20 + i : kNone));
        if (weaponBytes >= 0) tables.Add(ResTypeCode("WLST"), list);
        // A failed ASSERT leaves only this helper; the calling test carries on with no tables
        // mounted.
        ASSERT_EQ(Mount(Write("camptabl.nob", tables)), RES_OK);
    }

    std::array<int, kUIHardpoints> weapons_{}, counts_{};
    // Fills both arrays with 77 first, a number no test here stores, so an element the export did
    // not write can be told from one it set to -1 or 0.
    void ReadLoadout(int aircraft) {
        weapons_.fill(77);
        counts_.fill(77);
        CampaignSystemLoadout(aircraft, weapons_.data(), counts_.data());
    }
};

// Weapons 0-2 are the store types 20-22; 30 is no weapon.
TEST_F(CampaignExportsTest, ALoadoutGoesThroughTheSlotTableAndComesBack) {
    // 13 slots are more than the 11 hardpoints the export carries, so the slot table is not the
    // limit here.
    MountTables(13);
    const std::array<int, kUIHardpoints> weapons = {2, -1, 0, 30, 1, 3, 0, 0, 1, 2, 0};
    const std::array<int, kUIHardpoints> counts = {1, 5, 2, 4, 1, 1, 1, 1, 1, 1, 6};
    CampaignSystemSetLoadout(4, weapons.data(), counts.data());
    // The hardpoint in the message counts from 0: weapon 30 stands at index 3 of the array.
    EXPECT_TRUE(Logged("WARNING: no weapon 30 in the weapon list: hardpoint 3 left empty"));

    const CustomLoadout* stored = Campaign::Instance()->PlayerBriefing()->Loadout(4);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->StoreType(0), 22);
    EXPECT_EQ(stored->StoreType(1), kNone);
    EXPECT_EQ(stored->StoreType(3), kNone);
    EXPECT_EQ(stored->StoreType(5), kNone);  // an empty entry of the list
    EXPECT_EQ(stored->StoreType(11), kNone);  // beyond the export's 11

    ReadLoadout(4);
    // Weapon 2 is stored as type 22 and comes back as 2. The hardpoints left empty come back as -1
    // with count 0, although counts 5, 4 and 1 were passed in for them.
    EXPECT_EQ(weapons_, (std::array<int, kUIHardpoints>{2, -1, 0, -1, 1, -1, 0, 0, 1, 2, 0}));
    EXPECT_EQ(counts_, (std::array<int, kUIHardpoints>{1, 0, 2, 0, 1, 0, 1, 1, 1, 1, 6}));
}

TEST_F(CampaignExportsTest, ALoadoutHasNoMoreHardpointsThanTheSlotTable) {
    MountTables(4);
    const std::array<int, kUIHardpoints> weapons = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};
    const std::array<int, kUIHardpoints> counts = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    CampaignSystemSetLoadout(0, weapons.data(), counts.data());
    ReadLoadout(0);
    // With four slots, hardpoints 4 to 10 are neither stored nor written back, so the caller's 77
    // stays in them.
    EXPECT_EQ(weapons_, (std::array<int, kUIHardpoints>{0, 1, 2, 0, 77, 77, 77, 77, 77, 77, 77}));
    ReadLoadout(1);  // an aircraft without stores
    EXPECT_EQ(weapons_[0], 77);
}

// A slot table that claims more slots than it holds, or a weapon list cut
// short, leaves the loadout alone.
TEST_F(CampaignExportsTest, BrokenTablesChangeNothing) {
    // The rounds are a table claiming 400 slots over 2 rows, a list of 10 entries instead of 24,
    // and no weapon list at all.
    for (auto [slots, bytes, claimed] : {std::tuple{2, 48, 400}, std::tuple{4, 20, -1}, std::tuple{4, -1, -1}}) {
        MountTables(slots, bytes, claimed);
        const std::array<int, kUIHardpoints> weapons = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1};
        // The weapons array doubles as the counts; the values do not matter because nothing may be
        // stored.
        CampaignSystemSetLoadout(0, weapons.data(), weapons.data());
        ReadLoadout(0);
        EXPECT_EQ(weapons_[0], 77) << slots << " " << bytes;
        EXPECT_EQ(CampaignSystemNumWeaponAvailable(0, 0), 0);
        // Undoes this round's mount, so that the next round reads its own slot table and weapon
        // list and not the ones left from this one.
        CustomLoadout::ReleaseSlotTable();
        ResRemove("camptabl.nob");
        mounted.clear();
    }
    EXPECT_TRUE(Logged("ERROR: the hardpoint slot table (resource 60007) is malformed"));
    EXPECT_TRUE(Logged("ERROR: the weapon list (resource 60021) is too short"));
}

TEST_F(CampaignExportsTest, WeaponsOutsideTheListAreNeverAvailable) {
    MountTables(4);
    // 24 is the first index past the list. 1 << 20 has 16 zero low bits, so an index cut to 16
    // bits would pass for weapon 0.
    for (int weapon : {-1, 24, 30, 1 << 20}) EXPECT_EQ(CampaignSystemNumWeaponAvailable(weapon, 0), 0) << weapon;
    EXPECT_TRUE(Logged("WARNING: no weapon 24 in the weapon list"));
    // Weapon 1 is in the list, so this zero comes from the stock and not from the range check.
    EXPECT_EQ(CampaignSystemNumWeaponAvailable(1, 0), 0);  // nothing in stock yet
}

TEST_F(CampaignExportsTest, NegativeMissionAndPlayerMeanTheCurrentOnes) {
    // Makes mission 4 and player 2 the current ones, which the -1 arguments below have to resolve
    // to.
    UICommonData::Instance()->SetPlayerMissionIndex(4);
    CampaignSystemSetPlayerNumber(2);
    const Briefing* briefing = Campaign::Instance()->PlayerBriefing();
    CampaignSystemSelectPlayerMission(-1, -1);
    EXPECT_EQ(briefing->MissionIndex(), 4);
    EXPECT_EQ(briefing->AircraftIndex(), 2);
    CampaignSystemSelectPlayerMission(3, 1);
    EXPECT_EQ(briefing->MissionIndex(), 3);
    EXPECT_EQ(briefing->AircraftIndex(), 1);
    // Puts the shared instance's mission index back to 0 for whatever runs next.
    UICommonData::Instance()->SetPlayerMissionIndex(0);
}

// No side or mission is set up in this test, so the 1 is just the return value and does not show
// that a waypoint changed.
TEST_F(CampaignExportsTest, WaypointEditsAnswerOne) {
    EXPECT_EQ(CampaignSystemModifyWaypoint(0, 0, 1, 300, 100, 100, 1000), 1);
    EXPECT_EQ(CampaignSystemInsertWaypoint(0, 0, 1, 300, 100, 100, 1000), 1);
    EXPECT_EQ(CampaignSystemDeleteWaypoint(0), 1);
}

// Without a theatre the map references write nothing.
TEST_F(CampaignExportsTest, WithoutATheatreNoMapReferenceIsWritten) {
    Campaign::Instance()->GenerateTheatre();
    EXPECT_TRUE(Has("ERROR: theatre file theatre/theatre.thr did not load; the theatre is empty"));
    // Starting values that a successful conversion would overwrite; finding them unchanged
    // afterwards shows that the outputs were left alone.
    float latitude = 7, longitude = 8;
    GetLatLongFromXY(128000, 128000, &latitude, &longitude);
    EXPECT_EQ(latitude, 7.0f);
    EXPECT_EQ(longitude, 8.0f);
    char column = 'a', row = 'b';
    int easting = 1, northing = 2;
    GetUTMFromXY(128000, 128000, &column, &row, &easting, &northing);
    EXPECT_EQ(column, 'a');
    EXPECT_EQ(northing, 2);
    EXPECT_EQ(Campaign::Instance()->GridRotation(), 0.0);
    // The answers without a theatre: side 4 for the ground, and a position counts as inside the
    // boundary.
    EXPECT_EQ(Campaign::Instance()->SideAt(WOPosition()), 4);
    EXPECT_TRUE(Campaign::Instance()->InsideCampaignBoundary(WOPosition()));
}

class TheatreExportsTest : public exptest::Fixture {
protected:
    void SetUp() override {
        SetUpWith(exptest::DataSet());
        // The type has to be selected before the theatre is generated, because generation picks
        // the overlay by it.
        Campaign::Instance()->SelectGenerationType(Campaign::kInstantAction);
        Campaign::Instance()->GenerateTheatre();
    }
    // Fetches the theatre on every call, so it follows a second GenerateTheatre. It does not check
    // for null.
    const TheatreMan& Man() const { return *Campaign::Instance()->TheatreMan(); }
};

TEST_F(TheatreExportsTest, TheCampaignHoldsTheGeneratedTheatre) {
    ASSERT_NE(Campaign::Instance()->TheatreMan(), nullptr);
    EXPECT_EQ(CampaignCache::Instance()->TheatreMan(), Campaign::Instance()->TheatreMan());
    // The cast to the base type makes both sides the same pointer type, including any offset of
    // the base within the object.
    EXPECT_EQ(CampaignCache::Instance()->Theatre(), static_cast<const ::Theatre*>(&Man()));
    // data/theatre/theatre.txt: 20 nodes, 2 of them forward-edge ends.
    EXPECT_EQ(Man().NodeCount(), 20);
    EXPECT_EQ(Man().ActiveNodes().Count(), 18);
    EXPECT_EQ(Man().SeaZoneCount(), 5);
    EXPECT_GT(Man().NumFebaLines(), 0);
    EXPECT_TRUE(Has("Theatre: 20 nodes, 18 active, 4 contested, 5 sea zones"));
    EXPECT_FALSE(Has("ERROR"));
}

// The game type's overlay adds to the theatre: type 2's adds a cluster.
TEST_F(TheatreExportsTest, GameTypeTwoLoadsItsOverlay) {
    // Taken as a number before the theatre is generated again, since the comparison needs the old
    // count.
    const int statics = Man().StaticGroupCount();
    Campaign::Instance()->SelectGenerationType(Campaign::kCampaign2);
    Campaign::Instance()->GenerateTheatre();
    EXPECT_EQ(Man().StaticGroupCount(), statics + 1);
    EXPECT_EQ(Man().NodeCount(), 20);
}

// The theatre's landing goes to the debriefing once the program installs
// its recorders.
TEST_F(TheatreExportsTest, ATroopLandingReachesTheDebriefing) {
    UIDebriefingData* debriefing = UIDebriefingData::Instance();
    ASSERT_NE(debriefing, nullptr);
    debriefing->ResetMission();
    TheatreMan& man = *Campaign::Instance()->TheatreMan();
    Node* landing = nullptr;
    // The loop does not stop at a match, so the last named landing zone wins. It needs a name
    // because the debriefing is checked by name.
    for (Node* node : man.ActiveNodes())
        if (node->HasFlag(Node::kLandingZone) && node->HasName()) landing = node;
    ASSERT_NE(landing, nullptr);
    landing->SetChosenLandingZone(2, true);
    man.LandTroops(2);
    EXPECT_FALSE(debriefing->LandingOccured());  // nothing installed yet

    // The same landing is repeated, so the recorder is the only difference between the two checks.
    InstallTheatreRecorders();
    man.LandTroops(2);
    // InstallTheatreRecorders sets both the landing recorder and the campaign store. Both are
    // removed before the checks so they do not stay installed for later tests.
    TheatreMan::SetLandingRecorder(nullptr);
    SettingsSetCampaignStore(nullptr, nullptr);
    EXPECT_TRUE(debriefing->LandingOccured());
    EXPECT_STREQ(debriefing->NameOfLandingArea(), landing->Name());
    // Compares the two addresses, not the texts, which the line above found equal.
    EXPECT_NE(debriefing->NameOfLandingArea(), landing->Name());  // its own copy
    debriefing->ResetMission();
}

// A saved game's campaign file is the campaign's own tagged file once the
// program installs its store.
TEST_F(TheatreExportsTest, ASavedGamesCampaignIsWrittenAndReadThroughTheCampaign) {
    AirWingSettings* air = PlayerAirWingSettings();
    ASSERT_NE(air, nullptr);
    // Clears the store first, so the refused save does not depend on what ran earlier.
    SettingsSetCampaignStore(nullptr, nullptr);
    EXPECT_FALSE(air->SaveCampaign("TESSELSettings_0030.Tag", true));  // no store yet
    InstallTheatreRecorders();
    TheatreMan::SetLandingRecorder(nullptr);
    ASSERT_TRUE(air->SaveCampaign("TESSELSettings_0030.Tag", true));
    const std::string path = store.file("UserData/TESSELSettings_0030.Tag");
    Fieldbook file;
    file.SetFileName(path.c_str());
    EXPECT_TRUE(file.OpenForRead());
    file.Close();
    EXPECT_TRUE(air->LoadCampaign("TESSELSettings_0030.Tag"));
    SettingsSetCampaignStore(nullptr, nullptr);
}

struct Reference {
    int x, y;
    char column, row;
    int easting, northing;
    double latitude, longitude;
};

// The map frame: UTM zone 33 on WGS 84, x = E - 372000, y = N - 4854950.4.
TEST_F(TheatreExportsTest, MapReferencesComeFromTheTheatre) {
    // x = 128000 is E 500000, on the central meridian, which leaves easting 0 within its 100 km
    // square. y = 128000 is N 4982950.4, which leaves 82950 with the fraction dropped. In the last
    // row N is 5032950.4, hence 32950.
    const Reference cases[] = {
        {128000, 128000, 'W', 'K', 0, 82950, 45.0, 15.0},
        {28000, 28000, 'V', 'J', 0, 82950, 44.092906, 13.750767},
        {228000, 178000, 'X', 'L', 0, 32950, 45.442921, 16.278681},
    };
    for (const Reference& c : cases) {
        char column = 0, row = 0;
        int easting = -1, northing = -1;
        GetUTMFromXY(c.x, c.y, &column, &row, &easting, &northing);
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(row, c.row) << c.x;
        EXPECT_EQ(easting, c.easting) << c.x;
        EXPECT_EQ(northing, c.northing) << c.x;
        float latitude = 0, longitude = 0;
        GetLatLongFromXY(c.x, c.y, &latitude, &longitude);
        EXPECT_NEAR(latitude, c.latitude, 0.011) << c.x;
        EXPECT_NEAR(longitude, c.longitude, 0.011) << c.x;
        WOPosition back;
        // Starts from the table's angles and not from those just computed, so an error in one
        // direction cannot cancel one in the other. 0.011 degrees of latitude is about 1220 m,
        // close to the 1300 allowed here.
        Campaign::Instance()->ComputeWorldLocation(float(c.latitude), float(c.longitude), &back);
        EXPECT_NEAR(back.x.Double(), c.x, 1300) << c.x;
        EXPECT_NEAR(back.y.Double(), c.y, 1300) << c.x;
    }
    // The grid's north is the map's at the central meridian.
    EXPECT_NEAR(Campaign::Instance()->GridRotation(), 0.0, 1e-3);
}

// The side holding the ground and the boundary are the theatre's.
TEST_F(TheatreExportsTest, SidesAndBoundaryAreTheTheatres) {
    for (int i = 0; i < Man().NodeCount(); ++i) {
        const Node* node = Man().NodeAt(i);
        if (node->HasFlag(Node::kFebaEnd)) continue;
        EXPECT_EQ(Campaign::Instance()->SideAt(node->Position()), node->Side()) << i;
    }
    // Three points are the least that enclose an area, and the check also keeps the divisions
    // below from dividing by zero.
    ASSERT_GE(Man().BoundaryPointCount(), 3);
    int32_t sumX = 0, sumY = 0;
    for (int i = 0; i < Man().BoundaryPointCount(); ++i) {
        // Divides before adding, which keeps the sum small enough for 32 bits at the cost of less
        // than one unit a point.
        sumX += Man().BoundaryPoint(i).x.Units() / Man().BoundaryPointCount();
        sumY += Man().BoundaryPoint(i).y.Units() / Man().BoundaryPointCount();
    }
    // The mean of the corners is inside for a convex boundary. A strongly indented one in the data
    // set could put it outside and fail the check.
    const WOPosition middle{Fint(double(sumX)), Fint(double(sumY)), Fint()};
    EXPECT_TRUE(Campaign::Instance()->InsideCampaignBoundary(middle));
    EXPECT_FALSE(Campaign::Instance()->InsideCampaignBoundary(WOPosition(Fint(-5000.0), Fint(-5000.0), Fint())));
}

// The export keeps (index, formation, type, ...); the briefing takes the
// formation and the type where they belong.
TEST_F(CampaignExportsTest, AWaypointEditKeepsItsFormationAndType) {
    brieftest::Side side;
    side.AddMission({0, 2, 2, 3});
    Briefing* briefing = Campaign::Instance()->PlayerBriefing();
    briefing->SetSide(&side);
    briefing->SelectPlayerMission(0, 0);
    EXPECT_EQ(CampaignSystemModifyWaypoint(1, 3, 1, 300, 100, 100, 1000), 1);
    // This reference is used only before the insertion below, which may move the waypoints; after
    // it the list is read afresh.
    const Waypoint& w = briefing->SelectedMission()->Waypoints()[1];
    EXPECT_EQ(w.formation, 3);
    EXPECT_EQ(w.type, 1);
    EXPECT_EQ(w.speed, UISpeed(300));
    EXPECT_EQ(CampaignSystemInsertWaypoint(1, 3, 1, 300, 100, 100, 1000), 1);
    EXPECT_EQ(briefing->SelectedMission()->Waypoints()[1].formation, 3);
    EXPECT_EQ(briefing->SelectedMission()->Waypoints()[1].type, 1);
    // The side is a local of this test, so the briefing has to let go of it before the test
    // returns.
    briefing->CancelPlayerMission();
    briefing->SetSide(nullptr);
}

class PropertyExportsTest : public exptest::Fixture {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
};

// The data set's type 1 is an aircraft (category 1, subcategory 1,
// function 1) and 20 a weapon; 999 has no record.
TEST_F(PropertyExportsTest, IsAndObjectNameReadTheTypesRecord) {
    // The three words differ only in their second and third bytes. 7 << 4 sets three bits of which
    // 1 << 4 sets one, and a zero there matches nothing, even in the right category.
    const uint32_t aircraft = WOFlags::FromBytes(0, 1 << 4, WOFlags::kAircraft, 0xFF).Word();
    const uint32_t anything = WOFlags::FromBytes(0, 7 << 4, WOFlags::kAnyCategory, 0xFF).Word();
    const uint32_t noFunction = WOFlags::FromBytes(0, 0, WOFlags::kAircraft, 0xFF).Word();
    EXPECT_TRUE(Is(1, aircraft));
    EXPECT_TRUE(Is(1 + 0x10000, aircraft));  // the type is its low 16 bits
    EXPECT_TRUE(Is(20, anything));
    EXPECT_FALSE(Is(20, aircraft));
    EXPECT_FALSE(Is(1, noFunction));
    EXPECT_STREQ(CampaignSystemObjectName(1), PropertyManager::Instance()->Get(1)->displayName);
    // Rules out that the comparison above passed on two empty names.
    EXPECT_NE(CampaignSystemObjectName(1)[0], '\0');

    EXPECT_FALSE(Is(999, anything));
    // An unknown type gives an empty string and not a null pointer, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(CampaignSystemObjectName(999), "");
    EXPECT_TRUE(Logged("WARNING: object type 999 has no property record"));
}

}  // namespace
