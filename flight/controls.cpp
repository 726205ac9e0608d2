/*
 * Switches autopilot modes on and off in a shared mode word. Engaging a mode also raises the
 * first-pass flags of its control laws; disengaging leaves those flags alone.
 */
#include "flight/controls.h"

void AutoPilotInput::Reset() {
    mode_ = 0;
    trueHeading_ = 0.0f;
    lateralError_ = 0.0f;
    verticalError_ = 0.0f;
    commandedAirspeed_ = 0.0f;
    commandedAltitude_ = 0.0f;
    dme_ = 0.0f;
    shipHeading_ = 0.0f;
    for (bool& pass : firstPass_) pass = true;
}

void AutoPilotInput::SetHeadingHoldEngaged(bool on) {
    SetFlag(HeadingHold, on);
    if (on) firstPass_[HeadingPass] = true;
}

void AutoPilotInput::SetAltitudeHoldEngaged(bool on) {
    SetFlag(AltitudeHold, on);
    if (on) firstPass_[AltitudePass] = true;
}

// Attitude hold has no first-pass flag to raise.
void AutoPilotInput::SetAttitudeHoldEngaged(bool on) { SetFlag(AttitudeHold, on); }

void AutoPilotInput::SetAPCCruiseEngaged(bool on) {
    SetFlag(APCCruise, on);
    if (on) firstPass_[PowerPass] = true;
}

void AutoPilotInput::SetAPCApproachEngaged(bool on) {
    SetFlag(APCApproach, on);
    // Cruise and approach power share this flag, so engaging either one restarts both.
    if (on) firstPass_[PowerPass] = true;
}

void AutoPilotInput::SetACLSEngaged(bool on) {
    SetFlag(ACLS, on);
    // The lateral flag is shared with VOR.
    if (on) firstPass_[LateralPass] = firstPass_[VerticalPass] = true;
}

void AutoPilotInput::SetVOREngaged(bool on) {
    SetFlag(VOR, on);
    if (on) firstPass_[LateralPass] = true;
}
