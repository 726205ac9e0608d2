// Writes user-interface data files: one record of each of brieflib's four
// tag scopes, with a value in every persisted field that differs from the
// field's first value, each tag in the order brieflib writes it. The tag
// numbers and the order are typed here apart from the library, so a file of
// this writer read by brieflib and saved again must give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

class Fieldbook;

namespace uitagwriter {

// "UI Common Data".
void WriteCommon(Fieldbook& file);
// "Single Class Example" (the briefing data), with has escort and the
// forward air controller set.
void WriteBriefing(Fieldbook& file);
// "UICampaignBriefingData": two replacement entries and eight ordnance types.
void WriteCampaignBriefing(Fieldbook& file);
// "UIDebriefingData": three allied advances, one enemy advance, one
// stalemate, kills of types 5 and 399, losses of sides 1 and 2.
void WriteDebriefing(Fieldbook& file);

// The bytes of a file holding what write wrote.
std::vector<uint8_t> Bytes(void (*write)(Fieldbook&));

}  // namespace uitagwriter
