// Writes the seeds of groups_fuzz into the corpus folder: one holder record
// of every family, written by the program's own savers and the theatre
// file's record writer, whole and as a bare body.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/theatre/holder.h"
#include "platform/arena.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatre.h"
#include "tools/theatre/oolwriter.h"

namespace {

// Builds one sample of each kind of holder record in memory, then stores the same bytes twice,
// with and without the file header. A single Fieldbook, opened for writing, collects everything:
// for each object main puts the holder tag that tells a reader which family follows, and the
// object saves itself behind it. The passive object and the cluster are plain structs, so
// oolwriter writes those instead. The holder scope is opened before the first tag and closed
// before the bytes are taken.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes, size_t from) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    // from must not exceed bytes.size(), as the subtraction is unsigned and would wrap.
    const bool ok = std::fwrite(bytes.data() + from, 1, bytes.size() - from, out) == bytes.size() - from;
    // fclose stands first so that it runs even after a short write. Its result counts too, since
    // buffered bytes may reach the disk, or fail to, only here.
    return std::fclose(out) == 0 && ok;
}

WOID Id(int type, int side, int number) {
    WOID id;
    id.Set(type, side, number, 255);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    using namespace theatrefuzz;
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(Holder());

    // A flight of two with a defined lineout, a route and an identified target.
    Squadron squadron;
    IdentifiedAirTarget air(Id(1, 2, 3), 41, 2.0f, 9);
    // The flight is given the addresses of squadron and air, so both are declared before it and
    // outlive it.
    AirTaskingOrderElement flight(9, &squadron, &air);
    flight.SetId(Id(1, 1, 0));
    flight.AssignAircraft(2, true);
    flight.DefineLineout(0);
    flight.SetLineoutOwner(0, AircraftLineout::kLocalPlayer);
    flight.SetName("Seed 1");
    for (int i = 0; i < 3; ++i) {
        Waypoint waypoint;
        waypoint.type = static_cast<uint8_t>(i);
        flight.Waypoints().Append(waypoint);
    }
    file.PutTag(kGroup);
    flight.SaveByType(file);
    squadron.SetName("Seed Squadron");
    file.PutTag(kSquadron);
    squadron.SaveWithinScope(file);

    PlacedGroup placed;
    placed.SetId(Id(2, 1, 2));
    placed.SetNode(nullptr, 3);
    placed.AddMember(10);
    placed.AddMember(11);
    file.PutTag(kGroup);
    placed.SaveByType(file);
    BackCompatPlacedGroup old;
    old.SetName("Old Legion");
    file.PutTag(kGroup);
    old.SaveByType(file);

    MultiStaticGroup multi;
    multi.SetId(Id(3, 7, 1));
    multi.SetName("Seed Depots");
    multi.AddMember(new CompositeGroundObject(20, 5, WOPosition::Zero));
    multi.AddMember(new PermanentGroundObject(20, 0, WOPosition::Zero));
    file.PutTag(kGroup);
    multi.SaveByType(file);
    multi.SetMemberDamage(1, 30);
    // A state record is read into the last static group, so this one has to come after multi and
    // before single. The damage of 30 is set once multi's full record is already written, which
    // leaves it to the state record alone.
    file.PutTag(kState);
    multi.SaveState(file);
    SingleStaticGroup single;
    single.SetMember(new PersistentCampaignObject(20, 3));
    file.PutTag(kGroup);
    single.SaveByType(file);

    // The record is built in place in raw zeroed memory of kRecordSize bytes, so it is taken down
    // in two steps, Destroy and then LowFree, and never with delete.
    auto* record = static_cast<StdBattleGroup*>(platform::LowAllocZeroed(StdBattleGroup::kRecordSize));
    StdBattleGroup::Construct(record);
    record->SetId(Id(4, 2, 0));
    record->AddShip(new PersistentCampaignObject(31, 20));
    record->seaZone = 502;
    record->seenBy[1] = 9;
    file.PutTag(kBattleGroup);
    record->Save(file);
    record->Destroy();
    platform::LowFree(record);

    LandTarget land(3, &placed, 1.0f, 5);
    SeaTarget sea(502, nullptr, 1.0f, 12);
    SeaPatrolTarget patrol(502, nullptr, 1.0f, 15);
    patrol.AddPatrolZone(503);
    PointTarget point(WOPosition::Zero, 1.0f, 4, 5);
    SearchTarget search(6, 2, 3, 7, 10, 10);
    for (const MissionTarget* target : std::initializer_list<const MissionTarget*>{&land, &sea, &patrol, &point, &search}) {
        file.PutTag(kTarget);
        target->SaveByType(file);
    }
    file.PutTag(kObject);
    CompositeGroundObject(20, 1, WOPosition::Zero).SaveByType(file);

    oolwriter::Object object;
    object.type = 20;
    object.position = {1.5f, -2.0f, 0.0f};
    object.controlTag = 15;
    file.PutTag(kPassive);
    oolwriter::WriteObject(file, object);
    oolwriter::Cluster cluster;
    oolwriter::Object composite = object;
    composite.composite = true;
    composite.points = {{{1, 2, 3}}};
    // The composite member stands between two plain ones, so a reader has to switch to the
    // composite form and back within one cluster.
    cluster.members = {object, composite, object};
    cluster.name = "Seed Cluster";
    cluster.node = 4;
    cluster.side = 1;
    file.PutTag(kCluster);
    oolwriter::WriteCluster(file, cluster);
    file.CloseScope();

    const std::vector<uint8_t> bytes = file.Bytes();
    file.Close();
    const std::string folder = argv[1];
    if (!Write(folder + "/theatre.tag", bytes, 0) || !Write(folder + "/theatre.body", bytes, Fieldbook::kHeaderSize))
        return 1;
    return 0;
}
