#include "platform/win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "platform/win/filelock.h"
#include "platform/win/paths.h"

namespace win {

// ---------------------------------------------------------------- values and nodes

namespace {

// "A\\B\\C" -> {"A", "B", "C"}; empty parts (doubled or edge backslashes) are skipped.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::string RegValue::ToString() const {
    switch (type) {
    case REG_DWORD: return std::to_string(dword);
    case REG_BINARY: return std::string(bytes.begin(), bytes.end());
    default: return text;
    }
}

RegNode* RegNode::Child(std::string_view name) const {
    for (const auto& c : children_)
        if (com::SameName(c->name_, name)) return c.get();
    return nullptr;
}

RegNode* RegNode::Find(std::string_view path) {
    RegNode* n = this;
    for (auto part : SplitPath(path))
        if (!(n = n->Child(part))) return nullptr;
    return n;
}

const RegNode* RegNode::Find(std::string_view path) const { return const_cast<RegNode*>(this)->Find(path); }

RegNode& RegNode::Create(std::string_view path) {
    RegNode* n = this;
    for (auto part : SplitPath(path)) {
        RegNode* c = n->Child(part);
        if (!c) {
            n->children_.push_back(std::make_unique<RegNode>(std::string(part)));
            c = n->children_.back().get();
        }
        n = c;
    }
    return *n;
}

bool RegNode::Remove(std::string_view path) {
    auto parts = SplitPath(path);
    if (parts.empty()) return false;   // a hive's root cannot be removed
    RegNode* parent = this;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (!(parent = parent->Child(parts[i]))) return false;
    auto& ch = parent->children_;
    for (auto it = ch.begin(); it != ch.end(); ++it) {
        if (com::SameName((*it)->name_, parts.back())) {
            ch.erase(it);
            return true;
        }
    }
    return false;
}

const RegValue* RegNode::Value(std::string_view name) const {
    for (const auto& v : values_)
        if (com::SameName(v.first, name)) return &v.second;
    return nullptr;
}

void RegNode::SetValue(std::string_view name, RegValue v) {
    for (auto& e : values_) {
        if (com::SameName(e.first, name)) {
            e.second = std::move(v);
            return;
        }
    }
    values_.emplace_back(std::string(name), std::move(v));
}

bool RegNode::DeleteValue(std::string_view name) {
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (com::SameName(it->first, name)) {
            values_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> RegNode::SubKeys() const {
    std::vector<std::string> r;
    r.reserve(children_.size());
    for (const auto& c : children_) r.push_back(c->name_);
    return r;
}

// ---------------------------------------------------------------- files

namespace {

constexpr const char* kFormat = "qel-registry";
constexpr int kVersion = 1;

const char* TypeName(RegType t) {
    switch (t) {
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    default: return "none";
    }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QJsonObject ToJson(const RegNode& n) {
    QJsonArray values;
    for (const auto& [name, v] : n.Values()) {
        QJsonObject o;
        o["name"] = Q(name);
        o["type"] = TypeName(v.type);
        switch (v.type) {
        case REG_DWORD: o["data"] = double(v.dword); break;
        case REG_BINARY:
            o["data"] = QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(v.bytes.data()), qsizetype(v.bytes.size())).toHex());
            break;
        default: o["data"] = Q(v.text); break;
        }
        values.append(o);
    }
    QJsonArray keys;
    for (const auto& c : n.Children()) keys.append(ToJson(*c));
    QJsonObject o;
    o["name"] = Q(n.Name());
    if (!values.isEmpty()) o["values"] = values;
    if (!keys.isEmpty()) o["keys"] = keys;
    return o;
}

struct Damaged {
    std::string why;
};

void FromJson(const QJsonObject& o, RegNode& n) {
    for (const QJsonValue& jv : o["values"].toArray()) {
        if (!jv.isObject()) throw Damaged{"a value is not an object"};
        QJsonObject e = jv.toObject();
        if (!e["name"].isString()) throw Damaged{"a value has no name"};
        const std::string type = e["type"].toString().toStdString();
        const QJsonValue data = e["data"];
        RegValue v;
        if (type == "sz" || type == "expand_sz") {
            if (!data.isString()) throw Damaged{"a text value holds no text"};
            v = type == "sz" ? RegValue::Sz(data.toString().toStdString())
                             : RegValue::ExpandSz(data.toString().toStdString());
        } else if (type == "dword") {
            const double d = data.toDouble(-1);
            if (!data.isDouble() || d < 0 || d > 4294967295.0 || d != double(uint32_t(d)))
                throw Damaged{"a DWORD value is out of range"};
            v = RegValue::Dword(uint32_t(d));
        } else if (type == "binary") {
            const QByteArray hex = data.toString().toLatin1();
            const QByteArray raw = QByteArray::fromHex(hex);
            if (!data.isString() || raw.size() * 2 != hex.size()) throw Damaged{"a binary value is not hexadecimal"};
            v = RegValue::Binary(std::vector<uint8_t>(raw.begin(), raw.end()));
        } else {
            throw Damaged{"a value has the unknown type \"" + type + "\""};
        }
        n.SetValue(e["name"].toString().toStdString(), std::move(v));
    }
    for (const QJsonValue& jk : o["keys"].toArray()) {
        if (!jk.isObject() || !jk.toObject()["name"].isString() || jk.toObject()["name"].toString().isEmpty())
            throw Damaged{"a key has no name"};
        QJsonObject k = jk.toObject();
        FromJson(k, n.Create(k["name"].toString().toStdString()));
    }
}

[[noreturn]] void RaiseDamaged(const std::string& file, const std::string& why) {
    vb::Raise(kErrRegistryDamaged, "Registry",
              "The registry file " + file + " is damaged (" + why +
                  "); it was left as it is. Repair or remove it.");
}

[[noreturn]] void RaiseIo(const std::string& what, const std::string& file) {
    const int e = errno;
    vb::Raise(75, "Registry", what + " " + file + ": " + std::strerror(e));
}

// Identity of a file's current version: every write renames a new file into
// place, so the inode changes with each version.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp Stamp(const std::string& file) {
    struct stat st {};
    FileStamp s;
    if (::stat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::unique_ptr<RegNode> Load(const std::string& file) {
    auto root = std::make_unique<RegNode>();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return root;
        RaiseIo("Cannot read the registry file", file);
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            RaiseIo("Cannot read the registry file", file);
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
    }
    ::close(fd);
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(data), &err);
    if (err.error != QJsonParseError::NoError)
        RaiseDamaged(file, err.errorString().toStdString() + " at byte " + std::to_string(err.offset));
    if (!doc.isObject() || doc.object()["format"].toString() != kFormat)
        RaiseDamaged(file, "not a registry file");
    if (doc.object()["version"].toInt() != kVersion)
        RaiseDamaged(file, "unknown version " + std::to_string(doc.object()["version"].toInt()));
    try {
        FromJson(doc.object()["root"].toObject(), *root);
    } catch (const Damaged& d) {
        RaiseDamaged(file, d.why);
    }
    return root;
}

void WriteAll(int fd, const QByteArray& data, const std::string& file) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseIo("Cannot write the registry file", file);
        }
        p += n;
        left -= n;
    }
}

// Writes the hive beside its file and renames it into place.
void Save(const std::string& file, const RegNode& root) {
    QJsonObject doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["root"] = ToJson(root);
    const QByteArray data = QJsonDocument(doc).toJson(QJsonDocument::Indented);

    static std::atomic<unsigned> serial{0};
    const std::string tmp = file + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) RaiseIo("Cannot write the registry file", tmp);
    try {
        WriteAll(fd, data, tmp);
        if (::fsync(fd) != 0) RaiseIo("Cannot write the registry file", tmp);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        RaiseIo("Cannot replace the registry file", file);
    }
}

// The in-memory copy of one hive file.
struct Cached {
    std::mutex mu;
    FileStamp stamp;
    std::unique_ptr<RegNode> root;
};

Cached& CacheOf(const std::string& file) {
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<Cached>> files;
    std::lock_guard<std::mutex> g(mu);
    auto& c = files[file];
    if (!c) c = std::make_unique<Cached>();
    return *c;
}

// Brings the cached copy up to date with the file; the caller holds c.mu.
void Refresh(Cached& c, const std::string& file) {
    FileStamp now = Stamp(file);
    if (c.root && now == c.stamp) return;
    c.root.reset();
    c.root = Load(file);
    c.stamp = now;
}

void CopyInto(const RegNode& from, RegNode& to) {
    for (const auto& [name, v] : from.Values()) to.SetValue(name, v);
    for (const auto& c : from.Children()) CopyInto(*c, to.Create(c->Name()));
}

std::string HiveDir(Hive hive) { return hive == Hive::ClassesRoot ? ClassesDir() : ConfigDir(); }

}  // namespace

std::string HiveFile(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot: return HiveDir(hive) + "/classes_root.json";
    case Hive::LocalMachine: return HiveDir(hive) + "/local_machine.json";
    case Hive::CurrentUser: break;
    }
    return HiveDir(hive) + "/current_user.json";
}

void RegRead(Hive hive, const std::function<void(const RegNode& root)>& read) {
    const std::string file = HiveFile(hive);
    Cached& c = CacheOf(file);
    std::lock_guard<std::mutex> g(c.mu);
    // Files are only ever replaced whole, so a read needs no file lock.
    Refresh(c, file);
    read(*c.root);
}

void RegEdit(Hive hive, const std::function<void(RegNode& root)>& edit) {
    const std::string file = HiveFile(hive);
    EnsureDir(HiveDir(hive));
    Cached& c = CacheOf(file);
    std::lock_guard<std::mutex> g(c.mu);
    FileLock lock(file);
    if (!lock.Held()) RaiseIo("Cannot lock the registry file", file + ".lock");
    Refresh(c, file);
    // Edit a copy: an edit that raises, or a write that fails, leaves the
    // cached hive as the file has it.
    RegNode work;
    CopyInto(*c.root, work);
    edit(work);
    Save(file, work);
    *c.root = std::move(work);
    c.stamp = Stamp(file);
}

bool RegKeyExists(Hive hive, std::string_view path) {
    bool found = false;
    RegRead(hive, [&](const RegNode& r) { found = r.Find(path) != nullptr; });
    return found;
}

void RegCreateKey(Hive hive, std::string_view path) {
    if (RegKeyExists(hive, path)) return;
    RegEdit(hive, [&](RegNode& r) { r.Create(path); });
}

std::optional<RegValue> RegQueryValue(Hive hive, std::string_view path, std::string_view name) {
    std::optional<RegValue> v;
    RegRead(hive, [&](const RegNode& r) {
        if (const RegNode* k = r.Find(path))
            if (const RegValue* x = k->Value(name)) v = *x;
    });
    return v;
}

void RegSetValue(Hive hive, std::string_view path, std::string_view name, RegValue value) {
    RegEdit(hive, [&](RegNode& r) { r.Create(path).SetValue(name, value); });
}

bool RegDeleteKey(Hive hive, std::string_view path) {
    if (!RegKeyExists(hive, path)) return false;
    bool removed = false;
    RegEdit(hive, [&](RegNode& r) { removed = r.Remove(path); });
    return removed;
}

bool RegDeleteValue(Hive hive, std::string_view path, std::string_view name) {
    if (!RegQueryValue(hive, path, name)) return false;
    bool removed = false;
    RegEdit(hive, [&](RegNode& r) {
        if (RegNode* k = r.Find(path)) removed = k->DeleteValue(name);
    });
    return removed;
}

std::vector<std::string> RegEnumKeys(Hive hive, std::string_view path) {
    std::vector<std::string> keys;
    RegRead(hive, [&](const RegNode& r) {
        if (const RegNode* k = r.Find(path)) keys = k->SubKeys();
    });
    return keys;
}

std::vector<std::pair<std::string, RegValue>> RegEnumValues(Hive hive, std::string_view path) {
    std::vector<std::pair<std::string, RegValue>> values;
    RegRead(hive, [&](const RegNode& r) {
        if (const RegNode* k = r.Find(path)) values = k->Values();
    });
    return values;
}

bool ParseRegPath(std::string_view full, Hive& hive, std::string& path) {
    const size_t slash = full.find('\\');
    const std::string_view root = full.substr(0, slash);
    static const std::pair<const char*, Hive> roots[] = {
        {"HKEY_CLASSES_ROOT", Hive::ClassesRoot}, {"HKCR", Hive::ClassesRoot},
        {"HKEY_CURRENT_USER", Hive::CurrentUser}, {"HKCU", Hive::CurrentUser},
        {"HKEY_LOCAL_MACHINE", Hive::LocalMachine}, {"HKLM", Hive::LocalMachine},
    };
    for (const auto& [name, h] : roots) {
        if (com::SameName(root, name)) {
            hive = h;
            path = slash == std::string_view::npos ? std::string() : std::string(full.substr(slash + 1));
            return true;
        }
    }
    return false;
}

}  // namespace win
