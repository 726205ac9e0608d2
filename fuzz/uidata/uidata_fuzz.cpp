// Fuzzes the reader of one tag scope of the user-interface data (chosen when
// built), the input tried as a file and as a body (fuzz/support). Every
// record is read into the singleton, which is then saved and read back, so
// that what a hostile file left behind must still make a well-formed file.
#include <cstdint>
#include <vector>

#include "fuzz/support/tagfile.h"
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
    vexfuzz::TryTagFile(data, size, LoadAll);
    return 0;
}
