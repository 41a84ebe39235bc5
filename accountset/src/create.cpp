// Making an account set: schema and static data through the dialect adapter,
// then the dated rows, the users' passwords and the generated business data,
// in one transaction on a new file that takes the account set's name when it
// is complete.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "accountset/accountset.h"
#include "accountset/src/demodata.h"
#include "accountset/src/procs.h"
#include "accountset/src/sqlite_util.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/vb/error.h"
#include "platform/win/filelock.h"

namespace accountset {

namespace {

constexpr int32_t kErrFileAccess = 75;

// The demo users' documented passwords.
constexpr const char* kAdminPassword = "admin123";
constexpr const char* kCashierPassword = "123456";

[[noreturn]] void FileError(const std::string& text) { throw vb::Error(kErrFileAccess, "accountset", text); }

// The made values as their columns hold them: the data was computed in
// doubles (sums, shares), and a decimal(p,s) or money column keeps s (or
// four) places, rounded as the adapter rounds them.
void KeepToScale(sqlite3* db) {
    sqlite3_create_function_v2(
        db, "acctset_round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            sqlite3_result_double(ctx, ado::tsql::detail::RoundDecimal(sqlite3_value_double(argv[0]),
                                                                        sqlite3_value_int(argv[1])));
        },
        nullptr, nullptr, nullptr);
    std::vector<std::string> updates;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT m.name, p.name, p.type FROM sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
                           "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                           -1, &st, nullptr) != SQLITE_OK)
        throw vb::Error(5, "accountset", sqlite3_errmsg(db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const char* decl = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const int places = detail::PlacesKept(decl ? decl : "");
        if (places < 0) continue;
        const std::string c = ado::tsql::detail::QuoteIdent(column);
        const std::string scale = std::to_string(places);
        updates.push_back("UPDATE " + ado::tsql::detail::QuoteIdent(table) + " SET " + c + " = acctset_round(" + c +
                          ", " + scale + ") WHERE typeof(" + c + ") = 'real' AND " + c + " <> acctset_round(" + c +
                          ", " + scale + ")");
    }
    sqlite3_finalize(st);
    for (const std::string& u : updates) detail::Exec(db, u.c_str());
    sqlite3_create_function_v2(db, "acctset_round", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void Create(const std::string& file, int scale) {
    CreateOptions o;
    o.scale = scale;
    Create(file, o);
}

namespace {

// The temporary files of creations of `target` are named from this and six
// characters more.
std::string TempPrefix(const QFileInfo& target) {
    return (target.absolutePath() + "/." + target.fileName() + ".creating-").toStdString();
}

// The file an account set is made in, beside its target, removed unless it
// was moved into place. Only this creation's own file is ever removed.
class TempFile {
public:
    explicit TempFile(const QFileInfo& target) {
        for (;;) {
            std::string name = TempPrefix(target) + "XXXXXX";
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ < 0) FileError("无法创建临时文件 " + name + "：" + std::strerror(errno));
            // Locked for as long as this creation lives: a later one removes
            // only temporary files nobody holds.
            if (!win::LockExclusive(fd_)) {
                const int err = errno;
                ::close(fd_);
                ::unlink(name.c_str());
                fd_ = -1;
                FileError("无法锁定临时文件 " + name + "：" + std::strerror(err));
            }
            if (win::StillNamed(fd_, name, true)) {
                path_ = name;
                return;
            }
            // Taken for a leftover between its making and its lock: make another.
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

    // Writes the file through to the disk (it was made without a journal or
    // syncs) and moves it to target, only while no file of that name exists.
    void MoveTo(const std::string& target, const QFileInfo& info) {
        if (::fsync(fd_) != 0) FileError("无法写入账套文件 " + path_ + "：" + std::strerror(errno));
        // The lock is kept until the file has its name, so no one takes it
        // for a leftover on the way.
        int rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that rename: a new link fails just the same
            // when the name is taken.
            rc = ::link(path_.c_str(), target.c_str());
            if (rc == 0) ::unlink(path_.c_str());
        }
        if (rc != 0) {
            if (errno == EEXIST) FileError("账套文件已存在，不会覆盖：" + target);
            FileError("无法创建账套文件 " + target + "：" + std::strerror(errno));
        }
        path_.clear();
        ::close(fd_);
        fd_ = -1;
        const int dir = ::open(info.absolutePath().toStdString().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace

void RemoveStaleTemporaries(const std::string& file) {
    const QFileInfo info(QString::fromStdString(file));
    const std::string prefix = TempPrefix(info);
    const QString pattern = "." + info.fileName() + ".creating-??????";
    const QStringList names = QDir(info.absolutePath()).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const std::string path = (info.absolutePath() + "/" + name).toStdString();
        // A creation still at work holds its lock; one that was killed holds none.
        // Its write-ahead log and shared-memory files go with it.
        if (path.rfind(prefix, 0) == 0)
            win::RemoveIfUnheld(path, true, [&] {
                for (const char* suffix : {"-wal", "-shm"}) ::unlink((path + suffix).c_str());
            });
    }
}

namespace detail {

int PlacesKept(const std::string& decl) {
    const ado::tsql::detail::SType t = ado::tsql::detail::TypeFromDecl(decl);
    if (t.ty == ado::tsql::detail::Ty::Money) return 4;
    return t.ty == ado::tsql::detail::Ty::Num ? t.scale : -1;
}

GenOptions GenOptionsOf(const CreateOptions& options) {
    if (options.scale < 1 || options.scale > 10000) throw vb::Error(5, "accountset", "规模必须在 1 到 10000 之间");
    QDate today = detail::Today();
    if (!options.today.empty()) {
        today = QDate::fromString(QString::fromStdString(options.today), "yyyy-MM-dd");
        if (!today.isValid()) throw vb::Error(5, "accountset", "日期格式不正确：" + options.today);
    }
    GenOptions gen;
    gen.scale = options.scale;
    gen.today = today;
    gen.now = today == detail::Today() ? detail::Now() : QDateTime(today, QTime(20, 0));
    return gen;
}

void FillAccountSet(sqlite3* db, const GenOptions& gen, bool keepToScale) {
    RunScripts(db);
    // Tests stop or kill a creation here, half made, to see what it leaves.
    if (const char* halt = std::getenv("QEL_TEST_CREATE_HALT"))
        ::raise(std::strcmp(halt, "stop") == 0 ? SIGSTOP : SIGKILL);
    if (!SetPassword(db, kAdminUserId, kAdminPassword) || !SetPassword(db, kCashierUserId, kCashierPassword))
        throw vb::Error(5, "accountset", "演示用户缺失");
    GenerateDemoData(db, gen);
    DeriveRetailData(db, gen);
    DeriveSalesData(db, gen);
    DeriveSales2Data(db, gen);
    DeriveMemberData(db, gen);
    DerivePurchaseData(db, gen);
    if (keepToScale) KeepToScale(db);
}

}  // namespace detail

void Create(const std::string& file, const CreateOptions& options) {
    const detail::GenOptions gen = detail::GenOptionsOf(options);
    const QString path = QString::fromStdString(file);
    const QFileInfo info(path);
    RemoveStaleTemporaries(file);
    if (info.exists() || info.isSymLink()) FileError("账套文件已存在，不会覆盖：" + file);
    if (!QDir().mkpath(info.absolutePath())) FileError("无法创建文件夹：" + info.absolutePath().toStdString());

    // The account set is made whole in a file of its own and only then takes
    // the name: a create that fails or is killed leaves no half-made account
    // set under it, and two creates of one name cannot spoil each other.
    TempFile temp(info);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        FileError("无法创建账套文件 " + file + "：" + msg);
    }
    try {
        // The file is not yet anyone's, so it needs no journal while it is made.
        detail::Exec(db, "PRAGMA journal_mode = OFF");
        detail::Exec(db, "PRAGMA synchronous = OFF");
        detail::Exec(db, "BEGIN");
        detail::FillAccountSet(db, gen);
        detail::Exec(db, "COMMIT");
        detail::Exec(db, "ANALYZE");
        // Readers (the login, reports) go on while one user writes (an
        // import, a till's save): the account set keeps a write-ahead log.
        // Closing the last connection folds the log back into the file, so
        // the file is whole by itself once it is moved into place.
        detail::Exec(db, "PRAGMA journal_mode = WAL");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        throw;
    }
    if (sqlite3_close(db) != SQLITE_OK) FileError("无法关闭账套文件 " + file);
    temp.MoveTo(file, info);
}

}  // namespace accountset
