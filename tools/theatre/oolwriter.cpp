/*
 * Puts plain object and cluster values into a Fieldbook as tagged records, by two routes. The
 * direct route writes the tags itself: an object's tags sit in a scope chosen by its composite
 * flag, and a cluster nests one such record per member behind a class-type byte. The other route
 * fills an OOLCluster, has ConvertCluster make a StaticGroup of it and lets that group save
 * itself. Opening and closing the Fieldbook is left to the caller.
 */
#include "tools/theatre/oolwriter.h"

#include "outside/fieldbook/fieldbook.h"
#include <memory>

#include "theatre/gndgroup.h"
#include "theatre/oolall.h"

namespace oolwriter {

namespace {

void WriteObjectTags(Fieldbook& file, const Object& object) {
    file.PutTag(8);
    file.PutUInt16(object.type);
    // A set flag is a bare tag with no value after it; a clear flag leaves no trace.
    if (object.redTeam) file.PutTag(9);
    if (object.blueTeam) file.PutTag(10);
    if (object.neutral) file.PutTag(11);
    file.PutTag(12);
    file.PutInt32(object.uniqueId);
    // The field's value is itself the tag written, so a value outside 13 to 16, such as the
    // default 0, writes nothing.
    if (object.controlTag >= 13 && object.controlTag <= 16) file.PutTag(object.controlTag);
    file.PutTag(17);
    file.StartList();
    for (float v : object.position) file.PutFloat(v);
    file.EndList();
    file.PutTag(18);
    file.PutFloat(object.heading);
    if (!object.composite) return;
    for (const auto& point : object.points) {
        file.PutTag(20);
        file.StartList();
        for (int32_t v : point) file.PutInt32(v);
        file.EndList();
    }
}

}  // namespace

void WriteObject(Fieldbook& file, const Object& object) {
    file.OpenScope(object.composite ? OOLCompositeInitData::Scope() : OOLPassiveInitData::Scope());
    WriteObjectTags(file, object);
    file.CloseScope();
}

void WriteObjectByType(Fieldbook& file, const Object& object) {
    file.PutByte(object.composite ? 4 : 2);
    WriteObject(file, object);
}

void WriteCluster(Fieldbook& file, const Cluster& cluster) {
    file.OpenScope(OOLCluster::Scope());
    for (const Object& member : cluster.members) {
        file.PutTag(8);
        WriteObjectByType(file, member);
    }
    if (cluster.side >= 0) {
        file.PutTag(9);
        file.PutByte(static_cast<uint8_t>(cluster.side));
    }
    if (cluster.regenerate) file.PutTag(10);
    if (cluster.hasPlayer) file.PutTag(11);
    if (cluster.nameId >= 0) {
        file.PutTag(13);
        file.PutInt32(cluster.nameId);
    }
    if (!cluster.name.empty()) {
        file.PutTag(14);
        file.PutString(cluster.name.c_str());
    }
    file.PutTag(15);
    file.PutUInt16(cluster.node);
    file.CloseScope();
}

void WriteStaticGroupByType(Fieldbook& file, const Cluster& cluster) {
    OOLCluster record;
    for (const Object& member : cluster.members) {
        auto* data = member.composite ? new OOLCompositeInitData : new OOLPassiveInitData;
        data->type = member.type;
        data->position = WOPosition(Fint(member.position[0]), Fint(member.position[1]), Fint(member.position[2]));
        data->heading = member.heading;
        record.members.Append(data);
    }
    record.hasName = !cluster.name.empty();
    record.name = cluster.name;
    record.nodeNumber = cluster.node;
    // The unique_ptr owns the converted group and deletes it once it has saved itself.
    std::unique_ptr<StaticGroup> group(ConvertCluster(record));
    group->SaveByType(file);
}

}  // namespace oolwriter
