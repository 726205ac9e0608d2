#include "campaign/theatre.h"

#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "platform/arena.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/cvfields.h"

CATC::~CATC() = default;

MissionTheatre::~MissionTheatre() {
    // The squadrons leave their flights before the registry deletes them;
    // the battle groups are the records', not the registry's.
    squadrons.clear();
    Clear();
    for (StdBattleGroup* record : battleRecords_) {
        record->Destroy();
        platform::LowFree(record);
    }
}

CATC* MissionTheatre::CATCAt(int index) const {
    return index >= 0 && index < CATCCount() ? airBases[size_t(index)].get() : nullptr;
}

void MissionTheatre::MakeCarrierBases(const TheatreMan* campaign) {
    if (!campaign || campaign == this || campaign->CarrierAirfieldCount() == 0 || AirBaseCount() > 0) return;
    // The mission keeps its own copies of the decks: the campaign's theatre
    // may go before the mission does.
    if (CarrierAirfieldCount() == 0) {
        std::vector<const CarrierAirfield*> decks;
        for (int i = 0; i < campaign->CarrierAirfieldCount(); ++i) decks.push_back(campaign->CarrierAirfieldAt(i));
        Fieldbook out;
        out.SetFileName("the campaign's decks");
        out.OpenForWrite();
        cvfields::Save(out, decks.data(), static_cast<int>(decks.size()));
        const std::vector<uint8_t> bytes = out.Bytes();
        Fieldbook in;
        in.SetFileName("the campaign's decks");
        if (in.OpenForRead(bytes.data(), bytes.size())) cvfields::Load(in, *this);
    }
    const TheatreMan* decks = this;
    for (const auto& station : airBases) {
        if (!station || station->basing != CATC::kCarrier) continue;
        // The carrier's type names its deck in the carrier-airfield list; a
        // group whose types are not known takes the deck of the base's name.
        const StdBattleGroup* group = BattleGroupAt(station->side, station->shipGroup[1] / 2);
        CarrierAirfield* deck = nullptr;
        if (group && group->HasCarrier()) deck = decks->CarrierAirfieldAt(group->CarrierAirfieldIndex());
        for (int i = 0; !deck && i < decks->CarrierAirfieldCount(); ++i)
            if (CarrierAirfield* each = decks->CarrierAirfieldAt(i); each && station->name == each->Name()) deck = each;
        if (!deck || !group) {
            debug("Traffic control: carrier %s has %s: its plain deck answers\n", station->name.c_str(),
                  deck ? "no battle group" : "no carrier airfield of its name");
            continue;
        }
        auto* base = new CarrierAirBase(deck, group->Id());
        base->SetBasing(AirBase::kCarrier);
        AddAirBase(base, true);
    }
    CreateCATCs();
}

StdBattleGroup* MissionTheatre::NewBattleGroup() {
    auto* record = static_cast<StdBattleGroup*>(platform::LowAllocZeroed(StdBattleGroup::kRecordSize));
    StdBattleGroup::Construct(record);
    battleRecords_.push_back(record);
    return record;
}

MissionExtra MissionTheatre::ExtraOf(WOID id) const {
    const auto it = extras_.find(id.Word());
    return it == extras_.end() ? MissionExtra() : it->second;
}
