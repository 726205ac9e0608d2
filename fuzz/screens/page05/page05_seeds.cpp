// Writes inputs of the campaign screen's fuzz target (see page05_fuzz.cpp)
// into the corpus folder given as argument.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"

namespace {

// The head the target copies out before it splits at zero bytes, so zeros inside it do no harm. On
// a little-endian machine Words(12901, 8) gives 65 32 00 00 08 00 00 00 in hex.
std::string Words(int32_t image, int32_t frames) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &image, 4);
    std::memcpy(bytes.data() + 4, &frames, 4);
    return bytes;
}

// A doubled percent comes out single, so the description keeps %s, %n and %1 as plain text.
const char* const kAirWing =
    "[AirWing]\nNumber=1\nName=Carrier Air Wing 1\nPlayerSquadron=1\nDescription=%%s %%n %%1 first cruise\n"
    "Location=%d\nFieldbook=%s\nTheaterSelected=1\nTheaterGenerated=1\nMissionGenerated=1\nSquadrons=1\n\n"
    "[Mission]\nGenerationType=%d\nTheater=1\n";

std::string AirWing(int location, const char* fieldbook, int type) {
    char text[1024];
    std::snprintf(text, sizeof text, kAirWing, location, fieldbook, type);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page05_seeds <corpus folder>\n");
        return 2;
    }
    // Built by length, because a "\0" literal would append nothing.
    const std::string zero(1, '\0');
    // After the words come the texts, the mission names and the files, numbered from 0023. In the
    // second seed the type byte 255 gives aircraft number 255 % 5 = 0.
    const std::vector<std::string> seeds = {
        Words(12901, 8) + "1666\tCampaign\n1667\tSingle mission\n39501\tSelecting %s\n" + zero +
            "\x03Strike on the bridge\n\x05Patrol\n\x03Strike on the bridge\n" + zero + AirWing(1, "???", 1),
        Words(-1, 1 << 30) + "1665\t%99 %n\n" + zero + "\xffSweep\n" + zero + AirWing(4, "TESSELSettings_0021.Tag", 2) +
            zero + AirWing(9, "..\\..\\vexsettings.ini", 7),
        Words(0, 0) + zero + zero + AirWing(0, "", 1) + zero + "[AirWing]\nNumber=\nLocation=-3\n",
    };
    return fuzzseeds::Write(argv[1], seeds);
}
