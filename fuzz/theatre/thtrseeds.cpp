// Writes the seeds of the theatre-file, state and node-grid fuzz targets
// (the kind each seeder is built for) into a corpus folder, by the theatre
// tool's own writers.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/theatre/thtrfuzz.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

// A theatre file and its overlay behind the two bytes that split them.
std::vector<uint8_t> Split(const std::vector<uint8_t>& main, const std::vector<uint8_t>& overlay) {
    std::vector<uint8_t> out{uint8_t(main.size() & 0xFF), uint8_t(main.size() >> 8)};
    out.insert(out.end(), main.begin(), main.end());
    out.insert(out.end(), overlay.begin(), overlay.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    thtrfuzz::Silence();
    const std::string dir = argv[1], kind = SEED_KIND;
    thtrsrc::Source source;
    std::ifstream in(VEX_SOURCE_DIR "/data/theatre/theatre.txt");
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!thtrsrc::Parse(text.str(), source, error)) return 1;
    bool ok = true;
    if (kind == "file") {
        ok &= Write(dir + "/default", Split(thtrsrc::TheatreFile(source), thtrsrc::OverlayFile(source, 2)));
        ok &= Write(dir + "/lattice", Split(thtrsrc::TheatreFile(thtrsrc::Lattice(9)), {}));
    } else if (kind == "state") {
        TheatreMan theatre;
        thtrfuzz::SmallTheatre(theatre);
        theatre.NodeAt(1)->SetPersistence(20);
        theatre.NodeAt(3)->SetChosenLandingZone(2, true);
        theatre.CreateLandAirBases();
        Fieldbook out;
        out.OpenForWrite();
        theatre.SaveState(out);
        ok &= Write(dir + "/state", out.Bytes());
    } else {
        const thtrsrc::Source lattice = thtrsrc::Lattice(9);
        ok &= Write(dir + "/land", thtrsrc::NodeGrid(lattice, [](double, double) { return false; }));
        ok &= Write(dir + "/coast", thtrsrc::NodeGrid(lattice, [](double x, double y) { return x + y < 6000; }));
    }
    return ok ? 0 : 1;
}
