/*
 * Checks how a crash is turned into a report, first in parts and then end to end. The plain tests
 * feed paths and signal numbers straight to the functions that name the report and the exception.
 * The fixture tests copy a helper program into a temporary folder, run it in a forked child with a
 * word that picks the fault, then read both the wait status and the report written beside the
 * copy.
 */
#include "shell/crashrpt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/testsupport.h"

namespace {

// Only the last path component counts, so the dot in vex.d is left alone. An extension of three or
// more characters is replaced, as .EXE and .bin2 are; the two of .ab are too few, so .RPT is added
// after them. A dot that begins the name starts no extension, which keeps .vexsim whole.
TEST(CrashReportPathTest, ReplacesALongEnoughExtensionElseAppends) {
    const struct {
        const char* program;
        const char* report;
    } cases[] = {
        {"/opt/vex/VEXSIM.EXE", "/opt/vex/VEXSIM.RPT"}, {"/opt/vex/vexsim", "/opt/vex/vexsim.RPT"},
        {"/opt/vex.d/vexsim", "/opt/vex.d/vexsim.RPT"}, {"/opt/vex/vexsim.ab", "/opt/vex/vexsim.ab.RPT"},
        {"/opt/vex/vexsim.bin2", "/opt/vex/vexsim.RPT"}, {"/opt/vex/.vexsim", "/opt/vex/.vexsim.RPT"},
    };
    for (const auto& c : cases) EXPECT_EQ(CrashReportPath(c.program), c.report) << c.program;
}

TEST(CrashExceptionCodeTest, MapsSignalsToExceptions) {
    const uintptr_t sp = 0x7fff0000;
    EXPECT_EQ(CrashExceptionCode(SIGSEGV, SEGV_MAPERR, 0x10, sp), 0xC0000005u);
    // Signal and code equal those of the line before; only the address differs. A fault 8 bytes
    // below the stack pointer counts as a stack overflow, one at 0x10, far from it, as an access
    // violation.
    EXPECT_EQ(CrashExceptionCode(SIGSEGV, SEGV_MAPERR, sp - 8, sp), 0xC00000FDu);
    EXPECT_EQ(CrashExceptionCode(SIGFPE, FPE_INTDIV, 0, sp), 0xC0000094u);
    EXPECT_EQ(CrashExceptionCode(SIGFPE, FPE_FLTDIV, 0, sp), 0xC000008Eu);
    EXPECT_EQ(CrashExceptionCode(SIGILL, ILL_ILLOPN, 0, sp), 0xC000001Du);
    EXPECT_EQ(CrashExceptionCode(SIGILL, ILL_PRVOPC, 0, sp), 0xC0000096u);
    EXPECT_EQ(CrashExceptionCode(SIGBUS, BUS_ADRALN, 0, sp), 0x80000002u);
    EXPECT_EQ(CrashExceptionCode(SIGTRAP, TRAP_BRKPT, 0, sp), 0x80000003u);
    EXPECT_EQ(CrashExceptionCode(SIGTRAP, TRAP_TRACE, 0, sp), 0x80000004u);
    EXPECT_STREQ(CrashExceptionName(0xC0000005), "ACCESS_VIOLATION");
    EXPECT_STREQ(CrashExceptionName(0xC00000FD), "STACK_OVERFLOW");
    // A code without a name gives null, not a substitute text.
    EXPECT_EQ(CrashExceptionName(0xC0000135), nullptr);
}

// The helper program runs as a copy in a folder of the test's own, so that
// tests side by side never share a report. The sanitizers leave the fault
// signals alone in it: the report must be written by our handler, and the
// process must end with the fault itself.
class CrashReportTest : public testing::Test {
protected:
    std::string Copy(const std::string& name) {
        const std::string path = dir_.file(name);
        std::filesystem::copy_file(vextest::BuildDir() + "/bin/crashchild", path);
        return path;
    }
    // The wait status of the program run with the argument.
    static int Run(const std::string& program, const char* how) {
        // The environment is set after the fork, so the changes reach the helper and not the test
        // process.
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0", 1);
            setenv("LD_LIBRARY_PATH", (vextest::BuildDir() + "/bin").c_str(), 1);
            execl(program.c_str(), program.c_str(), how, static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers inherited from the test
            // process, and a normal exit with 127 cannot pass for death by signal.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    vextest::TempDir dir_;
};

TEST_F(CrashReportTest, AFaultWritesTheReportAndStillEndsTheProcess) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the faults are made with x86-64 instructions";
#endif
    const struct {
        const char* how;
        int signal;
        const char* exception;
    } cases[] = {
        {"segv", SIGSEGV, "C0000005 ACCESS_VIOLATION"}, {"fpe", SIGFPE, "C0000094 INT_DIVIDE_BY_ZERO"},
        {"ill", SIGILL, "C000001D ILLEGAL_INSTRUCTION"}, {"trap", SIGTRAP, "80000003 BREAKPOINT"},
        {"bus", SIGBUS, "C0000006 IN_PAGE_ERROR"},      {"overflow", SIGSEGV, "C00000FD STACK_OVERFLOW"},
    };
    // One copy serves all cases, and each run leaves its report at the same path. The exception
    // code looked for differs from case to case, so a report left by the case before would not
    // pass.
    const std::string program = Copy("crashchild");
    for (const auto& c : cases) {
        const int status = Run(program, c.how);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.how << " status " << status;
        const std::string report = vextest::ReadFile(program + ".RPT");
        const std::string rule(55, '=');
        EXPECT_EQ(report.rfind(rule + "\nDate: ", 0), 0u) << report;
        EXPECT_TRUE(std::regex_search(report, std::regex("Date: \\d\\d/\\d\\d/\\d\\d  Time: \\d\\d:\\d\\d:\\d\\d\n")));
        EXPECT_NE(report.find("Exception code: " + std::string(c.exception) + "\n"), std::string::npos) << report;
        EXPECT_TRUE(std::regex_search(report, std::regex("\nRAX:[0-9A-F]{16}\n")));
        EXPECT_TRUE(std::regex_search(report, std::regex("\nCS:RIP:[0-9A-F]{4}:[0-9A-F]{16}\n")));
        EXPECT_NE(report.find("\nFlags:"), std::string::npos);
        EXPECT_NE(report.find("\nCall stack:\n"), std::string::npos);
        // The overflow faults inside its recursing function, the other cases in CrashChildFault.
        // Only those others must list main, since a runaway recursion puts a long run of its own
        // frames before it.
        const char* function = std::string(c.how) == "overflow" ? "  CrashChildRecurse+" : "  CrashChildFault+";
        EXPECT_NE(report.find(function), std::string::npos) << report;
        if (std::string(c.how) != "overflow") {
            EXPECT_NE(report.find("  main+"), std::string::npos) << report;
        }
        // The faulting instruction, in a segment of the program.
        EXPECT_TRUE(std::regex_search(
            report, std::regex("Fault address:  [0-9A-F]{16} 0[1-9]:[0-9A-F]{8} " + program + "\n")))
            << report;
    }
}

TEST_F(CrashReportTest, TheReportTakesTheProgramsNameAndTheOldOneGoes) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the faults are made with x86-64 instructions";
#endif
    const std::string program = Copy("crashchild.EXE");
    const std::string report = dir_.file("crashchild.RPT");
    vextest::WriteFile(report, "an old report");
    // A run without a fault must also remove the old report, so the one read after the next run
    // can only come from that fault.
    const int status = Run(program, "none");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(report));
    Run(program, "segv");
    EXPECT_NE(vextest::ReadFile(report).find("ACCESS_VIOLATION"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(program));
}

}  // namespace
