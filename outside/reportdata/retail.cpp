// QELMRetailRpt.GLData: the rows of the retail reports, one query per
// report id over the account set's till, transfer and base-data tables.
#include <string>
#include <vector>

#include "outside/reportdata/reportdata.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"

namespace reportdata {
namespace {

// ---------------------------------------------------------------- 10818
// Collections by branch and day: top-ups at the back office, the till
// payments, one column per pay way of the day sums ("Col" and its code) and
// their total.
void Query10818(Query& q) {
    // The pay ways of the range, as the report reads them for its columns.
    const ReportQuery self{q.RptID(), nullptr};
    Query ways(q.Db(), q.Filter(), 0, self, q.Source());
    ways.Sql("SELECT DISTINCT a.FPayWay FROM t_pos_casherdaysum a WHERE 1 = 1");
    ways.AndDates("a.FOperDate", "BDate", "EDate").AndRange("a.FBranchNo", "BBranchNum", "EBranchNum");
    ways.Sql(" ORDER BY a.FPayWay");
    std::vector<std::string> codes;
    for (com::Ptr<ado::Recordset> rs = ways.Open(); !rs->Eof(); rs->MoveNext()) codes.push_back(rs->Value(0).Str());

    q.Sql("SELECT bs.FNumber AS FBranchShop, bs.FName AS FBranchName, d.FDay AS FOperDate, "
          "ISNULL((SELECT SUM(l.FAmount) FROM t_Vip_CardLog l WHERE l.FType = 1 AND l.FBranchShopID = d.FBranchShopID "
          "AND CONVERT(varchar(10), l.FDate, 120) = d.FDay), 0) AS FHtczAmt, "
          "ISNULL((SELECT SUM(p.FAmount) FROM t_POS_Paylist p WHERE p.FBranchShopID = d.FBranchShopID "
          "AND CONVERT(varchar(10), p.FOperDate, 120) = d.FDay), 0) AS FSaleAmt, ");
    for (const std::string& code : codes) {
        q.Sql("SUM(CASE WHEN d.FPayWay = ").Bind(code).Sql(" THEN d.FAmount ELSE 0 END) AS ");
        q.Sql(ado::QuoteName("Col" + code)).Sql(", ");
    }
    q.Sql("SUM(d.FAmount) AS FRmbTotal, 0 AS FSumSort FROM (SELECT CONVERT(varchar(10), a.FOperDate, 120) AS FDay, "
          "a.FBranchShopID, a.FPayWay, a.FAmount FROM t_pos_casherdaysum a WHERE 1 = 1");
    q.AndDates("a.FOperDate", "BDate", "EDate").AndRange("a.FBranchNo", "BBranchNum", "EBranchNum");
    q.Sql(") d INNER JOIN t_ls_branchshop bs ON bs.FItemID = d.FBranchShopID "
          "GROUP BY bs.FNumber, bs.FName, d.FDay, d.FBranchShopID ORDER BY bs.FNumber, d.FDay");
}

// ---------------------------------------------------------------- sale lines
// The till's sale lines (sl) with their branch shop (under the alias given), warehouse, till, cashier,
// salesperson, goods, unit, auxiliary property, brand, supplier and member.
std::string SaleLines(const std::string& shop) {
    return " FROM t_POS_Salelist sl"
           " INNER JOIN t_ls_branchshop " + shop + " ON " + shop + ".FItemID = sl.FBranchShopID"
           " LEFT JOIN t_Stock w ON w.FItemID = sl.FStockID"
           " LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID"
           " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID"
           " LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID"
           " INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID"
           " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
           " LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID"
           " LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID"
           " LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID"
           " LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo"
           " LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID"
           " WHERE 1 = 1";
}

// The kinds of price reduction of a sale line.
constexpr const char* kDiscountKind =
    "CASE sl.FDiscountType WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' WHEN 3 THEN '收银员让利' ELSE '' END";

// ---------------------------------------------------------------- 10601
// Transfer lines between branch shops, by the receiving entry, with what the
// receiving shop confirmed. bs is the receiving shop, branchshop the shop of
// the confirming cashier.
void Query10601(Query& q) {
    q.Sql("SELECT b.FDate AS Fdate, b.FBillNo AS Fbillno, os.FName AS FoutBranch, wo.FName AS Foutstock, "
          "bs.FName AS FinBranch, wi.FName AS Finstock, i.FNumber AS FitemNum, i.FName AS Fitemname, "
          "i.FModel AS Fmodel, ISNULL(ax.FName, '') AS Faux, i.FBarcode AS Fbarcode, u.FName AS FunitName, "
          "e.FQty AS Foutqty, ISNULL(tc.FCheckQty, 0) AS Fcheckqty, "
          "CASE WHEN tc.FStatus = 1 THEN '已传输' ELSE '未传输' END AS Fstatus, tc.FCheckDate AS Fcheckdate, "
          "cashier.FName AS Fchecker, 0 AS FSumSort"
          " FROM t_cc_stockbill b"
          " INNER JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID AND e.FDirection = 1"
          " INNER JOIN t_Stock wo ON wo.FItemID = b.FStockID"
          " INNER JOIN t_ls_branchshop os ON os.FStockID = wo.FParentID"
          " INNER JOIN t_Stock wi ON wi.FItemID = e.FStockID"
          " INNER JOIN t_ls_branchshop bs ON bs.FStockID = wi.FParentID"
          " INNER JOIN t_ICItem i ON i.FItemID = e.FItemID"
          " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID"
          " LEFT JOIN t_AuxItem ax ON ax.FItemID = e.FAuxPropID"
          " LEFT JOIN t_ls_TransferCheck tc ON tc.FInterID = e.FInterID AND tc.FEntryID = e.FEntryID"
          " LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = tc.FCheckerID"
          " LEFT JOIN t_ls_branchshop branchshop ON branchshop.FItemID = cashier.FBranchShopID"
          " WHERE b.FClassTypeID = 1040003");
    q.AndDates("b.FDate", "BDate", "EDate")
        .AndRange("bs.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("os.FNumber", "BoutBranchNum", "EoutBranchNum")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber");
    switch (q.Number("disstatus")) {
    case 1: q.Sql(" AND ISNULL(tc.FStatus, 0) <> 1"); break;
    case 2: q.Sql(" AND tc.FStatus = 1"); break;
    default: break;
    }
    q.AndRights();
    q.Sql(" ORDER BY b.FDate, b.FBillNo, e.FEntryID");
}

// ---------------------------------------------------------------- 10809
// The cashiers' own price reductions, by cashier, with a subtotal per
// cashier (FSumSort 101) and a total (102); SumOnly leaves the lines out.
void Discounts10809(Query& q) {
    q.Sql(SaleLines("S")).Sql(" AND sl.FDiscountType = 3");
    q.AndDates("sl.FOperDate", "BDate", "EDate")
        .AndRange("S.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("cashier.FNumber", "BCashier", "ECashier")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndKey("sp.FNumber", "=", "FSupNum")
        .AndKey("br.FNumber", "=", "BBrand")
        .AndRights();
}

void Query10809(Query& q) {
    const char* amounts =
        "SUM(sl.FQty) AS FQty, NULL AS FSalePrice, SUM(sl.FAmount) AS FSaleAmount, NULL AS FOldPrice, "
        "SUM(ROUND(sl.FQty * sl.FRetailPrice, 2)) AS FAmount, SUM(sl.FDiscountAmt) AS FDiscAmt, NULL AS FDiscRate, "
        "NULL AS FCashRate, '' AS FSaleman, '' AS FPosNo";
    const bool sumOnly = q.Number("SumOnly", 1) == 1;
    q.Sql("SELECT * FROM (");
    if (!sumOnly) {
        q.Sql("SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, S.FName AS FStock, "
              "sl.FFlowNo AS FFlowNo, ").Sql(kDiscountKind).Sql(" AS FDiscType, sl.FOperDate AS FOperDate, "
              "i.FNumber AS FNumber, i.FName AS FName, i.FModel AS FModel, ISNULL(ax.FName, '') AS FAuxiName, "
              "sl.FBarcode AS FBarcode, u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, "
              "sl.FAmount AS FSaleAmount, sl.FRetailPrice AS FOldPrice, ROUND(sl.FQty * sl.FRetailPrice, 2) AS FAmount, "
              "sl.FDiscountAmt AS FDiscAmt, ROUND(sl.FPrice / sl.FRetailPrice, 4) AS FDiscRate, "
              "cashier.FMinDiscount AS FCashRate, ISNULL(sm.FName, '') AS FSaleman, pos.FPosNo AS FPosNo, "
              "0 AS FSumSort");
        Discounts10809(q);
        q.Sql(" UNION ALL ");
    }
    // The sum rows name every field: with SumOnly they come first.
    auto sumRow = [&](const char* cashierNo, const char* cashierName, const char* label) {
        q.Sql("SELECT ").Sql(cashierNo).Sql(" AS FCashierNo, ").Sql(cashierName)
            .Sql(" AS FCashierName, '' AS FStock, '' AS FFlowNo, '' AS FDiscType, '' AS FOperDate, '' AS FNumber, ")
            .Sql(label).Sql(" AS FName, '' AS FModel, '' AS FAuxiName, '' AS FBarcode, '' AS FUnitName, ")
            .Sql(amounts);
    };
    sumRow("cashier.FNumber", "cashier.FName", "'小计'");
    q.Sql(", 101 AS FSumSort");
    Discounts10809(q);
    q.Sql(" GROUP BY cashier.FNumber, cashier.FName UNION ALL ");
    sumRow("''", "''", "'合计'");
    q.Sql(", 102");
    Discounts10809(q);
    q.Sql(") t ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FCashierNo, FSumSort, FOperDate, FFlowNo");
}

// ---------------------------------------------------------------- 10801
// The sale lines of a time range, one row per line.
void Query10801(Query& q) {
    q.Sql("SELECT bs.FName AS FStock, sl.FFlowNo AS FID, sl.FOperDate AS FOperDate, i.FNumber AS FNumber, "
          "i.FName AS FName, i.FModel AS FModel, sl.FBarcode AS FBrNo, ISNULL(ax.FName, '') AS FAuxiName, "
          "u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, sl.FAmount AS FSaleAmount, "
          "sl.FRetailPrice AS FPrice, ROUND(sl.FQty * sl.FRetailPrice, 2) AS FAmount, "
          "ROUND(100.0 * sl.FPrice / sl.FRetailPrice, 2) AS FDiscRate, sl.FDiscountAmt AS FDiscountAmount, "
          "CASE WHEN sl.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, ").Sql(kDiscountKind)
        .Sql(" AS FDiscountType, cashier.FNumber AS FCashierID, cashier.FName AS FCashier, w.FNumber AS Fstocknum, "
             "w.FName AS Fstockname, ISNULL(sm.FName, '') AS FSaler, pos.FPosNo AS FPos, sp.FName AS FSupply, "
             "br.FName AS FBrand, sl.FVipCardNo AS FMemCardID, ISNULL(vm.FName, '') AS FMemName, '' AS FMemo, "
             "'' AS FVoucherNo, 0 AS FSumSort");
    q.Sql(SaleLines("bs"));
    q.AndDates("sl.FOperDate", "BDate", "EDate")
        .AndContains("sl.FFlowNo", "BLowNo")
        .AndRange("i.FNumber", "BItemNumber", "EItemNumber")
        .AndRange("cashier.FNumber", "BCashier", "ECashier")
        .AndKey("sm.FNumber", "=", "BSaler")
        .AndKey("pos.FPosNo", "=", "BPos")
        .AndKey("sl.FVipCardNo", "=", "BMCNumber")
        .AndKey("br.FNumber", "=", "BBrand")
        .AndKey("sp.FNumber", "=", "BSupply")
        .AndKey("ax.FName", "=", "AuxPropName")
        .AndRange("bs.FNumber", "BBranchNum", "EBranchNum")
        .AndRange("w.FNumber", "BStockNum", "EStockNum");
    q.Sql(" ORDER BY sl.FOperDate, sl.FFlowNo, sl.FLineNo");
}

const ReportQuery kRetail[] = {
    {10601, Query10601, {"bs", "branchshop", "cashier"}},
    {10801, Query10801},
    {10809, Query10809, {"S"}},
    {10818, Query10818},
};

}  // namespace

const Area kRetailArea{"QELMRetailRpt.GLData", kRetail};

}  // namespace reportdata

QEL_COMPONENT("QELMRetailRpt", {"GLData", reportdata::CreateServer<reportdata::kRetailArea>})
