// The movement, price, profit and business reports run through the
// component's Application on the demo account set: their columns for the
// filter's switches, the session and the user's rights; their properties and
// titles; the branch list of 10412 and 10413 with the moves between branches
// and the drill-down from the summary into the detail.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "report_framework/bar.h"
#include "reports/stock/stockreports.h"
#include "reports/stock/tests/fixture.h"
#include "reports/stock/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using namespace stocktest;

namespace {

std::string Day(int offset) { return vb::Format(Variant(vb::DateAdd("d", offset, vb::Now())), "YYYY-MM-DD"); }

// The last thirty days.
Entries Period(Entries more = {}) {
    Entries e = {{"BDate", Day(-30)}, {"EDate", Day(0)}};
    e.insert(e.end(), more.begin(), more.end());
    return e;
}

Strings Join(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// How many windows of a kind ("MsgBox", or the modal form's name) were shown.
int Shown(const char* what) {
    const auto& m = ui::script::Messages();
    return int(std::count_if(m.begin(), m.end(), [&](const ui::ShownMessage& s) {
        return s.kind == what || (s.kind == "Modal" && s.text == what);
    }));
}

std::string Field(const Variant& rs, const char* name) {
    return com::Get(com::Get(rs, "Fields", name), "Value").Str("<null>");
}

class BusinessReports : public stocktest::SessionTest {
protected:
    void AtBranch02() { session.AtBranch("02", BranchID("02")); }
    void Profile(const char* key, const Variant& value) {
        ado::Exec(*session.Db(), "UPDATE t_SystemProfile SET FValue = ? WHERE FKey = ?", {value, key});
    }
};

// Runs a report and checks what every run must give.
Variant Ok(int id, const Entries& filter) {
    Variant app = RunReport(id, filter);
    Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << id << ": " << result("Error").Str();
    ExpectHeaderInRs(app, std::to_string(id));
    EXPECT_FALSE(com::Get(com::Get(app, "rs"), "EOF").ToBool()) << id << ": no rows";
    return app;
}

const Strings kGoods10412 = {"FNumber", "FName", "FModel", "FBarCode", "FUnitName"};
const Strings kFigures10412 = {"FBegQty", "FBegPrice", "FBegAmt", "FInQty",  "FInPrice", "FInAmt",
                               "FOutQty", "FOutPrice", "FOutAmt", "FEndQty", "FEndPrice", "FEndAmt"};
const Strings kQuantities10412 = {"FBegQty", "FInQty", "FOutQty", "FEndQty"};

const Strings kLeading10413 = {"FDate",          "FNumber", "FName",       "FModel",    "FAuxPropName",
                               "FBarCode",       "FClassTypeName", "FBillNo", "FBranchName", "FUnitName"};

}  // namespace

// ---------------------------------------------------------------- every report

TEST_F(BusinessReports, EveryReportRunsWithItsColumnsInTheResultSet) {
    struct Case {
        int id;
        Entries filter;
        size_t columns;
    } cases[] = {
        {10412, Period(), 17},
        {10413, Period(), 29},
        {10415, {}, 7 + 11 + 4},
        {10416, Period({{"InCludeData", 0}}), 8},
        {10418, {{"GoodsType", 1}, {"DayCount", 30.0}, {"SaleCount", 1.0}}, 23},
        {10418, {{"GoodsType", 0}, {"DayCount", 15.0}, {"SaleCount", 1.0}}, 19},
        {10419, Period({{"OtherInOut", 1}}), 16},
        {10419, Period({{"OtherInOut", 0}}), 14},
        {10420, {{"Show", 0}}, 17},
        {10421, Period({{"GroupBy", 0}}), 18},
        {10421, Period({{"GroupBy", 1}}), 18},
        {10421, Period({{"GroupBy", 2}}), 3},
    };
    for (const Case& c : cases) {
        Variant app = Ok(c.id, c.filter);
        EXPECT_EQ(Columns(app).size(), c.columns) << c.id;
        EXPECT_EQ(com::Get(app, "Filter")("RptID").ToLong(), c.id);
    }
    ExpectNothingLoaded();
}

TEST_F(BusinessReports, Properties) {
    struct Case {
        int id;
        Strings keys;
        const char* name;
        int rptProperty, frozen, detail;
        bool enableSort;
    } cases[] = {
        {10412, {"Name", "RptProperty", "ShowMoveItem", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption",
                 "EnableSort", "ShowTitleBranch", "TitleBranchName", "ShowInPreview"},
         "商品收发汇总表", 2, 0, 10413, false},
        {10413, {"Name", "RptProperty", "ShowMoveItem", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption",
                 "EnableSort", "ShowTitleBranch", "TitleBranchName", "ShowInPreview"},
         "商品收发明细表", 1, 0, 10413, false},
        {10415, {"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption", "EnableSort"},
         "商品价格信息表", 6, 0, 10909, false},
        {10416, {"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption", "EnableSort",
                 "ShowInPreview"},
         "每单毛利表", 6, 2, 10416, false},
        {10418, {"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption", "ShowInPreview"},
         "滞销/呆滞商品分析", 6, 2, 0, false},
        {10419, {"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption", "EnableSort",
                 "ShowInPreview"},
         "经营总况日报表", 6, 0, 10419, false},
        {10420, {"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption", "EnableSort"},
         "商品超储短缺表", 6, 0, 10420, true},
        {10421, {"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption", "EnableSort",
                 "ShowInPreview"},
         "商品经营日报表", 6, 0, 10421, false},
    };
    for (const Case& c : cases) {
        Variant app = Ok(c.id, Period({{"GoodsType", 1}}));
        Variant p = com::Get(app, "Property");
        EXPECT_EQ(Keys(p), c.keys) << c.id;
        EXPECT_EQ(p("Name").Str(), c.name);
        EXPECT_EQ(p("RptProperty").Type(), vb::vbInteger) << c.id;
        EXPECT_EQ(p("RptProperty").ToLong(), c.rptProperty) << c.id;
        EXPECT_EQ(p("FrozenColumn").ToLong(), c.frozen) << c.id;
        EXPECT_EQ(p("DetailRptID").ToLong(), c.detail) << c.id;
        EXPECT_TRUE(p("HasDefaultFilterOption").ToBool()) << c.id;
        if (com::Call(p, "Exists", "EnableSort").ToBool()) {
            EXPECT_EQ(p("EnableSort").ToBool(), c.enableSort) << c.id;
        }
        if (c.id == 10412 || c.id == 10413) {
            EXPECT_EQ(p("ShowMoveItem").ToLong(), 1);
        }
    }
}

TEST_F(BusinessReports, TitleObjects) {
    const Entries march = {{"BDate", "2024-03-01"}, {"EDate", "2024-03-31"}};
    // The date range of the title, or an empty title object.
    for (int id : {10412, 10413, 10419, 10421}) {
        Variant app = Ok(id, march);
        Variant title = com::Get(app, "Result")("RptTitleObject");
        ASSERT_TRUE(title.IsObject()) << id;
        EXPECT_EQ(Keys(title), Strings{"ShowDateDiff"}) << id;
        EXPECT_EQ(title("ShowDateDiff").Str(), "BDate,2024-03-01|EDate,2024-03-31") << id;
    }
    for (int id : {10416, 10418}) {
        Variant app = Ok(id, Period({{"GoodsType", 1}}));
        Variant title = com::Get(app, "Result")("RptTitleObject");
        ASSERT_TRUE(title.IsObject()) << id;
        EXPECT_EQ(com::Get(title, "Count").ToLong(), 0) << id;
        EXPECT_TRUE(TitleLines(app).empty()) << id;
    }
    // 10415 and 10420 write none: what an earlier run of the same
    // Application left stays, and the title lines stay empty.
    for (int id : {10415, 10420}) {
        Variant app = Ok(10419, march);
        com::Let(app, "RptID", id);
        com::Set(app, "Filter", Variant(Dict({{"BItemNumber", "0101"}, {"EItemNumber", "0102"}})));
        com::Call(app, "GetReportData");
        ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << id;
        EXPECT_EQ(com::Get(app, "Result")("RptTitleObject")("ShowDateDiff").Str(), "BDate,2024-03-01|EDate,2024-03-31");
        EXPECT_TRUE(TitleLines(app).empty()) << id;
    }
}

TEST_F(BusinessReports, TheComponentServesTheReportClassesOfTheTable) {
    for (const char* cls : {"Rpt10415", "Rpt10416", "Rpt10418", "Rpt10419", "Rpt10420", "Rpt10421"}) {
        Variant r(com::CreateObject(std::string("QELStockRpt.") + cls));
        EXPECT_TRUE(com::QueryInterface<rpt::IQueryReport>(r)) << cls;
        EXPECT_EQ(r.RawObject()->TypeName(), cls);
    }
    for (const char* cls : {"Rpt10412", "Rpt10413", "Rpt10417"})
        EXPECT_THROW(com::CreateObject(std::string("QELStockRpt.") + cls), vb::Error) << cls;
}

// ---------------------------------------------------------------- 10412 and 10413: columns

TEST_F(BusinessReports, SummaryColumnsFollowTheLevelBaseAndThePriceRight) {
    struct Case {
        const char* what;
        Entries more;
        const char* level;   // the level column's caption, or nullptr
    } cases[] = {
        {"goods", {{"LevelBase", 1}}, nullptr},
        {"no level base", {}, nullptr},
        {"warehouse", {{"LevelBase", 2}}, "仓库$"},
        {"supplier", {{"LevelBase", 3}}, "供应商$"},
        {"goods class at level 3", {{"LevelBase", 4}, {"DisLevel", "3"}}, "类别级次3$"},
    };
    for (const Case& c : cases) {
        Variant app = Ok(10412, Period(c.more));
        const Strings level = c.level ? Strings{"FLevelName"} : Strings{};
        EXPECT_EQ(Columns(app), Join({level, kGoods10412, kFigures10412})) << c.what;
        if (c.level) {
            EXPECT_EQ(Columns(app, "FColCaption")[0], c.level) << c.what;
        }
    }
    Variant app = Ok(10412, Period());
    EXPECT_EQ(Columns(app, "FColCaption"),
              (Strings{"商品编码$", "商品名称$", "规格型号$", "条形码$", "单位(基本)$", "期初+|+|", "", "", "入库+|+|", "",
                       "", "出库+|+|", "", "", "结存+|+|", "", ""}));
    EXPECT_EQ(Columns(app, "FHeadSecond"),
              (Strings{"", "", "", "", "", "数量", "单价", "金额", "数量", "单价", "金额", "数量", "单价", "金额", "数量",
                       "单价", "金额"}));
    EXPECT_EQ(Columns(app, "FColType"),
              (Strings{"1", "1", "1", "1", "1", "2", "4", "6", "2", "4", "6", "2", "4", "6", "2", "6", "6"}));
    EXPECT_EQ(Column(app, "FBarCode")("FVisible").ToLong(), 0);

    // Without the right 23/200: the goods columns and four quantities.
    session.SwitchUser(false);
    Grant(16395, 300);   // the detail's right does not open the summary's prices
    app = Ok(10412, Period({{"LevelBase", 2}}));
    Revoke(16395);
    EXPECT_EQ(Columns(app), Join({{"FLevelName"}, kGoods10412, kQuantities10412}));
    EXPECT_EQ(Columns(app, "FColCaption").back(), "结存数量$");
    EXPECT_EQ(Column(app, "FBarCode")("FVisible").ToLong(), 0);
    Grant(16395, 200);
    app = Ok(10412, Period());
    Revoke(16395);
    EXPECT_EQ(Columns(app), Join({kGoods10412, kFigures10412}));

    // At a branch never, whatever the user's rights.
    session.SwitchUser(true);
    AtBranch02();
    EXPECT_EQ(Columns(Ok(10412, Period())), Join({kGoods10412, kQuantities10412}));
}

TEST_F(BusinessReports, DetailColumnsFollowThePriceRight) {
    Variant app = Ok(10413, Period());
    EXPECT_EQ(Columns(app), Join({kLeading10413,
                                  {"FBegQty", "FBegPrice", "FBegAmt", "FInQty", "FInPrice", "FInShowUnitName",
                                   "FInShowQty", "FInShowPrice", "FInAmt", "FOutQty", "FOutPrice", "FOutShowUnitName",
                                   "FOutShowQty", "FOutShowPrice", "FOutAmt", "FEndQty", "FEndPrice", "FEndAmt",
                                   "FNote"}}));
    EXPECT_EQ(Column(app, "FInQty")("FColCaption").Str(), "入库+|+|+|+|+|");
    EXPECT_EQ(Column(app, "FEndPrice")("FColType").Str(), "6");
    EXPECT_EQ(Column(app, "FDate")("FColType").Str(), "0");
    // The base-unit receipts and issues are there, hidden.
    for (const char* hidden : {"FInQty", "FInPrice", "FOutQty", "FOutPrice"})
        EXPECT_EQ(Column(app, hidden)("FVisible").ToLong(), 0) << hidden;

    session.SwitchUser(false);
    Grant(16395, 200);   // the summary's right does not open the detail's prices
    app = Ok(10413, Period());
    Revoke(16395);
    EXPECT_EQ(Columns(app), Join({kLeading10413,
                                  {"FBegQty", "FInQty", "FInShowUnitName", "FInShowQty", "FOutQty", "FOutShowUnitName",
                                   "FOutShowQty", "FEndQty", "FNote"}}));
    EXPECT_EQ(Columns(app, "FColCaption"),
              (Strings{"日期$", "商品编码$", "商品名称$", "规格型号$", "辅助属性$", "条 形 码$", "单据类型$", "单据编号$",
                       "操作分店$", "单位(基本)$", "期初数量(基本)$", "入库+|+|", "", "", "出库+|+|", "", "",
                       "结存数量(基本)$", "摘要$"}));
    EXPECT_EQ(Column(app, "FInQty")("FVisible").ToLong(), 0);
    EXPECT_EQ(Column(app, "FOutQty")("FVisible").ToLong(), 0);
}

// ---------------------------------------------------------------- the branch list

TEST_F(BusinessReports, BranchListHasTheCombinedItemOnlyWithMoreThanOneBranch) {
    struct Case {
        const char* what;
        Entries range;
        Strings numbers;   // FNumber of the list's rows
        const char* titleBranch;
    } cases[] = {
        {"one branch", {{"BBranchNumber", "02"}, {"EBranchNumber", "02"}}, {"02"}, "分店：人民路店"},
        {"two branches", {{"BBranchNumber", "02"}, {"EBranchNumber", "03"}}, {"", "02", "03"}, "分店：所含店综合"},
        {"every branch", {}, {"", "01", "02", "03", "04"}, "分店：所含店综合"},
        {"from a branch on", {{"BBranchNumber", "03"}}, {"", "03", "04"}, "分店：所含店综合"},
    };
    for (int id : {10412, 10413}) {
        for (const Case& c : cases) {
            Variant app = Ok(id, Period(c.range));
            Variant items = com::Get(app, "RsItem");
            ASSERT_TRUE(items.IsObject() && !items.IsNothing()) << c.what;
            EXPECT_EQ(Fields(items), (Strings{"FItemID", "FNumber", "FName"})) << c.what;
            Strings numbers;
            com::Call(items, "MoveFirst");
            for (; !com::Get(items, "EOF").ToBool(); com::Call(items, "MoveNext"))
                numbers.push_back(Field(items, "FNumber"));
            EXPECT_EQ(numbers, c.numbers) << id << " " << c.what;
            com::Call(items, "MoveFirst");
            if (c.numbers.size() > 1) {
                EXPECT_EQ(Field(items, "FItemID"), "90");
                EXPECT_EQ(Field(items, "FName"), "所含店综合");
            }
            // The first run shows the first item.
            const int32_t first = numbers.front().empty() ? 90 : std::stoi(BranchID(numbers.front()));
            EXPECT_EQ(com::Get(app, "Filter")("BranchID").ToLong(), first) << c.what;
            EXPECT_EQ(com::Get(app, "Filter")("BranchID").Type(), vb::vbLong);
            Variant p = com::Get(app, "Property");
            EXPECT_EQ(p("ShowTitleBranch").ToLong(), 1);
            EXPECT_EQ(p("TitleBranchName").Str(), c.titleBranch) << c.what;
            const Strings lines = TitleLines(app);
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.titleBranch), lines.end()) << c.what;
        }
    }
}

TEST_F(BusinessReports, AtABranchTheListHoldsTheOwnBranch) {
    AtBranch02();
    Variant app = Ok(10412, Period({{"BBranchNumber", "02"}, {"EBranchNumber", "02"}, {"ISBranch", 1}}));
    EXPECT_EQ(com::Get(com::Get(app, "RsItem"), "RecordCount").ToLong(), 1);
    EXPECT_EQ(com::Get(app, "Property")("TitleBranchName").Str(), "分店：人民路店");
    EXPECT_EQ(com::Get(app, "Filter")("BranchID").ToLong(), std::stoi(BranchID("02")));
}

TEST_F(BusinessReports, RangeValuesOfTheBranchListAreQuoted) {
    EXPECT_EQ(stockrpt::BranchListReport::BranchListSql("02", "03"),
              "declare @ICount  int \r\n"
              "select @ICount=count(t.FItemID)from t_stock t where  t.FParentID=0  And t.FNumber>='02'  And "
              "t.FNumber<='03' \r\n"
              "if @ICount>1\r\n"
              " begin\r\n"
              "select top 1 '90' as FItemID,'' as FNumber ,'所含店综合' as FName from t_Stock \r\n"
              " union all \r\n"
              "Select t.FItemID,t.FNumber,t.FName from t_Stock t where  t.FParentID=0  And t.FNumber>='02'  And "
              "t.FNumber<='03'  order by t.FNumber\r\n"
              " end \r\n"
              " else \r\n"
              "Select t.FItemID,t.FNumber,t.FName from t_Stock t where  t.FParentID=0  And t.FNumber>='02'  And "
              "t.FNumber<='03'  order by t.FNumber");
    EXPECT_NE(stockrpt::BranchListReport::BranchListSql("0'1", "").find("t.FNumber>='0''1' "), std::string::npos);
    // Compared as the text it is, the end ends the range after "02".
    Variant app = Ok(10412, Period({{"EBranchNumber", "02' or '1'='1"}}));
    EXPECT_EQ(com::Get(com::Get(app, "RsItem"), "RecordCount").ToLong(), 3);
}

TEST_F(BusinessReports, AnEmptyBranchListReportsNoDataAndKeepsTheMessage) {
    for (int id : {10412, 10413}) {
        Variant app = RunReport(id, Period({{"BBranchNumber", "98"}, {"EBranchNumber", "99"}}));
        Variant result = com::Get(app, "Result");
        EXPECT_FALSE(result("OK").ToBool()) << id;
        EXPECT_EQ(result("Error").Str(), "没有数据!") << id;
        EXPECT_TRUE(com::Get(app, "RsItem").IsNothing()) << id;
        EXPECT_FALSE(com::Call(com::Get(app, "Filter"), "Exists", "BranchID").ToBool()) << id;
        // No query ran: the result set is the framework's empty one.
        EXPECT_EQ(com::Get(com::Get(app, "rs"), "State").ToLong(), 0) << id;
        EXPECT_FALSE(com::Call(com::Get(app, "Property"), "Exists", "TitleBranchName").ToBool()) << id;
        // Nothing to move through.
        EXPECT_EQ(com::Call(app, "NextItem").ToLong(), 0);
        EXPECT_EQ(com::Call(app, "FirstItem").ToLong(), 0);
        ExpectNothingLoaded();
    }
}

// ---------------------------------------------------------------- navigation

// Each report a test of its own: a server set runs them for long.
class BusinessNavigation : public BusinessReports, public ::testing::WithParamInterface<int> {};

TEST_P(BusinessNavigation, RunsTheReportForTheBranchReached) {
    const int id = GetParam();
    Variant app = Ok(id, Period({{"BBranchNumber", "02"}, {"EBranchNumber", "04"}}));
    Variant filter = com::Get(app, "Filter");
    Variant items = com::Get(app, "RsItem");
    auto shown = [&] { return com::Get(app, "Property")("TitleBranchName").Str(); };
    const int before = Shown("frmProgBar");
    auto runs = [&] { return Shown("frmProgBar") - before; };
    EXPECT_EQ(filter("BranchID").ToLong(), 90);
    EXPECT_EQ(com::Call(app, "NextItem").ToLong(), 1);
    EXPECT_EQ(filter("BranchID").ToLong(), std::stoi(BranchID("02")));
    EXPECT_EQ(shown(), "分店：人民路店");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool());
    ExpectHeaderInRs(app, "next");
    // The branch's rows only. (Its id is read once: a look-up a row would
    // open a connection a row, on a server set a minute for 10413's rows.)
    const std::string branch02 = BranchID("02");
    Variant rs = com::Get(app, "rs");
    int rows = 0;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"), ++rows)
        EXPECT_EQ(Field(rs, "FBranchID"), branch02);
    EXPECT_GT(rows, 0);

    EXPECT_EQ(com::Call(app, "LastItem").ToLong(), 0);
    EXPECT_EQ(shown(), "分店：新华路店");
    EXPECT_EQ(filter("BranchID").ToLong(), std::stoi(BranchID("04")));
    // Past the last: 1, no new run, the list back on its last row.
    EXPECT_EQ(com::Call(app, "NextItem").ToLong(), 1);
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(Field(items, "FNumber"), "04");
    EXPECT_EQ(com::Call(app, "PreviousItem").ToLong(), 1);
    EXPECT_EQ(shown(), "分店：解放路店");
    EXPECT_EQ(com::Call(app, "FirstItem").ToLong(), 0);
    EXPECT_EQ(shown(), "分店：所含店综合");
    EXPECT_EQ(filter("BranchID").ToLong(), 90);
    // Before the first: 1, no new run.
    EXPECT_EQ(com::Call(app, "PreviousItem").ToLong(), 1);
    EXPECT_EQ(runs(), 4);
    ExpectNothingLoaded();
}

INSTANTIATE_TEST_SUITE_P(Reports, BusinessNavigation, ::testing::Values(10412, 10413));

// ---------------------------------------------------------------- drill-down

TEST_F(BusinessReports, DrillDownFromTheSummaryOpensTheDetailOfTheItemAndBranch) {
    struct Case {
        const char* what;
        Entries range;
        bool next;               // move to the next branch before drilling down
        const char* branchShown; // the number of the branch shown, "" for the combined item
    } cases[] = {
        {"combined item", {{"BBranchNumber", "02"}, {"EBranchNumber", "03"}}, false, ""},
        {"one branch of several", {{"BBranchNumber", "02"}, {"EBranchNumber", "03"}}, true, "02"},
        {"a single branch", {{"BBranchNumber", "03"}, {"EBranchNumber", "03"}}, false, "03"},
    };
    for (const Case& c : cases) {
        Variant app = Ok(10412, Period(c.range));
        if (c.next) com::Call(app, "NextItem");
        const int32_t shop = *c.branchShown ? std::stoi(BranchID(c.branchShown)) : 90;
        // The first goods row.
        Variant rs = com::Get(app, "rs");
        int row = 0;
        com::Call(rs, "MoveFirst");
        while (com::Get(com::Get(rs, "Fields", "FSumSort"), "Value").ToLong() != 0) {
            com::Call(rs, "MoveNext");
            ++row;
        }
        const std::string number = Field(rs, "FNumber"), itemID = Field(rs, "FItemID");
        Variant detail = com::Call(app, "GetDetailReport", row);
        ASSERT_TRUE(detail.IsObject() && !detail.IsNothing()) << c.what;
        EXPECT_TRUE(Shown("MsgBox") == 0);
        EXPECT_EQ(com::Get(detail, "RptID").ToLong(), 10413);
        Variant f = com::Get(detail, "Filter");
        // The row names its branch when the summary showed one branch.
        const Strings rowBranch = *c.branchShown ? Strings{"FBranchID"} : Strings{};
        EXPECT_EQ(Keys(f), Join({{"BDate", "EDate", "BItemNumber", "EItemNumber", "BStock", "EStock", "BarCode",
                                  "UnDisZeroBal", "UnDisZeroAmt", "UnIncludeIO", "FromSummary", "FItemID"},
                                 rowBranch, {"FBranchShopID", "RptID", "BranchID"}}))
            << c.what;
        EXPECT_EQ(f("FromSummary").Type(), vb::vbInteger);
        EXPECT_EQ(f("FromSummary").ToLong(), 1);
        EXPECT_EQ(f("BItemNumber").Str(), number);
        EXPECT_EQ(f("EItemNumber").Str(), number);
        EXPECT_EQ(f("FItemID").Str(), itemID);
        EXPECT_EQ(f("FBranchShopID").ToLong(), shop) << c.what;
        // The detail opens on the branch shown, in a list of every branch.
        EXPECT_EQ(f("BranchID").ToLong(), shop) << c.what;
        Variant items = com::Get(detail, "RsItem");
        EXPECT_EQ(com::Get(items, "RecordCount").ToLong(), 5);
        EXPECT_EQ(Field(items, "FItemID"), std::to_string(shop));
        EXPECT_TRUE(com::Get(detail, "Result")("OK").ToBool());
        ExpectHeaderInRs(detail, c.what);
        // The detail's rows are the item's; a bill row drills down into the
        // detail again, on the same branch.
        Variant drs = com::Get(detail, "rs");
        int billRow = -1, r = 0;
        for (com::Call(drs, "MoveFirst"); !com::Get(drs, "EOF").ToBool(); com::Call(drs, "MoveNext"), ++r) {
            if (Field(drs, "FSumSort") != "102") {
                EXPECT_EQ(Field(drs, "FNumber"), number) << c.what;
            }
            if (billRow < 0 && Field(drs, "FSumSort") == "0") billRow = r;
        }
        ASSERT_GE(billRow, 0) << c.what;
        Variant again = com::Call(detail, "GetDetailReport", billRow);
        ASSERT_FALSE(again.IsNothing()) << c.what;
        EXPECT_EQ(com::Get(again, "Filter")("FBranchShopID").ToLong(), shop);
        EXPECT_EQ(com::Get(again, "Filter")("BItemNumber").Str(), number);
    }
    // A total row gives no detail and no message.
    Variant app = Ok(10412, Period());
    Variant rs = com::Get(app, "rs");
    const int32_t last = com::Get(rs, "RecordCount").ToLong() - 1;
    EXPECT_TRUE(com::Call(app, "GetDetailReport", last).IsNothing());
    EXPECT_TRUE(Shown("MsgBox") == 0);
    ExpectNothingLoaded();
}

TEST_F(BusinessReports, DetailWithABranchTheListLacksRunsWithoutABranch) {
    Variant app = Ok(10413, Period({{"FBranchShopID", 4711}, {"FromSummary", 1}}));
    EXPECT_FALSE(com::Call(com::Get(app, "Filter"), "Exists", "BranchID").ToBool());
    Variant items = com::Get(app, "RsItem");
    EXPECT_TRUE(com::Get(items, "EOF").ToBool());
    // The next step finds no item and goes back to the last row; the
    // previous step shows the last branch.
    EXPECT_EQ(com::Call(app, "PreviousItem").ToLong(), 1);
    EXPECT_EQ(com::Get(app, "Property")("TitleBranchName").Str(), "分店：新华路店");
}

// ---------------------------------------------------------------- 10415

TEST_F(BusinessReports, PriceColumnsFollowTheProfileFlags) {
    const Strings head = {"Fnumber", "Fname", "Fbarcode", "FunitNumber", "FunitName"};
    const Strings branch = {"Fbranchno", "Fbranchname"};
    const Strings tail = {"FminsalePrice", "FVIPsalePrice", "FsalePrice1", "FsalePrice2",
                          "FsalePrice3",   "FsalePrice4",   "FsalePrice5"};
    const Strings members = {"1", "2", "3", "4"};
    struct Case {
        const char* what;
        bool atBranch;
        const char* inPrice;
        const char* tradePrice;
        Strings columns;
        const char* caption;
    } cases[] = {
        {"head office", false, "1", "0",
         Join({head, branch, {"FpurchPrice", "FretailPrice", "FvipPrice", "FsalePrice"}, tail, members}),
         "基本价格+|+|+|+|+|+|+|+|+|+|"},
        {"branch, purchase price hidden, trade price shown", true, "1", "1",
         Join({head, {"FretailPrice", "FvipPrice", "FsalePrice"}, tail, members}), "基本价格+|+|+|+|+|+|+|+|+|"},
        {"branch, purchase and trade price hidden", true, "1", "0",
         Join({head, {"FretailPrice", "FvipPrice"}, tail, members}), "基本价格+|+|+|+|+|+|+|+|"},
        {"branch, the trade setting 2 hides too", true, "1", "2",
         Join({head, {"FretailPrice", "FvipPrice"}, tail, members}), "基本价格+|+|+|+|+|+|+|+|"},
        {"branch with every price", true, "0", "abc",
         Join({head, {"FpurchPrice", "FretailPrice", "FvipPrice", "FsalePrice"}, tail, members}),
         "基本价格+|+|+|+|+|+|+|+|+|+|"},
    };
    for (const Case& c : cases) {
        if (c.atBranch) AtBranch02();
        Profile("BranchNotShowInPrice", c.inPrice);
        Profile("BranchNotShowTradPrice", c.tradePrice);
        Variant app = Ok(10415, {});
        EXPECT_EQ(Columns(app), c.columns) << c.what;
        Variant first = Column(app, c.columns[c.atBranch ? 5 : 7].c_str());
        EXPECT_EQ(first("FColCaption").Str(), c.caption) << c.what;
        EXPECT_EQ(Column(app, "FunitNumber")("FVisible").ToLong(), 0);
        if (!c.atBranch) {
            EXPECT_EQ(Column(app, "Fbranchno")("FVisible").ToLong(), 0);
        }
    }
    Profile("BranchNotShowInPrice", "1");
    Profile("BranchNotShowTradPrice", "0");
    // The member types: one column each, captioned by the group and their names.
    Variant app = Ok(10415, {});
    const Strings captions = Columns(app, "FColCaption"), seconds = Columns(app, "FHeadSecond");
    EXPECT_EQ(Strings(captions.end() - 4, captions.end()), (Strings{"会员价格+|+|+|", "", "", ""}));
    EXPECT_EQ(Strings(seconds.end() - 4, seconds.end()), (Strings{"普通会员卡", "银卡", "金卡", "储值卡"}));
    EXPECT_EQ(Column(app, "FsalePrice5")("FHeadSecond").Str(), "五级客户价");
}

TEST_F(BusinessReports, MemberTypeColumnsAndProfileFailures) {
    auto db = session.Db();
    // One member type: its column alone, without "+|".
    ado::Exec(*db, "UPDATE T_Pos_VipType SET Fsaleway = 1 WHERE Ftypeid > 1", {});
    Variant app = Ok(10415, {});
    EXPECT_EQ(Columns(app).back(), "1");
    EXPECT_EQ(Columns(app, "FColCaption").back(), "会员价格");
    // None: no member-type column, the run goes on.
    ado::Exec(*db, "UPDATE T_Pos_VipType SET Fsaleway = 1", {});
    app = Ok(10415, {});
    EXPECT_EQ(Columns(app).back(), "FsalePrice5");
    ado::Exec(*db, "UPDATE T_Pos_VipType SET Fsaleway = 0 WHERE Ftypeid < 5", {});

    // The in-price setting must be a number, also at head office.
    Profile("BranchNotShowInPrice", "ja");
    app = RunReport(10415, {});
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    EXPECT_NE(com::Get(app, "Result")("Error").Str(), "");
    EXPECT_EQ(Columns(app).size(), 7u);   // the columns added before the reading stay
    // At head office the trade setting is read but not converted.
    Profile("BranchNotShowInPrice", "1");
    Profile("BranchNotShowTradPrice", "abc");
    Ok(10415, {});
    AtBranch02();
    app = RunReport(10415, {});
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    Profile("BranchNotShowTradPrice", "0");
    ExpectNothingLoaded();
}

// ---------------------------------------------------------------- 10419, 10420, 10421

TEST_F(BusinessReports, DailyOverviewColumnsFollowOtherReceiptsAndIssues) {
    Variant app = Ok(10419, Period({{"OtherInOut", 1}}));
    EXPECT_EQ(Columns(app), (Strings{"FBranchName", "FDate", "FCGRKAmount", "FCGTHAmount", "FOtherInAmount",
                                     "FMOAmount", "FMIAmount", "FPFCKAmount", "FPFTHAmount", "FOtherOutAmount",
                                     "FLSNotMemberAmount", "FLSMemberAmount", "FBalAmount", "FGrossProfitAmount",
                                     "FClientQty", "FAveClientQty"}));
    EXPECT_EQ(Columns(app, "FColCaption"),
              (Strings{"分店$", "日期$", "采购金额+|+|", "", "", "配送(调拨)金额+|", "", "批发金额+|+|", "", "",
                       "零售金额+|", "", "库存余额$", "总毛利$", "客流量$", "平均客消费$"}));
    EXPECT_EQ(Column(app, "FPFTHAmount")("FHeadSecond").Str(), "批发退库");
    EXPECT_EQ(Column(app, "FAveClientQty")("FColType").Str(), "4");
    app = Ok(10419, Period({{"OtherInOut", 0}}));
    EXPECT_EQ(Columns(app), (Strings{"FBranchName", "FDate", "FCGRKAmount", "FCGTHAmount", "FMOAmount", "FMIAmount",
                                     "FPFCKAmount", "FPFTHAmount", "FLSNotMemberAmount", "FLSMemberAmount",
                                     "FBalAmount", "FGrossProfitAmount", "FClientQty", "FAveClientQty"}));
    EXPECT_EQ(Column(app, "FPFTHAmount")("FHeadSecond").Str(), "批发退货");
    EXPECT_EQ(Column(app, "FCGRKAmount")("FColCaption").Str(), "采购金额+|");
    // At a branch every column shows.
    AtBranch02();
    EXPECT_EQ(Columns(Ok(10419, Period({{"OtherInOut", 1}}))).size(), 16u);
}

TEST_F(BusinessReports, OverstockColumnsAndTheBranchItem) {
    Variant app = Ok(10420, {{"Show", 0}});
    EXPECT_EQ(Columns(app), (Strings{"FBranchNum", "FBranchName", "FItemNum", "FItemName", "FModel", "FUnitName",
                                     "FQty", "FLowQty", "FHighQty", "FStatus", "FAddQty", "FHandleQty",
                                     "FShowUnitName", "FSecQty", "FSupNum", "FSupName", "FBrandName"}));
    for (const char* hidden : {"FShowUnitName", "FSecQty", "FSupNum"})
        EXPECT_EQ(Column(app, hidden)("FVisible").ToLong(), 0) << hidden;
    EXPECT_FALSE(com::Call(com::Get(app, "Filter"), "Exists", "BranchID").ToBool());
    AtBranch02();
    app = Ok(10420, {{"Show", 0}});
    EXPECT_EQ(Columns(app).size(), 15u);
    EXPECT_EQ(Columns(app)[0], "FItemNum");

    // An item set on the report travels as "BranchID".
    stockrpt::Rpt10420 report;
    auto filter = Dict({{"Show", 2}});
    report.Filter(filter);
    report.ItemID(102);
    auto header = trellis::Vector::New();
    auto result = trellis::Dictionary::New();
    auto bar = com::New<rpt::Bar>();
    Variant rs;
    bar->Advise([&](std::string_view event, com::Args&) {
        if (event == "Active") report.GetRptList(header, bar, rs, result);
    });
    bar->Show();
    EXPECT_TRUE(result->Item("OK").ToBool()) << result->Item("Error").Str();
    EXPECT_EQ(filter->Item("BranchID").Type(), vb::vbLong);
    EXPECT_EQ(filter->Item("BranchID").ToLong(), 102);
}

TEST_F(BusinessReports, GoodsDailyColumnsFollowTheGrouping) {
    const Strings goods = {"FNumber", "FName", "FModel", "FUnitName", "FDate"};
    const Strings branch = {"FBranchNO", "FBranchName"};
    const Strings amounts = {"FCGRKAmount", "FCGTHAmount", "FOtherInAmount", "FMOAmount",
                             "FMIAmount",   "FPFCKAmount", "FPFTHAmount",    "FOtherOutAmount"};
    const Strings closing = {"FLSAmount", "FBalAmount"};
    struct Case {
        const char* what;
        bool atBranch;
        Entries grouping;
        Strings columns;
    } cases[] = {
        {"by goods", false, {{"GroupBy", 0}}, Join({goods, branch, amounts, closing, {"FGrossProfitAmount"}})},
        {"without the key", false, {}, Join({goods, branch, amounts, closing, {"FGrossProfitAmount"}})},
        {"by branch", false, {{"GroupBy", 1}}, Join({branch, goods, amounts, closing, {"FGrossProfitAmount"}})},
        {"other grouping", false, {{"GroupBy", 2}}, Join({closing, {"FGrossProfitAmount"}})},
        {"by goods at a branch", true, {{"GroupBy", 0}}, Join({goods, amounts, closing})},
        {"by branch at a branch", true, {{"GroupBy", 1}}, Join({branch, goods, amounts, closing})},
        {"other grouping at a branch", true, {{"GroupBy", 2}}, closing},
    };
    for (const Case& c : cases) {
        if (c.atBranch) AtBranch02();
        Variant app = Ok(10421, Period(c.grouping));
        EXPECT_EQ(Columns(app), c.columns) << c.what;
    }
    Variant app = Ok(10421, Period());
    EXPECT_EQ(Column(app, "FDate")("FColType").Str(), "1");
    EXPECT_EQ(Column(app, "FPFTHAmount")("FHeadSecond").Str(), "批发退库");
    EXPECT_EQ(Column(app, "FMOAmount")("FColCaption").Str(), "配送(调拨)金额+|");
}
