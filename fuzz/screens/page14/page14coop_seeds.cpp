// Writes co-operative planning runs in the fuzz input's layout
// (page14coop_fuzz.cpp) into the corpus folder given as argument: the
// controller's waypoint change, loadout and replayed clicks, the same from
// another player, a player update, a chat line and a quit.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Out {
    std::vector<uint8_t> bytes;
    void Byte(int v) { bytes.push_back(uint8_t(v)); }
    void Word(int v) { Byte(v & 0xff), Byte((v >> 8) & 0xff); }
    void Int(int v) { Word(v & 0xffff), Word(int((uint32_t(v) >> 16) & 0xffff)); }
    // A 304-byte user message: kind, sender and destination, then fields.
    void Message(int sender, int kind, const std::vector<int>& fields) {
        Byte(sender), Word(304);
        Int(kind), Int(0), Int(0xfffd);
        for (int f : fields) Int(f);
        for (size_t i = 12 + 4 * fields.size(); i < 304; ++i) Byte(0);
    }
    void Quit(const std::string& name) {
        Byte(0), Word(88);
        Int(3);
        for (size_t i = 0; i < 84; ++i) Byte(i < name.size() && i < 32 ? name[i] : 0);
    }
};

std::vector<int> Loadout(int aircraft, int fuel) {
    std::vector<int> f = {aircraft, fuel};
    for (int i = 0; i < 11; ++i) f.push_back(i < 3 ? i + 2 : -1);
    for (int i = 0; i < 11; ++i) f.push_back(i < 3 ? 2 : 0);
    return f;
}

std::vector<uint8_t> Seed(int local, int sender) {
    Out o;
    o.Byte(local - 1);
    o.Message(sender, 10, {2, 1, 3, 400, 50000, 60000, 20000});
    o.Message(sender, 11, Loadout(1, 7000));
    o.Message(sender, 14, {24060, 0x1019});
    o.Message(sender, 14, {24057, 0x1019});
    o.Message(sender, 4, {});
    o.Message(sender, 6, {});
    o.Quit("Ghost");
    return o.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page14coop_seeds <corpus folder>\n");
        return 2;
    }
    const std::vector<std::vector<uint8_t>> seeds = {Seed(2, 1), Seed(1, 1), Seed(3, 2)};
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/page14coopseed" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), file);
        std::fclose(file);
    }
    return 0;
}
