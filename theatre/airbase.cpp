/*
 * Keeps the state of an air base, land or carrier: the squadrons based there, the free parking,
 * the side and the airfield that answers questions about runways and taxiing. UpdateSquadrons is
 * the periodic step: it recounts parking, lets squadrons leave or be lost, and evicts when the
 * aircraft outnumber the places. A land base takes its zone and damage from a static group tied to
 * a node, while a carrier base looks up its battle group by id whenever it needs it. Saving writes
 * numbered tags, and Load handles one tag per call, resolving airfields and nodes in the theatre
 * that LoadInto set.
 */
#include "theatre/airbase.h"

#include <algorithm>

#include "outside/corekit/corekit.h"
#include "theatre/airfield.h"
#include "theatre/gndgroup.h"
#include "theatre/randseed.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

// Declared ahead because each scope object takes its function's address, while the functions in
// turn refer to the scope objects.
void InitBase();
void InitLand();
void InitCarrier();
TagScope g_base("Air Base", InitBase, 1);
TagScope g_land("Land Air Base", InitLand, 2);
TagScope g_carrier("Carrier Air Base", InitCarrier, 2);

void InitBase() {
    DefineScope(g_base, nullptr,
                {{8, "Airbase Id"},
                 {9, "Mission Interval"},
                 {10, "Basing"},
                 {11, "Airfield"},
                 {12, "Parking Spaces"},
                 {13, "Side"},
                 {14, "DistanceFromFrontLine"}});
}
void InitLand() { DefineScope(g_land, &g_base, {{15, "Node"}, {16, "StaticGroundGroupData"}}); }
// Tag 16 means a static group in a land base and a carrier id here. A new tag in the shared base
// scope must avoid the numbers of both subclasses.
void InitCarrier() { DefineScope(g_carrier, &g_base, {{16, "Carrier Id"}}); }

// A capture loses each aircraft with this chance in 100; a turn releases a
// squadron with this one.
constexpr int kCaptureLoss = 25;
constexpr int kRelease = 20;

TheatreMan* g_theatre = nullptr;
// The theatre a saved base is being read into, while it is.
TheatreMan* g_loading = nullptr;
// While a base is being read, its references belong to the theatre being filled, which need not be
// the current one.
TheatreMan* ReadingTheatre() { return g_loading ? g_loading : g_theatre; }

// For a draw that is not negative this gives 0 to 99, so "below 25" holds for 25 of the 100
// values.
int Draw(RandSeed& random) { return random.Next() % 100; }

}  // namespace

TagScope& AirBase::Scope() { return g_base; }
TagScope& LandAirBase::Scope() { return g_land; }
TagScope& CarrierAirBase::Scope() { return g_carrier; }

void AirBase::SetTheatre(TheatreMan* theatre) { g_theatre = theatre; }
TheatreMan* AirBase::Theatre() { return g_theatre; }

AirBase* AirBase::LoadInto(Fieldbook& file, TheatreMan& theatre) {
    TheatreMan* const outer = g_loading;
    // The earlier value is put back afterwards instead of null, so a load nested in another leaves
    // the outer one's theatre in place.
    g_loading = &theatre;
    AirBase* base = LoadByType(file);
    g_loading = outer;
    return base;
}

// The new base is empty until Load fills it tag by tag; an unknown class gives null.
AirBase* AirBase::Make(int classType) {
    switch (classType) {
        case kClassLand: return new LandAirBase;
        case kClassCarrier: return new CarrierAirBase;
        default: return nullptr;
    }
}

// ---- the base ------------------------------------------------------------

const char* AirBase::ZoneName() const {
    const TheatreZone* zone = Zone();
    return zone ? zone->Name() : "";
}

int AirBase::TacanChannel() const { return airfield_ ? airfield_->TacanChannel() : 0; }
const char* AirBase::TacanId() const { return airfield_ ? airfield_->TacanId() : ""; }
WOPosition AirBase::Position() const { return airfield_ ? airfield_->Position() : WOPosition(); }

// Takes over the zone's side and nothing else; without a zone the side stays as it was.
void AirBase::AttachToZone(TheatreZone* zone) {
    if (zone) side_ = static_cast<uint8_t>(zone->Side());
}

bool AirBase::IsOverRunway(const WOPosition& position) const {
    return airfield_ && airfield_->IsOverRunway(position);
}

// A new airfield means a new capacity, so free_ is rebuilt at once with the squadrons already here
// charged against it. A null airfield leaves no free places.
void AirBase::SetAirfield(::Airfield* airfield) {
    airfield_ = airfield;
    if (airfield_) airfield_->CountParking();
    RecountParking();
}

// Aircraft must be able both to leave and to return, so the smaller figure counts: 40 for takeoff
// and 32 for landing give 32.
int AirBase::ParkingCapacity() const {
    if (!airfield_) return 0;
    return std::min(airfield_->TakeoffCapacity(), airfield_->LandingCapacity());
}

// All or nothing: with 10 free, a request for 12 fails and the 10 remain.
bool AirBase::ReserveParking(int n) {
    if (free_ < n) return false;
    free_ = static_cast<uint16_t>(free_ - n);
    return true;
}

// Charges squadrons in list order and passes over one that does not fit. With 30 places and
// squadrons of 18, 16 and 12, the first leaves 12, the second is refused and the third brings
// free_ to 0. An overfull base therefore never shows as a negative count.
int AirBase::RecountParking() {
    if (airfield_) airfield_->ClearParking();
    const int capacity = ParkingCapacity();
    free_ = static_cast<uint16_t>(capacity < 0 ? 0 : capacity > 0xFFFF ? 0xFFFF : capacity);
    for (Squadron* squadron : squadrons_) ReserveParking(squadron->NumAircraft());
    return free_;
}

void AirBase::UpdateSquadrons(AirBaseSide* side, RandSeed& random) {
    // ReleaseAtRandom adds to free_, so the count has to be fresh before it runs. The recount at
    // the end covers squadrons that left without free_ being adjusted, as after a capture.
    RecountParking();
    UpdateBasing(side, random);
    int sum = 0;
    for (const Squadron* squadron : squadrons_) sum += squadron->NumAircraft();
    if (ParkingCapacity() < sum) EvictSquadrons(sum - ParkingCapacity());
    RecountParking();
}

void AirBase::EvictSquadrons(int n) {
    n -= free_;
    while (!squadrons_.empty() && n > 0) {
        // Squadrons leave whole and from the back of the list, so the ones at the front stay
        // longest.
        Squadron* squadron = squadrons_.back();
        squadrons_.pop_back();
        squadron->SetAirBase(nullptr);
        n -= squadron->NumAircraft();
    }
    RecountParking();
}

// Changes the list alone: free_ is stale until the next recount, and the squadron's own link to
// the base is not touched.
void AirBase::RemoveSquadron(const Squadron* squadron) {
    squadrons_.erase(std::remove(squadrons_.begin(), squadrons_.end(), squadron), squadrons_.end());
}

void AirBase::UnbaseAll() {
    // The loop walks squadrons_ itself, so SetAirBase must not remove entries from it; the list is
    // emptied afterwards.
    for (Squadron* squadron : squadrons_) squadron->SetAirBase(nullptr);
    squadrons_.clear();
}

// Setting the same kind again leaves the squadrons in place; a different kind sends all of them
// away. Load writes basing_ directly and so does not trigger this.
void AirBase::SetBasing(int kind) {
    if (kind != basing_) UnbaseAll();
    basing_ = kind;
}

bool AirBase::CanBase(const WOFlags& aircraft) const { return airfield_ && airfield_->CanBase(aircraft); }

void AirBase::ReleaseAtRandom(RandSeed& random) {
    // Going downwards gives each squadron exactly one draw, because the one moved into a freed
    // slot comes from a higher index and has had its turn. If B leaves A, B, C, then C takes slot
    // 1 and A is drawn next. The list order is not kept.
    for (int i = NumSquadrons() - 1; i >= 0; --i) {
        if (Draw(random) >= kRelease) continue;
        Squadron* squadron = squadrons_[i];
        squadron->SetAirBase(nullptr);
        squadrons_[i] = squadrons_.back();
        squadrons_.pop_back();
        free_ = static_cast<uint16_t>(free_ + squadron->NumAircraft());
    }
}

// Used as it stands by carrier bases; the land version also looks for a change of side and needs
// the side object to record losses.
void AirBase::UpdateBasing(AirBaseSide* side, RandSeed& random) {
    (void)side;
    ReleaseAtRandom(random);
}

// ---- forwarders ----------------------------------------------------------

ParkID AirBase::AssignRunway(bool takeoff, bool landing) {
    if (!airfield_) return ParkID::Null();
    ParkID id = airfield_->FindRunway(takeoff, landing, false);
    // The airfield does not know which base it serves, so the id is stamped here. A null id is
    // left alone so that callers can still recognise it as null.
    if (!id.IsNull()) id.SetBase(id_);
    return id;
}

ParkID AirBase::DefaultParkID() {
    if (!airfield_) return ParkID::Null();
    ParkID id = airfield_->DefaultParkID();
    id.SetBase(id_);
    return id;
}

// A base without its airfield answers its own position for every place.
#define VEX_FORWARD(type, call, fallback) return airfield_ ? airfield_->call : fallback

// Landing comes before takeoff here, the reverse of AssignRunway. Both are cleared first, so a
// base without an airfield permits neither.
void AirBase::RunwayPermissions(ParkID id, bool& landing, bool& takeoff) const {
    landing = takeoff = false;
    if (airfield_) airfield_->RunwayPermissions(id, landing, takeoff);
}
WOPosition AirBase::ParkingSpotPosition(ParkID id) const { VEX_FORWARD(WOPosition, ParkingSpotPosition(id), Position()); }
// The fallback is a unit vector along x, so the direction has length 1 even without an airfield.
Vectort<float> AirBase::ParkingSpotDirection(ParkID id) const {
    VEX_FORWARD(Vectort<float>, ParkingSpotDirection(id), Vectort<float>(1.0f, 0.0f, 0.0f));
}
// Without an airfield only the point is set and id keeps its value; the three taxi methods below
// do the same.
void AirBase::StartTaxiOut(WOPosition& point, ParkID& id) const {
    if (airfield_) return airfield_->StartTaxiOut(point, id);
    point = Position();
}
void AirBase::NextTaxiOutPoint(WOPosition& point, ParkID& id) const {
    if (airfield_) return airfield_->NextTaxiOutPoint(point, id);
    point = Position();
}
void AirBase::StartTaxiIn(WOPosition& point, ParkID& id) const {
    if (airfield_) return airfield_->StartTaxiIn(point, id);
    point = Position();
}
void AirBase::NextTaxiInPoint(WOPosition& point, ParkID& id) const {
    if (airfield_) return airfield_->NextTaxiInPoint(point, id);
    point = Position();
}
bool AirBase::IsAirborne(ParkID id) { return ::Airfield::IsAirborne(id); }
bool AirBase::IsParked(ParkID id) { return ::Airfield::IsParked(id); }
WOPosition AirBase::LandingPoint(ParkID id) const { VEX_FORWARD(WOPosition, LandingPoint(id), Position()); }
WOPosition AirBase::RunwayFarEnd(ParkID id) const { VEX_FORWARD(WOPosition, RunwayFarEnd(id), Position()); }
Vectort<float> AirBase::RunwayDirection(ParkID id) const {
    VEX_FORWARD(Vectort<float>, RunwayDirection(id), Vectort<float>(1.0f, 0.0f, 0.0f));
}
WOPosition AirBase::RunwayInitialPoint(ParkID id) const { VEX_FORWARD(WOPosition, RunwayInitialPoint(id), Position()); }
WOPosition AirBase::RunwayApproachEntry(ParkID id) const {
    VEX_FORWARD(WOPosition, RunwayApproachEntry(id), Position());
}
WOPosition AirBase::RunwayOuterGlidePoint(ParkID id) const {
    VEX_FORWARD(WOPosition, RunwayOuterGlidePoint(id), Position());
}
WOPosition AirBase::RunwayInnerGlidePoint(ParkID id) const {
    VEX_FORWARD(WOPosition, RunwayInnerGlidePoint(id), Position());
}
WOPosition AirBase::RunwayTouchdownPoint(ParkID id) const {
    VEX_FORWARD(WOPosition, RunwayTouchdownPoint(id), Position());
}
float AirBase::RunwayGlideAngle(ParkID id) const { VEX_FORWARD(float, RunwayGlideAngle(id), 0.0f); }
int AirBase::NumRunways() const { return airfield_ ? airfield_->RunwayCount() : 0; }

#undef VEX_FORWARD

// ---- records -------------------------------------------------------------

void AirBase::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutByte(id_);
    file.PutTag(9);
    file.PutInt32(missionInterval_);
    file.PutTag(11);
    // 255 stands for having no airfield, so no real airfield may use that id.
    file.PutByte(static_cast<uint8_t>(airfield_ ? airfield_->Id() : 255));
    file.PutTag(10);
    file.PutByte(static_cast<uint8_t>(basing_));
    // Written after tag 11 for a reason: loading the airfield recounts free_, and the saved count
    // must then replace that result.
    file.PutTag(12);
    file.PutUInt16(free_);
    file.PutTag(13);
    file.PutByte(side_);
    file.PutTag(14);
    file.PutInt32(distance_);
}

// Tag 11 is left to the subclasses, since land and carrier airfields are found through different
// lookups.
void AirBase::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: id_ = file.GetByte(); break;
        case 9: missionInterval_ = file.GetInt32(); break;
        case 10: basing_ = file.GetByte(); break;
        case 12: free_ = file.GetUInt16(); break;
        case 13: side_ = file.GetByte(); break;
        case 14: distance_ = file.GetInt32(); break;
        default: file.UnhandledTag(tag, "AirBase doesn't understand"); break;
    }
}

// ---- land ----------------------------------------------------------------

LandAirBase::LandAirBase(::Airfield* airfield, TheatreZone* node) {
    SetAirfield(airfield);
    group_ = new MultiStaticGroup;
    // A base without a zone gets a null node and the number -1. A zone that is not a node also
    // gives a null node, but its id is kept.
    group_->SetNode(node ? node->AsNode() : nullptr, node ? node->Id() : -1);
    AttachToZone(node);
    if (airfield_) airfield_->AddComponents(*group_);
}

// The link is cleared only if it still points here, so another base hosted on the node since then
// keeps its place. The group goes last because its node is read first.
LandAirBase::~LandAirBase() {
    // The node must not keep a base that is gone.
    if (Node* node = group_ ? group_->Node() : nullptr)
        if (node->HostedAirBase() == this) node->SetHostedAirBase(nullptr);
    if (ownsGroup_) delete group_;
}

WOID LandAirBase::ObjectId() const { return group_ ? group_->Id() : WOID(); }
const char* LandAirBase::Name() const { return group_ ? group_->Name() : ""; }
::StaticGroup* LandAirBase::StaticGroup() const { return group_; }
// Member 0 stands for the whole base.
uint16_t LandAirBase::Damage() const { return group_ ? static_cast<uint16_t>(group_->MemberDamage(0)) : 0; }
void LandAirBase::ApplyDamage(int member, int amount) {
    if (group_) group_->SetMemberDamage(member, amount);
}
TheatreZone* LandAirBase::Zone() const { return group_ ? group_->Node() : nullptr; }

// Besides taking the side, registers this base with the node as the one it hosts. A zone that is
// not a node is not told.
void LandAirBase::AttachToZone(TheatreZone* zone) {
    AirBase::AttachToZone(zone);
    if (Node* node = zone ? zone->AsNode() : nullptr) node->SetHostedAirBase(this);
}

void LandAirBase::UpdateBasing(AirBaseSide* side, RandSeed& random) {
    const TheatreZone* zone = Zone();
    // side_ still holds the side from the last update, so a difference from the zone's side means
    // the base was captured. Without a zone the two are equal and no capture is seen.
    const int s = zone ? zone->Side() : side_;
    // With no side object to record losses, the squadrons leave intact and nothing is drawn.
    if (!side) {
        UnbaseAll();
        side_ = static_cast<uint8_t>(s);
        return;
    }
    if (s == side_) return ReleaseAtRandom(random);
    // Taken: each aircraft is lost with its chance, every squadron leaves.
    for (Squadron* squadron : squadrons_) {
        int lost = 0;
        // The aircraft are removed only after this loop, so NumAircraft stays fixed while it
        // counts: 24 aircraft mean 24 draws and about 6 losses.
        for (int i = 0; i < squadron->NumAircraft(); ++i) lost += Draw(random) < kCaptureLoss;
        if (lost > 0) {
            side->RecordBulkLoss(squadron->AircraftType(), lost);
            squadron->LoseAircraft(lost);
        }
        squadron->SetAirBase(nullptr);
    }
    squadrons_.clear();
    // Set last, so the next update sees equal sides and does not repeat the losses.
    side_ = static_cast<uint8_t>(s);
}

void LandAirBase::Save(Fieldbook& file) const {
    if (group_) {
        file.PutTag(16);
        group_->SaveByType(file);
    }
    AirBase::Save(file);
}

void LandAirBase::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 11: {
            const int stored = file.GetByte();
            SetAirfield(ReadingTheatre() ? ReadingTheatre()->FindAirfield(stored) : nullptr);
            break;
        }
        // The node comes from the group under tag 16, so this tag has nothing to set.
        case 15: break;
        case 16: {
            CampaignGroup* loaded = CampaignGroup::LoadByType(file);
            // The record decides which class is built, so it is checked here; a group of another
            // class is reported and deleted, and the current one stays.
            auto* group = dynamic_cast<MultiStaticGroup*>(loaded);
            if (loaded && !group) {
                debug("ERROR: %s: a land air base's group is of class %d; it is skipped\n", file.FileName(),
                      loaded->ClassType());
                delete loaded;
                break;
            }
            if (!group) break;
            // A group this base does not own belongs to someone else and is merely let go; the
            // loaded one is always owned.
            if (ownsGroup_) delete group_;
            group_ = group;
            ownsGroup_ = true;
            // The record holds only the node's number; this turns it into a pointer within the
            // theatre being read, which the hosting link below depends on.
            if (TheatreMan* theatre = ReadingTheatre()) group_->SetNode(theatre->NodeAt(group_->NodeNumber()), group_->NodeNumber());
            if (Node* node = group_->Node()) node->SetHostedAirBase(this);
            break;
        }
        default: AirBase::Load(file, tag); break;
    }
}

// ---- carrier -------------------------------------------------------------

CarrierAirBase::CarrierAirBase(CarrierAirfield* airfield, WOID battleGroup) : carrier_(battleGroup) {
    // The side comes from the battle group's id, so it is known without looking the group up.
    side_ = static_cast<uint8_t>(battleGroup.Side());
    SetAirfield(airfield);
}

// A theatre set on this base takes precedence over the shared one.
const TheatreMan* CarrierAirBase::GroupTheatre() const { return groups_ ? groups_ : g_theatre; }

// Looks the group up afresh on each call because it can vanish during play, so every caller must
// cope with null. The loss is reported once per base, since many methods ask repeatedly.
StdBattleGroup* CarrierAirBase::BattleGroup() const {
    const TheatreMan* theatre = GroupTheatre();
    StdBattleGroup* group = theatre ? theatre->FindBattleGroup(carrier_) : nullptr;
    if (!group && !lostReported_) {
        lostReported_ = true;
        debug("ERROR: carrier air base %d: battle group %d of side %d is gone; the base answers as a lost carrier\n", id_,
              carrier_.GroupNumber(), carrier_.Side());
    }
    return group;
}

const char* CarrierAirBase::Name() const { return airfield_ ? airfield_->Name() : ""; }

// Three cases: a lost group gives kLostDamage, a living member 0 gives 0, and otherwise that
// member's recorded damage is returned.
uint16_t CarrierAirBase::Damage() const {
    const StdBattleGroup* group = BattleGroup();
    if (!group) return kLostDamage;
    return group->IsMemberAlive(0) ? 0 : static_cast<uint16_t>(group->MemberDamage(0));
}

// The place on the map follows the battle group, while the height is the airfield's.
WOPosition CarrierAirBase::Position() const {
    const StdBattleGroup* group = BattleGroup();
    if (!group) return WOPosition();
    WOPosition at = group->Position();
    at.z = airfield_ ? airfield_->Position().z : Fint();
    return at;
}

TheatreZone* CarrierAirBase::Zone() const {
    const StdBattleGroup* group = BattleGroup();
    const TheatreMan* theatre = GroupTheatre();
    if (!group || !theatre || group->seaZone < TheatreZone::kFirstSeaZone) return nullptr;
    // Sea zones are numbered from kFirstSeaZone but indexed from 0: if the first were 100, zone
    // 103 would be index 3. Lower numbers were turned away above.
    return theatre->SeaZoneAt(group->seaZone - TheatreZone::kFirstSeaZone);
}

// A lost carrier has no beacon, even though its airfield object is still there.
int CarrierAirBase::TacanChannel() const { return BattleGroup() ? AirBase::TacanChannel() : 0; }
const char* CarrierAirBase::TacanId() const { return BattleGroup() ? AirBase::TacanId() : ""; }

bool CarrierAirBase::IsOverRunway(const WOPosition& position) const {
    // The cast relies on this base being given carrier airfields alone, as the constructor and
    // Load do.
    const auto* deck = static_cast<const CarrierAirfield*>(airfield_);
    if (!deck) return false;
    const CarrierAirfield::Box& box = deck->BoundingBox();
    // The box is a quick rejection before the exact test; a position on its edge still goes on to
    // that test.
    if (position.x < Fint(box.minX) || position.x > Fint(box.maxX) || position.y < Fint(box.minY) ||
        position.y > Fint(box.maxY))
        return false;
    return deck->IsOverRunway(position);
}

int CarrierAirBase::ArrestingWire(ParkID id, const WOPosition& position) const {
    return airfield_ ? airfield_->ArrestingWire(id, position) : 0;
}

void CarrierAirBase::Save(Fieldbook& file) const {
    AirBase::Save(file);
    file.PutTag(16);
    PutIdList(file, carrier_);
}

void CarrierAirBase::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 11: {
            const int stored = file.GetByte();
            SetAirfield(ReadingTheatre() ? ReadingTheatre()->FindCarrierAirfield(stored) : nullptr);
            break;
        }
        // Only the id is read, so the battle group itself may be loaded later.
        case 16: carrier_ = GetIdList(file); break;
        default: AirBase::Load(file, tag); break;
    }
}
