// The request's own tag form, for configured missions kept in files.
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/tessel/tessel.h"

namespace {

// Declared ahead because g_request takes it as an argument while its body fills g_request.
void InitRequest();
TagScope g_request("Generation Request", InitRequest, 1);

// Each number doubles as an index into the names in InitRequest (tag - kSeed). A new tag therefore
// goes in before kEnd, with its name at the same place in that array.
enum : int {
    kSeed = 8,
    kTheatre = 9,
    kTimeOfDay = 10,
    kStart = 11,
    kIgnoreStart = 12,
    kCustomLoadouts = 13,
    kUseSide = 14,
    kPlayerNumber = 15,
    kPlayerSide = 16,
    kRegeneration = 17,
    kSquadron = 18,
    kFullMap = 19,
    kBoardPlanning = 20,
    kScheduling = 21,
    kBattleGroups = 22,
    kNonPlayerStart = 23,
    kMaximumPlayers = 24,
    kZoneRequest = 25,
    kZoneForce = 26,
    kDefaultZone = 27,
    kNodePlacement = 28,
    kDefaultTargets = 29,
    kTargetRequest = 30,
    kWingmen = 31,
    kSeparateSquadrons = 32,
    kSeparateFlights = 33,
    kAlternateSides = 34,
    kEnd = 35,
};

void InitRequest() {
    g_request.InitList(kSeed, kEnd);
    // In the order of the enum: kSeed (8) takes entry 0, kAlternateSides (34) takes entry 26.
    const char* names[] = {"Random Seed",   "Theatre Id",      "Time Of Day",    "Player Start Location",
                           "Ignore Player Start Location Options", "Allow Custom Loadouts", "Use Side",
                           "Player Number", "Side For Player", "Regeneration",   "Squadron",
                           "Full Map Generation", "Board Level Planning", "Mission Scheduling",
                           "Generate Battle Groups", "Non-Player Start Location", "Maximum Number Of Players",
                           "Zone Request", "Zone Force", "Default Zone Settings", "Node Placement File",
                           "Default Target Details", "Target Request", "Number Of Player Wingmen",
                           "Players In Seperate Squadrons", "Players In Seperate Flights",
                           "Players On Alturnate Sides"};
    for (int tag = kSeed; tag < kEnd; ++tag) g_request.Add(tag, names[tag - kSeed], 1, kSeed);
}

// What LoadFromFieldbook passes to LoadTag through the untyped self pointer.
struct Loading {
    GenerationRequest* request;
    Fieldbook* file;
};

// A zone request's four switches in one byte.
enum ZoneBits : int { kZoneActive = 1, kZoneTargets = 2, kZoneStatics = 4, kZonePlaced = 8 };

// A zone with all four switches on, as a new ZoneRequest has them, gives 15; one that is only
// active and generates statics gives 5.
int ZoneFlags(const ZoneRequest& zone) {
    return (zone.Active() ? kZoneActive : 0) | (zone.AllowTargets() ? kZoneTargets : 0) |
           (zone.GenerateStatics() ? kZoneStatics : 0) | (zone.GeneratePlaced() ? kZonePlaced : 0);
}

// The inverse of ZoneFlags. All four switches are overwritten, so a clear bit turns its switch
// off.
void SetZoneFlags(ZoneRequest& zone, int flags) {
    zone.SetActive(flags & kZoneActive);
    zone.SetAllowTargets(flags & kZoneTargets);
    zone.SetGenerateStatics(flags & kZoneStatics);
    zone.SetGeneratePlaced(flags & kZonePlaced);
}

// A target request's kinds (bit k: kind k) and its two switches.
enum TargetBits : int { kImposeLimits = 1, kSkipChecks = 2 };

// All four kinds give 15; kind 2 alone gives 4.
int TargetKinds(const TargetRequest& request) {
    int kinds = 0;
    for (int kind = 0; kind < TargetRequest::kKinds; ++kind)
        if (request.Generate(kind)) kinds |= 1 << kind;
    return kinds;
}

int TargetSwitches(const TargetRequest& request) {
    return (request.ImposeTargetLimits() ? kImposeLimits : 0) | (request.SkipValueChecks() ? kSkipChecks : 0);
}

// The inverse of TargetKinds and TargetSwitches. The zone id is left alone, as a side's default
// has none; the caller sets it for a zone's request.
void SetTarget(TargetRequest& request, int mission, int kinds, int switches) {
    request.SetMission(mission);
    for (int kind = 0; kind < TargetRequest::kKinds; ++kind) request.SetGenerate(kind, (kinds >> kind) & 1);
    request.SetImposeTargetLimits(switches & kImposeLimits);
    request.SetSkipValueChecks(switches & kSkipChecks);
}

// Writes the list that LoadTag reads back for kDefaultTargets and kTargetRequest. The order (side,
// zone id if any, mission, kinds, switches) has to be the same in both places, since nothing in
// the list names its fields.
void PutTarget(Fieldbook& file, int tag, int side, const TargetRequest& request, bool zone) {
    file.PutTag(tag);
    file.StartList();
    file.PutByte(static_cast<uint8_t>(side));
    if (zone) file.PutUInt16(static_cast<uint16_t>(request.ZoneId()));
    file.PutByte(static_cast<uint8_t>(request.Mission()));
    file.PutByte(static_cast<uint8_t>(TargetKinds(request)));
    file.PutByte(static_cast<uint8_t>(TargetSwitches(request)));
    file.EndList();
}

// A value the handler can trust: it read without an error and lies in range.
bool Good(Fieldbook& file, uint64_t errors, long value, long low, long high, const char* what) {
    // The caller counted the errors before its first read, so one failed read rejects every value
    // of the tag, with no range message about a value that was never properly read.
    if (file.ReadErrors() != errors) return false;
    if (value >= low && value <= high) return true;
    debug("ERROR: %s: generation request: %s %ld is outside %ld-%ld; it is skipped\n", file.FileName(), what, value,
          low, high);
    return false;
}

// Handles one tag: reads its values, checks them with Good and only then changes the request, so a
// rejected tag leaves the request as it was.
void LoadTag(void* self, Fieldbook& file, Tag& tag) {
    GenerationRequest& r = *static_cast<Loading*>(self)->request;
    // Has to be taken before any value is read. Good looks for a change from this count, so errors
    // from earlier tags do not reject this one.
    const uint64_t errors = file.ReadErrors();
    switch (tag.Number()) {
        case kSeed: {
            const uint16_t seed = file.GetUInt16();
            // The range covers every 16-bit value, so only a read error can refuse a seed.
            if (Good(file, errors, seed, 0, 0xFFFF, "seed")) r.SetRandomSeed(seed);
            break;
        }
        case kTheatre: {
            const int id = file.GetByte();
            // 255 is refused; a request without a theatre is expressed by leaving the tag out,
            // which keeps -1.
            if (Good(file, errors, id, 0, 254, "theatre")) r.SetTheatreId(id);
            break;
        }
        case kTimeOfDay: {
            const int level = file.GetByte();
            if (Good(file, errors, level, 0, 4, "time of day")) r.SetTimeOfDay(level);
            break;
        }
        case kStart: {
            const int start = file.GetByte();
            if (Good(file, errors, start, 1, 3, "start location")) r.SetPlayerStartLocation(start);
            break;
        }
        // A switch tag carries no value: its presence turns the switch on, and SaveToFieldbook
        // leaves it out when the switch is off.
        case kIgnoreStart: r.SetIgnorePlayerStartLocationOptions(true); break;
        case kCustomLoadouts: r.SetAllowCustomLoadouts(true); break;
        case kUseSide: {
            const int side = file.GetByte();
            // A tag can only add a side; sides that are not mentioned keep their setting.
            if (Good(file, errors, side, 0, GenerationRequest::kSides - 1, "side")) r.SetUseSide(side, true);
            break;
        }
        case kPlayerNumber: {
            const int player = file.GetByte();
            if (Good(file, errors, player, 0, 15, "player")) r.SetPlayerNumber(player);
            break;
        }
        case kPlayerSide: {
            if (!file.StartList()) break;
            // Initializers in one declaration run from left to right, so the player is read before
            // the side, as they are written.
            const int player = file.GetByte(), side = file.GetByte();
            // The end of the list is read before the values are judged, so a value out of range
            // does not leave the list half read.
            file.ReadEndList();
            if (Good(file, errors, player, 0, 15, "player") && Good(file, errors, side, 1, 2, "player side"))
                r.SetSideForPlayer(player, side);
            break;
        }
        case kRegeneration: {
            if (!file.StartList()) break;
            const int mission = file.GetByte();
            const int32_t delay = file.GetInt32();
            file.ReadEndList();
            // A delay of 0 is valid and differs from having no tag: the mission regenerates
            // without waiting, while an unnamed one keeps -1.
            if (Good(file, errors, mission, 0, GenerationRequest::kMissionTypes - 1, "mission type") &&
                Good(file, errors, delay, 0, 0x7FFFFFFF, "regeneration delay"))
                r.SetRegeneration(mission, delay);
            break;
        }
        case kSquadron: {
            if (!file.StartList()) break;
            const int side = file.GetByte();
            const uint16_t type = file.GetUInt16(), aircraft = file.GetUInt16();
            file.ReadEndList();
            // The type and aircraft count may be any 16-bit value, but Good still rejects the
            // entry if reading either one failed. Repeated tags each append an entry, even for the
            // same type.
            if (Good(file, errors, side, 0, GenerationRequest::kSides - 1, "side"))
                r.SideDetails(side)->AddSquadron(type, aircraft);
            break;
        }
        case kFullMap: r.SetFullMapGeneration(true); break;
        case kBoardPlanning: r.SetBoardLevelPlanning(true); break;
        case kScheduling: r.SetMissionScheduling(true); break;
        case kBattleGroups: r.SetGenerateBattleGroups(true); break;
        case kNonPlayerStart: {
            const int v = file.GetByte();
            if (Good(file, errors, v, 1, 3, "non-player start location")) r.SetNonPlayerStartLocation(v);
            break;
        }
        case kMaximumPlayers: {
            const int v = file.GetByte();
            if (Good(file, errors, v, 0, 255, "maximum number of players")) r.SetMaximumNumberOfPlayers(v);
            break;
        }
        case kZoneRequest: {
            if (!file.StartList()) break;
            const int zone = file.GetUInt16();
            const int flags = file.GetByte();
            const int group = file.GetByte();
            const int groupSide = file.GetByte();
            file.ReadEndList();
            // Checked before AddZoneRequest, so a bad tag adds no half-filled zone.
            if (!Good(file, errors, flags, 0, 15, "zone switches") ||
                !Good(file, errors, groupSide, 0, GenerationRequest::kSides - 1, "battle group side"))
                break;
            ZoneRequest& request = r.AddZoneRequest();
            request.SetZoneId(zone);
            SetZoneFlags(request, flags);
            // 255 stands for no battle group; the new zone then keeps NO_BATTLE_GROUP.
            if (group != 255) request.RequestBattleGroup(group, groupSide);
            break;
        }
        // A force names no zone of its own: it joins the zone request added last, so the order of
        // these tags in the file matters.
        case kZoneForce: {
            if (!file.StartList()) break;
            const int side = file.GetByte();
            const uint32_t force = file.GetUInt32();
            file.ReadEndList();
            if (!Good(file, errors, side, 0, ZoneRequest::kSides - 1, "force side")) break;
            // With no zone yet, the index of the last one would be -1 and ZoneRequestAt would
            // return null.
            if (r.NumberZoneRequests() == 0) {
                debug("ERROR: %s: generation request: a zone force before any zone request; it is skipped\n",
                      file.FileName());
                break;
            }
            r.ZoneRequestAt(r.NumberZoneRequests() - 1)->RequestStandardForce(side, force);
            break;
        }
        case kDefaultZone: {
            const int flags = file.GetByte();
            if (Good(file, errors, flags, 0, 15, "default zone switches")) SetZoneFlags(r.DefaultZoneSettings(), flags);
            break;
        }
        case kNodePlacement: {
            const char* name = file.GetString();
            // There is no range to check for a string, so the error count is compared directly;
            // after a failed read the earlier name stays.
            if (file.ReadErrors() == errors && name) r.SetNodePlacementFile(name);
            break;
        }
        case kDefaultTargets:
        case kTargetRequest: {
            // Both tags share one layout, except that a target request has a zone id after the
            // side.
            const bool zoned = tag.Number() == kTargetRequest;
            if (!file.StartList()) break;
            // A cut list is reported once: reading stops at its first error.
            auto byte = [&] { return file.ReadErrors() == errors ? int(file.GetByte()) : 0; };
            const int side = byte();
            // Two bytes, unlike its neighbours, so it cannot go through the byte helper, but it
            // stops at the first error in the same way.
            const int zone = zoned && file.ReadErrors() == errors ? file.GetUInt16() : 0;
            const int mission = byte();
            const int kinds = byte();
            const int switches = byte();
            file.ReadEndList();
            // The zeros standing in for unread values never reach the request, because Good fails
            // on the error count first. The limits come to 15 for the kinds and 3 for the
            // switches; the mission needs no check, as any byte fits its meaning.
            if (!Good(file, errors, side, 0, GenerationRequest::kSides - 1, "target request side") ||
                !Good(file, errors, kinds, 0, (1 << TargetRequest::kKinds) - 1, "target kinds") ||
                !Good(file, errors, switches, 0, kImposeLimits | kSkipChecks, "target switches"))
                break;
            // SideDetails returns null beyond 0-7, which the side check above has ruled out.
            SideRequest& details = *r.SideDetails(side);
            // The side's default is changed in place, so the last such tag wins, while each target
            // request appends another entry.
            TargetRequest& request = zoned ? details.AddTargetRequest() : details.DefaultTargetDetails();
            if (zoned) request.SetZoneId(zone);
            SetTarget(request, mission, kinds, switches);
            break;
        }
        case kWingmen: {
            const int n = file.GetByte();
            if (Good(file, errors, n, 0, 255, "player wingmen")) r.SetNumberOfPlayerWingmen(n);
            break;
        }
        case kSeparateSquadrons: r.SetPlayersInSeperateSquadrons(true); break;
        case kSeparateFlights: r.SetPlayersInSeperateFlights(true); break;
        case kAlternateSides: r.SetPlayersOnAlturnateSides(true); break;
        default: file.UnhandledTag(tag, "Generation Request doesn't understand"); break;
    }
}

}  // namespace

// LoadTag fills this request directly and nothing is cleared first, so values the file does not
// mention stay as they were.
bool GenerationRequest::LoadFromFieldbook(Fieldbook& file) {
    Loading loading{this, &file};
    if (file.LoadWithinScope(g_request, &loading, LoadTag)) return true;
    debug("ERROR: %s: no generation request here\n", file.FileName());
    return false;
}

// Mostly writes what differs from a new request, so that loading into an empty one gives the same
// values. Each tag's fields go out in the order and width LoadTag reads them; a change to one side
// needs the same change in the other.
void GenerationRequest::SaveToFieldbook(Fieldbook& file) const {
    file.OpenScope(g_request);
    // 0 is what a new request holds, so it needs no tag.
    if (randomSeed_) {
        file.PutTag(kSeed);
        file.PutUInt16(randomSeed_);
    }
    // -1 has no byte of its own: a cast would make it 255, which LoadTag refuses.
    if (theatreId_ >= 0) {
        file.PutTag(kTheatre);
        file.PutByte(static_cast<uint8_t>(theatreId_));
    }
    // Written even at its default, as are both start locations and the player number.
    file.PutTag(kTimeOfDay);
    file.PutByte(static_cast<uint8_t>(timeOfDay_));
    file.PutTag(kStart);
    file.PutByte(static_cast<uint8_t>(startLocation_));
    if (ignoreStartOptions_) file.PutTag(kIgnoreStart);
    if (customLoadouts_) file.PutTag(kCustomLoadouts);
    if (fullMap_) file.PutTag(kFullMap);
    if (boardPlanning_) file.PutTag(kBoardPlanning);
    if (scheduling_) file.PutTag(kScheduling);
    if (battleGroups_) file.PutTag(kBattleGroups);
    file.PutTag(kNonPlayerStart);
    file.PutByte(static_cast<uint8_t>(nonPlayerStart_));
    if (maximumPlayers_) {
        file.PutTag(kMaximumPlayers);
        // Capped to fit the byte: 300 is stored as 255, where a bare cast would give 44.
        file.PutByte(static_cast<uint8_t>(maximumPlayers_ > 255 ? 255 : maximumPlayers_));
    }
    for (int side = 0; side < kSides; ++side)
        if (useSide_[side]) {
            file.PutTag(kUseSide);
            file.PutByte(static_cast<uint8_t>(side));
        }
    file.PutTag(kPlayerNumber);
    file.PutByte(static_cast<uint8_t>(playerNumber_));
    // Players left at 0 are skipped, since LoadTag accepts only side 1 or 2. After loading they
    // are still unnamed, and SideForPlayer gives 2 for them.
    for (int player = 0; player < kPlayers; ++player)
        if (playerSides_[player]) {
            file.PutTag(kPlayerSide);
            file.StartList();
            file.PutByte(static_cast<uint8_t>(player));
            file.PutByte(playerSides_[player]);
            file.EndList();
        }
    // The test is >= 0 so that a delay of 0 is kept; only missions at -1 are left out.
    for (int mission = 0; mission < kMissionTypes; ++mission)
        if (delays_[mission] >= 0) {
            file.PutTag(kRegeneration);
            file.StartList();
            file.PutByte(static_cast<uint8_t>(mission));
            file.PutInt32(delays_[mission]);
            file.EndList();
        }
    // All four switches on is the state of a new request, so the tag is needed only when one is
    // off.
    if (ZoneFlags(defaultZone_) != (kZoneActive | kZoneTargets | kZoneStatics | kZonePlaced)) {
        file.PutTag(kDefaultZone);
        file.PutByte(static_cast<uint8_t>(ZoneFlags(defaultZone_)));
    }
    // Each zone is followed at once by its own forces, because LoadTag gives a force to the latest
    // zone. Writing all zones first would put every force into the last one.
    for (const ZoneRequest& zone : zones_) {
        file.PutTag(kZoneRequest);
        file.StartList();
        file.PutUInt16(static_cast<uint16_t>(zone.ZoneId()));
        file.PutByte(static_cast<uint8_t>(ZoneFlags(zone)));
        const int group = zone.BattleGroupRequested();
        // Groups 0-254 fit beside the marker; -1 and anything else out of range become 255, which
        // loads as no group.
        file.PutByte(static_cast<uint8_t>(group >= 0 && group < 255 ? group : 255));
        // The mask keeps the side within the 0-7 that LoadTag accepts.
        file.PutByte(static_cast<uint8_t>(zone.BattleGroupSide() & 7));
        file.EndList();
        // Forces go out in list order and are appended on loading, so within a side each keeps its
        // index for StandardForce.
        for (int side = 0; side < ZoneRequest::kSides; ++side)
            for (int j = 0; j < zone.NumStandardForcesRequested(side); ++j) {
                file.PutTag(kZoneForce);
                file.StartList();
                file.PutByte(static_cast<uint8_t>(side));
                file.PutUInt32(zone.StandardForce(side, j));
                file.EndList();
            }
    }
    // Walks the side's list and not its owned entries, so a squadron taken off the list is not
    // saved. The total is the current one, including any replacements added.
    for (int side = 0; side < kSides; ++side)
        for (const ObjectAvailability* squadron : sides_[side].SquadronDetails()) {
            file.PutTag(kSquadron);
            file.StartList();
            file.PutByte(static_cast<uint8_t>(side));
            file.PutUInt16(squadron->type);
            file.PutUInt16(squadron->total);
            file.EndList();
        }
    // Supplies the defaults to compare with, so this test follows the class if its initial values
    // change.
    const TargetRequest fresh;
    for (int side = 0; side < kSides; ++side) {
        const SideRequest& details = sides_[side];
        const TargetRequest& defaults = details.DefaultTargetDetails();
        // The zone id is not compared, as the default's tag does not carry it.
        if (defaults.Mission() != fresh.Mission() || TargetKinds(defaults) != TargetKinds(fresh) ||
            TargetSwitches(defaults) != TargetSwitches(fresh))
            PutTarget(file, kDefaultTargets, side, defaults, false);
        // Written even when it equals the defaults: its presence for a zone is itself information.
        for (int i = 0; i < details.NumTargetRequests(); ++i)
            PutTarget(file, kTargetRequest, side, *details.TargetRequestAt(i), true);
    }
    // 255 (as generated) is the initial value; 0 is a real request for no wingmen and is written.
    if (wingmen_ != 255) {
        file.PutTag(kWingmen);
        file.PutByte(static_cast<uint8_t>(wingmen_));
    }
    if (separateSquadrons_) file.PutTag(kSeparateSquadrons);
    if (separateFlights_) file.PutTag(kSeparateFlights);
    if (alternateSides_) file.PutTag(kAlternateSides);
    // Null for an empty name, so no empty string is stored.
    if (NodePlacementFile()) {
        file.PutTag(kNodePlacement);
        file.PutString(nodePlacement_.c_str());
    }
    // Ends the scope opened at the top, so every tag has to be put before this call.
    file.CloseScope();
}
