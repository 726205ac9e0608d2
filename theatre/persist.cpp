/*
 * Frames every object's tags in its class's scope and gives positions, identifiers and tag scopes
 * one shared form. Saving opens the scope, runs the virtual Save and closes it; loading hands the
 * object to Fieldbook::LoadWithinScope, with Record as the callback into the virtual Load. Each
 * Put helper pairs with a Get that must read the same values in the same order.
 */
#include "theatre/persist.h"

namespace {

// The void pointer must have started as a Persistent*, as this does in LoadWithinScope, or the
// cast back is invalid.
void Record(void* object, Fieldbook& file, Tag& tag) { static_cast<Persistent*>(object)->Load(file, tag); }

}  // namespace

bool Persistent::LoadWithinScope(Fieldbook& file) { return file.LoadWithinScope(GetScope(), this, Record); }

void Persistent::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(GetScope());
    Save(file);
    file.CloseScope();
}

void Persistent::SaveByType(Fieldbook& file) const {
    file.PutByte(static_cast<uint8_t>(ClassType()));
    SaveWithinScope(file);
}

void PutPositionFloat(Fieldbook& file, const WOPosition& position) {
    file.StartList();
    for (int axis = 0; axis < 3; ++axis) file.PutFloat(position[axis].Float());
    file.EndList();
}

WOPosition GetPositionFloat(Fieldbook& file) {
    WOPosition position;
    if (!file.StartList()) return position;
    for (int axis = 0; axis < 3; ++axis) position[axis] = Fint(file.GetFloat());
    file.ReadEndList();
    return position;
}

void PutPositionWhole(Fieldbook& file, const WOPosition& position) {
    file.StartList();
    for (int axis = 0; axis < 3; ++axis) file.PutInt32(position[axis].Units());
    file.EndList();
}

WOPosition GetPositionWhole(Fieldbook& file) {
    WOPosition position;
    if (!file.StartList()) return position;
    // The shift runs on uint32_t so that a negative coordinate is not a signed left shift; 3
    // metres become raw 768.
    for (int axis = 0; axis < 3; ++axis)
        position[axis] = Fint::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(file.GetInt32()) << 8));
    file.ReadEndList();
    return position;
}

void PutIdList(Fieldbook& file, WOID id) {
    file.StartList();
    file.PutByte(static_cast<uint8_t>(id.GroupType()));
    file.PutByte(static_cast<uint8_t>(id.Side()));
    file.PutUInt16(static_cast<uint16_t>(id.GroupNumber()));
    file.PutByte(static_cast<uint8_t>(id.Member()));
    file.PutByte(id.SideIndependent() ? 1 : 0);
    file.EndList();
}

WOID GetIdList(Fieldbook& file) {
    WOID id;
    if (!file.StartList()) return id;
    // Read one by one in saved order: as arguments of a single call their evaluation order would
    // be unspecified.
    const int kind = file.GetByte();
    const int side = file.GetByte();
    const int number = file.GetUInt16();
    const int member = file.GetByte();
    const bool sideIndependent = (file.GetByte() & 1) != 0;
    file.ReadEndList();
    id.Set(kind, side, number, member);
    id.SetSideIndependent(sideIndependent);
    return id;
}

void DefineScope(TagScope& scope, TagScope* base, std::initializer_list<TagName> own) {
    if (!scope.IsInitialised()) scope.Initialise(nullptr, scope.Level());
    int end = 8;
    if (base) {
        base->EnsureInitialised();
        end = base->End();
    }
    // end is one past the highest tag, inherited or own: tags 8 and 9 without a base give 10.
    for (const TagName& tag : own) end = tag.number + 1 > end ? tag.number + 1 : end;
    scope.InitList(8, end);
    if (base)
        for (int n = base->First(); n < base->End(); ++n) scope.Add(base->MatchTag(n));
    for (const TagName& tag : own) scope.Add(tag.number, tag.name, scope.Level(), 8);
}
