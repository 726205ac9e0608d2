// The string-table decoder, the store parser and the theatre-description
// reader (with its file list, written back as the theatre tab saves it)
// take any bytes without failing; the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "outside/corekit/corekit.h"
#include "outside/settings/internal.h"
#include "outside/settings/settings.h"
#include "outside/settings/store.h"
#include "outside/settings/stringtable.h"

namespace {
void Quiet(const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (debug_set_sink(Quiet, nullptr), true);
    (void)once;
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        settings::StringMap texts;
        settings::DecodeStringTable(bytes, "fuzz", texts);
    } else if (data[0] & 2) {
        SettingsStore store;
        store.Parse(bytes, "fuzz");
        TheaterSettings theatre;
        if (SettingsIo::ReadTheater(theatre, store, "fuzz")) {
            for (int i = -1; i <= theatre.TheaterNumberOfFiles(); ++i) {
                (void)theatre.TheaterFileName(i);
                theatre.SetTheaterDiskType(i, 1);
            }
            SettingsStore written;
            SettingsIo::WriteTheater(theatre, written);
        }
    } else {
        SettingsStore store;
        store.Parse(bytes, "fuzz");
        SettingsStore copy;
        copy.Parse(store.Text(), "copy");
    }
    return 0;
}
