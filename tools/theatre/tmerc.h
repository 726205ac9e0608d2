// The transverse Mercator projection on an ellipsoid (Snyder, Map
// Projections: A Working Manual, 1987, chapter 8), and the map frame of the
// default theatre: UTM zone 33 on WGS 84, world x = E - 372000,
// y = N - 4854950.4.
#pragma once

namespace tmerc {

struct Ellipsoid {
    double a;   // equatorial radius, metres
    double e2;  // eccentricity squared
};
inline constexpr Ellipsoid kWgs84{6378137.0, 0.00669437999014};
inline constexpr Ellipsoid kClarke1866{6378206.4, 0.00676866};

struct Projection {
    Ellipsoid ellipsoid = kWgs84;
    double centralMeridian = 15.0;  // degrees
    double originLatitude = 0.0;    // degrees
    double scale = 0.9996;
    double falseEasting = 0.0;
    double falseNorthing = 0.0;
};

// Degrees in, metres out.
void Forward(const Projection& p, double latitude, double longitude, double& x, double& y);
// The inverse by Newton steps on Forward (to well under a millimetre).
void Inverse(const Projection& p, double x, double y, double& latitude, double& longitude);

// UTM zone 33 (WGS 84, false easting 500000).
Projection Utm33();
inline constexpr double kWorldEastOffset = 372000.0;
inline constexpr double kWorldNorthOffset = 4854950.4;

// The UTM 100-km square letters of an easting and northing of zone 33.
char ColumnLetter(double easting);
char RowLetter(double northing);

}  // namespace tmerc
