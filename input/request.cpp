/*
 * Turns the text of the request file into a table of templates indexed by code, then uses that
 * table for lookups, for the current data and for timing repeats. DoLoadTable parses and checks
 * the lines and builds the templates; IndexTemplates then derives the entry list, the highest
 * group and the repeat table from them. This state is static and shared, so a reload or cleanup
 * leaves template pointers handed out earlier dangling. Lookups by name or code load the
 * remembered file when there is no table yet, while Entry and SaveRequest work only on what is
 * already loaded.
 */
#include "input/request.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "input/config.h"
#include "outside/corekit/corekit.h"
#include "platform/clock.h"

PlayerRequestTemplate** PlayerRequestTemplate::s_table = nullptr;
int PlayerRequestTemplate::s_numTableEntries = 0;
PlayerRequestTemplate** PlayerRequestTemplate::s_repeatTable = nullptr;
int PlayerRequestTemplate::s_numRepeatTableEntries = 0;
char* PlayerRequestTemplate::s_tableName = nullptr;
int PlayerRequestTemplate::s_maxGroup = 0;
std::vector<PlayerRequestTemplate*> PlayerRequestTemplate::s_entries;

namespace {

constexpr const char* kSection = "playreq";
constexpr int kSectionBuffer = 32000;
constexpr int kMaxLines = 400;
// Only this many characters of a value are parsed; a field beyond them is lost and reads as 0.
constexpr size_t kValueParsed = 30;

// Text without a leading number gives 0. Numbers too large for an int stop at its limits, so
// 99999999999 becomes 2147483647 and still fails the code check instead of wrapping into the valid
// range.
int ParseNumber(const std::string& field) {
    long v = std::strtol(field.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

PlayerRequest::Type TypeOfLetter(const std::string& field) {
    size_t first = field.find_first_not_of(" \t");
    // The cast matters because toupper is undefined for negative char values. An empty or blank
    // field yields a zero letter and so the Plain type.
    char letter = first == std::string::npos
                      ? '\0'
                      : static_cast<char>(std::toupper(static_cast<unsigned char>(field[first])));
    switch (letter) {
    case 'T': return PlayerRequest::Typematic;
    case 'P': return PlayerRequest::Position;
    case 'R': return PlayerRequest::Relative;
    default: return PlayerRequest::Plain;
    }
}

}  // namespace

// ---- requests ----------------------------------------------------------------------

PlayerRequest* PlayerRequest::MakePlayerRequestFromName(const char* name) {
    const PlayerRequestTemplate* t = PlayerRequestTemplate::GetTableEntryWithName(name);
    if (!t) return nullptr;
    // A failed allocation gives null, just as an unknown name does.
    PlayerRequest* request = new (std::nothrow) PlayerRequest;
    if (request) t->MakePlayerRequest(*request);
    return request;
}

char* PlayerRequest::MakeNameFromPlayerRequest(char* buffer, const PlayerRequest& request) {
    const PlayerRequestTemplate* t = PlayerRequestTemplate::GetTableEntryWithCode(request.code);
    if (t)
        t->GetName(buffer);
    else
        buffer[0] = '\0';
    return buffer;
}

// ---- templates ------------------------------------------------------------------------

PlayerRequestTemplate::PlayerRequestTemplate(PlayerRequest::Type type, int code, int group, int nameId,
                                             int descriptionId, const char* name, int data, int repeatDelay,
                                             int dataMin, int dataMax)
    : m_type(type),
      m_code(code),
      m_group(group),
      m_nameId(nameId),
      m_descriptionId(descriptionId),
      m_name(),
      m_data(data),
      m_dataMin(dataMin),
      m_dataMax(dataMax),
      m_repeatDelay(repeatDelay) {
    SetName(name);
}

PlayerRequestTemplate::PlayerRequestTemplate(const PlayerRequestTemplate& other) {
    *this = other;
    // The assignment above copies the user data as well, so it has to be cleared afterwards.
    m_userData = 0;
}

// Unlike the copy constructor this keeps the user data. The repeat state is copied too, so a copy
// of an armed template goes on timing from the same start.
PlayerRequestTemplate& PlayerRequestTemplate::operator=(const PlayerRequestTemplate& other) {
    m_type = other.m_type;
    m_code = other.m_code;
    m_group = other.m_group;
    m_nameId = other.m_nameId;
    m_descriptionId = other.m_descriptionId;
    std::memcpy(m_name, other.m_name, sizeof m_name);
    m_data = other.m_data;
    m_dataMin = other.m_dataMin;
    m_dataMax = other.m_dataMax;
    m_repeatDelay = other.m_repeatDelay;
    m_repeatArmed = other.m_repeatArmed;
    m_repeatTimerStarted = other.m_repeatTimerStarted;
    m_repeatTimerStart = other.m_repeatTimerStart;
    m_userData = other.m_userData;
    return *this;
}

char* PlayerRequestTemplate::GetName(char* buffer) const {
    // Copies the whole 51-byte field however short the name is, so the buffer must have the full
    // size.
    std::memcpy(buffer, m_name, sizeof m_name);
    return buffer;
}

void PlayerRequestTemplate::SetName(const char* name) {
    // strncpy adds no terminator to a name of 50 characters or more; the last byte zeroed here
    // provides it.
    std::memset(m_name, 0, sizeof m_name);
    if (name) std::strncpy(m_name, name, kNameMax);
}

void PlayerRequestTemplate::SetRepeatState(bool armed) {
    m_repeatArmed = armed;
    // Arming again therefore starts a full new delay, whatever time had already passed.
    m_repeatTimerStarted = false;
}

void PlayerRequestTemplate::MakePlayerRequest(PlayerRequest& request) const {
    request.type = m_type;
    request.code = m_code;
    request.data = m_data;
}

bool PlayerRequestTemplate::NeedsRepeat() {
    if (!m_repeatArmed || m_repeatDelay <= 0) return false;
    DWORD now = timeGetTime();
    if (!m_repeatTimerStarted) {
        m_repeatTimerStarted = true;
        m_repeatTimerStart = now;
        return false;
    }
    // Unsigned subtraction stays right when the millisecond clock wraps: a start of 4294967290 and
    // a now of 10 give 16 elapsed.
    if (now - m_repeatTimerStart < static_cast<DWORD>(m_repeatDelay)) return false;
    // Counting restarts from now and not from the due time, so a late check makes one repeat, not
    // a burst. With a delay of 250 and a start of 1000, a check at 1600 fires once and the next
    // can fire from 1850.
    m_repeatTimerStart = now;
    return true;
}

// ---- the table -----------------------------------------------------------------------

void PlayerRequestTemplate::LoadTable(const char* path) {
    CleanupTable();
    if (path && *path) s_tableName = strdup(path);
    DoLoadTable();
}

void PlayerRequestTemplate::LoadTable(PlayerRequestTemplate** table, int count) {
    CleanupTable();
    // The array is taken over even when there is nothing to adopt, so it is freed here and the
    // caller must not touch it again.
    if (!table || count <= 0) {
        delete[] table;
        return;
    }
    s_table = table;
    s_numTableEntries = count;
    IndexTemplates(nullptr);
}

// The entry list, the highest group and the repeat table; the repeat table
// lists the templates with a delay in file order, or in code order without
// a file.
void PlayerRequestTemplate::IndexTemplates(const std::vector<PlayerRequestTemplate*>* fileOrder) {
    for (int code = 0; code < s_numTableEntries; ++code)
        if (s_table[code]) s_entries.push_back(s_table[code]);
    std::vector<PlayerRequestTemplate*> repeating;
    for (PlayerRequestTemplate* t : fileOrder ? *fileOrder : s_entries) {
        s_maxGroup = std::max(s_maxGroup, t->m_group);
        // Membership is settled here; a delay set on a template later does not add it to the
        // repeat table.
        if (t->m_repeatDelay != 0) repeating.push_back(t);
    }
    s_repeatTable = new PlayerRequestTemplate*[repeating.size() + 1];
    std::copy(repeating.begin(), repeating.end(), s_repeatTable);
    s_numRepeatTableEntries = static_cast<int>(repeating.size());
}

// The templates are owned through s_table alone; the entry list and repeat table only point to
// them. Resetting the pointers and counts lets this run again on an empty table.
void PlayerRequestTemplate::CleanupTable() {
    std::free(s_tableName);
    s_tableName = nullptr;
    for (int code = 0; code < s_numTableEntries; ++code) delete s_table[code];
    delete[] s_table;
    delete[] s_repeatTable;
    s_table = nullptr;
    s_repeatTable = nullptr;
    s_entries.clear();
    s_numTableEntries = 0;
    s_numRepeatTableEntries = 0;
    s_maxGroup = 0;
}

// Splits at commas: "12,3,0,0,T,250" gives code 12, group 3 and a repeat delay of 250, while
// "7,1,0,0,P,-100,100" gives code 7 and a data range of -100 to 100.
PlayerRequestTemplate::Fields PlayerRequestTemplate::ParseValue(const char* value) {
    std::string text(value, strnlen(value, kValueParsed));
    std::vector<std::string> field;
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        field.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Missing trailing fields become empty strings, which read as 0, so the fixed indexes below
    // stay in bounds.
    field.resize(std::max<size_t>(field.size(), 7));
    Fields f;
    f.code = ParseNumber(field[0]);
    f.group = ParseNumber(field[1]);
    f.nameId = ParseNumber(field[2]);
    f.descriptionId = ParseNumber(field[3]);
    f.type = TypeOfLetter(field[4]);
    if (f.type == PlayerRequest::Typematic) {
        f.repeatDelay = ParseNumber(field[5]);
    } else {
        f.dataMin = ParseNumber(field[5]);
        f.dataMax = ParseNumber(field[6]);
    }
    return f;
}

void PlayerRequestTemplate::DoLoadTable() {
    char* path = s_tableName;
    // CleanupTable frees s_tableName, so the path is taken out first and put back afterwards.
    s_tableName = nullptr;  // kept across the cleanup
    CleanupTable();
    s_tableName = path;
    if (!path) return;

    ConfigFile file(path);
    std::vector<char> buffer(kSectionBuffer);
    char* names[kMaxLines];
    char* values[kMaxLines];
    int count = 0;
    if (file.GetSectionEntries(kSection, buffer.data(), kSectionBuffer, names, values, kMaxLines, &count) ==
        ConfigFile::Full)
        debug("WARNING: request file %s: only the first %d lines are read", path, kMaxLines);

    struct Line {
        const char* name;
        Fields fields;
    };
    std::vector<Line> lines;
    int highest = -1;
    for (int i = 0; i < count; ++i) {
        if (!values[i] || !*names[i]) {
            debug("WARNING: request file %s: line \"%s\" is not name=value; ignored", path, names[i]);
            continue;
        }
        Fields f = ParseValue(values[i]);
        // Checked before the code can influence the table size or serve as an index.
        if (f.code < 0 || f.code > kMaxCode) {
            debug("WARNING: request file %s: %s has code %d outside 0 to %d; ignored", path, names[i], f.code,
                  kMaxCode);
            continue;
        }
        if (f.group < 0 || f.group > kMaxGroup) {
            debug("WARNING: request file %s: %s has group %d outside 0 to %d; ignored", path, names[i], f.group,
                  kMaxGroup);
            continue;
        }
        if (f.repeatDelay < 0) {
            debug("WARNING: request file %s: %s has a negative repeat delay; it does not repeat", path, names[i]);
            f.repeatDelay = 0;
        }
        lines.push_back({names[i], f});
        highest = std::max(highest, f.code);
    }
    // Leaves s_table null, the same state as before any load.
    if (lines.empty()) return;

    s_numTableEntries = highest + 1;
    // Zero-filled, so unused codes stay null: lines with codes 2 and 7 make eight slots, six of
    // them null.
    s_table = new PlayerRequestTemplate*[s_numTableEntries]();
    std::vector<PlayerRequestTemplate*> inFileOrder;
    for (const Line& line : lines) {
        const Fields& f = line.fields;
        PlayerRequestTemplate*& slot = s_table[f.code];
        if (slot) {
            debug("WARNING: request file %s: %s takes code %d from an earlier line", path, line.name, f.code);
            // The old pointer must leave the list before the template is deleted, or the repeat
            // table would keep a dangling entry. The later line wins and takes its own place in
            // the file order.
            inFileOrder.erase(std::find(inFileOrder.begin(), inFileOrder.end(), slot));
            delete slot;
        }
        slot = new (std::nothrow) PlayerRequestTemplate(f.type, f.code, f.group, f.nameId, f.descriptionId,
                                                        line.name, 0, f.repeatDelay, f.dataMin, f.dataMax);
        if (slot) inFileOrder.push_back(slot);
    }
    IndexTemplates(&inFileOrder);
}

int PlayerRequestTemplate::GetNumTableEntries() { return static_cast<int>(s_entries.size()); }

int PlayerRequestTemplate::GetTable(PlayerRequestTemplate** out, int max) {
    int n = 0;
    for (const PlayerRequestTemplate* t : s_entries) {
        if (n == max) break;
        // The caller gets copies, so changing them does not affect the table. An entry can be null
        // if its allocation failed, and it still counts.
        out[n++] = new (std::nothrow) PlayerRequestTemplate(*t);
    }
    return n;
}

PlayerRequestTemplate* PlayerRequestTemplate::GetTableEntryWithName(const char* name) {
    if (!s_table) DoLoadTable();
    if (!name) return nullptr;
    for (PlayerRequestTemplate* t : s_entries)
        if (strcasecmp(t->m_name, name) == 0) return t;
    return nullptr;
}

PlayerRequestTemplate* PlayerRequestTemplate::GetTableEntryWithCode(int code) {
    if (!s_table) DoLoadTable();
    return Entry(code);
}

PlayerRequestTemplate* PlayerRequestTemplate::Entry(int code) {
    return code >= 0 && code < s_numTableEntries ? s_table[code] : nullptr;
}

void PlayerRequestTemplate::SaveRequest(const PlayerRequest& request, bool arm) {
    PlayerRequestTemplate* t = Entry(request.code);
    if (!t) return;
    // The data is stored for each known code; only the arming below depends on a repeat delay.
    t->m_data = request.data;
    if (t->m_repeatDelay != 0) t->SetRepeatState(arm);
}

// Disarms the repeats but leaves the stored data of the templates as it is.
void PlayerRequestTemplate::ClearRepeatTable() {
    for (int i = 0; i < s_numRepeatTableEntries; ++i) s_repeatTable[i]->SetRepeatState(false);
}
