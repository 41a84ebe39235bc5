// Making an account set: schema and static data through the dialect adapter,
// then the dated rows, the users' passwords and the generated business data,
// in one transaction on a new file.
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "accountset/accountset.h"
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"
#include "platform/vb/error.h"

namespace accountset {

namespace {

constexpr int32_t kErrFileAccess = 75;

// The demo users' documented passwords.
constexpr const char* kAdminPassword = "admin123";
constexpr const char* kCashierPassword = "123456";

[[noreturn]] void FileError(const std::string& text) { throw vb::Error(kErrFileAccess, "accountset", text); }

}  // namespace

void Create(const std::string& file, int scale) {
    CreateOptions o;
    o.scale = scale;
    Create(file, o);
}

void Create(const std::string& file, const CreateOptions& options) {
    if (options.scale < 1 || options.scale > 10000) throw vb::Error(5, "accountset", "规模必须在 1 到 10000 之间");
    QDate today = QDate::currentDate();
    if (!options.today.empty()) {
        today = QDate::fromString(QString::fromStdString(options.today), "yyyy-MM-dd");
        if (!today.isValid()) throw vb::Error(5, "accountset", "日期格式不正确：" + options.today);
    }
    const QString path = QString::fromStdString(file);
    const QFileInfo info(path);
    if (info.exists()) FileError("账套文件已存在，不会覆盖：" + file);
    if (!QDir().mkpath(info.absolutePath())) FileError("无法创建文件夹：" + info.absolutePath().toStdString());

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        FileError("无法创建账套文件 " + file + "：" + msg);
    }
    try {
        // A new file that is removed on failure needs no journal while it is made.
        detail::Exec(db, "PRAGMA journal_mode = OFF");
        detail::Exec(db, "PRAGMA synchronous = OFF");
        detail::Exec(db, "BEGIN");
        RunScripts(db);
        if (!SetPassword(db, kAdminUserId, kAdminPassword) || !SetPassword(db, kCashierUserId, kCashierPassword))
            throw vb::Error(5, "accountset", "演示用户缺失");
        detail::GenOptions gen;
        gen.scale = options.scale;
        gen.today = today;
        gen.now = today == QDate::currentDate() ? QDateTime::currentDateTime() : QDateTime(today, QTime(20, 0));
        detail::GenerateDemoData(db, gen);
        detail::DeriveRetailData(db, gen);
        detail::DeriveSalesData(db, gen);
        detail::DeriveSales2Data(db, gen);
        detail::DeriveMemberData(db, gen);
        detail::DerivePurchaseData(db, gen);
        detail::Exec(db, "COMMIT");
        detail::Exec(db, "ANALYZE");
        detail::Exec(db, "PRAGMA journal_mode = DELETE");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile::remove(path);
        throw;
    }
    if (sqlite3_close(db) != SQLITE_OK) FileError("无法关闭账套文件 " + file);
}

}  // namespace accountset
