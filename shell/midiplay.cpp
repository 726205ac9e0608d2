/*
 * Plays one song at a time through a Windows MIDI stream. Play resolves the current list position
 * to a song, LoadSong turns its file into a single run of header-plus-buffer blocks, OpenStream
 * opens the device, and all blocks are queued before the stream is started. The device hands the
 * blocks back through DeviceCallback, which counts them and raises a flag that Service turns into
 * a Step to the next song. The device works directly on the memory in blocks_, so Close takes the
 * blocks back before freeing them.
 */
#include "shell/midiplay.h"

#include <algorithm>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "shell/music.h"
#include "shell/randtab.h"

MidiPlayer* MidiPlayer::s_instance = nullptr;

namespace {

constexpr uint32_t kMaxBlockBytes = 0x10000;   // a stream buffer holds at most 64 KB
constexpr size_t kMaxBlockMemory = 16u << 20;  // all blocks of one song

FOURCC Fourcc(const char (&id)[5]) { return mmioFOURCC(id[0], id[1], id[2], id[3]); }

// A memory file positioned in a chunk of the song's "MIDS" form.
class SongChunk {
public:
    // The memory file reads straight from the vector, which must outlive this object and keep its
    // size. Each object searches from the start of the song, so the order of the chunks does not
    // matter. On success the file stands at the first byte of the chunk's data.
    SongChunk(std::vector<char>& bytes, const char (&id)[5]) {
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = bytes.data();
        info.cchBuffer = static_cast<LONG>(bytes.size());
        file_ = mmioOpenA(nullptr, &info, MMIO_READ);
        if (!file_) return;
        MMCKINFO form{};
        form.fccType = Fourcc("MIDS");
        chunk_.ckid = Fourcc(id);
        found_ = mmioDescend(file_, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
                 mmioDescend(file_, &chunk_, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    }
    ~SongChunk() {
        if (file_) mmioClose(file_, 0);
    }
    SongChunk(const SongChunk&) = delete;
    SongChunk& operator=(const SongChunk&) = delete;

    bool Found() const { return found_; }
    DWORD Size() const { return chunk_.cksize; }
    // Call only once Found is true. A short read counts as a failure; successive calls continue
    // where the last one ended.
    bool Read(void* out, DWORD bytes) {
        return mmioRead(file_, static_cast<HPSTR>(out), static_cast<LONG>(bytes)) == static_cast<LONG>(bytes);
    }

private:
    HMMIO file_ = nullptr;
    MMCKINFO chunk_{};
    bool found_ = false;
};

// Events without stream ids become {delta, 0, event} words; long events
// keep their parameter words. Bytes written, or -1 when the block does not
// hold whole events or the result does not fit.
long ExpandEvents(const uint32_t* in, size_t words, uint32_t* out, size_t capacity) {
    size_t at = 0, written = 0;
    while (at < words) {
        if (words - at < 2) return -1;
        const uint32_t delta = in[at], event = in[at + 1];
        at += 2;
        // The parameter length is in bytes and is padded to whole words: 5 bytes take (5 + 3) / 4
        // = 2 words.
        const size_t parameters = (event & MEVT_F_LONG) ? (MEVT_EVENTPARM(event) + 3) / 4 : 0;
        // Both sides are checked before anything is written. With a capacity of 6 words two short
        // events fit, and a third fails because 6 + 3 > 6.
        if (parameters > words - at || written + 3 + parameters > capacity) return -1;
        out[written++] = delta;
        out[written++] = 0;
        out[written++] = event;
        std::memcpy(out + written, in + at, parameters * 4);
        written += parameters;
        at += parameters;
    }
    return static_cast<long>(written * 4);
}

}  // namespace

// Any pointer to the earlier player is dangling after this call.
MidiPlayer* MidiPlayer::Create() {
    Destroy();
    s_instance = new MidiPlayer;
    return s_instance;
}

void MidiPlayer::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

MidiPlayer::MidiPlayer() { BuildRandomTables(); }

MidiPlayer::~MidiPlayer() {
    Stop();
    Close();
}

int MidiPlayer::AddSong(const char* path) {
    if (!path || !*path || SongCount() >= kMaxSongs) return -1;
    songs_.emplace_back(path);
    return SongCount() - 1;
}

// The song number is not checked against the song list here; Play does that when the entry's turn
// comes.
int MidiPlayer::AddSongToMood(int mood, int song) {
    if (mood < 0 || mood >= kMoods || song < 0 || static_cast<int>(moods_[mood].size()) >= kMaxMoodSongs) return -1;
    moods_[mood].push_back(song);
    return static_cast<int>(moods_[mood].size()) - 1;
}

bool MidiPlayer::SelectMood(int mood) {
    if (mood < -1 || mood >= kMoods) return false;
    mood_ = mood;
    // The old position means nothing in the new list. From -1 a forward step in sequential or loop
    // mode lands on 0.
    current_ = -1;
    return true;
}

int MidiPlayer::ListLength() const {
    return mood_ < 0 ? SongCount() : static_cast<int>(moods_[mood_].size());
}

bool MidiPlayer::LoadSong(const std::string& path) {
    std::vector<char> bytes;
    if (!ReadMusicFile(path.c_str(), &bytes)) {
        debug("ERROR: MidiPlayer: cannot read the song %s", path.c_str());
        return false;
    }
    uint32_t format[3];
    {
        SongChunk fmt(bytes, "fmt ");
        if (!fmt.Found() || fmt.Size() < sizeof format || !fmt.Read(format, sizeof format)) {
            debug("ERROR: MidiPlayer: %s has no stream format", path.c_str());
            return false;
        }
    }
    timeFormat_ = format[0];
    maxBlock_ = format[1];
    formatFlags_ = format[2];
    const bool expand = formatFlags_ & 1;  // the events carry no stream ids

    SongChunk data(bytes, "data");
    uint32_t count = 0;
    if (!data.Found() || !data.Read(&count, 4)) {
        debug("ERROR: MidiPlayer: %s has no stream data", path.c_str());
        return false;
    }
    // Rounded up to a multiple of 8 so that each header in the run stays aligned: a sum of 1001
    // becomes 1008.
    const size_t stride = (sizeof(MIDIHDR) + maxBlock_ + 7) & ~size_t{7};
    // Each block takes at least 8 bytes for its start tick and length, after the 4-byte count: a
    // chunk of 100 bytes can hold at most (100 - 4) / 8 = 12. The size test comes first because
    // the subtraction is unsigned.
    const bool countFits = data.Size() >= 4 && count > 0 && count <= (data.Size() - 4) / 8;
    // 12 bytes is the smallest expanded event, three words without parameters.
    if (maxBlock_ < 12 || maxBlock_ > kMaxBlockBytes || !countFits || count * stride > kMaxBlockMemory) {
        debug("ERROR: MidiPlayer: %s: bad block size %u or count %u", path.c_str(), maxBlock_, count);
        return false;
    }
    blocks_.assign(count * stride, 0);
    std::vector<uint32_t> compact;
    for (uint32_t b = 0; b < count; ++b) {
        auto* header = reinterpret_cast<MIDIHDR*>(blocks_.data() + b * stride);
        auto* buffer = reinterpret_cast<uint8_t*>(header) + sizeof(MIDIHDR);
        uint32_t block[2];  // start tick, bytes
        bool ok = data.Read(block, sizeof block);
        long recorded = -1;
        if (ok && !expand) {
            ok = block[1] <= maxBlock_ && data.Read(buffer, block[1]);
            recorded = block[1];
        } else if (ok && block[1] % 4 == 0 && block[1] <= kMaxBlockBytes) {
            compact.resize(block[1] / 4);
            auto* words = reinterpret_cast<uint32_t*>(buffer);
            if (data.Read(compact.data(), block[1]))
                recorded = ExpandEvents(compact.data(), compact.size(), words, maxBlock_ / 4);
            ok = recorded >= 0;
        } else {
            ok = false;
        }
        if (!ok) {
            debug("ERROR: MidiPlayer: %s: block %u is malformed", path.c_str(), b);
            blocks_.clear();
            return false;
        }
        // Points into blocks_ itself, so the vector must not be resized until Close has released
        // the headers.
        header->lpData = reinterpret_cast<LPSTR>(buffer);
        header->dwBufferLength = maxBlock_;
        header->dwBytesRecorded = static_cast<DWORD>(recorded);
        header->dwFlags = 0;
    }
    // Set last: a failed load leaves the count at 0, and Play takes 0 to mean that no song is
    // loaded.
    blockCount_ = static_cast<int>(count);
    return true;
}

bool MidiPlayer::OpenStream() {
    device_ = MIDI_MAPPER;
    if (midiStreamOpen(&stream_, &device_, 1, reinterpret_cast<DWORD_PTR>(&DeviceCallback),
                       reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        stream_ = nullptr;
        return false;
    }
    // The time division has to be set while the stream is not yet running. If this fails the
    // stream remains open, and Play's error path closes it.
    MIDIPROPTIMEDIV division{sizeof division, timeFormat_};
    return midiStreamProperty(stream_, reinterpret_cast<LPBYTE>(&division), MIDIPROP_SET | MIDIPROP_TIMEDIV) ==
           MMSYSERR_NOERROR;
}

void MidiPlayer::Close() {
    if (stream_) {
        HMIDIOUT out = reinterpret_cast<HMIDIOUT>(stream_);
        // Makes the device return the blocks it still holds; a header cannot be unprepared while
        // it is queued.
        midiOutReset(out);
        const size_t stride = blockCount_ ? blocks_.size() / blockCount_ : 0;
        for (int b = 0; b < blockCount_; ++b)
            midiOutUnprepareHeader(out, reinterpret_cast<MIDIHDR*>(blocks_.data() + b * stride), sizeof(MIDIHDR));
        midiStreamClose(stream_);  // no callback runs after it
        stream_ = nullptr;
        device_ = MIDI_MAPPER;
    }
    blocks_.clear();
    blockCount_ = 0;
    songEnded_ = false;
}

void MidiPlayer::ApplyVolume() {
    if (!stream_) return;
    // Scaled to 16 bits, then copied to the left and right halves: 50 gives 50 * 65535 / 100 =
    // 32767, sent as 0x7FFF7FFF.
    const DWORD v = static_cast<DWORD>(volume_) * 0xFFFF / 100;
    midiOutSetVolume(reinterpret_cast<HMIDIOUT>(stream_), v | (v << 16));
}

void MidiPlayer::SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    ApplyVolume();
}

bool MidiPlayer::Play() {
    if (state_ == kPaused) return Resume();
    if (current_ < 0) {
        NextSong();
        if (current_ < 0) return false;
    }
    if (state_ == kPlaying) return false;
    if (current_ >= ListLength()) return false;
    // current_ is a position in the active list, not a song number: with a mood list of {7, 2},
    // position 1 plays song 2.
    const int song = mood_ < 0 ? current_ : moods_[mood_][current_];
    if (song < 0 || song >= SongCount()) {
        debug("WARNING: MidiPlayer: mood %d names song %d, which is not there", mood_, song);
        return false;
    }
    if (blockCount_ == 0 && !LoadSong(songs_[song])) return false;
    // Reset before the stream opens, as the callback counts from the first returned block.
    returned_ = 0;
    songEnded_ = false;
    bool ok = OpenStream();
    ApplyVolume();
    const size_t stride = blocks_.size() / blockCount_;
    // A stream opens paused, so the blocks only queue up here and sound once it is restarted
    // below.
    for (int b = 0; ok && b < blockCount_; ++b) {
        auto* header = reinterpret_cast<MIDIHDR*>(blocks_.data() + b * stride);
        ok = midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(stream_), header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR &&
             midiStreamOut(stream_, header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR;
    }
    ok = ok && midiStreamRestart(stream_) == MMSYSERR_NOERROR;
    if (!ok) {
        debug("ERROR: MidiPlayer: the MIDI device refused %s", songs_[song].c_str());
        Close();
        return false;
    }
    state_ = kPlaying;
    return true;
}

bool MidiPlayer::Stop() {
    if (state_ == kStopped) return true;
    // Changed before the stream stops: stopping returns the queued blocks through the callback,
    // which would otherwise take them for the end of the song.
    state_ = kStopped;
    const bool ok = midiStreamStop(stream_) == MMSYSERR_NOERROR;
    Close();
    return ok;
}

bool MidiPlayer::Pause() {
    if (state_ != kPlaying || midiStreamPause(stream_) != MMSYSERR_NOERROR) return false;
    state_ = kPaused;
    return true;
}

bool MidiPlayer::Resume() {
    if (state_ != kPaused || midiStreamRestart(stream_) != MMSYSERR_NOERROR) return false;
    state_ = kPlaying;
    return true;
}

void MidiPlayer::Step(int direction) {
    const int n = ListLength();
    if (n == 0) {
        current_ = -1;
        return;
    }
    // Saved first because Stop overwrites it; the new song takes up the same state.
    const int was = state_;
    Stop();
    switch (playMode_) {
    case kSequential:
        // Past either end the list starts again from the first song, stopped.
        if (current_ + direction < 0 || current_ + direction >= n) {
            current_ = 0;
            return;
        }
        current_ += direction;
        break;
    case kLoop:
        // Adding n keeps the remainder from going negative: with 3 songs, back from 0 gives (0 - 1
        // + 3) % 3 = 2. Without a current song, forward starts at the first and back at the last.
        current_ = current_ < 0 ? (direction > 0 ? 0 : n - 1) : (current_ + direction + n) % n;
        break;
    case kRandom:
        // The direction plays no part, and the same song may come up again.
        current_ = (NextRandom() & 0xFFFF) % n;
        break;
    default:
        break;
    }
    if (was == kPlaying) {
        Play();
    } else if (was == kPaused && Play()) {
        Pause();
    }
}

void MidiPlayer::NextSong() { Step(1); }

void MidiPlayer::PreviousSong() { Step(-1); }

void MidiPlayer::Service() {
    // The exchange clears the flag even when the player is no longer playing, so an old end cannot
    // skip a later song.
    if (!songEnded_.exchange(false) || state_ != kPlaying) return;
    // The handler runs while the state is still playing. If it calls Stop, NextSong moves the
    // position but starts nothing.
    if (songEndHandler_) songEndHandler_(songEndUser_);
    NextSong();
}

// On the device thread: only count, and say when the song is over.
void CALLBACK MidiPlayer::DeviceCallback(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    if (message != MOM_DONE) return;
    auto* player = reinterpret_cast<MidiPlayer*>(instance);
    // fetch_add returns the count before the addition, hence the + 1: with 4 blocks the last one
    // sees 3 + 1 == 4.
    if (player->returned_.fetch_add(1) + 1 == player->blockCount_ && player->state_ == kPlaying)
        player->songEnded_ = true;
}
