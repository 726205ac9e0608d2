// Fuzzes the reader of one tag scope of the user-interface data (chosen when
// built): an input is tried as a whole file, then as the body of a file with
// a header made to fit it, so that mutations get past the checksum. Every
// record is read into the singleton, which is then saved and read back, so
// that what a hostile file left behind must still make a well-formed file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "uidata/uidata.h"

namespace {

#if defined(UIDATA_FUZZ_SCOPE_common)
using Object = UICommonData;
#elif defined(UIDATA_FUZZ_SCOPE_briefing)
using Object = UIBriefingData;
#elif defined(UIDATA_FUZZ_SCOPE_campaign)
using Object = UICampaignBriefingData;
#else
using Object = UIDebriefingData;
#endif

void Quiet(const char*, void*) {}

void LoadAll(Fieldbook& file) {
    Object& object = *Object::Instance();
    object.ResetMission();
    while (file.AtRecord() && object.LoadFromFieldbook(file)) {
    }
    file.Close();
    Fieldbook out;
    out.OpenForWrite();
    object.SaveToFieldbook(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    if (!out.Close()) __builtin_trap();
    Fieldbook back;
    if (!back.OpenForRead(bytes.data(), bytes.size())) __builtin_trap();
    object.LoadFromFieldbook(back);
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
