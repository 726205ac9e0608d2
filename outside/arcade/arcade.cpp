/*
 * Supplies the forgiving parameter set to the shared jet model, which does the flying; only the
 * finer-stepped move is added here.
 */
#include "outside/arcade/arcade.h"

namespace {

// Designated initializers must keep the order in which JetParams declares its fields.
constexpr JetParams kArcade = {
    .inducedDrag = 0.07f,
    .maxLoadFactor = 9.0f,
    .minLoadFactor = -3.0f,
    .alphaLimit = 25.0f,
    .alphaMax = 30.0f,
    .maxRollRate = 3.6f,
    .rollQBar = 200.0f,
    .maxPitchRate = 0.7f,
    .alphaLag = 0.2f,
    .rollLag = 0.25f,
    .bankCompensation = true,
    .pathHoldBank = 60.0f,
    .maxSinkRate = 0.0f,
};

}  // namespace

ArcadeMdl::ArcadeMdl(FlightModelOwner* owner, float x, float y, float z, float dx, float dy, float dz, float speed,
                     float throttle, float fuel)
    : JetMdl(kArcade, owner, x, y, z, dx, dy, dz, speed, throttle, fuel) {
    Reset();
}

// Covers the whole dt, only in steps of 0.005.
void ArcadeMdl::MoveHiFi(float dt) { Advance(dt, 0.005f); }
