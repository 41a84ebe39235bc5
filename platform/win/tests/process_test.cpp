#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QUuid>

#include "platform/win/process.h"
#include "util.h"

using namespace wintest;

namespace {

// A sleeping child whose program name is unique to the test, optionally
// running as another user.
class Sleeper {
public:
    explicit Sleeper(const QString& name, uid_t asUser = uid_t(-1)) {
        p_.setProgram("/bin/bash");
        p_.setArguments({"-c", "exec -a " + name + " sleep 60"});
        if (asUser != uid_t(-1)) {
            p_.setChildProcessModifier([asUser] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(asUser) != 0 || ::setuid(asUser) != 0)
                    ::_exit(99);
            });
        }
        p_.start();
        p_.waitForStarted();
    }
    ~Sleeper() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    QProcess& process() { return p_; }
    uint32_t pid() const { return uint32_t(p_.processId()); }

private:
    QProcess p_;
};

QString UniqueName() {
    return "qeltest-" + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".exe";
}

bool Listed(const std::vector<win::ProcessInfo>& list, uint32_t pid) {
    for (const auto& p : list)
        if (p.pid == pid)
            return true;
    return false;
}

TEST(Processes, CurrentProcessId) { EXPECT_EQ(win::GetCurrentProcessId(), uint32_t(::getpid())); }

TEST(Processes, FindsAndEndsAChildOfOurOwnByName) {
    const QString name = UniqueName();
    Sleeper child(name);
    ASSERT_TRUE(WaitFor([&] { return Listed(win::ProcessesByName(S(name)), child.pid()); }));
    // The ".exe" ending and letter case do not matter, as Windows names go.
    const QString bare = name.left(name.size() - 4).toUpper();
    const auto found = win::ProcessesByName(S(bare));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].uid[0], uint32_t(::getuid()));

    EXPECT_EQ(win::TerminateProcessesByName(S(name)), 1);
    EXPECT_TRUE(child.process().waitForFinished(-1));
    EXPECT_EQ(win::TerminateProcessesByName(S(name)), 0);
}

TEST(Processes, OnlyProcessesWhollyOfTheUserMayBeEnded) {
    const uint32_t me = 1000, other = 65534, self = 4242;
    struct Case { uint32_t pid; uint32_t uid[4]; bool may; };
    const Case cases[] = {
        {100, {me, me, me, me}, true},
        {100, {other, other, other, other}, false},
        {100, {me, other, me, me}, false},      // set-user-id program of another user
        {100, {other, me, me, me}, false},
        {100, {me, me, me, other}, false},
        {self, {me, me, me, me}, false},         // never the caller itself
        {0, {me, me, me, me}, false},
    };
    for (const Case& c : cases) {
        win::ProcessInfo p;
        p.pid = c.pid;
        std::copy(std::begin(c.uid), std::end(c.uid), p.uid);
        EXPECT_EQ(win::MayTerminate(p, me, self), c.may) << c.pid << " " << c.uid[0] << "/" << c.uid[1];
    }
}

TEST(Processes, AnotherUsersProcessOfTheSameNameIsNeverTouched) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString name = UniqueName();
    Sleeper theirs(name, nobody->pw_uid);
    Sleeper ours(name);
    ASSERT_TRUE(WaitFor([&] {
        const auto list = win::ProcessesByName(S(name));
        return Listed(list, theirs.pid()) && Listed(list, ours.pid());
    }));
    EXPECT_EQ(win::TerminateProcessesByName(S(name)), 1);
    EXPECT_TRUE(ours.process().waitForFinished(-1));
    EXPECT_FALSE(theirs.process().waitForFinished(500));
    EXPECT_EQ(theirs.process().state(), QProcess::Running);
}

}  // namespace
