// Writers of the music and sound formats the program reads, for the
// data-set builder and for tests: prepared MIDI stream files (RIFF "MIDS"),
// songs from their readable source (README.md), and sound-list resources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/nob/nobwriter.h"

namespace soundtools {

struct MidsEvent {
    uint32_t delta = 0;  // ticks since the previous event
    uint32_t event = 0;  // MEVT_ type in the top byte (MEVT_F_LONG for long events)
    std::vector<uint8_t> parameters;  // a long event's bytes
};

struct MidsBlock {
    uint32_t startTick = 0;
    std::vector<MidsEvent> events;
};

struct MidsSong {
    uint32_t timeDivision = 96;  // ticks per quarter note
    bool streamIds = true;       // false: the events carry no stream id (format flag bit 0)
    std::vector<MidsBlock> blocks;
};

// The file's bytes. The largest block size is that of the biggest block as
// played: three words per event.
std::string WriteMids(const MidsSong& song);

// A song from its source text; false with the reason on a malformed line.
bool SongFromText(std::string_view text, MidsSong* song, std::string* error);

// A sound-list resource: 12-byte entries {key, sound resource id, 0}.
struct SoundListItem {
    int32_t key;
    int32_t soundId;
};
nob::Blob WriteSoundList(const std::vector<SoundListItem>& items);

}  // namespace soundtools
