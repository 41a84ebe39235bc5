#include "platform/win/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "platform/vb/error.h"
#include "platform/win/paths.h"
#include "platform/win/station.h"

namespace win {

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Splits a command line into its words; double quotes group words with blanks.
QStringList SplitCommandLine(const QString& line) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

bool IsAddress(const QString& s) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(s).hasMatch() || s.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

QString Local(const QString& p) { return QString::fromStdString(LocalPath(p.toStdString())); }

// The file a program name stands for, or "" when there is none.
QString FindProgram(const QString& given, const QString& workDir) {
    QStringList names{given};
    if (given.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        names << given.left(given.size() - 4);
    for (const QString& n : names) {
        if (n.contains(u'/')) {
            const QString p = QDir(workDir.isEmpty() ? QDir::currentPath() : workDir).absoluteFilePath(n);
            if (QFileInfo(p).isFile())
                return p;
            continue;
        }
        // As Windows looks: the program's own folder, the current folder, the PATH.
        for (const QString& dir : {QString::fromStdString(ProgramDir()),
                                   workDir.isEmpty() ? QDir::currentPath() : workDir}) {
            const QString p = QDir(dir).absoluteFilePath(n);
            if (QFileInfo(p).isFile())
                return p;
        }
        const QString onPath = QStandardPaths::findExecutable(n);
        if (!onPath.isEmpty())
            return onPath;
    }
    return {};
}

bool StartDetached(const QStringList& command, const QString& workDir, qint64* pid) {
    if (command.isEmpty())
        return false;
    QProcess p;
    p.setProgram(command.first());
    p.setArguments(command.mid(1));
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached(pid);
}

// The open command with its target; empty when no opener is installed.
QStringList OpenWith(const QString& target) {
    QStringList cmd = SplitCommandLine(QString::fromStdString(OpenCommand()));
    if (cmd.isEmpty())
        return {};
    const QString exe = cmd.first().contains(u'/') ? cmd.first() : QStandardPaths::findExecutable(cmd.first());
    if (exe.isEmpty() || !QFileInfo(exe).isExecutable())
        return {};
    cmd[0] = exe;
    cmd << target;
    return cmd;
}

[[noreturn]] void RaiseNotFound() { vb::Raise(vb::errFileNotFound, "Shell"); }

qint64 StartHelp(const QStringList& words) {
    // "hh.exe <file>::<topic>": the words after the viewer are one target.
    const QString target = words.mid(1).join(u' ');
    const qsizetype sep = target.indexOf(QLatin1String("::"));
    const QString file = Local(sep < 0 ? target : target.left(sep));
    const QString topic = sep < 0 ? QString() : target.mid(sep + 2);
    QStringList cmd = SplitCommandLine(QString::fromStdString(HelpCommand()));
    bool hadFile = false;
    for (QString& w : cmd) {
        hadFile = hadFile || w.contains(QLatin1String("%f"));
        w.replace(QLatin1String("%f"), file).replace(QLatin1String("%t"), topic);
    }
    if (!hadFile)
        cmd << file;
    if (!cmd.isEmpty() && !cmd.first().contains(u'/'))
        cmd[0] = QStandardPaths::findExecutable(cmd.first());
    if (cmd.isEmpty() || cmd.first().isEmpty())
        RaiseNotFound();
    qint64 pid = 0;
    if (!StartDetached(cmd, {}, &pid))
        RaiseNotFound();
    return pid;
}

}  // namespace

std::string OpenCommand() {
    const QString c = QString::fromLocal8Bit(qgetenv("QEL_OPEN_COMMAND")).trimmed();
    return c.isEmpty() ? std::string("xdg-open") : c.toStdString();
}

std::string HelpCommand() {
    const QString c = QString::fromLocal8Bit(qgetenv("QEL_HELP_COMMAND")).trimmed();
    return c.isEmpty() ? OpenCommand() : c.toStdString();
}

intptr_t ShellExecute(HWND, std::string_view verb, std::string_view file,
                      std::string_view parameters, std::string_view directory, int) {
    const QString v = ToQ(verb).trimmed().toLower();
    if (!v.isEmpty() && v != QLatin1String("open") && v != QLatin1String("explore"))
        return SE_ERR_NOASSOC;
    QString dir = Local(ToQ(directory).trimmed());
    if (!dir.isEmpty() && !QFileInfo(dir).isDir())
        return SE_ERR_PNF;
    const QString target = ToQ(file).trimmed();
    if (target.isEmpty())
        return SE_ERR_FNF;

    QStringList cmd;
    if (IsAddress(target)) {
        cmd = OpenWith(target);
    } else {
        const QString path = QDir(dir.isEmpty() ? QDir::currentPath() : dir).absoluteFilePath(Local(target));
        const QFileInfo fi(path);
        if (!fi.exists())
            return SE_ERR_FNF;
        if (fi.isFile() && fi.isExecutable()) {
            cmd = QStringList{path} + SplitCommandLine(ToQ(parameters));
        } else {
            cmd = OpenWith(path);
        }
    }
    if (cmd.isEmpty())
        return SE_ERR_NOASSOC;
    qint64 pid = 0;
    return StartDetached(cmd, dir, &pid) ? SE_OK : SE_ERR_ACCESSDENIED;
}

double Shell(std::string_view commandLine, int) {
    const QStringList words = SplitCommandLine(ToQ(commandLine).trimmed());
    if (words.isEmpty())
        vb::Raise(vb::errInvalidProcedureCall, "Shell");
    const QString program = Local(words.first());
    const QString base = program.mid(program.lastIndexOf(u'/') + 1);
    if (base.compare(QLatin1String("hh.exe"), Qt::CaseInsensitive) == 0 ||
        base.compare(QLatin1String("hh"), Qt::CaseInsensitive) == 0)
        return double(StartHelp(words));
    const QString exe = FindProgram(program, {});
    if (exe.isEmpty())
        RaiseNotFound();
    if (!QFileInfo(exe).isExecutable())
        vb::Raise(vb::errInvalidProcedureCall, "Shell");
    qint64 pid = 0;
    if (!StartDetached(QStringList{exe} + words.mid(1), {}, &pid))
        vb::Raise(vb::errInvalidProcedureCall, "Shell");
    return double(pid);
}

}  // namespace win
