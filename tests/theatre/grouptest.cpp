/*
 * Supplies the group tests with a fixed table of object types and a single text, and turns records
 * into bytes or readable text through in-memory Fieldbooks. CampaignData reaches the table through
 * two function pointers that are set while a Types object lives.
 */
#include "tests/theatre/grouptest.h"

namespace grouptest {

namespace {

bool TypeOf(int type, CampaignTypeInfo* info) {
    switch (type) {
        case 10: info->value = 5, info->hitPoints = 100, info->flags = WOFlags::FromObjectType(2, 1, 1, false); break;
        case 11: info->value = 7, info->hitPoints = 100, info->flags = WOFlags::FromObjectType(2, 2, 2, true); break;
        case 20: info->value = 30, info->hitPoints = 200, info->flags = WOFlags::FromObjectType(16, 1, 0, false); break;
        case 30:
            info->value = 90, info->hitPoints = 400, info->flags = WOFlags::FromObjectType(32, 1, 0, true);
            info->flightDeck = true, info->airfieldIndex = 3;
            break;
        case 31: info->value = 40, info->hitPoints = 400, info->flags = WOFlags::FromObjectType(32, 4, 0, true); break;
        case 40: info->value = 10, info->hitPoints = 100, info->flags = WOFlags::FromObjectType(1, 1, 0, true); break;
        // An unknown type leaves before the name is set, so info stays as the caller passed it.
        default: return false;
    }
    info->name = type == 20 ? "Depot" : "Vehicle";
    return true;
}

const char* TextOf(int32_t id) { return id == 501 ? "Northern Depots" : nullptr; }

}  // namespace

Types::Types() {
    CampaignData::SetTypeSource(TypeOf);
    CampaignData::SetTextSource(TextOf);
}

// Sets the sources to null and does not bring back earlier ones, so of two overlapping Types
// objects the first to go ends the table for both.
Types::~Types() {
    CampaignData::SetTypeSource(nullptr);
    CampaignData::SetTextSource(nullptr);
}

std::vector<uint8_t> Bytes(const std::function<void(Fieldbook&)>& write) {
    Fieldbook out;
    out.OpenForWrite();
    write(out);
    // Copied into a vector of its own, so the result does not depend on the Fieldbook after Close.
    std::vector<uint8_t> bytes = out.Bytes();
    out.Close();
    return bytes;
}

std::string Dump(const std::vector<uint8_t>& bytes) {
    Fieldbook in;
    in.SetFileName("dump");
    if (!in.OpenForRead(bytes.data(), bytes.size())) return "";
    return in.DumpText();
}

}  // namespace grouptest
