// vextools: what the data-set writers share: the output folder, file
// writing with errors reported, the string-table writer and the registry of
// the data-set builder's steps.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "outside/settings/stringtable.h"

namespace vextools {

// Reads a whole file; false with an ERROR line when it cannot.
bool ReadFile(const std::string& path, std::string& bytes);

// The words of a source line: separated by blanks, a word in double quotes
// may hold blanks, "#" starts a comment.
std::vector<std::string> Words(const std::string& line);

// The folder a data set is written into. Names are relative to it and may
// use "\" or "/"; folders are made as needed. Every failure is logged with
// an ERROR line and counted.
class Output {
public:
    explicit Output(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }
    std::string Path(std::string_view name) const;
    bool Write(std::string_view name, std::string_view bytes);
    bool Copy(const std::string& from, std::string_view name);
    // Records a failure found by a writer itself.
    void Fail() { ++errors_; }
    int errors() const { return errors_; }

private:
    std::string folder_;
    int errors_ = 0;
};

// String-table sources: one "id<TAB>text" line per string; "#" starts a
// comment line; "\n", "\t" and "\\" are escapes. Malformed lines and
// repeated ids are skipped with a WARNING. Returns the number of skipped
// lines.
int ParseStrings(std::string_view text, const std::string& source, settings::StringMap& texts);
bool WriteStringTable(Output& output, std::string_view name, const settings::StringMap& texts);

// Long-text sources: "[id]" starts a text; its lines join with one blank, an
// empty line between them is a paragraph break ("%n%n"); "#" starts a
// comment line. The texts keep the insert syntax "%1".."%99", "%n", "%0",
// "%%", "%r", "%t", "%b", "%.", "%!", "% ". A text with another "%" escape, a bad or
// repeated id, or lines outside a text are skipped with a WARNING. Returns
// the number of skipped texts and lines.
int ParseLongTexts(std::string_view text, const std::string& source, settings::StringMap& texts);

// What the builder's steps work on: the source folder (the repository's
// data/) and the output. A step claims the source files it turns into data
// so that the final plain-copy step leaves them alone.
struct Context {
    std::string source;
    Output output;
    std::set<std::string> claimed;  // paths relative to source, "/" separated
    // The espeak-ng program that speaks the radio voices; empty for tones.
    std::string speech = "espeak-ng";

    std::string SourcePath(std::string_view relative) const { return source + "/" + std::string(relative); }
    void Claim(std::string_view relative) { claimed.insert(std::string(relative)); }
    bool Claimed(const std::string& relative) const { return claimed.count(relative) != 0; }
};

using StepFunction = bool (*)(Context&);

struct Step {
    const char* name;
    int order;
    StepFunction run;
};

// A step file defines one static registrar:
//   vextools::StepRegistrar registrar("strings", 100, BuildStrings);
// Steps run by ascending order (then name). Order 1000 and above is kept for
// the plain-copy step.
struct StepRegistrar {
    StepRegistrar(const char* name, int order, StepFunction run);
};

std::vector<Step> RegisteredSteps();

// Runs every registered step; false when a step failed or an output write
// failed.
bool RunSteps(Context& context);

}  // namespace vextools
