#include "platform/win/station.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringDecoder>
#include <QSysInfo>

#include "platform/win/paths.h"

namespace win {

namespace {
QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }
}  // namespace

std::string GetComputerName() {
    QString host = QSysInfo::machineHostName();
    const qsizetype dot = host.indexOf(u'.');
    if (dot > 0)
        host = host.left(dot);
    return host.toUpper().toStdString();
}

uint32_t GetSessionId() {
    QFile f(QStringLiteral("/proc/self/sessionid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qulonglong id = f.readAll().trimmed().toULongLong(&ok);
    // The kernel writes (unsigned)-1 for a process outside any login.
    if (!ok || id >= 0xFFFFFFFFull)
        return 0;
    return uint32_t(id);
}

bool IsRemoteSession() {
    return !Env("SSH_CONNECTION").trimmed().isEmpty() || !Env("SSH_CLIENT").trimmed().isEmpty();
}

std::string AnsiToUtf8(std::string_view bytes) {
    const QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(data);   // decoding is lazy until it becomes a QString
    if (!utf8.hasError()) return std::string(bytes);
    QStringDecoder gbk("GBK");
    if (!gbk.isValid()) return std::string(bytes);
    const QString text = gbk.decode(data);
    return text.toStdString();
}

int GetACP() {
    QString locale = Env("LANG");
    if (locale.isEmpty())
        locale = Env("LC_ALL");
    if (locale.isEmpty())
        locale = Env("LC_CTYPE");
    // A machine without a language of its own (the C or POSIX locale) runs
    // the system in its own language, Chinese.
    const QString name = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return 936;
    return locale.startsWith(QLatin1String("zh_CN"), Qt::CaseInsensitive) ? 936 : 1252;
}

std::string GetUserName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return Env("USER").toStdString();
}

std::string SystemDir() { return "/usr/bin"; }

std::string WindowsDirPath() { return ConfigDir() + "/Windows"; }

std::string WindowsDir() {
    const std::string dir = WindowsDirPath();
    QDir().mkpath(QString::fromStdString(dir));
    return dir;
}

std::string LocalPath(std::string_view path) {
    QString p = QString::fromUtf8(path.data(), qsizetype(path.size()));
    p.replace(u'\\', u'/');
    while (p.contains(QLatin1String("//")))
        p.replace(QLatin1String("//"), QLatin1String("/"));
    return p.toStdString();
}

double LogicalDpi(bool horizontal) {
    // A display that misreports its density (and the tests) may name it.
    if (const char* forced = std::getenv("QEL_LOGICAL_DPI")) {
        const double dpi = std::atof(forced);
        if (dpi > 0) return dpi;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const double dpi = horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
            if (dpi > 0)
                return dpi;
        }
    }
    return 96.0;
}

double DisplayScale() { return LogicalDpi(true) / 96.0; }

}  // namespace win
