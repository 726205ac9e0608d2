// Kept frames of the planning map: the map with every kind of marker at
// zooms 1 and 3, and the waypoint panel with the formation dialog open.
#include "tests/screens/page14/fixture.h"

namespace {

using planningtest::Point;

// Each function number becomes the high half of a type byte, so it has to stay below 16 to survive
// the cast. A list such as {1, 4} adds two entries to one site, which makes it SAM and radar at
// once.
UISurfaceThreatDetails* Threat(const char* name, int x, int y, std::initializer_list<int> functions, int sub = 1) {
    auto* t = new UISurfaceThreatDetails(name, x, y);
    for (int f : functions) t->AddTypeInfo(0, WOFlags::FromBytes(0, uint8_t(f << 4), WOFlags::kGroundForce, uint8_t(sub)));
    t->SetRanges(18000, 4000, 30000);
    return t;
}

class PlanningFrames : public PlanningMapTest {
protected:
    void SetUp() override {
        PlanningMapTest::SetUp();
        auto* planning = UIMissionPlanningData::Instance();
        // Side 1 (the enemy, red) east of the coast, side 2 (blue) at sea.
        planning->AddSurfaceThreat(Threat("SA-6 battery", 90000, 50000, {1}), 1);
        planning->AddSurfaceThreat(Threat("SA-2 site", 105000, 80000, {1, 4}), 1);
        planning->AddSurfaceThreat(Threat("ZSU group", 80000, 70000, {2}), 1);
        // Shares function 1 with the SA-6 battery; only the sub value 2 sets the column apart.
        planning->AddSurfaceThreat(Threat("Tank column", 95000, 95000, {1}, 2), 1);
        planning->AddSurfaceThreat(Threat("Destroyer", 30000, 60000, {4}), 2);
        planning->AddEWR(120000, 30000, 60000, 1);
        planning->AddCAP(100000, 110000, 25000, 1);
        planning->AddAWACS(20000, 100000, 40000, 2);
        planning->AddObjective("Bridge", 110000, 60000, 1);
        planning->AddAirfield("Kunsan", 125000, 100000, 1);
        planning->AddAirfield("Carrier", 25000, 40000, 2);
        // The x swings between 70000 and 72000, so the line shows bends instead of one straight
        // run.
        for (int i = 0; i < 6; ++i) planning->AddFEBAPoint(70000 + 2000 * (i % 2), 10000 + 20000 * i, 1);
        UICampaignBriefingData::Instance()->AddHotNode(1, "Crossroads", 85000, 30000);
        Route({{25000, 40000, 0}, {50000, 45000, 1}, {75000, 55000, 2}, {105000, 62000, 3},
               {80000, 90000, 1}, {40000, 70000, 1}, {25000, 42000, 9}});
        UIBriefingData::Instance()->SetInteligenceReliability(80);
        UICommonData::Instance()->SetTargetName("Bridge");
        Settings().SetAltitude(10000);
    }
};

TEST_F(PlanningFrames, TheMapAtZoomsOneAndThree) {
    Open();
    ExpectKeptFrame("page14zoom1.bmp");
    // Centred on the SAM sites, two steps in.
    MouseAt(300 + 700 * 950 / 1400, 72 + 630 * 650 / 1260);
    // The pointer is at (775, 397), over map pixel (950, 650). The click zooms to 2 around that
    // point, and the button then goes to 3 around the same centre.
    Notify(page14::kIdMap);
    Notify(page14::kIdZoomIn);
    ASSERT_EQ(Settings().MapZoom(), 3);
    ExpectKeptFrame("page14zoom3.bmp");
}

TEST_F(PlanningFrames, TheWaypointPanelWithTheFormationDialogOpen) {
    Open();
    // Waypoint 0 has type 0, a start, whose edit buttons are greyed, so the dialog needs the next
    // one selected.
    Notify(page14::kIdNext);
    // The script has to be queued first: the Notify that opens the dialog comes back only once the
    // dialog closes, and the queued Escape is what closes it.
    ASSERT_TRUE(platform::input::ParseScript("ui wait 100\nui frame page14dialog.bmp\nui key 0x1B\n"));
    Notify(page14::kIdEditFormation);
    ExpectKeptFile("page14dialog.bmp", dir_.file("page14dialog.bmp"));
    EXPECT_EQ(planningtest::Campaign::Get().Count("modify"), 0);  // Escape cancels
}

}  // namespace
