// Side tables for the sides of sidefix::Campaign, made by the side-table
// writer: each side's table holds the stock of type 40 and one naval
// battle group (key 1: ships of types 60 and 61), so side records with
// battle groups read back into it. The side-record fuzz target and its
// seeder share them.
#pragma once

#include <memory>

#include "campaign/sidetabl.h"
#include "tests/campaign/loadfix.h"
#include "tests/campaign/sidefix.h"
#include "tools/campaign/sidetablwriter.h"

namespace sidetabfix {

constexpr int kObjectTypes = 256;

inline sidetablwriter::Table Written() {
    sidetablwriter::Table table;
    table.playerAircraftType = table.playerSquadronAircraftType = 40;
    table.stock = {sidefix::Stock(40, 8, 4)};
    sidetablwriter::BattleGroup group;
    group.key = 1;
    group.ships = {{60, 1}, {61, 2}};
    table.battleGroups = {group};
    return table;
}

// Made before the campaign they are given to, so they outlive it (the
// theatre lists their battle groups until the campaign goes).
class Tables {
public:
    Tables() {
        for (int side = 1; side <= 2; ++side) {
            auto& own = own_[side - 1];
            own.block = std::make_unique<loadfix::Block>(sidetablwriter::Write(Written()));
            own.table = std::make_unique<SideTable>(own.block->data(), own.block->size(), side, kObjectTypes);
        }
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    // Each side plans from its table, with the campaign's hand-set stock.
    void Attach(sidefix::Campaign& campaign) {
        for (int side = 1; side <= 2; ++side) {
            SideTablePlan& plan = campaign.sides.Plan(side);
            plan.SetTable(&Of(side), &campaign.manager.Seed());
            plan.stock.records = {sidefix::Stock(40, 8, 4)};
        }
    }
    SideTable& Of(int side) { return *own_[side == 2 ? 1 : 0].table; }

private:
    struct Own {
        std::unique_ptr<loadfix::Block> block;
        std::unique_ptr<SideTable> table;
    };
    Own own_[2];
};

}  // namespace sidetabfix
