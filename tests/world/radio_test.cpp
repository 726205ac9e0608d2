/*
 * Tests of the director's static interface: when a radio call is spoken, who receives it, what the
 * player reads and what the call menus offer. A test builds a flight, makes calls and advances the
 * manual clock; the Ear controllers then show what was delivered, links.sent what went to the
 * network, and Nodes what a voice has queued. A call that can be spoken is delivered when its
 * speech ends, one that cannot inside Say itself. The director is global state: the flight and its
 * callsigns are made before Create, and the fixture's TearDown destroys it.
 */
#include "world/radio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/radiotest.h"
#include "world/radiocmp.h"

namespace {

using radiotest::Ear;
using radiotest::Member;

constexpr int kSplash = 24707;    // a wingman's call to his lead
constexpr int kRejoin = 24611;    // the lead's call to his wingmen
constexpr int kPullUp = 24822;    // a cockpit warning
constexpr int kUnknown = 24950;   // no phrase

class RadioDirectorTest : public radiotest::Fixture {
protected:
    // A flight of four led by the player; the director made and the kind
    // menu asked for, which opens the wingmen's voices.
    void StartFlight(int count = 4) {
        // The order matters: MakeFlight sets links.player and the flight the callsigns are built
        // from, and the menu request comes last because without a director it returns null and
        // opens nothing.
        MakeFlight(count);
        RadioDirector::BuildCallsigns();
        RadioDirector::Create();
        int n = 0;
        RadioDirector::PlayerFlightCallsigns(&n);
    }
    Ear& Lead() { return M(0).Listener(); }
};

// 225.0 is the Com 1 frequency the links report, so the player hears the call and it queues in the
// speaker's voice. The text appears when the speech starts, the call reaches the controller when
// it ends; right after Say both lists are still empty.
TEST_F(RadioDirectorTest, AComOneCallIsSpokenAfterItsDelayAndDeliveredWhenTheSpeechEnds) {
    StartFlight();
    // With this voice closed the call would be delivered at once and there would be no delay to
    // measure.
    ASSERT_GE(RadioDirector::VoiceChannel(RadioDirector::kWingman2), 0);
    const uint32_t sent = GameClock::RealNow();
    RadioDirector::Say(225.0f, &M(1), &M(0), kSplash);
    EXPECT_TRUE(Lead().calls.empty());
    EXPECT_TRUE(Lead().texts.empty());
    EXPECT_GT(Nodes(RadioDirector::kWingman2), 0u);
    // Read before the second Say, which moves SpeechEnd on to the end of the later speech.
    const uint32_t end = RadioDirector::SpeechEnd();
    // A second call behind the first one: it waits for the first speech.
    RadioDirector::Say(225.0f, &M(2), &M(0), kSplash);
    const uint32_t secondEnd = RadioDirector::SpeechEnd();
    // Covers two delays of up to 1.5 s and both speeches. Advance moves in 10 ms steps, so
    // recorded times can trail the planned ones by a frame, which the tolerances below allow for.
    Advance(8000);

    ASSERT_EQ(Lead().texts.size(), 2u);
    ASSERT_EQ(Lead().calls.size(), 2u);
    const uint32_t spoken = Lead().texts[0].time;
    EXPECT_GE(spoken - sent, 500u);
    EXPECT_LE(spoken - sent, 1510u);  // one 10 ms frame late at most
    EXPECT_TRUE(Lead().texts[0].text == "Splash one." || Lead().texts[0].text == "Splash one bandit.")
        << Lead().texts[0].text;
    EXPECT_EQ(Lead().texts[0].speaker, &M(1));
    EXPECT_EQ(Lead().calls[0].messageId, kSplash);
    EXPECT_EQ(Lead().calls[0].speaker, &M(1));
    EXPECT_GT(Lead().calls[0].time, spoken);  // only when the speech ends
    EXPECT_NEAR(double(Lead().calls[0].time), double(end), 20.0);
    // The second speech starts 0.5-1.5 s after the first one ended.
    EXPECT_GE(Lead().texts[1].time, Lead().calls[0].time + 500);
    // The longest delay of 1500 ms plus two frames of 10 ms, one for the end of the first speech
    // and one for the start of the second.
    EXPECT_LE(Lead().texts[1].time, end + 1520);
    EXPECT_NEAR(double(Lead().calls[1].time), double(secondEnd), 20.0);
    EXPECT_EQ(Lead().calls[1].speaker, &M(2));
}

TEST_F(RadioDirectorTest, ComTwoIsNeverSpokenAndDeliveredAtOnce) {
    StartFlight();
    // The wingman's voice is open, yet Com 2 bypasses it, so the calls arrive without any Advance.
    // One call goes to the player and one comes from him.
    RadioDirector::Say(RadioDirector::kCom2, &M(1), &M(0), kSplash);
    RadioDirector::Say(RadioDirector::kCom2, &M(0), &M(1), kRejoin);
    EXPECT_EQ(Nodes(RadioDirector::kWingman2), 0u);
    EXPECT_EQ(Nodes(RadioDirector::kOwnVoice), 0u);
    ASSERT_EQ(Lead().calls.size(), 1u);
    EXPECT_EQ(Lead().calls[0].messageId, kSplash);
    EXPECT_EQ(Lead().calls[0].channel, RadioDirector::kCom2);
    ASSERT_EQ(M(1).Listener().calls.size(), 1u);
    EXPECT_EQ(M(1).Listener().calls[0].messageId, kRejoin);
    // The player still reads his wingman's call.
    ASSERT_EQ(Lead().texts.size(), 1u);
    EXPECT_EQ(Lead().texts[0].speaker, &M(1));
}

TEST_F(RadioDirectorTest, AnotherFrequencyIsNotHeardButStillDelivered) {
    StartFlight();
    // The links report Com 1 as 225.0, so 251.0 is not heard; no voice queues the call and the
    // receiver has it without any Advance.
    RadioDirector::Say(251.0f, &M(1), &M(2), kSplash);
    EXPECT_EQ(Nodes(RadioDirector::kWingman2), 0u);
    ASSERT_EQ(M(2).Listener().calls.size(), 1u);
    EXPECT_TRUE(Lead().texts.empty());  // neither heard nor meant for him
}

TEST_F(RadioDirectorTest, ThePlayerReadsEveryCallHeHearsWhoeverReceivesIt) {
    StartFlight();
    RadioDirector::Say(225.0f, &M(1), &M(2), kSplash);
    Advance(5000);
    ASSERT_EQ(Lead().texts.size(), 1u);
    EXPECT_TRUE(Lead().calls.empty());
    ASSERT_EQ(M(2).Listener().calls.size(), 1u);
    ASSERT_EQ(M(2).Listener().texts.size(), 1u);
    // The message has more than one wording; both listeners must read the one drawn for this call.
    EXPECT_EQ(M(2).Listener().texts[0].text, Lead().texts[0].text);
}

TEST_F(RadioDirectorTest, CockpitCallsStayOnThisMachine) {
    StartFlight();
    RadioDirector::Say(RadioDirector::kCockpit, &M(0), &M(0), kPullUp);
    EXPECT_GT(Nodes(RadioDirector::kOwnVoice), 0u);  // spoken, without delay
    // A cockpit call leaves nothing in links.sent, while the guard call below is sent once for
    // each of its receivers.
    EXPECT_TRUE(links.sent.empty());
    WorldObject* both[] = {&M(1), &M(2)};
    RadioDirector::Send(RadioDirector::kGuard, &M(0), both, kRejoin, 2);
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[0].receiver, &M(1));
    EXPECT_EQ(links.sent[1].receiver, &M(2));
    EXPECT_EQ(links.sent[1].messageId, kRejoin);
    EXPECT_EQ(links.sent[1].channel, -1);
    // Lets the warning's speech end, which delivers it. The player's own rejoin call adds neither
    // a call nor a text for him.
    Advance(3000);
    ASSERT_EQ(Lead().calls.size(), 1u);
    EXPECT_EQ(Lead().calls[0].messageId, kPullUp);
    ASSERT_EQ(Lead().texts.size(), 1u);
    EXPECT_EQ(Lead().texts[0].text, "Pull up, pull up.");
}

TEST_F(RadioDirectorTest, ASpokenCallKeepsTenReceivers) {
    StartFlight();
    std::vector<std::unique_ptr<Member>> crowd;
    std::vector<WorldObject*> receivers;
    for (int i = 0; i < 12; ++i) {
        // Group numbers 10 to 21 give each receiver an id of its own, and links.objects lets
        // FindObject resolve it.
        crowd.push_back(std::make_unique<Member>(1, 10 + i, 0));
        links.objects.push_back(crowd.back().get());
        receivers.push_back(crowd.back().get());
    }
    // The limit holds for the queued call: receivers 0 to 9 get it, 10 and 11 do not. The network
    // sends are not limited, hence 12 entries in links.sent.
    RadioDirector::Send(RadioDirector::kGuard, &M(1), receivers.data(), kSplash, 12);
    EXPECT_TRUE(log.Has("WARNING: radio message 24707 to 12 receivers"));
    Advance(5000);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(crowd[i]->Listener().calls.size(), i < 10 ? 1u : 0u) << i;
    EXPECT_EQ(links.sent.size(), 12u);
    // links.objects holds plain pointers and outlives the crowd, so it is cut back to the four
    // flight members before the crowd is destroyed.
    links.objects.resize(4);
}

TEST_F(RadioDirectorTest, AMessageWithoutAPhraseGoesOutUnspokenWithOneWarning) {
    StartFlight();
    // Two equal calls show that the warning comes once for the id, while delivery happens each
    // time and at once.
    RadioDirector::Say(225.0f, &M(1), &M(0), kUnknown);
    RadioDirector::Say(225.0f, &M(1), &M(0), kUnknown);
    EXPECT_EQ(Nodes(RadioDirector::kWingman2), 0u);
    EXPECT_EQ(Lead().calls.size(), 2u);
    EXPECT_EQ(log.With("WARNING: radio message 24950").size(), 1u);
}

TEST_F(RadioDirectorTest, StoppedSpeechStillDeliversWhatWasQueued) {
    StartFlight();
    RadioDirector::Say(225.0f, &M(1), &M(0), kSplash);
    // Closes the voices and hands over the queued call on the spot; the clock has not moved since
    // Say.
    RadioDirector::StopSpeech();
    EXPECT_EQ(RadioDirector::VoiceChannel(RadioDirector::kWingman2), -1);
    ASSERT_EQ(Lead().calls.size(), 1u);
    // Closed voices speak no more: the next call goes out at once.
    RadioDirector::Say(225.0f, &M(1), &M(0), kSplash);
    EXPECT_EQ(Lead().calls.size(), 2u);
}

TEST_F(RadioDirectorTest, NothingIsSpokenOutsideTheRunningSimulation) {
    StartFlight();
    // The voices were opened before this, so it is the running flag that keeps the guard call from
    // being queued.
    links.running = false;
    RadioDirector::Say(RadioDirector::kGuard, &M(1), &M(0), kSplash);
    EXPECT_EQ(Nodes(RadioDirector::kWingman2), 0u);
    EXPECT_EQ(Lead().calls.size(), 1u);
}

TEST_F(RadioDirectorTest, TheEndOfTheFlightDropsQueuedSpeech) {
    StartFlight();
    RadioDirector::Say(225.0f, &M(1), &M(0), kSplash);
    // Unlike StopSpeech, Destroy discards the queued call. TearDown calls it again, so it must
    // accept that no director exists.
    RadioDirector::Destroy();
    EXPECT_FALSE(RadioDirector::Exists());
    Advance(3000);
    EXPECT_TRUE(Lead().calls.empty());
    EXPECT_TRUE(Lead().texts.empty());
}

TEST_F(RadioDirectorTest, VoicesFollowTheCallsThePlayerCanMake) {
    // StartFlight is not used because its menu request would already open the wingman's voice, and
    // the state before that request is checked here too.
    MakeFlight(2);
    RadioDirector::BuildCallsigns();
    RadioDirector::Create();
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kOwnVoice), 0);
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kEarlyWarningVoice), 0);
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kTowerVoice), 0);
    EXPECT_EQ(RadioDirector::VoiceChannel(RadioDirector::kWingman2), -1);
    int n = 0;
    // Asking for the menu also opens voices: item 1 is available and kWingman2 opens, items 2 and
    // 6 are not and their voices stay closed.
    RadioMenuItem* kinds = RadioDirector::PlayerFlightCallsigns(&n);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(kinds[0].available, 1);
    EXPECT_EQ(kinds[1].available, 1);
    EXPECT_EQ(kinds[2].available, 0);
    EXPECT_EQ(kinds[6].available, 0);
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kWingman2), 0);
    EXPECT_EQ(RadioDirector::VoiceChannel(RadioDirector::kWingman3), -1);
    EXPECT_EQ(RadioDirector::VoiceChannel(RadioDirector::kCarrierVoice), -1);
    radiotest::Tower carrier;
    carrier.carrier = true;
    links.home = &carrier;
    // Availability is worked out at each request, so the carrier shows up only when the menu is
    // asked for again.
    kinds = RadioDirector::PlayerFlightCallsigns(&n);
    EXPECT_EQ(kinds[6].available, 1);
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kCarrierVoice), 0);
    RadioDirector::Interrupt(0);
    RadioDirector::Interrupt(3);
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kOfficerVoice), 0);
    EXPECT_GE(RadioDirector::VoiceChannel(RadioDirector::kInterruptionVoice), 0);
    RadioDirector::CloseInterruptions();
    EXPECT_EQ(RadioDirector::VoiceChannel(RadioDirector::kOfficerVoice), -1);
    // carrier is a local the links point at: the director goes first, then links.home is cleared
    // before the tower is destroyed.
    RadioDirector::Destroy();
    links.home = nullptr;
}

// The data set's voices: whichever speaks a phrase has a sound for each of
// its fragments and for every digit.
TEST_F(RadioDirectorTest, EveryVoiceHasEveryFragment) {
    // No director is needed; the composer supplies the phrases and the renderer loads each voice
    // list directly.
    RadioComposer composer(links);
    for (int list : RadioDirector::kVoiceLists) {
        const int channel = sound_->OpenChannel();
        ASSERT_GE(channel, 0);
        ASSERT_TRUE(sound_->LoadSoundList(channel, list, true)) << list;
        std::vector<int> fragments;
        for (int phrase = 0; phrase < RadioComposer::kPhrases; ++phrase)
            for (int f : composer.Phrase(phrase))
                if (f < RadioComposer::kFirstMacro) fragments.push_back(f);
        // Phrases mark the place of a number with a macro, which the loop above skips, so the ten
        // digits are added by hand.
        for (int digit = 0; digit < 10; ++digit) fragments.push_back(RadioComposer::kFirstDigit + digit);
        for (int f : fragments) {
            SoundLookup found{};
            EXPECT_TRUE(sound_->Lookup(channel, f, &found)) << "list " << list << " fragment " << f;
        }
        sound_->CloseChannel(channel);
    }
}

TEST_F(RadioDirectorTest, TheKindMenuNamesTheWingmenByCallsign) {
    StartFlight(3);
    int n = 0;
    RadioMenuItem* kinds = RadioDirector::PlayerFlightCallsigns(&n);
    ASSERT_EQ(n, 7);
    EXPECT_STREQ(kinds[0].text, "FLIGHT");
    EXPECT_STREQ(kinds[1].text, "VIPER 2");
    EXPECT_STREQ(kinds[2].text, "VIPER 3");
    // Members 0 to 2 exist, so the third wingman's item stays in the list of seven but is
    // unavailable.
    EXPECT_EQ(kinds[3].available, 0);
    EXPECT_EQ(kinds[0].id, 24582);
    // Index 2 gives the single member M(2); index 0 gives all the wingmen, without the player.
    WorldObject** receivers = RadioDirector::RecipientByIndex(2, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(receivers[0], &M(2));
    receivers = RadioDirector::RecipientByIndex(0, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(receivers[0], &M(1));
    EXPECT_EQ(receivers[1], &M(2));
    // A wingman speaks in his own voice, the player's calls to him in none.
    EXPECT_EQ(RadioDirector::ChannelFor(&M(2), kSplash), RadioDirector::kWingman3);
    EXPECT_EQ(RadioDirector::ChannelFor(&M(0), kRejoin), -1);
    EXPECT_EQ(RadioDirector::ChannelFor(&M(0), kPullUp), RadioDirector::kOwnVoice);
    // With no speaker the message id alone chooses the voice.
    EXPECT_EQ(RadioDirector::ChannelFor(nullptr, 24728), RadioDirector::kCarrierVoice);
    EXPECT_EQ(RadioDirector::ChannelFor(nullptr, 24760), RadioDirector::kOfficerVoice);
    EXPECT_EQ(RadioDirector::ChannelFor(nullptr, 24805), -1);
}

TEST_F(RadioDirectorTest, AFlightOfOneOffersNoFlightCalls) {
    StartFlight(1);
    int n = 0;
    RadioMenuItem* kinds = RadioDirector::PlayerFlightCallsigns(&n);
    ASSERT_EQ(n, 7);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kinds[i].available, 0) << i;
    // The two indexes fail differently: the whole flight gives a count of 0, an absent wingman a
    // count of 1 with a null entry.
    RadioDirector::RecipientByIndex(0, &n);
    EXPECT_EQ(n, 0);
    // A wingman that is not there is a null receiver: nobody gets the call.
    WorldObject** nobody = RadioDirector::RecipientByIndex(1, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(nobody[0], nullptr);
    RadioDirector::Send(225.0f, &M(0), nobody, kRejoin, n);
    EXPECT_TRUE(links.sent.empty());
}

TEST_F(RadioDirectorTest, MessageMenusFollowThePlayersState) {
    StartFlight(2);
    int n = 0;
    RadioMenuItem* items = RadioDirector::RecipientsByType(1, &n);
    ASSERT_EQ(n, 10);
    EXPECT_EQ(items[1].available, 0);  // no target to attack
    EXPECT_EQ(items[8].available, 1);
    // The menu reads the target from the player's controller, and any object will do. It must be
    // requested again to show the change.
    Lead().target = &M(1);
    items = RadioDirector::RecipientsByType(1, &n);
    EXPECT_EQ(items[1].available, 1);
    EXPECT_STREQ(items[8].text, "REJOIN ON ME.");
    Lead().target = nullptr;

    radiotest::Tower tower;
    // 30000 units lie within the limits of the first two items and beyond the 9260 of the third.
    tower.position = worldtest::At(0, 30000);
    links.home = &tower;
    items = RadioDirector::RecipientsByType(6, &n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(items[0].available, 1);  // within 92600
    EXPECT_EQ(items[1].available, 1);  // within 46300
    EXPECT_EQ(items[2].available, 0);  // beyond 9260
    links.airborne = false;
    items = RadioDirector::RecipientsByType(6, &n);
    EXPECT_EQ(items[0].available + items[1].available + items[2].available, 0);
    links.home = nullptr;
    // Type 7 has no menu: null comes back, and n, still 4 from the last call, is set to 0.
    EXPECT_EQ(RadioDirector::RecipientsByType(7, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(RadioDirectorTest, CallsignsNameThePlayersFlight) {
    // The player is member 1 here, not the lead. Both bear the plain callsign, while member 2 adds
    // its place counted from 1.
    MakeFlight(3, 1);
    RadioDirector::BuildCallsigns();
    EXPECT_STREQ(RadioDirector::CallsignOf(&M(0)), "VIPER");
    EXPECT_STREQ(RadioDirector::CallsignOf(&M(1)), "VIPER");
    EXPECT_STREQ(RadioDirector::CallsignOf(&M(2)), "VIPER 3");
    EXPECT_EQ(RadioDirector::CallsignOf(nullptr), nullptr);
}

TEST_F(RadioDirectorTest, ANetworkPlayersCallsignLosesItsLastStarOn) {
    MakeFlight(2);
    Member other(2, 5, 0, true);
    links.objects.push_back(&other);
    links.network = true;
    links.slots = {{&M(0), "maverick*7*b"}, {&other, "goose*x"}};
    RadioDirector::BuildCallsigns();
    // The last star and what follows it are cut: the first star of maverick*7*b stays, and goose*x
    // becomes GOOSE.
    EXPECT_STREQ(RadioDirector::CallsignOf(&M(0)), "MAVERICK*7");
    EXPECT_STREQ(RadioDirector::CallsignOf(&other), "GOOSE");
    EXPECT_STREQ(RadioDirector::CallsignOf(&M(1)), "MAVERICK*7*B 2");  // an AI member keeps the star
    RadioDirector::Create();
    int n = 0;
    RadioMenuItem* players = RadioDirector::DefaultRecipients(&n);
    ASSERT_EQ(n, 8);
    // The player himself is not listed, so of the two slots only the other one fills an item.
    EXPECT_STREQ(players[0].text, "GOOSE");
    EXPECT_EQ(players[0].available, 1);
    EXPECT_EQ(players[1].available, 0);
    EXPECT_EQ(players[7].id, 24594);
    WorldObject** receivers = RadioDirector::RecipientsByNumber(7, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(receivers[0], &other);
    // The director goes while other still exists, and its pointer leaves links.objects before the
    // local is destroyed.
    RadioDirector::Destroy();
    links.objects.pop_back();
}

TEST_F(RadioDirectorTest, TypedTextsAreUpperCaseAndCutForTheNetwork) {
    StartFlight(2);
    const std::string longText(200, 'a');
    WorldObject* wingman = &M(1);
    // The local receiver gets all 200 characters; only the copy for the network is cut.
    RadioDirector::SendText(RadioDirector::kAllPlayers, &M(0), &wingman, longText.c_str(), 1);
    ASSERT_EQ(M(1).Listener().texts.size(), 1u);
    EXPECT_EQ(M(1).Listener().texts[0].text, std::string(200, 'A'));
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(links.sent[0].text, std::string(RadioDirector::kTextMessageText - 1, 'A'));
    EXPECT_TRUE(Lead().texts.empty());  // his own line
    // A chat line from another player reaches the player too.
    RadioDirector::ReceiveText(RadioDirector::kAllPlayers, &M(1), &M(1), "HELLO");
    ASSERT_EQ(Lead().texts.size(), 1u);
    EXPECT_EQ(Lead().texts[0].text, "HELLO");
}

TEST_F(RadioDirectorTest, ThePlayerReadsTheCallsHeReceivesUnheard) {
    StartFlight(2);
    // 251.0 is not tuned in, so the text is shown because the player is the receiver, not because
    // he hears the call.
    RadioDirector::Receive(251.0f, &M(1), &M(0), kSplash);
    ASSERT_EQ(Lead().calls.size(), 1u);
    ASSERT_EQ(Lead().texts.size(), 1u);
    // rfind from position 0 tests for a prefix, which both wordings of the message share.
    EXPECT_EQ(Lead().texts[0].text.rfind("Splash one", 0), 0u);
    RadioDirector::Receive(251.0f, &M(1), &M(0), 24709);  // not one the player reads
    EXPECT_EQ(Lead().texts.size(), 1u);
    // The count is already 2 here, as 24709 was delivered without a text; a null receiver must add
    // nothing.
    RadioDirector::Receive(251.0f, &M(1), nullptr, kSplash);
    EXPECT_EQ(Lead().calls.size(), 2u);
}

TEST(RadioDirectorAlone, WithoutADirectorCallsGoOutUnspoken) {
    radiotest::Links links;
    RadioDirector::UseLinks(&links);
    Member lead(1, 3, 0, true), wingman(1, 3, 1);
    links.player = &lead;
    // Starts at 1 to show that the count is written even when no menu is returned.
    int n = 1;
    EXPECT_EQ(RadioDirector::PlayerFlightCallsigns(&n), nullptr);
    EXPECT_EQ(n, 0);
    RadioDirector::Say(225.0f, &wingman, &lead, kSplash);
    EXPECT_EQ(lead.Listener().calls.size(), 1u);
    EXPECT_EQ(links.sent.size(), 1u);
    // links is a local, so the director must let go of it before the test returns.
    RadioDirector::UseLinks(nullptr);
}

}  // namespace
