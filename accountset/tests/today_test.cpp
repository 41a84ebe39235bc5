// The procedures that count from today take the shops' today, the local
// date: a shelf-life batch's days overdue and the slow-moving analysis's
// period when no end date is given. (./test runs this program also at an
// hour of the shops' time zone when the date in UTC is the day before.)
#include <gtest/gtest.h>

#include <QDate>

#include <map>
#include <string>
#include <vector>

#include "accountset/tests/demo_fixture.h"

namespace accountset::testing {
namespace {

double Number(const vb::Variant& v) { return v.IsNull() || v.IsEmpty() ? 0 : v.Dbl(); }

// A date value of a result set as a day.
QDate DayOf(const vb::Variant& v) { return QDate(1899, 12, 30).addDays(qint64(v.Dbl())); }

void Exec(DemoDb& db, const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
}

// The batches below are made in a transaction that the test rolls back.
class FromToday : public ::testing::Test {
protected:
    FromToday() {
        item = Scalar(db, "select FItemID from t_ICItem where FSaleFlag <> 3 and ifnull(FSaleWay, '') <> 'D' "
                          "order by FItemID");
        number = Scalar(db, "select FNumber from t_ICItem where FItemID = " + item);
        warehouse = Scalar(db, "select min(FItemID) from t_Stock where FParentID <> 0");
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    }
    ~FromToday() override { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    ado::tsql::ResultSet Run(const std::string& procedure, const std::string& para) {
        std::string msg;
        ado::tsql::ResultSet rs = db.Report(procedure, para, msg);
        EXPECT_EQ(msg, "") << para;
        return rs;
    }
    DemoDb db;
    std::string item, number, warehouse;
};

TEST_F(FromToday, ShelfLifeCountsTheDaysOverdueAndTheLimitFromTheLocalToday) {
    ASSERT_FALSE(item.empty());
    ASSERT_FALSE(warehouse.empty());
    // One batch per day of expiry around today, each with a period of 30
    // days: what it shows on the day of the demo.
    struct Case {
        int expiresIn;   // days from today
        int overDay;
        const char* note;
        bool withinThreeDays;
    };
    const Case cases[] = {
        {-2, 2, "已过期", true}, {-1, 1, "已过期", true}, {0, 0, "即将到期", true},
        {3, 0, "即将到期", true}, {4, 0, "即将到期", false}, {7, 0, "", false},
    };
    for (const Case& c : cases)
        Exec(db, "insert into t_cc_stock (FStockID, FItemID, FBatchNo, FKFDate, FKFPeriod, FQty, FAmount) values (" +
                     warehouse + ", " + item + ", 'T-DAY" + std::to_string(c.expiresIn) + "', '" +
                     DemoDay(c.expiresIn - 30) + " 00:00:00', 30, 1, 10)");
    const std::string goods = "$BItemNumber$" + number + "|$EItemNumber$" + number + "|$RptID$304|";
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "expiring within 3 days" : "every batch");
        const ado::tsql::ResultSet rs = Run("pr_GetReportData304", (limited ? "$Showperiod$1|$Date$3|" : "") + goods);
        const int batch = ColumnIndex(rs, "FBatchNo"), over = ColumnIndex(rs, "FOverDay"),
                  note = ColumnIndex(rs, "FNote"), expiry = ColumnIndex(rs, "Fperioddate");
        ASSERT_GE(batch, 0);
        std::map<std::string, std::vector<vb::Variant>> shown;
        for (const auto& row : rs.rows) shown[row[size_t(batch)].Str()] = row;
        for (const Case& c : cases) {
            const std::string name = "T-DAY" + std::to_string(c.expiresIn);
            SCOPED_TRACE(name);
            auto it = shown.find(name);
            if (limited && !c.withinThreeDays) {
                EXPECT_EQ(it, shown.end());
                continue;
            }
            ASSERT_NE(it, shown.end());
            const std::vector<vb::Variant>& row = it->second;
            EXPECT_EQ(DayOf(row[size_t(expiry)]), DemoToday().addDays(c.expiresIn));
            EXPECT_EQ(Number(row[size_t(over)]), c.overDay);
            EXPECT_EQ(row[size_t(note)].Str(), c.note);
        }
    }
}

TEST_F(FromToday, SlowMovingGoodsWithoutAnEndDateCountTodaysSales) {
    // A till sale early today, of the goods alone.
    Exec(db, "insert into t_POS_Salelist (FFlowNo, FOperDate, FItemID, FQty, FAmount, FCostAmt) values ('T-TODAY', '" +
                 DemoDay(0) + " 00:10:00', " + item + ", 0.25, 2.5, 2)");
    Exec(db, "insert into t_cc_stock (FStockID, FItemID, FQty, FAmount) values (" + warehouse + ", " + item +
                 ", 1, 10)");
    // Every goods with stock, whatever it sold: the period is the 30 days
    // up to today.
    const ado::tsql::ResultSet rs =
        Run("pr_GetReportData10418", "$GoodsType$1|$DayCount$30|$SaleCount$1000000000|$BItemNum$" + number +
                                         "|$EItemNum$" + number + "|$RptID$10418|");
    ASSERT_EQ(rs.rows.size(), 1u);
    const std::vector<vb::Variant> row = rs.rows[0];
    EXPECT_EQ(DayOf(row[size_t(ColumnIndex(rs, "FRecentlySaleDay"))]), DemoToday());
    const double sold = std::stod(Scalar(db, "select sum(FQty) from t_POS_Salelist where FItemID = " + item +
                                                 " and FOperDate >= '" + DemoDay(-30) + "' and FOperDate < '" +
                                                 DemoDay(1) + "'"));
    const std::string wholesale = Scalar(
        db, "select sum(case when b.FClassTypeID = 1030002 then e.FQty else -e.FQty end) from t_cc_stockbillentry e "
            "join t_cc_stockbill b on b.FInterID = e.FInterID where b.FClassTypeID in (1030002, 1030003) and "
            "e.FItemID = " + item + " and b.FDate >= '" + DemoDay(-30) + "' and b.FDate < '" + DemoDay(1) + "'");
    EXPECT_NEAR(Number(row[size_t(ColumnIndex(rs, "FPeriodSaleQty"))]),
                sold + (wholesale.empty() ? 0 : std::stod(wholesale)), 0.00005);
}

}  // namespace
}  // namespace accountset::testing
