// What the user does on the work table: clicking an item (with the guard
// against double runs), the panels' pop-up commands and title buttons,
// removing an item, F1, and the item order saved when the page closes.
#include "console/page/helpviewer.h"
#include "console/worktable/frmworktable.h"
#include "console/worktable/worktable_detail.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/convert.h"

namespace console::worktable {

using com::Variant;
using ui::frame::FramePanel;
using ui::frame::ViewItem;
using ui::frame::ViewItemPtr;
using namespace detail;

namespace {

constexpr int kF1 = 112;

// The FID of an item as the whole number it stands for.
int32_t ItemFID(ViewItem& item) {
    const Variant fid = item.Data()->Item("FID");
    if (!vb::IsNumeric(fid)) vb::Raise(vb::errTypeMismatch, "frmWorkTable", "工作台项目【" + item.Caption() + "】没有功能号");
    return fid.ToLong();
}

void ShowErrorOf(const std::function<void()>& body) {
    const vb::Error e = vb::TryRun(body);
    if (e.Number() || !e.Description().empty()) ui::MessageHelper::ShowError(e);
}

}  // namespace

void frmWorkTable::dfTable_ItemClick(FramePanel* Panel, ViewItem* Item, int Flag) {
    if (!Panel || !Item || Flag != 0) return;
    ViewItemPtr keep(Item);
    ShowErrorOf([&] {
        const std::string N = PanelKey(Panel->Name());
        if (IsAlertPanel(N)) return;
        if (N == "DESKTOP" || N == "TABLETOP") {
            if (tmrOperation->Enabled()) return;
            tmrOperation->Enabled(true);
            if (Item->Key() == "SetMyTable") return;
            if (Item->RunLock()) return;
            RunFuncItem(*Item);
        } else if (IsFunctionPanel(N)) {
            const std::string param = Item->Data()->Item("FClassParam").Str();
            if (param.find('/') != std::string::npos && RunTableItem(*Item)) return;
            if (tmrOperation->Enabled()) return;
            tmrOperation->Enabled(true);
            RunFuncItem(*Item);
        }
    });
}

void frmWorkTable::tmrOperation_Timer() { tmrOperation->Enabled(false); }

void frmWorkTable::dfTable_ItemRightClick(FramePanel* Panel) {
    const bool H = Panel->View()->Items()->CurrentItem() != nullptr;
    const std::string N = PanelKey(Panel->Name());
    auto show = [&](const char* name, bool visible) {
        if (ui::frame::PopupCommand* c = Panel->Commands()->Find(name)) c->visible = visible;
    };
    if (IsFunctionPanel(N)) {
        for (const char* name : {"mnuOpen", "mnuDelete", "mnuHelp"}) show(name, H);
    } else if (IsAlertPanel(N)) {
        show("mnuRefresh", !H);
        show("mnuOpen", H);
    }
}

void frmWorkTable::dfTable_PopupCommand(FramePanel* Panel, ui::frame::PopupCommand* Command) {
    ui::frame::FramePanelPtr keepPanel(Panel);
    ShowErrorOf([&] {
        ViewItemPtr current(Panel->View()->Items()->CurrentItem());
        const std::string& name = Command->Name();
        if (name == "mnuSet") {
            if (IsFunctionPanel(PanelKey(Panel->Name()))) ShowAppSelect(Panel, Command);
        } else if (name == "mnuOpen") {
            Panel->OpenItem(current.get(), 0);
        } else if (name == "mnuDelete") {
            if (Panel->Name() != "Desktop") DeleteTableItem(Panel, current.get());
        } else if (name == "mnuHelp") {
            if (!current) return;
            trellis::Dictionary* d = current->Data();
            std::string topic = page::JoinHelpTopic(d->GetValue("FHelpFile").Str(), d->GetValue("FHelpTitle").Str());
            ShowHelpFile("ShowHelp", topic);
        } else if (name == "mnuRefresh") {
            Panel->Refresh(false);
        } else if (name == "OnlineUpgrade") {
            OnlineUpgrade();
        }
    });
}

void frmWorkTable::dfTable_TitleButtonClick(FramePanel* Panel, ui::frame::TitleButton* Button) {
    ui::frame::FramePanelPtr keepPanel(Panel);
    ShowErrorOf([&] {
        const std::string& key = Button->Key();
        if (key == "Refresh") {
            if (IsFunctionPanel(PanelKey(Panel->Name()))) ShowAppSelect(Panel, Button);
            else Panel->Refresh(false);
        } else if (key == "TableHelp") {
            std::string topic;
            ShowHelpFile("ShowHelp", topic);
        }
    });
}

void frmWorkTable::Form_KeyDown(int& KeyCode, int&) {
    if (KeyCode != kF1) return;
    std::string topic;
    ShowHelpFile("ShowHelp", topic);
    KeyCode = 0;
}

bool frmWorkTable::ShowAppSelect(FramePanel* Panel, com::Object*) {
    bool answer = false;
    ShowErrorOf([&] {
        Variant chooser(com::CreateObject("QELAppSetting.CAppSelect"));
        Variant panel(static_cast<com::Object*>(Panel));
        answer = com::Call(chooser, "ShowAppSelect", com::ByRef(panel)).ToBool();
    });
    return answer;
}

void frmWorkTable::DeleteTableItem(FramePanel* Panel, ViewItem* Item) {
    if (!Item) return;
    ViewItemPtr keep(Item);
    if (ui::MsgBox("是否确认将【" + Item->Caption() + "】从工作台中删除？", ui::vbYesNo | ui::vbQuestion,
                   "Orvane提示") != ui::vbYes)
        return;
    if (!m_cnnSession) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
    ado::Connection& cn = *m_cnnSession;
    trellis::Dictionary* data = Item->Data();
    const Variant fid = data->Item("FID");
    if (data->Exists("FCustomType")) {
        // A report content that another component put on the work table.
        ado::Exec(cn, "update t_Rpt_Content set FShowInTable=0 where FRptID=?", {fid});
        Panel->View()->Items()->Remove(Variant(Item->Key()));
        return;
    }
    com::Ptr<ado::Recordset> rs = ado::Query(
        cn,
        "Select 1 From t_MF_FuncInfo Where FCaption in(Select FCaption from t_MF_FuncInfo where FDetailFuncType "
        "in(0,2,3) Group by FCaption having count(1)>1) And FFuncID = ?",
        {fid});
    const bool sharedCaption = !rs->Eof();
    rs->Close();
    if (!sharedCaption) {
        ado::Exec(cn, "delete from t_MF_TableItem where FID = ? and FUserID=?", {fid, Variant(m_lUserID)});
    } else {
        // Every function of this user with the same caption leaves the table.
        ado::Exec(cn,
                  "delete from t_MF_TableItem where FUserID=? And FID in (Select FFuncID from t_MF_FuncInfo where "
                  "FCaption in(Select FCaption from t_MF_FuncInfo where FFuncID = ?))",
                  {Variant(m_lUserID), fid});
    }
    // The panel shows what the table now holds, including the further items
    // that the deletion took away.
    LoadTableItems(Panel);
}

bool frmWorkTable::SaveItemOrder() {
    // Each panel is saved on its own: a failure leaves the other panels'
    // order saved and is reported once every panel has been tried.
    vb::Error first;
    bool failed = false;
    for (const char* name : {"BaseInfo", "SeqBook", "Report"}) {
        FramePanel* p = dfTable->Item(name);
        if (!p) continue;
        const vb::Error e = vb::TryRun([&] {
            if (!m_cnnSession) vb::Raise(vb::errObjectVariableNotSet, "frmWorkTable");
            std::string batch;
            ui::frame::ViewItems* items = p->View()->Items();
            for (int i = 1; i <= items->Count(); ++i)
                batch += " Update t_MF_TableItem set FOrderIndex=" + std::to_string(i) + " Where FID=" +
                         std::to_string(ItemFID(*items->Item(i))) + " and FUserID=" + std::to_string(m_lUserID) +
                         "\r\n";
            if (!batch.empty()) m_cnnSession->Execute(batch);
        });
        if (e.Number() && !failed) {
            first = vb::Error(e.Number(), e.Source(), "工作台【" + p->Caption() + "】的项目顺序没有保存：" + e.Description());
            failed = true;
        }
    }
    if (failed) ui::MessageHelper::ShowError(first);
    return !failed;
}

}  // namespace console::worktable
