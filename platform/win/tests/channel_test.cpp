#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include "platform/com/factory.h"
#include "platform/com/object.h"
#include "platform/com/tests/raised.h"
#include "platform/vb/error.h"
#include "platform/win/channel.h"
#include "platform/win/process.h"
#include "platform/win/wire.h"
#include "util.h"

using namespace wintest;
using com::Variant;

namespace {

// The other process of a test: win_peer with its arguments, its lines read
// as they come.
class Peer {
public:
    explicit Peer(const QStringList& args, uid_t asUser = uid_t(-1)) {
        p_.setProgram(WIN_PEER);
        p_.setArguments(args);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (asUser != uid_t(-1)) {
            p_.setChildProcessModifier([asUser] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(asUser) != 0 || ::setuid(asUser) != 0)
                    ::_exit(99);
            });
        }
        p_.start();
    }
    ~Peer() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(3000);
        }
    }
    // Waits until the peer has printed the line.
    bool Said(const QString& line, int ms = -1) {
        return WaitFor([&] {
            out_ += QString::fromUtf8(p_.readAllStandardOutput());
            return out_.split('\n').contains(line);
        }, ms);
    }
    bool Ended(int ms = -1) {
        const bool done = p_.waitForFinished(ms);
        out_ += QString::fromUtf8(p_.readAllStandardOutput());
        return done;
    }
    QString Output() {
        out_ += QString::fromUtf8(p_.readAllStandardOutput());
        return out_;
    }
    QProcess& process() { return p_; }

private:
    QProcess p_;
    QString out_;
};

QString Unique(const char* prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
    EnvGuard env_{"QEL_CHANNEL_DIR", S(dir_.path())};
};

// ---- single instance -------------------------------------------------------

TEST_F(ChannelTest, SecondInstanceActivatesTheFirstAndEnds) {
    const QString program = Unique("QELMain");
    const QString title = "OrvaneTEV零售版 - [主界面]";
    Peer first({"instance", program, title});
    ASSERT_TRUE(first.Said("READY")) << S(first.Output());

    Peer second({"instance", program, title});
    ASSERT_TRUE(second.Ended());
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(second.Output().contains("ACTIVATED")) << S(second.Output());
    EXPECT_TRUE(first.Said("FOREGROUND"));
    EXPECT_TRUE(first.Said("SHOW 3"));   // maximised
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // This process finds the window too, by its whole title in any case.
    const win::HWND h = win::FindWindow("", S(title.toLower()));
    EXPECT_NE(h, 0);
    EXPECT_TRUE(win::IsWindow(h));
    EXPECT_EQ(win::FindWindow("", "OrvaneTEV零售版"), 0);
}

TEST_F(ChannelTest, SecondInstanceWithAnotherTitleEndsWithoutActivating) {
    const QString program = Unique("QELMain");
    Peer first({"instance", program, "OrvaneTEV零售版 - [登录]"});
    ASSERT_TRUE(first.Said("READY"));
    Peer second({"instance", program, "OrvaneTEV零售版 - [主界面]"});
    ASSERT_TRUE(second.Ended());
    EXPECT_TRUE(second.Output().contains("NOTFOUND"));
    EXPECT_FALSE(first.Output().contains("SHOW"));
}

TEST_F(ChannelTest, PrevInstanceIsPerProgramAndHeldForTheProcess) {
    const QString program = Unique("prog");
    EXPECT_FALSE(win::PrevInstance(S(program)));
    EXPECT_FALSE(win::PrevInstance(S(program)));        // this process is the instance
    Peer other({"instance", program, Unique("title")});  // sees this one, finds no window
    ASSERT_TRUE(other.Ended());
    EXPECT_TRUE(other.Output().contains("NOTFOUND"));
    Peer unrelated({"instance", Unique("prog"), "t"});   // another program is first
    EXPECT_TRUE(unrelated.Said("READY"));
}

TEST_F(ChannelTest, WindowsOfThisProcess) {
    int shown = -1;
    const win::HWND h = win::RegisterWindow("本进程窗口", {[&](int cmd) { shown = cmd; return true; }, nullptr});
    ASSERT_NE(h, 0);
    EXPECT_EQ(win::FindWindow("", "本进程窗口"), h);
    EXPECT_TRUE(win::ShowWindow(h, win::SW_RESTORE));
    EXPECT_EQ(shown, win::SW_RESTORE);
    EXPECT_FALSE(win::SetForegroundWindow(h));    // no hook for it
    win::SetWindowTitle(h, "新标题");
    EXPECT_EQ(win::FindWindow("", "本进程窗口"), 0);
    EXPECT_EQ(win::FindWindow("", "新标题"), h);
    win::UnregisterWindow(h);
    EXPECT_FALSE(win::IsWindow(h));
    EXPECT_EQ(win::FindWindow("", "新标题"), 0);
}

TEST(Embedding, CommandLineTable) {
    const std::pair<const char*, bool> cases[] = {
        {"-Embedding", true}, {"/x -EMBEDDING", true}, {"abc-embeddingdef", true},
        {"", false}, {"12345", false}, {"-Embed", false},
    };
    for (auto [line, expected] : cases)
        EXPECT_EQ(win::IsEmbeddingStart(line), expected) << line;
}

// ---- served objects --------------------------------------------------------

class ServedObjectTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        progid_ = Unique("Win.Test.");
        server_ = std::make_unique<Peer>(QStringList{"serve", progid_});
        ASSERT_TRUE(server_->Said("READY")) << S(server_->Output());
        proxy_ = Variant(win::GetLocalServerObject(S(progid_)));
    }
    QString progid_;
    std::unique_ptr<Peer> server_;
    Variant proxy_;
};

TEST_F(ServedObjectTest, CallsRunInTheServingProcess) {
    EXPECT_EQ(proxy_.RawObject()->TypeName(), "Calc");
    EXPECT_NE(com::Get(proxy_, "Pid").Lng(), int(win::GetCurrentProcessId()));
    EXPECT_EQ(com::Get(proxy_, "Pid").Lng(), int(server_->process().processId()));
    const Variant sum = com::Call(proxy_, "add", 2, 3);     // member names ignore case
    EXPECT_EQ(sum.Type(), vb::vbLong);
    EXPECT_EQ(sum.Lng(), 5);
    EXPECT_EQ(com::Call(proxy_, "Add", "零售", "版").Str(), "零售版");
}

TEST_F(ServedObjectTest, ByRefArgumentsComeBack) {
    Variant x = 21;
    com::Call(proxy_, "Twice", com::ByRef(x));
    EXPECT_EQ(x.Lng(), 42);
    Variant y = 5;
    com::Call(proxy_, "Twice", y);   // by value: the caller's stays
    EXPECT_EQ(y.Lng(), 5);
}

TEST_F(ServedObjectTest, ValuesTravelUnchanged) {
    vb::Array grid({{1, 2}, {0, 1}});
    grid.At({1, 0}) = Variant("a");
    grid.At({2, 1}) = Variant::Null();
    const Variant values[] = {
        Variant(), Variant::Null(), Variant(true), Variant::Integer(-7), Variant(123456),
        Variant(1.5f), Variant(3.25), Variant(vb::Currency{123456789}), Variant(vb::DateTime{45356.5}),
        Variant("凭证录入"), Variant::Byte(200), Variant::Nothing(), Variant(grid),
    };
    for (const Variant& v : values) {
        const Variant back = com::Call(proxy_, "Echo", v);
        ASSERT_EQ(back.Type(), v.Type());
        EXPECT_EQ(win::wire::Encode(back), win::wire::Encode(v));
    }
    EXPECT_EQ(com::Call(proxy_, "Echo").Str(), "missing");
    EXPECT_EQ(com::Call(proxy_, "Echo", Variant::Missing()).Str(), "missing");
}

TEST_F(ServedObjectTest, DictionaryArgumentsArriveAsDictionaries) {
    const Variant login = Variant(com::CreateObject("Trellis.Dictionary"));
    com::Call(login, "Add", "AcctID", 3);
    com::Call(login, "Add", "Username", "张三");
    com::Call(login, "Add", "Password", "");
    EXPECT_EQ(com::Call(proxy_, "Describe", login).Str(), "Dictionary:AcctID=3;Username=张三;Password=;");
}

TEST_F(ServedObjectTest, ErrorsComeBackWithNumberSourceAndDescription) {
    const Raised e = RaisedBy([&] { com::Call(proxy_, "EnterZQApp", Variant::Nothing()); });
    EXPECT_EQ(e.number, int32_t(0x80040263u));
    EXPECT_EQ(e.source, "ZQMain.ZQMainService");
    EXPECT_EQ(e.description, "无法进入账套不同的系统中!");
    EXPECT_EQ(ErrorOf([&] { com::Call(proxy_, "NoSuchMember"); }), vb::errNoSuchMember);
    // Objects other than dictionaries cannot leave their process.
    EXPECT_EQ(ErrorOf([&] { com::Get(proxy_, "Self"); }), vb::errTypeMismatch);
    EXPECT_EQ(ErrorOf([&] { com::Call(proxy_, "Echo", proxy_); }), vb::errTypeMismatch);
    // The object still answers after errors.
    EXPECT_EQ(com::Call(proxy_, "Add", 1, 1).Lng(), 2);
}

TEST_F(ServedObjectTest, EachClientHasItsOwnObject) {
    const Variant other = Variant(win::GetLocalServerObject(S(progid_)));
    EXPECT_EQ(com::Call(proxy_, "Bump").Lng(), 1);
    EXPECT_EQ(com::Call(proxy_, "Bump").Lng(), 2);
    EXPECT_EQ(com::Call(other, "Bump").Lng(), 1);
}

TEST_F(ServedObjectTest, OneServerPerClass) {
    Peer second({"serve", progid_});
    ASSERT_TRUE(second.Ended());
    EXPECT_TRUE(second.Output().contains("TAKEN"));
}

TEST_F(ServedObjectTest, ServerThatEndedGivesDisconnected) {
    server_.reset();
    EXPECT_EQ(ErrorOf([&] { com::Call(proxy_, "Add", 1, 1); }), win::kErrDisconnected);
}

TEST_F(ChannelTest, NoServerGives429NamingTheClass) {
    const Raised e = RaisedBy([] { win::GetLocalServerObject("QELMain.ZQMainService", 500); });
    EXPECT_EQ(e.number, vb::errCantCreateObject);
    EXPECT_NE(e.description.find("QELMain.ZQMainService"), std::string::npos);
}

TEST_F(ChannelTest, ClientStartsTheServerWhichEndsWithItsLastClient) {
    const QString progid = Unique("Win.Test.");
    EnvGuard served("WIN_PEER_PROGID", S(progid));
    Variant proxy = Variant(win::CreateLocalServerObject(S(progid), WIN_PEER, 10000));
    const int pid = com::Get(proxy, "Pid").Lng();
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, int(win::GetCurrentProcessId()));
    Variant second = Variant(win::CreateLocalServerObject(S(progid), WIN_PEER, 10000));
    EXPECT_EQ(com::Get(second, "Pid").Lng(), pid);    // the running server, not a new one
    const auto ended = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray s = stat.readAll();
        return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
    };
    proxy = Variant();
    EXPECT_FALSE(WaitFor(ended, 300));
    second = Variant();
    EXPECT_TRUE(WaitFor(ended));
}

// ---- other users -----------------------------------------------------------

TEST_F(ChannelTest, ChannelFolderMustBeTheUsersAlone) {
    const QString open = dir_.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(open.toLocal8Bit().constData(), 0755), 0);
    EnvGuard env("QEL_CHANNEL_DIR", S(open));
    EXPECT_EQ(ErrorOf([] { win::ChannelDir(); }), 70);
    EXPECT_EQ(ErrorOf([] { win::GetLocalServerObject("Win.Test.X", 100); }), 70);
}

TEST(PeerCredentials, ConnectedPeerIsTheSameUser) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(win::detail::PeerUid(fds[0]), long(::geteuid()));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(win::detail::PeerUid(-1), -1);
}

TEST_F(ChannelTest, ServerRefusesAnotherUsersConnection) {
    const QString progid = Unique("Win.Test.");
    Peer server({"serve", progid});
    ASSERT_TRUE(server.Said("READY"));
    const QString socket = dir_.filePath("cls-" + progid.toLower());
    ASSERT_TRUE(QFileInfo::exists(socket));

    Peer same({"rawcall", socket});     // the control: the user's own client is answered
    ASSERT_TRUE(same.Ended());
    EXPECT_TRUE(same.Output().contains("REPLY")) << S(same.Output());

    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Open the way to the socket, so that only the peer check stands between
    // the other user and the served class.
    ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 0711), 0);
    ASSERT_EQ(::chmod(socket.toLocal8Bit().constData(), 0777), 0);
    Peer stranger({"rawcall", socket}, nobody->pw_uid);
    const bool started = stranger.process().waitForStarted(5000);
    if (!started) {
        ::chmod(dir_.path().toLocal8Bit().constData(), 0700);
        // A build tree under a folder closed to other users (a private
        // temporary clone) keeps the peer program out of their reach.
        GTEST_SKIP() << "the peer program cannot be started as another user here";
    }
    ASSERT_TRUE(stranger.Ended());
    ::chmod(dir_.path().toLocal8Bit().constData(), 0700);
    EXPECT_TRUE(stranger.Output().contains("CLOSED")) << S(stranger.Output());
}

// ---- the wire form ---------------------------------------------------------

TEST(Wire, MalformedBytesRaiseTypeMismatch) {
    const QByteArray cases[] = {QByteArray(), QByteArray("\x08", 1), QByteArray("\x63", 1),
                                QByteArray("\x64\x00", 2), win::wire::Encode(Variant(1)) + "x"};
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(ErrorOf([&] { win::wire::Decode(bytes); }), vb::errTypeMismatch) << bytes.toHex().toStdString();
}

}  // namespace
