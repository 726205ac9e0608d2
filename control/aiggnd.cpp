/*
 * Plays out a ground battle as timed explosions around a fixed point. The constructor ties the
 * unit to the campaign node that lists its group, and PreStartInitialize then draws the strike
 * time and the point that later calls rely on. Think adds explosions while the unit is active and
 * its group is above medium activity. Once the strike time has passed, StrikeCheck has the owner
 * killed and ends the unit's activity; Synchronize does the same without an explosion or a look at
 * the group.
 */
#include "control/aiggnd.h"

#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "control/aiseam.h"
#include "shell/gameclock.h"
#include "world/factory.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace {

float Now() { return GameClock::GameSeconds(); }

// The length of the campaign clock's current cycle, whole seconds.
int CycleSeconds() {
    Campaign* campaign = Campaign::Instance();
    if (!campaign) return 0;
    const CampaignClock* clock = campaign->Clock();
    // An end not after the start counts as no length, and the mask keeps the result from turning
    // negative as an int.
    return clock->CycleEnd() > clock->CycleStart() ? static_cast<int>(clock->CycleSeconds() & 0x7FFFFFFF) : 0;
}

}  // namespace

// Searches the nodes for the group's id under its own side; the first match wins. Null means no
// group, no theatre or no node listing it.
const Node* AIGroundToGround::NodeOf(const WOGroup* group) {
    const TheatreMan* theatre = Flight::CurrentTheatre();
    if (!group || !theatre) return nullptr;
    const int side = group->Side() & 7;
    for (int i = 0; i < theatre->NodeCount(); ++i) {
        const Node* node = theatre->NodeAt(i);
        if (!node) continue;
        for (int g = 0; g < node->NumGroups(side); ++g)
            if (node->GroupIdAt(side, g) == group->Id()) return node;
    }
    return nullptr;
}

AIGroundToGround::AIGroundToGround(WorldObject* owner, WOInit* init) : AIGroundForce(owner, init) {
    // Members are made before they join their group: the record names it.
    const WOGroup* group = init && init->Group() ? init->Group() : owner ? owner->Group() : nullptr;
    node_ = NodeOf(group);
    // The battle is fought at a contested node.
    active_ = !node_ || node_->Side() == TheatreZone::kNoSide;
}

void AIGroundToGround::PreStartInitialize() {
    if (!active_ || !owner_) return;
    const float now = Now();
    if (node_) {
        // A cycle of no length leaves nothing to draw a strike time from.
        const int cycle = CycleSeconds();
        if (cycle <= 0) {
            active_ = 0;
            return;
        }
        // A cycle of 600 gives a delay of 0 to 2995 seconds in steps of 5.
        strikeTime_ = now + static_cast<float>(R(cycle) * 5);
    } else {
        strikeTime_ = now + static_cast<float>(R(kStrikeWithoutNode));
    }
    ActivityChanged();
    if (!node_) {
        target_ = owner_->Position();
        return;
    }
    const int enemy = OpposingSide(owner_->Side() & 7);
    const int count = node_->NumGroups(enemy);
    WOGroup* group = count > 0 && g_ObjectManager ? g_ObjectManager->FindGroup(node_->GroupIdAt(enemy, R(count)))
                                                  : nullptr;
    // Without an enemy group that still has members there is nothing to aim at, so the unit drops
    // out of the battle.
    if (!group || group->Count() == 0) {
        active_ = 0;
        return;
    }
    // The position is taken once; the explosions stay there even if the member moves.
    target_ = group->Member(R(group->Count()))->Position();
}

void AIGroundToGround::ActivityChanged() {
    const float now = Now();
    fireTimerBase_ = now;
    nextFire_ = now + static_cast<float>(R(kFireInterval));
}

void AIGroundToGround::Synchronize() {
    if (active_) StrikeCheck(Now(), false);
}

bool AIGroundToGround::StrikeCheck(float now, bool withEffect) {
    if (!(now > strikeTime_)) return false;
    if (withEffect) aiseam::CreateExplosion(owner_->Position(), aiseam::kDefaultExplosion, true);
    if (g_ObjectManager)
        g_ObjectManager->KillBySide(owner_, OpposingSide(owner_->Side() & 7), 0, ", a scripted strike");
    // Keeps the strike from happening twice, since Think and Synchronize both test active_ first.
    active_ = 0;
    return true;
}

void AIGroundToGround::Think() {
    if (!active_ || !owner_) return;
    const WOGroup* group = owner_->Group();
    if (!group || group->ActivityLevel() <= WOGroup::kActivityMedium) return;
    const float now = Now();
    // The strike is tested before the fire timer so it need not wait for the next shot, and a
    // strike made here ends the call.
    if (StrikeCheck(now, true) || now < nextFire_) return;
    nextFire_ = now + static_cast<float>(R(kFireInterval));
    WOPosition point = target_;
    // Shifts the explosion 81 to 100 units along both x and y, so it lands beside the target point
    // and not on it.
    point.x += Fint::FromUnits(100 - R(20));
    point.y += Fint::FromUnits(100 - R(20));
    point.z += Fint::FromUnits(10);
    aiseam::CreateExplosion(point, aiseam::kDefaultExplosion, true);
}

extern "C" ControlObject* Create_AIGroundToGround(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                  WOInit* init) {
    (void)type;
    return controldetail::Make<AIGroundToGround>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIGroundToGround);
