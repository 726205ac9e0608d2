// The campaign's fixed data of each object type from the property database
// (theatre/campdata.h's type source): its value, hit points, classification,
// a ship's flight-deck flag and carrier-airfield index, and its name.
#pragma once

struct CampaignTypeInfo;

namespace camptypes {

// The loaded property database's record of the type; false without one.
bool FromProperties(int type, CampaignTypeInfo* info);

}  // namespace camptypes
