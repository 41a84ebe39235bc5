#include "platform/win/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

#include "platform/win/filelock.h"
#include "platform/win/station.h"

namespace win {

namespace {

// One line of the file as it stands on disk, terminator included, so lines a
// write does not touch go back byte for byte.
struct Line {
    enum Kind { Other, Section, Key };
    QByteArray raw;
    Kind kind = Other;
    QString name;       // section name or key, trimmed
    QByteArray value;   // key lines: the raw text after '='
};

// The file's text as UTF-8. Files the original wrote are in the ANSI code
// page (936) or, from some tools, UTF-16 with a byte-order mark; such a file
// is read in its encoding and written back as UTF-8.
QByteArray AsUtf8(const QByteArray& data) {
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = utf16.decode(data.mid(2));
        return text.toUtf8();
    }
    return QByteArray::fromStdString(win::AnsiToUtf8(std::string_view(data.constData(), size_t(data.size()))));
}

// A section or key name that would make lines of its own, or read back as a
// section header, cannot be written.
bool WritableName(std::string_view name) {
    return name.find_first_of("\r\n[]") == std::string_view::npos;
}

QByteArray StripEol(const QByteArray& raw) {
    QByteArray s = raw;
    while (!s.isEmpty() && (s.endsWith('\n') || s.endsWith('\r')))
        s.chop(1);
    return s;
}

Line Classify(QByteArray raw) {
    Line l;
    l.raw = std::move(raw);
    const QByteArray text = StripEol(l.raw).trimmed();
    if (text.isEmpty() || text.startsWith(';'))
        return l;
    if (text.startsWith('[')) {
        const int close = text.indexOf(']');
        if (close > 0) {
            l.kind = Line::Section;
            l.name = QString::fromUtf8(text.mid(1, close - 1)).trimmed();
        }
        return l;
    }
    const int eq = text.indexOf('=');
    if (eq > 0) {
        l.kind = Line::Key;
        l.name = QString::fromUtf8(text.left(eq)).trimmed();
        l.value = text.mid(eq + 1);
    }
    return l;
}

bool SameName(const QString& a, std::string_view b) {
    return a.compare(QString::fromUtf8(b.data(), qsizetype(b.size())).trimmed(),
                     Qt::CaseInsensitive) == 0;
}

struct Profile {
    std::vector<Line> lines;
    QByteArray eol = "\n";

    bool Load(const std::string& path) {
        // Read straight from the file: the report window reads a dozen keys
        // as it opens, mostly of a file that is not there.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return false;
        }
        QByteArray bytes;
        bytes.reserve(qsizetype(st.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ::close(fd);
                return false;
            }
            if (n == 0)
                break;
            bytes.append(buffer, qsizetype(n));
        }
        ::close(fd);
        const QByteArray data = AsUtf8(bytes);
        qsizetype start = 0;
        while (start < data.size()) {
            qsizetype nl = data.indexOf('\n', start);
            qsizetype end = nl < 0 ? data.size() : nl + 1;
            lines.push_back(Classify(data.mid(start, end - start)));
            start = end;
        }
        // A leading byte-order mark belongs to the first line's bytes but not
        // to its meaning.
        if (!lines.empty() && lines[0].raw.startsWith("\xEF\xBB\xBF")) {
            QByteArray raw = lines[0].raw;
            Line l = Classify(raw.mid(3));
            l.raw = raw;
            lines[0] = l;
        }
        const int firstNl = data.indexOf('\n');
        if (firstNl > 0 && data[firstNl - 1] == '\r')
            eol = "\r\n";
        return true;
    }

    // Index of the section's header line, or -1.
    int FindSection(std::string_view section) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Section && SameName(lines[i].name, section))
                return int(i);
        return -1;
    }
    // One past the section's last line (the next header or the end).
    int SectionEnd(int header) const {
        size_t i = size_t(header) + 1;
        while (i < lines.size() && lines[i].kind != Line::Section)
            ++i;
        return int(i);
    }
    int FindKey(int header, std::string_view key) const {
        const int end = SectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (lines[size_t(i)].kind == Line::Key && SameName(lines[size_t(i)].name, key))
                return i;
        return -1;
    }

    QByteArray Text() const {
        QByteArray out;
        for (const Line& l : lines)
            out += l.raw;
        return out;
    }
};

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The value as the reader sees it: blanks around it and one pair of quotes
// around the whole value removed.
QString ValueText(const QByteArray& raw) {
    QString v = QString::fromUtf8(StripEol(raw)).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// A buffer of `size` characters holds size - 1 of them before its NUL.
std::string Fit(const QString& s, size_t size) {
    if (size == 0)
        return {};
    return s.left(qsizetype(size - 1)).toStdString();
}

// A value written into one line: line breaks would start new lines that
// read as other keys or sections, so they become blanks.
QByteArray OneLine(std::string_view v) {
    QByteArray b(v.data(), qsizetype(v.size()));
    b.replace('\r', ' ');
    b.replace('\n', ' ');
    return b;
}

bool MakeWritable(const QString& path) {
    QFile f(path);
    const auto perms = f.permissions();
    if (perms & QFileDevice::WriteOwner)
        return true;
    return f.setPermissions(perms | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

}  // namespace

namespace {

// The file's local path; inWindowsDir tells whether it lies in the Windows
// folder for want of a folder of its own.
std::string Resolve(std::string_view file, bool& inWindowsDir) {
    inWindowsDir = false;
    QString p = ToQ(file).trimmed();
    if (p.isEmpty())
        return {};
    p = QString::fromStdString(LocalPath(p.toStdString()));
    if (p.contains(u'/'))
        return p.toStdString();
    inWindowsDir = true;
    return WindowsDirPath() + '/' + p.toStdString();
}

}  // namespace

std::string ProfilePath(std::string_view file) {
    bool inWindowsDir = false;
    return Resolve(file, inWindowsDir);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string_view file, size_t size) {
    QString fallback = ToQ(def);
    while (!fallback.isEmpty() && fallback.back() == u' ')
        fallback.chop(1);
    const std::string path = ProfilePath(file);
    Profile p;
    if (path.empty() || !p.Load(path))
        return Fit(fallback, size);
    const int header = p.FindSection(section);
    if (header < 0)
        return Fit(fallback, size);
    const int k = p.FindKey(header, key);
    if (k < 0)
        return Fit(fallback, size);
    return Fit(ValueText(p.lines[size_t(k)].value), size);
}

int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t def,
                             std::string_view file) {
    const std::string path = ProfilePath(file);
    Profile p;
    if (path.empty() || !p.Load(path))
        return def;
    const int header = p.FindSection(section);
    const int k = header < 0 ? -1 : p.FindKey(header, key);
    if (k < 0)
        return def;
    const QString v = ValueText(p.lines[size_t(k)].value);
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
        negative = v[i++] == u'-';
    int64_t n = 0;
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
        n = n * 10 + (v[i].unicode() - u'0');
        if (n > int64_t(INT32_MAX) + 1)
            break;
    }
    if (negative)
        n = -n;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file) {
    bool inWindowsDir = false;
    const std::string localPath = Resolve(file, inWindowsDir);
    const QString path = QString::fromStdString(localPath);
    if (path.isEmpty() || ToQ(section).trimmed().isEmpty() || !WritableName(section) ||
        (key && !WritableName(*key)))
        return false;
    // The Windows folder is made by the first file written into it.
    if (inWindowsDir && !QDir().mkpath(QString::fromStdString(WindowsDirPath())))
        return false;
    // Writers of one file take turns, and the file is replaced whole, so no
    // change is lost and no reader sees half a file.
    FileLock lock(path.toStdString());
    if (!lock.Held())
        return false;
    Profile p;
    const bool exists = QFileInfo::exists(path);
    if (exists && !p.Load(localPath))
        return false;
    const QByteArray eol = p.eol;

    int header = p.FindSection(section);
    if (!key) {                                   // delete the section
        if (header < 0)
            return true;
        p.lines.erase(p.lines.begin() + header, p.lines.begin() + p.SectionEnd(header));
    } else if (!value) {                          // delete the key
        const int k = header < 0 ? -1 : p.FindKey(header, *key);
        if (k < 0)
            return true;
        p.lines.erase(p.lines.begin() + k);
    } else {
        if (header < 0) {
            if (!p.lines.empty() && !p.lines.back().raw.endsWith('\n'))
                p.lines.back().raw += eol;
            p.lines.push_back(Classify("[" + QByteArray(section.data(), qsizetype(section.size())) + "]" + eol));
            header = int(p.lines.size()) - 1;
        }
        const int k = p.FindKey(header, *key);
        if (k >= 0) {
            Line& l = p.lines[size_t(k)];
            const QByteArray tail = l.raw.endsWith('\n') ? (l.raw.endsWith("\r\n") ? "\r\n" : "\n") : "";
            // The key keeps its spelling in the file; only the value changes.
            const QByteArray stripped = StripEol(l.raw);
            l = Classify(stripped.left(stripped.indexOf('=') + 1) + OneLine(*value) + tail);
        } else {
            // New keys go after the section's last non-blank line, so a blank
            // line that parts it from the next section stays where it is.
            int at = p.SectionEnd(header);
            while (at > header + 1 && StripEol(p.lines[size_t(at - 1)].raw).trimmed().isEmpty())
                --at;
            if (!p.lines[size_t(at - 1)].raw.endsWith('\n'))
                p.lines[size_t(at - 1)].raw += eol;
            p.lines.insert(p.lines.begin() + at,
                           Classify(QByteArray(key->data(), qsizetype(key->size())).trimmed() + "=" +
                                    OneLine(*value) + eol));
        }
    }

    if (exists)
        MakeWritable(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = p.Text();
    if (out.write(text) != text.size())
        return false;
    return out.commit();
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(std::string_view section,
                                                                          std::string_view file) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string path = ProfilePath(file);
    Profile p;
    if (path.empty() || !p.Load(path))
        return out;
    const int header = p.FindSection(section);
    if (header < 0)
        return out;
    const int end = p.SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& l = p.lines[size_t(i)];
        if (l.kind == Line::Key)
            out.emplace_back(l.name.toStdString(), ValueText(l.value).toStdString());
    }
    return out;
}

std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file) {
    std::vector<std::string> out;
    const std::string path = ProfilePath(file);
    Profile p;
    if (path.empty() || !p.Load(path))
        return out;
    for (const Line& l : p.lines)
        if (l.kind == Line::Section)
            out.push_back(l.name.toStdString());
    return out;
}

std::string SafeFileName(std::string_view name) {
    QString s = ToQ(name);
    for (QChar& c : s) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    while (!s.isEmpty() && (s.back() == u'.' || s.back() == u' '))
        s.chop(1);
    if (s.isEmpty())
        s = QStringLiteral("_");
    return s.toStdString();
}

}  // namespace win
