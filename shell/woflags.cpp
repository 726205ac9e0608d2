/*
 * Turns the bit fields of a WOFlags value into one readable line for the debug output. Radar and
 * status index small tables directly, while subcategory and function go through label tables
 * chosen by the category. The text is gathered in one string and sent with a single call.
 */
#include "shell/woflags.h"

#include <string>

#include "outside/corekit/corekit.h"

namespace {

struct Label {
    int value;
    const char* text;
};

// The label for value, or the number itself.
template <size_t N>
void AppendLabel(std::string& line, int value, const Label (&labels)[N]) {
    // Only an exact match counts: among the weapons 2 gives "Missile", but 3, bomb and missile
    // together, has no entry and prints as "3".
    for (const Label& w : labels)
        if (w.value == value) {
            line += w.text;
            return;
        }
    line += std::to_string(value);
}

}  // namespace

void WOFlags::Dump() const {
    std::string line = "WOFlags: Radar[";
    static const char* const radar[] = {"", "On", "Off", "Any"};
    // RadarBits is masked to 0..3, so the index stays inside the table; 0 leaves the brackets
    // empty.
    line += radar[RadarBits()];
    line += "] Status[";
    const int status = StatusBits();
    static const char* const statuses[] = {nullptr, "Alive", "Dead", "Limbo"};
    // Entry 0 is null and must not be appended, hence the separate text.
    line += status == 0 ? "ILLEGAL 0" : statuses[status];
    line += "] Category[";
    static const Label categories[] = {{kAircraft, "Aircraft"},
                                       {kGroundForce, "Ground Force"},
                                       {kWeapon, "Weapon"},
                                       {kEffect, "Effect"},
                                       {kPassive, "Passive"}};
    // Bits are tested one by one, so a mixed category runs its names together: 3 prints
    // "AircraftGround Force", and the default case below then adds "3".
    for (const Label& w : categories)
        if (CategoryBits() & w.value) line += w.text;

    static const Label aircraft[] = {{1, "Fixed Wing"}, {2, "Helicopter"}, {255, "Any"}};
    // The empty labels make functions 1, 2 and 4 print nothing instead of their number.
    static const Label aircraftFunctions[] = {{1, ""}, {2, ""}, {4, ""}};
    static const Label ground[] = {{1, "AntiAircraft"}, {2, "AntiGround"}, {4, "Soft"}, {255, "Any"}};
    static const Label antiAircraft[] = {{1, "SAM"}, {2, "AAA"}, {4, "Radar"}};
    static const Label antiGround[] = {{1, "Tank"}, {2, "APC"}, {4, "Artillery"}};
    static const Label weapons[] = {{1, "Bomb"}, {2, "Missile"}, {4, "Bullet"}, {8, "Decoy"}, {255, "Any"}};
    static const Label effects[] = {{1, "Explosion"}, {255, "Any"}};
    static const Label passive[] = {{1, "Depot"},     {2, "Airfield"}, {4, "Transport"},   {8, "C3"},
                                    {16, "Civilian"}, {32, "Utility"}, {64, "Industrial"}, {255, "Any"}};
    static const Label airfield[] = {{1, "Runway"}, {4, "Structure"}};

    const int sub = SubCategory();
    const int function = Function();
    auto subCategory = [&](const auto& words) {
        line += "] SubCat[";
        AppendLabel(line, sub, words);
    };
    auto functionWord = [&](const auto& words) {
        line += "] Function[";
        AppendLabel(line, function, words);
    };
    switch (CategoryBits()) {
        case kAircraft:
            subCategory(aircraft);
            functionWord(aircraftFunctions);
            break;
        case kGroundForce:
            subCategory(ground);
            // The function bits have names only under these two subcategories, so a mask such as 3
            // prints no function here.
            if (sub == 1) functionWord(antiAircraft);
            if (sub == 2) functionWord(antiGround);
            break;
        case kWeapon:
            subCategory(weapons);
            break;
        case kEffect:
            subCategory(effects);
            break;
        case kPassive:
            subCategory(passive);
            if (sub == 2) functionWord(airfield);
            break;
        case kAnyCategory:
            line += "Any";
            break;
        default:
            line += std::to_string(CategoryBits());
            break;
    }
    line += "]";
    // Added after whatever was printed before: an aircraft with function 7 ends in "Function[7]
    // Function[Any]".
    if (function == 7) line += " Function[Any]";
    line += "\n";
    debug("%s", line.c_str());
}
