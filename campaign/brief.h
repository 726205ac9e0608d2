// The player's mission briefing: which mission of the player squadron the
// player flies, in which aircraft, and the edits of that mission's flight.
// The side that owns the player squadron is reached through Briefing::Side;
// without a side nothing is ever selected for real, the indexes are kept as
// asked, loadouts are kept per aircraft as set, and everything else answers
// as a briefing without a mission.
#pragma once

#include <map>
#include <vector>

#include "campaign/custload.h"

class AirTaskingOrderElement;
class Loadout;
struct ObjectAvailability;
class CampaignManager;
class Fieldbook;
class Tag;
class TagScope;
class WayList;
class WOPosition;

class Briefing {
public:
    static constexpr int kNoMissionFuel = 16000;  // pounds suggested without a mission
    static constexpr int kMostFuel = 25000;
    static constexpr int kLastWeaponType = 1000;  // types above are never stock
    static constexpr int kAppend = -1;  // the waypoint index that appends

    // What the briefing asks of the player's side.
    class Side {
    public:
        virtual ~Side() = default;
        // The player squadron's missions, in list order.
        virtual std::vector<AirTaskingOrderElement*> PlayerMissions() = 0;
        // False before the campaign has made the player squadron: the
        // briefing then selects nothing, as without a side.
        virtual bool HasPlayerSquadron() { return true; }
        // Makes the player's flight of the mission; the saved copy of the
        // mission as it was, which the briefing then owns.
        virtual AirTaskingOrderElement* PreparePlayerFlight(int mission, int aircraft) = 0;
        // Puts the saved mission back in place of the selected one in every
        // list of the side; the briefing then deletes the selected one.
        virtual void ReplaceFlight(AirTaskingOrderElement* selected, AirTaskingOrderElement* saved) = 0;
        // Re-times the flight and rewrites the planning map's waypoints.
        virtual void ComputeWaypointTimes(AirTaskingOrderElement& flight) = 0;
        virtual void RefreshPlanningWaypoints(AirTaskingOrderElement& flight) = 0;
        // How many formation types there are.
        virtual int FormationTypes() = 0;
        // The lowest and highest speed (metres per second) of the flight's
        // aircraft type; false without a property record.
        virtual bool SpeedLimits(const AirTaskingOrderElement& flight, int* lowest, int* highest) = 0;
        // Clips a position outside the campaign boundary to where the segment
        // from `from` meets it; false when it was inside.
        virtual bool ClipToBoundary(const WOPosition& from, WOPosition* position) = 0;
        // A saved mission read from a record joins the player squadron.
        virtual void AdoptSavedMission(AirTaskingOrderElement& mission) { (void)mission; }
        // The id of the player squadron's base; -1 for none.
        virtual int PlayerSquadronBaseId() { return -1; }
        // The mission's briefing data for the front end.
        virtual void FillMissionBriefingData(int mission) { (void)mission; }
        // The request's seating of several players, both indexes changed in
        // place.
        virtual void ApplyPlayerArrangement(int* mission, int* aircraft) { (void)mission, (void)aircraft; }
        // The selected mission is about to fly: every side lets go of what
        // it held of it.
        virtual void PrepareForTakeoff(AirTaskingOrderElement& flight) { (void)flight; }
        // Lineout i's loadouts: its slot view (null for none), the view
        // made its custom loadout, its mission's standard stores again,
        // and what it carries.
        virtual const CustomLoadout* LineoutLoadout(AirTaskingOrderElement& flight, int i) {
            return (void)flight, (void)i, nullptr;
        }
        virtual void SetLineoutLoadout(AirTaskingOrderElement& flight, int i, const CustomLoadout& loadout) {
            (void)flight, (void)i, (void)loadout;
        }
        virtual void SetDefaultLoadout(AirTaskingOrderElement& flight, int i) { (void)flight, (void)i; }
        virtual const ::Loadout* LineoutStores(AirTaskingOrderElement& flight, int i) {
            return (void)flight, (void)i, nullptr;
        }
        // The side table's stock record of a store type; null for none.
        virtual ObjectAvailability* WeaponAvailability(int type) { return (void)type, nullptr; }
        // n more aircraft for the flight, each new one with a custom
        // loadout (false when refused); n fewer, their custom loadouts'
        // weapons given back.
        virtual bool AddToFlight(AirTaskingOrderElement& flight, int n) { return (void)flight, (void)n, false; }
        virtual void RemoveFromFlight(AirTaskingOrderElement& flight, int n) { (void)flight, (void)n; }
    };
    Briefing() = default;
    ~Briefing();
    Briefing(const Briefing&) = delete;
    Briefing& operator=(const Briefing&) = delete;
    // Null: no side (nothing is selected).
    void SetSide(Side* side) { side_ = side; }
    // The campaign whose planning map the briefing asks for (null: none).
    void SetManager(CampaignManager* manager) { manager_ = manager; }

    bool TransferAircraft(int from, int to, int count);
    bool MakePriorityMission(int mission);
    int SelectPlayerMission(int mission, int aircraft);
    int CancelPlayerMission();
    int SetMissionBriefingData(int mission);
    int SetMissionPlanningData();
    int Takeoff();
    // Forgets the selection, the saved mission and the loadouts (the side's
    // flights are not asked: they may be gone already); indexes -1.
    void Clear();
    int MissionIndex() const { return mission_; }  // -1: none
    int AircraftIndex() const { return aircraft_; }
    // The player squadron's base at the last take-off; -1 before one.
    int PreviousAirBaseId() const { return previousBase_; }
    // Set by a load: the next selection restores the loaded one.
    bool Reselecting() const { return reselect_; }

    // The "Briefing" record: the indexes, the previous base and, while a
    // mission is selected, the saved copy of it. A load replaces them and,
    // with a saved mission, selects the loaded mission again; false (with
    // an ERROR) when no record is there.
    static TagScope& Scope();
    void SaveWithinScope(Fieldbook& file) const;
    bool LoadAndReselect(Fieldbook& file);

    int Pilot(int row, int column) const;  // -1: none
    bool SetPilot(int row, int column, int pilot);

    // The selected mission and the saved copy of it as it was; null before
    // a selection.
    AirTaskingOrderElement* SelectedMission() const { return selected_; }
    const AirTaskingOrderElement* SavedMission() const { return saved_; }

    // Waypoint edits of the selected mission: speed in metres per second,
    // positions in fixed point. Only route points (types 1 and 2) are
    // edited, deleted or inserted; each answers whether the flight changed.
    // An insert at kAppend adds a copy of the last waypoint.
    bool SetWaypointsToDefault();
    bool ModifyWaypoint(int index, int formation, int speed, const WOPosition& position, int type);
    bool InsertWaypoint(int index, int formation, int speed, const WOPosition& position, int type);
    bool DeleteWaypoint(int index);
    // Mends the values in place; false when any was mended.
    bool ValidateWaypoint(int index, int* formation, int* speed, WOPosition* position, int* type);

    // Stores of that type left in the side's stock; never below 0.
    int NumWeaponAvailable(int storeType, int aircraft) const;
    // The aircraft's mission's standard stores, then the suggested fuel.
    int SetLoadoutToDefault(int aircraft);
    // The aircraft's stores as the slot view, or null when it has none.
    // Before a mission is selected, the view last set for that aircraft.
    const CustomLoadout* Loadout(int aircraft) const;
    // The aircraft's old stores go back to the side's stock, the new ones
    // come out of it and become its loadout; null only gives back.
    void SetLoadout(int aircraft, const CustomLoadout* loadout);
    int Fuel(int aircraft) const;  // pounds
    // Pounds for the route at its legs' speeds and heights, plus a reserve;
    // the saved mission's without one, 16000 without either.
    int SuggestedFuel(const AirTaskingOrderElement* mission) const;
    static int SuggestedFuel(const WayList& route);
    // Into the aircraft's own loadout; standard stores are every such
    // aircraft's and keep their fuel.
    int SetFuel(int aircraft, int pounds);
    bool AddToPlayerFlight(int aircraft);
    bool RemoveFromPlayerFlight(int aircraft);

private:
    static void LoadTag(void* briefing, Fieldbook& file, Tag& tag);
    ObjectAvailability* StockOf(int storeType) const;
    void Retime();

    Side* side_ = nullptr;
    CampaignManager* manager_ = nullptr;
    AirTaskingOrderElement* selected_ = nullptr;
    AirTaskingOrderElement* saved_ = nullptr;  // owned
    int mission_ = -1;
    int aircraft_ = -1;
    int previousBase_ = -1;
    bool reselect_ = false;
    std::map<int, CustomLoadout> loadouts_;
};
