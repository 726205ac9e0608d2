// The cockpit's voice warnings, the radio texts and calls that reach the
// player, and the mission's status.
#include <cmath>
#include <string>

#include "control/playerctl.h"
#include "control/playerseam.h"
#include "platform/random.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/lso.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/weapon.h"

namespace {

// Indexed by the warning numbers check() is given, so the order must follow theirs.
constexpr int kWarningIds[PlayerControl::kWarnings] = {24822, 24821, 24817, 24818, 24819,
                                                       24814, 24812, 24816, 24813};
constexpr int kVoiceChannel = -4;
constexpr int kWarningGap = 3000;   // ms between any two warnings
constexpr int kWarningHold = 6000;  // ms before the same warning again
constexpr int kFireHold = 6300;
constexpr int32_t kSlowLowHeight = 419948;  // 500 x 3.28084 x 256
constexpr int32_t kLowHeight = 25600;       // 100 m
constexpr int kMissileWarning = 24823;

// Sender texts of radio texts without a callsign, by channel.
constexpr int kSenderTower = 24578, kSenderFrequency = 24579, kSenderSide = 24580, kSenderOther = 24648;
constexpr int kRadioTextSound = 244;
// Radio calls.
constexpr int kCallTargetReport = 24599, kTextTargetReported = 24600;
constexpr int kCallInbound = 24597, kCallCommencing = 24598;
constexpr int kDatalinkOn = 24613, kDatalinkOff = 24614, kDatalinkLost = 24739;
constexpr int kSecondRadioOn = 24617, kSecondRadioOff = 24618;
constexpr int kFirstLandingReply = 24728;
constexpr int kTextMissionComplete = 24649;
// The player's own calls and their plain replies.
constexpr std::pair<int, int> kReplies[] = {{24596, 24735}, {24613, 24736}, {24614, 24737}, {24615, 24734},
                                            {24616, 24740}, {24617, 24743}, {24618, 24744}, {24619, 24741},
                                            {24620, 24742}};

}  // namespace

// Seconds to impact, or 0 for none. Height is in 1/256 m and speed in ft/s: 100 m is 25600 raw,
// and at -100 ft/s (30.48 m/s) that gives 839, or about 3.28 s.
float PlayerControl::TimeToGround(Fint heightAboveGround, float verticalSpeed) {
    // Level or climbing flight never reaches the ground.
    const double metresPerSecond = double(verticalSpeed) * 0.3048;
    // Written as a negated test so that a speed that is not a number also gives 0.
    if (!(metresPerSecond < 0.0)) return 0.0f;
    const double raw = -double(heightAboveGround.Raw()) / metresPerSecond;
    // A descent too slow for the result to fit 32 bits counts as none, which also keeps the cast
    // below from overflowing.
    if (!(raw < 2147483647.0)) return 0.0f;
    return static_cast<float>(static_cast<int32_t>(raw)) / 256.0f;
}

void PlayerControl::VoiceWarnings(int now) {
    WarningInputs in;
    in.heightAboveGround = heightAboveGround_;
    // Without a flight model the speeds keep the defaults of WarningInputs.
    if (model_) {
        in.verticalSpeed = model_->VerticalSpeed();
        in.knots = model_->SpeedKnots();
    }
    in.lsoEngaged = LSO::Engaged();
    in.engineFire[0] = switches_[kLeftEngineFire];
    in.engineFire[1] = switches_[kRightEngineFire];
    in.fuel = fuel_;
    in.bingo = bingoFuel_;
    in.onDeck = onDeck_;
    in.gearDown = input_.GearDown();
    VoiceWarnings(now, in);
}

// The order of the checks is the priority: a warning given sets warningClock_ 3000 ms ahead, so
// each later check in the same call is turned away.
void PlayerControl::VoiceWarnings(int now, const WarningInputs& in) {
    bool given = false;
    // Gives warning w when its condition holds; a cleared reset condition
    // lets it come twice more.
    auto check = [&](int w, bool condition, bool reset) {
        given = false;
        if (reset) warningCounts_[w] = 0;
        // A warning comes at most twice until its reset condition holds. Given at 10000, it blocks
        // all others through 13000 and itself through 16000, or 16300 for kWarnFire1.
        if (!condition || warningCounts_[w] >= 2 || now <= warningClock_ || now <= warningHold_[w]) return;
        playerseam::Player().Say(kVoiceChannel, owner_, kWarningIds[w]);
        warningClock_ = now + kWarningGap;
        warningHold_[w] = now + (w == kWarnFire1 ? kFireHold : kWarningHold);
        ++warningCounts_[w];
        given = true;
    };
    const float t = TimeToGround(in.heightAboveGround, in.verticalSpeed);
    // t is 0 when no impact is coming, so the lower bound is needed.
    const bool nearGround = t > 0.0f && t < 3.0f;
    check(kWarnGround, nearGround, !nearGround);
    // The speed is turned into feet per minute: -26 ft/s is -1560 and counts as sinking.
    const bool sinking = !nearGround && in.lsoEngaged && in.verticalSpeed * 60.0f < -1500.0f;
    check(kWarnSink, sinking, !sinking);
    check(kWarnFire1, in.engineFire[0], !in.engineFire[0]);
    check(kWarnFire2, in.engineFire[1], !in.engineFire[1]);
    // Passing false for reset means the count is not cleared here, so the two chances are not
    // renewed when the fuel goes up.
    check(kWarnFuelLow, in.fuel < 1500, false);
    // Saved now because the next check clears given first.
    const bool fuelLowGiven = given;
    check(kWarnBingo, in.fuel <= in.bingo && !fuelLowGiven, false);
    const bool flying = !in.onDeck && !in.gearDown;
    // Only speed resets this one; lowering the gear silences it without clearing its count.
    check(kWarnSlow, in.knots < 130.0f && flying, in.knots >= 130.0f);
    const bool slowLow = in.knots < 150.0f && in.heightAboveGround.Raw() < kSlowLowHeight;
    check(kWarnSlowLow, slowLow && flying, !slowLow);
    // The mask drops the fraction, so whole metres are compared: 99.9 m counts as 99.
    const bool low = (in.heightAboveGround.Raw() & ~0xFF) < kLowHeight;
    check(kWarnLow, low && flying, !low);
}

// Shares warningClock_ with VoiceWarnings, so either can hold the other back, but has no limit on
// how often it comes. One aimed missile is enough.
void PlayerControl::MissileWarning(int now) {
    if (!g_ObjectManager || !owner_ || now <= warningClock_ || now <= warningHold_[kWarnMissile]) return;
    const DeletionView& weapons = g_ObjectManager->Missiles();
    for (int i = 0; i < weapons.Count(); ++i) {
        const auto* weapon = dynamic_cast<const Weapon*>(weapons.At(i));
        if (!weapon || weapon->Target() != owner_) continue;
        playerseam::Player().Say(kVoiceChannel, owner_, kMissileWarning);
        warningClock_ = now + kWarningGap;
        warningHold_[kWarnMissile] = now + kWarningHold;
        return;
    }
}

// A text on a channel that matches none of the cases below is dropped.
void PlayerControl::ReceiveRadioText(WorldObject* speaker, const char* text, float channel) {
    if (!text) return;
    playerseam::Services& services = playerseam::Player();
    const char* callsign = speaker ? RadioDirector::CallsignOf(speaker) : nullptr;
    auto show = [&](int senderText) {
        // The speaker's callsign is the sender if there is one; a missing or empty callsign falls
        // back to the channel's sender text.
        const std::string sender = callsign && *callsign ? std::string(callsign) : services.Text(senderText);
        services.ChatMessage(sender.c_str(), text);
    };
    if (channel == -1.0f || channel == -3.0f) {
        show(kSenderTower);
    } else if (channel == -5.0f) {
        show(kSenderOther);
    } else if (channel == -2.0f) {
        // With both a speaker and an owner known, texts of another side are not shown.
        if (!speaker || !owner_ || speaker->Side() == owner_->Side()) show(kSenderSide);
    } else if (channel == com1Frequency_) {
        show(kSenderFrequency);
        if (playerseam::CockpitView()) services.PlaySound(kRadioTextSound);
    }
}

void PlayerControl::ReceiveRadioCall(WorldObject* speaker, int messageId, float channel) {
    playerseam::Services& services = playerseam::Player();
    Flight* flight = PlayerFlight();
    switch (messageId) {
        case kCallTargetReport: {
            WorldObject* target = currentTarget_.Get();
            WOGroup* group = target && flight ? services.FindGroup(flight->TargetId()) : nullptr;
            // The report counts only if the current target belongs to the flight's mission group.
            // CheckMissionStatus later reads the mark set here for mission 15.
            if (group && target->Group() == group) {
                services.ChatText(services.Text(kSenderTower).c_str(), kTextTargetReported, -1);
                services.SetBattleGroupReported(flight->TargetId(), owner_ ? owner_->Side() : 0);
            }
            break;
        }
        // These switches follow the call whoever speaks, since the speaker is tested only
        // afterwards.
        case kDatalinkOn: switches_[kDatalinkPicture] = true; break;
        case kDatalinkOff: case kDatalinkLost: switches_[kDatalinkPicture] = false; break;
        case kSecondRadioOn: switches_[kSecondRadio] = true; break;
        case kSecondRadioOff: switches_[kSecondRadio] = false; break;
        default: break;
    }
    // Only the player's own calls are answered here.
    if (!owner_ || speaker != owner_) return;
    if (messageId == kCallInbound || messageId == kCallCommencing) {
        // A landing slot at home, and the officer watches the approach.
        auto* air = dynamic_cast<AirObject*>(owner_);
        if (ATC* home = flight ? flight->HomeATC() : nullptr; home && air) home->RequestParking(owner_, air->Park());
        LSO::Engage();
        int reply;
        if (messageId == kCallInbound) {
            // Remainders 0 to 2 give 24728 to 24730. The choice is remembered so that a later
            // commencing call gets its matching reply.
            reply = kFirstLandingReply + static_cast<int>((platform::Random() & 0xFFFF) % 3);
            lastVoiceVariant_ = reply;
        } else {
            // A remembered 24729 leads to 24732 and 24730 to 24733; anything else leads to 24731.
            reply = lastVoiceVariant_ == kFirstLandingReply + 1   ? 24732
                    : lastVoiceVariant_ == kFirstLandingReply + 2 ? 24733
                                                                  : 24731;
        }
        services.SayTo(channel, owner_, reply);
        return;
    }
    for (auto [call, reply] : kReplies)
        if (call == messageId) services.SayTo(channel, owner_, reply);
}

void PlayerControl::CheckMissionStatus() {
    if (!missionMessages_ || missionStatus_ != 0) return;
    Flight* flight = PlayerFlight();
    if (!flight || flight->TargetId() == WOID()) return;
    WOGroup* group = playerseam::Player().FindGroup(flight->TargetId());
    const int mission = flight->Mission();
    // A group that cannot be found is not taken as destroyed; only one that is found with no
    // members left is.
    if (!group || mission <= 0) return;
    const bool destroyed = mission < 7 && group->Count() == 0;
    const bool reported =
        mission == 15 && playerseam::Player().IsBattleGroupReported(flight->TargetId(), owner_ ? owner_->Side() : 0);
    if (!destroyed && !reported) return;
    // Leaving 0 makes later calls return at the first test, so the message is not repeated.
    missionStatus_ = 1;
    playerseam::Player().ChatText("", kTextMissionComplete, -1);
}
