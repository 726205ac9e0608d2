/*
 * Answers for runways, parking, taxi routes and landing approaches at the mission's air bases, and
 * finds the control that serves a place or an aircraft. An ATC passes most questions to its CATC
 * base and turns the answers into world coordinates; CarrierATC does this through the live ship's
 * frame and also carries the aircraft on deck along with it. Each control enters itself in
 * g_controls when built and leaves when destroyed, while g_owned holds those made for the mission.
 * missionatc::Create builds them and Destroy must run while the theatre's bases still exist. The
 * look-ups at the end go through a replaceable directory.
 */
#include "world/atc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "campaign/campaign.h"
#include "campaign/theatre.h"
#include "control/controlo.h"
#include "shell/belowterr.h"
#include "theatre/catc.h"
#include "theatre/theatrmn.h"
#include "outside/corekit/corekit.h"
#include "world/aircraft.h"
#include "world/flight.h"
#include "world/lso.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/ship.h"
#include "world/towerradio.h"
#include "world/wod.h"

namespace {

constexpr float kDegrees = 57.29577951f;
constexpr int32_t kTopBit = int32_t(0x80000000u);

// These pointers own nothing. ATC's constructor adds to the list and its destructor removes, so
// clearing g_owned also takes the mission's controls out of it.
std::vector<ATC*> g_controls;  // the mission's, in the theatre's order
std::vector<std::unique_ptr<ATC>> g_owned;
ATC* g_lastNearest = nullptr;
// The mission's theatre while its controls stand (the object manager takes
// the controls down before the mission's theatre goes), and the base whose
// control its theatre adapter is asked to make.
MissionTheatre* g_mission = nullptr;
CATC* g_making = nullptr;
ATCDirectory* g_directory = nullptr;

// The squared ground distance in whole units, with height left out. The sums are done in double
// because the square of a distance across a theatre can exceed 32 bits.
float Horizontal2(const WOPosition& a, const WOPosition& b) {
    const double dx = double(a.x.Raw() >> 8) - double(b.x.Raw() >> 8);
    const double dy = double(a.y.Raw() >> 8) - double(b.y.Raw() >> 8);
    return float(dx * dx + dy * dy);
}

// The place an aircraft's taxi route is kept under: its indices without the
// taxi step and the taxiing bit.
int32_t TaxiKey(ParkID id) { return id.Value() & 0x7FFFFF; }

// An aircraft's parking place without the taxiing bit; null for others.
ParkID PlaceOf(const WorldObject* object) {
    // The cast gives null for a null object as well as for one that is no aircraft, so both end at
    // the null place.
    const auto* aircraft = dynamic_cast<const AirObject*>(object);
    return aircraft ? ParkID::FromValue(aircraft->Park().Value() & ~kTopBit) : ParkID::Null();
}

}  // namespace

// ---- ATC

ATC::ATC(CATC* base) : base_(base) { g_controls.push_back(this); }

ATC::~ATC() {
    g_controls.erase(std::remove(g_controls.begin(), g_controls.end(), this), g_controls.end());
    if (g_lastNearest == this) g_lastNearest = nullptr;
    // The base is detached only if it still points here; another control may have taken its place.
    if (base_ && base_->Control() == this) base_->SetControl(nullptr);
}

// The low six bits of a place name its air base. At base 5 the value 69 (64 + 5) is already local
// and comes back unchanged; a null or foreign id is exchanged for one the base assigns, or kept if
// it assigns none.
ParkID ATC::Resolve(ParkID id) const {
    if (!base_) return id;
    if (!id.IsNull() && (id.Value() & 63) == base_->AirBaseId()) return id;
    const ParkID picked = base_->AssignRunway(id, true);
    return picked.IsNull() ? id : picked;
}

bool ATC::IsOverRunway(const WOPosition& at) const { return base_ && base_->IsOverRunway(at); }
WOPosition ATC::Position() const { return base_ ? base_->position : WOPosition{}; }
float ATC::GroundHeight(const WOPosition& at) const { return float(TerrainHeight(at).Raw() >> 8); }
int ATC::AirBaseId() const { return base_ ? base_->AirBaseId() : 0; }
// A control without a base reports itself out of service, which keeps it out of NearestATC's
// results.
int ATC::Status() const { return base_ ? base_->Status() : kOutOfService; }

// An airfield stands still, so there is nothing to carry along; CarrierATC does the work in its
// own version.
void ATC::CarrierMoved(const WOMatrixOrient*, const WOMatrixOrient*, float, float, float) {}

// This and the point queries below share one path: Resolve makes the id local to the base, the
// base answers in its own coordinates, and ToWorld converts the result. Without a base they give a
// default position.
WOPosition ATC::RunwayInitialPoint(ParkID id) const {
    return base_ ? ToWorld(base_->RunwayInitialPoint(Resolve(id))) : WOPosition{};
}
WOPosition ATC::RunwayThreshold(ParkID id) const {
    return base_ ? ToWorld(base_->RunwayThreshold(Resolve(id))) : WOPosition{};
}
WOPosition ATC::RunwayFarEnd(ParkID id) const { return base_ ? ToWorld(base_->RunwayFarEnd(Resolve(id))) : WOPosition{}; }
WOPosition ATC::RunwaySecondApproachPoint(ParkID id) const {
    return base_ ? ToWorld(base_->RunwaySecondApproachPoint(Resolve(id))) : WOPosition{};
}
Vectort<float> ATC::RunwayDirection(ParkID id) const {
    // The fallback is a unit vector, so callers that divide by its length or scale it still get
    // finite numbers.
    return base_ ? TurnToWorld(base_->RunwayDirection(Resolve(id))) : Vectort<float>{0.0f, 1.0f, 0.0f};
}
WOPosition ATC::RunwayOuterGlidePoint(ParkID id) const {
    return base_ ? ToWorld(base_->RunwayOuterGlidePoint(Resolve(id))) : WOPosition{};
}
WOPosition ATC::RunwayInnerGlidePoint(ParkID id) const {
    return base_ ? ToWorld(base_->RunwayInnerGlidePoint(Resolve(id))) : WOPosition{};
}
WOPosition ATC::RunwayPatternPoint(ParkID id) const {
    return base_ ? ToWorld(base_->RunwayPatternPoint(Resolve(id))) : WOPosition{};
}
WOPosition ATC::ParkingSpotPosition(ParkID id) const {
    return base_ ? ToWorld(base_->ParkingSpotPosition(Resolve(id))) : WOPosition{};
}
Vectort<float> ATC::ParkingSpotDirection(ParkID id) const {
    return base_ ? TurnToWorld(base_->ParkingSpotDirection(Resolve(id))) : Vectort<float>{0.0f, 1.0f, 0.0f};
}
bool ATC::ParkingQuery(const WOPosition& at) const { return base_ && base_->ParkingQuery(at); }
float ATC::TakeoffInterval() const { return base_ ? base_->TakeoffInterval() : 0.0f; }

WOPosition ATC::StartTaxiOut(ParkID id) {
    if (!base_) return {};
    // The base gets the id without the taxiing bit, while the route is kept under TaxiKey. Calling
    // this again for the same place starts the route over at step 0.
    const ParkID at = base_->StartTaxiOut(Resolve(ParkID::FromValue(id.Value() & ~kTopBit)));
    taxi_[TaxiKey(id)] = at;
    taxiSteps_[TaxiKey(id)] = 0;
    return LogTaxiOut(id, ToWorld(base_->TaxiPointPosition(at)));
}

// The caller passes the same id each time: the current taxi point is kept in taxi_, not in the id.
// A place with no route yet gets one started, so the first call may come here directly.
WOPosition ATC::NextTaxiOutPoint(ParkID id) {
    if (!base_) return {};
    auto found = taxi_.find(TaxiKey(id));
    if (found == taxi_.end()) return StartTaxiOut(id);
    found->second = base_->NextTaxiOutPoint(found->second);
    ++taxiSteps_[TaxiKey(id)];
    return LogTaxiOut(id, ToWorld(base_->TaxiPointPosition(found->second)));
}

// Needs a base; both callers have already returned without one. The point comes back unchanged, so
// the call can wrap a return value.
WOPosition ATC::LogTaxiOut(ParkID id, const WOPosition& point) const {
    const auto found = taxi_.find(TaxiKey(id));
    const bool airborne = found != taxi_.end() && base_->IsAirborne(found->second);
    const auto step = taxiSteps_.find(TaxiKey(id));
    debug("Traffic control %s: taxi-out point %d of place %08x at (%.1f, %.1f)%s\n", base_->Name(),
          step == taxiSteps_.end() ? 0 : step->second, static_cast<unsigned>(id.Value() & ~kTopBit), point.x.Float(),
          point.y.Float(), airborne ? ", on the runway" : "");
    return point;
}

// True once the stored taxi point is one the base counts as airborne, which the log above words as
// on the runway. A place without a route is never airborne.
bool ATC::IsAirborne(ParkID id) const {
    const auto found = taxi_.find(TaxiKey(id));
    return base_ && found != taxi_.end() && base_->IsAirborne(found->second);
}

WOPosition ATC::StartTaxiIn(ParkID id) {
    if (!base_) return {};
    const ParkID at = base_->StartTaxiIn(Resolve(id));
    // Taxi-in and taxi-out share this map, so starting one replaces the other's route for the same
    // place.
    taxi_[TaxiKey(id)] = at;
    return ToWorld(base_->TaxiPointPosition(at));
}

WOPosition ATC::NextTaxiInPoint(ParkID id) {
    if (!base_) return {};
    auto found = taxi_.find(TaxiKey(id));
    // An entry left by a taxi-out under the same key would simply be carried on from, so a
    // returning aircraft has to go through StartTaxiIn first.
    if (found == taxi_.end()) return StartTaxiIn(id);
    found->second = base_->NextTaxiInPoint(found->second);
    return ToWorld(base_->TaxiPointPosition(found->second));
}

void ATC::LineUpPosition(int index, float heightOffset, float spacing, float lateralOffset, WOPosition& position,
                         WOPosition& toward, ParkID id, bool onGround) const {
    (void)onGround;
    const WOPosition threshold = RunwayThreshold(id);
    const Vectort<float> d = RunwayDirection(id);
    // The length of the direction's horizontal part; a zero length gives no sideways offset rather
    // than a division by zero.
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    // The horizontal perpendicular, to the right of the runway's direction.
    const float px = across > 0.0f ? d.y / across : 0.0f;
    const float py = across > 0.0f ? -d.x / across : 0.0f;
    // Index 2 with a spacing of 40 stands 80 units beyond the threshold. For a runway along +y the
    // perpendicular is (1, 0), so a positive lateralOffset moves the place towards +x. The point
    // to face lies one spacing further on.
    const float along = float(index) * spacing;
    position = WOPosition(threshold.x + Fint(d.x * along + px * lateralOffset),
                          threshold.y + Fint(d.y * along + py * lateralOffset),
                          threshold.z + Fint(d.z * along + heightOffset));
    toward = WOPosition(position.x + Fint(d.x * spacing), position.y + Fint(d.y * spacing),
                        position.z + Fint(d.z * spacing));
}

// The array must have room for three points; they are filled in the order initial, second
// approach, pattern.
void ATC::ApproachPoints(WOPosition out[3], ParkID id) const {
    out[0] = RunwayInitialPoint(id);
    out[1] = RunwaySecondApproachPoint(id);
    out[2] = RunwayPatternPoint(id);
}

bool ATC::IsBelowThreshold(const WOPosition& at, float height, ParkID id) const {
    // An exact match counts as below: with the threshold at 100 and a height of 50, an aircraft at
    // 150 is still below.
    return RunwayThreshold(id).z.Float() + height >= at.z.Float();
}

void ATC::CallAircraft(WorldObject* aircraft, int messageId) const {
    if (!aircraft) return;
    WorldObject* receivers[1] = {aircraft};
    // An airfield's tower speaks on its own channel, a carrier on guard.
    Tower().Send(IsCarrier() ? RadioDirector::kGuard : RadioDirector::kAirfield, nullptr, receivers, messageId, 1);
    debug("Traffic control %s: %d to aircraft %d/%d\n", base_ ? base_->Name() : "?", messageId,
          aircraft->Id().GroupNumber(), aircraft->Id().Member());
}

// An aircraft whose own place belongs to this base and has permission bit 2 keeps that place,
// whatever id was asked for. Any other gets a place the base assigns, which is stored in the
// aircraft so that later queries use it. The landing call goes out only when something was
// granted.
bool ATC::RequestParking(WorldObject* aircraft, ParkID id) {
    if (!base_ || !aircraft) return false;
    const ParkID own = PlaceOf(aircraft);
    bool granted = false;
    if (!own.IsNull() && (own.Value() & 63) == base_->AirBaseId() && (base_->RunwayPermissions(own) & 2)) {
        granted = true;
    } else {
        const ParkID assigned = base_->AssignRunway(id, true);
        if (!assigned.IsNull()) {
            if (auto* air = dynamic_cast<AirObject*>(aircraft)) air->SetPark(assigned);
            granted = true;
        }
    }
    if (granted) CallAircraft(aircraft, kLandingCall);
    return granted;
}

bool ATC::AssignLandingRunway(ParkID id) { return base_ && !base_->AssignRunway(id, false).IsNull(); }

// In degrees; ApproachGeometry converts it to radians. Without a base the slope is 3 degrees.
float ATC::RunwayGlideSlope(ParkID id) const { return (void)id, base_ ? base_->GlideSlope() : 3.0f; }

// Measures from the aircraft to the pattern point. Both errors come back in radians and the result
// is the slant distance. At 1000 units out and 50 units of height difference the angle is about
// 2.86 degrees, so against a slope of 3 degrees glideError is about -0.14 degrees.
float ATC::ApproachGeometry(const WOPosition& at, ParkID id, float& glideError, float& lineUpError) const {
    const WOPosition aim = RunwayPatternPoint(id);
    const double dx = (aim.x - at.x).Double(), dy = (aim.y - at.y).Double();
    const double v = std::fabs((aim.z - at.z).Double());
    const double h = std::sqrt(dx * dx + dy * dy);
    glideError = lineUpError = 0.0f;
    // Straight above or below the aim point there is no bearing to divide out; the errors stay 0
    // and the distance is the height difference.
    if (h == 0.0) return float(v);
    glideError = float(std::atan2(v, h)) - RunwayGlideSlope(id) / kDegrees;
    const Vectort<float> d = RunwayDirection(id);
    const float ux = float(dx / h), uy = float(dy / h);
    // Rounding can push the product of two unit vectors just past 1, where acos would give NaN.
    const float dot = std::clamp(ux * d.x + uy * d.y, -1.0f, 1.0f);
    lineUpError = std::acos(dot);
    // The vertical component of (direction x unit).
    if (d.x * uy - d.y * ux > 0.0f) lineUpError = -lineUpError;
    return float(std::sqrt(h * h + v * v));
}

float ATC::ApproachCall(const WOPosition& at, ParkID id, float& deviation, bool& waveOff) const {
    float glide = 0.0f, lineUp = 0.0f;
    const float distance = ApproachGeometry(at, id, glide, lineUp);
    deviation = 0.0f;
    waveOff = false;
    // At this range or beyond nothing is called: the deviation stays 0 and there is no wave-off,
    // but the distance is still reported.
    if (distance >= kApproachCallRange) return distance;
    // One step of deviation is 0.85 degrees off the glide slope, so an error of 1.7 degrees gives
    // 2.
    deviation = glide * kDegrees / 0.85f;
    waveOff = LSO::WaveOffNeeded(glide, lineUp, distance);
    return distance;
}

ATC::Approach ATC::ApproachValue(const WOPosition& at, ParkID id) const {
    Approach a{};
    a.distance = ApproachGeometry(at, id, a.glideError, a.lineUpError);
    return a;
}

// Uses the same place and permission test as RequestParking, but changes nothing and also requires
// the LSO to be engaged.
bool ATC::PlayerClearedToLand() const {
    const WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    if (!player || !base_ || !LSO::Engaged()) return false;
    const ParkID own = PlaceOf(player);
    return !own.IsNull() && (own.Value() & 63) == base_->AirBaseId() && (base_->RunwayPermissions(own) & 2);
}

// ---- CarrierATC

CarrierATC::CarrierATC(CATC* base) : ATC(base) {
    if (g_WOD) g_WOD->AddView(&view_);
}

CarrierATC::~CarrierATC() {
    aboard_.Clear();
    // The view is a member of this object, so it has to leave the list before it is destroyed.
    if (g_WOD) g_WOD->RemoveView(&view_);
    // Done before ship_ is cleared, since LiveShip reads it. A ship that has meanwhile been given
    // another control keeps that one.
    if (Ship* ship = LiveShip(); ship && ship->CarrierControl() == base_) ship->SetCarrierControl(nullptr);
    ship_.Clear();
}

// The cast relies on SetCarrier, which takes a Ship, being what fills ship_. The result can be
// null, so the methods here test it before use.
Ship* CarrierATC::LiveShip() const { return static_cast<Ship*>(ship_.Get()); }
Ship* CarrierATC::Carrier() const { return LiveShip(); }

void CarrierATC::SetCarrier(Ship* ship) {
    ship_.Set(ship);
    // The link runs both ways, but the ship is given the base rather than this control; the
    // destructor compares against the base for that reason.
    if (ship) ship->SetCarrierControl(base_);
}

bool CarrierATC::OverDeck(const WOPosition& at) const { return LiveShip() && base_ && base_->IsOverDeck(ToDeck(at)); }

WOPosition CarrierATC::ToDeck(const WOPosition& world) const {
    const Ship* ship = LiveShip();
    // Without a ship the result is the origin, which could pass for a real deck point, so callers
    // check LiveShip first.
    if (!ship) return {};
    const Vectort<Fint> local = ship->WorldToLocal(world);
    return WOPosition(local.x, local.y, local.z);
}

WOPosition CarrierATC::ToWorld(const WOPosition& deckPoint) const {
    const Ship* ship = LiveShip();
    return ship ? ship->LocalToWorld(Vectort<Fint>{deckPoint.x, deckPoint.y, deckPoint.z}) : WOPosition{};
}

Vectort<float> CarrierATC::TurnToWorld(const Vectort<float>& deckDirection) const {
    const Ship* ship = LiveShip();
    if (!ship) return deckDirection;
    Mat3x3 m;
    ship->GetOrientation(m);
    // A direction is only rotated, never shifted by the ship's position as a point is in ToWorld.
    return m.TransformRow(deckDirection);
}

bool CarrierATC::IsOverRunway(const WOPosition& at) const { return LiveShip() && base_ && base_->IsOverRunway(ToDeck(at)); }

WOPosition CarrierATC::Position() const {
    const Ship* ship = LiveShip();
    return ship ? ship->Position() : WOPosition{};
}

float CarrierATC::GroundHeight(const WOPosition& at) const {
    if (!LiveShip() || !base_) return 0.0f;
    WOPosition deck = ToDeck(at);
    // Keeps the place on the deck but replaces its height, then goes back to the world so that the
    // ship's pitch and roll count. Height is negative in the deck frame: a deck 20 units high is
    // raw -5120.
    deck.z = Fint::FromRaw(-static_cast<int32_t>(std::lround(base_->DeckHeight() * 256.0f)));
    return float(ToWorld(deck).z.Raw() >> 8);
}

int CarrierATC::Status() const {
    const Ship* ship = LiveShip();
    // Only a sunk carrier is out of service; its damage state says so.
    if (!ship || ship->GetDamageState() == kDamageDestroyed) return kOutOfService;
    return ship->GetDamageState();
}

int CarrierATC::DeckQuery(const WOPosition& at, const Mat3x3& orientation) const {
    const Ship* ship = LiveShip();
    if (!ship || !base_) return 0;
    // The aircraft's axes in the deck's frame.
    Mat3x3 frame;
    ship->GetOrientation(frame);
    Mat3x3 deck;
    // Entry i, j is the aircraft's axis i measured along the ship's axis j. An aircraft aligned
    // with the ship gives the identity matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            deck.m[i][j] = orientation.m[i][0] * frame.m[j][0] + orientation.m[i][1] * frame.m[j][1] +
                           orientation.m[i][2] * frame.m[j][2];
    return base_->DeckQuery(ToDeck(at), deck);
}

// An aircraft is listed once however often it registers. Its slot is marked only when it is
// aboard, and that happens even if it was listed before.
void CarrierATC::RegisterAircraft(WorldObject* aircraft, bool aboard) {
    if (!aircraft) return;
    bool listed = false;
    for (int i = 0; i < aboard_.Count(); ++i) listed = listed || aboard_.At(i) == aircraft;
    if (!listed) aboard_.Append(aircraft);
    if (aboard) OccupySlot(PlaceOf(aircraft));
}

void CarrierATC::ReleaseAircraft(WorldObject* aircraft) {
    // Runs from the end so that a removal does not shift entries still to be looked at. The slot
    // marks are not touched here.
    for (int i = aboard_.Count() - 1; i >= 0; --i)
        if (aboard_.At(i) == aircraft) aboard_.RemoveAt(i);
}

void CarrierATC::CarrierMoved(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading,
                              float pitch, float roll) {
    // Backwards, because aircraft that have left are removed on the way. The position is tested
    // after the controller has moved the aircraft into the new frame; tested earlier, it would be
    // compared with a deck that has already moved on.
    for (int i = aboard_.Count() - 1; i >= 0; --i) {
        WorldObject* aircraft = aboard_.At(i);
        if (aircraft->IsLocal())
            if (ControlObject* controller = aircraft->Controller())
                controller->TransferFrame(oldFrame, newFrame, heading, pitch, roll);
        if (!OverDeck(aircraft->Position()) && !IsOverRunway(aircraft->Position())) {
            slots_[Slot(PlaceOf(aircraft))] = 0;
            aboard_.RemoveAt(i);
        }
    }
}

void CarrierATC::KillAboard(WorldObject* killer, WorldObject* weapon) {
    for (int i = aboard_.Count() - 1; i >= 0; --i) {
        // Killing an aircraft may shorten the list, so the index is checked again before each use.
        if (i >= aboard_.Count()) continue;
        WorldObject* aircraft = aboard_.At(i);
        if (g_ObjectManager) g_ObjectManager->Kill(aircraft, weapon, killer, true);
    }
}

// OccupySlot and SlotState both resolve the id first, so they agree on the slot for a foreign or
// null id; SetSlotByte takes the id exactly as given.
void CarrierATC::OccupySlot(ParkID id) { slots_[Slot(Resolve(id))] = 1; }
void CarrierATC::SetSlotByte(ParkID id) { slots_[Slot(id)] = 1; }
bool CarrierATC::SlotState(ParkID id) const { return slots_[Slot(Resolve(id))] != 0; }

// The index, the spacing and the sideways offset are ignored: each aircraft stands at the
// threshold facing the far end. Both points are raised equally, which keeps the line between them
// parallel to the deck run.
void CarrierATC::LineUpPosition(int, float heightOffset, float, float, WOPosition& position, WOPosition& toward,
                                ParkID id, bool) const {
    position = RunwayThreshold(id);
    toward = RunwayFarEnd(id);
    position.z = position.z + Fint(heightOffset);
    toward.z = toward.z + Fint(heightOffset);
}

// ---- the mission's controls and the look-ups

namespace missionatc {

void MakeCampaignAirBases() {
    // The mission's land bases fly from the campaign theatre's air bases of
    // their names: a theatre loaded for the flight alone has none yet.
    Campaign* campaign = Campaign::Instance();
    TheatreMan* theatre = campaign ? campaign->TheatreMan() : nullptr;
    // Nothing is made when air bases already exist, so a repeated call is harmless, or when the
    // theatre has no airfields to make them from.
    if (!theatre || theatre->AirBaseCount() > 0 || theatre->AirfieldCount() + theatre->CarrierAirfieldCount() == 0)
        return;
    theatre->CreateLandAirBases();
    theatre->CreateCarrierAirBases();
    theatre->CreateCATCs();
    for (const std::string& line : theatre->AirBaseLines()) debug("%s\n", line.c_str());
}

namespace {

// A theatre adapter's control, asked for by the mission base that flies
// from it: the world's controls are the world's to make.
ATC* MakeControl(theatre::CATC& adapter, int kind) {
    // Answers only while Create has set g_making; at other times an adapter that asks gets null.
    // The new control belongs to g_owned, and the adapter receives a plain pointer.
    if (!g_making) return nullptr;
    if (kind == theatre::CATC::kCarrierControl)
        g_owned.push_back(std::make_unique<CarrierATC>(g_making));
    else
        g_owned.push_back(std::make_unique<AirfieldATC>(g_making));
    (void)adapter;
    return g_owned.back().get();
}

// The adapters of both theatres that name one of the mission's controls.
template <class Each>
void EachServedAdapter(Each each) {
    const Campaign* campaign = Campaign::Instance();
    // Either theatre may be null, and the inner loop then does not run. The mission's theatre is
    // read here, so g_mission must still be set and valid.
    const TheatreMan* theatres[] = {campaign ? campaign->TheatreMan() : nullptr, g_mission};
    for (const TheatreMan* theatre : theatres)
        for (int i = 0; theatre && i < theatre->CATCCount(); ++i)
            if (theatre::CATC* adapter = theatre->CATCAt(i)) each(*adapter);
}

}  // namespace

void Create(MissionTheatre* theatre, ShipFinder findShip) {
    // Takes down the previous mission's controls first, while g_mission still names the theatre
    // they belong to.
    Destroy();
    MakeCampaignAirBases();
    g_mission = theatre;
    if (theatre) {
        const Campaign* campaign = Campaign::Instance();
        theatre->MakeCarrierBases(campaign ? campaign->TheatreMan() : nullptr);
    }
    theatre::CATC::SetControlMaker(&MakeControl);
    for (int i = 0; theatre && i < theatre->CATCCount(); ++i) {
        CATC* base = theatre->CATCAt(i);
        if (!base) continue;
        // MakeControl learns from this which mission base it is building for, since the adapter it
        // is passed does not tell it.
        g_making = base;
        ATC* control = base->CreateATC();
        g_making = nullptr;
        // A base whose CreateATC yields nothing gets a control made directly, so each base in the
        // list ends up with one.
        if (!control) {
            if (base->Basing() == CATC::kCarrier)
                g_owned.push_back(std::make_unique<CarrierATC>(base));
            else
                g_owned.push_back(std::make_unique<AirfieldATC>(base));
            control = g_owned.back().get();
        }
        base->SetControl(control);
        if (base->Basing() == CATC::kCarrier) {
            Ship* ship = findShip ? findShip(base->Side(), base->ShipGroup()[1] / 2) : nullptr;
            control->SetCarrier(ship);
            if (!ship) debug("WARNING: carrier %s has no ship: its traffic control is out of service\n", base->Name());
        }
        debug("Traffic control: %s %s, side %d, status %d\n", control->IsCarrier() ? "carrier" : "airfield",
              base->Name(), base->Side(), control->Status());
    }
}

// The order matters: adapters are compared with the controls while g_owned still holds them.
// Clearing g_owned then runs the destructors, which detach the bases and empty g_controls, and
// only after that is the theatre forgotten.
void Destroy() {
    g_lastNearest = nullptr;
    // The adapters keep no control of a mission that is gone.
    EachServedAdapter([](theatre::CATC& adapter) {
        for (const auto& control : g_owned)
            if (adapter.Controller() == control.get()) adapter.SetController(nullptr);
    });
    g_owned.clear();
    g_mission = nullptr;
    theatre::CATC::SetControlMaker(nullptr);
}

int Count() { return static_cast<int>(g_controls.size()); }
ATC* At(int index) { return index >= 0 && index < Count() ? g_controls[index] : nullptr; }

}  // namespace missionatc

ATC* NearestATC(const WOPosition& at, int sideMask, bool includeOffMap, float minimumDistance2, float* distance) {
    ATC* best = nullptr;
    float best2 = 0.0f;
    for (ATC* control : g_controls) {
        const CATC* base = control->Base();
        if (!base || control->Status() == ATC::kOutOfService || !(base->Side() & 0xFF & sideMask)) continue;
        if (base->Basing() == CATC::kOffMap && !includeOffMap) continue;
        const float d2 = Horizontal2(at, control->Position());
        // The minimum is squared and exclusive: -1 admits a control at distance 0, and passing one
        // control's squared distance admits only those further out. Of two at equal distance the
        // earlier in the list wins.
        if (d2 > minimumDistance2 && (!best || d2 < best2)) {
            best = control;
            best2 = d2;
        }
    }
    // The reported distance is not squared. It is 0 when nothing was found, so callers have to
    // test the pointer to tell that from standing on the spot.
    if (distance) *distance = best ? std::sqrt(best2) : 0.0f;
    return best;
}

ATC* NearestATCCached(const WOPosition& at, int sideMask, bool includeOffMap, float* distance) {
    if (g_lastNearest) {
        const float d = std::sqrt(Horizontal2(at, g_lastNearest->Position()));
        // Within 2700 units the last answer is reused without a new search; the side mask and the
        // off-map choice are applied only when the search runs again.
        if (d < 2700.0f) {
            if (distance) *distance = d;
            return g_lastNearest;
        }
    }
    g_lastNearest = NearestATC(at, sideMask, includeOffMap, -1.0f, distance);
    return g_lastNearest;
}

ATC* NextNearestATC(const WOPosition& at, const ATC* control) {
    if (!control || !control->Base()) return nullptr;
    // Searches the given control's own side and asks for more than its distance, which rules out
    // the control itself and any other at exactly the same distance.
    return NearestATC(at, control->Base()->Side(), false, Horizontal2(at, control->Position()), nullptr);
}

ATC* ATCForCarrier(const Ship* ship) {
    for (ATC* control : g_controls)
        if (ship && control->Carrier() == ship) return control;
    return nullptr;
}

ATC* ATCById(int airBaseId) {
    for (ATC* control : g_controls)
        if (control->Base() && control->Base()->AirBaseId() == airBaseId) return control;
    return nullptr;
}

ATC* ATCByName(const char* name) {
    for (ATC* control : g_controls)
        if (name && control->Base() && std::strcmp(control->Base()->Name(), name) == 0) return control;
    return nullptr;
}

bool IsOverNearestRunway(const WOPosition& at, int side, WOPosition* point) {
    ATC* control = NearestATC(at, side, false, -1.0f, nullptr);
    if (!control || control->IsCarrier()) return false;
    // The null id lets the base pick the runway. The point is filled in even when the answer turns
    // out to be false because the position is off the runway.
    if (point) *point = control->RunwayThreshold(ParkID::Null());
    return control->IsOverRunway(at);
}

bool IsOverNearestDeck(const WOPosition& at, int side, WOPosition* point) {
    ATC* control = NearestATC(at, side, false, -1.0f, nullptr);
    if (!control || !control->IsCarrier()) return false;
    if (point) *point = control->RunwayThreshold(ParkID::Null());
    return control->IsOverRunway(at);
}

// ---- the directory

namespace {

// Sides are mask bits: 1 and 2 oppose each other, 4 answers with itself, and any other value opens
// the search to all three bits.
int OppositeMask(int side) {
    switch (side) {
        case 1: return 2;
        case 2: return 1;
        case 4: return 4;
        default: return 7;
    }
}

ATC* MissionFindATCFor(Flight* flight, const WOPosition& at, int selector) {
    // Without a flight the side is 0: selector 1 then matches no base, while selector 3 searches
    // all sides through OppositeMask.
    const int side = flight ? flight->Side() : 0;
    switch (selector) {
        case 0: return flight ? flight->HomeATC() : nullptr;
        case 1: return NearestATC(at, side, false, -1.0f, nullptr);
        case 2: return NearestATC(at, 4, false, -1.0f, nullptr);
        case 3: return NearestATC(at, OppositeMask(side), false, -1.0f, nullptr);
        case 4: return NearestATC(at, 7, false, -1.0f, nullptr);
        default: return nullptr;
    }
}

ATC* MissionForParkID(ParkID id, int side) {
    (void)side;
    const ParkID place = ParkID::FromValue(id.Value() & ~kTopBit);
    // The whole list is tried for a base that already knows the place before any base may take it
    // in; in a single pass an early base could claim a place that a later one owns.
    for (ATC* control : g_controls)
        if (CATC* base = control->Base())
            if (ATC* found = base->ForParkID(place)) return found;
    // Not one of ours: the first base that takes it in.
    for (ATC* control : g_controls)
        if (CATC* base = control->Base())
            if (ATC* found = base->FindATC(place)) return found;
    return nullptr;
}

}  // namespace

// Passing null brings back the mission's own look-ups, which both functions below use while no
// directory is set.
void SetATCDirectory(ATCDirectory* directory) { g_directory = directory; }

ATC* FindATCFor(Flight* flight, const WOPosition& at, int selector) {
    return g_directory ? g_directory->FindATCFor(flight, at, selector) : MissionFindATCFor(flight, at, selector);
}

ATC* CATCForParkID(ParkID id, int selector) {
    return g_directory ? g_directory->ForParkID(id, selector) : MissionForParkID(id, selector);
}
