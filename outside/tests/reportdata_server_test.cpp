// The area reports' data servers and the stock reports' data object on an
// account set in a database of the suite's PostgreSQL cluster give the very
// rows they give on a file made for the same scale and day: each report with
// the filter its form hands over, read through the record set it returns.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>


#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accountset/accountset.h"
#include "cmake/testenv/pgtest.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/dates.h"
#include "report_framework/tests/fixtures.h"

namespace {

using vb::Variant;
using Entries = std::vector<std::pair<std::string, Variant>>;

constexpr const char* kRetail = "QELMRetailRpt.GLData";
constexpr const char* kSales = "QELMSaleRpt.GLData";
constexpr const char* kMember = "QELMVipRpt.GLData";
constexpr const char* kPurchase = "QELMPurchaseRpt.GLData";
constexpr const char* kStock = "QELMStockRpt.GLData";

// The day both sets are made for: well before any day the suite runs on, so
// that the demo's "now" is that day's evening for both creations.
// Read once: a run that passes midnight keeps one day.
QDate MadeFor() {
    static const QDate day = QDate::currentDate().addDays(-400);
    return day;
}
std::string Day(int offset) { return MadeFor().addDays(offset).toString("yyyy-MM-dd").toStdString(); }
Variant Picked(int offset) { return Variant(vb::DateTime{double(QDate(1899, 12, 30).daysTo(MadeFor().addDays(offset)))}); }

// The last 30 days as the forms hand them over: date pickers' values, days'
// texts, or minutes.
Entries Pickers() { return {{"BDate", Picked(-29)}, {"EDate", Picked(0)}}; }
Entries Days() { return {{"BDate", Day(-29)}, {"EDate", Day(0)}}; }
Entries Minutes() { return {{"BDate", Day(-29) + " 00:00:00"}, {"EDate", Day(0) + " 23:59:59"}}; }
Entries With(Entries e, const Entries& more) {
    e.insert(e.end(), more.begin(), more.end());
    return e;
}

struct Case {
    const char* name;
    const char* progID;
    int rptID;
    Entries filter;
};

std::vector<Case> Cases() {
    return {
        {"10818_Collections", kRetail, 10818, Days()},
        {"10304_SalesRanking", kSales, 10304, With(Pickers(), {{"Rank", 0}, {"Level", 1}, {"Source", 0}})},
        {"10803_RetailSummary", kRetail, 10803, With(Pickers(), {{"GroupBy", 0}, {"ClassLevel", 1}, {"SumOnly", 0}})},
        {"10211_PurchaseOrders", kPurchase, 10211, With(Pickers(), {{"MultiLevel", 0}})},
        {"10303_GrossProfit", kSales, 10303, With(Days(), {{"LevelBase", 1}, {"DisLevel", 1}, {"InCludeData", 0}})},
        {"10801_RetailFlow", kRetail, 10801, Minutes()},
        {"10802_CashierFlow", kRetail, 10802, Minutes()},
        {"10804_CashierSummary", kRetail, 10804, With(Pickers(), {{"GroupBy", 0}, {"ShowByDay", 0}})},
        {"10805_Commission", kRetail, 10805, With(Days(), {{"DisSumOnly", 0}, {"GroupBy", 0}})},
        {"10808_Promotions", kRetail, 10808, With(Pickers(), {{"ByLevel", 1}, {"Groupby", 1}, {"SumOnly", 0}})},
        {"10809_CashierDiscounts", kRetail, 10809, With(Pickers(), {{"SumOnly", 0}})},
        {"10809_CashierDiscountSums", kRetail, 10809, With(Pickers(), {{"SumOnly", 1}})},
        {"10601_Transfers", kRetail, 10601, With(Pickers(), {{"disstatus", 0}})},
        {"10301_SaleOrders", kSales, 10301, With(Pickers(), {{"MultiLevel", 0}})},
        {"10302_SaleBills", kSales, 10302, With(Pickers(), {{"MultiLevel", 0}})},
        {"10503_Receivables", kSales, 10503, With(Days(), {{"ByLevel", 0}})},
        {"10504_ReceivableBalance", kSales, 10504, With(Days(), {{"IncludeCheckbill", 1}})},
        {"10505_AccountFlow", kSales, 10505, Pickers()},
        {"10507_FundFlow", kSales, 10507, Pickers()},
        {"10901_CardChanges", kMember, 10901, {{"Year", Day(0)}, {"Month", MadeFor().month()}}},
        {"10902_MemberSpending", kMember, 10902, {{"BDate", Day(-29) + " 00:00:00"}, {"EDate", Picked(1)}, {"GroupBy", 0}}},
        {"10903_MemberLines", kMember, 10903, Minutes()},
        {"10904_Gifts", kMember, 10904, With(Minutes(), {{"GroupBy", 0}})},
        {"10905_TopUps", kMember, 10905, With(Minutes(), {{"GroupBy", 0}})},
        {"10212_PurchaseBills", kPurchase, 10212, With(Pickers(), {{"MultiLevel", 0}})},
        {"10501_Payables", kPurchase, 10501, With(Days(), {{"ByLevel", 0}})},
        {"10501_PayablesToADay", kPurchase, 10501, {{"EDate", Day(0)}, {"ByLevel", 0}, {"UnDisZeroAmt", 1}}},
        {"10506_PayableBalance", kPurchase, 10506, Days()},
        {"302_Stock", kStock, 302, {{"Stock", 1}, {"ByStock", 1}, {"ByBranch", 1}, {"RptID", 302}}},
        {"304_ShelfLife", kStock, 304, {{"Date", 30}, {"ByStock", 1}, {"RptID", 304}}},
        {"10412_MoveSummary", kStock, 10412, With(Days(), {{"LevelBase", 4}, {"BranchID", 90}, {"RptID", 10412}})},
        {"10413_MoveDetail", kStock, 10413,
         With(Days(), {{"BItemNumber", "0101001"}, {"EItemNumber", "0102005"}, {"BranchID", 90}, {"RptID", 10413}})},
    };
}

// The rows as each value's type and text, in the order the report gives them.
struct Rows {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

Rows Read(const Case& c, const std::string& connection) {
    outside::LoginProps p;
    p.connection = connection;
    p.userName = "administrator";
    p.userID = accountset::kAdminUserId;
    const std::string props = outside::BuildPropsString(p);
    outside::AppContextHolder::Instance()->NewContext(props);
    Variant server(com::CreateObject(c.progID));
    com::Let(server, "RptID", c.rptID);
    auto dict = trellis::Dictionary::New();
    for (const auto& [k, v] : c.filter) dict->Set(k, v);
    Variant filter(dict);
    const Variant result = com::Call(server, "GetRptData", props, com::ByRef(filter));
    com::Ptr<ado::Recordset> rs = com::QueryInterface<ado::Recordset>(result);
    Rows out;
    if (!rs) return out;
    for (int i = 0; i < rs->FieldCount(); ++i) out.columns.push_back(rs->Fields()->Item(i)->Name());
    for (; !rs->Eof(); rs->MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const Variant& v = rs->Value(i);
            row.push_back(std::to_string(int(v.Type())) + ":" + (v.IsNull() ? "NULL" : v.ToString()));
        }
        out.rows.push_back(std::move(row));
    }
    outside::AppContextHolder::Instance()->ReleaseContext();
    return out;
}

// A file in dir and the server set db, made for the same day; the file's path.
std::string MakeBoth(const qel::test::PgDatabase& db, const QTemporaryDir& dir) {
    const std::string file = (dir.path() + "/file.db").toStdString();
    accountset::CreateOptions options;
    options.today = Day(0);
    accountset::Create(file, options);
    accountset::CreateInDatabase(db.ConnectionText(), options);
    accountset::RegisterProcedures();
    return file;
}

// The report's rows on the server set are the file's, in the file's order; their count.
size_t ExpectSameRows(const Case& c, const std::string& file, const qel::test::PgDatabase& db) {
    Rows a, b;
    EXPECT_NO_THROW(a = Read(c, accountset::ConnectionText(file)));
    EXPECT_NO_THROW(b = Read(c, db.ConnectionText()));
    EXPECT_FALSE(a.columns.empty());
    EXPECT_EQ(b.columns, a.columns);
    EXPECT_GE(a.rows.size(), 1u);
    EXPECT_EQ(b.rows.size(), a.rows.size());
    for (size_t i = 0; i < a.rows.size() && i < b.rows.size(); ++i) EXPECT_EQ(b.rows[i], a.rows[i]) << "row " << i;
    return a.rows.size();
}

TEST(ServerReports, EveryAreaGivesTheRowsOfAFileMadeForTheSameDay) {
    QEL_PG_DATABASE_OR_SKIP(db, "areas");
    QTemporaryDir dir;
    const std::string file = MakeBoth(db, dir);
    // The console's environment, as the stock reports' data object reads it: the head office.
    rfwtest::PublishedEnvironment env;
    env->Set("AppType", 2);
    env->Set("ISBranch", false);

    size_t rows = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        rows += ExpectSameRows(c, file, db);
    }
    EXPECT_GT(rows, 1000u);
}

// Statements run on an account set (its data changed the same way on both).
void Apply(const std::string& connection, const std::vector<std::string>& statements) {
    auto cn = com::New<ado::Connection>();
    cn->Open(connection);
    for (const std::string& s : statements) cn->Execute(s);
    cn->Close();
}

// A server set sorts NULL first and takes a range of accented texts in the
// order a file does: the purchase bills report summed by supplier, where
// some receipts name no supplier (their group's name NULL), and listed for
// a range of goods numbers, where six of the goods are numbered by
// accented names (the range "E" to "Ez" takes éa, Emil, Éric and Eva:
// accents count after the letters, and case does not).
TEST(ServerReports, NullsSortFirstAndAccentedRangesAsOnAFile) {
    QEL_PG_DATABASE_OR_SKIP(db, "ranges");
    QTemporaryDir dir;
    const std::string file = MakeBoth(db, dir);

    // The first goods the receipts name, by their ids (the same on both sets).
    std::vector<std::string> changes = {
        "UPDATE t_cc_stockbill SET FSupplyID = 0 WHERE FClassTypeID = 1020002 AND FInterID % 3 = 0"};
    {
        auto cn = com::New<ado::Connection>();
        cn->Open(accountset::ConnectionText(file));
        com::Ptr<ado::Recordset> ids = cn->Execute(
            "SELECT DISTINCT TOP 6 e.FItemID FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID "
            "WHERE b.FClassTypeID = 1020002 ORDER BY e.FItemID");
        const char* const names[] = {"N'Eva'", "N'Éric'", "N'Fay'", "N'éa'", "N'Dora'", "N'Emil'"};
        size_t k = 0;
        for (; !ids->Eof() && k < 6; ids->MoveNext(), ++k)
            changes.push_back(std::string("UPDATE t_ICItem SET FNumber = ") + names[k] +
                              " WHERE FItemID = " + ids->Value(0).ToString());
        cn->Close();
        ASSERT_EQ(k, 6u);
    }
    Apply(accountset::ConnectionText(file), changes);
    Apply(db.ConnectionText(), changes);

    const Case cases[] = {
        {"10212_BySupplier", kPurchase, 10212, With(Pickers(), {{"MultiLevel", 1}, {"GroupBy", 2}})},
        {"10212_GoodsEtoEz", kPurchase, 10212, With(Pickers(), {{"MultiLevel", 0}, {"BItemNum", "E"}, {"EItemNum", "Ez"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(ExpectSameRows(c, file, db), 2u);
    }
    // (What the file gives is T-SQL's answer: the receipts without a supplier
    // come first, and the range holds the four names and no other.)
    const Rows bySupplier = Read(cases[0], accountset::ConnectionText(file));
    EXPECT_EQ(bySupplier.rows.front().front(), std::to_string(int(vb::vbNull)) + ":NULL");
    const Rows range = Read(cases[1], db.ConnectionText());
    const auto at = std::find(range.columns.begin(), range.columns.end(), "FItemNum") - range.columns.begin();
    ASSERT_LT(size_t(at), range.columns.size());
    std::set<std::string> numbers;
    for (const auto& row : range.rows) numbers.insert(row[size_t(at)].substr(row[size_t(at)].find(':') + 1));
    for (const std::string& n : numbers)
        EXPECT_TRUE(n == "éa" || n == "Emil" || n == "Éric" || n == "Eva") << n;
}

}  // namespace
