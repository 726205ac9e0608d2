#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/loadout.h"
#include "campaign/theatdesc.h"

#include <cmath>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/wopos.h"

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

Campaign::Campaign() : manager_(std::make_unique<CampaignManager>(0)) {}

Campaign::~Campaign() = default;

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
    manager_->GenerateTheatre();
    debug("   - done.\n");
    return 0;
}

int Campaign::GenerateMission() {
    debug("Campaign System: Generating Mission\n");
    manager_->GenerateMissions();
    debug("   - done.\n");
    return 0;
}

int Campaign::RegenerateMissions() {
    debug("Campaign System: Regenerating Mission\n");
    manager_->RegenerateMissions();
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
    if (file) manager_->LoadWithinScope(*file);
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

Squadron* Campaign::PlayerSquadron(int) const { return nullptr; }

namespace {

constexpr double kSquare = 100000.0;  // metres
constexpr char kColumnLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // no I, no O
constexpr char kRowLetters[] = "ABCDEFGHJKLMNPQRSTUV";

// The letter of square number n, counting around the alphabet both ways.
char SquareLetter(const char* letters, int count, double metres) {
    const long n = static_cast<long>(std::floor(metres / kSquare));
    return letters[((n % count) + count) % count];
}

}  // namespace

void Campaign::GetLatLongFromXY(const WOPosition& p, float* latitude, float* longitude) const {
    *latitude = static_cast<float>(p.y.Double() / kMetresPerDegree);
    *longitude = static_cast<float>(p.x.Double() / kMetresPerDegree);
}

void Campaign::GetUTMFromXY(const WOPosition& p, char* column, char* row, int* easting, int* northing) const {
    const double x = p.x.Double(), y = p.y.Double();
    *column = SquareLetter(kColumnLetters, sizeof kColumnLetters - 1, x);
    *row = SquareLetter(kRowLetters, sizeof kRowLetters - 1, y);
    *easting = static_cast<int>(x - std::floor(x / kSquare) * kSquare);
    *northing = static_cast<int>(y - std::floor(y / kSquare) * kSquare);
}

void Campaign::ComputeWorldLocation(float latitude, float longitude, WOPosition* p) const {
    *p = WOPosition(Fint(double(longitude) * kMetresPerDegree), Fint(double(latitude) * kMetresPerDegree), Fint(0.0));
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
