// The demo reports on the demo account set, through the ProgID as the
// platform report bridge calls the engine.
#include <gtest/gtest.h>

#include <functional>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/settings.h"
#include "report_engine/frmcondition.h"
#include "report_engine/frmsqlfilter.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Args;
using com::Variant;
namespace script = ui::script;
namespace test = ui::test;

struct DemoTest : ::testing::Test {
    void SetUp() override {
        cn = OpenDemo();
        obj = Variant(static_cast<com::Object*>(com::CreateObject("VOSKReportEngine.rptX").get()));
    }
    bool Run(const std::string& key) {
        Variant loc = Variant::Nothing();
        return RunReport(obj, key, AsVariant(cn), loc).ToBool();
    }
    static std::string Cell(const Variant& rows, int i, const char* key) {
        return com::Get(com::Get(rows, "Item", i), "Item", key).Str();
    }
    com::Ptr<ado::Connection> cn;
    Variant obj;
};

void AnswerGoodsMove(const std::string& itemFrom) {
    script::OnModalAs<eng::FrmCondition>("FrmCondition", [itemFrom](eng::FrmCondition& f) {
        f.DtpBDate(0)->Value(Variant("2024-03-01"));
        f.DtpEDate(0)->Value(Variant("2024-03-31"));
        f.txtItemf(0)->Text(itemFrom);
        f.txtItemt(0)->Text("");
        test::Screenshot(f, "goodsmove");
        test::Click(*f.cmdOK);
    });
}

TEST_F(DemoTest, GoodsMovementRunsFromTheConditionDialog) {
    test::Script s;
    const int bars = Shown("frmProgBar");
    AnswerGoodsMove("");
    ASSERT_TRUE(Run("QEL_GOODSMOVE"));
    EXPECT_EQ(Shown("frmProgBar") - bars, 1);
    EXPECT_TRUE(com::Get(obj, "Result", "OK").ToBool());
    EXPECT_EQ(com::Get(obj, "RptID").ToLong(), 2);
    EXPECT_EQ(com::Get(obj, "RptKey").Str(), "QEL_GOODSMOVE");

    const std::string expected = Scalar(*cn,
        "select count(distinct i.FNumber) from t_cc_stockbillentry e inner join t_cc_stockbill b on "
        "e.FInterID=b.FInterID inner join t_ICItem i on e.FItemID=i.FItemID where b.FDate>='2024-03-01 00:00:00' "
        "and b.FDate<='2024-03-31 23:59:59'");
    const std::string inQty = Scalar(*cn,
        "select sum(e.FQty) from t_cc_stockbillentry e inner join t_cc_stockbill b on e.FInterID=b.FInterID "
        "where e.FDirection=1 and b.FDate>='2024-03-01 00:00:00' and b.FDate<='2024-03-31 23:59:59'");
    ASSERT_GT(std::stoi(expected), 0);
    Variant rows = com::Get(obj, "VectRs");
    const int n = com::Get(rows, "Count").ToLong();
    EXPECT_EQ(n, std::stoi(expected) + 1);
    EXPECT_EQ(Cell(rows, n, "FNumber"), "合计：");
    EXPECT_NEAR(com::Get(com::Get(rows, "Item", n), "Item", "FInQty").ToDouble(), std::stod(inQty), 1e-6);
    EXPECT_FALSE(Cell(rows, 1, "FName").empty());
    EXPECT_EQ(com::Get(obj, "rs").IsNothing(), false);

    EXPECT_EQ(com::Get(obj, "Property", "Name").Str(), "商品进销存查询（自定义）");
    EXPECT_EQ(com::Get(obj, "Property", "RptProperty").ToLong(), 4);
    Variant header = com::Get(obj, "Header");
    ASSERT_EQ(com::Get(header, "Count").ToLong(), 7);
    EXPECT_EQ(com::Get(com::Get(header, "Item", 5), "Item", "FColCaption").Str(), "入库数量");
    Variant title = com::Get(obj, "Title");
    ASSERT_EQ(com::Get(title, "Count").ToLong(), 3);
    EXPECT_EQ(Cell(title, 1, "FCaption"), "业务日期2024-03-01");
    EXPECT_EQ(Cell(title, 2, "FCaption"), "至2024-03-31");
    EXPECT_EQ(Cell(title, 3, "FCaption"), "商品代码全部");
    EXPECT_TRUE(vb::Same(com::Get(obj, "locdbconn"), AsVariant(cn)));
}

TEST_F(DemoTest, TypedTextStaysTextInTheStatement) {
    test::Script s;
    const std::string before = TableCounts(*cn);
    for (const char* typed : {"x' or '1'='1", "1;drop table t_Item"}) {
        AnswerGoodsMove(typed);
        ASSERT_TRUE(Run("QEL_GOODSMOVE")) << typed;
        EXPECT_TRUE(com::Get(obj, "Result", "OK").ToBool());
        // No item number lies at or above the quoted text.
        if (std::string(typed).rfind("x'", 0) == 0) {
            EXPECT_TRUE(com::Get(obj, "VectRs").IsNothing());
        }
    }
    EXPECT_EQ(TableCounts(*cn), before);
}

// The keyword dialog of QEL_STORESALES: dates, shop code and title marks.
void AnswerStoreSales(const std::string& shop, std::function<void(eng::frmSQLFilter&)> check = {}) {
    script::OnModalAs<eng::frmSQLFilter>("frmSQLFilter", [shop, check](eng::frmSQLFilter& f) {
        if (check) check(f);
        ui::vaSpread& g = *f.vaKeywords;
        ASSERT_EQ(g.MaxRows(), 3);
        g.SetText(2, 1, "2024-03-01");
        g.SetText(2, 2, "2024-03-31");
        g.SetText(2, 3, QString::fromStdString(shop));
        g.SetText(3, 1, "1");
        g.SetText(3, 2, "1");
        test::Click(*f.cmdOK);
    });
}

TEST_F(DemoTest, StoreSalesRunsFromTheKeywordDialog) {
    test::Script s;
    Forget("QEL_STORESALES");
    const std::string where = " from t_POS_Salelist where FOperDate>='2024-03-01' and FOperDate<'2024-04-01'";
    ASSERT_NE(Scalar(*cn, "select count(*) from t_POS_Salelist where FOperDate>='2024-03-31' and "
                          "FOperDate<'2024-04-01'"), "0");
    AnswerStoreSales("");
    ASSERT_TRUE(Run("QEL_STORESALES"));
    EXPECT_EQ(com::Get(obj, "RptID").ToLong(), 1);
    Variant rows = com::Get(obj, "VectRs");
    const int n = com::Get(rows, "Count").ToLong();
    EXPECT_EQ(n, std::stoi(Scalar(*cn, "select count(distinct FBranchShopID)" + where)) + 1);
    EXPECT_EQ(Cell(rows, n, "FShopNo"), "合计：");
    // The sales of the end date are in.
    EXPECT_NEAR(com::Get(com::Get(rows, "Item", n), "Item", "FAmount").ToDouble(),
                std::stod(Scalar(*cn, "select sum(FAmount)" + where)), 0.005);
    EXPECT_EQ(Cell(rows, 1, "FShopNo"), Scalar(*cn, "select min(s.FNumber) from t_ls_branchshop s where s.FItemID in "
                                                   "(select FBranchShopID" + where + ")"));
    Variant title = com::Get(obj, "Title");
    ASSERT_EQ(com::Get(title, "Count").ToLong(), 2);
    EXPECT_EQ(Cell(title, 1, "FCaption"), "起始日期: 2024/03/01");
    EXPECT_EQ(Cell(title, 2, "FCaption"), "截止日期: 2024/03/31");
    EXPECT_EQ(Cell(title, 2, "FIndex"), "1");
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "QEL_STORESALES", "#截止日期#"), "2024/03/31|1");
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "QEL_STORESALES", "#门店代码#"), "|0");
    EXPECT_EQ(com::Get(com::Get(obj, "Header"), "Count").ToLong(), 6);

    // The next run starts from the saved values; one shop only.
    std::string restored;
    AnswerStoreSales("02", [&](eng::frmSQLFilter& f) {
        restored = f.vaKeywords->Text(2, 2).toStdString() + "/" + f.vaKeywords->Text(3, 2).toStdString();
    });
    ASSERT_TRUE(Run("QEL_STORESALES"));
    EXPECT_EQ(restored, "2024-03-31/1");
    rows = com::Get(obj, "VectRs");
    ASSERT_EQ(com::Get(rows, "Count").ToLong(), 2);
    EXPECT_EQ(Cell(rows, 1, "FShopNo"), "02");
}

TEST_F(DemoTest, AShopCodeWithQuotesStaysLiteral) {
    test::Script s;
    const std::string before = TableCounts(*cn);
    AnswerStoreSales("01' or '1'='1");
    ASSERT_TRUE(Run("QEL_STORESALES"));
    EXPECT_TRUE(com::Get(obj, "VectRs").IsNothing());
    EXPECT_TRUE(com::Get(obj, "Result", "OK").ToBool());
    AnswerStoreSales("1;drop table t_Item");
    ASSERT_TRUE(Run("QEL_STORESALES"));
    EXPECT_TRUE(com::Get(obj, "VectRs").IsNothing());
    EXPECT_EQ(TableCounts(*cn), before);
}

TEST_F(DemoTest, TheTwinClassRunsTheKeywordReportInOneCall) {
    test::Script s;
    Variant func(static_cast<com::Object*>(com::CreateObject("VOSKReportEngine.FuncReport").get()));
    AnswerStoreSales("03");
    Variant loc = AsVariant(cn);
    ASSERT_TRUE(RunReport(func, "QEL_STORESALES", AsVariant(cn), loc).ToBool());
    EXPECT_EQ(com::Get(func, "RptID").ToLong(),
              std::stoi(Scalar(*cn, "select id from T_RepList where FRepKey='QEL_STORESALES'")));
    Variant rows = com::Get(func, "VectRs");
    ASSERT_EQ(com::Get(rows, "Count").ToLong(), 2);
    EXPECT_EQ(Cell(rows, 1, "FShopNo"), "03");
    EXPECT_EQ(com::Get(com::Get(func, "Title"), "Count").ToLong(), 2);
}

TEST_F(DemoTest, CancellingTheKeywordDialogEndsTheRun) {
    test::Script s;
    script::OnModalAs<eng::frmSQLFilter>("frmSQLFilter", [](eng::frmSQLFilter& f) { test::Click(*f.cmdCacel); });
    EXPECT_FALSE(Run("QEL_STORESALES"));
    EXPECT_FALSE(com::Get(obj, "Result", "OK").ToBool());
}

}  // namespace

#ifdef QEL_TEST_SERVER_SET
namespace {

// Every row of a run as its keys' values (type and text), in order.
std::vector<std::string> RowsOf(const Variant& obj) {
    std::vector<std::string> out;
    auto rows = com::QueryInterface<trellis::Vector>(com::Get(obj, "VectRs"));
    if (!rows) return out;
    for (const Variant& r : rows->items()) {
        auto row = com::QueryInterface<trellis::Dictionary>(r);
        std::string line;
        for (int k = 1; row && k <= row->Count(); ++k) {
            const Variant& v = row->ItemAt(k);
            line += row->Key(k) + "=" + std::to_string(int(v.Type())) + ":" + (v.IsNull() ? "NULL" : v.ToString()) + "|";
        }
        out.push_back(std::move(line));
    }
    return out;
}

// The demo's custom reports through the engine give the same rows on the
// server as on the file made for the same day, from the condition dialog and
// from the keyword dialog.
TEST_F(DemoTest, TheCustomReportsGiveTheRowsOfTheFileMadeForTheSameDay) {
    test::Script s;
    auto file = Open(DemoFile());
    struct Road { const char* key; std::function<void()> answer; };
    for (const Road& road : {Road{"QEL_GOODSMOVE", [] { AnswerGoodsMove(""); }},
                             Road{"QEL_STORESALES", [] { AnswerStoreSales(""); }}}) {
        SCOPED_TRACE(road.key);
        Forget(road.key);
        road.answer();
        ASSERT_TRUE(Run(road.key));
        const std::vector<std::string> onServer = RowsOf(obj);
        Forget(road.key);
        road.answer();
        Variant onFileObj(static_cast<com::Object*>(com::CreateObject("VOSKReportEngine.rptX").get()));
        Variant loc = Variant::Nothing();
        ASSERT_TRUE(RunReport(onFileObj, road.key, AsVariant(file), loc).ToBool());
        const std::vector<std::string> onFile = RowsOf(onFileObj);
        EXPECT_GT(onFile.size(), 2u);
        ASSERT_EQ(onServer.size(), onFile.size());
        for (size_t i = 0; i < onFile.size(); ++i) EXPECT_EQ(onServer[i], onFile[i]) << "row " << i + 1;
    }
}

}  // namespace
#endif
