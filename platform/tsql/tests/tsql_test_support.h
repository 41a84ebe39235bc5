#pragma once
// Shared pieces of the adapter's tests: the fixture database (built once
// through the adapter from tsql_fixture.sql, copied fresh for every test) and
// the text form of Variants the expectations are written in.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <string>

#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/vb/error.h"

namespace ado::tsql::testing {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Procedures of the account set that the texts call, as native procedures.
inline void RegisterTestProcedures() {
    // A stock report procedure: the output message first, then the flattened filter.
    RegisterProcedure("pr_GetReportData302", [](ProcCall& call) {
        Param* msg = call.Find("ReturnMsg");
        Param* para = call.Find("ParaString");
        if (!para && call.params.size() >= 2) {
            msg = &call.params[0];
            para = &call.params[1];
        }
        std::string text = para ? para->value.Str() : "";
        if (text.find("$Fail$1|") != std::string::npos) {
            if (msg) msg->value = vb::Variant("日期范围不对");
            return;
        }
        std::vector<Param> q(1);
        q[0].value = vb::Variant(text);
        BatchResult r = call.session.Execute(
            "select FBranchNo, sum(FQty) as FQty, ? as FPara from t_cc_stock group by FBranchNo order by FBranchNo", q);
        for (ResultSet& rs : r.sets) call.results.push_back(std::move(rs));
        if (msg) msg->value = vb::Variant("");
    });
    // @a + @b into @sum, returning 7.
    RegisterProcedure("pr_Add", [](ProcCall& call) {
        auto arg = [&](const char* name, size_t i) -> Param* {
            if (Param* p = call.Find(name)) return p;
            if (i < call.params.size() && call.params[i].name.empty()) return &call.params[i];
            return nullptr;
        };
        Param* a = arg("a", 0);
        Param* b = arg("b", 1);
        Param* sum = arg("sum", 2);
        if (!a || !b || !sum) vb::Raise(5, "pr_Add", "pr_Add needs @a, @b and @sum.");
        sum->value = vb::Variant(a->value.Lng() + b->value.Lng());
        call.returnValue = 7;
    });
}

// The fixture: one in-memory database made by running the fixture script.
inline sqlite3* FixtureTemplate() {
    static sqlite3* db = [] {
        RegisterTestProcedures();
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        Session s(d);
        std::vector<Param> none;
        vb::Error err = vb::TryRun([&] { s.Execute(ReadFile(std::string(TSQL_TEST_DATA) + "/tsql_fixture.sql"), none); });
        if (err.Number() != 0) ADD_FAILURE() << "fixture script failed: " << err.Description();
        return d;
    }();
    return db;
}

// A fresh copy of the fixture for one test.
class FixtureDb {
public:
    FixtureDb() {
        sqlite3_open(":memory:", &db_);
        sqlite3_backup* b = sqlite3_backup_init(db_, "main", FixtureTemplate(), "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    ~FixtureDb() { sqlite3_close_v2(db_); }
    FixtureDb(const FixtureDb&) = delete;
    FixtureDb& operator=(const FixtureDb&) = delete;
    sqlite3* get() const { return db_; }
private:
    sqlite3* db_ = nullptr;
};

inline vb::Variant DateValue(const std::string& text) {
    detail::DateParts p;
    if (!detail::ParseDate(text, p)) ADD_FAILURE() << "bad date " << text;
    return vb::Variant(vb::DateTime{detail::SerialFromParts(p)});
}

inline std::string TypeName(const vb::Variant& v) {
    switch (v.Type()) {
    case vb::vbNull: return "Null";
    case vb::vbEmpty: return "Empty";
    case vb::vbBoolean: return "Boolean";
    case vb::vbInteger: return "Integer";
    case vb::vbLong: return "Long";
    case vb::vbDouble: return "Double";
    case vb::vbSingle: return "Single";
    case vb::vbCurrency: return "Currency";
    case vb::vbDate: return "Date";
    case vb::vbString: return "String";
    default: return "Other";
    }
}

inline std::string Render(const vb::Variant& v) {
    char buf[64];
    switch (v.Type()) {
    case vb::vbNull: return "NULL";
    case vb::vbEmpty: return "<empty>";
    case vb::vbBoolean: return v.RawBool() ? "True" : "False";
    case vb::vbInteger:
    case vb::vbLong: return std::to_string(v.ToLong());
    case vb::vbDouble: std::snprintf(buf, sizeof buf, "%.15g", v.RawDouble()); return buf;
    case vb::vbCurrency: {
        // Exactly: its four places, the zeros after the last digit dropped.
        const int64_t scaled = v.RawCurrency();
        const uint64_t m = scaled < 0 ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
        std::string places = std::to_string(m % 10000);
        places.insert(0, 4 - places.size(), '0');
        while (!places.empty() && places.back() == '0') places.pop_back();
        return (scaled < 0 ? "-" : "") + std::to_string(m / 10000) + (places.empty() ? "" : "." + places);
    }
    case vb::vbDate: return detail::FormatDate(detail::PartsFromSerial(v.RawDate().serial));
    case vb::vbString: return v.RawString();
    default: return "<other>";
    }
}

}  // namespace ado::tsql::testing
