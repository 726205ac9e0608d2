/*
 * Converts between latitude/longitude and projected metres, and letters the 100 km squares those
 * metres fall in. Forward sums a truncated series; Inverse has no formula of its own but calls
 * Forward repeatedly, so a change to the series carries into both directions. No state is kept
 * between calls.
 */
#include "tools/theatre/tmerc.h"

#include <cmath>

namespace tmerc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

// Distance along the meridian from the equator to phi (radians), as a series cut off after e2
// cubed.
double Meridian(const Ellipsoid& e, double phi) {
    const double e2 = e.e2, e4 = e2 * e2, e6 = e4 * e2;
    return e.a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi - (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                  (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) - (35 * e6 / 3072) * std::sin(6 * phi));
}

}  // namespace

void Forward(const Projection& p, double latitude, double longitude, double& x, double& y) {
    const double e2 = p.ellipsoid.e2, ep2 = e2 / (1 - e2);
    const double phi = latitude * kRad;
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double n = p.ellipsoid.a / std::sqrt(1 - e2 * s * s);
    const double tt = t * t, cc = ep2 * c * c;
    // The series runs in powers of this angle, so its error grows away from the central meridian.
    const double a = (longitude - p.centralMeridian) * kRad * c;
    const double m = Meridian(p.ellipsoid, phi), m0 = Meridian(p.ellipsoid, p.originLatitude * kRad);
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a, a5 = a4 * a, a6 = a5 * a;
    x = p.scale * n * (a + (1 - tt + cc) * a3 / 6 + (5 - 18 * tt + tt * tt + 72 * cc - 58 * ep2) * a5 / 120) +
        p.falseEasting;
    y = p.scale * (m - m0 + n * t * (a2 / 2 + (5 - tt + 9 * cc + 4 * cc * cc) * a4 / 24 +
                                     (61 - 58 * tt + tt * tt + 600 * cc - 330 * ep2) * a6 / 720)) +
        p.falseNorthing;
}

void Inverse(const Projection& p, double x, double y, double& latitude, double& longitude) {
    // Rough start at 111 km per degree; the steps below refine it.
    double lat = p.originLatitude + (y - p.falseNorthing) / 111000.0, lon = p.centralMeridian;
    for (int i = 0; i < 20; ++i) {
        double fx, fy, ax, ay, bx, by;
        // In degrees, about 0.1 m on the ground.
        const double h = 1e-6;
        Forward(p, lat, lon, fx, fy);
        Forward(p, lat + h, lon, ax, ay);
        Forward(p, lat, lon + h, bx, by);
        // The Jacobian of (x, y) over (latitude, longitude), and its inverse.
        const double j11 = (ax - fx) / h, j21 = (ay - fy) / h, j12 = (bx - fx) / h, j22 = (by - fy) / h;
        const double det = j11 * j22 - j12 * j21;
        const double rx = x - fx, ry = y - fy;
        lat += (j22 * rx - j12 * ry) / det;
        lon += (-j21 * rx + j11 * ry) / det;
        // The residual predates the correction just applied. After 20 rounds without convergence
        // the last estimate is returned, with no signal.
        if (std::fabs(rx) + std::fabs(ry) < 1e-5) break;
    }
    latitude = lat;
    longitude = lon;
}

Projection Utm33() {
    Projection p;
    p.falseEasting = 500000.0;
    return p;
}

// Zone 33 is in the third set of column letters (S to Z from 100 km) and,
// odd, starts its rows at A.
char ColumnLetter(double easting) {
    static const char kColumns[] = "STUVWXYZ";
    // 372000 gives 3 - 1 = 2, 'U'; outside 100 to 900 km the result is '?'.
    const int k = static_cast<int>(std::floor(easting / 100000.0)) - 1;
    return k >= 0 && k < 8 ? kColumns[k] : '?';
}

char RowLetter(double northing) {
    static const char kRows[] = "ABCDEFGHJKLMNPQRSTUV";
    // Letters repeat every 2000 km: 4854950.4 gives 48 % 20 = 8, 'J'. Adding 20 below keeps
    // negative northings in range.
    const int k = static_cast<int>(std::floor(northing / 100000.0)) % 20;
    return kRows[(k + 20) % 20];
}

}  // namespace tmerc
