// The radio director: callsigns and the radio traffic of a flight. First
// form: the flight's life cycle and the chat line's menus; with no flights
// there are no callsigns to build, no menus to offer and no traffic to
// direct.
#pragma once

#include <cstdint>

class WorldObject;

// An entry of a menu the chat line shows: a message or recipient id, its
// text (upper case, null when none) and whether it can be chosen now.
struct RadioMenuItem {
    int32_t id;
    char* text;
    int32_t available;
};

class RadioDirector {
public:
    static constexpr int kCallsigns = 10;

    // The callsign table. First form: with no flights there is nobody to
    // name, so building only empties it.
    static void BuildCallsigns() { FreeCallsigns(); }
    static void FreeCallsigns();
    // The first free entry takes the object's id and the text, upper case
    // (a human player's cut at its last '*'); nothing for a null object or
    // a full table.
    static void AddCallsign(const WorldObject* object, const char* text);
    // The object's callsign; null for none and for a null object.
    static const char* CallsignOf(const WorldObject* object);
    static void Create() {}
    static void Destroy() {}

    // Menus: each sets count and returns its entries (count 0 and null
    // while there are none).
    // The receivers of a radio call from the player's flight.
    static RadioMenuItem* PlayerFlightCallsigns(int* count) { return Empty(count); }
    // The players of a network game.
    static RadioMenuItem* DefaultRecipients(int* count) { return Empty(count); }
    // The messages for a kind of receiver.
    static RadioMenuItem* RecipientsByType(int kind, int* count) {
        (void)kind;
        return Empty(count);
    }
    // Receivers: the objects of a kind of receiver, or of a network player
    // (7: every player).
    static WorldObject** RecipientByIndex(int kind, int* count) {
        (void)kind;
        return Empty<WorldObject*>(count);
    }
    static WorldObject** RecipientsByNumber(int index, int* count) {
        (void)index;
        return Empty<WorldObject*>(count);
    }

    // Traffic.
    static void Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count) {
        (void)channel, (void)speaker, (void)receivers, (void)messageId, (void)count;
    }
    static void SendText(float channel, WorldObject* speaker, WorldObject** receivers, const char* text, int count) {
        (void)channel, (void)speaker, (void)receivers, (void)text, (void)count;
    }
    // Plays every message of a voice; the second number is not used.
    static void SendCanned(int voice, int unused) { (void)voice, (void)unused; }

private:
    template <class T = RadioMenuItem>
    static T* Empty(int* count) {
        if (count) *count = 0;
        return nullptr;
    }
};
