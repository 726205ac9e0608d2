// The traffic control and the landing signal officer speak through the
// radio director: their calls reach the sound renderer's voices.
#include <gtest/gtest.h>

#include <string>

#include "campaign/airbase.h"
#include "campaign/theatre.h"
#include "tests/control/realbase.h"
#include "tests/support/testsupport.h"
#include "tests/world/radiotest.h"
#include "world/atc.h"
#include "world/lso.h"
#include "world/radio.h"

namespace {

class TowerRadioTest : public radiotest::Fixture {
protected:
    void SetUp() override {
        radiotest::Fixture::SetUp();
        // The player's home is the carrier: the kind menu offers it, and its
        // voice opens then.
        MakeFlight(2, 0);
        links.home = &carrier;
        RadioDirector::BuildCallsigns();
        RadioDirector::Create();
        int n = 0;
        RadioDirector::PlayerFlightCallsigns(&n);
    }
    void TearDown() override {
        LSO::ResetCallState();
        radiotest::Fixture::TearDown();
    }
    MissionTheatre theatre;
    TheatreBaseCATC* base = realbase::AddField(theatre, 1, 1, 0, 0, 0, "Kestrel Field");
    TheatreBaseCATC* deck = realbase::AddDeck(theatre, 2, 1, 0, "Carrier");
    AirfieldATC atc{base};
    CarrierATC carrier{deck};
};

TEST_F(TowerRadioTest, TheLandingClearanceIsSpokenAndDelivered) {
    ASSERT_GE(RadioDirector::VoiceChannel(RadioDirector::kCarrierVoice), 0);
    ASSERT_TRUE(carrier.RequestParking(&M(1), ParkID::Null()));
    EXPECT_GT(Nodes(RadioDirector::kCarrierVoice), 0u);
    Advance(8000);
    ASSERT_EQ(M(1).Listener().calls.size(), 1u);
    EXPECT_EQ(M(1).Listener().calls[0].messageId, ATC::kLandingCall);
    // The player hears the call and reads its text.
    ASSERT_FALSE(M(0).Listener().texts.empty());
    EXPECT_EQ(M(0).Listener().texts[0].text, "Copy, you are cleared to land.");
}

// An airfield's tower speaks in a voice of its own, at once, even its
// landing clearance (a carrier's call too); the aircraft gets each call when
// its speech ends.
TEST_F(TowerRadioTest, AnAirfieldsTowerSpeaksInItsOwnVoice) {
    atc.CallAircraft(&M(1), ATC::kTaxiCall);
    atc.CallAircraft(&M(1), ATC::kTakeoffCall);
    atc.CallAircraft(&M(1), ATC::kLandingCall);
    EXPECT_EQ(Nodes(RadioDirector::kCarrierVoice), 0u);
    EXPECT_EQ(Nodes(RadioDirector::kTowerVoice), 9u);  // each: its start, its word, its end
    EXPECT_TRUE(M(1).Listener().calls.empty());
    Advance(20);
    ASSERT_FALSE(M(0).Listener().texts.empty());
    EXPECT_EQ(M(0).Listener().texts[0].text, "Taxi to the runway.");
    Advance(2000);
    ASSERT_EQ(M(1).Listener().calls.size(), 3u);
    EXPECT_EQ(M(1).Listener().calls[0].messageId, ATC::kTaxiCall);
    EXPECT_EQ(M(1).Listener().calls[1].messageId, ATC::kTakeoffCall);
    EXPECT_EQ(M(1).Listener().calls[2].messageId, ATC::kLandingCall);
    EXPECT_EQ(M(0).Listener().texts.back().text, "Copy, you are cleared to land.");
}

TEST_F(TowerRadioTest, TheOfficerSpeaksOnItsOwnVoice) {
    LSO::CallTheBall();
    EXPECT_GT(Nodes(RadioDirector::kOfficerVoice), 0u);
}

}  // namespace
