/*
 * Starts the process-wide services a campaign needs over a data set, and ends them again. The
 * constructor goes from settings to resources to table sources to the campaign. An early return
 * leaves campaign_ null, so Ok must hold before Get, Save or Load is used. Because the services
 * are shared, sessions must not overlap.
 */
#include "tools/campaign/campsession.h"

#include <cstdio>
#include <cstdlib>

#include "campaign/campaign.h"
#include "campaign/camptypes.h"
#include "campaign/custload.h"
#include "campaign/sideplan.h"
#include "campaign/waypgen.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "theatre/campdata.h"

namespace campsession {

namespace {

constexpr int kObjectTypes = 256;

}  // namespace

Session::Session(const std::string& dataSet, const std::string& store) {
    setenv("VEXDATA", dataSet.c_str(), 1);
    settings_ = SettingsInit(store.c_str());
    if (!settings_) {
        std::fprintf(stderr, "campsession: the settings of %s did not start\n", dataSet.c_str());
        return;
    }
    resources_ = ResInit(GameClock::RealTime, false, 0x4000, 200000);
    const std::string tables = dataSet + "/camptabl.nob";
    if (!resources_ || ResAdd(tables.c_str(), 1) != RES_OK) {
        std::fprintf(stderr, "campsession: %s cannot be mounted\n", tables.c_str());
        return;
    }
    campaigntables::SetSource(campaigntables::ResourceSource(kObjectTypes));
    CustomLoadout::SetTableSource(CustomLoadout::ResourceSystem());
    WaypointTableSource::Set(WaypointTableSource::ResourceSystem());
    // The sides tell aircraft from other types by the property database.
    if (PropertyManager::Load()) {
        SideTypes::SetDatabase(&SideTypes::PropertyDatabase());
        CampaignData::SetTypeSource(&camptypes::FromProperties);
        RouteTypes::SetDatabase(&RouteTypes::PropertyDatabase());
    }
    // Created last, with the table sources in place. A property database that fails to load leaves
    // the type sources unset but does not stop this.
    campaign_ = Campaign::Create();
}

Session::~Session() {
    // The campaign goes first, while its sources are still set; resources and settings go last.
    // The flags cover an early return: if the table file fails to mount, the resource system still
    // has to be ended.
    if (campaign_) Campaign::Destroy();
    SideTypes::SetDatabase(nullptr);
    CampaignData::SetTypeSource(nullptr);
    RouteTypes::SetDatabase(nullptr);
    WaypointTableSource::Set(nullptr);
    PropertyManager::Release();
    campaigntables::SetSource({});
    CustomLoadout::ReleaseSlotTable();
    CustomLoadout::SetTableSource(nullptr);
    if (resources_) ResTerm();
    if (settings_) SettingsTerm();
}

std::vector<uint8_t> Session::Save() {
    Fieldbook file;
    file.OpenForWrite();
    campaign_->Save(&file);
    return file.Bytes();
}

bool Session::Load(const std::vector<uint8_t>& bytes) {
    Fieldbook file;
    // On failure the campaign is left as it was.
    if (!file.OpenForRead(bytes.data(), bytes.size())) return false;
    campaign_->Load(&file);
    return true;
}

}  // namespace campsession
