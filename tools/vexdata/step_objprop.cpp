// The object property database, objprop.nob (resource 3001), from
// data/objprop/objects.txt: one "record <kind> <type>" line per object type,
// followed by the lines that set its fields (README beside the source).
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "shell/weapprop.h"
#include "tools/objprop/coefwriter.h"
#include "tools/objprop/propwriter.h"
#include "world/aircoef.h"

namespace {

constexpr const char* kSource = "objprop/objects.txt";
constexpr const char* kCoefficients = "objprop/coefficients.txt";

using vextools::Words;

class Parser {
public:
    explicit Parser(objprop::Database& database) : database_(database) {}

    bool Line(const std::vector<std::string>& w, int line) {
        words_ = &w;
        const std::string& key = w[0];
        if (key == "special") {
            if (!Count(3)) return false;
            const int slot = Int(1);
            if (slot < 0 || slot > 13) return Bad("special slots are 0-13");
            database_.SetSpecial(slot, Uint16(2));
            return ok_;
        }
        if (key == "record") {
            if (!Count(3) || !Finish()) return false;
            const int kind = Int(1);
            if (kind < 1 || kind > kPropertyKinds) return Bad("kind must be 1-14");
            // The program refuses a table with two records of one type at start-up.
            const uint16_t type = Uint16(2);
            if (!ok_) return false;
            if (const auto [first, fresh] = typeLines_.emplace(type, line); !fresh)
                return Bad(("type " + std::to_string(type) + " is already the record of line " +
                            std::to_string(first->second))
                               .c_str());
            record_ = &database_.Add(kind, type);
            recordLine_ = line;
            return ok_;
        }
        if (!record_) return Bad("a field before the first record");
        ObjectProperty& b = record_->base();
        if (key == "name") return Names();
        if (key == "ids") return Count(4) && (b.displayNameId = Int(1), b.shortNameId = Int(2), b.longNameId = Int(3), ok_);
        if (key == "extent") return Extent(b);
        if (key == "class") return Count(5) && (record_->SetClass(Int(1), Int(2), Int(3), Int(4) != 0), ok_);
        if (key == "hitpoints") return Count(2) && (b.hitPoints = Uint16(1), ok_);
        if (key == "armour") return Count(2) && (b.armour = Uint16(1), ok_);
        if (key == "value") return Count(3) && (b.value = Uint16(1), b.valueShift = Byte(2), ok_);
        if (key == "models")
            return Count(4) && (b.modelId = Int(1), b.otherSideModelId = Int(2), b.fallbackModelId = Int(3), ok_);
        if (key == "flags")
            return Count(5) && (b.explosionFlag = Byte(1), b.surfaceEffectFlag = Byte(2), b.remainsAfterDeath = Byte(3),
                                b.hardTarget = Byte(4), ok_);
        if (key == "wreck") return Count(2) && (b.wreckValue = Int(1), ok_);
        if (key == "wreckage") return Wreckage();
        if (key == "arc") return Arc();
        if (key == "hardpoint") return Count(6) && Check(record_->AddHardpoint(Float(1), Float(2), Float(3), Byte(4), Int(5) != 0), "this kind has no hardpoints");
        if (key == "limits") return Limits();
        if (key == "stores") return Stores();
        if (key == "int") return Count(3) && Check(record_->Set(Int(1), static_cast<int32_t>(Int(2))), "offset outside the record");
        if (key == "float") return Count(3) && Check(record_->Set(Int(1), Float(2)), "offset outside the record");
        if (key == "byte") return Count(3) && Check(record_->Set(Int(1), Byte(2)), "offset outside the record");
        return Bad("unknown field");
    }

    // The checks of a whole record, once its last line is read: a weapon
    // flies by its range and reference speed, which the program divides by;
    // a ground unit or ship whose damage 0 reaches its hit points is dead.
    // The error names the record's line.
    bool Finish() {
        if (!record_) return ok_;
        if (const char* fault = AircraftFault()) {
            errorLine = recordLine_;
            return Bad(fault);
        }
        const int category = record_->base().category;
        if ((category == WOFlags::kGroundForce || category == WOFlags::kNaval) && record_->base().hitPoints == 0) {
            errorLine = recordLine_;
            return Bad("a ground unit or ship has no hit points (hitpoints): it would be made dead");
        }
        // The third axis points down: a round from below a unit that stands
        // on the ground or the sea would strike the surface as it leaves.
        if (category == WOFlags::kGroundForce || category == WOFlags::kNaval)
            for (const PropertyHardpoint& hardpoint : record_->hardpoints())
                if (hardpoint.position[2] > 0.0f) {
                    errorLine = recordLine_;
                    return Bad("a ground unit's or ship's hardpoint lies below it (third value above 0)");
                }
        if (category == WOFlags::kWeapon) {
            const int block = WeaponProperty::FlightBlock(record_->kind());
            int32_t range = 0, speed = 0;
            if (block >= 0) {
                const uint8_t* bytes = record_->bytes().data() + block;
                std::memcpy(&range, bytes + WeaponProperty::kRange, sizeof range);
                std::memcpy(&speed, bytes + WeaponProperty::kReferenceSpeed, sizeof speed);
            }
            if (range == 0 || speed == 0) {
                errorLine = recordLine_;
                return Bad("a weapon needs a range and a reference speed other than 0");
            }
            // Jettison shares the fuel out over the tanks' capacities.
            if (record_->base().subcategory == kTankSubcategory && TankCapacity() == 0) {
                errorLine = recordLine_;
                return Bad("a fuel tank needs a fuel capacity (stores)");
            }
        }
        return ok_;
    }

    static constexpr uint8_t kTankSubcategory = 0x20;
    uint16_t TankCapacity() const {
        const int at = WeaponProperty::StoresBlock(record_->kind());
        uint16_t capacity = 0;
        if (at >= 0) std::memcpy(&capacity, record_->bytes().data() + at + WeaponProperty::kFuelCapacity, sizeof capacity);
        return capacity;
    }

    // An aircraft the light flight model and the autopilot can fly: they
    // divide by its speeds, its band speeds' steps and its deceleration,
    // and kill above a multiple of its ceiling; one hit must not kill it,
    // and once dead it must leave its flight.
    const char* AircraftFault() const {
        if (!PropertyKindOf(record_->kind()).aircraft || record_->base().category != WOFlags::kAircraft)
            return nullptr;
        const ObjectProperty& b = record_->base();
        if (b.hitPoints == 0) return "an aircraft has no hit points (hitpoints)";
        // A wreck that stays in the world stays in its flight, and its pilot
        // flies it on.
        if (b.remainsAfterDeath) return "an aircraft has a wreck that remains after death (flags, third value)";
        const AircraftPerformance& p = record_->aircraft();
        if (p.ceiling <= 0) return "an aircraft has no ceiling (int 968)";
        if (p.minimumSpeed <= 0 || p.topSpeedA <= 0 || p.topSpeedB <= 0 || p.cruiseSpeed <= 0)
            return "an aircraft has no speeds (int 976, 984, 996, 972)";
        if (p.deceleration <= 0) return "an aircraft has no deceleration (int 964)";
        for (int k = 1; k < 4; ++k)
            if (!(p.rates[k].speed > p.rates[k - 1].speed)) return "an aircraft has band speeds that do not increase";
        return nullptr;
    }

    std::string error;
    int errorLine = 0;  // the line the error belongs to, when not the current one

private:
    bool Bad(const char* why) {
        if (error.empty()) error = why;
        ok_ = false;
        return false;
    }
    bool Check(bool done, const char* why) { return done ? ok_ : Bad(why); }
    bool Count(size_t n) { return words_->size() == n ? true : Bad("wrong number of values"); }
    long Number(size_t i) {
        char* end = nullptr;
        const long v = std::strtol((*words_)[i].c_str(), &end, 0);
        if (!end || *end) Bad("not a whole number");
        return v;
    }
    int Int(size_t i) { return static_cast<int>(Number(i)); }
    uint16_t Uint16(size_t i) {
        const long v = Number(i);
        if (v < 0 || v > 0xFFFF) Bad("outside 0-65535");
        return static_cast<uint16_t>(v);
    }
    uint8_t Byte(size_t i) {
        const long v = Number(i);
        if (v < 0 || v > 255) Bad("outside 0-255");
        return static_cast<uint8_t>(v);
    }
    float Float(size_t i) {
        char* end = nullptr;
        const float v = std::strtof((*words_)[i].c_str(), &end);
        if (!end || *end) Bad("not a number");
        return v;
    }
    bool Names() {
        const auto& w = *words_;
        if (w.size() < 2 || w.size() > 4) return Bad("name takes one to three texts");
        record_->SetNames(w[1], w.size() > 2 ? w[2] : "", w.size() > 3 ? w[3] : "");
        return true;
    }
    bool Extent(ObjectProperty& b) {
        const auto& w = *words_;
        if (w.size() != 4 && !(w.size() == 5 && w[4] == "full")) return Bad("extent takes three numbers [full]");
        for (int axis = 0; axis < 3; ++axis) b.extent[axis] = Float(axis + 1);
        b.thirdIsFull = w.size() == 5;
        return ok_;
    }
    bool Arc() {
        if (!Count(8)) return false;
        const float angles[4] = {Float(4), Float(5), Float(6), Float(7)};
        return Check(record_->SetArc(Int(1), Int(2), Byte(3), angles), "this kind has no such arc");
    }
    // stores <drag> <weight> <refire> <fuel capacity>: the block of a weapon
    // kind that has one (shell/weapprop.h).
    bool Stores() {
        if (!Count(5)) return false;
        const int at = WeaponProperty::StoresBlock(record_->kind());
        if (at < 0) return Bad("this kind has no stores block");
        record_->Set(at + WeaponProperty::kDrag, Uint16(1));
        record_->Set(at + WeaponProperty::kWeight, Uint16(2));
        record_->Set(at + WeaponProperty::kRefireInterval, Uint16(3));
        record_->Set(at + WeaponProperty::kFuelCapacity, Uint16(4));
        return ok_;
    }
    bool Limits() {
        if (!Count(3)) return false;
        const uint16_t at = PropertyKindOf(record_->kind()).limits;
        if (!at) return Bad("this kind has no limits");
        record_->Set(at, static_cast<int32_t>(Int(1)));
        record_->Set(at + 4, static_cast<int32_t>(Int(2)));
        return ok_;
    }

    // wreckage <type> <value> ...: the main wreck first, then the pieces.
    bool Wreckage() {
        const auto& w = *words_;
        if (w.size() < 3 || w.size() % 2 == 0) return Bad("wreckage takes pairs of type and value");
        std::vector<objprop::Record::Piece> pieces;
        for (size_t i = 1; i < w.size(); i += 2)
            pieces.push_back({Uint16(i), static_cast<int32_t>(Number(i + 1))});
        record_->SetWreckage(std::move(pieces));
        return ok_;
    }

    objprop::Database& database_;
    objprop::Record* record_ = nullptr;
    int recordLine_ = 0;
    std::map<uint16_t, int> typeLines_;  // each type's record line
    const std::vector<std::string>* words_ = nullptr;
    bool ok_ = true;
};

// The configuration coefficients of objprop/coefficients.txt, for the
// aircraft types of the database: every aircraft type has its own (one
// without would be as visible as any group, whatever it carries) and no
// other type has any.
bool BuildCoefficients(vextools::Context& context, const objprop::Database& database) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kCoefficients), text)) {
        context.output.Fail();
        return false;
    }
    context.Claim(kCoefficients);
    std::vector<coefwriter::Entry> entries;
    std::string error;
    auto fail = [&](const std::string& why) {
        debug("ERROR: %s %s\n", kCoefficients, why.c_str());
        context.output.Fail();
        return false;
    };
    if (!coefwriter::Parse(text, entries, &error)) return fail(error);
    std::set<uint16_t> given;
    for (const coefwriter::Entry& entry : entries) {
        const objprop::Record* record = database.Find(entry.type);
        if (!record || record->base().category != WOFlags::kAircraft)
            return fail("line " + std::to_string(entry.line) + ": type " + std::to_string(entry.type) +
                        " is no aircraft of " + kSource);
        given.insert(entry.type);
    }
    for (const objprop::Record& record : database.records())
        if (record.base().category == WOFlags::kAircraft && !given.count(record.base().type))
            return fail("has no coefficients for aircraft type " + std::to_string(record.base().type));
    if (!coefwriter::TableArchive(entries).Write(context.output.Path(aircoef::kArchive), &error))
        return fail("cannot be written: " + error);
    return true;
}

bool BuildObjectProperties(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    context.Claim(kSource);
    objprop::Database database;
    Parser parser(database);
    std::istringstream lines(text);
    std::string line;
    int number = 1;
    for (; std::getline(lines, line); ++number) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (!parser.Line(words, number)) break;
    }
    if (!parser.error.empty() || !parser.Finish()) {
        debug("ERROR: %s line %d: %s", kSource, parser.errorLine ? parser.errorLine : number, parser.error.c_str());
        context.output.Fail();
        return false;
    }
    std::string error;
    if (!database.Write(context.output.Path("objprop.nob"), &error)) {
        debug("ERROR: cannot write objprop.nob: %s", error.c_str());
        context.output.Fail();
        return false;
    }
    return BuildCoefficients(context, database);
}

vextools::StepRegistrar registrar("objprop", 210, BuildObjectProperties);

}  // namespace
