// Writes inputs of the roster's fuzz target (see page10_fuzz.cpp) into the
// corpus folder given as argument.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"

namespace {

// The open slots are number, fieldbook, picture and rank, in the order AirWing passes them; the
// doubled percents leave %s and %n as text in the wing's name.
const char* const kAirWing =
    "[AirWing]\nNumber=%d\nName=Wing %%s %%n\nPatch=10183\nPlayerSquadron=1\nFieldbook=%s\nSquadrons=2\n"
    "[Squadron0]\nNumber=1\nName=VFA-1\nPatch=10197\nPlayerPilot=0\nPilots=3\n"
    "[Squadron0.Pilot0]\nNumber=0\nPlayer=1\nName=Pat\nCallsign=Red Dog\nPicture=%s\nRank=%d\nStatus=2\n"
    "[Squadron0.Pilot1]\nNumber=1\nName=Lee\nPicture=PPVEXSIM02\nStatus=0\n"
    "[Squadron0.Pilot2]\nNumber=2\nName=Kim\nStatus=1\nHeight=74\n"
    "[Squadron1]\nNumber=2\nName=VFA-2\nPilots=1\n[Squadron1.Pilot0]\nNumber=0\nName=Sam\n";

// Text beyond 2047 characters would be cut off, so a longer template needs a larger buffer.
std::string AirWing(int number, const char* fieldbook, const char* picture, int rank) {
    char text[2048];
    std::snprintf(text, sizeof text, kAirWing, number, fieldbook, picture, rank);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page10_seeds <corpus folder>\n");
        return 2;
    }
    const std::string zero(1, '\0');
    // The first part lists portraits, and later parts become files from 0021 on. The first seed's
    // pictures match portraits it creates, the second starts with an empty list, and the third
    // announces 99 squadrons but has a section for only one.
    const std::vector<std::string> seeds = {
        "PPVEXSIM01\nPPVEXSIM02\nPPVEXSIM03" + zero + AirWing(1, "???", "PPVEXSIM03", 2) + zero +
            AirWing(2, "TESSELSettings_0021.Tag", "PPVEXSIM01", 6),
        "" + zero + AirWing(1, "../x", "../../etc/passwd", 9) + zero + AirWing(1, "x", "C:\\DATA\\PP", -1) + zero +
            AirWing(3, "..\\..\\vexsettings.ini", "", 0),
        "A\nB" + zero + "[AirWing]\nNumber=\nSquadrons=99\n[Squadron0]\nPilots=-4\n" + zero + AirWing(2, "", "A", 1),
    };
    return fuzzseeds::Write(argv[1], seeds);
}
