// The registered account sets: one key per account set under
// HKEY_CURRENT_USER\Software\QEL\AccountSets, named by its id.
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/vb/error.h"
#include "platform/win/registry.h"

namespace accountset {

namespace {

std::string Text(const win::RegNode& node, std::string_view name) {
    const win::RegValue* v = node.Value(name);
    return v ? v->ToString() : std::string();
}

int IdOf(const std::string& keyName) {
    if (keyName.empty() || keyName.size() > 9 ||
        !std::all_of(keyName.begin(), keyName.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::atoi(keyName.c_str());
}

std::string AbsolutePath(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
}

// The file itself, whatever links and folders named it.
std::string RealPath(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(AbsolutePath(file), ec);
    return ec ? AbsolutePath(file) : real.string();
}

// One server database and role however the text spells them: the host's
// letters in one case, PostgreSQL's own port where the text names none.
std::string SamePlace(const std::string& connectionText) {
    std::string user;
    for (const QString& part : QString::fromStdString(connectionText).split(';')) {
        const QString key = part.section('=', 0, 0).trimmed().toLower();
        if (key == "user id" || key == "uid" || key == "user" || key == "username")
            user = part.section('=', 1).trimmed().toStdString();
    }
    std::string place = ado::ServerPlace(connectionText);
    const size_t at = place.rfind(" @ ");
    if (at == std::string::npos) return place;
    std::string host = place.substr(at + 3);
    if (host.find(',') == std::string::npos) host += ",5432";
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return place.substr(0, at + 3) + host + " | " + user;
}

// Whether the entry lists the file, or (file empty) the server database
// the connection text leads to.
bool ListsSet(const AccountSetEntry& e, const std::string& file, const std::string& connectionText) {
    if (!file.empty()) return !e.file.empty() && RealPath(e.file) == RealPath(file);
    return e.file.empty() && ado::OnServer(e.connectionString) &&
           (e.connectionString == connectionText || SamePlace(e.connectionString) == SamePlace(connectionText));
}

}  // namespace

std::string ConnectionText(const std::string& file) { return "Provider=SQLite;Data Source=" + file; }

std::vector<AccountSetEntry> RegisteredAccountSets() {
    std::vector<AccountSetEntry> list;
    win::RegRead(win::Hive::CurrentUser, [&](const win::RegNode& root) {
        const win::RegNode* sets = root.Find(kRegistryKey);
        if (!sets) return;
        for (const auto& child : sets->Children()) {
            int id = IdOf(child->Name());
            if (id <= 0) continue;
            list.push_back({id, Text(*child, "Name"), Text(*child, "File"), Text(*child, "ConnectionString"),
                            Text(*child, "Type")});
        }
    });
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return list;
}

namespace {

// Writes the entry that lists the same set (ListsSet: the same file, or
// for a set on a server, file empty, the same database), else a new one; with keepName an existing non-empty name stays. Returns
// the id and sets `listedAs` to the name written.
int Register(const std::string& name, const std::string& file, const std::string& connectionText,
             const std::string& type, bool keepName, std::string& listedAs) {
    int id = 0;
    win::RegEdit(win::Hive::CurrentUser, [&](win::RegNode& root) {
        win::RegNode& sets = root.Create(kRegistryKey);
        int maxId = 0;
        id = 0;
        listedAs = name;
        for (const auto& child : sets.Children()) {
            int childId = IdOf(child->Name());
            maxId = std::max(maxId, childId);
            const AccountSetEntry entry{childId, Text(*child, "Name"), Text(*child, "File"),
                                        Text(*child, "ConnectionString"), Text(*child, "Type")};
            if (childId > 0 && ListsSet(entry, file, connectionText)) {
                id = childId;
                listedAs = keepName && !entry.name.empty() ? entry.name : name;
            }
        }
        if (id == 0) id = maxId + 1;
        win::RegNode& key = sets.Create(std::to_string(id));
        key.SetValue("Name", win::RegValue::Sz(listedAs));
        key.SetValue("File", win::RegValue::Sz(file));
        key.SetValue("ConnectionString", win::RegValue::Sz(connectionText));
        key.SetValue("Type", win::RegValue::Sz(type));
    });
    return id;
}

}  // namespace

int ListedAccountSet(const std::string& fileOrText, AccountSetEntry* entry) {
    const bool server = ado::OnServer(fileOrText);
    for (const AccountSetEntry& e : RegisteredAccountSets()) {
        if (!ListsSet(e, server ? std::string() : fileOrText, server ? fileOrText : std::string())) continue;
        if (entry) *entry = e;
        return e.id;
    }
    return 0;
}

std::string PlaceOf(const AccountSetEntry& entry) {
    return entry.file.empty() ? ado::ServerPlace(entry.connectionString) : entry.file;
}

namespace {

int RegisterFile(const std::string& name, const std::string& file, bool keepName, std::string& listedAs) {
    const std::string path = AbsolutePath(file);
    return Register(name, path, ConnectionText(path), "SQLite", keepName, listedAs);
}

}  // namespace

int RegisterAccountSet(const std::string& name, const std::string& file) {
    std::string listedAs;
    return RegisterFile(name, file, false, listedAs);
}

int ReregisterAccountSet(const std::string& name, const std::string& file, std::string& listedAs) {
    return RegisterFile(name, file, true, listedAs);
}

int RegisterServerAccountSet(const std::string& name, const std::string& connectionText, bool keepName,
                             std::string& listedAs, std::string& stored) {
    com::Ptr<ado::Connection> c;
    const std::string why = OpenServerAccountSet(connectionText, c);
    if (!why.empty()) throw vb::Error(5, "accountset", why);
    // As the open connection shows it: without a password, which the
    // server's own conventions (~/.pgpass, a service file) keep.
    stored = c->ConnectionString();
    return Register(name, std::string(), stored, ado::ProviderOf(stored), keepName, listedAs);
}

bool UnregisterAccountSet(int id) {
    if (id <= 0) return false;
    return win::RegDeleteKey(win::Hive::CurrentUser, std::string(kRegistryKey) + "\\" + std::to_string(id));
}

}  // namespace accountset
