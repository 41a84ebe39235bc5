#pragma once
// Report packages made by the tests: a package database with the definition
// tables and the test's rows, zipped with the test's scripts and files.
#include <cstdint>
#include <string>
#include <vector>

#include "report_import/tests/zipfixture.h"

namespace importtest {

struct PkgReport {
    std::string key, name;
};

// The bytes of a package database: the definition tables of a prepared
// account set with one row of each per report (T_RepList, T_RepFilter,
// T_RepHeadCaption, T_RepSql), then extraSql run on it (T-SQL), then
// sqliteSql (SQLite's own, for what the dialect cannot say: views, computed
// columns).
std::string PackageDatabase(const std::vector<PkgReport>& reports, const std::string& extraSql = "",
                            const std::string& sqliteSql = "");

// A package file in the test's temporary folder.
std::string Package(const std::vector<ZipItem>& items);

// The folder under which imports unpack and install (the retail edition's
// common folder of ProgramFiles, which the call points at a fresh folder).
std::string FreshProgramFiles();
std::string ZipFilesFolder();
// The same for another ProgramFiles folder (a child import's).
std::string ZipFilesFolder(const std::string& programFiles);
// What imports left under ZipFilesFolder(programFiles): unpack folders (digits
// and "_"), their ".staged" copies and, unless foldersOnly, their ".lock" files.
std::vector<std::string> UnpackLeftovers(const std::string& programFiles, bool foldersOnly);
// The files under a folder, relative paths, sorted; none when it is missing.
std::vector<std::string> FilesUnder(const std::string& folder);

// A package cap lowered in the settings for this object's life, however the
// test leaves its scope; with name null, none.
class LoweredCap {
public:
    LoweredCap(const char* name, uint32_t value);
    ~LoweredCap();
    LoweredCap(const LoweredCap&) = delete;
    LoweredCap& operator=(const LoweredCap&) = delete;

private:
    bool set_ = false;
};

}  // namespace importtest
