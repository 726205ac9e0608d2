// Loading a megabyte of key bindings, beside reading the file's bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "input/keyboard.h"
#include "input/player.h"
#include "outside/corekit/corekit.h"
#include "platform/ini.h"

namespace {

// Times the loading of a generated bindings file of about a megabyte against a plain read of the
// same bytes. Both benchmarks share one pair of files, written to /tmp on first use. Building them
// also loads the request templates into Player, which has to come before any binding that names a
// request.
struct Files {
    std::string requests, bindings;
    Files() {
        const std::string folder = "/tmp/vexbench." + std::to_string(getpid());
        requests = folder + ".playreq.ini";
        bindings = folder + ".qxplay.ini";
        platform::IniFile table;
        table.AddSection("playreq");
        table.Set("playreq", "GearToggle", "22,2,0,0");
        table.Set("playreq", "Pause", "101,1,0,0");
        table.Save(requests);
        std::string text = "[Keyboard]\n";
        // Lines are added until the text reaches 1 << 20 bytes.
        for (int i = 0; text.size() < (1u << 20); ++i) text += "Key_Unnamed" + std::to_string(i) + "=GearToggle\n";
        // The real keys come last, so the check after the timed loop passes only if the load got
        // to the end of the file.
        text += "Key_G=GearToggle\nShift+Key_G=Pause\n";
        std::ofstream(bindings, std::ios::binary) << text;
        // Messages go to an empty sink, so printing them is not timed.
        debug_set_sink([](const char*, void*) {}, nullptr);
        Player::LoadTemplates(requests.c_str());
    }
    ~Files() {
        std::remove(requests.c_str());
        std::remove(bindings.c_str());
    }
};

// Built on the first call and destroyed at exit, which removes the files.
const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_ReadTheBytes(benchmark::State& state) {
    const Files& files = TheFiles();
    std::string bytes;
    for (auto _ : state) {
        FILE* in = std::fopen(files.bindings.c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(in)));
        std::rewind(in);
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
}
BENCHMARK(BM_ReadTheBytes)->Unit(benchmark::kMillisecond);

void BM_LoadKeyboardBindings(benchmark::State& state) {
    const Files& files = TheFiles();
    Keyboard keyboard(nullptr, nullptr, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(keyboard.LoadConfig(files.bindings.c_str()));
    if (!keyboard.GetAssignedRequestTemplate(34, Player::StateShift)) state.SkipWithError("Shift+Key_G not bound");
}
BENCHMARK(BM_LoadKeyboardBindings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
