// mplink5: the session transport under the network connection (CQxMulti).
// Services, sessions and players to enumerate, create and join; datagrams
// of at most 1024 bytes to one player or to the host (0xFFFE), guaranteed
// or not; a drain of what arrived (ReceiveAll, then GetTop), with system
// items for players that joined (-2) or were lost (-5).
//
// Service 0, "Loopback", links processes over ENet on 127.0.0.1: a host
// takes the first free port of eight from VEXNETPORT (default 28800) and
// answers discovery queries there. Service 1, "LAN", does the same on the
// address VEXNETLAN names (off without it); its queries go to that
// interface's broadcast address, and a joiner's stamps go by its host's
// clock. Service 2, "In-process", links the transports of one process
// (tests). Either way a session is a star around its host, which gives out
// player ids, stamps every frame's sender from the link it came in on and
// forwards frames between clients. Every frame a peer hands over is read by
// ReadFrame, which drops short, oversized and unknown frames and closes a
// link after repeated ones. The session's password never leaves its host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The records the connection reads and writes (layouts fixed).
struct QxMService_Struct {
    char name[32];
    int32_t index;
    int32_t flags;  // bit 0: a modem service (never set)
    uint8_t unused[12];
};
struct QxMSession_Struct {
    char name[32];
    char typeName[52];
    int32_t id;
    int32_t maxPlayers;
    int32_t currentPlayers;
    char password[16];
    int32_t value[4];  // passed through for the creator
};
struct QxMPlayer_Struct {
    int32_t id;
    char callSign[32];
    char pilotName[52];
};
static_assert(sizeof(QxMService_Struct) == 52);
static_assert(sizeof(QxMSession_Struct) == 128);
static_assert(sizeof(QxMPlayer_Struct) == 88);
static_assert(offsetof(QxMSession_Struct, id) == 84 && offsetof(QxMSession_Struct, password) == 96 &&
              offsetof(QxMSession_Struct, value) == 112);

namespace mplink {

// Results. Codes from -2 to -31 have texts of their own (NetError).
constexpr int kOk = 0;
constexpr int kSystemItem = 3;  // GetTop: a system item
constexpr int kBadArguments = -4;
constexpr int kNoService = -6;
constexpr int kNoSession = -7;
constexpr int kSessionFull = -8;
constexpr int kSessionLocked = -9;
constexpr int kWrongApplication = -10;
constexpr int kTooBig = -13;
constexpr int kQueuedPlayerGone = -15;
constexpr int kPlayerGone = -17;
constexpr int kEmpty = -22;
constexpr int kNothing = -27;

// Kinds of system item: a player joined, a player was lost or quit.
constexpr int kPlayerAdded = -2;
constexpr int kPlayerLost = -5;

// Addresses: the host, every player; no id is ever -1 or one of these.
constexpr int kHostId = 0xFFFE;
constexpr int kEveryone = 0xFFFD;

constexpr int kMaxPayload = 1024;       // one datagram
constexpr int kMinMessage = 9;          // a game message's header
constexpr int kMaxPlayers = 8;          // the game's player slots
constexpr int kBadFrameLimit = 8;       // bad frames before a link is closed
constexpr int kFramesPerSecond = 2000;  // per link, more are dropped

// The frame on a link: kind, from, to, stamp (13 bytes little-endian),
// then the payload.
enum FrameKind : uint8_t { kFrameData = 1, kFrameGuaranteed = 2, kFrameSystem = 3 };
constexpr int kFrameHeader = 13;
struct Frame {
    uint8_t kind = 0;
    int32_t from = 0;
    int32_t to = 0;
    uint32_t stamp = 0;
    const uint8_t* payload = nullptr;
    int length = 0;
};
// The reason a frame is refused, or null when it is sound: its header,
// its size against the kind (data 9-1024 bytes, system 8) and its kind.
const char* ReadFrame(const uint8_t* bytes, int length, Frame* frame);
// The same for the join handshake's and the roster's frames (kinds 4-7).
const char* ReadControlFrame(const uint8_t* bytes, int length, Frame* frame);
// Writes header and payload into out (kFrameHeader + length bytes).
void WriteFrame(const Frame& frame, uint8_t* out);

// The transport's clock: CLOCK_MONOTONIC in ms unless a test gives its own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t Now();
    // Waits ms; a manual clock moves on instead.
    virtual void Sleep(int ms);
    // True for a clock that moves only by Sleep.
    virtual bool Manual() const { return false; }
};

}  // namespace mplink

using QxEnumCallback = int (*)(const void* record, void* list, int value);

class CQxMulti {
public:
    // The application's version; a joiner of another version is refused.
    static constexpr int kVersion = 1;

    CQxMulti();
    ~CQxMulti();
    CQxMulti(const CQxMulti&) = delete;
    CQxMulti& operator=(const CQxMulti&) = delete;

    int EnumServices(QxEnumCallback callback, void* list, int value);
    int InitService(int index, const char* applicationId);
    int CurrentService(QxMService_Struct* service);
    int CloseService();

    // Sessions of the open service's application; the password is never
    // handed out.
    int EnumSessions(QxEnumCallback callback, void* list, int value);
    int EnumPlayers(int sessionId, QxEnumCallback callback, void* list, int value);
    // The player record gets the local player id.
    int CreateAndJoin(QxMSession_Struct* session, QxMPlayer_Struct* player);
    int OpenAndJoin(int sessionId, const char* password, QxMPlayer_Struct* player);
    int CurrentSession(QxMSession_Struct* session);
    int StopJoin();
    int CloseSession();
    // The host closes a player's link; every member hears it was lost.
    int DestroyPlayer(int player);

    // Gathers what arrived; waits up to budget ms for the first arrival
    // when nothing is waiting. 0, or kNothing when nothing came.
    int ReceiveAll(int budgetMs);
    int Flush();
    // The oldest item: 0 a game datagram (length in: the capacity, out: its
    // size), kSystemItem (buffer: kind, player id), kEmpty when drained. A
    // datagram longer than the capacity is dropped with kTooBig, never cut.
    int GetTop(void* buffer, int* length, int* from, int* to, uint32_t* stamp);
    uint32_t Now();
    // 0, kTooBig, kNoSession, or kPlayerGone for a destination that left.
    int Send(int from, int to, const void* data, int length, int flags, bool guaranteed);

    // Tests: the clock (not owned), and a raw frame handed to the host as
    // this peer's link would carry it.
    void SetClock(mplink::Clock* clock);
    int SendRawFrame(const void* bytes, int length);
    int LocalId() const;
    // The host's player id in the joined session; -1 without one.
    int HostPlayer() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
