// Fuzzes the saved theatre state, loaded over a small theatre (whole and as
// a bare body) and saved again.
#include "fuzz/theatre/thtrfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    thtrfuzz::Silence();
    for (int sealed = 0; sealed < 2; ++sealed) {
        const std::vector<uint8_t> bytes = sealed ? vexfuzz::SealBody(data, size) : std::vector<uint8_t>(data, data + size);
        TheatreMan theatre;
        thtrfuzz::SmallTheatre(theatre);
        Fieldbook file;
        file.SetFileName("state.tag");
        file.OpenForRead(bytes.data(), bytes.size());
        theatre.LoadState(file);
        thtrfuzz::SaveState(theatre);
    }
    Fieldbook::ForgetStrings();
    return 0;
}
