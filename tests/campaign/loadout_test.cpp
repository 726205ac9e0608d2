// Standard loadouts built in place over records the writer lays out, their
// derived values, the tag records of custom loadouts, and the data set's
// loadouts in the campaign and side tables.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "campaign/sideplan.h"
#include "campaign/sidetabl.h"
#include "outside/fieldbook/fieldbook.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "tests/campaign/jetfix.h"
#include "tests/campaign/loadfix.h"
#include "tests/shell/simtest.h"
#include "tools/campaign/sidetablwriter.h"
#include "tools/lib/vextools.h"

namespace {

// Checks loadouts laid out by the writer and built in place, saved to and loaded from tag files,
// and held in side tables. The record tests take Sample() or a composition of their own through
// loadfix::Records, which relocates and builds it, and read it back by the accessors; some
// overwrite a word of the blob before the build. The tag tests write under g_holder with Holding()
// and read back with Loaded(). The data-set tests need settings, resources, properties and
// campaign cache started in that order, which their fixture does.
constexpr uint16_t kMissile = 20, kBomb = 21, kGun = 26, kRack = 105;

// Missiles of 5000, guns of 800 (subcategory 4), bombs and racks stores.
class Types : public LoadoutTypes {
public:
    int Category(int type) const override { return type == kRack || type == kBomb ? 0x40 : 0x04; }
    // Range and subcategory together sort a weapon into the missile range or the other range: the
    // missile (2) with 5000 gives the first, the gun (4) with 800 the second. The rack shares the
    // gun's subcategory but has range 0, so it adds no reach.
    int SubCategory(int type) const override { return type == kMissile ? 2 : type == kGun || type == kRack ? 4 : 1; }
    int Range(int type) const override { return type == kMissile ? 5000 : type == kGun ? 800 : 0; }
    int DamageValue(int type) const override { return type == kMissile ? 10 : 3; }
    // The scale works as a left shift of the damage value: a missile's 10 with a scale of 2 counts
    // as 10 << 2 = 40, while a gun's 3 stays 3.
    int DamageScale(int type, int which) const override { return type == kMissile && which == 1 ? 2 : 0; }
};

// One aircraft type with stores and a single composition, for mission 7, so the records' other
// compositions stay empty. A pair is {hardpoint, position}: the gun sits at position 1 of
// hardpoint 3, where the rack takes position 0, and directly on hardpoint 4. The tests below
// depend on these numbers, so a change here moves their expected offsets, tables and damage.
loadouts::TypeLoadouts Sample() {
    loadouts::TypeLoadouts t;
    t.type = 7;
    t.stores[3] = {kMissile, 2, {{0, 0}, {8, 0}}};  // accessor 4
    t.stores[4] = {kGun, 30, {{9, 0}}};             // accessor 5: the entry at 72
    t.stores[5] = {106, 30, {}};                    // accessor 6: the entry at 88
    loadouts::Composition strike;
    strike.mission = 7;
    strike.fuel = 8000;
    strike.loadoutByte = 3;
    strike.weapons = {{kMissile, 2, {{1, 0}, {7, 0}}}, {kGun, 4, {{3, 1}, {4, 0}}}};
    strike.racks = {{kRack, 1, {{3, 0}}}};
    t.compositions = {strike};
    return t;
}

TEST(LoadoutRecords, AircraftRecordsReadBackAsWritten) {
    Types types;
    loadfix::Records records({Sample()}, types);
    ASSERT_TRUE(records.Built());
    const AircraftLoadouts* l = records.Aircraft(7);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(*l->Store(4)->WeaponType(), kMissile);
    EXPECT_EQ(l->Store(4)->Hardpoint(1)->hardpoint, 8);
    // The fifth accessor gives the entry at 88, the sixth the one at 72.
    const auto* base = reinterpret_cast<const uint8_t*>(l);
    // Six store entries of 16 bytes follow the first 8 bytes of the record, so they start at 8,
    // 24, 40, 56, 72 and 88, and the compositions begin at 104.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(l->Store(5)), base + 88);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(l->Store(6)), base + 72);
    EXPECT_EQ(l->Store(7), nullptr);
    // Composition 7 lies at 104 + 280.
    const Loadout* c = l->Composition(7);
    // A composition takes 40 bytes and lies at its mission's number: 104 + 40 * 7 = 384 from the
    // start of the record.
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(c), base + 104 + 280);
    EXPECT_FALSE(c->IsCustom());
    EXPECT_EQ(c->ClassType(), 0);
    EXPECT_EQ(c->NumWeaponTypes(), 2);
    EXPECT_EQ(c->NumRackEntries(), 1);
    EXPECT_EQ(*c->RackType(0), kRack);
    // The missile entry has two pairs, so index 3 wraps to 3 % 2 = 1, the pair on hardpoint 7.
    EXPECT_EQ(c->Hardpoint(0, 3)->hardpoint, 7);  // pairs are taken modulo their number
    EXPECT_EQ(c->Fuel(), 8000);
    EXPECT_EQ(c->LoadoutByte(), 3);
    // A mission the sample gives no composition still has a record, with no entries; an index past
    // the last mission gives null instead.
    EXPECT_EQ(l->Composition(5)->NumEntries(), 0);
    EXPECT_EQ(l->Composition(22), nullptr);
    // Derived when built: the table, the damage and the ranges.
    EXPECT_EQ(c->HardpointTable(), (std::vector<uint16_t>{0, kMissile, 0, kRack, kGun, 0, 0, kMissile}));
    // Two missiles at 40 and four guns at 3 make 80 + 12 = 92. The rack's own damage value of 3 is
    // left out, or the sum would be 95.
    EXPECT_EQ(c->DamageCapacity(), 2 * (10 << 2) + 4 * 3);
    EXPECT_EQ(c->MissileRange(), 5000);
    EXPECT_EQ(c->OtherRange(), 800);
    EXPECT_EQ(c->LongestRange(), 5000);
}

// The table runs up to the highest hardpoint in use, here 4, so it has five places. Hardpoint 3
// shows the rack at position 0 and not the gun hanging from it at position 1; the gun appears at
// hardpoint 4, where it is mounted directly.
TEST(LoadoutRecords, TheHardpointTableShowsRacksAndTheWeaponsOffThem) {
    loadouts::TypeLoadouts t;
    t.type = 3;
    // A single type goes into the list of type entries, not the aircraft records, so it is looked
    // up with Single() instead of Aircraft().
    t.single = true;
    loadouts::Composition c;
    c.weapons = {{kGun, 2, {{3, 1}, {4, 0}}}};
    c.racks = {{kRack, 1, {{3, 0}}}};
    t.compositions = {c};
    Types types;
    loadfix::Records records({t}, types);
    const Loadout* single = records.Single(3);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->HardpointTable(), (std::vector<uint16_t>{0, 0, 0, kRack, kGun}));
    EXPECT_EQ(single->LongestRange(), 800);
}

TEST(LoadoutRecords, BuildingComputesTheCapacityWhateverTheRecordHolds) {
    Types types;
    nob::Blob blob = loadfix::Records::Layout({Sample()});
    // The first record's composition 7 stores a capacity of 12345.
    const uint32_t stored = 12345;
    // The capacity is the word at 8 of a composition, so with the 16-byte header it lies at 16 +
    // 104 + 280 + 8 = 408 in the blob. It has to be overwritten before Records copies the blob, as
    // the build works on the copy.
    blob.Set(loadfix::Records::kHeader + 104 + 40 * 7 + 8, &stored, sizeof stored);
    loadfix::Records records(blob, types);
    EXPECT_EQ(records.Aircraft(7)->Composition(7)->DamageCapacity(), 2 * (10 << 2) + 4 * 3);
}

TEST(LoadoutRecords, ACompositionClaimingMoreWeaponsThanEntriesIsCut) {
    nob::Blob blob = loadfix::Records::Layout({Sample()});
    const uint8_t nine = 9;
    // The byte at 4 of a composition is its number of weapon types. The composition holds two
    // weapon entries and one rack entry, so a claim of 9 is cut to 3, the number of entries there
    // are.
    blob.Set(loadfix::Records::kHeader + 104 + 40 * 7 + 4, &nine, 1);
    // The capture has to exist before the records are constructed, because the message is logged
    // during their build.
    vextest::LogCapture log;
    Types types;
    loadfix::Records records(blob, types);
    EXPECT_TRUE(log.Has("ERROR: Loadout Composition claims 9 weapons, only 3 items available!")) << log.All();
    EXPECT_EQ(records.Aircraft(7)->Composition(7)->NumWeaponTypes(), 3);
}

// Three bad counts are tried, each in a fresh blob: too many entries, too many pairs, and a
// negative number of entries. The build must fail as a whole, yet leave records that can still be
// read, with the bad list empty.
TEST(LoadoutRecords, ListsLeavingTheBlockAreRefusedAndLeftEmpty) {
    struct Case {
        size_t at;  // a count word past the header
        int32_t count;
    };
    // Composition 7's entry count; accessor 4's pair count.
    for (const Case c : {Case{104 + 40 * 7 + 36, 5000}, Case{56 + 12, 1000}, Case{104 + 40 * 7 + 36, -1}}) {
        nob::Blob blob = loadfix::Records::Layout({Sample()});
        blob.Set(loadfix::Records::kHeader + c.at, &c.count, sizeof c.count);
        vextest::LogCapture log;
        Types types;
        loadfix::Records records(blob, types);
        EXPECT_FALSE(records.Built()) << c.at;
        EXPECT_TRUE(log.Has("ERROR: the loadouts of object type 7 hold a list outside their block")) << log.All();
        const AircraftLoadouts* l = records.Aircraft(7);
        EXPECT_EQ(c.at == 56 + 12 ? l->Store(4)->NumHardpoints() : l->Composition(7)->NumEntries(), 0) << c.at;
        // Damage to one list must not spread: accessor 4 loses its pairs when its own count is
        // bad, and keeps them when the composition's count is.
        EXPECT_EQ(l->Store(4)->Hardpoint(0) == nullptr, c.at == 56 + 12);
    }
}

// ---- custom loadouts in tag files ---------------------------------------------

// A record that holds one loadout by type under its tag 8.
void InitHolder();
// InitHolder is declared ahead because the scope takes it in its constructor, while its body fills
// in that same scope.
TagScope g_holder("Loadout Test Holder", InitHolder, 1);
void InitHolder() {
    g_holder.InitList(8, 9);
    g_holder.Add(8, "Loadout", 1, 8);
}

// Gives the bytes of a tag file with one holder scope, in which tag 8 is followed by whatever
// `write` puts there. The callback has to write a whole loadout record, class type byte included,
// as the reader expects one after the tag.
template <class Write>
std::vector<uint8_t> Holding(Write write) {
    Fieldbook file;
    file.SetFileName("loadout.tag");
    // An EXPECT and not an ASSERT, since a fatal assertion returns without a value and this
    // function has to return the bytes.
    EXPECT_TRUE(file.OpenForWrite());
    file.OpenScope(g_holder);
    file.PutTag(8);
    write(file);
    file.CloseScope();
    return file.Bytes();
}

std::vector<uint8_t> Saved(const CustomLoadoutComposition& loadout) {
    return Holding([&](Fieldbook& file) { loadout.SaveByType(file); });
}

// Returns null both when the bytes cannot be opened and when the record is skipped. The reader
// hands back a raw pointer through `out`, and the unique_ptr takes ownership of it here.
std::unique_ptr<CustomLoadoutComposition> Loaded(const std::vector<uint8_t>& bytes) {
    Fieldbook file;
    file.SetFileName("loadout.tag");
    if (!file.OpenForRead(bytes.data(), bytes.size())) return nullptr;
    CustomLoadoutComposition* loaded = nullptr;
    file.LoadWithinScope(g_holder, &loaded, [](void* out, Fieldbook& f, Tag&) {
        *static_cast<CustomLoadoutComposition**>(out) = Loadout::LoadByType(f);
    });
    return std::unique_ptr<CustomLoadoutComposition>(loaded);
}

TEST(CustomLoadoutTags, ACustomCompositionSavesAndLoadsWhole) {
    Types types;
    CustomLoadoutComposition loadout(types);
    loadout.SetFuel(9000);
    loadout.AppendEntry(kMissile, 2).AddPair(1, 0);
    loadout.MutableEntry(0)->AddPair(7, 0);
    loadout.AppendEntry(kRack, 1).AddPair(3, 0);
    // The entries are split by order: the first one counts as a weapon and the rest as racks.
    // Weapons must therefore be appended before racks, and RackType(0) below is entry 1.
    loadout.SetNumWeaponTypes(1);
    loadout.BuildHardpointTable();
    // 500 is deliberately not what two missiles come to with these types (2 * 40 = 80), so a
    // capacity worked out again on loading would show.
    loadout.SetDamageCapacity(500);
    const std::vector<uint8_t> bytes = Saved(loadout);
    const auto back = Loaded(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsCustom());
    EXPECT_EQ(back->Fuel(), 9000);
    EXPECT_EQ(back->DamageCapacity(), 500);  // a loaded capacity is kept
    EXPECT_EQ(back->NumWeaponTypes(), 1);
    ASSERT_EQ(back->NumEntries(), 2);
    EXPECT_EQ(back->NumHardpoints(0), 2);
    EXPECT_EQ(back->Hardpoint(0, 1)->hardpoint, 7);
    EXPECT_EQ(*back->RackType(0), kRack);
    EXPECT_EQ(back->HardpointTable(), loadout.HardpointTable());
    EXPECT_EQ(back->LongestRange(), 0);  // ranges are not saved
    // Saving the loaded copy must give the same bytes, which also covers fields not compared one
    // by one above.
    EXPECT_EQ(Saved(*back), bytes);
}

TEST(CustomLoadoutTags, BadRecordsAreReportedAndSkippedOrCut) {
    Types types;
    CustomLoadoutComposition loadout(types);
    loadout.AppendEntry(kMissile, 2).AddPair(1, 0);
    loadout.SetNumWeaponTypes(1);
    {
        // Another class type.
        const std::vector<uint8_t> other = Holding([&](Fieldbook& file) {
            // A class type byte comes before the record's scope. Type 1 is the custom composition;
            // for 2 the reader reports the record and returns no loadout.
            file.PutByte(2);
            file.OpenScope(*TagScope::Find("Custom Loadout Composition"));
            file.CloseScope();
        });
        vextest::LogCapture log;
        EXPECT_EQ(Loaded(other), nullptr);
        EXPECT_TRUE(log.Has("a loadout composition of class type 2; the record is skipped")) << log.All();
    }
    {
        // More weapon types than entries (cut), a pair list of three bytes
        // (skipped) and an entry of class type 0 (skipped).
        const std::vector<uint8_t> written = Holding([&](Fieldbook& file) {
            file.PutByte(1);
            file.OpenScope(*TagScope::Find("Custom Loadout Composition"));
            file.PutTag(8);
            // Tag 8 is the number of weapon types and comes before the entries under tag 12, so
            // the claim can be checked against them only once the whole scope has been read. Four
            // entries are written and one is dropped, which leaves 3 for a claim of 4.
            file.PutByte(4);
            file.PutTag(12);
            loadout.CustomEntry(0)->SaveByType(file);
            file.PutTag(12);
            file.PutByte(1);
            file.OpenScope(*TagScope::Find("Custom Loadout Entry"));
            file.PutTag(10);
            file.StartList();
            for (uint8_t b : {1, 2, 3}) file.PutByte(b);
            file.EndList();
            file.CloseScope();
            file.PutTag(12);
            file.PutByte(0);
            file.OpenScope(*TagScope::Find("Loadout Entry"));
            file.CloseScope();
            file.PutTag(12);
            loadout.CustomEntry(0)->SaveByType(file);
            file.CloseScope();
        });
        vextest::LogCapture log;
        const auto back = Loaded(written);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(log.Has("ERROR: Custom Loadout Entry: a Hardpoint list that is not two bytes")) << log.All();
        EXPECT_TRUE(log.Has("a loadout entry of class type 0; the record is skipped")) << log.All();
        EXPECT_TRUE(log.Has("ERROR: Loadout Composition claims 4 weapons, only 3 items available!")) << log.All();
        ASSERT_EQ(back->NumEntries(), 3);
        EXPECT_EQ(back->NumWeaponTypes(), 3);
        // The entry with the three-byte list is kept as entry 1 without pairs, whereas the one of
        // class type 0 is gone, so the last entry written moves up to index 2.
        EXPECT_EQ(back->NumHardpoints(1), 0);
        EXPECT_EQ(back->NumHardpoints(2), 1);
    }
}

TEST(CustomLoadoutTags, TheFactoriesKnowOnlyCustomLoadouts) {
    std::unique_ptr<CustomLoadoutComposition> made(Loadout::Create(1));
    EXPECT_EQ(made->Fuel(), 16000);
    EXPECT_EQ(made->NumEntries(), 0);
    LoadoutEntry* entry = LoadoutEntry::Create(1);
    EXPECT_TRUE(entry->IsCustom());
    LoadoutEntry::Destroy(entry);
    // EXPECT_DEATH runs the call in a child process, so the fatal error ends that process and not
    // the test run.
    EXPECT_DEATH(Loadout::Create(0), "Unrecognised class type");
    EXPECT_DEATH(LoadoutEntry::Create(2), "Unrecognised class type");
}

// ---- the data set -------------------------------------------------------------

class DataSetLoadouts : public testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs. TearDown takes things
    // down in the reverse order, so the settings go last.
    void SetUp() override {
        settings_ = std::make_unique<simtest::Settings>(simtest::DataSet());
        ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
        ASSERT_TRUE(PropertyManager::Load());
        CampaignCache::Create();
    }
    void TearDown() override {
        CampaignCache::Destroy();
        PropertyManager::Release();
        ResTerm();
        settings_.reset();
    }
    std::unique_ptr<simtest::Settings> settings_;
};

TEST_F(DataSetLoadouts, EverySideArmsItsAircraftGroundForcesAndShips) {
    const LoadoutTypes& types = LoadoutTypes::PropertyDatabase();
    simtest::LogCapture log;
    for (const char* source : {"red.txt", "blue.txt"}) {
        std::string text, error;
        sidetablwriter::Table written;
        ASSERT_TRUE(vextools::ReadFile(vextest::SourceDir() + "/data/campaign/" + source, text));
        ASSERT_TRUE(sidetablwriter::Parse(text, written, &error)) << source << ": " << error;
        loadfix::Block block(sidetablwriter::Write(written));
        // The database is set just while the side table is constructed and taken back straight
        // after. The range checks further down rely on values derived from these types.
        LoadoutTypes::SetDatabase(&types);
        SideTable table(block.data(), block.size(), source[0] == 'r' ? 1 : 2, 256);
        LoadoutTypes::SetDatabase(nullptr);
        table.IndexDefaultLoadouts({}, SideTypes::Database());
        for (const ObjectAvailability& stock : table.OwnAvailability()) {
            const int type = stock.type;
            // What `record` points to depends on `kind`, so the kind is asserted before either
            // cast below.
            const sidetable::DefaultLoadout found = table.DefaultLoadoutOf(type);
            const int category = types.Category(type);
            if (category == 1) {  // aircraft: a record with every mission type
                ASSERT_EQ(found.kind, sidetable::DefaultLoadout::kComposition) << source << " type " << type;
                const auto* l = reinterpret_cast<const AircraftLoadouts*>(found.record);
                EXPECT_GT(l->Composition(7)->Fuel(), 0) << source << " type " << type;
            } else if (category == 2 || category == 32) {
                ASSERT_EQ(found.kind, sidetable::DefaultLoadout::kEntry) << source << " type " << type;
                const Loadout* c = reinterpret_cast<const TypeLoadoutRecord*>(found.record)->Composition();
                // Every threat (a type the tables rate for defence) reaches out.
                if (type != 33) {
                    EXPECT_GT(c->LongestRange(), 0) << source << " type " << type;
                }
            }
        }
    }
    // One capture spans both side files, so an error logged while either table is parsed, built or
    // searched fails the test here.
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

TEST_F(DataSetLoadouts, CopyingOutOfASideTablesStockAndBackLeavesItAsItWas) {
    // Two missiles in stock of four asked for: the substitute is taken; the
    // guns come, the rack is not taken.
    sidetablwriter::Table written;
    written.stock = {jetfix::Stock(kMissile, 2, 0), jetfix::Stock(22, 10, 0), jetfix::Stock(kGun, 100, 0),
                     jetfix::Stock(kRack, 5, 0)};
    written.substitutions = {{kMissile, {22}}};
    loadfix::Block block(sidetablwriter::Write(written));
    SideTable table(block.data(), block.size(), 1, 256);
    ASSERT_TRUE(table.IsValid());
    loadouts::TypeLoadouts t = Sample();
    // The strike now asks for 4 missiles while the stock holds 2, which forces the substitute,
    // type 22.
    t.compositions[0].weapons[0].count = 4;
    loadfix::Records records({t});
    const Loadout& standard = *records.Aircraft(7)->Composition(7);
    // A copy, because CopyFrom and ReleaseEntries change the table's own records; same() reads the
    // table anew on each call and compares the bytes.
    std::vector<ObjectAvailability> before(table.OwnAvailability().begin(), table.OwnAvailability().end());
    auto same = [&] {
        const auto now = table.OwnAvailability();
        if (now.size() != before.size()) return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (std::memcmp(&now[i], &before[i], sizeof(ObjectAvailability)) != 0) return false;
        return true;
    };
    TableStock<SideTable> stock(table);
    CustomLoadoutComposition loadout;
    loadout.CopyFrom(standard, stock);
    ASSERT_EQ(loadout.NumWeaponTypes(), 2);
    EXPECT_EQ(*loadout.WeaponType(0), 22);  // the substitute taken is the one recorded
    EXPECT_EQ(*loadout.RackType(0), kRack);
    // Type 22 goes from 10 to 10 - 4 = 6, and the rack stays at 5 although the loadout lists it.
    EXPECT_EQ(table.Availability(22)->total, 6);
    EXPECT_EQ(table.Availability(kRack)->total, 5);
    EXPECT_FALSE(same());
    // The release goes by the types recorded in the loadout, so the four come back to type 22 and
    // not to the missile they replaced. Returning a rack would raise its stock above 5 and fail
    // the comparison.
    loadout.ReleaseEntries(stock);
    EXPECT_TRUE(same());
    EXPECT_EQ(loadout.NumEntries(), 0);
}

}  // namespace
