// Whether a file is an account set one can work in: undamaged, with users;
// and, for the login and the check, what is wrong with a file that is not.
// In a file of its own so that a component needing only the check links only
// it.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "accountset/accountset.h"
#include "platform/tsql/sqlite/dbfile.h"
#include "platform/tsql/tsql.h"

namespace accountset {

namespace {

// A system error, told in the system's language.
std::string SystemErrorText(int err) {
    switch (err) {
    case ENOENT: return "文件不存在";
    case EACCES:
    case EPERM: return "没有访问权限";
    case ENOTDIR: return "路径中的某一级不是文件夹";
    case ELOOP: return "符号链接层数过多";
    case ENAMETOOLONG: return "路径过长";
    case EIO: return "读写磁盘出错";
    default: return "系统错误 " + std::to_string(err);
    }
}

// A failure of SQLite on the file, as the user reads it.
std::string ReadFailure(int rc, const std::string& file, int waitSeconds) {
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return InUseText(file, waitSeconds);
    case SQLITE_NOTADB: return "文件不是账套数据库（不是 SQLite 数据库文件，或文件头已损坏）：" + file;
    case SQLITE_CORRUPT: return "账套文件已损坏（可能不完整或被截断）：" + file;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return "无法打开账套文件：" + file;
    case SQLITE_IOERR: return "读取账套文件时磁盘出错：" + file;
    case SQLITE_NOMEM: return "内存不足，无法读取账套文件：" + file;
    case SQLITE_FULL: return "磁盘空间已满，无法读取账套文件：" + file;
    case SQLITE_READONLY: return "账套文件只读，且其旁无法建立读取所需的文件：" + file;
    default: return "无法读取账套文件：" + file + "（错误代码 " + std::to_string(rc) + "）";
    }
}

}  // namespace

std::string UsersTableProblem(const std::vector<std::string>& userColumns, const std::string& file) {
    bool name = false, hash = false, forbidden = false;
    for (const std::string& column : userColumns) {
        name = name || sqlite3_stricmp(column.c_str(), "FName") == 0;
        hash = hash || sqlite3_stricmp(column.c_str(), "FPwdHash") == 0;
        forbidden = forbidden || sqlite3_stricmp(column.c_str(), "FForbidden") == 0;
    }
    if (!name && !hash && !forbidden) return "文件不是账套（其中没有账套的用户表 t_User）：" + file;
    if (!name || !hash || !forbidden) return "文件不是有效的账套（用户表 t_User 缺少登录所需的列）：" + file;
    return {};
}

std::string InUseText(const std::string& file, int waitSeconds) {
    return "账套正被其他程序使用（正在写入），等待 " + std::to_string(waitSeconds) + " 秒后仍未结束，请稍后再试：" + file;
}

std::string FileProblem(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return "账套文件不存在：" + file;
        return "无法读取账套文件：" + file + "（" + SystemErrorText(err) + "）";
    }
    if (S_ISDIR(st.st_mode)) return "“" + file + "”是一个文件夹，不是账套文件";
    if (!S_ISREG(st.st_mode)) return "“" + file + "”不是普通文件，不是账套文件";
    if (st.st_size == 0) return "账套文件是空的（0 字节），不是有效的账套：" + file;
    if (::access(file.c_str(), R_OK) != 0) return "无法读取账套文件：" + file + "（" + SystemErrorText(errno) + "）";
    return {};
}

std::string OpenAccountSetFile(const std::string& file, sqlite3*& db, int waitSeconds) {
    db = nullptr;
    if (std::string why = FileProblem(file); !why.empty()) return why;
    // Opened for writing where the file allows it, though only read: the
    // last connection to close folds the write-ahead log back into the file
    // and removes it, which a read-only one cannot. Another user's save
    // holds the file for a moment: it is waited for, as the console's login
    // waits. A file in a read-only folder or on a read-only medium is read.
    ado::DbFile opened = ado::OpenDbFile(file, false, waitSeconds, false);
    sqlite3* h = opened.db;
    int rc = opened.rc;
    std::string why;
    if (rc != SQLITE_OK) {
        why = ReadFailure(rc, file, waitSeconds);
    } else {
        // Another program's database, or one that has lost the users' table.
        std::vector<std::string> columns;
        sqlite3_stmt* q = nullptr;
        rc = sqlite3_prepare_v2(h, "SELECT name FROM pragma_table_info('t_User')", -1, &q, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q);
        for (; rc == SQLITE_ROW; rc = sqlite3_step(q)) {
            const unsigned char* t = sqlite3_column_text(q, 0);
            columns.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(q);
        why = rc != SQLITE_DONE ? ReadFailure(rc, file, waitSeconds) : UsersTableProblem(columns, file);
    }
    if (!why.empty()) {
        sqlite3_close(h);
        return why;
    }
    // Texts compare, and indexes are read, under the rule they were built by.
    ado::tsql::UseTextRule(h);
    db = h;
    return "";
}

namespace {

std::string Check(sqlite3* db, const std::string& file) {
    std::string why;
    int failed = SQLITE_OK;
    auto first = [&](const char* sql) {
        std::string value;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            value = t ? reinterpret_cast<const char*>(t) : "";
        } else if (why.empty()) {
            failed = sqlite3_extended_errcode(db);
            why = ReadFailure(failed, file, kBusyWaitSeconds);
        }
        sqlite3_finalize(st);
        return value;
    };
    // Every index read and compared with its table under the rule the file
    // names, so an index filed by another rule is found; with room to keep
    // the pages it goes back to.
    sqlite3_exec(db, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
    const std::string check = first("PRAGMA integrity_check(1)");
    if (why.empty() && check != "ok") why = "文件已损坏（" + check + "）";
    if (why.empty()) {
        const std::string users = first("SELECT count(*) FROM t_User");
        if (why.empty() && users == "0") why = "账套中没有用户";
    }
    // Held by another writer past the wait: nothing is known to be wrong with it.
    if ((failed & 0xFF) == SQLITE_BUSY || (failed & 0xFF) == SQLITE_LOCKED) return InUseText(file, kBusyWaitSeconds);
    return why.empty() ? std::string() : "不是有效的账套：" + why;
}

}  // namespace

std::string CheckAccountSet(const std::string& file) {
    sqlite3* db = nullptr;
    const std::string why = OpenAccountSetFile(file, db);
    if (!why.empty()) return why;
    const std::string check = Check(db, file);
    sqlite3_close(db);
    return check;
}

std::string CheckAccountSet(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    return Check(db, file ? file : "");
}

}  // namespace accountset
