// Fuzzes the session screen's network input: the services, sessions and
// players the transport lists, the session and player records of a created
// session, then a run of user messages of every kind (each through the
// lobby objects first, as the program's network manager hands them on),
// players quitting and joining, and the lobby's timer, on a host's or a
// joiner's machine.
#include <array>
#include <cstring>
#include <vector>

#include "fuzz/screens/harness.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/mplink5/mplink5.h"

namespace {

// Id of the player on this machine. The screen runs as host when W().hostId equals it, and as a
// joiner when hostId is 2.
constexpr int kLocal = 1;

// What the fake transport lists. The functions in Install hand out pointers into these vectors, so
// refilling one makes the pointers got earlier stale; the target refills them only before it loads
// the screen.
struct World {
    std::vector<QxMService_Struct> services;
    std::vector<QxMSession_Struct> sessions;
    std::vector<QxMPlayer_Struct> players;
    int hostId = kLocal;
};
World& W() {
    static World world;
    return world;
}
// Only the address matters: it gives a connection pointer that is not null, and the link functions
// below ignore it.
char g_tag = 0;
NetConnection* Connection() { return reinterpret_cast<NetConnection*>(&g_tag); }

// Replaces the list with up to "most" records whose memory is filled straight from the input. The
// count is a number modulo most + 1, so with most = 3 the number 5 gives one record.
template <class Record>
void Take(screenfuzz::Input& in, std::vector<Record>& out, size_t most) {
    out.clear();
    for (size_t n = in.Number() % (most + 1); n > 0; --n) {
        Record r;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
        // Once the input runs out the rest of the record is zeros, so no byte stays uninitialised.
        for (size_t i = 0; i < sizeof r; ++i) bytes[i] = in.next < in.numbers.size() ? in.numbers[in.next++] : 0;
        out.push_back(r);
    }
}

// Runs once for the process. The functions look into W() when they are called, so each input's
// lists and host id take effect without installing again.
void Install() {
    lobby::Link link;
    link.send = [](NetConnection*, const uint8_t*, int) { return true; };
    link.localId = [](NetConnection*) { return kLocal; };
    link.hostId = [](NetConnection*) { return W().hostId; };
    link.versionCheck = VersionSettings::MPCheck;
    lobby::SetLink(link);
    _FP_NETCONNECTION& n = G_fpNetConnection;
    n.GetServices = [](int* count) -> const QxMService_Struct* {
        *count = static_cast<int>(W().services.size());
        return W().services.empty() ? nullptr : W().services.data();
    };
    n.OpenService = [](int) { return true; };
    n.CloseService = [] {};
    n.GetSessions = [](int* count) -> const QxMSession_Struct* {
        *count = static_cast<int>(W().sessions.size());
        return W().sessions.empty() ? nullptr : W().sessions.data();
    };
    n.GetSessionPlayers = [](int, int* count) -> const QxMPlayer_Struct* {
        *count = static_cast<int>(W().players.size());
        return W().players.empty() ? nullptr : W().players.data();
    };
    n.GetCurrentPlayers = [](int* count) -> const QxMPlayer_Struct* {
        *count = static_cast<int>(W().players.size());
        return W().players.empty() ? nullptr : W().players.data();
    };
    // Odd ids count as full, so the input's ids choose between both answers.
    n.SessionFull = [](int id) { return (id & 1) != 0; };
    n.CreateNewSession = [](const char*, int, int, const char*, int, int, int, const char*, const char*) { return 1; };
    n.JoinSession = [](int, const char*, const char*) { return 1; };
    n.CloseSession = [] { return 1; };
    n.LockSession = [] { return true; };
    n.SessionInfo = []() -> const QxMSession_Struct* { return W().sessions.empty() ? nullptr : &W().sessions[0]; };
    n.PlayerInfo = []() -> const QxMPlayer_Struct* { return W().players.empty() ? nullptr : &W().players[0]; };
    n.ProcessIncoming = [](int) { return 0; };
    n.SendMessage = [](const _UM_MESSAGE*) { return 0; };
    n.LastError = [] { return "fuzzed"; };
}

// What the program's network manager does with a lobby message.
void Deliver(HWND host, NetGame& game, NetChat& chat, std::array<uint8_t, lobby::kMessageSize> m) {
    // These two zeros end the name before the text starts and the text at the last byte, so the
    // chat case can read both as C strings.
    m[lobby::kTextOffset - 1] = 0;
    m[lobby::kMessageSize - 1] = 0;
    int32_t id, sender;
    std::memcpy(&id, m.data(), 4);
    std::memcpy(&sender, m.data() + 4, 4);
    // Ids without a case change no lobby object and go to the screen alone. Each record is copied
    // into a local first, because the byte array promises no alignment for it.
    switch (id) {
        case lobby::kControl: {
            _UI_NETCONTROL r;
            std::memcpy(&r, m.data() + lobby::kRecordOffset, sizeof r);
            game.ReceiveControlUpdate(&r, sender);
            break;
        }
        case lobby::kPlayer: {
            _UI_NETPLAYER r;
            std::memcpy(&r, m.data() + lobby::kRecordOffset, sizeof r);
            game.ReceivePlayerUpdate(&r, sender);
            break;
        }
        case lobby::kGame: {
            _UI_NETGAME r;
            std::memcpy(&r, m.data() + lobby::kRecordOffset, sizeof r);
            game.ReceiveGameUpdate(&r, sender);
            break;
        }
        case lobby::kChat:
            chat.ReceiveChatMessage(reinterpret_cast<const char*>(m.data() + lobby::kNameOffset),
                                    reinterpret_cast<const char*>(m.data() + lobby::kTextOffset));
            break;
    }
    // The screen comes second, when the lobby objects already hold the update. SendMessageA
    // returns after the handling, so the pointer into the local array lasts long enough.
    SendMessageA(host, 0x2004, 0, reinterpret_cast<LPARAM>(m.data()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace screenfuzz;
    HWND host = Host();
    static NetGame game;
    static NetChat chat;
    static const bool installed = [] {
        Install();
        LoadLibraryA("PAGE04.DLL");
        LoadLibraryA("PAGE20.DLL");
        game.SetNetConnection(Connection());
        chat.SetNetConnection(Connection());
        return true;
    }();
    (void)installed;
    Input in(data, size);
    Texts(in, {10512, 10513, 10514}, {3983, 3984, 4124, 4126, 4128, 3980, 3981, 3982});
    // Both objects are static and would otherwise carry players and lines over from the previous
    // input.
    game.Reset();
    chat.Reset();
    const bool hosting = in.Number() & 1;
    W().hostId = hosting ? kLocal : 2;
    // The order of these reads is the input's format, and the seeds write the same order: role,
    // services, sessions, players, screen data. Swapping two shifts every later byte.
    Take(in, W().services, 3);
    Take(in, W().sessions, 3);
    Take(in, W().players, 4);
    UILoadScreen(host, 4, false, static_cast<int>(in.Number() % 2));
    Drain();
    Click(14003);
    Click(14015);
    // The clock is manual, so a timer comes due only after this step, and Drain then delivers it.
    platform::AdvanceClock(1000);
    Drain();
    Click(14018);
    Click(hosting ? 14019 : 14020);
    // Player 2 matches the hostId set above for a joiner, so the controller is the player the link
    // names as host.
    if (!hosting && !W().players.empty()) {
        NetPlayer* other = game.PlayerJoinedSession(2, "Host pilot", "Host", true);
        if (other) other->SetController(true);
    }
    // Stops when the bytes run out, since further numbers would all be zero and only repeat kind 0
    // with an empty message.
    for (int step = 0; step < 24 && in.next < in.numbers.size(); ++step) {
        const uint32_t kind = in.Number() % 5;
        if (kind == 0) {
            std::array<uint8_t, lobby::kMessageSize> m{};
            for (uint8_t& b : m) b = in.next < in.numbers.size() ? in.numbers[in.next++] : 0;
            // Keeps the id within 0 to 15, so that the ids with a case come up often: a first byte
            // of 30 becomes 14.
            m[0] = static_cast<uint8_t>(m[0] % 16), m[1] = m[2] = m[3] = 0;
            Deliver(host, game, chat, m);
        } else if (kind == 1 || kind == 2) {
            QxMPlayer_Struct record;
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
            for (size_t i = 0; i < sizeof record; ++i) bytes[i] = in.next < in.numbers.size() ? in.numbers[in.next++] : 0;
            // For a quit the game object drops the player before the screen hears of it; a join
            // reaches the screen only as a message.
            if (kind == 1) game.PlayerQuitSession(record.id);
            SendMessageA(host, kind == 1 ? 0x2006 : 0x2007, 0, reinterpret_cast<LPARAM>(&record));
        } else if (kind == 3) {
            platform::AdvanceClock(1000);
        } else {
            // Control ids from 14024 to 14093.
            Click(static_cast<int>(14024 + in.Number() % 70));
        }
        Drain();
    }
    Close();
    return 0;
}
