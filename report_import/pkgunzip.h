#pragma once
// The report package unpacker: the top-level files of a package ZIP written
// into the unpack folder, or the whole package refused with a message and
// nothing left behind.
#include <cstdint>
#include <string>
#include <vector>

namespace report_import {

// Upper bounds of a package: the unpacked bytes per entry and for the whole
// package, the number of entries, and the rows and bytes read out of its
// report database.
struct PackageCaps {
    uint64_t maxEntryBytes = kDefaultMaxEntryBytes;
    uint64_t maxPackageBytes = kDefaultMaxPackageBytes;
    uint64_t maxEntries = kDefaultMaxEntries;
    uint64_t maxDatabaseRows = kDefaultMaxDatabaseRows;
    uint64_t maxDatabaseBytes = kDefaultMaxDatabaseBytes;

    static constexpr uint64_t kDefaultMaxEntryBytes = uint64_t(64) << 20;
    static constexpr uint64_t kDefaultMaxPackageBytes = uint64_t(256) << 20;
    static constexpr uint64_t kDefaultMaxEntries = 1000;
    static constexpr uint64_t kDefaultMaxDatabaseRows = 100000;
    static constexpr uint64_t kDefaultMaxDatabaseBytes = uint64_t(64) << 20;
};

// Where an administrator lowers (or raises) the caps: HKEY_LOCAL_MACHINE,
// this key, values "MaxEntryBytes", "MaxPackageBytes", "MaxEntries",
// "MaxDatabaseRows" and "MaxDatabaseBytes" (a DWORD or decimal text; a
// missing, empty, zero or unreadable value keeps the default).
constexpr const char* kPackageCapsKey = "SOFTWARE\\ORVANE\\TEVPRODUCT\\VOSKImportReport";

PackageCaps PackageCapsFromSettings();
// "64 MB", "100 KB" or "1000 字节", whichever reads best.
std::string SizeText(uint64_t bytes);
// A name as the messages show it: "[name]".
std::string Quoted(const std::string& name);
// A system error number (errno) as the user reads it.
std::string SystemErrorText(int err);

struct UnzipResult {
    bool ok = false;
    std::string message;             // why the package was refused (when !ok)
    std::vector<std::string> files;  // full paths of the unpacked top-level files, in entry-name order
};

// Unpacks the top-level files of the ZIP at zipPath into folder (created with
// its missing parents). Entries are taken in the byte order of their UTF-8
// names; entries in sub-folders are checked but not written. A refused
// package leaves nothing under folder and writes nothing outside it.
UnzipResult UnpackPackage(const std::string& zipPath, const std::string& folder, const PackageCaps& caps);

// An import's hold on its unpack folder: the file ".<name>.lock" beside the
// folder, locked for as long as the import lives (a killed import's lock goes
// with its process). Released, it removes the folder, its ".staged" twin and
// the lock file.
class UnpackFolderLock {
public:
    // A new unpack folder name under base (stem, else stem "_1", "_2" ...),
    // locked; the folder itself is not made. base is created when missing.
    // Raises 75 when no lock file can be made.
    explicit UnpackFolderLock(const std::string& base, const std::string& stem);
    ~UnpackFolderLock();
    UnpackFolderLock(const UnpackFolderLock&) = delete;
    UnpackFolderLock& operator=(const UnpackFolderLock&) = delete;
    // The unpack folder (no trailing separator).
    const std::string& Folder() const { return folder_; }
    // Where the scripts' copies wait for the commit, beside the folder.
    std::string StagingFolder() const;

private:
    int fd_ = -1;
    std::string folder_, lockPath_;
};

// Removes the unpack folders under base that killed imports left: those
// whose lock file no live import holds. Folders without a lock file (the
// installed copies) are never touched.
void RemoveStaleUnpackFolders(const std::string& base);

}  // namespace report_import
