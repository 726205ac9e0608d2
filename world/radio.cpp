#include "world/radio.h"

#include <cctype>
#include <cstring>
#include <string>

#include "world/wobject.h"

namespace {

struct Callsign {
    WOID id;
    std::string text;
};
Callsign g_callsigns[RadioDirector::kCallsigns];

}  // namespace

void RadioDirector::FreeCallsigns() {
    for (Callsign& entry : g_callsigns) entry = Callsign();
}

void RadioDirector::AddCallsign(const WorldObject* object, const char* text) {
    if (!object) return;
    for (Callsign& entry : g_callsigns) {
        if (!entry.id.IsNull()) continue;
        entry.id = object->Id();
        entry.text = text ? text : "";
        if (object->IsPlayer())
            if (const size_t star = entry.text.rfind('*'); star != std::string::npos) entry.text.resize(star);
        for (char& c : entry.text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return;
    }
}

const char* RadioDirector::CallsignOf(const WorldObject* object) {
    if (!object) return nullptr;
    for (const Callsign& entry : g_callsigns)
        if (!entry.id.IsNull() && entry.id == object->Id()) return entry.text.c_str();
    return nullptr;
}
