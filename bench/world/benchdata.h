// A data folder of its own for a world benchmark: the property database and
// the object-type table written there, the settings and the resource system
// started on it; all gone with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "tools/objprop/propwriter.h"
#include "tools/wodtable/wodwriter.h"

namespace benchdata {

struct Data {
    Data(const objprop::Database& properties, const wodtable::Table& types) {
        char pattern[] = "/tmp/vexbench.XXXXXX";
        folder = mkdtemp(pattern);
        std::string error;
        if (!properties.Write(folder + "/objprop.nob", &error) || !types.Write(folder + "/wodtable.nob", &error))
            std::abort();
        setenv("VEXDATA", folder.c_str(), 1);
        SettingsInit((folder + "/settings.ini").c_str());
        ResInit(timeGetTime, false, 0x4000, 200000);
    }
    ~Data() {
        ResTerm();
        SettingsTerm();
        std::filesystem::remove_all(folder);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    std::string folder;
};

// The property database alone, written to a data folder of its own and
// loaded.
struct Properties {
    explicit Properties(const objprop::Database& properties) : files(properties, wodtable::Table{}) {
        if (!PropertyManager::Load()) std::abort();
    }
    ~Properties() { PropertyManager::Release(); }

    Data files;
};

}  // namespace benchdata
