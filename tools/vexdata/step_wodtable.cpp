// The object-type table, wodtable.nob (resource 2001): a row for every type
// of objprop/objects.txt with the factories world/factories.txt gives its
// type or its category (format in world/README.md of the source tree).
#include <array>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/wodtable/wodwriter.h"

namespace {

// Joins two sources into one table: the object list gives the types and their categories, the
// factory list gives names by type and by category. Both are parsed completely before the first
// row is made, and a malformed line in either ends the step with its line number. The rows keep
// the order of the object records.
constexpr const char* kObjects = "objprop/objects.txt";
constexpr const char* kFactories = "world/factories.txt";

struct Type {
    int number = 0;
    int category = 0;
};

// Everything from the first # on is dropped; without one, find returns npos and substr keeps the
// whole line. A blank or pure comment line gives no words.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Base 0 takes decimal, hexadecimal and octal, so "0x10" is 16 and "010" is 8. Left-over
// characters or a value out of range fail and leave *value as it was.
bool Number(const std::string& text, int low, int high, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (!end || *end || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

// The types in the order of their records, each with its category.
bool ReadTypes(const std::string& text, std::vector<Type>* types) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::vector<std::string> w = Split(line);
        if (w.empty()) continue;
        if (w[0] == "record") {
            Type type;
            if (w.size() != 3 || !Number(w[2], 0, 0xFFFE, &type.number)) {
                debug("ERROR: %s line %d: a record needs a kind and a type of 0-65534\n", kObjects, number);
                return false;
            }
            types->push_back(type);
        } else if (w[0] == "class" && !types->empty() && w.size() >= 2) {
            // A class line belongs to the nearest record above it. A record without one keeps
            // category 0, and lines with other first words are passed over.
            if (!Number(w[1], 0, 255, &types->back().category)) {
                debug("ERROR: %s line %d: a category is 0-255\n", kObjects, number);
                return false;
            }
        }
    }
    return true;
}

using Names = std::array<std::string, wodtable::kNames>;

bool ReadFactories(const std::string& text, std::map<int, Names>* byCategory, std::map<int, Names>* byType) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::vector<std::string> w = Split(line);
        if (w.empty()) continue;
        int key = 0;
        const bool category = w[0] == "category";
        // Both kinds of line have the same shape and differ in the limit of their key: 255 for a
        // category, 65534 for a type.
        if ((!category && w[0] != "type") || w.size() != 2 + wodtable::kNames ||
            !Number(w[1], 0, category ? 255 : 0xFFFE, &key)) {
            debug("ERROR: %s line %d: expected \"category <bits>\" or \"type <number>\" and seven names\n",
                  kFactories, number);
            return false;
        }
        Names names;
        // A dash holds the place of a name that is left empty, so the later names keep their
        // positions. A second line for the same key replaces the first.
        for (int i = 0; i < wodtable::kNames; ++i) names[i] = w[2 + i] == "-" ? "" : w[2 + i];
        (category ? *byCategory : *byType)[key] = names;
    }
    return true;
}

bool BuildObjectTypeTable(vextools::Context& context) {
    std::string objects, factories;
    if (!vextools::ReadFile(context.SourcePath(kObjects), objects) ||
        !vextools::ReadFile(context.SourcePath(kFactories), factories)) {
        context.output.Fail();
        return false;
    }
    context.Claim(kFactories);
    std::vector<Type> types;
    std::map<int, Names> byCategory, byType;
    if (!ReadTypes(objects, &types) || !ReadFactories(factories, &byCategory, &byType)) {
        context.output.Fail();
        return false;
    }
    wodtable::Table table;
    for (const Type& type : types) {
        wodtable::Row row;
        row.type = static_cast<uint16_t>(type.number);
        // A type's own line wins over its category's as a whole: a dash in it stays an empty name
        // even where the category has one. With neither line, the row is added with the names it
        // starts with.
        if (auto own = byType.find(type.number); own != byType.end())
            row.names = own->second;
        else if (auto kind = byCategory.find(type.category); kind != byCategory.end())
            row.names = kind->second;
        table.Add(row);
    }
    std::string error;
    if (!table.Write(context.output.Path("wodtable.nob"), &error)) {
        debug("ERROR: cannot write wodtable.nob: %s\n", error.c_str());
        context.output.Fail();
        return false;
    }
    return true;
}

vextools::StepRegistrar registrar("wodtable", 220, BuildObjectTypeTable);

}  // namespace
