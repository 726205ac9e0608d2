// Writes the seeds of the input fuzzer into the folder given: the default
// data files and small files at the readers' limits.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so its seed is still written,
// only with that part empty. Binary mode keeps the line ends as they are.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns false if the file cannot be opened or a write fails. The texts come from IniFile::Text,
// so a seed holds what the ini layer writes, not the raw bytes of the data file.
bool Seed(const std::string& folder, const std::string& name, const platform::IniFile& requests,
          const platform::IniFile& bindings) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    // The same four characters the fuzzer looks for; the two must change together.
    out << requests.Text() << "\n%%\n" << bindings.Text();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: input_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    std::string data = std::string(VEX_SOURCE_DIR) + "/data/";
    bool ok = Seed(folder, "default", platform::IniFile::Parse(Read(data + "playreq.ini"), "playreq.ini"),
                   platform::IniFile::Parse(Read(data + "qxplayE.ini"), "qxplayE.ini"));
    // Seed stands to the left of && so that it runs even after an earlier failure, while ok still
    // remembers that failure.
    ok = Seed(folder, "debug", platform::IniFile::Parse(Read(data + "dbgreq.ini"), "dbgreq.ini"),
              platform::IniFile::Parse(Read(data + "dbgplay.ini"), "dbgplay.ini")) &&
         ok;

    // The options window's default binding files, as the data set writes them.
    for (const char* from : {"qxplayE.ini", "dbgplay.ini"}) {
        // Puts one comment line ahead of the bindings, so these seeds differ from the first two by
        // a leading comment. Both are paired with playreq.ini, even the one made from dbgplay.ini.
        const std::string text = std::string("; The default bindings the keyboard tab goes back to, as ") + from +
                                 " has them.\n" + Read(data + from);
        ok = Seed(folder, std::string("default-") + from, platform::IniFile::Parse(Read(data + "playreq.ini"), "playreq.ini"),
                  platform::IniFile::Parse(text, from)) &&
             ok;
    }

    platform::IniFile requests, bindings;
    requests.Set("playreq", "Fire", "505,4,1,2,T,150");
    requests.Set("playreq", "StickX", "15,0,1,2,P,-100,100");
    requests.Set("playreq", "Dup", "505,1,0,0,r,-5,5");
    // Too large for a 32-bit integer, whose signed limit is 2147483647.
    requests.Set("playreq", "Huge", "99999999999,1");
    requests.Set("playreq", std::string(60, 'N'), "7,300,0,0,x");
    requests.Set("playreq", "Quoted", "\"8,1,0,0\"");
    // Lower case on purpose of the data: the request above is spelt "Fire", so the lookup meets a
    // name that differs only in case.
    bindings.Set("Keyboard", "Key_Space", "fire");
    // The quotes are part of the value, as in the "Quoted" request above.
    bindings.Set("Keyboard", "Alt+Ctrl+Shift+Key_NumpadSubtact", "\"Dup\"");
    // Names no request in this seed, as the long one defined above has 60 letters, not 80.
    bindings.Set("Keyboard", "Key_F1", std::string(80, 'N'));
    bindings.Set("Joystick1", "Joy_DeadZone", "250");
    // A key that is present with an empty value.
    bindings.Set("Joystick1", "Joy_Saturation", "");
    bindings.Set("Joystick1", "Ctrl+Joy_Y", "StickX");
    bindings.Set("Joystick1", "Joy_Hat4Center", "Fire");
    bindings.Set("Mouse", "Mouse_Button4Down", "Fire");
    bindings.Set("Mouse", "Shift+Mouse_Z", "StickX");
    ok = Seed(folder, "limits", requests, bindings) && ok;
    return ok ? 0 : 1;
}
