// 10503 应收账款查询表, 10504 应收余额查询表, 10505 收支明细表 and 10507
// 资金流水表: customers' receivables and what settled them, and the money
// moved through the settlement accounts and methods.
#include "reports/sales/salesreports.h"

#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "report_framework/component.h"
#include "report_framework/session.h"

namespace salesrpt {

namespace {

// ---------------------------------------------------------------- 10503

bool ByLevel(Run& r) {
    bool on = false;
    vb::TryRun([&] { on = vb::CBool(r.Filter()->GetValue("ByLevel", false)); });
    return on;
}
bool ByDocument(Run& r) { return !ByLevel(r); }

const ColumnDef k10503Columns[] = {
    {"客户编码$", "1", "FCustNumber", true, ByLevel},
    {"客户名称$", "1", "FCustName", true, ByLevel},
    {"日期$", "0", "FDate", true, ByDocument},
    {"客户$", "1", "FCustName", true, ByDocument},
    {"单据类型$", "1", "FClassTypeName", true, ByDocument},
    {"单据编号$", "1", "FID", true, ByDocument},
    {"期初余额$", "6", "FBegAmt", true},
    {"预收金额$", "6", "FadAmt", true},
    {"应收金额$", "6", "FRecAmt", true},
    {"实收金额$", "6", "FNetAmt", true},
    {"期末余额$", "6", "FEndAmt", true},
    {"部门$", "1", "FDeptName", true, ByDocument},
    {"业务员$", "1", "FEmpName", true, ByDocument},
    {"摘要$", "1", "FNote", true, ByDocument},
};

// ---------------------------------------------------------------- 10504

const ColumnDef k10504Columns[] = {
    {"日期$", "0", "FDate", true},
    {"客户编码$", "1", "Fsupno", true},
    {"客户名称$", "1", "Fsupname", true},
    {"单据类型$", "1", "Fbilltypename", true},
    {"单据编号$", "1", "Fbillno", true},
    {"核销单据编号$", "1", "Fcheckbillno", true},
    {"单据金额$", "6", "Fbillamt", true},
    {"核销金额$", "6", "Fbillcheckamt", true},
    {"单据余额$", "6", "Fbillyueamt", true},
    {"核销日期$", "0", "Fcheckdate", true},
};

// ---------------------------------------------------------------- 10505 and 10507

#define FUND_COLUMNS(first, field)                                                                                  \
    {first, "1", field, true}, {"单据日期$", "0", "Fdate", true}, {"单据编号$", "1", "FBillNo", true},               \
        {"单据类型$", "1", "FClassType", true}, {"期初余额$", "6", "FInitAmt", true},                                \
        {"收入$", "6", "FInCome", true}, {"支出$", "6", "FExpenditure", true}, {"账户余额$", "6", "FBalAmt", true},  \
        {"分店$", "1", "Fbranchname", true}, {"摘要$", "1", "FNote", true}, {"往来单位$", "1", "FArApName", true},   \
        {"部门$", "1", "FDptName", true}, {"业务员$", "1", "FEmpName", true}

const ColumnDef k10505Columns[] = {FUND_COLUMNS("结算账户名称$", "FAcctName")};
const ColumnDef k10507Columns[] = {FUND_COLUMNS("结算方式名称$", "FStyleName")};
#undef FUND_COLUMNS

const PropertyDef kFundProperties[] = {
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

// ---------------------------------------------------------------- forms

const ItemRow k10503Rows[] = {
    {"客    户", 0, {0, 1}, true, 1},
    {"业 务 员", 1, {2, -1}, true, 3},
};
const rpt::ComboRow kCustomerBase[] = {{1, "客户", 7}};
const OptionDef k10503Options[] = {
    {OptionKind::Check, "chkUnDisZeroAmt", "发生额为零不显示"},
    {OptionKind::Check, "chkUnDisZeroBal", "余额为零不显示"},
    {OptionKind::Check, "chkCustFee", "包括客户费用单"},
    {OptionKind::Check, "chkByLevel", "按类汇总"},
    {OptionKind::Combo, "cboLevelBase", "汇总依据:", kCustomerBase, 1},
    {OptionKind::Check, "chkDisSumOnly", "仅显示汇总行"},
};
const KeyDef k10503Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BCust", KeyKind::Text, 0},
    {"ECust", KeyKind::Text, 1},
    {"Employee", KeyKind::Text, 2},
    {"UnDisZeroBal", KeyKind::Check, -1, "chkUnDisZeroBal"},
    {"UnDisZeroAmt", KeyKind::Check, -1, "chkUnDisZeroAmt"},
    {"CustFee", KeyKind::Check, -1, "chkCustFee", 1},
    {"ByLevel", KeyKind::Check, -1, "chkByLevel"},
    {"DisSumOnly", KeyKind::Check, -1, "chkDisSumOnly"},
    {"LevelBase", KeyKind::Combo, -1, "cboLevelBase"},
};

const ItemRow k10504Rows[] = {
    {"分    店", 0, {0, 1}, true, 46, " x2.FParentID=0", nullptr, true, 1},
    {"客    户", 1, {2, 3}, true, 1},
    {"单据编号", 2, {4, -1}, false, 0, nullptr, "(包含)"},
};
const OptionDef k10504Options[] = {
    {OptionKind::Check, "chkNoDisplayZero", "余额为零不显示"},
    {OptionKind::Check, "chkIncludecheckbill", "显示对方核销单据"},
};
// The switch is read back from "Includecheckbill": the scheme's keys match
// without regard to case, so one key serves both.
const KeyDef k10504Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BCustNo", KeyKind::Text, 2},
    {"ECustNo", KeyKind::Text, 3},
    {"BillNo", KeyKind::Text, 4},
    {"IncludeCheckbill", KeyKind::Check, -1, "chkIncludecheckbill"},
    {"NoDisplayZero", KeyKind::Check, -1, "chkNoDisplayZero"},
    {"BBranchNum", KeyKind::BranchText, 0},
    {"EBranchNum", KeyKind::BranchText, 1},
};

const ItemRow k10505Rows[] = {
    {"结算账户", 0, {0, 1}, true, 14},
    {"部    门", 1, {2, 3}, true, 2},
    {"业 务 员", 3, {4, -1}, true, 3},
};
const ItemRow k10507Rows[] = {
    {"结算方式", 0, {0, 1}, true, 13},
    {"部    门", 1, {2, 3}, true, 2},
    {"业 务 员", 3, {4, -1}, true, 3},
};
// "eDept" is read back as "EDept": the scheme's keys match without regard to case.
const KeyDef kFundKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BAcctNumber", KeyKind::Text, 0},
    {"EAcctNumber", KeyKind::Text, 1},
    {"BDept", KeyKind::Text, 2},
    {"eDept", KeyKind::Text, 3},
    {"Emp", KeyKind::Text, 4},
};

}  // namespace

const SalesReportDef kRpt10503{10503, "Rpt10503", "应收账款查询表", 0, k10503Columns, kLedgerProperties<10503>};
const SalesReportDef kRpt10504{10504, "Rpt10504", "应收余额查询表", 0, k10504Columns, kLedgerProperties<10504, 0>};
const SalesReportDef kRpt10505{10505, "Rpt10505", "收支明细表", 0, k10505Columns, kFundProperties, true};
const SalesReportDef kRpt10507{10507, "Rpt10507", "资金流水表", 0, k10507Columns, kFundProperties, true};

const rpt::FilterFormDef kFilter10503{"frmFilter10503", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Day,
                                            DateOpen::Today, DateReset::BothToday,
                                            {"日期开始", "日期截至", EndDateRule::BeginAfterToday},
                                             k10503Rows, k10503Options, k10503Keys, nullptr, false, "fraPeriod",
                                             "fraItem", rpt::ComboMiss::None, rpt::SaveFailure::Skip};
const rpt::FilterFormDef kFilter10504{"frmFilter10504", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Day,
                                            DateOpen::Today, DateReset::BothToday,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10504Rows, k10504Options, k10504Keys, nullptr, true};
const rpt::FilterFormDef kFilter10505{"frmFilter10505", "过滤", "TEVRptFilter", "Chameleon1", DateMode::DateTime,
                                            DateOpen::Today, DateReset::None,
                                            {"起始日期", nullptr, EndDateRule::BeginAfterToday},
                                            k10505Rows, {}, kFundKeys};
const rpt::FilterFormDef kFilter10507{"frmFilter10507", "过滤", "TEVRptFilter", "Chameleon1", DateMode::DateTime,
                                            DateOpen::Today, DateReset::None,
                                            {"起始日期", nullptr, EndDateRule::BeginAfterToday},
                                            k10507Rows, {}, kFundKeys};

// ---------------------------------------------------------------- Rpt10503

com::Variant Rpt10503::SetRptProperty(DictPtr& m_Property) {
    SalesReport::SetRptProperty(m_Property);
    // Only the number 1, as the form writes a checked box, selects the
    // summary's property; another truth value (a caller's True, -1) keeps 1.
    if (m_dctFilter) {
        Run run(m_dctFilter);
        bool summary = false;
        vb::TryRun([&] { summary = run.Value("ByLevel") == 1; });
        if (summary) m_Property->Set("RptProperty", com::Variant::Integer(6));
    }
    return {};
}

// ---------------------------------------------------------------- the customer look-ups

void CustomerFilterForm::GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) {
    SalesFilterForm::GetLookupInfo(ctl, lItemClass, sCondition);
    if (!ctl || !ctl->IsInArray() || !rpt::ISBranch()) return;
    const int index = ctl->Index();
    if (index == customerBoxes_[0] || index == customerBoxes_[1]) sCondition = " FSettleBranch=" + rpt::BranchID();
}

// ---------------------------------------------------------------- frmFilter10503

frmFilter10503::frmFilter10503() : CustomerFilterForm(kFilter10503, 0, 1) {
    Check("chkByLevel")->Click = [this] { SummaryRule(); };
}

void frmFilter10503::LoadLists() {
    for (const char* name : {"chkUnDisZeroAmt", "chkUnDisZeroBal", "chkCustFee"}) Check(name)->Value(1);
    SummaryRule();
}

void frmFilter10503::SummaryRule() {
    const bool on = Check("chkByLevel")->Value() == 1;
    Check("chkDisSumOnly")->Enabled(on);
    Combo("cboLevelBase")->Enabled(on);
    if (!on) Check("chkDisSumOnly")->Value(0);
}

// ---------------------------------------------------------------- frmFilter10504

frmFilter10504::frmFilter10504() : CustomerFilterForm(kFilter10504, 2, 3) {}

void frmFilter10504::LoadLists() {
    for (const char* name : {"chkNoDisplayZero", "chkIncludecheckbill"}) Check(name)->Value(1);
}

}  // namespace salesrpt
