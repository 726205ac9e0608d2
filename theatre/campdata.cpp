/*
 * Answers questions about types and texts through two process-wide callbacks, putting fixed
 * defaults in place of whatever a callback cannot supply.
 */
#include "theatre/campdata.h"

#include <string>
#include <unordered_map>

namespace {

CampaignData::TypeSource g_types = nullptr;
CampaignData::TextSource g_texts = nullptr;

}  // namespace

void CampaignData::SetTypeSource(TypeSource source) { g_types = source; }
void CampaignData::SetTextSource(TextSource source) { g_texts = source; }

CampaignTypeInfo CampaignData::Type(int type) {
    CampaignTypeInfo info;
    if (g_types && g_types(type, &info)) {
        info.known = true;
        if (!info.name) info.name = "";
    } else {
        // A source that fails may have filled part of the record, so it is cleared.
        info = CampaignTypeInfo();
    }
    return info;
}

const char* CampaignData::Text(int32_t stringId) {
    const char* text = g_texts ? g_texts(stringId) : nullptr;
    if (!text) return "???";
    // Texts are cut to 254 characters; the cut copies live as long as the process.
    static std::unordered_map<std::string, std::string> cut;
    std::string whole(text);
    if (whole.size() <= 254) return text;
    // Keyed by the whole text, so repeats share one copy. Map elements do not move when it grows,
    // so returned pointers stay valid.
    auto [it, added] = cut.emplace(whole, whole.substr(0, 254));
    (void)added;
    return it->second.c_str();
}
