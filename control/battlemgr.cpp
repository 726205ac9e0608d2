/*
 * Keeps one manager per side, which marks the flights its side has detected and handles flights
 * that finish, are destroyed or wait to launch. At set intervals of game time, Process lets the
 * early warning sensor scan the active flights, then gives those it missed to the side's ground
 * sensors. The list of undetected flights links the two passes, and the marks on the groups hold
 * the result. A flight must be registered before the first pass has a sensor to use.
 */
#include "control/battlemgr.h"

#include <new>

#include "campaign/campaign.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "render/terrpage.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/wobject.h"
#include "world/wod.h"

namespace {

BattleMgr* g_sides[2] = {};

// Sides 1 and 2 use slots 0 and 1; any other side gets null, which Create and Get pass on and
// Destroy ignores.
BattleMgr** SlotOf(int side) { return side == 1 || side == 2 ? &g_sides[side - 1] : nullptr; }

// Alive passive objects of subcategory 128 (ground sensors), any radar
// setting and function.
constexpr uint8_t kPassiveSensors = 128;
constexpr uint8_t kAliveAnyRadarAnyFunction = 0x7D;

bool LineOfSight(const WOPosition& from, const WOPosition& to) {
    return g_TerrainPageManager ? g_TerrainPageManager->LineAboveTerrain(from, to, 0.0f)
                                : LineAboveTerrain(from, to, Fint());
}

}  // namespace

// The database is taken from g_WOD only when the manager is made; later calls return the same
// object unchanged.
BattleMgr* BattleMgr::Create(int side) {
    BattleMgr** slot = SlotOf(side);
    if (!slot) return nullptr;
    if (!*slot) {
        *slot = new (std::nothrow) BattleMgr(side, g_WOD);
        QX_MemAssert(*slot != nullptr, 0, *slot);
    }
    return *slot;
}

void BattleMgr::Destroy(int side) {
    if (BattleMgr** slot = SlotOf(side)) {
        delete *slot;
        *slot = nullptr;
    }
}

BattleMgr* BattleMgr::Get(int side) {
    BattleMgr** slot = SlotOf(side);
    return slot ? *slot : nullptr;
}

// The sensor starts without an owner because PlatformPass binds it to each platform in turn. The
// view gets its mask and side before it joins the database.
BattleMgr::BattleMgr(int side, WOD* database) : side_(side), database_(database) {
    platformSensor_.Configure(nullptr, Sensor::kRadar | Sensor::kInfrared, 1, true, false, true);
    platforms_.mask = WOFlags::FromBytes(WOFlags::kLocal | WOFlags::kOnGround, kAliveAnyRadarAnyFunction,
                                         WOFlags::kPassive, kPassiveSensors);
    platforms_.SetSide(side);
    if (database_) database_->AddView(&platforms_);
}

// The database was given the address of a member, so the view must leave it before that member is
// destroyed.
BattleMgr::~BattleMgr() {
    if (database_ && platforms_.Registered()) database_->RemoveView(&platforms_);
}

// The latest early warning flight replaces the one before; flights on other missions are ignored.
void BattleMgr::RegisterFlight(Flight* flight) {
    if (!flight || flight->Mission() != kEarlyWarningMission) return;
    earlyWarning_ = flight;
    earlyWarningSensor_.Configure(flight->FirstMember(), Sensor::kRadar | Sensor::kInfrared | Sensor::kCloseIn, 1,
                                  true, false, true);
}

void BattleMgr::Process() {
    const uint32_t now = GameClock::GameTime();
    if (now < nextDetection_) return;
    // Counted from now rather than from the missed due time, so a long frame causes one late pass,
    // not several in a row.
    nextDetection_ = now + kDetectionInterval;
    // This order matters: the first pass rebuilds the undetected list and the second narrows it.
    EarlyWarningPass();
    PlatformPass();
    if (g_ObjectManager) {
        int detected = 0, flights = 0;
        for (WOGroup* group : g_ObjectManager->ActiveFlights()) {
            if (!group || group->Count() == 0) continue;
            ++flights;
            if (group->Flags() & DetectedMark(side_)) ++detected;
        }
        debug("STATUS: Battle manager of side %d: %d of %d flights detected at %u ms\n", side_, detected, flights,
              now);
    }
}

// Changes only this side's mark and keeps the other flags: with flags 5 and mark 4, clearing
// leaves 1 and setting gives 5 again.
void BattleMgr::Mark(WOGroup* group, bool detected) {
    const uint8_t mark = DetectedMark(side_);
    group->SetFlags(static_cast<uint8_t>(detected ? group->Flags() | mark : group->Flags() & ~mark));
}

void BattleMgr::EarlyWarningPass() {
    BlockList<WOGroup*> flights;
    if (g_ObjectManager)
        for (WOGroup* group : g_ObjectManager->ActiveFlights())
            if (group && group->Count() > 0) flights.Append(group);
    undetected_.Clear();
    // With no early warning flight every flight goes on to the ground sensors, and no mark is
    // changed here.
    if (!earlyWarning_) {
        for (WOGroup* group : flights) undetected_.Append(static_cast<Flight*>(group));
        return;
    }
    // The lead the sensor was given may have died since: the flight's
    // current lead carries it.
    if (earlyWarning_->FirstMember()) earlyWarningSensor_.Bind(earlyWarning_->FirstMember());
    earlyWarningSensor_.BeginScanList(flights);
    int level = 0;
    while (WOGroup* group = earlyWarningSensor_.NextFromList(level)) {
        Mark(group, level > 0);
        if (level <= 0 && group->Count() > 0) undetected_.Append(static_cast<Flight*>(group));
    }
    earlyWarningSensor_.EndScan();
}

// Each platform scans only what the earlier ones left. If the first is handed five flights and
// sees two, the next gets three, so it cannot clear a mark just set.
void BattleMgr::PlatformPass() {
    for (int i = 0; i < platforms_.Count(); ++i) {
        WorldObject* platform = platforms_.At(i);
        platformSensor_.Bind(platform);
        // A copy is needed because the undetected list is emptied and refilled while the scan
        // runs.
        BlockList<WOGroup*> working;
        for (Flight* flight : undetected_) working.Append(flight);
        undetected_.Clear();
        platformSensor_.BeginScanList(working);
        int level = 0;
        while (WOGroup* group = platformSensor_.NextFromList(level)) {
            // The terrain is tested only for groups the sensor picked up; one hidden behind a hill
            // stays undetected for the next platform.
            const bool seen = level > 0 && LineOfSight(platform->Position(), group->Position());
            Mark(group, seen);
            if (!seen && group->Count() > 0) undetected_.Append(static_cast<Flight*>(group));
        }
        platformSensor_.EndScan();
    }
}

void BattleMgr::FlightDone(Flight* flight) {
    if (!flight) return;
    WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    if (player && player->Group() == flight) {
        if (g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected)
            g_NetConnection->SendGameEnd(flight->Side());
        if (s_simulator) s_simulator->SetState(Simulator::kEndedAtOnce);
    }
    const Campaign* campaign = Campaign::Instance();
    // A finished transport flight decides capture the flag for its side: if it belongs to side 1
    // and the player to side 2, the player loses. Without a player object, the campaign's player
    // side is used.
    if (flight->Mission() == kTransportMission && s_simulator && s_simulator->State() == Simulator::kRunning &&
        campaign && campaign->GenerationType() == Campaign::kCaptureTheFlag) {
        if (g_NetConnection) g_NetConnection->SendGameEnd(flight->Side());
        const int playerSide = player ? player->Side() : campaign->PlayerSide();
        s_simulator->SetState(playerSide == flight->Side() ? Simulator::kFlagGameWon : Simulator::kFlagGameLost);
    }
    if (g_ObjectManager) g_ObjectManager->QueueGroupRemoval(flight);
}

void BattleMgr::GroupDestroyed(WOGroup* group) {
    if (!group) return;
    if (group->Kind() != WOGroup::kFlight) {
        if (g_ObjectManager) g_ObjectManager->GroupDestroyed(group);
        return;
    }
    Flight* flight = static_cast<Flight*>(group);
    const Campaign* campaign = Campaign::Instance();
    const GenerationRequest* request = campaign ? campaign->GenerationRequest() : nullptr;
    const int mission = flight->Mission();
    // A regeneratable flight destroyed at 600000 with a delay of 120000 gets start time 720000.
    // This case comes first, so such an early warning flight keeps its registration and the marks
    // stay.
    if (request && request->MissionIsRegeneratable(static_cast<uint8_t>(mission))) {
        // Rescheduled flights wait again rather than leave the mission.
        flight->SetStartTime(static_cast<int32_t>(GameClock::GameTime()) + request->RegenerationDelay(mission));
        flight->SetFlightFlags(flight->FlightFlags() | Flight::kRestartsWhenDestroyed);
    } else if (mission == kEarlyWarningMission) {
        ClearDetection();
    }
    if (g_ObjectManager) g_ObjectManager->GroupDestroyed(flight);
    RemoveUndetected(flight);
}

// Compares pointers without reading the flight, and fills the gap by swapping, so the list's order
// may change.
void BattleMgr::RemoveUndetected(const Flight* flight) {
    for (int i = 0; i < undetected_.Count(); ++i) {
        if (undetected_[i] != flight) continue;
        undetected_.RemoveAtSwap(i);
        return;
    }
}

// The marks are cleared here because, without an early warning flight, EarlyWarningPass no longer
// resets them.
void BattleMgr::ClearDetection() {
    earlyWarning_ = nullptr;
    undetected_.Clear();
    if (!g_ObjectManager) return;
    for (WOGroup* group : g_ObjectManager->ActiveFlights())
        if (group) Mark(group, false);
    WorldObject* player = g_ObjectManager->Player();
    if (player && player->Side() == side_) RadioDirector::Say(-1.0f, 0, player, kEarlyWarningLost);
}

// Returns false when no interceptors of this side are waiting; a null flight only leaves the
// second id unset.
bool BattleMgr::LaunchWaitingFlight(Flight* flight) {
    Flight* launched = g_ObjectManager ? g_ObjectManager->TakeWaitingFlight(kInterceptMission, side_, nullptr) : nullptr;
    if (!launched) return false;
    // The launched interceptors remember who called them up.
    if (flight) launched->SetSecondId(flight->Id());
    launched->ReplenishWeapons();
    return true;
}

bool BattleMgr::LaunchTransport() {
    return g_ObjectManager && g_ObjectManager->TakeWaitingFlight(kTransportMission, side_, nullptr) != nullptr;
}

// Makes the next Process run a pass at once. The platform view stays registered and, unlike in
// ClearDetection, the marks on the groups are left alone.
void BattleMgr::Clear() {
    nextDetection_ = 0;
    earlyWarning_ = nullptr;
    undetected_.Clear();
}
