#include <gtest/gtest.h>

#include <string>

#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace {

TEST(WindowProps, SetGetRemove) {
    const win::HWND desk = win::GetDesktopWindow();
    ASSERT_NE(desk, 0);
    EXPECT_EQ(win::GetProp(desk, "WinPropsTest"), 0);
    EXPECT_TRUE(win::SetProp(desk, "WinPropsTest", 1234));
    EXPECT_EQ(win::GetProp(desk, "winpropstest"), 1234);   // names ignore case
    EXPECT_TRUE(win::SetProp(desk, "WINPROPSTEST", 99));    // replaces
    EXPECT_EQ(win::GetProp(desk, "WinPropsTest"), 99);
    EXPECT_EQ(win::GetProp(desk + 1, "WinPropsTest"), 0);   // kept per window
    EXPECT_EQ(win::RemoveProp(desk, "WinPropsTest"), 99);
    EXPECT_EQ(win::GetProp(desk, "WinPropsTest"), 0);
    EXPECT_EQ(win::RemoveProp(desk, "WinPropsTest"), 0);
    EXPECT_FALSE(win::SetProp(0, "x", 1));
    EXPECT_FALSE(win::SetProp(desk, "", 1));
}

TEST(WindowProps, AnObjectsAddressPublishedByProcessId) {
    // As the environment dictionary is published: the address of an object
    // the publisher keeps alive, under the decimal process id.
    struct Published { int value = 42; } object;
    const std::string name = std::to_string(win::GetCurrentProcessId());
    ASSERT_TRUE(win::SetProp(win::GetDesktopWindow(), name, reinterpret_cast<intptr_t>(&object)));
    auto* found = reinterpret_cast<Published*>(win::GetProp(win::GetDesktopWindow(), name));
    ASSERT_EQ(found, &object);
    EXPECT_EQ(found->value, 42);
    win::RemoveProp(win::GetDesktopWindow(), name);
}

}  // namespace
