// keys.md: the table of the keys a pilot needs first, made from the
// default bindings (qxplayE.ini, [Keyboard]) so that the README's copy of
// it can be checked against the bindings (tests/tools/vexdata_test.cpp).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"

namespace {

// Joins a fixed list of requests with the bindings file to make a Markdown table. KeyboardBindings
// turns the file's key=request lines round into a map from request to keys, passing the keys
// through KeyName so that they are readable. Build then walks Rows and looks its requests up in
// that map. Requests without a key are counted, and BuildKeyTable writes nothing unless the count
// is zero.
constexpr const char* kSource = "qxplayE.ini";

// The request must equal the text right of '=' in the bindings exactly, case included. The label
// is printed after its keys.
struct Item {
    const char* request;
    const char* label;
};

// One line of the table. The texts go into the Markdown unescaped, so a '|' in them would split
// the cell.
struct Row {
    const char* what;
    std::vector<Item> items;
};

// In the order a first flight needs them.
const std::vector<Row>& Rows() {
    // Built on the first call and kept, so the returned reference stays valid. A request added
    // here must also be bound in the bindings file, or the step fails.
    static const std::vector<Row> rows = {
        {"engines (start both first: until they run, the throttle and the catapult do nothing)",
         {{"LeftEngineToggle", "left engine on/off"}, {"RightEngineToggle", "right engine on/off"}}},
        {"throttle",
         {{"Throttle10", "10 %"},
          {"Throttle50", "50 %"},
          {"Throttle100", "100 %"},
          {"ThrottleDown", "less"},
          {"ThrottleUp", "more"},
          {"AfterburnerToggle", "afterburner"}}},
        {"stick and rudder",
         {{"StickForward", "nose down"},
          {"StickBack", "nose up"},
          {"StickLeft", "roll left"},
          {"StickRight", "roll right"},
          {"RudderLeft", "rudder left"},
          {"RudderRight", "rudder right"}}},
        {"on the deck", {{"CatapultLaunch", "catapult launch"}, {"WheelBrake", "wheel brakes"}}},
        {"the landing",
         {{"GearToggle", "gear"},
          {"FlapsDown", "flaps down"},
          {"FlapsUp", "flaps up"},
          {"SpeedBrake", "speed brake"},
          {"TailHookToggle", "tail hook"},
          {"CallTheBall", "call the ball (the landing officer talks you down)"}}},
        {"weapons",
         {{"GunFire", "gun"},
          {"WeaponFire", "weapon"},
          {"WeaponNext", "next weapon"},
          {"MasterArm", "master arm"},
          {"TargetNext", "next target"},
          {"ChaffDispense", "chaff"},
          {"FlareDispense", "flare"}}},
        {"leaving the aircraft", {{"Eject", "eject"}}},
        {"views",
         {{"NormalView", "cockpit"},
          {"ChaseView", "chase"},
          {"TargetChaseView", "target chase"},
          {"WeaponView", "weapon"},
          {"TacticalView", "tactical"},
          {"TargetView", "target"},
          {"FlyByView", "fly-by"},
          {"DownView", "down"},
          {"SatelliteView", "satellite"},
          {"CockpitToggle", "cockpit on/off"},
          {"PadlockView", "padlock"},
          {"LandingView", "landing"},
          {"SnapForward", "look ahead"},
          {"SnapLeft", "look left"},
          {"SnapRight", "look right"},
          {"SnapBack", "look back"}}},
        {"the flight",
         {{"Pause", "pause"},
          {"TimeFaster", "time faster"},
          {"TimeSlower", "time slower"},
          {"TimeNormal", "normal time"},
          {"SoundToggle", "sound on/off"},
          {"ScreenShot", "screenshot"},
          {"EndMission", "end the mission"},
          {"QuitSim", "quit"}}},
    };
    return rows;
}

// "Ctrl+Key_Equals" as a pilot reads it: "Ctrl+=".
std::string KeyName(std::string_view binding) {
    // The transparent std::less<> lets find take a string_view without making a std::string.
    static const std::map<std::string, std::string, std::less<>> kNames = {
        {"Escape", "Esc"},  {"SysRq", "Print"},     {"Equals", "="},     {"Minus", "-"},
        {"Comma", ","},     {"Period", "."},        {"Back", "Backspace"}, {"Grave", "`"},
        {"Apostrophe", "'"}, {"Semicolon", ";"},    {"LBracket", "["},   {"RBracket", "]"},
        {"NumpadAdd", "Num +"}, {"NumpadSubtact", "Num -"}};
    std::string out;
    // What stands before "Key_" is kept as the modifier: in "Ctrl+Key_Equals" it is found at 5,
    // which leaves "Ctrl+" and the name "Equals".
    const size_t key = binding.find("Key_");
    if (key == std::string_view::npos) return std::string(binding);
    out = std::string(binding.substr(0, key));
    std::string_view name = binding.substr(key + 4);
    // The whole name is tried before the Numpad prefix, so NumpadAdd becomes "Num +" and not "Num
    // Add", while Numpad7 falls through to "Num 7".
    if (auto it = kNames.find(name); it != kNames.end())
        out += it->second;
    else if (name.starts_with("Numpad"))
        out += "Num " + std::string(name.substr(6));
    else
        out += name;
    return out;
}

// The keys of each request of [Keyboard], in file order.
std::map<std::string, std::vector<std::string>> KeyboardBindings(std::string_view text) {
    std::map<std::string, std::vector<std::string>> keys;
    bool keyboard = false;
    while (!text.empty()) {
        // On a last line without a newline end is npos: substr then takes the rest, and text
        // becomes empty, which ends the loop.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // With a carriage return left on, the section header would not compare equal and the
        // request names would not be found.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Any other section header switches collecting off again.
            keyboard = line == "[Keyboard]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!keyboard || eq == std::string_view::npos) continue;
        // Several keys for one request gather in a single entry, in file order.
        keys[std::string(line.substr(eq + 1))].push_back(KeyName(line.substr(0, eq)));
    }
    return keys;
}

// The table in Markdown; an ERROR for each request of it that has no key.
std::string Build(std::string_view bindings, int* unbound) {
    const auto keys = KeyboardBindings(bindings);
    std::string out = "| what | keys |\n|---|---|\n";
    for (const Row& row : Rows()) {
        out += "| ";
        out += row.what;
        out += " | ";
        bool first = true;
        for (const Item& item : row.items) {
            if (!first) out += ", ";
            first = false;
            auto it = keys.find(item.request);
            if (it == keys.end()) {
                debug("ERROR: %s binds no key to %s", kSource, item.request);
                // The loop goes on after a missing key, so one run logs all the unbound requests.
                ++*unbound;
                out += "(no key)";
            } else {
                // Two keys A and B for a request labelled "pause" come out as "`A` or `B` pause".
                for (size_t i = 0; i < it->second.size(); ++i) {
                    if (i) out += " or ";
                    const std::string& name = it->second[i];
                    // A backquote key needs a longer code span.
                    out += name.find('`') != std::string::npos ? "`` " + name + " ``" : "`" + name + "`";
                }
            }
            out += " ";
            out += item.label;
        }
        out += " |\n";
    }
    return out;
}

bool BuildKeyTable(vextools::Context& context) {
    // Not claimed: the bindings are copied as they are too.
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    int unbound = 0;
    const std::string table = Build(text, &unbound);
    // A table with "(no key)" in it is dropped here and never reaches the output.
    if (unbound) {
        context.output.Fail();
        return false;
    }
    return context.output.Write("keys.md", table);
}

vextools::StepRegistrar registrar("keys", 260, BuildKeyTable);

}  // namespace
