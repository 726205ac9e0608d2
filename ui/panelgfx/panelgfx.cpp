#include "ui/panelgfx/panelgfx.h"

#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/settings/settings.h"

namespace {
Buffer** g_buffers = nullptr;
Font* g_font = nullptr;
}  // namespace

void PanelgfxInit() {
    if (!g_buffers) {
        g_buffers = new (std::nothrow) Buffer*[kUIBufferSlots];
        QX_MemAssert(g_buffers != nullptr, 0, g_buffers);
    }
    for (int i = 0; i < kUIBufferSlots; ++i) g_buffers[i] = nullptr;
    if (const char* path = FileSettings::Find("E_FONT01.FNT", false)) {
        FreeFont(g_font);
        g_font = LoadFont(path);
    }
}

void PanelgfxTerm() {
    delete[] g_buffers;
    g_buffers = nullptr;
    FreeFont(g_font);
    g_font = nullptr;
}

Font* UIBitmapFont() { return g_font; }

Buffer* UIBufferSlot(int slot) {
    return g_buffers && slot >= 0 && slot < kUIBufferSlots ? g_buffers[slot] : nullptr;
}
