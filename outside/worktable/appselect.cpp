// QELAppSetting.CAppSelect: the work table's item chooser. ShowAppSelect(panel)
// lists the logged-in account set's functions that belong on the panel (a
// function panel of the work table: BaseInfo, SeqBook or Report, or the
// Desktop) and are not yet on the user's work table, each with a check box.
// OK adds the checked ones at the end of the user's work table (rows of
// t_MF_TableItem) and answers True; Cancel, or OK with nothing checked,
// changes nothing and answers False. The caller reloads the panel itself.
#include <string>
#include <vector>

#include "outside/common/appcontext.h"
#include "outside/ui/datalist.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "QELAppSetting.CAppSelect";

// The functions a panel of the work table shows: the same choice of function
// types and modules as the page makes when it loads the panel.
const char* PanelCondition(const std::string& panel) {
    if (panel == "Desktop") return "b.FDetailFuncType=1 AND d.FModuleID<>6 AND d.FModuleID<>5";
    if (panel == "BaseInfo") return "(d.FModuleID=19 OR b.FDetailFuncType=2) AND b.FFuncID<>39";
    if (panel == "SeqBook") return "b.FDetailFuncType=-2 AND d.FModuleID<>19 AND d.FModuleID<>10";
    if (panel == "Report") return "b.FDetailFuncType=-1 AND d.FModuleID<>6";
    return nullptr;
}

std::string PanelFunctions(const char* condition) {
    return std::string("FROM t_MF_FuncInfo b INNER JOIN t_MF_ModuleFunc c ON c.FFuncID=b.FFuncID "
                       "INNER JOIN t_MF_SubModule d ON c.FModuleID=d.FModuleID WHERE ") +
           condition;
}

class frmAppSelect : public ui::Form {
public:
    frmAppSelect(com::Ptr<ado::Connection> cn, int32_t user, const char* condition)
        : Form("frmAppSelect"), cn_(std::move(cn)), user_(user), condition_(condition) {
        Caption("添加工作台项目");
        StartUpPosition(ui::vbStartUpScreen);
        ClientSize(5400, 5400);
        lblInfo = Add<ui::Label>("lblInfo");
        lblInfo->Move(120, 120, 5160, 255);
        lvwFuncs = Add<ui::ListView>("lvwFuncs");
        lvwFuncs->View(ui::lvwReport);
        lvwFuncs->Checkboxes(true);
        lvwFuncs->FullRowSelect(true);
        lvwFuncs->LabelEdit(1);
        lvwFuncs->AddColumn("功能", 4800);
        lvwFuncs->Move(120, 480, 5160, 4320);
        cmdOK = Add<ui::CommandButton>("cmdOK");
        cmdOK->Caption("确定(&O)");
        cmdOK->Default(true);
        cmdOK->Move(2760, 4920, 1200, 375);
        cmdOK->Click = [this] { cmdOK_Click(); };
        cmdCancel = Add<ui::CommandButton>("cmdCancel");
        cmdCancel->Caption("取消(&C)");
        cmdCancel->Cancel(true);
        cmdCancel->Move(4080, 4920, 1200, 375);
        cmdCancel->Click = [this] { Unload(); };
    }
    com::Ptr<ui::Label> lblInfo;
    com::Ptr<ui::ListView> lvwFuncs;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;
    bool added = false;

private:
    void Form_Load() override {
        auto rs = ado::Query(*cn_,
                             "SELECT b.FFuncID, MIN(b.FCaption) " + PanelFunctions(condition_) +
                                 " AND NOT EXISTS (SELECT 1 FROM t_MF_TableItem a WHERE a.FID=b.FFuncID AND "
                                 "a.FUserID=?) GROUP BY b.FFuncID ORDER BY b.FFuncID",
                             {user_});
        for (; !rs->Eof(); rs->MoveNext()) {
            const int32_t id = rs->Value(0).ToLong();
            lvwFuncs->AddItem(rs->Value(1).Str(), "F" + std::to_string(id));
            ids_.push_back(id);
        }
        lblInfo->Caption(ids_.empty() ? "没有可添加到工作台的功能。" : "请选择要添加到工作台的功能：");
    }

    void cmdOK_Click() {
        std::vector<int32_t> chosen;
        for (size_t i = 0; i < ids_.size(); ++i)
            if (lvwFuncs->Item(int(i) + 1)->Checked()) chosen.push_back(ids_[i]);
        if (!chosen.empty()) {
            // The new items follow the panel's present ones.
            auto last = ado::Query(*cn_,
                                   "SELECT MAX(a.FOrderIndex) FROM t_MF_TableItem a WHERE a.FUserID=? AND a.FID IN "
                                   "(SELECT b.FFuncID " + PanelFunctions(condition_) + ")",
                                   {user_});
            int32_t order = last->Eof() || last->Value(0).IsNull() ? 0 : last->Value(0).ToLong();
            // All of them or none.
            cn_->BeginTrans();
            try {
                for (int32_t id : chosen)
                    ado::Exec(*cn_, "INSERT INTO t_MF_TableItem (FUserID, FID, FOrderIndex) VALUES (?, ?, ?)",
                              {user_, id, ++order});
            } catch (...) {
                cn_->RollbackTrans();
                throw;
            }
            cn_->CommitTrans();
            added = true;
        }
        Unload();
    }

    com::Ptr<ado::Connection> cn_;
    int32_t user_;
    const char* condition_;
    std::vector<int32_t> ids_;
};

class CAppSelect : public com::Object {
    COM_DECLARE_MEMBERS(CAppSelect)
};

// The panel comes by reference, as the page passes it; it is only read.
Variant ShowAppSelect(Args& a) {
    const Variant& panel = a[0];
    if (!panel.IsObject() || !panel.RawObject()) vb::Raise(vb::errInvalidProcedureCall, kSource, "没有指定工作台面板。");
    const std::string name = com::Get(panel, "Name").ToString();
    const char* condition = PanelCondition(name);
    if (!condition) vb::Raise(vb::errInvalidProcedureCall, kSource, "工作台面板“" + name + "”不能添加项目。");
    auto cn = outside::LoggedInAccountSet(kSource);
    const int32_t user = outside::AppContextHolder::Instance()->Current()->User()->UserID;
    auto f = com::New<frmAppSelect>(cn, user, condition);
    f->Show(ui::vbModal);
    return f->added;
}

const com::Members* CAppSelect::GetMembers() const {
    static const com::Members m = com::MakeMembers<CAppSelect>({
        {"ShowAppSelect", com::Method, [](CAppSelect&, Args& a) -> Variant { return ShowAppSelect(a); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELAppSetting", {"CAppSelect", com::Create<CAppSelect>})
