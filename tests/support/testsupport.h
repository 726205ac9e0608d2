// Small helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>

namespace vextest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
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
};

// How a child process ended.
struct ChildResult {
    bool exited = false;  // ended through exit or _exit
    int code = 0;         // exit code when exited, else the signal number
};

// Runs fn in a forked child; the child ends with exit code 0 when fn returns.
ChildResult RunInChild(const std::function<void()>& fn);

// Writes and reads whole files.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The build tree and the source tree of the project: VEX_BUILD_DIR and
// VEX_SOURCE_DIR when set, else the folders the tests were built with.
std::string BuildDir();
std::string SourceDir();

}  // namespace vextest
