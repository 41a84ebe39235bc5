// The condition dialog offscreen: groups built from T_RepFilter rows (in
// twips), saved values, the conditions, the title lines and the look-ups.
#include <gtest/gtest.h>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/filterscheme/lookup.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/win/settings.h"
#include "report_engine/frmcondition.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Variant;
namespace script = ui::script;
namespace test = ui::test;

struct Row {
    std::string caption, markFrom, filterFrom, to, markTo, filterTo, type, sel, group;
};

struct ConditionTest : ::testing::Test {
    void SetUp() override {
        static const std::string file = SmallFile("condition");
        cn = Open(file);
        eng::SqlConn() = AsVariant(cn);
        eng::LocDBConn() = AsVariant(cn);
    }
    // A report on road "1" with these filter rows; the dialog after InitData.
    com::Ptr<eng::FrmCondition> Dialog(const std::string& key, const std::vector<Row>& rows) {
        Exec(*cn, "DELETE FROM T_RepList WHERE FRepKey=" + eng::Quote(key));
        Exec(*cn, "DELETE FROM T_RepFilter WHERE FRepKey=" + eng::Quote(key));
        Exec(*cn, "INSERT T_RepList (FRepKey, FRepName, FRepSub, FRepPluginSvr) VALUES (" + eng::Quote(key) +
                      ", N'测试报表', '1', '')");
        int i = 0;
        for (const Row& r : rows)
            Exec(*cn, "INSERT T_RepFilter (FRepKey, FCaption, FMarkNameFrom, FFilterFrom, FTo, FMarkNameTo, "
                      "FFilterTo, FCtrlType, FCtrlSel, FIndex, FGroupStr) VALUES (" +
                          eng::Quote(key) + ", " + eng::Quote(r.caption) + ", " + eng::Quote(r.markFrom) + ", " +
                          eng::Quote(r.filterFrom) + ", " + eng::Quote(r.to) + ", " + eng::Quote(r.markTo) + ", " +
                          eng::Quote(r.filterTo) + ", " + eng::Quote(r.type) + ", " + eng::Quote(r.sel) + ", " +
                          std::to_string(++i) + ", " + eng::Quote(r.group) + ")");
        auto f = com::New<eng::FrmCondition>();
        std::string k = key, none;
        EXPECT_TRUE(f->InitData(k, none));
        return f;
    }
    com::Ptr<ado::Connection> cn;
};

const Row kDate{"业务日期", "FBDATE", "b.FDate>='?'", "至", "FEDATE", "b.FDate<='?'", "DTP", " ", ""};
const Row kItem{"商品代码", "FITEM", "i.FNumber>='?'", "至", "FITEM2", "i.FNumber<='?'", "CDTXT", "4", ""};

TEST_F(ConditionTest, OneDateAndOneItemGroup) {
    auto f = Dialog("L1", {kDate, kItem});
    EXPECT_TRUE(f->fradate->Visible());
    EXPECT_EQ(f->fradate->Left(), 120);
    EXPECT_EQ(f->fradate->Top(), 480);
    EXPECT_EQ(f->fradate->Height(), 740);
    EXPECT_TRUE(f->fraItem->Visible());
    EXPECT_EQ(f->fraItem->Top(), 1370);
    EXPECT_EQ(f->fraItem->Height(), 725);
    EXPECT_TRUE(f->cmdItemf(0)->Visible());
    EXPECT_TRUE(f->cmdItemt(0)->Visible());
    EXPECT_FALSE(f->fracmb->Visible());
    EXPECT_EQ(f->fracmb->Left(), 120);
    EXPECT_EQ(f->fracmb->Top(), 3360);
    EXPECT_EQ(f->fracmb->Width(), 6045);
    EXPECT_EQ(f->DtpBDate(0)->Tag(), "b.FDate>='?'/ /FBDATE/业务日期/");
    EXPECT_EQ(f->lblDateFrom(0)->Caption(), "业务日期");
    EXPECT_EQ(f->lblcapt(0)->Caption(), "至");
    f->Show();
    test::Process();
    test::Screenshot(*f, "condition");
    f->Unload();
}

TEST_F(ConditionTest, LayoutEdgeCases) {
    {   // two item rows, no date row; spaces as the look-up key
        Row spaced = kItem;
        spaced.sel = "  ";
        auto f = Dialog("L2", {kItem, spaced});
        EXPECT_FALSE(f->fradate->Visible());
        EXPECT_EQ(f->fraItem->Top(), 480);
        EXPECT_EQ(f->fraItem->Height(), 1025);
        EXPECT_EQ(f->lblcap(1)->Top(), 600);
        EXPECT_EQ(f->lblcapt(1)->Top(), 600);
        EXPECT_EQ(f->txtItemf(1)->Top(), 555);
        EXPECT_EQ(f->cmdItemt(1)->Top(), 555);
        EXPECT_EQ(f->txtItemf(1)->Left(), 1200);
        EXPECT_FALSE(f->cmdItemf(1)->Visible());
        EXPECT_FALSE(f->cmdItemt(1)->Visible());
        EXPECT_EQ(f->TagField(*f->txtItemf(1), 1), "  ");
        f->Unload();
    }
    {   // lower-case kind builds, a leading blank builds nothing; a to part alone
        Row lower = kDate, blank = kDate, toOnly = kDate;
        lower.type = "dtp";
        blank.type = " DTP";
        toOnly.filterFrom = "";
        auto f = Dialog("L3", {toOnly, blank, lower});
        EXPECT_EQ(f->DtpBDate.Count(), 2);
        EXPECT_FALSE(f->DtpBDate(0)->Visible());
        EXPECT_TRUE(f->DtpEDate(0)->Visible());
        EXPECT_TRUE(f->DtpBDate(1)->Visible());
        EXPECT_EQ(f->DtpBDate(1)->Top(), 540);
        EXPECT_EQ(f->lblDateFrom(1)->Top(), 585);
        EXPECT_EQ(f->fradate->Height(), 1040);
        EXPECT_FALSE(f->fraItem->Visible());
        f->Unload();
    }
    {   // an item row with only a from part; list rows fill four slots
        Row fromOnly = kItem;
        fromOnly.filterTo = "";
        std::vector<Row> rows{fromOnly};
        for (int i = 0; i < 5; ++i)
            rows.push_back({"排序" + std::to_string(i), "FSORT" + std::to_string(i), "a,,b c", "", "", "", "CMB", "", ""});
        rows[1].filterFrom = "";
        auto f = Dialog("L4", rows);
        EXPECT_TRUE(f->txtItemf(0)->Visible());
        EXPECT_FALSE(f->txtItemt(0)->Visible());
        EXPECT_FALSE(f->lblcapt(0)->Visible());
        EXPECT_FALSE(f->cmdItemt(0)->Visible());
        EXPECT_TRUE(f->fracmb->Visible());
        EXPECT_EQ(f->lblcmb(3)->Caption(), "排序3");
        EXPECT_EQ(f->cmb(0)->ListCount(), 0);
        ASSERT_EQ(f->cmb(1)->ListCount(), 3);
        EXPECT_EQ(f->cmb(1)->List(1), "");
        EXPECT_EQ(f->cmb(1)->List(2), "b c");
        EXPECT_EQ(f->cmb(1)->Tag(), "FSORT1");
        f->Unload();
    }
}

TEST_F(ConditionTest, ASlashInADefinitionValueDoesNotShiftTheTag) {
    Row r = kItem;
    r.filterFrom = "i.FNumber like '?/%'";
    r.caption = "代码/名称";
    auto f = Dialog("SL", {r});
    EXPECT_EQ(f->txtItemf(0)->Tag(), "i.FNumber like '?/%'/4/FITEM/代码/名称/");
    EXPECT_EQ(f->TagField(*f->txtItemf(0), 2), "FITEM");
    EXPECT_EQ(f->TagField(*f->txtItemf(0), 3), "代码/名称");
    f->txtItemf(0)->Text("01");
    Variant v = f->ReturnVal();
    EXPECT_EQ(com::Get(v, "Item", "strFilter").Str(), "FITEM|i.FNumber like '01/%'&FITEM2|1=1");
    f->Unload();
}

TEST_F(ConditionTest, ConditionsTitlesAndSavedValues) {
    test::Script s;
    Forget("CV");
    win::SaveSetting("TEVReportCenter", "CV", "DtpBDate", "2024-03-01");
    win::SaveSetting("TEVReportCenter", "CV", "DtpEDate", "not a date");
    Row grouped = kItem;
    grouped.group = "b.FItemID";
    auto f = Dialog("CV", {kDate, grouped});
    EXPECT_EQ(vb::Format(f->DtpBDate(0)->Value(), "yyyy-mm-dd"), "2024-03-01");
    EXPECT_EQ(vb::Format(f->DtpEDate(0)->Value(), "yyyy-mm-dd"), vb::Format(Variant(vb::Date()), "yyyy-mm-dd"));
    EXPECT_EQ(f->txtItemf(0)->Text(), "");
    f->DtpEDate(0)->Value(Variant("2024-03-31"));
    f->txtItemt(0)->Text("x' or '1'='1");

    f->txtItemf(0)->Text("   ");

    script::OnModal("FrmCondition", [&](ui::Form&) { test::Click(*f->cmdOK); });
    f->Show(ui::vbModal);
    EXPECT_EQ(f->Tag(), "OK");
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "CV", "DtpEDate"), "2024-03-31");
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "CV", "txtItemt0"), "x' or '1'='1");
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "CV", "txtItemf0"), "   ");

    Variant v = f->ReturnVal();
    EXPECT_EQ(com::Get(v, "Item", "strFilter").Str(),
              "FBDATE|b.FDate>='2024-03-01 00:00:00'&FEDATE|b.FDate<='2024-03-31 23:59:59'&"
              "FITEM|i.FNumber>='   '&FITEM2|i.FNumber<='x'' or ''1''=''1'");
    EXPECT_EQ(com::Get(v, "Item", "FGroupStr").Str(), "");
    EXPECT_EQ(com::Get(v, "Item", "FITEM2").Str(), "x' or '1'='1");
    EXPECT_EQ(com::Get(v, "Item", "Name").Str(), "测试报表");
    EXPECT_EQ(com::Get(v, "Item", "FRepSub").Str(), "1");
    EXPECT_EQ(com::Get(v, "Item", "REP_KEY_Ex").Str(), "");
    EXPECT_TRUE(com::Call(v, "Exists", "RPT_SUB").ToBool());

    Variant title = f->ReturnFilterTitle();
    ASSERT_EQ(com::Get(title, "Count").ToLong(), 3);
    auto line = [&](int i, const char* k) { return com::Get(com::Get(title, "Item", i), "Item", k).Str(); };
    EXPECT_EQ(line(1, "FCaption"), "业务日期2024-03-01");
    EXPECT_EQ(line(2, "FCaption"), "至2024-03-31");
    EXPECT_EQ(line(2, "Findex"), "1");
    EXPECT_EQ(line(3, "FCaption"), "商品代码从--到x' or '1'='1");
    EXPECT_EQ(line(3, "Findex"), "2");

    f->txtItemf(0)->Text("");
    f->txtItemt(0)->Text("");
    v = f->ReturnVal();
    EXPECT_EQ(com::Get(v, "Item", "FGroupStr").Str(), "FITEM|b.FItemID;FITEM2|b.FItemID;");
    f->Unload();
    EXPECT_TRUE(f->ReturnFilterTitle().IsNothing());

    // The next opening shows the confirmed values.
    auto again = Dialog("CV", {kDate, grouped});
    EXPECT_EQ(vb::Format(again->DtpEDate(0)->Value(), "yyyy-mm-dd"), "2024-03-31");
    EXPECT_EQ(again->txtItemt(0)->Text(), "x' or '1'='1");
    script::OnModal("FrmCondition", [&](ui::Form&) { test::Click(*again->cmdCacel); });
    again->Show(ui::vbModal);
    EXPECT_EQ(again->Tag(), "CANCEL");
    again->Unload();
}

TEST_F(ConditionTest, TheLookUpIsReachedByButtonAndF7) {
    test::Script s;
    Exec(*cn, "INSERT t_Item (FItemID, FItemClassID, FNumber, FName, FDeleted, FDetail) VALUES (9001, 4, '9.01', N'可乐', 0, 1)");
    Exec(*cn, "INSERT t_ICItem (FItemID, FNumber, FName) VALUES (9001, '9.01', N'可乐')");
    Row unknown = kItem;
    unknown.sel = "999";
    auto f = Dialog("LU", {kItem, unknown});
    f->Show();
    int shown = 0;
    script::OnModalAs<ui::filter::frmLookup>("frmLookup", [&](ui::filter::frmLookup& p) {
        ++shown;
        for (int i = 0; i < p.lstItems->ListCount(); ++i)
            if (p.lstItems->List(i).rfind("9.01 ", 0) == 0) p.lstItems->ListIndex(i);
        test::Click(*p.cmdOK);
    });
    test::Click(*f->cmdItemf(0));
    EXPECT_EQ(f->txtItemf(0)->Text(), "9.01");
    script::OnModalAs<ui::filter::frmLookup>("frmLookup", [&](ui::filter::frmLookup& p) {
        ++shown;
        test::Click(*p.cmdCancel);
    });
    int key = 118, shift = 0;
    f->txtItemt(0)->Fire(f->txtItemt(0)->KeyDown, "KeyDown", key, shift);
    EXPECT_EQ(f->txtItemt(0)->Text(), "");
    EXPECT_EQ(shown, 2);
    // An unknown class says so and leaves the box as it was.
    f->txtItemf(1)->Text("kept");
    script::OnMsgBox("999", ui::vbOK);
    test::Click(*f->cmdItemf(1));
    EXPECT_EQ(f->txtItemf(1)->Text(), "kept");
    EXPECT_FALSE(eng::NoObject(eng::SqlConn()));
    f->Unload();
}

TEST_F(ConditionTest, DefinitionsThatCannotBeShown) {
    test::Script s;
    auto f = com::New<eng::FrmCondition>();
    std::string missing = "no such report", none;
    EXPECT_FALSE(f->InitData(missing, none));
    Exec(*cn, "INSERT T_RepList (FRepKey, FRepName, FRepSub, FRepPluginSvr) VALUES ('PL', N'插件', '0', '')");
    Exec(*cn, "INSERT T_RepList (FRepKey, FRepName, FRepSub, FRepPluginSvr) VALUES ('NF', N'无条件', '1', '')");
    script::OnMsgBox("报表由插件实现,插件名不可为空，请修改报表信息!", ui::vbOK);
    script::OnMsgBox("过滤条件为空，请为报表添加过滤条件!", ui::vbOK);
    std::string pl = "PL", nf = "NF";
    EXPECT_FALSE(f->InitData(pl, none));
    EXPECT_FALSE(f->InitData(nf, none));
    f->Unload();
}

}  // namespace
