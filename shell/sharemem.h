// Named shared memory blocks: a small block of memory any process of the
// user can open by its name while the program runs. Blocks the program made
// are listed process-wide and found by name. What another process may have
// written is input: read it with ReadValue, which checks place and range.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/wintypes.h"

class ShareMem {
public:
    static constexpr int kNameMax = 255;

    // A block that cannot be mapped stays unmapped and unlisted. A new
    // block starts zeroed; one another process made keeps its contents.
    ShareMem(const char* name, uint32_t size);
    ~ShareMem();
    ShareMem(const ShareMem&) = delete;
    ShareMem& operator=(const ShareMem&) = delete;

    void* View() const { return view_; }
    uint32_t Size() const { return size_; }
    const char* Name() const { return name_; }

    // The view of the first listed block of that name (case ignored), or
    // null.
    static void* Find(const char* name);
    // The listed block of that name, or null.
    static ShareMem* FindBlock(const char* name);

    // The value at offset of the named block when the block exists, holds
    // it and it lies within [low, high]; false (logged when out of place or
    // range) otherwise, leaving out alone.
    template <typename T>
    static bool ReadValue(const char* name, uint32_t offset, T low, T high, T* out);

private:
    static bool Copy(const char* name, uint32_t offset, void* out, uint32_t bytes);
    static void Refuse(const char* name, uint32_t offset);

    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    char name_[kNameMax + 1] = {};
    uint32_t size_ = 0;
    ShareMem* previous_ = nullptr;
    ShareMem* next_ = nullptr;
};

template <typename T>
bool ShareMem::ReadValue(const char* name, uint32_t offset, T low, T high, T* out) {
    T value;
    if (!Copy(name, offset, &value, sizeof value)) return false;
    if (!(value >= low && value <= high)) {  // also refuses a NaN
        Refuse(name, offset);
        return false;
    }
    *out = value;
    return true;
}
