/*
 * Turns radio calls into text and speech and brings them to the receivers' controllers, on this
 * machine and over the network. Send is the centre: a call that can be spoken waits as a Delivery,
 * whose text is shown when the speech starts and whose call is handed over when it ends; any other
 * call goes through Receive at once. The same director state holds the player's radio menus, and
 * refreshing the kind menu opens and closes voices. Callsigns live outside that state and must be
 * built before Create, which copies them into the menus. The game around it is reached mainly
 * through g_links.
 */
#include "world/radio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "control/battlemgr.h"
#include "control/controlo.h"
#include "control/playerctl.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/radiocmp.h"
#include "world/radiosnd.h"
#include "world/wobject.h"
#include "world/woseam.h"

namespace {

// An entry with a null id is free. The id is kept rather than a pointer, so an entry can outlast
// its object.
struct Callsign {
    WOID id;
    std::string text;
};
Callsign g_callsigns[RadioDirector::kCallsigns];

RadioLinks g_programLinks;
// Never null, because UseLinks puts the program's own links back when given null; the code below
// uses it untested.
RadioLinks* g_links = &g_programLinks;

constexpr int kMenuText = 100;  // characters of a menu text
// Characters kept of the two fallback names, without the terminator, for which LoadText adds room.
constexpr int kFlightNameLength = 8;
constexpr int kLeadNameLength = 7;
constexpr int kStringTextLength = 50;

// Menu ids.
constexpr int kKindFirst = 24582;
constexpr int kTowerFirst = 24596;
constexpr int kFlightFirst = 24603;
constexpr int kPictureFirst = 24613;
constexpr int kContactFirst = 24616;
constexpr int kAllPlayersItem = 24594;
constexpr int kFlightName = 24646;
constexpr int kLeadName = 24647;

// Ranges of 2D distance (units) for the menus.
constexpr float kGroundContactRange = 46300.0f;
// Range i belongs to tower item i, from the widest to the narrowest.
constexpr float kTowerRanges[] = {92600.0f, 46300.0f, 9260.0f};

bool Between(int id, int first, int last) { return id >= first && id <= last; }

// Null gives an empty string. The cast to unsigned char is needed because toupper is undefined for
// the negative values a plain char can hold.
std::string Upper(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The caller owns the copy and must release it with delete[], as SetItemText does.
char* CopyText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Owns the item's text: the old one is freed first, so it must be null or come from CopyText, and
// the new text must not point into it. Null leaves the item without a text.
void SetItemText(RadioMenuItem& item, const char* text) {
    delete[] item.text;
    item.text = text ? CopyText(Upper(text)) : nullptr;
}

// The buffer holds length characters and a terminator, nine bytes for a length of 8. Returning
// through c_str cuts the string at the first zero; returning the buffer itself would keep the
// padding and make an empty text look non-empty.
std::string LoadText(int id, int length) {
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    buffer[0] = '\0';
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), buffer.data(), length + 1);
    return buffer.c_str();
}

ControlObject* ControllerOf(WorldObject* object) { return object ? object->Controller() : nullptr; }

// A spoken message waiting for its speech to begin and end.
struct Delivery {
    // Ids rather than pointers: speaker and receivers may be gone by the time the speech ends, so
    // they are looked up again at each step.
    WOID speaker;
    WOID receivers[RadioDirector::kMaxReceivers];
    int count = 0;
    int messageId = 0;
    std::string text;
    float channel = 0.0f;
    // The channel the speech plays on, by which CloseVoice finds the records it cuts off. It is
    // not the radio frequency, which is the field channel.
    int soundChannel = -1;
    // Set by the first start callback, so that a second one doesn't show the text again.
    bool started = false;
};

}  // namespace

// Everything that lives from Create to Destroy: the menus, the open voices and the calls waiting
// for their speech. The speech callbacks come in through Started and Ended.
class RadioDirectorState {
public:
    RadioDirectorState();
    ~RadioDirectorState();

    void OpenVoice(int voice);
    void CloseVoice(int voice);
    void FollowAvailability();
    void Speak(Delivery* record, const int* fragments, int count, uint32_t delay);
    bool Live(const Delivery* record) const;
    void Started(Delivery* record);
    void Ended(Delivery* record);
    void Deliver(const Delivery& record);
    void Forget(const Delivery* record);
    void WarnOnce(int messageId, const char* why);

    RadioMenuItem kindItems[7] = {};
    RadioMenuItem towerItems[4] = {};
    RadioMenuItem flightItems[10] = {};
    RadioMenuItem pictureItems[3] = {};
    RadioMenuItem contactItems[5] = {};
    // Indexed like kindItems: entries from 1 on are the player's flight mates, and entry 0, the
    // whole flight, stays null.
    WOID recipientIds[8];
    int currentKind = -1;
    // Entries 0 to 6 are other players, matched by index with playerIds; entry 7 addresses all of
    // them.
    RadioMenuItem playerItems[10] = {};
    WOID playerIds[10];
    int playerCount = 0;
    std::unique_ptr<RadioComposer> composer;
    // Borrowed from the links, not owned. When it is null no voice opens, and every call is
    // delivered without speech.
    RadioSpeech* speech = nullptr;
    // The sound channel of each voice, -1 while the voice is closed.
    int voices[RadioDirector::kVoices];
    // When the last queued speech ends, on the clock of RealNow. It is shared by all voices, so a
    // call on one voice waits for a call on another.
    uint32_t speechEnd = 0;
    // Owns the records. Each is allocated by itself, so its address, which the speech callbacks
    // carry as user data, holds while the list changes.
    std::list<std::unique_ptr<Delivery>> deliveries;
    // Message ids already warned about.
    std::set<int> warned;
};

namespace {

// Null outside the span from Create to Destroy; the public functions test it before they touch the
// state.
std::unique_ptr<RadioDirectorState> g_director;

// Items take consecutive ids from firstId, which are also their string ids: the four tower items
// are 24596 to 24599. The array must start zeroed, since SetItemText frees the text it finds.
template <size_t N>
void FillMenu(RadioMenuItem (&items)[N], int firstId) {
    for (size_t i = 0; i < N; ++i) {
        items[i].id = firstId + static_cast<int>(i);
        SetItemText(items[i], LoadText(items[i].id, kMenuText).c_str());
        items[i].available = 1;
    }
}

template <size_t N>
void FreeMenu(RadioMenuItem (&items)[N]) {
    for (RadioMenuItem& item : items) SetItemText(item, nullptr);
}

// user is the Delivery handed to Play. The callback may come after the director or the record has
// gone, so the director is tested here and the record in Started and Ended.
void OnSpeechStart(Sound*, int, void* user) {
    if (g_director) g_director->Started(static_cast<Delivery*>(user));
}

void OnSpeechEnd(Sound*, int, void* user) {
    if (g_director) g_director->Ended(static_cast<Delivery*>(user));
}

// The player's flight and the player's place in it.
Flight* FlightOf(WorldObject* object) { return object ? dynamic_cast<Flight*>(object->Group()) : nullptr; }

}  // namespace

RadioDirectorState::RadioDirectorState() {
    // Zero counts as an open channel, so closed has to be -1.
    std::fill(std::begin(voices), std::end(voices), -1);
}

// The menu texts are plain arrays that no member frees, so each menu is emptied here.
RadioDirectorState::~RadioDirectorState() {
    FreeMenu(kindItems);
    FreeMenu(towerItems);
    FreeMenu(flightItems);
    FreeMenu(pictureItems);
    FreeMenu(contactItems);
    FreeMenu(playerItems);
}

// Opening an open voice changes nothing, which lets FollowAvailability call this at each menu
// refresh. Without a free channel the voice stays at -1 and its calls go out unspoken.
void RadioDirectorState::OpenVoice(int voice) {
    if (voices[voice] >= 0 || !speech) return;
    voices[voice] = speech->Open(RadioDirector::kVoiceLists[voice]);
    if (voices[voice] < 0) debug("WARNING: no sound channel left for radio voice %d", voice);
}

// A speech cut off by its channel closing still reaches its receivers.
void RadioDirectorState::CloseVoice(int voice) {
    const int channel = voices[voice];
    if (channel < 0) return;
    // Marked closed before anything is delivered: a call sent in answer by a receiver below finds
    // no channel here and is not queued on the one being closed.
    voices[voice] = -1;
    if (speech) speech->Close(channel);
    for (auto it = deliveries.begin(); it != deliveries.end();) {
        if ((*it)->soundChannel != channel) {
            ++it;
            continue;
        }
        // The record leaves the list before it is delivered, so a late end callback no longer
        // finds it and the receivers get the call once.
        const std::unique_ptr<Delivery> record = std::move(*it);
        it = deliveries.erase(it);
        Deliver(*record);
    }
}

void RadioDirectorState::WarnOnce(int messageId, const char* why) {
    // insert reports true only for an id not yet in the set. One message thus warns once per
    // director, even if it later fails for another reason.
    if (warned.insert(messageId).second)
        debug("WARNING: radio message %d %s: delivered without speech", messageId, why);
}

// Compares addresses without reading through the pointer, so it can be asked about a record that
// was already freed.
bool RadioDirectorState::Live(const Delivery* record) const {
    for (const auto& d : deliveries)
        if (d.get() == record) return true;
    return false;
}

// Destroys the record as well; the caller's pointer is dead afterwards.
void RadioDirectorState::Forget(const Delivery* record) {
    deliveries.remove_if([record](const std::unique_ptr<Delivery>& d) { return d.get() == record; });
}

// The texts go out as the speech begins: to each receiver and, once, to
// the player who hears it.
void RadioDirectorState::Started(Delivery* record) {
    // Live has to come first, because reading started from a freed record would be undefined.
    if (!Live(record) || record->started) return;
    record->started = true;
    debug("Radio speech %.1f: %d \"%s\"", record->channel, record->messageId, record->text.c_str());
    WorldObject* speaker = g_links->FindObject(record->speaker);
    WorldObject* player = g_links->Player();
    bool playerHasIt = false;
    for (int i = 0; i < record->count; ++i) {
        WorldObject* receiver = g_links->FindObject(record->receivers[i]);
        if (!receiver) continue;
        if (ControlObject* controller = ControllerOf(receiver))
            controller->ReceiveRadioText(speaker, record->text.c_str(), record->channel);
        if (receiver == player) playerHasIt = true;
    }
    // Speech is heard whoever it is addressed to. With no player ControllerOf gives null and
    // nothing is shown.
    if (!playerHasIt)
        if (ControlObject* controller = ControllerOf(player))
            controller->ReceiveRadioText(speaker, record->text.c_str(), record->channel);
}

// Hands the call itself to the receivers that still exist; those whose id no longer finds an
// object, or that have no controller, are passed over.
void RadioDirectorState::Deliver(const Delivery& record) {
    WorldObject* speaker = g_links->FindObject(record.speaker);
    for (int i = 0; i < record.count; ++i)
        if (ControlObject* controller = ControllerOf(g_links->FindObject(record.receivers[i])))
            controller->ReceiveRadioCall(speaker, record.messageId, record.channel);
}

void RadioDirectorState::Ended(Delivery* record) {
    if (!Live(record)) return;
    // Delivered before it is forgotten, since Forget frees the record that Deliver reads.
    Deliver(*record);
    Forget(record);
}

// Which voices are open follows the kind menu: the wingmen, the ground
// contact and the carrier speak only while the player can call them.
void RadioDirectorState::FollowAvailability() {
    // Pairs of kind item and voice. Item 0, the whole flight, has no voice of its own, and item 4,
    // early warning, is left out because Create opens its voice regardless of the menu.
    const int follows[][2] = {{1, RadioDirector::kWingman2},
                              {2, RadioDirector::kWingman3},
                              {3, RadioDirector::kWingman4},
                              {5, RadioDirector::kGroundContactVoice},
                              {6, RadioDirector::kCarrierVoice}};
    for (const auto& [item, voice] : follows) {
        if (kindItems[item].available) OpenVoice(voice);
        else CloseVoice(voice);
    }
}

// ---- the director

void RadioDirector::UseLinks(RadioLinks* links) { g_links = links ? links : &g_programLinks; }

void RadioDirector::FreeCallsigns() {
    for (Callsign& entry : g_callsigns) entry = Callsign();
}

// Takes the first free entry; when the table is full the callsign is dropped without a word.
// Adding an object twice leaves the first text in force, as CallsignOf stops at the first match.
void RadioDirector::AddCallsign(const WorldObject* object, const char* text) {
    if (!object) return;
    for (Callsign& entry : g_callsigns) {
        if (!entry.id.IsNull()) continue;
        entry.id = object->Id();
        entry.text = text ? text : "";
        // A player's name is cut at its last star: "Eagle*2" is stored as "EAGLE". Other objects
        // keep the star.
        if (object->IsPlayer())
            if (const size_t star = entry.text.rfind('*'); star != std::string::npos) entry.text.resize(star);
        entry.text = Upper(entry.text.c_str());
        return;
    }
}

// The text belongs to the table and goes stale when the callsigns are freed or rebuilt. Null means
// the object has no entry, while an empty string can be a stored callsign.
const char* RadioDirector::CallsignOf(const WorldObject* object) {
    if (!object) return nullptr;
    for (const Callsign& entry : g_callsigns)
        if (!entry.id.IsNull() && entry.id == object->Id()) return entry.text.c_str();
    return nullptr;
}

// Names the player's flight and, in a network game, every player in a slot. Outside a network the
// mates take the pilot's callsign with their place counted from 1: if "Viper" leads four, they
// become VIPER, VIPER 2, VIPER 3 and VIPER 4. In a network game the numbered mates take the
// nickname of the flight's first member instead.
void RadioDirector::BuildCallsigns() {
    FreeCallsigns();
    const std::string fallback = LoadText(kFlightName, kFlightNameLength);
    const std::string leadName = LoadText(kLeadName, kLeadNameLength);
    WorldObject* player = g_links->Player();
    WOGroup* flight = player ? player->Group() : nullptr;
    const bool network = g_links->NetworkGame();
    const int members = flight ? flight->Count() : 0;

    // Null when the object is null or sits in no slot; the name then falls back to the loaded
    // string.
    auto nickNameOf = [](const WorldObject* object) -> const char* {
        for (int slot = 0; object && slot < g_links->PlayerSlots(); ++slot)
            if (g_links->SlotObject(slot) == object) return g_links->NickName(slot);
        return nullptr;
    };
    std::string name;
    if (network && members > 1) {
        if (const char* nick = nickNameOf(flight->FirstMember())) name = nick;
    } else {
        name = g_links->PilotCallsign() ? g_links->PilotCallsign() : "";
    }
    if (name.empty()) name = fallback;
    char text[64];
    if (network) {
        for (int slot = 0; slot < g_links->PlayerSlots(); ++slot)
            if (WorldObject* object = g_links->SlotObject(slot)) AddCallsign(object, g_links->NickName(slot));
        if (members >= 2) {
            for (int i = 0; i < members; ++i) {
                WorldObject* member = flight->Member(i);
                // Players are skipped because the slot loop has already named them.
                if (!member || member->IsPlayer()) continue;
                // A first member not flown by a player gets the loaded lead name instead of a
                // numbered one.
                if (i == 0) std::snprintf(text, sizeof text, "%s", leadName.c_str());
                else std::snprintf(text, sizeof text, "%s %d", name.c_str(), i + 1);
                AddCallsign(member, text);
            }
        }
        return;
    }
    for (int i = 0; i < members; ++i) {
        WorldObject* member = flight->Member(i);
        if (member == player) {
            AddCallsign(member, g_links->PilotCallsign());
            continue;
        }
        // The first member carries the bare name; numbering starts with 2 for the second.
        if (i == 0) std::snprintf(text, sizeof text, "%s", name.c_str());
        else std::snprintf(text, sizeof text, "%s %d", name.c_str(), i + 1);
        AddCallsign(member, text);
    }
}

// Does nothing while a director exists. The callsigns must be built by now, because the menus take
// copies of them here and don't follow later changes.
void RadioDirector::Create() {
    if (g_director) return;
    g_director = std::make_unique<RadioDirectorState>();
    RadioDirectorState& d = *g_director;
    d.composer = std::make_unique<RadioComposer>(*g_links);
    // Must precede the OpenVoice calls, which give up without speech. It is fetched just once, so
    // links have to be switched before Create.
    d.speech = g_links->Speech();
    d.OpenVoice(kOwnVoice);
    d.OpenVoice(kEarlyWarningVoice);
    // Airfield traffic is always heard.
    d.OpenVoice(kTowerVoice);
    FillMenu(d.kindItems, kKindFirst);
    FillMenu(d.towerItems, kTowerFirst);
    FillMenu(d.flightItems, kFlightFirst);
    FillMenu(d.pictureItems, kPictureFirst);
    FillMenu(d.contactItems, kContactFirst);

    WorldObject* player = g_links->Player();
    WOGroup* flight = player ? player->Group() : nullptr;
    if (flight && flight->Count() >= 2 && flight->Count() <= Flight::kMaxMembers) {
        // Counts mates, not places: with the player second of four, members 0, 2 and 3 fill
        // entries 1, 2 and 3. The callsign replaces the menu text loaded above.
        int next = 1;
        for (int i = 0; i < flight->Count(); ++i) {
            WorldObject* member = flight->Member(i);
            if (!member || member == player) continue;
            d.recipientIds[next] = member->Id();
            SetItemText(d.kindItems[next], CallsignOf(member));
            ++next;
        }
    }
    // Stops at seven to keep entry 7 for the item that addresses all players. Further players
    // can't be picked singly.
    for (int slot = 0; slot < g_links->PlayerSlots() && d.playerCount < 7; ++slot) {
        WorldObject* object = g_links->SlotObject(slot);
        if (!object || object == player) continue;
        SetItemText(d.playerItems[d.playerCount], CallsignOf(object));
        d.playerIds[d.playerCount] = object->Id();
        ++d.playerCount;
    }
    d.playerItems[7].id = kAllPlayersItem;
    SetItemText(d.playerItems[7], LoadText(kAllPlayersItem, kMenuText).c_str());
}

void RadioDirector::Destroy() {
    if (!g_director) return;
    g_director->composer.reset();
    // What is still queued ends with the flight, undelivered.
    g_director->deliveries.clear();
    // Has to follow the clearing of the list, because closing a voice delivers the records still
    // on its channel, and to precede the reset, because it does nothing without a director.
    StopSpeech();
    CloseInterruptions();
    g_director.reset();
}

bool RadioDirector::Exists() { return g_director != nullptr; }

int RadioDirector::VoiceChannel(int voice) {
    // -1 stands alike for no director, a voice out of range and a closed voice.
    return g_director && voice >= 0 && voice < kVoices ? g_director->voices[voice] : -1;
}

uint32_t RadioDirector::SpeechEnd() { return g_director ? g_director->speechEnd : 0; }

// ---- menus

RadioMenuItem* RadioDirector::PlayerFlightCallsigns(int* count) {
    // Refreshes the seven kinds of recipient from the present state of the game and returns the
    // director's own array, which stays valid until Destroy.
    WorldObject* player = g_links->Player();
    if (!g_director || !player) {
        if (count) *count = 0;
        return nullptr;
    }
    RadioDirectorState& d = *g_director;
    d.currentKind = -1;
    if (count) *count = 7;
    for (int i = 0; i < 4; ++i) d.kindItems[i].available = 0;
    WOGroup* group = player->Group();
    // Only the leader of a flight of two or more can call wingmen; for anyone else items 0 to 3
    // stay off.
    if (group && group->Count() > 1 && group->FirstMember() == player) {
        d.kindItems[0].available = 1;
        for (int i = 1; i < group->Count(); ++i) {
            const WorldObject* member = group->Member(i);
            // The member number in the id picks the item, not the place in the list, so a mate
            // keeps its item if the list closes up after a loss.
            const int index = member ? member->Id().Member() : 0;
            if (index >= 1 && index <= 3) d.kindItems[index].available = 1;
        }
    }
    d.kindItems[4].available = g_links->EarlyWarning(player->Side());
    d.kindItems[5].available = 0;
    // The ground contact can be called on mission kind 1 alone, while the target group exists and
    // lies within 46300 units, height ignored.
    if (Flight* flight = FlightOf(player); flight && flight->Mission() == 1 && !flight->TargetId().IsNull()) {
        const WOGroup* target = g_links->FindGroup(flight->TargetId());
        d.kindItems[5].available =
            target && WOPositionWithinRange2D(target->Position(), player->Position(), kGroundContactRange);
    }
    const ATC* home = g_links->HomeATC(player);
    d.kindItems[6].available = home && home->IsCarrier();
    // This refresh is what opens and closes the voices. A voice that closes here hands its waiting
    // calls to their receivers at once.
    d.FollowAvailability();
    return d.kindItems;
}

RadioMenuItem* RadioDirector::RecipientsByType(int kind, int* count) {
    // The answer for an unknown kind or a missing player: null and a count of 0.
    auto none = [count]() -> RadioMenuItem* {
        if (count) *count = 0;
        return nullptr;
    };
    WorldObject* player = g_links->Player();
    if (!g_director || !player) return none();
    RadioDirectorState& d = *g_director;
    d.currentKind = kind;
    ControlObject* controller = ControllerOf(player);
    // Kinds 0 to 3, the whole flight and the single wingmen, share one menu.
    if (kind >= 0 && kind <= 3) {
        const bool target = controller && controller->CurrentTarget();
        // These four need a target because they are the messages 24604 to 24607, for which Send
        // passes the speaker's target along.
        for (int i = 1; i <= 4; ++i) d.flightItems[i].available = target;
        d.flightItems[8].available = g_links->PlayerAirborne();
        if (count) *count = 10;
        return d.flightItems;
    }
    if (kind == 4) {
        const bool picture = g_links->DatalinkPicture();
        d.pictureItems[0].available = !picture;
        d.pictureItems[1].available = picture;
        d.pictureItems[2].available = d.composer && d.composer->FindBogey();
        if (count) *count = 3;
        return d.pictureItems;
    }
    if (kind == 5) {
        // Items 1 and 2 exclude each other: which one is offered depends on the second radio.
        const bool second = g_links->SecondRadio();
        d.contactItems[0].available = d.contactItems[3].available = d.contactItems[4].available = 1;
        d.contactItems[1].available = !second;
        d.contactItems[2].available = second;
        if (count) *count = 5;
        return d.contactItems;
    }
    if (kind == 6) {
        const ATC* home = g_links->HomeATC(player);
        // On the ground only item 3 is offered, and that only with a home field.
        if (!g_links->PlayerAirborne()) {
            for (int i = 0; i < 3; ++i) d.towerItems[i].available = 0;
            d.towerItems[3].available = home != nullptr;
        } else if (home) {
            const WOPosition at = home->Position();
            // The ranges nest: at 30000 units items 0 and 1 are offered, but not item 2, which
            // needs 9260.
            for (int i = 0; i < 3; ++i)
                d.towerItems[i].available = WOPositionWithinRange2D(at, player->Position(), kTowerRanges[i]);
            d.towerItems[2].available = d.towerItems[2].available && d.towerItems[1].available;
            d.towerItems[3].available = 1;
        } else {
            for (RadioMenuItem& item : d.towerItems) item.available = 0;
        }
        if (count) *count = 4;
        return d.towerItems;
    }
    return none();
}

WorldObject** RadioDirector::RecipientByIndex(int kind, int* count) {
    // Shared by all calls: the next one overwrites the result, so it must be used or copied first.
    static WorldObject* receivers[4];
    std::fill(std::begin(receivers), std::end(receivers), nullptr);
    int n = 0;
    WorldObject* player = g_links->Player();
    // Kind 0 collects the player's mates, at most four; a flight of one gives null and a count of
    // 0.
    if (kind == 0) {
        WOGroup* flight = player ? player->Group() : nullptr;
        if (flight && flight->Count() >= 2)
            for (int i = 0; i < flight->Count() && n < 4; ++i)
                if (WorldObject* member = flight->Member(i); member && member != player) receivers[n++] = member;
    } else if (kind >= 4 && kind <= 6) {
        // Counted even when there is no player, so the single entry may be null, as it may for a
        // wingman who is gone. Send passes over null receivers.
        receivers[n++] = player;
    } else if (kind >= 1 && kind <= 3) {
        receivers[n++] = g_director ? g_links->FindObject(g_director->recipientIds[kind]) : nullptr;
    }
    if (count) *count = n;
    return n ? receivers : nullptr;
}

RadioMenuItem* RadioDirector::DefaultRecipients(int* count) {
    if (!g_director) {
        if (count) *count = 0;
        return nullptr;
    }
    RadioDirectorState& d = *g_director;
    // An unused entry has a null id, which finds no object, so it is switched off like a player
    // who has left.
    for (int i = 0; i < 7; ++i) d.playerItems[i].available = g_links->FindObject(d.playerIds[i]) != nullptr;
    d.playerItems[7].available = 1;
    if (count) *count = 8;
    return d.playerItems;
}

WorldObject** RadioDirector::RecipientsByNumber(int index, int* count) {
    // Overwritten by the next call, like the list of RecipientByIndex.
    static WorldObject* receivers[8];
    std::fill(std::begin(receivers), std::end(receivers), nullptr);
    int n = 0;
    if (g_director && index >= 0 && index < 7) {
        // A single player who is gone still counts as one null entry, while index 7 leaves such
        // players out.
        receivers[n++] = g_links->FindObject(g_director->playerIds[index]);
    } else if (g_director && index == 7) {
        for (int i = 0; i < 7; ++i)
            if (WorldObject* object = g_links->FindObject(g_director->playerIds[i])) receivers[n++] = object;
    }
    if (count) *count = n;
    return n ? receivers : nullptr;
}

// ---- traffic

namespace {

// The texts the player sees of the calls he receives without hearing them.
bool ShownToPlayer(int id) {
    // The range 24603 to 24612 is the flight menu's own ids.
    return id == 0 || id == 1 || id == 2 || id == 4 || id == 24595 || Between(id, 24603, 24612) ||
           Between(id, 24704, 24708) || id == 24710 || Between(id, 24712, 24718) || id == 24724;
}

// Gives the log a name in every case: "-" for no object, "?" for one without a callsign or with an
// empty one.
const char* NameOf(const WorldObject* object) {
    if (!object) return "-";
    const char* callsign = RadioDirector::CallsignOf(object);
    return callsign && *callsign ? callsign : "?";
}

void LogCall(float channel, const WorldObject* speaker, WorldObject** receivers, int count, int messageId,
             const char* text) {
    // Names the first receiver only; receivers is not read when count is 0.
    debug("Radio %.1f: %s to %s%s: %d%s%s%s", channel, NameOf(speaker), count > 0 ? NameOf(receivers[0]) : "-",
          count > 1 ? " and others" : "", messageId, text ? " \"" : "", text ? text : "", text ? "\"" : "");
}

}  // namespace

void RadioDirector::Say(float channel, WorldObject* speaker, WorldObject* receiver, int messageId) {
    // The address of the parameter is enough, since Send stores ids and not the array.
    Send(channel, speaker, &receiver, messageId, 1);
}

// Takes a call through up to three steps: a target for wingmen, then speech or direct receipt on
// this machine, then the network. Speech that fails at any point falls back to direct receipt, so
// a missing phrase or voice doesn't lose the call.
void RadioDirector::Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count) {
    // Without a list the call has no receivers but can still be spoken and is logged.
    if (!receivers || count < 0) count = 0;
    RadioLinks& links = *g_links;
    // The target goes out ahead of the order that refers to it; the call itself is sent at the
    // end. A speaker without a target sends null.
    if (Between(messageId, 24604, 24607) && channel == kCom2) {
        ControlObject* controller = ControllerOf(speaker);
        WorldObject* target = controller ? controller->CurrentTarget() : nullptr;
        for (int i = 0; i < count; ++i)
            if (receivers[i] && receivers[i]->IsPlayer()) links.SendWingmanTarget(speaker, receivers[i], target);
    }
    // Four channels are heard whatever the player has tuned; another one only when it equals the
    // first radio's frequency exactly. Calls on the second radio or to all players are not spoken.
    const bool heard = g_director && links.Running() && channel != kCom2 && channel != kAllPlayers &&
                       (channel == kGuard || channel == kCockpit || channel == kCarrier ||
                        channel == kAirfield || channel == links.Com1Frequency());
    bool spoken = false;
    std::string text;
    if (heard) {
        RadioDirectorState& d = *g_director;
        // Airfield traffic uses the tower voice whoever speaks. Elsewhere ChannelFor may answer
        // -1, which leaves the call unspoken.
        const int voice = channel == kAirfield ? kTowerVoice : ChannelFor(speaker, messageId);
        const int soundChannel = voice >= 0 ? d.voices[voice] : -1;
        if (soundChannel >= 0 && d.composer) {
            int fragments[RadioComposer::kMaxSequence];
            int n = 0;
            d.composer->Compose(messageId, text, fragments, n);
            if (n == 0) {
                // A message the composer knows may still have no fragments; that is no cause for a
                // warning.
                if (!d.composer->Knows(messageId)) d.WarnOnce(messageId, "has no phrase");
            } else {
                auto record = std::make_unique<Delivery>();
                record->speaker = speaker ? speaker->Id() : WOID();
                if (count > kMaxReceivers)
                    debug("WARNING: radio message %d to %d receivers: only the first %d get it", messageId, count,
                          kMaxReceivers);
                record->count = std::min(count, kMaxReceivers);
                for (int i = 0; i < record->count; ++i)
                    record->receivers[i] = receivers[i] ? receivers[i]->Id() : WOID();
                record->messageId = messageId;
                record->text = text;
                record->channel = channel;
                record->soundChannel = soundChannel;
                // Calls on the tuned frequency get a pause of 500 plus a random part below 1000,
                // and every call waits for the speech still running. With 700 drawn, a clock of
                // 10000 and a speech ending at 12000, the delay is 1200 + 2000 = 3200.
                uint32_t delay = 0;
                if (channel != kGuard && channel != kCockpit && channel != kCarrier && channel != kAirfield)
                    delay = 500 + static_cast<uint32_t>(platform::Random() % 1000);
                const uint32_t now = links.RealNow();
                if (d.speechEnd > now) delay += d.speechEnd - now;
                // Kept because the move empties record. The list must own the delivery before
                // Play, or a start callback arriving during that call would not find it live.
                Delivery* queued = record.get();
                d.deliveries.push_back(std::move(record));
                uint32_t end = 0;
                if (d.speech->Play(soundChannel, fragments, n, static_cast<int>(delay), OnSpeechStart, OnSpeechEnd,
                                   queued, &end)) {
                    // Moved on only when the speech was accepted, so a failed one doesn't hold up
                    // the next.
                    d.speechEnd = end;
                    spoken = true;
                } else {
                    // Nothing will end this record, so it is removed here, and the direct receipt
                    // below takes its place.
                    d.Forget(queued);
                    d.WarnOnce(messageId, "has no voice");
                }
            }
        }
    }
    LogCall(channel, speaker, receivers, count, messageId, heard && !text.empty() ? text.c_str() : nullptr);
    // A spoken call reaches its receivers when the speech ends; handing it over here too would
    // deliver it twice. Receivers on other machines are served by the network step.
    if (!spoken)
        for (int i = 0; i < count; ++i)
            if (receivers[i] && receivers[i]->IsLocal()) Receive(channel, speaker, receivers[i], messageId);
    // Cockpit calls stay on this machine. The frequency is cut to a whole number for the network:
    // 251.5 goes out as 251.
    if (channel != kCockpit)
        for (int i = 0; i < count; ++i)
            if (receivers[i]) links.SendRadioCall(speaker, receivers[i], messageId, static_cast<int>(channel));
}

// Delivers an unspoken call: the receiver's controller gets it, and the player sees its text when
// it is addressed to him or to all players.
void RadioDirector::Receive(float channel, WorldObject* speaker, WorldObject* receiver, int messageId) {
    if (!receiver) return;
    if (ControlObject* controller = ControllerOf(receiver)) controller->ReceiveRadioCall(speaker, messageId, channel);
    WorldObject* player = g_links->Player();
    // The player's own calls are not shown back to him.
    if (!player || speaker == player || !(receiver == player || channel == kAllPlayers)) return;
    if (!ShownToPlayer(messageId) || !g_director || !g_director->composer) return;
    std::string text;
    int fragments[RadioComposer::kMaxSequence];
    int n = 0;
    g_director->composer->Compose(messageId, text, fragments, n);
    // The fragments are discarded here; composing serves the text alone.
    if (ControlObject* controller = ControllerOf(player)) controller->ReceiveRadioText(speaker, text.c_str(), channel);
}

// Local receivers get the whole text in capitals, while the network copy may be shortened.
void RadioDirector::SendText(float channel, WorldObject* speaker, WorldObject** receivers, const char* text,
                             int count) {
    if (!receivers || count < 0) count = 0;
    const std::string upper = Upper(text);
    for (int i = 0; i < count; ++i)
        if (receivers[i] && receivers[i]->IsLocal()) ReceiveText(channel, speaker, receivers[i], upper.c_str());
    std::string sent = upper;
    // The limit counts the terminator, so the longest text sent is one character shorter than
    // kTextMessageText.
    if (sent.size() >= static_cast<size_t>(kTextMessageText)) {
        debug("WARNING: radio text of %zu characters cut to %d for the network", sent.size(), kTextMessageText - 1);
        sent.resize(kTextMessageText - 1);
    }
    debug("Radio %.1f: %s: \"%s\"", channel, NameOf(speaker), upper.c_str());
    for (int i = 0; i < count; ++i)
        if (receivers[i]) g_links->SendRadioText(speaker, receivers[i], sent.c_str(), static_cast<int>(channel));
}

void RadioDirector::SendText(float channel, WorldObject* speaker, WorldObject* receiver, const char* text) {
    SendText(channel, speaker, &receiver, text, 1);
}

void RadioDirector::ReceiveText(float channel, WorldObject* speaker, WorldObject* receiver, const char* text) {
    WorldObject* player = g_links->Player();
    // The player is left out here because the test below covers him; otherwise he would get the
    // text twice.
    if (receiver && receiver != player)
        if (ControlObject* controller = ControllerOf(receiver)) controller->ReceiveRadioText(speaker, text, channel);
    if (!player || speaker == player || !(receiver == player || channel == kAllPlayers)) return;
    if (ControlObject* controller = ControllerOf(player)) controller->ReceiveRadioText(speaker, text, channel);
}

// Plays every phrase in the ranges listed for a voice directly, without a Delivery or callbacks:
// no receiver gets a call, and speechEnd stays as it was.
void RadioDirector::SendCanned(int voice, int unused) {
    (void)unused;
    struct Canned {
        int voice;
        int first;
        int last;
        // An index into voices, not a sound channel. Numbers 1 and 8 share the own voice with
        // different ranges.
        int channel;
    };
    static constexpr Canned kCanned[] = {
        {1, 24596, 24624, kOwnVoice},          {2, 24704, 24724, kWingman2},
        {3, 24704, 24724, kWingman3},          {4, 24704, 24724, kWingman4},
        {5, 24734, 24739, kEarlyWarningVoice}, {6, 24740, 24744, kGroundContactVoice},
        {7, 24727, 24731, kCarrierVoice},      {8, 24812, 24823, kOwnVoice},
    };
    if (!g_director || !g_director->composer || !g_director->speech) return;
    RadioDirectorState& d = *g_director;
    for (const Canned& canned : kCanned) {
        // A closed voice is passed over without a warning.
        if (canned.voice != voice || d.voices[canned.channel] < 0) continue;
        for (int id = canned.first; id <= canned.last; ++id) {
            std::string text;
            int fragments[RadioComposer::kMaxSequence];
            int n = 0;
            d.composer->Compose(id, text, fragments, n);
            uint32_t end = 0;
            // Messages with no fragments are skipped, so gaps in a range do no harm.
            if (n > 0) d.speech->Play(d.voices[canned.channel], fragments, n, -1, nullptr, nullptr, nullptr, &end);
        }
    }
}

// ---- voice channels

void RadioDirector::StopSpeech() {
    if (!g_director) return;
    // Closing delivers the calls that were cut off. The own, early warning and tower voices are
    // opened by Create alone, so they stay closed until the next director; the two voices of
    // Interrupt are left to CloseInterruptions.
    for (int voice : {kOwnVoice, kEarlyWarningVoice, kWingman2, kWingman3, kWingman4, kGroundContactVoice,
                      kCarrierVoice, kTowerVoice})
        g_director->CloseVoice(voice);
}

void RadioDirector::Interrupt(int kind) {
    if (!g_director) return;
    // Kind 3 has a voice to itself, kinds 0, 1, 2 and 4 share the officer's, and other values are
    // ignored.
    if (kind == 3) g_director->OpenVoice(kInterruptionVoice);
    else if (kind >= 0 && kind <= 4) g_director->OpenVoice(kOfficerVoice);
}

void RadioDirector::CloseInterruptions() {
    if (!g_director) return;
    g_director->CloseVoice(kInterruptionVoice);
    g_director->CloseVoice(kOfficerVoice);
}

// Picks the voice, not the sound channel, and -1 when the call has none. The speaker is tried
// before the message, so a flight mate uses the mate's own voice for any message.
int RadioDirector::ChannelFor(WorldObject* speaker, int messageId) {
    if (speaker && g_director) {
        for (int i = 1; i <= 3; ++i)
            if (!g_director->recipientIds[i].IsNull() && g_director->recipientIds[i] == speaker->Id())
                return kWingman2 + i - 1;
    }
    if (speaker && speaker == g_links->Player()) {
        // Of the player's own calls only these ids are spoken; the rest reach their receivers
        // silently.
        const bool own = Between(messageId, 24812, 24823) || messageId == 24602 || messageId == 24623 ||
                         messageId == 24624;
        return own ? kOwnVoice : -1;
    }
    // For all other speakers, or none, the message id alone decides.
    if (Between(messageId, 24727, 24733)) return kCarrierVoice;
    if (Between(messageId, 24734, 24739)) return kEarlyWarningVoice;
    if (Between(messageId, 24740, 24744)) return kGroundContactVoice;
    if (Between(messageId, 24745, 24798)) return kOfficerVoice;
    if (Between(messageId, 24825, 24826)) return kTowerVoice;
    if (messageId == 24602) return kOwnVoice;
    return -1;
}

const char* RadioDirector::StringText(int id) {
    // One buffer for all calls: the next call overwrites the text, and longer strings are limited
    // to 49 characters and the terminator.
    static char buffer[kStringTextLength];
    std::memset(buffer, 0, sizeof buffer);
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), buffer, sizeof buffer);
    return buffer;
}

// ---- the program's links

// The voices speak on the flight's sound renderer, the render manager's.
RadioSpeech* RadioLinks::Speech() {
    // Kept between calls so that each director gets the same speech while the sound renderer stays
    // the same.
    static std::unique_ptr<RendererSpeech> speech;
    SoundRenderer* sound = g_RenderManager ? g_RenderManager->Sound() : nullptr;
    if (!sound) return nullptr;
    // A new sound renderer replaces the speech and frees the old one, so a pointer taken earlier
    // must no longer be in use.
    if (!speech || &speech->Renderer() != sound) speech = std::make_unique<RendererSpeech>(*sound);
    return speech.get();
}
bool RadioLinks::Running() { return g_Simulator && g_Simulator->State() == Simulator::kRunning; }
uint32_t RadioLinks::RealNow() { return GameClock::RealNow(); }
// The null id is answered here without a look-up, which the menus rely on for their unused
// entries.
WorldObject* RadioLinks::FindObject(const WOID& id) { return id.IsNull() ? nullptr : woseam::FindObject(id); }
WOGroup* RadioLinks::FindGroup(const WOID& id) { return g_ObjectManager ? g_ObjectManager->FindGroup(id) : nullptr; }
WorldObject* RadioLinks::Player() { return g_ObjectManager ? g_ObjectManager->Player() : nullptr; }
ATC* RadioLinks::HomeATC(WorldObject* player) {
    auto* flight = player ? dynamic_cast<Flight*>(player->Group()) : nullptr;
    // Null for a player whose group is not a flight.
    return flight ? flight->HomeATC() : nullptr;
}
float RadioLinks::Com1Frequency() { return g_PlayerControl ? g_PlayerControl->Com1Frequency() : 0.0f; }
bool RadioLinks::DatalinkPicture() { return false; }
bool RadioLinks::SecondRadio() { return false; }
bool RadioLinks::PlayerAirborne() {
    WorldObject* player = Player();
    // Without a player the answer is false, as if on the ground.
    return player && !player->Flags().HasState(WOFlags::kOnGround);
}
bool RadioLinks::EarlyWarning(int side) {
    const BattleMgr* manager = BattleMgr::Get(side);
    return manager && manager->HasEarlyWarning();
}
const char* RadioLinks::PilotCallsign() {
    const PilotSettings* pilot = PlayerPilotSettings();
    return pilot ? pilot->Callsign() : "";
}
bool RadioLinks::NetworkGame() { return InNetworkGame(); }
int RadioLinks::PlayerSlots() { return 0; }
WorldObject* RadioLinks::SlotObject(int) { return nullptr; }
const char* RadioLinks::NickName(int) { return nullptr; }
namespace {
// A missing object goes over the network as the null id.
WOID IdOf(const WorldObject* object) { return object ? object->Id() : WOID::Null(); }
}  // namespace
void RadioLinks::SendRadioCall(WorldObject* speaker, WorldObject* receiver, int messageId, int frequency) {
    // Outside a network game nothing is sent, so Send can call this for every receiver without
    // asking.
    if (InNetworkGame()) g_NetConnection->SendRadioCall(IdOf(speaker), IdOf(receiver), messageId, frequency);
}
void RadioLinks::SendRadioText(WorldObject* speaker, WorldObject* receiver, const char* text, int frequency) {
    if (InNetworkGame()) g_NetConnection->SendRadioText(IdOf(speaker), IdOf(receiver), text, frequency);
}
void RadioLinks::SendWingmanTarget(WorldObject*, WorldObject* receiver, WorldObject* target) {
    if (InNetworkGame()) g_NetConnection->SendDesignation(IdOf(receiver), IdOf(target));
}
