// Fuzzes the request-file and binding-file readers with the ini layer under
// them. An input is a request file and a binding file separated by a line
// "%%"; without one the input serves as both.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/player.h"
#include "outside/corekit/corekit.h"
#include "platform/inputscript.h"

namespace {

// A folder of the process for the two files, removed at exit; its name is
// plain storage so that it outlives the exit handler.
char folder[] = "/tmp/vexinputfuzz.XXXXXX";

const char* Folder() {
    static const bool made = [] {
        if (!mkdtemp(folder)) return false;
        std::atexit([] {
            for (const char* file : {"/playreq.ini", "/qxplayE.ini"}) std::remove((std::string(folder) + file).c_str());
            rmdir(folder);
        });
        return true;
    }();
    return made ? folder : "/tmp";
}

std::string Write(const char* name, std::string_view bytes) {
    std::string path = std::string(Folder()) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void Quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        debug_open("/dev/null", false, 0);
        debug_set_sink(Quiet, nullptr);
        return true;
    }();
    (void)started;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find("\n%%\n");
    std::string_view requests = split == std::string_view::npos ? input : input.substr(0, split);
    std::string_view bindings = split == std::string_view::npos ? input : input.substr(split + 4);
    std::string requestFile = Write("playreq.ini", requests);
    std::string bindingFile = Write("qxplayE.ini", bindings);

    platform::input::Reset();
    platform::input::JoystickSpec stick;
    stick.axes = 0xFF;
    stick.buttons = 32;
    stick.hats = 4;
    platform::input::AttachJoystick(stick);

    Player::LoadTemplates(requestFile.c_str());
    PlayerRequestTemplate* copies[16];
    int n = PlayerRequestTemplate::GetTable(copies, 16);
    for (int i = 0; i < n; ++i) {
        char name[PlayerRequestTemplate::kNameMax + 1];
        PlayerRequestTemplate::GetTableEntryWithName(copies[i]->GetName(name));
        delete copies[i];
    }
    Player::CreateInstance(16, nullptr, nullptr,
                           Player::DeviceKeyboard | Player::DeviceMouse | Player::DeviceJoystick);
    Player* player = Player::Instance();
    player->LoadConfig(bindingFile.c_str());
    player->UpdateConfig(bindingFile.c_str());
    player->ActivateAll();
    PlayerRequest request;
    while (player->GetNextRequest(request, true)) {
    }
    Player::DestroyInstance();
    return 0;
}
