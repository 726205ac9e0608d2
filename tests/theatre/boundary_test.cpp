/*
 * Checks the theatre's campaign boundary and its map references, both the lettered grid squares
 * and latitude and longitude. Most tests build a small theatre source, turn it into file bytes and
 * load it through the theatre's own reader, so loading is covered as well. The tmerc projection is
 * first held against a published example and then serves as the yardstick for the theatre's own
 * conversions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/fieldbooktest.h"
#include "theatre/theatrmn.h"
#include "theatre/utmdesc.h"
#include "tools/theatre/thtrsrc.h"
#include "tools/theatre/tmerc.h"

namespace {

WOPosition At(double x, double y) { return WOPosition(Fint(x), Fint(y), Fint(0.0)); }

// Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only this
// helper, and the calling test goes on.
void LoadSource(TheatreMan& theatre, const thtrsrc::Source& source) {
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    in.SetFileName("frame.thr");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    theatre.LoadTheatre(in, nullptr, false);
}

// The default theatre's map frame: its one UTM structure and nine LatLongs.
thtrsrc::Source Frame() {
    // The nine points form a 3 by 3 grid with 96000 between neighbours, and the UTM anchor sits on
    // the middle one.
    thtrsrc::Source source;
    source.utms.emplace_back(128000, 128000);
    for (double y : {32000, 128000, 224000})
        for (double x : {32000, 128000, 224000}) source.latLongs.emplace_back(x, y);
    return source;
}

// The point lies 1.5 degrees east of the central meridian, so x is positive. Going back through
// Inverse must return the input to within 1e-9 degrees.
TEST(TransverseMercator, SnydersWorkedExample) {
    tmerc::Projection p;
    p.ellipsoid = tmerc::kClarke1866;
    p.centralMeridian = -75.0;
    double x, y;
    tmerc::Forward(p, 40.5, -73.5, x, y);
    EXPECT_NEAR(x, 127106.5, 0.1);
    EXPECT_NEAR(y, 4484124.4, 0.1);
    double lat, lon;
    tmerc::Inverse(p, x, y, lat, lon);
    EXPECT_NEAR(lat, 40.5, 1e-9);
    EXPECT_NEAR(lon, -73.5, 1e-9);
}

TEST(Boundary, EitherWindingGivesTheSameInside) {
    for (bool clockwise : {false, true}) {
        thtrsrc::Source source;
        source.boundary = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        // Swapping the second and fourth corners walks the same square the other way round.
        if (clockwise) std::swap(source.boundary[1], source.boundary[3]);
        TheatreMan theatre;
        LoadSource(theatre, source);
        EXPECT_TRUE(theatre.InsideCampaignBoundary(At(500, 500))) << clockwise;
        EXPECT_FALSE(theatre.InsideCampaignBoundary(At(1500, 500))) << clockwise;
        // The nearest edge of (500, 100) is the line y = 0, at a distance of 100. Outside points
        // answer 0 and not a negative distance.
        EXPECT_FLOAT_EQ(theatre.DistanceInsideBoundary(At(500, 100)), 100.0f);
        EXPECT_EQ(theatre.DistanceInsideBoundary(At(-5, 100)), 0.0f);
        const BoundaryExtents& e = theatre.ComputeBoundaryExtents();
        EXPECT_EQ(e.minX, 0);
        EXPECT_EQ(e.maxY, 1000);
        EXPECT_EQ(e.maxX, 1000);
        EXPECT_EQ(e.minY, 0);
        // Clipping: an inside point stays; an outside one comes to the edge.
        const WOPosition inside = At(200, 300);
        EXPECT_EQ(theatre.ClipToBoundary(inside, At(5000, 5000)).x.Raw(), inside.x.Raw());
        // With the anchor shifted to (500, 505), the line from (1500, 500) crosses the edge x =
        // 1000 halfway, at y = 502.5.
        const WOPosition clipped = theatre.ClipToBoundary(At(1500, 500), At(500, 500));
        EXPECT_NEAR(clipped.x.Float(), 1000.0f, 1.0f) << clockwise;
        EXPECT_NEAR(clipped.y.Float(), 502.5f, 1.0f) << clockwise;  // the anchor moved 5 m off the line
    }
}

// Fewer than three points enclose no area, so the theatre keeps no boundary lines. It treats every
// place as inside and answers a very large distance instead of 0, which would read as outside.
TEST(Boundary, WithoutThreePointsEverywhereIsInside) {
    for (size_t points : {0u, 2u}) {
        thtrsrc::Source source;
        source.boundary = {{0, 0}, {10, 0}};
        source.boundary.resize(points);
        TheatreMan theatre;
        LoadSource(theatre, source);
        EXPECT_EQ(theatre.BoundaryLineCount(), 0);
        EXPECT_TRUE(theatre.InsideCampaignBoundary(At(-99999, 12345)));
        EXPECT_EQ(theatre.DistanceInsideBoundary(At(0, 0)), 100000000.0f);
    }
}

TEST(MapReferences, UTMLettersStepOverIAndO) {
    struct Case {
        char x, y;
        int dx, dy;
        char wantX, wantY;
        int easting, northing;
    } cases[] = {{'B', 'K', -1, 0, 'A', 'K', 99999, 0}, {'J', 'K', -1, 0, 'H', 'K', 99999, 0},
                 {'H', 'V', 0, 100000, 'H', 'A', 0, 0}, {'H', 'H', 0, 100000, 'H', 'J', 0, 0},
                 {'N', 'A', 100000, -1, 'P', 'V', 0, 99999}};
    for (const Case& c : cases) {
        TheatreMan theatre;
        auto* utm = new UTMDesc;
        utm->anchor = At(5000, 5000);
        // The direction point lies straight along y from the anchor, so the grid is not rotated
        // and dx and dy carry over directly as easting and northing.
        utm->direction = At(5000, 6000);
        utm->zoneX = c.x;
        utm->zoneY = c.y;
        theatre.AddUTM(utm);
        theatre.InitGridRotations();
        char x = 0, y = 0;
        // Starting from -5 shows that the call really writes the zeros expected in several cases.
        int32_t e = -5, n = -5;
        theatre.GetUTMFromXY(At(5000 + c.dx, 5000 + c.dy), x, y, e, n);
        EXPECT_EQ(x, c.wantX) << c.x << c.y << " " << c.dx << " " << c.dy;
        EXPECT_EQ(y, c.wantY) << c.x << c.y << " " << c.dx << " " << c.dy;
        EXPECT_EQ(e, c.easting);
        EXPECT_EQ(n, c.northing);
    }
}

TEST(MapReferences, TheDefaultFrameGivesItsReferencePoints) {
    TheatreMan theatre;
    LoadSource(theatre, Frame());
    // The anchor is WK with northing 82950. Moving 100000 back on both axes gives VJ with the same
    // remainders. Moving 100000 east and 50000 north gives X, and 82950 + 50000 = 132950 runs over
    // into L with 32950 left.
    struct Case {
        double x, y;
        char zx, zy;
        int easting, northing;
        double lat, lon;
    } cases[] = {{128000, 128000, 'W', 'K', 0, 82950, 45.0, 15.0},
                 {28000, 28000, 'V', 'J', 0, 82950, 44.092906, 13.750767},
                 {228000, 178000, 'X', 'L', 0, 32950, 45.442921, 16.278681}};
    for (const Case& c : cases) {
        char zx = 0, zy = 0;
        int32_t e = 0, n = 0;
        theatre.GetUTMFromXY(At(c.x, c.y), zx, zy, e, n);
        EXPECT_EQ(zx, c.zx);
        EXPECT_EQ(zy, c.zy);
        EXPECT_EQ(e, c.easting);
        EXPECT_EQ(n, c.northing);
        double lat, lon;
        // This checks the projection itself and not the theatre, and so confirms the yardstick
        // used by the next test.
        tmerc::Inverse(tmerc::Utm33(), c.x + tmerc::kWorldEastOffset, c.y + tmerc::kWorldNorthOffset, lat, lon);
        EXPECT_NEAR(lat, c.lat, 5e-7);
        EXPECT_NEAR(lon, c.lon, 5e-7);
    }
}

TEST(MapReferences, LatLongAndBackStayNearTheProjection) {
    TheatreMan theatre;
    LoadSource(theatre, Frame());
    double worstDegrees = 0, worstMetres = 0;
    for (int y = 0; y <= 256000; y += 8000)
        for (int x = 0; x <= 256000; x += 8000) {
            double lat, lon, wantLat, wantLon;
            ASSERT_TRUE(theatre.GetLatLongFromXY(At(x, y), lat, lon));
            tmerc::Inverse(tmerc::Utm33(), x + tmerc::kWorldEastOffset, y + tmerc::kWorldNorthOffset, wantLat, wantLon);
            worstDegrees = std::max({worstDegrees, std::fabs(lat - wantLat), std::fabs(lon - wantLon)});
            WOPosition back;
            // The way back starts from the projection's exact values and not from the theatre's
            // own answer, so errors in the two directions can't cancel out.
            ASSERT_TRUE(theatre.ComputeWorldLocation(wantLat, wantLon, back));
            worstMetres = std::max(worstMetres, std::hypot(double(back.x.Float()) - x, double(back.y.Float()) - y));
        }
    // The two limits agree with each other: 0.011 degrees of latitude is about 1.2 km on the
    // ground.
    EXPECT_LT(worstDegrees, 0.011);
    EXPECT_LT(worstMetres, 1300.0);
}

}  // namespace
