// Fuzzes the theatre file with its overlay: the first two bytes split the
// input into the file and the overlay (each tried whole and as a bare body);
// the loaded theatre then builds its front, moves it, answers the map
// queries and saves its state.
#include <string>

#include <unistd.h>

#include "fuzz/theatre/thtrfuzz.h"

namespace {

void Exercise(TheatreMan& theatre) {
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    theatre.RebuildFront();
    for (int i = 0; i < theatre.NodeCount(); ++i) theatre.NodeAt(i)->SetFrontNode(1, (i & 1) != 0);
    BlockList<Node*, 20> red, blue, contested, still;
    theatre.MoveFrontLine(red, blue, contested, still);
    const WOPosition at(Fint(1000.0f), Fint(-2000.0f), Fint(0.0f));
    char zx, zy;
    int32_t e, n;
    double lat, lon;
    theatre.GetUTMFromXY(at, zx, zy, e, n);
    if (theatre.GetLatLongFromXY(at, lat, lon)) {
        WOPosition back;
        theatre.ComputeWorldLocation(lat, lon, back);
    }
    theatre.ClipToBoundary(at, theatre.NodeCount() ? theatre.NodeAt(0)->Position() : at);
    theatre.ChooseLandingZone(2);
    theatre.LandTroops(2);
    thtrfuzz::SaveState(theatre);
    theatre.StepZones();
    theatre.SequenceEnd();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    thtrfuzz::Silence();
    static const std::string overlay = "/tmp/thtrfile_fuzz." + std::to_string(getpid()) + ".thr";
    size_t split = size >= 2 ? (data[0] | (data[1] << 8)) : 0;
    const uint8_t* body = size >= 2 ? data + 2 : data;
    const size_t bodySize = size >= 2 ? size - 2 : 0;
    if (split > bodySize) split = bodySize;
    for (int sealed = 0; sealed < 2; ++sealed) {
        std::vector<uint8_t> main(body, body + split), extra(body + split, body + bodySize);
        if (sealed) {
            main = vexfuzz::SealBody(body, split);
            extra = vexfuzz::SealBody(body + split, bodySize - split);
        }
        if (FILE* out = std::fopen(overlay.c_str(), "wb")) {
            std::fwrite(extra.data(), 1, extra.size(), out);
            std::fclose(out);
        }
        TheatreMan theatre;
        Fieldbook file;
        file.SetFileName("fuzz.thr");
        file.OpenForRead(main.data(), main.size());
        theatre.LoadTheatre(file, overlay.c_str(), true);
        Exercise(theatre);
    }
    Fieldbook::ForgetStrings();
    return 0;
}
