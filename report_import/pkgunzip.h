#pragma once
// The report package unpacker: the top-level files of a package ZIP written
// into the unpack folder, or the whole package refused with a message and
// nothing left behind.
#include <cstdint>
#include <string>
#include <vector>

namespace report_import {

// Upper bounds of the unpacked bytes, per entry and for the whole package.
struct PackageCaps { uint64_t maxEntryBytes; uint64_t maxPackageBytes; };

// Where an administrator lowers (or raises) the caps: HKEY_LOCAL_MACHINE,
// this key, values "MaxEntryBytes" and "MaxPackageBytes" (a DWORD or decimal
// text; a missing, empty, zero or unreadable value keeps the default).
constexpr const char* kPackageCapsKey = "SOFTWARE\\ORVANE\\TEVPRODUCT\\VOSKImportReport";
constexpr uint64_t kDefaultMaxEntryBytes = uint64_t(64) << 20;
constexpr uint64_t kDefaultMaxPackageBytes = uint64_t(256) << 20;

PackageCaps PackageCapsFromSettings();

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

}  // namespace report_import
