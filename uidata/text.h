// The conventions every class of the data library shares: text fields,
// time texts, threat levels, per-type count tables, lists of owned
// elements and the one warning per call site for a value outside a table.
#pragma once

#include <array>
#include <cstdint>

#include "shell/blocklist.h"

// The shared "no text" value of every text field.
extern const char* const kUINotAvailable;

// One text field: the shared constant, a copy the field owns, or (only where
// a field allows none) null.
class UIText {
public:
    UIText() = default;
    UIText(const UIText& other) { Set(other.text_); }
    UIText& operator=(const UIText& other) {
        if (this != &other) Set(other.text_);
        return *this;
    }
    ~UIText() { Release(); }

    // Null or the shared constant itself give the constant; anything else an
    // owned copy. The old text is released.
    void Set(const char* text);
    void Reset() { Set(nullptr); }
    void SetNone();
    // The time text of whole seconds (FormatClockTime).
    void SetTime(int seconds);
    const char* Get() const { return text_; }

private:
    void Release();
    const char* text_ = kUINotAvailable;
};

// "%02d:%02d:%02d" of hours (not wrapped at 24), minutes and seconds, in
// corekit's temporary buffer: callers copy it at once.
const char* FormatClockTime(int seconds);

// A raw threat value as a level: below 50 gives 0, below 130 gives 1, else 2.
uint8_t UIThreatLevel(int raw);

constexpr int kUISides = 8;
constexpr int kUIObjectTypes = 400;

// How many events of each object type 0-399; an entry stops at 255.
class UICountTable {
public:
    int Count(int type) const { return counts_[static_cast<size_t>(type)]; }
    void Increment(int type) {
        uint8_t& n = counts_[static_cast<size_t>(type)];
        if (n < 255) ++n;
    }
    void SetCount(int type, uint8_t n) { counts_[static_cast<size_t>(type)] = n; }
    void Clear() { counts_.fill(0); }

private:
    std::array<uint8_t, kUIObjectTypes> counts_{};
};

namespace uidata {

// True when 0 <= value < limit; otherwise a WARNING naming the operation and
// the value, said once per call site (said is that site's flag).
bool Within(long value, long limit, const char* what, const char* where, bool& said);

// True (with a WARNING, once per flag) when a list of count elements is full.
bool Full(int count, const char* what, bool& said);

// Appends unless the list is full.
template <class T, int Step>
bool Append(BlockList<T, Step>& list, const T& value, const char* what) {
    static bool said = false;
    if (Full(list.Count(), what, said)) return false;
    list.Append(value);
    return true;
}

// Destroys every element of a list of owned pointers and frees its storage.
template <class T, int Step>
void DeleteAll(BlockList<T*, Step>& list) {
    for (T* element : list) delete element;
    list.Clear();
}

}  // namespace uidata

// The check of one call site: a flag of its own for the one warning.
#define UI_WITHIN(value, limit, what)                       \
    ::uidata::Within((value), (limit), (what), __func__, []() -> bool& { \
        static bool said = false;                           \
        return said;                                        \
    }())

// Element index (its low 16 bits) of a list of pointers, or null.
#define UI_ELEMENT(list, index) \
    (UI_WITHIN((index) & 0xFFFF, (list).Count(), "index") ? (list)[(index) & 0xFFFF] : nullptr)
