// The kinds of exported factory the object-type table names. Every factory
// marks its kind beside its definition, so a name standing in the wrong slot
// of the table is refused instead of called through the wrong signature.
#pragma once

#include <cstdint>

enum class FactoryKind : uint8_t { kObject, kRenderer, kController };

const char* FactoryKindName(FactoryKind kind);

// Registers one exported factory; made as a static object next to it.
struct FactoryMark {
    FactoryMark(const char* name, FactoryKind kind);
};

// True when the named export was marked as a factory of that kind.
bool IsFactoryOfKind(const char* name, FactoryKind kind);

#define VEX_FACTORY_MARK(kind, name) static const FactoryMark name##Mark(#name, FactoryKind::kind)

// Defines the exported factory `name` of world objects of class T (which
// wobject.h's wodetail::Make builds in its block) together with its mark.
#define VEX_OBJECT_FACTORY(name, T)                                                                  \
    extern "C" WorldObject* name(uint16_t type, int* sizeOut, void* memory, void* controllerMemory, \
                                 void* rendererMemory, WOInit* init) {                              \
        return wodetail::Make<T>(type, sizeOut, memory, controllerMemory, rendererMemory, init);    \
    }                                                                                               \
    VEX_FACTORY_MARK(kObject, name)
