// The kill manager's half of the object manager: whether a kill may happen,
// the victim's death, its group, the network game's score and respawns, and
// the loss written into the campaign's records.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "campaign/campaign.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "render/renderobj.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/randtab.h"
#include "shell/simulator.h"
#include "world/eventlog.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/weapon.h"
#include "world/wobject.h"
#include "world/wogroup.h"
#include "world/woseam.h"

namespace {

// Each revival is due at the time of death plus this delay: a death at 60000 falls due at 70000.
// As the delay is the same for each entry, revivals_ stays in order of due time while the game
// clock runs forward, and ProcessRevivals relies on that order.
constexpr int64_t kRespawnDelay = 10000;    // ms of game time
// The comparison is strict, so a player who dies exactly this high still counts as killed by the
// terrain.
constexpr int32_t kEngineFireHeight = 5120;  // raw units above the terrain
constexpr int kSimulatorStateNoRecord = 8;  // the player's losses in it are kind 2

// Chat lines of a network game's kills: with an aggressor one of the four
// below kFirstKillerLine, without one of the four below kFirstCrashLine or
// the engine fire.
constexpr int kFirstKillerLine = 8252;
constexpr int kFirstCrashLine = 8248;
constexpr int kEngineFireLine = 8253;
constexpr int kLineLength = 256;

// Copes with a null object and with one that has no property record, so the debug lines can print
// the result unchecked.
const char* NameOf(const WorldObject* object) {
    const ObjectProperty* p = object ? object->Property() : nullptr;
    return p ? p->displayName : "unknown";
}

// Unlike NameOf this dereferences the object, so callers test for null first. The cast matches the
// %ld of the debug lines.
long NumberOf(const WorldObject* object) { return static_cast<long>(object->Id().Word()); }

bool IsLocalPlayer(const WorldObject& object) { return object.IsPlayer() && object.IsLocal(); }

// The side that gets the credit for a victim of side.
int OpposingSide(int side) {
    // Sides 1 and 2 credit each other, side 4 credits itself and any other side gives 7.
    // ProcessKill asks only when a kill has neither aggressor nor weapon to take the side from.
    switch (side) {
        case 1: return 2;
        case 2: return 1;
        case 4: return 4;
        default: return 7;
    }
}

// The weapon's damage counts here (a weapon class tells; any other object
// of the weapon category counts where it is simulated).
bool DamageDecidedHere(const WorldObject& weapon) {
    const auto* w = dynamic_cast<const Weapon*>(&weapon);
    return w ? w->DamageComputedHere() : weapon.IsLocal();
}

// A weapon's own end is reported by one that is local and whose damage counts here, so that other
// machines do not report it too. Bullets are left out, whoever owns them.
bool ReportsOwnKill(const WorldObject& weapon) {
    return weapon.IsLocal() && DamageDecidedHere(weapon) && weapon.Flags().SubCategory() != Weapon::kBullet;
}

// Missing settings count as vulnerable.
bool Invulnerable() {
    const MissionSettings* settings = PlayerMissionSettings();
    return settings && settings->Invulnerable() != 0;
}

// The callsign of an object, "N/A" without one.
const char* CallsignOrNone(const WorldObject* object) {
    // An empty callsign is treated like a missing one, so the result is never null and can go
    // straight to a %s or to NetPlayerOf.
    const char* callsign = object ? RadioDirector::CallsignOf(object) : nullptr;
    return callsign && *callsign ? callsign : "N/A";
}

// Without a network game the result is null, so the scoring code tests it before use.
NetPlayer* NetPlayerOf(const char* callsign) {
    NetGame* game = NetGame::Instance();
    return game ? game->Find(callsign) : nullptr;
}

// The score is derived, not counted on its own: 3 kills and 5 deaths give -2. Call this after each
// change of either count, or the score shown lags behind.
void UpdateScore(NetPlayer* player) { player->SetScore(player->Kills() - player->Deaths()); }

// The table's format with its "%s" inserts filled by first and second in
// turn; "%%" is a percent sign and every other character stands as it is,
// so no text of the table can read past the names.
void FillNames(char* out, size_t size, const char* format, const char* first, const char* second) {
    const char* names[2] = {first ? first : "", second ? second : ""};
    int next = 0;
    size_t n = 0;
    // Characters beyond size - 1 are dropped, so n stays within the buffer and the terminator
    // below has room. A size of 0 writes nothing at all.
    auto put = [&](char c) {
        if (n + 1 < size) out[n++] = c;
    };
    for (const char* p = format ? format : ""; *p; ++p) {
        // Looking at p[1] is in bounds, as at worst it is the terminator. The extra step past the
        // 's' comes on top of the loop's own. A third "%s" is consumed but adds nothing: "%s hit
        // %s%s" with A and B gives "A hit B".
        if (p[0] == '%' && p[1] == 's') {
            for (const char* name = next < 2 ? names[next] : ""; *name; ++name) put(*name);
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            // A lone '%' ends up here as well, so "%d" comes out as those two characters.
            put(*p);
        }
    }
    if (size > 0) out[n] = '\0';
}

// Without a chat object the line is dropped before its text is loaded. A text too long for the
// buffer is cut by FillNames.
void ChatLine(int id, const char* first, const char* second) {
    NetChat* chat = NetChat::Instance();
    if (!chat) return;
    char format[kLineLength];
    char text[kLineLength];
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), format, sizeof format);
    FillNames(text, sizeof text, format, first, second);
    chat->ReceiveChatMessage("", text);
}

void LogKill(const WorldObject& victim, const WorldObject* weapon, const WorldObject* aggressor, uint16_t spent) {
    std::string tail;
    if (aggressor && aggressor != &victim) tail += ", by " + eventlog::Label(*aggressor);
    // The victim is a reference, so its address is never null and a missing aggressor cannot pass
    // for the victim itself.
    if (aggressor == &victim) tail += ", by itself";
    if (weapon) tail += ", with " + eventlog::Label(*weapon);
    else if (spent) tail += ", with " + eventlog::TypeLabel(spent) + eventlog::kLowFidelity;
    // Nothing but another object struck it: the two collided.
    else if (aggressor && aggressor != &victim) tail += ", a collision";
    if (!aggressor && !weapon) tail += ", a crash";
    eventlog::Object("Kill", victim, tail);
}

}  // namespace

// Marks the victim dead and passes the kill on, at once while resolving_ is set and otherwise
// through killQueue_. True means that the kill was accepted, not that it stands: ProcessKill may
// still refuse the death of an invulnerable player and set him alive again.
bool ObjectManager::Kill(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor, bool explode,
                         uint16_t spentType) {
    // The dead status set further down makes a second hit on the same victim fail here, so one
    // death is not queued twice.
    if (!victim || !victim->IsAlive()) return false;
    if (!KillAllowed(victim, aggressor)) return false;
    const int hitPoints = HitPoints(*victim);
    // The whole of the hit points is added, not the missing part: a victim at 30 of 100 is given
    // another 100. One already at or over its limit keeps its damage as it is.
    if (victim->Damage() < hitPoints) victim->AddDamage(hitPoints);
    // The local player's own explosion waits for the kill's outcome.
    if (explode && !IsLocalPlayer(*victim)) Explode(victim, false);
    victim->Flags().SetStatusBits(WOFlags::kDead);
    // Effects stop here because both ProcessKill and ProcessBoardKill turn them away.
    if (victim->IsA(WOFlags::kEffect)) return true;
    // A known aggressor, a death without a weapon and any death of the current player take the
    // full path, since only ProcessKill handles the player's state and respawn. What remains is a
    // weapon without an aggressor.
    if (aggressor || !weapon || victim == CurrentPlayer()) {
        if (resolving_)
            ProcessKill(victim, weapon, aggressor, spentType);
        else
            killQueue_.Append(KillRecord{victim, weapon, aggressor, 0, false, spentType});
    } else {
        // A weapon whose launcher is unknown: its side takes the credit.
        const int side = weapon->Side();
        // The queue keeps the text beyond this call, so it must have static storage.
        static constexpr const char* kNoLauncher = ", its launcher gone";
        if (resolving_)
            ProcessBoardKill(victim, side, weapon->Type(), kNoLauncher);
        else
            killQueue_.Append(KillRecord{victim, nullptr, nullptr, side, true, weapon->Type(), kNoLauncher});
    }
    return true;
}

// Credits a side instead of an object, and neither explodes the victim nor raises its damage.
// Weapons skip both the permission check and the queue and are destroyed at once. A queued kill
// keeps cause until ProcessKills runs, so the caller's text must live that long.
bool ObjectManager::KillBySide(WorldObject* victim, int side, uint16_t spentType, const char* cause) {
    if (!victim || !victim->IsAlive()) return false;
    if (victim->IsA(WOFlags::kWeapon)) {
        DestroyWeapon(victim, side);
        return true;
    }
    // With no aggressor to show, a member of the player's target group is always refused here.
    if (!KillAllowed(victim, nullptr)) return false;
    victim->Flags().SetStatusBits(WOFlags::kDead);
    if (resolving_)
        ProcessBoardKill(victim, side, spentType, cause);
    else
        killQueue_.Append(KillRecord{victim, nullptr, nullptr, side, true, spentType, cause});
    return true;
}

// Guards the player's target group: only aircraft of the player's flight, or of a group that
// shares its element value, may kill its members. Victims without a group, or outside the target
// group, are always allowed, as is everything while no target is set.
bool ObjectManager::KillAllowed(WorldObject* victim, WorldObject* aggressor) const {
    const WOGroup* group = victim ? victim->Group() : nullptr;
    if (!group || playerTargetId_.IsNull() || !(group->Id() == playerTargetId_)) return true;
    if (!aggressor || !aggressor->IsA(WOFlags::kAircraft)) return false;
    const WOGroup* attackers = aggressor->Group();
    if (!attackers) return false;
    // The player's own flight passes by identity, so it needs no element value.
    if (attackers == playerFlight_) return true;
    const int32_t tasking = attackers->ElementValue();
    // Zero stands for no value and matches nothing, so two groups that both hold 0 are not taken
    // as partners. With 12 on both sides the kill is allowed.
    return tasking != 0 && playerFlight_ && tasking == playerFlight_->ElementValue();
}

// Empties the queue from its end, so the kill queued last is handled first.
void ObjectManager::ProcessKills() {
    Note("kills");
    while (killQueue_.Count() > 0) {
        // The record is copied and taken off before it is processed, because processing may queue
        // more kills and move the storage. The count is read anew on each turn, so such kills are
        // handled in the same pass.
        const KillRecord record = killQueue_[killQueue_.Count() - 1];
        killQueue_.RemoveAtSwap(killQueue_.Count() - 1);
        if (record.board)
            ProcessBoardKill(record.victim, record.side, record.spentType, record.cause);
        else
            ProcessKill(record.victim, record.weapon, record.aggressor, record.spentType);
    }
}

// Decides an outcome, logs it, carries it out, tells the network and writes the loss record, in
// that order. It returns false when nothing died: a null victim, an effect or a refused death.
bool ObjectManager::ProcessKill(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor, uint16_t spentType) {
    if (!victim) {
        debug("ERROR: trying to process kill, victim was NULL. Aborting!\n");
        return false;
    }
    const bool localPlayer = IsLocalPlayer(*victim);
    if (localPlayer) {
        debug("STATUS: Player killed!\n");
        debug("STATUS: Victim (should be player): %s(%ld)\n", NameOf(victim), NumberOf(victim));
        if (weapon) debug("STATUS: Weapon responsible: %s(%ld)\n", NameOf(weapon), NumberOf(weapon));
        if (aggressor) debug("STATUS: Aggressor: %s(%ld)\n", NameOf(aggressor), NumberOf(aggressor));
    }
    if (victim->IsA(WOFlags::kEffect)) {
        debug("ERROR: process kill - victim is effect. Can't handle, aborting!\n");
        return false;
    }
    const bool network = InNetworkGame();
    // A weapon as victim takes a shorter way, with no event log line, no group bookkeeping and no
    // destruction record.
    if (victim->IsA(WOFlags::kWeapon)) {
        if (network && ReportsOwnKill(*victim)) g_NetConnection->SendKill(victim, aggressor, weapon);
        victim->Kill(aggressor, weapon);
        return true;
    }
    Note("kill", victim);

    // LocalPlayerKilled and NetworkPlayerKilled return these values as plain numbers (0 or 1, and
    // 1 or 4), so a change here must be made there too.
    enum Outcome { kRefused = 0, kKilled = 1, kWarped = 2, kRespawns = 4, kOwnKill = 5 };
    int outcome = kKilled;
    WOGroup* group = victim->Group();
    if (!group) {
        // Every mission object has a group; one without still dies (as a
        // board-level kill does) and the loss is recorded.
        debug("FATAL ERROR: object (%s) with no group in ProcessKill. Attempting recovery...\n", NameOf(victim));
        outcome = kOwnKill;
    } else if (victim->IsA(WOFlags::kAircraft)) {
        if (group->HumanHeld() && g_Simulator) g_Simulator->SetChatMenu(Simulator::kChatClosed, 0.0f);
        // Warping comes before the player cases: a warped aircraft changes no score and no
        // simulator state, but its loss is still logged and recorded.
        if (warpDeadObjects_) {
            outcome = kWarped;
        } else if (victim->IsPlayer()) {
            if (network)
                outcome = NetworkPlayerKilled(victim, weapon, aggressor);
            else if (victim == CurrentPlayer())
                outcome = LocalPlayerKilled(victim, weapon, aggressor);
            // This is the explosion that Kill held back for the local player. It happens only once
            // the death stands.
            if (localPlayer && outcome != kRefused) Explode(victim, false);
        } else if (network && aggressor && aggressor->IsPlayer()) {
            // Only victims that are not players are scored here. NetworkPlayerKilled scores the
            // others, so no kill counts twice.
            if (NetPlayer* killer = NetPlayerOf(CallsignOrNone(aggressor))) {
                killer->IncKills();
                UpdateScore(killer);
            }
        }
    }

    if (outcome != kRefused) LogKill(*victim, weapon, aggressor, spentType);
    switch (outcome) {
        case kKilled: group->KillMember(victim, aggressor, weapon); break;
        case kOwnKill: victim->Kill(aggressor, weapon); break;
        case kWarped: woseam::ScatterPosition(victim); break;
        case kRespawns:
            if (victim->IsPlayer() && victim == CurrentPlayer() && g_Simulator) g_Simulator->PlayerKilled();
            // The list holds a WORef, not a bare pointer, because the object may be gone before
            // the delay has run out; ProcessRevivals checks for that.
            revivals_.Append(RevivalRecord{WORef(victim), GameClock::GameTime() + kRespawnDelay});
            // Out of the world but still a member: the flight keeps its place.
            victim->Remove();
            victim->RendererCall(0);
            break;
        default: break;
    }
    // Only the machine that owns the victim reports its death. A refused death never gets sent, as
    // only LocalPlayerKilled refuses and it runs only outside network games.
    if (network && victim->IsLocal()) g_NetConnection->SendKill(victim, aggressor, weapon);
    if (outcome == kRefused) {
        // Takes back the dead status set by Kill; otherwise the spared player could neither be hit
        // again nor count as alive.
        victim->Flags().SetStatusBits(WOFlags::kAlive);
        return false;
    }

    // The victim is still read here, so neither KillMember nor Kill may free it.
    DestructionRecord record = Destruction(victim);
    if (weapon) {
        record.weaponType = static_cast<int16_t>(weapon->Type());
        record.kind = DestructionRecord::kWeapon;
    }
    // With an aggressor the record names that object. Without one it keeps only a side, the
    // weapon's or else the opposing one: a side 1 aircraft that simply crashes is credited to side
    // 2.
    if (aggressor) {
        record.aggressor = aggressor->Id();
        record.aggressorType = static_cast<int16_t>(aggressor->Type());
    } else {
        record.killerSide = static_cast<int8_t>(weapon ? weapon->Side() : OpposingSide(victim->Side()));
    }
    // The player's loss in state 8 goes before every other kind. After that a weapon decides, even
    // one fired by the victim itself; without a weapon it is a crash with no aggressor, kSelf when
    // the aggressor is the victim, and a collision with any other.
    if (victim == playerAircraft_.Get() && g_Simulator && g_Simulator->State() == kSimulatorStateNoRecord)
        record.kind = DestructionRecord::kPlayerInState8;
    else if (!aggressor)
        record.kind = weapon ? DestructionRecord::kWeapon : DestructionRecord::kCrash;
    else
        record.kind = weapon                  ? DestructionRecord::kWeapon
                      : aggressor == victim ? DestructionRecord::kSelf
                                            : DestructionRecord::kCollision;
    RecordDestruction(record);
    return true;
}

// Returns 1 when the death stands and 0 when it is refused, matching Outcome in ProcessKill.
int ObjectManager::LocalPlayerKilled(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor) {
    const int state = g_Simulator ? g_Simulator->State() : Simulator::kRunning;
    // After an ejection the aircraft is still lost, but the simulator keeps the ejected state.
    if (state == Simulator::kPlayerEjected) return 1;
    // 15-18: destroyed by neither, an aggressor, a weapon, itself.
    int reason = !weapon && aggressor == victim ? 18 : weapon ? 17 : aggressor ? 16 : 15;
    int outcome = 1;
    // Invulnerability does not cover reason 18, the player ending his own aircraft. In the other
    // cases the reason turns back into the running state, so the SetState below keeps the mission
    // going.
    if (reason != 18 && Invulnerable()) {
        reason = Simulator::kRunning;
        outcome = 0;
    }
    if (g_Simulator && state != kSimulatorStateNoRecord) g_Simulator->SetState(reason, 1);
    return outcome;
}

// Names the cause, keeps the score and posts the chat line. It returns 4, a respawn, except for a
// player who left the game.
int ObjectManager::NetworkPlayerKilled(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor) {
    const char* killerName = CallsignOrNone(aggressor);
    const char* victimName = CallsignOrNone(victim);
    bool engineFire = false;
    // A player who is his own aggressor counts as having quit: the death stands, with no score, no
    // chat line and no respawn.
    if (aggressor == victim) {
        debug("NETGAME: %s quit the game.\n", victimName);
        return 1;
    }
    if (aggressor && weapon) {
        debug("NETGAME:%s killed by %s with weapon %ld.\n", victimName, killerName, NumberOf(weapon));
    } else if (aggressor) {
        debug("NETGAME:%s killed by %s with NULL weapon?\n", victimName, killerName);
    } else if (weapon) {
        debug("NETGAME:%s killed by NULL with weapon %ld?\n", victimName, NumberOf(weapon));
    } else if (int64_t{victim->Position().z.Raw()} > int64_t{TerrainHeight(victim->Position()).Raw()} + kEngineFireHeight) {
        // Reached only with neither aggressor nor weapon. The sum is made in 64 bits so that a
        // high terrain value cannot overflow: over terrain at 2000 raw units, anything above 7120
        // counts as an engine fire.
        debug("NETGAME:%s killed by engine fire.\n", victimName);
        engineFire = true;
    } else {
        debug("NETGAME:%s killed by terrain.\n", victimName);
    }

    // Only an aggressor scores: a crash credits nobody.
    if (NetPlayer* killer = aggressor ? NetPlayerOf(killerName) : nullptr) {
        killer->IncKills();
        UpdateScore(killer);
        // Needs no null test, because NetPlayerOf finds a player only where there is a game.
        const NetGame* game = NetGame::Instance();
        // A winning score of 0 or less means that no score ends the mission.
        if (game->WinningScore() > 0 && killer->Score() >= game->WinningScore() && g_Simulator)
            g_Simulator->SetState(Simulator::kEndMission, 1);
    }
    if (NetPlayer* dead = NetPlayerOf(victimName)) {
        dead->IncDeaths();
        UpdateScore(dead);
    }
    if (aggressor)
        ChatLine(kFirstKillerLine - (NextRandom() & 3), killerName, victimName);
    else
        ChatLine(engineFire ? kEngineFireLine : kFirstCrashLine - (NextRandom() & 3), victimName, nullptr);
    return 4;
}

// Handles a kill known only by the side that gets the credit. A player should not arrive here, but
// one who does is reported and then killed like the rest.
void ObjectManager::ProcessBoardKill(WorldObject* victim, int side, uint16_t spentType, const char* cause) {
    if (!victim) {
        debug("ERROR: trying to process kill, victim was NULL. Aborting!\n");
        return;
    }
    if (victim->IsPlayer()) {
        const WOGroup* group = victim->Group();
        const int number = group ? group->GroupNumber() : -1;
        if (victim->IsLocal())
            debug("ERROR: Local Player (%s - %d/%d/%d) killed at board level!!!\n", NameOf(victim), victim->Side(),
                  number, victim->Id().Member());
        else
            debug("ERROR: Network Player (%s - %d/%d/%d) killed at board level!!!\n", NameOf(victim), victim->Side(),
                  number, victim->Id().Member());
    }
    if (victim->IsA(WOFlags::kWeapon)) {
        debug("WARNING: Board level process kill - victim is weapon.\n");
        DestroyWeapon(victim, side);
        return;
    }
    if (victim->IsA(WOFlags::kEffect)) {
        debug("ERROR: Board level process kill - victim is effect. Can't handle, kill failed!\n");
        return;
    }
    Note("kill", victim);
    // A given cause replaces the low-fidelity mark. A weapon without a launcher on side 2 reads ",
    // by side 2, with", then its type and ", its launcher gone".
    std::string tail = ", by side " + std::to_string(side);
    if (spentType)
        tail += ", with " + eventlog::TypeLabel(spentType) + (cause ? cause : eventlog::kLowFidelity);
    else if (cause)
        tail += cause;
    eventlog::Object("Kill", *victim, tail);
    if (WOGroup* group = victim->Group()) {
        group->KillMember(victim, nullptr, nullptr);
    } else {
        debug("ERROR: board level kill didn't have a group!\n");
        // Without a group nothing can do the bookkeeping, so the object is killed directly, as in
        // ProcessKill.
        victim->Kill(nullptr, nullptr);
    }
    if (InNetworkGame() && victim->IsLocal()) g_NetConnection->SendDamageState(victim, side);
    DestructionRecord record = Destruction(victim);
    record.killerSide = static_cast<int8_t>(side);
    record.kind = DestructionRecord::kBoard;
    RecordDestruction(record);
}

// The callers here pass the credited side as byte. The message goes out before the weapon is
// killed.
void ObjectManager::DestroyWeapon(WorldObject* weapon, int byte) {
    if (!weapon) return;
    if (InNetworkGame() && ReportsOwnKill(*weapon)) g_NetConnection->SendDamageState(weapon, byte);
    weapon->Kill(nullptr, nullptr);
}

void ObjectManager::ProcessRevivals() {
    Note("revivals");
    const int64_t now = GameClock::GameTime();
    // The oldest entry comes first, so the loop can stop at the first one not yet due.
    while (revivals_.Count() > 0 && now >= revivals_[0].due) {
        WORef ref = revivals_[0].object;
        // The entry leaves the list before its object is looked at, so the continue below cannot
        // meet it again.
        revivals_.RemoveRange(0, 0);
        WorldObject* object = ref.Get();
        if (!object) continue;  // gone with its group meanwhile
        // Undoes the removal made at death and must come before the refit, which starts from the
        // place the flight gives.
        if (WOGroup* group = object->Group()) woseam::JoinMember(group, object);
        // Rearmed and repaired, its flight model starts afresh where the
        // flight placed it: the crash's state would end it again at once.
        object->Refit(0);
        object->RendererCall(1);
        // Leaving the world hid it; back in play it shows again.
        if (RenderObject* renderer = object->Renderer()) renderer->SetShown(true);
        // Set only when the object is placed, repaired and visible, as from here on Kill accepts
        // it as a victim again.
        object->Flags().SetStatusBits(WOFlags::kAlive);
        Note("revived", object);
        if (IsLocalPlayer(*object)) {
            deathViewObject_.Clear();
            if (g_Simulator) g_Simulator->PlayerRespawned();
        }
    }
}

// No kill is made here. In a network game the damage status is sent whether or not the object
// explodes.
void ObjectManager::ExplodeAndNotify(WorldObject* object, bool explode) {
    if (!object) return;
    if (explode) Explode(object, true);
    if (InNetworkGame()) g_NetConnection->SendDamageStatus(object);
}

// Fills the fields that both kinds of kill share; the callers add the killer and the kind. The
// victim must not be null.
DestructionRecord ObjectManager::Destruction(const WorldObject* victim) {
    DestructionRecord record;
    record.victim = victim->Id();
    record.victimDamage = static_cast<int16_t>(victim->Damage());
    record.victimType = static_cast<int16_t>(victim->Type());
    record.position = victim->Position();
    return record;
}

void ObjectManager::RecordDestruction(const DestructionRecord& record) {
    // The recorder, when there is one, gets every loss passed in, also outside a campaign mission.
    if (recorder_) recorder_->Destruction(record);
    // The test mission's groups are none of the campaign's: it is told of
    // the losses of its own mission only.
    if (Campaign* campaign = Campaign::Instance(); campaign && campaignMission_) campaign->RecordDestruction(record);
}
