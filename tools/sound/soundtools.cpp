/*
 * Builds three binary forms from plain data: MIDI stream files, songs parsed from text, and
 * sound-list resources. SongFromText gathers timed events, sorts them, then turns absolute ticks
 * into deltas and cuts the run into blocks. WriteMids takes such a song, or one filled in by hand,
 * and lays its blocks out behind a RIFF header. The stages share no state, so the caller carries
 * the MidsSong from one to the other.
 */
#include "tools/sound/soundtools.h"

#include <algorithm>
#include <sstream>

namespace soundtools {

namespace {

constexpr uint32_t kLongEvent = 0x80000000u;
constexpr uint32_t kTempoEvent = 0x01000000u;
constexpr size_t kEventsPerBlock = 128;

void Put(std::string& out, uint32_t word) { out.append(reinterpret_cast<const char*>(&word), 4); }

// A block's events as played (with stream ids) or as stored.
std::string EventBytes(const MidsBlock& block, bool streamIds) {
    std::string out;
    for (const MidsEvent& e : block.events) {
        Put(out, e.delta);
        if (streamIds) Put(out, 0);
        Put(out, e.event);
        if (e.event & kLongEvent) {
            std::string parameters(e.parameters.begin(), e.parameters.end());
            // Parameters are padded with zeros to whole 32-bit words, so 5 bytes take 8 and 8 stay
            // 8; the next event then starts on a word boundary.
            parameters.resize((parameters.size() + 3) & ~size_t{3}, '\0');
            out += parameters;
        }
    }
    return out;
}

}  // namespace

std::string WriteMids(const MidsSong& song) {
    std::string data;
    Put(data, static_cast<uint32_t>(song.blocks.size()));
    uint32_t largest = 0;
    for (const MidsBlock& block : song.blocks) {
        const std::string events = EventBytes(block, song.streamIds);
        // Measured with stream ids even when they are not stored: 128 short events take 1024 bytes
        // in the file but 1536 as played.
        largest = std::max(largest, static_cast<uint32_t>(EventBytes(block, true).size()));
        Put(data, block.startTick);
        Put(data, static_cast<uint32_t>(events.size()));
        data += events;
    }
    std::string out = "RIFF";
    // Counts everything after this word: the form name, the fmt header and its body, the data
    // header and the data. The block count is already inside data, so a song with no blocks gives
    // 36.
    Put(out, static_cast<uint32_t>(4 + 8 + 12 + 8 + data.size()));
    out += "MIDSfmt ";
    Put(out, 12);
    Put(out, song.timeDivision);
    Put(out, largest);
    Put(out, song.streamIds ? 0 : 1);
    out += "data";
    Put(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

bool SongFromText(std::string_view text, MidsSong* song, std::string* error) {
    struct Timed {
        uint32_t tick;
        int order;  // at one tick: set-up first, then notes off, then notes on
        uint32_t event;
    };
    std::vector<Timed> timed;
    uint32_t division = 96, tempo = 120;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        uint32_t a = 0, b = 0, key = 0, velocity = 100, channel = 0;
        bool ok = true;
        if (word == "division") {
            ok = static_cast<bool>(words >> division) && division > 0 && division < 0x8000;
        } else if (word == "tempo") {
            ok = static_cast<bool>(words >> tempo) && tempo > 0 && tempo <= 1000;
        } else if (word == "program") {
            ok = static_cast<bool>(words >> channel >> a) && channel < 16 && a < 128;
            if (ok) timed.push_back({0, 0, 0xC0 | channel | (a << 8)});
        } else if (word == "note") {
            ok = static_cast<bool>(words >> a >> b >> key) && key < 128 && b > 0;
            // With nothing after the key, both reads leave their targets alone, so velocity stays
            // 100 and channel 0.
            if (ok && (words >> velocity)) words >> channel;
            ok = ok && velocity > 0 && velocity < 128 && channel < 16;
            if (ok) {
                // Status and channel share the low byte: key 60 at velocity 100 on channel 0 gives
                // 0x643C90.
                timed.push_back({a, 2, 0x90 | channel | (key << 8) | (velocity << 16)});
                timed.push_back({a + b, 1, 0x80 | channel | (key << 8)});
            }
        } else {
            ok = false;
        }
        std::string rest;
        if (!ok || (words >> rest && rest[0] != '#')) {
            *error = "line " + std::to_string(number) + ": " + line;
            // The song is not touched before all lines have passed, so a failure leaves the
            // caller's copy as it was.
            return false;
        }
    }
    // Order -1 puts the tempo ahead of the programs at tick 0. The value is microseconds per
    // quarter note, 500000 for tempo 120.
    timed.push_back({0, -1, kTempoEvent | (60000000u / tempo)});
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& x, const Timed& y) {
        return x.tick != y.tick ? x.tick < y.tick : x.order < y.order;
    });

    *song = MidsSong{};
    song->timeDivision = division;
    uint32_t last = 0;
    for (const Timed& t : timed) {
        // A new block opens at the first event and after every 128, but deltas run on across the
        // cut.
        if (song->blocks.empty() || song->blocks.back().events.size() == kEventsPerBlock)
            song->blocks.push_back({t.tick, {}});
        song->blocks.back().events.push_back({t.tick - last, t.event, {}});
        last = t.tick;
    }
    return true;
}

nob::Blob WriteSoundList(const std::vector<SoundListItem>& items) {
    nob::Blob blob;
    for (const SoundListItem& item : items) {
        blob.Put(item.key);
        blob.Put(item.soundId);
        blob.Put(uint32_t{0});
    }
    return blob;
}

}  // namespace soundtools
