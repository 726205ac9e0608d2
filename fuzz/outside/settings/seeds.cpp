// Writes the seeds of the settings readers' fuzzer into the folder given:
// the data set's settings and theatre descriptions (the installed one and
// the CD-ROM's, with its file list), each behind the byte that picks its
// reader, and a description at the reader's limits.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Seed(const std::string& folder, const std::string& name, char reader, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << reader << bytes;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_readers_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string data = std::string(VEX_SOURCE_DIR) + "/data/settings/";
    bool ok = Seed(folder, "vexdefault", 0, Read(data + "vexdefault.ini"));
    ok = Seed(folder, "theater01", 2, Read(data + "theater01.thd")) && ok;
    ok = Seed(folder, "theater02", 2, Read(data + "cdrom/theater02.thd")) && ok;
    std::string limits = "[Theater]\nId=300\nName=" + std::string(90, 'N') + "\nStatus=9\nFiles=65\n";
    limits += "RequiredFileSpace=99999999999\nOptionalFileSpace=-1\n";
    limits += "[File0]\nName=..\\\\..\\\\escape.dat\nSize=x\nType=2\nDisk=3\n";
    limits += "[File1]\nName=\nType=0\n[File64]\nName=" + std::string(80, 'f') + "\n";
    ok = Seed(folder, "limits", 2, limits) && ok;
    return ok ? 0 : 1;
}
