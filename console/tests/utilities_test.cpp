// The console utilities: creation by ProgID, the wait cursor, the operation
// log, the window helpers, the shut-down helpers, the cached ledger objects,
// the station helpers, the task lock helper and the MD5 digest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "console/md5.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tests/fakes.h"
#include "console/zqloginhelper.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/strings.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/station.h"

namespace console::test {
namespace {

TEST(CreateObjectSafe, AppendsTheProgIDToTheCreationError) {
    // The second argument chooses how a failure is reported: true raises the creation error with
    // the ProgID added, false gives an empty object.
    const Raised r = RaisedBy([] { Publics::CreateObjectSafe("QELNoSuch.Thing", true); });
    EXPECT_EQ(r.number, vb::errCantCreateObject);
    EXPECT_TRUE(r.description.ends_with(" - QELNoSuch.Thing")) << r.description;
    EXPECT_FALSE(Publics::CreateObjectSafe("QELNoSuch.Thing", false));
    EXPECT_TRUE(Publics::CreateObjectSafe("Trellis.Dictionary", true));
}

TEST(WaitCursor, NestedRequestsShowTheHourglassOnce) {
    // The counter belongs to the whole process. If an earlier test left it off zero, the outer
    // request would not be the one that switches the cursor.
    ASSERT_EQ(Publics::WaitCursorCount(), 0);
    {
        WaitCursor outer;
        EXPECT_EQ(ui::Screen::MousePointer(), 11);
        {
            WaitCursor inner;
            EXPECT_EQ(ui::Screen::MousePointer(), 11);
        }
        // Leaving the inner scope takes the counter from 2 to 1, which must not yet restore the
        // cursor; only the step to 0 does.
        EXPECT_EQ(ui::Screen::MousePointer(), 11);
    }
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
}

// The counter is not held at zero: a surplus leave takes it to -1, and the next enter merely makes
// up for it. The test ends at 0 again, which the other cursor tests rely on.
TEST(WaitCursor, ALeaveWithoutEnterChangesNothing) {
    ui::Screen::MousePointer(0);
    Publics::WaitCursorLeave();
    EXPECT_EQ(Publics::WaitCursorCount(), -1);
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    Publics::WaitCursorEnter();   // back to 0: no hourglass
    EXPECT_EQ(ui::Screen::MousePointer(), 0);
    EXPECT_EQ(Publics::WaitCursorCount(), 0);
}

TEST(WriteTransLog, WritesWithTheSessionPropertyString) {
    SharedStore& store = ServeSharedProperties();
    store.Reset();
    store.values["propsstring"] = "UserName=administrator;UserID=16394;";
    auto log = Serve("QELMSystem.TransLog");
    log->Returns("WriteLog", Variant());
    Publics::WriteTransLog("A00403", 1, "操作");
    auto calls = log->CallsOf("WriteLog");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0].ToString(), "A00403");
    // The operation type must travel as a 16-bit Integer, not as a Long, so the variant type is
    // checked as well as the value.
    EXPECT_EQ(calls[0].args[1].Type(), vb::vbInteger);
    EXPECT_EQ(calls[0].args[1].ToLong(), 1);
    EXPECT_EQ(calls[0].args[2].ToString(), "操作");
    EXPECT_EQ(calls[0].args[3].ToString(), "UserName=administrator;UserID=16394;");
    EXPECT_TRUE(calls[0].byRef[0] && calls[0].byRef[1] && calls[0].byRef[2]);

    // From here on the log fails, first by raising an error and then by not being creatable at
    // all. Neither may reach the caller, since a lost log entry must not stop the operation it
    // describes.
    log->On("WriteLog", [](Args&) -> Variant { vb::Raise(5, "TransLog", "log full"); });
    EXPECT_NO_THROW(Publics::WriteTransLog("SYS005", 5, "操作"));
    Uninstall("QELMSystem.TransLog");
    EXPECT_NO_THROW(Publics::WriteTransLog("SYS005", 5, "操作"));
}

TEST(Windows, CurrentFrameWindowIsTheConsolesOwnActiveTopLevelWindow) {
    QWidget top;
    top.setWindowTitle("frame");
    QWidget child(&top);
    top.show();
    QApplication::setActiveWindow(&top);
    ui::test::Process(10);
    // Everything below depends on this window being the active one; if the platform did not
    // activate it, the test stops here.
    ASSERT_EQ(QApplication::activeWindow(), &top);
    EXPECT_EQ(Publics::GetCurrentFrameWnd(), Publics::WindowHandle(&top));
    // A child widget is answered with the handle of its top-level window.
    EXPECT_EQ(Publics::WindowHandle(&child), Publics::WindowHandle(&top));
    top.hide();
    QApplication::setActiveWindow(nullptr);
    ui::test::Process(10);
    EXPECT_EQ(Publics::GetCurrentFrameWnd(), 0);   // another program's window is active
}

TEST(Windows, OfflineSyncWindowsCloseOnePerCall) {
    QWidget a, b, other;
    for (QWidget* w : {&a, &b}) w->setWindowTitle("离线数据自动同步参数设置");
    // This title only begins with the one looked for, so the window must stay open: titles are
    // compared in full.
    other.setWindowTitle("离线数据自动同步参数设置 - 其他");
    for (QWidget* w : {&a, &b, &other}) w->show();
    Publics::CloseOfflineSyncWindow();
    ui::test::Process(10);
    // Which of the two goes first is not fixed, so the visible ones are counted.
    EXPECT_EQ(int(a.isVisible()) + int(b.isVisible()), 1);
    EXPECT_TRUE(other.isVisible());
    Publics::CloseOfflineSyncWindow();
    ui::test::Process(10);
    EXPECT_FALSE(a.isVisible() || b.isVisible());
    EXPECT_TRUE(other.isVisible());
    // With no matching window left, the call does nothing.
    EXPECT_NO_THROW(Publics::CloseOfflineSyncWindow());
}

TEST(Windows, BringWindowToFrontRestoresAMinimisedWindow) {
    QWidget w;
    w.showMinimized();
    ui::test::Process(10);
    Publics::BringWindowToFront(&w);
    ui::test::Process(10);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

// Ending a process that is not running must pass silently.
TEST(ShutDown, NoClientCacheProcessIsNoError) { EXPECT_NO_THROW(Publics::KillClientCacheProcess()); }

TEST(SysObjects, TheLedgerObjectsAreKeptUntilReleased) {
    int created = 0;
    auto profile = com::New<FakeObject>("SystemProfile");
    // The factory counts its calls, which shows whether an object came from the cache or was made
    // anew.
    com::RegisterClass("QELJOCGLView.GLData", [&created, profile] {
        ++created;
        auto gl = com::New<FakeObject>("GLData");
        gl->Returns("SystemProfile", Variant(profile));
        return com::Ptr<com::Object>(gl);
    });
    // Drops anything an earlier test left in the cache; otherwise the counting factory might not
    // be asked at all.
    SysObjects::ReleaseSysObjects();
    const Variant first = SysObjects::GLData();
    EXPECT_TRUE(vb::Same(first, SysObjects::GLData()));
    EXPECT_EQ(SysObjects::SystemProfile().RawObject().get(), profile.get());
    // Still one: SystemProfile was taken from the cached GLData object and did not create another.
    EXPECT_EQ(created, 1);
    SysObjects::ReleaseSysObjects();
    // The variable still holds the old object, so the new one cannot be given the same address and
    // the comparison by identity is reliable.
    EXPECT_FALSE(vb::Same(first, SysObjects::GLData()));
    EXPECT_EQ(created, 2);
    // Leaves the cache empty, so that the fake ledger does not reach later tests.
    SysObjects::ReleaseSysObjects();
}

TEST(Station, OutsideARemoteSessionTheBareComputerName) {
    EnvGuard ssh("SSH_CONNECTION", "");
    ::unsetenv("SSH_CONNECTION");
    ::unsetenv("SSH_CLIENT");
    ::unsetenv("SSH_TTY");
    // Removing the variables may not settle the question on every machine; if the station still
    // counts as remote, the plain name cannot be expected.
    if (win::IsRemoteSession()) GTEST_SKIP() << "this station reports a remote session";
    const std::string name = MdlMain::GetStationName();
    EXPECT_EQ(name, MdlMain::GetComputerNameUpper());
    EXPECT_EQ(name.find('['), std::string::npos);
    EXPECT_EQ(name, vb::UCase(win::GetComputerName()));
    EXPECT_EQ(MdlMain::GetComputerNameVar(), name);
    EXPECT_EQ(MdlMain::GetAppServerName(), "");
}

// The task lock helper forwards to the lock component with the session's
// property string and this station.
class LoginHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is shared between tests, so it is emptied before the property string is put
        // in.
        store_.Reset();
        store_.values["propsstring"] = "UserName=administrator;UserID=16394;";
        mutex_ = Serve("QELNetControl.Mutex");
        // The 9 is an arbitrary result, easy to recognise when it comes back through the helper.
        mutex_->Returns("TaskExec", 9).Returns("CommitTask", true).Returns("KillTaskByUserID", true);
        log_ = Serve("QELMSystem.TransLog");
        log_->Returns("WriteLog", Variant());
    }
    // Bound while the fixture is constructed, hence before SetUp uses it.
    SharedStore& store_ = ServeSharedProperties();
    com::Ptr<FakeObject> mutex_, log_;
    ZQLoginHelper helper_;
};

// The helper puts the property string in front, replaces the caller's station by this one and
// fills up missing numbers with 0. So (3, "F01", "OTHER-STATION", 2) becomes (properties, 3,
// "F01", this station, 2, 0, 0). An eighth argument is passed only if the caller gave the last
// one, here 77.
TEST_F(LoginHelperTest, TaskExecPassesSevenOrEightArguments) {
    Variant helper(MMTS::GetLoginHelper());
    EXPECT_EQ(com::Call(helper, "TaskExec", 3, "F01", "OTHER-STATION", 2).ToLong(), 9);
    EXPECT_EQ(com::Call(helper, "TaskExec", 3, "F01", "", 2, 2024, 5, 77).ToLong(), 9);
    auto calls = mutex_->CallsOf("TaskExec");
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].args.size(), 7u);
    EXPECT_EQ(calls[0].args[0].ToString(), "UserName=administrator;UserID=16394;");
    EXPECT_EQ(calls[0].args[1].ToLong(), 3);
    EXPECT_EQ(calls[0].args[2].ToString(), "F01");
    EXPECT_EQ(calls[0].args[3].ToString(), MdlMain::GetStationName());   // not the caller's station
    EXPECT_EQ(calls[0].args[4].ToLong(), 2);
    EXPECT_EQ(calls[0].args[5].ToLong(), 0);
    EXPECT_EQ(calls[0].args[6].ToLong(), 0);
    // The lock component receives every argument by reference.
    for (bool r : calls[0].byRef) EXPECT_TRUE(r);
    ASSERT_EQ(calls[1].args.size(), 8u);
    EXPECT_EQ(calls[1].args[5].ToLong(), 2024);
    EXPECT_EQ(calls[1].args[7].ToLong(), 77);
}

TEST_F(LoginHelperTest, KillTasksWritesTheOperationLog) {
    EXPECT_TRUE(helper_.KillTaskByUserID());
    auto calls = mutex_->CallsOf("KillTaskByUserID");
    ASSERT_EQ(calls.size(), 1u);
    // The property string is argument 0, so the first argument of the helper's own is at index 1;
    // here it is the upper-case computer name.
    EXPECT_EQ(calls[0].args[1].ToString(), MdlMain::GetComputerNameUpper());
    auto log = log_->CallsOf("WriteLog");
    // Exactly one entry for the whole call.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args[0].ToString(), "SYS005");
    EXPECT_EQ(log[0].args[1].ToLong(), 5);
    EXPECT_TRUE(helper_.CommitTask(4));
    EXPECT_EQ(mutex_->CallsOf("CommitTask")[0].args[1].ToLong(), 4);
}

// Two kinds of failure, an error raised by the component and a component that cannot be created.
// Both must end in a message box and a zero or false result, without an exception reaching the
// caller.
TEST_F(LoginHelperTest, ErrorsAreShownAndGiveFalse) {
    ui::test::Script script;
    mutex_->On("TaskExec", [](Args&) -> Variant { vb::Raise(5, "QELNetControl.Mutex", "任务表不可用"); });
    // The expected box and its answer are registered before the call that opens it.
    ui::script::OnMsgBox("任务表不可用", ui::vbOK);
    EXPECT_EQ(helper_.TaskExec(1, "F", "", 1), 0);
    Uninstall("QELNetControl.Mutex");
    ui::script::OnMsgBox("QELNetControl.Mutex", ui::vbOK);
    EXPECT_FALSE(helper_.CommitTask(1));
}

struct DigestCase {
    const char* text;
    const char* digest;
};

// Found by GoogleTest through the argument's namespace, so it has to stay beside DigestCase.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const DigestCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class MD5Test : public ::testing::TestWithParam<DigestCase> {};

TEST_P(MD5Test, MatchesTheReferenceDigest) {
    EXPECT_EQ(MD5::MD5String(GetParam().text), GetParam().digest) << GetParam().text;
}

// RFC 1321's test suite, in upper case, and Chinese texts, whose characters
// give their code units' low bytes.
INSTANTIATE_TEST_SUITE_P(
    Vectors, MD5Test,
    ::testing::Values(
        DigestCase{"", "D41D8CD98F00B204E9800998ECF8427E"}, DigestCase{"a", "0CC175B9C0F1B6A831C399E269772661"},
        DigestCase{"abc", "900150983CD24FB0D6963F7D28E17F72"},
        DigestCase{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        DigestCase{"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        DigestCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "D174AB98D277D9F5A5611C2C9F419D9F"},
        DigestCase{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                   "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // 中 U+4E2D and 文 U+6587 digest as the bytes 2D 87.
        DigestCase{"中文", "EEFF7AD1AE620ADC859DF95B565CD590"}));

TEST(MD5, ChineseTextsDigestTheLowBytes) {
    // U+4E2D and U+6587 are cut to the bytes 2D and 87. The right-hand text has the code points
    // U+002D and U+0087, the latter written as C2 87 in UTF-8, and so gives the same two bytes.
    EXPECT_EQ(MD5::MD5String("中文"), MD5::MD5String(std::string("-\xC2\x87")));   // "-" and U+0087
    // Different texts can therefore share a digest. Converting the text to UTF-8 before digesting
    // would change the result for every Chinese text.
    EXPECT_EQ(MD5::MD5String("中"), MD5::MD5String("-"));   // differ only in the high byte
    EXPECT_NE(MD5::MD5String("中"), MD5::MD5String("文"));
}

}  // namespace
}  // namespace console::test
