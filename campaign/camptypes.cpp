#include "campaign/camptypes.h"

#include "shell/propmgr.h"
#include "theatre/campdata.h"

namespace camptypes {
namespace {

// A ship's record: aircraft land on it, and on which carrier airfield.
constexpr int kShipKind = 6;
constexpr int kFlightDeckByte = 982;
constexpr int kAirfieldIndexByte = 983;

}  // namespace

bool FromProperties(int type, CampaignTypeInfo* info) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(type) : nullptr;
    if (!record || !info) return false;
    info->value = record->value;
    info->hitPoints = record->hitPoints;
    info->flags = record->Flags();
    if (record->kind == kShipKind && record->RecordSize() > kAirfieldIndexByte) {
        info->flightDeck = record->Record()[kFlightDeckByte] != 0;
        info->airfieldIndex = record->Record()[kAirfieldIndexByte];
    }
    // The name field is cut to its last byte, so it always ends.
    info->name = record->displayName[ObjectProperty::kNameLength - 1] == '\0' ? record->displayName : "";
    return true;
}

}  // namespace camptypes
