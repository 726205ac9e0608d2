// Fuzzes the daily report: the input gives its template and texts, the
// theatre's description text and its string module, the hot nodes, the
// replacements and ordnance of the day, the missions and the screen data;
// the screen opens, and an edge takes it back.
#include "fuzz/screens/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace screenfuzz;
    HWND host = Host();
    Input in(data, size);
    Texts(in, {10240}, {1042, 1051, 6244, 6245, 6246, 6247, 6248});
    if (PilotSettings* player = PlayerPilotSettings()) player->SetPilotName(in.Field(2));
    TheatreDesc& theatre = Theatre();
    theatre.languageLibrary = in.Number() % 3;
    theatre.descriptionTextId = static_cast<int32_t>(in.Number() % 8);
    platform::RegisterString(TheatreDesc::TheatreStringModule(1), 4, in.Field(6));
    UICampaignBriefingData& report = *UICampaignBriefingData::Instance();
    for (uint32_t n = in.Number() % 30; n > 0; --n)
        report.AddHotNode(static_cast<int>(in.Number() % 4), in.Field(4), 0, 0);
    for (uint32_t n = in.Number() % 6; n > 0; --n)
        report.RecordOrdnanceReplacements(static_cast<unsigned short>(in.Number() % 300), static_cast<int>(in.Number() % 4));
    for (uint32_t n = in.Number() % 4; n > 0; --n) report.RecordAircraftReplacements(1, 1);
    report.SetNextExpectedPlayerSquadronReplacements(static_cast<int>(in.Number() % 256));
    report.SetDaysUntilPlayerSquadronReplacements(static_cast<int>(in.Number() % 256));
    report.SetDaysUntilOrdnanceArrive(static_cast<int>(in.Number() % 256));
    report.SetSquadronTransferred(in.Number() & 1);
    for (uint32_t n = in.Number() % 5; n > 0; --n) {
        auto* summary = new UIMissionSummary;
        summary->SetAircraftNumbers(static_cast<int>(in.Number() % 256), 0);
        UIBriefingData::Instance()->AddMissionSummary(summary);
    }
    UILoadScreen(host, 18, false, static_cast<int>(in.Number() % 3));
    Drain();
    Click(static_cast<int>(28001 + in.Number() % 9));
    Close();
    return 0;
}
