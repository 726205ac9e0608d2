/*
 * Turns a loaded block of campaign tables into checked, indexed lookups, and holds the theatre
 * descriptions and the two side tables beside it. The constructor checks the block, finds and
 * builds its default loadouts, scales the defence ratings and then indexes ratings and missions; a
 * block that fails the check leaves the block pointer null, and the lookups then answer null, 0 or
 * -1. The indexes and loadout spans point into the block itself, so it has to stay in place as
 * long as this object is used. Theatre descriptions and side tables arrive later through their own
 * load calls, each with a release callback that is kept for giving the blocks back.
 */
#include "campaign/camptabl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "campaign/loadout.h"
#include "campaign/sideplan.h"
#include "campaign/sidetabl.h"
#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "outside/tessel/tessel.h"
#include "platform/user.h"

namespace {

// True when count records of size bytes at first lie inside the block,
// after its fixed part: the tables write into that part (the ratings, the
// texts) once the lists are checked.
template <typename T>
bool Inside(const void* block, size_t size, const T* first, int32_t count, size_t bytes) {
    if (count < 0) return false;
    // An empty list passes whatever its pointer holds, so a caller must look at the count before
    // following the pointer.
    if (count == 0) return true;
    const auto* b = static_cast<const uint8_t*>(block);
    const auto* p = reinterpret_cast<const uint8_t*>(first);
    // The count is compared with the room left divided by the record size, so a huge count cannot
    // overflow a multiplication. With a 1000-byte block, a list starting at byte 900 and 40-byte
    // records, 100 / 40 gives 2, so a count of 3 is refused.
    return p && p >= b + sizeof(CampaignTablesBlock) && p <= b + size && size_t(count) <= size_t(b + size - p) / bytes &&
           reinterpret_cast<uintptr_t>(p) % alignof(T) == 0;
}

}  // namespace

// Stores a description under its theatre id, growing the slots when needed and leaving null in the
// gaps. Id 5 in an empty set makes 7 slots and a count of 6: the count is the highest id plus one,
// not the number of descriptions. A second description for the same id replaces the first.
void TheatreSlots::Put(int id, const TheatreDesc* description) {
    if (id < 0) return;
    if (id >= int(slots_.size())) slots_.resize(size_t(id) + 2, nullptr);
    slots_[size_t(id)] = description;
    if (count_ < id + 1) count_ = id + 1;
}

std::unique_ptr<GenerationRequest> GenerationDescription::MakeRequest() const {
    auto request = std::make_unique<GenerationRequest>();
    // A time of day above 4 falls back to 0.
    request->SetTimeOfDay(timeOfDay <= 4 ? timeOfDay : 0);
    request->SetPlayerStartLocation(playerStart);
    request->SetIgnorePlayerStartLocationOptions((flags & kIgnoreStartOptions) != 0);
    request->SetAllowCustomLoadouts((flags & kCustomLoadouts) != 0);
    request->SetNonPlayerStartLocation(nonPlayerStart);
    request->SetFullMapGeneration((flags & kFullMap) != 0);
    request->SetBoardLevelPlanning((flags & kBoardPlanning) != 0);
    request->SetMissionScheduling((flags & kScheduling) != 0);
    request->SetGenerateBattleGroups((flags & kBattleGroups) != 0);
    request->SetMaximumNumberOfPlayers(maximumPlayers);
    request->SetSideForPlayer(0, playerSide);
    // Odd players get the opposing side, found as 3 minus the player's side: with side 1, players
    // 1, 3 and 5 are on side 2 and players 2, 4 and 6 on side 1. Without the flag only player 0 is
    // given a side here.
    if (flags & kAlternateSides)
        for (int player = 1; player < 16; ++player)
            request->SetSideForPlayer(player, player % 2 ? 3 - playerSide : playerSide);
    // Bit n of the mask stands for side n, so a mask of 6 uses sides 1 and 2.
    for (int side = 0; side < 8; ++side) request->SetUseSide(side, (useSides >> side) & 1);
    // A negative time means none is given, and the request keeps the value it was constructed
    // with.
    for (int mission = 0; mission < kMissions; ++mission)
        if (regenerationMs[mission] >= 0) request->SetRegeneration(mission, regenerationMs[mission]);
    return request;
}

// The multiplier for the defence ratings: 2 unless the environment variable is set. Text that does
// not start with a number reads as 0.
uint8_t CTMan::DefenceFactor() {
    const char* text = std::getenv("VEX_DEFENSE_FACTOR");
    return static_cast<uint8_t>(text ? std::atoi(text) : 2);
}

CTMan::CTMan(void* block, size_t size, int objectTypes) {
    block_ = static_cast<CampaignTablesBlock*>(block);
    // Has to come first: the steps below follow the list pointers and counts that this verifies.
    // Clearing the pointer on failure is what makes the later lookups answer as if there were no
    // tables.
    if (!Check(size)) {
        block_ = nullptr;
        return;
    }
    FindLoadouts(size);
    const uint8_t factor = DefenceFactor();
    // The ratings are scaled in the block itself, so a second CTMan over the same block would
    // scale them again. With the default factor a rating of 40 becomes 80.
    for (int i = 0; i < block_->defenceRatings.count; ++i)
        for (uint8_t& rating : block_->defenceRatings.first.get()[i].ratings)
            rating = static_cast<uint8_t>(rating * factor);
    Index(block_->baseRatings, baseIndex_, objectTypes);
    Index(block_->defenceRatings, defenceIndex_, objectTypes);
    // Check has already emptied both texts, so a mission without a positive string id keeps an
    // empty text.
    for (MissionDescription& mission : block_->missions) {
        if (mission.nameId > 0)
            SystemSettings::WindowsLoadString(UINT(mission.nameId), mission.name, MissionDescription::kTextLength);
        if (mission.descriptionId > 0)
            SystemSettings::WindowsLoadString(UINT(mission.descriptionId), mission.description,
                                              MissionDescription::kTextLength);
        if (mission.category < 0 || mission.category >= CampaignTablesBlock::kCategories) {
            debug("ERROR: campaign tables: mission type %d has category %d (0-5); it is in none\n",
                  mission.missionType & 0xFF, mission.category);
            // Only the category lists leave the mission out; Mission still returns its record.
            continue;
        }
        categories_[mission.category].push_back(static_cast<uint8_t>(mission.missionType & 0xFF));
    }
}

CTMan::~CTMan() {
    // The side tables were given the loadout lists as sources, so they go before the built loadout
    // records are destroyed.
    FreeTheatreDescriptions();
    FreeSideTables();
    if (built_) built_->Destroy();
}

namespace {

// The library name: the description's format with its one "%s" replaced
// by the language letters (the format is data: it is never a printf
// format).
std::string TheatreLanguageFileName(const char* format, const char* letters) {
    std::string name(format);
    const size_t at = name.find("%s");
    // A format without the placeholder is used as it stands. A format "map%s.dat" with the letters
    // "E" gives "mapE.dat".
    if (at != std::string::npos) name.replace(at, 2, letters ? letters : "");
    return name;
}

bool ReadTheatreStringTable(const std::string& name, std::map<uint32_t, std::string>& texts) {
    const char* path = FileSettings::Find(name.c_str(), false);
    if (!path) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Tested after the copy, this catches a file that did not open. An empty file marks the output
    // stream as failed, not this one, so it still goes on to the decoder as an empty string.
    if (!in) return false;
    texts.clear();
    return settings::DecodeStringTable(bytes.str(), path, texts);
}

void CopyTheatreText(const std::map<uint32_t, std::string>& texts, int32_t id, char* out) {
    const auto found = id >= 0 ? texts.find(uint32_t(id)) : texts.end();
    // The conditional yields a temporary string in either case, and binding it to the reference
    // keeps it alive to the end of the function.
    const std::string& text = found != texts.end() ? found->second : std::string("???");
    // Leaves one byte for the terminator, so the output must have room for kTextLength bytes and a
    // longer text is cut.
    const size_t n = std::min(text.size(), size_t(TheatreDesc::kTextLength - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

void CTMan::LoadTheatreDescriptions(const DescriptionSource& source) {
    // Runs before the callback is replaced, so that the old blocks are given back through the
    // release function they were loaded with.
    FreeTheatreDescriptions();
    releaseDescription_ = source.release;
    TheaterSettings* first = TheaterSettings::LoadTheaterDescriptions(nullptr);
    for (TheaterSettings* t = first; t; t = t->Next()) {
        if (t->TheaterStatus() == 2) continue;
        const char* archive = t->TheaterDescriptionFileName();
        const int id = t->TheaterDescriptionResId();
        if (!archive[0] || id <= 0) {
            debug("ERROR: theatre %d names no description; it has none\n", t->TheaterId());
            continue;
        }
        size_t size = 0;
        void* block = nullptr;
        // Without a mount callback the archive counts as mounted; without a load callback the
        // block stays null and the theatre is reported below.
        if ((!source.mount || source.mount(archive)) && source.load) block = source.load(id, &size);
        if (!block) {
            debug("ERROR: theatre %d: description %d is not in %s; it has none\n", t->TheaterId(), id, archive);
            continue;
        }
        TheatreDesc* desc = theatredesc::Check(block, size, id);
        if (!desc) {
            // A refused block is not yet in descriptionBlocks_, so it has to be released here or
            // nothing would release it.
            if (source.release) source.release(block);
            continue;
        }
        // From here FreeTheatreDescriptions gives the block back, even if a later theatre with the
        // same id takes its slot.
        descriptionBlocks_.push_back(block);
        if (const char* format = desc->languageFormat.get()) {
            std::map<uint32_t, std::string> texts;
            bool loaded = false;
            const int language = LanguageSettings::LanguageIndex(SystemSettings::Language());
            // The current language is tried first and "E" second; once one table has loaded, the
            // other is passed over. If neither loads, the description keeps the texts and library
            // number it came with.
            for (const char* letters : {language >= 0 ? LanguageSettings::LanguageType(language) : nullptr, "E"}) {
                if (!letters || loaded) continue;
                const std::string name = TheatreLanguageFileName(format, letters);
                if ((loaded = ReadTheatreStringTable(name, texts))) debug("Language stringtable %s loaded\n", name.c_str());
            }
            if (loaded) {
                languages_.push_back(std::move(texts));
                // Library numbers start at 1, being the list's size after the push.
                // FreeTheatreDescriptions relies on this when it withdraws the strings of entry i
                // under the number i + 1.
                desc->languageLibrary = uint32_t(languages_.size());
                const auto& library = languages_.back();
                // The screens read its texts as string resources of the
                // theatre's string module.
                for (const auto& [textId, text] : library)
                    platform::RegisterString(TheatreDesc::TheatreStringModule(desc->languageLibrary), textId,
                                             text.c_str());
                CopyTheatreText(library, desc->nameId, desc->name);
                for (int i = 0; i < 2; ++i) CopyTheatreText(library, desc->textIds[i], desc->texts[i]);
            }
        }
        descriptions_.Put(t->TheaterId(), desc);
    }
    TheaterSettings::FreeTheaterDescriptions(first);
}

// Gives back the description blocks and withdraws their strings; harmless when nothing is loaded.
// Pointers handed out earlier to a TheatreDesc no longer hold after this.
void CTMan::FreeTheatreDescriptions() {
    for (void* block : descriptionBlocks_)
        if (releaseDescription_) releaseDescription_(block);
    descriptionBlocks_.clear();
    // The string ids to withdraw are the keys of these maps, so this must run before the list is
    // cleared.
    for (size_t i = 0; i < languages_.size(); ++i)
        for (const auto& entry : languages_[i])
            platform::RegisterString(TheatreDesc::TheatreStringModule(uint32_t(i + 1)), entry.first, nullptr);
    languages_.clear();
    descriptions_.Clear();
}

// Checks the three loadout lists and has their records built in place. Unlike the lists in Check,
// a bad list here costs only its own loadouts and the rest of the tables stay in use.
void CTMan::FindLoadouts(size_t size) {
    auto list = [&](const TableList<uint8_t>& l, size_t bytes, const char* what) {
        // Records are built in place: their words must be aligned.
        if (Inside(block_, size, l.first.get(), l.count, bytes) && reinterpret_cast<uintptr_t>(l.first.get()) % 4 == 0)
            return std::span<const uint8_t>(l.first.get(), l.first.get() ? size_t(l.count) * bytes : 0);
        debug("ERROR: campaign tables: the %s lie outside the block; no default loadout comes from them\n", what);
        return std::span<const uint8_t>();
    };
    loadouts_.compositions = list(block_->compositions, sidetable::kCompositionBytes, "loadout compositions");
    loadouts_.entries[0] = list(block_->entries1, sidetable::kEntryBytes, "first loadout entries");
    loadouts_.entries[1] = list(block_->entries2, sidetable::kEntryBytes, "second loadout entries");
    // Every loadout record built in place: the lists found, the default
    // aircraft composition and the default weapon entry.
    built_ = std::make_unique<LoadoutBlock>(block_, size);
    // Building writes into the loadout entries: none may lie over the fixed
    // part, which holds every pointer of the tables.
    const auto* base = reinterpret_cast<const uint8_t*>(block_);
    built_->Forbid(base, base + sizeof(CampaignTablesBlock));
    auto add = [&](std::span<const uint8_t>& records, size_t bytes, const char* what) {
        auto* first = const_cast<uint8_t*>(records.data());
        const int32_t count = int32_t(records.size() / bytes);
        // The record size tells which kind of list this is. A list the builder refuses is emptied,
        // so LoadoutOf cannot return a record from it that was never built.
        if (!(bytes == sidetable::kCompositionBytes ? built_->AddAircraft(first, count, what)
                                                    : built_->AddTyped(first, count, what)))
            records = {};
    };
    add(loadouts_.compositions, sidetable::kCompositionBytes, "campaign tables' loadout compositions");
    add(loadouts_.entries[0], sidetable::kEntryBytes, "campaign tables' first loadout entries");
    add(loadouts_.entries[1], sidetable::kEntryBytes, "campaign tables' second loadout entries");
    built_->AddAircraft(block_->defaultComposition, 1, "campaign tables' default composition");
    built_->AddTyped(block_->defaultWeapon, 1, "campaign tables' default weapon entry");
    // Comes last, once every list and both defaults have been added.
    built_->Build(LoadoutTypes::Database());
}

StandardLoadouts CTMan::StandardLoadoutsOf(int objectType, int side) const {
    const SideTable* table = SideTableOf(side);
    // A valid side table has the final word: when it has no loadout for the type, the campaign
    // lists are not searched. They serve only a side without a valid table.
    const sidetable::DefaultLoadout found = table ? table->DefaultLoadoutOf(objectType) : LoadoutOf(objectType);
    StandardLoadouts loadouts;
    if (found.kind == sidetable::DefaultLoadout::kComposition)
        loadouts.aircraft = reinterpret_cast<const AircraftLoadouts*>(found.record);
    else if (found.kind == sidetable::DefaultLoadout::kEntry)
        loadouts.composition = reinterpret_cast<const TypeLoadoutRecord*>(found.record)->Composition();
    return loadouts;
}

// Scans the campaign's own lists to the end without stopping at a match, so the last match wins. A
// type found in the compositions and again in the second entries is answered with the second
// entries' record.
sidetable::DefaultLoadout CTMan::LoadoutOf(int objectType) const {
    sidetable::DefaultLoadout found;
    auto search = [&](std::span<const uint8_t> records, size_t bytes, size_t keyAt, sidetable::DefaultLoadout::Kind kind) {
        for (size_t at = 0; at + bytes <= records.size(); at += bytes) {
            uint16_t type = 0;
            // The key is copied out bytewise because the spans are plain bytes; it lies at offset
            // 4 in a composition and at offset 0 in an entry.
            std::memcpy(&type, records.data() + at + keyAt, sizeof type);
            if (type == objectType) found = {records.data() + at, kind};
        }
    };
    search(loadouts_.compositions, sidetable::kCompositionBytes, 4, sidetable::DefaultLoadout::kComposition);
    for (const auto& list : loadouts_.entries)
        search(list, sidetable::kEntryBytes, 0, sidetable::DefaultLoadout::kEntry);
    return found;
}

void CTMan::LoadSideTables(SideBlock red, SideBlock blue, int objectTypes, void (*release)(void*)) {
    // The old tables have to go before the new callback is stored, since their blocks belong to
    // the previous one.
    FreeSideTables();
    releaseSide_ = release;
    const SideBlock blocks[2] = {red, blue};
    for (int i = 0; i < 2; ++i) {
        // The block is kept whether or not its table turns out valid, so FreeSideTables releases
        // it either way.
        sideBlocks_[i] = blocks[i].block;
        if (!blocks[i].block) continue;
        sides_[i] = std::make_unique<SideTable>(blocks[i].block, blocks[i].size, i + 1, objectTypes);
        sidetable::LoadoutSources sources;
        // Without campaign tables the sources stay as constructed, and the side table is indexed
        // without the campaign's lists.
        if (block_) {
            sources.compositions = loadouts_.compositions;
            sources.entries[0] = loadouts_.entries[0];
            sources.entries[1] = loadouts_.entries[1];
            sources.defaultComposition = block_->defaultComposition;
            sources.defaultWeapon = block_->defaultWeapon;
        }
        sides_[i]->IndexDefaultLoadouts(sources, SideTypes::Database());
    }
}

void CTMan::FreeSideTables() {
    for (int i = 0; i < 2; ++i) {
        // The table was made over the block, so it is destroyed before the block is released.
        // Clearing the pointer afterwards keeps a second call from releasing it twice.
        sides_[i].reset();
        if (sideBlocks_[i] && releaseSide_) releaseSide_(sideBlocks_[i]);
        sideBlocks_[i] = nullptr;
    }
}

// Side 1 is entry 0 and side 2 is entry 1. A table that loaded but is not valid is answered as
// null, like a missing one, so callers need only the null test.
SideTable* CTMan::SideTableOf(int side) const {
    SideTable* table = side == 1 || side == 2 ? sides_[side - 1].get() : nullptr;
    return table && table->IsValid() ? table : nullptr;
}

const sidetable::Capability* CTMan::SideTableCapability(int objectType, int side) const {
    // Any side other than 1 reads side 2's table.
    const SideTable* table = SideTableOf(side == 1 ? 1 : 2);
    return table ? table->Capability(objectType) : nullptr;
}

// Verifies the block and repairs what it can, writing into it. A wrong size, bad alignment or a
// stray rating or flight name list rejects the whole block; a mission's stray target kinds are
// only emptied, with pointer and count cleared together.
bool CTMan::Check(size_t size) {
    if (!block_ || size < sizeof(CampaignTablesBlock) || reinterpret_cast<uintptr_t>(block_) % 4 != 0) {
        debug("ERROR: campaign tables: a block of %zu bytes is not the tables (%zu); they are not used\n", size,
              sizeof(CampaignTablesBlock));
        return false;
    }
    CampaignTablesBlock& b = *block_;
    const bool lists = Inside(&b, size, b.baseRatings.first.get(), b.baseRatings.count, sizeof(RatingRecord)) &&
                       Inside(&b, size, b.defenceRatings.first.get(), b.defenceRatings.count, sizeof(RatingRecord)) &&
                       Inside(&b, size, b.flightNames.first.get(), b.flightNames.count, sizeof(int32_t));
    if (!lists) {
        debug("ERROR: campaign tables: a list lies outside the block; the tables are not used\n");
        return false;
    }
    for (MissionDescription& mission : b.missions) {
        if (!Inside(&b, size, mission.targetKinds.get(), mission.targetKindCount, sizeof(uint32_t))) {
            debug("ERROR: campaign tables: the target kinds of mission type %d lie outside the block; it has none\n",
                  mission.missionType & 0xFF);
            mission.targetKinds.setWord(0);
            mission.targetKindCount = 0;
        }
        // The texts are ours to fill; a block's bytes there are not trusted
        // to end.
        mission.name[0] = mission.description[0] = '\0';
    }
    if (b.spread == 0) {
        debug("ERROR: campaign tables: a turn-scoring spread of 0; 1 is used\n");
        b.spread = 1;
    }
    return true;
}

// Builds an array from object type to rating record, so that Rating needs no search. The entries
// point into the block and do not copy it. With 500 types and 120 the highest one rated, the array
// ends up with 121 entries.
void CTMan::Index(const TableList<RatingRecord>& list, std::vector<const RatingRecord*>& index, int objectTypes) {
    index.assign(size_t(objectTypes > 0 ? objectTypes : 0), nullptr);
    for (int i = 0; i < list.count; ++i) {
        const RatingRecord& record = list.first.get()[i];
        if (record.objectType < 0 || record.objectType >= objectTypes) {
            debug("ERROR: campaign tables: a rating for object type %d, beyond the %d types; it is skipped\n",
                  record.objectType, objectTypes);
            continue;
        }
        index[size_t(record.objectType)] = &record;  // a later record wins
    }
    // Shrunk to the last type with a rating.
    while (!index.empty() && !index.back()) index.pop_back();
    index.shrink_to_fit();
}

// The index may be shorter than the number of object types, so a type past its end counts as
// unrated. An unrated type and a rating of 0 give the same answer.
int CTMan::Rating(const std::vector<const RatingRecord*>& index, int objectType, int n) {
    if (objectType < 0 || objectType >= int(index.size()) || n < 0 || n >= kRatings) return 0;
    const RatingRecord* record = index[size_t(objectType)];
    return record ? record->ratings[n] : 0;
}

// The argument is the position in the mission array; the record's own missionType is not compared.
const MissionDescription* CTMan::Mission(int missionType) const {
    return block_ && missionType >= 0 && missionType < CampaignTablesBlock::kMissions ? &block_->missions[missionType]
                                                                                         : nullptr;
}

int CTMan::NumMissionsInCategory(int category) const {
    return category >= 0 && category < CampaignTablesBlock::kCategories ? int(categories_[category].size()) : 0;
}

int CTMan::MissionInCategory(int category, int index) const {
    // The count is 0 for an unknown category, so this one test also guards the array access below.
    if (index < 0 || index >= NumMissionsInCategory(category)) return -1;
    return categories_[category][size_t(index)];
}

const GenerationDescription* CTMan::Generation(int type) const {
    return block_ && type >= 0 && type < CampaignTablesBlock::kGenerationTypes ? &block_->generations[type] : nullptr;
}

// Gives 0 for an index outside the list; the count can be relied on because Check has verified
// that the list lies inside the block.
int32_t CTMan::FlightName(int index) const {
    return block_ && index >= 0 && index < block_->flightNames.count ? block_->flightNames.first.get()[index] : 0;
}
