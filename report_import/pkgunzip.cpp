#include "report_import/pkgunzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include <zip.h>

#include "platform/vb/error.h"
#include "platform/win/filelock.h"
#include "platform/win/registry.h"
#include "platform/win/station.h"

namespace report_import {

namespace {

uint64_t CapValue(const char* name, uint64_t def) {
    std::optional<win::RegValue> v;
    try {
        v = win::RegQueryValue(win::Hive::LocalMachine, kPackageCapsKey, name);
    } catch (...) {
        return def;   // a damaged registry file keeps the defaults
    }
    if (!v) return def;
    if (v->type == win::REG_DWORD) return v->dword ? v->dword : def;
    const std::string text = v->ToString();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return def;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    return (errno || n == 0) ? def : uint64_t(n);
}

// Entry names are UTF-8 or, from older Windows tools, code page 936.
std::string EntryName(const char* raw) { return win::AnsiToUtf8(raw); }

enum class PathFault { None, Parent, Absolute };

// Backslashes count as separators, as the packages' Windows tools meant them.
PathFault CheckPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name[0] == '/') return PathFault::Absolute;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return PathFault::Absolute;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (std::string_view(name).substr(start, end - start) == "..") return PathFault::Parent;
        start = end + 1;
    }
    return PathFault::None;
}

bool TopLevelFile(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos;
}

// What a refused unpack has to take back: the files it wrote, then the
// folders it made, deepest first.
class Unpacking {
public:
    ~Unpacking() {
        if (dirfd_ >= 0) ::close(dirfd_);
        if (za_) zip_discard(za_);
    }

    UnzipResult Run(const std::string& zipPath, const std::string& folder, const PackageCaps& caps);

private:
    UnzipResult Refuse(std::string message);
    bool MakeFolder(const std::string& folder, std::string& message);
    bool WriteEntry(zip_uint64_t index, const std::string& name, const PackageCaps& caps,
                    uint64_t& total, std::string& message);

    zip_t* za_ = nullptr;
    int dirfd_ = -1;
    std::vector<std::string> made_;     // folders created, outermost first
    std::vector<std::string> written_;  // names created inside the folder
};

UnzipResult Unpacking::Refuse(std::string message) {
    if (dirfd_ >= 0) {
        for (const std::string& name : written_) ::unlinkat(dirfd_, name.c_str(), 0);
        ::close(dirfd_);
        dirfd_ = -1;
    }
    written_.clear();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
    made_.clear();
    UnzipResult r;
    r.message = std::move(message);
    return r;
}

bool Unpacking::MakeFolder(const std::string& folder, std::string& message) {
    // Each missing level is made, and remembered so a refusal can take it back.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos < folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) == 0) {
            made_.push_back(part);
        } else if (errno != EEXIST) {
            message = "创建解压文件夹" + Quoted(folder) + "失败：" + SystemErrorText(errno);
            return false;
        }
    }
    // The folder itself must be a real folder, not a link to somewhere else.
    dirfd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd_ < 0) {
        message = "创建解压文件夹" + Quoted(folder) + "失败：" + SystemErrorText(errno);
        return false;
    }
    return true;
}

bool Unpacking::WriteEntry(zip_uint64_t index, const std::string& name, const PackageCaps& caps,
                           uint64_t& total, std::string& message) {
    zip_file_t* zf = zip_fopen_index(za_, index, 0);
    if (!zf) {
        message = "读取压缩包中的文件" + Quoted(name) + "失败：" + zip_strerror(za_);
        return false;
    }
    // Never follows a link or reuses a file already there.
    const int fd = ::openat(dirfd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        message = "写入解压文件" + Quoted(name) + "失败：" + SystemErrorText(errno);
        zip_fclose(zf);
        return false;
    }
    written_.push_back(name);
    bool ok = true;
    uint64_t size = 0;
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            message = "读取压缩包中的文件" + Quoted(name) + "失败：" + zip_file_strerror(zf);
            ok = false;
            break;
        }
        // The sizes the headers claim are not trusted: the bytes are counted.
        size += uint64_t(n);
        total += uint64_t(n);
        if (size > caps.maxEntryBytes) {
            message = "压缩包中的文件" + Quoted(name) + "解压后超过单个文件的大小上限（" +
                      SizeText(caps.maxEntryBytes) + "），拒绝导入！";
            ok = false;
            break;
        }
        if (total > caps.maxPackageBytes) {
            message = "压缩包解压到文件" + Quoted(name) + "时超过整个压缩包的大小上限（" +
                      SizeText(caps.maxPackageBytes) + "），拒绝导入！";
            ok = false;
            break;
        }
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                message = "写入解压文件" + Quoted(name) + "失败：" + SystemErrorText(errno);
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (zip_fclose(zf) != 0 && ok) {
        message = "读取压缩包中的文件" + Quoted(name) + "失败：压缩数据已损坏";
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        message = "写入解压文件" + Quoted(name) + "失败：" + SystemErrorText(errno);
        ok = false;
    }
    return ok;
}

UnzipResult Unpacking::Run(const std::string& zipPath, const std::string& folderIn, const PackageCaps& caps) {
    int err = 0;
    const std::string zipLocal = win::LocalPath(zipPath);
    struct stat st {};
    // An empty file would open as an empty archive: it is no package either.
    if (::stat(zipLocal.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        !(za_ = zip_open(zipLocal.c_str(), ZIP_RDONLY, &err)))
        return Refuse("所选的压缩文件格式不正确！");

    // Every entry is judged before anything is written.
    struct Entry { zip_uint64_t index; std::string name; };
    std::vector<Entry> top;
    const zip_int64_t count = zip_get_num_entries(za_, 0);
    if (count > 0 && uint64_t(count) > caps.maxEntries)
        return Refuse("压缩包含有" + std::to_string(count) + "个文件，超过文件个数的上限（" +
                      std::to_string(caps.maxEntries) + "个），拒绝导入！");
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) return Refuse("所选的压缩文件格式不正确！");
        const std::string name = EntryName(raw);
        switch (CheckPath(name)) {
            case PathFault::Parent:
                return Refuse("压缩包中的文件" + Quoted(name) + "的路径含有“..”，拒绝导入！");
            case PathFault::Absolute:
                return Refuse("压缩包中的文件" + Quoted(name) + "使用了绝对路径，拒绝导入！");
            case PathFault::None: break;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za_, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            return Refuse("压缩包中的文件" + Quoted(name) + "是符号链接，拒绝导入！");
        zip_stat_t zs;
        zip_stat_init(&zs);
        if (zip_stat_index(za_, zip_uint64_t(i), 0, &zs) != 0) return Refuse("所选的压缩文件格式不正确！");
        if ((zs.valid & ZIP_STAT_ENCRYPTION_METHOD) && zs.encryption_method != ZIP_EM_NONE)
            return Refuse("压缩包中的文件" + Quoted(name) + "已加密，无法导入！");
        if (TopLevelFile(name)) top.push_back({zip_uint64_t(i), name});
    }
    // Byte order of the names: the same on every machine.
    std::stable_sort(top.begin(), top.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // Two entries of one name: which of them the package means is unknown.
    for (size_t i = 1; i < top.size(); ++i)
        if (top[i].name == top[i - 1].name)
            return Refuse("压缩包中有两个同名的文件" + Quoted(top[i].name) + "，拒绝导入！");

    std::string folder = win::LocalPath(folderIn);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string message;
    if (!MakeFolder(folder, message)) return Refuse(message);

    UnzipResult result;
    uint64_t total = 0;
    for (const Entry& e : top) {
        if (!WriteEntry(e.index, e.name, caps, total, message)) return Refuse(message);
        result.files.push_back(folder + "/" + e.name);
    }
    result.ok = true;
    return result;
}

}  // namespace

PackageCaps PackageCapsFromSettings() {
    return {CapValue("MaxEntryBytes", PackageCaps::kDefaultMaxEntryBytes),
            CapValue("MaxPackageBytes", PackageCaps::kDefaultMaxPackageBytes),
            CapValue("MaxEntries", PackageCaps::kDefaultMaxEntries),
            CapValue("MaxDatabaseRows", PackageCaps::kDefaultMaxDatabaseRows),
            CapValue("MaxDatabaseBytes", PackageCaps::kDefaultMaxDatabaseBytes)};
}

std::string Quoted(const std::string& name) { return "[" + name + "]"; }

std::string SystemErrorText(int err) {
    switch (err) {
    case ENOSPC: return "磁盘空间已满";
    case EDQUOT: return "超出了磁盘配额";
    case EEXIST: return "文件已存在";
    case ENOENT: return "文件或文件夹不存在";
    case EACCES:
    case EPERM: return "没有访问权限";
    case EROFS: return "文件系统是只读的";
    case ENOTDIR: return "路径中的某一级不是文件夹";
    case EISDIR: return "是一个文件夹";
    case ELOOP: return "路径中有符号链接";
    case ENAMETOOLONG: return "文件名过长";
    case EMFILE:
    case ENFILE: return "打开的文件过多";
    case EIO: return "读写磁盘出错";
    case EFBIG: return "文件过大";
    default: return "系统错误 " + std::to_string(err);
    }
}

std::string SizeText(uint64_t n) {
    if (n >= (uint64_t(1) << 20) && n % (uint64_t(1) << 20) == 0) return std::to_string(n >> 20) + " MB";
    if (n >= 1024 && n % 1024 == 0) return std::to_string(n >> 10) + " KB";
    return std::to_string(n) + " 字节";
}

UnzipResult UnpackPackage(const std::string& zipPath, const std::string& folder, const PackageCaps& caps) {
    Unpacking u;
    return u.Run(zipPath, folder, caps);
}

namespace {

namespace fs = std::filesystem;

// The names the import gives its unpack folders: a time stamp, perhaps with
// "_" and a number. Nothing else under the base is ever taken for one.
bool UnpackName(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789_") == std::string::npos;
}

std::string LockPath(const std::string& base, const std::string& name) { return base + "/." + name + ".lock"; }

std::string StagingOf(const std::string& folder) { return folder + ".staged"; }

void RemoveUnpackFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(StagingOf(folder), ec);
    fs::remove_all(folder, ec);
}

std::string Base(const std::string& baseIn) {
    std::string base = win::LocalPath(baseIn);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

UnpackFolderLock::UnpackFolderLock(const std::string& baseIn, const std::string& stem) {
    const std::string base = Base(baseIn);
    std::error_code ec;
    fs::create_directories(base, ec);
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n ? stem + "_" + std::to_string(n) : stem;
        const std::string folder = base + "/" + name, lock = LockPath(base, name);
        if (fs::symlink_status(folder, ec).type() != fs::file_type::not_found ||
            fs::symlink_status(StagingOf(folder), ec).type() != fs::file_type::not_found)
            continue;
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw vb::Error(75, "VOSKImportReport", "无法创建解压文件夹的锁文件 " + lock + "：" + SystemErrorText(errno));
        }
        // Held until the import ends; a killed import's goes with its process.
        if (win::LockExclusive(fd) && win::StillNamed(fd, lock, false)) {
            fd_ = fd;
            folder_ = folder;
            lockPath_ = lock;
            return;
        }
        ::close(fd);
    }
    throw vb::Error(75, "VOSKImportReport", "无法在 " + base + " 下创建解压文件夹");
}

std::string UnpackFolderLock::StagingFolder() const { return StagingOf(folder_); }

UnpackFolderLock::~UnpackFolderLock() {
    // The folder goes before the lock, so no one finds it unheld meanwhile.
    RemoveUnpackFolder(folder_);
    ::unlink(lockPath_.c_str());
    ::close(fd_);
}

void RemoveStaleUnpackFolders(const std::string& baseIn) {
    const std::string base = Base(baseIn);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() < 7 || file[0] != '.' || !file.ends_with(".lock")) continue;
        const std::string name = file.substr(1, file.size() - 6);
        if (!UnpackName(name)) continue;
        // An import at work holds its lock; a killed one's folder goes.
        win::RemoveIfUnheld(LockPath(base, name), false, [&] { RemoveUnpackFolder(base + "/" + name); });
    }
}

}  // namespace report_import
