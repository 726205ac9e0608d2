// The crash report: a fault signal (an unhandled exception) writes a text
// report next to the program with the exception, the fault address (module,
// segment and offset), the registers and the call stack, then goes on to
// the action that was there before, so the process still ends with the
// fault. Set up once at the program's start, before WinMain.
#pragma once

#include <cstdint>
#include <string>

// Installs the handlers on an alternate stack and removes an old report.
// The handlers that were there before come back at exit.
void CrashReportInstall();

// The report's name for a program path: the extension (the last "." of the
// file name with at least three characters after it) replaced by "RPT",
// else ".RPT" appended, so the report never replaces the program.
std::string CrashReportPath(const std::string& programPath);

// The Windows exception code of a fault signal: the signal, its si_code,
// the fault address and the stack pointer at the fault.
uint32_t CrashExceptionCode(int signal, int code, uintptr_t address, uintptr_t stackPointer);
// The name of an exception code, or null for one without a name.
const char* CrashExceptionName(uint32_t code);
