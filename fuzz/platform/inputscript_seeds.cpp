// Writes input scripts (the data set's kinds of lines) into the fuzz corpus
// folder given as argument.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: inputscript_seeds <corpus folder>\n");
        return 2;
    }
    const std::vector<std::string> seeds = {
        "joystick name=\"Vex Stick\" axes=x,y,rz,slider1 buttons=12 hats=1\n1000 key 0x39 down\n1080 key 57 up\n"
        "2000 joy 0 button 0 down\n2000 joy 0 hat 0 9000\n2500 joy 0 axis slider1 0\n3000 mouse move 5 -3\n"
        "3000 mouse button 0 down\n",
        "ui wait 1000\nui expect 1101 \"Main menu\"\nui answer 1\nui click 1105\nui wait 500\nui expect 1101\n"
        "ui answer 6\nui click 1002\n",
        "ui rclick 14003\nui drag 24010 -40 12\nui key 0x0D\nui text \"Maverick two\"\n# comment\n",
    };
    return fuzzseeds::Write(argv[1], seeds);
}
