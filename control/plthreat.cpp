// The player's threat intake: who searches, illuminates and shoots at the
// aircraft, as the warning receiver hears it, for the radar-warning page,
// the panel scope and the threat tones.
#include <algorithm>

#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "platform/random.h"
#include "shell/propmgr.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

// A detector or emitter stays listed this long after it was last heard, a
// launcher this long after its missile last flew at the aircraft.
constexpr int kHeardFor = 15000;
constexpr int kLaunchFor = 3000;
constexpr int kToneFor = 3000;
// 100 statute miles in metres.
constexpr float kToneRange = 160934.4f;

// The tone times: air search, lock, launch, then the same for the ground.
constexpr int kSearchTone = 0, kLockTone = 1, kLaunchTone = 2, kGroundTones = 3;

bool IsAircraftSource(const WorldObject& o) { return o.IsA(WOFlags::kAircraft); }
bool IsHostileSiteSource(const WorldObject& o) {
    return o.IsA(WOFlags::kGroundForce) && o.Flags().Within(0xFF, 0x01);
}

}  // namespace

// An entry whose object has died reads as null although it stays listed until it expires, so
// callers must test each result.
WorldObject* PlayerControl::Threat(int list, int index) const {
    if (list < 0 || list >= kThreatLists || index < 0 || index >= ThreatCount(list)) return nullptr;
    WorldObject* object = threats_[list][size_t(index)].object.Get();
    return object && object->IsAlive() ? object : nullptr;
}

// Rolled afresh for every call: at 40 percent damage a roll of 0 to 39 is not heard and 40 to 99
// is.
bool PlayerControl::ReceiverHears() const {
    const int p = damage_.SystemPercent(PlayerDamage::kWarningReceiver);
    if (p >= 100) return false;
    return p <= 0 || (platform::Random() % 100) >= p;
}

// One entry per object in each list. Hearing it again can only push its expiry later: an entry
// good until 20000 stays so when 18000 comes in.
void PlayerControl::AddThreat(int list, WorldObject* object, int expiry) {
    if (!object) return;
    std::vector<ThreatEntry>& entries = threats_[list];
    for (ThreatEntry& e : entries)
        if (e.object.Get() == object) {
            // Still heard: it stays on the scope.
            e.expiry = std::max(e.expiry, expiry);
            return;
        }
    entries.emplace_back();
    entries.back().object.Set(object);
    entries.back().expiry = expiry;
    if (!entries.back().object.Get()) entries.pop_back();
}

// No distance to the source is measured. The range of its type's first arc is scaled by the
// flight's coefficient: with a coefficient of 1, ranges up to about 128747 m pass, as 128747 x
// 1.25 is just below the limit. A source without a property record gives no tone.
bool PlayerControl::WithinToneRange(const WorldObject& source) const {
    const ObjectProperty* property = source.Property();
    if (!property) return false;
    const Flight* flight = PlayerFlight();
    const float visibility = flight ? flight->LargestBaseCoefficient() : 1.0f;
    return visibility * float(property->Arc(0).range) * 1.25f < kToneRange;
}

// Puts what the receiver heard into the lists RadarScan builds. That scan clears contacts and
// other groups, but a hostile group noted here stays and its living members are added as contacts
// again.
void PlayerControl::NoteThreatSource(WorldObject* source) {
    WOGroup* group = source->Group();
    if (IsHostileSiteSource(*source))
        AddGroup(hostileGroups_, group);
    else if (IsAircraftSource(*source))
        AddContact(airContacts_, source);
    else
        AddGroup(otherGroups_, group);
    AddContact(contacts_, source);
}

void PlayerControl::DetectedBy(WorldObject* detector, int level) {
    (void)level;
    if (!owner_ || !detector || detector == owner_ || !detector->IsAlive()) return;
    if (detector->Side() == owner_->Side() || !ReceiverHears()) return;
    const int now = Now();
    // The detector is listed whatever its range; WithinToneRange decides only about the tone.
    AddThreat(kSearchList, detector, now + kHeardFor);
    const bool aircraft = IsAircraftSource(*detector);
    if ((aircraft || IsHostileSiteSource(*detector)) && WithinToneRange(*detector))
        threatToneTime_[kSearchTone + (aircraft ? 0 : kGroundTones)] = now + kToneFor;
    NoteThreatSource(detector);
}

// The group's first living member stands for the whole group, and its kind picks the tone slot: 1
// for an aircraft, 4 for anything else.
void PlayerControl::RadarSignal(WOGroup* signal) {
    if (!owner_ || !signal) return;
    WorldObject* emitter = nullptr;
    for (int i = 0; i < signal->Count() && !emitter; ++i)
        if (WorldObject* m = signal->Member(i); m && m->IsAlive()) emitter = m;
    if (!emitter || emitter == owner_ || emitter->Side() == owner_->Side() || !ReceiverHears()) return;
    const int now = Now();
    AddThreat(kTrackList, emitter, now + kHeardFor);
    threatToneTime_[kLockTone + (IsAircraftSource(*emitter) ? 0 : kGroundTones)] = now + kToneFor;
    NoteThreatSource(emitter);
}

// Handles one missile per call, the first in the list aimed at the owner. If the receiver does not
// hear it, the call ends without trying the next.
void PlayerControl::TrackIncomingWeapons() {
    if (!g_ObjectManager || !owner_) return;
    const DeletionView& weapons = g_ObjectManager->Missiles();
    for (int i = 0; i < weapons.Count(); ++i) {
        const auto* weapon = dynamic_cast<const Weapon*>(weapons.At(i));
        if (!weapon || weapon->Target() != owner_) continue;
        WorldObject* launcher = weapon->Launcher();
        if (!launcher || launcher == owner_ || !ReceiverHears()) return;
        const int now = Now();
        AddThreat(kLaunchList, launcher, now + kLaunchFor);
        threatToneTime_[kLaunchTone + (IsAircraftSource(*launcher) ? 0 : kGroundTones)] = now + kToneFor;
        // A dead launcher is still listed and its tone time set, but it is not made a contact.
        if (launcher->IsAlive()) NoteThreatSource(launcher);
        return;
    }
}

// The expiry time itself is already too late: a detector heard at 10000 is dropped once now
// reaches 25000. Entries whose object has gone are dropped early.
void PlayerControl::ExpireThreats(int now) {
    for (std::vector<ThreatEntry>& entries : threats_)
        std::erase_if(entries, [now](const ThreatEntry& e) { return now >= e.expiry || !e.object.Get(); });
}

void PlayerControl::ReportThreats(int now) {
    bool changed = false;
    for (int list = 0; list < kThreatLists; ++list) changed |= ThreatCount(list) != loggedThreats_[list];
    if (!changed) return;
    for (int list = 0; list < kThreatLists; ++list) loggedThreats_[list] = ThreatCount(list);
    debug("STATUS: Warning receiver: %d searching, %d tracking, %d launching at %d ms\n", loggedThreats_[0],
          loggedThreats_[1], loggedThreats_[2], now);
}
