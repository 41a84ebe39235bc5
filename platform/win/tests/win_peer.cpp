// The other process of the channel tests.
//   win_peer instance <program> <title>   a start of a single-instance program:
//       the first registers its main window and serves; a later one brings
//       the first one's window to the front maximised and ends
//   win_peer serve <progid>               serves a small calculator class
//   win_peer rawcall <socket path>        asks a class socket for an object
//                                          without the folder checks
//   win_peer -Embedding                   started by a client: serves the
//                                          class $WIN_PEER_PROGID until its
//                                          last client has gone
// Each prints what happens, one line at a time, for the test to read.
#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QLocalSocket>

#include "cmake/testenv/eventwait.h"
#include "platform/com/object.h"
#include "platform/vb/error.h"
#include "platform/win/channel.h"
#include "platform/win/process.h"
#include "platform/win/wire.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The served class: each client gets its own, so its count is the client's.
class Calc : public com::Object {
    COM_DECLARE_MEMBERS(Calc)
public:
    int count = 0;
};

const com::Members* Calc::GetMembers() const {
    static const com::Members m = com::MakeMembers<Calc>({
        {"Add", com::Method, [](Calc&, com::Args& a) -> com::Variant { return vb::Add(a[0], a[1]); }},
        {"Bump", com::Method, [](Calc& c, com::Args&) -> com::Variant { return com::Variant(++c.count); }},
        {"Pid", com::PropGet, [](Calc&, com::Args&) -> com::Variant { return com::Variant(int(win::GetCurrentProcessId())); }},
        {"Twice", com::Method, [](Calc&, com::Args& a) -> com::Variant {
             a[0] = vb::Mul(a[0], com::Variant(2));
             return {};
         }},
        {"Echo", com::Method, [](Calc&, com::Args& a) -> com::Variant { return a.Opt(0, com::Variant("missing")); }},
        {"Describe", com::Method, [](Calc&, com::Args& a) -> com::Variant {
             // A dictionary argument arrives as a dictionary of this process.
             std::string out = a[0].RawObject()->TypeName() + ":";
             const com::Variant keys = com::Call(a[0], "Keys");
             for (const com::Variant& k : keys.RawArray().items())
                 out += k.Str() + "=" + com::Get(a[0], "Item", k).Str() + ";";
             return com::Variant(out);
         }},
        {"EnterZQApp", com::Method, [](Calc&, com::Args&) -> com::Variant {
             vb::Raise(int32_t(0x80040263u), "ZQMain.ZQMainService", "无法进入账套不同的系统中!");
         }},
        {"Self", com::PropGet, [](Calc& c, com::Args&) -> com::Variant { return com::Variant(&c); }},
    });
    return &m;
}

int Instance(const std::string& program, const std::string& title) {
    if (!win::PrevInstance(program)) {
        win::WindowHooks hooks;
        hooks.show = [](int cmd) { Say("SHOW " + std::to_string(cmd)); return true; };
        hooks.foreground = [] { Say("FOREGROUND"); return true; };
        if (!win::RegisterWindow(title, hooks))
            return 2;
        Say("READY");
        return QCoreApplication::exec();
    }
    const win::HWND h = win::FindWindow("", title);
    if (!h) {
        Say("NOTFOUND");
        return 0;
    }
    win::SetForegroundWindow(h);
    win::ShowWindow(h, win::SW_SHOWMAXIMIZED);
    Say("ACTIVATED");
    return 0;
}

int Serve(const std::string& progid, bool untilUnused) {
    std::function<void()> whenUnused;
    if (untilUnused)
        whenUnused = [] { QCoreApplication::quit(); };
    if (!win::RegisterClassObject(progid, [] { return com::Ptr<com::Object>(new Calc); }, whenUnused)) {
        Say("TAKEN");
        return 3;
    }
    Say("READY");
    return QCoreApplication::exec();
}

int RawCall(const QString& path) {
    QLocalSocket s;
    s.connectToServer(path);
    // However long a busy machine takes; a server that closes the connection
    // ends the waits at once.
    if (!s.waitForConnected(qel::test::kHangLimitMs)) {
        Say("NOCONNECT");
        return 0;
    }
    const QByteArray payload = win::wire::Encode(com::Variant(vb::Array({com::Variant("Create")})));
    QByteArray frame(4, '\0');
    const quint32 n = quint32(payload.size());
    frame[0] = char(n >> 24); frame[1] = char(n >> 16); frame[2] = char(n >> 8); frame[3] = char(n);
    s.write(frame + payload);
    s.waitForBytesWritten(qel::test::kHangLimitMs);
    while (s.bytesAvailable() < 4 && s.waitForReadyRead(qel::test::kHangLimitMs)) {
    }
    Say(s.bytesAvailable() >= 4 ? "REPLY" : "CLOSED");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() >= 4 && args[1] == "instance")
            return Instance(args[2].toStdString(), args[3].toStdString());
        if (args.size() >= 3 && args[1] == "serve")
            return Serve(args[2].toStdString(), false);
        if (win::IsEmbeddingStart(args.join(' ').toStdString()))
            return Serve(qgetenv("WIN_PEER_PROGID").toStdString(), true);
        if (args.size() >= 3 && args[1] == "rawcall")
            return RawCall(args[2]);
    } catch (const vb::Error& e) {
        Say("ERROR " + std::to_string(e.Number()) + " " + e.Description());
        return 4;
    }
    return 1;
}
