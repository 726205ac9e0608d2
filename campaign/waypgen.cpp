/*
 * Turns a flight's order into its list of waypoints, with heights, speeds, formations and the
 * threat met on the legs. Setup first loads the state of the flight that the route pieces share:
 * speed, ceiling, altitudes, home and target. A normal route lays start and landing, then slips
 * ingress, target and egress in front of the landing, and last of all lifts the heights over the
 * terrain. Ingress and egress follow a cheapest path over a cost grid made of threats and terrain.
 * An Initialise call must have supplied a waypoint table beforehand, and because random draws come
 * from one seed, their order shapes the result.
 */
#include "campaign/waypgen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "campaign/sideplan.h"
#include "campaign/sidetabl.h"
#include "campaign/threatgrid.h"
#include "outside/corekit/corekit.h"
#include "shell/belowterr.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/randseed.h"
#include "theatre/squadron.h"
#include "theatre/tactsea.h"
#include "theatre/zone.h"
#include "world/waypoint.h"

namespace {

constexpr int kRouteStartHeight = 1000;   // metres above the home base
constexpr int kRouteStaggerStep = 80;
constexpr int kRouteDefaultCruise = 200;
constexpr int kRouteDefaultCeiling = 15000;
constexpr int kRouteOffMapBasing = 3;
constexpr int kRouteTwoThirds = 20;      // flies two thirds of the way out
constexpr int kRouteReadyAlert = 8;
constexpr int kRouteOutsideBase = 13;      // no landing, no egress
constexpr int kRouteEscortGround = 11;
// The orbit draws use the square of this, 324, as a literal, so the two must change together.
constexpr float kRouteOrbitMiles = 18.0f;
constexpr float kRouteRoomMiles2 = 400.0f;  // 20 miles, squared
// Divides a natural logarithm into one of base 2 in CombineThreat.
constexpr double kRouteLn2 = 0.69314718055994530942;

// These three are borrowed pointers. Null falls back to built-in answers for types and terrain,
// while a null table source leaves the generator without a table.
const RouteTypes* g_routeTypes = nullptr;
const WaypointTableSource* g_tableSource = nullptr;
const RouteTerrain* g_terrain = nullptr;
bool g_infoRead = false;
bool g_info = false;

// The fixed-point format has 8 fraction bits, so one metre is 256 raw units.
Fint AddMetres(Fint f, int metres) { return Fint::FromRaw(f.Raw() + metres * 256); }
Fint Metres(int metres) { return Fint::FromUnits(metres); }

// A float of metres into 24.8, rounded half away from zero.
int32_t ToRaw(float metres) { return static_cast<int32_t>(std::lround(static_cast<double>(metres) * 256.0)); }

// Opens a gap by appending a copy of the last element and shifting the rest up. Inserting P at 1
// into A B C gives A B C C, then A B B C, then A P B C. The point must not refer into the list
// itself, since growing and shifting would change it under the reference.
template <class List>
void InsertAt(List& list, int index, const Waypoint& point) {
    if (index >= list.Count()) {
        list.Append(point);
        return;
    }
    // A copy: the list may move as it grows.
    const Waypoint last = list[list.Count() - 1];
    list.Append(last);
    for (int i = list.Count() - 2; i > index; --i) list[i] = list[i - 1];
    list[index] = point;
}

}  // namespace

// ---- the waypoint table -------------------------------------------------------

bool WaypointTable::Read(const void* block, size_t size, bool relocated) {
    // Emptied at once, so a refused block leaves no old entries behind. The new ones are gathered
    // in a local vector and moved in after the whole block has passed.
    entries_.clear();
    if (!block || size < size_t(kEntries * kEntryBytes)) {
        debug("ERROR: waypoint table (resource %d): %zu bytes, %d needed; the table is refused\n", kResourceId,
              size, kEntries * kEntryBytes);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    std::vector<Entry> entries(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const uint8_t* e = bytes + i * kEntryBytes;
        Entry& entry = entries[size_t(i)];
        entry.speedPercent = e[0];
        entry.speedVariation = e[1];
        entry.radar = e[2];
        // Copied bytewise because the block promises no alignment for wider values.
        std::memcpy(&entry.reactionFactor, e + 4, 4);
        uint32_t word = 0;
        int32_t count = 0;
        std::memcpy(&word, e + 8, 4);
        std::memcpy(&count, e + 12, 4);
        if (count < 0) {
            debug("ERROR: waypoint table (resource %d): entry %d has %d formations; the table is refused\n",
                  kResourceId, i, count);
            return false;
        }
        // An entry without formations has no list to locate, so its offset word goes unchecked.
        if (count == 0) continue;
        // Where the list lies, as an offset into the block.
        uint64_t offset = word;
        // In a relocated block the word is an address rather than an offset. Subtracting the
        // block's own address restores the offset; an address outside the block becomes the
        // largest value, which the next test refuses.
        if (relocated) {
            const uintptr_t base = reinterpret_cast<uintptr_t>(block);
            if (word < base || word - base > size) offset = UINT64_MAX;
            else offset = word - base;
        }
        // Comparing with the space left after the offset, instead of adding offset and length,
        // keeps a huge value from wrapping round and passing.
        if (offset > size || uint64_t(count) * kFormationBytes > size - offset) {
            debug("ERROR: waypoint table (resource %d): entry %d's %d formations leave the block; the table is "
                  "refused\n",
                  kResourceId, i, count);
            return false;
        }
        for (int f = 0; f < count; ++f) {
            const uint8_t* record = bytes + offset + size_t(f) * kFormationBytes;
            Formation formation{record[0], 0};
            std::memcpy(&formation.percent, record + 4, 4);
            entry.formations.push_back(formation);
        }
    }
    entries_ = std::move(entries);
    return true;
}

const WaypointTableSource* WaypointTableSource::Current() { return g_tableSource; }
// A generator keeps the source it loaded from until Release, so the source must outlive it.
void WaypointTableSource::Set(const WaypointTableSource* source) { g_tableSource = source; }

// ---- the aircraft types and the terrain ---------------------------------------------

int RouteTypes::CruiseSpeed(int type) const { return SideTypes::Database().CruiseSpeed(type); }
// Zero means unknown here; Setup replaces it with the default ceiling.
int RouteTypes::Ceiling(int type) const { return (void)type, 0; }
WOFlags RouteTypes::Flags(int type) const { return SideTypes::Database().Flags(type); }

const RouteTypes& RouteTypes::Database() {
    static const RouteTypes neutral;
    return g_routeTypes ? *g_routeTypes : neutral;
}

void RouteTypes::SetDatabase(const RouteTypes* types) { g_routeTypes = types; }

int RouteTerrain::TheatreMaxHeight() const { return MaxTerrainHeight().Units(); }

int RouteTerrain::HighestPageOnLine(const WOPosition& from, const WOPosition& to) const {
    // The page maxima sampled at most one step apart, ends included.
    const double dx = to.x.Float() - from.x.Float(), dy = to.y.Float() - from.y.Float();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Dividing, truncating and adding one keeps the spacing within kLineStep. Two equal points
    // give one step, so the loop is skipped and the ends alone are compared.
    const int steps = std::max(1, static_cast<int>(length / kLineStep) + 1);
    int32_t highest = std::max(PageMaxHeight(from), PageMaxHeight(to));
    for (int i = 1; i < steps; ++i) {
        const double t = double(i) / steps;
        const WOPosition p(Fint(from.x.Float() + dx * t), Fint(from.y.Float() + dy * t), Fint());
        highest = std::max(highest, PageMaxHeight(p));
    }
    // The heights were compared raw; the shift returns whole metres.
    return highest >> 8;
}

int32_t RouteTerrain::PageMaxHeight(const WOPosition& position) const { return ::PageMaxHeight(position).Raw(); }

const RouteTerrain& RouteTerrain::Current() {
    static const RouteTerrain installed;
    return g_terrain ? *g_terrain : installed;
}

void RouteTerrain::Set(const RouteTerrain* terrain) { g_terrain = terrain; }

// ---- set-up and release ---------------------------------------------------------------

WaypointGenerator::WaypointGenerator() = default;

WaypointGenerator::~WaypointGenerator() { Release(); }

void WaypointGenerator::ReadSwitches() {
    g_info = std::getenv("waypointinfo") != nullptr;
    g_infoRead = true;
}

// Clears the grids and the side, so it has to come before Initialise. The table and the path
// finder are not touched here. A null manager is allowed: draws then come from the campaign's own
// seed and there is no theatre to ask.
void WaypointGenerator::Construct(CampaignManager* manager) {
    manager_ = manager;
    flight_ = nullptr;
    side_ = 0;
    ceiling_ = 0;
    home_ = target_ = WOPosition();
    grids_ = nullptr;
    boundsMin_ = boundsMax_ = WOPosition();
}

void WaypointGenerator::Initialise(ThreatGridManager* grids, int side) {
    // Hands back any earlier resource first, so Initialise can be called again. On an early return
    // below, the table and path finder stay null.
    Release();
    grids_ = grids;
    side_ = side;
    startStagger_ = 0;
    const WaypointTableSource* source = WaypointTableSource::Current();
    // A program without resources plans no routes and says nothing of it.
    if (!source) return;
    // Remembered so that Release returns the resource to the source that loaded it, even if
    // another has been installed since.
    source_ = source;
    resource_ = source && source->load ? source->load() : nullptr;
    // A source that cannot tell its size counts as 0 bytes, which Read refuses.
    const size_t size = resource_ && source->size ? source->size() : 0;
    if (!resource_) {
        debug("ERROR: waypoint table (resource %d) is missing; the waypoint generator is not ready\n",
              WaypointTable::kResourceId);
        return;
    }
    if (!loaded_.Read(resource_, size)) {
        if (source->release) source->release(resource_);
        // Nulled after being handed back, so that Release does not hand it back a second time.
        resource_ = nullptr;
        return;
    }
    table_ = &loaded_;
    path_ = std::make_unique<BestPath>();
}

void WaypointGenerator::Initialise(ThreatGridManager* grids, int side, const WaypointTable& table) {
    Release();
    grids_ = grids;
    side_ = side;
    startStagger_ = 0;
    if (!table.Ready()) {
        debug("ERROR: waypoint table is not ready; the waypoint generator is not ready\n");
        return;
    }
    // Points at the caller's table without copying it, so that table must live until Release or
    // the next Initialise.
    table_ = &table;
    path_ = std::make_unique<BestPath>();
}

void WaypointGenerator::Release() {
    path_.reset();
    // Has to happen before the two pointers are cleared below.
    if (resource_ && source_ && source_->release) source_->release(resource_);
    resource_ = nullptr;
    source_ = nullptr;
    table_ = nullptr;
}

// ---- geography -------------------------------------------------------------------------

uint16_t WaypointGenerator::Draw() { return manager_ ? manager_->Seed().Next() : RandSeed::Campaign().Next(); }

int WaypointGenerator::SideAt(const WOPosition& position) const {
    const TheatreMan* theatre = manager_ ? manager_->Theatre() : nullptr;
    // Without a theatre no side is known, so a point counts as friendly only if the generator's
    // own side equals kNoSide.
    return theatre ? theatre->SideAtPosition(position) : TheatreMan::kNoSide;
}

bool WaypointGenerator::Inside(const WOPosition& position) const {
    const TheatreMan* theatre = manager_ ? manager_->Theatre() : nullptr;
    // Without a theatre every place counts as inside, so no route is clipped.
    return !theatre || theatre->InsideCampaignBoundary(position);
}

WOPosition WaypointGenerator::Clip(const WOPosition& point, const WOPosition& anchor) const {
    const TheatreMan* theatre = manager_ ? manager_->Theatre() : nullptr;
    return theatre ? theatre->ClipToBoundary(point, anchor) : point;
}

WOPosition WaypointGenerator::TargetPosition(const MissionTarget& target) const {
    // Air and sea targets know only their zone: the zone's position.
    const WOPosition at = target.Position();
    const TheatreMan* theatre = manager_ ? manager_->Theatre() : nullptr;
    const int zone = target.ZoneId();
    // A target with a position of its own keeps it. Otherwise zone ids below kFirstSeaZone index
    // the nodes and the rest index the sea zones, counted from that value.
    if (!(at == WOPosition::Zero) || !theatre || zone < 0) return at;
    if (zone < TheatreMan::kFirstSeaZone) {
        const Node* node = theatre->NodeAt(zone);
        return node ? node->Position() : at;
    }
    const TactSeaZone* sea = theatre->SeaZoneAt(zone - TheatreMan::kFirstSeaZone);
    return sea ? sea->Position() : at;
}

BoundaryExtents WaypointGenerator::Extents() const {
    // The grids' own extents come first, so that cells counted here line up with the cells of the
    // threat grids.
    if (grids_ && grids_->NumLevels() > 0) return grids_->Extents();
    TheatreMan* theatre = manager_ ? manager_->Theatre() : nullptr;
    return theatre ? ThreatGridManager::PlanningExtents(*theatre) : BoundaryExtents{0, 0, 0, 0};
}

// ---- the pieces ----------------------------------------------------------------------

int WaypointGenerator::TargetWaypointType(int missionType) {
    // The type decides what BuildTargetSection lays: 3 and 7 get an approach point of type 9
    // before the target, 4 gets the pair 5 and 6 after it, and 2 and 8 stand alone. EscortRoute
    // also searches the escorted route for this type.
    switch (missionType) {
        case 7: case 8: case 9: case 14: case 17: case 20: return 4;
        case 12: return 7;
        case 13: return 8;
        case 15: case 21: return 2;
        default: return 3;
    }
}

// Must run before any waypoint is made for a flight, since MakeWaypoint, ChooseAltitudes and the
// route pieces read what it stores. It keeps a pointer to the flight.
void WaypointGenerator::Setup(AirTaskingOrderElement& flight) {
    flight_ = &flight;
    const RouteTypes& types = RouteTypes::Database();
    const int type = flight.AircraftType();
    cruiseSpeed_ = types.CruiseSpeed(type);
    ceiling_ = types.Ceiling(type);
    reactionBase_ = 0;
    const CTMan* tables = manager_ ? manager_->Tables() : nullptr;
    // 3 - side_ swaps sides 1 and 2. For another side, or without tables, the base stays 0 and so
    // do the reaction ranges.
    if ((side_ == 1 || side_ == 2) && tables)
        if (const SideTable* opponent = tables->SideTableOf(3 - side_)) reactionBase_ = opponent->TypeValue(type);
    if (cruiseSpeed_ == 0) cruiseSpeed_ = kRouteDefaultCruise;
    // The defaults must be in place before ChooseAltitudes, which takes percentages of the
    // ceiling.
    if (ceiling_ == 0) ceiling_ = kRouteDefaultCeiling;
    ChooseAltitudes(flight);
    const Squadron* squadron = flight.GetSquadron();
    const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    home_ = base ? base->Position() : WOPosition();
    // A flight without a target is given its home as target, and one without a base gets a default
    // position as home.
    target_ = flight.Target() ? TargetPosition(*flight.Target()) : home_;
    if (flight.Mission() == kRouteTwoThirds) {
        auto part = [](Fint from, Fint to) {
            // 169/256 is about 0.66, so a target 30000 metres away moves in to about 19805. The
            // product is taken in 64 bits because from roughly 50 km on it would overflow 32.
            const int64_t d = int64_t{to.Raw() - from.Raw()} * 169;
            return Fint::FromRaw(from.Raw() + static_cast<int32_t>(static_cast<float>(d) * (1.0f / 256.0f)));
        };
        target_ = WOPosition(part(home_.x, target_.x), part(home_.y, target_.y), part(home_.z, target_.z));
    }
}

// Picks a percentage band by mission, one for hostile and one for friendly ground, and draws a
// height within it. With a ceiling of 15000, band 0 gives 20 to 25 percent plus 50 metres, that is
// 3050 to 3800.
void WaypointGenerator::ChooseAltitudes(const AirTaskingOrderElement& flight) {
    static constexpr int kBands[3][2] = {{20, 25}, {25, 40}, {40, 75}};
    int hostile = 2, friendly = 2;
    switch (flight.Mission()) {
        case 1: case 2: hostile = 0, friendly = 1; break;
        case 3: case 4: case 5: case 6: case 8: case 11: hostile = 0, friendly = 2; break;
        case 12: hostile = 0, friendly = 0; break;
        case 13: hostile = 1, friendly = 1; break;
        default: break;
    }
    auto altitude = [&](int band) {
        const int low = kBands[band][0], high = kBands[band][1];
        const int p = low + Draw() % (high - low + 1);
        return p * ceiling_ / 100 + 50;
    };
    hostileAltitude_ = altitude(hostile);
    // Threats are read at the height flown over hostile ground, so this must follow the first
    // draw. It can be kNoLevel, which GridOrFirst accepts.
    threatLevel_ = grids_ ? grids_->LevelFor(hostileAltitude_) : 0;
    friendlyAltitude_ = altitude(friendly);
}

// Walks through the shares, taking each off the draw until one covers the rest. With shares 60 and
// 40, a draw of 75 leaves 15 after the first and picks the second. An entry without formations, or
// a draw beyond the sum of the shares, ends in the fatal error.
int WaypointGenerator::ChooseFormation(int entry) {
    int x = Draw() % 100;
    for (const WaypointTable::Formation& f : table_->At(entry).formations) {
        if (x < f.percent) return f.formation;
        x -= f.percent;
    }
    debugFatal("Error: waypoint formation probabilities do not add up to 100\n");
}

void WaypointGenerator::MakeWaypoint(Waypoint& out, int type, const WOPosition& position, int t1, int t2, int t3,
                                     int t4) {
    WOPosition at = position;
    // Successive starts climb in steps of 80 metres, 0, 80, 160 and so on, until Initialise resets
    // the stagger. This keeps flights from one base from starting at the same point.
    if (type == 0) {
        at.z = AddMetres(at.z, startStagger_);
        startStagger_ += kRouteStaggerStep;
    }
    const bool friendly = SideAt(at) == side_;
    // Start and landing keep the height they were given; other types take the altitude chosen for
    // the ground below them.
    if (type != 0 && type != 8) at.z = Metres(friendly ? friendlyAltitude_ : hostileAltitude_);
    // The table holds the friendly entries first and the others 14 places later: type 3 uses entry
    // 3 at home and entry 17 elsewhere.
    const int e = friendly ? type : 14 + type;
    const WaypointTable::Entry& entry = table_->At(e);
    const int formation = ChooseFormation(e);
    uint8_t p = entry.speedPercent;
    if (entry.speedVariation != 0) {
        const int v = entry.speedVariation;
        // The range is uneven by one: a variation of 5 gives -5 to +4. The test above also
        // prevents a remainder by zero.
        p = static_cast<uint8_t>(p + Draw() % (2 * v) - v);
    }
    out.type = static_cast<uint8_t>(type);
    out.position = at;
    // The percentage applies to the cruise speed: 80 percent of 200 gives 160.
    out.speed = static_cast<uint16_t>(static_cast<int>(p / 100.0 * cruiseSpeed_));
    out.reactionRange = static_cast<int32_t>(static_cast<float>(reactionBase_) * entry.reactionFactor);
    out.radarUsage = entry.radar;
    out.formation = static_cast<uint8_t>(formation);
    if (recordThreats_) {
        const int t[4] = {t1, t2, t3, t4};
        // The four strengths go to slots 1 to 4, and slot 0 is left alone. They are capped because
        // the slots are bytes.
        for (int k = 0; k < 4; ++k) out.legThreats[k + 1] = static_cast<uint8_t>(std::min(255, t[k]));
    }
}

// Weighs a leg's threat from the sum and the maximum of its n cells. A sum of 60 with maximum 30
// over 4 cells gives spread 30 / 4 = 7, times log2(4) = 2, plus 30 / 2, so 29. Longer exposure
// thus raises the value slowly, and a single cell would count half its maximum.
int WaypointGenerator::CombineThreat(int sum, int n, int max) {
    if (max == 0 || n <= 0) return 0;
    const int spread = ((sum - max) & 0xFFFF) / n;
    const double value = std::log(double(n)) / kRouteLn2 * spread + max / 2;
    return std::min(255, static_cast<int>(value));
}

// Samples the cells on the straight line between two points and combines each of the four kinds
// separately. Without a grid the answer is four zeros.
void WaypointGenerator::LegThreats(const WOPosition& from, const WOPosition& to, int out[4]) const {
    for (int k = 0; k < 4; ++k) out[k] = 0;
    const ThreatGrid* grid = grids_ ? grids_->GridOrFirst(threatLevel_) : nullptr;
    if (!grid) return;
    int ax = 0, ay = 0, bx = 0, by = 0;
    grids_->CellOf(from, ax, ay);
    grids_->CellOf(to, bx, by);
    // The off-map mark must read as no threat here, or it would look like the strongest one.
    auto value = [](uint8_t b) { return b == ThreatGrid::kOffMap ? 0 : int(b); };
    // Within a single cell the stored strengths are taken as they are, without CombineThreat's
    // weighting.
    if (ax == bx && ay == by) {
        const uint8_t* cell = grid->CellAt(ax, ay);
        for (int k = 0; k < 4; ++k) out[k] = value(cell[k]);
        return;
    }
    int sum[4] = {}, max[4] = {}, n = 0;
    auto read = [&](int x, int y) {
        const uint8_t* cell = grid->CellAt(x, y);
        for (int k = 0; k < 4; ++k) {
            sum[k] += value(cell[k]);
            max[k] = std::max(max[k], value(cell[k]));
        }
        ++n;
    };
    read(ax, ay);
    const int dx = bx - ax, dy = by - ay;
    // Steps along the longer axis so that no column or row of the line is skipped. From (0,0) to
    // (4,2) the slope is 0.5 and the cells between are (1,1), (2,1) and (3,2).
    if (std::abs(dx) > std::abs(dy)) {
        const int step = dx >= 0 ? 1 : -1;
        const float slope = static_cast<float>(dy) / static_cast<float>(dx);
        float y = static_cast<float>(ay) + slope * static_cast<float>(step);
        for (int x = ax + step; x != bx; x += step, y += slope * static_cast<float>(step))
            read(x, static_cast<int>(y + 0.5f));
    } else {
        const int step = dy >= 0 ? 1 : -1;
        // dy cannot be 0 here: it is at least as large as dx, and the case of both being 0 has
        // returned above.
        const float slope = static_cast<float>(dx) / static_cast<float>(dy);
        float x = static_cast<float>(ax) + slope * static_cast<float>(step);
        for (int y = ay + step; y != by; y += step, x += slope * static_cast<float>(step))
            read(static_cast<int>(x + 0.5f), y);
    }
    // The loops stop short of the last cell, so it is read here, once.
    read(bx, by);
    for (int k = 0; k < 4; ++k) out[k] = CombineThreat(sum[k], n, max[k]);
}

// Sets the final heights from the planned ones, waypoint by waypoint. Because a leg's terrain is
// looked up from the previous position, the list has to be complete and in order.
void WaypointGenerator::ApplyAltitudeProfile(AirTaskingOrderElement& flight, int clearance) {
    if (clearance < 0) clearance = 1000;
    const RouteTerrain& terrain = RouteTerrain::Current();
    const int theatreMax = terrain.TheatreMaxHeight();
    WayList& route = flight.Waypoints();
    int c = 0;
    for (int i = 0; i < route.Count(); ++i) {
        int h = route[i].position.z.Units();
        // With a ceiling of 15000, a planned height of 12000 becomes 11250.
        h = std::min(h, ceiling_ * 3 / 4);
        // Sampling the terrain is skipped for a point above the theatre's highest ground; c then
        // keeps the value of an earlier leg. The first waypoint has no leg behind it, so its floor
        // is the bare clearance.
        if (i > 0 && h < theatreMax) {
            c = terrain.HighestPageOnLine(route[i - 1].position, route[i].position);
            // A planned 2000 metres over a leg whose highest page is 3000 becomes 4000 with a
            // clearance of 1000.
            h = std::max(h, c + clearance);
        }
        if (h < c + clearance)
            h = c + clearance;
        else
            h = std::min(h, ceiling_);
        route[i].position.z = Metres(h);
    }
}

// ---- route pieces ---------------------------------------------------------------------

void WaypointGenerator::InsertBeforeLanding(const Waypoint& point) {
    WayList& route = flight_->Waypoints();
    // The last waypoint is taken to be the landing, so AddLanding has to come before any
    // insertion. Mission 13 has no landing, and its points simply go to the end.
    if (route.Count() == 0 || flight_->Mission() == kRouteOutsideBase)
        route.Append(point);
    else
        InsertAt(route, route.Count() - 1, point);
}

// Makes one waypoint through MakeWaypoint and stores it. Null threats stand for four zeros.
void WaypointGenerator::AddMade(int type, const WOPosition& position, const int threats[4], bool beforeLanding) {
    static constexpr int kNone[4] = {};
    const int* t = threats ? threats : kNone;
    Waypoint point;
    MakeWaypoint(point, type, position, t[0], t[1], t[2], t[3]);
    if (beforeLanding)
        InsertBeforeLanding(point);
    else
        flight_->Waypoints().Append(point);
}

void WaypointGenerator::AddStart() {
    WOPosition at = home_;
    at.z = AddMetres(at.z, kRouteStartHeight);
    AddMade(0, at, nullptr, false);
}

// Laid straight after the start; the later pieces are then inserted in front of it.
void WaypointGenerator::AddLanding() {
    if (flight_->Mission() == kRouteOutsideBase) return;
    WOPosition at = home_;
    at.z = AddMetres(at.z, kRouteStartHeight);
    AddMade(8, at, nullptr, false);
}

void WaypointGenerator::RouteBounds(const std::vector<WOPosition>& points) {
    // With no points the previous bounds remain.
    if (points.empty()) return;
    int32_t minX = points[0].x.Raw(), maxX = minX, minY = points[0].y.Raw(), maxY = minY;
    for (const WOPosition& p : points) {
        minX = std::min(minX, p.x.Raw());
        maxX = std::max(maxX, p.x.Raw());
        minY = std::min(minY, p.y.Raw());
        maxY = std::max(maxY, p.y.Raw());
    }
    const BoundaryExtents e = Extents();
    // The bounds are raw values and the extents metres, hence the shift to compare and the factor
    // 256 to store.
    if ((minX >> 8) < e.minX) minX = e.minX * 256;
    if ((minY >> 8) < e.minY) minY = e.minY * 256;
    if ((maxX >> 8) > e.maxX) maxX = e.maxX * 256;
    if ((maxY >> 8) > e.maxY) maxY = e.maxY * 256;
    boundsMin_ = WOPosition::FromRaw(minX, minY, 0);
    boundsMax_ = WOPosition::FromRaw(maxX, maxY, 0);
}

// Covers the box around the points, not the whole theatre, so the path search stays small. The
// cells are those of the threat grid, shifted by the origin.
WaypointGenerator::CostGrid WaypointGenerator::BuildCostGrid(const std::vector<WOPosition>& points) {
    CostGrid grid;
    RouteBounds(points);
    const BoundaryExtents e = Extents();
    const int32_t x0 = boundsMin_.x.Raw(), x1 = boundsMax_.x.Raw();
    const int32_t y0 = boundsMin_.y.Raw(), y1 = boundsMax_.y.Raw();
    // A margin of a tenth of the span plus one metre leaves room to route around threats near the
    // box: a span of 100 km gains about 10 km on either side.
    const int32_t mx = static_cast<int32_t>(0.1 * (double(x1) - double(x0))) + 256;
    const int32_t my = static_cast<int32_t>(0.1 * (double(y1) - double(y0))) + 256;
    int32_t minX = static_cast<int32_t>((int64_t{x0} - mx) >> 8), maxX = static_cast<int32_t>((int64_t{x1} + mx) >> 8);
    int32_t minY = static_cast<int32_t>((int64_t{y0} - my) >> 8), maxY = static_cast<int32_t>((int64_t{y1} + my) >> 8);
    minX = std::max(minX, e.minX);
    minY = std::max(minY, e.minY);
    maxX = std::min(maxX, e.maxX);
    maxY = std::min(maxY, e.maxY);
    const int cell = ThreatGridManager::kCellSize;
    // A box with no extent gives a size of 0, and FindPath then returns no path.
    grid.width = std::max(0, (maxX - minX + cell - 1) / cell);
    grid.height = std::max(0, (maxY - minY + cell - 1) / cell);
    grid.originX = (minX - e.minX) / cell;
    grid.originY = (minY - e.minY) / cell;
    grid.cells.assign(size_t(grid.width) * size_t(grid.height), 0);
    const ThreatGrid* threats = grids_ ? grids_->GridOrFirst(threatLevel_) : nullptr;
    const RouteTerrain& terrain = RouteTerrain::Current();
    for (int i = 0; i < grid.height; ++i)
        for (int j = 0; j < grid.width; ++j) {
            const int cx = grid.originX + j, cy = grid.originY + i;
            const WOPosition centre = grids_ ? grids_->CellCentre(cx, cy)
                                             : WOPosition(Metres(cx * cell + e.minX + cell / 2),
                                                          Metres(cy * cell + e.minY + cell / 2), Fint());
            // The base cost applies to an unthreatened cell too, so distance still counts and the
            // search prefers short ways.
            uint8_t cost = 3;
            // 256000 raw units are 1000 metres, the same clearance the routes ask for later. A
            // cell whose highest ground plus this exceeds the ceiling gets the top cost.
            if (((terrain.PageMaxHeight(centre) + 256000) >> 8) > ceiling_) {
                cost = 255;
            } else if (threats) {
                const uint8_t* c = threats->CellAt(cx, cy);
                const int m = std::max({c[0], c[1], c[2], c[3]});
                // The worst of the four strengths counts: 250 gives 253, and anything higher, the
                // off-map mark included, gives 254. That keeps 255 for terrain that is too high.
                cost = static_cast<uint8_t>(m <= 250 ? m + 3 : 254);
            }
            grid.cells[size_t(j) + size_t(i) * size_t(grid.width)] = cost;
        }
    return grid;
}

// Converts both ends from theatre cells to cells of the cost grid and searches between them. The
// cells returned are relative to the grid, so Routed adds the origin again. An empty path is a
// valid answer and adds no waypoints.
std::vector<PathCell> WaypointGenerator::FindPath(const WOPosition& from, const WOPosition& to,
                                                  const CostGrid& grid) {
    std::vector<PathCell> path;
    if (!grids_ || grid.width <= 0 || grid.height <= 0) return path;
    int sx = 0, sy = 0, gx = 0, gy = 0;
    grids_->CellOf(from, sx, sy);
    grids_->CellOf(to, gx, gy);
    // Ends outside the cost grid are moved to its edge, so the search starts and finishes on real
    // cells.
    auto clamp = [](int v, int n) { return std::clamp(v, 0, n - 1); };
    sx = clamp(sx - grid.originX, grid.width);
    sy = clamp(sy - grid.originY, grid.height);
    gx = clamp(gx - grid.originX, grid.width);
    gy = clamp(gy - grid.originY, grid.height);
    path_->Find(grid.cells.data(), grid.width, grid.height, sx, sy, gx, gy, path);
    return path;
}

WOPosition WaypointGenerator::Routed(const WOPosition& from, const WOPosition& to, int type, const PathCell& cell,
                                     const CostGrid& grid) {
    (void)to;
    // The point is random within its cell, so flights along the same path do not share exact
    // waypoints. Its height is 0 until MakeWaypoint sets one.
    const WOPosition p = grids_->RandomPointInCell(cell.column + grid.originX, cell.row + grid.originY);
    int threats[4];
    LegThreats(from, p, threats);
    AddMade(type, p, threats, true);
    // Returned so that the caller can measure the next leg's threat from here.
    return p;
}

void WaypointGenerator::BuildIngress(const WOPosition& destination, const CostGrid& grid) {
    if (flight_->Mission() == kRouteReadyAlert) return;
    WOPosition from = flight_->Waypoints()[0].position;
    // A start outside the campaign boundary first gets a waypoint where it crosses in, and the
    // path begins there.
    if (!Inside(from)) {
        from = Clip(from, destination);
        AddMade(1, from, nullptr, true);
    }
    for (const PathCell& cell : FindPath(from, destination, grid)) from = Routed(from, destination, 1, cell, grid);
}

void WaypointGenerator::BuildTargetSection() {
    const int t = TargetWaypointType(flight_->Mission());
    const WayList& route = flight_->Waypoints();
    WOPosition d = route[0].position;
    if (!Inside(d) && route.Count() > 1) d = route[1].position;
    int threats[4];
    if (t == 3 || t == 7) {
        // The waypoint before the landing, that is, the last one laid on the way in. With only
        // start and landing present it is the start.
        const WOPosition n = route[std::max(0, route.Count() - 2)].position;
        float vx = n.x.Float() - target_.x.Float(), vy = n.y.Float() - target_.y.Float(),
              vz = n.z.Float() - target_.z.Float();
        const float l2 = vx * vx + vy * vy + vz * vz;
        // If that point lies exactly on the target there is no direction: the vector stays zero
        // and the approach point falls on the target.
        const float l = l2 != 0.0f ? std::sqrt(l2) : 0.0f;
        if (l != 0.0f) vx /= l, vy /= l, vz /= l;
        // The limit is 144 square miles in square metres. Further out than 12 miles the approach
        // point lies 12 miles short of the target; from 8 miles away it lies 7 miles short, one
        // mile past the previous point.
        const float limit = 2589988.11f * 144.0f;
        const float offset = l * l > limit ? 12.0f * kMile : l - kMile;
        WOPosition ip = target_;
        ip.x = Fint::FromRaw(target_.x.Raw() + ToRaw(vx * offset));
        ip.y = Fint::FromRaw(target_.y.Raw() + ToRaw(vy * offset));
        LegThreats(d, ip, threats);
        AddMade(9, ip, threats, true);
        d = ip;
    }
    LegThreats(d, target_, threats);
    AddMade(t, target_, threats, true);
    if (t != 4) return;
    const BoundaryExtents e = Extents();
    const float x = static_cast<float>(target_.x.Units()), y = static_cast<float>(target_.y.Units());
    auto sq = [](float v) { return v * v; };
    // Squared distances in miles from the target to the four edges of the extents.
    const float sxm = sq((x - float(e.minX)) / kMile), sxp = sq((x - float(e.maxX)) / kMile);
    const float sym = sq((y - float(e.minY)) / kMile), syp = sq((y - float(e.maxY)) / kMile);
    int a = 0, b = 0;
    // An axis has room if both of its edges are at least 20 miles away, which leaves two miles
    // beyond the 18 of an orbit leg.
    const bool xRoom = sxm >= kRouteRoomMiles2 && sxp >= kRouteRoomMiles2;
    const bool yRoom = sym >= kRouteRoomMiles2 && syp >= kRouteRoomMiles2;
    if (xRoom && yRoom) {
        // A random direction at about 18 miles: a = 10 gives b = 14, the whole part of the root of
        // 224. This branch takes three draws and the others none, which shifts later draws from
        // the seed.
        a = Draw() % 19;
        b = static_cast<int>(std::sqrt(static_cast<float>(324 - a * a)));
        if (Draw() & 1) a = -a;
        if (Draw() & 1) b = -b;
    } else if (xRoom) {
        a = static_cast<int>(kRouteOrbitMiles);
    } else if (yRoom) {
        b = static_cast<int>(kRouteOrbitMiles);
    } else {
        // With neither axis free, the roomier one is used, out to its nearer edge: squares of 100
        // and 49 give a = 10 and b = 0.
        const float mx = std::min(sxm, sxp), my = std::min(sym, syp);
        if (mx > my)
            a = static_cast<int>(std::sqrt(mx));
        else
            b = static_cast<int>(std::sqrt(my));
    }
    const int ox = static_cast<int>(a * kMile), oy = static_cast<int>(b * kMile);
    // The two points mirror each other through the target, so the orbit's long leg passes over it.
    WOPosition c1 = target_, c2 = target_;
    c1.x = AddMetres(c1.x, ox), c1.y = AddMetres(c1.y, oy);
    c2.x = AddMetres(c2.x, -ox), c2.y = AddMetres(c2.y, -oy);
    LegThreats(target_, c1, threats);
    AddMade(5, c1, threats, true);
    LegThreats(c1, c2, threats);
    AddMade(6, c2, threats, true);
}

// Takes the positions in the order given, as type 2 waypoints in front of the landing. Their own
// heights are replaced by the altitude chosen for the ground below.
void WaypointGenerator::AddPositionWaypoints(const std::vector<WOPosition>& positions) {
    if (positions.empty()) return;
    const WayList& route = flight_->Waypoints();
    WOPosition d = route[0].position;
    if (!Inside(d) && route.Count() > 1) d = route[1].position;
    int threats[4];
    for (size_t i = 0; i < positions.size(); ++i) {
        LegThreats(i == 0 ? d : positions[i - 1], positions[i], threats);
        AddMade(2, positions[i], threats, true);
    }
}

void WaypointGenerator::BuildEgress(const WOPosition& from, const CostGrid& grid) {
    const int mission = flight_->Mission();
    if (mission == kRouteReadyAlert || mission == kRouteOutsideBase) return;
    WayList& route = flight_->Waypoints();
    // The way home ends at the landing, which is already in the list. If it lies outside the
    // boundary, the path ends at the crossing point instead.
    WOPosition to = route[route.Count() - 1].position;
    const bool clipped = !Inside(to);
    if (clipped) to = Clip(to, from);
    const int type = mission == 12 || mission == 14 ? 1 : 2;
    WOPosition last = from;
    for (const PathCell& cell : FindPath(from, to, grid)) last = Routed(last, to, type, cell, grid);
    int threats[4];
    LegThreats(last, to, threats);
    if (clipped) {
        AddMade(1, to, threats, true);
    } else {
        // The landing was made with zero threats before this leg was known, so they are filled in
        // now. The reference is taken after the insertions, since the list may have moved.
        Waypoint& landing = route[route.Count() - 1];
        for (int k = 0; k < 4; ++k) landing.legThreats[k + 1] = static_cast<uint8_t>(std::min(255, threats[k]));
    }
    route.ShrinkWrap();
}

// ---- whole routes ----------------------------------------------------------------------

void WaypointGenerator::GenerateWaypoints(const WaypointRequest& request) {
    if (!IsReady()) {
        debug("ERROR: GenerateWaypoints - can't generate, generator not initialised!\n");
        return;
    }
    // Nothing here empties the flight's list, and the pieces below read element 0 as the start, so
    // the list should be empty on entry.
    if (!request.flight) return;
    recordThreats_ = request.recordThreats;
    if (!g_infoRead) ReadSwitches();
    AirTaskingOrderElement& flight = *request.flight;
    Setup(flight);
    // An escort builds its route from the escorted flight's, which must therefore have been
    // generated first.
    if (request.escorted) {
        EscortRoute(flight, *request.escorted);
    } else {
        AddStart();
        AddLanding();
        const bool positions = request.positions && !request.positions->empty();
        // Home and the places to visit span the area of the cost grid, which ingress and egress
        // then share.
        std::vector<WOPosition> points{home_};
        if (positions)
            points.insert(points.end(), request.positions->begin(), request.positions->end());
        else
            points.push_back(target_);
        const CostGrid grid = BuildCostGrid(points);
        if (positions) {
            if (request.avoidThreats) BuildIngress(request.positions->front(), grid);
            AddPositionWaypoints(*request.positions);
            if (request.avoidThreats) BuildEgress(request.positions->back(), grid);
        } else {
            if (request.avoidThreats) BuildIngress(target_, grid);
            BuildTargetSection();
            if (request.avoidThreats) BuildEgress(target_, grid);
        }
        // Done last, since it raises heights by the ground between neighbouring waypoints.
        ApplyAltitudeProfile(flight, 1000);
    }
    if (g_info) DumpWaypoints();
}

// Gives the escort a start, a rendezvous, a stretch alongside the other flight and a landing at
// its own home. For an off-map base it may also insert points into the escorted flight's route, so
// that both flights share them.
void WaypointGenerator::EscortRoute(AirTaskingOrderElement& f, AirTaskingOrderElement& e) {
    flight_ = &f;
    WayList& fr = f.Waypoints();
    WayList& er = e.Waypoints();
    const int sf = f.Id().Side(), se = e.Id().Side();
    const int te = TargetWaypointType(e.Mission());
    const Squadron* squadron = e.GetSquadron();
    const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    const bool offMap = base && base->Basing() == kRouteOffMapBasing;
    // Takes a copy, so the escorted waypoint keeps its height while the escort flies 1000 metres
    // above it.
    auto raised = [](Waypoint w, int type) {
        w.position.z = AddMetres(w.position.z, kRouteStartHeight);
        w.type = static_cast<uint8_t>(type);
        return w;
    };
    WOPosition home = home_;
    home.z = AddMetres(home.z, kRouteStartHeight);
    AddMade(0, home, nullptr, false);
    // If the escorted flight has no landing or base, or its base is not on its own side's ground,
    // the escort follows it through the whole list. This path returns before the altitude profile
    // is applied.
    if (e.Mission() == kRouteOutsideBase || !base || SideAt(base->Position()) != se) {
        for (int j = 0; j < er.Count(); ++j) fr.Append(raised(er[j], j == 0 ? 10 : 2));
        AddMade(8, home, nullptr, false);
        return;
    }
    int j = 0;
    bool left = false;
    // Looks for the first waypoint that is either the target or off the escort's own side's
    // ground, and notes which ended the search.
    while (j < er.Count() && er[j].type != te) {
        if (SideAt(er[j].position) != sf) {
            left = true;
            break;
        }
        ++j;
    }
    // Steps back so that the join comes before that point: if waypoint 4 is the first over other
    // ground, the escort joins at 3.
    if (j > 0) --j;
    const int rendezvous = f.Mission() == kRouteEscortGround ? 2 : 10;
    int i = j;
    auto midpoint = [](const Waypoint& a, const Waypoint& b, Fint z) {
        // The sum is formed in 64 bits, as two raw coordinates together can exceed 32.
        return WOPosition(Fint::FromRaw(static_cast<int32_t>((int64_t{a.position.x.Raw()} + b.position.x.Raw()) / 2)),
                          Fint::FromRaw(static_cast<int32_t>((int64_t{a.position.y.Raw()} + b.position.y.Raw()) / 2)),
                          z);
    };
    if (er.Count() > 0) {
        // Joining on the first leg from an off-map base would take the escort out to that base, so
        // both flights get a waypoint halfway along the leg and meet there.
        if (offMap && j <= 1 && j + 1 < er.Count()) {
            Waypoint m = er[j + 1];
            m.position = midpoint(er[j], er[j + 1], er[j + 1].position.z);
            m.type = 1;
            InsertAt(er, j + 1, m);
            fr.Append(raised(m, rendezvous));
            i = j + 1;
        } else {
            fr.Append(raised(er[j], rendezvous));
        }
        // A join at the last waypoint has nothing left to follow.
        if (i + 1 < er.Count()) {
            ++i;
            for (;;) {
                // Having left its own side's ground, the escort stays until the route is back over
                // it. Otherwise it stays until the first waypoint of type 1 or 2. The last
                // waypoint ends the loop in both cases.
                const bool stop = left ? SideAt(er[i].position) == sf : er[i].type == 1 || er[i].type == 2;
                fr.Append(raised(er[i], 2));
                if (stop || i == er.Count() - 1) break;
                ++i;
            }
        }
        // The same halfway point on the way out, when the escort would otherwise go on to the end
        // of the route or the waypoint before it.
        if (offMap && i >= 1 && i >= er.Count() - 2) {
            Waypoint m = er[i];
            m.position = midpoint(er[i - 1], er[i], er[i - 1].position.z);
            m.type = 1;
            InsertAt(er, i, m);
            fr.Append(raised(m, 2));
        }
    }
    AddMade(8, home, nullptr, false);
    ApplyAltitudeProfile(f, 1000);
    fr.ShrinkWrap();
    er.ShrinkWrap();
}

// Keeps the ground positions of an existing route and makes its waypoints anew: type 0 first, 8
// last and 1 between. A single waypoint becomes a start. The waypoint table must be loaded, since
// MakeWaypoint reads it.
void WaypointGenerator::Retype(AirTaskingOrderElement& flight) {
    WayList& route = flight.Waypoints();
    if (route.Count() == 0) return;
    Setup(flight);
    for (int i = 0; i < route.Count(); ++i) {
        const int type = i == 0 ? 0 : i == route.Count() - 1 ? 8 : 1;
        // A copy, because MakeWaypoint writes to the very waypoint the position comes from.
        const WOPosition at = route[i].position;
        MakeWaypoint(route[i], type, at, 0, 0, 0, 0);
    }
    ApplyAltitudeProfile(flight, 1000);
}

// A one-way route: the type 8 point that normally lies at home is put on the target.
void WaypointGenerator::FlagRoute(AirTaskingOrderElement& flight) {
    Setup(flight);
    AddStart();
    AddMade(8, target_, nullptr, false);
    ApplyAltitudeProfile(flight, 1000);
}

// Starts and ends at a rather than at the squadron's base. The start is staggered, while the
// landing keeps the height of a.
void WaypointGenerator::OutAndBack(AirTaskingOrderElement& flight, const WOPosition& a, const WOPosition& b) {
    Setup(flight);
    AddMade(0, a, nullptr, false);
    AddMade(1, b, nullptr, false);
    AddMade(8, a, nullptr, false);
    ApplyAltitudeProfile(flight, 1000);
    flight.Waypoints().ShrinkWrap();
}

void WaypointGenerator::CapRoute(AirTaskingOrderElement& flight, const WOPosition& a, const WOPosition& b) {
    Setup(flight);
    AddMade(0, a, nullptr, false);
    AddMade(4, b, nullptr, false);
    // Draws the orbit pair as in BuildTargetSection, about 18 miles either side of b, but without
    // regard to the theatre's edges and with no threats recorded.
    int x = Draw() % 19;
    const int y0 = static_cast<int>(std::sqrt(static_cast<float>(324 - x * x)));
    int y = y0;
    if (Draw() & 1) x = -x;
    if (Draw() & 1) y = -y;
    const int ox = static_cast<int>(x * kMile), oy = static_cast<int>(y * kMile);
    WOPosition c1 = b, c2 = b;
    c1.x = AddMetres(c1.x, ox), c1.y = AddMetres(c1.y, oy);
    c2.x = AddMetres(c2.x, -ox), c2.y = AddMetres(c2.y, -oy);
    AddMade(5, c1, nullptr, false);
    AddMade(6, c2, nullptr, false);
    AddMade(8, a, nullptr, false);
    ApplyAltitudeProfile(flight, 1000);
    flight.Waypoints().ShrinkWrap();
}

void WaypointGenerator::RouteFromPosition(AirTaskingOrderElement& flight, int ignored, const WOPosition& position) {
    (void)flight, (void)ignored, (void)position;
    debugFatal("Not implemented\n");
}

void WaypointGenerator::UpdateWaypointThreats(AirTaskingOrderElement& flight) {
    if (!IsReady()) {
        debug("ERROR: UpdateWaypointThreats - can't update, generator not initialised!\n");
        return;
    }
    WayList& route = flight.Waypoints();
    int threats[4];
    // Begins at 1 because a waypoint stores the threat of the leg leading to it, and the first has
    // none. Positions, heights and speeds are left alone.
    for (int i = 1; i < route.Count(); ++i) {
        LegThreats(route[i - 1].position, route[i].position, threats);
        for (int k = 0; k < 4; ++k) route[i].legThreats[k + 1] = static_cast<uint8_t>(std::min(255, threats[k]));
    }
}

void WaypointGenerator::DumpWaypoints() const {
    // The pointer dates from the last Setup or escort route, so that flight must still exist.
    if (!flight_) return;
    debug("FLIGHT WAYPOINT INFORMATION\n");
    for (const Waypoint& w : flight_->Waypoints()) {
        debug("--Waypoint\n");
        debug("    Type: %i\n", w.type);
        debug("    Location: %i, %i, %i\n", w.position.x.Units(), w.position.y.Units(), w.position.z.Units());
        debug("    Friendly territory? %i\n", SideAt(w.position) == side_ ? 1 : 0);
        debug("    Speed: %i\n", w.speed);
        debug("    React range: %i\n", w.reactionRange);
        debug("    Radar: %i\n", w.radarUsage);
        debug("    Formation: %i\n", w.formation);
        debug("    IrSam threat: %i\n", w.legThreats[1]);
        debug("    RadarSam threat: %i\n", w.legThreats[2]);
        debug("    AAA threat: %i\n", w.legThreats[3]);
        debug("    Air threat: %i\n", w.legThreats[4]);
    }
}
