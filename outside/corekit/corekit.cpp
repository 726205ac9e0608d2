/*
 * Provides the log, fatal exits, watches, timing helpers and growable arrays for the rest of the
 * program. Log calls format into a stack buffer and pass through WriteLine, which writes and
 * flushes under one lock and then calls the sink; the fatal calls log first and then end the
 * process through the program's hook. Log and watch state is created on first use and never freed,
 * so it serves code that runs before and after main. The arrays have no lock, so callers sharing
 * one between threads must guard it themselves.
 */
#include "outside/corekit/corekit.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

// The program's hooks are imports: weak, so that a program without them
// still links and corekit falls back to ending the process itself.
extern "C" {
void QX_Startup() __attribute__((weak));
void QX_Shutdown() __attribute__((weak));
void QX_ExitFunction(int status, const char* text) __attribute__((weak));
}

namespace {

constexpr size_t kLineMax = 4096;

// The lock guards every other field and is held while the sink runs.
struct LogState {
    std::mutex lock;
    FILE* file = nullptr;
    std::string name;
    bool failed = false;  // a line could not be written (said once on stderr)
    DebugSink sink = nullptr;
    void* sinkUser = nullptr;
};

// Creation on first use lets QX_Startup log although it runs during static initialisation.
LogState& Log() {
    static LogState* state = new LogState;  // outlives static destruction
    return *state;
}

// Trailing line ends are stripped and one is added, so "a" and "a\n" give the same line.
void WriteLine(const char* text) {
    size_t len = std::strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) --len;
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    FILE* out = log.file ? log.file : stderr;
    bool written = std::fwrite(text, 1, len, out) == len;
    // The call stands left of && so that it runs even when the write before it failed; the flush
    // below does the same.
    written = std::fputc('\n', out) != EOF && written;
    // Flushing each line keeps it in the file even if the process ends abruptly afterwards.
    written = std::fflush(out) == 0 && written;
    if (!written && out != stderr) {
        // A full disk or a file-size limit: the lines from here on are
        // lost, so the user hears of it where they can.
        if (!log.failed)
            std::fprintf(stderr, "ERROR: cannot write the log %s (%s): later lines are lost\n", log.name.c_str(),
                         std::strerror(errno));
        log.failed = true;
        std::clearerr(out);
    }
    if (log.sink) {
        std::string line(text, len);
        // The sink gets the line even when the file write failed. It must not log or change the
        // sink itself, because this thread already holds the non-recursive lock.
        log.sink(line.c_str(), log.sinkUser);
    }
}

// buffer must hold kLineMax bytes; longer lines are cut at 4095 characters.
void FormatLine(char* buffer, const char* format, va_list args) {
    int n = std::vsnprintf(buffer, kLineMax, format, args);
    if (n < 0) std::snprintf(buffer, kLineMax, "(unformattable log line: %s)", format);
}

[[noreturn]] void EndProcess(int status, const char* text) {
    if (QX_ExitFunction) QX_ExitFunction(status, text);
    // The hook must not return for a failure; end here if it did.
    std::fflush(nullptr);
    // Skips exit handlers and static destructors, QX_Shutdown's call among them, which is why the
    // streams are flushed just before.
    _exit(status);
}

struct Lifetime {
    Lifetime() {
        if (QX_Startup) QX_Startup();
    }
    ~Lifetime() {
        if (QX_Shutdown) QX_Shutdown();
    }
};
// Its construction and destruction tie the two hooks to static initialisation and normal exit.
Lifetime lifetime;

}  // namespace

void debug_open(const char* name, bool /*flag*/, int /*mode*/) {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    // Closing first means a second open replaces the log; a null name or a failed open leaves file
    // null, which sends lines to standard error.
    if (log.file) std::fclose(log.file);
    log.file = name ? std::fopen(name, "w") : nullptr;
    log.name = name ? name : "";
    log.failed = false;
    if (!log.file && name) std::fprintf(stderr, "ERROR: cannot open the log %s\n", name);
}

// The failure flag is kept, so debug_write_failed still answers for the closed log.
void debug_close() {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.file) std::fclose(log.file);
    log.file = nullptr;
}

bool debug_write_failed() {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.failed;
}

// Sink and user change together under the lock, so no line sees a mixed pair, and once this
// returns the old sink is no longer being called.
void debug_set_sink(DebugSink sink, void* user) {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.sink = sink;
    log.sinkUser = user;
}

const char* tprintf(const char* format, ...) {
    thread_local char buffer[1024];
    va_list args;
    va_start(args, format);
    // A formatting error yields an empty text rather than the previous call's.
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
    va_end(args);
    return buffer;
}

void debug(const char* format, ...) {
    char buffer[kLineMax];
    va_list args;
    va_start(args, format);
    FormatLine(buffer, format, args);
    va_end(args);
    WriteLine(buffer);
}

void debugFatal(const char* format, ...) {
    char buffer[kLineMax];
    va_list args;
    va_start(args, format);
    FormatLine(buffer, format, args);
    va_end(args);
    WriteLine(buffer);
    EndProcess(3, buffer);
}

void QX_MemAssert(bool cond, int /*unused*/, const void* pointer) {
    if (cond) return;
    char buffer[128];
    // Formatted on the stack, since the heap has just refused memory.
    std::snprintf(buffer, sizeof buffer, "Memory allocation failed (%p)", pointer);
    WriteLine(buffer);
    EndProcess(4, buffer);
}

// ---- watches and timing -------------------------------------------------------

namespace {

// sections only grows, so an index handed out as a handle keeps its meaning.
struct Watches {
    std::mutex lock;
    std::map<std::string, std::string> values;
    std::vector<std::string> sections;
};

Watches& TheWatches() {
    static Watches* watches = new Watches;
    return *watches;
}

// Stores the formatted text, cut at 255 characters, replacing any earlier one of that label. The
// format must suit T: %d for the int overload, %f or its kin for the double one.
template <typename T>
void SetWatch(const char* label, const char* format, T value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    Watches& w = TheWatches();
    std::lock_guard<std::mutex> guard(w.lock);
    w.values[label ? label : ""] = text;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void debugWatch(const char* label, const char* format, int value) { SetWatch(label, format, value); }
void debugWatch(const char* label, const char* format, double value) { SetWatch(label, format, value); }
#pragma GCC diagnostic pop

std::string debugWatchText(const char* label) {
    Watches& w = TheWatches();
    std::lock_guard<std::mutex> guard(w.lock);
    auto it = w.values.find(label ? label : "");
    return it == w.values.end() ? std::string() : it->second;
}

// The handle is the index, starting at 0; a repeated name gets a second handle.
TimingSection TimingSectionNew(const char* name) {
    Watches& w = TheWatches();
    std::lock_guard<std::mutex> guard(w.lock);
    w.sections.emplace_back(name ? name : "");
    return static_cast<TimingSection>(w.sections.size() - 1);
}

const char* TimingSectionName(TimingSection section) {
    Watches& w = TheWatches();
    std::lock_guard<std::mutex> guard(w.lock);
    if (section < 0 || static_cast<size_t>(section) >= w.sections.size()) return "";
    return w.sections[section].c_str();
}

// The unit depends on the platform: processor ticks on x86, nanoseconds elsewhere. A double holds
// whole counts exactly only up to 2^53.
double rdtsc() {
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<double>(__rdtsc());
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
#endif
}

// ---- dynamic arrays -------------------------------------------------------------

namespace {

// Makes room for wanted elements; on false the array is unchanged and still usable.
bool Reserve(DynArray* a, int wanted) {
    if (wanted <= a->capacity) return true;
    int step = a->growBy > 0 ? a->growBy : std::max(a->capacity, 4);
    // With growBy 0 the capacity goes 0, 4, 8, 16. A larger request wins: 100 wanted from empty
    // gives 100.
    int64_t capacity = std::max<int64_t>(wanted, int64_t(a->capacity) + step);
    // Keeps the storage within INT32_MAX bytes; with 8-byte elements the limit is 268435455 of
    // them.
    if (capacity > INT32_MAX / std::max(a->elementSize, 1)) return false;
    size_t bytes = size_t(capacity) * size_t(a->elementSize);
    void* data = std::realloc(a->data, bytes);
    if (!data) return false;
    if (a->zeroFill) {
        // Clears just the added part: growing 8-byte elements from 4 to 8 zeroes bytes 32 to 63.
        // Slots freed by a delete or clear keep their old bytes.
        std::memset(static_cast<char*>(data) + size_t(a->capacity) * a->elementSize, 0,
                    bytes - size_t(a->capacity) * a->elementSize);
    }
    a->data = data;
    a->capacity = static_cast<int>(capacity);
    return true;
}

}  // namespace

DynArray* Dyn_Create(int elementSize, int initial, int growBy, int zeroFill) {
    if (elementSize <= 0 || initial < 0 || growBy < 0) return nullptr;
    // The zeroed header gives null data and capacity 0, from which Reserve's realloc acts as a
    // first allocation.
    DynArray* a = static_cast<DynArray*>(std::calloc(1, sizeof(DynArray)));
    if (!a) return nullptr;
    a->elementSize = elementSize;
    a->growBy = growBy;
    a->zeroFill = zeroFill;
    if (initial > 0 && !Reserve(a, initial)) {
        std::free(a);
        return nullptr;
    }
    return a;
}

bool Dyn_Add(DynArray* a, const void* element, int position) {
    if (!a || !element) return false;
    if (position == -1) position = a->count;
    if (position < 0 || position > a->count) {
        debug("WARNING: Dyn_Add position %d outside 0..%d", position, a->count);
        return false;
    }
    // Growing may move the storage, so pointers into data do not survive an add, element must not
    // point into this array, and base is read only afterwards.
    if (a->count == INT32_MAX || !Reserve(a, a->count + 1)) return false;
    char* base = static_cast<char*>(a->data);
    size_t size = size_t(a->elementSize);
    // Inserting at 2 in an array of 5 shifts elements 2-4 up to 3-5; appending moves nothing.
    std::memmove(base + (position + 1) * size, base + position * size, size_t(a->count - position) * size);
    std::memcpy(base + position * size, element, size);
    ++a->count;
    return true;
}

int Dyn_Count(const DynArray* a) { return a ? a->count : 0; }

void Dyn_Delete(DynArray* a, int index) {
    if (!a || index < 0 || index >= a->count) {
        debug("WARNING: Dyn_Delete index %d outside the array", index);
        return;
    }
    char* base = static_cast<char*>(a->data);
    size_t size = size_t(a->elementSize);
    // Closes the gap and keeps the order: deleting index 1 of 5 moves three elements down. The
    // capacity stays.
    std::memmove(base + index * size, base + (index + 1) * size, size_t(a->count - index - 1) * size);
    --a->count;
}

// The storage is kept, so later adds refill it without allocating.
void Dyn_Clear(DynArray* a) {
    if (a) a->count = 0;
}

// Frees the header too, so the pointer is dead afterwards; null is accepted.
void Dyn_Free(DynArray* a) {
    if (!a) return;
    std::free(a->data);
    std::free(a);
}
