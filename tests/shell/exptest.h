// What the export tests share: the default data set of the build tree, and a
// fixture with the resource system, the settings on a data folder and the
// campaign singleton.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "campaign/campaign.h"
#include "campaign/custload.h"
#include "outside/settings/settings.h"
#include "shell/propmgr.h"
#include "tests/shell/restest.h"

namespace exptest {

using vextest::DataSet;

class Fixture : public restest::Fixture {
protected:
    // The settings search data (the test's own folder by default).
    void SetUp() override { SetUpWith(dir.path()); }
    void SetUpWith(const std::string& data) {
        restest::Fixture::SetUp();
        setenv("VEXDATA", data.c_str(), 1);
        ASSERT_TRUE(SettingsInit(store.file("vexsettings.ini").c_str()));
        CustomLoadout::SetTableSource(CustomLoadout::ResourceSystem());
        Campaign::Create();
    }
    void TearDown() override {
        CustomLoadout::ReleaseSlotTable();
        CustomLoadout::SetTableSource(nullptr);
        PropertyManager::Release();
        Campaign::Destroy();
        SettingsTerm();
        restest::Fixture::TearDown();
    }
    bool Has(const std::string& part) const {
        for (const std::string& line : log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    vextest::TempDir store;
};

}  // namespace exptest
