// QELDataTabFlowSetting.TabViewSetting: the user's choice of the modules the
// console page shows. ShowForm(props, connection, mode) lists the modules
// with the user's choice ticked and saves a changed choice into the user's
// row of t_UserMainIsShow; ModeChanged then tells the console to log in again.
#include <algorithm>
#include <set>
#include <string>

#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"

using com::Args;
using com::Variant;

namespace {

// "(0,1,2)" <-> the module ids.
std::set<int> ParseModules(const std::string& text) {
    std::set<int> ids;
    std::string digits;
    for (char c : text + ",") {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (!digits.empty()) {
            ids.insert(std::stoi(digits));
            digits.clear();
        }
    }
    return ids;
}

std::string ModulesText(const std::set<int>& ids) {
    std::string s = "(";
    for (int id : ids) s += (s.size() > 1 ? "," : "") + std::to_string(id);
    return s + ")";
}

class frmModuleSetting : public ui::Form {
public:
    frmModuleSetting(com::Ptr<ado::Connection> cn, int32_t user, int appType)
        : Form("frmModuleSetting"), cn_(std::move(cn)), user_(user), appType_(appType) {
        Caption("界面自定义");
        StartUpPosition(ui::vbStartUpScreen);
        ClientSize(4800, 4800);
        lblInfo = Add<ui::Label>("lblInfo");
        lblInfo->Caption("请选择主控台显示的模块：");
        lblInfo->Move(120, 120, 4560, 255);
        lvwModules = Add<ui::ListView>("lvwModules");
        lvwModules->View(ui::lvwReport);
        lvwModules->Checkboxes(true);
        lvwModules->FullRowSelect(true);
        lvwModules->LabelEdit(1);
        lvwModules->AddColumn("模块", 4200);
        lvwModules->Move(120, 480, 4560, 3720);
        cmdOK = Add<ui::CommandButton>("cmdOK");
        cmdOK->Caption("确定(&O)");
        cmdOK->Default(true);
        cmdOK->Move(2160, 4320, 1200, 375);
        cmdOK->Click = [this] { cmdOK_Click(); };
        cmdCancel = Add<ui::CommandButton>("cmdCancel");
        cmdCancel->Caption("取消(&C)");
        cmdCancel->Cancel(true);
        cmdCancel->Move(3480, 4320, 1200, 375);
        cmdCancel->Click = [this] { Unload(); };
    }
    com::Ptr<ui::Label> lblInfo;
    com::Ptr<ui::ListView> lvwModules;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;
    bool changed = false;

private:
    void Form_Load() override {
        auto row = ado::Query(*cn_, "SELECT FSubFNCString FROM t_UserMainIsShow WHERE FUserID = ?", {user_});
        hasRow_ = !row->Eof();
        shown_ = ParseModules(hasRow_ ? row->Value(0).Str() : std::string());
        auto rs = ado::Query(*cn_,
                             "SELECT FModuleID, FCaption FROM t_MF_SubModule WHERE FAppType = ? ORDER BY FPosition",
                             {appType_});
        for (; !rs->Eof(); rs->MoveNext()) {
            const int id = rs->Value(0).Lng();
            auto item = lvwModules->AddItem(rs->Value(1).Str(), "M" + std::to_string(id));
            item->Checked(shown_.count(id) > 0);
            ids_.push_back(id);
        }
    }

    void cmdOK_Click() {
        std::set<int> chosen;
        for (size_t i = 0; i < ids_.size(); ++i)
            if (lvwModules->Item(int(i) + 1)->Checked()) chosen.insert(ids_[i]);
        // Modules of other editions stay as they were.
        for (int id : shown_)
            if (std::find(ids_.begin(), ids_.end(), id) == ids_.end()) chosen.insert(id);
        if (chosen.empty()) {
            ui::MsgBox("请至少选择一个模块。", ui::vbExclamation, "信息提示");
            return;
        }
        if (chosen != shown_) {
            if (hasRow_)
                ado::Exec(*cn_, "UPDATE t_UserMainIsShow SET FSubFNCString = ? WHERE FUserID = ?",
                          {ModulesText(chosen), user_});
            else
                ado::Exec(*cn_, "INSERT INTO t_UserMainIsShow (FUserID, FSubFNCString, FSeperaterPos) VALUES (?, ?, 4)",
                          {user_, ModulesText(chosen)});
            changed = true;
        }
        Unload();
    }

    com::Ptr<ado::Connection> cn_;
    int32_t user_;
    int appType_;
    bool hasRow_ = false;
    std::set<int> shown_;
    std::vector<int> ids_;
};

class TabViewSetting : public com::Object {
    COM_DECLARE_MEMBERS(TabViewSetting)
public:
    bool modeChanged = false;
};

const com::Members* TabViewSetting::GetMembers() const {
    static const com::Members m = com::MakeMembers<TabViewSetting>({
        // ShowForm(props, connection, mode): mode 2 is the edition of
        // application type 1, any other the retail edition's modules.
        {"ShowForm", com::Method,
         [](TabViewSetting& t, Args& a) -> Variant {
             const std::string props = a[0].ToString();
             auto cn = com::QueryInterface<ado::Connection>(a.Opt(1, Variant::Nothing()));
             if (!cn) cn = outside::OpenAccountSet(props, "QELDataTabFlowSetting.TabViewSetting");
             auto f = com::New<frmModuleSetting>(cn, outside::PropsUserID(props), a.Opt(2, 0).ToLong() == 2 ? 1 : 2);
             f->Show(ui::vbModal);
             t.modeChanged = f->changed;
             return Variant();
         }},
        {"ModeChanged", com::PropGet, [](TabViewSetting& t, Args&) -> Variant { return t.modeChanged; }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELDataTabFlowSetting", {"TabViewSetting", com::Create<TabViewSetting>})
