// Theatre descriptions: one "*.thd" file per theatre.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/internal.h"
#include "platform/path.h"

using namespace settings;

namespace {

const char* const kPattern = "*.thd";

// The descriptions of the data set, kept for the validity tests.
TheaterSettings*& Known() {
    // Returned by reference so that LoadTheaters and FreeTheaters can replace the list head
    // itself; null means that nothing is loaded or that no description was found.
    static TheaterSettings* list = nullptr;
    return list;
}


}  // namespace

// Keys, sections and ranges must match those in ReadTheater. "Files" is written with the count,
// and file i goes into section "File<i>", starting at "File0".
void SettingsIo::WriteTheater(const TheaterSettings& theater, SettingsStore& store) {
    TheaterSettings& t = const_cast<TheaterSettings&>(theater);  // the exchange only reads when writing
    StoreExchange x(store, "Theater", false, "");
    x.Int("Id", t.id_, 0, 255);
    x.Text("Name", t.name_, sizeof t.name_);
    x.Int("Status", t.status_, 0, 2);
    x.Text("DescriptionFile", t.descriptionFile_, sizeof t.descriptionFile_);
    x.Int("DescriptionResId", t.descriptionId_, 0, 0x7FFFFFFF);
    x.Word("RequiredFileSpace", t.requiredSpace_);
    x.Word("OptionalFileSpace", t.optionalSpace_);
    x.Int("Files", t.fileCount_, 0, TheaterSettings::kMaxFiles);
    for (int i = 0; i < t.fileCount_; ++i) {
        TheaterSettings::File& f = t.files_[i];
        StoreExchange fx(store, "File" + std::to_string(i), false, "");
        fx.Text("Name", f.name, sizeof f.name);
        fx.Word("Size", f.size);
        fx.Int("Type", f.type, 0, 255);
        fx.Int("Disk", f.disk, 0, 1);
    }
}

bool SettingsIo::ReadTheater(TheaterSettings& t, SettingsStore& store, const std::string& source) {
    // The exchange accepts missing keys, so the presence of "Id" is what marks a store as a
    // theatre. The test comes before t is changed.
    if (!store.Get("Theater", "Id")) {
        debug("ERROR: %s describes no theatre", source.c_str());
        return false;
    }
    // The stated count stays apart from t.fileCount_, which grows only for entries that are kept.
    // If "File1" of three has no name, "File0" and "File2" are stored next to each other and two
    // are added.
    int files = 0;
    StoreExchange x(store, "Theater", true, source);
    x.Int("Id", t.id_, 0, 255);
    x.Text("Name", t.name_, sizeof t.name_);
    x.Int("Status", t.status_, 0, 2);
    x.Text("DescriptionFile", t.descriptionFile_, sizeof t.descriptionFile_);
    x.Int("DescriptionResId", t.descriptionId_, 0, 0x7FFFFFFF);
    x.Word("RequiredFileSpace", t.requiredSpace_);
    x.Word("OptionalFileSpace", t.optionalSpace_);
    x.Int("Files", files, 0, TheaterSettings::kMaxFiles);
    for (int i = 0; i < files; ++i) {
        std::string section = "File" + std::to_string(i);
        // Zeroed for each section because a missing key keeps the field's value: without this the
        // name, size, type and disk would be indeterminate.
        TheaterSettings::File f = {};
        StoreExchange fx(store, section, true, source);
        fx.Text("Name", f.name, sizeof f.name);
        fx.Word("Size", f.size);
        fx.Int("Type", f.type, 0, 255);
        fx.Int("Disk", f.disk, 0, 1);
        if (!f.name[0]) {
            debug("WARNING: %s: file %d of the theatre has no name; skipped", source.c_str(), i);
            continue;
        }
        t.files_[t.fileCount_++] = f;
    }
    return true;
}

// Builds a linked list in ascending id order. The nodes come from new and are released by
// FreeTheaterDescriptions; null is returned when no file could be used. A null or empty root
// searches the data directories instead of one folder.
TheaterSettings* TheaterSettings::LoadTheaterDescriptions(const char* root) {
    std::vector<std::string> folders;
    if (root && *root) {
        folders.push_back(platform::MapPath(std::string(root) + "\\DATA"));
    } else {
        folders = DataDirectories();
    }
    std::vector<TheaterSettings*> list;
    std::vector<std::string> seen;
    for (const std::string& folder : folders) {
        for (const std::string& path : MatchingFiles(folder, kPattern)) {
            std::string base = path.substr(path.find_last_of('/') + 1);
            bool repeated = std::any_of(seen.begin(), seen.end(), [&](const std::string& s) {
                return platform::SameNameIgnoringCase(s, base);
            });
            if (repeated) continue;  // the first data directory wins
            // The name is noted before loading, so a file that fails to load still hides its
            // namesakes in later folders.
            seen.push_back(base);
            SettingsStore store;
            auto* theater = new TheaterSettings;
            if (!store.Load(path) || !SettingsIo::ReadTheater(*theater, store, path)) {
                delete theater;
                continue;
            }
            list.push_back(theater);
        }
    }
    // The stable sort keeps theatres with equal ids in the order found, and the lookups below stop
    // at the first match.
    std::stable_sort(list.begin(), list.end(), [](TheaterSettings* a, TheaterSettings* b) { return a->id_ < b->id_; });
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i]->next_ = list[i + 1];
    return list.empty() ? nullptr : list.front();
}

void TheaterSettings::FreeTheaterDescriptions(TheaterSettings* first) {
    // The link is read before the delete, since it lives inside the node. A null list is accepted,
    // which lets FreeTheaters run when nothing is loaded.
    while (first) {
        TheaterSettings* next = first->next_;
        delete first;
        first = next;
    }
}

void settings::LoadTheaters() {
    // Releases the previous list first, so pointers into it do not survive a reload.
    FreeTheaters();
    Known() = TheaterSettings::LoadTheaterDescriptions(nullptr);
}

void settings::FreeTheaters() {
    TheaterSettings::FreeTheaterDescriptions(Known());
    Known() = nullptr;
}

bool TheaterSettings::IsValidTheater(int id) {
    for (TheaterSettings* t = Known(); t; t = t->next_) {
        // Status 0 and 1 both count as valid here, while Playable below accepts 1 alone. An id
        // that is not in the list is invalid.
        if (t->id_ == id) return t->status_ != 2;
    }
    return false;
}

bool TheaterSettings::Playable(int id, bool checkFiles) {
    for (TheaterSettings* t = Known(); t; t = t->next_) {
        if (t->id_ != id) continue;
        if (t->status_ != 1) return false;
        for (int i = 0; checkFiles && i < t->fileCount_; ++i) {
            // Only files of type 0 are looked for; a missing file of another type does not stop
            // play. With checkFiles false the loop does not run at all.
            if (t->files_[i].type == 0 && !FileSettings::Find(t->files_[i].name, false)) return false;
        }
        return true;
    }
    return false;
}

bool TheaterSettings::SetTheaterStatus(int status) {
    status_ = status;
    return true;
}

const char* TheaterSettings::TheaterFileName(int index) const {
    // An index out of range gives an empty string, never null. Otherwise the pointer leads into
    // this object and dies with it.
    return (index >= 0 && index < fileCount_) ? files_[index].name : "";
}
DWORD TheaterSettings::TheaterFileSize(int index) const {
    return (index >= 0 && index < fileCount_) ? files_[index].size : 0;
}
int TheaterSettings::TheaterFileType(int index) const {
    return (index >= 0 && index < fileCount_) ? files_[index].type : 0;
}
int TheaterSettings::TheaterDiskType(int index) const {
    return (index >= 0 && index < fileCount_) ? files_[index].disk : 0;
}
bool TheaterSettings::SetTheaterDiskType(int index, int type) {
    if (index < 0 || index >= fileCount_) return false;
    // Changes the object in memory; the file follows only when Save is called.
    files_[index].disk = type;
    return true;
}

bool TheaterSettings::Save(const char* path) const {
    if (!path || !*path) return false;
    SettingsStore store;
    SettingsIo::WriteTheater(*this, store);
    return store.Save(platform::MapPath(path));
}
