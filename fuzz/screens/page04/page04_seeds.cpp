// Seeds of the session screen's fuzzer: a host's machine with a service, a
// session and two players, then a join, a chat line, a player record and a
// quit; and a joiner's machine that gets the host's answer and a replay.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void Int(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xff);
}
void Bytes(std::string& s, const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
void Text(std::string& s, const char* text, size_t field) {
    std::string t(text);
    t.resize(field, '\0');
    s += t;
}
std::string Player(uint32_t id, const char* call, const char* pilot) {
    std::string s;
    const uint32_t le = id;
    Bytes(s, &le, 4);
    Text(s, call, 32);
    Text(s, pilot, 52);
    return s;
}
std::string Message(uint32_t id, uint32_t sender, uint32_t v1, uint32_t v2) {
    std::string m(304, '\0');
    std::memcpy(&m[0], &id, 4);
    std::memcpy(&m[4], &sender, 4);
    const uint32_t all = 0xfffd;
    std::memcpy(&m[8], &all, 4);
    std::memcpy(&m[12], &v1, 4);
    std::memcpy(&m[16], &v2, 4);
    return m;
}

std::string Seed(bool host) {
    const std::string fields[] = {"%1 %2 %3%n%85", "%s game", "", "", "", "", ""};
    std::string s;
    for (const std::string& f : fields) s += f + '\0';
    s += '\0';
    Int(s, host ? 1 : 0);
    Int(s, 1);  // a service
    std::string service;
    Text(service, "Loopback", 32);
    service += std::string(20, '\0');
    s += service;
    Int(s, 1);  // a session
    std::string session;
    Text(session, "Falcon's game", 84);
    const uint32_t id = 55, most = 12;
    Bytes(session, &id, 4);
    Bytes(session, &most, 4);
    session.resize(128, '\0');
    s += session;
    Int(s, 2);  // players
    s += Player(1, "Sparrow", "Sam Carter") + Player(2, "%99%s", "Dana Kerr");
    Int(s, 0);  // screen data
    Int(s, 2), s += Player(2, "Wing", "Dana Kerr");  // joined
    Int(s, 0), s += Message(6, 2, 100, 0);           // chat
    Int(s, 0), s += Message(host ? 13 : 8, 2, 0, 0x10000);
    Int(s, 0), s += Message(14, 2, 14091, 0x1019);
    Int(s, 3);
    Int(s, 1), s += Player(2, "Wing", "Dana Kerr");  // quit
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::ofstream(std::string(argv[1]) + "/seed-host", std::ios::binary) << Seed(true);
    std::ofstream(std::string(argv[1]) + "/seed-join", std::ios::binary) << Seed(false);
    return 0;
}
