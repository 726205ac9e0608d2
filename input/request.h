// Requests and their templates. Every request the input library can make
// is described once by a template, read from the request file; the
// templates form one process-wide table indexed by request code.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

// One input event as the main program sees it.
class PlayerRequest {
public:
    // Copied from the template's type letter: T, P or R; the library only
    // carries it.
    enum Type : int32_t { Plain = 0, Typematic = 1, Position = 2, Relative = 3 };

    PlayerRequest() = default;
    PlayerRequest(Type type, int code, int data) : type(type), code(code), data(data) {}
    PlayerRequest(const PlayerRequest&) = default;
    PlayerRequest& operator=(const PlayerRequest&) = default;
    virtual ~PlayerRequest() = default;

    // A new request (the caller owns it) from the template of that name, or
    // null.
    static PlayerRequest* MakePlayerRequestFromName(const char* name);
    // The name of the request's template into buffer (at least 51 bytes),
    // or "" when there is none; returns buffer.
    static char* MakeNameFromPlayerRequest(char* buffer, const PlayerRequest& request);

    Type type = Plain;
    int32_t code = -1;  // index of the template in the table; -1 none
    int32_t data = 0;   // axis position, or the template's current data
};

class PlayerRequestTemplate {
public:
    static constexpr int kNameMax = 50;  // characters kept of a name
    // Codes above this are refused: a typo must not size the table.
    static constexpr int kMaxCode = 4095;
    // Groups above this are refused: each group has an activation flag.
    static constexpr int kMaxGroup = 255;

    PlayerRequestTemplate(PlayerRequest::Type type, int code, int group, int nameId, int descriptionId,
                          const char* name, int data, int repeatDelay, int dataMin, int dataMax);
    PlayerRequestTemplate(const PlayerRequestTemplate& other);  // user data becomes 0
    PlayerRequestTemplate& operator=(const PlayerRequestTemplate& other);
    virtual ~PlayerRequestTemplate() = default;

    PlayerRequest::Type GetType() const { return m_type; }
    void SetType(PlayerRequest::Type type) { m_type = type; }
    int GetCode() const { return m_code; }
    void SetCode(int code) { m_code = code; }
    int GetGroupId() const { return m_group; }
    void SetGroupId(int group) { m_group = group; }
    int GetNameId() const { return m_nameId; }
    int GetDescriptionId() const { return m_descriptionId; }
    // Copies the name into buffer (at least kNameMax + 1 bytes); returns it.
    char* GetName(char* buffer) const;
    void SetName(const char* name);  // cut at kNameMax characters
    int GetData() const { return m_data; }
    void SetData(int data) { m_data = data; }
    int GetDataMin() const { return m_dataMin; }
    void SetDataMin(int value) { m_dataMin = value; }
    int GetDataMax() const { return m_dataMax; }
    void SetDataMax(int value) { m_dataMax = value; }
    int GetRepeatDelay() const { return m_repeatDelay; }
    void SetRepeatDelay(int milliseconds) { m_repeatDelay = milliseconds; }
    bool GetRepeatState() const { return m_repeatArmed; }
    void SetRepeatState(bool armed);  // also stops the repeat timer
    DWORD GetUserData() const { return m_userData; }

    void MakePlayerRequest(PlayerRequest& request) const;
    // True when an armed repeat is due: the first check after arming starts
    // the timer, later ones fire once a repeat delay has passed since then.
    bool NeedsRepeat();

    // ---- the table ----
    // Reads the request file at path (none for a null or empty path).
    static void LoadTable(const char* path);
    // Adopts an array (new[]) of count templates (new) indexed by code.
    static void LoadTable(PlayerRequestTemplate** table, int count);
    static void CleanupTable();
    static int GetNumTableEntries();
    // Fills out with new copies of at most max entries, in code order; the
    // caller owns them. Returns their number.
    static int GetTable(PlayerRequestTemplate** out, int max);
    // Case-insensitive; the first in code order. Both lookups load the
    // table from the remembered path when it is empty.
    static PlayerRequestTemplate* GetTableEntryWithName(const char* name);
    static PlayerRequestTemplate* GetTableEntryWithCode(int code);
    // The entry of a code without loading anything: for bindings.
    static PlayerRequestTemplate* Entry(int code);
    static int GetMaxGroup() { return s_maxGroup; }
    // Stores the request's data into its template; a repeating template is
    // armed or disarmed and its timer stopped.
    static void SaveRequest(const PlayerRequest& request, bool arm);
    static void ClearRepeatTable();
    // The repeating templates in file order (not owned).
    static PlayerRequestTemplate* const* RepeatTable() { return s_repeatTable; }
    static int NumRepeatTableEntries() { return s_numRepeatTableEntries; }

protected:
    struct Fields {
        PlayerRequest::Type type = PlayerRequest::Plain;
        int code = 0, group = 0, nameId = 0, descriptionId = 0;
        int repeatDelay = 0, dataMin = 0, dataMax = 0;
    };
    static void DoLoadTable();
    static Fields ParseValue(const char* value);

private:
    static void IndexTemplates(const std::vector<PlayerRequestTemplate*>* fileOrder);

    PlayerRequest::Type m_type;
    int32_t m_code;
    int32_t m_group;
    int32_t m_nameId;
    int32_t m_descriptionId;
    char m_name[kNameMax + 1];
    int32_t m_data;
    int32_t m_dataMin;
    int32_t m_dataMax;
    int32_t m_repeatDelay;
    bool m_repeatArmed = false;
    // The repeat timer runs on the game's millisecond clock (monotonic, and
    // the one tests drive), not on the wall clock.
    bool m_repeatTimerStarted = false;
    DWORD m_repeatTimerStart = 0;
    DWORD m_userData = 0;

    static PlayerRequestTemplate** s_table;  // owned, indexed by code
    static int s_numTableEntries;            // highest code + 1
    static PlayerRequestTemplate** s_repeatTable;
    static int s_numRepeatTableEntries;
    static char* s_tableName;
    static int s_maxGroup;
    static std::vector<PlayerRequestTemplate*> s_entries;  // the non-null entries in code order
};
