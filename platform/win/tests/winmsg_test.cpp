#include <gtest/gtest.h>

#include <vector>

#include "platform/win/winmsg.h"

namespace {

TEST(WinMsg, SendRunsTheWindowsHandlerSynchronouslyWithItsArguments) {
    std::vector<intptr_t> seen;
    win::SetMessageHandler(0x5001, [&](win::HWND h, uint32_t msg, intptr_t w, intptr_t l) -> intptr_t {
        seen = {h, intptr_t(msg), w, l};
        return 7;
    });
    EXPECT_EQ(win::SendMessage(0x5001, win::WM_USER + 17, 3, 4), 7);
    EXPECT_EQ(seen, (std::vector<intptr_t>{0x5001, 1041, 3, 4}));
    win::RemoveMessageHandler(0x5001);
    seen.clear();
    EXPECT_EQ(win::SendMessage(0x5001, 1041, 0, 0), 0);
    EXPECT_TRUE(seen.empty());
}

TEST(WinMsg, AWindowWithoutHandlerIgnoresTheMessage) {
    EXPECT_EQ(win::SendMessage(0x5002, 1041, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(0, 1041, 0, 0), 0);
}

TEST(WinMsg, ParentsAreKeptPerWindow) {
    EXPECT_EQ(win::GetParent(0x5003), 0);
    win::SetParent(0x5003, 0x5004);
    EXPECT_EQ(win::GetParent(0x5003), 0x5004);
    win::SetParent(0x5003, 0);
    EXPECT_EQ(win::GetParent(0x5003), 0);
}

TEST(WinMsg, AHandlerMayRemoveItselfWhileRunning) {
    int calls = 0;
    win::SetMessageHandler(0x5005, [&](win::HWND h, uint32_t, intptr_t, intptr_t) -> intptr_t {
        ++calls;
        win::RemoveMessageHandler(h);
        return 1;
    });
    EXPECT_EQ(win::SendMessage(0x5005, 1041, 0, 0), 1);
    EXPECT_EQ(win::SendMessage(0x5005, 1041, 0, 0), 0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
