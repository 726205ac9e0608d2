#include "world/factory.h"

#include <string>
#include <unordered_map>

namespace {

// Built during static initialisation: a function-local table, so the marks
// of every translation unit find it made.
std::unordered_map<std::string, FactoryKind>& Marks() {
    static std::unordered_map<std::string, FactoryKind> marks;
    return marks;
}

}  // namespace

const char* FactoryKindName(FactoryKind kind) {
    switch (kind) {
        case FactoryKind::kObject: return "world-object";
        case FactoryKind::kRenderer: return "renderer";
        case FactoryKind::kController: return "controller";
    }
    return "unknown";
}

FactoryMark::FactoryMark(const char* name, FactoryKind kind) { Marks()[name] = kind; }

bool IsFactoryOfKind(const char* name, FactoryKind kind) {
    auto found = Marks().find(name);
    return found != Marks().end() && found->second == kind;
}
