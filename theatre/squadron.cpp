/*
 * Keeps count of the aircraft a squadron has and has assigned, and lists its flights without
 * owning them. AssignAircraft, UnassignAircraft and RemoveFlight change the assigned count, while
 * TransferAircraft moves aircraft between two listed flights and FillMission is built on it.
 * Flights point back at their squadron, so dropping the list also clears those pointers. A flight
 * is saved as its group number alone, so a load has to run between BeginLoad and EndLoad, which
 * supply the theatre and side to look it up in.
 */
#include "theatre/squadron.h"

#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/avail.h"
#include "theatre/theatre.h"

namespace {

void InitSquadron();
TagScope g_squadron("A Squadron of Aircraft", InitSquadron, 1);
void InitSquadron() {
    DefineScope(g_squadron, nullptr,
                {{8, "Aircraft Type"},
                 {9, "Number of Aircraft"},
                 {10, "Name"},
                 {11, "Flight"},
                 {12, "Airbase"},
                 {13, "Assigned"},
                 {14, "Side"},
                 {15, "Primary Base"},
                 {16, "Secondary Base"},
                 {17, "Requested Base Id"}});
}

// LoadTag is handed just the squadron, so the theatre and side reach it through these globals;
// loads for different sides must not overlap.
Theatre* g_loadTheatre = nullptr;
int g_loadSide = 7;

}  // namespace

TagScope& Squadron::Scope() { return g_squadron; }

Squadron::Squadron(const ObjectAvailability& record, int side)
    : aircraftType_(record.type),
      side_(static_cast<uint8_t>(side)),
      primaryBase_(record.primaryBase),
      secondaryBase_(record.secondaryBase),
      requestedBaseId_(record.requestedBaseId) {
    // The smaller of the squadron size and the free aircraft, held to 0 to 255: size 24 with 10
    // free gives 10. The record itself is not changed here.
    int n = record.squadronSize < record.Free() ? record.squadronSize : record.Free();
    number_ = static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
}

// The flights are still looked into here, so listed ones have to be alive. The pointer check
// spares a flight that has since gone to another squadron.
Squadron::~Squadron() {
    for (AirTaskingOrderElement* flight : flights_)
        if (flight && flight->squadron_ == this) flight->squadron_ = nullptr;
}

void Squadron::ClearFlights() {
    for (AirTaskingOrderElement* flight : flights_)
        if (flight && flight->squadron_ == this) flight->squadron_ = nullptr;
    flights_.Clear();
    assigned_ = 0;
}

// Null brings back the default name, while an empty string counts as a name and is saved.
void Squadron::SetName(const char* name) {
    hasName_ = name != nullptr;
    name_ = name ? name : "";
}

bool Squadron::AssignAircraft(int n) {
    // All or nothing: with 12 aircraft and 8 assigned, 4 are granted and 5 refused. The sum thus
    // stays within number_ and fits the byte.
    if (n < 0 || number_ - assigned_ < n) return false;
    assigned_ = static_cast<uint8_t>(assigned_ + n);
    return true;
}

void Squadron::UnassignAircraft(int n) { assigned_ = static_cast<uint8_t>(assigned_ > n ? assigned_ - n : 0); }

void Squadron::AddFlight(AirTaskingOrderElement* element) {
    if (flights_.Count() >= blocklistdetail::kMaxCapacity) {
        debug("WARNING: squadron %s holds at most %d flights", Name(), blocklistdetail::kMaxCapacity);
        return;
    }
    flights_.Append(element);
}

bool Squadron::HasFlight(const AirTaskingOrderElement* element) const {
    for (const AirTaskingOrderElement* flight : flights_)
        if (flight == element) return true;
    return false;
}

void Squadron::RemoveFlight(AirTaskingOrderElement* element) {
    for (int i = 0; i < flights_.Count(); ++i)
        if (flights_[i] == element) {
            flights_.RemoveRange(i, i);
            // The flight's aircraft become free for AssignAircraft again; an element that is not
            // listed changes nothing.
            UnassignAircraft(element->Assigned());
            return;
        }
}

// Keeps the slot, so flight indexes still hold, and leaves assigned_ alone. A null replacement
// leaves an empty slot, which is why loops that look into a flight test for null.
void Squadron::ReplaceFlight(AirTaskingOrderElement* old, AirTaskingOrderElement* replacement) {
    for (AirTaskingOrderElement*& flight : flights_)
        if (flight == old) {
            flight = replacement;
            return;
        }
}

// The lost aircraft count as assigned ones, so both numbers drop: 12 with 8 assigned, losing 3,
// leaves 9 and 5.
void Squadron::LoseAircraft(int n) {
    number_ = static_cast<uint8_t>(number_ > n ? number_ - n : 0);
    assigned_ = static_cast<uint8_t>(assigned_ > n ? assigned_ - n : 0);
}

bool Squadron::TransferAircraft(int from, int to, int n) {
    if (from == to || n == 0) return true;
    if (from < 0 || to < 0 || from >= flights_.Count() || to >= flights_.Count()) return false;
    AirTaskingOrderElement* giver = flights_[from];
    AirTaskingOrderElement* taker = flights_[to];
    if (!giver || !taker || giver->Assigned() < n) return false;
    if (taker->Assigned() + n > AirTaskingOrderElement::kMaxAircraft) return false;
    // A flight whose lineout is defined takes no aircraft: nothing moves.
    if (taker->Flags() & AirTaskingOrderElement::kLineoutDefined) return false;
    giver->ReleaseAircraft(n);
    taker->AssignAircraft(n, false);
    return true;
}

bool Squadron::FillMission(int missionType) {
    bool any = false;
    for (int a = 0; a < flights_.Count(); ++a) {
        AirTaskingOrderElement* flight = flights_[a];
        if (!flight || flight->Mission() != missionType) continue;
        int need = flight->Recommended() - flight->Assigned();
        debug("Mission %d requires %d more aircraft\n", a, need);
        // Looks for givers from the end of the list, passing over flights of the same mission. A
        // need of 3 met by givers holding 2 and then 4 takes 2 and 1. After a refused transfer the
        // need stands and the next giver is tried; a need of zero or less skips the loop.
        for (int v = flights_.Count() - 1; v >= 0 && need > 0; --v) {
            AirTaskingOrderElement* other = flights_[v];
            if (!other || other->Mission() == missionType) continue;
            const int take = other->Assigned() < need ? other->Assigned() : need;
            if (take > 0 && TransferAircraft(v, a, take)) {
                need -= take;
                any = true;
            }
        }
    }
    // True once anything has moved, even if a flight is still short.
    return any;
}

void Squadron::BeginLoad(Theatre* theatre, int side) {
    g_loadTheatre = theatre;
    g_loadSide = side;
}

void Squadron::EndLoad() {
    g_loadTheatre = nullptr;
    g_loadSide = 7;
}

void Squadron::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutUInt16(aircraftType_);
    file.PutTag(9);
    file.PutByte(number_);
    file.PutTag(14);
    file.PutByte(side_);
    file.PutTag(13);
    file.PutByte(assigned_);
    file.PutTag(15);
    file.PutByte(static_cast<uint8_t>(primaryBase_));
    file.PutTag(16);
    file.PutByte(static_cast<uint8_t>(secondaryBase_));
    file.PutTag(17);
    file.PutByte(requestedBaseId_);
    if (hasName_) {
        file.PutTag(10);
        file.PutString(name_.c_str());
    }
    for (const AirTaskingOrderElement* flight : flights_) {
        if (!flight) continue;
        file.PutTag(11);
        file.PutUInt16(static_cast<uint16_t>(flight->Id().GroupNumber()));
    }
}

void Squadron::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(g_squadron);
    Save(file);
    file.CloseScope();
}

bool Squadron::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(g_squadron, this, LoadTag); }

void Squadron::LoadTag(void* object, Fieldbook& file, Tag& tag) {
    auto* squadron = static_cast<Squadron*>(object);
    switch (tag.Number()) {
        case 8: squadron->aircraftType_ = file.GetUInt16(); break;
        case 9: squadron->number_ = file.GetByte(); break;
        case 10: squadron->SetName(file.GetString()); break;
        case 11: {
            // The number is read even without a theatre, so that the tag's value is used up. A
            // number with no flight behind it is passed over.
            const int number = file.GetUInt16();
            AirTaskingOrderElement* flight = g_loadTheatre ? g_loadTheatre->FlightAt(g_loadSide, number) : nullptr;
            if (flight) flight->SetSquadron(squadron);
            break;
        }
        // The base id is read inside the message's arguments, so removing the message would also
        // remove the read of the tag's value.
        case 12:
            // Air bases are not in the theatre yet: the squadron stays unbased.
            debug("WARNING: %s: squadron %s: air base %d is not in the theatre; the squadron is unbased",
                  file.FileName(), squadron->Name(), file.GetByte());
            break;
        case 13: squadron->assigned_ = file.GetByte(); break;
        case 14: squadron->side_ = file.GetByte(); break;
        case 15: squadron->primaryBase_ = file.GetByte(); break;
        case 16: squadron->secondaryBase_ = file.GetByte(); break;
        case 17: squadron->requestedBaseId_ = file.GetByte(); break;
        default: file.UnhandledTag(tag, "Squadron");
    }
}
