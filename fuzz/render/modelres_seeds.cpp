// Writes writer-made model archives into the fuzz corpus folder given as
// argument: the data set's catalogue, and its lists in the models' archive.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/model/modelwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: modelres_seeds <corpus folder>\n");
        return 2;
    }
    std::ifstream in(std::string(VEX_SOURCE_DIR) + "/data/models/catalogue.txt");
    std::stringstream text;
    text << in.rdbuf();
    modelwriter::Catalogue catalogue;
    std::string error;
    nob::Archive models(62000), lists(modelwriter::kListBase);
    if (!modelwriter::ParseCatalogue(text.str(), catalogue, &error) ||
        !modelwriter::BuildArchives(catalogue, models, lists, &error) ||
        !models.Write(std::string(argv[1]) + "/objmodels.nob", &error)) {
        std::fprintf(stderr, "modelres_seeds: %s\n", error.c_str());
        return 1;
    }
    // A small one: two models and their parts.
    catalogue.models.resize(2);
    catalogue.lists.clear();
    nob::Archive small(62000), none(modelwriter::kListBase);
    if (!modelwriter::BuildArchives(catalogue, small, none, &error) ||
        !small.Write(std::string(argv[1]) + "/small.nob", &error)) {
        std::fprintf(stderr, "modelres_seeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
