// Long text templates of the settings library's string module, loaded and
// formatted.
#include <gtest/gtest.h>

#include <string>

#include "outside/settings/stringtable.h"
#include "tests/outside/settings/fixture.h"
#include "ui/panelsvc/panelsvc.h"

namespace {

// Checks how long text templates are found by id and filled with inserts. A test writes the table,
// if it wants one, before starting the settings library, then loads through a helper that keeps
// both the formatted text and the returned template pointer. Log lines gathered by the base
// fixture show which failure was met.
class LongTextTest : public SettingsTest {
protected:
    void WriteTexts(const settings::StringMap& texts) {
        vextools::Output output(data());
        ASSERT_TRUE(vextools::WriteStringTable(output, settings::LongTextFileName("E"), texts));
    }
    std::string Load(HINSTANCE module, UINT id, std::initializer_list<const char*> inserts, int size = kUITextLimit) {
        std::vector<const char*> arguments(inserts);
        // The insert list carries no count, so a null pointer closes it.
        arguments.push_back(nullptr);
        // Filled with 'z' so that an untouched or unterminated result cannot pass for a correct
        // one.
        std::string destination(static_cast<size_t>(size), 'z');
        loaded_ = UILoadText(module, id, destination.data(), size, arguments.data());
        return destination.c_str();
    }
    const char* loaded_ = nullptr;
};

TEST_F(LongTextTest, ATemplateIsFormattedWithItsInserts) {
    WriteTexts({{10240, "Pilot %1 of %2.%n%nDay %3."}, {10241, "Briefing for %1"}});
    Init();
    HINSTANCE module = SystemSettings::WindowsStringTable();
    // Inserts are expanded too: %2 brings in "%3 squadron", whose %3 then becomes "12".
    EXPECT_EQ(Load(module, 10240, {"Ace", "%3 squadron", "12"}), "Pilot Ace of 12 squadron.\r\n\r\nDay 12.");
    EXPECT_STREQ(loaded_, "Pilot %1 of %2.%n%nDay %3.");
    // Only the low 16 bits name the resource.
    EXPECT_EQ(Load(module, 0x50000 + 10241, {"tonight"}), "Briefing for tonight");
    EXPECT_FALSE(Logged("ERROR"));
}

TEST_F(LongTextTest, AMissingOrBadTemplateGivesQuestionMarksAndAnError) {
    WriteTexts({{7, "Bad %1!d! insert"}});
    Init();
    HINSTANCE module = SystemSettings::WindowsStringTable();
    struct Case {
        HINSTANCE module;
        UINT id;
        const char* error;
    };
    for (Case c : {Case{module, 8, "ERROR: long text 8 is missing"}, {nullptr, 7, "ERROR: long text 7 is missing"},
                   {module, 7, "ERROR: long text 7 cannot be formatted"}}) {
        // Each case must find its own error, not one logged by the case before.
        lines_.clear();
        EXPECT_EQ(Load(c.module, c.id, {}), "???") << c.id;
        EXPECT_TRUE(Logged(c.error)) << c.error;
    }
    EXPECT_EQ(Load(module, 8, {}, 2), "?");
}

TEST_F(LongTextTest, WithoutALongTextTableEveryTextIsMissing) {
    Init();
    EXPECT_TRUE(Logged("WARNING: long text table textsE.tab not found"));
    EXPECT_EQ(Load(SystemSettings::WindowsStringTable(), 10496, {}), "???");
}

}  // namespace
