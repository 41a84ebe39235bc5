#include "accountset/tests/report_cases.h"

namespace accountset::testing {

namespace {

// The fields named by each report's columns.
const Columns k302 = {"FItemLevelName", "FNumber", "FBarcode", "FName", "FModel", "FBranchName", "FAuxPropName",
                      "FStockNumber", "FStockName", "FUnitName", "FQty", "FShowUnitName", "FShowQty", "FPrice",
                      "FShowPrice", "FAmount", "FSupNumber", "FSupName", "FBrandName", "FSaleFlagName"};
const Columns k303 = {"FItemLevelName", "FNumber", "FName", "FModel", "FBranchName", "FAuxPropName", "FStockNumber",
                      "FStockName", "FUnitName", "FQty", "FShowUnitName", "FShowQty", "FSupNumber", "FSupName",
                      "FBrandName", "FSaleFlagName"};
const Columns k304 = {"FNumber", "FName", "FModel", "FBranchNumber", "FBranchName", "FAuxPropName", "FStockNumber",
                      "FStockName", "FUnitName", "FQty", "FShowUnitName", "FShowQty", "FKFdate", "FKFperiod",
                      "Fperioddate", "FOverDay", "FNote", "FSupNumber", "FSupName", "FBrandName", "FSaleFlagName"};
const Columns k305 = {"FNumber", "FName", "FModel", "FUnitName", "FSupNo", "FSupName", "FBrandName", "FSaleFlagName",
                      "FAuxPropName", "FQtyAll", "FAmtAll"};
const Columns k10412 = {"FLevelName", "FNumber", "FName", "FModel", "FBarCode", "FUnitName", "FBegQty", "FBegPrice",
                        "FBegAmt", "FInQty", "FInPrice", "FInAmt", "FOutQty", "FOutPrice", "FOutAmt", "FEndQty",
                        "FEndPrice", "FEndAmt", "FItemID", "FBranchID", "FSumSort"};
const Columns k10413 = {"FDate", "FNumber", "FName", "FModel", "FAuxPropName", "FBarCode", "FClassTypeName", "FBillNo",
                        "FBranchName", "FUnitName", "FBegQty", "FBegPrice", "FBegAmt", "FInQty", "FInPrice",
                        "FInShowUnitName", "FInShowQty", "FInShowPrice", "FInAmt", "FOutQty", "FOutPrice",
                        "FOutShowUnitName", "FOutShowQty", "FOutShowPrice", "FOutAmt", "FEndQty", "FEndPrice",
                        "FEndAmt", "FNote", "FItemID", "FSumSort"};
const Columns k10415 = {"Fnumber", "Fname", "Fbarcode", "FunitNumber", "FunitName", "Fbranchno", "Fbranchname",
                        "FpurchPrice", "FretailPrice", "FvipPrice", "FsalePrice", "FminsalePrice", "FVIPsalePrice",
                        "FsalePrice1", "FsalePrice2", "FsalePrice3", "FsalePrice4", "FsalePrice5"};
const Columns k10416 = {"FbranchNo", "FbranchName", "Fbillno", "Fdate", "FsaleMoney", "FCostAmt", "FProfileAmt",
                        "FProfitRate"};
const Columns k10418 = {"FItemNum", "FItemName", "FModel", "FAuxProp", "FBarCode", "FUnitBase", "FStockQty",
                        "FStockAmount", "FStockRate", "FPeriodSaleQty", "FPeriodSaleAmount", "FPeriodSaleRate",
                        "FTurnOverCount", "FRecentlySaleDay", "FRecentlySaleQty", "FRecentlySaleAmount",
                        "FRecentlyRate", "FRecentlyPurDay", "FRecentlyPurQty", "FRecentlyPurAmount", "FPurPrice",
                        "FSupplyName", "FStatus"};
const Columns k10419 = {"FBranchName", "FDate", "FCGRKAmount", "FCGTHAmount", "FOtherInAmount", "FMOAmount",
                        "FMIAmount", "FPFCKAmount", "FPFTHAmount", "FOtherOutAmount", "FLSNotMemberAmount",
                        "FLSMemberAmount", "FBalAmount", "FGrossProfitAmount", "FClientQty", "FAveClientQty"};
const Columns k10420 = {"FBranchNum", "FBranchName", "FItemNum", "FItemName", "FModel", "FUnitName", "FQty",
                        "FLowQty", "FHighQty", "FStatus", "FAddQty", "FHandleQty", "FShowUnitName", "FSecQty",
                        "FSupNum", "FSupName", "FBrandName"};
const Columns k10421 = {"FNumber", "FName", "FModel", "FUnitName", "FDate", "FBranchNO", "FBranchName", "FCGRKAmount",
                        "FCGTHAmount", "FOtherInAmount", "FMOAmount", "FMIAmount", "FPFCKAmount", "FPFTHAmount",
                        "FOtherOutAmount", "FLSAmount", "FBalAmount", "FGrossProfitAmount"};



}  // namespace

// Each report with the filters of its forms (the framework's "OK",
// "OpenNew" and "RptID" included), for the switches that change its columns.
std::vector<ReportCase> ReportCases(const QDate& today) {
    auto Day = [&](int offset) { return today.addDays(offset).toString("yyyy-MM-dd").toStdString(); };
    const std::string b = Day(-30), e = Day(0);
    const std::string period = "$BDate$" + b + "|$EDate$" + e + "|";
    return {
        {"302_current", "pr_GetReportData302", "$BDate$" + e + "|$Stock$1|$DisUnusedGoods$0|$ByStock$0|$DisZeroStock$0|$ByAux$0|$ByBranch$0|$ByLevel$0|$DisSumOnly$0|$LevelBase$5|$DisLevel$1|$OnlyDisNegative$0|$OK$True|$OpenNew$False|$RptID$302|", &k302},
        {"302_split", "pr_GetReportData302", "$BDate$" + b + "|$Stock$0|$ByStock$1|$ByAux$1|$ByBranch$1|$DisZeroStock$1|$RptID$302|", &k302},
        {"302_level_class", "pr_GetReportData302", "$Stock$1|$ByLevel$1|$LevelBase$1|$DisLevel$2|$RptID$302|", &k302},
        {"302_level_branch_sums", "pr_GetReportData302", "$Stock$1|$ByLevel$1|$LevelBase$5|$DisSumOnly$1|$ByBranch$1|$RptID$302|", &k302},
        {"3021", "pr_GetReportData302", "$Stock$1|$ByBranch$1|$BBranchNumber$02|$EBranchNumber$04|$RptID$3021|", &k302},
        {"303", "pr_GetReportData303", "$DisUnusedGoods$0|$ByStock$1|$DisZeroStock$0|$ByAux$1|$ByBranch$0|$ByLevel$1|$DisSumOnly$0|$LevelBase$4|$DisLevel$1|$RptID$303|", &k303},
        {"304", "pr_GetReportData304", "$Date$30|$Showperiod$0|$ByPeriod$0|$ByStock$1|$ByAux$1|$ByBranch$1|$RptID$304|", &k304},
        {"304_period", "pr_GetReportData304", "$Date$30|$Showperiod$1|$ByPeriod$1|$RptID$304|", &k304},
        {"305", "pr_GetReportData305", "$BDate$" + e + "|$Stock$1|$DisZeroStock$0|$ByAux$1|$ByBranch$0|$RptID$305|", &k305},
        {"10412", "pr_GetReportData10412", period + "$UnDisZeroBal$0|$UnDisZeroAmt$0|$UnIncludeIO$0|$UnIncludeDIDB$0|$DisSumOnly$0|$LevelBase$4|$DisLevel$1|$ISBranch$0|$BranchID$90|$RptID$10412|", &k10412},
        {"10412_branch", "pr_GetReportData10412", period + "$LevelBase$2|$BranchID$102|$UnIncludeIO$1|$RptID$10412|", &k10412},
        {"10413", "pr_GetReportData10413", period + "$BItemNumber$0102005|$EItemNumber$0102005|$BranchID$103|$RptID$10413|", &k10413},
        {"10413_drill", "pr_GetReportData10413", period + "$BItemNumber$0101001|$EItemNumber$0101001|$FromSummary$1|$FItemID$2001|$FBranchShopID$90|$RptID$10413|", &k10413},
        {"10415", "pr_GetReportData10415", "$BItemNumber$01|$EItemNumber$02|$RptID$10415|", &k10415},
        {"10416", "pr_GetReportData10416", period + "$InCludeData$0|$RptID$10416|", &k10416},
        {"10418_slow", "pr_GetReportData10418", period + "$GoodsType$1|$DayCount$30|$SaleCount$2|$RptID$10418|", &k10418},
        {"10418_dead", "pr_GetReportData10418", "$BDate$" + Day(-15) + "|$EDate$" + e + "|$GoodsType$0|$DayCount$15|$SaleCount$1|$RptID$10418|", &k10418},
        {"10419", "pr_GetReportData10419", period + "$OtherInOut$1|$SumOnly$0|$RptID$10419|", &k10419},
        {"10420", "pr_GetReportData10420", "$Show$0|$RptID$10420|", &k10420},
        {"10421_goods", "pr_GetReportData10421", period + "$GroupBy$0|$SumOnly$0|$RptID$10421|", &k10421},
        {"10421_branch", "pr_GetReportData10421", period + "$GroupBy$1|$SumOnly$0|$RptID$10421|", &k10421},
    };
}

std::vector<ado::tsql::Param> ReportParams(const std::string& paraString) {
    std::vector<ado::tsql::Param> params(2);
    params[0].name = "ReturnMsg";
    params[0].value = vb::Variant(std::string());
    params[0].direction = ado::tsql::ParamOutput;
    params[0].adoType = 200;
    params[0].size = 500;
    params[1].name = "ParaString";
    params[1].value = vb::Variant(paraString);
    params[1].direction = ado::tsql::ParamInput;
    params[1].adoType = 200;
    params[1].size = 2000;
    return params;
}

}  // namespace accountset::testing
