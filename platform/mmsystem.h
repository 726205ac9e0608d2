// The Windows multimedia services the program calls: MIDI streams on a
// virtual, headless MIDI device and RIFF parsing of memory files (mmio).
//
// The device plays every open stream in time on a thread of its own: event
// delta times are ticks of the stream's time division at its tempo (500000
// microseconds per quarter note until a tempo event changes it), by
// timeGetTime, so the manual clock drives it too. A finished buffer goes back
// to its stream's callback (MOM_DONE) on the device thread. The short
// messages played are recorded (platform::MidiPlayedEvents) and go to the
// device's sink, which sounds them (platform/music.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

using MMRESULT = UINT;
using FOURCC = DWORD;
using LPUINT = UINT*;
using HPSTR = char*;

struct HMIDIOUT__;
using HMIDIOUT = HMIDIOUT__*;
struct HMIDISTRM__;
using HMIDISTRM = HMIDISTRM__*;
using LPHMIDISTRM = HMIDISTRM*;
struct HMMIO__;
using HMMIO = HMMIO__*;

// ---- results ------------------------------------------------------------------

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define MIDIERR_BASE 64
#define MIDIERR_UNPREPARED (MIDIERR_BASE + 0)
#define MIDIERR_STILLPLAYING (MIDIERR_BASE + 1)
#define MIDIERR_NOTREADY (MIDIERR_BASE + 3)

// ---- MIDI streams ---------------------------------------------------------------

#define MIDI_MAPPER (static_cast<UINT>(-1))
#define CALLBACK_NULL 0x00000000
#define CALLBACK_FUNCTION 0x00030000
#define MOM_OPEN 0x3C7
#define MOM_CLOSE 0x3C8
#define MOM_DONE 0x3C9
#define MOM_POSITIONCB 0x3CA

#define MHDR_DONE 0x00000001
#define MHDR_PREPARED 0x00000002
#define MHDR_INQUEUE 0x00000004
#define MHDR_ISSTRM 0x00000008

#define MEVT_F_SHORT 0x00000000u
#define MEVT_F_LONG 0x80000000u
#define MEVT_F_CALLBACK 0x40000000u
#define MEVT_EVENTTYPE(x) (static_cast<BYTE>(((x) >> 24) & 0xFF))
#define MEVT_EVENTPARM(x) (static_cast<DWORD>((x) & 0x00FFFFFF))
#define MEVT_SHORTMSG 0x00
#define MEVT_TEMPO 0x01
#define MEVT_NOP 0x02
#define MEVT_LONGMSG 0x80
#define MEVT_COMMENT 0x82
#define MEVT_VERSION 0x84

#define MIDIPROP_SET 0x80000000u
#define MIDIPROP_GET 0x40000000u
#define MIDIPROP_TIMEDIV 0x00000001u
#define MIDIPROP_TEMPO 0x00000002u

// An event buffer. dwBytesRecorded bytes of dwBufferLength hold events:
// {delta ticks, stream id, event} words; a long event (MEVT_F_LONG) is
// followed by its parameter bytes, padded to a multiple of 4.
struct MIDIHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    MIDIHDR* lpNext;
    DWORD_PTR reserved;
    DWORD dwOffset;
    DWORD_PTR dwReserved[8];
};
using LPMIDIHDR = MIDIHDR*;

struct MIDIPROPTIMEDIV {
    DWORD cbStruct;
    DWORD dwTimeDiv;
};
struct MIDIPROPTEMPO {
    DWORD cbStruct;
    DWORD dwTempo;
};

// Called on the device thread. During a callback a stream may be fed
// (midiStreamOut) and nothing else; after midiStreamClose returns, no
// callback of that stream runs any more.
using MIDICALLBACK = void (*)(HMIDIOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR param2);

// Only device MIDI_MAPPER (or 0) and one stream (cMidi 1). The stream
// opens paused: midiStreamRestart starts it.
MMRESULT midiStreamOpen(LPHMIDISTRM stream, LPUINT deviceId, DWORD cMidi, DWORD_PTR callback,
                        DWORD_PTR instance, DWORD flags);
// Closing abandons the buffers still queued (they are not returned).
MMRESULT midiStreamClose(HMIDISTRM stream);
MMRESULT midiStreamProperty(HMIDISTRM stream, LPBYTE property, DWORD flags);
MMRESULT midiStreamOut(HMIDISTRM stream, LPMIDIHDR header, UINT size);
MMRESULT midiStreamRestart(HMIDISTRM stream);
MMRESULT midiStreamPause(HMIDISTRM stream);
// Stops, returns every queued buffer (MOM_DONE) and rewinds.
MMRESULT midiStreamStop(HMIDISTRM stream);

// A stream handle passes as the device handle, as on Windows.
MMRESULT midiOutPrepareHeader(HMIDIOUT device, LPMIDIHDR header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT device, LPMIDIHDR header, UINT size);
// Returns every queued buffer (MOM_DONE).
MMRESULT midiOutReset(HMIDIOUT device);
// Left volume in the low word, right in the high word.
MMRESULT midiOutSetVolume(HMIDIOUT device, DWORD volume);
MMRESULT midiOutGetVolume(HMIDIOUT device, LPDWORD volume);

// ---- RIFF files in memory (mmio) -------------------------------------------------

#define mmioFOURCC(a, b, c, d)                                                          \
    (static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) | \
     (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')
#define FOURCC_MEM mmioFOURCC('M', 'E', 'M', ' ')

#define MMIO_READ 0x00000000
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040
#define MMIOERR_BASE 256
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)

struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    void* htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;

// Memory files only: no file name, info->fccIOProc FOURCC_MEM, the caller's
// pchBuffer of cchBuffer bytes (read only here). Null otherwise, with the
// reason in info->wErrorRet.
HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Bytes read (fewer at the end), or -1.
LONG mmioRead(HMMIO file, HPSTR buffer, LONG count);
// Finds a chunk from the current position up to the end of parent (or of
// the file): by ckid with MMIO_FINDCHUNK, a "RIFF" or "LIST" chunk by its
// form type with MMIO_FINDRIFF or MMIO_FINDLIST, else the next chunk. A
// chunk that runs past its parent is not found. On success the position is
// the chunk's data (after the form type for RIFF and LIST chunks).
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
// Moves past the end of a chunk found by mmioDescend (and its pad byte).
MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);

namespace platform {

// A short message the virtual device played, and when (timeGetTime).
struct MidiEvent {
    DWORD time;
    DWORD message;
};
// The last played short messages (at most 4096), oldest first.
std::vector<MidiEvent> MidiPlayedEvents();
void ClearMidiPlayedEvents();
// What hears the virtual device, called on the device thread with its lock
// held (so quick, and never calling back into the device): every short
// message played at the time it was due (microseconds of timeGetTime), a
// stop or reset (every note off) and the volume of the stream playing.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    virtual void Message(int64_t due, DWORD message) = 0;
    virtual void Silence(int64_t at) = 0;
    virtual void Volume(DWORD volume) = 0;
};
// Null for none; the sink outlives its setting.
void SetMidiSink(MidiSink* sink);

// Streams opened since the start (tests count songs started).
int MidiStreamsOpened();
// A stuck device takes buffers and never plays or returns them, not even
// on a stop or reset (tests of bounded waits).
void SetMidiDeviceStuck(bool stuck);
// Returns once the device thread has made a full pass after the call: every
// event due by now is played and its buffers returned.
void MidiDeviceSync();

}  // namespace platform
