// Collects the debug lines written while it lives.
#pragma once

#include <string>
#include <vector>

#include "outside/corekit/corekit.h"

class LogCapture {
public:
    LogCapture() { debug_set_sink(&LogCapture::Receive, this); }
    ~LogCapture() { debug_set_sink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }

private:
    static void Receive(const char* line, void* user) { static_cast<LogCapture*>(user)->lines_.push_back(line); }
    std::vector<std::string> lines_;
};

// Sets an environment switch for the life of the object.
class EnvSwitch {
public:
    explicit EnvSwitch(const char* name) : name_(name) { setenv(name, "1", 1); }
    ~EnvSwitch() { unsetenv(name_); }
    EnvSwitch(const EnvSwitch&) = delete;
    EnvSwitch& operator=(const EnvSwitch&) = delete;

private:
    const char* name_;
};
