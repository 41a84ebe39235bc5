#include "report_import/tests/pkgfixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/win/registry.h"
#include "report_import/clsinitreport.h"
#include "report_import/pkgunzip.h"
#include "report_import/tests/importfixture.h"

namespace importtest {

namespace fs = std::filesystem;

std::string PackageDatabase(const std::vector<PkgReport>& reports, const std::string& extraSql,
                            const std::string& sqliteSql) {
    const std::string file = TempFile("pkgdb");
    std::ofstream(file).flush();   // an empty file is an empty database
    {
        auto cn = com::New<ado::Connection>();
        cn->Open(accountset::ConnectionText(file));
        for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql", "T_Select"})
            cn->Execute(report_import::ClsInitReport::CreateStatement(t));
        for (const PkgReport& r : reports) {
            const std::string k = ado::Quote(r.key), n = ado::Quote(r.name);
            cn->Execute("insert into T_RepList(FRepKey,FRepName) values(" + k + "," + n + ")");
            cn->Execute("insert into T_RepFilter(FRepKey,FCaption) values(" + k + "," + ado::Quote("过滤" + r.name) + ")");
            cn->Execute("insert into T_RepHeadCaption(FRepKey,FRepColName) values(" + k + ",'FQty')");
            cn->Execute("insert into T_RepSql(FRepKey,FIndex,FRepSql) values(" + k + ",1,'select 1 as FQty')");
        }
        if (!extraSql.empty()) cn->Execute(extraSql);
        cn->Close();
    }
    if (!sqliteSql.empty()) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sqliteSql.c_str(), nullptr, nullptr, &error);
        const std::string text = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("PackageDatabase: " + text);
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    fs::remove(file);
    return bytes.str();
}

std::string Package(const std::vector<ZipItem>& items) {
    const std::string path = TempFile("package") + ".zip";
    WriteZip(path, items);
    return path;
}

std::string FreshProgramFiles() {
    const std::string dir = TempFile("programfiles");
    fs::create_directories(dir);
    ::setenv("ProgramFiles", dir.c_str(), 1);
    return dir;
}

std::string ZipFilesFolder() {
    const char* pf = std::getenv("ProgramFiles");
    return ZipFilesFolder(pf ? pf : "");
}

std::string ZipFilesFolder(const std::string& programFiles) {
    return programFiles + "/Orvane/TEV/Retail/Common/TevLyrZipFiles";
}

std::vector<std::string> UnpackLeftovers(const std::string& programFiles, bool foldersOnly) {
    const char* chars = foldersOnly ? "0123456789_.staged" : "0123456789_.staglock";
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ZipFilesFolder(programFiles), ec)) {
        const std::string name = e.path().filename().string();
        if ((!foldersOnly || e.is_directory()) && name.find_first_not_of(chars) == std::string::npos)
            out.push_back(name);
    }
    return out;
}

std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        out.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

LoweredCap::LoweredCap(const char* name, uint32_t value) : set_(name != nullptr) {
    if (set_)
        win::RegSetValue(win::Hive::LocalMachine, report_import::kPackageCapsKey, name, win::RegValue::Dword(value));
}

LoweredCap::~LoweredCap() {
    if (set_) win::RegDeleteKey(win::Hive::LocalMachine, report_import::kPackageCapsKey);
}

}  // namespace importtest
