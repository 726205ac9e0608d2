// Fuzzes the tagged-file reader: an input is tried as a whole file, then
// as the body of a file with a header made to fit it, so that mutations get
// past the checksum to the structure check and the loads. Records are read
// as waypoints, strike packages or a scope whose handler reads values of
// every kind, lists and nested records in an order set by the tag number.
#include <cstdint>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "world/strike.h"
#include "world/waypoint.h"

namespace {

void Quiet(const char*, void*) {}

TagScope g_any("Fuzz Any", nullptr, 1);

void ReadAny(void* depth, Fieldbook& file, Tag& tag) {
    int& level = *static_cast<int*>(depth);
    for (int i = 0; i < 6; ++i) {
        switch ((tag.Number() + i) % 11) {
            case 0: file.GetByte(); break;
            case 1: file.GetChar(); break;
            case 2: file.GetInt16(); break;
            case 3: file.GetUInt16(); break;
            case 4: file.GetInt32(); break;
            case 5: file.GetUInt32(); break;
            case 6: file.GetFloat(); break;
            case 7: file.GetString(); break;
            case 8:
                if (file.StartList()) {
                    file.GetInt32();
                    if (tag.Number() & 1) file.ReadEndList();  // else left for the load to close
                }
                break;
            case 9:
                if (level < 8) {
                    ++level;
                    file.LoadWithinScope(g_any, depth, ReadAny);
                    --level;
                }
                break;
            default: file.UnhandledTag(tag, "Fuzz doesn't understand"); break;
        }
    }
}

void LoadAll(Fieldbook& file) {
    (void)file.DumpText();
    while (file.AtRecord()) {
        Waypoint waypoint;
        StrikePackage package;
        int depth = 0;
        if (!waypoint.Load(file) && !package.Load(file) && !file.LoadWithinScope(g_any, &depth, ReadAny)) break;
    }
    file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (debug_open("/dev/null", false, 0), debug_set_sink(Quiet, nullptr), true);
    (void)quiet;
    Fieldbook file;
    file.SetFileName("fuzz.tag");
    if (file.OpenForRead(data, size)) LoadAll(file);

    std::vector<uint8_t> sealed(Fieldbook::kHeaderSize + size);
    const uint32_t magic = Fieldbook::kMagic, body = uint32_t(size);
    const uint32_t crc = Fieldbook::Checksum(data, size);
    std::memcpy(&sealed[0], &magic, 4);
    sealed[4] = uint8_t(Fieldbook::kVersion);
    std::memcpy(&sealed[8], &body, 4);
    std::memcpy(&sealed[12], &crc, 4);
    if (size) std::memcpy(&sealed[Fieldbook::kHeaderSize], data, size);
    if (file.OpenForRead(sealed.data(), sealed.size())) LoadAll(file);
    Fieldbook::ForgetStrings();
    return 0;
}
