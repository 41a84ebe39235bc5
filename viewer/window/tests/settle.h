#pragma once
#include <gtest/gtest.h>

#include "cmake/testenv/eventwait.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/harness.h"

namespace viewertest {

// Serves a report window's events until its timers have done their work
// (the repaint once its rows came, the save of a changed layout), however
// long a busy machine takes to reach them.
inline void Settle(ui::Form& window) {
    auto& repaint = ui::test::ControlNamed<ui::Timer>(window, "Timer1");
    auto& save = ui::test::ControlNamed<ui::Timer>(window, "TimerSave");
    EXPECT_TRUE(qel::test::WaitUntil([&] { return !repaint.Enabled() && !save.Enabled(); },
                                     [] { ui::test::Process(10); }));
}

}  // namespace viewertest
