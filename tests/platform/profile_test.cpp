/*
 * The tests cover reading, listing and editing INI files through the private profile calls. Most
 * of them write a file through the fixture, make calls on it, and compare either the returned text
 * or the whole file afterwards. Returned lengths matter as much as content, since callers use them
 * to notice a cut result. Later steps in a test often build on the file that earlier steps left.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tests/support/testsupport.h"

namespace {

// The NUL-separated list in a buffer, up to its double NUL.
std::vector<std::string> Split(const char* buffer) {
    std::vector<std::string> items;
    // Each step passes the item just stored and its NUL. An empty item ends the loop, so a buffer
    // that begins with a NUL gives an empty list.
    for (const char* p = buffer; *p; p += items.back().size() + 1) items.emplace_back(p);
    return items;
}

class Profile : public ::testing::Test {
protected:
    void Write(const std::string& text) { vextest::WriteFile(path_, text); }
    std::string Text() const { return vextest::ReadFile(path_); }
    std::string Get(const char* section, const char* key, const char* fallback = "dflt", DWORD size = 256) {
        // One extra character is filled with '#' beyond the size given to the call, and it must
        // survive. The returned count must equal the length of the text, without the terminator.
        std::vector<char> buffer(size + 1, '#');
        DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file());
        EXPECT_EQ(n, std::string(buffer.data()).size());
        EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
        return buffer.data();
    }
    const char* file() const { return path_.c_str(); }

    // Declared before path_, whose initializer uses it.
    vextest::TempDir dir_;
    std::string path_ = dir_.file("Test.INI");
};

TEST_F(Profile, ReadsValuesWithWindowsRules) {
    Write("; leading comment\r\n"
          "stray=before any section\r\n"
          "[Keys]\r\n"
          "  Plain = value with  inner  blanks  \r\n"
          "Quoted=\"  kept blanks  \"\r\n"
          "Single='x'\r\n"
          "Half=\"open\r\n"
          "Inline=1 ; not a comment\r\n"
          "Empty=\r\n"
          "no equals sign here\r\n"
          "=no key\r\n"
          "[Broken\r\n"
          "Dup=first\r\n"
          "dup=second\r\n"
          "\t[ Other ]  trailing\n"
          "k=v\n");
    // Section and key names match without regard to case or outer blanks. One matching pair of
    // quotes is removed and protects the blanks inside, while a lone quote stays. A semicolon
    // after a value belongs to the value. The first of two equal keys wins, and lines before the
    // first section cannot be reached.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Keys", "Plain", "value with  inner  blanks"},
        {"KEYS", "plain", "value with  inner  blanks"},
        {" Keys ", " Plain ", "value with  inner  blanks"},
        {"Keys", "Quoted", "  kept blanks  "},
        {"Keys", "Single", "x"},
        {"Keys", "Half", "\"open"},
        {"Keys", "Inline", "1 ; not a comment"},
        {"Keys", "Empty", ""},
        {"Keys", "Missing", "dflt"},
        {"Missing", "Plain", "dflt"},
        {"Keys", "stray", "dflt"},
        {"Keys", "no equals sign here", "dflt"},
        {"Keys", "Dup", "first"},  // the broken header is skipped: its lines stay in Keys
        {"Other", "K", "v"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(Profile, DefaultsAndTruncation) {
    Write("[S]\nName=abcdefgh\n");
    // Eight characters and the terminator just fit in 9. A size of 8 leaves seven characters, and
    // a size of 1 only the terminator.
    EXPECT_EQ(Get("S", "Name", "", 9), "abcdefgh");
    EXPECT_EQ(Get("S", "Name", "", 8), "abcdefg");
    EXPECT_EQ(Get("S", "Name", "", 1), "");
    // The default loses its trailing blanks, counts as empty when null, and is cut like a stored
    // value: size 5 leaves "long".
    EXPECT_EQ(Get("S", "None", "trailing   ", 64), "trailing");
    EXPECT_EQ(Get("S", "None", nullptr, 64), "");
    EXPECT_EQ(Get("S", "None", "long default", 5), "long");
    // With size zero nothing may be written, not even a terminator.
    char untouched = 'x';
    EXPECT_EQ(GetPrivateProfileStringA("S", "Name", "", &untouched, 0, file()), 0u);
    EXPECT_EQ(untouched, 'x');
    // A missing file reads as empty.
    EXPECT_EQ(GetPrivateProfileStringA("S", "Name", "d", &untouched, 0, dir_.file("none.ini").c_str()), 0u);
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileStringA("S", "Name", "d", buffer, 8, dir_.file("none.ini").c_str()), 1u);
    EXPECT_STREQ(buffer, "d");
}

TEST_F(Profile, Integers) {
    // Hex is accepted, so 0x1F gives 31, and reading stops at the first character that is no
    // digit, so 12abc gives 12. Text without a number gives 0, but an empty value gives the
    // default, as a missing key does.
    Write("[N]\na=42\nb=-17\nc=0x1F\nd=12abc\ne=abc\nf=\ng=+5\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -17}, {"c", 31}, {"d", 12}, {"e", 0}, {"f", 99}, {"g", 5}, {"missing", 99}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", c.key, 99, file())), c.expected) << c.key;
    }
}

TEST_F(Profile, SectionListingWithTruncation) {
    Write("[A]\nk1 = v1\n; comment\nbad line\nk2=v2\n[B]\n[C]\nx=y\n");
    char buffer[64];
    // Each of the two entries takes five characters and a NUL, 12 in all. The final extra NUL is
    // not counted. Blanks around the equals sign are gone, and the comment and the line without
    // one are left out.
    EXPECT_EQ(GetPrivateProfileSectionA("A", buffer, sizeof buffer, file()), 12u);
    EXPECT_EQ(Split(buffer), (std::vector<std::string>{"k1=v1", "k2=v2"}));

    // "k1=v1\0k2=v2\0" needs 13 characters; with 10 the list is cut to 8.
    std::string cut(10, '#');
    EXPECT_EQ(GetPrivateProfileSectionA("A", cut.data(), 10, file()), 8u);
    EXPECT_EQ(cut, std::string("k1=v1\0k2\0\0", 10));

    EXPECT_EQ(GetPrivateProfileSectionA("Missing", buffer, sizeof buffer, file()), 0u);
    // An empty list still ends in two NULs, so Split can read it.
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
    // A section that exists but has no keys returns 0, just like a missing one.
    EXPECT_EQ(GetPrivateProfileSectionA("b", buffer, sizeof buffer, file()), 0u);

    EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, sizeof buffer, file()), 6u);
    EXPECT_EQ(Split(buffer), (std::vector<std::string>{"A", "B", "C"}));
    std::string names(5, '#');
    // Two places are kept for the closing NULs, so size 5 leaves 3 characters: "A", its NUL and
    // "B".
    EXPECT_EQ(GetPrivateProfileSectionNamesA(names.data(), 5, file()), 3u);
    EXPECT_EQ(names, std::string("A\0B\0\0", 5));

    // Null section or key list names through the string call.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file()), 6u);
    // A null key lists the key names alone: "k1" and "k2" with a NUL each make 6.
    EXPECT_EQ(GetPrivateProfileStringA("a", nullptr, "", buffer, sizeof buffer, file()), 6u);
    EXPECT_EQ(Split(buffer), (std::vector<std::string>{"k1", "k2"}));
}

TEST_F(Profile, WritesInPlace) {
    Write("; settings\n[Video]\nWidth=640\n\n[Sound]\nVolume=5\n");
    // A changed value keeps the key's spelling from the file, so "width" still reads "Width". A
    // new key goes after the last one of its section, ahead of the blank line, and a new section
    // goes to the end after a blank line. The file's plain line feeds are kept.
    EXPECT_TRUE(WritePrivateProfileStringA("VIDEO", "width", "800", file()));
    EXPECT_TRUE(WritePrivateProfileStringA("video", "Height", "600", file()));
    EXPECT_TRUE(WritePrivateProfileStringA("Input", "Stick", "1", file()));
    EXPECT_EQ(Text(), "; settings\n[Video]\nWidth=800\nHeight=600\n\n[Sound]\nVolume=5\n\n[Input]\nStick=1\n");

    // A null value deletes the key, and a null key deletes the section with the blank line after
    // it. Deleting what is not there also succeeds.
    EXPECT_TRUE(WritePrivateProfileStringA("sound", "VOLUME", nullptr, file()));
    EXPECT_TRUE(WritePrivateProfileStringA("Video", nullptr, nullptr, file()));
    EXPECT_TRUE(WritePrivateProfileStringA("Nothing", "Here", nullptr, file()));
    EXPECT_TRUE(WritePrivateProfileStringA("Nothing", nullptr, nullptr, file()));
    EXPECT_EQ(Text(), "; settings\n[Sound]\n\n[Input]\nStick=1\n");
    EXPECT_EQ(Get("Video", "Width"), "dflt");
}

TEST_F(Profile, CreatesFilesWithWindowsLineEnds) {
    std::string path = dir_.file("new.ini");
    // The blanks around the value are dropped on writing. A new file gets CR LF line ends, also on
    // the blank line before the second section.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "K", " spaced value ", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("T", "K", "2", path.c_str()));
    EXPECT_EQ(vextest::ReadFile(path), "[S]\r\nK=spaced value\r\n\r\n[T]\r\nK=2\r\n");
    // Deleting from a missing file creates nothing.
    std::string other = dir_.file("other.ini");
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, other.c_str()));
    EXPECT_EQ(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Profile, RefusesWritesThatWouldNotReadBack) {
    Write("[S]\nK=1\n");
    // Written as given, the line feed would split the value over two lines, "a=b" would read back
    // as key "a", and "S]" would close its header early.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "two\nlines", file()));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "a=b", "1", file()));
    EXPECT_FALSE(WritePrivateProfileStringA("S]", "K", "1", file()));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "K", "1", file()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The folders do not exist, and the write fails instead of creating them.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "1", dir_.file("no/such/dir.ini").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Text(), "[S]\nK=1\n");
}

TEST_F(Profile, PathsAreMappedWithoutCase) {
    Write("[S]\nK=found\n");
    // The file on disk is "Test.INI", so both the backslash and the case must be resolved to find
    // it.
    std::string windowsPath = dir_.path() + "\\test.ini";
    char buffer[16];
    GetPrivateProfileStringA("S", "K", "", buffer, sizeof buffer, windowsPath.c_str());
    EXPECT_STREQ(buffer, "found");
}

}  // namespace
