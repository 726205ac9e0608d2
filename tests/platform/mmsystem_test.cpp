/*
 * The tests drive the MIDI stream calls against a manual clock and the RIFF calls against files
 * held in memory. A test fills a Buffer with events, and Queue prepares its header and hands it to
 * a stream that opens paused. Restarting the stream and advancing the clock make notes due, and
 * the played events are read back with their times. Finished buffers come back through the
 * fixture's callback, which counts them. The clock, the played list and the stuck switch lie
 * outside the fixture, so each test sets them up or puts them back.
 */
#include "platform/mmsystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

// 96 ticks per quarter note at the default tempo: 500 ms per 96 ticks.
constexpr DWORD kTimeDiv = 96;

// Packs a short message with the status in the low byte, then the key, then velocity 100:
// NoteOn(60) is 0x00643C90. The top byte stays zero, which marks a short event in a stream buffer.
DWORD NoteOn(int key) { return 0x90 | (key << 8) | (100 << 16); }

struct Buffer {
    std::vector<DWORD> words;
    MIDIHDR header{};

    // An event is three words: the delta in ticks, a stream id of zero and the event itself, so 12
    // bytes for a short one.
    void Add(DWORD delta, DWORD event) { words.insert(words.end(), {delta, 0, event}); }
    MIDIHDR* Header() {
        // Starts from a zeroed header each time, so flags from earlier use are gone. lpData points
        // into the vector, so adding words after this call may leave it dangling. Three short
        // events give 9 words and a length of 36 bytes.
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(words.data());
        header.dwBufferLength = header.dwBytesRecorded = static_cast<DWORD>(words.size() * 4);
        return &header;
    }
};

class MidiStreamTest : public testing::Test {
protected:
    void SetUp() override {
        // Time starts at 1000, and PlayedTimes subtracts the same number. The two must change
        // together.
        platform::UseManualClock(1000);
        platform::ClearMidiPlayedEvents();
        UINT device = MIDI_MAPPER;
        // The fixture passes itself as the instance value, which Callback casts back to reach the
        // counters.
        ASSERT_EQ(midiStreamOpen(&stream_, &device, 1, reinterpret_cast<DWORD_PTR>(&Callback),
                                 reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION),
                  MMRESULT{MMSYSERR_NOERROR});
        MIDIPROPTIMEDIV division{sizeof division, kTimeDiv};
        ASSERT_EQ(midiStreamProperty(stream_, reinterpret_cast<LPBYTE>(&division), MIDIPROP_SET | MIDIPROP_TIMEDIV),
                  MMRESULT{MMSYSERR_NOERROR});
    }
    void TearDown() override {
        // Closed while the fixture still exists, because the callback holds a pointer to it. A
        // test that closes the stream itself must null stream_ first.
        if (stream_) midiStreamClose(stream_);
        platform::SetMidiDeviceStuck(false);
        platform::UseRealClock();
    }

    HMIDIOUT Out() const { return reinterpret_cast<HMIDIOUT>(stream_); }
    void Queue(Buffer& buffer) {
        // The header lives inside the Buffer and is not copied here, so the Buffer must stay in
        // place while it is queued. Preparing has to come first, since midiStreamOut refuses an
        // unprepared header.
        MIDIHDR* h = buffer.Header();
        ASSERT_EQ(midiOutPrepareHeader(Out(), h, sizeof *h), MMRESULT{MMSYSERR_NOERROR});
        ASSERT_EQ(midiStreamOut(stream_, h, sizeof *h), MMRESULT{MMSYSERR_NOERROR});
    }
    // The played messages' times, relative to the start.
    std::vector<DWORD> PlayedTimes() {
        platform::MidiDeviceSync();
        std::vector<DWORD> times;
        for (const platform::MidiEvent& e : platform::MidiPlayedEvents()) times.push_back(e.time - 1000);
        return times;
    }
    void Advance(DWORD ms) {
        // The sync after the clock step lets the device catch up before the test looks at its
        // results.
        platform::AdvanceClock(ms);
        platform::MidiDeviceSync();
    }

    static void Callback(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
        auto* self = reinterpret_cast<MidiStreamTest*>(instance);
        if (message == MOM_DONE) {
            // The pointer is stored before the count goes up, so whoever sees the new count also
            // sees the matching header.
            self->lastDone_ = reinterpret_cast<MIDIHDR*>(param1);
            ++self->done_;
        }
    }

    HMIDISTRM stream_ = nullptr;
    // Atomic, so the test can read these while the callback writes them from another thread.
    std::atomic<int> done_{0};
    std::atomic<MIDIHDR*> lastDone_{nullptr};
};

TEST_F(MidiStreamTest, PlaysEventsInTimeAndReturnsTheBuffer) {
    Buffer b;
    b.Add(0, NoteOn(60));
    b.Add(96, NoteOn(62));
    b.Add(48, NoteOn(64));
    Queue(b);
    // Opened paused: nothing plays before the restart.
    Advance(100);
    EXPECT_TRUE(PlayedTimes().empty());
    ASSERT_EQ(midiStreamRestart(stream_), MMRESULT{MMSYSERR_NOERROR});
    EXPECT_EQ(PlayedTimes(), (std::vector<DWORD>{100}));
    // The second note is due 96 ticks, or 500 ms, after the first at 100. At 599 it must still be
    // silent, and one more millisecond plays it.
    Advance(499);
    EXPECT_EQ(PlayedTimes().size(), 1u);
    Advance(1);
    // 48 ticks are 250 ms, which puts the last note at 850 and uses up the buffer.
    Advance(250);
    EXPECT_EQ(PlayedTimes(), (std::vector<DWORD>{100, 600, 850}));
    EXPECT_EQ(done_.load(), 1);
    EXPECT_EQ(lastDone_.load(), &b.header);
    EXPECT_TRUE(b.header.dwFlags & MHDR_DONE);
    EXPECT_FALSE(b.header.dwFlags & MHDR_INQUEUE);
    EXPECT_EQ(platform::MidiPlayedEvents()[2].message, NoteOn(64));
}

TEST_F(MidiStreamTest, TempoEventsAndPausesMoveTheTimeline) {
    Buffer b;
    // 250000 microseconds per quarter note make 96 ticks last 250 ms instead of 500.
    b.Add(0, (DWORD{MEVT_TEMPO} << 24) | 250000);  // twice as fast
    b.Add(96, NoteOn(60));
    b.Add(96, NoteOn(62));
    Queue(b);
    midiStreamRestart(stream_);
    Advance(250);
    EXPECT_EQ(PlayedTimes(), (std::vector<DWORD>{250}));
    // Paused at 250 with 250 ms still to go to the second note. The 1000 ms of pause are added on
    // top, so it plays at 250 + 1000 + 250 = 1500.
    midiStreamPause(stream_);
    Advance(1000);
    midiStreamRestart(stream_);
    Advance(249);
    EXPECT_EQ(PlayedTimes().size(), 1u);
    Advance(1);
    EXPECT_EQ(PlayedTimes(), (std::vector<DWORD>{250, 1500}));
}

TEST_F(MidiStreamTest, LongEventsAreSkippedWithTheirParameters) {
    Buffer b;
    b.Add(0, MEVT_F_LONG | 5);  // five parameter bytes, padded to eight
    // Raw parameter words, without the delta and stream id that Add would write. The reader must
    // step over both words, or it would take parameter data for the next event.
    b.words.insert(b.words.end(), {0x11111111, 0x22222222});
    b.Add(0, NoteOn(60));
    Queue(b);
    midiStreamRestart(stream_);
    ASSERT_EQ(PlayedTimes().size(), 1u);
    EXPECT_EQ(platform::MidiPlayedEvents()[0].message, NoteOn(60));
}

TEST_F(MidiStreamTest, StopReturnsEveryQueuedBuffer) {
    Buffer a, b;
    // 960 ticks are 5000 ms, so after 10 ms the first buffer is still waiting. The second is
    // queued behind it, and its note stays silent in spite of its zero delta.
    a.Add(960, NoteOn(60));
    b.Add(0, NoteOn(62));
    Queue(a);
    Queue(b);
    midiStreamRestart(stream_);
    Advance(10);
    EXPECT_EQ(midiOutUnprepareHeader(Out(), &a.header, sizeof a.header), MMRESULT{MIDIERR_STILLPLAYING});
    ASSERT_EQ(midiStreamStop(stream_), MMRESULT{MMSYSERR_NOERROR});
    platform::MidiDeviceSync();
    // Stopping hands back both buffers, the one in progress and the one not yet begun, without
    // playing their notes.
    EXPECT_EQ(done_.load(), 2);
    EXPECT_TRUE(PlayedTimes().empty());
    EXPECT_EQ(midiOutUnprepareHeader(Out(), &a.header, sizeof a.header), MMRESULT{MMSYSERR_NOERROR});
    EXPECT_FALSE(a.header.dwFlags & MHDR_PREPARED);
}

TEST_F(MidiStreamTest, AStuckDeviceKeepsItsBuffersUntilClosed) {
    platform::SetMidiDeviceStuck(true);
    Buffer b;
    b.Add(0, NoteOn(60));
    Queue(b);
    midiStreamRestart(stream_);
    // With the device stuck, neither stop nor reset gets the buffer back: no callback comes and
    // the header stays marked as queued.
    midiStreamStop(stream_);
    midiOutReset(Out());
    Advance(100);
    EXPECT_EQ(done_.load(), 0);
    EXPECT_TRUE(b.header.dwFlags & MHDR_INQUEUE);
    ASSERT_EQ(midiStreamClose(stream_), MMRESULT{MMSYSERR_NOERROR});
    // Keeps TearDown from closing the handle a second time.
    stream_ = nullptr;
    EXPECT_FALSE(b.header.dwFlags & MHDR_INQUEUE);
    EXPECT_EQ(done_.load(), 0);  // abandoned, not returned
}

TEST_F(MidiStreamTest, RefusesBadCalls) {
    Buffer b;
    b.Add(0, NoteOn(60));
    MIDIHDR* h = b.Header();
    EXPECT_EQ(midiStreamOut(stream_, h, sizeof *h), MMRESULT{MIDIERR_UNPREPARED});
    // 40 bytes is less than a MIDIHDR takes.
    EXPECT_EQ(midiOutPrepareHeader(Out(), h, 40), MMRESULT{MMSYSERR_INVALPARAM});
    // The first field is the structure's own size. It holds two DWORDs, so 4 is too small, though
    // the division itself is the one SetUp uses.
    MIDIPROPTIMEDIV bad{4, 96};
    EXPECT_EQ(midiStreamProperty(stream_, reinterpret_cast<LPBYTE>(&bad), MIDIPROP_SET | MIDIPROP_TIMEDIV),
              MMRESULT{MMSYSERR_INVALPARAM});
    // The address of a local variable stands for a handle that midiStreamOpen never gave out.
    int unknown = 0;
    EXPECT_EQ(midiStreamRestart(reinterpret_cast<HMIDISTRM>(&unknown)), MMRESULT{MMSYSERR_INVALHANDLE});
    UINT device = 3;
    HMIDISTRM other = nullptr;
    EXPECT_EQ(midiStreamOpen(&other, &device, 1, 0, 0, CALLBACK_NULL), MMRESULT{MMSYSERR_BADDEVICEID});
}

TEST_F(MidiStreamTest, KeepsTheVolume) {
    // The low word is the left channel and the high word the right, each at about half.
    ASSERT_EQ(midiOutSetVolume(Out(), 0x7FFF7FFF), MMRESULT{MMSYSERR_NOERROR});
    DWORD volume = 0;
    ASSERT_EQ(midiOutGetVolume(Out(), &volume), MMRESULT{MMSYSERR_NOERROR});
    EXPECT_EQ(volume, 0x7FFF7FFFu);
}

// ---- memory files -------------------------------------------------------------------

std::string Chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    // The size field counts the body alone. An odd body gets a zero byte after it that the size
    // leaves out, so "x" has size 1 but fills 10 bytes with its header.
    const uint32_t size = static_cast<uint32_t>(body.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}

// Opens a byte string as a multimedia file for the lifetime of the object. The buffer pointer
// refers to bytes_, so that string must not change while the file is open.
class MemoryFile {
public:
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {
        info_.fccIOProc = FOURCC_MEM;
        info_.pchBuffer = bytes_.data();
        info_.cchBuffer = static_cast<LONG>(bytes_.size());
        file_ = mmioOpenA(nullptr, &info_, MMIO_READ);
    }
    ~MemoryFile() {
        if (file_) mmioClose(file_, 0);
    }
    HMMIO get() const { return file_; }

private:
    std::string bytes_;
    MMIOINFO info_{};
    HMMIO file_ = nullptr;
};

TEST(MemoryFileTest, DescendsIntoARiffForm) {
    // The one-byte chunk ahead of "fmt " makes the search step over a padding byte. Without that
    // step the next header would be read one byte early.
    MemoryFile file(Chunk("RIFF", "MIDS" + Chunk("odd ", "x") + Chunk("fmt ", "abcdefghijkl") + Chunk("data", "DATA")));
    ASSERT_NE(file.get(), nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('M', 'I', 'D', 'S');
    ASSERT_EQ(mmioDescend(file.get(), &riff, nullptr, MMIO_FINDRIFF), MMRESULT{MMSYSERR_NOERROR});
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioDescend(file.get(), &chunk, &riff, MMIO_FINDCHUNK), MMRESULT{MMSYSERR_NOERROR});
    EXPECT_EQ(chunk.cksize, 12u);
    char text[13] = {};
    EXPECT_EQ(mmioRead(file.get(), text, 12), 12);
    EXPECT_STREQ(text, "abcdefghijkl");
    // Leaves the "fmt " chunk so that the next search starts at the header that follows it.
    ASSERT_EQ(mmioAscend(file.get(), &chunk, 0), MMRESULT{MMSYSERR_NOERROR});
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(file.get(), &chunk, &riff, MMIO_FINDCHUNK), MMRESULT{MMSYSERR_NOERROR});
    EXPECT_EQ(mmioRead(file.get(), text, 12), 4);  // cut at the end
    chunk.ckid = mmioFOURCC('n', 'o', 'n', 'e');
    EXPECT_EQ(mmioDescend(file.get(), &chunk, &riff, MMIO_FINDCHUNK), MMRESULT{MMIOERR_CHUNKNOTFOUND});
}

TEST(MemoryFileTest, AChunkPastItsParentIsNotFound) {
    std::string riff = Chunk("RIFF", "MIDS" + Chunk("fmt ", "abcdefghijkl"));
    // The form still claims 24 bytes after its 8-byte header, 32 in all, but only 28 remain.
    riff.resize(riff.size() - 4);  // the file ends early
    MemoryFile file(riff);
    MMCKINFO form{};
    form.fccType = mmioFOURCC('M', 'I', 'D', 'S');
    EXPECT_EQ(mmioDescend(file.get(), &form, nullptr, MMIO_FINDRIFF), MMRESULT{MMIOERR_CHUNKNOTFOUND});
    MMIOINFO info{};
    // An ordinary file open that fails returns null and puts the reason in wErrorRet.
    info.fccIOProc = mmioFOURCC('D', 'O', 'S', ' ');
    char name[] = "song.mds";
    EXPECT_EQ(mmioOpenA(name, &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, UINT{MMIOERR_CANNOTOPEN});
}

}  // namespace
