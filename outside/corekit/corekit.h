// corekit: the run-time log, the fatal exit, the memory assertion, watches,
// timing sections, the time-stamp counter and dynamic arrays.
#pragma once

#include <cstddef>
#include <string>

// ---- run-time log ---------------------------------------------------------

// Opens (creates or empties) the run-time log. Lines written before it is
// open, or when it cannot be opened, go to standard error.
void debug_open(const char* name, bool flag, int mode);
void debug_close();
// True when a line could not be written to the open log (a full disk, a
// file-size limit) since it was opened; the first failure is said on
// standard error.
bool debug_write_failed();

// Writes one printf-style line to the log; a trailing newline is optional.
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the line, then ends the process through QX_ExitFunction with
// status 3 ("Debug fatal exit").
[[noreturn]] void debugFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called right after an allocation; when cond is false the process ends
// through QX_ExitFunction with status 4 ("Insufficient core").
void QX_MemAssert(bool cond, int unused, const void* pointer);

// A receiver of every log line (without its newline), for tools and tests
// that watch the log. Null removes it. Lines still go to the log.
using DebugSink = void (*)(const char* line, void* user);
void debug_set_sink(DebugSink sink, void* user);

// A printf-style text in a buffer of the calling thread that the next call
// reuses: callers copy it at once. Texts longer than 1023 characters are cut.
const char* tprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- watches and timing -----------------------------------------------------

void debugWatch(const char* label, const char* format, int value);
void debugWatch(const char* label, const char* format, double value);
// The watch's current text, or "" when no such watch exists.
std::string debugWatchText(const char* label);

using TimingSection = int;
TimingSection TimingSectionNew(const char* name);
const char* TimingSectionName(TimingSection section);

double rdtsc();

// ---- dynamic arrays ---------------------------------------------------------

struct DynArray {
    void* data;  // first word: the contiguous element storage
    int count;
    int capacity;
    int elementSize;
    int growBy;
    int zeroFill;
};

// initial: storage reserved at creation; growBy: elements added when full
// (doubling when 0); zeroFill: clear storage as it is reserved.
DynArray* Dyn_Create(int elementSize, int initial, int growBy, int zeroFill);
// position -1 (or the count) appends; 0 .. count-1 inserts before that index.
bool Dyn_Add(DynArray* array, const void* element, int position);
int Dyn_Count(const DynArray* array);
void Dyn_Delete(DynArray* array, int index);
void Dyn_Clear(DynArray* array);
void Dyn_Free(DynArray* array);

// ---- hooks the program exports -----------------------------------------------
// Bound by name when present; without them corekit ends the process itself.
extern "C" {
void QX_Startup();
void QX_Shutdown();
void QX_ExitFunction(int status, const char* text);
}
