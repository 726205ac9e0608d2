/*
 * Fills three global tables with function addresses looked up by name in the running program, and
 * clears them again. The slot lists in the header drive both the lookups and the name tables, so
 * the two cannot drift apart.
 */
#include "outside/hostlink/hostlink.h"

#include "platform/module.h"

_FP_CAMPAIGNSYSTEM G_fpCampaignSystem;
_FP_NETCONNECTION G_fpNetConnection;
_FP_MISCELLANEOUS G_fpMiscellaneous;

#define HOSTLINK_NAME(slot, member, export) #export,
const char* const kHostlinkCampaignNames[kHostlinkCampaignSlots] = {HOSTLINK_CAMPAIGN_SLOTS(HOSTLINK_NAME)};
const char* const kHostlinkNetworkNames[kHostlinkNetworkSlots] = {HOSTLINK_NETWORK_SLOTS(HOSTLINK_NAME)};
const char* const kHostlinkMiscNames[kHostlinkMiscSlots] = {HOSTLINK_MISC_SLOTS(HOSTLINK_NAME)};
#undef HOSTLINK_NAME

namespace {

template <class F>
void Bind(F& member, HMODULE program, const char* name) {
    // GetProcAddress gives null for a name the program does not export, so a missing function
    // leaves its slot null and the other lookups go on.
    member = program ? reinterpret_cast<F>(GetProcAddress(program, name)) : nullptr;
}

}  // namespace

void HostlinkInit() {
    HMODULE program = GetModuleHandleA(nullptr);
#define HOSTLINK_BIND_CAMPAIGN(slot, member, export) Bind(G_fpCampaignSystem.member, program, #export);
#define HOSTLINK_BIND_NETWORK(slot, member, export) Bind(G_fpNetConnection.member, program, #export);
#define HOSTLINK_BIND_MISC(slot, member, export) Bind(G_fpMiscellaneous.member, program, #export);
    HOSTLINK_CAMPAIGN_SLOTS(HOSTLINK_BIND_CAMPAIGN)
    HOSTLINK_NETWORK_SLOTS(HOSTLINK_BIND_NETWORK)
    HOSTLINK_MISC_SLOTS(HOSTLINK_BIND_MISC)
#undef HOSTLINK_BIND_CAMPAIGN
#undef HOSTLINK_BIND_NETWORK
#undef HOSTLINK_BIND_MISC
}

void HostlinkTerm() {
    // Assigning an empty value nulls the members; the program's module handle needs no release.
    G_fpCampaignSystem = {};
    G_fpNetConnection = {};
    G_fpMiscellaneous = {};
}
