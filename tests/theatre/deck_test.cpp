// The campaign's theatre beside the test mission: the carrier airfields of
// cvfields.tag, the air bases a generated theatre makes over the airfields,
// and a mission carrier's deck answering its wires by that airfield's
// arresting gear.
#include <gtest/gtest.h>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "tests/shell/exptest.h"
#include "theatre/theatrmn.h"

namespace {

class CampaignDeckTest : public exptest::Fixture {
protected:
    void SetUp() override { SetUpWith(exptest::DataSet()); }
    const TheatreMan& Man() const { return *Campaign::Instance()->TheatreMan(); }
};

TEST_F(CampaignDeckTest, AGeneratedTheatreHasItsAirBasesOnce) {
    // cvfields.tag is read when the campaign is made: before any theatre.
    EXPECT_EQ(Man().CarrierAirfieldCount(), 2);
    for (int pass = 0; pass < 2; ++pass) {
        log.clear();
        Campaign::Instance()->GenerateTheatre();
        EXPECT_EQ(Man().AirfieldCount(), 6) << pass;
        EXPECT_EQ(Man().CarrierAirfieldCount(), 2) << pass;
        EXPECT_EQ(Man().AirBaseCount(), 6) << pass;
        EXPECT_EQ(Man().CATCCount(), 6) << pass;
        EXPECT_TRUE(Has("Theatre: 6 airfields, 2 carrier airfields, 6 air bases")) << pass;
        EXPECT_TRUE(Has("Theatre: air base 0 Kestrel Field: side ")) << pass;
    }
}

// The deck of data/theatre/theatre.txt's carriers: its landing runway runs
// 210 m from (-110, -4) to (100, 4), the flight deck 18 m up.
TEST_F(CampaignDeckTest, AMissionCarriersDeckGivesTheWireUnderTheHook) {
    ASSERT_NE(RunwayBase::CampaignDeck("Vanguard"), nullptr);
    EXPECT_EQ(RunwayBase::CampaignDeck("Nowhere"), nullptr);
    RunwayBase deck;
    deck.basing = CATC::kCarrier;
    deck.deckRunway = RunwayBase::CampaignDeck("Vanguard");
    RunwayBase plain;
    plain.basing = CATC::kCarrier;
    struct Case {
        float x, y;
        int wire, plainWire;
    };
    // Short of the first wire by more than half a wire's spacing: none yet.
    const Case cases[] = {{-90, 0, -1, 1}, {-80, 0, 1, 1}, {-58, 0, 2, 1}, {-48, 0, 3, 1}, {-38, 0, 4, 1},
                          {0, 0, 0, 1},    {200, 0, 0, 0}, {-58, 50, 0, 0}};
    const Mat3x3 level;
    for (const Case& c : cases) {
        const WOPosition at(Fint(c.x), Fint(c.y), Fint(-18.0f));
        EXPECT_EQ(deck.DeckQuery(at, level), c.wire) << c.x << " " << c.y;
        EXPECT_EQ(plain.DeckQuery(at, level), c.plainWire) << c.x << " " << c.y;
    }
    // A land base has no deck.
    RunwayBase field;
    EXPECT_FALSE(field.IsOverDeck(WOPosition()));
    EXPECT_EQ(field.DeckQuery(WOPosition(), level), 0);
}

}  // namespace
