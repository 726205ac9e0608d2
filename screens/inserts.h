// The insert texts of a template as the screens fill them: %1 first, names
// taken literally, short inserts cut to the formatter's limit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outside/settings/settings.h"
#include "uidata/uidata.h"

namespace screens {

// The longest short insert the formatter takes.
constexpr size_t kShortInsert = 255;

// The insert texts of a template, %1 first.
class Inserts {
public:
    explicit Inserts(int count) : texts_(static_cast<size_t>(count)) {}
    std::string& operator[](int number) { return texts_.at(static_cast<size_t>(number - 1)); }
    const std::string& operator[](int number) const { return texts_.at(static_cast<size_t>(number - 1)); }
    int Count() const { return static_cast<int>(texts_.size()); }
    // The texts as the formatter takes them, null-terminated; valid while
    // this object is unchanged.
    const char* const* Arguments() const {
        arguments_.clear();
        for (const std::string& text : texts_) arguments_.push_back(text.c_str());
        arguments_.push_back(nullptr);
        return arguments_.data();
    }

private:
    std::vector<std::string> texts_;
    mutable std::vector<const char*> arguments_;
};

// A name as an insert: its "%" stand for themselves when the text is
// expanded (names typed by players or read from files never expand).
inline std::string Literal(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '%') out.push_back('%');
        out.push_back(*p);
    }
    return out;
}

// A short insert: at most kShortInsert characters.
inline std::string Short(std::string text) {
    if (text.size() > kShortInsert) text.resize(kShortInsert);
    return text;
}

// Inserts 1 to 11, which the campaign's texts share: the player's pilot
// (name, callsign, rank and its short form), squadron, air wing, base, day,
// cycle and the cycle's start.
inline void FillPilotAndDay(Inserts& inserts) {
    if (const PilotSettings* pilot = PlayerPilotSettings()) {
        char rank[256] = {};
        inserts[1] = Literal(pilot->PilotName());
        inserts[2] = Literal(pilot->Callsign());
        inserts[3] = Literal(pilot->ConstructPilotRank(rank, 255, false));
        inserts[4] = Literal(pilot->ConstructPilotRank(rank, 255, true));
    }
    if (const SquadronSettings* squadron = PlayerSquadronSettings()) inserts[5] = Literal(squadron->SquadronName());
    inserts[7] = Literal(PlayerAirWingSettings()->AirWingName());
    if (const UICommonData* common = UICommonData::Instance()) {
        inserts[8] = Short(Literal(common->PlayerSquadronAirbaseName()));
        inserts[9] = std::to_string(common->Day());
        inserts[10] = std::to_string(common->Cycle());
        inserts[11] = Short(Literal(common->CycleStartTime()));
    }
}

}  // namespace screens
