// Small helpers shared by the test programs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vextest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes, by the process that made it only: a forked
// child that exits normally leaves its parent's folders alone.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int owner_;
};

// Sets (or, with a null value, removes) an environment variable for the
// life of the object, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // Lines that start with prefix ("WARNING:", "ERROR:").
    std::vector<std::string> With(const std::string& prefix) const;
    // True when some line contains part.
    bool Has(const std::string& part) const;
    // Every line, one a line, for failure messages.
    std::string All() const;

private:
    static void Take(const char* line, void* self);
    std::vector<std::string> lines_;
};

// How a child process ended.
struct ChildResult {
    bool exited = false;  // ended through exit or _exit
    int code = 0;         // exit code when exited, else the signal number
};

// Runs fn in a forked child; the child ends with exit code 0 when fn returns.
ChildResult RunInChild(const std::function<void()>& fn);

// How to run vexsim itself for a test: headless on the manual clock, from
// the run's folder, with the data set, its settings, registry and runtime
// folder there and the host's own windows and modules left at their defaults.
struct VexsimRun {
    std::string program;   // empty: the build's bin/vexsim
    std::string script;    // VEXINPUT, the front-end script
    std::string objects;   // VEXOBJECTS' prefix (the process id follows)
    unsigned seconds = 300;  // alarm: a front end that never ends is a failure, not a hang
    std::vector<std::pair<std::string, std::string>> env;  // set after the rest
};

// Runs it with stdout and stderr in the run's "stderr.txt"; the exit code,
// 128 + the signal when it was killed, -1 when it could not be waited for.
int RunVexsim(const TempDir& run, const VexsimRun& how);

// Writes and reads whole files.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The text's lines, without their newlines.
std::vector<std::string> Lines(const std::string& text);

// The build tree and the source tree of the project: VEX_BUILD_DIR and
// VEX_SOURCE_DIR when set, else the folders the tests were built with.
std::string BuildDir();
std::string SourceDir();

// The default data set in the build tree (the vex_testdata target builds
// it). Read only: a test that changes files copies them first.
const std::string& DataSet();

}  // namespace vextest
