/*
 * Checks the terrain scene's pages: the linked list that holds them, the lookup by grid place or
 * by point, the request that loads them and the window of slots around a centre. A chain of row
 * heads leads to a chain inside each row, and a page's back pointer names the link that leads to
 * it; Walk follows both chains and checks this. Places outside the world wrap round for a lookup,
 * while linking refuses them. A page taken out of the list belongs to the test, which must release
 * it and then free it.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "engine/alloc.h"
#include "engine/node.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// The request a test installs: loads the page when asked (by marking it, as
// attaching heights would), or leaves it as it is.
struct Requests {
    bool load = true;
    int calls = 0;
    int lastRow = -1, lastColumn = -1;
    TerrainScene* scene = nullptr;
};

// Takes row before column, the reverse of TerrainSceneGetPage. The page is already linked when
// this runs, so a lookup finds it; the lookup passes 0 because kPageCreate would ask for the
// unloaded page again and come back here.
void Answer(int32_t row, int32_t column, void* user) {
    auto* requests = static_cast<Requests*>(user);
    ++requests->calls;
    requests->lastRow = row;
    requests->lastColumn = column;
    if (!requests->load) return;
    TerrainPage* page = nullptr;
    if (TerrainSceneGetPage(requests->scene, &page, column, row, 0) == kStatusOk) page->flags |= kPageLoaded;
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TerrainSceneCreate(nullptr, &scene_), kStatusOk);
        World(4, 4);
        requests_.scene = scene_;
        TerrainSceneSetPageRequest(scene_, Answer, &requests_);
    }
    void TearDown() override {
        TerrainSceneClose(scene_);
        TerrainSceneDestroy(scene_);
    }
    // Writes the grid straight into the scene in place of opening a terrain. It does not move
    // pages that are already linked, so call it before Linked.
    void World(int columns, int rows, float pageSize = 100.0f) {
        scene_->worldColumns = columns;
        scene_->worldRows = rows;
        scene_->pageSize = pageSize;
        scene_->worldSizeX = float(columns) * pageSize;
        scene_->worldSizeY = float(rows) * pageSize;
        scene_->flags |= kSceneOpen;
    }
    TerrainPage* Linked(int column, int row) {
        TerrainPage* page = nullptr;
        EXPECT_EQ(TerrainPageCreate(&page), kStatusOk);
        EXPECT_EQ(TerrainSceneLinkPage(scene_, page, column, row), kStatusOk);
        return page;
    }
    // The list as (column, row) pairs in its order, checking every back link
    // on the way.
    std::vector<std::pair<int, int>> Walk() {
        std::vector<std::pair<int, int>> order;
        TerrainPage** headLink = &scene_->firstPage;
        for (TerrainPage* head = scene_->firstPage; head; head = head->nextRow) {
            EXPECT_EQ(head->back, headLink);
            // Null marks the row head, whose back pointer was checked above. Later pages must
            // point back at the nextInRow before them and carry no nextRow, since only heads are
            // in the chain of rows.
            TerrainPage** link = nullptr;
            for (TerrainPage* page = head; page; page = page->nextInRow) {
                if (link) {
                    EXPECT_EQ(page->back, link);
                    EXPECT_EQ(page->nextRow, nullptr);
                    EXPECT_EQ(page->row, head->row);
                }
                link = &page->nextInRow;
                order.emplace_back(page->column, page->row);
            }
            headLink = &head->nextRow;
        }
        return order;
    }

    TerrainScene* scene_ = nullptr;
    Requests requests_;
};

TEST_F(Pages, NegativeCoordinatesWrapIntoTheWorld) {
    TerrainPage* page = nullptr;
    // -1 wraps to 3 in a world of four, so the page starts at 3 * 100 = 300, and the request sees
    // the wrapped numbers too.
    ASSERT_EQ(TerrainSceneGetPage(scene_, &page, -1, -1, kPageCreate), kStatusOk);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->column, 3);
    EXPECT_EQ(page->row, 3);
    EXPECT_EQ(requests_.lastColumn, 3);
    EXPECT_EQ(requests_.lastRow, 3);
    EXPECT_EQ(page->worldOrigin[0], 300.0f);
}

TEST_F(Pages, AnAbsentPageIsNeitherMadeNorKeptWithoutHeights) {
    TerrainPage* page = reinterpret_cast<TerrainPage*>(1);
    EXPECT_EQ(TerrainSceneGetPage(scene_, &page, 1, 2, 0), kStatusPageNotLoaded);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(scene_->firstPage, nullptr);
    requests_.load = false;
    // Asked for once and not loaded, the page must not stay behind in the list.
    EXPECT_EQ(TerrainSceneGetPage(scene_, &page, 1, 2, kPageCreate), kStatusPageNotLoaded);
    EXPECT_EQ(requests_.calls, 1);
    EXPECT_EQ(scene_->firstPage, nullptr);
}

TEST_F(Pages, AnUnloadedPageIsFoundWithoutTheCreateFlag) {
    TerrainPage* made = Linked(2, 2);
    TerrainPage* page = nullptr;
    EXPECT_EQ(TerrainSceneGetPage(scene_, &page, 2, 2, 0), kStatusOk);
    EXPECT_EQ(page, made);
    EXPECT_EQ(requests_.calls, 0);
    // With the flag it is asked for, and loaded by the answer.
    EXPECT_EQ(TerrainSceneGetPage(scene_, &page, 2, 2, kPageCreate), kStatusOk);
    EXPECT_EQ(requests_.calls, 1);
    EXPECT_TRUE(page->flags & kPageLoaded);
}

TEST_F(Pages, LinkingSortsByRowThenColumn) {
    Linked(2, 1);
    // Goes in before (2, 1) and so takes over as the head of row 1. Unlinking it later must hand
    // that part on to (1, 1), the next in the row.
    TerrainPage* first = Linked(0, 1);
    Linked(1, 0);
    Linked(1, 1);
    EXPECT_EQ(Walk(), (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(scene_->firstPage->nextRow, first);
    TerrainSceneUnlinkPage(scene_, first);
    EXPECT_EQ(Walk(), (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(scene_->firstPage->nextRow->column, 1);
    TerrainPageRelease(scene_, first);
    EngineFree(first);
}

TEST_F(Pages, LinkingOutsideTheWorldIsRefused) {
    TerrainPage* page = nullptr;
    ASSERT_EQ(TerrainPageCreate(&page), kStatusOk);
    // Columns and rows run from 0 to 3 here, and linking does not wrap them. The refused page is
    // still the test's to free.
    EXPECT_EQ(TerrainSceneLinkPage(scene_, page, 4, 0), kStatusPageOutsideGrid);
    EXPECT_EQ(TerrainSceneLinkPage(scene_, page, 0, 4), kStatusPageOutsideGrid);
    TerrainPageRelease(scene_, page);
    EngineFree(page);
}

TEST_F(Pages, APointOnABoundaryTakesTheUpperPageUnlessAskedForTheLower) {
    Linked(2, 1)->flags |= kPageLoaded;
    Linked(1, 1)->flags |= kPageLoaded;
    TerrainPage* page = nullptr;
    const double point[3] = {200.0, 150.0, 0.0};
    ASSERT_EQ(TerrainPageAt(scene_, &page, point, 0), kStatusOk);
    EXPECT_EQ(page->column, 2);
    ASSERT_EQ(TerrainPageAt(scene_, &page, point, kPageLowerColumn), kStatusOk);
    EXPECT_EQ(page->column, 1);
    // A point one world over finds the same page at the copy holding it.
    const double far[3] = {-200.0 + 10.0, 150.0 + 400.0, 0.0};
    ASSERT_EQ(TerrainPageAt(scene_, &page, far, 0), kStatusOk);
    EXPECT_EQ(page->column, 2);
    // x = -190 is 210 in the first world, hence column 2, and its copy starts at 200 - 400 = -200.
    // In the same way y = 550 is 150, row 1, and the copy starts at 100 + 400.
    EXPECT_EQ(page->wrappedOrigin[0], -200.0f);
    EXPECT_EQ(page->wrappedOrigin[1], 500.0f);
}

TEST_F(Pages, AWindowLargerThanTheWorldIsRefused) {
    World(8, 8);
    ASSERT_EQ(TerrainSceneSetPageWindowSize(scene_, 8, 4), kStatusOk);
    TerrainPage** slots = scene_->window.slots;
    // 16 is more than the world's 8 pages, and 6 is no power of two, so no mask like rowMask (4 -
    // 1 = 3) could wrap a slot number. A refusal leaves the old slots in place.
    EXPECT_EQ(TerrainSceneSetPageWindowSize(scene_, 16, 16), kStatusGridSize);
    EXPECT_EQ(TerrainSceneSetPageWindowSize(scene_, 6, 4), kStatusGridSize);
    EXPECT_EQ(scene_->window.slots, slots);
    EXPECT_EQ(scene_->window.width, 8);
    EXPECT_EQ(scene_->window.rowMask, 3);
}

TEST_F(Pages, AnEmptyWindowGivesTheFullHeightRange) {
    scene_->heightBottom = -10.0f;
    scene_->heightTop = 90.0f;
    ASSERT_EQ(TerrainSceneSetPageWindowSize(scene_, 4, 4), kStatusOk);
    ASSERT_EQ(TerrainSceneFillPageWindow(scene_, 1, 1), kStatusOk);
    EXPECT_TRUE(scene_->window.valid);
    // With no page to measure, the window takes the scene's own bottom and top and still counts as
    // valid.
    EXPECT_EQ(scene_->currentLowest, -10.0f);
    EXPECT_EQ(scene_->currentHighest, 90.0f);
}

TEST_F(Pages, TheWindowHoldsEachPageAtItsUnwrappedCopy) {
    ASSERT_EQ(TerrainSceneSetPageWindowSize(scene_, 4, 4), kStatusOk);
    TerrainPage* page = Linked(3, 0);
    // Centre (0, 0): columns -2..1 and rows -2..1; page (3, 0) sits at -1.
    ASSERT_EQ(TerrainSceneFillPageWindow(scene_, 0, 0), kStatusOk);
    // The slot comes from the unwrapped place masked by the window size: row 0 & 3 is 0 and column
    // -1 & 3 is 3.
    EXPECT_EQ(scene_->window.slots[0 * 4 + 3], page);
    EXPECT_EQ(page->wrappedOrigin[0], -100.0f);
    TerrainSceneUnlinkPage(scene_, page);
    // The slot is cleared with the unlink, or the window would keep a pointer to a page about to
    // be freed.
    EXPECT_EQ(scene_->window.slots[3], nullptr);
    TerrainPageRelease(scene_, page);
    EngineFree(page);
}

TEST_F(Pages, ALoadByIdNeedsAnOpenScene) {
    TerrainPage* page = nullptr;
    scene_->flags &= ~kSceneOpen;
    EXPECT_EQ(TerrainSceneLoadPage(scene_, 1, 1, 0, 0, &page), kStatusNoTerrain);
    scene_->flags |= kSceneOpen;
    Linked(0, 0)->flags |= kPageLoaded;
    EXPECT_EQ(TerrainSceneLoadPage(scene_, 1, 1, 0, 0, &page), kStatusPagePresent);
}

TEST_F(Pages, FreeingAWorldOfPagesNeedsNoDeepStack) {
    World(512, 512, 1.0f);
    // Every second row and column gives 256 * 256 = 65536 pages, so a release that called itself
    // for each next page could run out of stack.
    for (int row = 0; row < 512; row += 2) {
        for (int column = 0; column < 512; column += 2) Linked(column, row);
    }
    EXPECT_EQ(TerrainSceneFreePages(scene_, scene_->firstPage), kStatusOk);
    // The pages were freed from the list's start, and the scene must not still point at them when
    // TearDown closes it.
    scene_->firstPage = nullptr;
}

// Random links, unlinks, moves and replaces, checked against a map.
TEST_F(Pages, TheListMatchesAMapThroughTenThousandOperations) {
    World(8, 8);
    ASSERT_EQ(TerrainSceneSetPageWindowSize(scene_, 4, 4), kStatusOk);
    // Keyed with the row first so that the map's order is the list's order.
    std::map<std::pair<int, int>, TerrainPage*> expected;  // (row, column)
    std::mt19937 random(24);
    auto drop = [&](TerrainPage* page) {
        TerrainPageRelease(scene_, page);
        EngineFree(page);
    };
    auto any = [&]() {
        // Needs a filled map, since the remainder by a size of 0 is undefined; the callers check.
        auto it = expected.begin();
        std::advance(it, random() % expected.size());
        return it;
    };
    for (int step = 0; step < 10000; ++step) {
        int column = int(random() % 8), row = int(random() % 8);
        std::pair<int, int> key{row, column};
        switch (random() % 6) {
        case 0:
        case 1:
            if (!expected.count(key)) expected[key] = Linked(column, row);
            break;
        case 2:
            if (!expected.empty()) {
                auto it = any();
                TerrainSceneUnlinkPage(scene_, it->second);
                drop(it->second);
                expected.erase(it);
            }
            break;
        case 3:
            if (!expected.empty()) {
                auto it = any();
                TerrainPage* page = it->second;
                // The page leaves the map before the target is looked up. A move onto its own
                // place then finds nothing there, and the page is not taken for a displaced one
                // and freed.
                expected.erase(it);
                auto there = expected.find(key);
                // Both coordinates are one world of 8 pages out, in opposite directions, and must
                // wrap to the same key.
                ASSERT_EQ(TerrainSceneMovePage(scene_, page, column - 8, row + 8), kStatusOk);
                if (there != expected.end()) {
                    drop(there->second);  // displaced, and the caller's
                    expected.erase(there);
                }
                expected[key] = page;
            }
            break;
        case 4:
            if (!expected.empty()) {
                auto it = any();
                TerrainPage* page = it->second;
                expected.erase(it);
                auto there = expected.find(key);
                ASSERT_EQ(TerrainSceneReplacePage(scene_, page, column, row), kStatusOk);
                if (there != expected.end()) {
                    drop(there->second);
                    expected.erase(there);
                }
                expected[key] = page;
            }
            break;
        default:
            // Fills the window between changes so that later steps work on a scene whose slots are
            // in use.
            ASSERT_EQ(TerrainSceneFillPageWindow(scene_, column, row), kStatusOk);
            break;
        }
        std::vector<std::pair<int, int>> want;
        for (const auto& [k, page] : expected) {
            want.emplace_back(k.second, k.first);
            TerrainPage* found = nullptr;
            ASSERT_EQ(TerrainSceneGetPage(scene_, &found, k.second, k.first, 0), kStatusOk);
            ASSERT_EQ(found, page);
        }
        ASSERT_EQ(Walk(), want) << "step " << step;
    }
}

}  // namespace
