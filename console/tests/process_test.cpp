// The console program as other programs meet it: one instance per user, and
// the start with -Embedding that serves the service object until a program
// enters the console through it. Each test starts QELMain as a child process
// (offscreen) with a service channel of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "console/mdlmain.h"
#include "console/tests/demo_acctset.h"
#include "console/zqmainservice.h"
#include "platform/com/tests/raised.h"
#include "platform/trellis/dictionary.h"
#include "platform/win/channel.h"

namespace console::test {
namespace {

using com::Variant;

// A QELMain started by the test; ended by the test when still running.
class Console {
public:
    explicit Console(const QStringList& args) {
        p_.setProgram(QELMAIN);
        p_.setArguments(args);
        p_.setProcessChannelMode(QProcess::ForwardedChannels);
        p_.start();
        p_.waitForStarted(-1);
    }
    ~Console() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    bool Ended(int ms) { return p_.state() == QProcess::NotRunning || p_.waitForFinished(ms); }
    bool Running() const { return p_.state() == QProcess::Running; }
    int ExitCode() const { return p_.exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return p_.exitStatus(); }

private:
    QProcess p_;
};

// The service object of a console that serves it, once it serves (-1:
// however long a busy machine takes).
com::Ptr<com::Object> ServiceObject(int ms = -1) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            return win::GetLocalServerObject(MdlMain::kServiceProgID, 2000);
        } catch (const vb::Error&) {
            if (ms >= 0 && clock.elapsed() > ms) throw;
            QThread::msleep(100);
        }
    }
}

bool WaitForWindow(bool present, int ms = -1) {
    QElapsedTimer clock;
    clock.start();
    while ((win::FindWindow("", MdlMain::kMainWindowTitle) != 0) != present) {
        if (ms >= 0 && clock.elapsed() > ms) return false;
        QThread::msleep(50);
    }
    return true;
}

Variant LoginInfo(int acct, const char* password) {
    auto d = trellis::Dictionary::New();
    d->Set("AcctID", acct);
    d->Set("Username", kAdmin);
    d->Set("Password", password);
    return Variant(d);
}

class ConsoleProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Demo(); }
    void SetUp() override {
        ASSERT_TRUE(channel_.isValid());
        ::setenv("QEL_CHANNEL_DIR", channel_.path().toUtf8().constData(), 1);
    }
    void TearDown() override { ::unsetenv("QEL_CHANNEL_DIR"); }
    QTemporaryDir channel_;
};

TEST_F(ConsoleProcess, AnEmbeddingStartIsEnteredThroughTheServiceObject) {
    Console console({"-Embedding"});
    Variant service(ServiceObject());
    EXPECT_FALSE(WaitForWindow(true, 500));   // serving only: no window

    // A refused login enters nothing and tells the caller why.
    const Raised refused = RaisedBy([&] { com::Call(service, "EnterZQApp", LoginInfo(Demo().id, "wrong")); });
    EXPECT_EQ(refused.number, 5);
    EXPECT_NE(refused.description.find("用户名或密码错误"), std::string::npos) << refused.description;
    EXPECT_EQ(win::FindWindow("", MdlMain::kMainWindowTitle), 0);

    com::Call(service, "EnterZQApp", LoginInfo(Demo().id, kAdminPassword));
    EXPECT_TRUE(WaitForWindow(true));

    // Entered again: the same account set comes forward, another is refused.
    EXPECT_NO_THROW(com::Call(service, "EnterZQApp", LoginInfo(Demo().id, kAdminPassword)));
    const Raised other = RaisedBy([&] { com::Call(service, "EnterZQApp", LoginInfo(Demo().id + 1, kAdminPassword)); });
    EXPECT_EQ(other.number, kErrOtherAcctSet);
    EXPECT_EQ(other.description, "无法进入账套不同的系统中!");
    EXPECT_TRUE(console.Running());
}

TEST_F(ConsoleProcess, AServingConsoleEndsWithItsLastClient) {
    Console console({"-embedding"});
    {
        Variant service(ServiceObject());
        EXPECT_FALSE(console.Ended(500));   // held by its client
    }
    ASSERT_TRUE(console.Ended(-1));
    EXPECT_EQ(console.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.ExitCode(), 0);
}

TEST_F(ConsoleProcess, ASecondInstanceEnds) {
    Console first({"-Embedding"});
    Variant service(ServiceObject());

    // The first shows no main window yet: the second finds none and ends.
    Console early({});
    ASSERT_TRUE(early.Ended(-1));
    EXPECT_EQ(early.ExitCode(), 0);

    com::Call(service, "EnterZQApp", LoginInfo(Demo().id, kAdminPassword));
    ASSERT_TRUE(WaitForWindow(true));
    Console second({});
    ASSERT_TRUE(second.Ended(-1));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(first.Running());
    EXPECT_NE(win::FindWindow("", MdlMain::kMainWindowTitle), 0);
}

}  // namespace
}  // namespace console::test
