// The key actions of the player's controller: flight controls and systems,
// autopilot modes, the radar settings, the cockpit's display pages and the
// debug keys.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cockpit/avionics.h"
#include "control/mfdaction.h"
#include "control/playerctl.h"
#include "control/playerseam.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "shell/gameclock.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/lso.h"
#include "world/objman.h"
#include "world/waypoint.h"
#include "world/woseam.h"

namespace {

constexpr int kAirBrakeItem = 7;
constexpr int kFlapItem = 6;
constexpr int kRadioCatapultRefused = 24727;
constexpr int kRadioCallTheBall = 24602;
constexpr int kSpinRecoveryPage = 12;
constexpr int kTacticalPage = 13;
constexpr int kPaddlePage = 14;
constexpr int kTrackPage = 6;
constexpr float kRadiansToDegrees = 57.29578f;

// Pages 1 and 5 to 8 share the single radarPageShown_ flag, so the page-changing methods let only
// one display take a page of this set. The cyclable subset, 5 to 7, is what NextRadarPage and
// PrevRadarPage turn through and what lastRadarPage_ remembers.
bool IsRadarPage(int page) { return page == 1 || (page >= 5 && page <= 8); }
bool IsCyclableRadarPage(int page) { return page >= 5 && page <= 7; }

// The angle runs from the x axis towards the y axis. atan2 gives -180 to 180, and the negative
// half is moved up by a full turn: x = 0, y = -1 gives -90 and so 270.
float Degrees360(float x, float y) {
    const float degrees = std::atan2(y, x) * kRadiansToDegrees;
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

// The mask keeps 15 bits and drops any sign, so the remainder lies between 0 and range - 1. The
// range must be above zero.
int Roll(int range) { return (platform::Random() & 0x7FFF) % range; }

}  // namespace

// ---- flight controls and systems

int PlayerControl::SetFlightStick(int direction) {
    // Each call moves one axis by a single keyboard step and stops at -1 or 1. In debug flying the
    // same key also changes a rate; for the stabilator that rate moves opposite to the input, for
    // the aileron it moves the same way.
    const float step = keyboardStep_;
    switch (direction) {
        case 1:
            input_.SetStab(std::min(input_.Stab() + step, 1.0f));
            if (g_DebugFlyMode) debugRates_[1] = std::clamp(debugRates_[1] - step, -1.0f, 1.0f);
            break;
        case 3:
            input_.SetStab(std::max(input_.Stab() - step, -1.0f));
            if (g_DebugFlyMode) debugRates_[1] = std::clamp(debugRates_[1] + step, -1.0f, 1.0f);
            break;
        case 2:
            input_.SetAil(std::min(input_.Ail() + step, 1.0f));
            if (g_DebugFlyMode) debugRates_[0] = std::clamp(debugRates_[0] + step, -1.0f, 1.0f);
            break;
        case 4:
            input_.SetAil(std::max(input_.Ail() - step, -1.0f));
            if (g_DebugFlyMode) debugRates_[0] = std::clamp(debugRates_[0] - step, -1.0f, 1.0f);
            break;
        default: break;
    }
    return 0;
}

int PlayerControl::SetRudder(int direction) {
    // Direction 1 is right and positive, 2 is left and negative; other values change nothing. The
    // matching pedal flag is set together with the value.
    if (direction == 1) {
        input_.SetRightRudder(true);
        input_.SetRudder(std::min(input_.Rudder() + keyboardStep_, 1.0f));
        if (g_DebugFlyMode) debugRates_[2] = std::clamp(debugRates_[2] + keyboardStep_, -1.0f, 1.0f);
    } else if (direction == 2) {
        input_.SetLeftRudder(true);
        input_.SetRudder(std::max(input_.Rudder() - keyboardStep_, -1.0f));
        if (g_DebugFlyMode) debugRates_[2] = std::clamp(debugRates_[2] - keyboardStep_, -1.0f, 1.0f);
    }
    return 0;
}

int PlayerControl::SetThrottle(int percent) {
    // With no engine on, the thrust is forced to zero whatever was asked. Otherwise 75 becomes
    // 0.75 and 150 is cut to 1.0, while the debug rate keeps the percent scale and may go
    // negative.
    input_.SetPercentThrust(AnyEngineOn() ? std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f) : 0.0f);
    if (g_DebugFlyMode) debugRates_[3] = static_cast<float>(std::clamp(percent, -100, 100));
    // The afterburner cannot outlast a throttle setting below 0.95; AfterburnerToggle uses the
    // same threshold to refuse lighting it.
    if (input_.PercentThrust() < 0.95f) input_.SetAfterburnerEngaged(false);
    return 0;
}

int PlayerControl::ThrottleInc(int percent) {
    input_.SetPercentThrust(std::clamp(input_.PercentThrust() + static_cast<float>(percent) / 100.0f, 0.0f, 1.0f));
    if (g_DebugFlyMode) debugRates_[3] = std::clamp(debugRates_[3] + static_cast<float>(percent), -100.0f, 100.0f);
    return 0;
}

int PlayerControl::AfterburnerToggle(int) {
    // Switching off always works. Lighting needs more than 0.95 thrust and no autopilot mode at
    // all in modes_; with a mode set the key does nothing.
    if (input_.AfterburnerEngaged() || input_.PercentThrust() <= 0.95f)
        input_.SetAfterburnerEngaged(false);
    else if (modes_ == 0)
        input_.SetAfterburnerEngaged(true);
    return 0;
}

int PlayerControl::SetFlapsPos(int direction) {
    const float flap = input_.Flap();
    if (direction == -1) {
        // Flaps move in half steps, 1.0 to 0.5 to 0. The config item goes only when they are fully
        // up, so at 0.5 the group still carries it.
        if (flap > 0.0f) {
            input_.SetFlap(std::max(flap - 0.5f, 0.0f));
            FlapSound();
            if (input_.Flap() <= 0.0f) woseam::RemoveConfigItem(OwnerGroup(), kFlapItem, true);
        }
    } else if (direction == 1 && (!model_ || model_->FlapCommandValid())) {
        // The item is added on leaving zero, judged by the position before the move. The step from
        // 0.5 to 1.0 therefore does not add it a second time. Only extending asks the model for
        // permission, and without a model it is allowed.
        if (flap <= 0.0f) woseam::AddConfigItem(OwnerGroup(), kFlapItem, true);
        if (flap < 1.0f) {
            input_.SetFlap(std::min(flap + 0.5f, 1.0f));
            FlapSound();
        }
    }
    return 0;
}

int PlayerControl::SetAirBrake(int) {
    // The switch flips first, and the config item then follows its new state.
    input_.SetAirBrakeEngaged(!input_.AirBrakeEngaged());
    if (input_.AirBrakeEngaged())
        woseam::AddConfigItem(OwnerGroup(), kAirBrakeItem, true);
    else
        woseam::RemoveConfigItem(OwnerGroup(), kAirBrakeItem, true);
    return 0;
}

// The switch alone moves the gear: the model runs it through its travel
// time both ways, so neither direction snaps the model's gear position.
int PlayerControl::ToggleLandingGear(int) {
    if (!model_ || !model_->Airborne()) return 0;
    // The damage of the three gear parts is added up and rolled against 0 to 299. A sum of 60
    // makes the command fail on rolls 0 to 60, 61 chances in 300, and a sum of 299 or more fails
    // every time. Undamaged gear skips the roll.
    const int d = damage_.SystemPercent(PlayerDamage::kGearFirst) + damage_.SystemPercent(PlayerDamage::kGearFirst + 1) +
                  damage_.SystemPercent(PlayerDamage::kGearFirst + 2);
    if (d > 0 && Roll(300) <= d) return 0;
    // Raising needs no consent from the model, but lowering does.
    if (input_.GearDown())
        SetGear(false, false);
    else if (model_->GearCommandValid())
        SetGear(true, false);
    return 0;
}

int PlayerControl::TailHookToggle(int) {
    const int h = damage_.SystemPercent(PlayerDamage::kHook);
    // Above 50 percent damage the hook is stuck where it is. Below that the key fails with twice
    // the damage as its chance: 20 percent fails on rolls 0 to 39, and at exactly 50 every roll
    // fails.
    if (h > 50) return 0;
    if (h > 0 && Roll(100) < 2 * h) return 0;
    input_.SetTailHookDown(!input_.TailHookDown());
    return 0;
}

int PlayerControl::SetWheelBrake(int) {
    // The model's word on being airborne counts first, with OnGround as the fallback while there
    // is no model. The brake can be neither set nor released in the air or with the gear up.
    const bool airborne = model_ ? model_->Airborne() : !OnGround();
    if (input_.GearDown() && !airborne) input_.SetWheelBrakeEngaged(!input_.WheelBrakeEngaged());
    return 0;
}

int PlayerControl::EngineToggle(int which) {
    // Any value other than zero means the right engine.
    if (which)
        input_.SetRightEngineEngaged(!input_.RightEngineEngaged());
    else
        input_.SetLeftEngineEngaged(!input_.LeftEngineEngaged());
    debug("Player: %s engine %s\n", which ? "right" : "left",
          (which ? input_.RightEngineEngaged() : input_.LeftEngineEngaged()) ? "on" : "off");
    return 0;
}

int PlayerControl::SetDumpFuel(int) {
    switches_[kFuelDump] = !switches_[kFuelDump];
    return 0;
}

int PlayerControl::AOALimiterToggle(int) {
    if (model_) model_->AlphaLimiterToggle();
    return 0;
}

int PlayerControl::ECMToggle(int) {
    switches_[kJammer] = !switches_[kJammer];
    return 0;
}

int PlayerControl::SetAutoDispense(int) {
    switches_[kAutoDispense] = !switches_[kAutoDispense];
    return 0;
}

// By hand a decoy goes while the aircraft holds one and is in the air, and
// its sound plays in every view.
int PlayerControl::ChaffDispense(int) {
    if (chaffCount_ > 0 && !OnGround()) DispenseDecoy(true, true);
    return 0;
}

int PlayerControl::FlareDispense(int) {
    if (flareCount_ > 0 && !OnGround()) DispenseDecoy(false, true);
    return 0;
}

int PlayerControl::AltimeterToggle(int) {
    altimeterMode_ = altimeterMode_ ? 0 : 1;
    return 0;
}

int PlayerControl::SetRadarAltimeter(int) {
    // Unlike AltimeterToggle, which turns every nonzero mode into 0, this swaps 0 and 1 and leaves
    // other modes alone.
    if (altimeterMode_ == 0)
        altimeterMode_ = 1;
    else if (altimeterMode_ == 1)
        altimeterMode_ = 0;
    return 0;
}

int PlayerControl::HelmetHUDToggle(int) {
    switches_[kHelmetDisplay] = !switches_[kHelmetDisplay];
    return 0;
}

int PlayerControl::SetHUDDeclutter(int) {
    switches_[kHUDDeclutter] = !switches_[kHUDDeclutter];
    return 0;
}

int PlayerControl::SoundCut(int) {
    soundCut_ = !soundCut_;
    return 0;
}

int PlayerControl::Com1UHFToggle(int) {
    switches_[kCom1UHF] = !switches_[kCom1UHF];
    return 0;
}

int PlayerControl::Com1ChgChannel(int channel) {
    com1Frequency_ = static_cast<float>(channel);
    return 0;
}

int PlayerControl::UHFFreqAdjust(int step) {
    // The key's argument is an index, not an amount: 0 and 1 move the frequency a whole unit up or
    // down, 2 and 3 a tenth. Other indexes are ignored.
    static constexpr float kSteps[] = {1.0f, -1.0f, 0.1f, -0.1f};
    if (step >= 0 && step < 4) com1Frequency_ += kSteps[step];
    return 0;
}

int PlayerControl::SetHUDBrightness(int direction) {
    // The brightness wraps at both ends, so one step down from 0 lands on the highest step.
    // Directions other than -1 and 1 return before the pilot's settings are touched.
    if (direction == -1)
        hudBrightness_ = hudBrightness_ - 1 < 0 ? kHUDBrightnessSteps - 1 : hudBrightness_ - 1;
    else if (direction == 1)
        hudBrightness_ = (hudBrightness_ + 1) % kHUDBrightnessSteps;
    else
        return 0;
    if (PilotSettings* pilot = PlayerPilotSettings()) pilot->SetHUDBrightness(hudBrightness_);
    return 0;
}

int PlayerControl::SetHUDMode(int mode) {
    hudMode_ = mode;
    return 0;
}

int PlayerControl::HUDNextMode(int) {
    hudMode_ = (hudMode_ + 1) % 3;
    // Mode 2 is passed over while weaponMode_ is 0. Going forward from 1 then ends at 0, and
    // HUDPrevMode going back from 0 ends at 1.
    if (hudMode_ == 2 && weaponMode_ == 0) hudMode_ = 0;
    return 0;
}

int PlayerControl::HUDPrevMode(int) {
    // Adding 2 is a step back modulo 3 and keeps the remainder from going negative.
    hudMode_ = (hudMode_ + 2) % 3;
    if (hudMode_ == 2 && weaponMode_ == 0) hudMode_ = 1;
    return 0;
}

int PlayerControl::WaypointNext(int) {
    // While approach steering is on, the waypoint keys only move steeringChoice_ between 0 and 2,
    // stopping at the ends, and the flight's route stays as it is. SetAutopilot decides when this
    // applies.
    if (switches_[kApproachSteering]) {
        steeringChoice_ = std::min(steeringChoice_ + 1, 2);
        return 0;
    }
    if (Flight* flight = PlayerFlight()) flight->SkipToNextWaypoint();
    RouteChanged();
    hudMode_ = 0;
    return 0;
}

int PlayerControl::WaypointPrev(int) {
    if (switches_[kApproachSteering]) {
        steeringChoice_ = std::max(steeringChoice_ - 1, 0);
        return 0;
    }
    // The route notice and the return to HUD mode 0 happen even when the player has no flight.
    if (Flight* flight = PlayerFlight()) flight->BackToPreviousWaypoint();
    RouteChanged();
    hudMode_ = 0;
    return 0;
}

int PlayerControl::CatapultShot(int) {
    if (!owner_ || !OnGround()) return 0;
    float distance = 0.0f;
    // The side mask has one bit for each side, counted from one: side 1 gives 1, side 3 gives 4.
    // The side must therefore be at least 1 for the shift to be valid.
    ATC* atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
    if (!atc || !atc->IsCarrier()) return 0;
    // Both engines must run. If one is off, the hold stays and the player hears the refusal on the
    // tuned frequency; away from a carrier the key is silent.
    if (input_.LeftEngineEngaged() && input_.RightEngineEngaged()) {
        SetCatapultHold(false);
        debug("Player: catapult shot at %d ms\n", static_cast<int>(GameClock::GameTime()));
        catapultShot_ = true;
    } else {
        playerseam::Player().Radio(com1Frequency_, owner_, kRadioCatapultRefused);
    }
    return 0;
}

int PlayerControl::CallTheBall(int) {
    // The radio call and the LSO notice go out in every case. The parking request needs more: a
    // flight with a home ATC and an owner that really is an AirObject, for only that has a park to
    // pass on.
    playerseam::Player().Radio(com1Frequency_, owner_, kRadioCallTheBall);
    LSO::CallTheBall();
    Flight* flight = PlayerFlight();
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    if (ATC* home = flight ? flight->HomeATC() : nullptr; home && air) home->RequestParking(owner_, air->Park());
    return 0;
}

void PlayerControl::AdjustBingoFuel(bool up) {
    if (up) {
        // The limit is tested before the step of 100. The value therefore stays inside the bounds
        // only if it and both limits lie whole hundreds apart.
        if (bingoFuel_ < kMaximumBingo) bingoFuel_ += 100;
    } else if (bingoFuel_ > kMinimumBingo) {
        bingoFuel_ -= 100;
    }
}

// ---- the autopilot

bool PlayerControl::CanEngageACLS() const {
    // Engaging requires the gear down, the flaps at least partly out and an ATC found for the
    // flight at this position. With avionics present, deviations 9 and 10 must both be under 100
    // in size; 100 itself is refused.
    if (!input_.GearDown() || input_.Flap() == 0.0f || !owner_) return false;
    // Without the cockpit's avionics there are no deviations to be off by.
    if (g_Avionics && (std::fabs(g_Avionics->Deviation(9)) >= 100.0f || std::fabs(g_Avionics->Deviation(10)) >= 100.0f))
        return false;
    return playerseam::Player().FindATCFor(PlayerFlight(), owner_->Position()) != nullptr;
}

// Two records are kept side by side: the flags in autopilot_ that drive the model, and the bits in
// modes_ that the controller reads. Engaging a mode clears the conflicting ones from both. A
// change to one record has to be matched in the other.
int PlayerControl::SetAutopilot(int mode) {
    // Without fuel the cases leave the model's flags alone, yet the mode's bit in modes_ still
    // flips further down.
    const bool fuel = fuel_ > 0;
    // This is a snapshot from before the switch; the cases negate it to find the new state.
    const int engaged = autopilot_.AutoPilotEngaged();
    auto modelOff = [this](int bits) { autopilot_.SetFlag(bits, false); };
    bool toggleController = true;
    switch (mode) {
        case kHeadingHold:
        case kSteerToWaypoint:
            if (fuel) {
                // Heading hold and waypoint steering share one model flag, so the test is on the
                // mode's own bit. Pressing one while the other is active keeps the model holding
                // and only changes which mode is recorded.
                if (modes_ & mode)
                    autopilot_.SetFlag(AutoPilotInput::HeadingHold, false);
                else
                    autopilot_.SetHeadingHoldEngaged(true);
                if (autopilot_.HeadingHoldEngaged()) {
                    modelOff(AutoPilotInput::AttitudeHold | AutoPilotInput::VOR | AutoPilotInput::ACLS);
                    // The masks share 0x124. Beyond that 0x1a4 clears 0x80 and 0x125 clears 0x01,
                    // so each mode drops a bit that the other leaves.
                    modes_ &= ~(mode == kHeadingHold ? 0x1a4 : 0x125);
                }
            }
            break;
        case kAltitudeHold:
            if (fuel) {
                autopilot_.SetAltitudeHoldEngaged(!(engaged & AutoPilotInput::AltitudeHold));
                if (autopilot_.AltitudeHoldEngaged()) {
                    modelOff(AutoPilotInput::AttitudeHold | AutoPilotInput::ACLS);
                    modes_ &= ~(kAttitudeHold | kCarrierLanding);
                }
            }
            break;
        case kAttitudeHold:
            if (fuel) {
                autopilot_.SetAttitudeHoldEngaged(!(engaged & AutoPilotInput::AttitudeHold));
                if (autopilot_.AttitudeHoldEngaged()) {
                    modelOff(AutoPilotInput::HeadingHold | AutoPilotInput::AltitudeHold | AutoPilotInput::VOR |
                             AutoPilotInput::ACLS);
                    modes_ &= ~0x1a3;
                }
            }
            break;
        case kCruisePower:
            if (fuel) {
                autopilot_.SetAPCCruiseEngaged(!(engaged & AutoPilotInput::APCCruise));
                if (autopilot_.APCCruiseEngaged()) {
                    modelOff(AutoPilotInput::APCApproach | AutoPilotInput::ACLS);
                    modes_ &= ~(kApproachPower | kCarrierLanding | kMode64);
                }
            }
            break;
        case kApproachPower:
            if (fuel) {
                autopilot_.SetAPCApproachEngaged(!(engaged & AutoPilotInput::APCApproach));
                if (autopilot_.APCApproachEngaged()) {
                    // Approach power displaces only cruise power. Carrier landing likewise leaves
                    // approach power on, so the two can run together.
                    modelOff(AutoPilotInput::APCCruise);
                    modes_ &= ~kCruisePower;
                }
            }
            break;
        case kCarrierLanding:
            // Engaging needs the approach; switching off is always allowed.
            if (!(modes_ & kCarrierLanding) && !CanEngageACLS()) return 0;
            if (fuel) {
                autopilot_.SetACLSEngaged(!(engaged & AutoPilotInput::ACLS));
                if (autopilot_.ACLSEngaged()) {
                    modelOff(AutoPilotInput::HeadingHold | AutoPilotInput::AltitudeHold | AutoPilotInput::AttitudeHold |
                             AutoPilotInput::APCCruise);
                    modes_ &= ~0x3cf;
                }
            }
            break;
        case kMode64:
            // This mode has no model flag of its own. It flips its bit here, so the common flip
            // below must be skipped or it would undo the change; kMode512 works the same way.
            modes_ ^= kMode64;
            toggleController = false;
            if (modes_ & kMode64) {
                if (fuel) modelOff(AutoPilotInput::ACLS | AutoPilotInput::APCCruise);
                modes_ &= ~0x228;
            }
            break;
        case kVOR:
            if (fuel) {
                autopilot_.SetVOREngaged(!(engaged & AutoPilotInput::VOR));
                if (autopilot_.VOREngaged()) {
                    modelOff(AutoPilotInput::HeadingHold | AutoPilotInput::AttitudeHold | AutoPilotInput::ACLS);
                    // Bits above the low byte survive, and within it only those in 0x5a: 0x2ff
                    // becomes 0x25a, which drops 0xa5.
                    modes_ = (modes_ & ~0xff) | (modes_ & 0x5a);
                }
            }
            break;
        case kMode512:
            modes_ ^= kMode512;
            toggleController = false;
            if (modes_ & kMode512) modes_ &= ~(kCarrierLanding | kMode64);
            break;
        // An unknown mode leaves before the part below, so no held value is taken anew.
        default: return 0;
    }
    if (toggleController) modes_ ^= mode;

    // From here every engaged hold takes its target from the present moment, not just the one
    // switched. Changing cruise power while altitude hold is on therefore also resets the held
    // altitude to the current one.
    if (owner_) {
        const bool watch = std::getenv("VEX_DEBUG_AUTOPILOT") != nullptr;
        if (autopilot_.HeadingHoldEngaged()) {
            float heading = 0.0f;
            Flight* flight = PlayerFlight();
            Waypoint* waypoint = flight ? flight->CurrentWaypoint() : nullptr;
            // Steering aims along the line from the aircraft to the current waypoint. Without a
            // waypoint it falls back to the aircraft's own heading, taken from the first row of
            // its orientation matrix.
            if ((modes_ & kSteerToWaypoint) && waypoint) {
                const Vectort<float> d = waypoint->Position()->ToFloat() - owner_->Position().ToFloat();
                heading = Degrees360(d.x, d.y);
            } else {
                Mat3x3 m;
                owner_->GetOrientation(m);
                heading = Degrees360(m.m[0][0], m.m[0][1]);
            }
            autopilot_.SetTrueHeading(heading);
        }
        if (autopilot_.AltitudeHoldEngaged())
            autopilot_.SetCommandedAltitude(
                static_cast<float>(static_cast<int64_t>(owner_->Position().z.Raw() * 3.28084)) / 256.0f);
        if (autopilot_.AttitudeHoldEngaged()) {
            Mat3x3 m;
            owner_->GetOrientation(m);
            WOPosition at = owner_->Position();
            WOMatrixOrient orient(&at);
            orient.SetMatrix(m);
            autopilot_.SetCommandedRollAngle(orient.Roll() * kRadiansToDegrees);
            autopilot_.SetCommandedPitchAngle(orient.Pitch() * kRadiansToDegrees);
            if (watch) {
                debugWatch("CRA", "%3.1f", autopilot_.CommandedRollAngle());
                debugWatch("CPA", "%3.1f", autopilot_.CommandedPitchAngle());
            }
        }
        if (autopilot_.APCCruiseEngaged() || autopilot_.APCApproachEngaged()) {
            // The factor turns metres per second into knots, so a speed of 100 is commanded as
            // 194.4.
            autopilot_.SetCommandedAirspeed(owner_->Speed() * 1.944f);
            if (watch) debugWatch("Speed", "%3.1f", autopilot_.CommandedAirspeed());
        }
    }
    // Any of the three bits in 0x260 turns approach steering on, and with it the changed meaning
    // of the waypoint keys. The choice restarts at 0 after each successful mode change that leaves
    // it on.
    switches_[kApproachSteering] = (modes_ & 0x260) != 0;
    if (switches_[kApproachSteering]) steeringChoice_ = 0;
    hudMode_ = 0;
    ResumeRoute();
    return 0;
}

// ---- radar

int PlayerControl::ActiveRadarToggle(int) {
    // With any radar damage the key can only switch the emission off, never on again.
    if (damage_.SystemPercent(PlayerDamage::kRadar) > 0)
        switches_[kRadarEmitting] = false;
    else
        switches_[kRadarEmitting] = !switches_[kRadarEmitting];
    return 0;
}

int PlayerControl::RadarHorzFOV(int up) {
    const int a = radarAzimuth_;
    // The widths form the ladder 20, 40, 60, 80, 140. Widening stops at 140 and narrowing at 20; a
    // width off the ladder goes to 140 in both directions.
    if (up > 0)
        radarAzimuth_ = (a == 20 || a == 40 || a == 60) ? a + 20 : 140;
    else
        radarAzimuth_ = a == 20 ? 20 : (a == 40 || a == 60 || a == 80) ? a - 20 : a == 140 ? 80 : 140;
    return 0;
}

int PlayerControl::RadarVertFOV(int up) {
    // The bar count moves in twos between 2 and 6.
    radarBars_ = up > 0 ? std::min(radarBars_ + 2, 6) : std::max(radarBars_ - 2, 2);
    return 0;
}

int PlayerControl::SlewRadar(int up) {
    radarElevation_ = up > 0 ? std::min(radarElevation_ + 1, 35) : std::max(radarElevation_ - 1, -35);
    return 0;
}

void PlayerControl::SetRadarElevation(int degrees) { radarElevation_ = std::clamp(degrees, -35, 35); }

void PlayerControl::SetRadarRange(int range) {
    radarRange_ = range;
    // The scan time is set 5000 ahead of Now(), and a scan is run at once so the new range takes
    // effect without waiting.
    radarScanTime_ = Now() + 5000;
    RadarScan();
}

// ---- the displays

int PlayerControl::MFDNext(int back) {
    // Adding 2 amounts to one step back only with three displays; another count would need a
    // different formula.
    currentMFD_ = (currentMFD_ + (back == 1 ? 2 : 1)) % kMFDs;
    return 0;
}

int PlayerControl::SetCurrentMFD(int display) {
    if (display >= 0 && display < kMFDs) currentMFD_ = display;
    return 0;
}

bool PlayerControl::StepMFDPage(int step) {
    const int display = currentMFD_;
    // During spin recovery displays 0 and 1 are locked to their page, while display 2 can still be
    // changed.
    if (display < 2 && switches_[kSpinRecovery]) return false;
    int p = mfdPage_[display];
    // The display first gives up its own claim on the shared flags. Otherwise its current page
    // would count as shown elsewhere and block the neighbouring radar pages.
    if (IsRadarPage(p)) radarPageShown_ = false;
    if (p == 2) storesPageShown_ = false;
    for (;;) {
        // Adding kMFDPages keeps the remainder positive when stepping back from 0. The search
        // always ends, because page 0 passes every test below.
        p = (p + step + kMFDPages) % kMFDPages;
        if (p > 11) continue;
        // Page 3 belongs to display 2 alone and page 4 to the others. With a radar page shown
        // elsewhere, stepping on from 4 skips 5 to 8 and stops at 9.
        if (p == 3 && display != 2) continue;
        if (p == 4 && display == 2) continue;
        if (IsRadarPage(p)) {
            if (radarPageShown_) continue;
            radarPageShown_ = true;
            if (IsCyclableRadarPage(p)) lastRadarPage_ = p;
        } else if (p == 2) {
            if (storesPageShown_ || !CarriesPodStore()) continue;
            storesPageShown_ = true;
        }
        break;
    }
    mfdPage_[display] = p;
    return true;
}

int PlayerControl::MFDNextMode(int) {
    StepMFDPage(1);
    return 0;
}

int PlayerControl::MFDPrevMode(int) {
    StepMFDPage(-1);
    return 0;
}

// Unlike StepMFDPage, which looks for the next free page, this either shows the requested page or
// leaves the display as it was.
void PlayerControl::SetMFDPage(int page) {
    const int display = currentMFD_;
    if (page < 0 || page >= kMFDPages) return;
    if ((page == 3 && display != 2) || (page == 4 && display == 2)) return;
    if (display < 2 && switches_[kSpinRecovery]) return;
    const int current = mfdPage_[display];
    if (IsRadarPage(current)) radarPageShown_ = false;
    if (current == 2) storesPageShown_ = false;
    if (IsRadarPage(page)) {
        // A flag still set after the release above means that another display holds the radar. The
        // request is refused, and a stores page given up on the way is claimed again.
        if (radarPageShown_) {
            if (current == 2) storesPageShown_ = true;
            return;
        }
        radarPageShown_ = true;
        if (page != 1 && page != 8) lastRadarPage_ = page;
    } else if (page == 2) {
        if (storesPageShown_ || !CarriesPodStore()) {
            // The refusal hands back the radar claim released above, since the display keeps its
            // radar page.
            if (IsRadarPage(current)) radarPageShown_ = true;
            return;
        }
        storesPageShown_ = true;
    }
    mfdPage_[display] = page;
}

int PlayerControl::MFDTacticalMode(int) {
    const int saved = currentMFD_;
    if (currentMFD_ < 2 && switches_[kSpinRecovery]) return 0;
    const int current = mfdPage_[saved];
    // The old page's claim is released so that another display can take it. The new page lies
    // above 11, where StepMFDPage does not stop, and it needs no claim itself.
    if (IsRadarPage(current)) radarPageShown_ = false;
    if (current == 2) storesPageShown_ = false;
    mfdPage_[saved] = kTacticalPage;
    return 0;
}

int PlayerControl::MFDPongMode(int) {
    if (currentMFD_ < 2 && switches_[kSpinRecovery]) return 0;
    const int current = mfdPage_[currentMFD_];
    if (IsRadarPage(current)) radarPageShown_ = false;
    if (current == 2) storesPageShown_ = false;
    mfdPage_[currentMFD_] = kPaddlePage;
    return 0;
}

void PlayerControl::NextRadarPage() {
    int& page = mfdPage_[currentMFD_];
    // Only pages 5, 6 and 7 turn, in a ring; on pages 1 and 8 the key has no effect. The reference
    // writes straight into the display's slot.
    if (!radarPageShown_ || !IsCyclableRadarPage(page)) return;
    page = page == 7 ? 5 : page + 1;
    lastRadarPage_ = page;
}

void PlayerControl::PrevRadarPage() {
    int& page = mfdPage_[currentMFD_];
    if (!radarPageShown_ || !IsCyclableRadarPage(page)) return;
    page = page == 5 ? 7 : page - 1;
    lastRadarPage_ = page;
}

void PlayerControl::ShowRadarTrackPage() {
    if (!radarPageShown_ || switches_[kSpinRecovery]) return;
    // The radar page is looked for on all displays, not just the current one. Pages 5, 7 and 8
    // become the track page, while page 1 stays.
    for (int& page : mfdPage_)
        if (page == 5 || page == 7 || page == 8) {
            page = kTrackPage;
            lastRadarPage_ = kTrackPage;
        }
}

int PlayerControl::SetSpinRecoveryMode(int on) {
    if (on) {
        // A second call while the mode is on must not go further, or the saved state would be
        // worked over again.
        if (switches_[kSpinRecovery]) return 0;
        radarPageShown_ = storesPageShown_ = false;
        switches_[kSpinRecovery] = true;
        for (int display = 0; display < 2; ++display) {
            // Only an ordinary page is remembered; storing the spin page would leave nothing to
            // return to.
            if (mfdPage_[display] != kSpinRecoveryPage) rememberedPage_[display] = mfdPage_[display];
            mfdPage_[display] = kSpinRecoveryPage;
        }
    } else if (switches_[kSpinRecovery]) {
        switches_[kSpinRecovery] = false;
        for (int display = 0; display < 2; ++display) {
            // The shared flags are rebuilt from the remembered pages, since switching the mode on
            // had cleared them. A display that no longer shows the spin page keeps what it has.
            if (IsRadarPage(rememberedPage_[display])) radarPageShown_ = true;
            if (rememberedPage_[display] == 2) storesPageShown_ = true;
            if (mfdPage_[display] == kSpinRecoveryPage) mfdPage_[display] = rememberedPage_[display];
        }
        DropPodPages();
    }
    return 0;
}

void PlayerControl::InitMFDPages(bool onGround) {
    static constexpr int kGround[kMFDs] = {0, 9, 3};
    static constexpr int kAir[kMFDs] = {7, 11, 3};
    // The flags have to match the tables: the air set holds radar page 7, the ground set has none,
    // and neither holds stores page 2. Display 2 gets page 3, which no other display may show.
    radarPageShown_ = !onGround;
    storesPageShown_ = false;
    std::copy(std::begin(onGround ? kGround : kAir), std::end(onGround ? kGround : kAir), mfdPage_);
}

// The page objects of the cockpit take these; without them nothing is shown.
int PlayerControl::MFDBlackHot(int value) { return mfdaction::Reach(8, value), 0; }
// The comma drops whatever Reach gives back, so the key reports 0 like the other actions.
int PlayerControl::MFDDesignateTarget(int value) { return mfdaction::Reach(7, value), 0; }
int PlayerControl::MFDMoveCursor(int value) { return mfdaction::Reach(9, value), 0; }
int PlayerControl::MFDZoom(int value) { return mfdaction::Reach(10, value), 0; }
int PlayerControl::NextTarget(int) { return 0; }
int PlayerControl::TargetInfo(int) { return 0; }

// ---- debug keys

int PlayerControl::DebugReset(int) {
    std::fill(std::begin(debugRates_), std::end(debugRates_), 0.0f);
    input_.SetAil(0.0f);
    input_.SetStab(0.0f);
    input_.SetFlap(0.0f);
    input_.SetPercentThrust(0.6f);
    input_.SetRudder(0.0f);
    input_.SetRightRudder(false);
    input_.SetLeftRudder(false);
    input_.SetAfterburnerEngaged(false);
    // SetFlightStick and SetRudder move by this step. It is chosen here from g_DebugFlyMode as it
    // stands at the moment of the reset.
    keyboardStep_ = g_DebugFlyMode ? kDebugKeyboardStep : kKeyboardStep;
    return 0;
}

int PlayerControl::DebugStop(int) {
    // Rates and thrust go to zero, but stick, rudder and flaps stay where they are; DebugReset
    // centres those too.
    std::fill(std::begin(debugRates_), std::end(debugRates_), 0.0f);
    input_.SetPercentThrust(0.0f);
    return 0;
}

int PlayerControl::DebugJoyToggle(int) {
    stickPresent_ = !stickPresent_;
    return 0;
}

int PlayerControl::DebugBoomBoom(int) { return 0; }

int PlayerControl::DebugKillEm(int) {
    if (WorldObject* target = currentTarget_.Get()) woseam::Kill(target, nullptr, owner_, true);
    return 0;
}

int PlayerControl::DebugHitEm(int) {
    // With this environment variable set the key acts on whole groups instead of the current
    // target.
    if (std::getenv("KESTRO")) {
        if (!g_ObjectManager || !owner_) return 0;
        const WOGroup* own = OwnerGroup();
        const WOPosition home = own && own->FirstMember() ? own->FirstMember()->Position() : owner_->Position();
        for (const GroupList* list : {&g_ObjectManager->ActiveGroups(), &g_ObjectManager->ActiveFlights()})
            for (int i = 0; i < list->Count(); ++i) {
                WOGroup* group = (*list)[i];
                WorldObject* first = group ? group->FirstMember() : nullptr;
                // Distance is measured to the group's first member only, so a group is taken or
                // spared as a whole. The player's own group and those within 16000 of it are left
                // out.
                if (!first || group == own || first->Position().Distance(home) <= 16000.0f) continue;
                // A kill may take the member out of the list: kill from a copy.
                std::vector<WorldObject*> members;
                for (int m = 0; m < group->Count(); ++m) members.push_back(group->Member(m));
                for (WorldObject* member : members)
                    if (member && member->IsAlive()) woseam::Kill(member, nullptr, nullptr, false);
            }
        return 0;
    }
    if (WorldObject* target = currentTarget_.Get()) {
        // Each press raises the damage state by one and stops at 4, so 3 becomes 4 and 4 stays.
        // The explosion follows on every press.
        target->SetDamageState(static_cast<uint8_t>(std::min(target->GetDamageState() + 1, 4)));
        if (g_ObjectManager) g_ObjectManager->ExplodeAndNotify(target, true);
    }
    return 0;
}
