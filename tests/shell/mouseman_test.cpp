/*
 * Feeds button and move events straight into a MouseManager and checks which hot region's callback
 * runs, then has it draw its software cursor on an 8-bit primary buffer and compares the pixels.
 * In the region tests the callback Record appends to the global g_calls, with the region's number
 * carried in the user pointer; SetUp empties the list before each test. The cursor tests build a
 * small archive whose resource ids must match the manager's constants. They mount it and create
 * the primary before the manager prepares and selects its cursor, and release manager and primary
 * in the reverse order.
 */
#include "shell/mouseman.h"

#include <gtest/gtest.h>

#include <vector>

#include "outside/graphics/graphics.h"
#include "outside/graphics/writers.h"
#include "platform/user.h"
#include "tests/shell/restest.h"

namespace {

struct Call {
    int region;
    int event;
    int x, y;
    int value;
    bool operator==(const Call&) const = default;
};
// Global because the callback is a plain function and its user pointer is already taken by the
// region number.
std::vector<Call> g_calls;

void Record(void* user, int event, int x, int y, int value) {
    g_calls.push_back({static_cast<int>(reinterpret_cast<intptr_t>(user)), event, x, y, value});
}
// Numbers start at 1: Id(0) would be a null pointer, and At uses 0 for no region.
void* Id(int region) { return reinterpret_cast<void*>(static_cast<intptr_t>(region)); }

class MouseManagerTest : public testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        // Lifts any cursor clip still set, so that the cursor can move over the whole screen in
        // each test.
        ClipCursor(nullptr);
        mouse_ = std::make_unique<MouseManager>();
        // 1: 50..100 x 10..60, 2: 0..60 x 10..40, 3: 80..120 x 0..30
        mouse_->SetHotRegion(50, 10, 100, 60, Record, Id(1), 11);
        mouse_->SetHotRegion(0, 10, 60, 40, Record, Id(2), 12);
        mouse_->SetHotRegion(80, 0, 120, 30, Record, Id(3), 13);
    }
    int At(int x, int y) const {
        const MouseManager::Region* r = mouse_->FindRegion(x, y);
        return r ? static_cast<int>(reinterpret_cast<intptr_t>(r->user)) : 0;
    }
    std::unique_ptr<MouseManager> mouse_;
};

TEST_F(MouseManagerTest, RegionsAreFoundByTopThenLeft) {
    EXPECT_EQ(mouse_->RegionAt(0).top, 0);
    // The key sorts by top first, then left: left + top * clip width. With a width of 640, region
    // 3 has 80, region 2 has 6400 and region 1 has 6450, the reverse of the order they were
    // registered in.
    EXPECT_EQ(mouse_->RegionAt(1).key, 0 + 10 * mouse_->Clip().right);
    EXPECT_EQ(At(55, 20), 2);  // in 1 and 2: same top, 2 lies further left
    EXPECT_EQ(At(90, 20), 3);  // in 1 and 3: 3 starts higher
    EXPECT_EQ(At(60, 40), 2);  // the edges belong to the region
    EXPECT_EQ(At(90, 50), 1);
    EXPECT_EQ(At(130, 50), 0);
    mouse_->SetHotRegion(0, 10, 61, 40, nullptr, nullptr, 0);  // not registered: nothing changes
    EXPECT_EQ(mouse_->RegionCount(), 3);
    // A null callback removes a region, and the rectangle has to match exactly; the call above,
    // one pixel wider, did not.
    mouse_->SetHotRegion(0, 10, 60, 40, nullptr, nullptr, 0);
    EXPECT_EQ(mouse_->RegionCount(), 2);
    EXPECT_EQ(At(55, 20), 1);
}

TEST_F(MouseManagerTest, DraggingOutAndBackInCallsOnceEachWay) {
    mouse_->OnLButtonDown(90, 50);
    mouse_->OnMouseMove(95, 55);   // still inside
    mouse_->OnMouseMove(130, 55);  // out
    mouse_->OnMouseMove(140, 55);  // still out
    mouse_->OnMouseMove(90, 50);   // back in
    mouse_->OnMouseMove(91, 50);
    mouse_->OnLButtonUp(91, 50);
    // Leaving and coming back report the same event, 1, so a callback can tell them apart by the
    // position alone. Moves that do not cross the edge report nothing.
    EXPECT_EQ(g_calls, (std::vector<Call>{{1, kMouseLeftDown, 90, 50, 11},
                                          {1, 1, 130, 55, 11},
                                          {1, 1, 90, 50, 11},
                                          {1, kMouseLeftUp, 91, 50, 11}}));
    EXPECT_EQ(mouse_->Buttons(), 0);
}

TEST_F(MouseManagerTest, ReleasingElsewhereCallsNothingAndForgetsTheDrag) {
    mouse_->OnLButtonDown(90, 50);
    mouse_->OnMouseMove(130, 55);
    mouse_->OnLButtonUp(130, 55);
    // The press and the drag out; the release outside the region adds no call.
    ASSERT_EQ(g_calls.size(), 2u);
    // A new press: moving inside it is no re-entry.
    mouse_->OnLButtonDown(10, 20);
    mouse_->OnMouseMove(12, 22);
    mouse_->OnLButtonUp(12, 22);
    // The press and release in region 2 add two calls. A drag remembered from region 1 would have
    // made the move a third.
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[3], (Call{2, kMouseLeftUp, 12, 22, 12}));
}

TEST_F(MouseManagerTest, TheRightButtonOnlyPresses) {
    mouse_->OnRButtonDown(10, 20);
    EXPECT_EQ(mouse_->Buttons(), 4);
    mouse_->OnMouseMove(200, 200);
    mouse_->OnRButtonUp(200, 200);
    EXPECT_EQ(mouse_->Buttons(), 0);
    // The right press is reported, but unlike the left button neither the drag out nor the release
    // is.
    EXPECT_EQ(g_calls, (std::vector<Call>{{2, kMouseRightDown, 10, 20, 12}}));
}

TEST_F(MouseManagerTest, ARegionRemovedWhilePressedIsForgotten) {
    mouse_->OnLButtonDown(90, 50);
    mouse_->SetHotRegion(50, 10, 100, 60, nullptr, nullptr, 0);
    mouse_->SetHotRegion(50, 10, 100, 60, Record, Id(4), 14);  // another owner, same place
    mouse_->OnMouseMove(130, 55);
    mouse_->OnLButtonUp(90, 50);
    // The press alone was reported. Region 4 has the same rectangle, so a press remembered by
    // position would have sent it the drag and the release.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(MouseManagerTest, TheCursorStaysInTheClipRectangle) {
    const RECT clip = mouse_->Clip();
    EXPECT_EQ(mouse_->X(), (clip.right - clip.left) / 2);
    mouse_->OnMouseMove(clip.right + 50, 5);
    // The limit is clip.right itself, not one less; y lies inside the clip and passes unchanged.
    EXPECT_EQ(mouse_->X(), clip.right);
    EXPECT_EQ(mouse_->Y(), 5);
}

TEST_F(MouseManagerTest, HoldsAtMostTheTableSize) {
    // Regions of a single point, each with its own left edge so that the keys differ. Counting
    // starts at the three from SetUp.
    for (int i = mouse_->RegionCount(); i < MouseManager::kMaxRegions; ++i)
        mouse_->SetHotRegion(i, 500, i, 500, Record, Id(9), 0);
    // With the table full, a new region is dropped and none of the old ones makes room for it.
    mouse_->SetHotRegion(0, 600, 10, 610, Record, Id(10), 0);
    EXPECT_EQ(mouse_->RegionCount(), MouseManager::kMaxRegions);
    EXPECT_EQ(At(5, 605), 0);
}

// ---- the software cursor ------------------------------------------------------

constexpr int kArtBase = 14000;

class SoftwareCursorTest : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        nob::Archive art(kArtBase);
        // Fillers that move the next resources to the ids the manager looks for: after 19 of them
        // the image list gets 14000 + 2 * 19 + 1 = 14039 and the hot spots get 14041.
        for (int i = 0; i < 19; ++i) art.Add(ResTypeCode("FILL"), nob::Blob());
        nob::Blob images;
        // The list names the image by id before it is added: it will be resource 21, so 14043.
        // Another Add in between would break this.
        images.Put(int32_t{kArtBase + 2 * 21 + 1});
        ASSERT_EQ(art.Add(ResTypeCode("CIMG"), images), MouseManager::kCursorImages);
        nob::Blob spots;
        spots.Put(int32_t{1});  // x, then y at byte 4
        spots.Put(int32_t{1});
        ASSERT_EQ(art.Add(ResTypeCode("CHOT"), spots), MouseManager::kCursorHotSpots);
        const std::vector<uint8_t> raw = WriteRawImage(4, 4, 0, std::vector<uint8_t>(16, 5));
        nob::Blob image;
        image.Append(raw.data(), raw.size());
        image.SetRef(4 * kRawImagePixelWord, kRawImageHeaderSize);
        art.Add(ResTypeCode("RAWI"), image);
        ASSERT_EQ(Mount(Write("art.nob", art)), RES_OK);

        // A static setting shared by all buffers: set before the primary is created and put back
        // in TearDown, so that later tests do not inherit it.
        Buffer::noGDI = true;
        primary_ = std::make_unique<PrimaryBuffer>(64, 48, 8, true, false);
        ClipCursor(nullptr);
        mouse_ = std::make_unique<MouseManager>();
        mouse_->PrepareCursor();
        mouse_->SetCursor(0);
    }
    void TearDown() override {
        mouse_.reset();
        primary_.reset();
        Buffer::noGDI = false;
        restest::Fixture::TearDown();
    }
    // The primary's rows as text: '#' for the cursor's index, '.' else.
    std::vector<std::string> Screen(int left, int top, int right, int bottom) {
        const auto* pixels = static_cast<const uint8_t*>(primary_->GetMemoryPtr(false, false));
        std::vector<std::string> rows;
        for (int y = top; y < bottom; ++y) {
            std::string row;
            for (int x = left; x < right; ++x) row += pixels[y * primary_->Width() + x] == 5 ? '#' : '.';
            rows.push_back(row);
        }
        primary_->Finish();
        return rows;
    }
    void DrawAt(int x, int y) {
        // Clearing removes the cursor of an earlier call, so Screen shows the new position alone.
        primary_->Clear(0);
        mouse_->OnMouseMove(x, y);
        mouse_->DrawCursor();
    }

    std::unique_ptr<PrimaryBuffer> primary_;
    std::unique_ptr<MouseManager> mouse_;
};

TEST_F(SoftwareCursorTest, DrawsAroundTheHotSpot) {
    EXPECT_EQ(mouse_->HotX(), 1);
    EXPECT_EQ(mouse_->HotY(), 1);
    // The hot spot (1, 1) puts the image's corner at (9, 9), so it covers 9 to 12 both ways. The
    // window from 8 to 13 adds an empty frame around it.
    DrawAt(10, 10);
    EXPECT_EQ(Screen(8, 8, 14, 14),
              (std::vector<std::string>{"......", ".####.", ".####.", ".####.", ".####.", "......"}));
}

TEST_F(SoftwareCursorTest, EdgesCutTheCursor) {
    // The image starts at (61, 45) and would reach (64, 48), one column and one row past the 64 x
    // 48 buffer.
    DrawAt(62, 46);  // right and bottom: 3 x 3 visible, nothing wraps
    EXPECT_EQ(Screen(59, 44, 64, 48), (std::vector<std::string>{".....", "..###", "..###", "..###"}));
    EXPECT_EQ(Screen(0, 45, 4, 48), (std::vector<std::string>{"....", "....", "...."}));
    DrawAt(0, 0);  // left and top: the hot spot stays under the pointer
    EXPECT_EQ(Screen(0, 0, 5, 4), (std::vector<std::string>{"###..", "###..", "###..", "....."}));
}

TEST_F(SoftwareCursorTest, RestoringGivesThePreviousArea) {
    DrawAt(10, 10);
    RECT area;
    ASSERT_TRUE(mouse_->RestoreUnderCursor(&area));
    DrawAt(50, 40);
    // This still gives the area of the cursor at (10, 10), not of the one just drawn. The area is
    // 32 x 32 from the image's corner, 9 + 32 = 41, although the image is 4 x 4.
    ASSERT_TRUE(mouse_->InvalidateCursor(&area));
    EXPECT_EQ(area.left, 9);
    EXPECT_EQ(area.top, 9);
    EXPECT_EQ(area.right, 41);
    EXPECT_EQ(area.bottom, 41);
    ASSERT_TRUE(mouse_->RestoreUnderCursor(&area));
    EXPECT_EQ(area.left, 49);
    // 49 + 32 = 81 is cut to the width of 64, and 39 + 32 = 71 to the height of 48.
    EXPECT_EQ(area.right, 64);  // limited to the buffer
    EXPECT_EQ(area.bottom, 48);
}

}  // namespace
