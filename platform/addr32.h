// A 32-bit word of game data that holds an address. The formats keep
// addresses in 32-bit words: a relocated offset, or a field that holds either
// an odd resource id (not loaded yet) or the even address of loaded data.
// Everything such a word points to lives in the low arena (platform/arena.h),
// so the address fits; this type is the one place that converts.
#pragma once

#include <cstdint>
#include <type_traits>

#include "outside/corekit/corekit.h"

template <typename T>
class Addr32 {
public:
    Addr32() = default;
    explicit Addr32(T* address) { set(address); }

    // The address, or null when the word is 0 or an odd resource id.
    T* get() const {
        return (word_ & 1) ? nullptr : reinterpret_cast<T*>(static_cast<uintptr_t>(word_));
    }
    // Stores an address; it must lie below 4 GB (a block of the low arena).
    void set(T* address) {
        uintptr_t value = reinterpret_cast<uintptr_t>(address);
        if (value > UINT32_MAX) debugFatal("ERROR: address %p does not fit a 32-bit data word", static_cast<const void*>(address));
        word_ = static_cast<uint32_t>(value);
    }

    // The word as stored.
    uint32_t word() const { return word_; }
    void setWord(uint32_t word) { word_ = word; }

    // An odd word is a resource id, not an address.
    bool isResourceId() const { return word_ & 1; }
    bool isNull() const { return word_ == 0; }

    T* operator->() const { return get(); }

private:
    uint32_t word_ = 0;
};

static_assert(sizeof(Addr32<void>) == 4 && alignof(Addr32<void>) == 4);
static_assert(std::is_trivially_copyable_v<Addr32<void>> && std::is_standard_layout_v<Addr32<void>>);
