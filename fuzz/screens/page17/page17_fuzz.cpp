// Fuzzes the debriefing: the input gives its templates and format texts, the
// player's and the squadron's names, award marks and statuses, the day's
// results, advances and replacements, the theatre's picture, the game and
// the screen data; the screen opens, opens and closes both text dialogs and
// closes.
#include "fuzz/screens/harness.h"

// Fills the debriefing's data from the input through the shared screen harness, then loads screen
// 17 and clicks through it. The order of reads is the input's layout, so moving or adding one
// shifts the meaning of everything after it in existing inputs. Most numbers are reduced to a
// range, while a few go in whole to try values the screen may not expect.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace screenfuzz;
    HWND host = Host();
    Input in(data, size);
    Texts(in, {10368, 10369, 10370},
          {1042, 1051, 1423, 1938, 1939, 3587, 3589, 6256, 6262, 6287, 6288, 6289, 6323, 6324, 6325, 6326, 6327, 6329,
           6355, 39500, 39501});
    SquadronSettings* squadron = PlayerSquadronSettings();
    // Without a player pilot the two fields are not read, and the names stay as they are.
    if (PilotSettings* player = PlayerPilotSettings()) {
        player->SetPilotName(in.Field(2));
        player->SetCallsign(in.Field(3));
    }
    squadron->ClearPilotAssignments();
    for (int i = 0; i < squadron->NumberOfPilots() && i < 6; ++i) {
        PilotSettings* pilot = squadron->PilotProfile(i);
        // The mask is not reduced, so any combination of award bits can occur.
        pilot->SetAwardMask(in.Number());
        // One number serves three purposes: the lowest two bits are the status, 0x10 the nugget
        // mark and 0x20 the assignment to mission 0. For example, 0x32 gives status 2 with both
        // marks set.
        const uint32_t flags = in.Number();
        pilot->SetStatus(static_cast<int>(flags % 4));
        pilot->SetNugget(flags & 0x10);
        if (flags & 0x20) squadron->AssignPilotToAircraft(0, i, pilot == PlayerPilotSettings());
    }
    UICommonData& common = *UICommonData::Instance();
    common.SetPlayerSquadronAirbaseName(in.Field(4));
    common.SetTargetName(in.Field(5));
    common.SetMissionType(static_cast<int>(in.Number() % 24));
    common.SetIsEscort(in.Number() & 1);
    UIDebriefingData& debriefing = *UIDebriefingData::Instance();
    // Ranges up to 129, so values above 100 are tried too.
    debriefing.SetMissionEffectiveness(static_cast<int>(in.Number() % 130));
    for (uint32_t n = in.Number() % 40; n > 0; --n) debriefing.RecordAlliedAdvance(in.Field(4));
    for (uint32_t n = in.Number() % 4; n > 0; --n) debriefing.RecordStalemate(in.Field(6));
    if (in.Number() & 1) debriefing.RecordPlayerDeath(1, 1, in.Field(5));
    if (in.Number() & 1) debriefing.RecordTroopLanding(in.Field(6));
    debriefing.RecordCampaignState(static_cast<int>(in.Number() % 6), static_cast<unsigned char>(in.Number() % 3));
    PlayerAirWingSettings()->SetStalemateIgnored(in.Number() & 1);
    PlayerAirWingSettings()->SetCampaignStepped(false);
    for (uint32_t n = in.Number() % 5; n > 0; --n) UICampaignBriefingData::Instance()->RecordAircraftReplacements(1, 1);
    // The image number is taken whole and the image count is 0 to 63, so the number may lie
    // outside the count or be negative.
    Theatre().debriefingImage = static_cast<int32_t>(in.Number());
    Theatre().debriefingImages = static_cast<int32_t>(in.Number() % 64);
    Generation() = static_cast<int>(in.Number() % 7);
    UILoadScreen(host, 17, false, static_cast<int>(in.Number() % 2));
    Drain();
    // Moves the clock on so that timers due by then can run in the drain that follows, before the
    // first click.
    platform::AdvanceClock(600);
    Drain();
    for (int id : {27002, 27007, 27003, 27016}) Click(id);
    Close();
    return 0;
}
