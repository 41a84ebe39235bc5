// The shared routines that reach the account set and the filter forms'
// combo boxes: ExecuteSQL, the item-level query, the period start date,
// FillCombo and FindComboIndex.
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"
#include "report_framework/tests/fixtures.h"
#include "report_framework/tests/testcomponent.h"

namespace {

using com::Variant;

class SqlTest : public ::testing::Test {
protected:
    rfwtest::ReportDatabase db;
};

TEST_F(SqlTest, ExecuteSQLGivesTheRows) {
    Variant rs = rpt::ExecuteSQL("select FNumber, FName from t_Branch where FItemID > 1 order by FNumber");
    EXPECT_EQ(com::Get(rs, "RecordCount").ToLong(), 2);
    EXPECT_EQ(rpt::FieldValue(rs, "FName").ToString(), "东门店");
}

TEST_F(SqlTest, ExecuteSQLRaisesAgainWithItsSource) {
    // What the connection itself raises for the text ...
    const std::string bad = "select FNoSuchField from t_Branch";
    Variant connection = com::CreateObject("QELMAppConnection.AppConnection");
    const Raised direct = RaisedBy([&] { com::Call(connection, "Execute", rpt::PropsString(), bad); });
    ASSERT_NE(direct.number, 0);
    // ... reaches the caller with its number and text, from the connection's Execute.
    const Raised e = RaisedBy([&] { rpt::ExecuteSQL(bad); });
    EXPECT_EQ(e.number, direct.number);
    EXPECT_EQ(e.description, direct.description);
    EXPECT_NE(e.description.find("FNoSuchField"), std::string::npos);
    EXPECT_EQ(e.source, "QELMAppConnection.AppConnection:Execute");

    // So does a failure before the query: no database in the property string.
    rfwtest::SharedProps::Values()["PropsString"] = "UserName=Li;";
    const Raised none = RaisedBy([] { rpt::ExecuteSQL("select 1"); });
    EXPECT_NE(none.number, 0);
    EXPECT_EQ(none.source, "QELMAppConnection.AppConnection:Execute");
}

TEST_F(SqlTest, MaxItemLevel) {
    EXPECT_EQ(rpt::GetMaxItemLevel(4), 0);
    db.Exec("INSERT INTO t_Item VALUES (1, 4, 1, 0)");
    db.Exec("INSERT INTO t_Item VALUES (2, 4, 3, 0)");
    db.Exec("INSERT INTO t_Item VALUES (3, 4, 7, 1)");   // a detail item does not count
    db.Exec("INSERT INTO t_Item VALUES (4, 5, 9, 0)");   // another class
    EXPECT_EQ(rpt::GetMaxItemLevel(4), 3);
    EXPECT_EQ(rpt::GetMaxItemLevel(5), 9);
    EXPECT_EQ(rpt::GetMaxItemLevel(8), 0);
    db.Exec("DROP TABLE t_Item");
    EXPECT_EQ(RaisedBy([] { rpt::GetMaxItemLevel(4); }).source, "QELMAppConnection.AppConnection:Execute");
}

// The ledger data's system profile, as far as the period start asks it.
class Profile : public com::Object {
public:
    Variant Invoke(std::string_view name, com::CallType, com::Args& a) override {
        if (name == "GetSystemProfile") {
            calls.push_back(a[0].ToString() + "/" + a[1].ToString() + "/" + a[2].ToString());
            return a[1].ToString() == "StartYear" ? Variant("2024") : Variant(3);
        }
        if (name == "GLGetPeriodDate") {
            byRef = a.IsByRef(0) && a.IsByRef(1) && a[0].Type() == vb::vbLong && a[1].Type() == vb::vbLong;
            return Variant(vb::DateSerial(a[0].ToLong(), a[1].ToLong(), 1));
        }
        vb::Raise(vb::errNoSuchMember);
    }
    std::vector<std::string> calls;
    bool byRef = false;
};

TEST(PeriodStart, FirstDayOfTheStartPeriod) {
    auto profile = com::New<Profile>();
    com::RegisterClass("QELJOCGLView.GLData", [profile] {
        struct GLData : com::Object {
            com::Ptr<Profile> p;
            Variant Invoke(std::string_view name, com::CallType, com::Args&) override {
                if (name != "SystemProfile") vb::Raise(vb::errNoSuchMember);
                return Variant(p);
            }
        };
        auto g = com::New<GLData>();
        g->p = profile;
        return com::Ptr<com::Object>(g);
    });
    EXPECT_EQ(rpt::GetPeriodStartDate(), Variant(vb::DateSerial(2024, 3, 1)).ToString());
    EXPECT_EQ(profile->calls, (std::vector<std::string>{"IC/StartYear/0", "IC/StartPeriod/0"}));
    EXPECT_TRUE(profile->byRef);
    // The ledger objects are kept: a second call asks the same profile.
    EXPECT_TRUE(vb::Same(rpt::SystemProfile(), Variant(profile)));
    rpt::GetPeriodStartDate();
    EXPECT_EQ(profile->calls.size(), 4u);
}

class frmCombo : public ui::Form {
public:
    frmCombo() : Form("frmCombo") {
        cboLevel = Add<ui::ComboBox>("cboLevel");
        cboLevel->Style(ui::vbComboDropdownList);
        cboLevel->Click = [this] { ++clicks; };
    }
    com::Ptr<ui::ComboBox> cboLevel;
    int clicks = 0;
};

TEST(Combos, FillAndFind) {
    rfwtest::PublishedEnvironment env;
    env->Set("AppType", 1);
    auto form = com::New<frmCombo>();
    Variant combo(form->cboLevel);
    const rpt::ComboRow rows[] = {{5, "分店", 6}, {0, "商品类别", 7}, {2, "品牌", 1}, {0, "供应商", 7}};
    form->cboLevel->AddItem("旧的");
    rpt::FillCombo(combo, rows);
    ASSERT_EQ(form->cboLevel->ListCount(), 3);
    EXPECT_EQ(form->cboLevel->List(0), "商品类别");
    EXPECT_EQ(form->cboLevel->ItemData(1), 2);
    EXPECT_EQ(form->cboLevel->ListIndex(), 0);   // the first kept row whose item data is 0
    EXPECT_EQ(rpt::FindComboIndex(combo, 2), 1);
    EXPECT_EQ(rpt::FindComboIndex(combo, 0), 0);
    EXPECT_EQ(rpt::FindComboIndex(combo, 5), -1);

    rpt::FillCombo(combo, rows, 2);
    EXPECT_EQ(form->cboLevel->ListIndex(), 1);
    rpt::FillCombo(combo, rows, 99);   // no such row: the first entry
    EXPECT_EQ(form->cboLevel->ListIndex(), 0);

    env->Set("AppType", 4);
    rpt::FillCombo(combo, rows, 5);
    EXPECT_EQ(form->cboLevel->ListCount(), 3);
    EXPECT_EQ(form->cboLevel->List(form->cboLevel->ListIndex()), "分店");
    EXPECT_GT(form->clicks, 0);   // selecting by code raises Click, as the forms rely on

    // Rows that no entry of this edition keeps: an empty combo, nothing selected.
    const rpt::ComboRow branchOnly[] = {{5, "分店", 6}};
    env->Set("AppType", 1);
    rpt::FillCombo(combo, branchOnly);
    EXPECT_EQ(form->cboLevel->ListCount(), 0);
    EXPECT_EQ(form->cboLevel->ListIndex(), -1);
    EXPECT_EQ(rpt::FindComboIndex(combo, 5), -1);
    EXPECT_EQ(rpt::FindComboIndex(Variant::Nothing(), 5), -1);
    EXPECT_EQ(rpt::FindComboIndex(Variant(), 5), -1);
}

}  // namespace
