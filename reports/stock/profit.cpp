// Gross profit per bill (10416): each sales bill with its amount, cost,
// gross profit and rate, for a date range, a branch range and a bill number.
#include "report_framework/rptfunctions.h"
#include "reports/stock/businessreports.h"

namespace stockrpt {

namespace {

constexpr auto kProps10416 = OneRunProperties("每单毛利表", 2, 10416, false);

const ColumnDef kColumns10416[] = {
    {"分店编码$", "1", "FbranchNo", true},
    {"分店名称$", "1", "FbranchName", true},
    {"单据编号$", "1", "Fbillno", true},
    {"业务日期$", "1", "Fdate", true},
    {"销售金额$", "6", "FsaleMoney", true},
    {"销售成本$", "6", "FCostAmt", true},
    {"销售毛利$", "6", "FProfileAmt", true},
    {"毛 利 率%$", "6", "FProfitRate", true},
};

// ---------------------------------------------------------------- filter form

// All bills, wholesale or retail.
const rpt::ComboRow kInClude[] = {{0, "全部", 7}, {1, "批发", 7}, {2, "零售", 7}};

// The branch range is the user's to choose, also at a branch.
const ConditionRow kRows10416[] = {
    {"分    店", true, true, nullptr, 5, " x2.FParentID=0 ", nullptr, {8, 9}},
    {"单据编号", false, false, "（包含）", 0, nullptr, nullptr, {2, -1}},
};

const KeyDef kKeys10416[] = {
    {"BDate", KeyKind::Date, "DtpBDate"},
    {"EDate", KeyKind::EndDate, "DtpEDate"},
    {"BillNo", KeyKind::Text, "txtItem", 2},
    // A combo's item data, read back with the default 1 as the level base
    // is: a scheme without the key selects wholesale.
    {"InCludeData", KeyKind::LevelBase, "cboInClude"},
    {"BBranchNum", KeyKind::Text, "txtItem", 8},
    {"EBranchNum", KeyKind::Text, "txtItem", 9},
};

}  // namespace

const ReportDef kRpt10416{10416, "Rpt10416", kProps10416, false, {}, kColumns10416, TitleObject::Empty};

const FormDef kFilter10416{"frmFilter10416", "10301", "cmlVELD", DateFrame::Range, kRows10416, {}, false, false, false,
                           kKeys10416, {}, false, true, "Frame3", "fraItem", "fraPeriod", "日    期", nullptr};

frmFilter10416::frmFilter10416() : StockFilterForm(kFilter10416) {
    const int top = AddBand(540);
    fraGroup = Add<ui::Frame>("fraGroup");
    fraGroup->Move(120, top, 7200, 540);
    Label3 = Add<ui::Label>("Label3", fraGroup);
    Label3->Move(240, 225, 900, 255);
    Label3->Caption("数据包括");
    cboInClude = Add<ui::ComboBox>("cboInClude", fraGroup);
    cboInClude->Move(1140, 180, 1980, 315);
}

void frmFilter10416::Form_Load() {
    StockFilterForm::Form_Load();
    rpt::FillCombo(com::Variant(cboInClude), kInClude, 0);
    cboInClude->ListIndex(0);
}

void frmFilter10416::ResetControls() {
    StockFilterForm::ResetControls();
    cboInClude->ListIndex(0);
}

}  // namespace stockrpt
