// The stock balance reports run through the component's Application on the
// demo account set: their columns for the switches of the filter, the
// session (head office or branch) and the user's rights; their properties
// and title lines; 305's column groups; failures reported in Result.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/harness.h"
#include "reports/stock/stockreports.h"
#include "reports/stock/tests/fixture.h"
#include "reports/stock/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using namespace stocktest;

namespace {

const Strings kGoods302 = {"FNumber", "FBarcode", "FName", "FModel"};
const Strings kTail302 = {"FUnitName", "FShowUnitName", "FShowQty"};

Strings Join(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class StockReports : public stocktest::SessionTest {};

// Runs a report and checks what every run must give.
Variant Ok(int id, const Entries& filter) {
    Variant app = RunReport(id, filter);
    Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << id << ": " << result("Error").Str();
    ExpectHeaderInRs(app, std::to_string(id));
    for (const auto& f : ui::Forms()) ADD_FAILURE() << "still loaded: " << f->Name();
    return app;
}

}  // namespace

TEST_F(StockReports, StockQueryColumnsFollowTheSwitches) {
    const Strings prices = {"FPrice", "FShowPrice", "FAmount"};
    const Strings tail = {"FSupNumber", "FSupName", "FBrandName", "FSaleFlagName"};
    struct Case {
        const char* what;
        Entries filter;
        Strings columns;
        const char* firstCaption;
    } cases[] = {
        {"no switch", {}, Join({kGoods302, {"FUnitName", "FQty", "FShowUnitName", "FShowQty"}, prices, tail}),
         "商品编码$"},
        {"by branch, warehouse and auxiliary property",
         {{"ByBranch", 1}, {"ByStock", 1}, {"ByAux", 1}},
         Join({kGoods302, {"FBranchName", "FAuxPropName", "FStockNumber", "FStockName", "FUnitName", "FQty",
                           "FShowUnitName", "FShowQty"}, prices, tail}),
         "商品编码$"},
        {"grouped by branch: one branch column, the level column",
         {{"ByLevel", 1}, {"LevelBase", 5}, {"ByBranch", 1}},
         Join({{"FItemLevelName"}, kGoods302, {"FUnitName", "FQty", "FShowUnitName", "FShowQty"}, prices, tail}),
         "分店$"},
        {"grouped by goods class at level 2",
         {{"ByLevel", 1}, {"LevelBase", 1}, {"DisLevel", "2"}},
         Join({{"FItemLevelName"}, kGoods302, {"FUnitName", "FQty", "FShowUnitName", "FShowQty"}, prices, tail}),
         "类别级次2$"},
        {"grouped without a level base", {{"ByLevel", 1}, {"ByBranch", 1}},
         Join({kGoods302, {"FBranchName", "FUnitName", "FQty", "FShowUnitName", "FShowQty"}, prices, tail}),
         "商品编码$"},
    };
    for (const Case& c : cases) {
        Variant app = Ok(302, c.filter);
        EXPECT_EQ(Columns(app), c.columns) << c.what;
        EXPECT_EQ(Columns(app, "FColCaption")[0], c.firstCaption) << c.what;
    }
    // Hidden at first: the warehouse number, the auxiliary unit and quantity,
    // the auxiliary price and the supplier's number.
    Variant app = Ok(302, {{"ByStock", 1}});
    for (const char* hidden : {"FStockNumber", "FShowUnitName", "FShowQty", "FShowPrice", "FSupNumber"})
        EXPECT_EQ(Column(app, hidden)("FVisible").ToLong(), 0) << hidden;
    EXPECT_EQ(Column(app, "FPrice")("FColCaption").Str(), "平均单价$");
    EXPECT_EQ(Column(app, "FPrice")("FColType").Str(), "4");
    EXPECT_EQ(Column(app, "FAmount")("FColType").Str(), "6");
    EXPECT_FALSE(Column(app, "FAmount")("FForceHide").ToBool());
}

TEST_F(StockReports, PricesNeedTheRightAndHeadOffice) {
    auto hasPrices = [](const Variant& app) { return !Column(app, "FPrice").IsNothing(); };
    // The administrator holds every right; at head office the prices show.
    EXPECT_TRUE(hasPrices(Ok(302, {})));
    EXPECT_TRUE(hasPrices(Ok(3021, {})));
    // At a branch they are left out without asking.
    session.AtBranch("02", BranchID("02"));
    EXPECT_FALSE(hasPrices(Ok(302, {})));
    // 3021 at a branch asks the POS saving server, which is not here: the
    // run fails, with the columns built so far.
    Variant app = RunReport(3021, {});
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    EXPECT_NE(com::Get(app, "Result")("Error").Str(), "");
    EXPECT_EQ(Columns(app).size(), 11u);
    EXPECT_FALSE(hasPrices(app));
}

TEST_F(StockReports, PricesAskRight100AndWarehouseAmountsRight800) {
    session.SwitchUser(false);
    // The cashier holds the amounts of stock by warehouse (800), not the prices (100).
    Grant(16395, 800);
    Variant q302 = Ok(302, {}), q3021 = Ok(3021, {}), q305 = Ok(305, {});
    Revoke(16395);
    EXPECT_TRUE(Column(q302, "FPrice").IsNothing());
    EXPECT_TRUE(Column(q3021, "FAmount").IsNothing());
    EXPECT_FALSE(Column(q305, "FAmtAll").IsNothing());

    Grant(16395, 100);
    q302 = Ok(302, {});
    q305 = Ok(305, {});
    Revoke(16395);
    EXPECT_FALSE(Column(q302, "FPrice").IsNothing());
    EXPECT_TRUE(Column(q305, "FAmtAll").IsNothing());
}

TEST_F(StockReports, OtherBranchesStockHasNoBarcodeAndFullWidthCaptions) {
    Variant app = Ok(3021, {{"ByLevel", 1}, {"LevelBase", 1}, {"DisLevel", 2}});
    EXPECT_EQ(Columns(app, "FColCaption"),
              (Strings{"类别级次2$", "商品编码$", "商品名称$", "规格型号$", "单位（基本）$", "库存数量（基本）$",
                       "单位（辅助）$", "库存数量（辅助）$", "平均单价（基本）$", "平均单价（辅助）$", "金额$",
                       "供应商编码$", "供应商名称$", "品牌$", "商品状态$"}));
}

TEST_F(StockReports, RetailStockHasQuantitiesOnly) {
    Variant app = Ok(303, {});
    EXPECT_EQ(Columns(app), (Strings{"FNumber", "FName", "FModel", "FUnitName", "FQty", "FShowUnitName", "FShowQty",
                                     "FSupNumber", "FSupName", "FBrandName", "FSaleFlagName"}));
    EXPECT_EQ(Columns(app, "FVisible"), (Strings{"1", "1", "1", "1", "1", "0", "0", "0", "1", "1", "1"}));
    EXPECT_EQ(Column(app, "FQty")("FColCaption").Str(), "库存数量（基本）$");

    app = Ok(303, {{"ByLevel", 1}, {"LevelBase", 5}, {"ByBranch", 1}, {"ByStock", 1}, {"ByAux", 1}});
    EXPECT_EQ(Columns(app, "FColCaption")[0], "分店$");
    EXPECT_TRUE(Column(app, "FBranchName").IsNothing());
    EXPECT_EQ(Columns(app).size(), 15u);
    // A level base outside 1 to 5: no level column, the branch column stays.
    app = Ok(303, {{"ByLevel", 1}, {"LevelBase", 9}, {"ByBranch", 1}});
    EXPECT_EQ(Columns(app)[0], "FNumber");
    EXPECT_EQ(Columns(app)[3], "FBranchName");
}

TEST_F(StockReports, ShelfLifeColumns) {
    Variant app = Ok(304, {});
    EXPECT_EQ(Columns(app), (Strings{"FNumber", "FName", "FModel", "FUnitName", "FQty", "FShowUnitName", "FShowQty",
                                     "FKFdate", "FKFperiod", "Fperioddate", "FOverDay", "FNote", "FSupNumber",
                                     "FSupName", "FBrandName", "FSaleFlagName"}));
    EXPECT_EQ(Columns(app, "FColType"),
              (Strings{"1", "1", "1", "1", "2", "1", "2", "0", "1", "0", "1", "0", "1", "1", "1", "1"}));
    app = Ok(304, {{"ByBranch", 1}, {"Showperiod", 1}, {"ByPeriod", 1}, {"Date", 30}});
    const Strings c = Columns(app);
    EXPECT_EQ(Strings(c.begin() + 3, c.begin() + 5), (Strings{"FBranchNumber", "FBranchName"}));
    EXPECT_EQ(Column(app, "FBranchNumber")("FVisible").ToLong(), 0);
}

TEST_F(StockReports, PropertiesAndTitles) {
    struct Case {
        int id;
        const char* name;
        int frozen;
    } cases[] = {{302, "库存查询表", 2}, {3021, "其他分店库存查询表", 2}, {303, "零售即时库存表", 2},
                 {304, "保质期查询表", 2}, {305, "库存查询表(纵向)", 4}};
    for (const Case& c : cases) {
        Variant app = Ok(c.id, {{"BItemNumber", "0101"}, {"EItemNumber", "0102"}, {"BStock", ""}, {"eStock", ""}});
        Variant p = com::Get(app, "Property");
        EXPECT_EQ(Keys(p), (Strings{"Name", "RptProperty", "FrozenColumn", "DetailRptID", "HasDefaultFilterOption",
                                    "EnableSort", "ChartFilter", "ShowChart", "ShowInPreview"}))
            << c.id;
        EXPECT_EQ(p("Name").Str(), c.name);
        EXPECT_EQ(p("RptProperty").Type(), vb::vbInteger);
        EXPECT_EQ(p("RptProperty").ToLong(), 6);
        EXPECT_EQ(p("FrozenColumn").ToLong(), c.frozen);
        EXPECT_EQ(p("DetailRptID").ToLong(), c.id);
        EXPECT_TRUE(p("HasDefaultFilterOption").ToBool());
        EXPECT_TRUE(p("EnableSort").ToBool());
        EXPECT_EQ(p("ChartFilter").Str(), "FNumber<>'合计'");
        EXPECT_FALSE(p("ShowChart").ToBool());
        EXPECT_EQ(p("ShowInPreview").ToLong(), 1);
        // No date line; the goods and warehouse ranges as filter-summary lines.
        Variant title = com::Get(app, "Result")("RptTitleObject");
        ASSERT_TRUE(title.IsObject()) << c.id;
        EXPECT_EQ(com::Get(title, "Count").ToLong(), 0);
        EXPECT_EQ(TitleLines(app), (Strings{"商品编码从[0101]到[0102]", "仓库编码[全部]"})) << c.id;

        // A grouped query is not offered sorting, even where the form never writes the key.
        app = Ok(c.id, {{"ByLevel", 1}});
        EXPECT_FALSE(com::Get(app, "Property")("EnableSort").ToBool()) << c.id;
    }
}

TEST_F(StockReports, FailuresAreReportedInResult) {
    // The procedure's refusal.
    Variant app = RunReport(302, {{"Stock", 0}});
    Variant result = com::Get(app, "Result");
    EXPECT_FALSE(result("OK").ToBool());
    EXPECT_EQ(result("Error").Str(), "请输入截至日期！");
    EXPECT_EQ(Columns(app).size(), 15u);   // the columns added before the data call stay
    // A value that the procedure would read as other keys.
    app = RunReport(303, {{"ItemName", "可乐|雪碧"}});
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    EXPECT_NE(com::Get(app, "Result")("Error").Str().find("ItemName"), std::string::npos);
    // The filter that reached the procedure carries the framework's keys.
    app = Ok(305, {{"OK", true}, {"OpenNew", false}});
    EXPECT_EQ(Keys(com::Get(app, "Filter")), (Strings{"OK", "OpenNew", "RptID"}));
    EXPECT_EQ(com::Get(app, "Filter")("RptID").ToLong(), 305);
    for (const auto& f : ui::Forms()) ADD_FAILURE() << "still loaded: " << f->Name();
}

// ---------------------------------------------------------------- 305

namespace {

// The warehouses (or branches) that hold stock rows, in number order, as
// the account set's own tables give them.
Strings StockPlaces(ado::Connection& cn, bool branches, const std::string& from = "", const std::string& to = "") {
    Strings out;
    auto rs = ado::Query(cn, "SELECT FNumber, FParentID FROM t_Stock ORDER BY FNumber", {});
    auto held = ado::Query(cn, "SELECT DISTINCT FBranchNo FROM t_cc_stock", {});
    Strings numbers;
    for (; !held->Eof(); held->MoveNext()) numbers.push_back(held->Value(0).Str());
    for (; !rs->Eof(); rs->MoveNext()) {
        const std::string n = rs->Value(0).Str();
        if (!from.empty() && n < from) continue;
        if (!to.empty() && n > to) continue;
        const bool isBranch = rs->Value(1).ToLong() == 0;
        const bool hasRows = std::any_of(numbers.begin(), numbers.end(), [&](const std::string& w) {
            return branches ? w.substr(0, 2) == n : w == n;
        });
        if (hasRows && (branches || !isBranch)) out.push_back(n);
    }
    return out;
}

// The fields of the warehouse or branch groups.
Strings Groups(const Variant& app) {
    Strings groups;
    for (const std::string& c : Columns(app))
        if ((c.rfind("FQty", 0) == 0 || c.rfind("FAmt", 0) == 0) && c.size() > 4 && c.substr(4) != "All")
            groups.push_back(c);
    return groups;
}

}  // namespace

TEST_F(StockReports, WarehouseColumnsCarryQuantityAndAmountGroups) {
    Variant app = Ok(305, {});
    Strings expected;
    for (const std::string& w : StockPlaces(*session.Db(), false)) {
        expected.push_back("FQty" + w);
        expected.push_back("FAmt" + w);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Groups(app), expected);
    Variant header = com::Get(app, "Header");
    const Strings captions = Columns(app, "FColCaption"), seconds = Columns(app, "FHeadSecond");
    // After the ten fixed columns (no auxiliary property asked for).
    ASSERT_GT(captions.size(), 12u);
    EXPECT_EQ(captions[9], "总金额$");
    EXPECT_EQ(captions[10].substr(captions[10].size() - 2), "+|");
    EXPECT_EQ(captions[11], "");
    EXPECT_EQ(seconds[10], "数量");
    EXPECT_EQ(seconds[11], "金额");
    EXPECT_EQ(Columns(app, "FColType")[11], "6");

    // One group per branch whose number begins a warehouse's.
    app = Ok(305, {{"ByBranch", 1}});
    expected.clear();
    for (const std::string& b : StockPlaces(*session.Db(), true)) {
        expected.push_back("FQty" + b);
        expected.push_back("FAmt" + b);
    }
    EXPECT_EQ(Groups(app), expected);

    // Ranges narrow the groups; a range that matches nothing leaves the fixed columns.
    app = Ok(305, {{"BStock", "02001"}, {"eStock", "02002"}});
    EXPECT_EQ(Groups(app), (Strings{"FQty02001", "FAmt02001", "FQty02002", "FAmt02002"}));
    app = Ok(305, {{"BBranchNumber", "03"}, {"EBranchNumber", "03"}});
    for (const std::string& g : Groups(app)) EXPECT_EQ(g.substr(4, 2), "03") << g;
    app = Ok(305, {{"BStock", "99"}});
    EXPECT_EQ(Columns(app).size(), 10u);
}

TEST_F(StockReports, WarehouseColumnsWithoutTheRightOrAtABranch) {
    {
        session.SwitchUser(false);
        Variant app = Ok(305, {{"BStock", "02001"}, {"eStock", "02002"}});
        EXPECT_EQ(Groups(app), (Strings{"FQty02001", "FQty02002"}));
        // The warehouse's name alone above "数量".
        const Strings captions = Columns(app, "FColCaption");
        ASSERT_EQ(captions.size(), 11u);
        EXPECT_EQ(captions[8], "总数量$");
        EXPECT_EQ(captions[9].find("+|"), std::string::npos);
        EXPECT_EQ(Columns(app, "FHeadSecond")[9], "数量");
        session.SwitchUser(true);
    }
    session.AtBranch("02", BranchID("02"));
    Variant app = Ok(305, {{"ByAux", 1}});
    EXPECT_EQ(Columns(app).size(), 10u);   // the fixed columns, the auxiliary property among them
    EXPECT_TRUE(Column(app, "FAmtAll").IsNothing());
}

TEST_F(StockReports, RangesInTheColumnQueryAreQuoted) {
    auto sql = [](const Entries& filter) {
        stockrpt::Run run(Dict(filter));
        return stockrpt::Rpt305::BranchColumnSql(run);
    };
    // Ordinary input gives the query as written for it.
    EXPECT_EQ(sql({{"BStock", "01001"}, {"EStock", "01009"}, {"BBranchNumber", "01"}, {"EBranchNumber", "02"},
                   {"ByBranch", 0}}),
              "select t.FNumber,t.FName from t_stock t inner join (select distinct FBranchNo from t_cc_stock where "
              "1=1  and (FBranchNo>='01001' and FBranchNo<='01009')) f on t.FNumber=f.FBranchNo  where "
              "t.FParentID<>0  and (left(t.FNumber,2)>='01' and left(t.FNumber,2)<='02') order by t.FNumber");
    EXPECT_EQ(sql({{"eStock", "01009"}, {"ByBranch", 1}}),
              "select t.FNumber,t.FName from t_stock t inner join (select distinct left(FBranchNo,2) as FBranchNo "
              "from t_cc_stock where 1=1  and (FBranchNo<='01009')) f on t.FNumber=f.FBranchNo  where 1=1  order by "
              "t.FNumber");
    // An apostrophe stays inside its literal.
    EXPECT_NE(sql({{"eStock", "0' or '1'='1"}}).find("FBranchNo<='0'' or ''1''=''1'"), std::string::npos);
    // Compared as the text it is, it ends the range before every warehouse.
    Variant app = Ok(305, {{"eStock", "0' or '1'='1"}});
    EXPECT_EQ(Columns(app).size(), 10u);
}

TEST_F(StockReports, TheComponentServesItsApplicationAndReportClasses) {
    Variant app(com::CreateObject("QELStockRpt.Application"));
    com::Let(app, "RptID", 303);
    com::Set(app, "Filter", Variant(Dict({})));
    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool()) << com::Get(app, "Result")("Error").Str();
    EXPECT_GT(com::Get(com::Get(app, "rs"), "RecordCount").ToLong(), 0);

    for (const char* cls : {"Rpt303", "Rpt304", "Rpt305", "Rpt3021"}) {
        Variant r(com::CreateObject(std::string("QELStockRpt.") + cls));
        EXPECT_TRUE(com::QueryInterface<rpt::IQueryReport>(r)) << cls;
        EXPECT_EQ(r.RawObject()->TypeName(), cls);
    }
    EXPECT_THROW(com::CreateObject("QELStockRpt.Rpt302"), vb::Error);
}
