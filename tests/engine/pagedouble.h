// Test doubles of the render manager's terrain page manager: the page and
// texture requests it installs on the world's scene. Pages take their
// height and texture ids from the manager's table (a function of the page),
// or the default height entry when theirs cannot be attached.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace enginetest {

struct PageManagerDouble {
    TerrainScene* scene = nullptr;
    std::function<int32_t(int32_t column, int32_t row)> heightId;
    std::function<int32_t(int32_t column, int32_t row)> textureId;
    int32_t defaultHeightId = -1;
    int32_t textureLevels = 0;  // the manager's number of texture levels
    int pageRequests = 0;
    int textureRequests = 0;
    int32_t lastLevel = -1;

    void Install() {
        TerrainSceneSetPageRequest(scene, &PageRequest, this);
        TerrainSceneSetTextureRequest(scene, &TextureRequest, this);
    }

    static void PageRequest(int32_t row, int32_t column, void* user) {
        auto* self = static_cast<PageManagerDouble*>(user);
        ++self->pageRequests;
        TerrainPage* page = nullptr;
        if (TerrainSceneGetPage(self->scene, &page, column, row, 0) != kStatusOk) return;
        if (TerrainPageLoadHeights(self->scene, page, self->heightId(column, row)) == kStatusOk) return;
        if (self->defaultHeightId >= 0) TerrainPageLoadHeights(self->scene, page, self->defaultHeightId);
    }

    static void TextureRequest(int32_t row, int32_t column, int32_t level, void* user) {
        auto* self = static_cast<PageManagerDouble*>(user);
        ++self->textureRequests;
        self->lastLevel = level;
        TerrainPage* page = nullptr;
        if (TerrainSceneGetPage(self->scene, &page, column, row, 0) != kStatusOk) return;
        TerrainTextureSet* set = page->textureSet;
        if (set && set->levelCount > 0) {
            int32_t wanted = level < self->textureLevels - 1 ? level : self->textureLevels - 1;
            if (wanted >= set->levelCount) wanted = set->levelCount - 1;
            if (wanted >= 0 && !set->levels[wanted] && set->levels[set->levelCount - 1])
                set->levels[wanted] = set->levels[set->levelCount - 1];
            if (wanted >= 0 && set->levels[wanted]) return;
        }
        TerrainPageLoadTextures(self->scene, page, self->textureId(column, row));
    }

};

}  // namespace enginetest
