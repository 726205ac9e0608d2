// campsides: the sides of the data set's campaign as a new campaign makes
// them (the first campaign type, the data set's theatre, the theatre
// generated): the campaign's log of it on standard output.
//   campsides <data set> [seed]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "campaign/campaign.h"
#include "outside/corekit/corekit.h"
#include "tools/campaign/campsession.h"

namespace {

void ToStdout(const char* line, void*) { std::puts(line); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: campsides <data set> [seed]\n");
        return 2;
    }
    const long seed = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1;
    if (seed < 0 || seed > 65535) {
        std::fprintf(stderr, "campsides: the seed is 0-65535\n");
        return 2;
    }
    char pattern[] = "/tmp/campsides.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::fprintf(stderr, "campsides: no folder for the settings\n");
        return 1;
    }
    debug_set_sink(ToStdout, nullptr);
    int status = 1;
    {
        campsession::Session session(argv[1], std::string(dir) + "/vexsettings.ini");
        if (session.Ok()) {
            Campaign& campaign = session.Get();
            campaign.SetRandomSeed(static_cast<uint16_t>(seed));
            campaign.SelectGenerationType(Campaign::kCampaign1);
            campaign.SelectTheatre(1);
            campaign.GenerateTheatre();
            status = 0;
        }
    }
    debug_set_sink(nullptr, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}
