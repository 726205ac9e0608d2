// The default models of every renderer class: loaded at mission start,
// after the world objects exist, and released at mission end. Also the
// table of the renderer factories the object-type table may name.
#pragma once

#include "render/renderobj.h"

class WORenderManager {
public:
    // The archives of the object models and of the model lists.
    static constexpr const char* kModelArchive = "objmodels.nob";
    static constexpr const char* kListArchive = "modellst.nob";

    static void LoadDefaults();
    static void FreeDefaults();

    struct Factory {
        const char* name;
        RendererFactory make;
    };
    // The exported renderer factories, 21 of them.
    static const Factory* Factories(int* count);
};
