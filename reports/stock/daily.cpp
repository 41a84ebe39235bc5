// The business dailies: the daily business overview per branch (10419) and
// the goods business daily (10421), which share their amount columns.
#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"
#include "reports/stock/businessreports.h"

namespace stockrpt {

namespace {

constexpr auto kProps10419 = OneRunProperties("经营总况日报表", 0, 10419, false);
constexpr auto kProps10421 = OneRunProperties("商品经营日报表", 0, 10421, false);

// Purchase, distribution and wholesale with the other receipts and issues.
const ColumnDef kAmountsWithOther[] = {
    {"采购金额+|+|", "6", "FCGRKAmount", true, nullptr, nullptr, "采购入库"},
    {"", "6", "FCGTHAmount", true, nullptr, nullptr, "采购退货"},
    {"", "6", "FOtherInAmount", true, nullptr, nullptr, "其他入库"},
    {"配送(调拨)金额+|", "6", "FMOAmount", true, nullptr, nullptr, "配送(调拨)出库"},
    {"", "6", "FMIAmount", true, nullptr, nullptr, "配送(调拨)入库"},
    {"批发金额+|+|", "6", "FPFCKAmount", true, nullptr, nullptr, "批发出库"},
    {"", "6", "FPFTHAmount", true, nullptr, nullptr, "批发退库"},
    {"", "6", "FOtherOutAmount", true, nullptr, nullptr, "其他出库"},
};

// The same without the other receipts and issues.
const ColumnDef kAmounts[] = {
    {"采购金额+|", "6", "FCGRKAmount", true, nullptr, nullptr, "采购入库"},
    {"", "6", "FCGTHAmount", true, nullptr, nullptr, "采购退货"},
    {"配送(调拨)金额+|", "6", "FMOAmount", true, nullptr, nullptr, "配送(调拨)出库"},
    {"", "6", "FMIAmount", true, nullptr, nullptr, "配送(调拨)入库"},
    {"批发金额+|", "6", "FPFCKAmount", true, nullptr, nullptr, "批发出库"},
    {"", "6", "FPFTHAmount", true, nullptr, nullptr, "批发退货"},
};

// ---------------------------------------------------------------- 10419

const ColumnDef kColumns10419[] = {
    {"分店$", "1", "FBranchName", true},
    {"日期$", "0", "FDate", true},
};

const ColumnDef kClosing10419[] = {
    {"零售金额+|", "6", "FLSNotMemberAmount", true, nullptr, nullptr, "非会员"},
    {"", "6", "FLSMemberAmount", true, nullptr, nullptr, "会员"},
    {"库存余额$", "6", "FBalAmount", true},
    {"总毛利$", "6", "FGrossProfitAmount", true},
    {"客流量$", "2", "FClientQty", true},
    {"平均客消费$", "4", "FAveClientQty", true},
};

// ---------------------------------------------------------------- 10421

bool ByGoods(Run& run) { return run.Value("GroupBy") == 0; }
bool ByBranch(Run& run) { return run.Value("GroupBy") == 1; }
bool Grouped(Run& run) { return ByGoods(run) || ByBranch(run); }
// Grouped by goods the branch follows the date, at head office only.
bool BranchAfterDate(Run& run) { return ByGoods(run) && AtHeadOffice(run); }

const ColumnDef kColumns10421[] = {
    {"分店编码$", "1", "FBranchNO", true, ByBranch},
    {"分店名称$", "1", "FBranchName", true, ByBranch},
    {"商品编码$", "1", "FNumber", true, Grouped},
    {"商品名称$", "1", "FName", true, Grouped},
    {"规格型号$", "1", "FModel", true, Grouped},
    {"单位(基本)$", "1", "FUnitName", true, Grouped},
    {"日期$", "1", "FDate", true, Grouped},
    {"分店编码$", "1", "FBranchNO", true, BranchAfterDate},
    {"分店名称$", "1", "FBranchName", true, BranchAfterDate},
};

const ColumnDef kClosing10421[] = {
    {"零售金额$", "6", "FLSAmount", true},
    {"库存余额$", "6", "FBalAmount", true},
    {"总毛利$", "6", "FGrossProfitAmount", true, AtHeadOffice},
};

// ---------------------------------------------------------------- filter forms

const ConditionRow kBranchRow = {"分    店", true, true, nullptr, 5, " x2.FParentID=0 "};
const ConditionRow kRows10419[] = {kBranchRow};
// The goods range's left box is txtItem 3, its right one txtItem 2.
const ConditionRow kRows10421[] = {kBranchRow, {"商品编码", true, true, nullptr, 4, "", nullptr, {3, 2}}};

const SwitchDef kSwitches10419[] = {
    {"chkOtherInOut", "包含其他出（入）库单", false},
    {"chkSumOnly", "仅显示汇总行", false},
};

const KeyDef kKeys10419[] = {
    {"BBranchNumber", KeyKind::BranchText, "txtItem", 0},
    {"EBranchNumber", KeyKind::BranchText, "txtItem", 1},
    {"BDate", KeyKind::Date, "DtpBDate"},
    {"EDate", KeyKind::EndDate, "DtpEDate"},
    {"OtherInOut", KeyKind::Custom, "chkOtherInOut"},
    {"SumOnly", KeyKind::Check, "chkSumOnly"},
};

const KeyDef kKeys10421[] = {
    {"BBranchNumber", KeyKind::BranchText, "txtItem", 0},
    {"EBranchNumber", KeyKind::BranchText, "txtItem", 1},
    {"BItemNum", KeyKind::Text, "txtItem", 3},
    {"EItemNum", KeyKind::Text, "txtItem", 2},
    {"BDate", KeyKind::Date, "DtpBDate"},
    {"EDate", KeyKind::EndDate, "DtpEDate"},
    {"GroupBy", KeyKind::Custom, "cboGroupBy"},
    {"SumOnly", KeyKind::Check, "chkSumOnly"},
};

// The forms open on the start of the account set's inventory period.
void PeriodStart(ui::DTPicker& picker) { picker.Value(vb::Format(com::Variant(rpt::GetPeriodStartDate()), "YYYY-MM-DD")); }

}  // namespace

const ReportDef kRpt10419{10419, "Rpt10419", kProps10419, false, {}, kColumns10419, TitleObject::DateRange};
const ReportDef kRpt10421{10421, "Rpt10421", kProps10421, false, {}, kColumns10421, TitleObject::DateRange};

const FormDef kFilter10419{"frmFilter10419", "", "CMVELD", DateFrame::Range, kRows10419, kSwitches10419, false, false,
                           true, kKeys10419, {}, false, false, "Frame1"};
const FormDef kFilter10421{"frmFilter10421", "", "Chameleon1", DateFrame::Range, kRows10421, {}, false, false, true,
                           kKeys10421, {}, false, false, "Frame3", "frmCondition", nullptr, "起始日期", nullptr};

void Rpt10419::MoreColumns(Run& run) {
    if (run.Item("OtherInOut") != 0) AddColumns(kAmountsWithOther, run);
    else AddColumns(kAmounts, run);
    AddColumns(kClosing10419, run);
}

void Rpt10421::MoreColumns(Run& run) {
    if (Grouped(run)) AddColumns(kAmountsWithOther, run);
    AddColumns(kClosing10421, run);
}

// ---------------------------------------------------------------- 10419's form

frmFilter10419::frmFilter10419() : StockFilterForm(kFilter10419) { Switch("chkOtherInOut")->Value(1); }

void frmFilter10419::Form_Load() {
    StockFilterForm::Form_Load();
    PeriodStart(*DtpBDate);
    // At a branch the range is the branch itself: its frame goes, the
    // switches take its place.
    if (rpt::ISBranch()) {
        frmCondition->Visible(false);
        const int gap = Frame3->Top() - frmCondition->Top();
        Frame3->Top(frmCondition->Top());
        TEVRptFilter->Top(TEVRptFilter->Top() - gap);
        ClientSize(ScaleWidth(), ScaleHeight() - gap);
    }
}

void frmFilter10419::SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    dict.Set(k.key, com::Variant::Integer(int16_t(Switch(k.control)->Value())));
}

void frmFilter10419::LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    // Other receipts and issues are shown unless the scheme says otherwise.
    Switch(k.control)->Value(dict.GetValue(k.key, 1).ToInteger());
}

// ---------------------------------------------------------------- 10421's form

frmFilter10421::frmFilter10421() : StockFilterForm(kFilter10421) {
    const int top = AddBand(540);
    Frame1 = Add<ui::Frame>("Frame1");
    Frame1->Move(120, top, 7200, 540);
    Label3 = Add<ui::Label>("Label3", Frame1);
    Label3->Move(240, 225, 900, 255);
    Label3->Caption("汇总依据");
    cboGroupBy = Add<ui::ComboBox>("cboGroupBy", Frame1);
    cboGroupBy->Move(1140, 180, 1980, 315);
    chkSumOnly = Add<ui::CheckBox>("chkSumOnly", Frame1);
    chkSumOnly->Move(3600, 180, 3000, 300);
    chkSumOnly->Caption("仅显示汇总行");
}

void frmFilter10421::Form_Load() {
    StockFilterForm::Form_Load();
    PeriodStart(*DtpBDate);
    // Grouping by branch is for head office.
    static const rpt::ComboRow kHeadOffice[] = {{0, "商品", 7}, {1, "分店", 7}};
    rpt::FillCombo(com::Variant(cboGroupBy), std::span(kHeadOffice, rpt::ISBranch() ? 1 : 2), 0);
}

void frmFilter10421::SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    // Without a selection (a scheme's grouping the list does not offer) the key is left out.
    if (cboGroupBy->ListIndex() < 0) vb::Raise(vb::errInvalidProcedureCall);
    dict.Set(k.key, com::Variant::Long(cboGroupBy->ItemData(cboGroupBy->ListIndex())));
}

void frmFilter10421::LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    cboGroupBy->ListIndex(rpt::FindComboIndex(com::Variant(cboGroupBy), dict.GetValue(k.key, 0).ToLong()));
}

}  // namespace stockrpt
