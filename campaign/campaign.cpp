#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/loadout.h"
#include "campaign/sides.h"
#include "campaign/theatdesc.h"

#include <new>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/wopos.h"
#include "theatre/theatrmn.h"

namespace {
CampaignCache* g_cache = nullptr;
Campaign* g_campaign = nullptr;
}  // namespace

CampaignCache* CampaignCache::Create() {
    if (!g_cache) {
        g_cache = new (std::nothrow) CampaignCache;
        QX_MemAssert(g_cache != nullptr, 0, g_cache);
    }
    return g_cache;
}

void CampaignCache::Destroy() {
    delete g_cache;
    g_cache = nullptr;
}

CampaignCache* CampaignCache::Instance() { return g_cache; }

Campaign* Campaign::Create() {
    CampaignCache::Create();
    if (!g_campaign) {
        g_campaign = new (std::nothrow) Campaign;
        QX_MemAssert(g_campaign != nullptr, 0, g_campaign);
    }
    return g_campaign;
}

void Campaign::Destroy() {
    delete g_campaign;
    g_campaign = nullptr;
    CampaignCache::Destroy();
}

Campaign* Campaign::Instance() { return g_campaign; }

namespace {

// The theatre slots of the settings' theatre list (its ids, the theatres
// that are not unavailable), until the descriptions are read from the
// theatre archives.
int ListedTheatreSlots() {
    TheatreSlots slots;
    TheaterSettings* first = TheaterSettings::LoadTheaterDescriptions(nullptr);
    for (TheaterSettings* t = first; t; t = t->Next())
        if (t->TheaterStatus() != 2) slots.Put(t->TheaterId(), nullptr);
    TheaterSettings::FreeTheaterDescriptions(first);
    return slots.Count();
}

}  // namespace

Campaign::Campaign()
    : manager_(std::make_unique<CampaignManager>(0)), theatreMan_(std::make_unique<class TheatreMan>()) {
    sides_ = std::make_unique<CampaignSides>(*manager_, *theatreMan_);
    manager_->SetSideRecords(sides_.get());
    if (CampaignCache* cache = CampaignCache::Instance()) {
        cache->SetTheatreMan(theatreMan_.get());
        cache->SetTheatre(static_cast<class Theatre*>(theatreMan_.get()));
    }
}

Campaign::~Campaign() {
    manager_->SetSideRecords(nullptr);
    sides_.reset();
    CampaignCache* cache = CampaignCache::Instance();
    if (cache && cache->TheatreMan() == theatreMan_.get()) {
        cache->SetTheatreMan(nullptr);
        cache->SetTheatre(nullptr);
    }
}

const char* Campaign::OverlayFile(int generationType) {
    return generationType == kCampaign2 ? "theatre/theatre2.thr" : nullptr;
}

void Campaign::LoadTheatre() {
    const char* found = FileSettings::Find(kTheatreFile, false);
    const char* overlay = OverlayFile(manager_->GenerationType());
    if (overlay) {
        if (const char* path = FileSettings::Find(overlay, false))
            overlay = path;
        else
            debug("ERROR: couldn't find Single Mission overlay file %s\n", overlay);
    }
    class TheatreMan& theatre = *theatreMan_;
    theatre.LoadTheatreFile(found ? found : kTheatreFile, overlay, true);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    int points = 0;
    for (int i = 0; i < theatre.NumFebaLines(); ++i) points += theatre.NumFebaPoints(i);
    debug("Theatre: %d nodes, %d active, %d contested, %d sea zones, %d static groups, %d boundary points\n",
          theatre.NodeCount(), theatre.ActiveNodes().Count(), theatre.Contested().Count(), theatre.SeaZoneCount(),
          theatre.StaticGroupCount(), theatre.BoundaryPointCount());
    debug("Theatre: the forward edge: %d line(s), %d point(s); front nodes: red %d, blue %d\n",
          theatre.NumFebaLines(), points, theatre.FrontNodes(1).Count(), theatre.FrontNodes(2).Count());
}

bool Campaign::SelectGenerationType(int type) {
    debug("Campaign System: Selecting Mission Generation Type %d\n", type);
    hasRequest_ = false;
    manager_->SelectGenerationType(type);
    return true;
}

void Campaign::SetRandomSeed(uint16_t seed) {
    debug("Campaign System: Setting Random Seed %d\n", seed);
    manager_->Seed().SetSeed(seed);
}

int Campaign::SetNumberOfPlayers(int count) {
    debug("Campaign System: Setting Number of Players %d\n", count);
    manager_->SetNumberOfPlayers(count);
    return manager_->NumberOfPlayers();
}

// The sides keep their own counts once the side managers exist.
int Campaign::SetNumberOfPlayersSide(int side, int count) {
    debug("Campaign System: Setting Number of Players %d on side %d\n", count, side);
    return count;
}

int Campaign::SetPlayerNumber(int number) {
    debug("Campaign System: Setting Player Number %d\n", number);
    manager_->SetPlayerNumber(number);
    return manager_->PlayerNumber();
}

int Campaign::SetPlayerSide(int side) {
    debug("Campaign System: Setting Player Side %d\n", side);
    manager_->SetPlayerSide(side);
    return side;
}

int Campaign::SetServerStatus(int status) {
    debug("Campaign System: Setting Server Status %d\n", status & 0xFF);
    manager_->SetServerStatus((status & 0xFF) != 0);
    return manager_->ServerStatus();
}

int Campaign::SelectTheatre(int index) {
    debug("Campaign System: Selecting Theatre %d\n", index);
    manager_->SetTheatreSlots(ListedTheatreSlots());
    manager_->SelectTheatre(index);
    debug("   - done.\n");
    return index;
}

int Campaign::GenerateTheatre() {
    debug("Campaign System: Generating Theatre\n");
    LoadTheatre();
    manager_->GenerateTheatre();
    sides_->GenerateTheatre();
    debug("   - done.\n");
    return 0;
}

int Campaign::GenerateMission() {
    debug("Campaign System: Generating Mission\n");
    manager_->GenerateMissions();
    sides_->GenerateMissions();
    sides_->LogSummary();
    debug("   - done.\n");
    return 0;
}

int Campaign::RegenerateMissions() {
    debug("Campaign System: Regenerating Mission\n");
    manager_->RegenerateMissions();
    sides_->RegenerateMissions();
    debug("   - done.\n");
    return 0;
}

int Campaign::StepCampaign() {
    debug("Campaign System: Stepping Campaign\n");
    manager_->StepCampaign();
    debug("   - done.\n");
    return 0;
}

int Campaign::EndSequence() {
    debug("Campaign System: End Sequence\n");
    manager_->EndSequence();
    debug("   - done.\n");
    return 0;
}

bool Campaign::GenerateConfigurableMission(class GenerationRequest* request) {
    debug("Campaign System: Generating Configured Mission\n");
    SetGenerationRequest(request);
    manager_->Configure(hasRequest_ ? &request_ : nullptr);
    return false;
}

void Campaign::SetGenerationRequest(const class GenerationRequest* request) {
    hasRequest_ = request != nullptr;
    request_ = request ? *request : ::GenerationRequest();
}

int Campaign::Load(Fieldbook* file) {
    debug("Campaign System: Loading Mission\n");
    manager_->SetTheatreSlots(ListedTheatreSlots());
    if (file) {
        // The loaded sides replace the running ones, which come back if the
        // campaign record is refused.
        const std::vector<uint8_t> before = sides_->Snapshot();
        sides_->Clear();
        if (!manager_->LoadWithinScope(*file)) sides_->Restore(before);
    }
    debug("   - done.\n");
    return 0;
}

int Campaign::Save(Fieldbook* file) {
    debug("Campaign System: Saving Mission\n");
    if (file) manager_->SaveWithinScope(*file);
    debug("   - done.\n");
    return 0;
}

// The stand-in serves both sides alike until the side tables come.
const AircraftLoadouts* Campaign::MissionLoadout(int objectType, int) const { return LoadoutStandIn::Find(objectType); }

const char* Campaign::MissionName(int) const { return ""; }

Squadron* Campaign::PlayerSquadron(int side) const {
    const SideManager* manager = Side(side);
    return manager ? manager->PlayerSquadron() : nullptr;
}

SideManager* Campaign::Side(int side) const { return sides_->Side(side); }


double Campaign::GridRotation() const { return theatreMan_->AverageGridRotation(); }

void Campaign::GetLatLongFromXY(const WOPosition& p, float* latitude, float* longitude) const {
    double lat = 0.0, lon = 0.0;
    if (!theatreMan_->GetLatLongFromXY(p, lat, lon)) return;
    *latitude = static_cast<float>(lat);
    *longitude = static_cast<float>(lon);
}

void Campaign::GetUTMFromXY(const WOPosition& p, char* column, char* row, int* easting, int* northing) const {
    int32_t e = *easting, n = *northing;
    theatreMan_->GetUTMFromXY(p, *column, *row, e, n);
    *easting = e;
    *northing = n;
}

int Campaign::SideAt(const WOPosition& p) const { return theatreMan_->SideAtPosition(p); }

bool Campaign::InsideCampaignBoundary(const WOPosition& p) const { return theatreMan_->InsideCampaignBoundary(p); }

void Campaign::ComputeWorldLocation(float latitude, float longitude, WOPosition* p) const {
    theatreMan_->ComputeWorldLocation(latitude, longitude, *p);
}

TheatreTerrain TheatreDesc::Terrain() const {
    // data/terrain/flight.txt: 16 x 16 pages of 10240 units, 33 samples a
    // side, heights to 2550.
    constexpr int32_t kPages = 16, kUnique = kPages * kPages;
    TheatreTerrain t;
    t.archives = {theatreterrain::kHeightArchive, theatreterrain::kTextureArchive};
    t.columns = t.rows = t.uniqueColumns = t.uniqueRows = kPages;
    t.heightBase = theatreterrain::kHeightBase;
    t.textureStep = theatreterrain::TextureStep(kUnique);
    t.pageSize = 10240;
    t.low = 0;
    t.high = 2550;
    t.levels = 1;
    t.samples = 33;
    t.pageTableId = theatreterrain::PageTableId(kUnique);
    return t;
}

const char* TheatreDesc::ArchiveName() const { return nullptr; }

const char* TheatreDesc::MapArchiveName() const { return nullptr; }

int TheatreDesc::MapTilesAcross() const { return 0; }

int TheatreDesc::MapTilesDown() const { return 0; }

int TheatreDesc::MapFirstTile() const { return 0; }

float TheatreDesc::MapNorth() const { return 0.0f; }

float TheatreDesc::MapWest() const { return 0.0f; }

float TheatreDesc::MapPixelsPerDegreeLatitude() const { return 0.0f; }

float TheatreDesc::MapPixelsPerDegreeLongitude() const { return 0.0f; }
