// Real air bases for the tests' missions: airfields and decks of the
// standard layouts (the theatre tool's), their air bases and adapters in
// the mission's own theatre, and the mission's adapter of each, as the data
// set's bases are made.
#pragma once

#include <string>

class MissionTheatre;
class TheatreBaseCATC;

namespace realbase {

// A land base whose 3000 m runway runs through (x, y) toward the heading
// (degrees clockwise from north), its taxiway 150 m to the right of it and
// its ramp, tree and pile beyond; id the mission's, kind its basing.
TheatreBaseCATC* AddField(MissionTheatre& theatre, int id, int side, float x, float y, float heading,
                          const std::string& name, int kind = 1);
// A carrier base on the standard deck, on the side's battle group of that
// number (made when the theatre has none).
TheatreBaseCATC* AddDeck(MissionTheatre& theatre, int id, int side, int group, const std::string& name);
// Damage the base's airfield so that it is out of service (4) or back (0).
void SetStatus(TheatreBaseCATC& base, int status);

}  // namespace realbase
