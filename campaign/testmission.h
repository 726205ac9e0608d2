// The test mission: a readable mission source (data/campaign/mission.txt,
// format in data/campaign/README.md) turned into the theatre's records the
// object manager builds its groups from. It stands in for the campaign's
// own missions until the world model generates them.
#pragma once

#include <memory>
#include <string_view>

#include "campaign/theatre.h"

// The file name of the test mission in the data set.
inline constexpr const char* kTestMissionFile = "testmsn.txt";

// Null, with "ERROR: <name> line <n>: <reason>", when a line cannot be read.
std::unique_ptr<MissionTheatre> ReadMissionSource(std::string_view text, const char* name);

// The test mission of the data set, read once on first use; null when the
// data set has none or it cannot be read.
MissionTheatre* TestMission();
// The id of the aircraft the local player flies in the mission (the first
// lineout of owner 0); null when it has none.
WOID TestMissionPlayerId(const Theatre* mission);
// True when the data set has a test mission whose text cannot be read (its
// ERROR names the file and the line); reads it when not yet read.
bool TestMissionUnreadable();
// Forgets the test mission (the next TestMission reads it again).
void FreeTestMission();
