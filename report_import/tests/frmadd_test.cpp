#include <gtest/gtest.h>

#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/winmsg.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"

namespace {

using report_import::frmAdd;
using report_import::State;

// The host's frame: a window whose parent hears of removed menu entries.
class HostFrame : public com::Object {
    COM_DECLARE_MEMBERS(HostFrame)
public:
    static constexpr win::HWND kFrame = 0x7101, kMain = 0x7100;
    HostFrame() {
        win::SetParent(kFrame, kMain);
        win::SetMessageHandler(kMain, [this](win::HWND, uint32_t msg, intptr_t w, intptr_t l) -> intptr_t {
            if (msg == 1041 && w == 0 && l == 0) ++refreshes;
            return 0;
        });
    }
    ~HostFrame() override {
        win::RemoveMessageHandler(kMain);
        win::SetParent(kFrame, 0);
    }
    int refreshes = 0;
};

const com::Members* HostFrame::GetMembers() const {
    static const com::Members m = com::MakeMembers<HostFrame>({
        {"hwnd", com::PropGet, [](HostFrame&, com::Args&) -> com::Variant { return com::Variant(int(kFrame)); }},
    });
    return &m;
}

class FrmAddTest : public ::testing::Test {
protected:
    void Open(int16_t edition) {
        State().edition = edition;
        host = com::New<HostFrame>();
        State().hostFrame = com::Variant(static_cast<com::Object*>(host.get()));
        form = com::New<frmAdd>();
        form->Show();
    }
    void TearDown() override {
        if (form && form->IsLoaded()) form->Unload();
        State().hostFrame = com::Variant::Nothing();
    }
    int GridRows() {
        int n = 0;
        for (int r = 1; r <= form->fpReport->MaxRows(); ++r)
            if (!form->fpReport->Text(1, r).isEmpty()) ++n;
        return n;
    }
    int GridRowOf(const std::string& key) {
        for (int r = 1; r <= form->fpReport->MaxRows(); ++r)
            if (form->fpReport->Text(5, r).toStdString() == key) return r;
        return 0;
    }
    void Choose(ui::ComboBox& combo, const std::string& part) {
        for (int i = 0; i < combo.ListCount(); ++i)
            if (combo.List(i).find(part) != std::string::npos) return combo.ListIndex(i);
        ADD_FAILURE() << "no item " << part;
    }

    importtest::AcctSet set;
    com::Ptr<HostFrame> host;
    com::Ptr<frmAdd> form;
};

TEST_F(FrmAddTest, ListsImportedAndRegisteredReports) {
    Open(2);
    ASSERT_EQ(form->RptCbo->ListCount(), 2);
    // The key sits after the blanks, out of sight.
    EXPECT_EQ(form->RptCbo->List(0), "商品进销存查询（自定义）" + std::string(100, ' ') + "|QEL_GOODSMOVE");
    EXPECT_EQ(form->MdlCbo->List(0), "0:采购管理");
    for (int i = 0; i < form->MdlCbo->ListCount(); ++i) {
        const std::string item = form->MdlCbo->List(i);
        EXPECT_TRUE(item.rfind("5:", 0) && item.rfind("6:", 0) && item.rfind("19:", 0)) << item;
    }
    EXPECT_EQ(GridRows(), 2);
    const int row = GridRowOf("QEL_STORESALES");
    ASSERT_GT(row, 0);
    EXPECT_EQ(form->fpReport->Text(1, row).toStdString(), "门店销售汇总（自定义）");
    EXPECT_EQ(form->fpReport->Text(0, 0).toStdString(), "序号");
    EXPECT_EQ(form->fpReport->Text(2, 0).toStdString(), "所属模块");
    EXPECT_TRUE(form->fpReport->ColHidden(3) && form->fpReport->ColHidden(4) && form->fpReport->ColHidden(5));
    EXPECT_FALSE(form->fpReport->ColHidden(1));
    EXPECT_TRUE(form->fpReport->LockedAt(1, 1));
    ui::test::Process(50);
    ui::test::Screenshot(*form, "frmAdd");
}

TEST_F(FrmAddTest, AddRegistersTheChosenReportInTheChosenModule) {
    set.Cn().Execute("insert into T_RepList(FRepKey,FRepName) values('QEL_NEWRPT','新|报表')");
    Open(2);
    ui::test::Script script;
    ui::script::OnMsgBox("请选择报表!", ui::vbOK);
    form->cmdSave->Click();
    Choose(*form->RptCbo, "|QEL_NEWRPT");
    ui::script::OnMsgBox("请选择TEV系统模块!", ui::vbOK);
    form->cmdSave->Click();
    Choose(*form->MdlCbo, "21:");
    form->cmdSave->Click();
    // A name with "|" keeps its key: the key is what follows the last "|".
    EXPECT_EQ(set.Value("select FCaption from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/QEL_NEWRPT'").Str(),
              "新|报表");
    EXPECT_EQ(GridRows(), 3);
    EXPECT_GT(GridRowOf("QEL_NEWRPT"), 0);
    EXPECT_FALSE(State().changed);   // adding is no change for the host
    // The same report again: the edition refuses it.
    Choose(*form->RptCbo, "|QEL_NEWRPT");
    Choose(*form->MdlCbo, "21:");
    ui::script::OnMsgBox("本帐套中已存在报表[新|报表],添加失败!", ui::vbOK);
    form->cmdSave->Click();
    EXPECT_EQ(GridRows(), 3);
}

TEST_F(FrmAddTest, DeletionsAskAndTellTheHostOncePerRemoval) {
    Open(2);
    ui::test::Script script;
    form->fpReport->SetActiveCell(1, GridRowOf("QEL_STORESALES"));
    // No: nothing happens.
    ui::script::OnMsgBox("确定要删除选中的报表吗?", ui::vbNo);
    form->cmdDelete[0]->Click();
    EXPECT_EQ(GridRows(), 2);
    EXPECT_EQ(host->refreshes, 0);

    // From the menu only: the definition stays, the rights and ICReport rows go.
    form->fpReport->SetActiveCell(1, GridRowOf("QEL_STORESALES"));
    ui::script::OnMsgBox("确定要删除选中的报表吗?", ui::vbYes);
    form->cmdDelete[0]->Click();
    EXPECT_EQ(host->refreshes, 1);
    EXPECT_TRUE(State().changed);
    EXPECT_EQ(GridRows(), 1);
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='QEL_STORESALES'"), 1);
    EXPECT_EQ(set.Count("select * from ICReport where FProcedure='VOSKReportEngine.rptX/QEL_STORESALES'"), 0);
    EXPECT_EQ(set.Count("select * from t_ObjectAccess where FObjectType=81 and FObjectID=1"), 0);
    // One report remains: the type and group stay.
    EXPECT_EQ(set.Count("select * from t_GroupAccessType where FIsdefined=1"), 1);
    EXPECT_EQ(set.Count("select * from t_ObjectType where FObjectType=81 and FObjectID=0"), 1);

    // Registered again: new rows throughout.
    Choose(*form->RptCbo, "|QEL_STORESALES");
    Choose(*form->MdlCbo, "21:");
    form->cmdSave->Click();
    EXPECT_EQ(GridRows(), 2);
    EXPECT_EQ(set.Count("select * from ICReport where FProcedure='VOSKReportEngine.rptX/QEL_STORESALES'"), 1);
    EXPECT_EQ(set.Value("select FObjectID from ICReport where FProcedure='VOSKReportEngine.rptX/QEL_STORESALES'").Lng(), 3);

    // Completely, both: the last removes the type and the group.
    for (const char* key : {"QEL_STORESALES", "QEL_GOODSMOVE"}) {
        form->fpReport->SetActiveCell(1, GridRowOf(key));
        ui::script::OnMsgBox("确定要彻底删除选中的报表吗?", ui::vbYes);
        form->cmdDelete[1]->Click();
        EXPECT_EQ(set.Count(std::string("select * from T_RepList where FRepKey='") + key + "'"), 0);
    }
    EXPECT_EQ(host->refreshes, 3);
    EXPECT_EQ(GridRows(), 0);
    EXPECT_EQ(form->RptCbo->ListCount(), 0);
    EXPECT_EQ(set.Count("select * from t_GroupAccessType where FIsdefined=1"), 0);
    EXPECT_EQ(set.Count("select * from t_ObjectType where FIsdefined=1"), 0);
    EXPECT_EQ(set.Count("select * from t_ObjectAccessType where FIsdefined=1"), 0);
}

TEST_F(FrmAddTest, RemovingFromTheMenuTakesOnlyThatKeysDeskItems) {
    set.Cn().Execute("insert into t_AP_DeskItem(FUserID,FName,FOpenAction,FOpenParam) values(16394,'a',0,'CustRptType=import;RptID=QEL_STORESALES')");
    set.Cn().Execute("insert into t_AP_DeskItem(FUserID,FName,FOpenAction,FOpenParam) values(16394,'b',0,'CustRptType=import;RptID=QEL_STORESALES2')");
    Open(2);
    ui::test::Script script;
    form->fpReport->SetActiveCell(1, GridRowOf("QEL_STORESALES"));
    ui::script::OnMsgBox("确定要删除选中的报表吗?", ui::vbYes);
    form->cmdDelete[0]->Click();
    EXPECT_EQ(set.Count("select * from t_AP_DeskItem where FName='a'"), 0);
    EXPECT_EQ(set.Count("select * from t_AP_DeskItem where FName='b'"), 1);
}

TEST_F(FrmAddTest, WithoutAHostFrameNothingIsSent) {
    Open(2);
    State().hostFrame = com::Variant::Nothing();
    ui::test::Script script;
    form->fpReport->SetActiveCell(1, GridRowOf("QEL_GOODSMOVE"));
    ui::script::OnMsgBox("确定要删除选中的报表吗?", ui::vbYes);
    form->cmdDelete[0]->Click();
    EXPECT_EQ(host->refreshes, 0);
    EXPECT_EQ(GridRows(), 1);
}

TEST_F(FrmAddTest, AnUnknownEditionHasNoEditionObject) {
    Open(3);
    EXPECT_EQ(form->EditionObject(), nullptr);
    EXPECT_EQ(form->RptCbo->ListCount(), 2);
    EXPECT_EQ(form->MdlCbo->ListCount(), 0);
    EXPECT_EQ(GridRows(), 0);
    form->fpReport->SetActiveCell(1, 1);
    form->cmdDelete[1]->Click();   // no question, nothing removed
    EXPECT_EQ(set.Count("select * from T_RepList"), 2);
}

TEST_F(FrmAddTest, UnloadClosesTheConnection) {
    Open(2);
    form->Unload();
    EXPECT_FALSE(State().cn);
}

}  // namespace
