// What the world model reads of the campaign's fixed data: the object
// property database's value, hit points and classification of a type, its
// object name, and the texts of the campaign tables' language table. The
// program sets the sources when it loads that data; without a source a type
// is worth nothing, has no hit points and no name, and a text is "???".
#pragma once

#include <cstdint>

#include "shell/woflags.h"

struct CampaignTypeInfo {
    bool known = false;
    uint16_t value = 0;
    uint16_t hitPoints = 0;
    WOFlags flags;             // category, sub-category, function, radar
    bool flightDeck = false;   // a ship aircraft land on
    uint8_t airfieldIndex = 0; // the byte after the flight-deck flag
    const char* name = "";     // the object name
};

class CampaignData {
public:
    using TypeSource = bool (*)(int type, CampaignTypeInfo* info);
    using TextSource = const char* (*)(int32_t stringId);

    static void SetTypeSource(TypeSource source);
    static void SetTextSource(TextSource source);

    // An unknown type (or no source) gives the empty record.
    static CampaignTypeInfo Type(int type);
    // The text of a string id cut to 254 characters; "???" without one.
    static const char* Text(int32_t stringId);
};
