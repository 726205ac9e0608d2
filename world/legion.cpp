/*
 * Turns the campaign's records of ground groups into run-time groups with living members. The
 * constructors of Legion and Cluster fill an init record for each member and hand it to
 * CreateMember, which makes the object in the current group database and adds it to the group. A
 * database set through SetGroupDatabase must be in place before a group is built, or g_WOD is
 * used. Legions are then spread into formation, while clusters carry over the damage from their
 * records. During play a legion also holds down its dependent sites when its last defence support
 * member is lost.
 */
#include "world/legion.h"

#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "control/controlo.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/propmgr.h"
#include "world/ground.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wod.h"

namespace {

// Null means that g_WOD is used. The pointer is only borrowed: nothing here deletes it.
WOD* s_database = nullptr;

const ObjectProperty* PropertyOf(int type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// The id is the group's own with the member's index in the record, so a member keeps its number
// even when others before it are not made.
WOID MemberId(const WOID& group, int index) {
    WOID id;
    id.Set(group.GroupType(), group.Side(), group.GroupNumber(), index);
    return id;
}

// A ground member of the air-defence function: the radar that the sites
// without a sensor of their own depend on.
bool IsDefenceSupport(const WorldObject* object) {
    // The object must not be null. Any other function value makes a ground unit a dependent site
    // in Legion::KillMember.
    const WOFlags& flags = object->Flags();
    return flags.Within(WOFlags::kGroundForce, 1) && (flags.Function() == 0 || flags.Function() == 4);
}

}  // namespace

// The player's side asks the settings for entry 2 and every other side for entry 1. The result is
// held within 0 to 5, so 7 becomes 5. Without a campaign the player is taken to be on side 1, and
// without settings the skill is 0.
int GroundForcesSkill(int side) {
    const Campaign* campaign = Campaign::Instance();
    const int playerSide = campaign ? campaign->PlayerSide() : 1;
    const MissionSettings* settings = PlayerMissionSettings();
    const int skill = settings ? settings->GroundForcesSkillLevel(side == playerSide ? 2 : 1) : 0;
    return skill < 0 ? 0 : skill > 5 ? 5 : skill;
}

WOD* GroupDatabase() { return s_database ? s_database : g_WOD; }
void SetGroupDatabase(WOD* database) { s_database = database; }

// Returns null when no member is made, and the group is then left as it was. Count() can therefore
// be lower than the number of members in the record.
WorldObject* CreateMember(WOGroup* group, int index, WOInit* init) {
    (void)index;
    WOD* database = GroupDatabase();
    if (!database || !init || init->type == WOInit::kNoType) return nullptr;
    const ObjectProperty* property = PropertyOf(init->type);
    // A type without a property record is treated as leaving no remains.
    if (init->flags.StatusBits() == WOFlags::kDead && !(property && property->remainsAfterDeath)) {
        // Nothing of it is left; its wreck effect comes with the run-time
        // creation of effects.
        return nullptr;
    }
    uint16_t type = init->type;
    const WODTypeEntry* entry = WOD::TypeEntry(type);
    // Checked before Create, so a bad type in the data costs one member and a message, not the
    // whole group.
    if (!entry || !entry->object) {
        debug("ERROR: %s has a member of type %d, which has no object class: not made\n",
              group->Name() ? group->Name() : "a group", type);
        return nullptr;
    }
    WorldObject* object = database->Create(type, init->controllerIndex, 1, init);
    if (!object) return nullptr;
    group->AddMember(object);
    return object;
}

// ---- legions

Legion::Legion(const PlacedGroup& group, int32_t value) {
    SetName(group.Name());
    // The id comes before the members, because MemberId and Side() read it in the loop below.
    SetId(group.Id());
    value_ = value;
    formationType_ = group.Formation();
    mission_ = group.Mission();
    radarUsage_ = group.RadarUse();
    // Stays -1 for an owner that is not recognised.
    int controller = -1;
    switch (group.Owner()) {
        case AircraftLineout::kLocalAI: controller = kControlAI; break;
        case AircraftLineout::kRemote: controller = kControlPredictor; break;
        case AircraftLineout::kLocalPlayer:
        case AircraftLineout::kRemotePlayer: debugFatal("Player owned legion!!!\n");
        default: debug("WARNING: Unrecognised owner\n"); break;
    }
    PlacedInit init;
    for (int i = 0; i < group.NumMembers(); ++i) {
        // One record serves all members, so it is cleared each time to keep values of the last one
        // out.
        init.Reset();
        init.SetType(static_cast<uint16_t>(group.MemberType(i)));
        init.id = MemberId(Id(), i);
        init.flags.SetStatusBits(WOFlags::kAlive);
        init.flags.SetState(WOFlags::kLocal, group.Owner() == AircraftLineout::kLocalAI);
        init.SetGroup(this);
        init.position = group.Position();
        init.heading = group.Heading();
        init.skill = static_cast<uint8_t>(GroundForcesSkill(Side()));
        init.controllerIndex = controller;
        CreateMember(this, i, &init);
    }
    // The members stand at their formation places around the lead.
    for (int j = 1; j < Count(); ++j)
        if (auto* unit = dynamic_cast<GroundForce*>(Member(j))) unit->PlaceInFormation(j, group.Heading());
}

void Legion::Update() {
    // A legion at low activity or below is not updated at all.
    if (ActivityLevel() > kActivityLow) WOGroup::Update();
}

bool Legion::KillMember(WorldObject* member, WorldObject* killer, WorldObject* weapon) {
    // Runs before the base class handles the loss, while the member may still be in the list,
    // hence the comparisons that leave it out. With two radars the first loss changes nothing and
    // the second suppresses the other units.
    if (member && IsDefenceSupport(member)) {
        bool another = false;
        for (int i = 0; i < Count() && !another; ++i)
            another = Member(i) != member && IsDefenceSupport(Member(i));
        if (!another) {
            // The sites that depend on it are held down. The property
            // records carry no own-sensor byte yet: the support types
            // themselves count as having one, every other unit as not.
            for (int i = 0; i < Count(); ++i)
                if (WorldObject* site = Member(i); site != member && !IsDefenceSupport(site))
                    if (auto* unit = dynamic_cast<GroundForce*>(site)) unit->Suppress();
        }
    }
    return WOGroup::KillMember(member, killer, weapon);
}

void Legion::SetActivityLevel(uint8_t level) {
    // Only the step up to high synchronizes, and it does so before the new level is set; setting
    // high again does not repeat it.
    if (level == kActivityHigh && ActivityLevel() != kActivityHigh) Synchronize();
    WOGroup::SetActivityLevel(level);
}

// A legion has no formation object, so callers must expect null.
class Formation* Legion::Formation() { return nullptr; }

// ---- clusters

Cluster::Cluster(const StaticGroup& group, int32_t value) {
    SetId(group.Id());
    value_ = value;
    SetName(group.Name());
    for (int i = 0; i < group.NumMembers(); ++i) {
        const PersistentCampaignObject* member = group.Member(i);
        // An empty slot is skipped but still uses up its index, so the ids of the later members
        // match the record.
        if (!member) continue;
        const auto* placed = dynamic_cast<const PermanentGroundObject*>(member);
        const auto* composite = dynamic_cast<const CompositeGroundObject*>(member);
        // Only a composite object with at least one point needs the larger record. Both are reused
        // from member to member and are reset before they are filled.
        PlacedInit* init = &plain_;
        if (composite && composite->Points().Count() > 0) {
            withParts_.Reset();
            for (const WOPosition& part : composite->Points()) withParts_.parts.Append(part);
            init = &withParts_;
        } else {
            plain_.Reset();
        }
        const uint16_t damage = member->Damage();
        init->SetType(member->Type());
        init->id = MemberId(Id(), i);
        init->flags.SetStatusBits(WOFlags::kAlive);
        const ObjectProperty* property = PropertyOf(member->Type());
        // Damage at or over the hit points overrides the alive status: 120 against 100 is dead. A
        // type with 0 hit points is never taken as dead here.
        if (property && property->hitPoints > 0 && damage >= property->hitPoints)
            init->flags.SetStatusBits(WOFlags::kDead);
        init->SetGroup(this);
        // An object that is not a PermanentGroundObject has no place of its own and gets the zero
        // position and heading.
        init->position = placed ? placed->Position() : WOPosition::Zero;
        init->heading = placed ? placed->Heading() : 0.0f;
        // The damage is set on the finished object, and only if CreateMember made one.
        if (WorldObject* made = CreateMember(this, i, init)) made->SetDamage(damage);
    }
    // Only writes debug output about the player's target; the group is not changed.
    if (g_ObjectManager && !g_ObjectManager->PlayerTargetId().IsNull() && g_ObjectManager->PlayerTargetId() == Id()) {
        debug("STATUS: Created player's target - %s (static:%d)\n", Name() ? Name() : "", GroupNumber());
        debug("STATUS: %d members\n", Count());
        for (int i = 0; i < Count(); ++i) {
            const ObjectProperty* property = PropertyOf(Member(i)->Type());
            debug("STATUS[%d]: %s, current damage %d, capacity %d\n", i, property ? property->shortName : "",
                  Member(i)->Damage(), property ? property->hitPoints : 0);
        }
    }
}

class Formation* Cluster::Formation() { debugFatal("Clusters don't have formations!"); }
