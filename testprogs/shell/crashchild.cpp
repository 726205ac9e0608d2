// A small program that sets up the crash report and then faults as its
// argument says; the crash report's tests run it as a child process.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/crashrpt.h"

extern "C" {

volatile int g_crashDepthLimit = INT_MAX;

__attribute__((noinline)) int CrashChildRecurse(int depth) {
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    if (depth == g_crashDepthLimit) return 0;
    return CrashChildRecurse(depth + 1) + pad[0];
}

__attribute__((noinline)) void CrashChildFault(const char* how) {
#if defined(__x86_64__)
    if (std::strcmp(how, "segv") == 0) {
        asm volatile("movl $1, (%0)" : : "r"(uintptr_t{16}) : "memory");
    } else if (std::strcmp(how, "fpe") == 0) {
        asm volatile("movl $1, %%eax\n\tcltd\n\txorl %%ecx, %%ecx\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
    } else if (std::strcmp(how, "ill") == 0) {
        asm volatile("ud2");
    } else if (std::strcmp(how, "trap") == 0) {
        asm volatile("int3");
    } else if (std::strcmp(how, "bus") == 0) {
        char name[] = "/tmp/crashchild.XXXXXX";
        const int fd = mkstemp(name);
        unlink(name);
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);  // beyond the file's end
        asm volatile("movl (%0), %%eax" : : "r"(page) : "eax", "memory");
    } else if (std::strcmp(how, "overflow") == 0) {
        CrashChildRecurse(0);
    }
#else
    (void)how;
#endif
}

}  // extern "C"

int main(int argc, char** argv) {
    CrashReportInstall();
    if (argc > 1) CrashChildFault(argv[1]);
    return 0;
}
