#include "outside/ui/datalist.h"

#include "outside/common/appcontext.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

namespace outside {

frmDataList::frmDataList(const DataList& spec) : Form("frmDataList"), spec_(spec) {
    Caption(spec.title);
    StartUpPosition(ui::vbStartUpScreen);
    ClientSize(8400, 5400);
    lblInfo = Add<ui::Label>("lblInfo");
    lblInfo->Move(120, 120, 8160, 255);
    lvwRows = Add<ui::ListView>("lvwRows");
    lvwRows->View(ui::lvwReport);
    lvwRows->FullRowSelect(true);
    lvwRows->GridLines(true);
    lvwRows->LabelEdit(1);
    lvwRows->Move(120, 480, 8160, 4200);
    for (const auto& c : spec.columns) lvwRows->AddColumn(c, 1800);
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Caption(spec.pick ? "确定(&O)" : "关闭(&C)");
    cmdOK->Default(true);
    cmdOK->Move(spec.pick ? 5700 : 7080, 4860, 1200, 375);
    cmdOK->Click = [this] { cmdOK_Click(); };
    cmdCancel = Add<ui::CommandButton>("cmdCancel");
    cmdCancel->Caption("取消(&X)");
    cmdCancel->Cancel(true);
    cmdCancel->Visible(spec.pick);
    cmdCancel->Move(7080, 4860, 1200, 375);
    cmdCancel->Click = [this] { Unload(); };
}

void frmDataList::Form_Resize() {
    vb::TryRun([&] {
        constexpr int kMargin = 120, kGap = 180, kButtonW = 1200, kButtonH = 375, kListTop = 480;
        const int w = ScaleWidth(), h = ScaleHeight();
        if (w < 2 * kButtonW + 3 * kMargin || h < kListTop + kButtonH + 4 * kGap) return;   // minimised or tiny
        const int buttonsTop = h - kButtonH - 165;
        lblInfo->Width(w - 2 * kMargin);
        cmdCancel->Move(w - kMargin - kButtonW, buttonsTop);
        cmdOK->Move(spec_.pick ? w - kMargin - 2 * kButtonW - kGap : w - kMargin - kButtonW, buttonsTop);
        lvwRows->Move(kMargin, kListTop, w - 2 * kMargin, buttonsTop - kGap - kListTop);
    });
}

void frmDataList::Fill(ado::Connection& cn) {
    lvwRows->ClearItems();
    keys_.clear();
    if (spec_.sql.empty()) {
        lblInfo->Caption("本账套没有" + spec_.title + "资料。");
        return;
    }
    Fill(*ado::Query(cn, spec_.sql, spec_.params));
}

void frmDataList::Fill(ado::Recordset& rs) {
    lvwRows->ClearItems();
    keys_.clear();
    for (; !rs.Eof(); rs.MoveNext()) {
        auto item = lvwRows->AddItem(rs.FieldCount() > 0 ? rs.Value(0).Str() : std::string());
        for (int i = 1; i < rs.FieldCount() && i < int(spec_.columns.size()); ++i) item->SubItems(i, rs.Value(i).Str());
        keys_.push_back(item->Text());
    }
    lblInfo->Caption(keys_.empty() ? "本账套没有" + spec_.title + "资料。"
                                   : spec_.title + "：共 " + std::to_string(keys_.size()) + " 条");
}

void frmDataList::cmdOK_Click() {
    if (spec_.pick) {
        auto item = lvwRows->SelectedItem();
        if (!item) {
            ui::MsgBox("请先选择一条资料。", ui::vbExclamation, "信息提示");
            return;
        }
        chosen_ = item->Text();
    }
    Unload();
}

std::optional<std::string> ShowDataList(ado::Connection& cn, const DataList& spec) {
    auto f = com::New<frmDataList>(spec);
    f->Load();
    f->Fill(cn);
    f->Show(ui::vbModal);
    return f->Chosen();
}

com::Ptr<ado::Connection> LoggedInAccountSet(const std::string& source) {
    auto ctx = AppContextHolder::Instance()->Current();
    if (!ctx->Initialised()) vb::Raise(vb::errObjectVariableNotSet, source, "尚未登录账套，无法打开资料。");
    return ctx->Connection();
}

vb::Variant ShowAccountSetList(const DataList& spec, const std::string& source) {
    auto chosen = ShowDataList(*LoggedInAccountSet(source), spec);
    return chosen ? vb::Variant(*chosen) : vb::Variant();
}

}  // namespace outside
