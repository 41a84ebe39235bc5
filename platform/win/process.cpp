#include "platform/win/process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QString>

namespace win {

namespace {

// The process descriptors of the kernel, called directly: the C library's
// declarations of them are not usable from C++ on every system.
int PidfdOpen(uint32_t pid) { return int(::syscall(SYS_pidfd_open, pid_t(pid), 0u)); }
bool PidfdSignal(int fd, int sig) { return ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0u) == 0; }

QString ProgramKey(QString name) {
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0)
        name = name.mid(slash + 1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toCaseFolded();
}

QByteArray ReadProc(uint32_t pid, const char* what) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ReadInfo(uint32_t pid, ProcessInfo& out) {
    const QByteArray status = ReadProc(pid, "status");
    if (status.isEmpty())
        return false;
    out.pid = pid;
    bool haveUid = false;
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> f = line.mid(4).simplified().split(' ');
            if (f.size() < 4)
                return false;
            for (int i = 0; i < 4; ++i)
                out.uid[i] = f[i].toUInt();
            haveUid = true;
        }
    }
    if (!haveUid)
        return false;
    const QByteArray cmdline = ReadProc(pid, "cmdline");
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0'));
    QString name = QString::fromLocal8Bit(argv0);
    if (name.isEmpty())
        name = QString::fromLocal8Bit(ReadProc(pid, "comm").trimmed());
    const qsizetype slash = name.lastIndexOf(u'/');
    out.name = (slash >= 0 ? name.mid(slash + 1) : name).toStdString();
    return true;
}

// Ended, or left only as a zombie for its parent to reap.
bool Gone(uint32_t pid) {
    const QByteArray stat = ReadProc(pid, "stat");
    if (stat.isEmpty())
        return true;
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

uint32_t GetCurrentProcessId() { return uint32_t(::getpid()); }

std::vector<ProcessInfo> ProcessesByName(std::string_view name) {
    std::vector<ProcessInfo> out;
    const QString want = ProgramKey(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (want.isEmpty())
        return out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const uint32_t pid = e.toUInt(&ok);
        ProcessInfo info;
        if (ok && ReadInfo(pid, info) && ProgramKey(QString::fromStdString(info.name)) == want)
            out.push_back(info);
    }
    return out;
}

bool MayTerminate(const ProcessInfo& p, uint32_t self, uint32_t selfPid) {
    if (p.pid == 0 || p.pid == selfPid)
        return false;
    for (uint32_t id : p.uid)
        if (id != self)
            return false;
    return true;
}

int TerminateProcessesByName(std::string_view name) {
    const uint32_t self = uint32_t(::getuid());
    const uint32_t selfPid = GetCurrentProcessId();
    // A process that runs as another user than ours is never ours to end,
    // even when this process has the right to signal it.
    if (uint32_t(::geteuid()) != self)
        return 0;
    const QString want = ProgramKey(QString::fromUtf8(name.data(), qsizetype(name.size())));
    struct Target { uint32_t pid; int fd; };
    std::vector<Target> signalled;
    for (const ProcessInfo& p : ProcessesByName(name)) {
        if (!MayTerminate(p, self, selfPid))
            continue;
        // Hold the process by a descriptor, then look again: a number that
        // was reused in between by another user's process is not touched.
        const int fd = PidfdOpen(p.pid);
        if (fd < 0)
            continue;
        ProcessInfo again;
        if (ReadInfo(p.pid, again) && MayTerminate(again, self, selfPid) &&
            ProgramKey(QString::fromStdString(again.name)) == want &&
            PidfdSignal(fd, SIGTERM))
            signalled.push_back({p.pid, fd});
        else
            ::close(fd);
    }
    // Ending is not a request: what has not gone after a second is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (const Target& t : signalled) {
        while (!Gone(t.pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Gone(t.pid))
            PidfdSignal(t.fd, SIGKILL);
        ::close(t.fd);
    }
    return int(signalled.size());
}

}  // namespace win
