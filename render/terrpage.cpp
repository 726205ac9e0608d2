#include "render/terrpage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "outside/settings/settings.h"
#include "shell/resource.h"

TerrainPageManager* g_TerrainPageManager = nullptr;

namespace {

bool IsTwoToTheKPlusOne(int32_t n) {
    if (n < 2) return false;
    const int32_t m = n - 1;
    return (m & (m - 1)) == 0;
}

// Placeholder texture blocks (data plus the 8-byte header) are under 100
// bytes.
constexpr int32_t kPlaceholderBlock = 100;

// The unwrapped page number of a raw coordinate. Flooring, not truncating:
// a point just below 0 lies on the page below, as its fraction says.
int32_t PageNumber(int32_t raw, int32_t pageSize) {
    int32_t q = raw / pageSize;
    if (raw % pageSize != 0 && raw < 0) --q;
    return q >> 8;
}

}  // namespace

TerrainPageManager::TerrainPageManager()
    : sections_{TimingSectionNew("Terr Remove"),    TimingSectionNew("Terr Add New"),
                TimingSectionNew("Terr Pred HI"),   TimingSectionNew("Terr Remove HI"),
                TimingSectionNew("Terr Add New HI"), TimingSectionNew("Terr Predict"),
                TimingSectionNew("Terr Free")} {}

TerrainPageManager::~TerrainPageManager() { RemoveTerrain(); }

uint64_t TerrainPageManager::MemoryBudget(uint64_t physicalBytes) {
    constexpr uint64_t kBase = 0x280000, kSixteen = 16ull << 20;
    uint64_t budget = kBase + (physicalBytes > kSixteen ? (physicalBytes - kSixteen) / 4 : 0);
    return std::max(budget, kBase) + 0x400000;
}

int TerrainPageManager::SetTheatreTerrain(const TheatreTerrain& theatre) {
    if (HasTerrain() && !theatre.archives.empty() && !theatre_.archives.empty() &&
        theatre.archives[0] == theatre_.archives[0])
        return 1;
    RemoveTerrain();
    if (theatre.pageSize <= 0 || !IsTwoToTheKPlusOne(theatre.samples) || theatre.columns <= 0 || theatre.rows <= 0 ||
        theatre.uniqueColumns <= 0 || theatre.uniqueRows <= 0) {
        debug("ERROR: SetTheatreTerrain: a page size of %d, %d samples a side, %d x %d pages (%d x %d unique): "
              "no terrain\n",
              theatre.pageSize, theatre.samples, theatre.columns, theatre.rows, theatre.uniqueColumns,
              theatre.uniqueRows);
        return 0;
    }
    for (const std::string& name : theatre.archives) {
        const char* path = FileSettings::Find(name.c_str(), false);
        if (!path || std::strlen(path) > 259) {
            debug("ERROR: SetTheatreTerrain: the terrain archive %s is missing\n", name.c_str());
            RemoveTerrain();
            return 0;
        }
        if (int status = ResAdd(path, 0)) {
            debug("ERROR: SetTheatreTerrain: could not mount %s (%d)\n", path, status);
            RemoveTerrain();
            return 0;
        }
        mounted_.push_back(path);
    }
    if (ResSize(theatre.heightBase + 1) <= 0) {
        debug("ERROR: SetTheatreTerrain: no height resource %d: no terrain\n", theatre.heightBase + 1);
        RemoveTerrain();
        return 0;
    }
    theatre_ = theatre;
    const size_t tableBytes = size_t(theatre_.uniqueColumns) * size_t(theatre_.uniqueRows) * 2;
    if (theatre_.pageTable.empty() && theatre_.pageTableId != 0) {
        if (void* table = ResLoad(theatre_.pageTableId)) {
            const int size = ResSize(theatre_.pageTableId);
            if (size >= 0 && size_t(size) >= tableBytes) {
                const auto* bytes = static_cast<const uint8_t*>(table);
                theatre_.pageTable.assign(bytes, bytes + tableBytes);
            } else {
                debug("ERROR: SetTheatreTerrain: the page table %d has %d bytes, under %zu: every page may be "
                      "the highest\n",
                      theatre_.pageTableId, size, tableBytes);
            }
            ResFree(table);
        } else {
            debug("ERROR: SetTheatreTerrain: no page table %d: every page may be the highest\n", theatre_.pageTableId);
        }
    }
    if (const char* giant = std::getenv("VEXGIGANTOR")) {
        const double k = std::atof(giant);
        theatre_.low = static_cast<int32_t>(theatre_.low * k);
        theatre_.high = static_cast<int32_t>(theatre_.high * k);
    }
    // The page table.
    const int64_t range = int64_t(theatre_.high) - theatre_.low;
    const bool table = theatre_.pageTable.size() >= tableBytes;
    pages_.assign(size_t(theatre_.columns) * size_t(theatre_.rows), Page{});
    for (int32_t r = 0; r < theatre_.rows; ++r)
        for (int32_t c = 0; c < theatre_.columns; ++c) {
            Page& p = pages_[size_t(c) + size_t(theatre_.columns) * size_t(r)];
            p.heightId = HeightId(c, r);
            if (table) {
                const size_t unique = size_t(r % theatre_.uniqueRows) * size_t(theatre_.uniqueColumns) +
                                      size_t(c % theatre_.uniqueColumns);
                p.code = theatre_.pageTable[2 * unique];
                p.second = theatre_.pageTable[2 * unique + 1];
                p.maxHeight = static_cast<int32_t>(p.code * range / 255 * 256);
            } else {
                p.maxHeight = static_cast<int32_t>(range * 256);
            }
        }
    theatre_.pageTable.clear();
    SetTerrainHeights(this);
    debug("TerrainPageManager: the theatre terrain %s: %d x %d pages of %d units, %s\n", theatre_.archives[0].c_str(),
          theatre_.columns, theatre_.rows, theatre_.pageSize, table ? "with its page table" : "no page table");
    return 1;
}

bool TerrainPageManager::RemoveTerrain() {
    if (HasTerrain()) SetTerrainHeights(nullptr);
    for (const std::string& path : mounted_)
        if (ResRemove(path.c_str()) != RES_OK) {
            debugFatal("Could not remove terrain NOB: %s\n", path.c_str());
            break;
        }
    mounted_.clear();
    pages_.clear();
    theatre_ = TheatreTerrain{};
    return true;
}

bool TerrainPageManager::ClearScene() { return true; }

int TerrainPageManager::Update(int) { return 0; }

void TerrainPageManager::ProcessLoadQueue(int) {}

int32_t TerrainPageManager::HeightId(int32_t column, int32_t row) const {
    const int32_t cu = std::max(theatre_.uniqueColumns, 1), ru = std::max(theatre_.uniqueRows, 1);
    return theatre_.heightBase + 2 * (Wrap(row, ru) * cu + Wrap(column, cu)) + 1;
}

void TerrainPageManager::PageOf(const WOPosition& position, int32_t& column, int32_t& row) const {
    column = Column(PageNumber(position.x.Raw(), theatre_.pageSize));
    row = Row(PageNumber(position.y.Raw(), theatre_.pageSize));
}

Fint TerrainPageManager::TerrainHeight(const WOPosition& position) const {
    if (!HasTerrain()) return ::TerrainHeight(position);
    int32_t column, row;
    PageOf(position, column, row);
    const int32_t id = PageAt(column, row).heightId;
    const int32_t n = theatre_.samples;
    void* data = ResLoad(id);
    if (!data) {
        if (std::getenv("TERRHEIGHT")) {
            debug("Could not load height data %d (%d, %d)\n", id, column, row);
            debug("... returning terrain height of zero\n");
        }
        return Fint::FromRaw(0);
    }
    if (ResSize(id) < n * n + 2) {
        debug("ERROR: TerrainHeight: the height block %d has %d bytes, under %d: height 0\n", id, ResSize(id),
              n * n + 2);
        ResFree(data);
        return Fint::FromRaw(0);
    }
    const double u = position.x.Raw() / 256.0 / theatre_.pageSize, v = position.y.Raw() / 256.0 / theatre_.pageSize;
    const double su = (u - std::floor(u)) * (n - 1), sv = (v - std::floor(v)) * (n - 1);
    // A fraction that rounds up to 1 stays in the last cell.
    const int32_t cx = std::clamp(static_cast<int32_t>(std::floor(su)), 0, n - 2);
    const int32_t cy = std::clamp(static_cast<int32_t>(std::floor(sv)), 0, n - 2);
    const double fx = su - cx, fy = sv - cy;
    // The samples are read while the lock holds.
    const uint8_t* s = static_cast<const uint8_t*>(data) + 2;
    const double a = s[cx + n * cy], b = s[cx + 1 + n * cy], c = s[cx + n * (cy + 1)], d = s[cx + 1 + n * (cy + 1)];
    ResFree(data);
    const double h = fx + fy > 1.0 ? (1.0 - fx) * (c - d) + (d - b) * fy + b : (c - a) * fy + a + (b - a) * fx;
    const double raw = h * (double(theatre_.high) - theatre_.low) / 255.0 * 256.0;
    return Fint::FromRaw(static_cast<int32_t>(std::lround(raw)));
}

Fint TerrainPageManager::PageMaxHeight(const WOPosition& position) const {
    if (!HasTerrain()) return ::PageMaxHeight(position);
    int32_t column, row;
    PageOf(position, column, row);
    return Fint::FromRaw(PageAt(column, row).maxHeight);
}

template <class F>
void TerrainPageManager::Walk(const WOPosition& from, const WOPosition& to, F&& visit) const {
    // Unwrapped page numbers, so a line across the seam steps over it.
    int32_t c0 = PageNumber(from.x.Raw(), theatre_.pageSize), r0 = PageNumber(from.y.Raw(), theatre_.pageSize);
    const int32_t c1 = PageNumber(to.x.Raw(), theatre_.pageSize), r1 = PageNumber(to.y.Raw(), theatre_.pageSize);
    const int32_t dc = std::abs(c1 - c0), dr = std::abs(r1 - r0);
    const int32_t sc = c1 >= c0 ? 1 : -1, sr = r1 >= r0 ? 1 : -1;
    const int32_t steps = std::max(dc, dr);
    int32_t error = 0;
    for (int32_t step = 0;; ++step) {
        if (!visit(PageAt(c0, r0), step, steps)) return;
        if (step == steps) return;
        if (dc >= dr) {
            c0 += sc;
            error += dr;
            if (2 * error >= dc) r0 += sr, error -= dc;
        } else {
            r0 += sr;
            error += dc;
            if (2 * error >= dr) c0 += sc, error -= dr;
        }
    }
}

Fint TerrainPageManager::MaxHeightOnLine(const WOPosition& from, const WOPosition& to) const {
    if (!HasTerrain()) return Fint::FromRaw(std::max(::PageMaxHeight(from).Raw(), ::PageMaxHeight(to).Raw()));
    int32_t highest = 0;
    Walk(from, to, [&](const Page& p, int32_t, int32_t) {
        highest = std::max(highest, p.maxHeight);
        return true;
    });
    return Fint::FromRaw(highest);
}

bool TerrainPageManager::LineAboveTerrain(const WOPosition& from, const WOPosition& to, float margin) const {
    if (!HasTerrain()) return ::LineAboveTerrain(from, to, Fint(margin));
    const int32_t z1 = from.z.Raw() >> 8, z2 = to.z.Raw() >> 8;
    const int32_t range = theatre_.high - theatre_.low;
    const int32_t extra = static_cast<int32_t>(margin);
    auto bound = [&](const Page& p) { return p.code * range / 255 + extra; };
    bool above = true;
    Walk(from, to, [&](const Page& p, int32_t step, int32_t steps) {
        if (steps == 0) {
            above = z1 >= bound(p) && z2 >= bound(p);
            return false;
        }
        const int32_t z = z1 + step * ((z2 - z1) / steps);
        if (bound(p) > z) {
            above = false;
            return false;
        }
        return true;
    });
    return above;
}

bool TerrainPageManager::IsWaterPage(const WOPosition& position) const {
    if (!HasTerrain()) return false;
    int32_t column, row;
    PageOf(position, column, row);
    const int32_t block = ResBlockSize(PageAt(column, row).heightId + theatre_.textureStep);
    return block >= 1 && block < kPlaceholderBlock;
}

bool TerrainPageManager::IsPageLoaded(const WOPosition& position) const {
    if (!HasTerrain()) return false;
    int32_t column, row;
    PageOf(position, column, row);
    const int32_t id = PageAt(column, row).heightId;
    const int refs = ResRefCount(id);
    return ResGetBlock(id) != nullptr && refs >= 1 && refs <= 99;
}
