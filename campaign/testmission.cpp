/*
 * Turns the text of a mission into a MissionTheatre and keeps one such mission, the test mission,
 * for the rest of the program. ReadMissionSource hands the text line by line to a Parser, which
 * cuts each line into words and lets the first word choose the handler; the handlers check the
 * values and build straight into the theatre. Order counts: a pilot or waypoint belongs to the
 * flight before it, an object to the cluster, a ship to the battle group, and squadrons and
 * legions must stand before the lines that name them. The first bad line ends the reading and
 * nothing half built is returned. TestMission reads its file once and keeps the outcome until
 * FreeTestMission.
 */
#include "campaign/testmission.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "theatre/airbase.h"
#include "theatre/avail.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"

namespace {

// Turns the source's whole degrees into radians: a heading of 90 becomes 90 * kPi / 180, about
// 1.5708.
constexpr float kPi = 3.14159265358979f;

// One line cut into words; a word in double quotes may hold blanks.
bool Split(std::string_view line, std::vector<std::string>& words, std::string& error) {
    // The caller's vector is used again for every line, so the words of the line before must go
    // first.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // Outside quotes a # ends the line, even in the middle of a word: 12#north gives the one
        // word 12. Within quotes it is plain text.
        if (line[i] == '#') break;
        // Quotes count only where a word starts; one inside a bare word is kept as a character.
        // Two quotes with nothing between them give an empty word, which still takes up its place
        // in the line.
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                error = "unterminated text";
                return false;
            }
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
            ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Holds the state that lasts from line to line: the theatre being built, the squadrons by source
// number, and the flight, cluster or battle group that the following lines add to. Every handler
// reports through a bool, with the reason left in error_. A parser serves one text and is not
// meant to go on after a failure.
class Parser {
public:
    // The theatre exists from the start because the handlers add to it directly instead of
    // collecting lines first.
    Parser() : theatre_(std::make_unique<MissionTheatre>()) {}

    bool Line(std::string_view line);
    bool Finish();
    // Leaves the parser without a theatre, so it must come last, after Finish has passed.
    std::unique_ptr<MissionTheatre> Take() { return std::move(theatre_); }
    const std::string& Error() const { return error_; }

private:
    // Always returns false, so a handler can set the reason and leave in one statement.
    bool Fail(const std::string& reason) {
        error_ = reason;
        return false;
    }
    // The next word as a number within [low, high].
    bool Number(size_t index, long low, long high, long& out);
    bool Word(size_t index, std::string& out);
    // key value pairs from index on, each looked up by the caller.
    bool Options(size_t index, const std::vector<std::string>& keys, std::vector<long>& values,
                 std::vector<bool>& seen);
    bool Squadron();
    bool Base();
    bool FlightLine();
    bool Pilot();
    bool WaypointLine();
    bool LegionLine();
    bool ClusterLine();
    bool ObjectLine();
    bool NodeLine();
    bool BattleGroupLine();
    bool ShipLine();
    bool TheatreLine();
    // Builds the id of a whole group: kGroupMember fills the place that a single aircraft's index
    // takes in TestMissionPlayerId. The handlers use kind 1 for flights, 2 for legions, 3 for
    // clusters and 4 for battle groups.
    WOID GroupId(int kind, long side, long number) {
        WOID id;
        id.Set(kind, static_cast<int>(side), static_cast<int>(number), WOID::kGroupMember);
        return id;
    }
    ::Squadron* FindSquadron(long number) const {
        // A plain search through the list; null means that no squadron line before this one gave
        // the number.
        for (const auto& [n, squadron] : squadrons_)
            if (n == number) return squadron;
        return nullptr;
    }
    bool FinishFlight();

    // Owns what has been added so far. If reading fails, it goes with the parser.
    std::unique_ptr<MissionTheatre> theatre_;
    // The pointers do not own: the squadrons belong to the theatre's list. They stay good while
    // that list grows, since each squadron is a heap object of its own.
    std::vector<std::pair<long, ::Squadron*>> squadrons_;  // by the source's numbers
    std::vector<std::string> words_;
    std::string error_;
    // The flight still open for pilot and waypoint lines, or null. FinishFlight closes it.
    AirTaskingOrderElement* flight_ = nullptr;
    // Pilot lines seen for the open flight, which is also the index of the next lineout to fill.
    int pilots_ = 0;
    // At most one of cluster_ and battleGroup_ is set, as opening either clears the other. An
    // object line after a battlegroup line therefore fails instead of joining an earlier cluster.
    MultiStaticGroup* cluster_ = nullptr;
    StdBattleGroup* battleGroup_ = nullptr;
};

bool Parser::Number(size_t index, long low, long high, long& out) {
    // The message quotes the word before the gap, so index must be at least 1; word 0 is the
    // line's key.
    if (index >= words_.size()) return Fail("missing value after \"" + words_[index - 1] + "\"");
    const std::string& word = words_[index];
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise reject a good number.
    errno = 0;
    // Base 0 lets the prefix choose: 0x10 is 16, and a leading zero means octal, so 010 is 8 and
    // 08 is refused.
    const long value = std::strtol(word.c_str(), &end, 0);
    // An empty quoted word needs its own test: strtol stops at once on the closing zero, which
    // looks like a number read to its end.
    if (word.empty() || *end != '\0' || errno != 0) return Fail("\"" + word + "\" is not a number");
    if (value < low || value > high)
        return Fail("\"" + word + "\" is outside " + std::to_string(low) + " to " + std::to_string(high));
    out = value;
    return true;
}

bool Parser::Word(size_t index, std::string& out) {
    if (index >= words_.size()) return Fail("missing name");
    out = words_[index];
    return true;
}

bool Parser::Options(size_t index, const std::vector<std::string>& keys, std::vector<long>& values,
                     std::vector<bool>& seen) {
    // Only seen is reset. values keeps the caller's defaults for absent keys and must already hold
    // one entry per key.
    seen.assign(keys.size(), false);
    while (index < words_.size()) {
        size_t k = 0;
        while (k < keys.size() && keys[k] != words_[index]) ++k;
        if (k == keys.size()) return Fail("unknown word \"" + words_[index] + "\"");
        // Any 32 bit number passes here; narrower ranges are the caller's to check. The same key
        // given twice is accepted and the later value stands.
        if (!Number(index + 1, INT32_MIN, INT32_MAX, values[k])) return false;
        seen[k] = true;
        // Steps over the key and its value. Number has already made sure that the value is there.
        index += 2;
    }
    return true;
}

// squadron <number> <aircraft type> <air base id>
bool Parser::Squadron() {
    long number, type, base;
    // A base of -1 is allowed for a squadron without one.
    if (!Number(1, 0, 32767, number) || !Number(2, 0, 32767, type) || !Number(3, -1, 63, base)) return false;
    if (words_.size() > 4) return Fail("too many values");
    if (FindSquadron(number)) return Fail("squadron " + std::to_string(number) + " twice");
    // The mission's flights bring their own aircraft: the squadron gives
    // its type and home base.
    ObjectAvailability record;
    record.type = static_cast<uint16_t>(type);
    // The field is a single byte: -1 is stored as 255, which no base id from 0 to 63 can equal.
    record.requestedBaseId = static_cast<uint8_t>(base < 0 ? 255 : base);
    auto squadron = std::make_unique<::Squadron>(record, 7);
    // The plain pointer is noted before the move below empties the unique_ptr; the squadron itself
    // stays where it is.
    squadrons_.emplace_back(number, squadron.get());
    theatre_->squadrons.push_back(std::move(squadron));
    return true;
}

// base <air base id> <side> <basing> <x> <y> <z> "name"
bool Parser::Base() {
    long id, side, basing, x, y, z;
    std::string name;
    if (!Number(1, 0, 63, id) || !Number(2, 0, 7, side) || !Number(3, 0, 4, basing) ||
        !Number(4, -8388607, 8388607, x) || !Number(5, -8388607, 8388607, y) || !Number(6, -8388607, 8388607, z) ||
        !Word(7, name))
        return false;
    std::vector<long> values(1, 0);
    std::vector<bool> seen;
    if (!Options(8, {"group"}, values, seen)) return false;
    // Tested only when given; the default 0 is in range anyway. The upper limit also keeps the
    // doubled number below within 16 bits.
    if (seen[0] && (values[0] < 0 || values[0] > 32767)) return Fail("group outside 0 to 32767");
    // A carrier flies from the mission theatre's carrier base on its battle
    // group once the mission's objects make it; a land base from the
    // campaign theatre's air base of its name once there is one. The
    // mission keeps its own id, side, basing and place for it; until then
    // the base is out of service.
    auto base = std::make_unique<TheatreBaseCATC>(nullptr, static_cast<int>(id));
    // Only an id is passed on, and nothing here looks for the group, so a carrier's base line may
    // stand before its battlegroup line.
    if (basing == CATC::kCarrier)
        base->FollowBattleGroup(theatre_.get(), GroupId(4, side, values[0]));
    else
        base->FollowCampaign();
    // A carrier's ship is the lead of the battle group of its side with
    // this number.
    base->shipGroup[1] = static_cast<uint16_t>(values[0] * 2);
    base->airBaseId = static_cast<int>(id);
    base->side = static_cast<int>(side);
    base->basing = static_cast<int>(basing);
    base->position = {Fint::FromUnits(x), Fint::FromUnits(y), Fint::FromUnits(z)};
    base->name = name;
    theatre_->airBases.push_back(std::move(base));
    return true;
}

// flight <side> <number> <aircraft count> <mission> <start mode> <start time s>
//        [squadron n] [flags n] [value n] [target <kind*65536 + side*4096 + number>]
bool Parser::FlightLine() {
    // Closes the flight before first, so a flight short of pilots or waypoints is reported at the
    // line that ends it, not at its own.
    if (!FinishFlight()) return false;
    long side, number, count, mission, mode, time;
    if (!Number(1, 0, 7, side) || !Number(2, 0, 32767, number) ||
        !Number(3, 1, AirTaskingOrderElement::kMaxAircraft, count) || !Number(4, 0, 255, mission) ||
        !Number(5, 0, 3, mode) || !Number(6, 0, 2000000, time))
        return false;
    // The values follow the order of the keys: 0 squadron, 1 flags, 2 value, 3 type, 4 second.
    std::vector<long> values(5, 0);
    std::vector<bool> seen;
    if (!Options(7, {"squadron", "flags", "value", "type", "second"}, values, seen)) return false;
    // Numbers count per side: flight 3 of side 1 and flight 3 of side 2 can both exist.
    if (theatre_->FlightAt(static_cast<int>(side), static_cast<int>(number)))
        return Fail("flight " + std::to_string(number) + " twice");
    auto element = std::make_unique<AirTaskingOrderElement>();
    element->SetId(GroupId(1, side, number));
    element->SetMission(static_cast<int>(mission));
    element->SetStartPosition(static_cast<uint8_t>(mode));
    ::Squadron* squadron = nullptr;
    if (seen[0]) {
        squadron = FindSquadron(values[0]);
        if (!squadron) return Fail("no squadron " + std::to_string(values[0]));
    }
    if (seen[1] && (values[1] < 0 || values[1] > 255)) return Fail("flags outside 0 to 255");
    if (seen[3] && (values[3] < 0 || values[3] > 32767)) return Fail("type outside 0 to 32767");
    // Needs no seen test, since the default 0 passes.
    if (values[4] < 0 || values[4] > 2000000) return Fail("second time outside 0 to 2000000");
    // The aircraft type has to come from somewhere: from the squadron or from the line itself.
    if (!squadron && !seen[3]) return Fail("a flight needs a squadron or a type");
    element->SetSquadron(squadron);
    if (seen[3]) element->SetAircraftType(static_cast<int16_t>(values[3]));
    // Seconds become milliseconds. The limit of 2000000 s gives 2000000000, just under the
    // 2147483647 an int32_t can hold.
    element->SetTimes(static_cast<int32_t>(time * 1000), static_cast<int32_t>(values[4] * 1000));
    // The mission's aircraft are its own: assigned whatever the squadron
    // holds, one lineout each.
    element->AssignAircraft(static_cast<int>(count), true);
    // Makes the lineouts that the pilot lines fill in one by one.
    element->DefineLineout(0);
    // Takes just these three bits from the flags value and sets or clears each one; other bits are
    // accepted and have no effect.
    for (const auto flag : {AirTaskingOrderElement::kRegenerate, AirTaskingOrderElement::kTriggered,
                            AirTaskingOrderElement::kContainsPlayer})
        element->SetFlag(flag, (values[1] & flag) != 0);
    theatre_->SetExtra(element->Id(), {static_cast<int32_t>(values[2]), 0.0f});
    flight_ = element.get();
    pilots_ = 0;
    if (!theatre_->AddFlight(element.get(), false, static_cast<int>(side))) return Fail("flight not added");
    // Ownership is given up only once the theatre has accepted the flight; on the failure path
    // above, the unique_ptr frees it.
    element.release();
    return true;
}

// Checks and closes the open flight, and does nothing when there is none. It runs before a flight,
// legion, cluster, node or battlegroup line and at the end of the text. Other lines leave the
// flight open, so a base or squadron line may stand between a flight and its pilots.
bool Parser::FinishFlight() {
    // Each aircraft needs exactly one pilot line: a flight of 2 with a single pilot line fails
    // here, while a third is already refused in Pilot.
    if (flight_ && pilots_ != flight_->Assigned())
        return Fail("the flight before has " + std::to_string(pilots_) + " pilot lines for " +
                    std::to_string(flight_->Assigned()) + " aircraft");
    if (flight_ && flight_->Waypoints().Count() == 0) return Fail("the flight before has no waypoints");
    flight_ = nullptr;
    return true;
}

// pilot <owner> [park <value>]
bool Parser::Pilot() {
    if (!flight_) return Fail("pilot outside a flight");
    // Pilot lines fill the lineouts in order, the first line taking index 0. Without this test the
    // index would run past the aircraft assigned.
    if (pilots_ >= flight_->Assigned()) return Fail("more pilots than aircraft");
    long owner;
    if (!Number(1, 0, 255, owner)) return false;
    // The default of -1 is what a pilot line without park hands to ParkID.
    std::vector<long> values(1, -1);
    std::vector<bool> seen;
    if (!Options(2, {"park"}, values, seen)) return false;
    // The owner as given: an unknown one is warned about when the flight is made.
    AircraftLineout* lineout = flight_->Lineout(pilots_++);
    lineout->SetOwner(static_cast<uint8_t>(owner));
    lineout->SetParkingPlace(ParkID::FromValue(static_cast<int32_t>(values[0])));
    return true;
}

// waypoint <type> <x> <y> <z> <speed> [radar n] [reaction n] [formation n]
//          [wait n] [threat n], and the other side's group met there:
//          [opposition <flight>] or [legion n] or [cluster n] or [group n]
bool Parser::WaypointLine() {
    if (!flight_) return Fail("waypoint outside a flight");
    long type, x, y, z, speed;
    if (!Number(1, 0, Waypoint::kTypes - 1, type) || !Number(2, -8388607, 8388607, x) ||
        !Number(3, -8388607, 8388607, y) || !Number(4, -8388607, 8388607, z) || !Number(5, 0, 65535, speed))
        return false;
    // The indices follow the key list below: 4 opposition, 5 threat, 6 legion, 7 cluster, 8 group.
    // kOppositionKinds relies on this order, so a new key belongs at the end.
    std::vector<long> values(9, 0);
    std::vector<bool> seen;
    if (!Options(6, {"radar", "reaction", "formation", "wait", "opposition", "threat", "legion", "cluster", "group"},
                 values, seen))
        return false;
    Waypoint waypoint;
    waypoint.type = static_cast<uint8_t>(type);
    waypoint.position = {Fint::FromUnits(x), Fint::FromUnits(y), Fint::FromUnits(z)};
    waypoint.speed = static_cast<uint16_t>(speed);
    if (seen[0]) {
        if (values[0] < 0 || values[0] > 3) return Fail("radar usage outside 0 to 3");
        waypoint.radarUsage = static_cast<uint8_t>(values[0]);
    }
    // Radar, reaction, formation and threat are written only when given, so that a Waypoint's own
    // defaults stand otherwise. The wait time is always written, 0 if absent.
    if (seen[1]) waypoint.reactionRange = static_cast<int32_t>(values[1]);
    if (seen[2]) {
        if (values[2] < 0 || values[2] > 255) return Fail("formation outside 0 to 255");
        waypoint.formation = static_cast<uint8_t>(values[2]);
    }
    waypoint.timeAtWaypoint = static_cast<int32_t>(values[3]);
    // The opposition: a flight, legion, cluster or battle group of the other
    // side, at most one of them.
    static constexpr int kOppositionKinds[][2] = {{4, 1}, {6, 2}, {7, 3}, {8, 4}};
    bool named = false;
    // Each pair is an index into values and the group kind for GroupId. Legion 5 on a waypoint of
    // a side 1 flight gives kind 2, side 2, number 5.
    for (const auto& [key, kind] : kOppositionKinds) {
        if (!seen[key]) continue;
        if (named) return Fail("a waypoint names one opposition");
        if (values[key] < 0 || values[key] > 32767) return Fail("opposition outside 0 to 32767");
        // Side 1 meets side 2, and every other side meets side 1. Whether the group exists is not
        // checked, so it may be defined further down.
        const int side = flight_->Id().Side();
        waypoint.opposition = GroupId(kind, side == 1 ? 2 : 1, values[key]);
        named = true;
    }
    if (seen[5]) {
        if (values[5] < 0 || values[5] > 255) return Fail("threat outside 0 to 255");
        waypoint.legThreats[1] = static_cast<uint8_t>(values[5]);
    }
    if (flight_->Waypoints().Count() >= 255) return Fail("a flight has at most 255 waypoints");
    flight_->Waypoints().Append(waypoint);
    return true;
}

// legion <side> <number> <owner> <x> <y> <z> <heading degrees> "name"
//        [mission n] [radar n] [formation n] [value n], then "types t t ..."
bool Parser::LegionLine() {
    long side, number, owner, x, y, z, heading;
    std::string name;
    if (!Number(1, 0, 7, side) || !Number(2, 0, 32767, number) || !Number(3, 0, 255, owner) ||
        !Number(4, -8388607, 8388607, x) || !Number(5, -8388607, 8388607, y) || !Number(6, -8388607, 8388607, z) ||
        !Number(7, -360, 360, heading) || !Word(8, name))
        return false;
    // The options stand between the name and the word types, so the search starts just after the
    // name at index 8.
    size_t types = 9;
    while (types < words_.size() && words_[types] != "types") ++types;
    if (types + 1 >= words_.size()) return Fail("a legion needs \"types\" and at least one type");
    std::vector<std::string> all = words_;
    // Options takes every word to the end of the line as pairs and would stop at types as unknown.
    // The line is cut short for it and put back afterwards. With value 3 types 10 11 after the
    // name, types is at 11, Options sees words 9 and 10, and the members are read from 12 on.
    words_.resize(types);
    std::vector<long> values(4, 0);
    std::vector<bool> seen;
    const bool options = Options(9, {"mission", "radar", "formation", "value"}, values, seen);
    // Put back before the result is tested, as the member loop below reads the full line.
    words_ = all;
    if (!options) return false;
    if (theatre_->PlacedGroupAt(static_cast<int>(side), static_cast<int>(number)))
        return Fail("legion " + std::to_string(number) + " twice");
    if (values[0] < 0 || values[0] > 255) return Fail("mission outside 0 to 255");
    if (values[1] < 0 || values[1] > 255) return Fail("radar outside 0 to 255");
    if (seen[2] && (values[2] < 0 || values[2] > 255)) return Fail("formation outside 0 to 255");
    // The mission names its legions itself: the group of older saves that
    // keeps its own name.
    auto group = std::make_unique<BackCompatPlacedGroup>();
    group->SetName(name.c_str());
    group->SetId(GroupId(2, side, number));
    group->SetOwner(static_cast<uint8_t>(owner));
    group->SetPosition({Fint::FromUnits(x), Fint::FromUnits(y), Fint::FromUnits(z)});
    group->SetHeading(static_cast<float>(heading) * kPi / 180.0f);
    group->SetMission(static_cast<uint8_t>(values[0]));
    group->SetRadarUse(static_cast<uint8_t>(values[1]));
    // Absence has its own value because 0 is a formation the line can ask for.
    group->SetFormation(seen[2] ? static_cast<uint8_t>(values[2]) : PlacedGroup::kNoFormation);
    for (size_t i = types + 1; i < words_.size(); ++i) {
        long type;
        if (!Number(i, 0, 65534, type)) return false;
        group->AddMember(static_cast<uint16_t>(type));
    }
    theatre_->SetExtra(group->Id(), {static_cast<int32_t>(values[3]), 0.0f});
    if (!theatre_->AddPlacedGroup(group.get(), false, static_cast<int>(side))) return Fail("legion not added");
    group.release();
    return true;
}

// cluster <side> <number> "name" [value n]
bool Parser::ClusterLine() {
    // Closing the flight here means that pilot and waypoint lines cannot follow a cluster.
    if (!FinishFlight()) return false;
    long side, number;
    std::string name;
    if (!Number(1, 0, 7, side) || !Number(2, 0, 32767, number) || !Word(3, name)) return false;
    std::vector<long> values(1, 0);
    std::vector<bool> seen;
    if (!Options(4, {"value"}, values, seen)) return false;
    // Looked up by number alone, unlike legions and battle groups, so two sides cannot both have a
    // cluster 4.
    if (theatre_->StaticGroupAt(static_cast<int>(number)))
        return Fail("cluster " + std::to_string(number) + " twice");
    auto group = std::make_unique<MultiStaticGroup>();
    group->SetName(name.c_str());
    group->SetId(GroupId(3, side, number));
    theatre_->SetExtra(group->Id(), {static_cast<int32_t>(values[0]), 0.0f});
    // Kept as a plain pointer for the object lines; it stays good after the release below because
    // the theatre then holds the group.
    cluster_ = group.get();
    battleGroup_ = nullptr;
    if (!theatre_->AddStaticGroup(group.get(), false)) return Fail("cluster not added");
    group.release();
    return true;
}

// object <type> <x> <y> <z> <heading degrees> [damage n]
bool Parser::ObjectLine() {
    if (!cluster_) return Fail("object outside a cluster");
    long type, x, y, z, heading;
    if (!Number(1, 0, 65534, type) || !Number(2, -8388607, 8388607, x) || !Number(3, -8388607, 8388607, y) ||
        !Number(4, -8388607, 8388607, z) || !Number(5, -360, 360, heading))
        return false;
    std::vector<long> values(1, 0);
    std::vector<bool> seen;
    if (!Options(6, {"damage"}, values, seen)) return false;
    // The damage goes into 16 bits, and a larger number would wrap round: 65536 would become 0.
    if (values[0] < 0 || values[0] > 65535) return Fail("damage outside 0 to 65535");
    auto* object = new PermanentGroundObject(static_cast<uint16_t>(type), static_cast<uint16_t>(values[0]),
                                             {Fint::FromUnits(x), Fint::FromUnits(y), Fint::FromUnits(z)});
    object->SetHeading(static_cast<float>(heading) * kPi / 180.0f);
    if (!cluster_->AddMember(object)) return Fail("too many objects");
    return true;
}

// battlegroup <side> <number> <owner> <x> <y> <z> <heading degrees>
//             <inner radius miles> <outer radius miles> "name" [value n]
bool Parser::BattleGroupLine() {
    long side, number, owner, x, y, z, heading, inner, outer;
    std::string name;
    if (!Number(1, 0, 7, side) || !Number(2, 0, 32767, number) || !Number(3, 0, 255, owner) ||
        !Number(4, -8388607, 8388607, x) || !Number(5, -8388607, 8388607, y) || !Number(6, -8388607, 8388607, z) ||
        !Number(7, -360, 360, heading) || !Number(8, 0, 255, inner) || !Number(9, 0, 255, outer) || !Word(10, name))
        return false;
    std::vector<long> values(1, 0);
    std::vector<bool> seen;
    if (!Options(11, {"value"}, values, seen)) return false;
    if (theatre_->BattleGroupAt(static_cast<int>(side), static_cast<int>(number)))
        return Fail("battle group " + std::to_string(number) + " twice");
    // No sea zones yet: the group stands at its own position, its radii
    // those a zone would give it.
    StdBattleGroup* group = theatre_->NewBattleGroup();
    // Cuts a name too long for the fixed buffer and still ends it with a zero.
    std::snprintf(group->name, sizeof group->name, "%s", name.c_str());
    group->SetId(GroupId(4, side, number));
    group->owner = static_cast<uint8_t>(owner);
    group->SetSeaZone(-1, {Fint::FromUnits(x), Fint::FromUnits(y), Fint::FromUnits(z)}, group->defaultZoneLevel,
                      static_cast<int>(inner), static_cast<int>(outer));
    // The heading travels in the extra's second number, in radians. Flights, legions and clusters
    // leave that number at 0.
    theatre_->SetExtra(group->Id(), {static_cast<int32_t>(values[0]), static_cast<float>(heading) * kPi / 180.0f});
    // Ship lines now go to this group, and clearing cluster_ stops object lines until the next
    // cluster.
    battleGroup_ = group;
    cluster_ = nullptr;
    if (!theatre_->AddBattleGroup(group, false, static_cast<int>(side))) return Fail("battle group not added");
    return true;
}

// ship <type> [damage n]
bool Parser::ShipLine() {
    if (!battleGroup_) return Fail("ship outside a battle group");
    long type;
    if (!Number(1, 0, 65534, type)) return false;
    std::vector<long> values(1, 0);
    std::vector<bool> seen;
    if (!Options(2, {"damage"}, values, seen)) return false;
    if (values[0] < 0 || values[0] > 65535) return Fail("damage outside 0 to 65535");
    if (!battleGroup_->AddShip(new PersistentCampaignObject(static_cast<uint16_t>(type),
                                                             static_cast<uint16_t>(values[0]))))
        return Fail("too many ships");
    return true;
}

// node <side>, then "group <side> <legion number>" pairs on the line, each
// legion given before; side 4: contested, where the ground battle is
bool Parser::NodeLine() {
    // This is the node's own side; the groups on it carry theirs, so one node can hold legions of
    // several sides.
    long side;
    if (!Number(1, 0, 7, side)) return false;
    std::vector<GroundGroup*> groups[Theatre::kSides];
    // Words go in threes from index 2: group 1 5 group 2 7 puts legion 5 of side 1 and legion 7 of
    // side 2 on the node. A triple cut short fails in Number.
    for (size_t i = 2; i < words_.size(); i += 3) {
        long groupSide, number;
        if (words_[i] != "group") return Fail("unknown word \"" + words_[i] + "\"");
        if (!Number(i + 1, 0, 7, groupSide) || !Number(i + 2, 0, 32767, number)) return false;
        PlacedGroup* legion = theatre_->FindPlacedGroup(GroupId(2, groupSide, number));
        if (!legion)
            return Fail("no legion " + std::to_string(number) + " of side " + std::to_string(groupSide) + " before");
        groups[groupSide].push_back(legion);
    }
    // Made only after every legion has been found, so a bad line adds no node.
    auto* node = new Node;
    // The count before adding is the index the new node will have, so the id must be set ahead of
    // AddNode.
    node->SetId(theatre_->NodeCount());
    node->SetSide(static_cast<int>(side));
    theatre_->AddNode(node);
    for (int s = 0; s < Theatre::kSides; ++s)
        if (!groups[s].empty()) node->SetGroups(s, groups[s].data(), static_cast<int>(groups[s].size()));
    return true;
}

// theatre <scale> <width> <height>: the map, width by height counts of
// scale whole units
bool Parser::TheatreLine() {
    long scale, width, height;
    // The sector grid counts at most 256 sectors of 4096 units a side.
    constexpr long kMostUnits = 256L * 4096 - 1;
    if (!Number(1, 1, kMostUnits, scale) || !Number(2, 1, kMostUnits, width) || !Number(3, 1, kMostUnits, height))
        return false;
    if (words_.size() > 4) return Fail("too many values");
    if (theatre_->hasDescription) return Fail("theatre twice");
    // The limit holds for the product, not just for each number: scale 1024 with width 1023 is
    // 1047552 and passes, while width 1024 gives 1048576 and fails.
    if (scale * width > kMostUnits || scale * height > kMostUnits)
        return Fail("a map of " + std::to_string(kMostUnits + 1) + " units a side or more");
    theatre_->description = TheatreDesc(static_cast<int32_t>(scale), static_cast<int32_t>(width),
                                        static_cast<int32_t>(height));
    theatre_->hasDescription = true;
    return true;
}

bool Parser::Line(std::string_view line) {
    if (!Split(line, words_, error_)) return false;
    // A blank line or one with only a # remark is fine and changes nothing.
    if (words_.empty()) return true;
    const std::string& key = words_[0];
    if (key == "squadron") return Squadron();
    if (key == "base") return Base();
    if (key == "flight") return FlightLine();
    if (key == "pilot") return Pilot();
    if (key == "waypoint") return WaypointLine();
    // FinishFlight runs first, and its failure skips the handler, so the message left in error_ is
    // about the flight.
    if (key == "legion") return FinishFlight() && LegionLine();
    if (key == "cluster") return ClusterLine();
    if (key == "object") return ObjectLine();
    if (key == "node") return FinishFlight() && NodeLine();
    if (key == "battlegroup") return FinishFlight() && BattleGroupLine();
    if (key == "ship") return ShipLine();
    if (key == "theatre") return TheatreLine();
    return Fail("unknown line \"" + key + "\"");
}

// The last flight has no following line to close it, so without this call a missing pilot or
// waypoint there would go unnoticed.
bool Parser::Finish() { return FinishFlight(); }

std::unique_ptr<MissionTheatre> g_testMission;
// Tells "not tried yet" from "tried without success", both of which leave g_testMission null.
bool g_testMissionRead = false;
// Set only when the file was opened and its text refused; a missing file leaves it false.
bool g_testMissionUnreadable = false;

}  // namespace

// Returns the finished theatre, or null after logging name, line number and reason. An empty text
// is valid and gives a theatre with nothing added.
std::unique_ptr<MissionTheatre> ReadMissionSource(std::string_view text, const char* name) {
    Parser parser;
    int number = 0;
    size_t start = 0;
    // With <=, a text that ends in a newline yields one last empty line, which Line accepts. After
    // the last line start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        // The words are later read as C strings, which stop at a zero: 12, a zero byte and more
        // text would otherwise pass as the number 12.
        if (text.substr(start, end - start).find('\0') != std::string_view::npos) {
            debug("ERROR: %s line %d: a zero byte in the text\n", name, number);
            return nullptr;
        }
        if (!parser.Line(text.substr(start, end - start))) {
            debug("ERROR: %s line %d: %s\n", name, number, parser.Error().c_str());
            return nullptr;
        }
        start = end + 1;
    }
    if (!parser.Finish()) {
        debug("ERROR: %s line %d: %s\n", name, number, parser.Error().c_str());
        return nullptr;
    }
    return parser.Take();
}

MissionTheatre* TestMission() {
    if (!g_testMissionRead) {
        // Set before the attempt, so that a missing or refused file is not opened and logged again
        // at every call.
        g_testMissionRead = true;
        const char* path = FileSettings::Find(kTestMissionFile, false);
        // Opened in binary, so lines may end in a carriage return; Split treats it as a blank. The
        // empty name only keeps a null pointer out of the constructor.
        std::ifstream in(path ? path : "", std::ios::binary);
        if (!path || !in) {
            debug("WARNING: no test mission (%s) in the data set\n", kTestMissionFile);
            return nullptr;
        }
        std::stringstream text;
        text << in.rdbuf();
        // The campaign's air bases find their airfields in the campaign's
        // theatre: reading the mission's own leaves it theirs.
        TheatreMan* bases = AirBase::Theatre();
        g_testMission = ReadMissionSource(text.str(), path);
        // Put back whether or not the reading worked; with no theatre set before, there is nothing
        // to restore.
        if (bases) AirBase::SetTheatre(bases);
        g_testMissionUnreadable = !g_testMission;
        if (g_testMission) debug("STATUS: test mission %s read\n", kTestMissionFile);
    }
    return g_testMission.get();
}

bool TestMissionUnreadable() {
    // Makes sure the file has been tried, as the flag means nothing before that.
    TestMission();
    return g_testMissionUnreadable;
}

// Destroys the mission, so pointers got from TestMission must not be used afterwards. Clearing
// both flags makes the next call read the file again.
void FreeTestMission() {
    g_testMission.reset();
    g_testMissionRead = false;
    g_testMissionUnreadable = false;
}

// Finds the first aircraft owned by the local player, going by side, then flight, then place in
// the flight, and returns the null id when there is none.
WOID TestMissionPlayerId(const Theatre* mission) {
    if (!mission) return WOID::Null();
    for (int side = 0; side < Theatre::kSides; ++side)
        for (int i = 0; i < mission->FlightCount(side); ++i) {
            const AirTaskingOrderElement* element = mission->FlightAt(side, i);
            if (!element) continue;
            for (int m = 0; m < element->Assigned(); ++m)
                if (element->Lineout(m) && element->Lineout(m)->Owner() == AircraftLineout::kLocalPlayer) {
                    WOID id = element->Id();
                    // Swaps the group's member field for the aircraft's index: if the second pilot
                    // of flight 3 on side 1 is the player, the id is that flight's with member 1.
                    id.Set(id.GroupType(), id.Side(), id.GroupNumber(), m);
                    return id;
                }
        }
    return WOID::Null();
}

// The theatre list's descriptions; theatre 0 without one is the test
// mission's map (beside the mission, so a program without missions links
// no reader).
const class TheatreDesc* Campaign::TheatreDesc(int index) const {
    // The word class is needed because inside Campaign the plain name TheatreDesc means this
    // method. A listed description wins, so the test mission is consulted, and if need be read,
    // only for index 0 without one.
    if (const class TheatreDesc* listed = ListedTheatreDesc(index)) return listed;
    const class MissionTheatre* mission = index == 0 ? TestMission() : nullptr;
    return mission ? mission->Description() : nullptr;
}
