// cvfields.tag: the carrier airfields, one "CarrierAirfield" record each in
// a "Campaign Manager" record (the campaign manager's scope, of which the
// file holds only those). The theatre keeps them in its carrier-airfield
// list, indexed by the carrier types' airfield index.
#pragma once

class CarrierAirfield;
class Fieldbook;
class TagScope;
class TheatreMan;

namespace cvfields {

constexpr const char* kFileName = "cvfields.tag";
constexpr int kCarrierAirfieldTag = 22;

// The campaign manager's scope; the campaign's own save writes in it too.
TagScope& Scope();
// Appends the file's carrier airfields (layouts built) to the theatre; false
// when it holds no "Campaign Manager" record. Other tags are reported and
// skipped.
bool Load(Fieldbook& file, TheatreMan& theatre);
// The same from the file at path; false, and nothing added, when it does
// not open (without the file there are no carrier airfields).
bool LoadFile(const char* path, TheatreMan& theatre);
// Writes one "Campaign Manager" record of the airfields.
void Save(Fieldbook& file, const CarrierAirfield* const* airfields, int count);

}  // namespace cvfields
