/*
 * Checks named shared memory blocks: finding them by name within a process, sharing them with a
 * second process, and reading values from them with checks. The tests create ShareMem objects and
 * look them up through its static functions, which depend on the blocks still alive. The fixture
 * sets the namespace before a test creates its first block.
 */
#include "shell/sharemem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/kernel.h"
#include "tests/support/testsupport.h"

namespace {

// Each test names its blocks in a namespace of its own.
class ShareMemTest : public testing::Test {
protected:
    // The process id and the test's name keep runs at the same time from meeting in one block.
    vextest::ScopedEnv ns_{"VEXOBJECTS", "vextest-" + std::to_string(getpid()) + "-" +
                                    testing::UnitTest::GetInstance()->current_test_info()->name()};
    vextest::LogCapture log_;
};

TEST_F(ShareMemTest, BlocksAreFoundByNameWhateverTheOrderOfRelease) {
    auto* a = new ShareMem("ShareMemAI", 16);
    auto* b = new ShareMem("Second", 32);
    auto* c = new ShareMem("Third", 8);
    ASSERT_NE(a->View(), nullptr);
    // Names are found whatever their case.
    EXPECT_EQ(ShareMem::Find("SHAREMEMAI"), a->View());
    EXPECT_EQ(ShareMem::Find("second"), b->View());
    delete b;  // from the middle
    EXPECT_EQ(ShareMem::Find("Second"), nullptr);
    // Third must stay reachable after its neighbour has gone, which a link left pointing at the
    // deleted block would break.
    EXPECT_EQ(ShareMem::Find("Third"), c->View());
    delete a;  // the head
    EXPECT_EQ(ShareMem::Find("Third"), c->View());
    EXPECT_EQ(ShareMem::Find("ShareMemAI"), nullptr);
    delete c;
    EXPECT_EQ(ShareMem::Find("Third"), nullptr);
}

TEST_F(ShareMemTest, ASecondProcessSeesTheFirstOnesData) {
    ShareMem block("ShareMemAI", 16);
    ASSERT_NE(block.View(), nullptr);
    auto* words = static_cast<uint32_t*>(block.View());
    EXPECT_EQ(words[0], 0u);  // the creator's block starts as zeros
    words[0] = 0x12345678;
    const vextest::ChildResult child = vextest::RunInChild([] {
        ShareMem theirs("ShareMemAI", 16);
        auto* seen = static_cast<uint32_t*>(theirs.View());
        const bool ok = seen && seen[0] == 0x12345678;  // kept, not zeroed
        if (seen) seen[1] = 99;
        // Leaves at once, without the destructor of theirs or the exit handlers of the test
        // program. The code 7 tells success from an ordinary exit.
        _exit(ok ? 7 : 1);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.code, 7);
    EXPECT_EQ(words[1], 99u);
    // Only this user may open it.
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm" + platform::SharedMemoryName("ShareMemAI")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ShareMemTest, ABlockThatCannotBeMappedIsNotListed) {
    ShareMem none("Empty", 0);
    EXPECT_EQ(none.View(), nullptr);
    EXPECT_EQ(ShareMem::Find("Empty"), nullptr);
    EXPECT_FALSE(log_.With("WARNING: ShareMem").empty());
}

TEST_F(ShareMemTest, ValuesAreCheckedAsTheyAreRead) {
    ShareMem block("ShareMemAI", 16);
    int32_t* words = static_cast<int32_t*>(block.View());
    words[1] = 250;
    words[2] = -7;
    int32_t value = 1;
    EXPECT_TRUE(ShareMem::ReadValue<int32_t>("ShareMemAI", 4, 0, 1000, &value));
    EXPECT_EQ(value, 250);
    EXPECT_FALSE(ShareMem::ReadValue<int32_t>("ShareMemAI", 8, 0, 1000, &value));  // out of range
    // Offsets are in bytes: 4 bytes from 14 end at 18, past the 16 of the block.
    EXPECT_FALSE(ShareMem::ReadValue<int32_t>("ShareMemAI", 14, 0, 1000, &value));  // past the end
    // Adding 4 to this offset in 32 bits wraps to 3, so a bounds check on the plain sum would let
    // it through.
    EXPECT_FALSE(ShareMem::ReadValue<int32_t>("ShareMemAI", 0xFFFFFFFF, 0, 1000, &value));
    EXPECT_FALSE(ShareMem::ReadValue<int32_t>("Missing", 0, 0, 1000, &value));
    EXPECT_EQ(value, 250);
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&words[3], &nan, 4);
    float f = 0.0f;
    // NaN compares false with both bounds, so testing for below or above the range would not catch
    // it.
    EXPECT_FALSE(ShareMem::ReadValue<float>("ShareMemAI", 12, -1.0f, 1.0f, &f));
    // Five reads fail in this test, and four lines carry this text.
    EXPECT_EQ(log_.With("WARNING: ShareMem: value at").size(), 4u);
}

}  // namespace
