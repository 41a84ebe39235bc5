// 10805 营业员提成表: the commission the salespeople earned on the till's
// sale lines; the assembler columns lead in order A (GroupBy 2).
#include "report_framework/rptfunctions.h"
#include "reports/retail/retailreports.h"

namespace retailrpt {

namespace {

bool OrderA(Run& run) { return run.Filter()->GetValue("GroupBy", "0").ToLong() == 2; }
bool OrderB(Run& run) { return !OrderA(run); }

const ColumnDef kColumns[] = {
    {"组装人员编码$", "1", "FEmpNo", true, OrderA},
    {"组装人员名称$", "1", "FEmpName", true, OrderA},
    {"营业员编码$", "1", "Fsalemanno", true},
    {"营业员名称$", "1", "Fsalemanname", true},
    {"商品编码$", "1", "Fitemno", true},
    {"商品名称$", "1", "Fitemname", true},
    {"条形码$", "1", "Fbarcode", true},
    {"单位$", "1", "FunitName", true},
    {"提成类型$", "1", "FdivideType", true},
    {"提成比率/金额$", "1", "FreturnRate", true},
    {"分店编码$", "1", "Fbranchno", true},
    {"分店名称$", "1", "Fbranchname", true},
    {"销售单号$", "1", "Fbillno", true},
    {"数量$", "2", "FQty", true},
    {"销售金额$", "6", "FSalemoney", true},
    {"提成金额$", "6", "FdivideAmt", true},
    {"客户编码$", "1", "FcustomerNo", false},
    {"客户名称$", "1", "FcustomerName", false},
    {"会员卡号$", "1", "FVipNo", false},
    {"会员名称$", "1", "FVipName", false},
    {"业务员编码$", "1", "FbusinessmanNo", false},
    {"业务员名称$", "1", "FbusinessmanName", false},
    {"批发价$", "4", "Fretailprice", false},
    {"零售价$", "4", "Fsaleprice", false},
    {"会员价$", "4", "FVipprice", false},
    {"组装人员编码$", "1", "FEmpNo", true, OrderB},
    {"组装人员名称$", "1", "FEmpName", true, OrderB},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Bool, "LongTime", 0},
    {PropertyDef::Int16, "DetailRptID", 10805},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 0},
};

const DataRightRow kRights[] = {
    {"t_ls_branchshop", "bs", "46"}, {"t_ls_branchshop", "branchshop", "46"}, {"t_ls_cashier", "cashier", "49"}};

const ItemRow kRows[] = {
    {"分     店", 2, {4, 5}, true, 5, " x2.FParentID=0 ", nullptr, true, 3},
    {"营 业 员", 0, {0, 1}, true, 622},
    {"业 务 员", 3, {7, 8}, true, 3},
    {"商品编码", 1, {2, 3}, true, 4},
    {"条 形 码", 4, {6, -1}, false},
};

const rpt::ComboRow kGroups[] = {{0, "营业员", 7}, {1, "营业员+商品", 7}};
const OptionDef kOptions[] = {
    {OptionKind::Combo, "cboGroup", "汇总依据", kGroups, 0},
    {OptionKind::Check, "chkDisSumOnly", "仅显示汇总行"},
};

// Saved in this order; a scheme is read back whole, the branch range too.
const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNumber", KeyKind::Text, 2},
    {"EItemNumber", KeyKind::Text, 3},
    {"BSaleMan", KeyKind::Text, 0},
    {"ESaleMan", KeyKind::Text, 1},
    {"BBusinessMan", KeyKind::Text, 7},
    {"EBusinessMan", KeyKind::Text, 8},
    {"BBranch", KeyKind::BranchText, 4},
    {"EBranch", KeyKind::BranchText, 5},
    {"BarCode", KeyKind::Text, 6},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"DisSumOnly", KeyKind::Check, -1, "chkDisSumOnly", 0},
};

}  // namespace

const RetailReportDef kRpt10805{10805, "Rpt10805", "营业员提成表", kColumns, kProperties, kRights};
const FilterFormDef kFilter10805{"frmFilter10805", "Form1", "TEVRptFilter", "cmlVELD", DateMode::Day,
                                 DateOpen::Today, DateReset::BothToday,
                                 {"起始日期", "截至日期", EndDateRule::BeginAfterToday},
                                 kRows, kOptions, kKeys, nullptr, true, "frmDate", "frmCondition",
                                 rpt::ComboMiss::None, rpt::SaveFailure::Skip};

}  // namespace retailrpt
