/*
 * These tests check how Windows module names become shared libraries beside the program, and how
 * exports are found in them. Loading, lookup and release are followed through one test library,
 * then a missing one, then the running program itself. The handles are counted, so the number of
 * loads and frees in a test must match.
 */
#include "platform/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/kernel.h"

// C linkage keeps the name unmangled, so TheProgramItself can look it up as a string and expect 7
// from the call.
extern "C" int VexTestProgramExport() { return 7; }

namespace {

using Answer = int (*)();

TEST(Modules, OneNameRule) {
    const std::string folder = platform::ProgramFolder();
    EXPECT_EQ(platform::ModulePath("VEXTESTMOD.DLL"), folder + "/libvextestmod.so");
    EXPECT_EQ(platform::ModulePath("PANELHUB"), folder + "/libpanelhub.so");
    // The folder and extension are dropped, the rest is lowercased and put between "lib" and
    // ".so", whatever folder was asked for.
    EXPECT_EQ(platform::ModulePath("C:\\Games\\PAGE05.DLL"), folder + "/libpage05.so");
    char self[4096] = {};
    // readlink writes no terminator. The zeroed array and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(folder, std::string(self).substr(0, std::string(self).find_last_of('/')));
}

TEST(Modules, LoadsByWindowsNameAndFindsOwnExports) {
    HMODULE module = LoadLibraryExA("VEXTESTMOD.DLL", nullptr, 0);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(GetProcAddress(module, "VexTestModuleAnswer"), nullptr);
    auto answer = reinterpret_cast<Answer>(platform::FindExport(module, "VexTestModuleAnswer"));
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "sched_yield"), nullptr);  // a dependency's, not the module's
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetModuleHandleA("vextestmod.dll"), module);
    EXPECT_EQ(LoadLibraryA("VexTestMod"), module);
    char path[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
    EXPECT_EQ(std::string(path), platform::ModulePath("VEXTESTMOD.DLL"));
    // Two loads were made, by LoadLibraryExA and LoadLibraryA, so two frees succeed and the third
    // fails. GetModuleHandleA adds no reference.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module));
}

TEST(Modules, MissingModuleIsNullAndSilent) {
    std::vector<std::string> lines;
    debug_set_sink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                   &lines);
    EXPECT_EQ(LoadLibraryExA("PAGE19.DLL", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("PAGE19.DLL"), nullptr);
    EXPECT_FALSE(FreeLibrary(GetModuleHandleA("PAGE19.DLL")));
    // The sink points at a local vector, so it is removed before the test ends.
    debug_set_sink(nullptr, nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST(Modules, TheProgramItself) {
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    FARPROC found = GetProcAddress(program, "VexTestProgramExport");
    ASSERT_NE(found, nullptr);
    void* exported = platform::FindExport(nullptr, "VexTestProgramExport");
    EXPECT_EQ(exported, reinterpret_cast<void*>(found));
    EXPECT_EQ(reinterpret_cast<Answer>(exported)(), 7);
    EXPECT_EQ(GetProcAddress(program, "sched_yield"), nullptr);  // the C library's

    char self[4096] = {};
    readlink("/proc/self/exe", self, sizeof self - 1);
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, MAX_PATH), std::string(self).size());
    EXPECT_STREQ(path, self);
    // Room for four characters and the terminator. A cut path returns the full buffer size, not
    // the length.
    char cut[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), sizeof cut);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(cut), std::string(self).substr(0, 4));
}

}  // namespace
