// The host module's cursors, as the framework loads them by name.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cursor.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/user.h"

namespace {

TEST(HostCursors, TheTenCursorsComeFromTheHostModuleByName) {
    HMODULE host = LoadLibraryA("PANELHUB.DLL");
    ASSERT_NE(host, nullptr);
    for (const char* name : {"Normal", "Normal2", "Select", "Select2", "Waiting", "Waiting2", "Edit", "Info", "Move",
                             "Zoom"}) {
        HCURSOR cursor = LoadCursorA(reinterpret_cast<HINSTANCE>(host), name);
        const platform::CursorImage* image = platform::CursorImageOf(cursor);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_STREQ(image->name, name);
        EXPECT_LT(image->hotX, image->width);
    }
    // Names compare without regard to case; the colour ones differ.
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(host), "zoom"), LoadCursorA(reinterpret_cast<HINSTANCE>(host), "Zoom"));
    EXPECT_NE(LoadCursorA(reinterpret_cast<HINSTANCE>(host), "Normal2"),
              LoadCursorA(reinterpret_cast<HINSTANCE>(host), "Normal"));
    SetLastError(0);
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(host), "Nothing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Without a module only the system's arrow.
    EXPECT_EQ(LoadCursorA(nullptr, "Normal"), nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(platform::CursorImageOf(arrow), nullptr);
    EXPECT_EQ(platform::CursorImageOf(reinterpret_cast<HCURSOR>(host)), nullptr);
    // Kept loaded: its libraries' start-up objects stay reachable to the leak check.
}

}  // namespace
