// Tab 4: theatres installed on the hard disk and on the CD-ROM; install
// copies a theatre's files from the CD's DATA folder into the local one,
// remove deletes them again. Every action takes effect at once.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "ui/paneltab/tabs.h"

#ifndef IDC_WAIT
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#endif

namespace {

// These ids must match the items of TheaterSetupPage.
constexpr int kDirectory = 55002, kFreeSpace = 55004, kInstalledList = 55006, kCdList = 55008;
constexpr int kRemove = 55009, kInstall = 55010, kRefresh = 55011, kStatus = 55012;
// The first three are formats filled in by Compose with a text and a number; the others are shown
// as they stand.
constexpr int kEntryFormat = 5128, kRemoving = 5129, kCopying = 5130, kRemoved = 5131, kInstalled = 5132;
constexpr int kTooFew = 5133, kNotAllCopied = 5134, kNotAllRemoved = 5135;
constexpr int kRemoveQuestion = 8227;
constexpr int kCdRomDrive = 5;
constexpr int kBufferSize = 256;  // a path, entry or status text: 255 characters at most
constexpr int64_t kMegabyte = 1048576;

// Room for a letter, a colon and the terminator, such as "D:". Empty until a CD-ROM drive has been
// found.
char g_cdRoot[3] = "";
// Heads of two chains of descriptions, freed by FillLists and by the end step. The list boxes hold
// plain pointers into these chains as item data.
TheaterSettings* g_installed = nullptr;
TheaterSettings* g_cd = nullptr;
int32_t g_freeMegabytes = 0;

// A string-table text used as a format only when its conversions are the
// ones expected ("sd": a string, then an integer), else the plain fallback.
bool FormatFits(const char* format, const char* expected) {
    // Walks the text and ticks off one expected letter per conversion. With "sd", the text "%-20s
    // %d%%" fits: the -20 is skipped, s and d match, and %% takes no argument. "%d %s" fails at
    // its first letter.
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == '-' || (*p >= '0' && *p <= '9') || *p == '.') ++p;
        if (*p != *expected) return false;
        ++expected;
    }
    // A text with too few conversions is refused as well: "%s" alone leaves the d unmatched.
    return *expected == '\0';
}

// The fallback is not checked, so it must itself take a string and then a number.
void Compose(char (&buffer)[kBufferSize], int formatId, const char* expected, const char* fallback, const char* text,
             long long number) {
    PaneltabText format(formatId);
    const char* use = FormatFits(format.c_str(), expected) ? format.c_str() : fallback;
    // Both orders take a string, then a number; the result is cut at 255.
    std::string safe;
    // Rebuilds the format so that the number is read as the long long it is; a plain %d would read
    // an argument of the wrong size. Widths are dropped on the way: "%5s: %d%%" becomes "%s:
    // %lld%%".
    for (const char* p = use; *p; ++p) {
        if (*p == '%' && p[1] && p[1] != '%') {
            const char* q = p + 1;
            while (*q == '-' || (*q >= '0' && *q <= '9') || *q == '.') ++q;
            if (*q == 'd') safe += "%lld";
            else safe += "%s";
            p = q;
        } else {
            safe += *p;
            // Both percent signs are taken together, so the second is not read as the start of a
            // conversion.
            if (*p == '%' && p[1] == '%') safe += *++p;
        }
    }
    std::snprintf(buffer, kBufferSize, safe.c_str(), text, number);
}

void Status(HWND page, const char* text) { SetDlgItemTextA(page, kStatus, text); }
// The temporary text lives until the whole statement ends, which is long enough for the other
// overload to use it.
void Status(HWND page, int id) { Status(page, PaneltabText(id).c_str()); }

// A name that stays inside a DATA folder: relative, no drive, no "..".
bool SafeFileName(const char* name) {
    if (!name || !*name || name[0] == '\\' || name[0] == '/') return false;
    if (std::strchr(name, ':')) return false;
    const std::string text = name;
    // Checks the name piece by piece between separators: "A\..\B" is refused at its second piece,
    // while "a..b" passes, since only a piece that is exactly ".." counts.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool LocalPath(const TheaterSettings* theatre, int index, char (&path)[kBufferSize]) {
    const char* name = theatre->TheaterFileName(index);
    if (!SafeFileName(name)) {
        debug("WARNING: UI Theater Setup : file %d of theatre %d, \"%s\", is not a name inside DATA; skipped\n",
              index, theatre->TheaterId(), name ? name : "");
        return false;
    }
    // Relative to the current directory, the one FillLists shows on the page, so that directory
    // decides which files are copied over or deleted.
    std::snprintf(path, kBufferSize, "DATA\\%s", name);
    return true;
}

bool CdPath(const TheaterSettings* theatre, int index, char (&path)[kBufferSize]) {
    // No warning here, because Install calls LocalPath on the same name first and that one has
    // already logged it.
    if (!SafeFileName(theatre->TheaterFileName(index))) return false;
    std::snprintf(path, kBufferSize, "%s\\DATA\\%s", g_cdRoot, theatre->TheaterFileName(index));
    return true;
}

// Gives the description stored with the selected entry, or null when nothing is selected. The
// pointer is good only until FillLists next frees the chains.
TheaterSettings* Selected(HWND page, int list) {
    const LRESULT at = SendDlgItemMessageA(page, list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return nullptr;
    return reinterpret_cast<TheaterSettings*>(SendDlgItemMessageA(page, list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Megabytes a theatre has in the local DATA folder: of type-0 files and of
// the others.
void InstalledMegabytes(HWND list, int theatreId, int* required, int* other) {
    *required = *other = 0;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        auto* theatre = reinterpret_cast<TheaterSettings*>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // A theatre that is not in the list leaves both results at 0.
        if (!theatre || theatre->TheaterId() != theatreId) continue;
        // The two sums are cut to whole megabytes separately: 1.5 MB of each kind gives 1 and 1,
        // not 3 together.
        int64_t zero = 0, rest = 0;
        for (int f = 0; f < theatre->TheaterNumberOfFiles(); ++f) {
            // Disk type 1 marks a file as present in the local folder: Install sets it after a
            // copy, Remove sets 0 after a deletion.
            if (theatre->TheaterDiskType(f) != 1) continue;
            (theatre->TheaterFileType(f) == 0 ? zero : rest) += theatre->TheaterFileSize(f);
        }
        *required = static_cast<int>(zero / kMegabyte);
        *other = static_cast<int>(rest / kMegabyte);
        return;
    }
}

// A CD-ROM drive with a DATA folder; else the last CD-ROM drive; with
// none the root stays as it was.
void FindCdRoot() {
    for (int drive = 0; drive < 26; ++drive) {
        if (FileSettings::DriveType(drive) != kCdRomDrive) continue;
        // Written before the DATA test, which is how the last drive remains when none has the
        // folder. With D: lacking DATA and E: having it, the root is first "D:", then "E:", and
        // the search ends.
        std::snprintf(g_cdRoot, sizeof g_cdRoot, "%c:", 'A' + drive);
        char data[16];
        std::snprintf(data, sizeof data, "%s\\DATA", g_cdRoot);
        if (FileSettings::Find(data, false)) return;
    }
}

void AddEntry(HWND list, const char* name, long long megabytes, TheaterSettings* theatre) {
    char entry[kBufferSize];
    Compose(entry, kEntryFormat, "sd", "%s (%d)", name, megabytes);
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Attached at the index the list box returned, so text and description stay together.
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(theatre));
}

// Rebuilds the whole page from disk and frees both old chains, so a TheaterSettings pointer
// obtained before this call must not be used after it.
void FillLists(HWND page) {
    char directory[kBufferSize] = {};
    if (GetCurrentDirectoryA(kBufferSize, directory) >= kBufferSize) {
        // Too long for the line: its end, the part that tells folders apart.
        char whole[4096] = {};
        const DWORD length = GetCurrentDirectoryA(sizeof whole, whole);
        // Keeps the last 255 characters: a path of 300 starts at offset 45.
        std::snprintf(directory, kBufferSize, "%s", whole + (length > 255 ? length - 255 : 0));
    }
    SetDlgItemTextA(page, kDirectory, directory);
    DWORD sectors = 0, bytes = 0, clusters = 0, total = 0;
    GetDiskFreeSpaceA(nullptr, &sectors, &bytes, &clusters, &total);
    // Multiplied in 64 bits, since 2,000,000 clusters of 8 sectors of 512 bytes come to
    // 8,192,000,000 bytes, more than 32 bits hold. That shows as 7812mb.
    const uint64_t free = uint64_t{clusters} * sectors * bytes;
    g_freeMegabytes = static_cast<int32_t>(std::min<uint64_t>(free / kMegabyte, INT32_MAX));
    char text[kBufferSize];
    std::snprintf(text, sizeof text, "%dmb", g_freeMegabytes);
    SetDlgItemTextA(page, kFreeSpace, text);

    HWND installed = GetDlgItem(page, kInstalledList);
    // The entries go first because their item data points into the chain freed next.
    SendMessageA(installed, LB_RESETCONTENT, 0, 0);
    if (g_installed) TheaterSettings::FreeTheaterDescriptions(g_installed);
    g_installed = TheaterSettings::LoadTheaterDescriptions(nullptr);
    for (TheaterSettings* t = g_installed; t; t = t->Next()) {
        // Only status 1 is listed: Install sets it once all files are there, and Remove takes it
        // back to 0.
        if (t->TheaterStatus() != 1) continue;
        int64_t size = 0;
        for (int f = 0; f < t->TheaterNumberOfFiles(); ++f)
            if (t->TheaterDiskType(f) == 1 && t->TheaterFileType(f) != 0) size += t->TheaterFileSize(f);
        AddEntry(installed, t->TheaterName(), size / kMegabyte, t);
    }
    // Removal needs at least two installed theatres, so the last one cannot be removed from here.
    if (SendMessageA(installed, LB_GETCOUNT, 0, 0) > 1) {
        SendMessageA(installed, LB_SETCURSEL, 0, 0);
        EnableWindow(GetDlgItem(page, kRemove), TRUE);
    } else {
        Status(page, kTooFew);
        EnableWindow(GetDlgItem(page, kRemove), FALSE);
    }

    HWND cd = GetDlgItem(page, kCdList);
    SendMessageA(cd, LB_RESETCONTENT, 0, 0);
    if (g_cd) TheaterSettings::FreeTheaterDescriptions(g_cd);
    g_cd = nullptr;
    FindCdRoot();
    // With no CD-ROM drive found yet the chain stays null, the list stays empty and Install is
    // disabled.
    if (g_cdRoot[0]) g_cd = TheaterSettings::LoadTheaterDescriptions(g_cdRoot);
    for (TheaterSettings* t = g_cd; t; t = t->Next()) AddEntry(cd, t->TheaterName(), t->RequiredFileSpace() / kMegabyte, t);
    const bool any = SendMessageA(cd, LB_GETCOUNT, 0, 0) > 0;
    if (any) SendMessageA(cd, LB_SETCURSEL, 0, 0);
    // At this point an entry is enough; CheckSpace decides again by free space when the CD list
    // sends a command.
    EnableWindow(GetDlgItem(page, kInstall), any);
}

void CheckSpace(HWND page) {
    TheaterSettings* theatre = Selected(page, kCdList);
    if (!theatre) return;
    int required = 0, other = 0;
    // What an installed copy of the same theatre already takes up counts as available, because
    // those files are not copied a second time.
    InstalledMegabytes(GetDlgItem(page, kInstalledList), theatre->TheaterId(), &required, &other);
    const int64_t needed =
        (int64_t{theatre->RequiredFileSpace()} + int64_t{theatre->OptionalFileSpace()}) / kMegabyte;
    // Must be strictly more: 10 MB free, 3 and 20 MB already installed and 32 MB needed gives 33 >
    // 32, so Install is enabled; at 33 MB needed it is not.
    EnableWindow(GetDlgItem(page, kInstall), int64_t{g_freeMegabytes} + required + other > needed);
}

void SaveDescription(const TheaterSettings* theatre) {
    char path[kBufferSize];
    // The description is written to the local path of the theatre's file 0, and is not saved when
    // there are no files or that name is refused.
    if (theatre->TheaterNumberOfFiles() > 0 && LocalPath(theatre, 0, path)) theatre->Save(path);
}

void Remove(HWND page) {
    PaneltabText question(kRemoveQuestion);
    if (MessageBoxA(page, question.c_str(), SystemSettings::WindowsDisplayString(kPaneltabSaveCaption),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    TheaterSettings* theatre = Selected(page, kInstalledList);
    if (!theatre) return;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    bool left = false;  // a removable file is still there
    for (int f = 0; f < theatre->TheaterNumberOfFiles(); ++f) {
        // Files of type 2 are left on the disk and do not count as left behind.
        if (theatre->TheaterFileType(f) == 2) continue;
        char path[kBufferSize];
        if (!LocalPath(theatre, f, path)) continue;
        if (theatre->TheaterDiskType(f) != 1) continue;
        char line[kBufferSize];
        Compose(line, kRemoving, "sd", "%s %d", path, theatre->TheaterFileSize(f));
        Status(page, line);
        if (DeleteFileA(path)) {
            // Marked file by file, so a removal that stops short still saves which files are gone.
            theatre->SetTheaterDiskType(f, 0);
        } else {
            debug("UI Theater Setup : DeleteFile (%s) GetLastError = %d\n", path, static_cast<int>(GetLastError()));
            left = true;
        }
    }
    const int status = theatre->TheaterStatus(), id = theatre->TheaterId();
    // The status drops only when nothing was left, so a partly removed theatre stays in the list
    // and can be tried again.
    if (!left) theatre->SetTheaterStatus(0);
    SaveDescription(theatre);
    if (left) debug("WARNING: UI Theater Setup : files of theatre %d are left; its status stays %d\n", id, status);
    FillLists(page);  // the description goes with the old lists
    // Comes after FillLists, which may write its own status line when too few theatres remain.
    Status(page, left ? kNotAllRemoved : kRemoved);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void Install(HWND page) {
    TheaterSettings* theatre = Selected(page, kCdList);
    if (!theatre) return;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    bool missing = false;  // a file is neither copied nor there already
    for (int f = 0; f < theatre->TheaterNumberOfFiles(); ++f) {
        char from[kBufferSize], to[kBufferSize];
        // LocalPath runs first, so a refused name is logged once and CdPath is not reached.
        if (!LocalPath(theatre, f, to) || !CdPath(theatre, f, from)) {
            missing = true;
            continue;
        }
        char line[kBufferSize];
        Compose(line, kCopying, "sd", "%s %d", to, theatre->TheaterFileSize(f));
        Status(page, line);
        // TRUE makes the copy fail rather than overwrite, so a local file that exists is kept.
        if (CopyFileA(from, to, TRUE)) {
            // A copy takes over the attributes of its source, and files on a CD are often
            // read-only; DeleteFileA in Remove would fail on such a file.
            SetFileAttributesA(to, FILE_ATTRIBUTE_NORMAL);
            theatre->SetTheaterDiskType(f, 1);
            continue;
        }
        const DWORD error = GetLastError();
        // In use or there already: the file is present all the same.
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_FILE_EXISTS) theatre->SetTheaterDiskType(f, 1);
        else missing = true;
        debug("UI Theater Setup : CopyFile (%s) GetLastError = %d\n", to, static_cast<int>(error));
    }
    const int status = theatre->TheaterStatus(), id = theatre->TheaterId();
    // Only a complete set of files makes the theatre installed; the description is saved either
    // way, with the files that did arrive.
    if (!missing) theatre->SetTheaterStatus(1);
    SaveDescription(theatre);
    if (missing) debug("WARNING: UI Theater Setup : theatre %d lacks files; its status stays %d\n", id, status);
    FillLists(page);  // the description goes with the old lists
    Status(page, missing ? kNotAllCopied : kInstalled);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace

// Drops the pointers without freeing them, so the end step must have run since the last time the
// lists were filled.
void PaneltabTheaterSetupInit() {
    g_cdRoot[0] = '\0';
    g_installed = nullptr;
    g_cd = nullptr;
    g_freeMegabytes = 0;
}

// The page must be gone by now, since its list entries still point into these chains. Clearing the
// heads makes a second call harmless.
void PaneltabTheaterSetupTerm() {
    if (g_installed) TheaterSettings::FreeTheaterDescriptions(g_installed);
    if (g_cd) TheaterSettings::FreeTheaterDescriptions(g_cd);
    g_installed = g_cd = nullptr;
}

INT_PTR PaneltabTheaterSetupDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        PaneltabPlace(page, 55001, 12, 8, 188, 16, 5121);
        PaneltabPlace(page, kDirectory, 200, 8, 188, 16);
        PaneltabPlace(page, 55003, 404, 8, 188, 16, 5122);
        PaneltabPlace(page, kFreeSpace, 592, 8, 188, 16);
        PaneltabPlace(page, 55005, 12, 36, 376, 128, 5123);
        PaneltabPlace(page, kInstalledList, 28, 52, 344, 96);
        PaneltabPlace(page, 55007, 404, 36, 376, 128, 5124);
        PaneltabPlace(page, kCdList, 420, 52, 344, 96);
        PaneltabPlace(page, kRemove, 12, 176, 376, 32, 5125);
        PaneltabPlace(page, kInstall, 404, 176, 376, 32, 5126);
        PaneltabPlace(page, kRefresh, 12, 256, 376, 32, 5127);
        PaneltabPlace(page, kStatus, 404, 256, 376, 32, 1024);
        // Runs after the status label has its first text, so the line about too few theatres is
        // not overwritten.
        FillLists(page);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // Only the control id is looked at, not the notification code, so each command from the CD
    // list checks the space again.
    switch (LOWORD(wParam)) {
        case kCdList: CheckSpace(page); break;
        case kRemove: Remove(page); break;
        case kInstall: Install(page); break;
        case kRefresh: FillLists(page); break;
    }
    return FALSE;
}
