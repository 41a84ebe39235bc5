// Gross profit per bill (10416): each sales bill with its amount, cost,
// gross profit and rate, for a date range, a branch range and a bill number.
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

}  // namespace

const ReportDef kRpt10416{10416, "Rpt10416", kProps10416, false, {}, kColumns10416, TitleObject::Empty};

}  // namespace stockrpt
