// Fuzzes geometry blocks in offset form: a block the check accepts is
// relocated in place and walked; one it refuses must be left untouched.
#include <cstdlib>
#include <cstring>

#include "engine/model.h"
#include "platform/arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    void* block = platform::LowAlloc(size ? size : 1);
    if (!block) return 0;
    std::memcpy(block, bytes, size);
    if (ModelCheckBlock(block, size) == kStatusOk) {
        auto* model = static_cast<GeometryModel*>(block);
        ModelToPointers(model);
        if (ModelBlockSize(model) < 60) std::abort();
    } else if (std::memcmp(block, bytes, size) != 0) {
        std::abort();
    }
    platform::LowFree(block);
    return 0;
}
