// Fuzzes the music player's song reader: each input is an .mds song file,
// added and played (which reads it whole), then stopped.
#include <cstdint>
#include <string_view>

#include "fuzz/support/scratch.h"
#include "outside/corekit/corekit.h"
#include "shell/midiplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool quiet = [] {
        debug_set_sink([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    const std::string path =
        vexfuzz::WriteScratch("song.mds", std::string_view(reinterpret_cast<const char*>(bytes), size));
    MidiPlayer* player = MidiPlayer::Create();
    if (player->AddSong(path.c_str()) == 0 && player->Play()) player->Stop();
    MidiPlayer::Destroy();
    return 0;
}
