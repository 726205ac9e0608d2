// The data set's object models for tests and benchmarks that draw them:
// data/models/catalogue.txt written by the model writer into an archive in
// a folder and mounted, the model ids by name. The resource system must be
// started (ResInit) first.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "shell/resource.h"
#include "tools/model/modelwriter.h"
#include "tools/nob/nobwriter.h"

namespace catmodels {

// False with the reason when the catalogue cannot be read, written or
// mounted. With a list archive's name the model lists are written and
// mounted too.
inline bool Mount(const std::string& sourceDir, const std::string& folder, std::map<std::string, uint32_t>* ids,
                  std::string* error, const char* listArchive = nullptr) {
    std::ifstream in(sourceDir + "/data/models/catalogue.txt");
    std::stringstream text;
    text << in.rdbuf();
    modelwriter::Catalogue catalogue;
    nob::Archive models(62000), lists(modelwriter::kListBase);
    const std::string archive = folder + "/objmodels.nob";
    if (!modelwriter::ParseCatalogue(text.str(), catalogue, error) ||
        !modelwriter::BuildArchives(catalogue, models, lists, error, ids) || !models.Write(archive, error))
        return false;
    if (ResAdd(archive.c_str(), 1) < 0) {
        if (error) *error = archive + " cannot be mounted";
        return false;
    }
    if (!listArchive) return true;
    const std::string listPath = folder + "/" + listArchive;
    if (!lists.Write(listPath, error)) return false;
    if (ResAdd(listPath.c_str(), 1) < 0) {
        if (error) *error = listPath + " cannot be mounted";
        return false;
    }
    return true;
}

}  // namespace catmodels
