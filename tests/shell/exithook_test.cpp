/*
 * Checks what the exit hook does with a status. Status 0 returns to the caller and leaves a quit
 * message in the queue, so it is tested in this process. The other statuses end the process, so
 * each runs in a child, and the parent judges it by its exit code and by the log file the child
 * opened first.
 */
#include "shell/exithook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "outside/corekit/corekit.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"

namespace {

TEST(ExitHookTest, StatusZeroEndsTheLoopWithoutABox) {
    platform::ClearMessageBoxes();
    vextest::LogCapture log;
    QX_ExitFunction(0, "normal end");
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_TRUE(log.Has("Th-th-that's all folks!"));
    MSG msg;
    // PM_REMOVE takes the quit message off the queue, so it does not stay there for a later test;
    // its wParam carries the status.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT{WM_QUIT});
    EXPECT_EQ(msg.wParam, 0u);
}

// Each status in a child: the box is logged, the child ends with the status.
TEST(ExitHookTest, OtherStatusesTellTheUserAndExit) {
    const struct {
        // Status 9 stands for those without a caption of their own.
        int status;
        const char* caption;
    } cases[] = {{2, "Assertion failed"}, {3, "Debug fatal exit"}, {4, "Insufficient core"}, {9, "Unknown exit code"}};
    vextest::TempDir dir;
    for (const auto& c : cases) {
        const std::string logPath = dir.file("exit" + std::to_string(c.status) + ".log");
        const vextest::ChildResult child = vextest::RunInChild([&] {
            debug_open(logPath.c_str(), false, 1);
            QX_ExitFunction(c.status, "why it ends");
            _exit(100);  // not reached
        });
        EXPECT_TRUE(child.exited) << c.status;
        EXPECT_EQ(child.code, c.status);
        const std::string log = vextest::ReadFile(logPath);
        EXPECT_NE(log.find(std::string("MessageBoxA \"") + c.caption + "\": \"why it ends\""), std::string::npos)
            << log;
        EXPECT_NE(log.find("Th-th-that's all folks!"), std::string::npos);
    }
}

// corekit's own fatal exits come here through the exported hook.
TEST(ExitHookTest, CorekitEndsThroughTheHook) {
    vextest::TempDir dir;
    const std::string logPath = dir.file("fatal.log");
    const vextest::ChildResult child = vextest::RunInChild([&] {
        debug_open(logPath.c_str(), false, 1);
        // The false condition makes the assertion fail, and the child must end with 4, the status
        // captioned Insufficient core above.
        QX_MemAssert(false, 0, nullptr);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.code, 4);
    EXPECT_NE(vextest::ReadFile(logPath).find("\"Insufficient core\""), std::string::npos);
}

}  // namespace
