// vexsim headless on the deck with the data set's mouse script: the bezel,
// the mouse look's bands and the up-front pad, each logged as it acts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using vextest::Lines;

TEST(MouseFlight, TheScriptedMouseWorksTheBezelTheBandsAndThePad) {
    vextest::TempDir run;
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    const vextest::ChildResult result = vextest::RunInChild([&] {
        if (chdir(run.path().c_str()) != 0) _exit(90);
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", ("vexmouseflight" + std::to_string(getpid())).c_str(), 1);
        setenv("VEXPANELHUB", "1,0", 1);
        setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);  // the test host of the phase script
        for (const char* name : {"VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "VEXCHEATS", "VEXMSGBOX",
                                 "VEXFRAMESTATS", "VEXSHOTFRAMES", "VEXDRAWALL"})
            unsetenv(name);
        setenv("VEXHEADLESS", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXCAMPAIGNSEED", "1", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", "400", 1);
        setenv("VEXINPUT", (vextest::DataSet() + "/input/mouse.txt").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    });
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << log;
    std::vector<std::string> cockpit;
    int errors = 0;
    for (const std::string& line : Lines(log)) {
        if (line.rfind("ERROR", 0) == 0) ++errors;
        if (line.find("STATUS: Cockpit: bezel") != std::string::npos ||
            line.find("STATUS: Cockpit: mouse look") != std::string::npos ||
            line.find("STATUS: Cockpit: COM1") != std::string::npos)
            cockpit.push_back(line);
    }
    EXPECT_EQ(errors, 0) << log;
    // One request a click: 203 twice, 201 twice, none while a button is
    // held; COM1 changes once, to what the pad entered.
    EXPECT_EQ(cockpit, (std::vector<std::string>{
                           "STATUS: Cockpit: bezel button 15 of display 1: display 1 shows page 10",
                           "STATUS: Cockpit: mouse look request 203",
                           "STATUS: Cockpit: mouse look request 201",
                           "STATUS: Cockpit: mouse look request 201",
                           "STATUS: Cockpit: mouse look request 203",
                           "STATUS: Cockpit: COM1 reads 250.0",
                       }))
        << log;
}

}  // namespace
