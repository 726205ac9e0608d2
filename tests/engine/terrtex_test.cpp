// Terrain texture sets on the software path.
#include "engine/display.h"
#include "engine/material.h"
#include "engine/teximage.h"
#include "engine/terrkey.h"
#include "tests/engine/terrfixture.h"

namespace enginetest {
namespace {

using terrwriter::Descriptor;

// Opens a scene with two texture sets over small .bin images on an 8-bit display, then follows the
// sets through loading, sharing, replacing and releasing. Pages point at sets in the scene's table
// and are counted in the set's references, while the levels are images with counts of their own.
// Both counts matter: a set frees its levels when its last page releases it, but an image lives on
// while a test still holds it.
class TerrainTextures : public TerrainFiles {
protected:
    // The base SetUp must come first, since engine_ and the file helpers are used right after it.
    void SetUp() override {
        TerrainFiles::SetUp();
        display_.bitsPerPixel = 8;
        engine_->primaryDisplay = &display_;
        for (int side : {128, 32, 16}) {
            // The .bin header stores each side as a power of two, so 128 is written as 7, 32 as 5
            // and 16 as 4.
            int log2 = side == 128 ? 7 : side == 32 ? 5 : 4;
            Save("t" + std::to_string(side) + ".bin",
                 terrwriter::WriteBinImage(log2, log2, std::vector<uint8_t>(size_t(side) * side, 3)));
        }
        Descriptor d;
        // Set 1 can load completely. Set 2 names a second level that is never saved, which makes
        // its load fail halfway.
        d.textures = {{1, {"t128.bin", "t32.bin", "t16.bin"}}, {2, {"t128.bin", "none.bin"}}};
        ASSERT_EQ(Open(d), kStatusOk);
    }
    void TearDown() override {
        // The scene is freed while the engine and its display are still in place. The display
        // pointer is then cleared because display_ belongs to this fixture and ends with it.
        FreeScene();
        engine_->primaryDisplay = nullptr;
        TerrainFiles::TearDown();
    }
    // A missing id fails the test but still returns null, so this is for sets that must exist.
    // Tests that expect an absent set call TerrainFind themselves.
    TerrainTextureSet* Set(int id) {
        TerrainTextureSet* set = nullptr;
        EXPECT_EQ(TerrainFind(scene_.textureTable, id, &set), kStatusOk);
        return set;
    }
    static TextureImage* Level(const TerrainTextureSet* set, int k) { return static_cast<TextureImage*>(set->levels[k]); }
    // The caller gets the image with one reference and must release it, even after handing the
    // image to a set.
    TextureImage* NewImage() {
        TextureImage* image = nullptr;
        EXPECT_EQ(TextureImageLoad(path_, "t16.bin", &image), kStatusOk);
        return image;
    }

    DisplayState display_{};
};

TEST_F(TerrainTextures, ALoadedSetIsSharedAndItsLastReleaseFreesTheLevels) {
    TerrainPage a{}, b{};
    ASSERT_EQ(TerrainPageLoadTextures(&scene_, &a, 1), kStatusOk);
    TerrainTextureSet* set = Set(1);
    EXPECT_EQ(a.textureSet, set);
    EXPECT_TRUE(set->flags & kTextureSetLoaded);
    ASSERT_NE(Level(set, 2), nullptr);
    EXPECT_EQ(Level(set, 0)->width, 128);
    EXPECT_EQ(Level(set, 2)->width, 16);
    // The second load finds the set loaded and only adds a reference, so the first release leaves
    // the levels alone and the second frees them.
    ASSERT_EQ(TerrainPageLoadTextures(&scene_, &b, 1), kStatusOk);
    EXPECT_EQ(set->references, 2);
    TerrainPageReleaseTexture(&scene_, &a);
    EXPECT_NE(Level(set, 0), nullptr);
    TerrainPageReleaseTexture(&scene_, &b);
    // The set and its names stay for the next page.
    EXPECT_EQ(Level(set, 0), nullptr);
    EXPECT_FALSE(set->flags & kTextureSetLoaded);
    EXPECT_STREQ(set->fileNames[0], "t128.bin");
    // The kept file names are what lets the same set load again after its levels were freed.
    ASSERT_EQ(TerrainPageLoadTextures(&scene_, &a, 1), kStatusOk);
    EXPECT_NE(Level(set, 0), nullptr);
    TerrainPageReleaseTexture(&scene_, &a);
}

TEST_F(TerrainTextures, AFailedLevelLeavesTheSetNotLoaded) {
    TerrainPage page{};
    vextest::LogCapture log;
    EXPECT_EQ(TerrainPageLoadTextures(&scene_, &page, 2), kStatusImageUnreadable);
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    TerrainTextureSet* set = Set(2);
    EXPECT_FALSE(set->flags & kTextureSetLoaded);
    // The level count still says 2 after the failure, so code that walks the levels must expect
    // null ones.
    EXPECT_EQ(set->levelCount, 2);
    EXPECT_EQ(Level(set, 1), nullptr);
    EXPECT_EQ(TerrainPageLoadTextures(&scene_, &page, 9), kStatusKeyAbsent);
}

TEST_F(TerrainTextures, ProgramLevelsCreateTheSetAndDropTheFileName) {
    TextureImage* image = NewImage();
    // Id 5 is new, so the call creates the set. Handing over level 3 makes the count 4 and leaves
    // the lower levels null.
    ASSERT_EQ(TerrainPageSetTextureData(&scene_, image, 5, 3), kStatusOk);
    TerrainTextureSet* set = Set(5);
    EXPECT_EQ(set->levelCount, 4);
    EXPECT_EQ(set->levels[0], nullptr);
    EXPECT_EQ(set->levels[2], nullptr);
    EXPECT_EQ(Level(set, 3), image);
    // One reference is the test's own and the other is the set's.
    EXPECT_EQ(image->references, 2);

    // A level handed over replaces its file name: the set can no longer
    // load that level from a file.
    ASSERT_EQ(TerrainPageSetTextureData(&scene_, image, 1, 1), kStatusOk);
    EXPECT_EQ(Set(1)->fileNames[1], nullptr);
    TerrainPage page{};
    vextest::LogCapture log;
    // Level 1 has neither a file name nor a set flagged as loaded behind it, so the whole load is
    // refused even though levels 0 and 2 still have names.
    EXPECT_EQ(TerrainPageLoadTextures(&scene_, &page, 1), kStatusUnknownId);
    EXPECT_EQ(log.With("ERROR:").size(), 1u);
    EXPECT_FALSE(Set(1)->flags & kTextureSetLoaded);
    // This gives up only the test's reference; sets 5 and 1 keep theirs.
    TextureImageRelease(image);
}

TEST_F(TerrainTextures, AReplacedLevelIsReleased) {
    TextureImage* first = NewImage();
    TextureImage* second = NewImage();
    ASSERT_EQ(TerrainPageSetTextureData(&scene_, first, 6, 0), kStatusOk);
    EXPECT_EQ(first->references, 2);
    // Setting the image a level already holds must leave the count at 2. One more would leak the
    // image, and one fewer would free it too early.
    ASSERT_EQ(TerrainPageSetTextureData(&scene_, first, 6, 0), kStatusOk);
    EXPECT_EQ(first->references, 2);
    ASSERT_EQ(TerrainPageSetTextureData(&scene_, second, 6, 0), kStatusOk);
    // The set gave back its reference to the replaced image, and the remaining one is the test's.
    EXPECT_EQ(first->references, 1);
    EXPECT_EQ(Level(Set(6), 0), second);
    TextureImageRelease(first);
    TextureImageRelease(second);
}

TEST_F(TerrainTextures, SharingCopiesTheSetAndTheLoadedFlag) {
    TerrainPage a{}, b{};
    ASSERT_EQ(TerrainPageUseTexture(&scene_, &a, 1), kStatusOk);
    // The flag is set by hand so that sharing has something to copy.
    a.flags |= kPageLoaded;
    // The destination comes first and the source second.
    TerrainPageShareTexture(&b, &a);
    EXPECT_EQ(b.textureSet, a.textureSet);
    EXPECT_TRUE(b.flags & kPageLoaded);
    EXPECT_EQ(a.textureSet->references, 2);
    // The two references, one from using and one from sharing, are dropped by id. The second call
    // brings the count to 0 and takes the set out of the table.
    EXPECT_EQ(TerrainSceneReleaseTextureById(&scene_, 1), kStatusOk);
    EXPECT_EQ(TerrainSceneReleaseTextureById(&scene_, 1), kStatusOk);
    TerrainTextureSet* gone = nullptr;
    EXPECT_EQ(TerrainFind(scene_.textureTable, 1, &gone), kStatusKeyAbsent);
}

TEST_F(TerrainTextures, OneLevelLoadsAndFrees) {
    TerrainPage page{};
    // Loading a single level also attaches the page to the set, which is why the page is released
    // at the end. The other levels stay null.
    ASSERT_EQ(TerrainPageLoadTextureLevel(&scene_, &page, 1, 2), kStatusOk);
    TerrainTextureSet* set = Set(1);
    EXPECT_EQ(set->references, 1);
    EXPECT_EQ(Level(set, 0), nullptr);
    ASSERT_NE(Level(set, 2), nullptr);
    ASSERT_EQ(TerrainPageReloadTextureLevel(&scene_, &page, 1, 0), kStatusOk);
    EXPECT_NE(Level(set, 0), nullptr);
    // One call finds the set through the page and the other through its id; both free just the
    // named level and leave the reference count to the release.
    TerrainPageFreeTextureLevel(&scene_, &page, 2);
    EXPECT_EQ(Level(set, 2), nullptr);
    TerrainSceneFreeTextureLevel(&scene_, 1, 0);
    EXPECT_EQ(Level(set, 0), nullptr);
    TerrainPageReleaseTexture(&scene_, &page);
}

TEST_F(TerrainTextures, AReleasedPageTakesItsLastSetOutOfTheTable) {
    TerrainPage a{}, b{};
    ASSERT_EQ(TerrainPageLoadTextures(&scene_, &a, 1), kStatusOk);
    ASSERT_EQ(TerrainPageLoadTextures(&scene_, &b, 1), kStatusOk);
    // Dropping differs from TerrainPageReleaseTexture: the last drop removes the set from the
    // table, while the last release keeps it with its names.
    EXPECT_EQ(TerrainPageDropTextureSet(&scene_, &a), kStatusOk);
    EXPECT_EQ(a.textureSet, nullptr);
    EXPECT_EQ(Set(1)->references, 1);
    EXPECT_EQ(TerrainPageDropTextureSet(&scene_, &b), kStatusOk);
    TerrainTextureSet* gone = nullptr;
    EXPECT_EQ(TerrainFind(scene_.textureTable, 1, &gone), kStatusKeyAbsent);
}

TEST_F(TerrainTextures, ReferencesByIdNeverGoBelowZero) {
    EXPECT_EQ(TerrainSceneAddTextureRef(&scene_, 1), kStatusOk);
    EXPECT_EQ(Set(1)->references, 1);
    EXPECT_EQ(TerrainSceneDropTextureRef(&scene_, 1), kStatusOk);
    // The count goes 0, 1, 0 and stays 0. The surplus drop still returns kStatusOk, so the status
    // does not tell whether a reference was really given back.
    EXPECT_EQ(TerrainSceneDropTextureRef(&scene_, 1), kStatusOk);
    EXPECT_EQ(Set(1)->references, 0);
    EXPECT_EQ(TerrainSceneAddTextureRef(&scene_, 8), kStatusKeyAbsent);
}

TEST_F(TerrainTextures, NoTableMeans261) {
    TerrainScene closed{};
    TerrainPage page{};
    EXPECT_EQ(TerrainPageUseTexture(&closed, &page, 1), kStatusUnknownId);
    EXPECT_EQ(TerrainPageLoadTextures(&closed, &page, 1), kStatusUnknownId);
    EXPECT_EQ(TerrainSceneAddTextureRef(&closed, 1), kStatusUnknownId);
    // The missing table decides the status here, even though the image is null as well.
    EXPECT_EQ(TerrainPageSetTextureData(&closed, nullptr, 1, 0), kStatusUnknownId);
}

}  // namespace
}  // namespace enginetest
