// The components behind the built-in functions and the main window's side
// commands: their windows show the logged-in account set's data, the report
// centre gives back a menu-tool tag, the module setting saves the user's
// choice, and what this installation lacks is said so.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QTreeWidget>

#include "outside/common/appcontext.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

using com::Variant;
using outside::test::Demo;
using outside::test::Find;
namespace script = ui::script;

namespace {

Variant New(const char* progid) { return Variant(com::CreateObject(progid)); }

int64_t Count(const std::string& sql) {
    auto cn = Demo().Open();
    return int64_t(ado::Query(*cn, sql, {})->Value(0).Dbl());
}

// Expects the list window once: its title, its row count, then closes it.
void ExpectList(const std::string& title, int64_t rows) {
    script::OnModal("frmDataList", [title, rows](ui::Form& f) {
        EXPECT_EQ(f.Caption(), title);
        EXPECT_EQ(Find<ui::ListView>(f, "lvwRows").ItemCount(), rows) << title;
        if (rows == 0) {
            EXPECT_EQ(Find<ui::Label>(f, "lblInfo").Caption(), "本账套没有" + title + "资料。");
        }
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
}

class Views : public ::testing::Test {
protected:
    void SetUp() override { outside::AppContextHolder::Instance()->NewContext(Demo().AdminProps()); }
    ui::test::Script script_;
};

TEST_F(Views, ListsOfTheBuiltInFunctions) {
    ExpectList("系统参数", Count("SELECT COUNT(*) FROM t_SystemProfile"));
    com::Call(New("QELSysMaintain.SysFace"), "Show", 0);
    ExpectList("凭证", 0);
    com::Call(New("QELVchExp.ExpView"), "ViewVchExp");
    ExpectList("凭证模板", 0);
    com::Call(New("QELGLVchTemplate.VchView"), "LoadTemp");
    ExpectList("商品", Count("SELECT COUNT(*) FROM t_ICItem"));
    com::Call(New("QELExImItem.clsExInItem"), "Show", 627.0);
    struct {
        double code;
        const char* title;
        const char* count;
    } base[] = {
        {46, "门店", "SELECT COUNT(*) FROM t_ls_branchshop"},
        {49, "收银员", "SELECT COUNT(*) FROM t_ls_cashier"},
        {620, "付款方式", "SELECT COUNT(*) FROM t_pos_paymenttype"},
        {621, "会员类型", "SELECT COUNT(*) FROM T_Pos_VipType"},
        {624, "收银机", "SELECT COUNT(*) FROM t_Pos_RegPos WHERE isdelete = '0'"},
        {47, "基础资料", "SELECT COUNT(*) FROM t_Item WHERE FItemClassID = 47 AND FDeleted = 0"},
    };
    for (auto& b : base) {
        ExpectList(b.title, Count(b.count));
        com::Call(New("QELLSBaseData.BaseDataManage"), "ShowBaseData", b.code);
    }
    EXPECT_GT(Count("SELECT COUNT(*) FROM t_ls_branchshop"), 0);
}

TEST_F(Views, WhatThisInstallationLacksIsSaid) {
    script::OnMsgBox("未提供数据导入导出向导", ui::vbOK);
    EXPECT_FALSE(com::Call(New("QELWizardExpAndImp.clsForm"), "ShowForm", 1).ToBool());
    script::OnMsgBox("未提供组装模板", ui::vbOK);
    Variant used = false, id = 0;
    EXPECT_FALSE(com::Call(New("QEL_CC_PlugIns.clsStockInfo"), "ShowTemplate", Variant::Integer(0), com::ByRef(used),
                           com::ByRef(id), false)
                     .ToBool());
    script::OnMsgBox("没有在线服务", ui::vbOK);
    Variant text = "", flag = false;
    com::Call(New("TEVOnlineUpdateLib.clsOnlineUpdate"), "CallOnlineService", com::ByRef(text), 101, com::ByRef(flag));
    // Without a login the windows cannot open.
    outside::test::NoContext();
    EXPECT_EQ(ErrorOf([] { com::Call(New("QELSysMaintain.SysFace"), "Show", 0); }), 91);
}

TEST_F(Views, ReportCentreGivesTheChosenReportsTag) {
    script::OnModal("frmDataList", [](ui::Form& f) {
        auto& list = Find<ui::ListView>(f, "lvwRows");
        ASSERT_GT(list.ItemCount(), 0);
        // What a user knows a report by: its number and its name.
        ASSERT_EQ(list.ColumnCount(), 2);
        EXPECT_EQ(list.ColumnText(1), "功能号");
        EXPECT_EQ(list.ColumnText(2), "报表");
        for (int i = 1; i <= list.ItemCount(); ++i) {
            const std::string name = list.Item(i)->SubItems(1);
            EXPECT_FALSE(name.empty()) << list.Item(i)->Text();
            EXPECT_EQ(name.find("Rpt"), std::string::npos) << name;
            EXPECT_EQ(name.find("List_"), std::string::npos) << name;
        }
        auto item = list.FindItem("1028");   // 库存查询表
        ASSERT_TRUE(item);
        EXPECT_EQ(item->SubItems(1), "库存查询表");
        list.SelectedItem(item);
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    Variant center = New("QELReport.ReportCenter");
    const std::string tag = com::Call(center, "Show").ToString();
    EXPECT_EQ(tag.substr(0, tag.find(",库存查询表")), "302,Rpt302");
    int fields = 1;
    for (char c : tag) fields += c == ',';
    EXPECT_EQ(fields, 10) << tag;
    EXPECT_NE(tag.find(",0,0,Rpt302,QELRpt.Application,库存查询表.htm,"), std::string::npos) << tag;
    // Nothing chosen: an empty tag.
    script::OnModal("frmDataList", [](ui::Form& f) { ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel")); });
    EXPECT_EQ(com::Call(center, "Show").ToString(), "");
}

// The report centre as the user works it: the chosen row, with the list
// focused, shows its number and name (their pixels are drawn over the
// selection), its rows are taller than their letters, and a larger window
// gives the list the room.
TEST_F(Views, TheReportCentresFocusedSelectionShowsItsTextAndItsListGrowsWithTheWindow) {
    bool shown = false;
    script::OnModal("frmDataList", [&](ui::Form& f) {
        shown = true;
        auto& list = Find<ui::ListView>(f, "lvwRows");
        auto* tree = qobject_cast<QTreeWidget*>(list.widget());
        ASSERT_NE(tree, nullptr);
        auto item = list.FindItem("1028");   // 库存查询表
        ASSERT_TRUE(item);
        list.SelectedItem(item);
        list.SetFocus();
        ui::test::Process();
        ASSERT_TRUE(tree->hasFocus());
        QTreeWidgetItem* row = tree->currentItem();
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isSelected());
        ASSERT_EQ(row->text(1).toStdString(), "库存查询表");
        // Rows with room above and below their letters.
        const QRect r = tree->visualItemRect(row);
        EXPECT_GE(r.height(), QFontMetrics(tree->font()).height() + 6);
        // The selected row's text is drawn: in each column's part of the
        // row, pixels far from the selection's colour make up its letters.
        const QImage shot = tree->viewport()->grab().toImage();
        ui::test::Screenshot(f, "report-centre-selected-focused");
        const QColor selection = tree->palette().color(QPalette::Active, QPalette::Highlight);
        for (int col = 0; col < 2; ++col) {
            const QRect cell(tree->columnViewportPosition(col) + 2, r.top() + 2, tree->columnWidth(col) - 6,
                             r.height() - 4);
            int background = 0, letters = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right() && x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    const int d = std::abs(c.red() - selection.red()) + std::abs(c.green() - selection.green()) +
                                  std::abs(c.blue() - selection.blue());
                    if (d < 40) ++background;
                    else if (d > 100) ++letters;
                }
            EXPECT_GT(background, cell.width() * cell.height() / 3) << "column " << col << " is painted as selected";
            EXPECT_GT(letters, 20) << "column " << col << "'s text is drawn";
        }

        // A larger window: the list grows by as much, the buttons stay in
        // the lower right corner.
        const QSize listBefore = tree->size();
        f.Move(f.Left(), f.Top(), f.Width() + 3000, f.Height() + 1500);
        ui::test::Process();
        EXPECT_NEAR(tree->width(), listBefore.width() + ui::TwipsToPixelsX(3000), 2);
        EXPECT_NEAR(tree->height(), listBefore.height() + ui::TwipsToPixelsY(1500), 2);
        const QWidget* client = tree->parentWidget();
        for (const char* name : {"cmdOK", "cmdCancel"}) {
            const QWidget* b = Find<ui::CommandButton>(f, name).widget();
            EXPECT_TRUE(client->rect().contains(b->geometry())) << name;
            EXPECT_LT(client->height() - b->geometry().bottom(), 20) << name;
            EXPECT_GT(b->geometry().top(), tree->geometry().bottom()) << name;
        }
        EXPECT_LT(client->width() - Find<ui::CommandButton>(f, "cmdCancel").widget()->geometry().right(), 20);
        ui::test::Screenshot(f, "report-centre-enlarged");
        ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
    });
    EXPECT_EQ(com::Call(New("QELReport.ReportCenter"), "Show").ToString(), "");
    EXPECT_TRUE(shown);
}

TEST_F(Views, ModuleSettingSavesTheUsersChoice) {
    auto cn = Demo().Open();
    auto shown = [&] {
        return ado::Query(*cn, "SELECT FSubFNCString FROM t_UserMainIsShow WHERE FUserID = 16394", {})->Value(0).Str();
    };
    const std::string before = shown();
    Variant setting = New("QELDataTabFlowSetting.TabViewSetting");
    Variant props = Demo().AdminProps(), conn = Variant(cn), mode = 0;

    // Cancel changes nothing.
    script::OnModal("frmModuleSetting", [](ui::Form& f) { ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel")); });
    com::Call(setting, "ShowForm", props, com::ByRef(conn), com::ByRef(mode));
    EXPECT_FALSE(com::Get(setting, "ModeChanged").ToBool());
    EXPECT_EQ(shown(), before);

    // Taking the purchase module (0) off is saved, and the console is told.
    script::OnModal("frmModuleSetting", [](ui::Form& f) {
        auto& list = Find<ui::ListView>(f, "lvwModules");
        auto item = list.Item("M0");
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->Checked());
        item->Checked(false);
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    com::Call(setting, "ShowForm", props, com::ByRef(conn), com::ByRef(mode));
    EXPECT_TRUE(com::Get(setting, "ModeChanged").ToBool());
    EXPECT_EQ(shown().rfind("(1,", 0), 0u) << shown();
    ado::Exec(*cn, "UPDATE t_UserMainIsShow SET FSubFNCString = ? WHERE FUserID = 16394", {before});
}

}  // namespace
