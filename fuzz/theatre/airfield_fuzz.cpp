// Fuzzes the airfield records, land and carrier, cvfields.tag and the air
// bases by type (each tried whole and as a bare body): each loaded airfield
// builds its layout, hands out every space, walks every route out and in,
// draws itself and saves again; the air bases join a theatre with
// airfields, get their adapters and answer, and the state is saved.
#include <memory>

#include "fuzz/support/tagfile.h"
#include "fuzz/theatre/thtrfuzz.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/cvfields.h"

namespace {

// A route may loop where the data says so: a bounded walk.
constexpr int kMaxSteps = 64;

void Exercise(Airfield& field) {
    for (const bool large : {true, false})
        for (int n = 0; n < 300; ++n) {
            ParkID id = field.FindRunway(n & 1, n & 2, large);
            if (id.IsNull()) break;
            WOPosition at;
            field.StartTaxiOut(at, id);
            for (int i = 0; i < kMaxSteps && !Airfield::IsAirborne(id); ++i) field.NextTaxiOutPoint(at, id);
            field.StartTaxiIn(at, id);
            for (int i = 0; i < kMaxSteps && !Airfield::IsParked(id); ++i) field.NextTaxiInPoint(at, id);
            field.ParkingSpotPosition(id);
            field.ParkingSpotDirection(id);
            field.ArrestingWire(id, at);
            field.RunwayGlideAngle(id);
            field.LandingPoint(id);
        }
    field.IsOverRunway(field.Position());
    field.DefaultParkID();
    field.ClearParking();
    MultiStaticGroup group;
    field.AddComponents(group);
    Fieldbook out;
    out.OpenForWrite();
    field.SaveWithinScope(out);
    out.Bytes();
}

template <class Field>
void LoadField(Fieldbook& file) {
    Field field;
    if (!field.LoadWithinScope(file)) return;
    field.BuildLayout();
    Exercise(field);
}

// The record the bases come in: tag 8 holds one base by type.
TagScope& Holder() {
    static TagScope scope("Air Base Fuzz", nullptr, 1);
    return scope;
}

void LoadBases(Fieldbook& file) {
    TheatreMan theatre;
    thtrfuzz::SmallTheatre(theatre);
    file.LoadWithinScope(Holder(), &theatre, [](void* object, Fieldbook& f, Tag& tag) {
        if (tag.Number() != 8) return;
        if (AirBase* base = AirBase::LoadByType(f)) static_cast<TheatreMan*>(object)->AddAirBase(base, false);
    });
    theatre.CreateCATCs();
    for (int i = 0; i < theatre.CATCCount(); ++i) {
        theatre::CATC& control = *theatre.CATCAt(i);
        ParkID id = control.AssignRunway(true, false);
        WOPosition at;
        control.StartTaxiOut(at, id);
        control.ParkingSpotPosition(at, id);
        control.DeckQuery(at);
        control.IsOverRunway(at);
        control.BaseAltitude();
        control.TacanId();
        control.Damage();
        ParkID lost;
        lost.SetBase(63);
        theatre::CATC::FindATC(lost, control.Side());
    }
    theatre.UpdateAirBases(nullptr, nullptr);
    thtrfuzz::SaveState(theatre);
}

void LoadDecks(Fieldbook& file) {
    TheatreMan theatre;
    if (!cvfields::Load(file, theatre)) return;
    for (int i = 0; i < theatre.CarrierAirfieldCount(); ++i) Exercise(*theatre.CarrierAirfieldAt(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    thtrfuzz::Silence();
    vexfuzz::TryTagFile(data, size, [](Fieldbook& file) { LoadField<Airfield>(file); });
    vexfuzz::TryTagFile(data, size, [](Fieldbook& file) { LoadField<CarrierAirfield>(file); });
    vexfuzz::TryTagFile(data, size, LoadDecks);
    vexfuzz::TryTagFile(data, size, LoadBases);
    return 0;
}
