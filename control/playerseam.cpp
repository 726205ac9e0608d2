/*
 * Gives the player's control code a single replaceable access point to the rest of the game.
 * Callers go through Player(), which returns the installed Services object or a built-in default.
 * The methods here pass requests on to the campaign, the object manager, the radio, the chat and
 * the renderer. Where one of those may be absent, its pointer is checked first and the call does
 * nothing or returns a neutral value.
 */
#include "control/playerseam.h"

#include <string>

#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "control/playerctl.h"
#include "net/netconn.h"
#include "render/rendman.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/wobject.h"

namespace playerseam {

namespace {
Services g_default;
Services* g_services = nullptr;
}  // namespace

// The text is data: only its first "%d" takes the number, every other
// character stays as it is.
std::string FillNumber(const char* format, int number) {
    std::string text(format);
    const size_t at = text.find("%d");
    // A negative number leaves the "%d" standing in the text. With 3, "Wire %d" becomes "Wire 3".
    if (number >= 0 && at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

Services& Player() { return g_services ? *g_services : g_default; }
// The pointer is kept but not owned, so the object must live as long as it is installed. Passing
// null brings the default back.
void SetServices(Services* services) { g_services = services; }

bool CockpitView() {
    const int view = Player().ViewKind();
    return view == 2 || view == 3;
}

ATC* Services::NearestATC(const WOPosition& at, int sideMask, float* distance) {
    return NearestATCCached(at, sideMask, false, distance);
}

ATC* Services::ForParkID(ParkID park) { return CATCForParkID(park, 4); }

ATC* Services::ById(int airBaseId) { return ATCById(airBaseId); }

// The leading colons reach the global function; without them the name would find this two-argument
// member instead.
ATC* Services::FindATCFor(Flight* flight, const WOPosition& at) { return ::FindATCFor(flight, at, 1); }

bool Services::InsideCampaignBoundary(const WOPosition& at) {
    // The boundary of the theatre the flown mission lies in: the test
    // mission's own theatre has none, so it holds everywhere.
    const TheatreMan* theatre = Flight::CurrentTheatre();
    if (!theatre && Campaign::Instance()) theatre = Campaign::Instance()->TheatreMan();
    return !theatre || theatre->InsideCampaignBoundary(at);
}

int Services::GameType() {
    // Without a campaign the type is 0.
    const Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->GenerationType() : 0;
}

// The camera's mode; a cockpit view while no render manager exists.
int Services::ViewKind() { return g_RenderManager ? g_RenderManager->ViewKind() : RenderManager::kCockpitView; }

bool Services::NetworkActive() { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }

void Services::ChatText(const char* sender, int textId, int number) {
    // The chat is checked before the text is loaded. The strings built below last only until the
    // call ends.
    NetChat* chat = NetChat::Instance();
    if (!chat) return;
    chat->ReceiveChatMessage(sender, FillNumber(Text(textId).c_str(), number).c_str());
}

void Services::ChatMessage(const char* sender, const char* text) {
    if (NetChat* chat = NetChat::Instance()) chat->ReceiveChatMessage(sender, text);
}

std::string Services::Text(int textId) {
    // The buffer starts empty, so a load that writes nothing yields an empty string.
    char text[256] = "";
    SystemSettings::WindowsLoadString(static_cast<UINT>(textId), text, sizeof text);
    return text;
}

void Services::SayTo(float channel, WorldObject* receiver, int messageId) {
    // The speaker is left null here and the receiver given; Say does the opposite.
    RadioDirector::Say(channel, nullptr, receiver, messageId);
}

void Services::SetBattleGroupReported(const WOID& group, int side) {
    if (Campaign* campaign = Campaign::Instance()) campaign->SetBattleGroupReported(group, side);
}

bool Services::IsBattleGroupReported(const WOID& group, int side) {
    const Campaign* campaign = Campaign::Instance();
    return campaign && campaign->IsBattleGroupReported(group, side);
}

WOGroup* Services::FindGroup(const WOID& id) { return g_ObjectManager ? g_ObjectManager->FindGroup(id) : nullptr; }

void Services::InterruptSpeech(int priority) { RadioDirector::Interrupt(priority); }

void Services::Say(int channel, WorldObject* speaker, int messageId) {
    RadioDirector::Say(static_cast<float>(channel), speaker, nullptr, messageId);
}

void Services::Radio(float frequency, WorldObject* speaker, int messageId) {
    RadioDirector::Send(frequency, speaker, nullptr, messageId, 0);
}

void Services::RecordLandingAttempt(int grade, int wire) {
    // In the campaign's mission the pilot of the player's lineout takes it.
    Campaign* campaign = Campaign::Instance();
    const WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    // A found aircraft implies that the object manager exists, which is why it is used without
    // another check. The return keeps one landing from also going into the pilot's settings.
    if (campaign && aircraft && g_ObjectManager->FliesCampaignMission()) {
        campaign->RecordLandingAttempt(aircraft->Id(), grade, wire);
        return;
    }
    if (PilotSettings* pilot = PlayerPilotSettings()) pilot->RecordLandingAttempt(grade, wire);
}

void Services::PlaySound(int key) {
    // Without a player control the sound is dropped.
    if (g_PlayerControl) g_PlayerControl->PlayOneShot(key);
}

}  // namespace playerseam
