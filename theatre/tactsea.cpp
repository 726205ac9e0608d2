/*
 * Fills, loads and saves a tactical sea zone: the constructor sets the starting values, Load
 * overrides fields tag by tag and leaves other tags to TheatreZone, and Save writes the base part
 * before its own tags.
 */
#include "theatre/tactsea.h"

#include "theatre/randseed.h"

namespace {

void InitSea();
TagScope g_sea("Tactical Sea Zones", InitSea, 2);
void InitSea() {
    DefineScope(g_sea, &TheatreZone::Scope(),
                {{16, "Functional radius"}, {17, "Radius buffer"}, {18, "Zone level"}, {19, "Mine zone"}, {20, "Harbour zone"}});
}

RandSeed g_processSeed;
RandSeed* g_campaignSeed = &g_processSeed;

}  // namespace

RandSeed& RandSeed::Campaign() { return *g_campaignSeed; }
void RandSeed::SetCampaign(RandSeed* seed) { g_campaignSeed = seed ? seed : &g_processSeed; }

TagScope& TactSeaZone::Scope() { return g_sea; }

TactSeaZone::TactSeaZone() {
    const int seed = RandSeed::Campaign().Next();
    // For a non-negative draw the result runs from 210 to 389: a draw of 12345 gives 3345, then
    // 33.45, then 333 once the fraction is dropped.
    const int32_t v = static_cast<int32_t>(((seed % 18000) - 9000) / 100.0f + 300.0f);
    for (int32_t& value : values_) value = v;
}

void TactSeaZone::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 16: functionalRadius_ = file.GetInt32(); break;
        case 17: radiusBuffer_ = file.GetInt32(); break;
        case 18: zoneLevel_ = file.GetByte(); break;
        case 19: flags_ |= kMine; break;
        case 20: flags_ |= kHarbour; break;
        default: TheatreZone::Load(file, tag); break;
    }
}

void TactSeaZone::Save(Fieldbook& file) const {
    TheatreZone::Save(file);
    file.PutTag(16);
    file.PutInt32(functionalRadius_);
    file.PutTag(17);
    file.PutInt32(radiusBuffer_);
    file.PutTag(18);
    file.PutByte(zoneLevel_);
    // These two tags carry no value: Load sets the flag on meeting the tag.
    if (IsMineZone()) file.PutTag(19);
    if (IsHarbour()) file.PutTag(20);
}
