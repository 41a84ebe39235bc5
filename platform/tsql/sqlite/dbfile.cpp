#include "platform/tsql/sqlite/dbfile.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>

namespace ado {

namespace {

constexpr const char* kFileReadOnly = "账套文件只读，只能查询，不能保存";
constexpr const char* kFolderReadOnly = "账套文件所在的文件夹只读，只能查询，不能保存";
constexpr const char* kMediumReadOnly = "账套文件所在的磁盘只读，只能查询，不能保存";
constexpr const char* kDiskFull = "磁盘空间已满，账套只能查询，不能保存";
constexpr const char* kNoSideFiles = "账套文件旁无法建立日志文件，只能查询，不能保存";

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why this user cannot write, where access() said they cannot; empty for
// any other failure (a file that is not there is SQLite's to report).
std::string Refused(const char* what) {
    if (errno == EROFS) return kMediumReadOnly;
    return errno == EACCES || errno == EPERM ? what : "";
}

}  // namespace

std::string WhyNotWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};   // an in-memory database, or none
    // A file marked read-only for everyone stays unwritten, whoever opens it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return kFileReadOnly;
    if (::access(path.c_str(), W_OK) != 0) return Refused(kFileReadOnly);
    // The journal and the write-ahead log are files beside it.
    if (::access(FolderOf(path).c_str(), W_OK) != 0) return Refused(kFolderReadOnly);
    return {};
}

namespace {

// The file header's read and write versions: 2 for a write-ahead log.
bool InWalMode(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[20] = {};
    return in.read(reinterpret_cast<char*>(h), sizeof h) && h[18] == 2 && h[19] == 2;
}

// A log that holds pages another program wrote and has not folded back.
bool LogHasPages(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

bool DiskIsFull(const std::string& path) {
    struct statvfs fs {};
    return ::statvfs(FolderOf(path).c_str(), &fs) == 0 && fs.f_bavail == 0;
}

std::string UriOf(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789abcdef";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

int Open(const std::string& name, int flags, int waitSeconds, bool defensive, sqlite3*& h) {
    h = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &h, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK && defensive) {
        // Views and triggers of a foreign file may call no function with
        // side effects, and no extension can be loaded through it.
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(h, 1);
        // Another program writing the file holds it for a moment: wait for
        // it before the first read, not only later.
        sqlite3_busy_timeout(h, waitSeconds > 0 ? std::min(waitSeconds, INT_MAX / 1000) * 1000 : INT_MAX);
        // A file that is really a database answers a look at its schema.
        rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && h) rc = sqlite3_extended_errcode(h);
    return rc;
}

FileLook::Part PartOf(const std::string& path) {
    struct stat st {};
    FileLook::Part p;
    if (::stat(path.c_str(), &st) != 0) return p;
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    p.size = st.st_size;
    p.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    p.ctime = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return p;
}

}  // namespace

FileLook LookAt(const std::string& path) { return {PartOf(path), PartOf(path + "-wal"), PartOf(path + "-shm")}; }

DbFile OpenDbFile(const std::string& path, bool readOnlyWanted, int waitSeconds, bool defensive) {
    DbFile f;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // A fifo would hold the open until another program writes it; a
        // device or a socket holds no database either.
        f.rc = SQLITE_CANTOPEN;
        f.refused = "“" + path + "”不是普通文件，不是数据库文件";
        return f;
    }
    if (!readOnlyWanted) f.readOnly = WhyNotWritable(path);
    const bool readOnly = readOnlyWanted || !f.readOnly.empty();
    sqlite3* h = nullptr;
    // A file no one may write, whose log is not there, is read as it stands:
    // opening it through the log would leave the log's side files behind.
    const bool asItStands = !readOnlyWanted && readOnly && InWalMode(path) && ::access((path + "-wal").c_str(), F_OK) != 0;
    if (!asItStands) f.rc = Open(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, waitSeconds, defensive, h);
    const int kind = f.rc & 0xFF;
    const bool sideFiles = kind == SQLITE_READONLY || kind == SQLITE_CANTOPEN || kind == SQLITE_IOERR ||
                           kind == SQLITE_FULL;
    if (asItStands || (f.rc != SQLITE_OK && sideFiles && InWalMode(path) && !LogHasPages(path))) {
        // The log's side files cannot be made here, and no program has
        // pages in the log: the file as it stands is all there is to read.
        sqlite3* again = nullptr;
        const int rc = Open(UriOf(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, waitSeconds, defensive, again);
        if (rc == SQLITE_OK) {
            sqlite3_close_v2(h);
            h = again;
            f.rc = SQLITE_OK;
            f.asItStood = true;
            if (f.readOnly.empty() && !readOnlyWanted) f.readOnly = DiskIsFull(path) ? kDiskFull : kNoSideFiles;
        } else {
            sqlite3_close_v2(again);
            if (asItStands) f.rc = rc;
        }
    }
    if (f.rc != SQLITE_OK) {
        sqlite3_close_v2(h);
        return f;
    }
    f.db = h;
    return f;
}

}  // namespace ado
