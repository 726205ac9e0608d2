/*
 * Tests the tagged record format by writing records into memory or a temporary file and reading
 * them back. Sample is the record used by most tests: its Save writes tags and values, and its
 * Load has LoadWithinScope call LoadTag for the tags found. Written collects the bytes of one
 * in-memory file, which a test may then read, compare or damage. The bad-file suite saves a filled
 * Sample, spoils its bytes and expects the open to be refused. The last test covers TagScope
 * alone, with scopes of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/fieldbook/fieldbook.h"
#include "tests/support/testsupport.h"

namespace {

// A scope of its own for these tests: 8 byte, 9 every other kind of value,
// 10 a nested record of the same scope, 11 a list of lists.
void InitSample();
// The scope names InitSample and InitSample uses the scope, hence the declaration ahead of both.
TagScope g_sample("Fieldbook Sample", InitSample, 1);
void InitSample() {
    if (!g_sample.IsInitialised()) g_sample.Initialise(InitSample, 1);
    // The end of the range is one past the last tag: 8 to 12 makes room for tags 8, 9, 10 and 11.
    g_sample.InitList(8, 12);
    g_sample.Add(8, "Small", 1, 8);
    g_sample.Add(9, "Values", 1, 8);
    g_sample.Add(10, "Child", 1, 8);
    g_sample.Add(11, "Pairs", 1, 8);
}

TagScope g_other("Fieldbook Other", nullptr, 1);

// Save and LoadTag must be changed together. The values under tag 9 carry no names of their own,
// so they have to be read in exactly the order and with the types they were written.
struct Sample {
    uint8_t small = 0;
    char c = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f = 0;
    std::string text;
    std::vector<std::pair<int, int>> pairs;
    std::vector<Sample> children;
    std::vector<int> unhandled;

    void Save(Fieldbook& file) const {
        file.OpenScope(g_sample);
        file.PutTag(8);
        file.PutByte(small);
        file.PutTag(9);
        file.PutChar(c);
        file.PutInt16(i16);
        file.PutUInt16(u16);
        file.PutInt32(i32);
        file.PutUInt32(u32);
        file.PutFloat(f);
        file.PutString(text.c_str());
        // Each child gets its own tag 10 followed by a whole nested record. With no children the
        // tag is not written at all, unlike tag 11, which is written even for an empty list.
        for (const Sample& child : children) {
            file.PutTag(10);
            child.Save(file);
        }
        file.PutTag(11);
        file.StartList();
        for (auto [a, b] : pairs) {
            file.StartList();
            file.PutInt32(a);
            file.PutInt32(b);
            file.EndList();
        }
        file.EndList();
        file.CloseScope();
    }
    // Static, so that it can be passed as a plain callback; the record being filled comes in
    // through object, which Load sets to this.
    static void LoadTag(void* object, Fieldbook& file, Tag& tag) {
        auto& s = *static_cast<Sample*>(object);
        switch (tag.Number()) {
            case 8: s.small = file.GetByte(); break;
            case 9:
                s.c = file.GetChar();
                s.i16 = file.GetInt16();
                s.u16 = file.GetUInt16();
                s.i32 = file.GetInt32();
                s.u32 = file.GetUInt32();
                s.f = file.GetFloat();
                s.text = file.GetString();
                break;
            // The new element is loaded in place, through the same scope and handler. The
            // reference stays valid meanwhile, because the nested load adds only to the child's
            // own vectors.
            case 10: s.children.emplace_back().Load(file); break;
            case 11:
                if (!file.StartList()) break;
                // StartList returns false when the next item is not a list, which ends the loop at
                // the end of the outer list. For {1, 2}, {-3, 4} it succeeds twice and fails the
                // third time.
                while (file.StartList()) {
                    int a = file.GetInt32();
                    int b = file.GetInt32();
                    s.pairs.push_back({a, b});
                    // Also passes over values still unread in the inner list, so a pair with a
                    // third number doesn't upset the next one.
                    file.ReadEndList();
                }
                file.ReadEndList();
                break;
            default:
                // The number is kept for the tests to inspect, and UnhandledTag logs a warning.
                // Loading then goes on with the next tag.
                s.unhandled.push_back(tag.Number());
                file.UnhandledTag(tag, "Sample doesn't understand");
        }
    }
    bool Load(Fieldbook& file) { return file.LoadWithinScope(g_sample, this, LoadTag); }
};

// The numbers would change if a value were stored with the wrong sign or width: 200 is above 127,
// 54321 above 32767 and 4000000000 above the largest int32_t. -1.25 is exact in a float, so it can
// be compared with ==.
Sample Filled() {
    Sample s;
    s.small = 200;
    s.c = 'Q';
    s.i16 = -12345;
    s.u16 = 54321;
    s.i32 = -2000000000;
    s.u32 = 4000000000u;
    s.f = -1.25f;
    s.text = "Red Flight";
    s.pairs = {{1, 2}, {-3, 4}};
    Sample child;
    child.small = 7;
    child.text = "child";
    s.children = {child, child};
    return s;
}

std::vector<uint8_t> Written(const std::function<void(Fieldbook&)>& write) {
    Fieldbook file;
    file.OpenForWrite();
    write(file);
    // Copied before Close, so the result doesn't depend on the Fieldbook that made it.
    std::vector<uint8_t> bytes = file.Bytes();
    file.Close();
    return bytes;
}

// The bytes of a well-formed file whose body was changed: the header's
// length and checksum are made to fit, so only the structure check is left.
std::vector<uint8_t> Resealed(std::vector<uint8_t> bytes) {
    // The input must be at least kHeaderSize long, as the subtraction is unsigned and would wrap.
    // The checksum covers only the bytes after the header, so storing the two header words doesn't
    // alter it.
    const uint32_t body = uint32_t(bytes.size() - Fieldbook::kHeaderSize);
    const uint32_t crc = Fieldbook::Checksum(bytes.data() + Fieldbook::kHeaderSize, body);
    std::memcpy(&bytes[8], &body, 4);
    std::memcpy(&bytes[12], &crc, 4);
    return bytes;
}

TEST(Fieldbook, SaveLoadSaveGivesIdenticalBytes) {
    const Sample original = Filled();
    const auto first = Written([&](Fieldbook& f) { original.Save(f); });
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(first.data(), first.size()));
    Sample loaded;
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_FALSE(loaded.Load(in));  // one record only
    in.Close();
    EXPECT_EQ(loaded.small, 200);
    EXPECT_EQ(loaded.c, 'Q');
    EXPECT_EQ(loaded.i16, -12345);
    EXPECT_EQ(loaded.u16, 54321);
    EXPECT_EQ(loaded.i32, -2000000000);
    EXPECT_EQ(loaded.u32, 4000000000u);
    EXPECT_EQ(loaded.f, -1.25f);
    EXPECT_EQ(loaded.text, "Red Flight");
    EXPECT_EQ(loaded.pairs, original.pairs);
    ASSERT_EQ(loaded.children.size(), 2u);
    EXPECT_EQ(loaded.children[1].text, "child");
    const auto second = Written([&](Fieldbook& f) { loaded.Save(f); });
    // Comparing whole files also covers what the checks above pass over, such as the first child
    // and the order of the tags.
    EXPECT_EQ(first, second);
}

TEST(Fieldbook, UnknownTagReachesTheHandlerAndIsSkipped) {
    const auto bytes = Written([](Fieldbook& f) {
        f.OpenScope(g_sample);
        f.PutTag(40);  // a tag of a later version of the class
        f.PutInt32(99);
        f.StartList();
        f.PutString("ignored");
        f.EndList();
        f.PutTag(8);
        f.PutByte(1);
        f.CloseScope();
    });
    vextest::LogCapture log;
    Fieldbook in;
    in.SetFileName("unknown.tag");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    Sample s;
    ASSERT_TRUE(s.Load(in));
    EXPECT_EQ(s.unhandled, std::vector<int>{40});
    // The handler read neither the number nor the list under tag 40, so the reader itself had to
    // find the start of tag 8.
    EXPECT_EQ(s.small, 1);  // the tag after the unknown one still loads
    ASSERT_EQ(log.With("WARNING:").size(), 1u) << log.All();
    EXPECT_NE(log.With("WARNING:")[0].find("Sample doesn't understand"), std::string::npos);
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
}

// Leaves values unread at two levels, after a tag's own value and inside an inner list. The second
// record shows that the reader still ends up at the right place once the first is done.
TEST(Fieldbook, ValuesAHandlerLeavesUnreadAreSkipped) {
    const auto bytes = Written([](Fieldbook& f) {
        f.OpenScope(g_sample);
        f.PutTag(8);
        f.PutByte(5);
        f.PutByte(6);  // more than the handler reads
        f.StartList();
        f.PutInt32(1);
        f.EndList();
        f.PutTag(11);
        f.StartList();
        f.StartList();
        f.PutInt32(1);
        f.PutInt32(2);
        f.PutInt32(3);  // a third value the handler never reads
        f.EndList();
        f.EndList();
        f.CloseScope();
        f.OpenScope(g_sample);
        f.PutTag(8);
        f.PutByte(9);
        f.CloseScope();
    });
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    Sample a, b;
    ASSERT_TRUE(a.Load(in));
    ASSERT_TRUE(b.Load(in));
    EXPECT_EQ(a.small, 5);
    EXPECT_EQ(a.pairs, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(b.small, 9);
}

TEST(Fieldbook, AWrongOrMissingValueIsLoggedAndReadsZero) {
    const auto bytes = Written([](Fieldbook& f) {
        f.OpenScope(g_sample);
        f.PutTag(9);
        f.PutByte(3);  // where a char is expected
        f.CloseScope();
    });
    vextest::LogCapture log;
    Fieldbook in;
    in.SetFileName("wrong.tag");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    Sample s;
    // Set to something other than zero, so that the 0 expected below can only come from GetChar.
    s.c = 'z';
    // A wrong value doesn't fail the load: the record still counts as read, and the values missing
    // after it come back as 0 or empty text.
    ASSERT_TRUE(s.Load(in));
    EXPECT_EQ(s.c, 0);
    EXPECT_EQ(s.i32, 0);
    EXPECT_EQ(s.text, "");
    EXPECT_FALSE(log.With("ERROR: Fieldbook wrong.tag").empty()) << log.All();
}

TEST(Fieldbook, ARecordOfAnotherScopeIsNotLoaded) {
    const auto bytes = Written([](Fieldbook& f) {
        f.OpenScope(g_other);
        f.CloseScope();
    });
    vextest::LogCapture log;
    Fieldbook in;
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    Sample s;
    EXPECT_FALSE(s.Load(in));
    EXPECT_TRUE(log.Has("\"Fieldbook Other\" where \"Fieldbook Sample\""));
    // The refused record was not used up, so it can still be loaded with its own scope. It holds
    // no tags, and a null object and handler are enough.
    EXPECT_TRUE(in.LoadWithinScope(g_other, nullptr, nullptr));
}

// Bad files: truncated, flipped, or well sealed but malformed inside.
struct BadFile {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> spoil;
};

class FieldbookBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(FieldbookBadFile, IsRefusedWithAnErrorNamingTheFile) {
    vextest::TempDir dir;
    const std::string path = dir.file("bad.tag");
    const Sample original = Filled();
    // The lambda is called on the spot; it turns the spoiled bytes into the string that WriteFile
    // takes.
    vextest::WriteFile(path, [&] {
        auto bytes = GetParam().spoil(Written([&](Fieldbook& f) { original.Save(f); }));
        return std::string(bytes.begin(), bytes.end());
    }());
    vextest::LogCapture log;
    Fieldbook in;
    in.SetFileName(path.c_str());
    // Without arguments OpenForRead reads the file named by SetFileName, so this path is tested
    // through the disk.
    EXPECT_FALSE(in.OpenForRead());
    ASSERT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    EXPECT_NE(log.With("ERROR:")[0].find(path), std::string::npos);
    Sample s;
    EXPECT_FALSE(s.Load(in));  // nothing is readable
    EXPECT_EQ(s.small, 0);
}

// Copies the four bytes out, since the offset depends on the length of a name and need not be
// aligned.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The cases up to NewerVersion leave the header's length and checksum as written: Truncated, for
// one, has a body three bytes shorter than the header says. The later ones are resealed, so the
// header fits and the fault lies in the record itself.
INSTANTIATE_TEST_SUITE_P(
    Spoils, FieldbookBadFile,
    ::testing::Values(
        BadFile{"Empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }},
        BadFile{"HeaderOnly", [](std::vector<uint8_t> b) { b.resize(10); return b; }},
        BadFile{"Truncated", [](std::vector<uint8_t> b) { b.resize(b.size() - 3); return b; }},
        BadFile{"FlippedByte", [](std::vector<uint8_t> b) { b[b.size() / 2] ^= 0x40; return b; }},
        BadFile{"NotATaggedFile", [](std::vector<uint8_t> b) { b[0] = 'X'; return b; }},
        BadFile{"NewerVersion", [](std::vector<uint8_t> b) { b[4] = Fieldbook::kVersion + 1; return b; }},
        // The record's length one past its end, resealed.
        BadFile{"RecordLongerThanFile",
                [](std::vector<uint8_t> b) {
                    // The second byte of the body counts the bytes of the scope name after it, and
                    // the record's four-byte length follows the name. With a count of 16, the
                    // length sits 18 bytes past the header.
                    const size_t at = Fieldbook::kHeaderSize + 2 + b[Fieldbook::kHeaderSize + 1];
                    uint32_t length = Word(b, at) + 1;
                    std::memcpy(&b[at], &length, 4);
                    return Resealed(b);
                }},
        // Cut inside the last tag, resealed: the record's length overruns.
        BadFile{"CutAndResealed", [](std::vector<uint8_t> b) { b.resize(b.size() - 5); return Resealed(b); }},
        // A value type no writer makes, resealed.
        BadFile{"UnknownValueType",
                [](std::vector<uint8_t> b) {
                    // Four bytes beyond the offset used in RecordLongerThanFile, which steps over
                    // the length to the record's contents.
                    const size_t record = Fieldbook::kHeaderSize + 6 + b[Fieldbook::kHeaderSize + 1];
                    b[record + 6] = 0x7F;  // the first value of the first tag
                    return Resealed(b);
                }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(Fieldbook, DeepNestingBeyondTheLimitIsNotWritten) {
    vextest::LogCapture log;
    Fieldbook out;
    out.OpenForWrite();
    out.OpenScope(g_sample);
    out.PutTag(11);
    // These lists stand inside an open scope and tag, where kMaxDepth of them are already too
    // many.
    for (int i = 0; i < Fieldbook::kMaxDepth; ++i) out.StartList();
    for (int i = 0; i < Fieldbook::kMaxDepth; ++i) out.EndList();
    out.CloseScope();
    // The calls are balanced, so the failure comes from the depth alone and is remembered until
    // Close.
    EXPECT_FALSE(out.Close());
    EXPECT_FALSE(log.With("ERROR:").empty());
}

TEST(Fieldbook, CloseWritesTheFileWholeAndMisuseWritesNothing) {
    vextest::TempDir dir;
    const std::string path = dir.file("Save.TAG");
    {
        Fieldbook out;
        out.SetFileName(path.c_str());
        ASSERT_TRUE(out.OpenForWrite());
        Filled().Save(out);
        EXPECT_TRUE(out.Close());
    }
    const std::string good = vextest::ReadFile(path);
    {
        vextest::LogCapture log;
        Fieldbook out;
        out.SetFileName(path.c_str());
        out.OpenForWrite();
        out.PutTag(8);  // no scope open
        out.OpenScope(g_sample);
        // Close reports two mistakes here, a tag put outside any scope and a scope that was never
        // closed.
        EXPECT_FALSE(out.Close());
        EXPECT_FALSE(log.With("ERROR:").empty());
    }
    EXPECT_EQ(vextest::ReadFile(path), good);  // the old file stands
    Fieldbook in;
    in.SetFileName(path.c_str());
    ASSERT_TRUE(in.OpenForRead());
    Sample s;
    ASSERT_TRUE(s.Load(in));
    in.Close();
    EXPECT_EQ(s.text, "Red Flight");
}

TEST(Fieldbook, TextsOutliveTheFile) {
    const auto bytes = Written([](Fieldbook& f) { Filled().Save(f); });
    const char* kept = nullptr;
    {
        Fieldbook in;
        ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        // The handler has no captures, so the address of kept goes in as the object. The children
        // under tag 10 are left unread, so their texts can't replace the one wanted here.
        ASSERT_TRUE(in.LoadWithinScope(g_sample, &kept, [](void* o, Fieldbook& f, Tag& tag) {
            if (tag.Number() != 9) return;
            // The string is the last value under tag 9, so the six before it have to be read
            // first, each with its own type.
            f.GetChar();
            f.GetInt16();
            f.GetUInt16();
            f.GetInt32();
            f.GetUInt32();
            f.GetFloat();
            *static_cast<const char**>(o) = f.GetString();
        }));
    }
    // The Fieldbook is gone by now, and the pointer from GetString must still be readable.
    EXPECT_STREQ(kept, "Red Flight");
}

TEST(TagScope, InitialisesOnFirstUseAndTakesOverTags) {
    static int calls = 0;
    // The init function has no captures and reaches its scope through this static pointer. It must
    // therefore not run before base is set, which the IsInitialised check below confirms.
    static TagScope* base = nullptr;
    static TagScope baseScope("Scope Base", [] {
        ++calls;
        base->Initialise(nullptr, 1);
        base->InitList(8, 10);
        base->Add(8, "Alpha", 1, 8);
        base->Add(9, "Beta", 1, 8);
    }, 1);
    base = &baseScope;
    EXPECT_FALSE(baseScope.IsInitialised());
    TagScope derived("Scope Derived", nullptr, 2);
    baseScope.EnsureInitialised();
    baseScope.EnsureInitialised();
    EXPECT_EQ(calls, 1);
    derived.InitList(8, 11);
    // Tags 8 and 9 are taken over from the base scope with their names, and 10 is the derived
    // scope's own. The base must be initialised first, or it would have no tags to hand over.
    for (int n = 8; n < 10; ++n) derived.Add(baseScope.MatchTag(n));
    derived.Add(10, "Gamma", 2, 10);
    EXPECT_STREQ(derived.MatchTag(9).Name(), "Beta");
    EXPECT_STREQ(derived.MatchTag(10).Name(), "Gamma");
    // A number outside the scope's range gives an unnamed tag and not an error.
    EXPECT_FALSE(derived.MatchTag(12).IsNamed());
    EXPECT_EQ(TagScope::Find("Scope Derived"), &derived);
}

}  // namespace
