// The ready-room board: one row per aircraft of the squadron's missions
// with its pilot, and the reserve of active pilots without a seat. A pilot's
// name dragged onto another's swaps the two; the player's own pilot sits
// only in a flight's lead, and moving it chooses that flight's mission.
#include <cstdio>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "screens/page13/page13.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "uidata/uidata.h"

namespace page13 {

namespace {

// Works on one seat table in the shared State: indexes below kSeats are board rows, the rest are
// reserve places. BuildSeats has to run first; it clears the table and enters the pilot numbers.
// OpenReadyRoom then fills the controls from it and adds mission, lead and aircraft to the rows.
// PickUp remembers a seat and its pilot; Drop checks the move, swaps two table entries and passes
// both to Refresh, which rewrites the names and the assignments in the pilots' profiles. When the
// player's own pilot takes part in a swap, Drop also has the campaign system select the mission
// again.
constexpr int kBoardImage = 10565;
constexpr int kIllegalMove = 8243;
constexpr int kEscortLabel = 6240;
constexpr int kActive = 2;
constexpr int kLastLabelledType = 22;
// The type label by mission type; -1 none.
constexpr int kTypeLabels[kLastLabelledType + 1] = {-1,   6179, 6167, 6204, 6185, 6149, 6155, 6173,
                                                     6197, 6161, 6191, 6210, -1,   -1,   -1,   6216,
                                                     6222, -1,   6228, -1,   6234, -1,   6240};

std::vector<_UI_CONTROL> BuildReadyRoom() {
    std::vector<_UI_CONTROL> a;
    Backdrop(a, kReadyRoomEdge, 1488);
    a.push_back(Text(23014, 1409, kTextStyle, 57, 48, 907, 20));
    const struct {
        int x, cx, help;
    } columns[] = {{79, 55, 0}, {139, 218, 1492}, {362, 175, 0}, {542, 81, 0}, {627, 87, 0}, {723, 220, 1493}};
    for (int c = 0; c < 6; ++c)
        a.push_back(Text(23015 + c, 1410 + c, kHeaderStyle, columns[c].x, 110, columns[c].cx, 17, columns[c].help));
    for (int k = 0; k < kSeats; ++k) {
        // The six ids of a row follow one another from base, so base + 1 is the name and base + 5
        // the type button. OpenReadyRoom writes by the same offsets.
        const int base = kRowLabel + kRowStep * k;
        _UI_CONTROL row[6] = {
            Text(base, kUINoText1024, kTextStyle, 79, 133, 55, 17),
            Text(base + 1, kUINoText1024, kHandleStyle, 139, 133, 218, 17, 1492),
            Text(base + 2, kUINoText1024, kTextStyle, 362, 133, 175, 17),
            Text(base + 3, kUINoText1024, kTextStyle, 542, 133, 81, 17),
            Text(base + 4, kUINoText1024, kTextStyle, 627, 133, 87, 17),
            Record(UI_TYPE_BUTTON, UI_APPEARANCE_OVERLAYTEXT, "BUTTON", 0x40030f01, 723, 133, 220, 17, base + 5, kPlain),
        };
        row[5].idWindowHelp = 1493;
        // Only row 0 has coordinates of its own. A later row hangs 23 below the control whose id
        // is one kRowStep lower, so row 2 comes to y 133 + 2 * 23 = 179.
        for (int c = 0; c < 6; ++c) a.push_back(k == 0 ? row[c] : Placed(row[c], base + c - kRowStep, 0, 23));
    }
    a.push_back(Text(23117, 1416, kTextStyle, 57, 506, 907, 20));
    const int headerX[2][4] = {{78, 278, 377, 441}, {502, 724, 823, 887}};
    const int headerCX[4] = {197, 95, 60, 54};
    for (int block = 0; block < 2; ++block)
        for (int c = 0; c < 4; ++c)
            a.push_back(Text(23118 + 4 * block + c, 1417 + c, kHeaderStyle, headerX[block][c], 546, headerCX[c], 19,
                             c == 0 ? 1492 : 0));
    for (int r = 0; r < kReservePlaces; ++r) {
        const int base = kReserveName + kReserveStep * r;
        // Places 0-4 go to the left block and 5-9 to the right. headerX holds two blocks, so more
        // than ten places would read past it.
        const int block = r / 5;
        for (int c = 0; c < 4; ++c) {
            _UI_CONTROL t = Text(base + c, kUINoText1024, c == 0 ? kHandleStyle : kTextStyle, headerX[block][c], 565,
                                 headerCX[c], 19, c == 0 ? 1492 : 0);
            // A block's first place is set by coordinates, the others hang below their
            // predecessor: place 7 is in block 1, at x 502 and y 565 + 2 * 23 = 611.
            a.push_back(r % 5 == 0 ? t : Placed(t, base + c - kReserveStep, 0, 23));
        }
    }
    // The array is handed on as a bare pointer without a length, so this zeroed record has to stay
    // last as its end mark.
    a.push_back(_UI_CONTROL{});
    return a;
}

HWND Board(HWND window, int id) { return Control(window, ReadyRoomArray(), id); }

void Disable(HWND control) {
    if (control) EnableWindow(control, FALSE);
}

// Sorties, hours and kills of a reserve place.
void WriteRecord(HWND window, int place, const PilotSettings& pilot, bool restore) {
    char text[64];
    const int base = kReserveName + kReserveStep * place;
    // Captures text by reference and shows what it holds at the moment of the call, so a value
    // must be formatted before its write.
    const auto write = [&](int id) {
        HWND control = Board(window, id);
        if (restore && control) UIGraphicsBlitHwndBackground(control, 0, true);
        SetText(control, text);
    };
    std::snprintf(text, sizeof text, "%d", pilot.CombatSorties());
    write(base + 1);
    std::snprintf(text, sizeof text, "%.1f", pilot.CombatHours());
    write(base + 2);
    std::snprintf(text, sizeof text, "%d", pilot.KillCredited(0));
    write(base + 3);
}

// The name control of a seat; null outside the table.
HWND NameControl(HWND window, int seat) {
    // The reverse of SeatOfControl: seat numbers from kSeats up are reserve places, counted from 0
    // again for the control id.
    if (seat >= 0 && seat < kSeats) return Board(window, kRowPilot + kRowStep * seat);
    if (seat >= kSeats && seat < kSeatTable) return Board(window, kReserveName + kReserveStep * (seat - kSeats));
    return nullptr;
}

PilotSettings* ProfileOf(int pilot) {
    SquadronSettings* squadron = PlayerSquadronSettings();
    return squadron ? squadron->FindPilotProfile(pilot) : nullptr;
}

void WriteName(HWND control, const PilotSettings& pilot, bool restore) {
    char text[300];
    PilotLabel(pilot, pilot.Callsign(), text, sizeof text);
    if (restore && control) UIGraphicsBlitHwndBackground(control, 0, true);
    SetText(control, text);
}

// Brings one seat's control and its pilot's profile in line after a swap. Without a profile it
// stops before touching either, so the old name stays on the board.
void Refresh(HWND window, int seat, int pilotNumber) {
    PilotSettings* pilot = ProfileOf(pilotNumber);
    if (!pilot) {
        debug("WARNING: page13: pilot %d of seat %d has no profile\n", pilotNumber, seat);
        return;
    }
    WriteName(NameControl(window, seat), *pilot, true);
    State& s = S();
    if (seat < kSeats) {
        pilot->SetAssigned(true);
        // Both values come from the columns OpenReadyRoom filled, so the board must have been
        // opened before a swap is refreshed.
        pilot->SetAssignedMission(s.seatMission[seat]);
        pilot->SetAssignedAircraft(s.seatAircraft[seat]);
    } else {
        WriteRecord(window, seat - kSeats, *pilot, true);
        // BuildSeats lists active pilots without this flag, so clearing it is what keeps the pilot
        // in the reserve at the next build.
        pilot->SetAssigned(false);
    }
}

// seatLead holds the mission index for a flight's first aircraft and -1 for the others. Mission 0
// is a valid lead, hence the test for >= 0. Reserve places fail on the range.
bool LeadSeat(int seat) { return seat >= 0 && seat < kSeats && S().seatLead[seat] >= 0; }

}  // namespace

const _UI_CONTROL* ReadyRoomArray() {
    // Built once, on the first call. PickUp and Drop compare State's dialog with this address, so
    // it must stay the same between calls.
    static const std::vector<_UI_CONTROL> array = BuildReadyRoom();
    return array.data();
}

int TypeLabel(int missionType, bool escort) {
    // Comes before the table, which would give type 11 its plain label 6210 instead of 6240.
    if (missionType == 11 && escort) return kEscortLabel;
    if (missionType < 0 || missionType > kLastLabelledType) return -1;
    return kTypeLabels[missionType];
}

// Accepts the name controls alone. The remainder test turns away the other columns: kRowPilot + 2
// * kRowStep is seat 2, while the id after it leaves remainder 1 and gives -1.
int SeatOfControl(int id) {
    if (id >= kRowPilot && id < kRowPilot + kRowStep * kSeats && (id - kRowPilot) % kRowStep == 0)
        return (id - kRowPilot) / kRowStep;
    if (id >= kReserveName && id < kReserveName + kReserveStep * kReservePlaces && (id - kReserveName) % kReserveStep == 0)
        return kSeats + (id - kReserveName) / kReserveStep;
    return -1;
}

void BuildSeats() {
    State& s = S();
    for (int i = 0; i < kSeatTable; ++i) s.seatPilot[i] = s.seatMission[i] = s.seatLead[i] = s.seatAircraft[i] = 0;
    SquadronSettings* squadron = PlayerSquadronSettings();
    UIBriefingData* briefing = UIBriefingData::Instance();
    int seat = 0;
    if (briefing && squadron) {
        for (int i = 0; i < briefing->NumMissionSummaries(); ++i) {
            const UIMissionSummary* summary = briefing->MissionSummary(i);
            if (!summary) continue;
            // seat runs on across missions and past kSeats, where nothing is stored. OpenReadyRoom
            // walks the missions in the same order and also skips those without a summary, so both
            // give an aircraft the same row.
            for (int c = 0; c < summary->NumAircraftAllocated(); ++c, ++seat)
                if (seat < kSeats) s.seatPilot[seat] = squadron->ReturnPilotInAircraft(i, c);
        }
    }
    int place = 0;
    if (squadron) {
        for (int j = 0; j < squadron->NumberOfPilots() && place < kReservePlaces; ++j) {
            const PilotSettings* pilot = squadron->PilotProfile(j);
            // place advances only for a pilot who is listed, so the reserve has no gaps and
            // reserveCount marks its end.
            if (pilot && pilot->Status() == kActive && !pilot->Assigned())
                s.seatPilot[kSeats + place++] = pilot->PilotNumber();
        }
    }
    s.reserveCount = place;
}

void OpenReadyRoom(HWND window) {
    State& s = S();
    SetCursorOf(UI_CURSOR_WAITING);
    OpenDialog(window, ReadyRoomArray());
    SetImage(Board(window, kBackground), kBoardImage);
    UIBriefingData* briefing = UIBriefingData::Instance();
    const bool escort = UICommonData::Instance() && UICommonData::Instance()->IsEscort();
    char text[300];
    int k = 0;
    for (int i = 0; briefing && i < briefing->NumMissionSummaries(); ++i) {
        const UIMissionSummary* summary = briefing->MissionSummary(i);
        if (!summary) {
            debug("WARNING: page13: mission %d has no summary\n", i);
            continue;
        }
        for (int c = 0; c < summary->NumAircraftAllocated() && k < kSeats; ++c, ++k) {
            const int base = kRowLabel + kRowStep * k;
            // The lead shows mission and aircraft, the others just their number: the third mission
            // reads "3 - 1", then "    2".
            if (c == 0) std::snprintf(text, sizeof text, "%d - %d", i + 1, 1);
            else std::snprintf(text, sizeof text, "    %d", c + 1);
            SetText(Board(window, base), text);
            if (PilotSettings* pilot = ProfileOf(s.seatPilot[k])) WriteName(Board(window, base + 1), *pilot, false);
            else debug("WARNING: page13: pilot %d of seat %d has no profile\n", s.seatPilot[k], k);
            // The precision keeps a long name within text, and a null name becomes an empty
            // string.
            std::snprintf(text, sizeof text, "%.255s", summary->ShortMissionName() ? summary->ShortMissionName() : "");
            SetText(Board(window, base + 2), text);
            SetText(Board(window, base + 3), UIPayloadNameFromMissionType(summary->MissionType(), text, 255));
            // Shown in thousands with one decimal: 14500 gives "14.5 k#".
            std::snprintf(text, sizeof text, "%.1f k#", summary->SuggestedFuel() / 1000.0);
            SetText(Board(window, base + 4), text);
            const int label = TypeLabel(summary->MissionType(), escort);
            if (label >= 0) SetText(Board(window, base + 5), String(label, text));
            s.seatMission[k] = i;
            // Only the first aircraft of a flight gets the mission index; LeadSeat reads the -1 of
            // the others as a wing seat.
            s.seatLead[k] = c == 0 ? i : -1;
            s.seatAircraft[k] = c;
        }
    }
    // k is now the number of rows filled. The rows after it have no aircraft, so their name and
    // type controls are switched off.
    for (int row = k; row < kSeats; ++row) {
        Disable(Board(window, kRowPilot + kRowStep * row));
        Disable(Board(window, kRowType + kRowStep * row));
    }
    for (int r = 0; r < kReservePlaces; ++r) {
        if (r >= s.reserveCount) {
            Disable(Board(window, kReserveName + kReserveStep * r));
            continue;
        }
        PilotSettings* pilot = ProfileOf(s.seatPilot[kSeats + r]);
        if (!pilot) {
            debug("WARNING: page13: reserve pilot %d has no profile\n", s.seatPilot[kSeats + r]);
            continue;
        }
        WriteName(Board(window, kReserveName + kReserveStep * r), *pilot, false);
        WriteRecord(window, r, *pilot, false);
    }
    SetCursorOf(UI_CURSOR_NORMAL);
    UIPaintControls(window, nullptr);
}

void PickUp(int id) {
    State& s = S();
    // The same ids could arrive while another dialog is open, and must not select a seat then.
    if (s.dialog != ReadyRoomArray()) return;
    s.selectedSeat = SeatOfControl(id);
    if (s.selectedSeat < 0) return;
    s.selectedPilot = s.seatPilot[s.selectedSeat];
}

void Drop(HWND window, int id) {
    State& s = S();
    // A drop on anything but a name of this board gives target -1 and ends in the reset below.
    const int target = s.dialog == ReadyRoomArray() ? SeatOfControl(id) : -1, source = s.selectedSeat;
    if (source >= 0 && target >= 0 && target != source) {
        const int other = s.seatPilot[target];
        const SquadronSettings* squadron = PlayerSquadronSettings();
        const int player = squadron ? squadron->PlayerPilotNumber() : kNoPilot;
        int playerSeat = -1;
        bool allowed = true;
        // The player may be the pilot dragged or the one dropped upon. Either way the seat he
        // would end in must be a lead: dragged from seat 0 to a wing seat he is refused, and so is
        // a wingman dragged onto him.
        if (s.selectedPilot == player) {
            allowed = LeadSeat(target);
            playerSeat = target;
        } else if (other == player) {
            allowed = LeadSeat(source);
            playerSeat = source;
        }
        if (!allowed) {
            UIMessageBox(window, kCaption, kIllegalMove, 0);
        } else {
            // The table is changed before the refreshes, and only here, so a refused move leaves
            // table, board and profiles as they were.
            s.seatPilot[source] = other;
            s.seatPilot[target] = s.selectedPilot;
            Refresh(window, source, other);
            Refresh(window, target, s.selectedPilot);
            if (playerSeat >= 0) {
                // The old mission is cancelled before the one of the player's new seat is
                // selected. The entry points are optional, so a null one is skipped.
                if (G_fpCampaignSystem.CancelPlayerMission) G_fpCampaignSystem.CancelPlayerMission();
                const int n = G_fpCampaignSystem.PlayerNumber ? G_fpCampaignSystem.PlayerNumber() : 0;
                if (G_fpCampaignSystem.SelectPlayerMission)
                    G_fpCampaignSystem.SelectPlayerMission(s.seatMission[playerSeat], n);
                PlayerAirWingSettings()->SetSaved(false);
            }
        }
    }
    // Cleared on every path, so a drop without a fresh PickUp does nothing.
    s.selectedSeat = -1;
    s.selectedPilot = -1;
}

}  // namespace page13
