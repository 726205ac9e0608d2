// Tab 1: flight screen resolution, 3-D device, terrain detail, field of
// view, the four effects, the chip set and the gauge of how demanding they
// are together.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/settings/settings.h"
#include "ui/paneltab/tabs.h"

namespace {

constexpr int kNameSize = 260;  // 259 characters and the terminator

// Everything the page edits, held apart from SystemSettings until PaneltabGraphicsSettingsApply
// writes it.
struct GraphicsSettingsValues {
    // Read as 0 to 5, where 0 and 3, 1 and 4, 2 and 5 share a button; the buttons themselves write
    // 0, 1 or 2.
    int32_t resolution;
    char device[kNameSize];
    // The page writes 0 for low and 2 for high; any other stored value ticks neither button.
    int32_t detail;
    double fieldOfView;
    int32_t dithering;
    int32_t perspective;
    int32_t clouds;
    int32_t smoke;
    int32_t sky;
    // The stored name, used to find the index at start; clicks change chipSet alone.
    char chipSetName[kNameSize];
    int32_t chipSet;
};

// Compares field by field, because the bytes after a name's terminator and the structure's padding
// may differ between equal settings. A new field must be added here too, or a change to it alone
// would not set g_modified and would not be saved.
bool Same(const GraphicsSettingsValues& a, const GraphicsSettingsValues& b) {
    return a.resolution == b.resolution && std::strcmp(a.device, b.device) == 0 && a.detail == b.detail &&
           a.fieldOfView == b.fieldOfView && a.dithering == b.dithering && a.perspective == b.perspective &&
           a.clouds == b.clouds && a.smoke == b.smoke && a.sky == b.sky &&
           std::strcmp(a.chipSetName, b.chipSetName) == 0 && a.chipSet == b.chipSet;
}

// g_working follows the controls; g_snapshot holds the values last loaded or saved. g_modified
// tells whether the two differ.
GraphicsSettingsValues g_working, g_snapshot;
int32_t g_modified = 0;
// The enumeration callback AddDevice has no parameter for the list, so FillDevices leaves it here.
HWND g_deviceList = nullptr;

constexpr int kDeviceList = 52006, kDetailLow = 52008, kDetailHigh = 52009;
constexpr int kFieldOfView = 52011, kFirstChipSet = 52028, kChipSets = 10, kGauge = 52039;
constexpr int kSoftware = 293, kOn = 1034, kOff = 1035;

void CopyName(char* to, const char* from) {
    std::snprintf(to, kNameSize, "%s", from ? from : "");
}

// One on/off pair. The group box has the id box, its On button box + 1 and its Off button box + 2,
// as with 52018, 52019 and 52020; the member pointer says which field of the settings it drives.
struct Effect {
    int box;
    int label;
    int32_t GraphicsSettingsValues::*value;
    int (*read)();
};
constexpr Effect kEffects[] = {
    {52015, 277, &GraphicsSettingsValues::perspective, SystemSettings::PerspectiveCorrectTextures},
    {52018, 264, &GraphicsSettingsValues::clouds, SystemSettings::DisplayClouds},
    {52021, 265, &GraphicsSettingsValues::smoke, SystemSettings::DisplaySmokeTrails},
    {52024, 266, &GraphicsSettingsValues::sky, SystemSettings::DisplayGradientSky},
};

void AddDevice(const char* name, DEVHWMODE mode) {
    if (!g_deviceList) return;
    // The mode is attached to the index that CB_ADDSTRING returns, so each device keeps its own
    // mode wherever the list puts it.
    const LRESULT at = SendMessageA(g_deviceList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : ""));
    SendMessageA(g_deviceList, CB_SETITEMDATA, static_cast<WPARAM>(at), mode);
}

void FillDevices(HWND list) {
    g_deviceList = list;
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The software entry goes in first and must stay at index 0: RecordDevice takes selection 0
    // for software, and Initialise falls back to it.
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PaneltabText(kSoftware).c_str()));
    SendMessageA(list, CB_SETITEMDATA, 0, 0);
    Buffer::EnumAvailableDevices(AddDevice);
}

// BM_CLICK makes the button notify the page as a user's click would, so the message comes back
// through the dialog procedure and Record while Initialise is still running.
void ClickIf(HWND page, bool condition, int id) {
    if (condition) SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
}

// A field of view that is not a positive number keeps the one before.
void RecordFieldOfView(HWND page) {
    char text[256] = {};
    GetDlgItemTextA(page, kFieldOfView, text, 255);
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod stops at the first character that does not fit, so "60x" counts as 60. Empty text,
    // "abc", "0", "-5" and "inf" are turned down.
    if (end == text || !std::isfinite(value) || value <= 0.0) {
        debug("WARNING: paneltab: the field of view \"%s\" is not a positive number; %.2f stays\n", text,
              g_working.fieldOfView);
        return;
    }
    g_working.fieldOfView = value;
}

// Lays out the controls, loads the stored settings into g_working and ticks the matching buttons.
// It runs each time the page is created, so choices not saved before are replaced by the stored
// ones.
void Initialise(HWND page) {
    PaneltabPlace(page, 52001, 12, 8, 376, 64, 256);
    PaneltabPlace(page, 52002, 28, 24, 104, 32, 279);
    PaneltabPlace(page, 52003, 148, 24, 104, 32, 280);
    PaneltabPlace(page, 52004, 268, 24, 104, 32, 281);
    PaneltabPlace(page, 52005, 12, 84, 376, 64, 257);
    PaneltabPlace(page, kDeviceList, 28, 108, 312, 256);
    FillDevices(GetDlgItem(page, kDeviceList));
    PaneltabPlace(page, 52007, 12, 160, 376, 64, 258);
    PaneltabPlace(page, kDetailLow, 28, 176, 104, 32, 1044);
    PaneltabPlace(page, kDetailHigh, 148, 176, 104, 32, 1046);
    // With these controls gone the page offers no choice of dithering; the stored value is loaded
    // and written back.
    for (int id = 52012; id <= 52014; ++id) DestroyWindow(GetDlgItem(page, id));
    for (int i = 0; i < 4; ++i) {
        const Effect& e = kEffects[i];
        // The four boxes start at 236, 312, 388 and 464; each is 64 high, which leaves a gap of
        // 12.
        const int y = 236 + 76 * i;
        PaneltabPlace(page, e.box, 12, y, 376, 64, e.label);
        PaneltabPlace(page, e.box + 1, 28, y + 16, 104, 32, kOn);
        PaneltabPlace(page, e.box + 2, 148, y + 16, 104, 32, kOff);
    }
    PaneltabPlace(page, 52010, 404, 8, 376, 64, 275);
    PaneltabPlace(page, kFieldOfView, 420, 32, 104, 16);
    PaneltabPlace(page, 52027, 404, 84, 376, 256, 278);
    const int chipSets = HardwareSettings::ChipSetSize();
    // One button for each known chip set, up to ten, 22 pixels apart; the buttons left over are
    // destroyed.
    for (int i = 0; i < kChipSets; ++i) {
        if (i < chipSets) {
            PaneltabPlace(page, kFirstChipSet + i, 420, 100 + 22 * i, 312, 32);
            const char* name = HardwareSettings::ChipSetName(i);
            SetDlgItemTextA(page, kFirstChipSet + i, name ? name : "");
        } else {
            DestroyWindow(GetDlgItem(page, kFirstChipSet + i));
        }
    }
    PaneltabPlace(page, 52038, 404, 420, 376, 64);
    PaneltabPlace(page, kGauge, 420, 436, 344, 32);
    SendDlgItemMessageA(page, kGauge, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    PaneltabPlace(page, 52040, 404, 496, 104, 32, 291);
    PaneltabPlace(page, 52041, 676, 496, 104, 32, 292);
    // The gauge only displays a value, so the user cannot drag it.
    EnableWindow(GetDlgItem(page, kGauge), FALSE);

    g_working.resolution = SystemSettings::FlightScreenResolution();
    // A copy is needed because the click changes g_working.resolution through Record: a stored 4
    // ticks 52003 and leaves 1 there.
    const int r = g_working.resolution;
    ClickIf(page, r == 0 || r == 3, 52002);
    ClickIf(page, r == 1 || r == 4, 52003);
    ClickIf(page, r == 2 || r == 5, 52004);
    CopyName(g_working.device, SystemSettings::Direct3DDevice());
    // Starting at -1 searches the whole list. A stored device that is no longer listed selects the
    // software entry.
    const LRESULT found = SendDlgItemMessageA(page, kDeviceList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(g_working.device));
    SendDlgItemMessageA(page, kDeviceList, CB_SETCURSEL, found == CB_ERR ? 0 : static_cast<WPARAM>(found), 0);
    g_working.detail = SystemSettings::TerrainDetail();
    ClickIf(page, g_working.detail == 0, kDetailLow);
    ClickIf(page, g_working.detail == 2, kDetailHigh);
    g_working.fieldOfView = SystemSettings::FieldOfView();
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f", g_working.fieldOfView);
    // As the field's change notice would: the value shown is the one kept.
    SetDlgItemTextA(page, kFieldOfView, text);
    RecordFieldOfView(page);
    g_working.dithering = SystemSettings::TextureDithering();
    for (const Effect& e : kEffects) {
        g_working.*e.value = e.read();
        ClickIf(page, g_working.*e.value == 1, e.box + 1);
        ClickIf(page, g_working.*e.value == 0, e.box + 2);
    }
    CopyName(g_working.chipSetName, SystemSettings::ChipSetName());
    // Names are matched without regard to case. If none matches, chipSet keeps its earlier value,
    // which is 0 after PaneltabGraphicsSettingsInit.
    for (int i = 0; i < chipSets; ++i) {
        const char* name = HardwareSettings::ChipSetName(i);
        if (name && strcasecmp(name, g_working.chipSetName) == 0) {
            g_working.chipSet = i;
            break;
        }
    }
    ClickIf(page, g_working.chipSet >= 0 && g_working.chipSet < kChipSets && g_working.chipSet < chipSets,
            kFirstChipSet + g_working.chipSet);
    PaneltabGraphicsSettingsUpdateGauge(page);
    // Must come last: the clicks above have already run the change check against the old snapshot
    // and may have set g_modified.
    g_snapshot = g_working;
    g_modified = 0;
}

void RecordDevice(HWND page) {
    HWND list = GetDlgItem(page, kDeviceList);
    const LRESULT selection = SendMessageA(list, CB_GETCURSEL, 0, 0);
    GetWindowTextA(list, g_working.device, kNameSize);
    // The software entry, or no selection, is tested at 8 bits per pixel and a hardware device at
    // 16. Each resolution button is enabled only if its mode is available at that depth.
    const int depth = selection == CB_ERR || selection == 0 ? 8 : 16;
    EnableWindow(GetDlgItem(page, 52002), Buffer::IsResAvail(640, 480, depth, false));
    EnableWindow(GetDlgItem(page, 52003), Buffer::IsResAvail(800, 600, depth, false));
    EnableWindow(GetDlgItem(page, 52004), Buffer::IsResAvail(1024, 768, depth, false));
}

// Goes by the control's id alone and not by the kind of notice, so repeated notices simply record
// the same value again. Unknown ids change nothing.
void Record(HWND page, int id) {
    if (id >= 52002 && id <= 52004) g_working.resolution = id - 52002;
    if (id == kDeviceList) RecordDevice(page);
    if (id == kDetailLow) g_working.detail = 0;
    if (id == kDetailHigh) g_working.detail = 2;
    if (id == kFieldOfView) RecordFieldOfView(page);
    if (id == 52013) g_working.dithering = 1;
    if (id == 52014) g_working.dithering = 0;
    for (const Effect& e : kEffects) {
        if (id == e.box + 1) g_working.*e.value = 1;
        if (id == e.box + 2) g_working.*e.value = 0;
    }
    if (id >= kFirstChipSet && id < kFirstChipSet + kChipSets) g_working.chipSet = id - kFirstChipSet;
}

}  // namespace

// Clears what an earlier options window left. With g_modified at 0, Apply does nothing until a
// page has recorded a change.
void PaneltabGraphicsSettingsInit() {
    std::memset(&g_working, 0, sizeof g_working);
    std::memset(&g_snapshot, 0, sizeof g_snapshot);
    g_modified = 0;
    g_deviceList = nullptr;
}

void PaneltabGraphicsSettingsTerm() {}

// Starts at 10 and takes points off for demanding choices. Resolution 1, a hardware device, high
// detail, a field of view of 80 and all four effects give 10 - 1 - 1 - 1 - 2 - 4 = 1. The most
// that can be taken off is 10, so the result stays inside the slider's range.
void PaneltabGraphicsSettingsUpdateGauge(HWND page) {
    int gauge = 10;
    const int r = g_working.resolution;
    if (r == 1 || r == 4) gauge -= 1;
    if (r == 2 || r == 5) gauge -= 2;
    if (strcasecmp(g_working.device, PaneltabText(kSoftware).c_str()) != 0) gauge -= 1;
    if (g_working.detail == 2) gauge -= 1;
    if (g_working.fieldOfView > 45.0) gauge -= 1;
    // Adds to the test above: beyond 75 degrees two points are gone.
    if (g_working.fieldOfView > 75.0) gauge -= 1;
    for (const Effect& e : kEffects) gauge -= g_working.*e.value == 1;
    SendDlgItemMessageA(page, kGauge, TBM_SETPOS, TRUE, gauge);
}

INT_PTR PaneltabGraphicsSettingsDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        Initialise(page);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        Record(page, LOWORD(wParam));
        // Compared afresh after every command, so putting a setting back to its old value clears
        // the flag again.
        g_modified = Same(g_working, g_snapshot) ? 0 : 1;
        PaneltabGraphicsSettingsUpdateGauge(page);
    }
    return FALSE;
}

// Writes the whole working set into SystemSettings and saves it. Nothing is written when the
// values equal the snapshot.
void PaneltabGraphicsSettingsApply(HWND owner) {
    if (!g_modified) return;
    SystemSettings::SetFlightScreenResolution(g_working.resolution);
    SystemSettings::SetDirect3DDevice(g_working.device);
    SystemSettings::SetTerrainDetail(g_working.detail);
    SystemSettings::SetFieldOfView(g_working.fieldOfView);
    SystemSettings::SetTextureDithering(g_working.dithering);
    SystemSettings::SetPerspectiveCorrectTextures(g_working.perspective);
    SystemSettings::SetDisplayClouds(g_working.clouds);
    SystemSettings::SetDisplaySmokeTrails(g_working.smoke);
    SystemSettings::SetDisplayGradientSky(g_working.sky);
    // Without a known chip set at that index the stored one stays.
    if (g_working.chipSet >= 0 && g_working.chipSet < HardwareSettings::ChipSetSize()) {
        SystemSettings::SetChipSetName(HardwareSettings::ChipSetName(g_working.chipSet));
        SystemSettings::SetChipSetFlag(HardwareSettings::ChipSetFlag(g_working.chipSet));
    } else {
        debug("WARNING: paneltab: no chip set %d of %d; the stored chip set stays\n", g_working.chipSet,
              HardwareSettings::ChipSetSize());
    }
    // On failure g_modified and the snapshot stay as they were, so the changes still count as
    // unsaved.
    if (!SystemSettings::Save()) {
        PaneltabSaveFailed(owner);
        return;
    }
    debug("STATUS: paneltab: graphics settings saved\n");
    g_modified = 0;
    g_snapshot = g_working;
}
