#include "reports/sales/frmshowbill.h"

#include "platform/ado/sqlsafe.h"
#include "platform/com/names.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/vb/format.h"
#include "reports/sales/salesframe.h"
#include "report_framework/component.h"
#include "report_framework/rptfunctions.h"

namespace salesrpt {

using com::Args;
using com::Variant;

namespace {

constexpr int kHeaderRows = 1;
// Column widths, in hundreds of the grid's unit: the row header, then the cells.
constexpr int kWidths[] = {1, 18, 10, 8, 23};

std::string Cell(const Variant& v, const char* format) {
    if (v.IsNull() || v.IsEmpty()) return "";
    return format ? vb::Format(v, format) : v.ToString();
}

}  // namespace

FrmShowBill::FrmShowBill() : Form("FrmShowBill") {
    Caption("单据显示");
    BorderStyle(ui::vbFixedDialog);
    MinButton(false);
    MaxButton(false);
    ShowInTaskbar(false);
    StartUpPosition(ui::vbStartUpOwner);
    ClientSize(8700, 5160);
    Ldg = Add<ui::Gridmere>("Ldg");
    Ldg->Move(120, 120, 8460, 4320);
    CmdOk = Add<ui::CommandButton>("CmdOk");
    CmdOk->Caption("确定");
    CmdOk->Move(6120, 4620, 1140, 375);
    CmdCancel = Add<ui::CommandButton>("CmdCancel");
    CmdCancel->Caption("取消");
    CmdCancel->Move(7440, 4620, 1140, 375);
    CmdOk->Click = [this] { Accept(); };
    CmdCancel->Click = [this] { Close(); };
    Ldg->GetRowText = [this](int row, std::string& text, int32_t&) { Ldg_GetRowText(row, text); };
    Ldg->DblClick = [this] { Accept(); };
    Ldg->KeyPress = [this](int& key) {
        if (key == 13) Accept();
    };
}

void FrmShowBill::Form_Load() {
    Ldg->SetFixedRows(kHeaderRows);
    Ldg->SetRows(kHeaderRows);
    Ldg->SetFixedCols(0);
    Ldg->SetCols(5);
    Ldg->SetControlBackColor(0xFFFFFF);
    Ldg->SetSelectionMode(3);
    Ldg->SetSelectionColors(0x833B07, 0xFFFFFF);
    for (int c = 0; c < 5; ++c) {
        const int width = kWidths[c] * 100;
        Ldg->ChangeColumn(c, [width](ui::grid::ColumnState& s) { s.widthTwips = width; });
    }
    GetBillData();
    if (rs_.IsObject() && !rs_.IsNothing() && !com::Get(rs_, "EOF").ToBool()) {
        Ldg->SetRows(kHeaderRows + com::Get(rs_, "RecordCount").ToLong());
        Ldg->RefreshRows();
    }
}

void FrmShowBill::GetBillData() {
    // The dates go in as quoted date texts.
    const std::string from = ado::Quote(vb::Format(startDate_, "yyyy-mm-dd"));
    const std::string to = ado::Quote(vb::Format(endDate_, "yyyy-mm-dd"));
    rs_ = rpt::ExecuteSQL(
        "select FBillNo,FDate,FCustID,s.FNumber as FCusNumber,s.FName as FCusName,FAllAmount  from t_cc_stockbill t "
        "left join t_organization s on t.FCustID=s.FitemID where FClasstypeid=1030002 and "
        "convert(varchar(10),FDate,120)>=" + from + " and convert(varchar(10),t.FDate,120)<=" + to);
}

void FrmShowBill::Ldg_GetRowText(int row, std::string& text) {
    if (row == kHeaderRows) {
        text = GetLocalText("单据编号|单据日期|客户编码|客户名称|单据金额|");
        return;
    }
    text.clear();
    if (!rs_.IsObject() || rs_.IsNothing()) return;
    // Row r shows record r - 2, in whatever order the grid asks.
    const int record = row - kHeaderRows - 1;
    if (record < 0 || record >= com::Get(rs_, "RecordCount").ToLong()) return;
    com::Let(rs_, "AbsolutePosition", Variant::Long(record + 1));
    text = Cell(rpt::FieldValue(rs_, "FBillNo"), nullptr) + "|" + Cell(rpt::FieldValue(rs_, "FDate"), "yyyy-mm-dd") +
           "|" + Cell(rpt::FieldValue(rs_, "FCusNumber"), nullptr) + "|" +
           Cell(rpt::FieldValue(rs_, "FCusName"), nullptr) + "|" +
           Cell(rpt::FieldValue(rs_, "FAllAmount"), "#,##0.00") + "|";
}

void FrmShowBill::GetReturnString() {
    filterBillNo_.clear();
    if (!rs_.IsObject() || rs_.IsNothing()) return;
    const int count = com::Get(rs_, "RecordCount").ToLong();
    for (int row : Ldg->SelectedRows()) {
        const int record = row - kHeaderRows - 1;
        // A selected row past the last record names no bill.
        if (record < 0 || record >= count) continue;
        com::Let(rs_, "AbsolutePosition", Variant::Long(record + 1));
        filterBillNo_ += rpt::FieldValue(rs_, "FBillNo").ToString() + " ";
    }
    if (!filterBillNo_.empty()) filterBillNo_.pop_back();
}

void FrmShowBill::Accept() {
    GetReturnString();
    Close();
}

void FrmShowBill::Close() {
    rs_ = Variant::Nothing();
    Unload();
}

const com::Members* FrmShowBill::GetMembers() const {
    static const com::Members m = com::MakeMembers<FrmShowBill>({
        {"Startdate", com::PropLet, [](FrmShowBill& f, Args& a) -> Variant {
             f.Startdate(a.Value());
             return {};
         }},
        {"Enddate", com::PropLet, [](FrmShowBill& f, Args& a) -> Variant {
             f.Enddate(a.Value());
             return {};
         }},
        {"FilterBillNo", com::PropGet, [](FrmShowBill& f, Args&) -> Variant { return f.FilterBillNo(); }},
    }, BaseMembers());
    return &m;
}

}  // namespace salesrpt
