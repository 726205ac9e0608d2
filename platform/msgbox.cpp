// Headless message boxes: scripted answers, logged and recorded.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/user.h"

namespace {

struct Answer {
    const char* name;
    int id;
};
// The table is read both ways: NameOf turns an id into its name for the log, and ReadScriptLocked
// turns a name or its number into an id.
constexpr Answer kAnswers[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
                               {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},       {"IDNO", IDNO}};

// An id outside the table gives "?", which can happen because PushMessageBoxAnswer queues its
// argument unchecked.
const char* NameOf(int id) {
    for (const Answer& a : kAnswers) {
        if (a.id == id) return a.name;
    }
    return "?";
}

// Nobody answers a headless box: a box asked again and again without a
// scripted answer (a retry loop) gets its last button (Cancel, No) after
// this many first-button answers, so that the run cannot hang.
constexpr int kUnansweredRepeats = 16;
// The record is for tests; a long run keeps only its first boxes.
constexpr size_t kMaxRecorded = 4096;

// The lock guards all the other fields; the functions below take it before they touch the script,
// the repeat count or the records.
struct Boxes {
    std::mutex lock;
    bool scriptRead = false;
    std::deque<int> script;
    std::string lastUnanswered;  // text, caption and type of the last unscripted box
    int unansweredRepeats = 0;
    std::vector<platform::MessageBoxRecord> shown;
    std::vector<UINT> beeps;
};

// The object is allocated once and not deleted, so a box shown while static objects are destroyed
// at exit still finds a live lock and lists.
Boxes& State() {
    static auto* boxes = new Boxes;
    return *boxes;
}

// The answers of VEXMSGBOX come first, once (caller holds the lock).
void ReadScriptLocked() {
    Boxes& boxes = State();
    if (boxes.scriptRead) return;
    boxes.scriptRead = true;
    const char* list = std::getenv("VEXMSGBOX");
    std::string text = list ? list : "";
    for (size_t begin = 0; begin < text.size();) {
        // Without a further comma, find gives npos and min cuts it to the text's end, so begin
        // then passes the end and the loop stops. Items are not trimmed: in "IDYES, IDNO" the
        // second starts with a space, matches nothing and is only warned about.
        size_t end = std::min(text.find(',', begin), text.size());
        std::string item = text.substr(begin, end - begin);
        begin = end + 1;
        int id = 0;
        for (const Answer& a : kAnswers) {
            if (item == a.name || item == std::to_string(a.id)) id = a.id;
        }
        if (id) {
            boxes.script.push_back(id);
        } else {
            debug("WARNING: VEXMSGBOX answer \"%s\" is not IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES or IDNO",
                  item.c_str());
        }
    }
}

// The order matters to MessageBoxA: the front button is the default answer and the back one ends a
// run of repeated boxes. The mask first drops the icon and other flag bits; an unknown type gets a
// lone OK.
std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string body = text ? text : "", title = caption ? caption : "Error";
    std::vector<int> buttons = Buttons(type);
    int answer = buttons.front();
    {
        std::lock_guard<std::mutex> guard(State().lock);
        ReadScriptLocked();
        auto& script = State().script;
        if (!script.empty()) {
            int scripted = script.front();
            // The entry is used up even when this box lacks that button, so one misplaced answer
            // does not hold up those behind it.
            script.pop_front();
            if (std::find(buttons.begin(), buttons.end(), scripted) != buttons.end()) {
                answer = scripted;
            } else {
                debug("WARNING: MessageBoxA: scripted answer %s is not a button of this box, %s taken",
                      NameOf(scripted), NameOf(answer));
            }
        }
        if (script.empty() && answer == buttons.front()) {
            std::string key = body + '\n' + title + '\n' + std::to_string(type);
            int& repeats = State().unansweredRepeats;
            // The first showing sets 0 and the same text, caption and type again adds one, so the
            // seventeenth showing in a row reaches 16 and gets the last button. A different box
            // that comes here starts again at 0.
            repeats = key == State().lastUnanswered ? repeats + 1 : 0;
            State().lastUnanswered = std::move(key);
            if (repeats >= kUnansweredRepeats && buttons.size() > 1) {
                answer = buttons.back();
                debug("ERROR: MessageBoxA \"%s\" asked %d times with nobody to answer; %s taken", title.c_str(),
                      repeats + 1, NameOf(answer));
            }
        }
        if (State().shown.size() < kMaxRecorded) State().shown.push_back({owner, body, title, type, answer});
    }
    debug("MessageBoxA \"%s\": \"%s\" (flags 0x%X) -> %s", title.c_str(), body.c_str(), type, NameOf(answer));
    return answer;
}

BOOL MessageBeep(UINT type) {
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().beeps.push_back(type);
    }
    debug("MessageBeep (0x%X)", type);
    return TRUE;
}

namespace platform {

void PushMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Reading VEXMSGBOX before the push keeps its answers ahead of this one; read later, they
    // would be queued behind it.
    ReadScriptLocked();
    State().script.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().shown;
}

std::vector<UINT> MessageBeeps() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().beeps;
}

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().shown.clear();
    State().beeps.clear();
    State().script.clear();
    // The next box or pushed answer reads VEXMSGBOX again, so its answers come afresh after a
    // clear.
    State().scriptRead = false;
    State().lastUnanswered.clear();
    State().unansweredRepeats = 0;
}

}  // namespace platform
