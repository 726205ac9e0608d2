/*
 * Writes a text report when the process takes a fatal fault, then lets the fault proceed as it
 * would have without it. CrashReportInstall must run first: it fills one static state with the
 * paths, the UTC offset and the previous signal actions, then points the fault signals at Handler.
 * On a fault, Handler opens the report file and passes its descriptor down to the writers of the
 * date, exception code, registers and call stack, which build their text in small fixed buffers.
 * Handler then puts back the previous action for that signal, and normal exit puts back the whole
 * set.
 */
#include "shell/crashrpt.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "outside/corekit/corekit.h"
#include "platform/module.h"

namespace {

// Installation and RestorePrevious both loop over this list, so a signal added here is also
// restored. CrashExceptionCode needs a matching case, or the report shows its generic code.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kPathMax = 4096;
// Largest distance in bytes, itself excluded, between the faulting address and the stack pointer
// that still counts as a stack overflow.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;

// Everything the handler needs is prepared at installation: it only
// formats into fixed buffers and calls write.
struct CrashState {
    // The spare 8 bytes hold the appended ".RPT": a program path of up to 4095 characters grows to
    // 4099, plus the terminator.
    char reportPath[kPathMax + 8] = {};
    char programPath[kPathMax] = {};
    long utcOffset = 0;  // seconds east of UTC at installation
    // Indexed by signal number, so Handler finds its entry without a search; only the entries of
    // kSignals are filled.
    struct sigaction previous[NSIG] = {};
    bool installed = false;
    // Set by the first fault and never cleared, so a process writes at most one report.
    std::atomic<bool> busy{false};
};

// CrashReportInstall makes the first call before it installs Handler, so the static is already
// constructed when a fault arrives.
CrashState& S() {
    static CrashState state;
    return state;
}

// ---- signal-safe formatting ---------------------------------------------------

class Line {
public:
    // The descriptor is borrowed: the destructor flushes the text but leaves the file open. A
    // temporary Line therefore writes its text at the end of its statement.
    explicit Line(int fd) : fd_(fd) {}
    ~Line() { Flush(); }
    // A copy would hold the same pending text and write it a second time on destruction.
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // A null pointer adds nothing, like an empty string.
    Line& Text(const char* text) {
        while (text && *text) Put(*text++);
        return *this;
    }
    // The digits argument is a minimum: 0x2A with 4 gives "002A", while a longer value keeps all
    // its digits, up to 16. Digits are collected lowest first and then put out in reverse.
    Line& Hex(uint64_t value, int digits) {
        char digit[16];
        int n = 0;
        do {
            digit[n++] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        } while (value && n < 16);
        while (n < digits && n < 16) digit[n++] = '0';
        while (n > 0) Put(digit[--n]);
        return *this;
    }
    // Works like Hex in base 10, so 7 with 2 digits gives "07". Ten places hold the largest 32-bit
    // value.
    Line& Decimal(unsigned value, int digits) {
        char digit[10];
        int n = 0;
        do {
            digit[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && n < 10);
        while (n < digits && n < 10) digit[n++] = '0';
        while (n > 0) Put(digit[--n]);
        return *this;
    }
    // Each report line goes out as it is finished, as the original wrote
    // each formatted line.
    void Flush() {
        size_t done = 0;
        while (done < used_) {
            ssize_t n = write(fd_, buffer_ + done, used_ - done);
            // On an error or a zero-length write the rest of the text is dropped; the buffer is
            // emptied either way, so Put has room again.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        used_ = 0;
    }

private:
    void Put(char c) {
        // Text longer than the buffer, such as a long module path, goes out in several writes
        // instead of being cut.
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }

    int fd_;
    char buffer_[1024];
    size_t used_ = 0;
};

// ---- the module of an address -------------------------------------------------

struct ModuleAt {
    uintptr_t address = 0;
    // Not owned: points at the loader's name for the module or at the stored program path, and
    // stays null when no segment matches.
    const char* path = nullptr;
    unsigned segment = 0;  // PT_LOAD segment, numbered from 1
    // Counted from the start of the segment, not of the module.
    uintptr_t offset = 0;
};

// Callback of dl_iterate_phdr, run once per loaded module; returning 1 ends the search, 0 moves on
// to the next module.
int FindSegment(struct dl_phdr_info* info, size_t, void* data) {
    auto* found = static_cast<ModuleAt*>(data);
    unsigned loads = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        ++loads;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // The first test keeps the subtraction from wrapping below zero. With a start of 0x5000
        // and a size of 0x1000, address 0x5234 matches at offset 0x234 and 0x6000 does not.
        if (found->address < start || found->address - start >= ph.p_memsz) continue;
        found->segment = loads;
        found->offset = found->address - start;
        // The loader gives the main program an empty name, so the path stored at installation
        // stands in for it.
        found->path = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : S().programPath;
        return 1;
    }
    return 0;
}

bool FindModule(uintptr_t address, ModuleAt* out) {
    out->address = address;
    return dl_iterate_phdr(FindSegment, out) != 0;
}

// ---- date and time without the time-zone lock --------------------------------

void CivilDate(long long days, unsigned* year, unsigned* month, unsigned* day) {
    // Days since 1970-01-01 to the proleptic Gregorian calendar.
    days += 719468;
    // The shift above makes day 0 the 1st of March of year 0, and an era is 400 years of 146097
    // days. Starting years in March puts the leap day last, so month lengths follow one formula.
    // Day 0 of 1970 becomes 719468, which is era 4, day 135080.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. For day 135080 that gives year 369 of the
    // era and day 306 of the March-based year; mp is then 10, which means January, and the year
    // becomes 1600 + 369 + 1 = 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<unsigned>(yoe + era * 400 + (*month <= 2));
}

// Applies the offset saved at installation instead of calling localtime_r here, so a clock change
// during the run does not show in the report.
void WriteDateTime(int fd) {
    const long long now = static_cast<long long>(time(nullptr)) + S().utcOffset;
    // Rounds down for negative times too: -1 gives day -1 and 86399 seconds, which is 23:59:59.
    const long long days = now >= 0 ? now / 86400 : (now - 86399) / 86400;
    const unsigned seconds = static_cast<unsigned>(now - days * 86400);
    unsigned year, month, day;
    CivilDate(days, &year, &month, &day);
    Line(fd)
        .Text("Date: ")
        .Decimal(month, 2)
        .Text("/")
        .Decimal(day, 2)
        .Text("/")
        .Decimal(year % 100, 2)
        .Text("  Time: ")
        .Decimal(seconds / 3600, 2)
        .Text(":")
        .Decimal(seconds / 60 % 60, 2)
        .Text(":")
        .Decimal(seconds % 60, 2)
        .Text("\n");
}

// ---- the report -----------------------------------------------------------------

struct Frame {
    uintptr_t pc;
    uintptr_t frame;
};

struct Walk {
    Frame frames[64];
    int count = 0;
};

// Called by the unwinder for each frame, innermost first. Returning the end code at 64 frames
// stops the walk before the array overflows.
_Unwind_Reason_Code CollectFrame(struct _Unwind_Context* context, void* data) {
    auto* walk = static_cast<Walk*>(data);
    if (walk->count == 64) return _URC_END_OF_STACK;
    walk->frames[walk->count++] = {static_cast<uintptr_t>(_Unwind_GetIP(context)),
                                   static_cast<uintptr_t>(_Unwind_GetCFA(context))};
    return _URC_NO_REASON;
}

void WriteModule(Line& line, uintptr_t address) {
    ModuleAt m;
    if (FindModule(address, &m)) {
        line.Hex(m.segment, 4).Text(":").Hex(m.offset, 8).Text(" ").Text(m.path);
    } else {
        line.Hex(0, 4).Text(":").Hex(0, 8).Text(" ");
    }
}

// The call stack from the unwind tables, from the faulting function on (the
// frames of the handler itself are left out).
void WriteCallStack(int fd, uintptr_t pc) {
    Line(fd).Text("\nCall stack:\nAddress           Frame\n");
    Walk walk;
    _Unwind_Backtrace(CollectFrame, &walk);
    int first = 0;
    while (first < walk.count && walk.frames[first].pc != pc) ++first;
    // When no frame has the faulting address, the whole walk is printed, the handler's own frames
    // included.
    if (first == walk.count) first = 0;
    for (int i = first; i < walk.count; ++i) {
        const Frame& f = walk.frames[i];
        Line line(fd);
        line.Hex(f.pc, 16).Text("  ").Hex(f.frame, 16).Text("  ");
        // A return address points after its call: look the call up.
        const uintptr_t at = i == first ? f.pc : f.pc - 1;
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(at), &info) && info.dli_sname && info.dli_saddr) {
            // The offset is taken from the unchanged address in the frame, not from the lowered
            // one used for the lookup, so it agrees with the address column.
            line.Text(info.dli_sname).Text("+").Hex(f.pc - reinterpret_cast<uintptr_t>(info.dli_saddr), 1);
        } else {
            // With no symbol name the line falls back to segment, offset and module path.
            WriteModule(line, at);
        }
        line.Text("\n");
    }
    Line(fd).Text("\n");
}

constexpr const char* kRule = "=======================================================\n";

// Where the fault happened: the instruction and the stack pointer.
struct Place {
    uintptr_t pc = 0, sp = 0;
};

// On other processors both values stay 0, so no module is found for the address.
Place PlaceOf(const ucontext_t* context) {
    Place p;
#if defined(__x86_64__)
    p.pc = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    p.sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#else
    (void)context;
#endif
    return p;
}

// The x86-64 registers in the layout of the 32-bit ones, 16 digits wide,
// with R8 to R15 after RDI.
void WriteRegisters(int fd, const ucontext_t* context) {
    Line(fd).Text("\nRegisters:\n");
#if defined(__x86_64__)
    const greg_t* g = context->uc_mcontext.gregs;
    // One 64-bit slot packs four 16-bit selectors: CS lowest, then GS, FS and SS.
    const uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    uint16_t ss = 0, ds = 0, es = 0;
    asm volatile("mov %%ss, %0" : "=r"(ss));
    // The saved context has no slot for DS and ES, so these are the values current in the handler.
    asm volatile("mov %%ds, %0" : "=r"(ds));
    asm volatile("mov %%es, %0" : "=r"(es));
    if (context->uc_flags & 0x2) ss = static_cast<uint16_t>(segments >> 48);  // UC_SIGCONTEXT_SS
    const struct {
        const char* name;
        int reg;
    } general[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
                   {"RDI", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
                   {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}};
    for (const auto& reg : general)
        Line(fd).Text(reg.name).Text(":").Hex(static_cast<uint64_t>(g[reg.reg]), 16).Text("\n");
    Line(fd).Text("CS:RIP:").Hex(segments & 0xFFFF, 4).Text(":").Hex(static_cast<uint64_t>(g[REG_RIP]), 16).Text("\n");
    Line(fd)
        .Text("SS:RSP:")
        .Hex(ss, 4)
        .Text(":")
        .Hex(static_cast<uint64_t>(g[REG_RSP]), 16)
        .Text("  RBP:")
        .Hex(static_cast<uint64_t>(g[REG_RBP]), 16)
        .Text("\n");
    Line(fd)
        .Text("DS:")
        .Hex(ds, 4)
        .Text("  ES:")
        .Hex(es, 4)
        .Text("  FS:")
        .Hex((segments >> 32) & 0xFFFF, 4)
        .Text("  GS:")
        .Hex((segments >> 16) & 0xFFFF, 4)
        .Text("\n");
    Line(fd).Text("Flags:").Hex(static_cast<uint64_t>(g[REG_EFL]), 8).Text("\n");
#else
    (void)context;
    Line(fd).Text("(not available on this processor)\n");
#endif
}

void WriteReport(int fd, int signal, const siginfo_t* info, const ucontext_t* context) {
    const Place at = PlaceOf(context);
    Line(fd).Text(kRule);
    WriteDateTime(fd);
    Line(fd).Text("-------------------------------------------------------\n");
    // The stack pointer tells a stack overflow from other access violations.
    const uint32_t code = CrashExceptionCode(signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr), at.sp);
    // All codes produced for the signals in kSignals have a name; the system's description below
    // serves only a signal added without a case of its own.
    const char* name = CrashExceptionName(code);
    Line(fd).Text("Exception code: ").Hex(code, 8).Text(" ").Text(name ? name : sigdescr_np(signal)).Text("\n");
    {
        // The address of the faulting instruction, as an exception gives it.
        Line line(fd);
        line.Text("Fault address:  ").Hex(at.pc, 16).Text(" ");
        ModuleAt m;
        if (FindModule(at.pc, &m)) {
            line.Hex(m.segment, 2).Text(":").Hex(m.offset, 8).Text(" ").Text(m.path);
        } else {
            line.Hex(0, 2).Text(":").Hex(0, 8).Text(" ");
        }
        line.Text("\n");
    }
    WriteRegisters(fd, context);
    Line(fd).Text(kRule);
    WriteCallStack(fd, at.pc);
}

void Handler(int signal, siginfo_t* info, void* context) {
    CrashState& s = S();
    // One report at a time; a second fault goes straight on.
    if (!s.busy.exchange(true)) {
        // O_SYNC makes each write wait for the storage, so finished lines remain even if the
        // report itself is cut short. If the open fails, the fault still goes on to the previous
        // action.
        const int fd = open(s.reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            lseek(fd, 0, SEEK_END);
            WriteReport(fd, signal, info, static_cast<const ucontext_t*>(context));
            close(fd);
        }
    }
    // On to the action there was before. A fault happens again when the
    // instruction is retried; a signal that was sent, or a breakpoint, is
    // raised again (it arrives once this handler returns).
    sigaction(signal, &s.previous[signal], nullptr);
    // Faults detected by the kernel carry a positive si_code, while kill and raise give zero or
    // less.
    if (info->si_code <= 0 || signal == SIGTRAP) raise(signal);
}

// Clearing the flag makes a second call do nothing.
void RestorePrevious() {
    CrashState& s = S();
    if (!s.installed) return;
    for (int signal : kSignals) sigaction(signal, &s.previous[signal], nullptr);
    s.installed = false;
}

// An alternate stack for the handler, so that a stack overflow still gets a
// report; one that is already there and big enough is kept.
void EnsureAltStack() {
    stack_t current{};
    // An existing stack is kept only if it is enabled and holds at least 65536 bytes. The setting
    // belongs to the calling thread alone.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= 64 * 1024)
        return;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    // On success the memory stays mapped for the rest of the run, since the kernel may switch to
    // it at any fault.
    if (sigaltstack(&stack, nullptr) != 0) munmap(memory, kAltStackSize);
}

}  // namespace

std::string CrashReportPath(const std::string& programPath) {
    const size_t slash = programPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = programPath.find_last_of('.');
    // Replaces an extension of three or more characters and otherwise appends: "/opt/game.exe"
    // gives "/opt/game.RPT", and "/opt/game.so" gives "/opt/game.so.RPT". A dot in a directory
    // name or at the start of the file name does not count, so "/opt/sim.d/game" gives
    // "/opt/sim.d/game.RPT".
    if (dot != std::string::npos && dot > nameStart && programPath.size() - dot - 1 >= 3)
        return programPath.substr(0, dot + 1) + "RPT";
    return programPath + ".RPT";
}

// Translates a signal and its si_code to the matching Windows exception code; the last two
// arguments matter only for SIGSEGV.
uint32_t CrashExceptionCode(int signal, int code, uintptr_t address, uintptr_t stackPointer) {
    switch (signal) {
    case SIGSEGV: {
        // Taken as larger minus smaller because the values are unsigned. A push that faults 8
        // bytes below the stack pointer gives 8, a stack overflow; a distance of exactly 65536 is
        // already an access violation.
        const uintptr_t distance = address > stackPointer ? address - stackPointer : stackPointer - address;
        return distance < kStackOverflowReach ? 0xC00000FD : 0xC0000005;
    }
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    default:
        // Keeps the signal number readable in the low bits: signal 6 gives 0xE0000006, for which
        // CrashExceptionName has no name.
        return 0xE0000000u | static_cast<uint32_t>(signal);
    }
}

// Returns a static string, or null for an unknown code, which the caller must handle. Some codes
// listed here are never returned by CrashExceptionCode.
const char* CrashExceptionName(uint32_t code) {
    switch (code) {
    case 0x80000001: return "GUARD_PAGE";
    case 0x80000002: return "DATATYPE_MISALIGNMENT";
    case 0x80000003: return "BREAKPOINT";
    case 0x80000004: return "SINGLE_STEP";
    case 0xC0000005: return "ACCESS_VIOLATION";
    case 0xC0000006: return "IN_PAGE_ERROR";
    case 0xC0000008: return "INVALID_HANDLE";
    case 0xC000001D: return "ILLEGAL_INSTRUCTION";
    case 0xC0000025: return "NONCONTINUABLE_EXCEPTION";
    case 0xC0000026: return "INVALID_DISPOSITION";
    case 0xC000008C: return "ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008D: return "FLT_DENORMAL_OPERAND";
    case 0xC000008E: return "FLT_DIVIDE_BY_ZERO";
    case 0xC000008F: return "FLT_INEXACT_RESULT";
    case 0xC0000090: return "FLT_INVALID_OPERATION";
    case 0xC0000091: return "FLT_OVERFLOW";
    case 0xC0000092: return "FLT_STACK_CHECK";
    case 0xC0000093: return "FLT_UNDERFLOW";
    case 0xC0000094: return "INT_DIVIDE_BY_ZERO";
    case 0xC0000095: return "INT_OVERFLOW";
    case 0xC0000096: return "PRIV_INSTRUCTION";
    case 0xC00000FD: return "STACK_OVERFLOW";
    default: return nullptr;
    }
}

void CrashReportInstall() {
    CrashState& s = S();
    // A second pass would save Handler itself as the previous action, and a fault would then
    // return to it instead of going on.
    if (s.installed) return;
    char program[kPathMax];
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    // Zero means failure, and a result that fills the buffer means the path may be cut off; in
    // both cases no handler is installed.
    if (n == 0 || n >= sizeof program) {
        debug("WARNING: no crash report: the program's path is not known");
        return;
    }
    const std::string report = CrashReportPath(program);
    std::memcpy(s.programPath, program, n + 1);
    std::memcpy(s.reportPath, report.c_str(), report.size() + 1);
    // Removes a report left by an earlier run, so that it is not taken for one from this run.
    std::remove(s.reportPath);

    const time_t now = time(nullptr);
    struct tm local{};
    // If the conversion fails the offset stays 0 and the report shows UTC.
    if (localtime_r(&now, &local)) s.utcOffset = local.tm_gmtoff;
    // Load what the handler touches now: the unwinder and the symbol lookup.
    Walk warm;
    _Unwind_Backtrace(CollectFrame, &warm);
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&CrashReportInstall), &info);

    // Comes before the handlers are installed, because SA_ONSTACK has an effect only where an
    // alternate stack is set.
    EnsureAltStack();
    struct sigaction action{};
    action.sa_sigaction = Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask only the signal being handled is blocked. A different fault while the
    // report is written enters Handler again, finds busy set and goes to its previous action.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, &s.previous[signal]);
    s.installed = true;
    std::atexit(RestorePrevious);
}
