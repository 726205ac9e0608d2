/*
 * Tests of RadioComposer, which turns a message id into a written line and the sound fragments
 * that speak it. Compose takes one of the id's phrases and fills its macros with numbers, some of
 * them read from the links, such as bearing and distance to the home runway. The fixture supplies
 * a flight of one and, through HomeAt, a runway point. Where an id has several wordings the draw
 * is random, so a test accepts either one or counts many draws.
 */
#include "world/radiocmp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/sensor.h"
#include "tests/world/radiotest.h"

namespace {

constexpr int kVectorHome = 24735;  // bearing and distance to the home runway
constexpr int kPicture = 24734;      // fixed numbers
constexpr int kBogeyDope = 24615;

class RadioComposerTest : public radiotest::Fixture {
protected:
    // The base comes first because it prepares the resources and the links the composer is built
    // on.
    void SetUp() override {
        radiotest::Fixture::SetUp();
        MakeFlight(1);
        composer_ = std::make_unique<RadioComposer>(links);
    }
    void TearDown() override {
        // Released before the base shuts the resource system down; as a plain member it would live
        // on until after TearDown.
        composer_.reset();
        radiotest::Fixture::TearDown();
    }
    struct Composed {
        std::string text;
        std::vector<int> fragments;
    };
    // The composer changes text in place, so a text passed in shows in the result whether it was
    // touched.
    Composed Compose(int id, std::string text = "") {
        int fragments[RadioComposer::kMaxSequence];
        int count = -1;
        composer_->Compose(id, text, fragments, count);
        return {text, std::vector<int>(fragments, fragments + count)};
    }
    std::vector<std::string> Words(const std::vector<int>& fragments) const {
        std::vector<std::string> words;
        for (int f : fragments) words.push_back(composer_->FragmentText(f));
        return words;
    }
    // The home runway's initial point seen from the player at a bearing
    // (degrees) and distance (units).
    void HomeAt(double degrees, double units) {
        const double a = degrees * M_PI / 180.0;
        // Bearings run clockwise from the y axis, hence sine for x and cosine for y: 5.5 degrees
        // and 51000 units give about (4888, 50765).
        tower_.initial = worldtest::At(int32_t(units * std::sin(a)), int32_t(units * std::cos(a)), 500);
        M(0).Position() = worldtest::At(0, 0, 3000);
        links.home = &tower_;
    }

    // A member rather than a local because links.home keeps pointing at it through TearDown.
    radiotest::Tower tower_;
    std::unique_ptr<RadioComposer> composer_;
};

TEST_F(RadioComposerTest, WordingsAreDrawnAboutEquallyOften) {
    int counts[2] = {};
    for (int i = 0; i < 10000; ++i) {
        const int phrase = composer_->PhraseOf(24603);
        ASSERT_TRUE(phrase == 14 || phrase == 15) << phrase;
        ++counts[phrase - 14];
    }
    // With 10000 even draws the standard deviation is 50, so 300 leaves six of them and a chance
    // failure is very unlikely. The other count is the remainder and needs no check.
    EXPECT_NEAR(counts[0], 5000, 300);
}

TEST_F(RadioComposerTest, MessageIdsMapOntoTheirPhrases) {
    const struct {
        int id;
        int phrase;
    } cases[] = {{24811, 217}, {24745, 151}, {24612, 32}, {24602, 70}, {24816, 126}, {24823, 129},
                 {24733, 133}, {24741, 140}, {3, 5},      {24726, 74}};
    for (const auto& c : cases) EXPECT_EQ(composer_->PhraseOf(c.id), c.phrase) << c.id;
    // Some of these lie between valid ids, so a plain range check would not be enough.
    for (int id : {6, 24600, 24625, 24703, 24824, -1}) {
        EXPECT_EQ(composer_->PhraseOf(id), -1) << id;
        EXPECT_FALSE(RadioComposer::Knows(id)) << id;
    }
}

TEST_F(RadioComposerTest, EveryPhraseOfAMessageHasFragmentsWithTexts) {
    for (int phrase = 0; phrase < RadioComposer::kPhrases; ++phrase) {
        for (int f : composer_->Phrase(phrase))
            if (f < RadioComposer::kFirstMacro) EXPECT_STRNE(composer_->FragmentText(f), "") << phrase << " " << f;
    }
    for (int id : {0, 4, 24595, 24620, 24708, 24739, 24800}) EXPECT_FALSE(Compose(id).fragments.empty()) << id;
}

TEST_F(RadioComposerTest, ABearingOfFiveDegreesIsSpokenDigitByDigit) {
    HomeAt(5.5, 51000.0);
    const Composed c = Compose(kVectorHome);
    // One fragment of wording, three bearing digits, one fragment of wording, three distance
    // digits. Both numbers are cut, not rounded: 5.5 gives 005 and 27.5 gives 027.
    ASSERT_EQ(c.fragments.size(), 8u);
    const std::vector<std::string> words = Words(c.fragments);
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.begin() + 4),
              (std::vector<std::string>{"zero", "zero", "five"}));
    // 51000 units are 27.5 nautical miles.
    EXPECT_EQ(std::vector<std::string>(words.begin() + 5, words.end()),
              (std::vector<std::string>{"zero", "two", "seven"}));
    EXPECT_NE(c.text.find("005 range 027"), std::string::npos) << c.text;
}

TEST_F(RadioComposerTest, ANumberOfFourDigitsIsWrittenButNotSpoken) {
    HomeAt(90.0, 2000000.0);  // 1080 nautical miles
    const Composed c = Compose(kVectorHome);
    EXPECT_NE(c.text.find("090 range 1080"), std::string::npos) << c.text;
    // The eight fragments of the three-digit case less the three distance digits; the bearing is
    // still spoken.
    EXPECT_EQ(c.fragments.size(), 5u);
}

TEST_F(RadioComposerTest, WithoutAHomeControlTheNumbersAreLeftOut) {
    const Composed c = Compose(kVectorHome);
    // Only the two fragments of wording remain, without the six digits.
    EXPECT_EQ(c.fragments.size(), 2u);
    EXPECT_EQ(c.text.find_first_of("0123456789"), std::string::npos) << c.text;
}

TEST_F(RadioComposerTest, FixedNumbersFillThePicture) {
    const Composed c = Compose(kPicture);
    const bool first = c.text == "Picture, bandits bearing 042 range 012 miles, angels 4";
    const bool second = c.text == "Bogeys bearing 042 range 056 miles, angels 4, heading for you.";
    EXPECT_TRUE(first || second) << c.text;
    // Bearing and range are padded to three digits, angels is not. The second wording goes on
    // after the angels, so it has one fragment more and does not end in "four".
    EXPECT_EQ(c.fragments.size(), first ? 10u : 11u);
    EXPECT_EQ(Words(c.fragments).back(), first ? "four" : composer_->FragmentText(19144));
}

TEST_F(RadioComposerTest, AnUnknownMessageLeavesTheTextAlone) {
    const Composed c = Compose(24950, "before");
    EXPECT_TRUE(c.fragments.empty());
    EXPECT_EQ(c.text, "before");
}

// Decides which flights the sensors see: the given ones, all certain.
class SeenFlights : public SensorModel {
public:
    int DetectGroup(const Sensor&, WOGroup*) override { return Sensor::kCertain; }
    void AirborneFlightsInRange(const Sensor&, int32_t range, BlockList<WOGroup*>& out) override {
        ranges.push_back(range);
        for (WOGroup* g : flights) out.Append(g);
    }
    std::vector<WOGroup*> flights;
    std::vector<int32_t> ranges;
};

TEST_F(RadioComposerTest, BogeyDopeNeedsAnEnemyFlightInRange) {
    SeenFlights seen;
    SetSensorModel(&seen);
    // The player is on side 1, so only the flight of side 2 counts as a bogey. The friendly one is
    // listed first to show that it is passed over.
    worldtest::TestFlight friendly(WOGroup::kFlight, 1, 7), enemy(WOGroup::kFlight, 2, 8);
    seen.flights = {&friendly};
    EXPECT_TRUE(Compose(kBogeyDope).fragments.empty());
    EXPECT_FALSE(composer_->FindBogey());
    seen.flights = {&friendly, &enemy};
    EXPECT_FALSE(Compose(kBogeyDope).fragments.empty());
    EXPECT_EQ(composer_->LastBogey(), &enemy);
    ASSERT_FALSE(seen.ranges.empty());
    EXPECT_LE(seen.ranges.back(), RadioComposer::kBogeyRange);
    // The sensor model is global and seen is a local, so it is removed before the test returns.
    SetSensorModel(nullptr);
}

}  // namespace
