#include "world/radio.h"

#include <cctype>
#include <cstring>
#include <string>

#include "control/battlemgr.h"
#include "control/playerctl.h"
#include "net/netconn.h"
#include "outside/settings/settings.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "world/flight.h"
#include "world/objman.h"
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

// Early form of the traffic: the menus are empty and messages are delivered
// at once to the receivers simulated here.
void RadioDirector::UseLinks(RadioLinks*) {}
void RadioDirector::BuildCallsigns() { FreeCallsigns(); }
void RadioDirector::Create() {}
void RadioDirector::Destroy() {}
bool RadioDirector::Exists() { return false; }
namespace {
template <class T = RadioMenuItem>
T* Empty(int* count) {
    if (count) *count = 0;
    return nullptr;
}
}  // namespace
RadioMenuItem* RadioDirector::PlayerFlightCallsigns(int* count) { return Empty(count); }
RadioMenuItem* RadioDirector::DefaultRecipients(int* count) { return Empty(count); }
RadioMenuItem* RadioDirector::RecipientsByType(int, int* count) { return Empty(count); }
WorldObject** RadioDirector::RecipientByIndex(int, int* count) { return Empty<WorldObject*>(count); }
WorldObject** RadioDirector::RecipientsByNumber(int, int* count) { return Empty<WorldObject*>(count); }
void RadioDirector::Send(float, WorldObject*, WorldObject**, int, int) {}
void RadioDirector::Say(float, WorldObject*, WorldObject*, int) {}
void RadioDirector::SendText(float, WorldObject*, WorldObject**, const char*, int) {}
void RadioDirector::SendText(float, WorldObject*, WorldObject*, const char*) {}
void RadioDirector::Receive(float, WorldObject*, WorldObject*, int) {}
void RadioDirector::ReceiveText(float, WorldObject*, WorldObject*, const char*) {}
void RadioDirector::SendCanned(int, int) {}
void RadioDirector::StopSpeech() {}
void RadioDirector::Interrupt(int) {}
void RadioDirector::CloseInterruptions() {}
int RadioDirector::ChannelFor(WorldObject*, int) { return -1; }
int RadioDirector::VoiceChannel(int) { return -1; }
uint32_t RadioDirector::SpeechEnd() { return 0; }
const char* RadioDirector::StringText(int) { return ""; }

// ---- the program's links

SoundRenderer* RadioLinks::Sound() { return nullptr; }
bool RadioLinks::Running() { return g_Simulator && g_Simulator->State() == Simulator::kRunning; }
uint32_t RadioLinks::RealNow() { return GameClock::RealNow(); }
WorldObject* RadioLinks::Player() { return g_ObjectManager ? g_ObjectManager->Player() : nullptr; }
ATC* RadioLinks::HomeATC(WorldObject* player) {
    auto* flight = player ? dynamic_cast<Flight*>(player->Group()) : nullptr;
    return flight ? flight->HomeATC() : nullptr;
}
float RadioLinks::Com1Frequency() { return g_PlayerControl ? g_PlayerControl->Com1Frequency() : 0.0f; }
bool RadioLinks::DatalinkPicture() { return false; }
bool RadioLinks::SecondRadio() { return false; }
bool RadioLinks::PlayerAirborne() {
    WorldObject* player = Player();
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
void RadioLinks::SendRadioCall(WorldObject*, WorldObject*, int, int) {}
void RadioLinks::SendRadioText(WorldObject*, WorldObject*, const char*, int) {}
void RadioLinks::SendWingmanTarget(WorldObject*, WorldObject*, WorldObject*) {}
