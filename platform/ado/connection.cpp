// Connection: opens the database a connection text names, runs statements
// through the dialect adapter, keeps transactions and the errors of the last
// operation.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/ado/ado.h"
#include "platform/ado/dataerrors.h"
#include "platform/tsql/sqlite/dbfile.h"
#include "platform/tsql/sqlite/file.h"
#include "platform/ado/linkpool.h"
#include "platform/ado/messages.h"
#include "platform/ado/recordset_data.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ado/thread_spare.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/pg/server.h"
#include "platform/vb/error.h"

namespace ado {

namespace {

constexpr const char* kSource = "ADODB.Connection";

[[noreturn]] void Closed() { detail::RaiseClosed(kSource); }

// ---------------------------------------------------------------- connection texts

struct Pair {
    std::string key;     // as written
    std::string folded;  // lower case, blanks around removed
    std::string value;
};

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

[[noreturn]] void BadConnectionText() {
    // The text itself is not repeated: it may hold a password.
    vb::Raise(adErrInitString, kSource,
              "Format of the initialization string is not valid.");
}

// "Key=Value;Key2='quoted; value'": keys in any case, values may be quoted
// with " or ' (the quote doubled inside).
std::vector<Pair> ParseConnectionText(std::string_view text) {
    std::vector<Pair> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ';')) ++i;
        if (i >= text.size()) break;
        const size_t eq = text.find('=', i);
        if (eq == std::string_view::npos) BadConnectionText();
        Pair p;
        p.key = Trimmed(text.substr(i, eq - i));
        p.folded = com::FoldName(p.key);
        if (p.key.empty()) BadConnectionText();
        i = eq + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char q = text[i++];
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        p.value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                p.value += text[i++];
            }
            if (!closed) BadConnectionText();
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            if (i < text.size() && text[i] != ';') BadConnectionText();
        } else {
            const size_t end = std::min(text.find(';', i), text.size());
            p.value = Trimmed(text.substr(i, end - i));
            i = end;
        }
        out.push_back(std::move(p));
    }
    return out;
}

const std::string* Find(const std::vector<Pair>& pairs, std::initializer_list<std::string_view> keys) {
    for (const auto& p : pairs)
        for (auto k : keys)
            if (p.folded == k) return &p.value;
    return nullptr;
}

bool IsSecretKey(const std::string& folded) {
    return folded == "password" || folded == "pwd" || folded == "jet oledb:database password" ||
           folded == "jet oledb:new database password";
}

// The text without its passwords, as the open connection shows it.
std::string WithoutSecrets(const std::vector<Pair>& pairs) {
    std::string r;
    for (const auto& p : pairs) {
        if (IsSecretKey(p.folded)) continue;
        r += p.key;
        r += '=';
        if (p.value.find_first_of(";\"'") != std::string::npos || p.value != Trimmed(p.value)) {
            r += '"';
            for (char c : p.value) {
                r += c;
                if (c == '"') r += '"';
            }
            r += '"';
        } else {
            r += p.value;
        }
        r += ';';
    }
    return r;
}

enum class Provider { SQLite, Jet, SqlServer, PostgreSQL, Other };

Provider KindOf(const std::string& provider) {
    const std::string p = com::FoldName(provider);
    auto startsWith = [&](std::string_view s) { return p.compare(0, s.size(), s) == 0; };
    if (p == "sqlite" || startsWith("sqlite.")) return Provider::SQLite;
    if (p == "postgresql" || p == "postgres" || startsWith("postgresql.")) return Provider::PostgreSQL;
    if (startsWith("microsoft.jet.oledb.")) return Provider::Jet;
    if (startsWith("sqloledb") || startsWith("sqlncli") || startsWith("msoledbsql")) return Provider::SqlServer;
    return Provider::Other;
}

// The original's paths are written with backslashes.
std::string LocalPath(const std::string& path) {
    std::error_code ec;
    if (path.find('\\') == std::string::npos || std::filesystem::exists(path, ec)) return path;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The name of the program's user, looked up once for each user the program
// runs as (the lookup reads the system's user list, on every Open
// otherwise).
std::string ProgramUser() {
    static std::mutex mutex;
    static uid_t known = uid_t(-1);
    static std::string name;
    const uid_t uid = ::geteuid();
    std::lock_guard<std::mutex> lock(mutex);
    if (uid != known) {
        passwd entry{}, *found = nullptr;
        std::vector<char> buffer(4096);
        int rc;
        while ((rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
               buffer.size() < (1u << 20))
            buffer.resize(buffer.size() * 2);
        name = rc == 0 && found ? found->pw_name : std::to_string(uid);
        known = uid;
    }
    return name;
}

// The user a link connects as: the server's role the text names, or
// libpq's own choice (PGUSER, else the program's user); a file's is the
// program's user.
std::string LinkUser(const std::vector<Pair>& pairs, bool onServer) {
    if (onServer) {
        for (const auto& p : pairs)
            if (p.folded == "user id" || p.folded == "uid" || p.folded == "user" || p.folded == "username")
                return p.value;
        if (const char* env = std::getenv("PGUSER"); env && *env) return env;
    }
    return ProgramUser();
}

// The key under which a text's links are kept: the text without its
// secrets, the user, then what else decides the link (a server's lock wait,
// the environment libpq reads where the text is silent) and a digest of the
// secrets.
std::string LinkKeyOf(const std::vector<Pair>& pairs, const std::string& textWithoutSecrets, bool onServer,
                      int connectionTimeout) {
    std::string user = LinkUser(pairs, onServer);
    std::string secrets;
    for (const auto& p : pairs)
        if (IsSecretKey(p.folded)) secrets += p.value + '\x1e';
    if (onServer) {
        user += '\x1f' + std::to_string(connectionTimeout);
        for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGSERVICE", "PGSERVICEFILE",
                                 "PGPASSFILE", "PGSSLMODE", "PGOPTIONS"}) {
            const char* v = std::getenv(name);
            user += '\x1f';
            if (v) user += v;
        }
        if (const char* password = std::getenv("PGPASSWORD")) secrets += password;
    }
    return detail::LinkKey(textWithoutSecrets, user, secrets);
}

}  // namespace

void CloseKeptLinks(std::string_view connectionText) {
    try {
        detail::CloseLinksOf(WithoutSecrets(ParseConnectionText(connectionText)));
    } catch (const vb::Error&) {
        // A text that does not read as one has no links.
    }
}

std::string ProviderOf(std::string_view connectionText) {
    std::vector<Pair> pairs;
    try {
        pairs = ParseConnectionText(connectionText);
    } catch (const vb::Error&) {
        return {};
    }
    const std::string* provider = Find(pairs, {"provider"});
    return provider ? *provider : std::string();
}

bool OnServer(std::string_view connectionText) { return KindOf(ProviderOf(connectionText)) == Provider::PostgreSQL; }

const char* DbmsName(std::string_view connectionText) { return OnServer(connectionText) ? "PostgreSQL" : "SQLite"; }

// ---------------------------------------------------------------- time limits

namespace {

// The read-progress observer of the thread, if any: another thread's reads
// never reach it.
ReadProgress* Observer() {
    ReadProgress* o = detail::ThreadObject<ReadProgress>::Find();
    return o && *o ? o : nullptr;
}

}  // namespace

ReadProgress SetReadProgress(ReadProgress observer) {
    ReadProgress* kept = detail::ThreadObject<ReadProgress>::Get();
    if (!kept) return {};   // the thread is ending
    ReadProgress before = std::move(*kept);
    *kept = std::move(observer);
    return before;
}

[[gnu::hot]] void SetBusyWait(sqlite3* db, int seconds) { tsql::file::SetBusyWait(db, seconds); }

namespace {

// Keeps a command's time-out as a limit on the time without progress. The
// engine at work is progress: SQLite calls the progress handler every few
// thousand steps of a statement, and a statement that groups or sorts for
// long before its first row is at work all along, so it is never cut. What
// the limit ends is a wait: for another connection's lock (the busy handler,
// which waits in short sleeps as SQLite's own busy time-out does); a wait of
// the whole limit ends the statement with "Query timeout expired". Tells the
// read-progress observer, if any, of the rows had so far, twice a second.
// Its handlers stay on the connection's handle from the open on; a call of
// the adapter arms it for its time.
struct Watch {
    std::chrono::milliseconds limit{0};   // 0: a lock is waited for without limit
    std::chrono::steady_clock::time_point told, waitStart;
    uint64_t rows = 0, seen = 0;
    uint64_t first = 0;   // rows counted before the call armed it
    bool armed = false;     // a call of the adapter runs
    bool observed = false;  // with a read-progress observer
    bool started = false;   // the clock has been read since the call armed the watch
    bool expired = false;

    void Install(sqlite3* db) {
        tsql::file::Watch(db, &Watch::Check, &Watch::Row, &Watch::Busy, this);
    }
    static std::chrono::milliseconds LimitOf(int seconds) {
        return std::chrono::milliseconds(seconds > 0 ? int64_t(seconds) * 1000 : 0);
    }
    [[gnu::hot]] static int Row(unsigned, void* self, void*, void*) {
        // A row of a part split off from the statement is no row of its own.
        if (!tsql::runningParts) [[likely]]
            ++static_cast<Watch*>(self)->rows;
        return 0;
    }
    [[gnu::hot]] static int Check(void* self) {
        auto* w = static_cast<Watch*>(self);
        if (!w->observed) return 0;
        const auto now = std::chrono::steady_clock::now();
        if (!w->started) {
            w->started = true;
            w->told = now;
        }
        if (w->rows != w->seen) {
            w->seen = w->rows;
            ReadProgress* observer = Observer();
            if (now - w->told >= std::chrono::milliseconds(500) && observer) {
                w->told = now;
                (*observer)(int64_t(w->rows - w->first));
            }
        }
        return 0;
    }
    // Another connection holds the lock: wait (count: how often this wait
    // has been called back already), or give up once the limit is over.
    static int Busy(void* self, int count) {
        static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        auto* w = static_cast<Watch*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) w->waitStart = now;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - w->waitStart);
        if (w->limit.count() > 0 && waited >= w->limit) {
            w->expired = w->armed;
            return 0;
        }
        auto pause = std::chrono::milliseconds(kDelays[std::min<size_t>(size_t(count), std::size(kDelays) - 1)]);
        if (w->limit.count() > 0) pause = std::min(pause, w->limit - waited);
        tsql::file::Pause(int(pause.count()));
        return 1;
    }
};

// Arms the watch for one call of the adapter; a call inside another (a
// procedure running a statement) has its own limit and gives the outer one
// back when it ends.
class Deadline {
public:
    Deadline(Watch& watch, sqlite3* db, int seconds) : watch_(watch), outer_(watch) {
        // Another road may have set a busy wait of its own on the handle.
        tsql::file::OnBusy(db, &Watch::Busy, &watch);
        watch.limit = Watch::LimitOf(seconds);
        watch.armed = true;
        watch.observed = Observer() != nullptr;
        watch.expired = false;
        watch.started = false;
        watch.seen = watch.first = watch.rows;
    }
    ~Deadline() {
        const uint64_t rows = watch_.rows;
        watch_ = outer_;
        watch_.rows = rows;
    }
    bool Expired() const { return watch_.expired; }
private:
    Watch& watch_;
    const Watch outer_;
};

}  // namespace

// ---------------------------------------------------------------- Error, Errors

Error::Error(int32_t number, std::string description, std::string source, std::string sqlState, int nativeError)
    : number_(number), description_(std::move(description)), source_(std::move(source)),
      sqlState_(std::move(sqlState)), nativeError_(nativeError) {}

const com::Members* Error::GetMembers() const {
    using V = vb::Variant;
    static const com::Members m = com::MakeMembers<Error>({
        {"Description", com::PropGet | com::Default, [](Error& e, com::Args&) -> V { return e.Description(); }},
        {"Number", com::PropGet, [](Error& e, com::Args&) -> V { return int(e.Number()); }},
        {"Source", com::PropGet, [](Error& e, com::Args&) -> V { return e.Source(); }},
        {"SQLState", com::PropGet, [](Error& e, com::Args&) -> V { return e.SQLState(); }},
        {"NativeError", com::PropGet, [](Error& e, com::Args&) -> V { return e.NativeError(); }},
    });
    return &m;
}

com::Ptr<Error> Errors::Item(int index) const {
    if (index < 0 || index >= Count()) detail::RaiseItemNotFound("ADODB.Errors");
    return items_[size_t(index)];
}

std::vector<vb::Variant> Errors::Enumerate() { return detail::AsVariants(items_); }

const com::Members* Errors::GetMembers() const {
    using V = vb::Variant;
    static const com::Members m = com::MakeMembers<Errors>({
        {"Item", com::PropGet | com::Default, [](Errors& e, com::Args& a) -> V { return e.Item(a[0].ToLong()); }},
        {"Count", com::PropGet, [](Errors& e, com::Args&) -> V { return e.Count(); }},
        {"Clear", com::Method, [](Errors& e, com::Args&) -> V { e.Clear(); return {}; }},
    });
    return &m;
}

// ---------------------------------------------------------------- Connection

struct Connection::Impl {
    std::string connectionString;
    int cursorLocation = adUseServer;
    int commandTimeout = 30;
    int connectionTimeout = 15;
    sqlite3* db = nullptr;
    std::string file;   // the database file, as the connection text names it
    std::string readOnly;   // why the file can only be read (a read-only folder, medium, full disk)
    // The adapter on the open database (a file's session, a server's):
    // set while the connection is open.
    std::unique_ptr<tsql::Target> session;
    std::string server;   // "database on host" of a server set, for messages and the error log
    com::Ptr<ado::Errors> errors = com::New<ado::Errors>();
    bool began = false;   // BeginTrans was called and its transaction not yet ended
    Watch watch;          // the time limit of the statements run
    // A file this user may not write, read through a log that others write:
    // each statement reads what was committed before it began.
    struct Fresh {
        bool watched = false;     // read only for want of rights: another program may write it
        bool asItStood = false;   // opened without its log (DbFile::asItStood)
        bool readOnlyMode = false;
        std::string path;
        FileLook look;            // the file and its log when opened
    } fresh;

    // Whether another program changed what this handle reads since it was
    // opened: for a handle read as the file stood, any change or a log now
    // there; for one that reads the log, the log's files made anew.
    bool Stale() const {
        const FileLook now = LookAt(fresh.path);
        return fresh.asItStood ? now != fresh.look || now.wal.ino != 0 : !now.SameFiles(fresh.look);
    }

    // Whether the handle may be replaced between statements: nothing of the
    // session's own (a transaction, a #temp table) would be lost.
    bool Renewable() const {
        if (began || session->TranCount() > 0) return false;
        return !tsql::file::HasTempObjects(db);
    }

    // Opens the file again when what the handle reads is out of date.
    void KeepFresh() {
        if (!Stale() || !Renewable()) return;
        const FileLook look = LookAt(fresh.path);
        DbFile opened = OpenDbFile(fresh.path, fresh.readOnlyMode, connectionTimeout, fresh.readOnlyMode);
        if (!opened.db) return;   // the handle open so far is still read
        session.reset();
        tsql::file::Close(db);
        db = opened.db;
        fresh.asItStood = opened.asItStood;
        fresh.look = look;
        session = std::make_unique<tsql::Session>(db);
        watch.Install(db);
    }

    // The key under which the link is kept when the connection closes
    // ("" for a link that is not kept: see Keepable).
    std::string poolKey;

    // Whether the link may serve another connection: one that reads the
    // file as it stood, or watches another program's writes, is this
    // connection's own; so is a link inside a transaction.
    bool Keepable() const {
        return session && !poolKey.empty() && !began && session->TranCount() == 0 && !fresh.watched &&
               !fresh.asItStood;
    }

    // Closes the connection: its link is kept for the next Open of the
    // same text where it can be readied as new, else closed.
    void Shut() {
        if (Keepable()) {
            bool ready = false;
            try {
                ready = db ? tsql::ResetFileLink(*session) : tsql::ResetServerLink(*session);
            } catch (...) {
                // A link that cannot be readied is closed.
            }
            if (ready) {
                if (db) {
                    // What was saved goes from the log into the file itself, as
                    // when the file's last connection closed: a copy of the
                    // file made now holds it.
                    if (readOnly.empty() && !fresh.readOnlyMode)
                        tsql::file::FoldLog(db);
                    // The handlers point at this connection's watch.
                    tsql::file::Unwatch(db);
                }
                detail::Link link;
                link.session = std::move(session);
                link.db = std::exchange(db, nullptr);
                link.file = file;
                link.path = fresh.path;
                link.readOnly = readOnly;
                // (The file as it is now: one written or replaced while the
                // link waits is opened anew.)
                if (link.db) link.identity = LookAt(fresh.path).file;
                link.server = server;
                detail::KeepLink(poolKey, std::move(link));
            }
        }
        session.reset();
        if (db) tsql::file::Close(db);
        db = nullptr;
        began = false;
        readOnly.clear();
        server.clear();
        fresh = Fresh{};
        poolKey.clear();
    }

    // A link kept under poolKey that still serves, taken for this
    // connection; false when there is none.
    bool TakeKept() {
        while (std::unique_ptr<detail::Link> link = detail::TakeLink(poolKey)) {
            if (link->db) {
                // The same file, which this user may write as before.
                const FileLook now = LookAt(link->path);
                if (now.file != link->identity || (!fresh.readOnlyMode && !WhyNotWritable(link->path).empty()))
                    continue;
            }
            bool sound = false;
            try {
                sound = link->db ? tsql::ReviveFileLink(*link->session) : tsql::ReviveServerLink(*link->session);
            } catch (...) {
                // A link that fails its look is not handed out.
            }
            if (!sound) continue;
            session = std::move(link->session);
            db = std::exchange(link->db, nullptr);
            file = link->file;
            readOnly = link->readOnly;
            server = link->server;
            fresh.path = link->path;
            if (db) {
                watch = Watch{};
                watch.limit = Watch::LimitOf(connectionTimeout);
                watch.Install(db);
            }
            return true;
        }
        return false;
    }

    // What the error log names as the database.
    const std::string& Where() const { return db ? file : server; }

    // A server account set: libpq's keywords from the connection text.
    void OpenServer(const std::vector<Pair>& pairs);

    // Keeps a failure in Errors and raises it.
    [[noreturn]] void Fail(int32_t number, std::string description, std::string source, std::string sqlState,
                           int native) {
        if (source.empty()) source = kSource;
        errors->Add(com::New<ado::Error>(number, description, source, std::move(sqlState), native));
        throw vb::Error(number, std::move(source), std::move(description));
    }

    // readOnlyMode: the text asked for "Mode=Read": the file comes from
    // outside (a package) and is read only, with nothing in it trusted.
    void OpenFile(const std::string& dataSource, bool readOnlyMode) {
        const std::string path = LocalPath(dataSource);
        // A missing file is an error, never a new empty database (no
        // SQLITE_OPEN_CREATE). A connection is used by one thread at a time,
        // so SQLite need not lock for it.
        const int wait = connectionTimeout;
        DbFile opened = OpenDbFile(path, readOnlyMode, wait, readOnlyMode);
        if (!opened.db) {
            const int native = opened.rc;
            // The user reads SQLite's result as a code; the error log keeps its words.
            std::string why = "错误代码 " + std::to_string(native);
            if (tsql::file::IsBusyOrLocked(native))
                why = "另一个程序占用该文件已超过 " + std::to_string(wait) + " 秒";
            std::string text = opened.refused.empty() ? tsql::file::FailureText(native, dataSource) : opened.refused;
            if (text.empty()) text = "无法打开数据库文件：" + dataSource + "（" + why + "）";
            LogDataError(dataSource, tsql::file::CodeText(native), {});
            Fail(adErrProviderFailed, text, kSource, "08001", native);
        }
        sqlite3* h = opened.db;
        fresh = Fresh{};
        fresh.watched = !readOnlyMode && !opened.readOnly.empty();
        fresh.asItStood = opened.asItStood;
        fresh.readOnlyMode = readOnlyMode;
        fresh.path = path;
        if (fresh.watched) fresh.look = LookAt(path);
        readOnly = readOnlyMode ? std::string() : std::move(opened.readOnly);
        file = dataSource;
        db = h;
        session = std::make_unique<tsql::Session>(db);
        watch = Watch{};
        watch.limit = Watch::LimitOf(connectionTimeout);
        watch.Install(db);
    }
};

namespace {

// libpq's keywords of a server's connection text, and where they lead.
struct ServerText {
    std::vector<std::pair<std::string, std::string>> keywords;
    std::string host, port, database;
    // "<database> @ <host>[,<port>]", as the error log and the login name it.
    std::string Place() const {
        return (database.empty() ? std::string("(default)") : database) + " @ " +
               (host.empty() ? std::string("(local)") : host) + (port.empty() ? "" : "," + port);
    }
};

// "Server=host,port" (or Data Source), "Host", "Port", "Database" (or Initial
// Catalog), "User ID" (or UID, User) and libpq's own sslmode and service.
// A password in the text is never handed on: libpq reads it from its own
// places (~/.pgpass of mode 0600, the service file, PGPASSWORD).
ServerText ReadServerText(const std::vector<Pair>& pairs) {
    ServerText t;
    for (const Pair& p : pairs) {
        const std::string& k = p.folded;
        if (k == "server" || k == "data source" || k == "datasource" || k == "address" || k == "addr" ||
            k == "network address") {
            const size_t comma = p.value.rfind(',');
            t.host = Trimmed(p.value.substr(0, comma));
            if (comma != std::string::npos) t.port = Trimmed(p.value.substr(comma + 1));
        } else if (k == "host") {
            t.host = p.value;
        } else if (k == "port") {
            t.port = p.value;
        } else if (k == "database" || k == "initial catalog" || k == "dbname") {
            t.database = p.value;
            t.keywords.emplace_back("dbname", p.value);
        } else if (k == "user id" || k == "uid" || k == "user" || k == "username") {
            t.keywords.emplace_back("user", p.value);
        } else if (k == "sslmode" || k == "service" || k == "sslrootcert" || k == "target_session_attrs") {
            t.keywords.emplace_back(k, p.value);
        }
    }
    if (!t.host.empty()) t.keywords.emplace_back("host", t.host);
    if (!t.port.empty()) t.keywords.emplace_back("port", t.port);
    return t;
}

bool Says(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

// Why libpq could not open the link, in the administrator's words; libpq's
// own (the server's, in its language) follow as the detail. passwordInText:
// the text held a password, which is never handed on.
std::string ServerOpenCause(const std::string& libpq, const ServerText& t, bool passwordInText) {
    const std::string host = t.host.empty() ? std::string("本机") : t.host;
    const std::string port = t.port.empty() ? std::string() : "，端口 " + t.port;
    const std::string db = t.database.empty() ? std::string("（默认数据库）") : t.database;
    std::string cause;
    if (Says(libpq, {"starting up", "shutting down", "in recovery mode", "not yet accepting connections"}))
        cause = "服务器正在启动或关闭，暂不接受连接，请稍后再试";
    else if (Says(libpq, {"could not translate host name", "Name or service not known", "Temporary failure in name resolution"}))
        cause = "找不到主机 " + host + "（主机名无法解析）";
    else if (Says(libpq, {"password authentication failed"}))
        cause = "服务器拒绝了用户的密码：用户名或密码错误";
    else if (Says(libpq, {"no password supplied"}))
        cause = "没有找到数据库 " + db + " 的密码：~/.pgpass（或服务文件、PGPASSWORD）中没有与主机 " + host + port +
                "、数据库 " + db + " 和该用户对应的一行；若数据库名写错，也会如此";
    else if (Says(libpq, {"database \""}) && Says(libpq, {"does not exist"}))
        cause = "服务器上没有数据库 " + db;
    else if (Says(libpq, {"role \""}) && Says(libpq, {"does not exist"}))
        cause = "服务器上没有该用户（角色）";
    else if (Says(libpq, {"no pg_hba.conf entry"}))
        cause = "服务器不允许该用户从本机连接数据库 " + db + "（pg_hba.conf 中没有相应的行）";
    else if (Says(libpq, {"CONNECT privilege", "permission denied for database"}))
        cause = "该用户没有连接数据库 " + db + " 的权限（CONNECT）";
    else if (Says(libpq, {"timeout expired"}))
        cause = "连接服务器 " + host + port + " 超时";
    else if (Says(libpq, {"Connection refused", "No such file or directory", "could not connect", "server closed the connection"}))
        cause = "服务器 " + host + port + " 没有运行，或不接受连接";
    else
        cause = "服务器拒绝了连接";
    if (passwordInText && Says(libpq, {"password", "authentication"}))
        cause += "。连接字符串中的密码不会被使用：密码应写在 ~/.pgpass（权限 0600）中";
    return cause + "（" + libpq + "）";
}

}  // namespace

std::string ServerPlace(std::string_view connectionText) {
    try {
        return ReadServerText(ParseConnectionText(connectionText)).Place();
    } catch (const vb::Error&) {
        return {};
    }
}

void Connection::Impl::OpenServer(const std::vector<Pair>& pairs) {
    ServerText text = ReadServerText(pairs);
    std::vector<std::pair<std::string, std::string>>& keywords = text.keywords;
    keywords.emplace_back("connect_timeout", std::to_string(std::max(connectionTimeout, 2)));
    // A statement that meets another user's lock waits as the open waits
    // for a file held by another program, then says so.
    keywords.emplace_back("options", "-c lock_timeout=" + std::to_string(int64_t(connectionTimeout) * 1000));
    server = text.Place();
    try {
        session = tsql::OpenServer(keywords);
    } catch (const tsql::ServerOpenError& e) {
        LogDataError(server, e.what(), {});
        const std::string where = server;
        server.clear();
        bool passwordInText = false;
        for (const Pair& p : pairs) passwordInText = passwordInText || IsSecretKey(p.folded);
        Fail(adErrProviderFailed,
             std::string("无法连接到服务器上的账套 ") + where + "：" + ServerOpenCause(e.what(), text, passwordInText),
             kSource, e.sqlState.empty() ? "08001" : e.sqlState, 0);
    }
}

Connection::Connection() : d_(std::make_unique<Impl>()) {}

Connection::~Connection() { d_->Shut(); }

void Connection::Open(std::string_view connectionText, std::string_view, std::string_view) {
    if (d_->session) detail::RaiseOpen(kSource);
    d_->errors->Clear();
    const std::string text = connectionText.empty() ? d_->connectionString : std::string(connectionText);
    std::vector<Pair> pairs;
    try {
        pairs = ParseConnectionText(text);
    } catch (const vb::Error& e) {
        d_->Fail(e.Number(), e.Description(), e.Source(), "08001", 0);
    }
    const std::string* provider = Find(pairs, {"provider"});
    const std::string* source = Find(pairs, {"data source", "datasource"});
    const std::string* server = Find(pairs, {"data source", "server", "address", "addr", "network address"});
    const std::string* mode = Find(pairs, {"mode"});
    const Provider kind = provider ? KindOf(*provider) : Provider::Other;
    std::string shown = WithoutSecrets(pairs);
    switch (kind) {
    case Provider::SQLite:
    case Provider::Jet:
        if (!source || source->empty())
            d_->Fail(adErrProviderFailed, "The connection text names no Data Source file.", kSource, "08001", 0);
        d_->fresh = Impl::Fresh{};
        d_->fresh.readOnlyMode = mode && com::FoldName(*mode) == "read";
        d_->poolKey = LinkKeyOf(pairs, shown, false, d_->connectionTimeout);
        if (!d_->TakeKept()) d_->OpenFile(*source, d_->fresh.readOnlyMode);
        break;
    case Provider::PostgreSQL:
        d_->poolKey = LinkKeyOf(pairs, shown, true, d_->connectionTimeout);
        if (!d_->TakeKept()) d_->OpenServer(pairs);
        break;
    case Provider::SqlServer:
        d_->Fail(adErrProviderFailed,
                 "无法连接 SQL Server 服务器“" + (server && !server->empty() ? *server : std::string("(local)")) +
                     "”：本系统的账套在 SQLite 文件中（Provider=SQLite;Data Source=<文件>），或在 PostgreSQL "
                     "服务器上（Provider=PostgreSQL;Server=<主机>[,<端口>];Database=<数据库>;User ID=<用户>）。",
                 kSource, "08001", 0);
    case Provider::Other:
        d_->Fail(adErrProviderNotFound,
                 "Provider cannot be found. It may not be properly installed." +
                     (provider ? " (" + *provider + ")" : std::string(" (no Provider in the connection text)")),
                 kSource, "08001", 0);
    }
    d_->connectionString = std::move(shown);
}

void Connection::Close() {
    if (!d_->session) Closed();
    // Closing inside a transaction discards it: nothing half-written stays.
    d_->Shut();
}

int Connection::State() const { return d_->session ? adStateOpen : adStateClosed; }

tsql::Target& Connection::Session() {
    if (!d_->session) Closed();
    return *d_->session;
}

sqlite3* Connection::Db() const { return d_->db; }

// Runs one call of the adapter; a failure goes into Errors and is raised.
template <class F>
[[gnu::hot]] auto Connection::Guarded(std::string_view text, int timeout, F&& call) -> decltype(call()) {
    if (!d_->db) return ServerGuarded(text, timeout, std::forward<F>(call));
    d_->errors->Clear();
    if (d_->fresh.watched) [[unlikely]] d_->KeepFresh();
    Deadline deadline(d_->watch, d_->db, timeout < 0 ? d_->commandTimeout : timeout);
    try {
        return call();
    } catch (const vb::Error& e) {
        // The adapter's last error belongs to this failure when its message is in it
        // (a native procedure may raise an error of its own).
        const tsql::SqlError& last = d_->session->LastError();
        const bool fromSql = !last.message.empty() && e.Description().find(last.message) != std::string::npos;
        // A user reads the failure without SQL text; the error log keeps it.
        std::string description = e.Description();
        if (fromSql) {
            description = last.message;
            const std::string fileText = tsql::file::FailureText(last.nativeError, d_->file);
            if (!fileText.empty()) description = fileText;
            // A write on a file that can only be read says why.
            if (tsql::file::IsReadOnly(last.nativeError) && !d_->readOnly.empty())
                description = d_->readOnly + "：" + d_->file;
        }
        const std::string logged = last.detail.empty() ? last.message : last.message + "（" + last.detail + "）";
        LogDataError(d_->file, fromSql ? logged : e.Description(), fromSql ? last.statement : std::string(text));
        // A statement that waited out the limit for a lock.
        if (deadline.Expired() && fromSql && tsql::file::IsBusy(last.nativeError))
            d_->Fail(adErrTimeout, "Query timeout expired", e.Source(), "HYT00", last.nativeError);
        // The adapter's own refusals (syntax, unknown procedure) are statement errors too.
        const std::string state = !fromSql ? "HY000" : last.nativeError ? tsql::file::SqlStateOf(last.nativeError) : "42000";
        d_->Fail(e.Number(), description, e.Source(), state, fromSql ? last.nativeError : 0);
    } catch (const std::exception& e) {
        LogDataError(d_->file, e.what(), std::string(text));
        d_->Fail(adErrProviderFailed, e.what(), kSource, "HY000", 0);
    } catch (...) {
        // No failure of the adapter ends the program: it is an error of the call.
        LogDataError(d_->file, "unexpected failure", std::string(text));
        d_->Fail(adErrProviderFailed, "数据访问出现内部错误，操作未完成。", kSource, "HY000", 0);
    }
}

// The same for a server set: its adapter cancels a statement that goes its
// time without progress, and names the failure's SQLSTATE.
template <class F>
auto Connection::ServerGuarded(std::string_view text, int timeout, F&& call) -> decltype(call()) {
    if (!d_->session) Closed();
    d_->errors->Clear();
    d_->session->LimitTime(timeout < 0 ? d_->commandTimeout : timeout);
    d_->session->Observe(Observer());
    try {
        return call();
    } catch (const vb::Error& e) {
        const tsql::SqlError& last = d_->session->LastError();
        const bool fromSql = !last.message.empty() && e.Description().find(last.message) != std::string::npos;
        const std::string description = fromSql ? last.message : e.Description();
        const std::string logged = last.detail.empty() ? last.message : last.message + "（" + last.detail + "）";
        LogDataError(d_->server, fromSql ? logged : e.Description(), fromSql ? last.statement : std::string(text));
        if (fromSql && last.sqlState == "57014")
            d_->Fail(adErrTimeout, "Query timeout expired", e.Source(), "HYT00", 0);
        if (fromSql && last.sqlState == "55P03")
            d_->Fail(adErrTimeout,
                     "账套中的数据正被其他用户修改，等待 " + std::to_string(d_->connectionTimeout) +
                         " 秒后仍未结束，操作未完成，请稍后再试。",
                     e.Source(), "HYT00", 0);
        const std::string state = !fromSql ? "HY000" : !last.sqlState.empty() ? last.sqlState : "42000";
        d_->Fail(e.Number(), description, e.Source(), state, fromSql ? last.nativeError : 0);
    } catch (const std::exception& e) {
        LogDataError(d_->server, e.what(), std::string(text));
        d_->Fail(adErrProviderFailed, e.what(), kSource, "HY000", 0);
    } catch (...) {
        LogDataError(d_->server, "unexpected failure", std::string(text));
        d_->Fail(adErrProviderFailed, "数据访问出现内部错误，操作未完成。", kSource, "HY000", 0);
    }
}

[[gnu::hot]] tsql::BatchResult Connection::Run(std::string_view text, std::vector<tsql::Param>& params, int commandType,
                                  int timeout) {
    return Run(text, params, commandType, timeout, tsql::ErrorsGo::Raised);
}

[[gnu::hot]] tsql::BatchResult Connection::Run(std::string_view text, std::vector<tsql::Param>& params, int commandType,
                                  int timeout, tsql::ErrorsGo errors) {
    const int type = commandType & (adCmdText | adCmdTable | adCmdStoredProc | adCmdUnknown | adCmdTableDirect);
    if (d_->session && d_->session->TextRulePending()) [[unlikely]] {
        // An older account set is prepared before its first write, waiting
        // for the other programs as the open waits for them.
        Guarded(text, d_->connectionTimeout, [&] {
            d_->watch.armed = false;   // it says itself why it could not wait longer
            if (type == adCmdStoredProc) d_->session->BringToTextRule();
            else if (type != adCmdTable && type != adCmdTableDirect) d_->session->BringToTextRuleFor(text);
        });
    }
    auto run = [&] {
        return Guarded(text, timeout, [&] {
            if (type == adCmdStoredProc) return d_->session->ExecProc(text, params);
            if (type == adCmdTable || type == adCmdTableDirect) {
                const bool named = text.find_first_of("[.") != std::string_view::npos;
                return d_->session->Execute("SELECT * FROM " + (named ? std::string(text) : QuoteName(text)), params);
            }
            return d_->session->Execute(text, params, errors);
        });
    };
    if (!d_->fresh.watched) [[likely]] return run();
    d_->KeepFresh();
    if (!d_->fresh.asItStood) return run();
    // Read without the log's locks: another program that folded its log
    // into the file meanwhile may have changed pages under the reading. A
    // read that changed nothing is read again from a fresh open (the handle
    // read so far takes the file for unchanging, so it is never read again).
    for (int reread = 0;; ++reread) {
        const int64_t changes = tsql::file::TotalChanges(d_->db);
        auto changedUnder = [&] {
            return reread < 8 && tsql::file::TotalChanges(d_->db) == changes && d_->Stale() && d_->Renewable();
        };
        try {
            tsql::BatchResult r = run();
            if (!changedUnder()) return r;
        } catch (const vb::Error&) {
            if (!changedUnder()) throw;
        }
        d_->KeepFresh();
        if (!d_->fresh.asItStood) return run();
    }
}

void Connection::RaiseBatchError(const tsql::SqlError& error) {
    d_->errors->Clear();
    const std::string logged = error.detail.empty() ? error.message : error.message + "（" + error.detail + "）";
    LogDataError(d_->Where(), logged, error.statement);
    d_->Fail(adErrCommandFailed, error.message, "SQLite", error.nativeError ? tsql::file::SqlStateOf(error.nativeError) : "42000",
             error.nativeError);
}

// (gnu::hot: the functions a statement run again and again goes through
// sit together in the library, so they stay in the processor's caches.)
[[gnu::hot]] com::Ptr<Recordset> Connection::Execute(std::string_view text, int64_t* rowsAffected, int options) {
    const int type = options == adCmdUnspecified ? adCmdUnknown : options;
    std::vector<tsql::Param> none;
    const bool noRecords = options != adCmdUnspecified && (options & adExecuteNoRecords);
    tsql::BatchResult r = Run(text, none, type, -1, noRecords ? tsql::ErrorsGo::Raised : tsql::ErrorsGo::AfterFirstSet);
    if (rowsAffected) *rowsAffected = r.rowsAffected;
    if (noRecords) return nullptr;
    com::Ptr<Connection> self(this);
    if (r.sets.empty()) {
        auto rs = com::New<Recordset>();
        rs->SetActiveConnection(vb::Variant(self));
        return rs;
    }
    auto rs = Recordset::FromBatch(std::move(self), r, text,
                                   d_->cursorLocation == adUseClient ? adOpenStatic : adOpenForwardOnly, adLockReadOnly);
    d_->session->KeepRoom(std::move(r.sets));
    return rs;
}

bool Connection::BeginWriting() {
    if (!d_->session) Closed();
    if (d_->db) {
        SetBusyWait(d_->db, d_->commandTimeout);
        if (!tsql::file::BeginImmediate(d_->db)) return false;
        // The connection's transaction takes over the one begun here; had it
        // not begun (a read-only file), the first write says what is wrong.
    }
    BeginTrans();
    return true;
}

void Connection::UseWriteAheadLog() {
    if (d_->db) tsql::file::UseWriteAheadLog(d_->db);
}

bool Connection::DiskFull() const {
    for (int i = 0; i < d_->errors->Count(); ++i) {
        const com::Ptr<Error> e = d_->errors->Item(i);
        if (d_->db ? tsql::file::IsDiskFull(e->NativeError()) : e->SQLState() == "53100") return true;
    }
    return d_->db && tsql::file::DiskFull(d_->db);
}

int Connection::BeginTrans() {
    if (!d_->session) Closed();
    if (d_->session->TranCount() > 0)
        d_->Fail(adErrTransaction, "Only one transaction can be active on this session.", kSource, "25000", 0);
    Guarded("BEGIN TRANSACTION", -1, [&] { d_->session->BeginTrans(); });
    d_->began = true;
    return 1;
}

void Connection::CommitTrans() {
    if (!d_->session) Closed();
    d_->began = false;
    // A transaction that SQLite ended on a failure of its own is reported, never taken as committed.
    if (d_->session->TranCount() == 0)
        d_->Fail(adErrTransaction, "No transaction is active.", kSource, "25000", 0);
    Guarded("COMMIT TRANSACTION", -1, [&] {
        while (d_->session->TranCount() > 0) d_->session->CommitTrans();
    });
}

void Connection::RollbackTrans() {
    if (!d_->session) Closed();
    const bool began = d_->began;
    d_->began = false;
    if (d_->session->TranCount() == 0) {
        // SQLite may already have rolled back after a failure of its own.
        if (began) return;
        d_->Fail(adErrTransaction, "No transaction is active.", kSource, "25000", 0);
    }
    Guarded("ROLLBACK TRANSACTION", -1, [&] { d_->session->RollbackTrans(); });
}

const std::string& Connection::ReadOnlyReason() const { return d_->readOnly; }

bool Connection::NeedsPreparing() const { return d_->session && d_->session->TextRulePending(); }

void Connection::Prepare(const std::function<void()>& tick) {
    if (!d_->session) Closed();
    if (!d_->session->TextRulePending()) return;
    if (!d_->db) {
        Guarded("", d_->connectionTimeout, [&] { d_->session->BringToTextRule(); });
        return;
    }
    // The statements' watch gives way to the ticks while the file is prepared.
    struct Ticks {
        Impl& d;
        const std::function<void()>& tick;
        std::chrono::steady_clock::time_point told = std::chrono::steady_clock::now();
        ~Ticks() { d.watch.Install(d.db); }
        static int Call(void* self) {
            auto* t = static_cast<Ticks*>(self);
            const auto now = std::chrono::steady_clock::now();
            if (now - t->told < std::chrono::milliseconds(100)) return 0;
            t->told = now;
            try {
                t->tick();
            } catch (...) {
                // Told from inside the work: nothing may leave it here.
            }
            return 0;
        }
    } ticks{*d_, tick};
    Guarded("", d_->connectionTimeout, [&] {
        d_->watch.armed = false;   // it says itself why it could not wait longer
        if (tick) tsql::file::OnProgress(d_->db, &Ticks::Call, &ticks);
        d_->session->BringToTextRule();
    });
}

bool Connection::InTransaction() const { return d_->session && d_->session->TranCount() > 0; }

com::Ptr<Errors> Connection::Errors() const { return d_->errors; }

const std::string& Connection::ConnectionString() const { return d_->connectionString; }

void Connection::SetConnectionString(std::string text) {
    if (d_->session) detail::RaiseOpen(kSource);
    d_->connectionString = std::move(text);
}

[[gnu::hot]] int Connection::CursorLocation() const { return d_->cursorLocation; }
void Connection::SetCursorLocation(int location) { d_->cursorLocation = location; }
int Connection::CommandTimeout() const { return d_->commandTimeout; }
void Connection::SetCommandTimeout(int seconds) { d_->commandTimeout = seconds; }
int Connection::ConnectionTimeout() const { return d_->connectionTimeout; }
void Connection::SetConnectionTimeout(int seconds) { d_->connectionTimeout = seconds; }

// ---------------------------------------------------------------- OpenSchema

namespace {

std::string Restriction(const vb::Variant& restrictions, int i) {
    if (!restrictions.IsArray()) return {};
    const vb::Array& a = restrictions.RawArray();
    if (i >= int(a.size())) return {};
    const vb::Variant& v = a.items()[size_t(i)];
    return v.IsEmpty() || v.IsNull() || v.IsMissing() ? std::string() : v.ToString();
}

tsql::ColumnInfo Column(std::string name, int type) {
    tsql::ColumnInfo c;
    c.name = std::move(name);
    c.adoType = type;
    return c;
}

}  // namespace

com::Ptr<Recordset> Connection::OpenSchema(int schema, const vb::Variant& restrictions) {
    if (!d_->session) Closed();
    if (schema != adSchemaTables && schema != adSchemaColumns)
        vb::Raise(adErrFeatureNotAvailable, kSource, "Object or provider is not capable of performing requested operation.");
    tsql::ResultSet rs;
    const std::string tableWanted = Restriction(restrictions, 2);
    const std::string lastWanted = Restriction(restrictions, 3);   // table type, or column name
    using tsql::file::SchemaColumn;
    std::vector<std::pair<std::string, std::string>> tables;
    std::map<std::string, std::vector<SchemaColumn>> columns;   // by table
    if (d_->db) {
        std::string error;
        int code = 0;
        if (!tsql::file::Tables(d_->db, tables, error, code)) d_->Fail(adErrProviderFailed, error, kSource, "HY000", code);
        if (schema == adSchemaColumns)
            for (const auto& [name, type] : tables)
                if (std::vector<SchemaColumn> c = tsql::file::Columns(d_->db, name); !c.empty())
                    columns[name] = std::move(c);
    } else {
        // A server set tells them by the catalog views T-SQL has, its types
        // written back as declarations.
        std::vector<tsql::Param> none;
        tsql::BatchResult t = Run("SELECT TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES", none, adCmdText, -1);
        for (const auto& row : t.sets.at(0).rows)
            tables.emplace_back(row[0].Str(), row[1].Str() == "VIEW" ? "VIEW" : "TABLE");
        std::sort(tables.begin(), tables.end(),
                  [](const auto& a, const auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
        if (schema == adSchemaColumns) {
            tsql::BatchResult c = Run("SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT, IS_NULLABLE, "
                                      "DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE FROM "
                                      "INFORMATION_SCHEMA.COLUMNS ORDER BY TABLE_NAME, ORDINAL_POSITION",
                                      none, adCmdText, -1);
            for (const auto& row : c.sets.at(0).rows) {
                std::string decl = row[5].Str();
                if (!row[6].IsNull()) decl += row[6].ToLong() < 0 ? "(max)" : "(" + std::to_string(row[6].ToLong()) + ")";
                else if (decl == "decimal" || decl == "numeric")
                    decl += "(" + std::to_string(row[7].ToLong()) + "," + std::to_string(row[8].ToLong()) + ")";
                columns[row[0].Str()].push_back(
                    {row[1].Str(), decl, int(row[2].ToLong()), row[4].Str() == "NO", row[3]});
            }
        }
    }
    std::erase_if(tables, [&](const auto& t) {
        return (!tableWanted.empty() && !com::SameName(t.first, tableWanted)) ||
               (schema == adSchemaTables && !lastWanted.empty() && !com::SameName(t.second, lastWanted));
    });

    const vb::Variant null = vb::Variant::Null();
    if (schema == adSchemaTables) {
        for (const char* n : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"})
            rs.columns.push_back(Column(n, adVarWChar));
        for (const auto& [name, type] : tables) rs.rows.push_back({null, null, name, type, null});
    } else {
        for (auto [n, t] : std::initializer_list<std::pair<const char*, int>>{
                 {"TABLE_CATALOG", adVarWChar}, {"TABLE_SCHEMA", adVarWChar}, {"TABLE_NAME", adVarWChar},
                 {"COLUMN_NAME", adVarWChar}, {"ORDINAL_POSITION", adInteger}, {"COLUMN_HASDEFAULT", adBoolean},
                 {"COLUMN_DEFAULT", adVarWChar}, {"IS_NULLABLE", adBoolean}, {"DATA_TYPE", adUnsignedSmallInt},
                 {"CHARACTER_MAXIMUM_LENGTH", adInteger}, {"NUMERIC_PRECISION", adUnsignedSmallInt},
                 {"NUMERIC_SCALE", adSmallInt}})
            rs.columns.push_back(Column(n, t));
        for (const auto& [name, type] : tables) {
            for (const SchemaColumn& c : columns[name]) {
                if (!lastWanted.empty() && !com::SameName(c.name, lastWanted)) continue;
                const detail::DeclaredType t = detail::TypeOfDeclaration(c.decl);
                const bool textType = t.type == adChar || t.type == adWChar || t.type == adVarChar ||
                                      t.type == adVarWChar || t.type == adLongVarChar || t.type == adLongVarWChar;
                rs.rows.push_back({null, null, name, vb::Variant(c.name), c.position, vb::Variant(!c.dflt.IsNull()),
                                   c.dflt, vb::Variant(!c.notNull), t.type,
                                   textType ? vb::Variant(static_cast<long long>(t.size)) : null,
                                   t.precision ? vb::Variant(t.precision) : null,
                                   t.type == adNumeric ? vb::Variant(t.scale) : null});
            }
        }
    }
    return Recordset::FromResult(nullptr, std::move(rs), {}, adOpenStatic, adLockReadOnly);
}

// ---------------------------------------------------------------- late binding

const com::Members* Connection::GetMembers() const {
    using V = vb::Variant;
    using C = Connection;
    static const com::Members m = com::MakeMembers<Connection>({
        {"ConnectionString", com::PropGet | com::Default, [](C& c, com::Args&) -> V { return c.ConnectionString(); }},
        {"ConnectionString", com::PropLet,
         [](C& c, com::Args& a) -> V { c.SetConnectionString(a.Value().ToString()); return {}; }},
        {"Open", com::Method,
         [](C& c, com::Args& a) -> V {
             c.Open(a.Opt(0, "").ToString(), a.Opt(1, "").ToString(), a.Opt(2, "").ToString());
             return {};
         }},
        {"Close", com::Method, [](C& c, com::Args&) -> V { c.Close(); return {}; }},
        {"State", com::PropGet, [](C& c, com::Args&) -> V { return c.State(); }},
        {"Execute", com::Method,
         [](C& c, com::Args& a) -> V {
             int64_t affected = -1;
             const int options = int(a.Opt(2, int(adCmdUnspecified)).ToLong());
             com::Ptr<Recordset> rs = c.Execute(a[0].ToString(), &affected, options);
             if (a.IsByRef(1)) a[1] = V(static_cast<long long>(affected));
             return rs ? V(rs) : V::Nothing();
         }},
        {"BeginTrans", com::Method, [](C& c, com::Args&) -> V { return c.BeginTrans(); }},
        {"CommitTrans", com::Method, [](C& c, com::Args&) -> V { c.CommitTrans(); return {}; }},
        {"RollbackTrans", com::Method, [](C& c, com::Args&) -> V { c.RollbackTrans(); return {}; }},
        {"Errors", com::PropGet,
         [](C& c, com::Args& a) -> V { return a.IsMissing(0) ? V(c.Errors()) : V(c.Errors()->Item(a[0].ToLong())); }},
        {"CursorLocation", com::PropGet, [](C& c, com::Args&) -> V { return c.CursorLocation(); }},
        {"CursorLocation", com::PropLet,
         [](C& c, com::Args& a) -> V { c.SetCursorLocation(int(a.Value().ToLong())); return {}; }},
        {"CommandTimeout", com::PropGet, [](C& c, com::Args&) -> V { return c.CommandTimeout(); }},
        {"CommandTimeout", com::PropLet,
         [](C& c, com::Args& a) -> V { c.SetCommandTimeout(int(a.Value().ToLong())); return {}; }},
        {"ConnectionTimeout", com::PropGet, [](C& c, com::Args&) -> V { return c.ConnectionTimeout(); }},
        {"ConnectionTimeout", com::PropLet,
         [](C& c, com::Args& a) -> V { c.SetConnectionTimeout(int(a.Value().ToLong())); return {}; }},
        {"OpenSchema", com::Method,
         [](C& c, com::Args& a) -> V { return c.OpenSchema(int(a[0].ToLong()), a.Opt(1, V())); }},
    });
    return &m;
}

}  // namespace ado
