// flyscript <data set> <output script> [frames]
//
// Runs the default mission as vexsim's repeatable headless run does (the
// manual clock, 30 frames a second, seed 1) with the tool's pilot at the
// controls, and writes what the pilot pressed and moved as an input script.
// Replayed through VEXINPUT with the same settings, the script flies the
// same flight. The run's own files go to a fresh folder under /tmp.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/module.h"
#include "platform/user.h"
#include "shell/progstart.h"
#include "shell/winmain.h"
#include "tools/flyscript/pilot.h"

namespace {
flyscript::Pilot* g_pilot = nullptr;
}  // namespace

// The frame wait sleeps once or more a frame; the linker sends those calls
// here, and the pilot takes its look after the sleep, when the frame's
// clock time has come.
extern "C" void __real__Z5Sleepj(DWORD milliseconds);
extern "C" void __wrap__Z5Sleepj(DWORD milliseconds) {
    __real__Z5Sleepj(milliseconds);
    if (g_pilot) g_pilot->Tick(timeGetTime());
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: flyscript <data set> <output script> [frames]\n");
        return 2;
    }
    const std::filesystem::path data = std::filesystem::absolute(argv[1]);
    const std::filesystem::path output = std::filesystem::absolute(argv[2]);
    const std::string frames = argc > 3 ? argv[3] : "18000";

    char pattern[] = "/tmp/flyscript.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("flyscript: run folder");
        return 1;
    }
    const std::filesystem::path run = pattern;
    const std::filesystem::path head = run / "head.txt";
    {
        std::ofstream out(head);
        out << flyscript::kJoystickLine << "\n";
    }
    if (chdir(run.c_str()) != 0) return 1;
    // Settings, registry and named objects of its own: nothing left by
    // other runs changes the flight, and a vexsim running meanwhile does not
    // count as a second instance.
    setenv("VEXSETTINGS", (run / "vexsettings.ini").c_str(), 1);
    setenv("VEXREGISTRY", (run / "registry.ini").c_str(), 1);
    setenv("VEXOBJECTS", ("flyscript" + std::to_string(getpid())).c_str(), 1);
    setenv("VEXDATA", data.c_str(), 1);
    setenv("VEXHEADLESS", "1", 1);
    setenv("VEXPANELHUB", "1,0", 1);
    setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);  // the phase script's test host, beside the tool
    setenv("VEXTESTMISSION", "1", 1);  // the circuit is written for the data set's mission
    setenv("VEXMANUALCLOCK", "1", 1);
    setenv("VEXCAMPAIGNSEED", "1", 1);
    setenv("VEXFPSLIMIT", "30", 1);
    setenv("VEXFLIGHTFRAMES", frames.c_str(), 1);
    setenv("VEXINPUT", head.c_str(), 1);

    flyscript::Pilot pilot;
    g_pilot = &pilot;
    PrepareProgram();
    char commandLine[] = "";
    const int code = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    g_pilot = nullptr;

    std::ofstream out(output);
    out << "# The player's circuit from the carrier, for a repeatable headless run\n"
           "# (VEXMANUALCLOCK=1, VEXCAMPAIGNSEED=1, VEXFPSLIMIT=30). Written by\n"
           "# tools/flyscript, which flew it closed-loop; regenerate it as\n"
           "# data/input/README.md says whenever the mission or the flight model\n"
           "# changes. Stick x and y and the throttle slider move; keys: Ctrl+1,\n"
           "# Ctrl+2 engines, W brake, Shift+C catapult, G gear, F flaps, H hook,\n"
           "# Shift+B call the ball.\n";
    for (const std::string& note : pilot.Notes()) out << "# " << note << "\n";
    out << flyscript::kJoystickLine << "\n";
    for (const std::string& event : pilot.Events()) out << event << "\n";
    out.close();
    std::fprintf(stderr, "flyscript: %zu events to %s; vexsim's code %d; run folder %s\n", pilot.Events().size(),
                 output.c_str(), code, run.c_str());
    return pilot.Trapped() ? 0 : 1;
}
