/*
 * Puts real airfields, carrier decks and their air bases into a test's theatre. AddField and
 * AddDeck each build a layout, register it with the theatre and wrap it in an air base, then pass
 * that to Adopt, which attaches the controller and returns the mission's adapter. The adapter is
 * owned by theatre.airBases, so the pointer a test gets lasts no longer than that entry.
 */
#include "tests/control/realbase.h"

#include <gtest/gtest.h>

#include <memory>

#include "campaign/airbase.h"
#include "campaign/theatre.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "tools/theatre/thtrsrc.h"

namespace realbase {
namespace {

TheatreBaseCATC* Adopt(MissionTheatre& theatre, AirBase* base, int id) {
    // A fixture whose base the theatre refuses fails the test that asked
    // for it, here, rather than later through a missing base.
    const bool added = theatre.AddAirBase(base, true);
    EXPECT_TRUE(added) << "the theatre refused air base " << id;
    if (!added) return nullptr;
    auto* adapter = new theatre::CATC(base);
    base->SetController(adapter);
    theatre.AddCATC(adapter);
    auto made = std::make_unique<TheatreBaseCATC>(adapter, id);
    // Taken before the move below, which leaves made empty.
    TheatreBaseCATC* raw = made.get();
    theatre.airBases.push_back(std::move(made));
    return raw;
}

}  // namespace

TheatreBaseCATC* AddField(MissionTheatre& theatre, int id, int side, float x, float y, float heading,
                          const std::string& name, int kind) {
    thtrsrc::AirfieldSource source;
    source.name = name;
    source.x = x, source.y = y;
    source.heading = heading;
    // The count is read before AddAirfield, so the first field of a theatre is made with 0, the
    // second with 1.
    Airfield* field = thtrsrc::MakeAirfield(source, theatre.AirfieldCount());
    field->BuildLayout();
    theatre.AddAirfield(field);
    auto* base = new LandAirBase(field, nullptr);
    base->SetSide(side);
    base->SetBasing(kind);
    return Adopt(theatre, base, id);
}

TheatreBaseCATC* AddDeck(MissionTheatre& theatre, int id, int side, int group, const std::string& name) {
    thtrsrc::DeckSource source;
    source.name = name;
    CarrierAirfield* deck = thtrsrc::MakeDeck(source, theatre.CarrierAirfieldCount());
    deck->BuildLayout();
    theatre.AddCarrierAirfield(deck);
    WOID groupId;
    groupId.Set(4, side, group, WOID::kGroupMember);  // a battle group
    // A second deck with the same side and group number joins the record already there instead of
    // adding another.
    if (!theatre.FindBattleGroup(groupId)) {
        StdBattleGroup* record = theatre.NewBattleGroup();
        record->SetId(groupId);
        theatre.AddBattleGroup(record, false, side);
    }
    auto* base = new CarrierAirBase(deck, groupId);
    base->SetBasing(AirBase::kCarrier);
    return Adopt(theatre, base, id);
}

void SetStatus(TheatreBaseCATC& base, int status) {
    // With no adapter, or an adapter without a base, nothing happens and the caller is not told.
    if (theatre::CATC* adapter = base.Adapter())
        if (adapter->Base()) adapter->Base()->ApplyDamage(0, status);
}

}  // namespace realbase
