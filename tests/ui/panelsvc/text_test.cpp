// Insert expansion and page breaks of the long texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/formatmsg.h"
#include "ui/panelsvc/panelsvc.h"

namespace {

std::string Format(const char* source, std::initializer_list<const char*> inserts, unsigned literal = 0,
                   int size = kUITextLimit) {
    std::vector<const char*> arguments(inserts);
    arguments.push_back(nullptr);
    std::string destination(static_cast<size_t>(size), 'z');
    UIFormatText(source, destination.data(), size, arguments.data(), literal);
    return destination.c_str();
}

TEST(UIFormatText, Cases) {
    struct Case {
        const char* source;
        std::vector<const char*> inserts;
        unsigned literal;
        const char* expected;
    };
    // Inserts may name further inserts for three passes. With {"%2", "%3", "deep"} the text goes
    // "a %2 b", "a %3 b", "a deep b"; with "%1" as the third insert the last pass leaves "a %1 b"
    // standing. Bit 0 of the literal mask belongs to insert 1.
    const std::vector<Case> cases = {
        {"before %1 after", {"x"}, 0, "before x after"},
        {"a %1 b", {"%2", "y"}, 0, "a y b"},                      // the insert's insert, second pass
        {"a %1 b", {"%2", "%3", "deep"}, 0, "a deep b"},          // third pass
        {"a %1 b", {"%2", "%3", "%1"}, 0, "a %1 b"},              // and no further
        {"one\r\ntwo\nthree", {}, 0, "onetwothree"},
        {"%1 and %99", {"x"}, 0, "x and %99"},                    // no insert above the count
        {"%1", {"%2 is %n here"}, 1, "%2 is %n here"},            // a player's text stays literal
        {"list:%1", {"a%nb"}, 0, "list:a\r\nb"},                  // line breaks of list inserts expand
        {"100%% sure%0 gone", {}, 0, "100% sure"},
        {"%1!s! ok", {"w"}, 0, "w ok"},
        {"bad %1!d!", {"w"}, 0, "???"},
        {"trailing %", {}, 0, "???"},
        {"", {}, 0, "???"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> arguments = c.inserts;
        arguments.push_back(nullptr);
        char destination[64];
        UIFormatText(c.source, destination, sizeof destination, arguments.data(), c.literal);
        EXPECT_STREQ(destination, c.expected) << c.source;
    }
}

TEST(UIFormatText, InsertsPastTheLiteralMasksBitsExpandAsTheOthersDo) {
    std::vector<const char*> arguments(40, "a");
    arguments[32] = "%1";  // insert 33: no bit of the mask stands for it
    arguments.push_back(nullptr);
    char destination[64];
    // The mask has 32 bits, for inserts 1 to 32. Insert 33 brings in "%1", which a later pass
    // turns into "a"; if its bit wrapped round to bit 0, "%1" would stay in the result.
    UIFormatText("%33 %40", destination, sizeof destination, arguments.data(), ~0u);
    EXPECT_STREQ(destination, "a a");
}

TEST(UIFormatText, TooLongForTheDestination) {
    // Six letters and the terminator need seven bytes. With six the whole text is replaced, not
    // cut short.
    EXPECT_EQ(Format("abcdef", {}, 0, 7), "abcdef");
    EXPECT_EQ(Format("abcdef", {}, 0, 6), "???");
    // The destination of 0x5000 bytes could hold all 0x4000 letters, so the limit on reading the
    // source is what shortens the result.
    const std::string longText(0x4000, 'q');
    EXPECT_EQ(Format(longText.c_str(), {}, 0, 0x5000), std::string(kUITextLimit, 'q'));  // the first 0x3000 read
}

TEST(UIFindPageBreaks, SplitsUpToTheCount) {
    char text[] = "one^ptwo^pthree";
    // The third entry holds a marker that must survive, since the count passed is 2. The last page
    // allowed keeps the rest of the text, its "^p" included.
    char* pages[3] = {nullptr, nullptr, reinterpret_cast<char*>(1)};
    UIFindPageBreaks(text, pages, 2);
    EXPECT_STREQ(pages[0], "one");
    EXPECT_STREQ(pages[1], "two^pthree");
    EXPECT_EQ(pages[2], reinterpret_cast<char*>(1));
}

TEST(FormatMessageA, OneExpansionAndTheWidthFlag) {
    const char* arguments[] = {"%2", "y", nullptr};
    char buffer[32];
    // The function makes a single pass, so the "%2" brought in by insert 1 stays. The result
    // counts characters without the terminator: "a %2 b" gives 6.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "a %1 b", 0, 0, buffer,
                             sizeof buffer, arguments),
              6u);
    EXPECT_STREQ(buffer, "a %2 b");
    // With the width flag a line break in the source is dropped while "%n" still gives one, so
    // "a", "b", CR, LF and "c" make 5.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                             "a\nb%nc", 0, 0, buffer, sizeof buffer, arguments),
              5u);
    EXPECT_STREQ(buffer, "ab\r\nc");
    // "abc" needs four bytes with its terminator; three give 0, the failure result.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "abc", 0, 0, buffer, 3, nullptr), 0u);
}

}  // namespace
