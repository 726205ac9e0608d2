/*
 * Reads and writes the two map reference records as numbered tags, and derives a grid rotation and
 * decimal degrees from them. Load handles one tag per call, and Save emits the same numbers, which
 * the scope tables at the top pair with readable names. The rotation is neither saved nor worked
 * out on loading, so ComputeRotation has to run once both the anchor and the direction point are
 * in place.
 */
#include "theatre/utmdesc.h"

#include <cmath>

namespace {

// Declared ahead because the scope objects and their init functions refer to each other.
void InitUtm();
void InitLatLong();
TagScope g_utm("UTM Coordinate Structure", InitUtm, 1);
TagScope g_latLong("LatLong Structure", InitLatLong, 1);

void InitUtm() {
    DefineScope(g_utm, nullptr,
                {{8, "Anchor Point"}, {9, "Direction Point"}, {10, "Zone X"}, {11, "Zone Y"}, {12, "X coordinate"},
                 {13, "Y coordinate"}});
}

void InitLatLong() {
    DefineScope(g_latLong, nullptr,
                {{8, "Position"},
                 {9, "Degrees Latitude"},
                 {10, "Minutes Latitude"},
                 {11, "Seconds Latitude"},
                 {12, "Degrees Longitude"},
                 {13, "Minutes Longitude"},
                 {14, "Seconds Longitude"},
                 {15, "Latitude Direction"},
                 {16, "Longitude Direction"}});
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TagScope& UTMDesc::Scope() { return g_utm; }
TagScope& LatLong::Scope() { return g_latLong; }

// Measures the angle in radians from the y axis: a direction point straight up from the anchor
// gives acos(0) - pi/2 = 0. An offset of (3, 4) has length 5 and gives acos(0.6) - pi/2, about
// -0.64.
void UTMDesc::ComputeRotation() {
    const double dx = direction.x.Units() - anchor.x.Units();
    const double dy = direction.y.Units() - anchor.y.Units();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Guards the division below. The sines and cosines are still refreshed afterwards, so no
    // values from an earlier rotation remain.
    if (length == 0.0) {
        debug("WARNING: a UTM structure's direction point lies on its anchor; its rotation is 0");
        rotation = 0.0f;
    } else {
        rotation = static_cast<float>(std::acos(dx / length) - kPi / 2);
    }
    sinRotation = std::sin(rotation);
    cosRotation = std::cos(rotation);
    sinNegRotation = std::sin(-rotation);
    cosNegRotation = std::cos(-rotation);
}

void UTMDesc::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: anchor = GetPositionWhole(file); break;
        case 9: direction = GetPositionWhole(file); break;
        case 10: zoneX = file.GetChar(); break;
        case 11: zoneY = file.GetChar(); break;
        case 12: xCoordinate = file.GetInt32(); break;
        case 13: yCoordinate = file.GetInt32(); break;
        default: file.UnhandledTag(tag, "Unknown tag in UTM Coordinate load"); break;
    }
}

// Leaves out the rotation and its sines and cosines, which can be derived again from the two
// points.
void UTMDesc::Save(Fieldbook& file) const {
    file.PutTag(8);
    PutPositionWhole(file, anchor);
    file.PutTag(9);
    PutPositionWhole(file, direction);
    file.PutTag(10);
    file.PutChar(zoneX);
    file.PutTag(11);
    file.PutChar(zoneY);
    file.PutTag(12);
    file.PutInt32(xCoordinate);
    file.PutTag(13);
    file.PutInt32(yCoordinate);
}

double LatLong::Latitude() const {
    const double lat = degreesLatitude + minutesLatitude * 0.01666 + secondsLatitude * 0.0002777;
    return latitudeDirection != 0 ? -lat : lat;
}

double LatLong::Longitude() const {
    const double lon = degreesLongitude + minutesLongitude * 0.01666 + secondsLongitude * 0.0002777;
    return longitudeDirection == 2 ? lon : -lon;
}

void LatLong::Load(Fieldbook& file, Tag& tag) {
    // The order must follow tags 9 to 16, as the index is the tag number less 9: tag 13 reaches
    // entry 4, the longitude minutes. Save's array has to keep the same order.
    int32_t* fields[] = {&degreesLatitude,  &minutesLatitude,  &secondsLatitude,   &degreesLongitude,
                         &minutesLongitude, &secondsLongitude, &latitudeDirection, &longitudeDirection};
    if (tag.Number() == 8)
        position = GetPositionWhole(file);
    else if (tag.Number() >= 9 && tag.Number() <= 16)
        *fields[tag.Number() - 9] = file.GetInt32();
    else
        file.UnhandledTag(tag, "Unknown tag in Lat Long load!");
}

void LatLong::Save(Fieldbook& file) const {
    file.PutTag(8);
    PutPositionWhole(file, position);
    const int32_t fields[] = {degreesLatitude,  minutesLatitude,  secondsLatitude,   degreesLongitude,
                              minutesLongitude, secondsLongitude, latitudeDirection, longitudeDirection};
    for (int i = 0; i < 8; ++i) {
        file.PutTag(9 + i);
        file.PutInt32(fields[i]);
    }
}
