#include "accountset/tests/demo_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <cctype>
#include <memory>
#include <stdexcept>

#include "accountset/accountset.h"
#include "accountset/tests/report_cases.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/dates.h"

namespace accountset::testing {

const std::string& TempDir() {
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    static const std::string path = dir->path().toStdString();
    return path;
}

// The day of the held clock (the test program's), which the stock
// procedures take for today too.
const QDate& DemoToday() {
    static const QDate today = QDate(1899, 12, 30).addDays(qint64(vb::Date().serial));
    return today;
}

std::string DemoDay(int offset) { return DemoToday().addDays(offset).toString("yyyy-MM-dd").toStdString(); }

namespace {

std::string Made(const char* name, int scale) {
    const std::string f = TempDir() + "/" + name;
    RegisterProcedures();
    CreateOptions options;
    options.scale = scale;
    options.today = DemoDay();
    Create(f, options);
    return f;
}

}  // namespace

const std::string& DemoFile() {
    static const std::string file = Made("demo.db", 1);
    return file;
}

const std::string& Scale10File() {
    static const std::string file = Made("scale10.db", 10);
    return file;
}

DemoDb::DemoDb() : DemoDb(DemoFile()) {}

DemoDb::DemoDb(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the account set " + file);
    // Plain SQL on it compares texts under the account set's rule.
    ado::tsql::UseTextRule(db_);
}

DemoDb::~DemoDb() { sqlite3_close(db_); }

ado::tsql::ResultSet DemoDb::Query(const std::string& tsql) {
    ado::tsql::Session session(db_);
    std::vector<ado::tsql::Param> none;
    ado::tsql::BatchResult r = session.Execute(tsql, none);
    return r.sets.empty() ? ado::tsql::ResultSet() : r.sets.front();
}

ado::tsql::ResultSet DemoDb::Report(const std::string& procedure, const std::string& paraString,
                                    std::string& returnMsg) {
    ado::tsql::Session session(db_);
    std::vector<ado::tsql::Param> params = ReportParams(paraString);
    ado::tsql::BatchResult r = session.ExecProc(procedure, params);
    returnMsg = params[0].value.Str();
    return r.sets.empty() ? ado::tsql::ResultSet() : r.sets.front();
}

int ColumnIndex(const ado::tsql::ResultSet& rs, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (size_t i = 0; i < rs.columns.size(); ++i)
        if (lower(rs.columns[i].name) == lower(name)) return int(i);
    return -1;
}

std::string Scalar(DemoDb& db, const std::string& tsql) {
    ado::tsql::ResultSet rs = db.Query(tsql);
    if (rs.rows.empty() || rs.rows[0].empty()) return {};
    return rs.rows[0][0].Str();
}

}  // namespace accountset::testing
