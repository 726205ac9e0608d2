// The archives the main window mounts at start-up: forms.nob with the
// formation-type table (resource 6001, from data/forms/formations.txt) and
// camptabl.nob (id base 60000), which holds the loadout tables
// (tools/vexdata/loadout.h) and the campaign tables once the planner has
// them.
#include <cstring>
#include <sstream>
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/vexdata/archive.h"
#include "tools/nob/nobwriter.h"
#include "tools/vexdata/loadout.h"
#include "tools/campaign/waypwriter.h"
#include "world/formtype.h"

namespace {

constexpr int kFormsBase = 6000;
constexpr int kCampaignTablesBase = 60000;
constexpr const char* kFormationsSource = "forms/formations.txt";
constexpr const char* kWaypointsSource = "campaign/waypoints.txt";
constexpr int kWaypointTableIndex = 11;  // 60023 (ids step by two)

// One record per non-comment line; false (logged) on a malformed line.
bool ParseFormations(const std::string& text, std::vector<FormationType>& types) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        FormationType type;
        std::memset(&type, 0, sizeof type);
        std::istringstream numbers(line);
        numbers >> type.inUse >> type.nameId;
        for (auto& slot : type.slots)
            for (float& v : slot) numbers >> v;
        for (auto& row : type.rows)
            for (float& v : row) numbers >> v;
        std::string rest;
        if (numbers.fail() || (numbers >> rest)) {
            debug("ERROR: %s line %d: a formation type needs 32 numbers", kFormationsSource, lineNumber);
            return false;
        }
        types.push_back(type);
    }
    return true;
}

// The waypoint table after the loadout tables, its formations checked
// against the formation types.
bool AddWaypointTable(vextools::Context& context, nob::Archive& tables, int formationTypes) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kWaypointsSource), text)) return false;
    context.Claim(kWaypointsSource);
    std::vector<waypwriter::Entry> entries;
    std::string error;
    nob::Blob table;
    if (!waypwriter::Parse(text, entries, &error) || !waypwriter::Write(entries, formationTypes, table, &error)) {
        debug("ERROR: %s: %s", kWaypointsSource, error.c_str());
        context.output.Fail();
        return false;
    }
    while (int(tables.count()) < kWaypointTableIndex) tables.Add(ResTypeCode("NONE"), nob::Blob());
    tables.Add(ResTypeCode("WAYP"), table);
    return true;
}

bool BuildShellArchives(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kFormationsSource), text)) return false;
    context.Claim(kFormationsSource);
    std::vector<FormationType> types;
    if (!ParseFormations(text, types)) return false;

    nob::Blob table;
    table.PutRef(sizeof(FormationTable));  // the records follow the header
    table.Put(static_cast<int32_t>(types.size()));
    table.Put(static_cast<uint16_t>(0));
    table.Put(static_cast<uint16_t>(0));
    table.Put(static_cast<uint32_t>(0));
    for (const FormationType& type : types) table.Put(type);
    nob::Archive forms(kFormsBase);
    forms.Add(ResTypeCode("FORM"), table);

    nob::Archive campaignTables(kCampaignTablesBase);
    return AddLoadoutTables(context, campaignTables) &&
           AddWaypointTable(context, campaignTables, static_cast<int>(types.size())) && vexdata::WriteArchive(context, forms, "forms.nob") &&
           vexdata::WriteArchive(context, campaignTables, "camptabl.nob");
}

vextools::StepRegistrar registrar("shell", 200, BuildShellArchives);

}  // namespace
