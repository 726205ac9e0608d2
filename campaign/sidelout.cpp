// The loadouts of a side's lineouts: custom loadouts made when lineouts
// are defined, the briefing's edits of them through the side's work
// record, and their weapons given back to the side table's stock.
#include <algorithm>
#include <string>

#include "campaign/camptabl.h"
#include "campaign/custload.h"
#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "campaign/sidetabl.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"

namespace {

// Side managers holding a work record; the last to go gives the slot
// table back.
int g_sideWorkRecords = 0;

// Makes a separate loadout on the heap, with the stock at hand for the copy. Both callers give the
// result straight to a lineout.
CustomLoadoutComposition* NewCustomLoadout(const Loadout& standard, LoadoutStock& stock) {
    auto* custom = new CustomLoadoutComposition;
    custom->CopyFrom(standard, stock);
    return custom;
}

}  // namespace

// The pointer form of dynamic_cast yields null when the plan is of another kind. Callers take null
// to mean that there is no weapon stock to draw on or give back to.
SideTable* SideManager::WeaponTable() const {
    const auto* plan = dynamic_cast<const SideTablePlan*>(&table_);
    return plan ? plan->Table() : nullptr;
}

ObjectAvailability* SideManager::WeaponAvailability(int type) const {
    SideTable* table = WeaponTable();
    return table ? table->Availability(type) : nullptr;
}

// Needs a request that allows custom loadouts and a flight of the player's squadron.
// playerSquadron_ is tested first, or a flight without a squadron would match a side without one.
bool SideManager::CustomLoadoutsFor(const AirTaskingOrderElement& flight) const {
    const GenerationRequest* request = manager_.Request();
    return request && request->AllowCustomLoadouts() && playerSquadron_ && flight.GetSquadron() == playerSquadron_;
}

void SideManager::DefineLineouts(AirTaskingOrderElement& flight, bool custom, int mission) {
    // A first lineout means the flight was already defined; going on would replace loadouts that
    // may have been edited.
    if (flight.Lineout(0) || flight.Assigned() == 0) return;
    flight.DefineLineout(mission);
    SideTable* table = custom ? WeaponTable() : nullptr;
    // The standard lineouts are defined by now in either case; custom only decides whether each
    // aircraft also gets a loadout of its own.
    if (!table) return;
    TableStock<SideTable> stock(*table);
    for (int i = 0; i < AirTaskingOrderElement::kMaxAircraft; ++i) {
        AircraftLineout* lineout = flight.Lineout(i);
        const Loadout* standard = lineout ? LineoutStores(flight, i) : nullptr;
        if (standard) lineout->SetCustomLoadout(NewCustomLoadout(*standard, stock));
    }
}

// The result points to the side's single work record, which the next call overwrites, so a caller
// must finish with it or copy it before asking for another aircraft. Null means the aircraft has
// no stores.
const CustomLoadout* SideManager::LineoutLoadout(const AirTaskingOrderElement& flight, int i) {
    const Loadout* loadout = LineoutStores(flight, i);
    if (!loadout) return nullptr;
    if (!workLoadout_) {
        // Counts the record when it is made, and the deleter counts it off. With two sides holding
        // one each, the first to go leaves the count at 1 and the slot table in place; the second
        // brings it to 0 and releases the table, after its own record is deleted.
        ++g_sideWorkRecords;
        workLoadout_ = std::shared_ptr<CustomLoadout>(new CustomLoadout, [](CustomLoadout* work) {
            delete work;
            if (--g_sideWorkRecords == 0) CustomLoadout::ReleaseSlotTable();
        });
    }
    workLoadout_->SetFromLoadout(*loadout, LoadoutTypes::Database());
    return workLoadout_.get();
}

void SideManager::SetLineoutLoadout(AirTaskingOrderElement& flight, int i, const CustomLoadout& loadout) {
    AircraftLineout* lineout = flight.Lineout(i);
    if (!lineout) return;
    CustomLoadoutComposition* custom = lineout->CustomLoadout();
    if (!custom) {
        // The standard stores are every such aircraft's: the edit gets a
        // loadout of its own, with the standard's fuel.
        custom = new CustomLoadoutComposition;
        if (const Loadout* standard = LineoutStores(flight, i)) custom->SetFuel(standard->Fuel());
        lineout->SetCustomLoadout(custom);
    }
    // Works on a copy, because the caller's record is const and may be the side's shared work
    // record.
    CustomLoadout view = loadout;
    view.ApplyTo(*custom, LoadoutTypes::Database());
    // The edit can change the stores, so the fuel limit is worked out again after it.
    UpdateMaximumFuel(custom);
}

void SideManager::SetDefaultLoadout(AirTaskingOrderElement& flight, int i) {
    AircraftLineout* lineout = flight.Lineout(i);
    if (!lineout) return;
    // An aircraft without a custom loadout has nothing to put back; only its maximum fuel is
    // refreshed below.
    CustomLoadoutComposition* custom = lineout->CustomLoadout();
    if (SideTable* table = WeaponTable(); custom && table) {
        TableStock<SideTable> stock(*table);
        const StandardLoadouts standard =
            tables_ ? tables_->StandardLoadoutsOf(flight.AircraftType(), side_) : StandardLoadouts();
        // The standard is chosen by aircraft type, side and the lineout's own mission. If there is
        // none for that mission, the custom loadout gives up its entries to the stock.
        if (const Loadout* source = standard.Composition(lineout->Mission()))
            custom->CopyFrom(*source, stock);
        else
            custom->ReleaseEntries(stock);
    }
    UpdateMaximumFuel(LineoutStores(flight, i));
}

bool SideManager::AddToFlight(AirTaskingOrderElement& flight, int n) {
    bool had[AirTaskingOrderElement::kMaxAircraft] = {};
    // Noted before the flight grows, so that only the new aircraft get fresh loadouts below and
    // those already there keep their edits.
    for (int i = 0; i < AirTaskingOrderElement::kMaxAircraft; ++i) had[i] = flight.Lineout(i) != nullptr;
    if (!flight.AddToFlight(n, false)) return false;
    SideTable* table = WeaponTable();
    // The aircraft have been added even when there is no weapon table, so this still counts as
    // success.
    if (!table) return true;
    TableStock<SideTable> stock(*table);
    for (int i = 0; i < AirTaskingOrderElement::kMaxAircraft; ++i) {
        AircraftLineout* lineout = had[i] ? nullptr : flight.Lineout(i);
        if (const Loadout* standard = lineout ? LineoutStores(flight, i) : nullptr)
            lineout->SetCustomLoadout(NewCustomLoadout(*standard, stock));
    }
    return true;
}

void SideManager::RemoveFromFlight(AirTaskingOrderElement& flight, int n) {
    // Index of the first aircraft to leave: 4 assigned less 1 gives 3, so aircraft 3 goes. Asking
    // for more than are assigned gives 0, the whole flight.
    const int k = std::max(0, flight.Assigned() - n);
    // The weapons are given back before the flight shrinks, while the leaving aircraft's lineouts
    // can still be reached.
    if (SideTable* table = WeaponTable()) {
        TableStock<SideTable> stock(*table);
        for (int i = k; i < AirTaskingOrderElement::kMaxAircraft; ++i)
            if (AircraftLineout* lineout = flight.Lineout(i); lineout && lineout->CustomLoadout())
                lineout->CustomLoadout()->ReleaseEntries(stock);
    }
    flight.RemoveFromFlight(n);
}

// Gives back the custom weapons of the assigned aircraft only; the lineouts and their loadout
// objects stay. Standard loadouts are passed over.
void SideManager::RecoverLoadouts(AirTaskingOrderElement& flight) {
    SideTable* table = WeaponTable();
    if (!table) return;
    TableStock<SideTable> stock(*table);
    for (int i = 0; i < flight.Assigned() && i < AirTaskingOrderElement::kMaxAircraft; ++i)
        if (AircraftLineout* lineout = flight.Lineout(i); lineout && lineout->CustomLoadout())
            lineout->CustomLoadout()->ReleaseEntries(stock);
}

void SideManager::RecoverPlayerLoadouts() {
    for (AirTaskingOrderElement* flight : PlayerMissions()) RecoverLoadouts(*flight);
}

void SideManager::LogCustomLoadouts() const {
    for (const AirTaskingOrderElement* flight : PlayerMissions()) {
        std::string stores;
        for (int i = 0; i < flight->Assigned() && i < AirTaskingOrderElement::kMaxAircraft; ++i) {
            const AircraftLineout* lineout = flight->Lineout(i);
            const CustomLoadoutComposition* custom = lineout ? lineout->CustomLoadout() : nullptr;
            if (!custom) continue;
            // Builds text such as "aircraft 0: 2 x A, 4 x B, 5000 lb; aircraft 1: no weapons, 3000
            // lb". Aircraft on standard stores are left out, and a flight with no custom loadout
            // logs nothing.
            stores += (stores.empty() ? "" : "; ") + std::string("aircraft ") + std::to_string(i) + ":";
            for (int e = 0; e < custom->NumWeaponTypes(); ++e)
                stores += (e ? ", " : " ") + std::to_string(custom->Count(e)) + " x " +
                          types_.Name(*custom->WeaponType(e));
            if (custom->NumWeaponTypes() == 0) stores += " no weapons";
            stores += ", " + std::to_string(custom->Fuel()) + " lb";
        }
        if (!stores.empty())
            debug("STATUS: Take-off: side %d: flight %d (%s) flies custom loadouts: %s\n", side_,
                  flight->Id().GroupNumber(), MissionText(flight->Mission(), false), stores.c_str());
    }
}
