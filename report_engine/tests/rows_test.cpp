// Rows with their total row, the report's properties and its columns.
#include <gtest/gtest.h>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_engine/core.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Variant;
namespace script = ui::script;

// Checks how eng::ReportCore turns a recordset and the column definitions into result rows, and
// how it loads a report's properties and header. SetUp fills T_Data with three rows and points
// both engine connections at it, since the core and OpenDataRecordset take their connection from
// there. Columns defines the columns of a report key, Rows builds the result for that key, and At
// reads one cell as text by one-based row. LoadProperties and LoadHeader instead work from the
// RptKey set on the core.
struct RowsTest : ::testing::Test {
    void SetUp() override {
        cn = Open(SmallFile("rows"));
        eng::SqlConn() = AsVariant(cn);
        eng::LocDBConn() = AsVariant(cn);
        core = com::New<eng::ReportCore>();
        // FQty is text on purpose, so that summing has to cope with '12.5kg', 'abc' and NULL. The
        // table is created for each test, which needs a file that does not have it yet.
        Exec(*cn, "CREATE TABLE T_Data (FName nvarchar(20), FQty nvarchar(20), FAmt float, FNote nvarchar(20))");
        Exec(*cn, "INSERT T_Data VALUES ('a', '12.5kg', 1.5, ' x ')");
        Exec(*cn, "INSERT T_Data VALUES ('b', 'abc', NULL, NULL)");
        Exec(*cn, "INSERT T_Data VALUES ('c', NULL, 2, 'y')");
    }
    // sum goes into the SQL as it stands, so a test can pass NULL or a quoted text such as '1 '.
    void Columns(const std::string& key, std::vector<std::tuple<std::string, std::string, int>> cols) {
        int i = 0;
        for (auto& [name, sum, visible] : cols) {
            ++i;
            Exec(*cn, "INSERT T_RepHeadCaption (FIndex, FRepKey, FRepColName, FRepColCaption, FRepColType, "
                      "FRepColSecond, FRepColVisible, FSumCol, FRepSerial) VALUES (" +
                          std::to_string(i) + ", '" + key + "', '" + name + "', N'列" + name + "', 2, NULL, " +
                          std::to_string(visible) + ", " + sum + ", 'S" + std::to_string(i % 2) + "')");
        }
    }
    Variant Rows(const std::string& key) {
        return core->BuildResult(eng::OpenDataRecordset("select * from T_Data order by FName"), key);
    }
    static std::string At(const Variant& rows, int i, const char* key) {
        return com::Get(com::Get(rows, "Item", i), "Item", key).Str();
    }
    com::Ptr<ado::Connection> cn;
    com::Ptr<eng::ReportCore> core;
};

TEST_F(RowsTest, SummedColumnsGiveATotalRow) {
    // FSumCol '1 ' counts as 1 despite the trailing space; 0 and 2 do not sum.
    Columns("R", {{"FName", "0", 1}, {"FQty", "'1 '", 1}, {"FAmt", "1", 1}, {"FNote", "2", 1}});
    Variant rows = Rows("R");
    ASSERT_EQ(com::Get(rows, "Count").ToLong(), 4);
    // The row keeps its text as stored; just the total reads it as a number.
    EXPECT_EQ(At(rows, 1, "FQty"), "12.5kg");
    // Stored as ' x ': text is trimmed on the way into the row.
    EXPECT_EQ(At(rows, 1, "FNote"), "x");
    EXPECT_EQ(At(rows, 2, "FAmt"), "");
    EXPECT_EQ(At(rows, 3, "FAmt"), "2");
    Variant total = com::Get(rows, "Item", 4);
    EXPECT_EQ(com::Get(total, "Item", "FName").Str(), "合计：");
    // 12.5 from '12.5kg', and nothing from 'abc' or NULL.
    EXPECT_DOUBLE_EQ(com::Get(total, "Item", "FQty").ToDouble(), 12.5);
    EXPECT_EQ(com::Get(total, "Item", "FQty").Type(), vb::vbDouble);
    EXPECT_DOUBLE_EQ(com::Get(total, "Item", "FAmt").ToDouble(), 3.5);
    // A column that is not summed has no entry in the total row, not even an empty one.
    EXPECT_FALSE(com::Call(total, "Exists", "FNote").ToBool());
}

TEST_F(RowsTest, TheFirstColumnSummedShowsTheTotalCaption) {
    Columns("F", {{"FName", "1", 1}});
    Variant rows = Rows("F");
    ASSERT_EQ(com::Get(rows, "Count").ToLong(), 4);
    // The caption wins over the sum in the first column, but the total row is still added: three
    // data rows and one more.
    EXPECT_EQ(At(rows, 4, "FName"), "合计：");
}

TEST_F(RowsTest, NothingSummedGivesNoTotalRowAndNoRowsGiveNothing) {
    Columns("N", {{"FName", "0", 1}, {"FQty", "2", 1}, {"FAmt", "NULL", 1}});
    EXPECT_EQ(com::Get(Rows("N"), "Count").ToLong(), 3);
    // No rows give Nothing and not an empty collection, so callers must test for it before asking
    // for Count.
    EXPECT_TRUE(core->BuildResult(eng::OpenDataRecordset("select * from T_Data where 1=0"), "N").IsNothing());
    EXPECT_TRUE(core->BuildResult(Variant::Nothing(), "N").IsNothing());
}

TEST_F(RowsTest, PropertiesComeFromTheListRow) {
    Exec(*cn, "INSERT T_RepList (Findex, FRepKey, FRepName, FRepDesc, FRepCategory, FRepFormWid, FRepFormHei, "
              "FRepType) VALUES (1, 'P', N' 报表 ', NULL, N'库存', 9000, NULL, '1')");
    core->RptKey = "P";
    ASSERT_TRUE(core->LoadProperties());
    Variant p = core->Property;
    // Name and FRepName both carry the trimmed FRepName of the row.
    EXPECT_EQ(com::Get(p, "Item", "Name").Str(), "报表");
    EXPECT_EQ(com::Get(p, "Item", "FRepName").Str(), "报表");
    EXPECT_EQ(com::Get(p, "Item", "FRepDesc").Str(), "");
    EXPECT_EQ(com::Get(p, "Item", "FRepFormWid").Str(), "9000");
    EXPECT_EQ(com::Get(p, "Item", "RptProperty").Type(), vb::vbInteger);
    // This and DetailRptID are expected although the INSERT above gives no value for them.
    EXPECT_EQ(com::Get(p, "Item", "RptProperty").ToLong(), 4);
    EXPECT_EQ(com::Get(p, "Item", "DetailRptID").ToLong(), 1075);
    EXPECT_TRUE(com::Get(p, "Item", "bLongNumber").ToBool());
    EXPECT_EQ(com::Get(p, "Item", "RptType").ToLong(), 1);
    // The row has a category, but the properties do not carry it under this name.
    EXPECT_FALSE(com::Call(p, "Exists", "RptCategory").ToBool());
}

TEST_F(RowsTest, FailedPropertiesAndColumnsAreInTheResult) {
    ui::test::Script s;
    script::OnMsgBox("错误编号:", ui::vbOK);
    script::OnMsgBox("报表表头信息为空！", ui::vbOK);
    // The loads write their failure into Result, so a dictionary is put there first.
    core->Result = trellis::Dictionary::New();
    core->RptKey = "none";
    EXPECT_FALSE(core->LoadProperties());
    EXPECT_FALSE(com::Get(core->Result, "Item", "OK").Bool(true));
    EXPECT_NE(com::Get(core->Result, "Item", "Error").Str().find("错误编号:"), std::string::npos);
    EXPECT_FALSE(core->LoadHeader());
    // An exact match: the second failure replaces the first text and is not added to it.
    EXPECT_EQ(com::Get(core->Result, "Item", "Error").Str(), "报表表头信息为空！");
}

TEST_F(RowsTest, ColumnsAreTheVisibleRowsThenThePluginsColumns) {
    Columns("H", {{"FName", "0", 1}, {"FQty", "0", 0}, {"FAmt", "1", 1}});
    core->RptKey = "H";
    ASSERT_TRUE(core->LoadHeader());
    ASSERT_EQ(com::Get(core->Header, "Count").ToLong(), 2);
    // The second entry is FAmt, because FQty is defined as not visible and is left out.
    Variant c = com::Get(core->Header, "Item", 2);
    EXPECT_EQ(com::Get(c, "Item", "FColName").Str(), "FAmt");
    EXPECT_EQ(com::Get(c, "Item", "FColCaption").Str(), "列FAmt");
    EXPECT_EQ(com::Get(c, "Item", "FColType").Str(), "2");
    EXPECT_EQ(com::Get(c, "Item", "FHeadSecond").Str(), "");
    EXPECT_EQ(com::Get(c, "Item", "FVisible").ToLong(), 1);
    // The five entries read above and no others.
    EXPECT_EQ(com::Get(c, "Count").ToLong(), 5);

    auto extra = trellis::Vector::New();
    auto col = trellis::Dictionary::New();
    col->Set("FColName", "FPlug");
    extra->Add(Variant(col));
    // Columns from a plug-in are appended after the defined ones: 2 and 1 make 3.
    core->m_PluginHeader = extra;
    ASSERT_TRUE(core->LoadHeader());
    EXPECT_EQ(com::Get(core->Header, "Count").ToLong(), 3);
    // The column set of a serial: FName is in S1, FAmt in S1 (odd FIndex).
    core->m_FMulti = 1;
    core->m_ReturnSerial = "S1";
    ASSERT_TRUE(core->LoadHeader());
    // FName and FAmt are both in S1, and the plug-in's column comes on top. The count stays 3
    // because LoadHeader builds the header anew each time.
    EXPECT_EQ(com::Get(core->Header, "Count").ToLong(), 3);
    core->m_ReturnSerial = "S0";
    ASSERT_TRUE(core->LoadHeader());
    // S0 holds just FQty, which is not visible, so the plug-in's column is left alone. The serial
    // does not filter plug-in columns.
    ASSERT_EQ(com::Get(core->Header, "Count").ToLong(), 1);
    EXPECT_EQ(com::Get(com::Get(core->Header, "Item", 1), "Item", "FColName").Str(), "FPlug");
}

}  // namespace
