// The one way the campaign's classes save and load themselves: a static tag
// scope per class, Save writing the object's tags, Load reading one tag,
// and the helpers built on them. Records nest as tag values.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class Persistent {
public:
    virtual ~Persistent() = default;

    // Writes the object's tags into a scope the caller opened.
    virtual void Save(Fieldbook& file) const = 0;
    // Reads the values of one tag into the object. The root class of a
    // family hands a tag it does not know to Fieldbook::UnhandledTag.
    virtual void Load(Fieldbook& file, Tag& tag) = 0;
    virtual TagScope& GetScope() const = 0;
    virtual int ClassType() const = 0;

    // The record of the object's scope at the file's position.
    bool LoadWithinScope(Fieldbook& file);
    void SaveWithinScope(Fieldbook& file) const;
    // The class type as a byte, then the record.
    void SaveByType(Fieldbook& file) const;

    // Reads a class type and its record into a new object of Root's family
    // (Root::Make(type) gives the object, null for a code it does not know).
    // A code from a file is input like any other: an unknown one is an
    // ERROR and null, not the end of the program. The caller owns the result.
    template <class Root>
    static Root* LoadByType(Fieldbook& file) {
        const int type = file.GetByte();
        Root* object = Root::Make(type);
        if (!object) {
            debug("ERROR: %s: unknown class type %d; the record is skipped", file.FileName(), type);
            return nullptr;
        }
        object->LoadWithinScope(file);
        return object;
    }

    // Root::Create: a code the program itself passes must be known.
    template <class Root>
    static Root* CreateKnown(int type) {
        Root* object = Root::Make(type);
        if (!object) debugFatal("Unrecognised class type");
        return object;
    }
};

// The count a count tag gave the list tag that follows; taking it resets it,
// so a list without its count reads nothing and the next pair starts from 0.
// A count only reaches a list of the record it was read in.
class PendingCount {
public:
    void Set(const Fieldbook& file, int count) {
        count_ = count < 0 ? 0 : count;
        record_ = file.RecordSerial();
    }
    int Take(const Fieldbook& file) {
        const int count = record_ == file.RecordSerial() ? count_ : 0;
        count_ = 0;
        record_ = 0;
        return count;
    }

private:
    int count_ = 0;
    uint64_t record_ = 0;
};

// Positions as a list of three values in metres: floats (x 256 rounded half
// away from zero on load) or whole metres (the raw value shifted right by 8
// on save, x 256 on load).
void PutPositionFloat(Fieldbook& file, const WOPosition& position);
WOPosition GetPositionFloat(Fieldbook& file);
void PutPositionWhole(Fieldbook& file, const WOPosition& position);
WOPosition GetPositionWhole(Fieldbook& file);

// An identifier as a list of five values: byte group kind, byte side,
// uint16 group number, byte member, byte side-independent flag. Loading
// packs the first four and then sets the flag.
void PutIdList(Fieldbook& file, WOID id);
WOID GetIdList(Fieldbook& file);

// One tag a scope names.
struct TagName {
    int number;
    const char* name;
};

// The body of a scope's initialising function: the scope's tags run from 8,
// the base's tags (when there is a base) are taken over first, then the
// scope names its own at its level.
void DefineScope(TagScope& scope, TagScope* base, std::initializer_list<TagName> own);
