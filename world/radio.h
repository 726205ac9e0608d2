// The radio director: every radio call and typed message of a flight. It
// decides who receives a message, whether the player hears it, speaks it on
// a voice channel of the sound renderer (the words and the text come from
// the composer), hands it to the receivers' controllers when the speech
// ends and forwards it to the other machines. It also keeps the callsigns
// of the flight and the lists of the player's radio menu (the chat line).
// One director exists while a flight runs; main thread only.
#pragma once

#include <cstdint>

#include "shell/soundseq.h"

class ATC;
class WOGroup;
class WOID;
class WorldObject;

// An entry of a menu the chat line shows: a message or recipient id, its
// text (upper case, null when none) and whether it can be chosen now.
struct RadioMenuItem {
    int32_t id;
    char* text;
    int32_t available;
};

// Where the director speaks: voice channels of the flight's sound renderer
// (world/radiosnd.h), each loaded with a voice's sound list.
class RadioSpeech {
public:
    virtual ~RadioSpeech() = default;
    // The channel opened with the list, -1 when none is left.
    virtual int Open(int listId) = 0;
    virtual void Close(int channel) = 0;
    // Plays the fragments from now + offset (a negative offset: after what
    // the channel has queued) with the start and end callbacks; false when
    // none of them has a sound. The end time (real ms) goes to end.
    virtual bool Play(int channel, const int* fragments, int count, int offset, SoundEventFunction start,
                      SoundEventFunction finish, void* user, uint32_t* end) = 0;
};

// What the director asks of the rest of the program. The defaults are the
// program's own answers; tests derive and answer for the parts they play.
class RadioLinks {
public:
    virtual ~RadioLinks() = default;
    // The flight's speech; null: every message goes unspoken. The program's
    // is the render manager's sound renderer, while there is one.
    virtual RadioSpeech* Speech();
    // The simulator's flight state is 0 (running).
    virtual bool Running();
    // Real time, ms (the game clock's).
    virtual uint32_t RealNow();
    // The object the player now is and its flight's home traffic control
    // (null when none).
    virtual WorldObject* Player();
    virtual ATC* HomeATC(WorldObject* player);
    // The objects and groups behind ids (the object manager's); null when
    // gone.
    virtual WorldObject* FindObject(const WOID& id);
    virtual WOGroup* FindGroup(const WOID& id);
    // The switches of the player's controller: the first radio's frequency,
    // the datalink picture and the second radio.
    virtual float Com1Frequency();
    virtual bool DatalinkPicture();
    virtual bool SecondRadio();
    // The player's flight model is in the air: it gates the tower calls and
    // the call to rejoin.
    virtual bool PlayerAirborne();
    // The side's battle manager has an early-warning flight.
    virtual bool EarlyWarning(int side);
    // The pilot's callsign (the player's settings).
    virtual const char* PilotCallsign();
    // The network game: its player slots, each slot's object and nickname
    // (null when the slot is empty), and the radio messages to the other
    // machines. Without a session there are no slots and nothing is sent.
    virtual bool NetworkGame();
    virtual int PlayerSlots();
    virtual WorldObject* SlotObject(int slot);
    virtual const char* NickName(int slot);
    // Message 13 with a message id (channel as an integer) or with a text.
    virtual void SendRadioCall(WorldObject* speaker, WorldObject* receiver, int messageId, int channel);
    virtual void SendRadioText(WorldObject* speaker, WorldObject* receiver, const char* text, int channel);
    // Message 20: the speaker's current target for a human wingman.
    virtual void SendWingmanTarget(WorldObject* speaker, WorldObject* receiver, WorldObject* target);
};

class RadioDirector {
public:
    static constexpr int kCallsigns = 10;
    static constexpr int kMaxReceivers = 10;  // receivers a spoken message keeps
    // The network text message: its size and what of it the text may take.
    static constexpr int kTextMessageSize = 136;
    static constexpr int kTextMessageText = kTextMessageSize - 8;

    // Radio channels besides a positive COM1 frequency.
    static constexpr float kGuard = -1.0f;       // always heard
    static constexpr float kCom2 = -2.0f;        // never spoken
    static constexpr float kAllPlayers = -3.0f;  // network chat, never spoken
    static constexpr float kCockpit = -4.0f;     // always heard, never sent
    static constexpr float kCarrier = -5.0f;     // carrier and landing signal officer
    static constexpr float kAirfield = -6.0f;    // an airfield's tower: always heard

    // The voice channels, each with its sound list.
    enum Voice : int {
        kOwnVoice,            // 30009
        kWingman2,            // 30013
        kWingman3,            // 30015
        kWingman4,            // 30017
        kEarlyWarningVoice,   // 30001
        kGroundContactVoice,  // 30003
        kCarrierVoice,        // 30011
        kOfficerVoice,        // 30007, the landing signal officer
        kInterruptionVoice,   // 30005
        kTowerVoice,          // 30019, an airfield's traffic control
        kVoices
    };
    static constexpr int kVoiceLists[kVoices] = {30009, 30013, 30015, 30017, 30001, 30003,
                                                 30011, 30007, 30005, 30019};

    // Null goes back to the program's links.
    static void UseLinks(RadioLinks* links);

    // The callsign table.
    static void BuildCallsigns();
    static void FreeCallsigns();
    // The first free entry takes the object's id and the text, upper case
    // (a human player's cut at its last '*'); nothing for a null object or
    // a full table.
    static void AddCallsign(const WorldObject* object, const char* text);
    // The object's callsign; null for none and for a null object.
    static const char* CallsignOf(const WorldObject* object);

    // The flight's director: made when none exists, destroyed with its
    // speech and menus.
    static void Create();
    static void Destroy();
    static bool Exists();

    // Menus: each sets count and returns its entries (count 0 and null
    // while there are none).
    // The receivers of a radio call from the player's flight (7 kinds).
    static RadioMenuItem* PlayerFlightCallsigns(int* count);
    // The players of a network game (8 entries, 7: every player).
    static RadioMenuItem* DefaultRecipients(int* count);
    // The messages for a kind of receiver.
    static RadioMenuItem* RecipientsByType(int kind, int* count);
    // Receivers: the objects of a kind of receiver, or of a network player
    // (7: every player).
    static WorldObject** RecipientByIndex(int kind, int* count);
    static WorldObject** RecipientsByNumber(int index, int* count);

    // Traffic.
    static void Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count);
    static void Say(float channel, WorldObject* speaker, WorldObject* receiver, int messageId);
    static void SendText(float channel, WorldObject* speaker, WorldObject** receivers, const char* text, int count);
    static void SendText(float channel, WorldObject* speaker, WorldObject* receiver, const char* text);
    // A message arrives for a receiver simulated here (also from the
    // network).
    static void Receive(float channel, WorldObject* speaker, WorldObject* receiver, int messageId);
    static void ReceiveText(float channel, WorldObject* speaker, WorldObject* receiver, const char* text);
    // Plays every message of a voice; the second number is not used.
    static void SendCanned(int voice, int unused);

    // Speech channels.
    // Closes the voices of the flight's own traffic; their messages then go
    // unspoken.
    static void StopSpeech();
    // Opens the interruption channel of a kind: 3 the second one, 0-2 and 4
    // the landing signal officer's.
    static void Interrupt(int kind);
    static void CloseInterruptions();
    // The voice that speaks a message, -1 for none.
    static int ChannelFor(WorldObject* speaker, int messageId);
    // The sound channel of a voice, -1 while it is closed (or without a
    // director).
    static int VoiceChannel(int voice);
    // When the last queued speech ends, real ms.
    static uint32_t SpeechEnd();

    // The text of a string-table entry (at most 49 characters; empty
    // without one), in one shared buffer.
    static const char* StringText(int id);
};
