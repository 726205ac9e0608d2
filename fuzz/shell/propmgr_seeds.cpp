// Writes writer-made object property databases into the fuzz corpus folder
// given as argument.
#include <cstdio>
#include <string>

#include "tools/objprop/propwriter.h"

// Builds three property databases in memory, from one without records to one that mixes several,
// and writes each as an archive into the given folder. The first failed write ends the program
// with 1, leaving the files already written; a wrong argument count gives 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: propmgr_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    objprop::Database empty;
    objprop::Database one;
    one.Add(1, 50).SetNames("Explosion");
    objprop::Database many;
    many.SetSpecial(7, 50);
    objprop::Record& aircraft = many.Add(4, 1);
    aircraft.SetNames("Vex", "VX-1 Vex");
    aircraft.SetClass(1, 1, 1, true);
    aircraft.AddHardpoint(-5.0f, 0.4f, 0.0f, 0, true);
    aircraft.AddHardpoint(5.0f, 0.4f, 0.0f, 1, true);
    aircraft.SetWreckage({{60, 7}, {61, 8}, {62, 9}});
    // The aircraft reference is finished with before this Add, so nothing depends on it staying
    // valid as the database grows.
    objprop::Record& ground = many.Add(5, 30);
    ground.AddHardpoint(0.0f, 1.4f, 0.5f, 0, true);
    ground.SetWreckage({{63, -1}});
    many.Add(10, 20).SetWreckage({{64, 1}, {65, 2}});
    // Gives records to type 50, named by SetSpecial, and to the types 60 to 65 listed as wreckage
    // above. No number repeats one already added.
    for (uint16_t type : {50, 60, 61, 62, 63, 64, 65}) many.Add(1, type).SetClass(8, 1, 0, false);
    const std::pair<const char*, const objprop::Database*> seeds[] = {
        {"empty.nob", &empty}, {"one.nob", &one}, {"many.nob", &many}};
    for (const auto& [name, database] : seeds) {
        std::string error;
        if (!database->Write(folder + "/" + name, &error)) {
            std::fprintf(stderr, "propmgr_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
