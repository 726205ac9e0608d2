// A strike package: up to six flights (or other groups) flying one combined
// attack, kept as identifiers, with its own tag scope "Strike Package".
#pragma once

#include "shell/woid.h"

class Fieldbook;
class Tag;
class TagScope;

class StrikePackage {
public:
    static constexpr int kElements = 6;

    StrikePackage() = default;
    ~StrikePackage() = default;

    WOID Id() const { return id_; }
    // Group kind 5, side 7, group number n, the group itself as member.
    void SetId(int n) { id_.Set(5, 7, n, WOID::kGroupMember); }

    // Element i (0-5), read and written in place; null outside 0-5.
    WOID* Element(int i) { return i >= 0 && i < kElements ? &elements_[i] : nullptr; }
    // Nothing for an index outside 0-5.
    void SetElement(int i, WOID id) {
        if (i >= 0 && i < kElements) elements_[i] = id;
    }

    // Tag 8 with the package id, then tag 9 for each element that is set.
    void Save(Fieldbook& file) const;
    // Reads a "Strike Package" record at the file's position; an element
    // index outside 0-5 is refused with a WARNING. False when no record.
    bool Load(Fieldbook& file);
    static TagScope& Scope();

private:
    static void LoadTag(void* package, Fieldbook& file, Tag& tag);

    WOID elements_[kElements];
    WOID id_;
};
