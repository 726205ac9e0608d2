/*
 * Checks flights (air tasking order elements) and the squadrons that supply their aircraft. A
 * flight built on a squadron draws on the squadron's count, so many tests act on one side and then
 * read both. The record tests write a group into memory, load it back and compare fields, logs or
 * bytes, some of them with records put together tag by tag. Loads that need to look up other
 * objects are bracketed by BeginLoad and EndLoad, which name the theatre to search.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/testsupport.h"
#include "tests/theatre/grouptest.h"
#include "theatre/ato.h"
#include "theatre/avail.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatre.h"
#include "world/strike.h"

namespace {

using grouptest::Bytes;
using grouptest::Dump;

// The flight tests count on the fixed type 40 and side 1. With the defaults 12 aircraft exist and
// none is used, so the squadron's size is the only limit up to 12.
std::unique_ptr<Squadron> MakeSquadron(int size, int total = 12, int used = 0) {
    ObjectAvailability record;
    record.type = 40;
    record.total = total;
    record.used = used;
    record.squadronSize = size;
    return std::make_unique<Squadron>(record, 1);
}

// Saves a flight by type inside a holder record and loads it back.
std::vector<uint8_t> FlightBytes(const AirTaskingOrderElement& flight) {
    // SaveByType writes a class byte and then the flight's own scope, so it needs an open scope
    // and a tag in front of it. LoadFlight ignores the tag, which makes 8 a mere carrier here.
    return Bytes([&](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        flight.SaveByType(f);
        f.CloseScope();
    });
}

// Returns a flight the caller must delete, or null when the record holds some other kind of group,
// because the cast is checked.
AirTaskingOrderElement* LoadFlight(const std::vector<uint8_t>& bytes) {
    Fieldbook in;
    in.SetFileName("flights.tag");
    EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    CampaignGroup* loaded = nullptr;
    // The callback ignores the tag and overwrites one pointer, so the holder scope must contain a
    // single flight.
    in.LoadWithinScope(CampaignGroup::Scope(), &loaded, [](void* out, Fieldbook& f, Tag&) {
        *static_cast<CampaignGroup**>(out) = CampaignGroup::LoadByType(f);
    });
    return dynamic_cast<AirTaskingOrderElement*>(loaded);
}

// Defining the lineout freezes the flight at its 2 members. All three ways of adding must then
// refuse, even when forced, and leave both the flight's and the squadron's count at 2.
TEST(Flights, ADefinedLineoutTakesNoMoreAircraft) {
    auto squadron = MakeSquadron(4);
    AirTaskingOrderElement flight(9, squadron.get(), nullptr);
    EXPECT_EQ(flight.AircraftType(), 40);
    EXPECT_TRUE(flight.AddAircraft(2, false));
    flight.DefineLineout(0);
    EXPECT_EQ(flight.NumMembers(), 2);
    EXPECT_FALSE(flight.AssignAircraft(1, false));
    EXPECT_FALSE(flight.AddToFlight(1, true));
    EXPECT_FALSE(flight.AddAircraft(1, true));
    // AddAircraft raises the recommended number even when it gets no aircraft: 2 from the first
    // call and 1 from the refused one make 3. The refused AssignAircraft and AddToFlight calls add
    // nothing to it.
    EXPECT_EQ(flight.Recommended(), 3);
    EXPECT_EQ(flight.Assigned(), 2);
    EXPECT_EQ(squadron->Assigned(), 2);
}

// A squadron of size 0 has nothing to give, so the plain request for 2 fails and leaves the flight
// empty. Forcing passes over the squadron, 2 and then 4, but a fifth aircraft is refused because a
// flight has four places.
TEST(Flights, ForcingAssignsWithoutTheSquadronButNeverPastFour) {
    auto squadron = MakeSquadron(0);
    AirTaskingOrderElement flight(9, squadron.get(), nullptr);
    EXPECT_FALSE(flight.AssignAircraft(2, false));
    EXPECT_EQ(flight.Assigned(), 0);
    EXPECT_TRUE(flight.AssignAircraft(2, true));
    EXPECT_EQ(flight.Assigned(), 2);
    EXPECT_TRUE(flight.AssignAircraft(2, true));
    // The capture starts after the successful calls, so the one warning counted belongs to the
    // refused fifth aircraft.
    vextest::LogCapture log;
    EXPECT_FALSE(flight.AssignAircraft(1, true));
    EXPECT_EQ(flight.Assigned(), 4);
    EXPECT_EQ(log.With("WARNING:").size(), 1u);
}

// Lineouts go from the highest index down: taking 1 from 4 deletes index 3 and keeps 0 to 2. The
// second call asks for 4 when 3 are left, and must empty the flight without running past the
// start. The route belongs to the flight and not to its aircraft, so the waypoint stays.
TEST(Flights, RemoveFromFlightDeletesTheLastLineouts) {
    AirTaskingOrderElement flight;
    flight.AssignAircraft(4, true);
    flight.DefineLineout(0);
    flight.Waypoints().Append(Waypoint());
    flight.RemoveFromFlight(1);
    EXPECT_NE(flight.Lineout(2), nullptr);
    EXPECT_EQ(flight.Lineout(3), nullptr);
    EXPECT_EQ(flight.Assigned(), 3);
    flight.RemoveFromFlight(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(flight.Lineout(i), nullptr);
    EXPECT_EQ(flight.Waypoints().Count(), 1);
}

TEST(Flights, ThePlayerFlagFollowsTheOwners) {
    AirTaskingOrderElement flight;
    WOID id;
    // The 2 and the 6 are the numbers that the error message further down prints as 2/6.
    id.Set(1, 2, 6, 255);
    flight.SetId(id);
    flight.AssignAircraft(3, true);
    flight.DefineLineout(0);
    flight.SetLineoutOwner(1, AircraftLineout::kLocalPlayer);
    EXPECT_TRUE(flight.HasPlayerLineout());
    // The player's id is the flight's id with the lineout's index as its member.
    EXPECT_EQ(flight.PlayerLineoutId().Member(), 1);
    flight.SetLineoutOwner(1, AircraftLineout::kLocalAI);
    EXPECT_FALSE(flight.Flags() & AirTaskingOrderElement::kContainsPlayer);

    // Lineout 0 goes back to the AI while a remote player still holds lineout 2, so the flag has
    // to be worked out from all owners and not just cleared. The id search looks for a local
    // player only, finds none, and answers with a null id and an error.
    flight.SetLineoutOwner(0, AircraftLineout::kLocalPlayer);
    flight.SetLineoutOwner(2, AircraftLineout::kRemotePlayer);
    flight.SetLineoutOwner(0, AircraftLineout::kLocalAI);
    EXPECT_TRUE(flight.Flags() & AirTaskingOrderElement::kContainsPlayer);
    vextest::LogCapture log;
    EXPECT_TRUE(flight.PlayerLineoutId().IsNull());
    EXPECT_TRUE(log.Has("ERROR: Couldn't find player lineout in ato element 2/6!")) << log.All();
}

// Having lineout objects in the slots is not enough for a save: until DefineLineout is called the
// record must contain no lineout at all.
TEST(Flights, LineoutsAreSavedOnlyOnceDefined) {
    AirTaskingOrderElement flight;
    flight.AssignAircraft(2, true);
    flight.AddToFlight(0, true);  // fills the slots without defining the lineout
    ASSERT_NE(flight.Lineout(0), nullptr);
    EXPECT_EQ(Dump(FlightBytes(flight)).find("Lineout\":"), std::string::npos);
}

// Sets as many fields as it can and checks them in two ways: one by one through accessors, then by
// saving the loaded flight again and comparing the bytes.
TEST(Flights, EveryFieldSurvivesSaveLoadSave) {
    grouptest::Types types;
    auto squadron = MakeSquadron(4);
    AirTaskingOrderElement flight(9, squadron.get(), nullptr);
    WOID id;
    id.Set(1, 1, 3, 255);
    flight.SetId(id);
    flight.AddAircraft(3, false);
    flight.DefineLineout(7);
    flight.SetLineoutOwner(2, AircraftLineout::kLocalPlayer);
    flight.Lineout(1)->SetPilotId(5);
    flight.SetFlag(AirTaskingOrderElement::kRegenerate, true);
    flight.SetStartPosition(2);
    flight.SetTimes(1000, 9000);
    flight.SetName("Viper 1");
    for (int i = 0; i < 3; ++i) {
        Waypoint waypoint;
        waypoint.type = static_cast<uint8_t>(i);
        waypoint.position = WOPosition(Fint::FromUnits(i * 100), Fint::FromUnits(5), Fint::FromUnits(300));
        flight.Waypoints().Append(waypoint);
    }
    WOID target;
    target.Set(2, 2, 4, 255);
    // The flight only borrows this target: the test deletes it itself at the end.
    IdentifiedAirTarget* air = new IdentifiedAirTarget(target, 120, 3.5f, 9);
    flight.SetTarget(air);
    const std::vector<uint8_t> first = FlightBytes(flight);
    std::unique_ptr<AirTaskingOrderElement> loaded(LoadFlight(first));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Id(), id);
    // The loaded flight was given no squadron, so its type can only have come from its own record.
    EXPECT_EQ(loaded->AircraftType(), 40);
    EXPECT_EQ(loaded->Assigned(), 3);
    EXPECT_EQ(loaded->NumMembers(), 3);
    EXPECT_EQ(loaded->Lineout(1)->PilotId(), 5);
    EXPECT_EQ(loaded->Lineout(2)->Owner(), AircraftLineout::kLocalPlayer);
    EXPECT_EQ(loaded->Lineout(0)->Mission(), 7);
    EXPECT_TRUE(loaded->HasPlayerLineout());
    EXPECT_STREQ(loaded->Name(), "Viper 1");
    EXPECT_EQ(loaded->Waypoints().Count(), 3);
    EXPECT_EQ(loaded->Waypoints()[2].position, flight.Waypoints()[2].position);
    ASSERT_NE(loaded->Target(), nullptr);
    EXPECT_EQ(loaded->Target()->TargetId(), target);
    EXPECT_EQ(loaded->StartTime(), 1000);
    EXPECT_EQ(loaded->EndTime(), 9000);
    // Equal bytes also cover what has no check of its own above, such as the regenerate flag, the
    // start position and the target's 120, 3.5 and 9.
    EXPECT_EQ(FlightBytes(*loaded), first) << Dump(first);
    delete air;
}

TEST(Flights, ALoadedNameIsTheFlightsOwn) {
    AirTaskingOrderElement flight;
    std::string name = "Hornet 2";
    flight.SetName(name.c_str());
    std::vector<uint8_t> bytes = FlightBytes(flight);
    std::unique_ptr<AirTaskingOrderElement> loaded(LoadFlight(bytes));
    // A flight that had kept the reader's pointer instead of its own text would now read a string
    // that is gone.
    Fieldbook::ForgetStrings();  // the texts the file handed out are gone
    EXPECT_STREQ(loaded->Name(), "Hornet 2");
    AirTaskingOrderElement copy(*loaded);
    // The source is deleted before the copy's name is read, so the copy needs a text of its own
    // and not a shared pointer.
    loaded.reset();
    EXPECT_STREQ(copy.Name(), "Hornet 2");
}

// Each bad number costs one warning and only its own field, and the load goes on. The count 9
// becomes 4, the lineout for index 4 has no slot among 0 to 3, the list that promises 3 waypoints
// keeps the one it has, and strike package 2 is not found.
TEST(Flights, BadNumbersInARecordAreSkipped) {
    const std::vector<uint8_t> bytes = Bytes([](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        f.PutByte(1);
        f.OpenScope(AirTaskingOrderElement::Scope());
        f.PutTag(24);
        f.PutUInt16(40);
        f.PutTag(10);
        f.PutByte(9);
        f.PutTag(21);
        f.PutByte(4);
        AircraftLineout().SaveWithinScope(f);
        f.PutTag(22);
        f.PutByte(3);
        Waypoint().Save(f);
        f.PutTag(23);
        f.PutUInt16(2);
        f.CloseScope();
        f.CloseScope();
    });
    Theatre theatre;
    // The theatre holds a single package, so number 2 matches none. BeginLoad must come before the
    // load, since that is where the package is looked up.
    theatre.AddStrikePackage(new StrikePackage, true);
    AirTaskingOrderElement::BeginLoad(&theatre);
    vextest::LogCapture log;
    std::unique_ptr<AirTaskingOrderElement> loaded(LoadFlight(bytes));
    AirTaskingOrderElement::EndLoad();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Assigned(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded->Lineout(i), nullptr);
    EXPECT_EQ(loaded->Waypoints().Count(), 1);
    EXPECT_EQ(loaded->GetStrikePackage(), nullptr);
    EXPECT_EQ(log.With("WARNING:").size(), 4u) << log.All();
    // With no package found the pointer stays null, and a new save leaves the field out instead of
    // repeating the bad number.
    EXPECT_EQ(Dump(FlightBytes(*loaded)).find("StrikePackage"), std::string::npos);
}

// An empty route is still written, as a list with the count 0, and the loader must accept that
// count without expecting a waypoint after it.
TEST(Flights, AnEmptyWaypointListGivesAnEmptyRoute) {
    std::vector<uint8_t> bytes = FlightBytes(AirTaskingOrderElement());
    std::unique_ptr<AirTaskingOrderElement> loaded(LoadFlight(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Waypoints().Count(), 0);
    EXPECT_NE(Dump(bytes).find("\"Waypoint List\": byte 0"), std::string::npos) << Dump(bytes);
}

// Asking a flight for its live value ends the program, unlike the static groups, which compute
// one. The death test runs the call in a child process.
TEST(FlightsDeathTest, ValuesAreNotDefinedForFlights) {
    AirTaskingOrderElement flight;
    EXPECT_DEATH(flight.LiveValue(), "Not Implemented");
}

// ---- squadrons -----------------------------------------------------------

TEST(Squadrons, TheirSizeIsWhatIsStillAvailable) {
    // The size is total minus used, held between 0 and the squadron size: 12 - 10 gives 2, 12 - 12
    // gives 0, and 12 - 14 gives 0 instead of a negative number.
    EXPECT_EQ(MakeSquadron(4, 12, 10)->NumAircraft(), 2);
    EXPECT_EQ(MakeSquadron(4, 12, 12)->NumAircraft(), 0);
    EXPECT_EQ(MakeSquadron(4, 12, 14)->NumAircraft(), 0);
    auto squadron = MakeSquadron(4);
    EXPECT_TRUE(squadron->AssignAircraft(2));
    // A request is granted whole or not at all. With 2 of 4 assigned, 3 more would make 5, so
    // nothing is taken and the next request for 2 still fits.
    EXPECT_FALSE(squadron->AssignAircraft(3));
    EXPECT_TRUE(squadron->AssignAircraft(2));
    EXPECT_EQ(squadron->Assigned(), 4);
    auto lossy = MakeSquadron(4);
    lossy->AssignAircraft(3);
    // Losing 5 of 4 stops at 0, and the assigned count drops from 3 to 0 with it, since no more
    // can be assigned than exist.
    lossy->LoseAircraft(5);
    EXPECT_EQ(lossy->NumAircraft(), 0);
    EXPECT_EQ(lossy->Assigned(), 0);
}

TEST(Squadrons, TransfersThatBreakALimitMoveNothing) {
    auto squadron = MakeSquadron(12);
    // Flights join the squadron as they are constructed, so a, b and c are numbers 0, 1 and 2 in
    // the transfers below, whose arguments are giver, receiver and count.
    AirTaskingOrderElement a(9, squadron.get(), nullptr), b(9, squadron.get(), nullptr), c(7, squadron.get(), nullptr);
    a.AddAircraft(2, false);
    b.AddAircraft(2, false);
    c.AddAircraft(3, false);
    EXPECT_FALSE(squadron->TransferAircraft(1, 2, 2));  // 3 + 2 > 4
    EXPECT_FALSE(squadron->TransferAircraft(0, 5, 1));
    EXPECT_FALSE(squadron->TransferAircraft(0, 1, 3));  // a holds 2
    // A transfer from a flight to itself succeeds and changes nothing: a still holds 2 afterwards.
    EXPECT_TRUE(squadron->TransferAircraft(0, 0, 2));
    // The receiver's lineout is defined: it would refuse, so nothing moves.
    b.DefineLineout(0);
    EXPECT_FALSE(squadron->TransferAircraft(0, 1, 1));
    EXPECT_EQ(a.Assigned(), 2);
    EXPECT_EQ(b.Assigned(), 2);
    EXPECT_EQ(squadron->Assigned(), 7);
    // Reaching the limit exactly is allowed: 2 + 2 makes 4 for a, and c keeps 3 - 2 = 1. The
    // squadron's total stays at 7 because aircraft only change flights.
    EXPECT_TRUE(squadron->TransferAircraft(2, 0, 2));
    EXPECT_EQ(a.Assigned(), 4);
    EXPECT_EQ(c.Assigned(), 1);
    EXPECT_EQ(squadron->Assigned(), 7);
}

// FillMission raises the flights of one mission to their recommended number with aircraft from
// flights on other missions. It returns false when nothing is lacking, as in the first half.
TEST(Squadrons, FillMissionTakesFromOtherMissionsLastFirst) {
    auto squadron = MakeSquadron(12);
    AirTaskingOrderElement priority(9, squadron.get(), nullptr), first(7, squadron.get(), nullptr),
        last(7, squadron.get(), nullptr);
    priority.AddAircraft(1, false);
    priority.AddAircraft(3, true);  // wants 4, holds 4 by force: nothing lacks
    vextest::LogCapture log;
    EXPECT_FALSE(squadron->FillMission(9));
    EXPECT_TRUE(log.Has("Mission 0 requires 0 more aircraft")) << log.All();

    auto other = MakeSquadron(12);
    AirTaskingOrderElement wants(9, other.get(), nullptr), a(7, other.get(), nullptr), b(7, other.get(), nullptr);
    wants.AddAircraft(1, false);
    wants.AddAircraft(0, false);
    wants.ReleaseAircraft(0);
    a.AddAircraft(2, false);
    b.AddAircraft(1, false);
    // wants 1 and has 1: give it a need of 2 more.
    wants.AddAircraft(2, false);
    // Releasing lowers what is assigned but not what is recommended: 1 + 2 = 3 stay recommended
    // while 1 is left, which makes the need of 2.
    wants.ReleaseAircraft(2);
    // The flights added last give first: b gives its 1, then a gives 1 of its 2. This happens
    // although the squadron of 12 has aircraft that no flight holds.
    EXPECT_TRUE(other->FillMission(9));
    EXPECT_EQ(wants.Assigned(), 3);
    EXPECT_EQ(b.Assigned(), 0);
    EXPECT_EQ(a.Assigned(), 1);
}

TEST(Squadrons, FlightsAndSquadronsLetGoOfEachOther) {
    auto squadron = MakeSquadron(4);
    auto* flight = new AirTaskingOrderElement(9, squadron.get(), nullptr);
    flight->AddAircraft(3, false);
    EXPECT_EQ(squadron->Assigned(), 3);
    // The flight's destructor takes it off the squadron's list and hands its 3 aircraft back.
    delete flight;
    EXPECT_EQ(squadron->NumFlights(), 0);
    EXPECT_EQ(squadron->Assigned(), 0);
    // A squadron that goes first leaves its flights without one.
    AirTaskingOrderElement orphan(9, squadron.get(), nullptr);
    // The orphan outlives its squadron, so the squadron must clear the flight's pointer. Otherwise
    // the flight's destructor would reach into freed memory at the end of the test.
    squadron.reset();
    EXPECT_EQ(orphan.GetSquadron(), nullptr);
}

TEST(Squadrons, RecordsRestoreTheirFlightsAndNames) {
    Theatre theatre;
    auto squadron = MakeSquadron(4);
    auto* a = new AirTaskingOrderElement(9, squadron.get(), nullptr);
    auto* b = new AirTaskingOrderElement(9, squadron.get(), nullptr);
    a->AddAircraft(2, false);
    b->AddAircraft(1, false);
    theatre.AddFlight(a, true, 1);
    theatre.AddFlight(b, true, 1);
    // A squadron without a name writes no name field, so the field appears only after SetName.
    const std::string unnamed = Dump(Bytes([&](Fieldbook& f) { squadron->SaveWithinScope(f); }));
    EXPECT_EQ(unnamed.find("\"Name\""), std::string::npos) << unnamed;
    squadron->SetName("VF-41");
    const std::vector<uint8_t> first = Bytes([&](Fieldbook& f) { squadron->SaveWithinScope(f); });
    EXPECT_NE(Dump(first).find("\"VF-41\""), std::string::npos);

    // The side's flights are loaded first, without squadron.
    Theatre loadedTheatre;
    for (int i = 0; i < 2; ++i) {
        auto* flight = new AirTaskingOrderElement;
        WOID id;
        id.Set(1, 1, i, 255);
        flight->SetId(id);
        loadedTheatre.AddFlight(flight, false, 1);
    }
    Squadron loaded;
    Fieldbook in;
    in.SetFileName("squadron.tag");
    ASSERT_TRUE(in.OpenForRead(first.data(), first.size()));
    // The squadron's record refers to its flights without containing them, so the load needs the
    // theatre and the side in which to find them.
    Squadron::BeginLoad(&loadedTheatre, 1);
    ASSERT_TRUE(loaded.LoadWithinScope(in));
    Squadron::EndLoad();
    EXPECT_STREQ(loaded.Name(), "VF-41");
    EXPECT_EQ(loaded.NumFlights(), 2);
    // The flights put into this theatre were bare, so the 2 + 1 aircraft and the type 40 must have
    // come from the squadron's record.
    EXPECT_EQ(loaded.Assigned(), 3);
    EXPECT_EQ(loadedTheatre.FlightAt(1, 1)->GetSquadron(), &loaded);
    EXPECT_EQ(loadedTheatre.FlightAt(1, 1)->AircraftType(), 40);
    EXPECT_EQ(Bytes([&](Fieldbook& f) { loaded.SaveWithinScope(f); }), first) << Dump(first);
    loadedTheatre.ClearTurnGroups();
    theatre.ClearTurnGroups();
}

// An air base that can't be found does not fail the load: the squadron keeps its 4 aircraft, has
// no base, and leaves the base out of its next save. The unknown tag 40 carries no value, so the
// reader can log it and go on.
TEST(Squadrons, AnAirBaseNumberLeavesTheSquadronUnbased) {
    const std::vector<uint8_t> bytes = Bytes([](Fieldbook& f) {
        f.OpenScope(Squadron::Scope());
        f.PutTag(8);
        f.PutUInt16(40);
        f.PutTag(9);
        f.PutByte(4);
        f.PutTag(12);
        f.PutByte(200);
        f.PutTag(40);
        f.CloseScope();
    });
    Fieldbook in;
    in.SetFileName("squadron.tag");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    vextest::LogCapture log;
    Squadron squadron;
    ASSERT_TRUE(squadron.LoadWithinScope(in));
    EXPECT_EQ(squadron.GetAirBase(), nullptr);
    EXPECT_EQ(squadron.NumAircraft(), 4);
    EXPECT_TRUE(log.Has("unbased")) << log.All();
    EXPECT_TRUE(log.Has("Squadron: tag 40")) << log.All();
    EXPECT_EQ(Dump(Bytes([&](Fieldbook& f) { squadron.SaveWithinScope(f); })).find("Airbase"), std::string::npos);
}

}  // namespace
