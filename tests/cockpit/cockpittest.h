// Low-arena fixtures for the cockpit tests: placements, elements and
// images live where 32-bit words can point at them.
#pragma once

#include <cstring>
#include <vector>

#include "cockpit/instrument.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "platform/arena.h"
#include "render/rendpit.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"

namespace cockpittest {

// One low block per fixture, freed with it.
class Low {
public:
    Low() = default;
    Low(const Low&) = delete;
    Low& operator=(const Low&) = delete;
    ~Low() {
        for (void* b : blocks_) platform::LowFree(b);
    }
    template <class T>
    T* Make(size_t count = 1) {
        void* b = platform::LowAllocZeroed(sizeof(T) * count);
        blocks_.push_back(b);
        return static_cast<T*>(b);
    }

private:
    std::vector<void*> blocks_;
};

// A placement at rect with n elements, each with `images` one-pixel images
// of pixel values 10, 11, ...; element i at (10 i, 0, 10 i + 4, 4).
inline InstrumentPlacement* Placement(Low& low, CockpitRect rect, int n, int images = 2) {
    auto* p = low.Make<InstrumentPlacement>();
    p->rect = rect;
    p->flags = 1;
    if (n > 0) {
        auto* e = low.Make<InstrumentElement>(size_t(n));
        for (int i = 0; i < n; ++i) {
            e[i].left = 10 * i, e[i].top = 0, e[i].right = 10 * i + 4, e[i].bottom = 4;
            if (images > 0) {
                auto* table = low.Make<CockpitImage>(size_t(images));
                for (int k = 0; k < images; ++k) {
                    // A block each: odd words are resource ids.
                    auto* pixel = low.Make<uint8_t>();
                    *pixel = uint8_t(10 + k);
                    table[k].width = table[k].height = 1;
                    table[k].pixels.set(pixel);
                }
                e[i].images.set(table);
                e[i].imageCount = images;
            }
        }
        p->elements.set(e);
        p->elementCount = n;
    }
    return p;
}

inline InstrumentElement* Elements(InstrumentPlacement& p) {
    return static_cast<InstrumentElement*>(p.elements.get());
}

// A font of the data set's e_font01 by name ("tiny", "big"), or null.
inline Font* DataFont(const char* name) {
    for (const auto& entry :
         cockpitwriter::CockpitFonts(vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt")))
        if (entry.name == name) return SetFont(entry.bytes.data(), entry.bytes.size());
    return nullptr;
}

// Every entry i the grey (i, i, i): a pixel's index reads as its shade.
inline void GreyRamp(Palette& palette) {
    for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(i), uint8_t(i), 0});
}

}  // namespace cockpittest
