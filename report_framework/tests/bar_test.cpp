// The modal progress window: its protocol, its display, and the report
// running once per Show.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/com/tests/raised.h"
#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "report_framework/bar.h"

namespace {

using com::Variant;

// A Bar whose Active handler runs work (which must end with Unload).
struct Owner {
    com::Ptr<rpt::Bar> bar = com::New<rpt::Bar>();
    int actives = 0;
    std::function<void(rpt::Bar&)> work;
    // The handler captures this, so an Owner has to stay where it was constructed. Set work before
    // Show: calling an empty std::function throws.
    Owner() {
        bar->Advise([this](std::string_view event, com::Args&) {
            if (event != "Active") return;
            ++actives;
            work(*bar);
        });
    }
};

// Usable only while the window is up, that is from inside work; Window() is null once the bar is
// unloaded.
Variant Control(rpt::Bar& bar, const char* name) { return Variant(bar.Window()->FindControl(name)); }

// The head is stored and put in front at the next message: "B" still stands after the head "A" is
// set, and the following SetMsg("B") shows "AB".
TEST(ProgressWindow, MessageHeadAndMessage) {
    ui::test::Script script;
    Owner o;
    // Filled while the window is up and compared after Show has returned, because by then the
    // controls are gone with the window.
    std::string alone, joined, kept;
    o.work = [&](rpt::Bar& b) {
        b.SetMsg("B");
        alone = com::Get(Control(b, "lblMsg"), "Caption").ToString();
        b.SetMsgHead("A");
        kept = com::Get(Control(b, "lblMsg"), "Caption").ToString();   // not redrawn until the next message
        b.SetMsg("B");
        joined = com::Get(Control(b, "lblMsg"), "Caption").ToString();
        b.Unload();
    };
    o.bar->Show();
    EXPECT_EQ(alone, "B");
    EXPECT_EQ(kept, "B");
    EXPECT_EQ(joined, "AB");
}

// From inside a read no other event may run: the message is shown at once,
// after the head, and an event waiting for its turn still waits.
TEST(ProgressWindow, MessageShownNowRunsNoOtherEvent) {
    ui::test::Script script;
    Owner o;
    std::string shown;
    bool ranMeanwhile = true, ranLater = false;
    o.work = [&](rpt::Bar& b) {
        b.SetMsgHead("读取：");
        bool fired = false;
        // A zero timer fires as soon as the event loop gets a turn, so fired tells whether a call
        // let events run.
        QTimer::singleShot(0, [&fired] { fired = true; });
        b.ShowMsgNow("已读取 10 行");
        shown = com::Get(Control(b, "lblMsg"), "Caption").ToString();
        ranMeanwhile = fired;
        // Shows that the timer really was waiting; without this turn a false ranMeanwhile could
        // also mean that it would never fire.
        ui::DoEvents();
        ranLater = fired;
        b.Unload();
    };
    o.bar->Show();
    EXPECT_EQ(shown, "读取：已读取 10 行");
    EXPECT_FALSE(ranMeanwhile);
    EXPECT_TRUE(ranLater);
    // Without a window up it does nothing.
    EXPECT_NO_THROW(o.bar->ShowMsgNow("x"));
}

TEST(ProgressWindow, Bar) {
    ui::test::Script script;
    Owner o;
    // The start values differ from the expected ones, so the test also fails when the work never
    // runs.
    double withMax = 0, value = 0, min = 0;
    bool hidden = true, shown = false;
    o.work = [&](rpt::Bar& b) {
        Variant bar = Control(b, "ProgressBar1");
        b.SetBarMaxValue(50);
        b.SetBarMinValue(10);
        b.SetBarValue(20);
        value = com::Get(bar, "Value").ToDouble();
        min = com::Get(bar, "Min").ToDouble();
        // Fills the bar from 20 to the maximum of 50 without being given a value.
        b.SetBarValueWithMax();
        withMax = com::Get(bar, "Value").ToDouble();
        b.HideProgBar();
        hidden = com::Get(bar, "Visible").ToBool();
        b.ShowProgBar();
        shown = com::Get(bar, "Visible").ToBool();
        b.Unload();
    };
    o.bar->Show();
    EXPECT_EQ(value, 20);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(withMax, 50);
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(shown);
}

// One Bar object serves several runs: Unload drops the window, which leaves Window() null, and the
// next Show raises Active again on a new one.
TEST(ProgressWindow, ShowReturnsAfterUnloadAndWorksAgain) {
    ui::test::Script script;
    Owner o;
    o.work = [](rpt::Bar& b) { b.Unload(); };
    o.bar->Show();
    EXPECT_EQ(o.actives, 1);
    EXPECT_EQ(o.bar->Window(), nullptr);
    EXPECT_TRUE(ui::Forms().empty());
    o.bar->Show();
    EXPECT_EQ(o.actives, 2);
    EXPECT_TRUE(ui::Forms().empty());
}

// The window lives only from Show to Unload, so these members raise both before the first Show and
// after the last Unload, whereas ShowMsgNow does nothing when no window is up.
TEST(ProgressWindow, IdleBarRaisesTheObjectError) {
    ui::test::Script script;
    Owner o;
    EXPECT_EQ(ErrorOf([&] { o.bar->SetMsg("x"); }), vb::errObjectVariableNotSet);
    EXPECT_EQ(ErrorOf([&] { o.bar->HideProgBar(); }), vb::errObjectVariableNotSet);
    EXPECT_EQ(ErrorOf([&] { o.bar->Unload(); }), vb::errObjectVariableNotSet);
    o.work = [](rpt::Bar& b) { b.Unload(); };
    o.bar->Show();
    EXPECT_EQ(ErrorOf([&] { o.bar->Unload(); }), vb::errObjectVariableNotSet);
}

class frmOther : public ui::Form {
public:
    frmOther() : Form("frmOther") { Caption("另一个窗口"); }
};

TEST(ProgressWindow, ActivatedAgainRunsTheWorkOnce) {
    // As the user sees it, with no script watching the window: the work
    // itself switches windows and ends the window (nothing here asks).
    ui::Interaction::SetMode(ui::InteractionMode::Interactive);
    // Puts the scripted mode back however the test ends, so that the tests after it do not run in
    // interactive mode.
    struct Restore {
        ~Restore() { ui::Interaction::SetMode(ui::InteractionMode::Scripted); }
    } restore;
    Owner o;
    bool reactivated = false;
    o.work = [&](rpt::Bar& b) {
        if (o.actives > 1) return;   // a second run: counted, and left to the first to end
        // Another window becomes active while the work runs, then the
        // progress window again.
        auto other = com::New<frmOther>();
        other->Show();
        // Activation is reported through events, so they are processed before the active form is
        // read.
        ui::test::Process(20);
        reactivated = ui::ActiveForm() == other.get();
        b.Window()->SetFocus();
        ui::test::Process(20);
        // Both switches must really have taken place; otherwise a single Active would prove
        // nothing about activating the window again.
        reactivated = reactivated && ui::ActiveForm() == b.Window();
        other->Unload();
        b.Unload();
    };
    o.bar->Show();
    EXPECT_TRUE(reactivated);
    EXPECT_EQ(o.actives, 1);
}

// A zero timer is armed before each update. An update that returns without letting it fire is
// noted by name, so one run lists every member that leaves events waiting.
TEST(ProgressWindow, EveryUpdateLetsPendingEventsRun) {
    ui::test::Script script;
    const std::vector<std::pair<const char*, std::function<void(rpt::Bar&)>>> updates = {
        {"HideProgBar", [](rpt::Bar& b) { b.HideProgBar(); }},
        {"ShowProgBar", [](rpt::Bar& b) { b.ShowProgBar(); }},
        {"SetBarMaxValue", [](rpt::Bar& b) { b.SetBarMaxValue(10); }},
        {"SetBarMinValue", [](rpt::Bar& b) { b.SetBarMinValue(0); }},
        {"SetBarValue", [](rpt::Bar& b) { b.SetBarValue(5); }},
        {"SetBarValueWithMax", [](rpt::Bar& b) { b.SetBarValueWithMax(); }},
        {"SetMsg", [](rpt::Bar& b) { b.SetMsg("正在连接服务器"); }},
        {"SetMsgHead", [](rpt::Bar& b) { b.SetMsgHead("报表："); }},
    };
    Owner o;
    std::vector<std::string> starved;
    o.work = [&](rpt::Bar& b) {
        for (const auto& [name, update] : updates) {
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            update(b);
            if (!ran) starved.push_back(name);
        }
        b.Unload();
    };
    o.bar->Show();
    // The text after the expectation is evaluated only when it fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(starved.empty()) << starved.front();
}

TEST(ProgressWindow, CalledByMemberName) {
    ui::test::Script script;
    Owner o;
    std::string caption;
    o.work = [&](rpt::Bar& b) {
        // Wrapped as a plain object, so SetMsg and Unload are resolved by name, as they are for a
        // caller that does not know the C++ class.
        Variant bar(static_cast<com::Object*>(&b));
        com::Call(bar, "SetMsg", "正在从服务器读取数据，请稍候...");
        caption = com::Get(Control(b, "lblMsg"), "Caption").ToString();
        com::Call(bar, "Unload");
    };
    com::Call(Variant(o.bar), "Show");
    EXPECT_EQ(caption, "正在从服务器读取数据，请稍候...");
}

}  // namespace
