// The default data set's sounds, lists and song, built by the real builder
// and read as the program reads them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "outside/sound/sound.h"
#include "platform/clock.h"
#include "shell/midiplay.h"
#include "shell/resource.h"
#include "shell/soundrend.h"
#include "tests/support/testsupport.h"

namespace {

// Runs the builder into a temporary folder, mounts the three sound archives from there, follows
// two sound lists to the sounds they name, checks three more sounds by id and finally plays the
// song from its own file.
TEST(MediaDataTest, TheDefaultSoundsListsAndSongLoad) {
    vextest::TempDir dir;
    const std::string out = dir.file("data");
    const std::string command =
        vextest::BuildDir() + "/bin/vexdata --tones '" + vextest::SourceDir() + "/data' '" + out + "' 2>" + dir.file("err");
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code has to be taken out of it. The builder's
    // error output went to a file, which becomes the failure message.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vextest::ReadFile(dir.file("err"));
    platform::UseManualClock(1000);
    ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 200000));
    for (const char* archive : {"soundcat.nob", "flysound.nob", "uisound.nob"})
        ASSERT_EQ(ResAdd((out + "/" + archive).c_str(), 1), RES_OK) << archive;

    for (int list : {SoundRenderer::kDefaultList, 70005}) {
        const auto* entries = static_cast<const SoundListEntry*>(ResLoad(list));
        ASSERT_NE(entries, nullptr) << list;
        // The list is a bare array of entries, so its length follows from the resource size.
        const int count = ResSize(list) / static_cast<int>(sizeof(SoundListEntry));
        EXPECT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            void* data = ResLoad(entries[i].soundId);
            EXPECT_TRUE(SoundDataValid(static_cast<Sound_Data*>(data), ResSize(entries[i].soundId)))
                << "list " << list << " key " << entries[i].key;
            // As loaded from the archive, an entry's data word must be zero.
            EXPECT_EQ(entries[i].data.word(), 0u);
            ResFree(data);
        }
        ResFree(const_cast<SoundListEntry*>(entries));
    }
    for (int id : {20001, 20003, 20005})
        EXPECT_TRUE(SoundDataValid(static_cast<Sound_Data*>(ResLoad(id)), ResSize(id))) << id;

    MidiPlayer player;
    player.AddSong((out + "/song01.mds").c_str());
    EXPECT_TRUE(player.Play());
    player.Stop();
    // Removal goes by the bare file name, although the archives were mounted with their full
    // paths.
    for (const char* archive : {"soundcat.nob", "flysound.nob", "uisound.nob"}) ResRemove(archive);
    ResTerm();
    platform::UseRealClock();
}

}  // namespace
