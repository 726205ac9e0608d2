// Terrain pages: the sorted list, the page window, lookups and requests.
#include "engine/tpage.h"

#include <cmath>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/terrfile.h"
#include "engine/tscene.h"

namespace {

// The remainder of a negative value is zero or negative, so size is added: -1 in a world of 8
// gives 7. Size must not be 0.
int32_t Wrap(int32_t value, int32_t size) {
    int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// The masks fold any coordinates into the window, so with a mask of 7 columns 3 and 11 share a
// slot. A reader of a slot must compare the page it finds there.
TerrainPage** Slot(TerrainScene* scene, int32_t column, int32_t row) {
    TerrainPageWindow& w = scene->window;
    return &w.slots[(row & w.rowMask) * w.width + (column & w.columnMask)];
}

// The page at wrapped coordinates: the window slot, then the list.
TerrainPage* FindPage(TerrainScene* scene, int32_t column, int32_t row) {
    if (scene->window.slots) {
        TerrainPage* page = *Slot(scene, column, row);
        if (page && page->column == column && page->row == row) return page;
    }
    // The slot was empty or held another page, so the list decides. Both walks can stop early
    // because heads ascend by row and the pages of a row by column.
    TerrainPage* head = scene->firstPage;
    while (head && head->row < row) head = head->nextRow;
    if (!head || head->row != row) return nullptr;
    TerrainPage* page = head;
    while (page && page->column < column) page = page->nextInRow;
    return page && page->column == column ? page : nullptr;
}

void FreePage(TerrainScene* scene, TerrainPage* page) {
    TerrainPageRelease(scene, page);
    EngineFree(page);
}

// Both origins start at the same copy of the world; TerrainPageOriginAt and the window fill later
// move only wrappedOrigin.
void SetOrigins(const TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row) {
    page->column = uint16_t(column);
    page->row = uint16_t(row);
    page->worldOrigin[0] = page->wrappedOrigin[0] = float(column) * scene->pageSize;
    page->worldOrigin[1] = page->wrappedOrigin[1] = float(row) * scene->pageSize;
    page->worldOrigin[2] = 0.0f;
}

// Asks the program for the page's heights; a page it leaves unloaded is
// dropped, so the next lookup asks again.
EngineStatus Request(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row) {
    // The callback takes the row before the column. The page is already linked, so a
    // TerrainSceneLoadPage for these coordinates made inside the callback finds this record and
    // fills it instead of creating a second one.
    if (scene->pageRequest) scene->pageRequest(row, column, scene->pageRequestUser);
    if (page->flags & kPageLoaded) return kStatusOk;
    // The record is gone after this, so a caller that gets the error must not touch page again.
    FreePage(scene, page);
    return kStatusPageNotLoaded;
}

bool HasWorld(const TerrainScene* scene) { return scene->worldColumns > 0 && scene->worldRows > 0; }

// Keeps the origin while p lies within the page there; otherwise moves it from base by the nearest
// whole number of extents. With base 0, extent 1000 and p 1050 the result is 1000. The constant
// just under a half rounds an exact half down.
float OriginOnAxis(float base, float origin, float extent, float size, double p) {
    if (origin > p || p > origin + size) {
        origin = float(base + std::floor((p - base) / extent + 0.49999991) * extent);
    }
    return origin;
}

}  // namespace

EngineStatus TerrainPageCreate(TerrainPage** out) {
    *out = nullptr;
    auto* page = EngineNewRecord<TerrainPage>();
    if (!page) return kStatusNoMemory;
    if (EngineStatus status = ResultSetCreate(&page->resultSet)) {
        EngineFree(page);
        return status;
    }
    *out = page;
    return kStatusOk;
}

// Without kPageCreate a page found in the list is returned with kStatusOk even if it is not
// loaded, and nothing is requested; such callers test kPageLoaded themselves.
EngineStatus TerrainSceneGetPage(TerrainScene* scene, TerrainPage** out, int32_t column, int32_t row, uint32_t flags) {
    *out = nullptr;
    // A world without pages has nothing to wrap into.
    if (!HasWorld(scene)) return kStatusNoTerrain;
    column = Wrap(column, scene->worldColumns);
    row = Wrap(row, scene->worldRows);
    TerrainPage* page = FindPage(scene, column, row);
    if (!page) {
        if (!(flags & kPageCreate)) return kStatusPageNotLoaded;
        if (EngineStatus status = TerrainPageCreate(&page)) return status;
        if (EngineStatus status = TerrainSceneLinkPage(scene, page, column, row)) {
            FreePage(scene, page);
            return status;
        }
        if (EngineStatus status = Request(scene, page, column, row)) return status;
    } else if (!(page->flags & kPageLoaded) && (flags & kPageCreate)) {
        if (EngineStatus status = Request(scene, page, column, row)) return status;
    }
    *out = page;
    return kStatusOk;
}

EngineStatus TerrainPageAt(TerrainScene* scene, TerrainPage** out, const double* point, uint32_t flags) {
    *out = nullptr;
    if (!HasWorld(scene)) return kStatusNoTerrain;
    double x = point[0] / scene->pageSize, y = point[1] / scene->pageSize;
    // At x exactly 3.0 floor gives column 3 and ceil less one gives 2; at 3.2 both give 3.
    double column = (flags & kPageLowerColumn) ? std::ceil(x) - 1.0 : std::floor(x);
    double row = (flags & kPageLowerRow) ? std::ceil(y) - 1.0 : std::floor(y);
    // Far-away points wrap in doubles first, so the page numbers fit.
    column = std::fmod(column, double(scene->worldColumns));
    row = std::fmod(row, double(scene->worldRows));
    // fmod keeps the sign of its first argument, so a negative result is moved up by one world.
    if (column < 0.0) column += scene->worldColumns;
    if (row < 0.0) row += scene->worldRows;
    TerrainPage* page = nullptr;
    if (EngineStatus status = TerrainSceneGetPage(scene, &page, int32_t(column), int32_t(row), flags)) return status;
    // A page that is in the list but not loaded is still handed out, with its origin set, together
    // with kStatusPageNotLoaded.
    TerrainPageOriginAt(scene, page, point);
    *out = page;
    return (page->flags & kPageLoaded) ? kStatusOk : kStatusPageNotLoaded;
}

void TerrainPageOriginAt(const TerrainScene* scene, TerrainPage* page, const double* point) {
    page->wrappedOrigin[0] = OriginOnAxis(page->worldOrigin[0], page->wrappedOrigin[0], scene->worldSizeX,
                                          scene->pageSize, point[0]);
    page->wrappedOrigin[1] = OriginOnAxis(page->worldOrigin[1], page->wrappedOrigin[1], scene->worldSizeY,
                                          scene->pageSize, point[1]);
}

// The page must be out of the list with nextInRow and nextRow null: an insert inside a row does
// not write nextRow, and a new row does not write nextInRow. A page already at these coordinates
// is not looked for; the new one would go in front of it.
EngineStatus TerrainSceneLinkPage(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= scene->worldColumns || row >= scene->worldRows)
        return kStatusPageOutsideGrid;
    SetOrigins(scene, page, column, row);
    // Walks the pointer to be changed, be it firstPage or a nextRow field, so the front of the
    // list needs no case of its own.
    TerrainPage** link = &scene->firstPage;
    while (*link && (*link)->row < row) link = &(*link)->nextRow;
    TerrainPage* head = *link;
    if (head && head->row == row) {
        TerrainPage** at = link;
        while (*at && (*at)->column < column) at = &(*at)->nextInRow;
        // The page belongs behind the head: in a row with columns 2 and 4, column 3 goes into the
        // nextInRow of column 2.
        if (at != link) {
            page->nextInRow = *at;
            page->back = at;
            if (page->nextInRow) page->nextInRow->back = &page->nextInRow;
            *at = page;
            return kStatusOk;
        }
        // The new row head: it takes over the old head's place in the column
        // of heads, and the old head follows it in the row.
        page->nextRow = head->nextRow;
        page->back = head->back;
        if (page->nextRow) page->nextRow->back = &page->nextRow;
        head->nextRow = nullptr;
        page->nextInRow = head;
        head->back = &page->nextInRow;
        *link = page;
        return kStatusOk;
    }
    page->nextRow = head;
    page->back = link;
    if (head) head->back = &page->nextRow;
    *link = page;
    return kStatusOk;
}

EngineStatus TerrainSceneUnlinkPage(TerrainScene* scene, TerrainPage* page) {
    // A null back marks a page that is in no list, which makes a second unlink harmless.
    if (!page->back) return kStatusOk;
    if (scene->window.slots) {
        TerrainPage** slot = Slot(scene, page->column, page->row);
        // Several coordinates share a slot, so it is cleared only when it holds this very page.
        if (*slot == page) *slot = nullptr;
    }
    TerrainPage* next = page->nextInRow;
    if (next) {
        // A row head hands the row and its place among the heads to the next
        // page; any other page just leaves the row.
        *page->back = next;
        next->back = page->back;
        next->nextRow = page->nextRow;
        if (next->nextRow) next->nextRow->back = &next->nextRow;
    } else {
        *page->back = page->nextRow;
        // Last in its row: a lone head passes its place to the head of the next row, while for any
        // other page nextRow is null and simply ends the row.
        if (page->nextRow) page->nextRow->back = page->back;
    }
    page->nextInRow = page->nextRow = nullptr;
    page->back = nullptr;
    return kStatusOk;
}

EngineStatus TerrainSceneMovePage(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row) {
    if (!HasWorld(scene)) return kStatusNoTerrain;
    column = Wrap(column, scene->worldColumns);
    row = Wrap(row, scene->worldRows);
    // Unlinked before the lookup, so a page moved to where it already stands does not find itself.
    TerrainSceneUnlinkPage(scene, page);
    // The page found there is only unlinked; it stays the caller's.
    if (TerrainPage* other = FindPage(scene, column, row)) TerrainSceneUnlinkPage(scene, other);
    return TerrainSceneLinkPage(scene, page, column, row);
}

EngineStatus TerrainSceneReplacePage(TerrainScene* scene, TerrainPage* page, int32_t column, int32_t row) {
    if (!HasWorld(scene)) return kStatusNoTerrain;
    column = Wrap(column, scene->worldColumns);
    row = Wrap(row, scene->worldRows);
    // Has to come before old's links are copied below: if the two pages are neighbours, unlinking
    // this one changes them.
    TerrainSceneUnlinkPage(scene, page);
    SetOrigins(scene, page, column, row);
    TerrainPage* old = FindPage(scene, column, row);
    if (!old) return TerrainSceneLinkPage(scene, page, column, row);
    if (scene->window.slots) {
        TerrainPage** slot = Slot(scene, column, row);
        if (*slot == old) *slot = page;
    }
    // The page takes over old's links as they are, so no walk through the list is needed. Old ends
    // up unlinked but is not freed.
    page->nextInRow = old->nextInRow;
    page->nextRow = old->nextRow;
    page->back = old->back;
    *page->back = page;
    if (page->nextInRow) page->nextInRow->back = &page->nextInRow;
    if (page->nextRow) page->nextRow->back = &page->nextRow;
    old->nextInRow = old->nextRow = nullptr;
    old->back = nullptr;
    return kStatusOk;
}

// Unlinking comes first, so lookups cannot reach a page whose parts are being released. Only the
// texture set's status is returned. The light array is freed here, the nodes it points at are not.
EngineStatus TerrainPageRelease(TerrainScene* scene, TerrainPage* page) {
    TerrainSceneUnlinkPage(scene, page);
    ResultSetFree(page->resultSet);
    page->resultSet = nullptr;
    EngineStatus status = TerrainPageDropTextureSet(scene, page);
    TerrainPageDetachHeights(scene, page);
    EngineFree(page->lights);
    page->lights = nullptr;
    page->lightCapacity = page->lightCount = 0;
    return status;
}

EngineStatus TerrainSceneFreePages(TerrainScene* scene, TerrainPage* page) {
    // Row by row, each from the left: a loop rather than a recursion as deep
    // as the world is wide.
    TerrainPage* row = page;
    while (row) {
        // Both next pointers are read before the release, which clears them and hands nextRow on
        // to the right-hand neighbour.
        TerrainPage* nextRow = row->nextRow;
        TerrainPage* current = row;
        while (current) {
            TerrainPage* next = current->nextInRow;
            EngineStatus status = TerrainPageRelease(scene, current);
            EngineFree(current);
            // An error ends the loop after the page at hand is freed; the pages not yet reached
            // stay linked.
            if (status != kStatusOk) return status;
            current = next;
        }
        row = nextRow;
    }
    return kStatusOk;
}

EngineStatus TerrainSceneFillPageWindow(TerrainScene* scene, int32_t centreColumn, int32_t centreRow) {
    TerrainPageWindow& w = scene->window;
    if (!w.slots) {
        if (EngineStatus status = TerrainSceneAllocPageWindow(scene)) return status;
    }
    // The ranges are half open: width 4 around column 0 covers -2 to 1. A width or height below 2
    // leaves nothing and gives kStatusGridEmpty.
    int32_t c0 = centreColumn - w.width / 2, c1 = centreColumn + w.width / 2;
    int32_t r0 = centreRow - w.height / 2, r1 = centreRow + w.height / 2;
    if (c0 >= c1 || r0 >= r1) return kStatusGridEmpty;
    // Starts with the limits swapped, so that heights between them pull the range into shape. If
    // no page has heights, or all are equal, lo < hi does not hold and the scene's own limits are
    // used.
    float lo = scene->heightTop, hi = scene->heightBottom;
    for (int32_t row = r0; row < r1; ++row) {
        for (int32_t column = c0; column < c1; ++column) {
            TerrainPage* page = nullptr;
            // Flags of 0 send no request for a missing page; its slot is emptied instead.
            EngineStatus status = TerrainSceneGetPage(scene, &page, column, row, 0);
            TerrainPage** slot = Slot(scene, column, row);
            if (status == kStatusPageNotLoaded) {
                *slot = nullptr;
                continue;
            }
            if (status != kStatusOk) return status;
            // The unwrapped column places the page in the copy of the world around the centre:
            // with 10 columns and a page size of 100, column -2 finds page 8 and puts it at -200,
            // not 800.
            page->wrappedOrigin[0] = float(column) * scene->pageSize;
            page->wrappedOrigin[1] = float(row) * scene->pageSize;
            *slot = page;
            float lowest = 0.0f, highest = 0.0f;
            if (TerrainPageHeightBounds(page, &lowest, &highest)) {
                if (lowest < lo) lo = lowest;
                if (highest > hi) hi = highest;
            }
        }
    }
    if (lo < hi) {
        scene->currentLowest = lo;
        scene->currentHighest = hi;
    } else {
        scene->currentLowest = scene->heightBottom;
        scene->currentHighest = scene->heightTop;
    }
    w.valid = 1;
    return kStatusOk;
}

EngineStatus TerrainSceneLoadPage(TerrainScene* scene, int32_t heightId, int32_t textureId, int32_t row,
                                  int32_t column, TerrainPage** out) {
    *out = nullptr;
    if (!(scene->flags & kSceneOpen)) return kStatusNoTerrain;
    TerrainPage* page = nullptr;
    // Flags of 0 keep this from calling pageRequest, which may be what called it.
    EngineStatus status = TerrainSceneGetPage(scene, &page, column, row, 0);
    if (status == kStatusPageNotLoaded) {
        if ((status = TerrainPageCreate(&page))) return status;
        if ((status = TerrainSceneLinkPage(scene, page, Wrap(column, scene->worldColumns),
                                           Wrap(row, scene->worldRows)))) {
            FreePage(scene, page);
            return status;
        }
    } else if (status != kStatusOk) {
        return status;
    } else if (page->flags & kPageLoaded) {
        // Loaded heights are not replaced; out stays null here.
        return kStatusPagePresent;
    }
    status = TerrainPageLoadHeights(scene, page, heightId);
    if (status == kStatusOk) status = TerrainPageLoadTextures(scene, page, textureId);
    if (status != kStatusOk) {
        FreePage(scene, page);
        return status;
    }
    float lowest = 0.0f, highest = 0.0f;
    if (TerrainPageHeightBounds(page, &lowest, &highest)) {
        // This only widens the current range; TerrainSceneFillPageWindow works it out afresh.
        if (highest > scene->currentHighest) scene->currentHighest = highest;
        if (lowest < scene->currentLowest) scene->currentLowest = lowest;
    }
    *out = page;
    return kStatusOk;
}
