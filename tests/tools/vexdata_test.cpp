/*
 * Runs the data builder as a separate process on the default sources or on a changed copy of them,
 * then checks its exit code, its stderr text and the files it leaves. The fixture gives each test
 * a temporary directory and collects the debug log, so a test can also look for warnings raised
 * inside its own process. One test loads the built set through the settings library; others call
 * the string parsers and the string table codec directly, without the builder. Tests that change a
 * source usually work out which line the builder's error must name.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

namespace {

using vextest::ReadFile;
using vextest::WriteFile;

// Log lines gathered in lines_ come from this process only; what the builder prints goes to
// stderr.txt and is read with Errors(). The two are separate, so a builder error is not found by
// Logged().
class VexdataTest : public ::testing::Test {
protected:
    // The sink is a plain function with a context pointer, so the fixture passes itself and
    // Collect casts it back.
    void SetUp() override { debug_set_sink(&VexdataTest::Collect, this); }
    void TearDown() override {
        // Settings close while the sink is still attached, so a line logged on the way down still
        // reaches a live lines_. After that the sink is detached, because the fixture is about to
        // be destroyed.
        SettingsTerm();
        debug_set_sink(nullptr, nullptr);
        // The environment belongs to the whole process: without this a later test would still see
        // the data directory of an earlier one, which is gone by then.
        unsetenv("VEXDATA");
    }

    // Runs the real builder (the radio voices tones: speech_test speaks
    // them); its exit code.
    int Build(const std::string& source, const std::string& output) {
        // Both paths stand in single quotes for the shell, so neither may contain one. The
        // redirection truncates stderr.txt, which means Errors() reports the latest build and not
        // those before it.
        std::string command = vextest::BuildDir() + "/bin/vexdata --tones '" + source + "' '" + output + "' 2>" +
                              dir_.file("stderr.txt");
        int status = std::system(command.c_str());
        // The status from system() is a wait status and has to be unpacked first. A run that did
        // not exit normally gives -1, which matches none of the codes 0, 1 and 2 that the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Errors() { return ReadFile(dir_.file("stderr.txt")); }
    // The repository's data sources, to change for one test.
    std::string CopyOfTheSources() {
        std::string source = dir_.file("source");
        // The copy does not overwrite: if a file is already there, fs::copy throws. Tests that
        // call this in a loop therefore remove the source directory at the end of each round.
        fs::copy(VEX_DATA_SOURCE, source, fs::copy_options::recursive);
        return source;
    }
    // The sources with objprop/objects.txt of the test's own, which holds no
    // aircraft: the coefficient table has none either.
    static void WriteObjects(const std::string& source, const std::string& objects) {
        // Both files are replaced together because they are checked against each other: a
        // coefficient entry for a type that objects.txt does not list as an aircraft would fail
        // the build with an error unrelated to the test.
        WriteFile(source + "/objprop/objects.txt", objects);
        WriteFile(source + "/objprop/coefficients.txt", "");
    }

    // Finds part anywhere in any line gathered so far. A test that checks several inputs in turn
    // clears lines_ first, or a warning from an earlier input would satisfy a later check.
    bool Logged(const std::string& part) const {
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    vextest::TempDir dir_;
    std::vector<std::string> lines_;

private:
    static void Collect(const char* line, void* self) { static_cast<VexdataTest*>(self)->lines_.push_back(line); }
};

TEST_F(VexdataTest, TheDefaultDataSetLoads) {
    std::string out = dir_.file("data");
    ASSERT_EQ(Build(VEX_DATA_SOURCE, out), 0) << Errors();
    EXPECT_TRUE(fs::exists(out + "/.complete"));
    // The variable must be set before SettingsInit, so that the settings load from the set just
    // built.
    setenv("VEXDATA", out.c_str(), 1);
    ASSERT_TRUE(SettingsInit(dir_.file("vexsettings.ini").c_str()));
    // The message is built only on failure, and then Logged has found a line, so front() has an
    // element to return.
    EXPECT_FALSE(Logged("WARNING")) << lines_.front();
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(8217), "vexsim is already running.");
    // The default device name is the text of string 293. The comparison would also hold if both
    // were empty, which is why the next line rules that out.
    EXPECT_STREQ(SystemSettings::Direct3DDevice(), SystemSettings::WindowsDisplayString(293));
    EXPECT_STRNE(SystemSettings::Direct3DDevice(), "");
    EXPECT_EQ(SystemSettings::FSRx(), 1024);
    EXPECT_TRUE(TheaterSettings::IsValidTheater(1));
    EXPECT_TRUE(TheaterSettings::Playable(1, true));
    // The theater a new player starts with has to be one the data set defines.
    EXPECT_TRUE(TheaterSettings::IsValidTheater(PlayerMissionSettings()->Theater()));
    for (UINT id : {8192u, 8215u, 8218u, 8219u, 8220u, 8236u, 8237u, 8238u, 8239u, 1052u, 1545u, 1546u, 14000u,
                    14005u, 14008u, 14009u, 14010u, 39000u, 39012u, 39016u, 39020u}) {
        EXPECT_STRNE(SystemSettings::WindowsDisplayString(id), "") << id;
    }
    // The front end's: the dialog's buttons, its lists, the callsigns, the
    // save handler's.
    for (UINT id : {1028u, 1030u, 1032u, 1033u, 1050u, 1665u, 2327u, 2836u, 2837u, 4115u, 4116u, 4353u, 4354u, 4355u,
                    4356u, 5508u, 5512u, 5517u, 8193u, 8197u, 8200u})
        EXPECT_STRNE(SystemSettings::WindowsDisplayString(id), "") << id;
    for (UINT id = 5376; id <= 5415; ++id) EXPECT_STRNE(SystemSettings::WindowsDisplayString(id), "") << id;
    // The training screen's long texts: descriptions and follow-ups.
    for (UINT id = 10496; id <= 10511; ++id) {
        // These texts are read straight from the module's string table, and a missing id shows as
        // null here, so the pointer is asserted before strlen and strchr use it.
        const char* text = SettingsModuleText(SystemSettings::WindowsStringTable(), id);
        ASSERT_NE(text, nullptr) << id;
        // More than 40 characters tells a real description from a short label. A raw newline would
        // mean the source lines were not joined: the long text parser writes breaks as %n.
        EXPECT_GT(std::strlen(text), 40u) << id;
        EXPECT_EQ(std::strchr(text, '\n'), nullptr) << id;
    }
    // Its fonts, one per face and height, and its 59 sounds at 20001-20117.
    for (const char* font : {"ARIAL16.FNT", "ARIAL11.FNT", "ARIALN8.FNT", "COUR11.FNT", "COUR15.FNT", "QXSCR14.FNT", "QXTYPE12.FNT",
                             "QXSCR16.FNT", "QXSCR20.FNT", "ARIBLK16.FNT"})
        EXPECT_TRUE(fs::exists(out + "/" + font)) << font;
    const std::string sounds = vextest::ReadFile(out + "/uisound.nob");
    // The two header fields read below end at byte 20, so the size is asserted before memcpy
    // touches them.
    ASSERT_GE(sounds.size(), 24u);
    int32_t count = 0, base = 0;
    std::memcpy(&count, sounds.data() + 12, 4);
    std::memcpy(&base, sounds.data() + 16, 4);
    EXPECT_EQ(count, 59);
    // The sounds take every second id: with 59 of them, 2 * 59 - 1 is 117, so a last id of 20117
    // puts the base at 20000 and the first sound at 20001.
    EXPECT_EQ(base + 2 * count - 1, 20117);
}

// Adds files of several sorts to a copy of the sources. Ordinary files keep their relative path,
// files below plain/ lose that prefix, and sources that a build step handles do not appear under
// their own path.
TEST_F(VexdataTest, PlainFilesAreCopiedUnlessAStepClaimsThem) {
    std::string source = CopyOfTheSources();
    fs::create_directories(source + "/plain/Music");
    fs::create_directories(source + "/extra");
    WriteFile(source + "/extra.ini", "[extra]\n");
    WriteFile(source + "/extra/readme.txt", "text");
    WriteFile(source + "/plain/Music/song.mid", "MIDS");
    WriteFile(source + "/model.src", "not plain");
    std::string out = dir_.file("out");
    ASSERT_EQ(Build(source, out), 0) << Errors();
    EXPECT_EQ(ReadFile(out + "/extra.ini"), "[extra]\n");
    EXPECT_EQ(ReadFile(out + "/extra/readme.txt"), "text");
    EXPECT_EQ(ReadFile(out + "/Music/song.mid"), "MIDS");
    // The .src ending keeps this file out of the set although no build step is given it by name
    // here.
    EXPECT_FALSE(fs::exists(out + "/model.src"));
    EXPECT_FALSE(fs::exists(out + "/strings/english.txt"));
    EXPECT_FALSE(fs::exists(out + "/settings/vexdefault.ini"));
    // The settings file moves from settings/ to the top of the output, so the old path must be
    // absent and the new one present.
    EXPECT_TRUE(fs::exists(out + "/vexdefault.ini"));
    EXPECT_TRUE(fs::exists(out + "/engmodels.nob"));
    EXPECT_FALSE(fs::exists(out + "/models/cube.txt"));
}

// The README's key table is the one the builder makes from the default
// bindings: a binding changed without the README fails here.
TEST_F(VexdataTest, TheReadmeKeyTableIsTheBindingsOwn) {
    const std::string table = ReadFile(vextest::BuildDir() + "/testdata/keys.md");
    // A missing or empty keys.md would otherwise be reported as a README difference. The table is
    // a product of the build, so the build has to have made it before this test runs.
    ASSERT_NE(table.find("| engines "), std::string::npos) << table;
    EXPECT_NE(table.find("`Ctrl+1` left engine on/off"), std::string::npos) << table;
    const std::string readme = ReadFile(vextest::SourceDir() + "/README.md");
    // The marker includes its newline, so the compared text starts at the first table row.
    const std::string begin = "<!-- keys.md: made by vexdata from data/qxplayE.ini -->\n";
    const size_t from = readme.find(begin);
    ASSERT_NE(from, std::string::npos) << "the README has no key table marker";
    // The search starts at the opening marker, so an end marker earlier in the README cannot give
    // a negative length.
    const size_t to = readme.find("<!-- end of keys.md -->", from);
    ASSERT_NE(to, std::string::npos);
    // The comparison is byte for byte between the two markers, so a difference in spacing alone
    // also fails.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), table)
        << "copy build/test/testdata/keys.md into README.md";
}

// A key the table needs that the bindings lose fails the data set.
TEST_F(VexdataTest, AnUnboundKeyOfTheKeyTableFailsTheStep) {
    std::string source = CopyOfTheSources();
    std::string bindings = ReadFile(source + "/qxplayE.ini");
    const size_t eject = bindings.find("Ctrl+Key_E=Eject\n");
    ASSERT_NE(eject, std::string::npos);
    // The newline goes with the binding, so the rest of the file stays as it was. The position is
    // asserted first because erase throws on npos.
    bindings.erase(eject, std::strlen("Ctrl+Key_E=Eject\n"));
    WriteFile(source + "/qxplayE.ini", bindings);
    std::string out = dir_.file("out");
    EXPECT_EQ(Build(source, out), 1);
    EXPECT_NE(Errors().find("ERROR: qxplayE.ini binds no key to Eject"), std::string::npos) << Errors();
}

TEST_F(VexdataTest, AFailedStepLeavesTheSetIncomplete) {
    std::string source = CopyOfTheSources();
    fs::remove(source + "/strings/english.txt");
    std::string out = dir_.file("out");
    fs::create_directories(out);
    // A marker from an earlier build is planted in the output. The failing build has to remove it,
    // or a reader would take the mixed directory for a finished set.
    WriteFile(out + "/.complete", "old");
    EXPECT_EQ(Build(source, out), 1);
    EXPECT_FALSE(fs::exists(out + "/.complete"));
    EXPECT_NE(Errors().find("ERROR: no string table source"), std::string::npos) << Errors();
}

TEST_F(VexdataTest, AWeaponWithoutRangeOrReferenceSpeedFailsWithItsRecordLine) {
    // Kind 11 keeps the flight values at 884: range, then reference speed.
    struct Case {
        // Field lines placed inside the weapon's record, after its class line.
        const char* fields;
        bool builds;
    };
    for (const Case c : {Case{"  int 884 3000\n  int 888 250\n", true}, Case{"  int 888 250\n", false},
                         Case{"  int 884 3000\n", false}}) {
        std::string source = CopyOfTheSources();
        WriteObjects(source, std::string("# test\n\nrecord 11 21\n  class 4 1 2 0\n") + c.fields +
                                                       "\nrecord 1 50\n  class 8 2 0 0\n");
        std::string out = dir_.file(c.builds ? "good" : "bad");
        EXPECT_EQ(Build(source, out), c.builds ? 0 : 1) << c.fields << Errors();
        if (!c.builds) {
            EXPECT_NE(Errors().find("ERROR: objprop/objects.txt line 3: a weapon needs a range and a reference speed"),
                      std::string::npos)
                << Errors();
        }
        // The next round copies the sources to the same path, which must not exist by then.
        fs::remove_all(source);
    }
}

// Type ids are one number space across the kinds: a second record of a
// type would stop the program at start-up, so the step refuses it.
TEST_F(VexdataTest, ASecondRecordOfOneTypeFailsTheStep) {
    const std::string bomb = "  class 4 1 2 0\n  int 884 3000\n  int 888 250\n";
    std::string source = CopyOfTheSources();
    WriteObjects(source, "# test\n\nrecord 11 21\n" + bomb + "record 10 21\n" + bomb);
    EXPECT_EQ(Build(source, dir_.file("bad")), 1) << Errors();
    EXPECT_NE(Errors().find("ERROR: objprop/objects.txt line 7: type 21 is already the record of line 3"),
              std::string::npos)
        << Errors();
}

TEST_F(VexdataTest, AFuelTankNeedsACapacityAndOnlyWeaponKindsHaveAStoresBlock) {
    struct Case {
        const char* record;
        const char* error;  // null: builds
    };
    // Appended to each record so that the check for range and reference speed passes and cannot
    // hide the error under test.
    const char* flight = "  int 884 3000\n  int 888 250\n";
    for (const Case c : {Case{"record 11 24\n  class 4 32 0 0\n  stores 60 180 0 3000\n", nullptr},
                         Case{"record 11 24\n  class 4 32 0 0\n  stores 60 180 0 0\n",
                              "line 3: a fuel tank needs a fuel capacity"},
                         Case{"record 11 24\n  class 4 32 0 0\n", "line 3: a fuel tank needs a fuel capacity"},
                         Case{"record 11 21\n  class 4 1 2 0\n  stores 80 900 250 0\n", nullptr},
                         Case{"record 11 21\n  class 4 1 2 0\n  stores 80 900 250\n", "line 5: wrong number of values"},
                         Case{"record 11 21\n  class 4 1 2 0\n  stores 80 70000 250 0\n", "line 5: outside 0-65535"}}) {
        std::string source = CopyOfTheSources();
        WriteObjects(source, std::string("# test\n\n") + c.record + flight);
        std::string out = dir_.file(c.error ? "bad" : "good");
        EXPECT_EQ(Build(source, out), c.error ? 1 : 0) << c.record << Errors();
        if (c.error) {
            EXPECT_NE(Errors().find(std::string("ERROR: objprop/objects.txt ") + c.error), std::string::npos)
                << Errors();
        }
        fs::remove_all(source);
    }
    std::string source = CopyOfTheSources();
    WriteObjects(source, "record 1 50\n  stores 1 2 3 4\n");
    EXPECT_EQ(Build(source, dir_.file("effect")), 1);
    EXPECT_NE(Errors().find("ERROR: objprop/objects.txt line 2: this kind has no stores block"), std::string::npos)
        << Errors();
}

TEST_F(VexdataTest, WreckageTakesPairsOfTypeAndModel) {
    std::string source = CopyOfTheSources();
    // Three values make one pair, 60 and 1, and leave 61 without a partner.
    WriteObjects(source, "record 1 50\n  wreckage 60 1 61\n");
    EXPECT_EQ(Build(source, dir_.file("out")), 1);
    EXPECT_NE(Errors().find("ERROR: objprop/objects.txt line 2: wreckage takes pairs of type and value"),
              std::string::npos)
        << Errors();
}

// Every aircraft of objects.txt has its coefficients and only aircraft
// have any; the table's own faults name their line.
TEST_F(VexdataTest, TheCoefficientTableCoversTheAircraftTypesAndOnlyThem) {
    // Three lines for one aircraft, kept apart from the others so that a case can leave it out or
    // cut it short.
    const std::string aircraft3 = "aircraft 3\nbase 1 1 1 1 1 1\nclean 1 1 1 1 1 1\n";
    const std::string others = "aircraft 1\nbase 1 1 1 1 1 1\nclean 1 1 1 1 1 1\naircraft 2\nbase 1 1 1 1 1 1\n"
                               "clean 1 1 1 1 1 1\n";
    struct Case {
        std::string table;
        const char* error;  // null: builds
    };
    for (const Case& c : {Case{others + aircraft3, nullptr},
                          Case{others, "ERROR: objprop/coefficients.txt has no coefficients for aircraft type 3"},
                          Case{others + aircraft3 + "aircraft 21\nbase 1 1 1 1 1 1\nclean 1 1 1 1 1 1\n",
                               "ERROR: objprop/coefficients.txt line 10: type 21 is no aircraft of objprop/objects.txt"},
                          Case{others + "aircraft 3\nbase 1 1 1 1 1 1\n",
                               "ERROR: objprop/coefficients.txt line 7: aircraft 3 needs a base and a clean line"}}) {
        std::string source = CopyOfTheSources();
        WriteFile(source + "/objprop/coefficients.txt", c.table);
        const std::string out = dir_.file(c.error ? "bad" : "good");
        EXPECT_EQ(Build(source, out), c.error ? 1 : 0) << c.table << Errors();
        if (c.error)
            EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        else
            EXPECT_TRUE(fs::exists(out + "/aircoef.nob"));
        fs::remove_all(source);
    }
}

TEST_F(VexdataTest, TheCommandLineIsChecked) {
    // A source directory that does not exist gives exit code 2, distinct from the 1 of a build
    // step that failed.
    EXPECT_EQ(Build(dir_.file("missing"), dir_.file("out")), 2);
    EXPECT_FALSE(fs::exists(dir_.file("out") + "/.complete"));
}

// One faulty entry and the part of its warning that follows the file name; both parser tests below
// use it.
struct BadLine {
    const char* text;
    const char* why;
};

// The return value counts the skipped lines, so each case must give exactly 1. The good lines
// before and after the bad one must survive, which shows that parsing goes on past a fault.
TEST_F(VexdataTest, MalformedStringLinesAreSkippedWithAWarning) {
    for (BadLine bad : {BadLine{"12 no tab", "no tab after the id"}, {"x1\ttext", "the id is not a number"},
                        {"-3\ttext", "the id is not a number"}, {"\ttext", "the id is not a number"},
                        {"99999999999\ttext", "the id is not a number"}, {"5\tbad \\q escape", "bad escape"},
                        {"5\tends in \\", "bad escape"}, {"1\tagain", "repeated id"}}) {
        lines_.clear();
        settings::StringMap texts;
        // The bad line is the fourth: a comment, an entry ending in CR LF and a blank line come
        // before it. The first entry holds a backslash and an n, which the parser turns into a
        // real newline while it drops the CR.
        std::string text = std::string("# comment\n1\tfirst\\nline\r\n\n") + bad.text + "\n2\tlast";
        EXPECT_EQ(vextools::ParseStrings(text, "english.txt", texts), 1) << bad.text;
        EXPECT_TRUE(Logged(std::string("WARNING: english.txt line 4: ") + bad.why)) << bad.text;
        EXPECT_EQ(texts.size(), 2u) << bad.text;
        // In the repeated id case this also shows that the first text is kept and the second is
        // dropped.
        EXPECT_EQ(texts[1], "first\nline");
        EXPECT_EQ(texts[2], "last");
    }
}

TEST_F(VexdataTest, LongTextsJoinTheirLinesAndKeepParagraphs) {
    settings::StringMap texts;
    // A single line break becomes a space and a blank line becomes %n%n, while blank lines at the
    // end of a text disappear. Inserts such as %1, %n, %% and %99 pass through unchanged.
    EXPECT_EQ(vextools::ParseLongTexts("# comment\n[10496]\n|Title|\n\nOne line\r\nand the next.\n\n\n"
                                       "[7]\nInsert %1 of %2, line%nbreak, 100%% and %99.\n",
                                       "english-texts.txt", texts),
              0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[10496], "|Title|%n%nOne line and the next.");
    EXPECT_EQ(texts[7], "Insert %1 of %2, line%nbreak, 100%% and %99.");
}

TEST_F(VexdataTest, BadLongTextsAreSkippedWithAWarning) {
    for (BadLine bad : {BadLine{"[x]\ntext", "line 3: the text id is not a number"},
                        {"[65536]\ntext", "line 3: the text id is not a number"},
                        {"[5\ntext", "line 3: the text id is not a number"},
                        {"[5]\n50%off", "line 3: text 5 has a bad insert at character 2"},
                        {"[5]\nends in %", "line 3: text 5 has a bad insert"},
                        {"[1]\nagain", "line 3: repeated text id 1"}}) {
        lines_.clear();
        settings::StringMap texts;
        std::string text = std::string("[1]\nfirst\n") + bad.text + "\n[2]\nlast";
        // One skipped text counts once: the lines below a refused heading are dropped with it and
        // not reported again as stray.
        EXPECT_EQ(vextools::ParseLongTexts(text, "english-texts.txt", texts), 1) << bad.text;
        EXPECT_TRUE(Logged(std::string("WARNING: english-texts.txt ") + bad.why)) << bad.text;
        EXPECT_EQ(texts.size(), 2u) << bad.text;
        EXPECT_EQ(texts[1], "first");
        EXPECT_EQ(texts[2], "last");
    }
    lines_.clear();
    settings::StringMap texts;
    // A line before the first heading belongs to no text; it is counted and warned about, and the
    // text after it is still read.
    EXPECT_EQ(vextools::ParseLongTexts("stray line\n[3]\nkept", "t.txt", texts), 1);
    EXPECT_TRUE(Logged("WARNING: t.txt line 1: a line outside a text"));
    EXPECT_EQ(texts[3], "kept");
}

TEST_F(VexdataTest, StringTablesRoundTrip) {
    // The edge cases of the table: an empty text must stay an entry, the id may be 0 or the
    // largest 32-bit value, and a tab inside a text must survive.
    settings::StringMap texts = {{0, ""}, {293, "Software renderer"}, {0xFFFFFFFFu, "tab\there"}};
    settings::StringMap read;
    ASSERT_TRUE(settings::DecodeStringTable(settings::EncodeStringTable(texts), "t", read));
    EXPECT_EQ(read, texts);
}

}  // namespace

namespace {

// One edit to the record: from is replaced by to, and why completes the message that begins with
// "an aircraft has".
struct BadAircraft {
    const char* from;  // a line of the Raven's record
    const char* to;
    const char* why;
};

// The Raven's record starts on this line of objprop/objects.txt.
int RavenLine(const std::string& text) {
    const size_t at = text.find("record 3 2");
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

}  // namespace

TEST_F(VexdataTest, AGroundUnitWithoutHitPointsIsRefusedWithItsLine) {
    std::string source = CopyOfTheSources();
    std::string text = ReadFile(source + "/objprop/objects.txt");
    const size_t record = text.find("record 5 30");
    // The search begins at the record, so it finds the hit points that follow it and not those of
    // an earlier one. If the record is missing, this search fails too and the assertion below
    // catches both.
    const size_t at = text.find("hitpoints 120", record);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("hitpoints 120").size(), "hitpoints 0");
    WriteFile(source + "/objprop/objects.txt", text);
    EXPECT_EQ(Build(source, dir_.file("out")), 1);
    // The error names the line where the record starts, not that of the changed field. The edit
    // lies after the record's start, so counting in the changed text gives the same number.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(record), '\n'));
    EXPECT_NE(Errors().find("line " + std::to_string(line) + ": a ground unit or ship has no hit points"),
              std::string::npos)
        << Errors();
}

// A launcher's rail under it (the third axis points down) would send every
// round into the ground at once.
TEST_F(VexdataTest, AGroundUnitsHardpointBelowItIsRefusedWithItsLine) {
    std::string source = CopyOfTheSources();
    std::string text = ReadFile(source + "/objprop/objects.txt");
    const size_t record = text.find("record 5 30");
    const size_t at = text.find("hardpoint 0 1.4 -1.6", record);
    ASSERT_NE(at, std::string::npos);
    // Only the sign and size of the third value change, from above the unit to below it.
    text.replace(at, std::string("hardpoint 0 1.4 -1.6").size(), "hardpoint 0 1.4 0.5");
    WriteFile(source + "/objprop/objects.txt", text);
    EXPECT_EQ(Build(source, dir_.file("out")), 1);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(record), '\n'));
    EXPECT_NE(Errors().find("line " + std::to_string(line) + ": a ground unit's or ship's hardpoint lies below it"),
              std::string::npos)
        << Errors();
}

TEST_F(VexdataTest, AircraftDataTheFlightModelCannotFlyIsRefusedWithItsLine) {
    // A required value of 0 and a missing one are refused alike: the second speed case replaces
    // the field with nothing and expects the same message as the zero before it.
    for (BadAircraft bad : {BadAircraft{"int 968 14000", "int 968 0", "no ceiling"},
                            {"int 984 70", "int 984 0", "no speeds"},
                            {"int 972 240", "", "no speeds"},
                            {"int 964 30", "int 964 0", "no deceleration"},
                            {"float 1120 280", "float 1120 150", "band speeds that do not increase"},
                            {"float 1120 280", "float 1120 180", "band speeds that do not increase"},
                            {"hitpoints 350", "hitpoints 0", "no hit points"},
                            {"flags 1 1 0 0", "flags 1 1 1 0", "a wreck that remains after death"}}) {
        std::string source = CopyOfTheSources();
        std::string text = ReadFile(source + "/objprop/objects.txt");
        // The inner search anchors the edit to the Raven, since other records may hold the same
        // field text.
        const size_t at = text.find(bad.from, text.find("record 3 2"));
        ASSERT_NE(at, std::string::npos) << bad.from;
        text.replace(at, std::string(bad.from).size(), bad.to);
        WriteFile(source + "/objprop/objects.txt", text);
        std::string out = dir_.file("out");
        EXPECT_EQ(Build(source, out), 1) << bad.to;
        const std::string want = "line " + std::to_string(RavenLine(text)) + ": an aircraft has " + bad.why;
        EXPECT_NE(Errors().find(want), std::string::npos) << Errors();
        fs::remove_all(source);
        // Source and output use the same names in each round, so both go: the copy needs a free
        // path and the next build must not find old output.
        fs::remove_all(out);
    }
}
