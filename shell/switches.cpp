/*
 * Keeps one table of the program's environment switches and reads their values. Number looks a
 * switch up in the table, parses the environment text and holds it to the row's range; Flag reads
 * the environment alone and does not consult the table. Values are read afresh at each call, so
 * nothing has to be initialised first, and the only state kept is the last bad value warned about
 * for each switch, behind a mutex. PrintUsage lists the same table, so a row added there shows up
 * in the help as well.
 */
#include "shell/switches.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "outside/corekit/corekit.h"

namespace switches {
namespace {

// Each row holds the name, the kind, and the meaning and default as help texts, then, where given,
// the lowest value, the highest value and the value taken when unset. The default text sets
// nothing here, so it has to be changed by hand along with the number: VEXNETPORT has "28800" as
// text and 28800 as value. The unset value may lie outside the range, as with VEXFPSLIMIT, where 0
// means no limit but 1 is the lowest setting. Two strings with no comma between them join into one
// text.
constexpr Switch kSwitches[] = {
    // Where the program runs and what it reads.
    {"VEXHEADLESS", Kind::Text, "any value but empty (even 0): no window, frames to memory, input from VEXINPUT",
     "a window when DISPLAY or WAYLAND_DISPLAY is set"},
    {"VEXDATA", Kind::Text, "the data set's folders, a colon list", "data/ beside the program's bin/ folder, then ."},
    {"VEXSETTINGS", Kind::Text, "the user settings file; saves go to UserData/ beside it", "vexsettings.ini"},
    {"VEXREGISTRY", Kind::Text, "the registry file",
     "$XDG_CONFIG_HOME/vexsim/registry.ini, else ~/.config/vexsim/registry.ini"},
    {"VEXOBJECTS", Kind::Text, "the namespace of the named objects (locks, shared memory)", "vexsim"},
    {"VEXCDROOT", Kind::Text, "the folder that stands for the CD-ROM drive D: (the options window's theatre tab)",
     "no CD-ROM drive"},
    {"VEXDESKTOP", Kind::Text, "the headless desktop mode, WIDTHxHEIGHTxBITS", "1024x768x16"},
    {"VEXDISPLAYMODES", Kind::Text, "the headless display modes, a comma list of WIDTHxHEIGHTxBITS",
     "640x480, 800x600, 1024x768 at 8, 16 and 32 bits"},
    // A repeatable run.
    {"VEXMANUALCLOCK", Kind::Flag, "on: the clock moves only as the program sleeps; a repeatable run", "off"},
    {"VEXCAMPAIGNSEED", Kind::Number, "the run's random seed (campaign and, on the manual clock, the random source)",
     "random; 1 on the manual clock", 0, 65535, 0},
    {"VEXFPSLIMIT", Kind::Number, "frames a second at most; on the manual clock each frame is one step",
     "no limit", 1, 1000, 0},
    {"VEXFLIGHTFRAMES", Kind::Number, "each flight ends after this many frames, as if the pilot quit the mission",
     "0: no limit", 0, INT_MAX, 0},
    {"VEXINPUT", Kind::Text, "the input script (platform/README-input.md); a file that cannot be read ends the run",
     "none"},
    {"VEXMSGBOX", Kind::Text, "the answers of the message boxes, a comma list (IDYES,IDCANCEL or 6,2)",
     "each box takes its default"},
    {"VEXTESTMISSION", Kind::Flag, "on: every flight flies the data set's test mission and generates nothing",
     "off: a flight flies the campaign's generated mission (game type 0 the test mission)"},
    {"VEXUIMODULE", Kind::Text,
     "the front end's module, loaded by name in place of PANELHUB.DLL (NAME.DLL is libname.so beside the program)",
     "PANELHUB.DLL"},
    {"VEXREGENERATEMISSIONS", Kind::Present,
     "set, even empty: the campaign screen's \"New missions\" generates the single mission's missions again in place",
     "unset: it starts a new single mission"},
    {"VEXPANELHUB", Kind::Text,
     "the test host's phase codes (VEXUIMODULE=PHASEHUB.DLL), a comma list (1 fly, 0 quit)",
     "none: the test host runs the real front end"},
    {"VEXNETSESSION", Kind::Text,
     "the test host's network session first (VEXUIMODULE=PHASEHUB.DLL): host:N hosts and waits for N players, "
     "join joins",
     "none"},
    {"VEXNETFAULTS", Kind::Text,
     "test builds only: drop=N,dup=N,delay=MS loses or doubles every Nth unguaranteed network frame, holds each "
     "back MS ms (delay=LO-HI: spread over LO..HI ms, in order)",
     "none"},
    {"VEXNETPORT", Kind::Number, "the first of the eight ports of network sessions", "28800", 1, 65527, 28800},
    {"VEXNETLAN", Kind::Text,
     "an IPv4 address of this machine: the LAN network service binds there (the network script then uses it)",
     "none: the LAN service is off, sessions stay on 127.0.0.1"},
    {"VEXFRAMESTATS", Kind::Flag, "on: each flight ends with the simulation's share of its frames (measured)",
     "off"},
    {"VEXDRAWALL", Kind::Flag, "on: a headless flight draws every frame, not only its screenshots (for timing)",
     "off"},
    // Outputs.
    {"VEXSOUNDWAV", Kind::Text, "the WAV file that records the sound and the music", "none"},
    {"VEXSOUNDFONT", Kind::Text, "the General MIDI sound font of the music", "the first of /usr/share/sounds/sf2/"},
    {"VEXSHOTFRAMES", Kind::Text,
     "a screenshot at each listed counted frame of a flight, a comma list (scripts/run: 150,900,3000)", "none"},
    {"VEXVIEWKEYS", Kind::Text,
     "view commands at counted frames of a flight, a comma list of frame:Command (scripts/run: "
     "1200:ChaseView,1500:SatelliteView,1800:SnapView)",
     "none"},
    // The program's own switches.
    {"VEXPANELWND", Kind::Present, "set, even empty: the front end in a window; the desktop must be 16 bits",
     "unset"},
    {"VEXFLYWINDOW", Kind::Present,
     "set, even empty: the flight in a window (\"resize\": resizable); the desktop must be 8 bits", "unset"},
    {"VEXSINKTHECARRIER", Kind::Present, "set: the framework dialog's list kind 8 gains its third row (string 3982)",
     "unset"},
    {"VEXLOADDLLS", Kind::Present, "set: the screen modules are loaded at start-up", "unset"},
    {"VEXNOFLY", Kind::Present, "set: every flight ends at once", "unset"},
    {"VEXCHEATS", Kind::Present, "set: the debug bindings and the chat line's commands", "unset"},
    {"VEXJOYSTICK", Kind::Present, "set, even empty: the briefing's take-off goes ahead without a joystick",
     "a take-off needs the settings' JoystickAvailable"},
    {"VEXCHEATWORD", Kind::Text, "the five letters of the chat line's commands", "VEXQA"},
    {"VEXNIGHTMODE", Kind::Text, "a number: not 0 flies by night, 0 by day, whatever the mission says",
     "the mission's time of day"},
    {"VEXGIGANTOR", Kind::Text, "a factor the theatre's terrain heights are scaled by", "unset: the heights as stored"},
    {"VEXCLOUDS", Kind::Text, "set: a cloud deck at 5000 units whatever the weather; \"NO\": no deck",
     "the weather's deck"},
    {"QXFOV", Kind::Text, "the flight's field of view in degrees", "the FieldOfView setting"},
    {"VEX_RUNFASTER", Kind::Present, "set: the terrain without perspective correction or dithering", "unset"},
    {"VEXNOFADES", Kind::Present, "set: no gradient sky", "unset"},
    {"TERRHEIGHT", Kind::Present, "set: a height query that cannot read its page says so", "unset"},
    {"VEX_DEFENSE_FACTOR", Kind::Text,
     "a whole number whose low byte multiplies the campaign tables' defence ratings as they are read", "2"},
    {"VEXPLAYERPOINTS", Kind::Number,
     "points a side with a player squadron gains each turn, times the campaign tables' cost factor (read once a run)",
     "0"},
    {"PRIORITY_SQUADRON", Kind::Present, "set: an escort refused for its speeds says why", "unset"},
    {"waypointinfo", Kind::Present, "set: every planned route's waypoints in the log (read once a run)", "unset"},
    {"MARL", Kind::Present, "set: threat-grid cells read outside the grid say so", "unset"},
    {"testThreatHigh", Kind::Present, "set: every threat of the threat grids reaches 80000 metres (read once a run)",
     "unset"},
    {"testThreatLow", Kind::Present, "set: every threat reaches 10000 metres, unless testThreatHigh (read once a run)",
     "unset"},
    {"VEXSIDECAMERA", Kind::Present, "set: the pair view's camera turns to the side instead of up", "unset"},
    {"VEX_DEBUG_AUTOPILOT", Kind::Present, "set: the autopilot's commanded roll and pitch as debug watches",
     "unset"},
};

// The value last warned about, by switch: a switch read every frame warns
// once, and again only when its value changes.
std::mutex g_warnedLock;
// The map is created on first use and never deleted, so a switch read while static objects are
// being destroyed still finds it. Callers hold g_warnedLock for as long as they use the reference.
std::map<std::string, std::string>& Warned() {
    static auto* warned = new std::map<std::string, std::string>;
    return *warned;
}

// Only the last value is remembered: "abc" warns, "abc" again does not, "abd" does, and going back
// to "abc" warns once more. An empty value would equal a fresh entry and not warn, but Number
// returns before that.
bool FirstWarning(const char* name, const char* value) {
    std::lock_guard<std::mutex> guard(g_warnedLock);
    std::string& last = Warned()[name];
    if (last == value) return false;
    // A copy, since the text getenv returns can change or go away when the environment is altered.
    last = value;
    return true;
}

// The whole text as a decimal number with an optional sign; a number
// beyond long's range comes back as LONG_MIN or LONG_MAX, to be clamped.
bool WholeNumber(const char* text, long* value) {
    // strtol would skip leading blanks by itself, so they are refused here: " 30" is not a number.
    if (!*text || std::strchr(" \t\n", *text)) return false;
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    // At least one digit must be read and nothing may follow: "-5" passes, while "30fps", "0x10"
    // and a lone "+" fail.
    return end != text && *end == '\0';
}

}  // namespace

std::span<const Switch> All() { return kSwitches; }

// An exact, case-sensitive match by a scan of the table; the name must not be null, and the result
// points into the table.
const Switch* Find(const char* name) {
    for (const Switch& s : kSwitches)
        if (std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

long Number(const char* name, long unset) {
    const Switch* entry = Find(name);
    // Asking for a switch of another kind is logged at every call, not once, and gives the
    // caller's value back.
    if (!entry || entry->kind != Kind::Number) {
        debug("ERROR: Switches: %s is not a number switch\n", name);
        return unset;
    }
    const char* value = std::getenv(name);
    // An empty value counts as unset. The caller's value is returned without a range check, so it
    // can be a marker that no setting could produce.
    if (!value || !*value) return unset;
    long n = 0;
    if (!WholeNumber(value, &n)) {
        // With 0 as the unset value, VEXFPSLIMIT=fast reports the text "no limit", because 0 is
        // below its minimum of 1; VEXCAMPAIGNSEED=x reports 0, which its range allows.
        if (FirstWarning(name, value)) {
            // A caller's marker outside the range stands for a default of its own.
            if (unset < entry->min || unset > entry->max)
                debug("WARNING: Switches: %s=\"%s\" is not a whole number; using the default (%s)\n", name, value,
                      entry->fallback);
            else
                debug("WARNING: Switches: %s=\"%s\" is not a whole number; using %ld\n", name, value, unset);
        }
        return unset;
    }
    // Out of range means the nearest bound, not the default: VEXFPSLIMIT=5000 gives 1000, and
    // VEXFPSLIMIT=0 gives 1 rather than no limit. A number too big for long arrives as LONG_MAX
    // and is brought down the same way.
    if (n < entry->min || n > entry->max) {
        const long used = n < entry->min ? entry->min : entry->max;
        if (FirstWarning(name, value))
            debug("WARNING: Switches: %s=%s is out of range (%ld to %ld); using %ld\n", name, value, entry->min,
                  entry->max, used);
        return used;
    }
    return n;
}

long Number(const char* name) {
    // An unknown name passes 0 on, and the other Number logs the error and returns that 0.
    const Switch* entry = Find(name);
    return Number(name, entry ? entry->unset : 0);
}

bool Flag(const char* name) {
    const char* value = std::getenv(name);
    // Only the exact text "0" turns a set, non-empty flag off; "00", "no" and "off" all turn it
    // on. The null test has to come before the text is looked at.
    return value && *value && std::strcmp(value, "0") != 0;
}

void PrintUsage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "Usage: %s [--help | -h]\n"
                 "\n"
                 "vexsim, a carrier-based combat flight simulator. It takes no options: every other\n"
                 "argument goes on to WinMain as its command line, which WinMain does not read.\n"
                 "What a run does is set by the environment switches below.\n"
                 "\n"
                 "Environment switches (name, meaning, default):\n",
                 program);
    for (const Switch& s : kSwitches) {
        // The name column is padded to 19 characters. A longer name such as VEXREGENERATEMISSIONS,
        // with 21, is printed whole and pushes its meaning to the right.
        std::fprintf(out, "  %-19s %s\n", s.name, s.meaning);
        // An empty name of the same width lines the second row up under the meaning. Text and
        // Present switches show just their default.
        if (s.kind == Kind::Number)
            std::fprintf(out, "  %-19s   a whole number, %ld to %ld; default: %s\n", "", s.min, s.max, s.fallback);
        else if (s.kind == Kind::Flag)
            std::fprintf(out, "  %-19s   on unless empty or 0; default: %s\n", "", s.fallback);
        else
            std::fprintf(out, "  %-19s   default: %s\n", "", s.fallback);
    }
}

}  // namespace switches
