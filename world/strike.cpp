/*
 * Stores a strike package as a tagged record and reads it back through one shared tag scope. Save
 * writes the package id and then the elements with their indexes; on loading, LoadTag receives the
 * tags and puts each value in its place.
 */
#include "world/strike.h"

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/persist.h"

namespace {

constexpr int kIdTag = 8;
constexpr int kElementIdTag = 9;
constexpr const char* kLoadError = "Strike Package doesn't understand";

// Declared ahead because g_scope is built with InitScope, which itself uses g_scope.
void InitScope();
TagScope g_scope("Strike Package", InitScope, 1);

void InitScope() {
    if (!g_scope.IsInitialised()) g_scope.Initialise(InitScope, 1);
    g_scope.InitList(8, 10);
    g_scope.Add(kIdTag, "Id", 1, 8);
    g_scope.Add(kElementIdTag, "Element Id", 1, 8);
}

}  // namespace

TagScope& StrikePackage::Scope() { return g_scope; }

void StrikePackage::Save(Fieldbook& file) const {
    file.OpenScope(g_scope);
    file.PutTag(kIdTag);
    PutIdList(file, id_);
    for (int i = 0; i < kElements; ++i) {
        // Empty elements are skipped, and the index byte keeps the gaps: with only 0 and 3 set,
        // two tags are written, carrying 0 and 3.
        if (elements_[i].IsNull()) continue;
        file.PutTag(kElementIdTag);
        file.PutByte(static_cast<uint8_t>(i));
        PutIdList(file, elements_[i]);
    }
    file.CloseScope();
}

// Nothing is cleared first, so elements missing from the record keep their earlier values.
bool StrikePackage::Load(Fieldbook& file) { return file.LoadWithinScope(g_scope, this, LoadTag); }

void StrikePackage::LoadTag(void* object, Fieldbook& file, Tag& tag) {
    auto& package = *static_cast<StrikePackage*>(object);
    switch (tag.Number()) {
        case kIdTag: package.id_ = GetIdList(file); break;
        case kElementIdTag: {
            const int index = file.GetByte();
            // Read before the index is checked, so that a refused element's id is still consumed
            // from the file.
            const WOID id = GetIdList(file);
            if (index >= kElements)
                debug("WARNING: %s: strike package element %d is not one of 0-%d; refused", file.FileName(), index,
                      kElements - 1);
            else
                package.elements_[index] = id;
            break;
        }
        default: file.UnhandledTag(tag, kLoadError); break;
    }
}
