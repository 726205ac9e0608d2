/*
 * Gives the test programs temporary folders, environment changes that undo themselves, log
 * capture, child processes and whole-file helpers. The scoped classes do their work in the
 * constructor and undo it in the destructor. RunInChild runs a function in a fork of the test,
 * while RunVexsim forks and then replaces the child with the program itself; both wait for the
 * child and report how it ended.
 */
#include "tests/support/testsupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "outside/corekit/corekit.h"

namespace vextest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vextest.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    owner_ = getpid();
}

TempDir::~TempDir() {
    if (getpid() != owner_) return;
    std::error_code ec;
    // With ec a failed removal is ignored; an exception leaving a destructor would end the
    // program.
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv may invalidate getenv's pointer. When the variable
    // was not set, old_ stays empty and the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

LogCapture::LogCapture() { debug_set_sink(&LogCapture::Take, this); }

// This sets no sink instead of restoring an earlier one, so end one capture before starting the
// next.
LogCapture::~LogCapture() { debug_set_sink(nullptr, nullptr); }

void LogCapture::Take(const char* line, void* self) { static_cast<LogCapture*>(self)->lines_.emplace_back(line); }

std::vector<std::string> LogCapture::With(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines_)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

bool LogCapture::Has(const std::string& part) const {
    for (const std::string& line : lines_)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::string LogCapture::All() const {
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
}

ChildResult RunInChild(const std::function<void()>& fn) {
    // The child's temporary folders go into one of the parent's: a child
    // that ends through _exit never removes its own.
    const TempDir scratch;
    // Text still buffered at the fork would be written by both processes.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TMPDIR", scratch.path().c_str(), 1);
        // A failed EXPECT in fn is recorded in the child only. To report failure, fn has to end
        // the process with a code of its own.
        fn();
        std::fflush(nullptr);
        _exit(0);
    }
    ChildResult result;
    int status = 0;
    // When the fork or the wait fails, the result says not exited with code 0, which no real
    // signal gives.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.code = WTERMSIG(status);
    }
    return result;
}

int RunVexsim(const TempDir& run, const VexsimRun& how) {
    const std::string program = how.program.empty() ? BuildDir() + "/bin/vexsim" : how.program;
    const std::string runtime = run.file("runtime");
    mkdir(runtime.c_str(), 0700);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Codes 90, 91 and 92 mean that the folder, the output file or the start of the program
        // failed.
        if (chdir(run.path().c_str()) != 0) _exit(90);
        for (const char* name : {"VEXPANELHUB", "VEXPANELWND", "VEXFLYWINDOW", "VEXNETSESSION", "VEXSOUNDWAV", "DISPLAY",
                                 "WAYLAND_DISPLAY", "VEXMSGBOX", "VEXUIMODULE", "VEXREGENERATEMISSIONS", "VEXSHOTFRAMES"})
            unsetenv(name);
        setenv("VEXHEADLESS", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXDATA", DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        // execl keeps the process id, so this suffix is the id vexsim itself will have.
        setenv("VEXOBJECTS", (how.objects + std::to_string(getpid())).c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("VEXINPUT", how.script.c_str(), 1);
        for (const auto& [name, value] : how.env) setenv(name.c_str(), value.c_str(), 1);
        const std::string out = run.file("stderr.txt");
        // Both streams share one open file and one offset, so neither overwrites the other.
        if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(91);
        // The alarm outlives execl. If the program does not handle the signal it is killed, and
        // the caller sees 128 + SIGALRM.
        alarm(how.seconds);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(92);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but empty lines inside the text are kept.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened reads as an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::string BuildDir() {
    const char* dir = std::getenv("VEX_BUILD_DIR");
    return dir ? dir : VEX_BUILD_DIR_DEFAULT;
}

std::string SourceDir() {
    const char* dir = std::getenv("VEX_SOURCE_DIR");
    return dir ? dir : VEX_SOURCE_DIR_DEFAULT;
}

const std::string& DataSet() {
    // The path is fixed at the first call, while the check below runs at each call and still
    // returns the path after recording a failure.
    static const std::string dir = BuildDir() + "/testdata";
    if (!std::filesystem::is_directory(dir)) ADD_FAILURE() << dir << " is missing: build the vex_testdata target";
    return dir;
}

}  // namespace vextest
