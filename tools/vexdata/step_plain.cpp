// Plain files that no other step claimed: every .ini and .txt file of the
// source folder (sub-folders kept) and everything under plain/ (copied to
// the top of the data set). Runs last.
#include <filesystem>
#include <string>

#include "platform/path.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

namespace {

bool PlainExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    return platform::SameNameIgnoringCase(extension, ".ini") || platform::SameNameIgnoringCase(extension, ".txt");
}

bool CopyPlainFiles(vextools::Context& context) {
    std::error_code ec;
    fs::path source = context.source;
    bool ok = true;
    for (auto it = fs::recursive_directory_iterator(source, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        std::string relative = fs::relative(it->path(), source, ec).generic_string();
        if (context.Claimed(relative) || relative.front() == '.') continue;
        bool underPlain = relative.rfind("plain/", 0) == 0;
        if (!underPlain && !PlainExtension(it->path())) continue;
        ok &= context.output.Copy(it->path().string(), underPlain ? relative.substr(6) : relative);
    }
    if (ec) {
        context.output.Fail();
        return false;
    }
    return ok;
}

vextools::StepRegistrar registrar("plain", 1000, CopyPlainFiles);

}  // namespace
