// The environment switches the program reads (VEX*): one table that the
// usage text prints and that the numeric and on/off switches are read by,
// so a switch's meaning, default and range are written down once.
#pragma once

#include <cstdio>
#include <span>

namespace switches {

// Flag: on unless empty or "0"; Present: set at all, even empty.
enum class Kind { Flag, Present, Number, Text };

struct Switch {
    const char* name;
    Kind kind;
    const char* meaning;
    const char* fallback;  // what holds when the switch is unset, in words
    // Numbers: the range a value is clamped to, and the value of an unset
    // switch (callers with a default of their own pass it).
    long min = 0;
    long max = 0;
    long unset = 0;
};

std::span<const Switch> All();
// The entry of a name; null for a name the table does not hold.
const Switch* Find(const char* name);

// A number switch: its whole value as a decimal number, clamped to the
// table's range. Unset or empty gives unset; a value that is not a whole
// number is refused. Refusals and clamps are a WARNING naming the switch,
// its value and the value used, once for each value. An unset outside the
// range marks a default the caller makes itself (a random seed).
long Number(const char* name, long unset);
long Number(const char* name);
// An on/off switch: any value but empty or "0" is on.
bool Flag(const char* name);

// The usage of the program, with every switch of the table.
void PrintUsage(std::FILE* out, const char* program);

}  // namespace switches
