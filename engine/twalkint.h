// What the terrain walk's rows, cursor and cells share.
#pragma once

#include "engine/rcontext.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "engine/twalk.h"

namespace twalk {

// World size of one cell at a level.
inline float CellSize(const TerrainScene* scene, int32_t level) {
    int32_t cells = (scene->samples - 1) >> level;
    return scene->pageSize / float(cells > 0 ? cells : 1);
}

// An entry counts only under the stamp it was made with, and only once it
// has its vertex.
inline bool Present(const TerrainVertexCacheEntry* entry, uint32_t stamp) {
    return entry->vertex && entry->stamp == stamp;
}

// The page's copy holding a camera-relative point, prepared for the frame;
// the context's stamp is that copy's afterwards.
inline void PrepareAt(RenderContext* context, TerrainScene* scene, TerrainPage* page, float x, float y) {
    TerrainPageViewOrigin(context, scene, page, x, y);
    TerrainPagePrepare(context, scene, page);
}

// Column c of a matrix applied to (x, y, z, 1): the screen x, screen y,
// depth and w rows of the view projection.
inline float Row(const Matrix44& m, int c, float x, float y, float z) {
    return m.m[12 + c] + x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c];
}

}  // namespace twalk
