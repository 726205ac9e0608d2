// The player's target list and target choice.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "control/playerctl.h"

#include "cockpit/avionics.h"
#include "control/playerseam.h"
#include "outside/corekit/corekit.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/weapload.h"
#include "platform/random.h"
#include "shell/matrix.h"
#include "world/wobject.h"
#include "world/weapon.h"
#include "world/wogroup.h"

namespace {

// The radar's reach: 80 nautical miles.
constexpr int32_t kScanRange = 148160;

constexpr int kGunStore = 5;

bool IsAircraft(const WorldObject& object) { return object.IsA(WOFlags::kAircraft); }
bool IsGroundForce(const WorldObject& object) { return object.IsA(WOFlags::kGroundForce); }
bool IsHostileSite(const WorldObject& object) { return IsGroundForce(object) && object.Flags().Within(0xFF, 0x01); }
bool IsFixedTarget(const WorldObject& object) { return IsGroundForce(object) && object.Flags().Within(0xFF, 0x10); }

}  // namespace

// Nearness and aspect add up: at 32186 m the distance term is 100, and an aspect of 1 adds another
// 100, 0 adds 50 and -1 adds nothing. The floor of 1 m keeps the division from running to infinity
// when both positions coincide.
float PlayerControl::AutoShootScore(float distance, float aspect) {
    return 3218600.0f / std::max(distance, 1.0f) + (aspect * 100.0f + 100.0f) / 2.0f;
}

// The cosine of the horizontal angle between the owner's nose (row 0 of its orientation) and the
// line to the object: 1 dead ahead, 0 abeam, -1 astern. Height is zeroed in both vectors, so a
// contact far above but straight ahead still scores 1.
float PlayerControl::AspectScore(const WorldObject* object) const {
    if (!owner_ || !object) return 0.0f;
    Mat3x3 m;
    owner_->GetOrientation(m);
    const Vectort<float> nose = Vectort<float>{m.Row(0).x, m.Row(0).y, 0.0f}.Normalized();
    const Vectort<float> to = object->Position().ToFloat() - owner_->Position().ToFloat();
    return nose.Dot(Vectort<float>{to.x, to.y, 0.0f}.Normalized());
}

// A group is held through one of its members. While that member lives the group is returned as is;
// once it dies the reference moves to another living member, so this const method can change what
// it holds. With no living member left the reference is cleared and later calls give null too.
WOGroup* PlayerControl::GroupRef::Get() const {
    WorldObject* object = member.Get();
    WOGroup* group = object ? object->Group() : nullptr;
    if (!group || object->IsAlive()) return group;
    // Its member died: another living one holds the group, else it is gone.
    for (int i = 0; i < group->Count(); ++i)
        if (WorldObject* other = group->Member(i); other && other->IsAlive()) {
            member.Set(other);
            if (member.Get()) return group;
        }
    member.Clear();
    return nullptr;
}

// True only when a new entry was added; a null group, one already listed or one with no living
// member gives false. The duplicate test goes through Get(), so entries whose member died are
// moved to a living one on the way.
bool PlayerControl::AddGroup(std::vector<GroupRef>& list, WOGroup* group) {
    if (!group) return false;
    for (const GroupRef& entry : list)
        if (entry.Get() == group) return false;
    for (int i = 0; i < group->Count(); ++i) {
        WorldObject* member = group->Member(i);
        if (!member || !member->IsAlive()) continue;
        list.emplace_back();
        list.back().member.Set(member);
        if (list.back().member.Get()) return true;
        list.pop_back();
    }
    return false;
}

// Null must not be passed: an entry whose object has gone also reads as null and would match.
// AddContact and RadarScan test for null before they ask.
bool PlayerControl::HasContact(const std::vector<WORef>& list, const WorldObject* object) {
    for (const WORef& entry : list)
        if (entry.Get() == object) return true;
    return false;
}

void PlayerControl::AddContact(std::vector<WORef>& list, WorldObject* object) {
    if (!object || HasContact(list, object)) return;
    list.emplace_back();
    list.back().Set(object);
    if (!list.back().Get()) list.pop_back();
}

WorldObject* PlayerControl::Contact(int index) const {
    return index >= 0 && index < ContactCount() ? contacts_[size_t(index)].Get() : nullptr;
}

WorldObject* PlayerControl::AirContact(int index) const {
    return index >= 0 && index < AirContactCount() ? airContacts_[size_t(index)].Get() : nullptr;
}

WOGroup* PlayerControl::HostileGroup(int index) const {
    return index >= 0 && index < HostileGroupCount() ? hostileGroups_[size_t(index)].Get() : nullptr;
}

WOGroup* PlayerControl::OtherGroup(int index) const {
    return index >= 0 && index < OtherGroupCount() ? otherGroups_[size_t(index)].Get() : nullptr;
}

WorldObject* PlayerControl::TargetAt(int index) const {
    return index >= 0 && index < TargetListCount() ? targetList_[size_t(index)].Get() : nullptr;
}

// Partial damage is rolled afresh at each call: at 30 percent a roll of 0 to 29 fails and 30 to 99
// works, so about seven sweeps in ten still use the radar.
bool PlayerControl::RadarWorks() const {
    const int damage = damage_.SystemPercent(PlayerDamage::kHookAndRadarScan);
    if (damage <= 0) return true;
    if (damage >= 100) return false;
    return int((platform::Random() & 0x7FFF) % 100) >= damage;
}

// Rebuilds contacts, air contacts and other groups from nothing, while hostileGroups_ is kept from
// sweep to sweep. The target list is then trimmed against the new contacts, so that step has to
// follow all the passes.
void PlayerControl::RadarScan() {
    contacts_.clear();
    airContacts_.clear();
    otherGroups_.clear();
    if (!owner_) return;
    const bool emitting = switches_[kRadarEmitting] && RadarWorks();
    const bool datalink = switches_[kDatalinkPicture] && damage_.SystemPercent(PlayerDamage::kDatalink) < 100;
    int level = 0;

    // The air pass.
    radarSensor_.Configure(owner_, Sensor::kCloseIn | (emitting ? Sensor::kRadar : 0) |
                                       (datalink ? Sensor::kUseSideMarks : 0),
                           1, true, false, false);
    radarSensor_.BeginScan(kScanRange);
    while (WOGroup* group = radarSensor_.NextGroup(level)) {
        for (int i = 0; i < group->Count(); ++i) {
            WorldObject* member = group->Member(i);
            if (!member || member == owner_ || !member->IsAlive()) continue;
            AddContact(airContacts_, member);
            AddContact(contacts_, member);
        }
    }
    radarSensor_.EndScan();

    // The ground pass: hostile sites are kept by their group.
    radarSensor_.Configure(owner_, Sensor::kCloseIn | (emitting ? Sensor::kRadar : 0) |
                                       (datalink ? Sensor::kAllAspect : 0),
                           2, true, false, false);
    radarSensor_.BeginScanAll(kScanRange);
    while (WOGroup* group = radarSensor_.NextEnemyGroup(level)) {
        bool hostile = false;
        for (int i = 0; i < group->Count(); ++i) {
            WorldObject* member = group->Member(i);
            if (!member || member == owner_ || !member->IsAlive()) continue;
            if (member->Side() != owner_->Side() && IsHostileSite(*member)) {
                hostile = true;
                // Called once for each site of the group, but AddGroup takes the group only once.
                // The sites themselves are left to the loop over hostileGroups_ further down,
                // which adds them as contacts.
                AddGroup(hostileGroups_, group);
                continue;
            }
            AddContact(contacts_, member);
        }
        if (!hostile) AddGroup(otherGroups_, group);
    }
    radarSensor_.EndScan();

    // Every site of a hostile group, seen now or before.
    for (size_t g = 0; g < hostileGroups_.size();) {
        WOGroup* group = hostileGroups_[g].Get();
        // Get() gives null when no living member is left. The index stays put after the erase
        // because the next group has moved into this place.
        if (!group) {
            hostileGroups_.erase(hostileGroups_.begin() + std::ptrdiff_t(g));
            continue;
        }
        for (int i = 0; i < group->Count(); ++i) {
            WorldObject* member = group->Member(i);
            if (member && member != owner_ && member->IsAlive()) AddContact(contacts_, member);
        }
        ++g;
    }

    // The target list keeps what is still seen, and fixed targets.
    for (int i = TargetListCount() - 1; i >= 0; --i) {
        // The walk runs from the end so that an erase moves only entries already checked.
        WorldObject* entry = targetList_[size_t(i)].Get();
        if (entry && (IsFixedTarget(*entry) || HasContact(contacts_, entry))) continue;
        targetList_.erase(targetList_.begin() + i);
        if (targetsKept_ > 0) --targetsKept_;
        if (i == targetIndex_) {
            // No current target is written as index -1 and position 0; otherwise the position is
            // the index plus one, and the two must change together.
            targetIndex_ = -1;
            targetPosition_ = 0;
            currentTarget_.Clear();
        } else if (i < targetIndex_) {
            // The current entry moved down one place with it.
            --targetIndex_;
            --targetPosition_;
        }
    }
    if (!targetList_.empty() && !currentTarget_.Get()) {
        targetIndex_ = 0;
        targetPosition_ = 1;
        SetCurrentTarget(targetList_.front().Get());
    }
    // The picture is told when its size changes, not at every sweep.
    if (ContactCount() != loggedContacts_ || AirContactCount() != loggedAirContacts_) {
        loggedContacts_ = ContactCount();
        loggedAirContacts_ = AirContactCount();
        debug("STATUS: Radar: %d contacts, %d in the air, %d hostile site groups at %d ms\n", loggedContacts_,
              loggedAirContacts_, HostileGroupCount(), Now());
    }
}

void PlayerControl::ClearTargets() {
    targetList_.clear();
    targetsKept_ = 0;
    targetIndex_ = -1;
    targetPosition_ = 0;
    currentTarget_.Clear();
}

void PlayerControl::SetTargetList(WorldObject* const* objects, int count) {
    ClearTargets();
    for (int i = 0; i < count; ++i) {
        targetList_.emplace_back();
        targetList_.back().Set(objects[i]);
    }
    targetsKept_ = count;
    if (count > 0) {
        targetIndex_ = 0;
        targetPosition_ = 1;
        SetCurrentTarget(objects[0]);
    }
}

void PlayerControl::SetCurrentTarget(WorldObject* object) { currentTarget_.Set(object); }

// Direction -1 steps back and 1 steps forward, wrapping at both ends: with three entries, index 2
// and direction 1 give 3, which wraps to index 0, position 1. Any other direction keeps the index
// and sets the current target from it again.
int PlayerControl::TargetSelect(int direction) {
    const int count = TargetListCount();
    if (count == 0) return 0;
    if (direction == -1) {
        --targetIndex_;
        --targetPosition_;
        if (targetIndex_ < 0) {
            targetIndex_ = static_cast<int16_t>(count - 1);
            targetPosition_ = count;
        }
    } else if (direction == 1) {
        ++targetIndex_;
        ++targetPosition_;
        if (targetIndex_ >= count) {
            targetIndex_ = 0;
            targetPosition_ = 1;
        }
    }
    if (targetIndex_ >= 0 && targetIndex_ < count) SetCurrentTarget(targetList_[targetIndex_].Get());
    return 0;
}

int PlayerControl::TargetDel(int) {
    const int count = TargetListCount();
    if (count == 0) return 0;
    if (targetIndex_ >= 0 && targetIndex_ < count) targetList_.erase(targetList_.begin() + targetIndex_);
    if (targetsKept_ > 0) --targetsKept_;
    // After a removal the first entry becomes current, not the neighbour of the removed one as in
    // WeaponLockedOn.
    if (!targetList_.empty()) {
        targetIndex_ = 0;
        targetPosition_ = 1;
        SetCurrentTarget(targetList_.front().Get());
    } else {
        targetIndex_ = -1;
        targetPosition_ = 0;
        currentTarget_.Clear();
    }
    return 0;
}

// ---- designation

namespace {

// The selected store's weapon record; null without one.
const ObjectProperty* SelectedStore(const WorldObject* owner, int* station = nullptr) {
    const WeaponLoad* load = owner ? const_cast<WorldObject*>(owner)->GetWeaponLoad() : nullptr;
    if (!load) return nullptr;
    // station is written only when there is a weapon load, so the caller must give it a value
    // beforehand, as PrepAutoShoot does with 0.
    if (station) *station = load->Selected();
    return load->StoreWeaponProperty(load->Selected());
}

bool IsGun(const ObjectProperty* store) { return store && store->subcategory == 4; }

// With the gun, air-to-air takes only airborne contacts and air-to-ground
// only grounded ones.
bool GunFilterPasses(const ObjectProperty* store, int weaponMode, const WorldObject& contact) {
    if (!IsGun(store)) return true;
    const bool onGround = contact.Flags().HasState(WOFlags::kOnGround);
    return weaponMode == 0 ? !onGround : onGround;
}

bool Engages(const ObjectProperty* store, const WorldObject& object) {
    return store && PlayerControl::StoreEngages(*store, object.Flags(), 1);
}

// Every type with a property record may be a target.
bool MarkedAsTarget(const WorldObject& object) { return object.Property() != nullptr; }

}  // namespace

// Nothing changes unless the selected store can engage the object. One already listed is selected
// where it stands; a new one goes to the front.
void PlayerControl::DesignateTarget(WorldObject* object) {
    if (!object || !owner_) return;
    const ObjectProperty* store = SelectedStore(owner_);
    if (!Engages(store, *object)) return;
    if (IsGun(store)) {
        const bool onGround = object->Flags().HasState(WOFlags::kOnGround);
        // True on a mismatch: mode 0 with a target on the ground, or another mode with one in the
        // air. The mode is then toggled and the store read again, because the HUD mode below is
        // worked out from the store.
        if ((weaponMode_ == 0) == onGround) {
            WeaponModeToggle(0);
            store = SelectedStore(owner_);
        }
    }
    hudMode_ = 1;
    int at = -1;
    for (int i = 0; i < TargetListCount() && at < 0; ++i)
        if (targetList_[size_t(i)].Get() == object) at = i;
    if (at >= 0) {
        targetIndex_ = static_cast<int16_t>(at);
        targetPosition_ = at + 1;
    } else {
        // A full list loses its last entry to make room, and the kept count stays as it is because
        // one goes and one comes; only a list that grows raises it.
        if (!targetList_.empty() && TargetListCount() >= targetCapacity_) targetList_.pop_back();
        else ++targetsKept_;
        targetList_.insert(targetList_.begin(), WORef(object));
        targetIndex_ = 0;
        targetPosition_ = 1;
    }
    SetCurrentTarget(object);
    hudMode_ = HUDModeForStore(store, hudMode_);
    if (IsAircraft(*object)) ShowRadarTrackPage();
}

// The spot is turned into an object so that it goes through the same checks as any other target;
// the selected store must be able to engage it. If no object comes back, DesignateTarget returns
// at once.
void PlayerControl::DesignateAt(const WOPosition& position) {
    if (!g_ObjectManager || !owner_) return;
    Mat3x3 orientation;
    owner_->GetOrientation(orientation);
    DesignateTarget(g_ObjectManager->CreateTargetPoint(position, orientation, owner_));
}

int PlayerControl::DesignateCCIP(int) {
    if (hudMode_ != 2) return 0;
    if (g_Avionics) DesignateAt(g_Avionics->impactPoint);
    // DesignateTarget sets the HUD mode when it accepts a target, so it is put back to 2 here;
    // otherwise the test at the top could refuse the next call.
    hudMode_ = 2;
    return 0;
}

int PlayerControl::HUDCenterSelect(int) {
    if (contacts_.empty() || !owner_) return 0;
    const ObjectProperty* store = SelectedStore(owner_);
    hudMode_ = HUDModeForStore(store, hudMode_);
    WorldObject* best = nullptr;
    float bestScore = 0.0f;
    for (const WORef& entry : contacts_) {
        WorldObject* contact = entry.Get();
        if (!contact || contact == owner_ || !Engages(store, *contact) || !MarkedAsTarget(*contact) ||
            !GunFilterPasses(store, weaponMode_, *contact))
            continue;
        const float score = AspectScore(contact);
        // Negative scores lie behind the wing line and are skipped. On a tie the earlier contact
        // stays, since only a higher score replaces it.
        if (score >= 0.0f && (!best || score > bestScore)) best = contact, bestScore = score;
    }
    if (best) DesignateTarget(best);
    return 0;
}

int PlayerControl::PrepAutoShoot(int) {
    if (contacts_.empty() || !owner_) return 0;
    int station = 0;
    const ObjectProperty* store = SelectedStore(owner_, &station);
    hudMode_ = HUDModeForStore(store, hudMode_);
    targetList_.clear();
    targetsKept_ = 0;
    Flight* flight = PlayerFlight();
    WOGroup* missionTargets = flight ? playerseam::Player().FindGroup(flight->TargetId()) : nullptr;
    // With this switch on and a seeker of kind 1, the list is the mission group alone, unscored.
    // Each member goes in at the front, so members 0, 1, 2 end up listed as 2, 1, 0.
    if (switches_[kSecondRadio] && store && WeaponProperty(*store).SeekerKind() == 1) {
        if (missionTargets)
            for (int i = 0; i < missionTargets->Count(); ++i)
                if (WorldObject* m = missionTargets->Member(i)) targetList_.insert(targetList_.begin(), WORef(m));
        return 0;
    }
    const WeaponLoad* load = owner_->GetWeaponLoad();
    // For stations other than the gun the list may hold one entry per flight member plus the
    // station's count: a flight of 2 with a count of 6 gives 8.
    const int capacity = station == kGunStore ? 4 : (flight ? flight->Count() : 1) + (load ? load->Count(station) : 0);
    struct Scored {
        WorldObject* contact;
        float score;
    };
    std::vector<Scored> table;
    table.reserve(size_t(std::max(capacity, 0)));
    int missionRank = 0;
    for (const WORef& entry : contacts_) {
        WorldObject* contact = entry.Get();
        if (!contact || contact->Side() == owner_->Side() || IsFixedTarget(*contact) || !MarkedAsTarget(*contact) ||
            !Engages(store, *contact) || !GunFilterPasses(store, weaponMode_, *contact))
            continue;
        float score = 0.0f;
        if (missionTargets && contact->Group() == missionTargets) {
            // Mission targets outrank everything else, as AutoShootScore stays near 3.2 million at
            // most. As floats the first ranks all round to 2147483648, so they tie, and the stable
            // sort below is what keeps them in contact order.
            score = float(std::numeric_limits<int>::max() - missionRank++);
        } else {
            const float distance = WOPositionDistance(owner_->Position(), contact->Position());
            score = AutoShootScore(distance, AspectScore(contact));
        }
        if (int(table.size()) < capacity) {
            table.push_back({contact, score});
        } else if (!table.empty()) {
            // With the table full, a contact gets in only by beating the lowest score, which it
            // replaces. A capacity of 0 never reaches this, because the table is then still empty.
            auto worst = std::min_element(table.begin(), table.end(),
                                          [](const Scored& a, const Scored& b) { return a.score < b.score; });
            if (score > worst->score) *worst = {contact, score};
        }
    }
    // Equal scores keep their order among themselves.
    std::stable_sort(table.begin(), table.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    for (const Scored& s : table)
        if (s.score > 0.0f && s.contact->IsAlive()) targetList_.emplace_back(s.contact);
    targetsKept_ = TargetListCount();
    if (!targetList_.empty()) {
        targetIndex_ = 0;
        targetPosition_ = 1;
        SetCurrentTarget(targetList_.front().Get());
    } else {
        currentTarget_.Clear();
        targetIndex_ = -1;
        targetPosition_ = 0;
        if (flight) flight->SetTargetId(WOID());
    }
    if (WorldObject* target = currentTarget_.Get(); target && IsAircraft(*target)) ShowRadarTrackPage();
    return 0;
}

// ---- hits

namespace {

// A wingman's word on the player's hit: the hit, or the kill by its kind.
constexpr int kCallHit = 24708;
constexpr int kCallSplashGround = 24705;
constexpr int kCallSplashShip = 24706;
constexpr int kCallSplashAir = 24707;

int KillCall(const WorldObject& target) {
    if (IsAircraft(target)) return kCallSplashAir;
    if (IsGroundForce(target)) return kCallSplashGround;
    if (target.Flags().Within(0x20, 0xFF)) return kCallSplashShip;
    return kCallSplashAir;
}

}  // namespace

// Settles a hit by the target's state: if it still lives, only the radio call follows; if it is
// dead, it leaves the contacts and the target list first.
void PlayerControl::WeaponLockedOn(WorldObject* weapon, WorldObject* target) {
    if (!target || !owner_) return;
    int call = kCallHit;
    if (!target->IsAlive()) {
        call = KillCall(*target);
        // One dead site takes its whole group off the list. A later sweep or warning can add the
        // group again through AddGroup while a member lives.
        if (WOGroup* group = target->Group(); group && IsHostileSite(*target))
            std::erase_if(hostileGroups_, [group](const GroupRef& entry) { return entry.Get() == group; });
        std::erase_if(contacts_, [target](const WORef& entry) { return entry.Get() == target; });
        for (int i = 0; i < TargetListCount(); ++i) {
            if (targetList_[size_t(i)].Get() != target) continue;
            targetList_.erase(targetList_.begin() + i);
            if (targetsKept_ > 0) --targetsKept_;
            if (i == targetIndex_) {
                // The next entry, now in its place, becomes current.
                currentTarget_.Clear();
                // TargetSelect steps forward from one place before. Removing index 2 of four sets
                // index 1, position 2, and the step gives index 2, position 3; if the removed
                // entry was the last, the step wraps to the first.
                targetIndex_ = static_cast<int16_t>(i - 1);
                targetPosition_ = i;
                TargetSelect(1);
                if (targetList_.empty()) targetIndex_ = -1, targetPosition_ = 0;
            } else if (i < targetIndex_) {
                --targetIndex_;
                --targetPosition_;
            }
            break;
        }
    }
    // A wingman calls it when the weapon was aimed at that enemy.
    const auto* round = dynamic_cast<const Weapon*>(weapon);
    Flight* flight = PlayerFlight();
    if (!round || round->Target() != target || target->Side() == owner_->Side() || !owner_->IsAlive() || !flight ||
        flight->Count() < 2)
        return;
    // Picks a member other than the first: with a flight of 4 the remainder is 0 to 2, so the
    // index is 1 to 3. The count of at least 2 tested above keeps the divisor from being 0.
    const int index = (platform::Random() & 0x7FFF) % (flight->Count() - 1) + 1;
    WorldObject* wingman = flight->Member(index);
    ControlObject* controller = wingman ? wingman->Controller() : nullptr;
    if (controller) controller->ReceiveRadioCall(owner_, call, com1Frequency_);
}
