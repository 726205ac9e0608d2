// Writes the airfield fuzz target's seeds by the theatre tool's writers:
// a land airfield and a carrier deck of the data set's layouts, the data
// set's cvfields.tag, and a land and a carrier air base by type.
#include <memory>
#include <string>

#include "fuzz/support/tagfile.h"
#include "fuzz/theatre/thtrfuzz.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"

namespace {

template <class Write>
std::vector<uint8_t> Bytes(Write write) {
    Fieldbook out;
    out.OpenForWrite();
    write(out);
    std::vector<uint8_t> bytes = out.Bytes();
    out.Close();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    thtrfuzz::Silence();
    const std::string dir = argv[1];
    thtrsrc::Source source;
    source.airfields.push_back({"Seed Field", 4000, 4000, 12, "SFD"});
    source.decks.push_back({"Seed Deck", 70, "SDK"});
    std::unique_ptr<Airfield> field(thtrsrc::MakeAirfield(source.airfields[0], 0));
    std::unique_ptr<CarrierAirfield> deck(thtrsrc::MakeDeck(source.decks[0], 0));
    bool ok = vexfuzz::WriteTagSeeds(dir + "/land", Bytes([&](Fieldbook& f) { field->SaveWithinScope(f); }));
    ok &= vexfuzz::WriteTagSeeds(dir + "/deck", Bytes([&](Fieldbook& f) { deck->SaveWithinScope(f); }));
    ok &= vexfuzz::WriteTagSeeds(dir + "/cvfields", thtrsrc::CarrierAirfieldFile(source));
    TheatreMan theatre;
    thtrfuzz::SmallTheatre(theatre);
    theatre.CreateLandAirBases();
    WOID group;
    group.Set(4, 2, 0, 255);
    theatre.AddAirBase(new CarrierAirBase(nullptr, group), true);
    static TagScope holder("Air Base Fuzz", nullptr, 1);
    ok &= vexfuzz::WriteTagSeeds(dir + "/bases", Bytes([&](Fieldbook& f) {
        f.OpenScope(holder);
        for (int i = 0; i < theatre.AirBaseCount(); ++i) {
            f.PutTag(8);
            theatre.AirBaseAt(i)->SaveByType(f);
        }
        f.CloseScope();
    }));
    return ok ? 0 : 1;
}
