// Feeds any three vertices (NaN, infinities, the extremes of int32) to every
// filler and edge set-up on a small target with guard bytes all round: no
// input may write outside the target or trip a sanitizer.
//
// Input: a target shape byte pair, then three vertices of seven 32-bit
// words each (x, y as int32; q, u, v, shade, opacity as float bits).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/fillers.h"
#include "raster/span8.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kMargin = 64;

struct Guarded {
    std::vector<uint8_t> memory;
    RasterTarget target{};
    int rowBytes = 0;

    Guarded(int width, int height, int bytes, bool pitchInPixels) {
        rowBytes = width * bytes + 8;
        memory.assign(2 * kMargin + size_t(rowBytes) * height, kGuard);
        target.pixels = memory.data() + kMargin;
        target.pitch = pitchInPixels ? rowBytes / bytes : rowBytes;
        target.width = width;
        target.height = height;
        target.bits1 = 5, target.mask1 = 0xF800, target.shift1 = 11;
        target.bits2 = 6, target.mask2 = 0x07E0, target.shift2 = 5;
        target.bits3 = 5, target.mask3 = 0x001F, target.shift3 = 0;
        for (int y = 0; y < height; ++y) std::memset(target.pixels + size_t(y) * rowBytes, 0, size_t(width) * bytes);
    }

    void Check(int bytes) const {
        const uint8_t* p = memory.data();
        for (size_t i = 0; i < kMargin; ++i)
            if (p[i] != kGuard || p[memory.size() - 1 - i] != kGuard) std::abort();
        for (int y = 0; y < target.height; ++y)
            for (int i = target.width * bytes; i < rowBytes; ++i)
                if (target.pixels[size_t(y) * rowBytes + i] != kGuard) std::abort();
    }
};

struct Data {
    std::vector<uint8_t> texels = std::vector<uint8_t>(512 * 512 * 2, 1);
    std::vector<uint8_t> table = std::vector<uint8_t>(256 * 256 * 2, 1);
    std::vector<uint8_t> extra = std::vector<uint8_t>(65536, 2);
};

struct Member {
    TriangleFiller filler;
    int bytes;
    bool pitchInPixels;
};

std::vector<Member> Members() {
    std::vector<Member> members;
#define VEX_FUZZ_SIZED(family, size, lw, lh) \
    members.push_back({family##size, #family[6] == '1' ? 2 : 1, std::strcmp(#family, "TexTri16Direct") == 0});
#define VEX_FUZZ_FAMILY(family, sizes) sizes(VEX_FUZZ_SIZED, family)
#define VEX_FUZZ_SINGLE(name) members.push_back({name, std::strstr(#name, "16") ? 2 : 1, false});
    VEX_RASTER_TEXTURED_FAMILIES(VEX_FUZZ_FAMILY)
    VEX_RASTER_SINGLE_FILLERS(VEX_FUZZ_SINGLE)
    return members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<Member> members = Members();
    static Data tables;
    if (size < 2 + 3 * 28) return 0;
    int width = 1 + data[0] % 48;
    // Now and then a target taller than one span list.
    int height = (data[1] & 0xE0) == 0xE0 ? 790 + (data[1] & 0x1F) : 1 + data[1] % 40;
    RasterVertex v[3];
    std::memcpy(v, data + 2, sizeof v);
    size_t rest = size - 2 - sizeof v;
    Guarded targets[3] = {{width, height, 1, false}, {width, height, 2, false}, {width, height, 2, true}};
    for (const Member& m : members) {
        Guarded& target = targets[m.bytes == 1 ? 0 : m.pitchInPixels ? 2 : 1];
        m.filler(&v[0], &v[1], &v[2], &target.target, tables.texels.data(), tables.table.data(), tables.extra.data());
        target.Check(m.bytes);
    }
    // The set-ups alone, at any window.
    Guarded target(width, height, 1, false);
    SpanList list;
    int32_t top = rest >= 4 ? [&] {
        int32_t t;
        std::memcpy(&t, data + 2 + sizeof v, 4);
        return t;
    }() : 0;
    for (auto setup : {EdgeSetupUnlit, EdgeSetupDither, EdgeSetupLit, EdgeSetupTranslucent, EdgeSetupBlend}) {
        int32_t flags = setup(&v[0], &v[1], &v[2], &target.target, &list, top);
        if (flags) Span8Translucent16x16(&list, flags & kSpanRightwards, &target.target, tables.texels.data(),
                                         tables.table.data(), tables.extra.data());
    }
    target.Check(1);
    return 0;
}
