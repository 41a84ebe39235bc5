// The stock report procedures on an account set in a server database give
// the very rows they give on a file made for the same scale and day.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "accountset/tests/report_cases.h"
#include "cmake/testenv/pgtest.h"
#include "platform/ado/ado.h"
#include "platform/tsql/tsql.h"

namespace accountset::testing {
namespace {

// A day well before any day the suite runs on: the demo's "now" is then that
// day's evening, the same for both creations.
// Read once: a run that passes midnight keeps one day.
QDate MadeFor() {
    static const QDate day = QDate::currentDate().addDays(-400);
    return day;
}

struct Answer {
    std::string message;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;   // each value's type and text, in the procedure's order
};

Answer Call(ado::Connection& c, const std::string& procedure, const std::string& paraString) {
    std::vector<ado::tsql::Param> params = ReportParams(paraString);
    ado::tsql::BatchResult r = c.Session().ExecProc(procedure, params);
    Answer a;
    a.message = params[0].value.Str();
    if (r.sets.empty()) return a;
    const ado::tsql::ResultSet& rs = r.sets.front();
    for (const auto& col : rs.columns) a.columns.push_back(col.name + ":" + std::to_string(col.adoType));
    for (size_t i = 0; i < rs.rows.size(); ++i) {
        std::vector<std::string> row;
        for (size_t k = 0; k < rs.columns.size(); ++k) {
            const vb::Variant v = rs.rows.Get(i, k);
            row.push_back(std::to_string(int(v.Type())) + ":" + (v.IsNull() ? "NULL" : v.ToString()));
        }
        a.rows.push_back(std::move(row));
    }
    return a;
}

TEST(ServerProcedures, GiveTheRowsOfAFileMadeForTheSameDay) {
    QEL_PG_DATABASE_OR_SKIP(db, "procs");
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/file.db").toStdString();
    CreateOptions options;
    options.scale = 1;
    options.today = MadeFor().toString("yyyy-MM-dd").toStdString();
    Create(file, options);
    CreateInDatabase(db.ConnectionText(), options);
    RegisterProcedures();

    auto onFile = com::New<ado::Connection>();
    onFile->Open(ConnectionText(file));
    auto onServer = com::New<ado::Connection>();
    onServer->Open(db.ConnectionText());

    std::vector<ReportCase> cases = ReportCases(MadeFor());
    // The filters that the procedures send to the database as values: ranges
    // of warehouses and branches, a bill number found in part.
    const std::string period = "$BDate$" + MadeFor().addDays(-30).toString("yyyy-MM-dd").toStdString() + "|$EDate$" +
                               options.today + "|";
    cases.push_back({"305_ranges", "pr_GetReportData305",
                     "$Stock$1|$BStock$02001|$EStock$04002|$BBranchNumber$02|$EBranchNumber$04|$RptID$305|", nullptr});
    cases.push_back({"305_branches", "pr_GetReportData305", "$Stock$1|$ByBranch$1|$BBranchNumber$02|$RptID$305|", nullptr});
    cases.push_back({"10416_bill", "pr_GetReportData10416",
                     period + "$InCludeData$0|$BBranchNum$02|$EBranchNum$03|$BillNo$0|$RptID$10416|", nullptr});
    size_t rows = 0;
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = Call(*onFile, c.procedure, c.paraString), b = Call(*onServer, c.procedure, c.paraString);
        EXPECT_EQ(a.message, "");
        EXPECT_EQ(b.message, a.message);
        ASSERT_EQ(b.columns, a.columns);
        ASSERT_EQ(b.rows.size(), a.rows.size());
        for (size_t i = 0; i < a.rows.size(); ++i) ASSERT_EQ(b.rows[i], a.rows[i]) << "row " << i;
        EXPECT_GE(a.rows.size(), 2u);
        rows += a.rows.size();
    }
    EXPECT_GT(rows, 1000u);
}

}  // namespace
}  // namespace accountset::testing
