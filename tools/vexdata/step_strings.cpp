// The string tables: data/strings/<language name>.txt (e.g. english.txt)
// becomes strings<language letters>.tab, and the long texts of
// data/strings/<language name>-texts.txt become texts<letters>.tab.
#include <filesystem>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/settings/stringtable.h"
#include "tools/lib/vextools.h"

namespace {

// Makes two tables for each language, the short strings first and then the long texts. A failure
// is remembered in ok while the loop goes on, so one run covers all languages and still ends as
// failed. When the short source is missing or unreadable, the long texts of that language are
// skipped too.
bool BuildStrings(vextools::Context& context) {
    bool ok = true;
    for (int i = 0; i < LanguageSettings::LanguageSize(); ++i) {
        std::string name = LanguageSettings::LanguageName(i);
        // tolower is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char. A language named "English" is read from strings/english.txt.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string relative = "strings/" + name + ".txt";
        std::string path = context.SourcePath(relative);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            debug("ERROR: no string table source %s", path.c_str());
            ok = false;
            continue;
        }
        context.Claim(relative);
        std::string text;
        settings::StringMap texts;
        if (!vextools::ReadFile(path, text)) {
            ok = false;
            continue;
        }
        vextools::ParseStrings(text, path, texts);
        std::string table = settings::StringTableFileName(LanguageSettings::LanguageType(i));
        // With &= the table is written even if ok is already false; && with ok in front would skip
        // it.
        ok &= vextools::WriteStringTable(context.output, table, texts);

        std::string longRelative = "strings/" + name + "-texts.txt";
        std::string longPath = context.SourcePath(longRelative);
        if (!std::filesystem::exists(longPath, ec)) {
            debug("ERROR: no long text source %s", longPath.c_str());
            ok = false;
            continue;
        }
        context.Claim(longRelative);
        settings::StringMap longTexts;
        if (!vextools::ReadFile(longPath, text)) {
            ok = false;
            continue;
        }
        vextools::ParseLongTexts(text, longPath, longTexts);
        ok &= vextools::WriteStringTable(context.output, settings::LongTextFileName(LanguageSettings::LanguageType(i)),
                                         longTexts);
    }
    return ok;
}

vextools::StepRegistrar registrar("strings", 100, BuildStrings);

}  // namespace
