/*
 * Lets processes of one user operate each other's windows and objects through local sockets in a
 * private folder. Each listening process runs a Listener that cuts incoming bytes into frames,
 * passes every decoded request to a handler and writes back the reply; Link is the blocking
 * caller's end. Window handles carry the owner's process id, so an operation runs directly or goes
 * to that process's socket. A class server gives each connection its own object, which the client
 * drives through RemoteObject. Windows, listeners and lock descriptors live in one ProcessChannel
 * behind a recursive lock.
 */
#include "platform/win/channel.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QThread>

#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "platform/win/station.h"
#include "platform/win/wire.h"

namespace win {

namespace detail {

// Asks the kernel who is at the other end of a connected socket, so the answer does not depend on
// anything the peer sends. A bad descriptor or a failed query gives -1.
long PeerUid(int socketFd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (socketFd < 0 || ::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return -1;
    return long(cred.uid);
}

}  // namespace detail

namespace {

using vb::Variant;
using Request = std::vector<Variant>;

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A name usable in a socket or lock file name.
QString FileKey(std::string_view name) {
    // Lower-casing makes names match regardless of case, and every other character outside ASCII
    // letters, digits, dot, dash and underscore becomes an underscore. " My App.Doc " gives
    // "my_app.doc"; "a b" and "a_b" share one key.
    QString k = ToQ(name).trimmed().toLower();
    for (QChar& c : k)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'_')
            c = u'_';
    return k;
}

bool SameUser(int fd) { return detail::PeerUid(fd) == long(::geteuid()); }

Variant List(std::vector<Variant> items) { return Variant(vb::Array(std::move(items))); }

// ---- frames: a 4-byte length, then one encoded value ------------------------

constexpr quint32 kMaxFrame = 64u << 20;

QByteArray Frame(const Variant& v) {
    const QByteArray payload = wire::Encode(v);
    QByteArray out(4, '\0');
    const quint32 n = quint32(payload.size());
    // The length goes out high byte first, matching TakeFrame: a payload of 300 bytes is preceded
    // by 0, 0, 1, 44.
    out[0] = char(n >> 24); out[1] = char(n >> 16); out[2] = char(n >> 8); out[3] = char(n);
    return out + payload;
}

// Takes one whole frame off the front of buf. False when none is complete;
// raises on a frame no peer of ours would send.
bool TakeFrame(QByteArray& buf, QByteArray& payload) {
    if (buf.size() < 4)
        return false;
    const auto* b = reinterpret_cast<const uchar*>(buf.constData());
    const quint32 n = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
    // Checked before waiting for the body, so an absurd length is refused at once instead of
    // letting the buffer grow towards it. The limit also keeps 4 + n below from wrapping in 32
    // bits.
    if (n > kMaxFrame)
        vb::Raise(vb::errTypeMismatch, "win.channel", "frame too large");
    // Nothing has been removed yet, so the caller can append more bytes and try again from the
    // same length field.
    if (quint32(buf.size()) < 4 + n)
        return false;
    payload = buf.mid(4, qsizetype(n));
    buf.remove(0, qsizetype(4 + n));
    return true;
}

// Guarantees at least one element, which is why the handlers read r[0] without checking the size.
Request ToRequest(const Variant& v) {
    if (!v.IsArray() || v.RawArray().size() == 0)
        vb::Raise(vb::errTypeMismatch, "win.channel", "malformed request");
    return v.RawArray().items();
}

// The first element is the status the callers test: 1 here, followed by number, source and
// description, and 0 in a class server's successful replies. Window requests answer with a bare
// value instead of a list.
Variant ErrorReply(const vb::Error& e) {
    return List({Variant(1), Variant(e.Number()), Variant(e.Source()), Variant(e.Description())});
}

// ---- serving side ----------------------------------------------------------

struct Session {
    // Turns null by itself if Qt destroys the socket, which Pump checks after a handler has run.
    QPointer<QLocalSocket> socket;
    // Bytes received but not yet taken as a whole frame; they wait here between readyRead signals.
    QByteArray buffer;
    // Set while Pump is working on this connection; it holds off a nested Pump and makes Drop
    // leave the cleanup to the running one.
    bool busy = false;
    bool closed = false;
    com::Ptr<com::Object> object;   // a class server's object of this client
};

using Handler = std::function<Variant(Session&, const Request&)>;

// A listening socket of this process; answers each whole request with the
// handler's reply, one request at a time per connection.
class Listener {
public:
    Listener(QString path, Handler handler, std::function<void()> whenUnused = nullptr)
        : path_(std::move(path)), handler_(std::move(handler)), whenUnused_(std::move(whenUnused)) {}
    // Sessions go first, releasing the clients' objects while the server still exists; a
    // disconnect signalled during the teardown then finds no session in Drop. The accepted sockets
    // are children of the server and are deleted with it.
    ~Listener() {
        sessions_.clear();
        if (server_) {
            server_->close();
            delete server_;
        }
    }

    bool Listen() {
        server_ = new QLocalServer;
        // The access option takes effect when the socket is created, so it has to be set before
        // listen.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket file left by an ended process would make listen fail. This also removes the
        // file of a live server, so the path must belong to this process: it contains the process
        // id, or the class lock is already held.
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            return false;
        QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { Accept(); });
        return true;
    }

private:
    void Accept() {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // A peer of another user is turned away before a session exists, so none of its bytes
            // reach a handler.
            if (!SameUser(int(s->socketDescriptor()))) {
                s->abort();
                s->deleteLater();
                continue;
            }
            auto session = std::make_shared<Session>();
            session->socket = s;
            sessions_[s] = session;
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Pump(s); });
            QObject::connect(s, &QLocalSocket::disconnected, s, [this, s] { Drop(s); });
            // Data may have arrived before readyRead was connected, and no further signal would
            // announce it.
            Pump(s);
        }
    }

    void Drop(QLocalSocket* s) {
        auto it = sessions_.find(s);
        if (it == sessions_.end())
            return;
        // A handler may run an event loop, so the disconnect can arrive while Pump is still using
        // this session further up the stack.
        if (it->second->busy) {
            it->second->closed = true;   // released when its call returns
            return;
        }
        sessions_.erase(it);
        s->deleteLater();
        Unused();
    }

    // The last client has gone: tell the owner once this call has returned.
    void Unused() {
        // Queued so that the owner may destroy this listener from the callback without pulling it
        // from under Pump or Drop. The server is the context object, so a notice still pending at
        // its deletion is discarded. A new client may connect before the notice runs.
        if (sessions_.empty() && whenUnused_)
            QMetaObject::invokeMethod(server_, whenUnused_, Qt::QueuedConnection);
    }

    // Reads what has arrived and answers whole frames in order until none is left. A partial frame
    // stays in the session's buffer for the next signal.
    void Pump(QLocalSocket* s) {
        auto it = sessions_.find(s);
        if (it == sessions_.end())
            return;
        // This copy keeps the session alive to the end of the function, even after its map entry
        // is erased.
        std::shared_ptr<Session> session = it->second;
        // Reached when a handler's event loop delivers readyRead again. Returning loses nothing,
        // because the outer loop reads the socket again after its current request.
        if (session->busy)
            return;
        session->busy = true;
        for (;;) {
            if (session->socket)
                session->buffer += session->socket->readAll();
            QByteArray payload, out;
            try {
                if (!TakeFrame(session->buffer, payload))
                    break;
                out = Frame(handler_(*session, ToRequest(wire::Decode(payload))));
            } catch (const vb::Error& e) {
                // The payload is filled only once the length has been accepted, so an empty one
                // means there is no reliable frame boundary to continue from. Errors raised later
                // are sent as replies and the connection stays open.
                if (payload.isEmpty()) {   // a broken frame: the peer is no client of ours
                    session->closed = true;
                    break;
                }
                out = Frame(ErrorReply(e));
            } catch (const std::exception& e) {
                out = Frame(ErrorReply(vb::Error(440, "win.channel", e.what())));
            }
            // The client may have gone while the handler ran; the reply then has no receiver.
            if (session->closed || !session->socket)
                break;
            session->socket->write(out);
            session->socket->flush();
        }
        session->busy = false;
        if (session->closed || !session->socket || session->socket->state() != QLocalSocket::ConnectedState) {
            // Erased before abort, since abort can signal the disconnect at once and Drop must
            // then find nothing to release a second time.
            sessions_.erase(s);
            if (session->socket) {
                session->socket->abort();
                session->socket->deleteLater();
            }
            Unused();
        }
    }

    QString path_;
    Handler handler_;
    std::function<void()> whenUnused_;
    QLocalServer* server_ = nullptr;
    std::map<QLocalSocket*, std::shared_ptr<Session>> sessions_;
};

// ---- calling side ----------------------------------------------------------

class Link {
public:
    // Connects to a socket whose server runs as this user.
    bool Connect(const QString& path, int timeoutMs) {
        socket_.connectToServer(path);
        if (!socket_.waitForConnected(timeoutMs))
            return false;
        if (!SameUser(int(socket_.socketDescriptor()))) {
            socket_.abort();
            return false;
        }
        return true;
    }
    bool Connected() const { return socket_.state() == QLocalSocket::ConnectedState; }

    // Sends a request and waits for its reply; nullopt when the peer went
    // away or did not answer in time (timeoutMs -1: as long as it lives).
    std::optional<Variant> Call(const Request& request, int timeoutMs) {
        // The waits below block this thread without running its event loop, so neither its windows
        // nor its own listeners respond until the reply is here.
        socket_.write(Frame(List(request)));
        // The wait also reports false when nothing was left to write, so only unsent bytes count
        // as failure.
        if (!socket_.waitForBytesWritten(timeoutMs < 0 ? -1 : timeoutMs) && socket_.bytesToWrite() > 0)
            return std::nullopt;
        // The clock starts after the write, so sending and waiting for the reply each get
        // timeoutMs.
        QElapsedTimer clock;
        clock.start();
        QByteArray payload;
        for (;;) {
            // Read and tested before waiting, because the reply may be in already and may also
            // arrive in several pieces.
            buffer_ += socket_.readAll();
            if (TakeFrame(buffer_, payload))
                return wire::Decode(payload);
            int wait = -1;
            if (timeoutMs >= 0) {
                // Each round waits only for what is left of the limit: with 3000 ms allowed and
                // 1200 gone, it waits 1800.
                wait = timeoutMs - int(clock.elapsed());
                if (wait <= 0)
                    return std::nullopt;
            }
            if (!socket_.waitForReadyRead(wait) && socket_.bytesAvailable() == 0)
                return std::nullopt;
        }
    }

private:
    QLocalSocket socket_;
    QByteArray buffer_;
};

// ---- the process's windows -------------------------------------------------

constexpr int kIdBits = 20;
// Applies separately to connecting, sending and waiting for the reply.
constexpr int kWindowTimeoutMs = 3000;

struct WindowEntry {
    QString title;
    WindowHooks hooks;
};

struct ProcessChannel {
    // Recursive because RegisterWindow holds it while EnsureProcessListener takes it again.
    std::recursive_mutex lock;
    std::map<int, WindowEntry> windows;
    // Starts at 1 because LocalFind and FindWindow use 0 for "not found". Numbers are not reused,
    // so a handle to an unregistered window does not come to mean a later one.
    int nextId = 1;
    std::unique_ptr<Listener> listener;
    // The descriptors stay open on purpose: closing one would give up the lock.
    std::map<QString, int> instanceLocks;                    // program key -> lock file
    std::map<QString, std::pair<std::unique_ptr<Listener>, int>> classes;   // progid key -> server, lock
};

ProcessChannel& Channel() {
    static ProcessChannel c;
    return c;
}

// The process id sits above the low 20 bits, which hold the window id. Process 1234 and window 5
// give 1234 * 1048576 + 5 = 1293942789; shifting right by 20 returns 1234 and masking with 1048575
// returns 5.
HWND MakeHandle(uint32_t pid, int id) { return (HWND(pid) << kIdBits) | HWND(id); }
uint32_t HandlePid(HWND h) { return uint32_t(h >> kIdBits); }
int HandleId(HWND h) { return int(h & ((HWND(1) << kIdBits) - 1)); }

QString ProcSocket(const QString& dir, uint32_t pid) { return dir + QStringLiteral("/proc-%1").arg(pid); }

// The map is ordered by id, so among windows with equal titles the one registered first wins.
int LocalFind(const QString& title) {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    for (const auto& [id, w] : c.windows)
        if (w.title.compare(title, Qt::CaseInsensitive) == 0)
            return id;
    return 0;
}

// Returns a copy so that the hooks run without the lock held, and remain valid even if one of them
// unregisters its own window.
std::optional<WindowHooks> LocalHooks(int id) {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    auto it = c.windows.find(id);
    if (it == c.windows.end())
        return std::nullopt;
    return it->second.hooks;
}

// An unset hook counts as failure. Any operation not named here ends at the foreground hook, so
// callers must pass one of the three known names; WindowRequest checks this for remote ones.
bool RunLocal(int id, const std::string& op, int cmd) {
    const std::optional<WindowHooks> hooks = LocalHooks(id);
    if (!hooks)
        return false;
    if (op == "IsWindow")
        return true;
    if (op == "ShowWindow")
        return hooks->show && hooks->show(cmd);
    return hooks->foreground && hooks->foreground();
}

Variant WindowRequest(Session&, const Request& r) {
    const std::string op = r[0].Str();
    if (op == "FindWindow" && r.size() >= 2)
        return Variant(LocalFind(QString::fromStdString(r[1].Str())));
    // All three operations share one shape of name, window id and show command, so IsWindow and
    // SetForegroundWindow need the third element too, although they ignore it.
    if ((op == "ShowWindow" || op == "SetForegroundWindow" || op == "IsWindow") && r.size() >= 3)
        return Variant(RunLocal(r[1].ToLong(), op, r[2].ToLong()));
    vb::Raise(vb::errNoSuchMember, "win.channel");
}

// Starts answering other processes' window requests (once).
void EnsureProcessListener() {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    if (c.listener)
        return;
    auto l = std::make_unique<Listener>(ProcSocket(QString::fromStdString(ChannelDir()), GetCurrentProcessId()),
                                        WindowRequest);
    // On failure the listener stays null, and the next window registration tries again.
    if (l->Listen())
        c.listener = std::move(l);
}

// Signal 0 delivers nothing and just tests for existence; EPERM means the process exists but may
// not be signalled by this user.
bool ProcessAlive(uint32_t pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

// Asks another process about one of its windows.
std::optional<Variant> AskProcess(uint32_t pid, const Request& r) {
    const QString dir = QString::fromStdString(ChannelDir());
    Link link;
    // A failed connection alone does not prove the process has ended, as it may merely be slow, so
    // its socket file is removed only after the existence check.
    if (!link.Connect(ProcSocket(dir, pid), kWindowTimeoutMs)) {
        if (!ProcessAlive(pid))
            QFile::remove(ProcSocket(dir, pid));   // left behind by a process that ended
        return std::nullopt;
    }
    return link.Call(r, kWindowTimeoutMs);
}

bool WindowOp(HWND h, const char* op, int cmd) {
    if (h <= 0)
        return false;
    const uint32_t pid = HandlePid(h);
    // A blocking call to this process's own listener, made on the thread that serves it, would
    // wait for an answer that thread cannot give, so local windows are handled directly.
    if (pid == GetCurrentProcessId())
        return RunLocal(HandleId(h), op, cmd);
    try {
        const std::optional<Variant> r = AskProcess(pid, {Variant(op), Variant(HandleId(h)), Variant(cmd)});
        // An error reply arrives as a list, not a Boolean, and therefore counts as false.
        return r && r->Type() == vb::vbBoolean && r->RawBool();
    } catch (const vb::Error&) {
        return false;
    }
}

// Holds an exclusive lock on a file of the channel folder for the rest of
// the process's life (or until released); -1 when another process holds it.
int LockFile(const QString& path) {
    // The kernel drops the lock when the descriptor closes, even after a crash, so the remaining
    // file does no harm. O_CLOEXEC keeps programs started from here from inheriting the lock, and
    // O_NOFOLLOW makes the open fail on a symbolic link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// ---- class objects ---------------------------------------------------------

QString ClassSocket(const QString& dir, std::string_view progid) {
    return dir + QStringLiteral("/cls-") + FileKey(progid);
}

Variant ClassRequest(const com::ClassFactory& factory, Session& s, const Request& r) {
    const std::string op = r[0].Str();
    if (op == "Create") {
        // One object per connection: a repeated Create on the same connection returns the type
        // name of the existing one.
        if (!s.object) {
            s.object = factory();
            if (!s.object)
                vb::Raise(vb::errCantCreateObject, "win.channel");
        }
        return List({Variant(0), Variant(s.object->TypeName())});
    }
    if (op == "Invoke" && r.size() >= 4 && s.object) {
        // Every argument is passed by reference, so that what the callee
        // writes can travel back; the client keeps only its by-reference ones.
        std::vector<Variant> values;
        if (r[3].IsArray())
            values = r[3].RawArray().items();
        com::Args args;
        // The arguments refer to the elements of values, so that vector must not be resized until
        // Invoke has returned.
        for (Variant& v : values)
            args.AddRef(v);
        try {
            Variant result = s.object->Invoke(r[1].Str(), com::CallType(r[2].ToLong()), args);
            // The whole argument list goes back in its original order, because the server does not
            // know which ones the client passed by reference.
            return List({Variant(0), std::move(result), List(std::move(values))});
        } catch (const vb::Error& e) {
            return ErrorReply(e);
        }
    }
    // An Invoke sent before a successful Create also ends here.
    vb::Raise(vb::errNoSuchMember, "win.channel");
}

// The client's side of an object served by another process.
class RemoteObject : public com::Object {
public:
    // The proxy owns its connection. Destroying it disconnects, which makes the server drop the
    // session and its reference to the object.
    RemoteObject(std::unique_ptr<Link> link, std::string typeName)
        : link_(std::move(link)), typeName_(std::move(typeName)) {}

    std::string TypeName() const override { return typeName_; }

    Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override {
        std::vector<Variant> values;
        values.reserve(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            values.push_back(args[i]);
        // No time limit, since a method may legitimately run long; the wait ends with the reply or
        // when the server goes away.
        const std::optional<Variant> reply =
            link_->Call({Variant("Invoke"), Variant(std::string(name)), Variant(int(type)), List(values)}, -1);
        if (!reply || !reply->IsArray() || reply->RawArray().size() < 2)
            vb::Raise(kErrDisconnected, typeName_, "The object invoked has disconnected from its clients.");
        const std::vector<Variant>& r = reply->RawArray().items();
        if (r[0].Lng() != 0)
            vb::Raise(r[1].Lng(), r.size() > 2 ? r[2].Str() : std::string(),
                      r.size() > 3 ? r[3].Str() : std::string());
        // Only by-reference arguments are written back: if the second of (1, 2) is by reference
        // and (1, 7) returns, just that one becomes 7. A failed call has raised above and leaves
        // the caller's arguments untouched.
        if (r.size() > 2 && r[2].IsArray()) {
            const std::vector<Variant>& back = r[2].RawArray().items();
            for (size_t i = 0; i < args.size() && i < back.size(); ++i)
                if (args.IsByRef(i))
                    args[i] = back[i];
        }
        return r[1];
    }

private:
    std::unique_ptr<Link> link_;
    std::string typeName_;
};

[[noreturn]] void CannotCreate(std::string_view progid) {
    vb::Raise(vb::errCantCreateObject, std::string(progid),
              vb::ErrorText(vb::errCantCreateObject) + ": " + std::string(progid));
}

// A proxy, or null when no process serves the class now.
com::Ptr<com::Object> TryConnect(std::string_view progid, int timeoutMs) {
    auto link = std::make_unique<Link>();
    // Null means no connection could be made, which callers may retry. Once connected, every
    // failure raises instead and so ends their retries.
    if (!link->Connect(ClassSocket(QString::fromStdString(ChannelDir()), progid), timeoutMs))
        return nullptr;
    // Creating the object may take longer than connecting, so it gets four times the limit: 500 ms
    // to connect allows 2000 ms for the reply.
    const std::optional<Variant> reply = link->Call({Variant("Create")}, timeoutMs < 0 ? -1 : 4 * timeoutMs);
    if (!reply || !reply->IsArray() || reply->RawArray().size() < 2)
        CannotCreate(progid);
    const std::vector<Variant>& r = reply->RawArray().items();
    if (r[0].Lng() != 0)
        vb::Raise(r[1].Lng(), r.size() > 2 ? r[2].Str() : std::string(), r.size() > 3 ? r[3].Str() : std::string());
    // The link moves into the proxy because the server ties the object to this very connection.
    return com::Ptr<com::Object>(new RemoteObject(std::move(link), r[1].Str()));
}

}  // namespace

std::string ChannelDir() {
    QString dir = QString::fromLocal8Bit(qgetenv("QEL_CHANNEL_DIR"));
    if (dir.isEmpty()) {
        QString base = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (base.isEmpty() || !QDir(base).exists())
            base = QStringLiteral("/tmp");
        // The user id keeps users apart when they share the fallback folder: user 1000 gets
        // /tmp/qel-1000.
        dir = base + QStringLiteral("/qel-%1").arg(::geteuid());
    }
    // The result of mkdir is not examined, because the folder usually exists already; the checks
    // below decide whether it can be used.
    const QByteArray native = QFile::encodeName(dir);
    ::mkdir(native.constData(), 0700);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is refused even if it leads to a proper
    // folder. Any permission for group or others fails: 0700 & 077 is 0, but 0750 & 077 leaves
    // 050.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        vb::Raise(70, "win.channel",
                  vb::ErrorText(70) + ": " + dir.toStdString() +
                      "（必须是当前用户自己的、他人无法进入的文件夹）");
    return dir.toStdString();
}

bool PrevInstance(std::string_view program) {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    const QString key = FileKey(program);
    // A second lock attempt through a new descriptor would conflict with this process's own lock
    // and report a previous instance, so a program already claimed here returns early.
    if (c.instanceLocks.count(key))
        return false;
    const QString path = QString::fromStdString(ChannelDir()) + QStringLiteral("/inst-") + key + QStringLiteral(".lock");
    const int fd = LockFile(path);
    if (fd < 0)
        return true;
    c.instanceLocks[key] = fd;
    return false;
}

HWND RegisterWindow(std::string_view title, WindowHooks hooks) {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    // Ids must fit the 20 low bits of a handle, so 1048575 is the last number given out; after
    // that, registration returns 0.
    if (c.nextId >= (1 << kIdBits))
        return 0;
    const int id = c.nextId++;
    c.windows[id] = WindowEntry{ToQ(title), std::move(hooks)};
    try {
        EnsureProcessListener();
    } catch (const vb::Error&) {
        // Without a channel folder the window is still found in this process.
    }
    return MakeHandle(GetCurrentProcessId(), id);
}

void SetWindowTitle(HWND hwnd, std::string_view title) {
    if (HandlePid(hwnd) != GetCurrentProcessId())
        return;
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    auto it = c.windows.find(HandleId(hwnd));
    if (it != c.windows.end())
        it->second.title = ToQ(title);
}

void UnregisterWindow(HWND hwnd) {
    if (HandlePid(hwnd) != GetCurrentProcessId())
        return;
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    c.windows.erase(HandleId(hwnd));
}

// The first argument, unnamed here, is ignored and only the title counts. This process's windows
// are searched before those of others.
HWND FindWindow(std::string_view, std::string_view title) {
    const QString t = ToQ(title);
    if (const int id = LocalFind(t))
        return MakeHandle(GetCurrentProcessId(), id);
    QString dir;
    try {
        dir = QString::fromStdString(ChannelDir());
    } catch (const vb::Error&) {
        return 0;
    }
    // Qt lists sockets as system files, which the filter has to ask for explicitly.
    const QStringList sockets = QDir(dir).entryList({QStringLiteral("proc-*")}, QDir::System | QDir::Files);
    for (const QString& name : sockets) {
        bool ok = false;
        // Skips the five characters of "proc-", so "proc-1234" gives 1234; names without a number
        // after the dash are passed over.
        const uint32_t pid = name.mid(5).toUInt(&ok);
        if (!ok || pid == GetCurrentProcessId())
            continue;
        try {
            const std::optional<Variant> r = AskProcess(pid, {Variant("FindWindow"), Variant(t.toStdString())});
            if (r && r->Lng() > 0)
                return MakeHandle(pid, r->Lng());
        } catch (const vb::Error&) {
        }
    }
    return 0;
}

bool IsWindow(HWND hwnd) { return WindowOp(hwnd, "IsWindow", 0); }
bool SetForegroundWindow(HWND hwnd) { return WindowOp(hwnd, "SetForegroundWindow", 0); }
bool ShowWindow(HWND hwnd, int showCmd) { return WindowOp(hwnd, "ShowWindow", showCmd); }

bool IsEmbeddingStart(std::string_view commandLine) {
    // Matches the switch that CreateLocalServerObject passes to the program it starts, anywhere in
    // the line and in any case.
    return ToQ(commandLine).contains(QLatin1String("-embedding"), Qt::CaseInsensitive);
}

bool RegisterClassObject(std::string_view progid, com::ClassFactory factory, std::function<void()> whenUnused) {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    const QString key = FileKey(progid);
    if (key.isEmpty() || !factory || c.classes.count(key))
        return false;
    const QString dir = QString::fromStdString(ChannelDir());
    // The lock makes one process the class's server; the socket beside it
    // may be a leftover of a server that ended, which listening replaces.
    const int fd = LockFile(dir + QStringLiteral("/cls-") + key + QStringLiteral(".lock"));
    if (fd < 0)
        return false;
    auto l = std::make_unique<Listener>(ClassSocket(dir, progid),
                                        [factory](Session& s, const Request& r) { return ClassRequest(factory, s, r); },
                                        std::move(whenUnused));
    // Closing the descriptor gives the lock back, so another process can still become the server.
    if (!l->Listen()) {
        ::close(fd);
        return false;
    }
    c.classes[key] = {std::move(l), fd};
    return true;
}

void RevokeClassObject(std::string_view progid) {
    ProcessChannel& c = Channel();
    std::lock_guard g(c.lock);
    auto it = c.classes.find(FileKey(progid));
    if (it == c.classes.end())
        return;
    // The listener goes before the lock. In the reverse order a new server could take the lock and
    // open its socket, and closing the old listener could then remove the new socket file.
    it->second.first.reset();
    ::close(it->second.second);
    c.classes.erase(it);
}

// Connects to a server that is already running and raises if there is none; unlike
// CreateLocalServerObject it starts no program.
com::Ptr<com::Object> GetLocalServerObject(std::string_view progid, int timeoutMs) {
    com::Ptr<com::Object> p = TryConnect(progid, timeoutMs);
    if (!p)
        CannotCreate(progid);
    return p;
}

com::Ptr<com::Object> CreateLocalServerObject(std::string_view progid, std::string_view serverProgram,
                                              int timeoutMs) {
    if (com::Ptr<com::Object> p = TryConnect(progid, 1000))
        return p;
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(LocalPath(serverProgram)), {QStringLiteral("-Embedding")},
                                 QString(), &pid))
        CannotCreate(progid);
    QElapsedTimer clock;
    clock.start();
    // The started program needs time to register its class, so the connection is retried. The
    // limit is checked between attempts, so one begun just before it may finish later.
    while (clock.elapsed() < timeoutMs) {
        if (com::Ptr<com::Object> p = TryConnect(progid, 500))
            return p;
        // Connecting to a socket that does not exist fails at once, so without this pause the loop
        // would spin.
        QThread::msleep(50);
    }
    CannotCreate(progid);
}

}  // namespace win
