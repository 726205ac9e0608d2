/*
 * Reads and writes carrier airfields as tagged records inside one shared scope. Load hands LoadTag
 * to the Fieldbook with the theatre as the untyped object; LoadTag turns a record into an airfield
 * and gives it to the theatre, and Save writes the same kind of record from an array.
 */
#include "theatre/cvfields.h"

#include "outside/fieldbook/fieldbook.h"
#include "theatre/airfield.h"
#include "theatre/persist.h"
#include "theatre/theatrmn.h"

namespace cvfields {
namespace {

void InitManager();
TagScope g_manager("Campaign Manager", InitManager, 1);
void InitManager() {
    DefineScope(g_manager, nullptr,
                {{8, "Side Manager"},
                 {9, "Theatre"},
                 {10, "Clock"},
                 {11, "Random Seed"},
                 {12, "Base Seed"},
                 {13, "Regeneration Seed"},
                 {14, "Campaign State"},
                 {15, "Generation Type"},
                 {16, "Strike Package"},
                 {17, "Meteorological Data"},
                 {18, "Player Briefing Data"},
                 {19, "Computer Force Modifiers Now"},
                 {20, "Mission Generated"},
                 {21, "Version"},
                 {22, "CarrierAirfield"}});
}

void LoadTag(void* object, Fieldbook& file, Tag& tag) {
    if (tag.Number() != kCarrierAirfieldTag) {
        file.UnhandledTag(tag, "Campaign Manager doesn't understand");
        return;
    }
    auto* airfield = new CarrierAirfield;
    airfield->LoadWithinScope(file);
    // Built once the record has been read and before the hand-over, so the theatre receives an
    // airfield whose layout is in place.
    airfield->BuildLayout();
    static_cast<TheatreMan*>(object)->AddCarrierAirfield(airfield);
}

}  // namespace

TagScope& Scope() { return g_manager; }

bool Load(Fieldbook& file, TheatreMan& theatre) { return file.LoadWithinScope(g_manager, &theatre, LoadTag); }

bool LoadFile(const char* path, TheatreMan& theatre) {
    if (!path) return false;
    Fieldbook file;
    file.SetFileName(path);
    // The && keeps Load from running on a file that did not open; Close runs in either case.
    const bool loaded = file.OpenForRead() && Load(file, theatre);
    file.Close();
    return loaded;
}

void Save(Fieldbook& file, const CarrierAirfield* const* airfields, int count) {
    file.OpenScope(g_manager);
    for (int i = 0; i < count; ++i) {
        file.PutTag(kCarrierAirfieldTag);
        airfields[i]->SaveWithinScope(file);
    }
    file.CloseScope();
}

}  // namespace cvfields
