// Fuzzes the request-file and binding-file readers with the ini layer under
// them. An input is a request file and a binding file separated by a line
// "%%"; without one the input serves as both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/player.h"
#include "outside/corekit/corekit.h"
#include "platform/inputscript.h"
#include "fuzz/support/scratch.h"

namespace {

void Quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initialiser of a static runs once per process, so the log is set up on the first input
    // only.
    static bool started = [] {
        debug_open("/dev/null", false, 0);
        debug_set_sink(Quiet, nullptr);
        return true;
    }();
    (void)started;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The match includes both line breaks, so a "%%" at the very start does not split. In
    // "a\n%%\nb" split is 1 and the bindings start at 5; since four characters matched, split + 4
    // never passes the end.
    size_t split = input.find("\n%%\n");
    std::string_view requests = split == std::string_view::npos ? input : input.substr(0, split);
    std::string_view bindings = split == std::string_view::npos ? input : input.substr(split + 4);
    std::string requestFile = vexfuzz::WriteScratch("playreq.ini", requests);
    std::string bindingFile = vexfuzz::WriteScratch("qxplayE.ini", bindings);

    // Input state outlives a call, so it is reset for each input, and the stick is attached again
    // after that.
    platform::input::Reset();
    platform::input::JoystickSpec stick;
    stick.axes = 0xFF;
    stick.buttons = 32;
    stick.hats = 4;
    platform::input::AttachJoystick(stick);

    Player::LoadTemplates(requestFile.c_str());
    PlayerRequestTemplate* copies[16];
    // The entries are copies that belong to the caller, at most 16 of them, and each is deleted
    // after its name has been looked up again.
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
    // Updates from the same file that was just loaded, so the bindings meet their own source a
    // second time.
    player->UpdateConfig(bindingFile.c_str());
    player->ActivateAll();
    PlayerRequest request;
    // The body is empty because the call itself takes the requests; the loop ends when none is
    // left.
    while (player->GetNextRequest(request, true)) {
    }
    // The player is a single shared instance, so it must go before the next input creates its own.
    Player::DestroyInstance();
    return 0;
}
