#include "control/playerctl.h"

#include "world/atc.h"
#include "world/wobject.h"

PlayerControl::PlayerControl(WorldObject* owner, WOInit* init) : owner_(owner) {
    (void)init;
    g_PlayerControl = this;
    g_PlayerHasControl = true;
}

PlayerControl::~PlayerControl() {
    if (g_PlayerFlightModel == model_.get()) g_PlayerFlightModel = nullptr;
    if (g_PlayerControl == this) g_PlayerControl = nullptr;
}

void PlayerControl::Think() {}
void PlayerControl::Move() {}
int PlayerControl::ResetMotion(int) { return 0; }
bool PlayerControl::Destroyed(WorldObject*, WorldObject*) {
    StopSounds();
    return true;
}
void PlayerControl::TransferFrame(const WOMatrixOrient*, const WOMatrixOrient*, float, float, float) {}
void PlayerControl::PreStartInitialize() {}
void PlayerControl::Detach() {}
float PlayerControl::GroundHeight() { return 0.0f; }
float PlayerControl::GroundHeightAt(const WOPosition&) { return 0.0f; }
bool PlayerControl::RunwayQuery(const WOPosition&) { return false; }
bool PlayerControl::DeckQuery(const WOPosition&) { return false; }
bool PlayerControl::CarrierState(WOPosition&, float&, float&, WOPosition&, float&) { return false; }
void PlayerControl::CheckGroundContact(const WOPosition&, float&, float&) {}
void PlayerControl::RaiseGear() {}
void PlayerControl::SetFlaps(int) {}
void PlayerControl::Crash() {}
void PlayerControl::CreateFlightModel() {}
bool PlayerControl::OnGround() const { return false; }
void PlayerControl::SetOnGround(bool) {}
void PlayerControl::SetManeuverState(int state) { maneuverState_ = state; }
ATC* PlayerControl::GroundHeightUnder(const WOPosition&, float& height) {
    height = 0.0f;
    return nullptr;
}
void PlayerControl::SetGear(bool, bool) {}
WorldObject* PlayerControl::LandingPlatform() const { return nullptr; }
void PlayerControl::PollAxes(int) {}
void PlayerControl::GroundCheck() {}
bool PlayerControl::LandingAttitudeOk(bool& hard, ATC*) {
    hard = false;
    return true;
}
void PlayerControl::SafeGroundReset(WOPosition&, Fint) {}
void PlayerControl::MonitorCarrierApproach(int) {}
void PlayerControl::SetCatapultHold(bool) {}
void PlayerControl::Launched() {}
void PlayerControl::Landed() {}
void PlayerControl::ResumeRoute() {}
void PlayerControl::RouteChanged() {}
void PlayerControl::UpdateApproachInputs() {}
void PlayerControl::SyncAutopilotModes() {}
void PlayerControl::CheckRearmAtBase(const WOPosition&) {}
#define VEX_KEY_ACTION_FIRST_FORM(name) \
    int PlayerControl::name(int) { return 0; }
VEX_PLAYER_KEY_ACTIONS(VEX_KEY_ACTION_FIRST_FORM)
#undef VEX_KEY_ACTION_FIRST_FORM
void PlayerControl::AdjustBingoFuel(bool) {}
void PlayerControl::SetRadarElevation(int) {}
void PlayerControl::SetRadarRange(int) {}
void PlayerControl::SetMFDPage(int) {}
void PlayerControl::NextRadarPage() {}
void PlayerControl::PrevRadarPage() {}
void PlayerControl::ShowRadarTrackPage() {}
void PlayerControl::InitMFDPages(bool) {}
bool PlayerControl::CanEngageACLS() const { return false; }

extern "C" ControlObject* Create_PlayerVornControl(uint16_t, int* sizeOut, void* memory, WorldObject* owner,
                                                   WOInit* init) {
    return controldetail::Make<PlayerControl>(sizeOut, memory, owner, init);
}
