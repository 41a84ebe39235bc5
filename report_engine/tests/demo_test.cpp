// The demo reports on the demo account set, through the ProgID as the
// platform report bridge calls the engine.
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/settings.h"
#include "report_engine/frmcondition.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Args;
using com::Variant;
namespace script = ui::script;
namespace test = ui::test;

int Shown(const std::string& form) {
    int n = 0;
    for (const auto& m : script::Messages())
        if (m.kind == "Modal" && m.text == form) ++n;
    return n;
}

struct DemoTest : ::testing::Test {
    void SetUp() override {
        cn = Open(DemoFile());
        obj = Variant(static_cast<com::Object*>(com::CreateObject("VOSKReportEngine.rptX").get()));
    }
    bool Run(const std::string& key) {
        Variant k(key), data = AsVariant(cn), loc = Variant::Nothing(), type(-1);
        Args a;
        a.AddRef(k);
        a.AddRef(data);
        a.AddRef(loc);
        a.AddRef(type);
        return com::Invoke(obj, "getReportdata", com::Method, a).ToBool();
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
        if (std::string(typed).rfind("x'", 0) == 0) EXPECT_TRUE(com::Get(obj, "VectRs").IsNothing());
    }
    EXPECT_EQ(TableCounts(*cn), before);
}

}  // namespace
