// The sales variants of the framework's routines: the sales column record,
// the filter-summary builder, the item-class level query, the factory's
// "RptID" and the absent drill-down.
#include <gtest/gtest.h>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/tests/harness.h"
#include "report_framework/application.h"
#include "report_framework/rptfunctions.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/salesreports.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using stocktest::Dict;
using stocktest::Entries;
using stocktest::Keys;
using stocktest::Strings;

namespace {

Strings Lines(const Entries& filter, bool noFilter = false) {
    rpt::DictPtr prop;
    rpt::VectorPtr lines = salesrpt::BuildFilterHeader(noFilter ? nullptr : Dict(filter), prop);
    EXPECT_TRUE(prop);
    if (prop) EXPECT_EQ(prop->Item("ShowInPreview").ToLong(), 1);
    Strings out;
    for (int i = 1; i <= lines->Count(); ++i) {
        Variant line = lines->Item(i);
        EXPECT_EQ(line("FIndex").ToLong(), i - 1);
        out.push_back(line("FCaption").Str("<none>"));
    }
    return out;
}

TEST(SalesFrame, TheSalesColumnRecordHasItsOwnKeys) {
    auto list = trellis::Vector::New();
    rpt::SetColumns(list);
    salesrpt::AddColumn("数量$", "", "2", "FQty", true);
    salesrpt::AddColumn("单价", "二行", "4", "FPrice", false, 1, 0, false);
    rpt::SetColumns(nullptr);
    ASSERT_EQ(list->Count(), 2);
    Variant first = list->Item(1);
    EXPECT_EQ(Keys(first), (Strings{"FColCaption", "FHeadSecond", "FColType", "FColName", "FVisible", "FWidth",
                                    "FShowTime"}));
    EXPECT_EQ(first("FVisible").Type(), vb::vbInteger);
    EXPECT_EQ(first("FVisible").ToLong(), 1);
    EXPECT_EQ(first("FWidth").ToDouble(), 0.0);
    EXPECT_FALSE(first("FShowTime").ToBool());
    EXPECT_EQ(list->Item(2)("FVisible").ToLong(), 0);
    EXPECT_EQ(list->Item(2)("FHeadSecond").Str(), "二行");
}

TEST(SalesFrame, TheFilterSummaryBuilderWritesOnlyKeyPairsItKnows) {
    struct Case {
        Entries filter;
        Strings lines;
    };
    const Case cases[] = {
        {{{"BCustNumber", "01"}}, {}},
        {{{"BCustNumber", " 01 "}, {"ECustNumber", ""}}, {"客户代码从[01]到[]"}},
        {{{"BCustNumber", ""}, {"ECustNumber", ""}}, {"客户代码[全部]"}},
        {{{"RptID", 10506}, {"BItemNumber", "A"}, {"EItemNumber", "B"}, {"BEmpNumber", ""}, {"EEmpNumber", ""}},
         {"往来单位从[A]到[B]", "经手人代码[全部]"}},
        {{{"SumBy", "A|B"}, {"MultiLevel", false}}, {"汇总依据[A]"}},
        {{{"SumBy", "A|B"}, {"MultiLevel", true}, {"MultiLevelBegin", 1}, {"MultiLevelEnd", 3}}, {"汇总依据[A(1-3级)]"}},
        // A missing switch shows no levels.
        {{{"SumBy", "A|B"}}, {"汇总依据[A]"}},
        {{{"SumBy", "A"}, {"MultiLevel", "x"}}, {"汇总依据[A(1-1级)]"}},
        {{{"RptID", 10901}, {"SumBy", "X_Y"}, {"MultiLevel", false}}, {"汇总依据[X]"}},
        {{{"RptID", 10354}, {"BBillNo", "1"}, {"EBillNo", "2"}}, {"单据编号从[1]到[2]"}},
        // The sales forms' own keys give no line.
        {{{"BItemNum", "1"}, {"EItemNum", "2"}, {"BCust", "a"}, {"ECust", "b"}, {"BDate", "2024-03-01"}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.filter), c.lines);
    EXPECT_EQ(Lines({}, true), (Strings{"商品代码[全部]", "仓库代码[全部]"}));
}

class SalesSession : public ::testing::Test {
protected:
    stocktest::Session session;
    ui::test::Script script;
};

TEST_F(SalesSession, TheItemClassLevelsComeFromTheGoodsCategories) {
    EXPECT_EQ(salesrpt::GetMaxItemClassLevel(4), 2);
    EXPECT_EQ(salesrpt::GetMaxItemClassLevel(1), 1);
    auto db = session.Db();
    db->Execute("SELECT * INTO t_cls_keep FROM t_icitem_cls");
    db->Execute("DELETE FROM t_icitem_cls");
    const int empty = salesrpt::GetMaxItemClassLevel(4);
    db->Execute("INSERT INTO t_icitem_cls SELECT * FROM t_cls_keep");
    db->Execute("DROP TABLE t_cls_keep");
    EXPECT_EQ(empty, 1);
}

TEST_F(SalesSession, TheFactoryWritesTheIdAsALongAndNoReportDrillsDown) {
    for (int id : {10301, 10302, 10506, 0, -3}) {
        Variant app = Variant(rpt::CreateApplication<salesrpt::kSaleRpt>());
        com::Let(app, "RptID", id);
        com::Set(app, "Filter", Variant(Dict({{"RptID", "old"}, {"MultiLevel", 0}, {"BDate", retailtest::Day(-3)},
                                              {"EDate", retailtest::Day()}})));
        com::Call(app, "GetReportData");
        Variant filter = com::Get(app, "Filter");
        EXPECT_EQ(filter("RptID").Type(), vb::vbLong) << id;
        EXPECT_EQ(filter("RptID").ToLong(), id);
        const Variant result = com::Get(app, "Result");
        EXPECT_EQ(result("OK").ToBool(), id == 10301 || id == 10302) << id << " " << result("Error").Str();
        for (int row : {0, -1, 100000}) EXPECT_TRUE(com::Call(app, "GetDetailReport", row).IsNothing());
    }
}

}  // namespace
