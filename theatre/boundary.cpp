// The campaign boundary (a convex polygon of the theatre file) and the map
// references: UTM grid references and latitude and longitude.
#include <algorithm>
#include <cmath>

#include "outside/corekit/corekit.h"
#include "theatre/theatrmn.h"
#include "theatre/utmdesc.h"

namespace {

// Length of one degree of latitude in map units. A degree of longitude is this times the cosine of
// the latitude, so at 60 degrees it is half as long.
constexpr double kMetresPerDegree = 111417.29;
// Pi / 180, because std::cos takes radians while the references keep degrees.
constexpr double kRadiansPerDegree = 0.017453293;

char StepLetter(char letter, int step) {
    letter = static_cast<char>(letter + step);
    if (letter == 'I' || letter == 'O') letter = static_cast<char>(letter + step);
    return letter;
}

// The northing letters run A to V and round again.
char StepRowLetter(char letter, int step) {
    letter = static_cast<char>(letter + step);
    if (step > 0 && letter > 'V') letter = 'A';
    if (step < 0 && letter < 'A') letter = 'V';
    if (letter == 'I' || letter == 'O') letter = static_cast<char>(letter + step);
    return letter;
}

}  // namespace

// Turns each polygon edge into a line a * x + b * y + c whose value is the signed distance from
// it, positive inside. The inside and distance tests read only lines_, so this has to run again
// after boundary_ changes.
void TheatreMan::BuildBoundaryLines() {
    lines_.clear();
    const int n = boundary_.Count();
    if (n < 3) {
        // Under three points there is no polygon: everywhere is inside.
        if (n > 0) debug("WARNING: the campaign boundary has %d points; it has no edges", n);
        return;
    }
    // The index wraps with % n, so the last point joins back to the first and closes the polygon.
    for (int i = 0; i < n; ++i) {
        const WOPosition& p = boundary_[i];
        const WOPosition& q = boundary_[(i + 1) % n];
        const float xi = static_cast<float>(p.x.Units()), yi = static_cast<float>(p.y.Units());
        const float xj = static_cast<float>(q.x.Units()), yj = static_cast<float>(q.y.Units());
        float a = yj - yi, b = xi - xj;
        const float length = std::sqrt(a * a + b * b);
        // Two equal neighbouring points give length 0. Skipping the division avoids a NaN and
        // leaves a line of zeros, which never puts a point outside.
        if (length != 0.0f) {
            a /= length;
            b /= length;
        }
        const float c = -(a * xi + b * yi);
        debug("Bounds %d %d %d %d a = %f b = %f c = %f  dividor = %f\n", p.x.Units(), p.y.Units(), q.x.Units(),
              q.y.Units(), a, b, c, length);
        lines_.push_back({a, b, c});
    }
    // The points may run either way round. The polygon is convex, so its third point shows which
    // side of the first edge is inside, and one sign settles all the lines. With (0,0), (10,0),
    // (10,10) the first line is a = 0, b = -1, c = 0; the third point gives -10, so all are
    // negated.
    const WOPosition& third = boundary_[2];
    const BoundaryLine& first = lines_[0];
    if (first.a * static_cast<float>(third.x.Units()) + first.b * static_cast<float>(third.y.Units()) + first.c < 0.0f)
        for (BoundaryLine& line : lines_) line = {-line.a, -line.b, -line.c};
}

// A point on an edge gives 0 and counts as inside. With no lines the loop is skipped and
// everywhere is inside.
bool TheatreMan::InsideCampaignBoundary(const WOPosition& position) const {
    const float x = static_cast<float>(position.x.Units()), y = static_cast<float>(position.y.Units());
    for (const BoundaryLine& line : lines_)
        if (line.a * x + line.b * y + line.c < 0.0f) return false;
    return true;
}

// The normals have length 1, so the least value is the distance to the nearest edge line. In a
// square from 0 to 100, the point (30, 50) gives 30. Outside gives 0, and without a boundary the
// result is a very large distance.
float TheatreMan::DistanceInsideBoundary(const WOPosition& position) const {
    if (lines_.empty()) return 100000000.0f;
    const float x = static_cast<float>(position.x.Units()), y = static_cast<float>(position.y.Units());
    float least = 0.0f;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const float v = lines_[i].a * x + lines_[i].b * y + lines_[i].c;
        if (v < 0.0f) return 0.0f;
        if (i == 0 || v < least) least = v;
    }
    return least;
}

// Pulls a point outside the boundary back to where the line from it to the anchor crosses an edge.
// The point comes back unchanged if it is inside, and the anchor is the answer if it is itself
// outside. Raw values are 1/256 of a unit.
WOPosition TheatreMan::ClipToBoundary(const WOPosition& point, const WOPosition& anchor) const {
    if (InsideCampaignBoundary(point)) return point;
    if (!InsideCampaignBoundary(anchor)) return anchor;
    int64_t px = point.x.Raw(), py = point.y.Raw();
    int64_t qx = anchor.x.Raw(), qy = anchor.y.Raw();
    // The slope divides by the difference in x, so a vertical line is tilted by 1280 raw, which is
    // 5 units. A level line gets the same shift in y.
    if (px == qx) qx += 1280;
    if (py == qy) qy += 1280;
    // The slope is cut to steps of 1/256: a rise of 1 over a run of 3 gives 85 / 256, not 1/3.
    auto slope = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        return static_cast<double>(static_cast<int64_t>(256.0 * static_cast<double>(by - ay) / static_cast<double>(bx - ax))) /
               256.0;
    };
    const double m1 = slope(px, py, qx, qy);
    const int n = boundary_.Count();
    for (int i = 0; i < n; ++i) {
        int64_t ax = boundary_[i].x.Raw(), ay = boundary_[i].y.Raw();
        int64_t bx = boundary_[(i + 1) % n].x.Raw(), by = boundary_[(i + 1) % n].y.Raw();
        auto oneSide = [](int64_t p0, int64_t q0, int64_t a0, int64_t b0) {
            return (p0 < a0 && p0 < b0 && q0 < a0 && q0 < b0) || (p0 > a0 && p0 > b0 && q0 > a0 && q0 > b0);
        };
        // An edge cannot be crossed when both ends of the segment lie beyond both of its ends in
        // x, or in y.
        if (oneSide(px, qx, ax, bx) || oneSide(py, qy, ay, by)) continue;
        if (ax == bx) bx += 256;
        const double m2 = slope(ax, ay, bx, by);
        // Parallel lines have no single crossing, and m1 - m2 below would divide by zero.
        if (m1 == m2) continue;
        // Both lines are put as y = k + m * x in whole units. Setting them equal gives x: with m1
        // = 2, k1 = 0, m2 = 0 and k2 = 10 it is 5, before the half is added.
        const double k1 = py / 256.0 - m1 * (px / 256.0);
        const double k2 = ay / 256.0 - m2 * (ax / 256.0);
        const double x = (k2 - k1) / (m1 - m2) + 0.5;
        const double y = k1 + m1 * x + 0.5;
        const int64_t cx = static_cast<int64_t>(std::llround(x * 256.0));
        const int64_t cy = static_cast<int64_t>(y);
        const int64_t ayw = ay >> 8, byw = by >> 8;
        // The crossing is on the edge only if its distances to both ends add up to the edge's
        // length. For ends 10 and 20, 15 gives 5 + 5 = 10 and passes, while 25 gives 15 + 5 and
        // fails. x is compared in raw values, y in whole units.
        if (std::llabs(cx - ax) + std::llabs(cx - bx) == std::llabs(bx - ax) &&
            std::llabs(cy - ayw) + std::llabs(cy - byw) == std::llabs(byw - ayw))
            return WOPosition(Fint(x), Fint(y), Fint());
    }
    // No edge passed the test, so the anchor, known to be inside, is the answer.
    return anchor;
}

const BoundaryExtents& TheatreMan::ComputeBoundaryExtents() {
    extents_ = {};
    for (int i = 0; i < boundary_.Count(); ++i) {
        const int32_t x = boundary_[i].x.Units(), y = boundary_[i].y.Units();
        // The first point seeds both corners. Starting from zeros would stretch the box to the
        // origin when the whole boundary lies away from it.
        if (i == 0) {
            extents_ = {x, y, x, y};
            continue;
        }
        extents_.minX = std::min(extents_.minX, x);
        extents_.maxX = std::max(extents_.maxX, x);
        extents_.minY = std::min(extents_.minY, y);
        extents_.maxY = std::max(extents_.maxY, y);
    }
    return extents_;
}

void TheatreMan::InitGridRotations() {
    for (UTMDesc* utm : utms_) utm->ComputeRotation();
}

// Both latitude and longitude conversions turn by this one mean angle, so they undo each other's
// rotation. Without references it is 0, which also avoids dividing by zero.
float TheatreMan::AverageGridRotation() const {
    if (utms_.Count() == 0) return 0.0f;
    float sum = 0.0f;
    for (const UTMDesc* utm : utms_) sum += utm->rotation;
    return sum / static_cast<float>(utms_.Count());
}

void TheatreMan::GetUTMFromXY(const WOPosition& position, char& zoneX, char& zoneY, int32_t& easting,
                              int32_t& northing) const {
    // Without references the four outputs are left untouched, so the caller has to set them
    // beforehand.
    if (utms_.Count() == 0) return;
    const UTMDesc* chosen = utms_[0];
    int64_t east = 0, north = 0;
    // Searches from the last reference to the first and takes the first one the position is not
    // west of. Reference 0 is the fallback, even with a negative easting.
    for (int i = utms_.Count() - 1; i >= 0; --i) {
        const UTMDesc& utm = *utms_[i];
        const double g = position.x.Float() - utm.anchor.x.Float();
        const double f = position.y.Float() - utm.anchor.y.Float();
        // Turns the offset from the anchor into the grid's own axes. The cast drops the fraction
        // towards zero, so -0.4 counts as 0 and still passes e >= 0.
        const auto e = static_cast<int64_t>(g * utm.cosNegRotation - f * utm.sinNegRotation);
        const auto n = static_cast<int64_t>(g * utm.sinNegRotation + f * utm.cosNegRotation);
        if (e >= 0 || i == 0) {
            chosen = &utm;
            east = e;
            north = n;
            if (e >= 0) break;
        }
    }
    // The sums may leave the reference's square, so the loops below carry each 100000 into a
    // letter. An easting of 250000 from H becomes 50000 in K, by way of J.
    east += chosen->xCoordinate;
    north += chosen->yCoordinate;
    char x = chosen->zoneX, y = chosen->zoneY;
    // A position far off the map steps the letters off the alphabet; the
    // loops stay bounded by the offset's size either way.
    while (east >= 100000) {
        east -= 100000;
        x = StepLetter(x, 1);
    }
    while (east < 0) {
        east += 100000;
        x = StepLetter(x, -1);
    }
    while (north >= 100000) {
        north -= 100000;
        y = StepRowLetter(y, 1);
    }
    while (north < 0) {
        north += 100000;
        y = StepRowLetter(y, -1);
    }
    zoneX = x;
    zoneY = y;
    easting = static_cast<int32_t>(east);
    northing = static_cast<int32_t>(north);
}

// Measures from the nearest reference point, by squared distance. Returns false, with the outputs
// untouched, when there are no references.
bool TheatreMan::GetLatLongFromXY(const WOPosition& position, double& latitude, double& longitude) const {
    if (latLongs_.Count() == 0) return false;
    const LatLong* best = nullptr;
    double bestDistance = 0;
    for (const LatLong* ll : latLongs_) {
        const double dx = ll->position.x.Float() - position.x.Float();
        const double dy = ll->position.y.Float() - position.y.Float();
        const double d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = ll;
            bestDistance = d;
        }
    }
    const double r = AverageGridRotation();
    // Turning by -r splits the map offset into a north part, s * u + c * v, and an east part, c *
    // u - s * v.
    const double s = std::sin(-r), c = std::cos(-r);
    const double u = position.x.Float() - best->position.x.Float();
    const double v = position.y.Float() - best->position.y.Float();
    // Latitude has to come first, because the longitude line uses its cosine. With no rotation, an
    // offset of 111417.29 in y adds one degree.
    latitude = (s * u + c * v) / kMetresPerDegree + best->Latitude();
    longitude = (c * u - s * v) / (std::cos(latitude * kRadiansPerDegree) * kMetresPerDegree) + best->Longitude();
    return true;
}

// The way back from GetLatLongFromXY, with the nearest reference chosen by difference in degrees.
// position is written only on success, and its height is left at the default.
bool TheatreMan::ComputeWorldLocation(double latitude, double longitude, WOPosition& position) const {
    if (latLongs_.Count() == 0) return false;
    const LatLong* best = nullptr;
    double bestDistance = 0;
    for (const LatLong* ll : latLongs_) {
        const double dlat = ll->Latitude() - latitude, dlon = ll->Longitude() - longitude;
        const double d = dlat * dlat + dlon * dlon;
        if (!best || d < bestDistance) {
            best = ll;
            bestDistance = d;
        }
    }
    const double lat0 = best->Latitude();
    const double g = (latitude - lat0) * kMetresPerDegree;
    const double h = (longitude - best->Longitude()) * std::cos(lat0 * kRadiansPerDegree) * kMetresPerDegree;
    const double r = AverageGridRotation();
    const double s = std::sin(-r), c = std::cos(-r);
    // The same sine and cosine in transposed order undo the turn made in GetLatLongFromXY.
    // Changing a sign in one of the two needs the matching change in the other.
    const double x = s * g + c * h + best->position.x.Float();
    const double y = c * g - s * h + best->position.y.Float();
    position = WOPosition(Fint(x), Fint(y), Fint());
    return true;
}
