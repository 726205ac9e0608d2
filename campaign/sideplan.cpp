/*
 * Gives SideTypes its neutral answers (zero, no flags, a name such as "type 7") and holds the one
 * installed instance that Database returns.
 */
#include "campaign/sideplan.h"

namespace {
const SideTypes g_neutral;
const SideTypes* g_database = &g_neutral;
}  // namespace

int SideTypes::Category(int) const { return 0; }
WOFlags SideTypes::Flags(int) const { return WOFlags(); }
int SideTypes::Value(int) const { return 0; }
std::string SideTypes::Name(int type) const { return "type " + std::to_string(type); }
int SideTypes::Range(int) const { return 0; }
int SideTypes::CruiseSpeed(int) const { return 0; }
int SideTypes::StallSpeed(int) const { return 0; }
int SideTypes::MaxSpeed(int) const { return 0; }
int SideTypes::Acceleration(int) const { return 0; }
int SideTypes::Deceleration(int) const { return 0; }

const SideTypes& SideTypes::Database() { return *g_database; }
// Null puts the neutral answers back. Only the pointer is kept, so the installed object must
// outlive its use.
void SideTypes::SetDatabase(const SideTypes* types) { g_database = types ? types : &g_neutral; }
