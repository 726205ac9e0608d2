#include "shell/miscart.h"

#include <cstdio>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "shell/resource.h"

namespace {

constexpr UINT kCaptionText = 8192;
constexpr UINT kNotFoundText = 8215;  // "%s cannot find %s..." with the caption and the archive

const char* const kUIArchives[] = {"uiart.nob", "uiani.nob"};
constexpr const char* kFlyArchive = "flyart.nob";

// The string-table text with its "%s" taken by first and then second; any
// other conversion stays as it is, so a text can never read arguments that
// are not there.
std::string FormatTwoTexts(const char* format, const char* first, const char* second) {
    std::string out;
    const char* args[] = {first, second};
    int next = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            out += args[next++];
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void Unmount(const char* name) {
    if (const char* path = FileSettings::Find(name, false)) ResRemove(path);
}

// Asks for the archive until it is found (OK) or the user gives up
// (Cancel, fatal); then mounts it with preload. Its full path.
const char* Mount(HWND window, const char* name) {
    const char* path;
    while (!(path = FileSettings::Find(name, false))) {
        const char* caption = SystemSettings::WindowsDisplayString(kCaptionText);
        const std::string text = FormatTwoTexts(SystemSettings::WindowsDisplayString(kNotFoundText), caption, name);
        MessageBeep(MB_ICONERROR);
        const int answer =
            MessageBoxA(window, text.c_str(), caption,
                        MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL | MB_ICONERROR | MB_OKCANCEL);
        if (answer == IDCANCEL) debugFatal("Could not find resource data file: %s\n", name);
    }
    if (ResAdd(path, 1) < 0) debugFatal("Could not add resource data file: %s\n", name);
    return path;
}

// The first byte of the version resource must be this program's; a user
// may go on with another version (OK) or stop (Cancel, fatal).
void CheckVersion(HWND window, const char* path, int versionId) {
    const auto* version = static_cast<const unsigned char*>(ResLoad(versionId));
    const bool matches = version && ResSize(versionId) >= 1 && version[0] == kUIArtVersion;
    ResFree(const_cast<unsigned char*>(version));
    if (matches) return;
    char caption[600];
    std::snprintf(caption, sizeof caption, "Incorrect Version of %s Detected", path);
    const char* text =
        "This art file does not belong to this version of vexsim. The right version comes with vexsim's "
        "data set: build it again with vexdata (scripts/run does so), then start vexsim again.";
    debug("WARNING: %s\n", caption);
    if (MessageBoxA(window, text, caption, MB_ICONERROR | MB_OKCANCEL) == IDCANCEL)
        debugFatal("%s - %s\n", caption, text);
}

}  // namespace

int MiscellaneousResAddUIArt(HWND window) {
    MiscellaneousResRemoveUIArt();
    CheckVersion(window, Mount(window, kUIArchives[0]), kUIArtVersionId);
    CheckVersion(window, Mount(window, kUIArchives[1]), kUIAniVersionId);
    return 1;
}

void MiscellaneousResRemoveUIArt() {
    for (const char* name : kUIArchives) Unmount(name);
}

int MiscellaneousResAddFlyArt(HWND window) {
    MiscellaneousResRemoveFlyArt();
    Mount(window, kFlyArchive);
    return 1;
}

void MiscellaneousResRemoveFlyArt() { Unmount(kFlyArchive); }
