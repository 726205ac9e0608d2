#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "campaign/theatdesc.h"

#include <cmath>
#include <new>

#include "outside/corekit/corekit.h"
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

bool Campaign::SelectGenerationType(int type) {
    generation_ = type;
    return true;
}

int Campaign::EndSequence() { return 0; }

int Campaign::SetNumberOfPlayersSide(int, int count) { return count; }

bool Campaign::GenerateConfigurableMission(class GenerationRequest* request) {
    SetGenerationRequest(request);
    return false;
}

void Campaign::SetGenerationRequest(const class GenerationRequest* request) {
    hasRequest_ = request != nullptr;
    request_ = request ? *request : ::GenerationRequest();
}

int Campaign::Load(Fieldbook*) { return 0; }

int Campaign::Save(Fieldbook*) { return 0; }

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
