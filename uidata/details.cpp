/*
 * Converts raw positions, speeds and type flags into the values that briefing and planning lists
 * hold. Both constructors work out the grid reference once, so the getters just return stored
 * members. A threat group starts with no type bits and gathers them through one AddTypeInfo call
 * per component.
 */
#include "uidata/details.h"

#include "shell/woflags.h"
#include "uidata/program.h"
#include "world/waypoint.h"

UISurfaceThreatDetails::UISurfaceThreatDetails(const char* name, int x, int y) : UIObjectDetails(name, x, y) {
    int easting = 0, northing = 0;
    UIGetUTM(x, y, utmZone_, &easting, &northing);
    utm_.SetPoint(easting, northing);
}

// Bits are only ever added: a SAM (16) and a radar (128) give 144. Unmatched components add
// nothing.
void UISurfaceThreatDetails::AddTypeInfo(unsigned short /*objectType*/, const WOFlags& flags) {
    const int category = flags.CategoryBits(), sub = flags.SubCategory(), function = flags.Function();
    if (category == WOFlags::kNaval) {
        typeBits_ |= kUIThreatNaval;
        return;
    }
    if (category != WOFlags::kGroundForce) return;
    if (sub == 4) {
        typeBits_ |= kUIThreatSoftTarget;
        return;
    }
    // Indexed by function minus one, so function 4 reads index 3; the 0 fills the slot of function
    // 3, which the test below excludes.
    static constexpr uint16_t kAntiAircraft[] = {kUIThreatSAM, kUIThreatAAA, 0, kUIThreatRadar};
    static constexpr uint16_t kAntiGround[] = {kUIThreatTank, kUIThreatAPC, 0, kUIThreatArtillery};
    if ((sub == 1 || sub == 2) && (function == 1 || function == 2 || function == 4))
        typeBits_ |= (sub == 1 ? kAntiAircraft : kAntiGround)[function - 1];
}

UIWaypointDetails::UIWaypointDetails(const Waypoint& waypoint)
    : type_(waypoint.type),
      formation_(waypoint.formation),
      speed_(waypoint.speed),
      altitude_(waypoint.position.z.Raw() >> 8),
      position_(waypoint.position.x.Raw() >> 8, waypoint.position.y.Raw() >> 8) {
    int easting = 0, northing = 0;
    UIGetUTM(position_.X(), position_.Y(), utmZone_, &easting, &northing);
    utm_.SetPoint(easting, northing);
    UIGetLatLong(position_.X(), position_.Y(), &latitude_, &longitude_);
}

// For example, 250 metres per second gives 486 knots.
int UIWaypointDetails::WaypointSpeed() const { return static_cast<int>(speed_ * 1.944); }

int UIWaypointDetails::WaypointAltitude() const { return static_cast<int>(static_cast<float>(altitude_) * 3.28084f); }
