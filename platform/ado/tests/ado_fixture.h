#pragma once
// A fresh SQLite database file per test, opened through a Connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/vb/error.h"

namespace adotest {

// A new, empty database file in the test's own folder.
inline std::string NewDatabaseFile(const std::string& stem) {
    static std::atomic<int> counter{0};
    const char* out = std::getenv("QEL_TEST_OUTPUT");
    std::filesystem::path dir =
        std::filesystem::path(out ? out : std::filesystem::temp_directory_path().string()) / "ado";
    std::filesystem::create_directories(dir);
    const std::string name =
        stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".db";
    std::filesystem::path file = dir / name;
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_close(db);
    return file.string();
}

inline com::Ptr<ado::Connection> OpenFile(const std::string& file) {
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=" + file);
    return cn;
}

// The error a call raises (number 0 when it raises none).
template <class F>
vb::Error ErrorOf(F&& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e;
    }
    return vb::Error();
}

// The values of one field over the rows from the current one to EOF, as text.
inline std::vector<std::string> Column(ado::Recordset& rs, std::string_view field) {
    std::vector<std::string> r;
    while (!rs.Eof()) {
        r.push_back(rs.Value(field).Str("<null>"));
        rs.MoveNext();
    }
    return r;
}

class AdoTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = NewDatabaseFile(::testing::UnitTest::GetInstance()->current_test_info()->name());
        cn = OpenFile(file);
    }
    void Exec(std::string_view sql) { cn->Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords); }
    com::Ptr<ado::Recordset> Open(std::string_view sql, int lock = ado::adLockReadOnly) {
        auto rs = com::New<ado::Recordset>();
        rs->Open(vb::Variant(std::string(sql)), vb::Variant(cn), ado::adOpenKeyset, lock);
        return rs;
    }
    std::string file;
    com::Ptr<ado::Connection> cn;
};

}  // namespace adotest
