// The business dailies: the daily business overview per branch (10419) and
// the goods business daily (10421), which share their amount columns.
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

}  // namespace

const ReportDef kRpt10419{10419, "Rpt10419", kProps10419, false, {}, kColumns10419, TitleObject::DateRange};
const ReportDef kRpt10421{10421, "Rpt10421", kProps10421, false, {}, kColumns10421, TitleObject::DateRange};

void Rpt10419::MoreColumns(Run& run) {
    if (run.Item("OtherInOut") != 0) AddColumns(kAmountsWithOther, run);
    else AddColumns(kAmounts, run);
    AddColumns(kClosing10419, run);
}

void Rpt10421::MoreColumns(Run& run) {
    if (Grouped(run)) AddColumns(kAmountsWithOther, run);
    AddColumns(kClosing10421, run);
}

}  // namespace stockrpt
