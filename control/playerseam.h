// What the player's controller asks of the world around it: traffic
// control, the campaign's boundary and game type, the view, the network,
// the chat line, the radio, the pilot's landing record and the aircraft's
// one-shot sounds. The installed services make the program's own calls;
// tests install their own to place a carrier and record what is said.
#pragma once

#include <string>

#include "shell/parkid.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class ATC;
class Flight;
class WOGroup;
class WorldObject;

namespace playerseam {

class Services {
public:
    virtual ~Services() = default;

    // ---- traffic control: the nearest usable control of the sides (bits
    //      1, 2, 4) and its distance in whole units; a parking place's
    //      control (selector 4); the control of an air base id; the control
    //      a flight lands at (selector 1).
    virtual ATC* NearestATC(const WOPosition& at, int sideMask, float* distance);
    virtual ATC* ForParkID(ParkID park);
    virtual ATC* ById(int airBaseId);
    virtual ATC* FindATCFor(Flight* flight, const WOPosition& at);

    // ---- the campaign: whether a position lies inside the campaign's
    //      boundary (everywhere without a theatre manager); the game type
    //      (Campaign::GenerationType, 0 without a campaign).
    virtual bool InsideCampaignBoundary(const WOPosition& at);
    virtual int GameType();

    // ---- the render manager's view kind (2 and 3 are cockpit views).
    virtual int ViewKind();
    // ---- a network connection is open.
    virtual bool NetworkActive();

    // ---- the chat line: a text of the string table, with number filled
    //      in (printf style) when it is not negative.
    virtual void ChatText(const char* sender, int textId, int number);
    // ---- a text shown as it stands, and a text of the string table.
    virtual void ChatMessage(const char* sender, const char* text);
    virtual std::string Text(int textId);
    // ---- the radio: the interruption channel of a kind opened, a
    //      message spoken on a channel, a message sent on a frequency.
    virtual void InterruptSpeech(int priority);
    virtual void Say(int channel, WorldObject* speaker, int messageId);
    virtual void Radio(float frequency, WorldObject* speaker, int messageId);
    // ---- an answer spoken on a channel to the receiver, from no one.
    virtual void SayTo(float channel, WorldObject* receiver, int messageId);

    // ---- the campaign's battle groups reported by each side
    //      (Campaign::SetBattleGroupReported, IsBattleGroupReported).
    virtual void SetBattleGroupReported(const WOID& group, int side);
    virtual bool IsBattleGroupReported(const WOID& group, int side);
    // ---- the object manager's group of an id; null for none.
    virtual WOGroup* FindGroup(const WOID& id);

    // ---- the pilot's landing record: the campaign's (Campaign::RecordLandingAttempt)
    //      in its mission, else PilotSettings::RecordLandingAttempt.
    virtual void RecordLandingAttempt(int grade, int wire);
    // ---- a one-shot sound of the player's aircraft.
    virtual void PlaySound(int key);
};

// A chat text with its first "%d" replaced by the number (none when it is
// negative); nothing else in the text is read as a format.
std::string FillNumber(const char* format, int number);

// The services in use; never null.
Services& Player();
// The view is one of the cockpit's (view kind 2 or 3).
bool CockpitView();
// Null goes back to the program's own calls.
void SetServices(Services* services);

}  // namespace playerseam
