// The two sides of a campaign, Red (side 1) and Blue (side 2), each other's
// opponents: what the campaign asks of them together, and their records
// inside the campaign's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "campaign/brief.h"
#include "campaign/manager.h"
#include "campaign/side.h"

class TheatreMan;
class CampaignSides;

// What the player's briefing asks of the side the player flies for (the
// manager's player side at the time of the call).
class PlayerSideBriefing : public Briefing::Side {
public:
    explicit PlayerSideBriefing(CampaignSides& sides) : sides_(sides) {}
    std::vector<AirTaskingOrderElement*> PlayerMissions() override;
    bool HasPlayerSquadron() override;
    AirTaskingOrderElement* PreparePlayerFlight(int mission, int aircraft) override;
    void ReplaceFlight(AirTaskingOrderElement* selected, AirTaskingOrderElement* saved) override;
    void ComputeWaypointTimes(AirTaskingOrderElement& flight) override;
    void RefreshPlanningWaypoints(AirTaskingOrderElement& flight) override;
    int FormationTypes() override;
    bool SpeedLimits(const AirTaskingOrderElement& flight, int* lowest, int* highest) override;
    bool ClipToBoundary(const WOPosition& from, WOPosition* position) override;
    void AdoptSavedMission(AirTaskingOrderElement& mission) override;
    int PlayerSquadronBaseId() override;
    void FillMissionBriefingData(int mission) override;
    void PrepareForTakeoff(AirTaskingOrderElement& flight) override;
    void ApplyPlayerArrangement(int* mission, int* aircraft) override;
    const CustomLoadout* LineoutLoadout(AirTaskingOrderElement& flight, int i) override;
    void SetLineoutLoadout(AirTaskingOrderElement& flight, int i, const CustomLoadout& loadout) override;
    void SetDefaultLoadout(AirTaskingOrderElement& flight, int i) override;
    const Loadout* LineoutStores(AirTaskingOrderElement& flight, int i) override;
    ObjectAvailability* WeaponAvailability(int type) override;
    bool AddToFlight(AirTaskingOrderElement& flight, int n) override;
    void RemoveFromFlight(AirTaskingOrderElement& flight, int n) override;

private:
    SideManager* Player() const;
    CampaignSides& sides_;
};

class CampaignSides : public CampaignSideRecords {
public:
    CampaignSides(CampaignManager& manager, TheatreMan& theatre, const SideTypes& types = SideTypes::Database());
    ~CampaignSides() override;
    CampaignSides(const CampaignSides&) = delete;
    CampaignSides& operator=(const CampaignSides&) = delete;

    // Side 1 or 2; null for any other.
    SideManager* Side(int side) const;
    SideTablePlan& Plan(int side) { return plans_[side == 2 ? 1 : 0]; }

    // Both sides forget their campaign, and the theatre the turn's groups.
    void Clear();
    void ClearSides(bool progress) override;
    // Each side plans from its side table of the tables (Red for side 1,
    // Blue for side 2) and reads its mission categories from them; a side
    // given a table starts its score from the table's.
    void TablesLoaded(CTMan* tables) override;
    void StepSides() override;
    void ReturnGroundForces() override;
    void PrepareSidesForTakeoff() override;
    void SidesAfterTakeoff() override;
    void ConfigureSides(GenerationRequest& request) override;
    void SelectBattleGroups(int slot, const GenerationRequest* request) override;
    void PlaceRequestedForces(const GenerationRequest& request) override;
    void ConfigureMissions(const GenerationRequest& request) override;
    SideManager* SideAt(int side) const override { return Side(side); }
    // The player's briefing, which the player's side saves and loads.
    // Its side is the player's side of these sides.
    void SetPlayerBriefing(Briefing* briefing);
    // Every side's mission summaries into the briefing's data.
    void FillMissionSummaries();
    CampaignManager& Manager() const { return manager_; }
    bool LoadPlayerBriefing(Fieldbook& file, int side) override;
    // Both sides' turn step.
    void Step(bool skipBattleGroups);
    // A generated theatre: squadrons made and based.
    void GenerateTheatre();
    // The turn's ground forces: every side that has none (a new theatre, or
    // the last turn's went with the campaign step) into the nodes it may
    // hold, when the theatre has active nodes; true when any were placed.
    bool PlaceGroundForces();
    // After the node grid: each side's stock counts the legions kept.
    void CountGroundForces();
    // The turn's missions: each side takes its mission mix, then plans
    // against the other. Generated again without a campaign step between,
    // the sides first forget the old missions (their turn step).
    void GenerateMissions();
    // With board-level planning: the player's side's interactions with its
    // opponent, once both have their missions.
    void ResolveInteractions();
    // New missions on the player's request.
    void RegenerateMissions();
    // When the request asks for it: the patrols of each side become the
    // expected opposition of the enemy flights crossing them.
    void PlanBoard();
    void LogSummary() const;

    void SaveSides(Fieldbook& file, int pass) const override;
    bool LoadSide(Fieldbook& file, int slot) override;
    // The three records of both sides, to put back when a load is refused.
    std::vector<uint8_t> Snapshot() const;
    void Restore(const std::vector<uint8_t>& bytes);

private:
    CampaignManager& manager_;
    TheatreMan& theatre_;
    SideTablePlan plans_[2];
    std::unique_ptr<SideManager> sides_[2];
    PlayerSideBriefing briefingSide_{*this};
};
