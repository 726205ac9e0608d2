/*
 * Keeps the planned flights of a side: how many aircraft a flight asks for and gets from its
 * squadron, the lineout of each aircraft, and the tagged records both are saved in. Aircraft are
 * assigned first, because the flag DefineLineout sets closes the count to further additions. Load
 * takes one tag per call; BeginLoad has to come before it and EndLoad after it for a strike
 * package number to become a pointer. Custom loadouts are saved, read and deleted only through one
 * set of handlers that the lineouts share.
 */
#include "theatre/ato.h"

#include "outside/corekit/corekit.h"
#include "theatre/campdata.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatre.h"
#include "world/strike.h"

namespace {

// Declared ahead because each scope object takes its init function, which in turn names that scope
// object.
void InitElement();
void InitLineout();

TagScope g_element("ATO Element", InitElement, 2);
TagScope g_lineout("Aircraft Lineout", InitLineout, 1);

void InitElement() {
    // The group's scope is the parent, matching Load, which hands the tags it does not know to
    // CampaignGroup.
    DefineScope(g_element, &CampaignGroup::Scope(),
                {{9, "# Aircraft Recommended"},
                 {10, "# Aircraft Assigned"},
                 {11, "Regenerate"},
                 {12, "Triggered"},
                 {13, "Contains Player"},
                 {14, "Lineout Defined"},
                 {15, "Start Position"},
                 {16, "Mission"},
                 {17, "Target"},
                 {18, "Name"},
                 {19, "Start Time"},
                 {20, "End Time"},
                 {21, "Lineout"},
                 {22, "Waypoint List"},
                 {23, "StrikePackage"},
                 {24, "Aircraft Type"}});
}
void InitLineout() {
    DefineScope(g_lineout, nullptr,
                {{8, "Mission"}, {9, "Loadout"}, {10, "Owner"}, {11, "Parking Place"}, {12, "Pilot Id"}});
}

// Set between BeginLoad and EndLoad only, and not owned; null means strike packages cannot be
// looked up.
const Theatre* g_loadTheatre = nullptr;
const AircraftLineout::LoadoutHandlers* g_loadoutHandlers = nullptr;

// Owners 0 and 3 are players; 1 and 2 are not, so a remote owner counts only when it is
// kRemotePlayer.
bool IsPlayerOwner(int owner) { return owner == AircraftLineout::kLocalPlayer || owner == AircraftLineout::kRemotePlayer; }

}  // namespace

TagScope& AirTaskingOrderElement::Scope() { return g_element; }
TagScope& AircraftLineout::Scope() { return g_lineout; }

// ---- AircraftLineout -----------------------------------------------------

void AircraftLineout::SetLoadoutHandlers(const LoadoutHandlers* handlers) { g_loadoutHandlers = handlers; }

// Goes through the setter so that the destroy handler deletes the loadout.
AircraftLineout::~AircraftLineout() { SetCustomLoadout(nullptr); }

void AircraftLineout::SetCustomLoadout(CustomLoadoutComposition* loadout) {
    // Setting the loadout already held must do nothing: going on would destroy it and then keep
    // the dead pointer.
    if (custom_ == loadout) return;
    if (custom_ && g_loadoutHandlers) g_loadoutHandlers->destroy(custom_);
    custom_ = loadout;
}

void AircraftLineout::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutByte(mission_);
    // Tag 9 is written only for a custom loadout, so a record without it loads as the mission's
    // standard stores.
    if (custom_ && g_loadoutHandlers) {
        file.PutTag(9);
        g_loadoutHandlers->save(*custom_, file);
    }
    file.PutTag(10);
    file.PutByte(owner_);
    file.PutTag(12);
    file.PutByte(pilotId_);
}

void AircraftLineout::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: mission_ = file.GetByte(); break;
        case 9:
            // A null from the handler is stored as no custom loadout, and one read earlier for
            // this lineout is destroyed by the setter.
            if (g_loadoutHandlers)
                SetCustomLoadout(g_loadoutHandlers->load(file));
            else
                file.UnhandledTag(tag, "oops.");
            break;
        case 10: owner_ = file.GetByte(); break;
        case 12: pilotId_ = file.GetByte(); break;
        default: file.UnhandledTag(tag, "oops.");
    }
}

// ---- construction --------------------------------------------------------

AirTaskingOrderElement::AirTaskingOrderElement(int mission, Squadron* squadron, MissionTarget* target)
    : mission_(mission), target_(target) {
    // Called in the body, once the members are set, because it hands this flight to the squadron;
    // it also fills in the aircraft type, which stays -1 without a squadron.
    SetSquadron(squadron);
}

// The lineout slots start out null in the copy, so the Lineout Defined bit is masked off; with it
// NumMembers would count aircraft that have no lineout. ownTarget_ stays false, so the copy shares
// the target and does not delete it.
AirTaskingOrderElement::AirTaskingOrderElement(const AirTaskingOrderElement& other)
    : CampaignGroup(other),
      recommended_(other.recommended_),
      assigned_(other.assigned_),
      flags_(static_cast<uint8_t>(other.flags_ & ~kLineoutDefined)),
      startPosition_(other.startPosition_),
      aircraftType_(other.aircraftType_),
      mission_(other.mission_),
      squadron_(other.squadron_),
      target_(other.target_),
      ownName_(other.ownName_),
      startTime_(other.startTime_),
      endTime_(other.endTime_),
      waypoints_(other.waypoints_),
      strikePackage_(other.strikePackage_),
      strikePackageNumber_(other.strikePackageNumber_) {
    // Compares pointers, not text. A name held in the other flight's string must point to this
    // flight's own copy, or it would dangle once the other is gone; a planner's name is shared as
    // it is.
    name_ = other.name_ == other.ownName_.c_str() ? ownName_.c_str() : other.name_;
}

AirTaskingOrderElement::~AirTaskingOrderElement() {
    for (AircraftLineout*& lineout : lineouts_) {
        delete lineout;
        lineout = nullptr;
    }
    if (squadron_) squadron_->RemoveFlight(this);
    // Only a target that came in through Load is deleted here; a planner's target outlives the
    // flight.
    if (ownTarget_) delete target_;
}

int AirTaskingOrderElement::LiveValue() const { debugFatal("Not Implemented"); }
float AirTaskingOrderElement::Value(const GroupRatings& attacker) const {
    (void)attacker;
    debugFatal("AirTaskingOrderElement::Value not implemented\n");
}
// Counts assigned aircraft even before lineouts are defined, when NumMembers still says 0.
int AirTaskingOrderElement::TotalHitPoints() const { return assigned_ * CampaignData::Type(aircraftType_).hitPoints; }

void AirTaskingOrderElement::SetTarget(MissionTarget* target) {
    // Setting the same target again keeps both the object and the ownership flag; going on would
    // delete an owned target and then store it.
    if (target == target_) return;
    if (ownTarget_) delete target_;
    // The new target belongs to the caller until Load, after this call, claims it.
    ownTarget_ = false;
    target_ = target;
}

// A flight is in one squadron's list at most: it leaves the one it had.
void AirTaskingOrderElement::SetSquadron(Squadron* squadron) {
    if (squadron_ && squadron_ != squadron) squadron_->RemoveFlight(this);
    squadron_ = squadron;
    if (!squadron) return;
    // The check prevents a second entry in the list, and still joins a flight that was only
    // attached to this squadron by AttachSquadron.
    if (!squadron->HasFlight(this)) squadron->AddFlight(this);
    aircraftType_ = static_cast<int16_t>(squadron->AircraftType());
}

// The squadron has to be set before the aircraft are added, since it is the one asked to grant
// them. A refusal is not reported: it shows as Assigned staying below Recommended.
void AirTaskingOrderElement::Setup(Squadron* squadron, int n, int mission, MissionTarget* target) {
    SetTarget(target);
    mission_ = mission;
    SetSquadron(squadron);
    AddAircraft(n, false);
}

// ---- aircraft ------------------------------------------------------------

bool AirTaskingOrderElement::AssignAircraft(int n, bool force) {
    // Defined lineouts match the assigned count one to one, so the count may no longer grow, even
    // by force.
    if (flags_ & kLineoutDefined) return false;
    // With 3 assigned, one more is accepted, but two would make 5 and are refused before the
    // squadron is asked.
    if (n < 0 || assigned_ + n > kMaxAircraft) {
        debug("WARNING: a flight holds at most %d aircraft; %d more are refused (it has %d)", kMaxAircraft, n,
              assigned_);
        return false;
    }
    // The squadron is asked even when force is set, so that it can book what it is able to give.
    // Without a squadron nothing is granted and only force adds aircraft.
    const bool granted = squadron_ && squadron_->AssignAircraft(n);
    if (!granted && !force) return false;
    assigned_ = static_cast<uint8_t>(assigned_ + n);
    return true;
}

// The recommendation rises even when the aircraft are refused: asking an empty flight for 4 in
// vain leaves 4 recommended and 0 assigned.
bool AirTaskingOrderElement::AddAircraft(int n, bool force) {
    recommended_ = static_cast<uint8_t>(recommended_ + n);
    return AssignAircraft(n, force);
}

// Stops at zero: releasing 3 from a flight of 2 leaves 0. Lineouts are not touched;
// RemoveFromFlight deletes those first.
bool AirTaskingOrderElement::ReleaseAircraft(int n) {
    if (squadron_) squadron_->UnassignAircraft(n);
    assigned_ = static_cast<uint8_t>(assigned_ > n ? assigned_ - n : 0);
    return true;
}

bool AirTaskingOrderElement::AddToFlight(int n, bool force) {
    if (!AssignAircraft(n, force)) return false;
    // Fills empty slots only, so existing lineouts keep their owner, pilot and loadout.
    for (int i = 0; i < assigned_ && i < kMaxAircraft; ++i)
        if (!lineouts_[i]) lineouts_[i] = new AircraftLineout(mission_);
    return true;
}

// Drops aircraft from the end: with 4 assigned and n 1, k is 3 and only slot 3 is deleted; with n
// above the count, k becomes 0 and all slots go. k must be worked out before ReleaseAircraft
// lowers the count.
void AirTaskingOrderElement::RemoveFromFlight(int n) {
    int k = assigned_ - n;
    if (k < 0) k = 0;
    if (k <= kMaxAircraft)
        for (int i = k; i < kMaxAircraft; ++i) {
            delete lineouts_[i];
            lineouts_[i] = nullptr;
        }
    ReleaseAircraft(n);
}

void AirTaskingOrderElement::DefineLineout(int mission) {
    // A filled first slot means lineouts exist already. A flight without aircraft is left
    // undefined, so it can still be assigned some.
    if (lineouts_[0] || assigned_ == 0) return;
    for (int i = 0; i < assigned_ && i < kMaxAircraft; ++i)
        lineouts_[i] = new AircraftLineout(mission ? mission : mission_);
    // From here on AssignAircraft refuses, NumMembers reports the assigned count and Save writes
    // the lineouts.
    flags_ |= kLineoutDefined;
}

// ---- owners --------------------------------------------------------------

void AirTaskingOrderElement::SetLineoutOwner(int i, uint8_t owner) {
    AircraftLineout* lineout = Lineout(i);
    if (!lineout) return;
    // Read before the change, because losing a player is what calls for the recount below.
    const int previous = lineout->Owner();
    lineout->SetOwner(owner);
    if (IsPlayerOwner(owner)) {
        flags_ |= kContainsPlayer;
        return;
    }
    if ((flags_ & kContainsPlayer) && IsPlayerOwner(previous)) {
        // Cleared, then set again if another player remains: with owners 0 and 3, giving the first
        // to the AI leaves 3, and the flag stays on.
        flags_ &= static_cast<uint8_t>(~kContainsPlayer);
        for (int k = 0; k < assigned_ && k < kMaxAircraft; ++k)
            if (lineouts_[k] && IsPlayerOwner(lineouts_[k]->Owner())) flags_ |= kContainsPlayer;
    }
}

void AirTaskingOrderElement::ReplaceLineoutOwner(int from, int to) {
    // Changes go through SetLineoutOwner so that the Contains Player flag follows them.
    for (int i = 0; i < assigned_ && i < kMaxAircraft; ++i)
        if (lineouts_[i] && lineouts_[i]->Owner() == from) SetLineoutOwner(i, static_cast<uint8_t>(to));
}

// Asks for the local player only. The flag also covers remote players, so it can rule a flight out
// but not confirm it.
bool AirTaskingOrderElement::HasPlayerLineout() const {
    if (!(flags_ & kContainsPlayer)) return false;
    for (int i = 0; i < assigned_ && i < kMaxAircraft; ++i)
        if (lineouts_[i] && lineouts_[i]->Owner() == AircraftLineout::kLocalPlayer) return true;
    return false;
}

// The identifier is the flight's own with the lineout's slot as its last part, so the third
// aircraft gets 2. A flight whose only player is remote gives null.
WOID AirTaskingOrderElement::PlayerLineoutId() const {
    if (!(flags_ & kContainsPlayer)) return WOID::Null();
    for (int i = 0; i < assigned_ && i < kMaxAircraft; ++i)
        if (lineouts_[i] && lineouts_[i]->Owner() == AircraftLineout::kLocalPlayer) {
            WOID id;
            id.Set(id_.GroupType(), id_.Side(), id_.GroupNumber(), i);
            id.SetSideIndependent(id_.SideIndependent());
            return id;
        }
    debug("ERROR: Couldn't find player lineout in ato element %d/%d!\n", id_.Side(), id_.GroupNumber());
    return WOID::Null();
}

// ---- persistence ---------------------------------------------------------

void AirTaskingOrderElement::BeginLoad(const Theatre* theatre) { g_loadTheatre = theatre; }
// After this a flight read on its own keeps just its package number.
void AirTaskingOrderElement::EndLoad() { g_loadTheatre = nullptr; }

void AirTaskingOrderElement::Save(Fieldbook& file) const {
    CampaignGroup::Save(file);
    // Written ahead of the lineouts, so that Load knows the type by the time it meets tag 21.
    file.PutTag(24);
    file.PutUInt16(static_cast<uint16_t>(aircraftType_));
    file.PutTag(9);
    file.PutByte(recommended_);
    file.PutTag(10);
    file.PutByte(assigned_);
    // Each set flag is a bare tag without a value: kContainsPlayer is 4, bit 2, and gives tag 13.
    // A clear flag writes nothing.
    for (int bit = 0; bit < 4; ++bit)
        if (flags_ & (1 << bit)) file.PutTag(11 + bit);
    file.PutTag(16);
    file.PutByte(static_cast<uint8_t>(mission_));
    if (target_) {
        file.PutTag(17);
        target_->SaveByType(file);
    }
    file.PutTag(18);
    file.PutString(name_);
    file.PutTag(19);
    file.PutInt32(startTime_);
    file.PutTag(20);
    file.PutInt32(endTime_);
    file.PutTag(15);
    file.PutByte(startPosition_);
    if (flags_ & kLineoutDefined)
        for (int i = 0; i < assigned_ && i < kMaxAircraft; ++i) {
            // The slot number is stored with each lineout, so a gap does not shift the ones after
            // it.
            if (!lineouts_[i]) continue;
            file.PutTag(21);
            file.PutByte(static_cast<uint8_t>(i));
            lineouts_[i]->SaveWithinScope(file);
        }
    // The count has to fit one byte, so a route of 300 waypoints is saved as its first 255.
    const int count = waypoints_.Count() > 255 ? 255 : waypoints_.Count();
    file.PutTag(22);
    file.PutByte(static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i) waypoints_[i].Save(file);
    // A package in hand gives its current number; otherwise the number read earlier is written
    // back, so it survives a load without a theatre. Below 0 there is none, and no tag.
    const int package = strikePackage_ ? strikePackage_->Id().GroupNumber() : strikePackageNumber_;
    if (package >= 0) {
        file.PutTag(23);
        file.PutUInt16(static_cast<uint16_t>(package));
    }
}

void AirTaskingOrderElement::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 9: recommended_ = file.GetByte(); break;
        case 10: {
            const int n = file.GetByte();
            if (n > kMaxAircraft) {
                debug("WARNING: %s: a flight of %d aircraft holds %d", file.FileName(), n, kMaxAircraft);
                assigned_ = kMaxAircraft;
            } else {
                assigned_ = static_cast<uint8_t>(n);
            }
            break;
        }
        case 11:
        case 12:
        case 13:
        // The reverse of Save: tag 13 less 11 is 2, which sets bit value 4.
        case 14: flags_ |= static_cast<uint8_t>(1 << (tag.Number() - 11)); break;
        case 15: startPosition_ = file.GetByte(); break;
        case 16: mission_ = file.GetByte(); break;
        case 17:
            if (MissionTarget* target = MissionTarget::LoadByType(file)) {
                // SetTarget resets the ownership flag, so the flag has to be set after it.
                SetTarget(target);
                ownTarget_ = true;
            }
            break;
        case 18:
            // The loaded name is the element's own copy.
            ownName_ = file.GetString();
            // Pointed anew after every assignment, since the string may have moved its buffer.
            name_ = ownName_.c_str();
            break;
        case 19: startTime_ = file.GetInt32(); break;
        case 20: endTime_ = file.GetInt32(); break;
        case 21: {
            const int slot = file.GetByte();
            if (slot >= kMaxAircraft) {
                debug("WARNING: %s: lineout slot %d is beyond a flight's %d aircraft; it is skipped", file.FileName(),
                      slot, kMaxAircraft);
                break;
            }
            if (aircraftType_ == -1) debug("WARNING: loading old save game, might crash\n");
            auto* lineout = new AircraftLineout;
            lineout->LoadWithinScope(file);
            // A second record for the same slot replaces the first.
            delete lineouts_[slot];
            lineouts_[slot] = lineout;
            break;
        }
        case 22: {
            const int count = file.GetByte();
            waypoints_.Clear();
            for (int i = 0; i < count; ++i) {
                Waypoint waypoint;
                // A list that breaks off keeps the waypoints read so far.
                if (!waypoint.Load(file)) {
                    debug("WARNING: %s: a waypoint list of %d holds %d", file.FileName(), count, i);
                    break;
                }
                waypoints_.Append(waypoint);
            }
            break;
        }
        case 23: {
            const int number = file.GetUInt16();
            strikePackage_ = g_loadTheatre ? g_loadTheatre->StrikePackageAt(number) : nullptr;
            // Without collections to look in (a record read on its own) the number is kept.
            strikePackageNumber_ = number;
            if (!strikePackage_ && g_loadTheatre) {
                debug("WARNING: %s: strike package %d does not exist; the flight has none", file.FileName(), number);
                // With a theatre to look in, an unknown number is dropped, so the next Save writes
                // no package.
                strikePackageNumber_ = -1;
            }
            break;
        }
        // The cast back to signed restores "no type": -1 is saved as 65535 and returns as -1.
        case 24: aircraftType_ = static_cast<int16_t>(file.GetUInt16()); break;
        default: CampaignGroup::Load(file, tag);
    }
}
